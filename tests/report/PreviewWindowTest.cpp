/*
 * Drives the print-preview window through its buttons, menus, F1 key, scripted dialogs and printer
 * seam, and checks what reaches the screen, the files and the printer. The fixture points the
 * application folder to a fresh temporary directory and builds a window holding a situation table
 * of a chosen number of days, laid out with the shipped situation template. The tests then read
 * the page box, the zoom, the find highlight and the prepared pages back from that window.
 * Scripted dialog and modal-runner objects give the user's answers, queued in the order the window
 * will ask for them. The registered report routes and long reports prepared step by step through
 * the event loop are checked the same way.
 */
#include "ReportFixture.h"

#include "ToolCheck.h"
#include "base/AtomicFile.h"
#include "export/PrintGrid.h"
#include "platform/Folders.h"
#include "report/ReportPreviewArea.h"
#include "report/ReportRoutes.h"
#include "report/TExportPagine.h"
#include "report/TFormAnteprimaStampa.h"
#include "support/Guard.h"
#include "support/Help.h"
#include "support/TestSeams.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

using namespace contivo;
using namespace contivo::report;
using namespace contivo::testing;

namespace {

/// Records what the guarded steps report.
struct CaughtRecorder {
    // One report per caught exception: the user-facing text plus the unit, routine and line of the
    // catch site, with unit and routine converted from Latin-1 char strings.
    struct Entry {
        QString text;
        QString unit;
        QString routine;
        int line;
    };
    QList<Entry> entries;
    CaughtRecorder()
    {
        // The lambda captures this, so the recorder must stay alive and in place for as long as
        // the reporter is installed; it is meant to live on the stack of one test.
        setCaughtReporter([this](const std::exception&, const CatchSite& site) {
            entries.append({ site.userText, QString::fromLatin1(site.unit), QString::fromLatin1(site.routine),
                site.line });
        });
    }
    // Clearing the reporter on destruction keeps later tests' caught exceptions from reaching a
    // destroyed recorder's list.
    ~CaughtRecorder() { setCaughtReporter({}); }
};

// Each test gets its own application folder, set in SetUp and cleared in TearDown together with
// the printer seam, so neither leaks into the next test.
class PreviewWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against the
        // real application folder.
        ASSERT_TRUE(m_appDir.isValid());
        setApplicationFolderForTests(m_appDir.path());
    }
    void TearDown() override
    {
        setApplicationFolderForTests(QString());
        setPrinterSeam({});
    }

    /// A window holding the situation of the given number of days.
    std::unique_ptr<TFormAnteprimaStampa> situationWindow(int days)
    {
        // Kept in the fixture so the table handed to the window as a raw pointer stays alive for
        // the whole test; ShowsTheFirstPageWhileTheRestIsPrepared reuses it for a second window.
        m_situation = situationTable(days, 10, 4.5, QStringLiteral("Movimento"));
        auto window = std::make_unique<TFormAnteprimaStampa>();
        // The exported text is expected to contain "Situazione al 31/12/2024", taken from this
        // Data value.
        window->context().setValue(QStringLiteral("Categoria"), QStringLiteral("Casa"));
        window->context().setValue(QStringLiteral("Data"), QStringLiteral("31/12/2024"));
        window->setDataSets({ { QStringLiteral("ReportSituazione"), m_situation.get() } });
        window->resize(900, 700);
        // EXPECT rather than ASSERT, because ASSERT_* can only be used in functions returning
        // void. A failed load is still recorded, and the window is returned for the caller's
        // checks.
        EXPECT_TRUE(window->loadReport(
            shippedTemplate(QStringLiteral("ReportSituazione.xrt")), ReportRounding::Banker));
        return window;
    }

    // The box reads "current/total". For example, "2/7" is page 2 of 7. The call assumes the
    // EditPagina line edit exists, since findChild returns null otherwise.
    static QString pageBox(const TFormAnteprimaStampa& w)
    {
        return w.findChild<QLineEdit*>(QStringLiteral("EditPagina"))->text();
    }
    // ASSERT_NE in a void helper returns only from the helper. The failure is still recorded, and
    // the test goes on.
    static void click(const TFormAnteprimaStampa& w, const char* name)
    {
        auto* button = w.findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Held for the whole test; the expected texts use comma decimals and day-first dates, such as
    // "1,12" and "31/12/2024".
    ItalianFormats m_italian;
    // Removed together with its contents when the fixture is destroyed.
    QTemporaryDir m_appDir;
    std::unique_ptr<RecordTable> m_situation;
};

}

