// Not a test: creates three movement types in the types window as a user would, searches them,
// then opens a ledger, gives a movement one of the types and shows the type colours. With an
// output folder each window is grabbed into a PNG there. Usage: tables_preview [FOLDER]
#include "base/DateTime.h"
#include "ledger/AmountEdit.h"
#include "ledger/LedgerDrawing.h"
#include "ledger/TFormDettagliCategoria.h"
#include "platform/Folders.h"
#include "storage/TDC.h"
#include "tables/TFormRicercaInTabella.h"
#include "tables/TFormTblTipologie.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace contivo;

namespace {

// Runs a nested event loop for the given milliseconds, so paints, layouts and queued slots run
// before the next step or grab; a blocking sleep would let none of them run.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Grabs only when an output folder was given; without one nothing is written, and main ends in the
// event loop so the windows can be looked at by hand.
void save(QWidget& w, const QString& folder, const char* name)
{
    if (!folder.isEmpty())
        w.grab().save(folder + QLatin1Char('/') + QLatin1String(name));
}

}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The first argument, when present, is the output folder; with none the string stays empty and
    // every save call does nothing.
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // The temporary folder becomes the user data folder, so the preview's rows and files are
    // removed when it goes out of scope at the end of main.
    QTemporaryDir dir;
    setApplicationFolderForTests(QStringLiteral(CONTIVO_APPDIR));
    setUserFolder(dir.path());
    TDC dc;

    TFormTblTipologie types(nullptr, &dc);
    types.show();
    settle(300);
    // Each pair is typed into the name edit and, through numberOfColour, into the colour edit
    // before Add is clicked, as a user would fill the two fields.
    const std::pair<const char*, QColor> wanted[] = { { "Spesa alimentare", QColor(0, 128, 255) },
        { "Stipendio", QColor(0, 121, 61) }, { "Manutenzione straordinaria auto", QColor(160, 40, 140) } };
    for (const auto& [name, colour] : wanted) {
        types.findChild<QLineEdit*>(QStringLiteral("EditS_Tipologia"))->setText(QString::fromUtf8(name));
        types.findChild<QLineEdit*>(QStringLiteral("EditS_Colore"))
            ->setText(QString::number(numberOfColour(colour)));
        types.findChild<QPushButton*>(QStringLiteral("BtnAggiungi"))->click();
        settle(100);
    }
    // Column 0 is widened so the longest name, "Manutenzione straordinaria auto", shows whole in
    // the grab.
    types.grid()->resizeColumnToContents(0);
    types.findChild<QLineEdit*>(QStringLiteral("EditS_Tipologia"))->setFocus();
    settle(300);
    save(types, out, "types.png");

    TFormRicercaInTabella* search = TFormRicercaInTabella::ShowSearch(types.grid());
    search->findChild<QLineEdit*>(QStringLiteral("EditChiaviRicerca"))->setText(QStringLiteral("auto"));
    // Find next is clicked twice, so the grab shows the window after a repeated search for "auto".
    search->findChild<QPushButton*>(QStringLiteral("BtnCercaProssimo"))->click();
    search->findChild<QPushButton*>(QStringLiteral("BtnCercaProssimo"))->click();
    settle(300);
    save(*search, out, "search.png");
    // The second tab searches on chosen fields: field 1 is the first in the list with key "spesa",
    // and a second condition is enabled on the field at index 1.
    search->findChild<QTabWidget*>(QStringLiteral("Tabs"))->setCurrentIndex(1);
    search->findChild<QComboBox*>(QStringLiteral("EditCampo1"))->setCurrentIndex(0);
    search->findChild<QLineEdit*>(QStringLiteral("EditChiaveStr1"))->setText(QStringLiteral("spesa"));
    search->findChild<QPushButton*>(QStringLiteral("BtnAbilitaRicerca2"))->click();
    search->findChild<QComboBox*>(QStringLiteral("EditCampo2"))->setCurrentIndex(1);
    search->findChild<QPushButton*>(QStringLiteral("BtnCercaProssimo"))->click();
    settle(300);
    save(*search, out, "search-multiple.png");
    save(types, out, "types-found.png");
    search->close();
    types.close();

    // The file names below are appended to this folder with no separator in between.
    const QString folder = SottocartellaUtente(QStringLiteral("Tabelle/2024"));
    // An empty table with the movement fields is saved as both Conto.IN and Conto.OUT, so the
    // "Conto" ledger for 2024 has an incoming and an outgoing file.
    RecordTable side(QStringLiteral("Lato"));
    TDC::DeclareMovementFields(side);
    dc.SaveFormat.Save(side, folder + QStringLiteral("Conto.IN"));
    dc.SaveFormat.Save(side, folder + QStringLiteral("Conto.OUT"));
    ledger::TFormDettagliCategoria ledgerWindow(nullptr, &dc);
    ledgerWindow.setAnno(2024);
    ledgerWindow.setNomeCategoria(QStringLiteral("Conto"));
    ledgerWindow.show();
    settle(300);
    // side is the suffix of the ledger's widget names ("Entrata" or "Uscita"), and type is the
    // index chosen in that side's type combo.
    const struct {
        const char* side;
        int day;
        const char* amount;
        const char* comment;
        int type;
    } moves[] = { { "Entrata", 10, "1850,00", "Stipendio di gennaio", 1 },
        { "Uscita", 4, "86,72", "Supermercato", 0 }, { "Uscita", 12, "289,00", "Tagliando", 2 },
        { "Uscita", 20, "41,30", "Mercato rionale", 0 } };
    for (const auto& m : moves) {
        const QString s = QString::fromLatin1(m.side);
        // Every widget is found by its base name plus the side, so one loop fills either column.
        ledgerWindow.findChild<QDateEdit*>(QStringLiteral("EditS_Data") + s)->setDate(QDate(2024, 1, m.day));
        ledgerWindow.findChild<ledger::AmountEdit*>(QStringLiteral("EditS_Movimento") + s)
            ->setText(QString::fromUtf8(m.amount));
        ledgerWindow.findChild<QPlainTextEdit*>(QStringLiteral("EditS_Commento") + s)
            ->setPlainText(QString::fromUtf8(m.comment));
        ledgerWindow.findChild<ledger::TypeCombo*>(QStringLiteral("EditS_Tipologia") + s)
            ->setCurrentIndex(m.type);
        ledgerWindow.findChild<QPushButton*>(QStringLiteral("BtnAggiungi") + s)->click();
        settle(100);
    }
    // Shows the type colours; the longer wait lets the colours be drawn before the grab.
    ledgerWindow.findChild<QToolButton*>(QStringLiteral("BtnMostraTipologie"))->click();
    settle(500);
    save(ledgerWindow, out, "ledger.png");
    // With an output folder the program ends after the grabs; otherwise it keeps running until the
    // windows are closed.
    if (!out.isEmpty())
        return 0;
    return QApplication::exec();
}
