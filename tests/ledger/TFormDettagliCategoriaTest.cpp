/*
 * Drives the ledger window for one category and year through its named widgets. It checks the
 * window's labels, grids, fields and drawn pixels against the two side files the fixture writes
 * and reads back. Message boxes and open-file dialogs are answered in queue order by a
 * ScriptedDialogProvider, from answers queued before the click that raises them, and the provider
 * records each box shown. ScriptedModalRunner handles the interface-suggestion dialog, and
 * LedgerImportTest adds a CSV file and the Movimenti.hdr interface for the import buttons.
 * LedgerSizes is checked apart, as plain functions.
 */
#include "LedgerFixture.h"

#include "ledger/AmountEdit.h"
#include "ledger/LedgerDrawing.h"
#include "ledger/TFormDettagliCategoria.h"
#include "storage/RecordTableModel.h"
#include "support/TestSeams.h"

#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <map>

using namespace contivo;
using namespace contivo::ledger;
using namespace contivo::ledger::testing;
using contivo::testing::ScriptedDialogProvider;
using contivo::testing::ScriptedModalRunner;

namespace {

constexpr int kVerde = 0x3D7900; // RGB(0,121,61) as a platform colour number
constexpr int kViola = 0x800080;

// The fixture's data: types Cibo (index 0 in the type lists) and Casa (index 1). Casa 2024 has
// incomes of 1500 on 5 January typed Casa, 30 on 20 January with a type missing from the list, and
// 10 on 1 February with none. Its expenses are 40.5 on 5 January and 2000 on 8 January.
class LedgerWindowTest : public LedgerFixture {
protected:
    void SetUp() override
    {
        LedgerFixture::SetUp();
        ASSERT_TRUE(m_app.isValid());
        // The temporary application folder is where the import tests put Interfacce/Movimenti.hdr
        // and where suggested interfaces are saved.
        setApplicationFolderForTests(m_app.path());
        aggiungiTipologia(QStringLiteral("Cibo"), kVerde);
        aggiungiTipologia(QStringLiteral("Casa"), kViola);
        scriviLato(2024, QStringLiteral("Casa"), QStringLiteral("IN"),
            { { QDate(2024, 1, 5), 1500, QStringLiteral("stipendio"), QStringLiteral("Casa"), {} },
                { QDate(2024, 1, 20), 30, QStringLiteral("rimborso"), QStringLiteral("Sconosciuta"), {} },
                { QDate(2024, 2, 1), 10, QStringLiteral("febbraio"), {}, {} } });
        scriviLato(2024, QStringLiteral("Casa"), QStringLiteral("OUT"),
            { { QDate(2024, 1, 5), 40.5, QStringLiteral("spesa"), QStringLiteral("Cibo"), {} },
                { QDate(2024, 1, 8), 2000, QStringLiteral("affitto"), QStringLiteral("Casa"), {} } });
    }
    void TearDown() override
    {
        // The window, which holds the fixture's data module, is destroyed before the application
        // folder is cleared and before the fixture's own teardown.
        w.reset();
        setApplicationFolderForTests(QString());
        LedgerFixture::TearDown();
    }

    void aggiungiTipologia(const QString& nome, int colore)
    {
        dc->Tipologie.Append();
        dc->Tipologie.FieldByName(QStringLiteral("Tipologia")).SetAsString(nome);
        dc->Tipologie.FieldByName(QStringLiteral("Colore")).SetAsInteger(colore);
        dc->Tipologie.Post();
    }

    // Creates a new window on the data module, replacing any earlier one, then sets year and
    // category. It is sized to 900 by 600 so the grid columns have room for the pixel checks.
    // Pending events are handled so the fields and grids are filled before the test reads them.
    TFormDettagliCategoria& apri(int anno = 2024, const QString& nome = QStringLiteral("Casa"))
    {
        w = std::make_unique<TFormDettagliCategoria>(nullptr, dc.get());
        w->setAnno(anno);
        w->setNomeCategoria(nome);
        w->resize(900, 600);
        w->show();
        QCoreApplication::processEvents();
        return *w;
    }

    template <class T> T* c(const char* nome)
    {
        // Looks the child up by object name and records a failure naming it when it is absent.
        T* x = w->findChild<T*>(QLatin1String(nome));
        EXPECT_NE(x, nullptr) << nome;
        return x;
    }
    QString lbl(const char* nome) { return c<QLabel>(nome)->text(); }
    QStringList totali()
    {
        return { lbl("LblTotIniziale"), lbl("LblTotEntrate"), lbl("LblTotUscite"), lbl("LblTotMovimenti") };
    }
    void clic(const char* nome) { c<QAbstractButton>(nome)->click(); }
    // Tabs count from 0, so month m is tab m - 1.
    void mese(int m) { c<QTabBar>("TabMesi")->setCurrentIndex(m - 1); }
    int righe(const char* griglia) { return c<QTableView>(griglia)->model()->rowCount(); }
    // lato is Entrata or Uscita, the suffix of each field's object name. tipo is the type-list
    // index: 0 for Cibo, 1 for Casa, -1 for no type.
    void compila(const char* lato, QDate data, const QString& importo, const QString& commento, int tipo)
    {
        const QString l = QLatin1String(lato);
        w->findChild<QDateEdit*>(QStringLiteral("EditS_Data") + l)->setDate(data);
        w->findChild<AmountEdit*>(QStringLiteral("EditS_Movimento") + l)->setText(importo);
        w->findChild<QPlainTextEdit*>(QStringLiteral("EditS_Commento") + l)->setPlainText(commento);
        w->findChild<TypeCombo*>(QStringLiteral("EditS_Tipologia") + l)->setCurrentIndex(tipo);
    }
    void clicRiga(const char* griglia, int riga)
    {
        QTableView* g = c<QTableView>(griglia);
        // Clicks the centre of the row's cell in column 2 when the model has more than two
        // columns, otherwise in column 0.
        const QModelIndex i = g->model()->index(riga, g->model()->columnCount() > 2 ? 2 : 0);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
    }
    QImage immagine(QWidget* x) { return x->grab().toImage(); }