TEST(PrintContext, SetReplacesAndMovesToTheEndAndUnsetReadsEmpty)
{
    TContesto context(QStringLiteral("ContestoStampa"));
    context.setValue(QStringLiteral("Categoria"), QStringLiteral("Casa"));
    context.setValue(QStringLiteral("Anno"), QStringLiteral("2024"));
    // Setting an existing key replaces its value and moves the entry to the end, so entries()
    // lists Anno before Categoria.
    context.setValue(QStringLiteral("Categoria"), QStringLiteral("Auto"));
    EXPECT_EQ(
        context.entries(), (QStringList { QStringLiteral("Anno=2024"), QStringLiteral("Categoria=Auto") }));
    EXPECT_EQ(context.value(QStringLiteral("Categoria")), QStringLiteral("Auto"));
    // A key never set reads as an empty QString, not as an error.
    EXPECT_EQ(context.value(QStringLiteral("Valuta")), QString());

    TFormAnteprimaStampa window;
    window.context().setValue(QStringLiteral("Categoria"), QStringLiteral("Casa"));
    // Pre-set to "x" so the next checks can see that an unknown key under the ContestoStampa
    // prefix still returns true and overwrites the value with an empty string.
    QString value = QStringLiteral("x");
    EXPECT_TRUE(window.ReportGetValue(QStringLiteral("ContestoStampa.Categoria"), value));
    EXPECT_EQ(value, QStringLiteral("Casa"));
    EXPECT_TRUE(window.ReportGetValue(QStringLiteral("ContestoStampa.Mai"), value));
    EXPECT_EQ(value, QString());
    // A name with another prefix is not answered by the context, and the call returns false.
    EXPECT_FALSE(window.ReportGetValue(QStringLiteral("ReportGlobale.Categoria"), value));
}

TEST_F(PreviewWindow, BarMenuAndExportMenuAreComplete)
{
    const auto window = situationWindow(3);
    // A missing button is reported with its object name through the streamed message, and the loop
    // goes on to check the rest.
    for (const char* name : { "BtnStampa", "BtnImpostaStampa", "BtnZoomIn", "BtnNormalZoom", "BtnZoomOut",
             "BtnPageLeft", "BtnPageRight", "BtnEsporta", "BtnRicerca", "BtnChiudiPagina" })
        EXPECT_NE(window->findChild<QToolButton*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(window->findChild<QToolButton*>(QStringLiteral("BtnZoomIn"))->toolTip(),
        QStringLiteral("Ingandisce l'anteprima di stampa."));
    const auto* menu = window->findChild<QMenu*>(QStringLiteral("MenuAnteprima"));
    ASSERT_NE(menu, nullptr);
    QStringList captions;
    // Separators are recorded as "-" so the comparison also checks where the menu is split into
    // groups.
    for (const QAction* a : menu->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions,
        (QStringList { "Pagina successiva", "Pagina precedente", "-", "Zoom avanti", "Zoom indietro",
            "Larghezza margini", "-", "Stampa", "Imposta stampante", "-", "Esci" }));
    // F1 anywhere in the window: its help page, written as a placeholder the first time.
    QFile::remove(HelpPagePath(window.get()));
    // Only a key release is sent; that alone is expected to open help and write the page.
    QTest::keyRelease(window.get(), Qt::Key_F1);
    EXPECT_TRUE(QFileInfo::exists(HelpPagePath(window.get())));
    EXPECT_TRUE(HelpPagePath(window.get()).endsWith(QStringLiteral("/FormAnteprimaStampa.htm")));
    const auto* popup = window->findChild<QMenu*>(QStringLiteral("PopupEsportaStampa"));
    ASSERT_NE(popup, nullptr);
    QStringList items;
    for (const QAction* a : popup->actions())
        items << a->objectName();
    EXPECT_EQ(items,
        (QStringList { "PopupPdfStandard", "PopupPdfImmagine", "PopupBMP", "PopupJPG", "PopupTXT", "PopupCSV",
            "PopupXLS", "PopupRTFTesto", "PopupRTF", "PopupHTMLTesto", "PopupHTML", "PopupEMF",
            "PopupWMF" }));
    QStringList captions2;
    for (const QAction* a : popup->actions())
        captions2 << a->text();
    // mid(7, 4) takes indices 7 to 10: the text-only RTF, formatted RTF, text-only HTML and
    // formatted HTML items.
    EXPECT_EQ(captions2.mid(7, 4),
        (QStringList { "Esporta come RTF (Solo Testo) (*.RTF)", "Esporta come RTF (*.RTF)",
            "Esporta come HTML (Solo Testo) (*.HTM)", "Esporta come HTML (*.HTML)" }));
}

// Zoom moves in steps of 20 within 20..800; a single page reads "1/1" whatever the page buttons do.
TEST_F(PreviewWindow, ZoomLimitsAndSinglePage)
{
    const auto window = situationWindow(5);
    ReportPreviewArea* area = window->previewArea();
    // A freshly loaded window starts in page-width mode.
    EXPECT_TRUE(area->pageWidthMode());
    EXPECT_EQ(pageBox(*window), QStringLiteral("1/1"));
    // With a single page, both page buttons leave the box at "1/1".
    click(*window, "BtnPageRight");
    EXPECT_EQ(pageBox(*window), QStringLiteral("1/1"));
    click(*window, "BtnPageLeft");
    EXPECT_EQ(pageBox(*window), QStringLiteral("1/1"));

    const int fitted = area->zoom();
    click(*window, "BtnZoomIn");
    // The step is 20, clamped at 800. For example, a fitted zoom of 150 becomes 170, and 790
    // becomes 800.
    EXPECT_EQ(area->zoom(), std::min(800, fitted + 20));
    // Any zoom button leaves page-width mode.
    EXPECT_FALSE(area->pageWidthMode());
    // 780 + 20 reaches the upper limit exactly, and the next click stays at 800.
    area->setZoom(780);
    click(*window, "BtnZoomIn");
    EXPECT_EQ(area->zoom(), 800);
    click(*window, "BtnZoomIn");
    EXPECT_EQ(area->zoom(), 800);
    // 40 - 20 reaches the lower limit of 20, and the next click stays there.
    area->setZoom(40);
    click(*window, "BtnZoomOut");
    EXPECT_EQ(area->zoom(), 20);
    click(*window, "BtnZoomOut");
    EXPECT_EQ(area->zoom(), 20);
    // Normal zoom returns to page-width mode rather than to a fixed percentage.
    click(*window, "BtnNormalZoom");
    EXPECT_TRUE(area->pageWidthMode());
}

// Find goes through every page, highlights the match on its page, continues from the last match
// and says when the text is nowhere.
TEST_F(PreviewWindow, FindAcrossPagesHighlightsAndSaysWhenMissing)
{
    // 200 days spread over at least three pages, which the assertion below requires.
    const auto window = situationWindow(200);
    const PreparedReport* report = window->preparedReport();
    ASSERT_GE(report->pages.size(), 3u);
    auto* edit = window->findChild<QLineEdit*>(QStringLiteral("EditRicerca"));
    // The first and the last page carry the day's date: 01/01/2024 is on page 1 only, and the
    // last day (18/07/2024) only on the last page.
    edit->setText(QStringLiteral("18/07/2024"));
    click(*window, "BtnRicerca");
    // Pages are numbered from 1 in both the box and the highlight, so the last page's number
    // equals the page count.
    const int last = int(report->pages.size());
    EXPECT_EQ(window->previewArea()->highlightPage(), last);
    EXPECT_EQ(pageBox(*window), QStringLiteral("%1/%1").arg(last));

    // "Pagina" is on every page: repeated finds walk forward and wrap to the first page.
    edit->setText(QStringLiteral("pagina 2 di"));
    // The lower-case text matches the "Pagina 2 di" footer, so the find does not depend on case.
    click(*window, "BtnRicerca");
    EXPECT_EQ(window->previewArea()->highlightPage(), 2);
    EXPECT_EQ(pageBox(*window), QStringLiteral("2/%1").arg(last));
    // The second find starts after the match on page 2. The text is on no other page, so the
    // search wraps and lands on page 2 again.
    click(*window, "BtnRicerca");
    EXPECT_EQ(window->previewArea()->highlightPage(), 2) << "the only match, found again after wrapping";

    // Queues the answer to the "not found" message. The provider lives only until the end of this
    // test.
    ScriptedDialogProvider dialogs;
    dialogs.answerMessage(IDOK);
    edit->setText(QStringLiteral("introvabile"));
    click(*window, "BtnRicerca");
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].text.contains(QStringLiteral("\"introvabile\"")));
    // A failed find leaves no page highlighted (0).
    EXPECT_EQ(window->previewArea()->highlightPage(), 0);
}

