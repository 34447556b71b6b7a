// Printing through a real print queue: a cups-pdf queue receives the report printed from the
// preview window with the pages and copies chosen in the print dialog, and the PDF it writes
// into the user's PDF folder holds exactly the pages chosen, with their texts.

#include "ReportFixture.h"

#include "ToolCheck.h"
#include "export/PrintGrid.h"
#include "platform/Folders.h"
#include "report/TFormAnteprimaStampa.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QtTest/QTest>

#include <unistd.h>

using namespace contivo;
using namespace contivo::report;
using namespace contivo::testing;

namespace {

const QString kQueue = QStringLiteral("ContivoProvaPDF");

bool schedulerRunning()
{
    return contivo::tests::toolOutput(QStringLiteral("lpstat"), { QStringLiteral("-r") })
        .contains(QStringLiteral("scheduler is running"));
}

}

TEST(CupsPrinting, PagesAndCopiesReachAPdfQueue)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "Printing to a real queue needs root (to start cupsd and add a queue with lpadmin).";
    for (const char* tool : { "cupsd", "lpadmin", "lpstat", "pdfinfo", "pdftotext" })
        CONTIVO_REQUIRE_TOOL(contivo::tests::toolOnPath(QString::fromLatin1(tool)),
            std::string(tool) + " (packages cups, printer-driver-cups-pdf, poppler-utils)");
    const QString ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd");
    CONTIVO_REQUIRE_TOOL(QFileInfo::exists(ppd), "the cups-pdf driver (package printer-driver-cups-pdf)");

    if (!schedulerRunning()) {
        QProcess::execute(QStringLiteral("cupsd"), {});
        QElapsedTimer wait;
        wait.start();
        while (!schedulerRunning() && wait.elapsed() < 20000)
            QThread::msleep(200);
    }
    ASSERT_TRUE(schedulerRunning()) << "cupsd did not start";
    int code = -1;
    // cups-pdf takes PostScript and writes it back as PDF with Ghostscript. The PostScript made
    // by the default renderer (Ghostscript) and by poppler's pdftops loses what the glyphs of the
    // embedded font subsets stand for; cairo's keeps it, so the text of the PDF that arrives is
    // readable.
    const QString added = contivo::tests::toolOutput(QStringLiteral("lpadmin"),
        { QStringLiteral("-p"), kQueue, QStringLiteral("-E"), QStringLiteral("-v"),
            QStringLiteral("cups-pdf:/"), QStringLiteral("-P"), ppd, QStringLiteral("-o"),
            QStringLiteral("pdftops-renderer-default=pdftocairo") },
        &code);
    ASSERT_EQ(code, 0) << added.toStdString();

    // cups-pdf writes into $HOME/PDF of the user who printed.
    QDir pdfFolder(QDir::homePath() + QStringLiteral("/PDF"));
    const QStringList before = pdfFolder.entryList({ QStringLiteral("*.pdf") }, QDir::Files);

    ItalianFormats italian;
    QTemporaryDir appDir;
    setApplicationFolderForTests(appDir.path());
    const auto table = situationTable(200, 7.5, 2.25, QStringLiteral("Spesa"));
    TFormAnteprimaStampa window;
    window.context().setValue(QStringLiteral("Categoria"), QStringLiteral("Coda di stampa"));
    window.context().setValue(QStringLiteral("Data"), QStringLiteral("18/07/2024"));
    window.setDataSets({ { QStringLiteral("ReportSituazione"), table.get() } });
    ASSERT_TRUE(
        window.loadReport(shippedTemplate(QStringLiteral("ReportSituazione.xrt")), ReportRounding::Banker));
    const int pages = int(window.preparedReport()->pages.size());
    ASSERT_GE(pages, 3);
    int copiesAsked = 0;
    setPrinterSeam({ [] { return true; },
        [&](QPrinter& printer, QWidget*) {
            printer.setPrinterName(kQueue);
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(2, 3);
            printer.setCopyCount(2);
            printer.setCollateCopies(true);
            copiesAsked = printer.copyCount();
            return true;
        } });
    QTest::mouseClick(window.findChild<QToolButton*>(QStringLiteral("BtnStampa")), Qt::LeftButton);
    setPrinterSeam({});
    setApplicationFolderForTests(QString());

    QString arrived;
    QElapsedTimer wait;
    wait.start();
    while (arrived.isEmpty() && wait.elapsed() < 60000) {
        for (const QString& name : pdfFolder.entryList({ QStringLiteral("*.pdf") }, QDir::Files))
            if (!before.contains(name))
                arrived = pdfFolder.filePath(name);
        QThread::msleep(250);
    }
    ASSERT_FALSE(arrived.isEmpty()) << "no PDF arrived in " << pdfFolder.path().toStdString();
    // The backend writes the file in steps: wait until the queue has finished the job.
    while (!contivo::tests::toolOutput(QStringLiteral("lpstat"), { QStringLiteral("-o"), kQueue })
                .trimmed()
                .isEmpty()
        && wait.elapsed() < 60000)
        QThread::msleep(300);
    QThread::msleep(300);
    contivo::tests::toolOutput(QStringLiteral("lpadmin"), { QStringLiteral("-x"), kQueue });
    // Two copies of the two pages chosen, on A4, carrying the report's texts: pages 2 and 3 with
    // their page numbers, the category and amounts, and not page 1's title.
    const QString info = contivo::tests::toolOutput(QStringLiteral("pdfinfo"), { arrived });
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 842"))))
        << info.toStdString();
    EXPECT_EQ(copiesAsked, 2);
    const QStringList pageTexts = contivo::tests::toolOutput(
        QStringLiteral("pdftotext"), { QStringLiteral("-layout"), arrived, QStringLiteral("-") })
                                      .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_GE(pageTexts.size(), 4) << pageTexts.join(QStringLiteral("\n----\n")).toStdString();
    const QStringList expectedPages
        = { QStringLiteral("Pagina 2 di %1").arg(pages), QStringLiteral("Pagina 3 di %1").arg(pages),
              QStringLiteral("Pagina 2 di %1").arg(pages), QStringLiteral("Pagina 3 di %1").arg(pages) };
    for (int i = 0; i < 4; ++i) {
        const QString& text = pageTexts[i];
        EXPECT_TRUE(text.contains(expectedPages[i])) << i << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Coda di stampa"))) << i << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\d+,\\d\\d"))))
            << i << ": " << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Pagina 1 di"))) << i << ": " << text.toStdString();
    }
    QFile::remove(arrived);
}