    QTemporaryDir m_app;
    std::unique_ptr<TFormDettagliCategoria> w;
};

TEST_F(LedgerWindowTest, OpensOnJanuaryWithTheMonthsTotalsGridsAndFields)
{
    ScriptedDialogProvider dialoghi;
    apri();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Dettagli categoria - Casa"));
    EXPECT_EQ(c<QTabBar>("TabMesi")->currentIndex(), 0);
    EXPECT_EQ(c<QTabBar>("TabMesi")->count(), 12);
    EXPECT_EQ(c<QTabBar>("TabMesi")->tabText(11), QStringLiteral("Dic"));
    // 1530 is 1500 + 30, with February's 10 left out, and 2040.50 is 40.5 + 2000. The balance is 0
    // + 1530 - 2040.50 = -510.50.
    EXPECT_EQ(totali(), (QStringList { "0,00", "1530,00", "2040,50", "-510,50" }));
    EXPECT_EQ(righe("GrigliaEntrate"), 2);
    EXPECT_EQ(righe("GrigliaUscite"), 2);
    // The grids show Data, Commento, Importo and Saldo; the selection is on the month's last row.
    QTableView* g = c<QTableView>("GrigliaUscite");
    QStringList titoli;
    // Visible titles are gathered in on-screen order: the header maps each visual position to its
    // logical column, and hidden columns are skipped.
    for (int v = 0; v < g->model()->columnCount(); ++v) {
        const int col = g->horizontalHeader()->logicalIndex(v);
        if (!g->isColumnHidden(col))
            titoli << g->model()->headerData(col, Qt::Horizontal).toString();
    }
    EXPECT_EQ(titoli, (QStringList { "Data", "Commento", "Importo", "Saldo" }));
    // Row 1 is the rent of 8 January, the later of January's two expenses.
    EXPECT_EQ(g->selectionModel()->selectedRows().value(0).row(), 1);

    // The fields show the last movement; a type missing from the types list shows nothing.
    EXPECT_EQ(c<QDateEdit>("EditS_DataUscita")->date(), QDate(2024, 1, 8));
    EXPECT_EQ(c<AmountEdit>("EditS_MovimentoUscita")->text(), QStringLiteral("2000,00"));
    EXPECT_EQ(c<TypeCombo>("EditS_TipologiaUscita")->typeName(), QStringLiteral("Casa"));
    EXPECT_EQ(c<QPlainTextEdit>("EditS_CommentoEntrata")->toPlainText(), QStringLiteral("rimborso"));
    // The 20 January income has the type Sconosciuta, which is not in the list, so the combo has
    // no current item.
    EXPECT_EQ(c<TypeCombo>("EditS_TipologiaEntrata")->currentIndex(), -1);
    EXPECT_EQ(c<TypeCombo>("EditS_TipologiaEntrata")->typeName(), QString());
    EXPECT_EQ(c<QDateEdit>("EditS_DataEntrata")->minimumDate(), QDate(2024, 1, 1));
    EXPECT_EQ(c<QDateEdit>("EditS_DataEntrata")->maximumDate(), QDate(2024, 1, 31));

    // Clicking a row brings it into the fields.
    clicRiga("GrigliaUscite", 0);
    EXPECT_EQ(c<QPlainTextEdit>("EditS_CommentoUscita")->toPlainText(), QStringLiteral("spesa"));
    EXPECT_EQ(c<TypeCombo>("EditS_TipologiaUscita")->typeName(), QStringLiteral("Cibo"));
    // Moving with the keyboard does the same once the key is released.
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(c<QPlainTextEdit>("EditS_CommentoUscita")->toPlainText(), QStringLiteral("affitto"));
    EXPECT_EQ(w->ledger().expenses().RecNo(), 1);
}

TEST_F(LedgerWindowTest, MonthTabsRecomputeTotalsAndLimitTheDates)
{
    ScriptedDialogProvider dialoghi;
    apri();
    const struct {
        int mese;
        QStringList totali;
        int entrate;
        QDate dal, al;
    } casi[] = { { 2, { "-510,50", "10,00", "0,00", "-500,50" }, 1, { 2024, 2, 1 }, { 2024, 2, 29 } },
        { 12, { "-500,50", "0,00", "0,00", "-500,50" }, 0, { 2024, 12, 1 }, { 2024, 12, 31 } },
        { 1, { "0,00", "1530,00", "2040,50", "-510,50" }, 2, { 2024, 1, 1 }, { 2024, 1, 31 } } };
    for (const auto& k : casi) {
        mese(k.mese);
        EXPECT_EQ(totali(), k.totali) << k.mese;
        EXPECT_EQ(righe("GrigliaEntrate"), k.entrate) << k.mese;
        EXPECT_EQ(c<QDateEdit>("EditS_DataUscita")->minimumDate(), k.dal);
        EXPECT_EQ(c<QDateEdit>("EditS_DataUscita")->maximumDate(), k.al);
    }
    mese(12);
    // An empty month puts its first day, no comment, 0 and no type into the fields.
    EXPECT_EQ(c<QDateEdit>("EditS_DataEntrata")->date(), QDate(2024, 12, 1));
    EXPECT_EQ(c<AmountEdit>("EditS_MovimentoEntrata")->text(), QStringLiteral("0,00"));
    EXPECT_TRUE(c<QPlainTextEdit>("EditS_CommentoEntrata")->toPlainText().isEmpty());
    EXPECT_EQ(c<TypeCombo>("EditS_TipologiaEntrata")->currentIndex(), -1);
}

TEST_F(LedgerWindowTest, AddUpdateAndDeleteSaveTheSideAtOnce)
{
    ScriptedDialogProvider dialoghi;
    apri();
    // Add an income on 3 January: it becomes the first row, but the fields stay on the last one.
    compila("Entrata", QDate(2024, 1, 3), QStringLiteral("99,90"), QStringLiteral("nuovo"), 0);
    clic("BtnAggiungiEntrata");
    auto in = leggiLato(2024, QStringLiteral("Casa"), QStringLiteral("IN"));
    ASSERT_EQ(in.size(), 4u);
    // The file is kept in date order, so 3 January comes first, and type index 0 is saved as Cibo.
    EXPECT_EQ(in[0].data, giorno(2024, 1, 3));
    EXPECT_EQ(in[0].movimento, 99.9);
    EXPECT_EQ(in[0].tipologia, QStringLiteral("Cibo"));
    EXPECT_EQ(in[0].commento, QStringLiteral("nuovo"));
    // Income rises by 99.90 to 1629.90, and the balance to -510.50 + 99.90 = -410.60.
    EXPECT_EQ(totali(), (QStringList { "0,00", "1629,90", "2040,50", "-410,60" }));
    EXPECT_EQ(c<QPlainTextEdit>("EditS_CommentoEntrata")->toPlainText(), QStringLiteral("rimborso"));
    // The selection is now on row 2, the rimborso row, which is third of January's three incomes.
    EXPECT_EQ(c<QTableView>("GrigliaEntrate")->selectionModel()->selectedRows().value(0).row(), 2);

    // Update the first expense: its amount and type change, the file keeps two rows.
    clicRiga("GrigliaUscite", 0);
    compila("Uscita", QDate(2024, 1, 6), QStringLiteral("41"), QStringLiteral("spesa grande"), -1);
    clic("BtnAggiornaUscita");
    auto out = leggiLato(2024, QStringLiteral("Casa"), QStringLiteral("OUT"));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].data, giorno(2024, 1, 6));
    EXPECT_EQ(out[0].movimento, 41);
    // Type index -1 is saved as an empty type.
    EXPECT_EQ(out[0].tipologia, QString());
    EXPECT_EQ(out[1].commento, QStringLiteral("affitto"));
    // The expenses total is now 41 + 2000 = 2041.
    EXPECT_EQ(lbl("LblTotUscite"), QStringLiteral("2041,00"));

    // Delete asks first; No keeps the file, Yes removes the current row.
    dialoghi.answerMessage(IDNO).answerMessage(IDYES);
    clicRiga("GrigliaUscite", 1);
    clic("BtnEliminaUscita");
    EXPECT_EQ(leggiLato(2024, QStringLiteral("Casa"), QStringLiteral("OUT")).size(), 2u);
    clic("BtnEliminaUscita");
    out = leggiLato(2024, QStringLiteral("Casa"), QStringLiteral("OUT"));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].commento, QStringLiteral("spesa grande"));
    ASSERT_EQ(dialoghi.messages().size(), 2);
    EXPECT_EQ(dialoghi.messages()[0].text, QStringLiteral("Eliminare il movimento selezionato?"));
    EXPECT_EQ(dialoghi.messages()[0].title, QStringLiteral("Contivo - Conferma"));
    // Only the updated expense of 41 remains.
    EXPECT_EQ(lbl("LblTotUscite"), QStringLiteral("41,00"));
    EXPECT_EQ(c<QPlainTextEdit>("EditS_CommentoUscita")->toPlainText(), QStringLiteral("spesa grande"));
}