// The save dialog starts in the application folder, offers the last name again for the same
// format and clears it for another; the page exporter's formats write their page files.
TEST_F(PreviewWindow, ExportDialogNameRulesAndRoutes)
{
    const auto window = situationWindow(5);
    QTemporaryDir out;
    const QString first = out.filePath(QStringLiteral("situazione.pdf"));
    const QString text = out.filePath(QStringLiteral("situazione.txt"));
    ScriptedDialogProvider dialogs;
    const QString pictures = out.filePath(QStringLiteral("situazione.bmp"));
    // Four answers for the four triggers below, in the same order; both PDF exports get the same
    // name.
    dialogs.answerSaveFile(first).answerSaveFile(first).answerSaveFile(text).answerSaveFile(pictures);
    window->pageExport().setSilent(true);
    const auto trigger
        = [&](const char* name) { window->findChild<QAction*>(QString::fromLatin1(name))->trigger(); };
    trigger("PopupPdfStandard");
    trigger("PopupPdfStandard");
    trigger("PopupTXT");
    trigger("PopupBMP");
    const QList<DialogCall> calls = dialogs.calls();
    ASSERT_EQ(calls.size(), 4);
    // The first dialog starts in the fixture's application folder, with no name offered.
    EXPECT_EQ(calls[0].file.initialFolder, CartellaProgramma());
    EXPECT_EQ(calls[0].file.initialFile, QString());
    EXPECT_EQ(calls[0].file.defaultExtension, QStringLiteral("pdf"));
    EXPECT_EQ(calls[0].file.filter, QStringLiteral("File PDF (*.pdf *.PDF)"));
    // The second PDF export offers the previous name and starts in that name's folder.
    EXPECT_EQ(calls[1].file.initialFile, first);
    EXPECT_EQ(calls[1].file.initialFolder, out.path());
    // TXT is another format, so the remembered PDF name is not offered.
    EXPECT_EQ(calls[2].file.initialFile, QString());
    // The TXT dialog has two filter entries, separated by ";;".
    EXPECT_EQ(calls[2].file.filter,
        QStringLiteral("File TXT (*.txt *.TXT);;File TXT (Opzioni avanzate) (*.txt *.TXT)"));
    EXPECT_EQ(calls[3].kind, DialogKind::SaveFile);
    EXPECT_EQ(calls[3].file.initialFile, QString());
    EXPECT_EQ(calls[3].file.defaultExtension, QStringLiteral("bmp"));
    // The chosen "situazione.bmp" loses its extension and gains the page number and an upper-case
    // extension: situazione00001.BMP for page 1.
    EXPECT_TRUE(QFileInfo::exists(out.filePath(QStringLiteral("situazione00001.BMP"))));
    // More than 1000 bytes is taken as a sign that the PDF holds the laid-out pages.
    EXPECT_TRUE(QFileInfo(first).size() > 1000);
    EXPECT_TRUE(
        QString::fromLatin1(readWholeFile(text)).contains(QStringLiteral("Situazione al 31/12/2024")));
}

