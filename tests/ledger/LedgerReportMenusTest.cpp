// The ledger window's print and export menus: the items, the report requests the print items
// send to the report engine, and the spreadsheet files the export items write.

#include "LedgerFixture.h"
#include "XlsReadBack.h"

#include "export/XlsBinding.h"
#include "ledger/TFormDettagliCategoria.h"
#include "ledger/TFormSelezioneData.h"
#include "report/ReportApi.h"
#include "support/Seams.h"
#include "support/TestSeams.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTime>
#include <QToolButton>

using namespace contivo;
using namespace contivo::ledger;
using namespace contivo::ledger::testing;
using contivo::testing::ScriptedDialogProvider;
using contivo::testing::ScriptedModalRunner;

namespace {

/// What the preview route was asked, with the data set's rows as they were at that moment.
struct Seen {
    // Path of the template file the request named; the test compares it with m_app/Moduli/
    // followed by the expected file name.
    QString templatePath;
    // The request's variables in the order they were given, compared as a whole list, so order
    // counts too.
    QList<QPair<QString, QString>> variables;
    // Stays empty unless the request carried exactly one data set with a non-null table.
    QString dataSet;
    // -1 marks that no single data set was seen, which differs from a data set that has 0 rows.
    int rows = -1;
    ReportRounding rounding = ReportRounding::Normal;
};

// Fixture: category "Casa" in 2024 with two incomes and two expenses. The global report routes are
// saved before each test and put back after it, so a preview route replaced by one test does not
// reach the next.
class LedgerReportMenus : public LedgerFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first, because scriviLato and dc below come from the fixture.
        LedgerFixture::SetUp();
        // m_app serves as the application folder, where templates are looked up under Moduli/ and
        // the spreadsheet library under Libs/.
        ASSERT_TRUE(m_app.isValid());
        // m_out receives the exported files; the cancelled-save test checks that it stays empty.
        ASSERT_TRUE(m_out.isValid());
        setApplicationFolderForTests(m_app.path());
        m_savedRoutes = reportRoutes();
        scriviLato(2024, QStringLiteral("Casa"), QStringLiteral("IN"),
            { { QDate(2024, 1, 5), 1500, QStringLiteral("stipendio"), QStringLiteral("Casa"), {} },
                { QDate(2024, 2, 1), 10, QStringLiteral("febbraio"), {}, {} } });
        // Worked numbers: on 6 Jan the balance is 1500 - 40.5 = 1459.5; after 8 Jan it is 1459.5 -
        // 2000 = -540.5; after the 10 on 1 Feb it is -530.5. The tests below expect these values.
        scriviLato(2024, QStringLiteral("Casa"), QStringLiteral("OUT"),
            { { QDate(2024, 1, 5), 40.5, QStringLiteral("spesa"), QStringLiteral("Cibo"), {} },
                { QDate(2024, 1, 8), 2000, QStringLiteral("affitto"), QStringLiteral("Casa"), {} } });
    }
    void TearDown() override
    {
        // The window is destroyed first, while the routes and the application folder it was built
        // with are still in place.
        w.reset();
        reportRoutes() = m_savedRoutes;
        // An empty path clears the test application folder again.
        setApplicationFolderForTests(QString());
        LedgerFixture::TearDown();
    }

    // Opens the ledger window on "Casa" for 2024.
    void apri()
    {
        w = std::make_unique<TFormDettagliCategoria>(nullptr, dc.get());
        w->setAnno(2024);
        w->setNomeCategoria(QStringLiteral("Casa"));
        w->resize(900, 600);
        w->show();
        // Pending events run here, so the window is shown and filled before a test triggers its
        // items.
        QCoreApplication::processEvents();
    }

    QAction* voce(const char* name)
    {
        // Searches every descendant of the window, not just one menu.
        auto* a = w->findChild<QAction*>(QLatin1String(name));
        // A missing action is recorded as a failure that names it, and the caller then receives
        // nullptr.
        EXPECT_NE(a, nullptr) << name;
        return a;
    }

    /// Captures every preview request.
    void catturaAnteprima()
    {
        // Replaces the preview route; each call appends one Seen, so a test counts the requests by
        // the size of m_seen.
        reportRoutes().preview = [this](QWidget* owner, const ReportRequest& r) {
            EXPECT_EQ(owner, w.get());
            Seen s { r.templatePath, r.variables, {}, -1, r.rounding };
            // The row count is taken at the moment of the call, because the same table
            // (TabellaGlobale, for example) is rebuilt by the next item triggered.
            if (r.dataSets.size() == 1 && r.dataSets[0].second) {
                s.dataSet = r.dataSets[0].first;
                s.rows = r.dataSets[0].second->TotalRowCount();
            }
            m_seen.push_back(s);
        };
    }

    void installaTabulon()
    {
        // QFile::copy does not create folders, so Libs is made first.
        QDir().mkpath(m_app.filePath("Libs"));
        // The library is copied under the name XlsLibraryFileName returns, in the Libs folder of
        // the application folder, because the export test needs it there.
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(TABULON_FILE), m_app.filePath("Libs/" + XlsLibraryFileName())));
    }

    /// The date dialog's handler: checks its caption, presses the buttons given, in order.
    static ScriptedModalRunner::Handler dialogoData(const QString& caption, QStringList buttons)
    {
        // caption and buttons are captured by value, because the handler runs later, when the
        // dialog is opened modally.
        return [caption, buttons](QDialog& d) {
            EXPECT_EQ(d.objectName(), QStringLiteral("FormSelezioneData"));
            EXPECT_EQ(d.windowTitle(), caption);
            // Buttons are clicked in the order given; for example BtnAvantiMese followed by
            // BtnConferma moves the date one month forward and then confirms it.
            for (const QString& b : buttons) {
                auto* button = d.findChild<QAbstractButton*>(b);
                // The ASSERT returns only from this handler lambda, not from the test.
                ASSERT_NE(button, nullptr) << b.toStdString();
                button->click();
            }
        };
    }

    QTemporaryDir m_app;
    QTemporaryDir m_out;
    ReportRoutes m_savedRoutes;
    std::vector<Seen> m_seen;
    std::unique_ptr<TFormDettagliCategoria> w;
};