TEST_F(LedgerWindowTest, DeleteRemovesTheConfirmedMovementOrNothingWhenTheSideIsReloadedMeanwhile)
{
    // While the question is open a watched-folder import may reload the ledger; the answer then
    // applies to the movement the user selected, found again by its values.
    const Riga spesa { QDate(2024, 1, 5), 40.5, QStringLiteral("spesa"), QStringLiteral("Cibo"), {} };
    const Riga affitto { QDate(2024, 1, 8), 2000, QStringLiteral("affitto"), QStringLiteral("Casa"), {} };
    const Riga nuova { QDate(2024, 1, 20), 7, QStringLiteral("nuova"), {}, {} };
    // In each case the callback on the Yes answer rewrites the file and reloads the window before
    // the delete goes on. The cases with an information box queue an extra OK for it.
    const struct {
        const char* caso;
        std::vector<Riga> ricaricate; ///< the side file when the ledger reloads
        QStringList rimasti; ///< comments left in the file after "Sì"
        bool avviso; ///< an information box says nothing was deleted
    } casi[] = {
        { "a movement added meanwhile", { spesa, affitto, nuova }, { "affitto", "nuova" }, false },
        { "the selected movement gone meanwhile", { affitto, nuova }, { "affitto", "nuova" }, true },
    };
    for (const auto& k : casi) {
        SCOPED_TRACE(k.caso);
        // The file is reset to the two expenses, because an earlier case changed it, and a fresh
        // window opens on it.
        scriviLato(2024, QStringLiteral("Casa"), QStringLiteral("OUT"), { spesa, affitto });
        ScriptedDialogProvider dialoghi;
        apri();
        clicRiga("GrigliaUscite", 0);
        ASSERT_EQ(c<QPlainTextEdit>("EditS_CommentoUscita")->toPlainText(), QStringLiteral("spesa"));
        dialoghi.answerMessage(IDYES, [&] {
            scriviLato(2024, QStringLiteral("Casa"), QStringLiteral("OUT"), k.ricaricate);
            w->RicaricaCategoria();
        });
        if (k.avviso)
            dialoghi.answerMessage(IDOK);
        clic("BtnEliminaUscita");

        QStringList rimasti;
        for (const auto& r : leggiLato(2024, QStringLiteral("Casa"), QStringLiteral("OUT")))
            rimasti.append(r.commento);
        EXPECT_EQ(rimasti, k.rimasti);
        EXPECT_EQ(righe("GrigliaUscite"), static_cast<int>(k.rimasti.size()));
        ASSERT_EQ(dialoghi.messages().size(), k.avviso ? 2 : 1);
        if (k.avviso) {
            EXPECT_EQ(dialoghi.messages()[1].title, QStringLiteral("Contivo - Informazione"));
            EXPECT_TRUE(
                dialoghi.messages()[1].text.contains(QStringLiteral("Nessun movimento è stato eliminato")))
                << dialoghi.messages()[1].text.toStdString();
        }
    }
}