// Each page-exporter item of the menu writes through the page exporter: the chosen name without
// its extension, the operation chosen by the item's extension.
TEST_F(PreviewWindow, PageExporterItemsWriteTheirFiles)
{
    const auto window = situationWindow(5);
    window->pageExport().setSilent(true);
    // Each row holds the menu item, the name answered in the dialog, and the file expected on
    // disk.
    const struct {
        const char* item;
        const char* chosen;
        const char* written;
    } cases[] = {
        { "PopupPdfImmagine", "a.pdf", "a.PDF" },
        { "PopupBMP", "b.bmp", "b00001.BMP" },
        { "PopupJPG", "c.jpg", "c00001.JPG" },
        { "PopupEMF", "d.emf", "d00001.EMF" },
        { "PopupWMF", "e", "e00001.WMF" },
    };
    QTemporaryDir out;
    QStringList expected;
    for (const auto& c : cases) {
        // A fresh provider per case, so each trigger uses only its own answer.
        ScriptedDialogProvider dialogs;
        dialogs.answerSaveFile(out.filePath(QString::fromLatin1(c.chosen)));
        window->findChild<QAction*>(QString::fromLatin1(c.item))->trigger();
        expected << QString::fromLatin1(c.written);
    }
    // entryList is sorted by name, so the expected list is sorted too and the order of the cases
    // does not matter.
    expected.sort();
    // Exactly these five files: any extra or differently named file fails the comparison.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files, QDir::Name), expected);
    const QImage page(out.filePath(QStringLiteral("b00001.BMP")));
    EXPECT_EQ(page.size(), QSize(794, 1123));
    // The header shows the image-based PDF item writes a PDF, saved under the upper-case name
    // a.PDF.
    EXPECT_TRUE(readWholeFile(out.filePath(QStringLiteral("a.PDF"))).startsWith("%PDF-1.4"));
}

// While the page exporter writes (its progress window lets events through), the preview takes no
// command and refuses to close; afterwards it is usable again.
TEST_F(PreviewWindow, PreviewWaitsForThePageExporter)
{
    const auto window = situationWindow(5);
    // Shown so that visibility during and after the export means something.
    window->show();
    // A progress view whose setText tries to close the window in the middle of the export and
    // records whether the window was enabled and visible at that moment.
    struct Probe : report::ExportProgressView {
        TFormAnteprimaStampa* window = nullptr;
        QStringList* seen = nullptr;
        void start(const QString&, int, int) override { }
        void setRange(int, int) override { }
        void setText(const QString&) override
        {
            window->close();
            *seen
                << QStringLiteral("enabled=%1 visible=%2").arg(window->isEnabled()).arg(window->isVisible());
        }
        void step() override { }
        bool cancelled() override { return false; }
        void finish() override { }
    };
    QStringList seen;
    // The exporter builds its progress view through this factory. The captured window and list are
    // locals that outlive the export.
    window->pageExport().setProgressFactory([&] {
        auto probe = std::make_unique<Probe>();
        probe->window = window.get();
        probe->seen = &seen;
        return std::unique_ptr<report::ExportProgressView>(std::move(probe));
    });
    QTemporaryDir out;
    ScriptedDialogProvider dialogs;
    dialogs.answerSaveFile(out.filePath(QStringLiteral("p.jpg")));
    window->findChild<QAction*>(QStringLiteral("PopupJPG"))->trigger();
    EXPECT_TRUE(QFileInfo::exists(out.filePath(QStringLiteral("p00001.JPG"))));
    // Exactly one setText call for this one-page export: the window was disabled, and it was still
    // visible after the close attempt.
    EXPECT_EQ(seen, QStringList { QStringLiteral("enabled=0 visible=1") });
    // Once the export is over, the window takes commands again.
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(window->isVisible());
    // With no export running, close now succeeds.
    window->close();
    EXPECT_FALSE(window->isVisible());
}