// Each print and export item is checked under its own parent menu, which may be a submenu, for its
// caption and for being enabled.
TEST_F(LedgerReportMenus, EveryItemIsThereEnabledUnderItsMenu)
{
    apri();
    const struct {
        const char* parent;
        const char* name;
        const char* caption;
    } items[] = {
        { "MenuStampa", "PopStampaRiepilogoMensile", "Stampa riepilogo mensile" },
        { "MenuStampa", "PopStampaSituazioneAl", "Stampa situazione al..." },
        { "PopStampaSituazioneAl", "Situazioneaoggi1", "Situazione a oggi" },
        { "PopStampaSituazioneAl", "Situazioneafineanno1", "Situazione a fine anno" },
        { "PopStampaSituazioneAl", "Situazioneadata1", "Situazione alla data" },
        { "MenuStampa", "PopStampaRiepilogoAnnuale", "Stampa riepilogo annuale" },
        { "PopStampaRiepilogoAnnuale", "PopStampaRiepilogoTipologia", "Stampa riepilogo per tipologia" },
        { "PopStampaRiepilogoAnnuale", "Stampariepilogopermovimento1", "Stampa riepilogo per movimento" },
        { "MenuEsporta", "PopEsportaRiepilogoMensile", "Esporta Riepilogo Mensile" },
        { "MenuEsporta", "PopEsportaSituazioneAl", "Esporta Situazione al..." },
        { "PopEsportaSituazioneAl", "Situazioneaoggi2", "Situazione a oggi" },
        { "PopEsportaSituazioneAl", "Situazioneafineanno2", "Situazione a fine anno" },
        { "PopEsportaSituazioneAl", "Situazionealladata1", "Situazione alla data" },
        { "MenuEsporta", "PopEsportaRiepilogoAnnuale", "Esporta Riepilogo Annuale" },
        { "PopEsportaRiepilogoAnnuale", "PopEsportaRiepilogoTipologia", "Esporta riepilogo per tipologia" },
        { "PopEsportaRiepilogoAnnuale", "PopEsportaRiepilogopMovimento", "Esporta riepilogo per movimento" },
    };
    QStringList order;
    for (const auto& k : items) {
        auto* menu = w->findChild<QMenu*>(QLatin1String(k.parent));
        ASSERT_NE(menu, nullptr) << k.parent;
        QAction* found = nullptr;
        // Only the direct actions of the named menu are searched, so an item placed under another
        // menu fails.
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String(k.name))
                found = a;
        ASSERT_NE(found, nullptr) << k.name << " under " << k.parent;
        EXPECT_EQ(found->text(), QString::fromUtf8(k.caption));
        EXPECT_TRUE(found->isEnabled()) << k.name;
    }
    // The items come in the menus' order.
    for (const char* menuName : { "MenuStampa", "MenuEsporta" }) {
        QStringList names;
        for (QAction* a : w->findChild<QMenu*>(QLatin1String(menuName))->actions())
            names << a->objectName();
        order << names.join(',');
    }
    EXPECT_EQ(order,
        (QStringList { "PopStampaRiepilogoMensile,PopStampaSituazioneAl,PopStampaRiepilogoAnnuale",
            "PopEsportaRiepilogoMensile,PopEsportaSituazioneAl,PopEsportaRiepilogoAnnuale" }));
}