TEST_F(LedgerWindowTest, UpdateAfterAReloadWritesOverTheMovementTheUserWasEditing)
{
    ScriptedDialogProvider dialoghi;
    apri();
    clicRiga("GrigliaUscite", 0);
    compila("Uscita", QDate(2024, 1, 6), QStringLiteral("41"), QStringLiteral("spesa grande"), -1);
    // An import appends a movement and reloads the ledger before the user clicks Aggiorna.
    scriviLato(2024, QStringLiteral("Casa"), QStringLiteral("OUT"),
        { { QDate(2024, 1, 5), 40.5, QStringLiteral("spesa"), QStringLiteral("Cibo"), {} },
            { QDate(2024, 1, 8), 2000, QStringLiteral("affitto"), QStringLiteral("Casa"), {} },
            { QDate(2024, 1, 20), 7, QStringLiteral("nuova"), {}, {} } });
    w->RicaricaCategoria();
    EXPECT_EQ(c<QPlainTextEdit>("EditS_CommentoUscita")->toPlainText(), QStringLiteral("spesa grande"))
        << "the reload keeps what the user typed";
    clic("BtnAggiornaUscita");

    // The saved rows are keyed by comment, so the check does not depend on their order.
    std::map<QString, std::pair<double, double>> salvate;
    for (const auto& r : leggiLato(2024, QStringLiteral("Casa"), QStringLiteral("OUT")))
        salvate[r.commento] = { r.data, r.movimento };
    const std::map<QString, std::pair<double, double>> attese {
        { QStringLiteral("spesa grande"), { giorno(2024, 1, 6), 41 } },
        { QStringLiteral("affitto"), { giorno(2024, 1, 8), 2000 } },
        { QStringLiteral("nuova"), { giorno(2024, 1, 20), 7 } },
    };
    // The edited values land on the 5 January expense the user had selected, not on whatever row
    // holds its position after the reload, and the movement the import appended is kept.
    EXPECT_EQ(salvate, attese);
}

TEST_F(LedgerWindowTest, EmptyMonthCommandsUpdateAddsAndDeleteOnlyTellsTheUser)
{
    ScriptedDialogProvider dialoghi;
    apri();
    // March has no movements.
    mese(3);
    dialoghi.answerMessage(IDOK);
    // Delete in a month with no movements only shows an information box, and the file keeps its
    // two rows.
    clic("BtnEliminaUscita");
    ASSERT_EQ(dialoghi.messages().size(), 1);
    EXPECT_EQ(dialoghi.messages()[0].title, QStringLiteral("Contivo - Informazione"));
    EXPECT_EQ(leggiLato(2024, QStringLiteral("Casa"), QStringLiteral("OUT")).size(), 2u);

    compila("Uscita", QDate(2024, 3, 15), QStringLiteral("7,25"), QStringLiteral("marzo"), 1);
    // Update with no current movement adds a movement, so the file grows to three rows.
    clic("BtnAggiornaUscita");
    EXPECT_EQ(leggiLato(2024, QStringLiteral("Casa"), QStringLiteral("OUT")).size(), 3u);
    EXPECT_EQ(righe("GrigliaUscite"), 1);
    // March opens at February's -500.50 and closes at -500.50 - 7.25 = -507.75.
    EXPECT_EQ(totali(), (QStringList { "-500,50", "0,00", "7,25", "-507,75" }));
}

TEST_F(LedgerWindowTest, AnAmountThatIsNotANumberIsReportedAndTheCommandCarriesOn)
{
    ScriptedDialogProvider dialoghi;
    apri();
    dialoghi.answerMessage(IDOK);
    // "12,3x" is not a number.
    compila("Entrata", QDate(2024, 1, 9), QStringLiteral("12,3x"), QStringLiteral("errato"), 0);
    clic("BtnAggiungiEntrata");
    ASSERT_EQ(dialoghi.messages().size(), 1);
    EXPECT_EQ(dialoghi.messages()[0].text, QString::fromLatin1(kMovementFormatMessage));
    EXPECT_EQ(dialoghi.messages()[0].title, QStringLiteral("Contivo - Errore"));
    const auto in = leggiLato(2024, QStringLiteral("Casa"), QStringLiteral("IN"));
    ASSERT_EQ(in.size(), 3u) << "nothing was added";
    EXPECT_EQ(in[1].commento, QStringLiteral("rimborso"));
    // The income total keeps its January value.
    EXPECT_EQ(lbl("LblTotEntrate"), QStringLiteral("1530,00"));
    // The fields were refreshed from the table.
    EXPECT_EQ(c<AmountEdit>("EditS_MovimentoEntrata")->text(), QStringLiteral("30,00"));
}

TEST_F(LedgerWindowTest, MonthLimitToggleFreesTheDatesForTheWholeYear)
{
    ScriptedDialogProvider dialoghi;
    apri();
    clic("BtnDisabilitaMese");
    EXPECT_EQ(c<QDateEdit>("EditS_DataEntrata")->minimumDate(), QDate(2024, 1, 1));
    EXPECT_EQ(c<QDateEdit>("EditS_DataEntrata")->maximumDate(), QDate(2024, 12, 31));
    compila("Entrata", QDate(2024, 6, 30), QStringLiteral("5"), QStringLiteral("giugno"), -1);
    clic("BtnAggiungiEntrata");
    EXPECT_EQ(righe("GrigliaEntrate"), 2) << "a movement of another month leaves the grid at once";
    EXPECT_EQ(leggiLato(2024, QStringLiteral("Casa"), QStringLiteral("IN")).size(), 4u);
    mese(7);
    // July opens at -510.50 + 10 (February) + 5 (the June income) = -495.50.
    EXPECT_EQ(lbl("LblTotIniziale"), QStringLiteral("-495,50"));
    // The toggle stayed on across the month change. Clicking it again limits the dates to July.
    clic("BtnDisabilitaMese");
    EXPECT_EQ(c<QDateEdit>("EditS_DataEntrata")->minimumDate(), QDate(2024, 7, 1));
    EXPECT_EQ(c<QDateEdit>("EditS_DataEntrata")->maximumDate(), QDate(2024, 7, 31));
}

TEST_F(LedgerWindowTest, TogglesWithoutMovementTypesInformAndStillApply)
{
    ScriptedDialogProvider dialoghi;
    // The types are removed before the window opens, so its type lists are empty.
    dc->Tipologie.EmptyTable();
    apri();
    // Two OK answers, one for each toggle's information box.
    dialoghi.answerMessage(IDOK).answerMessage(IDOK);
    clic("BtnDisabilitaMese");
    clic("BtnMostraTipologie");
    ASSERT_EQ(dialoghi.messages().size(), 2);
    EXPECT_TRUE(
        dialoghi.messages()[1].text.startsWith(QStringLiteral("Non è stata definita alcuna tipologia")));
    // The month limit is freed even though the user was told there are no types.
    EXPECT_EQ(c<QDateEdit>("EditS_DataEntrata")->maximumDate(), QDate(2024, 12, 31));
}