// The formatted RTF and HTML entries write the pages as laid out, each with its own dialog filter;
// the text-only entries beside them still write the texts row by row.
TEST_F(PreviewWindow, FormattedRtfAndHtmlEntriesWriteTheLayout)
{
    const auto window = situationWindow(5);
    QTemporaryDir out;
    const QString rtf = out.filePath(QStringLiteral("situazione.rtf"));
    const QString html = out.filePath(QStringLiteral("situazione.html"));
    const QString plain = out.filePath(QStringLiteral("solo-testo.rtf"));
    ScriptedDialogProvider dialogs;
    // Three answers, consumed in the order of the loop below.
    dialogs.answerSaveFile(rtf).answerSaveFile(html).answerSaveFile(plain);
    for (const char* name : { "PopupRTF", "PopupHTML", "PopupRTFTesto" })
        window->findChild<QAction*>(QString::fromLatin1(name))->trigger();
    const QList<DialogCall> calls = dialogs.calls();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].file.filter, QStringLiteral("File RTF (*.rtf *.RTF)"));
    EXPECT_EQ(calls[0].file.defaultExtension, QStringLiteral("rtf"));
    EXPECT_EQ(calls[1].file.filter, QStringLiteral("File HTML (*.html *.HTML)"));
    EXPECT_EQ(calls[1].file.defaultExtension, QStringLiteral("html"));
    const QByteArray rtfBytes = readWholeFile(rtf);
    EXPECT_TRUE(rtfBytes.contains("\\pvpg\\phpg\\posx")) << "texts in frames placed on the page";
    EXPECT_TRUE(rtfBytes.contains("Situazione al 31/12/2024"));
    const QByteArray htmlBytes = readWholeFile(html);
    EXPECT_TRUE(htmlBytes.contains("<div class=\"page\" id=\"page1\">"));
    EXPECT_TRUE(htmlBytes.contains("Situazione al 31/12/2024"));
    EXPECT_FALSE(readWholeFile(plain).contains("\\posx")) << "the text-only RTF stays as it was";
}

// A template that cannot be read is reported with the step's message, unit, routine and line,
// and the window is not shown.
TEST_F(PreviewWindow, BadTemplateIsReportedAndNotShown)
{
    CaughtRecorder caught;
    ScriptedModalRunner runner; // nothing queued: showing the window would fail the test
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Rotto.xrt"));
    writeFileAtomically(path,
        "<report dataset=\"ReportSituazione\">\n<band kind=\"data\" height=\"5\">\n<text x=\"0\" y=\"0\" "
        "w=\"9\" h=\"5\">[SUM(</text>\n</band>\n</report>\n");
    TFormAnteprimaStampa window;
    // showReport returns false when the template cannot be prepared.
    EXPECT_FALSE(window.showReport(path, ReportRounding::Normal));
    // Exactly one caught exception is reported, with the checked fields.
    ASSERT_EQ(caught.entries.size(), 1);
    EXPECT_TRUE(
        caught.entries[0].text.startsWith(QStringLiteral("Errore nella generazione dell'anteprima.\n")));
    EXPECT_TRUE(caught.entries[0].text.contains(QStringLiteral("Rotto.xrt, riga 3")));
    EXPECT_EQ(caught.entries[0].unit, QStringLiteral("Support\\AnteprimaStampa"));
    EXPECT_EQ(caught.entries[0].routine, QStringLiteral("BtnStampaClick"));
    EXPECT_EQ(caught.entries[0].line, 128);
    // The window never reached a modal run.
    EXPECT_TRUE(runner.ran().isEmpty());
}

// Printing goes through the print seam: no printer gives a clear message; the pages and copies
// chosen in the dialog are what reaches the printer.
TEST_F(PreviewWindow, PrintThroughTheSeamWithPagesAndCopies)
{
    const auto window = situationWindow(200);
    ScriptedDialogProvider dialogs;
    dialogs.answerMessage(IDOK);
    // The first callable answers that there is no printer, so the window shows only a message and
    // never reaches a print dialog.
    setPrinterSeam({ [] { return false; }, {} });
    click(*window, "BtnStampa");
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].text.contains(QStringLiteral("Nessuna stampante")));

    CONTIVO_REQUIRE_TOOL(
        contivo::tests::toolOnPath(QStringLiteral("pdftotext")), "pdftotext (package poppler-utils)");
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("stampa.pdf"));
    int copies = 0;
    setPrinterSeam({ [] { return true; },
        [&](QPrinter& printer, QWidget*) {
            // The dialog opens with the full range, from page 1 to the page count.
            EXPECT_EQ(printer.fromPage(), 1);
            EXPECT_EQ(printer.toPage(), int(window->preparedReport()->pages.size()));
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            // The callback acts as the user: PDF output to a file, pages 2 to 3, and two copies.
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(2, 3);
            printer.setCopyCount(2);
            copies = printer.copyCount();
            return true;
        } });
    click(*window, "BtnStampa");
    // The copy count read back from the printer after the callback set it.
    EXPECT_EQ(copies, 2);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") });
    // Waits up to 60 seconds for pdftotext to finish.
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    const int pages = int(window->preparedReport()->pages.size());
    // Page 1 and page 4 are absent while 2 and 3 are present, so only the chosen range reached the
    // printer.
    EXPECT_FALSE(text.contains(QStringLiteral("Pagina 1 di %1").arg(pages)));
    EXPECT_TRUE(text.contains(QStringLiteral("Pagina 2 di %1").arg(pages)));
    EXPECT_TRUE(text.contains(QStringLiteral("Pagina 3 di %1").arg(pages)));
    EXPECT_FALSE(text.contains(QStringLiteral("Pagina 4 di %1").arg(pages)));
}