TEST_F(LedgerReportMenus, PrintItemsSendTheirSummaryToThePreview)
{
    // Today is fixed at 6 Jan 2024, noon, which sets the "Situazione a oggi" date and the row
    // counts below.
    FixedClock clock(QDateTime(QDate(2024, 1, 6), QTime(12, 0)));
    // Created only to check, at the end, that no message or file dialog was shown.
    ScriptedDialogProvider dialogs;
    ScriptedModalRunner modal;
    apri();
    catturaAnteprima();
    const QString moduli = m_app.path() + QStringLiteral("/Moduli/");
    // The currency text is the euro sign followed by a period.
    const QString euro = QString::fromUtf8("\u20AC.");
    using Vars = QList<QPair<QString, QString>>;
    const struct {
        const char* item;
        const char* file;
        Vars variables;
        const char* dataSet;
        int rows;
        ReportRounding rounding;
        QStringList dateButtons; ///< for "Situazione alla data": the dialog's buttons pressed
    } cases[] = {
        { "PopStampaRiepilogoMensile", "ReportMese.xrt",
            { { "Categoria", "Casa" }, { "Mese", "Gennaio" }, { "Anno", "2024" }, { "Valuta", euro } },
            "ReportGlobale", 3, ReportRounding::Normal, {} },
        { "Situazioneaoggi1", "ReportSituazione.xrt",
            { { "Categoria", "Casa" }, { "Data", "06/01/2024" }, { "Valuta", euro } }, "ReportSituazione", 1,
            ReportRounding::Banker, {} },
        { "Situazioneafineanno1", "ReportSituazione.xrt",
            { { "Categoria", "Casa" }, { "Data", "31/12/2024" }, { "Valuta", euro } }, "ReportSituazione", 3,
            ReportRounding::Banker, {} },
        { "Situazioneadata1", "ReportSituazione.xrt",
            { { "Categoria", "Casa" }, { "Data", "06/02/2024" }, { "Valuta", euro } }, "ReportSituazione", 3,
            ReportRounding::Banker, { "BtnAvantiMese", "BtnConferma" } },
        { "PopStampaRiepilogoTipologia", "ReportTipologie.xrt",
            { { "Categoria", "Casa" }, { "Anno", "2024" }, { "Valuta", euro } }, "ReportGlobale", 4,
            ReportRounding::Normal, {} },
        { "Stampariepilogopermovimento1", "ReportRiepilogo.xrt",
            { { "Categoria", "Casa" }, { "Anno", "2024" }, { "Valuta", euro } }, "ReportRiepilogo", 12,
            ReportRounding::Normal, {} },
    };
    // Row counts: January has 3 movements; today (6 Jan) reaches only the day 5 Jan, giving 1 row;
    // year end reaches days 5 Jan, 8 Jan and 1 Feb, giving 3 rows; moving the date to 6 Feb also
    // gives 3; by type covers the 4 movements of the year; by movement gives 12 months.
    for (const auto& k : cases) {
        // Cleared for each case, so exactly one request per item is expected.
        m_seen.clear();
        // Only "Situazione alla data" opens the date dialog, and for printing its caption is
        // "Seleziona data limite".
        if (!k.dateButtons.isEmpty())
            modal.expect(dialogoData(QStringLiteral("Seleziona data limite"), k.dateButtons));
        voce(k.item)->trigger();
        ASSERT_EQ(m_seen.size(), 1u) << k.item;
        const Seen& s = m_seen[0];
        EXPECT_EQ(s.templatePath, moduli + QLatin1String(k.file)) << k.item;
        EXPECT_EQ(s.variables, k.variables) << k.item;
        EXPECT_EQ(s.dataSet, QLatin1String(k.dataSet)) << k.item;
        EXPECT_EQ(s.rows, k.rows) << k.item;
        EXPECT_EQ(s.rounding, k.rounding) << k.item;
    }
    EXPECT_EQ(dialogs.calls().size(), 0);
}