TEST_F(LedgerWindowTest, YearsOutsideTheUsualRangeKeepTheirDates)
{
    ScriptedDialogProvider dialoghi;
    // Category Vecchia of 1999 has one income of 3 on 2 April.
    scriviLato(
        1999, QStringLiteral("Vecchia"), QStringLiteral("IN"), { { QDate(1999, 4, 2), 3, {}, {}, {} } });
    apri(1999, QStringLiteral("Vecchia"));
    mese(4);
    EXPECT_EQ(c<QDateEdit>("EditS_DataEntrata")->date(), QDate(1999, 4, 2));
    EXPECT_EQ(c<QDateEdit>("EditS_DataEntrata")->minimumDate(), QDate(1999, 4, 1));
    compila("Entrata", QDate(1999, 4, 3), QStringLiteral("1"), {}, -1);
    clic("BtnAggiungiEntrata");
    EXPECT_EQ(leggiLato(1999, QStringLiteral("Vecchia"), QStringLiteral("IN")).size(), 2u);
    // The income total is 3 + 1 = 4.
    EXPECT_EQ(lbl("LblTotEntrate"), QStringLiteral("4,00"));
}

TEST_F(LedgerWindowTest, TypeBoxesAndNegativeBalancesAreDrawnInTheGrid)
{
    ScriptedDialogProvider dialoghi;
    apri();
    QTableView* g = c<QTableView>("GrigliaUscite");
    auto* modello = static_cast<RecordTableModel*>(g->model());
    const QModelIndex commento = modello->index(0, modello->columnOfField(QStringLiteral("Commento")));
    const QModelIndex saldo0 = modello->index(0, modello->columnOfField(QStringLiteral("Saldo")));
    const QModelIndex saldo1 = modello->index(1, modello->columnOfField(QStringLiteral("Saldo")));
    const QRect cella = g->visualRect(commento);
    // The checks below need the comment cell to be wider than the type box plus a margin, which
    // the 900-pixel window gives.
    ASSERT_GT(cella.width(), w->typeBoxWidth() + 10) << "the comment column takes the free width";
    // A point 4 pixels in from the right edge and 3 up from the bottom, inside the type box of row
    // 0, the Cibo expense.
    const QPoint nelRiquadro(cella.right() - 4, cella.bottom() - 3);

    // Before the toggle the box is not drawn.
    EXPECT_NE(immagine(g->viewport()).pixelColor(nelRiquadro), colourFromInteger(kVerde));
    clic("BtnMostraTipologie");
    QImage img = immagine(g->viewport());
    EXPECT_EQ(img.pixelColor(nelRiquadro), colourFromInteger(kVerde)) << "the Cibo box";
    // A pixel just beyond the box's width from the right matches one near the left edge, so the
    // box covers only typeBoxWidth.
    EXPECT_EQ(img.pixelColor(QPoint(cella.right() - w->typeBoxWidth() - 2, cella.bottom() - 3)),
        img.pixelColor(QPoint(cella.left() + 2, cella.bottom() - 3)))
        << "the box starts at the type width from the right";

    // Day 5: 1500 - 40.5 >= 0, no frame; day 8: -510.5, framed in dark red.
    const QRect positivo = g->visualRect(saldo0);
    const QRect negativo = g->visualRect(saldo1);
    // The left edge of the positive balance cell is not red. The negative cell is red at both its
    // left edge and its bottom, as a frame.
    EXPECT_NE(img.pixelColor(QPoint(positivo.left(), positivo.center().y())), colours::kExpenseRed);
    EXPECT_EQ(img.pixelColor(QPoint(negativo.left(), negativo.center().y())), colours::kExpenseRed);
    EXPECT_EQ(img.pixelColor(QPoint(negativo.center().x(), negativo.bottom())), colours::kExpenseRed);
}

TEST_F(LedgerWindowTest, TypeListItemsAreDrawnInTheirColours)
{
    ScriptedDialogProvider dialoghi;
    apri();
    TypeCombo* combo = c<TypeCombo>("EditS_TipologiaEntrata");
    // The two items come from the fixture's types, Cibo and Casa.
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Casa"));
    QStyleOptionViewItem opt;
    opt.rect = QRect(0, 0, 120, 19);
    opt.font = combo->font();
    // Items are 19 pixels high with this font.
    EXPECT_EQ(combo->itemDelegate()->sizeHint(opt, combo->model()->index(0, 0)).height(), 19);

    // The image is filled black, so a pixel the delegate left unpainted could not match the base
    // colour.
    QImage img(120, 19, QImage::Format_ARGB32);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        combo->itemDelegate()->paint(&p, opt, combo->model()->index(1, 0));
    }
    const QColor base = combo->palette().color(QPalette::Base);
    // x 0 and 1 and row 0 stay base colour. The item's colour box covers x 2 to 117, from row 1
    // down to at least row 17, and x 118 is base again.
    EXPECT_EQ(img.pixelColor(0, 0), base) << "no selection highlight around the item";
    EXPECT_EQ(img.pixelColor(1, 9), base);
    EXPECT_EQ(img.pixelColor(2, 1), colourFromInteger(kViola));
    EXPECT_EQ(img.pixelColor(117, 17), colourFromInteger(kViola));
    EXPECT_EQ(img.pixelColor(118, 17), base);

    // The closed field draws the selected type the same way.
    combo->setTypeName(QStringLiteral("Cibo"));
    const QImage campo = immagine(combo);
    int verdi = 0;
    for (int x = 0; x < campo.width(); ++x)
        verdi += campo.pixelColor(x, campo.height() / 2 + 3) == colourFromInteger(kVerde) ? 1 : 0;
    EXPECT_GT(verdi, 10);
}