// The registered routes: preview shows the window modally with the report; exportTo writes the
// file or throws a readable error.
TEST_F(PreviewWindow, RegisteredRoutesPreviewAndExport)
{
    // Fills the global routes. The test resets them at its end so other tests start without them.
    RegisterReportRoutes();
    ASSERT_TRUE(reportRoutes().preview);
    ASSERT_TRUE(reportRoutes().exportTo);
    // 20 days of 1.25 in and 0.125 out, written under "Caffè" to check non-ASCII text in the
    // exports.
    const auto table = situationTable(20, 1.25, 0.125, QStringLiteral("Caffè"));
    ReportRequest request;
    request.templatePath = shippedTemplate(QStringLiteral("ReportSituazione.xrt"));
    request.variables = { { QStringLiteral("Categoria"), QStringLiteral("Bar") },
        { QStringLiteral("Data"), QStringLiteral("09/02/2024") } };
    request.dataSets = { { QStringLiteral("ReportSituazione"), table.get() } };
    request.rounding = ReportRounding::Banker;

    ScriptedModalRunner runner;
    QString shownTitle, shownPages;
    bool sawBankers = false;
    // Called in place of the modal run, so the window can be inspected while it is "shown".
    runner.expect([&](QDialog& dialog) {
        auto& window = static_cast<TFormAnteprimaStampa&>(dialog);
        shownTitle = window.windowTitle();
        shownPages = pageBox(window);
        // 20 days of 1.25 - 0.125: the balance after day 1 is 1.125, shown 1,12 with banker's rounding.
        for (const auto& item : window.preparedReport()->pages[0].items)
            sawBankers = sawBankers || item.text == QStringLiteral("1,12");
    });
    reportRoutes().preview(nullptr, request);
    // Exactly one modal run, for the window with this object name.
    EXPECT_EQ(runner.ran(), QStringList { QStringLiteral("FormAnteprimaStampa") });
    EXPECT_EQ(shownTitle, QStringLiteral("Anteprima di stampa - Situazione"));
    // 20 days fit on a single page.
    EXPECT_EQ(shownPages, QStringLiteral("1/1"));
    EXPECT_TRUE(sawBankers);

    QTemporaryDir out;
    const QString html = out.filePath(QStringLiteral("s.html"));
    // An empty progress callback is accepted.
    reportRoutes().exportTo(request, QStringLiteral("html"), html, {});
    EXPECT_TRUE(QString::fromUtf8(readWholeFile(html)).contains(QStringLiteral("Caffè")));
    // An unknown format name is refused with a std::runtime_error.
    EXPECT_THROW(
        reportRoutes().exportTo(request, QStringLiteral("docx"), out.filePath(QStringLiteral("s.docx")), {}),
        std::runtime_error);
    // Pictures of the pages: numbered after the chosen name; a failure names the exporter's message.
    reportRoutes().exportTo(request, QStringLiteral("bmp"), out.filePath(QStringLiteral("s.bmp")), {});
    // Page pictures from the route are numbered the same way as from the menu: s00001.BMP.
    EXPECT_EQ(QImage(out.filePath(QStringLiteral("s00001.BMP"))).size(), QSize(794, 1123));
    reportRoutes().exportTo(request, QStringLiteral("pdf-image"), out.filePath(QStringLiteral("s.pdf")), {});
    EXPECT_TRUE(readWholeFile(out.filePath(QStringLiteral("s.PDF"))).startsWith("%PDF-1.4"));
    try {
        reportRoutes().exportTo(
            request, QStringLiteral("jpg"), out.filePath(QStringLiteral("s.html/x.jpg")), {});
        ADD_FAILURE() << "an unwritable page file was reported as written";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what())
                        .startsWith(QStringLiteral("Errore nell'esportazione della stampa: ")))
            << error.what();
    }
    // Removed so that, on file systems ignoring case, the check below for s.pdf sees only what the
    // failing export left.
    QFile::remove(out.filePath(QStringLiteral("s.PDF")));
    // A missing template throws, and no output file is created.
    request.templatePath = out.filePath(QStringLiteral("Manca.xrt"));
    EXPECT_THROW(
        reportRoutes().exportTo(request, QStringLiteral("pdf"), out.filePath(QStringLiteral("s.pdf")), {}),
        std::runtime_error);
    EXPECT_FALSE(QFileInfo::exists(out.filePath(QStringLiteral("s.pdf"))));
    reportRoutes() = ReportRoutes();
}