// Both paths are expected to end without a preview request.
TEST_F(LedgerReportMenus, CancelledDateOrMissingEngineShowsNoReport)
{
    ScriptedDialogProvider dialogs;
    ScriptedModalRunner modal;
    apri();
    catturaAnteprima();
    // Annulla in the date dialog: nothing is built or shown.
    modal.expect(dialogoData(QStringLiteral("Seleziona data limite"), { "BtnAnnulla" }));
    voce("Situazioneadata1")->trigger();
    EXPECT_TRUE(m_seen.empty());

    // No report engine: the user is told, once, instead of nothing happening.
    reportRoutes().preview = nullptr;
    // The scripted provider needs an answer ready for the error message box.
    dialogs.answerMessage(IDOK);
    voce("PopStampaRiepilogoMensile")->trigger();
    // Exactly one message must be shown.
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].text.contains(QString::fromUtf8("non è disponibile")));
    EXPECT_TRUE(dialogs.messages()[0].title.endsWith(QStringLiteral(" - Errore")));
}

// February is tab index 1 and holds one income (10) and no expenses. Its opening balance is 1500 -
// 40.5 - 2000 = -540.50 and, after the movements, -540.50 + 10 = -530.50, shown with a decimal
// comma.
TEST_F(LedgerReportMenus, AnnualSummariesShowTheSelectedMonthAgain)
{
    ScriptedDialogProvider dialogs;
    apri();
    catturaAnteprima();
    w->findChild<QTabBar*>(QStringLiteral("TabMesi"))->setCurrentIndex(1);
    // Both annual items are checked after each trigger, because building a whole-year summary must
    // leave the window back on February.
    for (const char* item : { "PopStampaRiepilogoTipologia", "Stampariepilogopermovimento1" }) {
        voce(item)->trigger();
        EXPECT_EQ(w->findChild<QTabBar*>(QStringLiteral("TabMesi"))->currentIndex(), 1) << item;
        EXPECT_EQ(w->ledger().selectedMonth(), 2) << item;
        EXPECT_EQ(w->findChild<QTableView*>(QStringLiteral("GrigliaEntrate"))->model()->rowCount(), 1)
            << item;
        EXPECT_EQ(w->findChild<QTableView*>(QStringLiteral("GrigliaUscite"))->model()->rowCount(), 0) << item;
        EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("LblTotIniziale"))->text(), QStringLiteral("-540,50"));
        EXPECT_EQ(
            w->findChild<QLabel*>(QStringLiteral("LblTotMovimenti"))->text(), QStringLiteral("-530,50"));
    }
    // Each of the two items sent exactly one request.
    EXPECT_EQ(m_seen.size(), 2u);
}