class LedgerImportTest : public LedgerWindowTest {
protected:
    QString scriviCsv(const QByteArray& testo)
    {
        // Every call writes to the same path in the fixture's data folder, replacing the previous
        // file.
        const QString path = m_dir.path() + QStringLiteral("/movimenti.csv");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(testo);
        return path;
    }
    void scriviInterfaccia()
    {
        QDir().mkpath(m_app.path() + QStringLiteral("/Interfacce"));
        QFile f(m_app.path() + QStringLiteral("/Interfacce/Movimenti.hdr"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One heading row and a semicolon separator. Columns map to Data, Tipologia, Commento and
        // Movimento in that order, with dates as dd/MM/yyyy.
        f.write("HeaderRows=1\r\nSeparator=;\r\nFieldMapping=$Data;$Tipologia;$Commento;$Movimento\r\n"
                "DateFormat=dd/MM/yyyy\r\n");
    }
};

TEST_F(LedgerImportTest, ImportReplacesTheSideWithTheFilesMovementsOfTheYear)
{
    scriviInterfaccia();
    const QString csv = scriviCsv("Data;Tipo;Commento;Importo\r\n"
                                  "02/01/2024;Cibo;pane;3,5\r\n"
                                  "31/12/2023;Cibo;vecchio;9\r\n"
                                  "15/03/2024;Casa;luce;60\r\n");
    ScriptedDialogProvider dialoghi;
    apri();
    // Answers in order: the open-file dialog returns the CSV, the confirmation gets Yes and the
    // final report gets OK.
    dialoghi.answerOpenFile(csv).answerMessage(IDYES).answerMessage(IDOK);
    clic("BtnImportaUscite");
    const auto calls = dialoghi.calls();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].title, QStringLiteral("Importa da CSV"));
    EXPECT_EQ(calls[1].text,
        QStringLiteral("Importare i movimenti del file '") + csv
            + QStringLiteral("' nella tabella delle Uscite?"));
    EXPECT_EQ(calls[2].text, QStringLiteral("Importazione conclusa. Importati 2 movimenti."));

    // 31/12/2023 is dropped by the year filter. The other two rows replace both expenses, each
    // with the month of its date.
    const auto out = leggiLato(2024, QStringLiteral("Casa"), QStringLiteral("OUT"));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].commento, QStringLiteral("pane"));
    EXPECT_EQ(out[0].mese, 1);
    EXPECT_EQ(out[1].commento, QStringLiteral("luce"));
    EXPECT_EQ(out[1].mese, 3);
    EXPECT_EQ(righe("GrigliaUscite"), 1);
    // January now has only the 3.50 expense, so the balance is 1530 - 3.50 = 1526.50.
    EXPECT_EQ(totali(), (QStringList { "0,00", "1530,00", "3,50", "1526,50" }));
    // The income side is untouched.
    EXPECT_EQ(leggiLato(2024, QStringLiteral("Casa"), QStringLiteral("IN")).size(), 3u);
}

TEST_F(LedgerImportTest, DecembersOpeningFollowsEveryKindOfChangeAfterTheMonthsAreKept)
{
    // December's opening balance after each command: the month sums kept by the earlier month
    // changes must never show a movement as it was before the change.
    scriviInterfaccia();
    ScriptedDialogProvider dialoghi;
    apri();
    const auto dicembre = [&] {
        mese(12);
        return lbl("LblTotIniziale");
    };
    // December opens at January's -510.50 plus February's 10, which is -500.50.
    EXPECT_EQ(dicembre(), QStringLiteral("-500,50"));
    // After December has been shown, the ledger keeps all twelve month sums, and each later change
    // must update them.
    EXPECT_EQ(w->ledger().keptMonths(), 12);

    mese(2);
    compila("Uscita", QDate(2024, 2, 10), QStringLiteral("100"), QStringLiteral("nuova"), 0);
    clic("BtnAggiungiUscita");
    // An added expense of 100 in February brings December's opening to -600.50.
    EXPECT_EQ(dicembre(), QStringLiteral("-600,50")) << "added in February";

    mese(2);
    dialoghi.answerMessage(IDYES);
    clicRiga("GrigliaEntrate", 0);
    clic("BtnEliminaEntrata");
    // February's only income, 10, is removed.
    EXPECT_EQ(dicembre(), QStringLiteral("-610,50")) << "deleted in February";

    mese(1);
    clicRiga("GrigliaUscite", 1);
    compila("Uscita", QDate(2024, 1, 8), QStringLiteral("1500"), QStringLiteral("affitto"), 1);
    clic("BtnAggiornaUscita");
    // The rent goes from 2000 to 1500, so December's opening rises by 500 to -110.50.
    EXPECT_EQ(dicembre(), QStringLiteral("-110,50")) << "updated in January";

    // The import replaces the three expenses with three others while December is shown.
    const QString csv = scriviCsv("Data;Tipo;Commento;Importo\r\n"
                                  "02/01/2024;Cibo;pane;3,5\r\n"
                                  "15/03/2024;Casa;luce;60\r\n"
                                  "20/11/2024;Casa;gas;10\r\n");
    dialoghi.answerOpenFile(csv).answerMessage(IDYES).answerMessage(IDOK);
    clic("BtnImportaUscite");
    // Income is 1500 + 30 now that February's is deleted, and the new expenses total 3.50 + 60 +
    // 10 = 73.50, all before December, so December opens at 1530 - 73.50 = 1456.50. The label is
    // read while December is still shown, then again after moving away and back.
    EXPECT_EQ(lbl("LblTotIniziale"), QStringLiteral("1456,50")) << "after the import";
    mese(6);
    EXPECT_EQ(dicembre(), QStringLiteral("1456,50")) << "after the import";

    // A watched-folder import rewrites the file and reloads the open window.
    scriviLato(2024, QStringLiteral("Casa"), QStringLiteral("OUT"),
        { { QDate(2024, 3, 3), 1000, QStringLiteral("auto"), QStringLiteral("Casa"), {} } });
    w->RicaricaCategoria();
    // December now opens at 1530 - 1000 = 530.
    EXPECT_EQ(lbl("LblTotIniziale"), QStringLiteral("530,00")) << "after a reload";
    mese(1);
    EXPECT_EQ(dicembre(), QStringLiteral("530,00")) << "after a reload";
}