// An export through the route tells of each page as it is prepared, in order, with the page
// count, for the text formats and the page pictures alike.
TEST_F(PreviewWindow, ExportRouteTellsOfEachPage)
{
    RegisterReportRoutes();
    // 150 days, so the check below of at least two progress calls has several pages to count.
    const auto table = situationTable(150, 1.25, 0.5, QStringLiteral("Spesa"));
    ReportRequest request;
    request.templatePath = shippedTemplate(QStringLiteral("ReportSituazione.xrt"));
    request.dataSets = { { QStringLiteral("ReportSituazione"), table.get() } };
    QTemporaryDir out;
    for (const char* format : { "txt", "pdf", "bmp" }) {
        QList<QPair<int, int>> told;
        reportRoutes().exportTo(request, QString::fromLatin1(format),
            out.filePath(QStringLiteral("s.") + QString::fromLatin1(format)), [&](int done, int total) {
                told.append({ done, total });
            });
        ASSERT_GE(told.size(), 2) << format;
        const int pages = told.last().second;
        // One call per page, with the same total every time. For example, three pages give (1,3),
        // (2,3), (3,3).
        EXPECT_EQ(told.size(), pages) << format;
        for (int i = 0; i < told.size(); ++i)
            EXPECT_EQ(told[i], qMakePair(i + 1, pages)) << format;
    }
    // The picture export wrote at least a second page file.
    EXPECT_TRUE(QFileInfo::exists(out.filePath(QStringLiteral("s00002.BMP"))));
    reportRoutes() = ReportRoutes();
}

// A long report shows its first page at once and is prepared on while the window runs: the status
// bar shows the progress, printing and exporting wait, and the page box follows the pages made.
// At the end every page carries the page count and the pages equal a report prepared at once.
TEST_F(PreviewWindow, ShowsTheFirstPageWhileTheRestIsPrepared)
{
    // Prepared at once as the reference; it also leaves the 1500-day table in m_situation for the
    // window built below.
    const auto whole = situationWindow(1500);
    const int pages = int(whole->preparedReport()->pages.size());
    ASSERT_GE(pages, 20);

    ScriptedModalRunner runner;
    int pagesWhenShown = 0;
    // Each starts at the opposite of the expected value, so a runner lambda that never ran fails
    // the checks.
    bool preparingWhenShown = false, printWhenShown = true, exportWhenShown = true, barWhenShown = false;
    QString boxWhenShown, boxAfterStep;
    int barValue = -1, barAfterStep = -1;
    TFormAnteprimaStampa* shown = nullptr;
    runner.expect([&](QDialog& dialog) {
        auto& window = static_cast<TFormAnteprimaStampa&>(dialog);
        shown = &window;
        preparingWhenShown = window.preparing();
        pagesWhenShown = int(window.preparedReport()->pages.size());
        boxWhenShown = pageBox(window);
        printWhenShown = window.findChild<QToolButton*>(QStringLiteral("BtnStampa"))->isEnabled();
        exportWhenShown = window.findChild<QToolButton*>(QStringLiteral("BtnEsporta"))->isEnabled();
        // Printing counts as enabled if either the button or the menu action is enabled.
        printWhenShown
            = printWhenShown || window.findChild<QAction*>(QStringLiteral("MenuStampa"))->isEnabled();
        const auto* bar = window.findChild<QProgressBar*>(QStringLiteral("ProgressoPreparazione"));
        barWhenShown = !bar->isHidden()
            && !window.findChild<QPushButton*>(QStringLiteral("BtnAnnullaPreparazione"))->isHidden();
        barValue = bar->value();
        // One step by hand; the page box check below expects it to add eight pages.
        window.prepareStep();
        boxAfterStep = pageBox(window);
        barAfterStep = bar->value();
        // The rest comes from the event loop.
        while (window.preparing())
            QCoreApplication::processEvents();
    });
    auto window = std::make_unique<TFormAnteprimaStampa>();
    window->context().setValue(QStringLiteral("Categoria"), QStringLiteral("Casa"));
    window->context().setValue(QStringLiteral("Data"), QStringLiteral("31/12/2024"));
    window->setDataSets({ { QStringLiteral("ReportSituazione"), m_situation.get() } });
    window->resize(900, 700);
    // showReport runs the window through the runner and returns after the lambda above has
    // finished.
    ASSERT_TRUE(
        window->showReport(shippedTemplate(QStringLiteral("ReportSituazione.xrt")), ReportRounding::Banker));
    ASSERT_EQ(shown, window.get());
    EXPECT_TRUE(preparingWhenShown);
    EXPECT_GE(pagesWhenShown, 1);
    EXPECT_LT(pagesWhenShown, pages);
    EXPECT_EQ(boxWhenShown, QStringLiteral("1/%1").arg(pagesWhenShown));
    EXPECT_FALSE(printWhenShown);
    EXPECT_FALSE(exportWhenShown);
    EXPECT_TRUE(barWhenShown);
    EXPECT_EQ(boxAfterStep, QStringLiteral("1/%1").arg(pagesWhenShown + 8));
    EXPECT_GT(barAfterStep, barValue);

    EXPECT_FALSE(window->preparing());
    EXPECT_EQ(pageBox(*window), QStringLiteral("1/%1").arg(pages));
    EXPECT_TRUE(window->findChild<QProgressBar*>(QStringLiteral("ProgressoPreparazione"))->isHidden());
    EXPECT_TRUE(window->findChild<QToolButton*>(QStringLiteral("BtnStampa"))->isEnabled());
    EXPECT_TRUE(window->findChild<QToolButton*>(QStringLiteral("BtnEsporta"))->isEnabled());
    const auto& got = window->preparedReport()->pages;
    ASSERT_EQ(int(got.size()), pages);
    // Steps by pages / 4, at least 5 since pages is at least 20. For example, 24 pages check p =
    // 0, 6, 12 and 18.
    for (int p = 0; p < pages; p += pages / 4) {
        QStringList a, b;
        for (const auto& item : got[size_t(p)].items)
            a << item.text + QLatin1Char('|') + item.lines.join(QLatin1Char('/'));
        for (const auto& item : whole->preparedReport()->pages[size_t(p)].items)
            b << item.text + QLatin1Char('|') + item.lines.join(QLatin1Char('/'));
        EXPECT_EQ(a, b) << "page " << p + 1;
        EXPECT_TRUE(a.contains(QStringLiteral("Pagina %1 di %2|Pagina %1 di %2").arg(p + 1).arg(pages)))
            << a.join(QLatin1Char('\n')).toStdString();
    }
}