TEST_F(LedgerReportMenus, ExportItemsWriteTheSummaryTableAsASpreadsheet)
{
    // readXls reads the files back through python3-xlrd, so this test depends on that tool being
    // present.
    CONTIVO_REQUIRE_TOOL(xlrdAvailable(), "python3-xlrd under /usr/bin/python3");
    installaTabulon();
    // The clock is fixed on 6 Jan 2024, so the "today" situation ends after 5 Jan.
    FixedClock clock(QDateTime(QDate(2024, 1, 6), QTime(12, 0)));
    ScriptedDialogProvider dialogs;
    ScriptedModalRunner modal;
    apri();
    const QStringList movimento { "Data", "Tipologia", "Commento", "Movimento", "Tipo", "Mese" };
    const QStringList situazione { "Data", "Commento", "Entrate", "Uscite", "Saldo" };
    const QStringList riepilogo { "Mese", "Tipologia", "Entrate", "Uscite" };
    // Expected values, traced: the monthly Movimento column lists income first, then expenses
    // negated (1500, -40.5, -2000); Saldo runs 1500 - 40.5 = 1459.5, then -540.5 and -530.5. By
    // type, the empty type (10) comes first, then Casa's two rows by date, then Cibo. The annual
    // Uscite for January is 40.5 + 2000 = 2040.5.
    const struct {
        const char* item;
        QStringList headings;
        int rows;
        int column; ///< a numeric column checked on every row
        std::vector<double> values;
        bool askDate;
    } cases[] = {
        { "PopEsportaRiepilogoMensile", movimento, 3, 3, { 1500, -40.5, -2000 }, false },
        { "Situazioneaoggi2", situazione, 1, 4, { 1459.5 }, false },
        { "Situazioneafineanno2", situazione, 3, 4, { 1459.5, -540.5, -530.5 }, false },
        { "Situazionealladata1", situazione, 1, 4, { 1459.5 }, true },
        { "PopEsportaRiepilogoTipologia", movimento, 4, 3, { 10, 1500, -2000, -40.5 }, false },
        { "PopEsportaRiepilogopMovimento", riepilogo, 12, 3, { 2040.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
            false },
    };
    for (const auto& k : cases) {
        // Each item writes its own file in m_out, named after the item.
        const QString file = m_out.filePath(QLatin1String(k.item) + QStringLiteral(".xls"));
        // The dialog is confirmed without moving, so the date stays on 6 Jan and gives one row;
        // when exporting, the caption is "Seleziona data".
        if (k.askDate)
            modal.expect(dialogoData(QStringLiteral("Seleziona data"), { "BtnConferma" }));
        dialogs.answerSaveFile(file);
        voce(k.item)->trigger();
        // The save dialog is the last dialog the item asked for.
        const contivo::testing::DialogCall& call = dialogs.calls().back();
        EXPECT_EQ(call.title, QStringLiteral("Esporta XLS")) << k.item;
        EXPECT_EQ(call.file.defaultExtension, QStringLiteral("xls"));
        const QJsonArray sheet = readXls(file);
        // One heading row plus one row per data row.
        ASSERT_EQ(sheet.size(), k.rows + 1) << k.item;
        QStringList headings;
        for (const QJsonValue& v : sheet[0].toArray())
            headings << v.toString();
        EXPECT_EQ(headings, k.headings) << k.item;
        // Data rows start at index 1, because row 0 holds the headings.
        for (int r = 0; r < k.rows; ++r)
            EXPECT_DOUBLE_EQ(sheet[r + 1].toArray()[k.column].toDouble(), k.values[static_cast<size_t>(r)])
                << k.item << " row " << r;
    }
    // The monthly summary's kinds and the annual one's month names read back as texts.
    const QJsonArray monthly = readXls(m_out.filePath(QStringLiteral("PopEsportaRiepilogoMensile.xls")));
    EXPECT_EQ(monthly[1].toArray()[4].toString(), QStringLiteral("Entrate"));
    // Row 3 is the 2000 expense; rows 2 and 3 are both expenses.
    EXPECT_EQ(monthly[3].toArray()[4].toString(), QStringLiteral("Uscite"));
    const QJsonArray annual = readXls(m_out.filePath(QStringLiteral("PopEsportaRiepilogopMovimento.xls")));
    EXPECT_EQ(annual[1].toArray()[0].toString(), QStringLiteral("Gennaio"));
    // Column 2 is Entrate: January holds 1500 and February holds 10.
    EXPECT_DOUBLE_EQ(annual[1].toArray()[2].toDouble(), 1500);
    EXPECT_DOUBLE_EQ(annual[2].toArray()[2].toDouble(), 10);
    EXPECT_EQ(annual[12].toArray()[0].toString(), QStringLiteral("Dicembre"));
}

TEST_F(LedgerReportMenus, CancelledSaveWritesNothingButKeepsTheSummaryBuilt)
{
    ScriptedDialogProvider dialogs;
    ScriptedModalRunner modal;
    apri();
    // An empty path stands for the user cancelling the save dialog.
    dialogs.answerSaveFile(QString());
    voce("PopEsportaRiepilogoMensile")->trigger();
    // January's monthly summary was still built in TabellaGlobale: 3 movements.
    EXPECT_EQ(dc->TabellaGlobale.TotalRowCount(), 3);
    // A cancelled date dialog asks for no file at all.
    modal.expect(dialogoData(QStringLiteral("Seleziona data"), { "BtnAnnulla" }));
    voce("Situazionealladata1")->trigger();
    // Still only the one save dialog from the first item.
    EXPECT_EQ(dialogs.calls().size(), 1);
    EXPECT_TRUE(QDir(m_out.path()).isEmpty());
}

}