TEST_F(LedgerImportTest, APartialImportNamesTheRefusedRowsAndTheChangedValues)
{
    scriviInterfaccia();
    // Three rows: one good, one with 'tre' as its amount, and one with a 200-character comment.
    const QString csv = scriviCsv("Data;Tipo;Commento;Importo\r\n"
                                  "02/01/2024;Cibo;pane;3,5\r\n"
                                  "03/01/2024;Cibo;latte;tre\r\n"
                                  "04/01/2024;Cibo;"
        + QByteArray(200, 'x') + ";1\r\n");
    ScriptedDialogProvider dialoghi;
    apri();
    dialoghi.answerOpenFile(csv).answerMessage(IDYES).answerMessage(IDOK);
    clic("BtnImportaUscite");
    const auto calls = dialoghi.calls();
    ASSERT_EQ(calls.size(), 3);
    // The report splits at CRLF into five parts: the summary, a blank line, the heading, the
    // refused row and the warning about the cut value.
    const QStringList righe = calls[2].text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(righe.size(), 5) << calls[2].text.toStdString();
    EXPECT_EQ(righe[0], QStringLiteral("Importazione conclusa. Importati 2 movimenti."));
    EXPECT_EQ(righe[2], QStringLiteral("Righe non importate o modificate:"));
    EXPECT_EQ(righe[3], QStringLiteral("Error in record 2: 'tre' is not a valid number"));
    EXPECT_TRUE(righe[4].startsWith(QStringLiteral("Warning: 1 value cut to the size of their field")))
        << righe[4].toStdString();
    // The row with the long comment is saved with its comment cut, so two rows are kept.
    EXPECT_EQ(leggiLato(2024, QStringLiteral("Casa"), QStringLiteral("OUT")).size(), 2u);
}

TEST_F(LedgerImportTest, CancelledOrRefusedImportChangesNothing)
{
    scriviInterfaccia();
    const QString csv = scriviCsv("x\r\n01/01/2024;;a;1\r\n");
    ScriptedDialogProvider dialoghi;
    apri();
    // The first open-file answer is empty, which cancels. The second picks the file, and its
    // confirmation is answered No.
    dialoghi.answerOpenFile(QString()).answerOpenFile(csv).answerMessage(IDNO);
    clic("BtnImportaEntrate");
    clic("BtnImportaEntrate");
    EXPECT_EQ(leggiLato(2024, QStringLiteral("Casa"), QStringLiteral("IN")).size(), 3u);
    EXPECT_EQ(righe("GrigliaEntrate"), 2);
}