// Cancelling keeps the pages prepared so far as the report: shown, counted in the page box, said
// in the status bar, and exported as they are ("…" for the page count they never got).
TEST_F(PreviewWindow, CancelKeepsThePagesPrepared)
{
    // Set directly, because this test builds its window without situationWindow.
    m_situation = situationTable(1500, 10, 4.5, QStringLiteral("Movimento"));
    TFormAnteprimaStampa window;
    window.context().setValue(QStringLiteral("Categoria"), QStringLiteral("Casa"));
    window.setDataSets({ { QStringLiteral("ReportSituazione"), m_situation.get() } });
    // startReport runs no modal loop, so preparation only moves when prepareStep or the event loop
    // drives it.
    ASSERT_TRUE(
        window.startReport(shippedTemplate(QStringLiteral("ReportSituazione.xrt")), ReportRounding::Normal));
    // The first page is there at once.
    EXPECT_EQ(window.preparedReport()->pages.size(), 1u);
    EXPECT_EQ(pageBox(window), QStringLiteral("1/1"));
    // One step, so more than the first page exists before cancelling.
    window.prepareStep();
    // Still preparing, so the cancel button has something to stop.
    ASSERT_TRUE(window.preparing());
    const int kept = int(window.preparedReport()->pages.size());
    window.findChild<QPushButton*>(QStringLiteral("BtnAnnullaPreparazione"))->click();
    EXPECT_FALSE(window.preparing());
    // Any queued preparation step would run here; the page count must stay at kept.
    QCoreApplication::processEvents();
    EXPECT_EQ(int(window.preparedReport()->pages.size()), kept);
    EXPECT_EQ(pageBox(window), QStringLiteral("1/%1").arg(kept));
    EXPECT_TRUE(window.findChild<QStatusBar*>(QStringLiteral("BarraStato"))
                    ->currentMessage()
                    .contains(QStringLiteral("prime %1 pagine").arg(kept)));
    EXPECT_TRUE(window.findChild<QPushButton*>(QStringLiteral("BtnAnnullaPreparazione"))->isHidden());
    EXPECT_TRUE(window.findChild<QToolButton*>(QStringLiteral("BtnEsporta"))->isEnabled());

    QTemporaryDir out;
    const QString text = out.filePath(QStringLiteral("parziale.txt"));
    ScriptedDialogProvider dialogs;
    dialogs.answerSaveFile(text);
    window.findChild<QAction*>(QStringLiteral("PopupTXT"))->trigger();
    const QByteArray bytes = readWholeFile(text);
    // The last kept page's footer has this fixed byte after "di" instead of a page count.
    EXPECT_TRUE(bytes.contains(QByteArray("Pagina ") + QByteArray::number(kept) + " di \x85"))
        << bytes.right(300).constData();
    // No page beyond the kept ones was written.
    EXPECT_FALSE(bytes.contains(QByteArray("Pagina ") + QByteArray::number(kept + 1) + " di"));
    EXPECT_FALSE(bytes.contains('\x01'));
}

// Coming back to the window (activation) gives the keyboard to the pages again, as showing does.
TEST_F(PreviewWindow, ActivationFocusesThePages)
{
    // 200 days make the pages tall enough for the vertical scroll bar to appear.
    const auto window = situationWindow(200);
    window->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->previewArea()->verticalScrollBar()->isVisible());
    // Showing the window gives the keyboard focus to the preview area.
    EXPECT_EQ(window->focusWidget(), window->previewArea());
    // The keyboard goes elsewhere (as when the user worked in another control).
    auto* elsewhere = window->findChild<QStatusBar*>(QStringLiteral("BarraStato"));
    elsewhere->setFocus();
    ASSERT_EQ(window->focusWidget(), elsewhere);
    // The activation event is sent directly, so the result does not depend on the platform's
    // window manager.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(window.get(), &activate);
    EXPECT_EQ(window->focusWidget(), window->previewArea());
    // Hidden before the window is destroyed at the end of the test.
    window->hide();
}