TEST_F(LedgerImportTest, AFailingEngineLeavesTheStoredMovementsInPlace)
{
    // No Movimenti.hdr: the engine cannot read its interface.
    const QString csv = scriviCsv("x\r\n01/01/2024;;a;1\r\n");
    QFile f(file(2024, QStringLiteral("Casa"), QStringLiteral("IN")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The income file's bytes are kept so the test can show the failed import leaves them
    // unchanged.
    const QByteArray prima = f.readAll();
    f.close();
    ScriptedDialogProvider dialoghi;
    apri();
    dialoghi.answerOpenFile(csv).answerMessage(IDYES).answerMessage(IDOK);
    clic("BtnImportaEntrate");
    // The confirmation, then the error box.
    ASSERT_EQ(dialoghi.messages().size(), 2);
    EXPECT_EQ(dialoghi.messages()[1].title, QStringLiteral("Contivo - Errore"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), prima);
    EXPECT_EQ(righe("GrigliaEntrate"), 2);
    EXPECT_EQ(lbl("LblTotEntrate"), QStringLiteral("1530,00"));
    // The income table still holds all three rows, February's included, not just the two shown.
    EXPECT_EQ(w->ledger().income().TotalRowCount(), 3);
}

TEST_F(LedgerImportTest, AnImportThatYieldsNoMovementLeavesTheSideAsItWasAndSaysWhy)
{
    scriviInterfaccia();
    const QString out = file(2024, QStringLiteral("Casa"), QStringLiteral("OUT"));
    const QByteArray prima = contenuto(out);
    const QString coda = QStringLiteral(". I movimenti esistenti non sono stati modificati.");
    const struct {
        const char* caso;
        QByteArray testo;
        QString motivo; ///< {f} stands for the file's path
    } casi[] = {
        { "every row in error", "Data;Tipo;Commento;Importo\r\nieri;Cibo;pane;tre\r\nmai;Cibo;latte;x\r\n",
            QStringLiteral("Nessun movimento importato: nessuna delle 2 righe del file '{f}' è nel formato "
                           "corretto") },
        { "no row of the year", "Data;Tipo;Commento;Importo\r\n31/12/2023;Cibo;vecchio;9\r\n",
            QStringLiteral("Nessun movimento importato: nessuno dei 1 movimenti letti dal file '{f}' è "
                           "dell'anno 2024") },
        { "an empty file", "",
            QStringLiteral("Nessun movimento importato: il file '{f}' non contiene movimenti") },
        { "headings only", "Data;Tipo;Commento;Importo\r\n",
            QStringLiteral("Nessun movimento importato: il file '{f}' non contiene movimenti") },
    };
    // One window serves all cases, so each case also checks that the expenses side is still as the
    // fixture wrote it.
    apri();
    for (const auto& k : casi) {
        SCOPED_TRACE(k.caso);
        const QString csv = scriviCsv(k.testo);
        ScriptedDialogProvider dialoghi;
        dialoghi.answerOpenFile(csv).answerMessage(IDYES).answerMessage(IDOK);
        clic("BtnImportaUscite");
        ASSERT_EQ(dialoghi.messages().size(), 2);
        EXPECT_EQ(dialoghi.messages()[1].title, QStringLiteral("Contivo - Avviso"));
        EXPECT_EQ(dialoghi.messages()[1].text, QString(k.motivo).replace(QStringLiteral("{f}"), csv) + coda);
        EXPECT_EQ(contenuto(out), prima);
        EXPECT_EQ(righe("GrigliaUscite"), 2);
        EXPECT_EQ(w->ledger().expenses().TotalRowCount(), 2);
        EXPECT_EQ(totali(), (QStringList { "0,00", "1530,00", "2040,50", "-510,50" }));
    }
}

// A bank export that Movimenti.hdr does not fit: each side offers the interface worked out from
// the file, the user saves it under a name of their own, and the side imports with it; both sides
// of one file give the month's totals.
TEST_F(LedgerImportTest, ABankExportThatNoInterfaceFitsIsImportedIntoBothSidesWithTheSuggestion)
{
    scriviInterfaccia();
    // Two lines come before the headings, and debits and credits sit in separate columns, so
    // Movimenti.hdr does not fit.
    const QString csv = scriviCsv("Estratto conto\r\nPeriodo;gennaio 2024\r\n"
                                  "Data operazione;Descrizione;Addebiti;Accrediti\r\n"
                                  "2024-01-03;Pagamento POS;3,20;\r\n"
                                  "2024-01-10;Bonifico stipendio;;250,00\r\n"
                                  "2024-01-20;Utenza gas;45,10;\r\n"
                                  "2024-01-31;Interessi;;0,15\r\n");
    apri();
    const struct {
        const char* button;
        const char* name;
        const char* suffix;
        QStringList comments;
    } lati[] = {
        { "BtnImportaUscite", "Banca uscite", "OUT", { "Pagamento POS", "Utenza gas" } },
        { "BtnImportaEntrate", "Banca entrate", "IN", { "Bonifico stipendio", "Interessi" } },
    };
    for (const auto& lato : lati) {
        SCOPED_TRACE(lato.button);
        ScriptedDialogProvider dialoghi;
        dialoghi.answerOpenFile(csv).answerMessage(IDYES).answerMessage(IDOK);
        ScriptedModalRunner finestre;
        // The modal runner answers the suggestion dialog by typing a name and clicking Salva.
        finestre.expect([&](QDialog& d) {
            EXPECT_EQ(d.objectName(), QStringLiteral("FormInterfacciaSuggerita"));
            d.findChild<QLineEdit*>(QStringLiteral("EditNome"))->setText(QString::fromLatin1(lato.name));
            d.findChild<QPushButton*>(QStringLiteral("BtnSalva"))->click();
        });
        clic(lato.button);
        ASSERT_EQ(dialoghi.messages().size(), 2);
        // On each side, the two rows whose amount is in the other column are counted as skipped,
        // not refused.
        EXPECT_EQ(dialoghi.messages()[1].text,
            QStringLiteral("Importazione conclusa. Importati 2 movimenti.\r\n\r\n"
                           "Righe saltate (importo vuoto o dell'altro segno): 2"));
        // The suggested interface is saved in the application folder's Interfacce under the typed
        // name.
        EXPECT_TRUE(QFileInfo::exists(m_app.path() + QStringLiteral("/Interfacce/")
            + QString::fromLatin1(lato.name) + QStringLiteral(".hdr")));
        QStringList comments;
        for (const auto& r : leggiLato(2024, QStringLiteral("Casa"), QString::fromLatin1(lato.suffix)))
            comments << r.commento;
        EXPECT_EQ(comments, lato.comments);
    }
    mese(1);
    // Both sides were replaced: income 250 + 0.15 = 250.15 and expenses 3.20 + 45.10 = 48.30,
    // which gives a balance of 201.85.
    EXPECT_EQ(totali(), (QStringList { "0,00", "250,15", "48,30", "201,85" }));
}

TEST(LedgerSizes, PanelAndCommentWidths)
{
    const struct {
        int area, entrate;
    } pannelli[] = { { 663, 322 }, { 664, 322 }, { 19, 0 }, { 1000, 490 } };
    // Areas 663 and 664 both give 322, area 19 gives 0 and area 1000 gives 490.
    for (const auto& p : pannelli)
        EXPECT_EQ(LedgerSizes::incomeWidth(p.area), p.entrate) << p.area;
    EXPECT_EQ(LedgerSizes::commentWidth(320, 216, 16), 84);
}

}

TEST_F(LedgerWindowTest, ADamagedSideIsToldAndNoCommandWritesOverEitherFile)
{
    // Either side damaged (cut in half, or not a table at all): the user is told when the window
    // opens, adding to the damaged side is refused without touching its file (the rows in memory
    // are not those of the file), and the healthy side, read whole, still takes new movements.
    struct Case {
        const char* damagedSuffix;
        bool cutInHalf;
    };
    // Two cases: the expenses file cut in half, or the income file replaced by text.
    for (const Case& k : { Case { "OUT", true }, Case { "IN", false } }) {
        SCOPED_TRACE(k.damagedSuffix);
        // Reruns the fixture setup so each case starts from the fixture's two intact side files.
        SetUp(); // fresh files for each case
        const QString damagedPath = file(2024, QStringLiteral("Casa"), QString::fromLatin1(k.damagedSuffix));
        const QByteArray good = contenuto(damagedPath);
        const QByteArray damaged
            = k.cutInHalf ? good.left(good.size() / 2) : QByteArray("non una tabella\r\n");
        {
            QFile f(damagedPath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(damaged);
        }
        const QByteArray incomeBefore = contenuto(file(2024, QStringLiteral("Casa"), QStringLiteral("IN")));
        const QByteArray expensesBefore
            = contenuto(file(2024, QStringLiteral("Casa"), QStringLiteral("OUT")));
        ScriptedDialogProvider dialoghi;
        // The number of messages is not fixed, so six OK answers are queued and unused ones are
        // allowed.
        dialoghi.allowUnusedAnswers();
        for (int i = 0; i < 6; ++i)
            dialoghi.answerMessage(IDOK);
        apri();
        ASSERT_FALSE(dialoghi.messages().isEmpty()) << "nothing told of the damaged file";
        EXPECT_FALSE(dialoghi.messages()[0].text.isEmpty());

        compila("Entrata", QDate(2024, 1, 3), QStringLiteral("5"), QStringLiteral("nuova"), 0);
        clic("BtnAggiungiEntrata");
        compila("Uscita", QDate(2024, 1, 3), QStringLiteral("7"), QStringLiteral("nuova"), 0);
        clic("BtnAggiungiUscita");
        // The damaged file still holds exactly the damaged bytes after both adds.
        EXPECT_EQ(contenuto(damagedPath), damaged);
        const bool outDamaged = QLatin1String(k.damagedSuffix) == QLatin1String("OUT");
        const QString healthy = outDamaged ? QStringLiteral("IN") : QStringLiteral("OUT");
        const auto rows = leggiLato(2024, QStringLiteral("Casa"), healthy);
        // The healthy side gains one row: income 3 + 1 = 4, or expenses 2 + 1 = 3.
        ASSERT_EQ(rows.size(), outDamaged ? 4u : 3u) << "the healthy side keeps its rows and the new one";
        EXPECT_EQ(
            std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.commento == "nuova"; }), 1);
        // The refused save named the damaged file.
        int refused = 0;
        for (const auto& m : dialoghi.messages())
            refused
                += m.text.contains(QStringLiteral("non viene sovrascritto")) && m.text.contains(damagedPath)
                ? 1
                : 0;
        // Exactly one message refuses the save and names the damaged file.
        EXPECT_EQ(refused, 1);
        // The window is destroyed before the next case reruns the setup.
        w.reset();
    }
}
