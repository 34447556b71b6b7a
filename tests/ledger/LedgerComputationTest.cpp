/*
 * Tests LedgerComputation over a category's IN and OUT side files for one year. It loads them,
 * shows one selected month and works out the opening and closing totals. It fills a day table in
 * dc->TabellaSituazione and a balance beside each row, and stores, deletes and saves movements.
 * Files are written with the fixture's helpers and read back with leggiLato. apri builds a fresh
 * ledger over the shared dc every time, so no kept state carries between calls.
 * LedgerKeptMonthsTest checks that month changes served from kept sums match a full walk of
 * earlier months to the last bit, and that changes forget the months they touch.
 */
#include "LedgerFixture.h"

#include "ledger/LedgerComputation.h"
#include "ledger/LedgerDates.h"
#include "ledger/LedgerJson.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <random>

using namespace contivo;
using namespace contivo::ledger;
using namespace contivo::ledger::testing;

namespace {

/// The day table as (date, entrate, uscite, commento, saldo) rows.
struct RigaGiorno {
    // The date as the double that AsDateTime gives, comparable with giorno() and dt::fromDate.
    double data;
    double entrate;
    double uscite;
    QString commento;
    double saldo;
};

// Walks the day table from its first row to its end and copies every column.
std::vector<RigaGiorno> giorni(RecordTable& s)
{
    std::vector<RigaGiorno> out;
    for (s.First(); !s.Eof(); s.Next())
        out.push_back({ s.FieldByName(QStringLiteral("Data")).AsDateTime(),
            s.FieldByName(QStringLiteral("Entrate")).AsFloat(),
            s.FieldByName(QStringLiteral("Uscite")).AsFloat(),
            s.FieldByName(QStringLiteral("Commento")).AsString(),
            s.FieldByName(QStringLiteral("Saldo")).AsFloat() });
    return out;
}

/// The selected month's rows of a side as (date, saldo).
std::vector<std::pair<double, double>> saldiLato(RecordTable& t)
{
    // The walk visits only the rows the side table currently shows, which are the selected month's
    // rows.
    std::vector<std::pair<double, double>> out;
    for (t.First(); !t.Eof(); t.Next())
        out.emplace_back(t.FieldByName(QStringLiteral("Data")).AsDateTime(),
            t.FieldByName(QStringLiteral("Saldo")).AsFloat());
    return out;
}

class LedgerComputationTest : public LedgerFixture {
protected:
    // Replaces any previous ledger. The year and name are set before reloadSides, which reads the
    // files of that year and category.
    LedgerComputation& apri(int anno, const QString& nome)
    {
        ledger = std::make_unique<LedgerComputation>(*dc);
        ledger->setAnno(anno);
        ledger->setNomeCategoria(nome);
        ledger->reloadSides();
        return *ledger;
    }
    std::unique_ptr<LedgerComputation> ledger;
};

// The 900 of December 2023 is not carried over, so January opens at 0. The closing is 100 - 30 =
// 70, and the 12 Jan expense row shows 70.
TEST_F(LedgerComputationTest, JanuaryStartsFromZeroWhateverThePreviousYearHolds)
{
    scriviLato(
        2023, QStringLiteral("Casa"), QStringLiteral("IN"), { { QDate(2023, 12, 31), 900, {}, {}, {} } });
    scriviLato(
        2024, QStringLiteral("Casa"), QStringLiteral("IN"), { { QDate(2024, 1, 10), 100, {}, {}, {} } });
    scriviLato(
        2024, QStringLiteral("Casa"), QStringLiteral("OUT"), { { QDate(2024, 1, 12), 30, {}, {}, {} } });
    LedgerComputation& l = apri(2024, QStringLiteral("Casa"));
    l.changeMonth(1);
    EXPECT_EQ(l.totals().opening, 0);
    EXPECT_EQ(l.totals().income, 100);
    EXPECT_EQ(l.totals().expenses, 30);
    EXPECT_EQ(l.totals().closing, 70);
    EXPECT_EQ(
        saldiLato(l.income()), (std::vector<std::pair<double, double>> { { giorno(2024, 1, 10), 100 } }));
    EXPECT_EQ(
        saldiLato(l.expenses()), (std::vector<std::pair<double, double>> { { giorno(2024, 1, 12), 70 } }));
}

// The 50 in January becomes March's opening. On 7 March the balance is 50 + 200.25 - 80.5 =
// 169.75, shown on both sides and on the single day row.
TEST_F(LedgerComputationTest, SameDayIncomeAndExpenseShareOneDayRowAndOneBalance)
{
    scriviLato(2024, QStringLiteral("Conto"), QStringLiteral("IN"),
        { { QDate(2024, 1, 5), 50, {}, {}, {} }, { QDate(2024, 3, 7), 200.25, {}, {}, {} } });
    scriviLato(
        2024, QStringLiteral("Conto"), QStringLiteral("OUT"), { { QDate(2024, 3, 7), 80.5, {}, {}, {} } });
    LedgerComputation& l = apri(2024, QStringLiteral("Conto"));
    l.changeMonth(3);
    const auto righe = giorni(dc->TabellaSituazione);
    ASSERT_EQ(righe.size(), 1u);
    EXPECT_EQ(righe[0].data, giorno(2024, 3, 7));
    EXPECT_EQ(righe[0].entrate, 200.25);
    EXPECT_EQ(righe[0].uscite, 80.5);
    EXPECT_EQ(righe[0].commento, QStringLiteral("2 movimenti"));
    EXPECT_EQ(righe[0].saldo, 50 + 200.25 - 80.5);
    EXPECT_EQ(saldiLato(l.income()).at(0).second, 169.75);
    EXPECT_EQ(saldiLato(l.expenses()).at(0).second, 169.75);
    EXPECT_EQ(l.totals().opening, 50);
    EXPECT_EQ(l.totals().closing, 169.75);
}

// The three incomes on 2 May sum to 60 in one row, and "1 movimenti" keeps the plural. The 20 May
// row is 60 - 45 = 15, and every income row shows the same-day balance 60.
TEST_F(LedgerComputationTest, DayRowsCountMovementsWithoutSingular)
{
    scriviLato(2024, QStringLiteral("Conto"), QStringLiteral("IN"),
        { { QDate(2024, 5, 2), 10, {}, {}, {} }, { QDate(2024, 5, 2), 20, {}, {}, {} },
            { QDate(2024, 5, 2), 30, {}, {}, {} } });
    scriviLato(
        2024, QStringLiteral("Conto"), QStringLiteral("OUT"), { { QDate(2024, 5, 20), 45, {}, {}, {} } });
    LedgerComputation& l = apri(2024, QStringLiteral("Conto"));
    l.changeMonth(5);
    const auto righe = giorni(dc->TabellaSituazione);
    ASSERT_EQ(righe.size(), 2u);
    EXPECT_EQ(righe[0].commento, QStringLiteral("3 movimenti"));
    EXPECT_EQ(righe[0].entrate, 60);
    EXPECT_EQ(righe[0].uscite, 0); // the other side's column is set to 0, not left empty
    EXPECT_EQ(righe[0].saldo, 60);
    EXPECT_EQ(righe[1].commento, QStringLiteral("1 movimenti"));
    EXPECT_EQ(righe[1].entrate, 0);
    EXPECT_EQ(righe[1].saldo, 15);
    for (const auto& [data, saldo] : saldiLato(l.income()))
        EXPECT_EQ(saldo, 60) << data;
    EXPECT_EQ(dc->TabellaSituazione.RecNo(), 1) << "the day table is left on its last row";
}

// Worked: February opens at 100 and closes at 100 + 40 - 25 = 115. June closes at 115 + 7 - 200 =
// -78 and December at -78 + 1 = -77. Months without movements close at their opening.
TEST_F(LedgerComputationTest, OpeningBalanceSumsTheEarlierMonthsOfTheYear)
{
    scriviLato(2024, QStringLiteral("C"), QStringLiteral("IN"),
        { { QDate(2024, 1, 31), 100, {}, {}, {} }, { QDate(2024, 2, 29), 40, {}, {}, {} },
            { QDate(2024, 6, 1), 7, {}, {}, {} }, { QDate(2024, 12, 31), 1, {}, {}, {} } });
    scriviLato(2024, QStringLiteral("C"), QStringLiteral("OUT"),
        { { QDate(2024, 2, 1), 25, {}, {}, {} }, { QDate(2024, 6, 30), 200, {}, {}, {} } });
    LedgerComputation& l = apri(2024, QStringLiteral("C"));
    const struct {
        int mese;
        double apertura;
        double chiusura;
    } casi[] = { { 1, 0, 100 }, { 2, 100, 115 }, { 3, 115, 115 }, { 6, 115, -78 }, { 7, -78, -78 },
        { 12, -78, -77 } };
    for (const auto& c : casi) {
        l.changeMonth(c.mese);
        EXPECT_EQ(l.selectedMonth(), c.mese);
        EXPECT_EQ(l.totals().opening, c.apertura) << "month " << c.mese;
        EXPECT_EQ(l.totals().closing, c.chiusura) << "month " << c.mese;
    }
}

// The 12.50 of January carries into April, whose own totals are zero and whose day table and
// income view are empty.
TEST_F(LedgerComputationTest, EmptyMonthShowsZeroTotalsAndKeepsTheOpeningBalance)
{
    scriviLato(2024, QStringLiteral("C"), QStringLiteral("IN"), { { QDate(2024, 1, 3), 12.5, {}, {}, {} } });
    LedgerComputation& l = apri(2024, QStringLiteral("C"));
    l.changeMonth(4);
    EXPECT_TRUE(dc->TabellaSituazione.IsEmpty());
    EXPECT_EQ(formatAmount(l.totals().income), QStringLiteral("0,00"));
    EXPECT_EQ(formatAmount(l.totals().expenses), QStringLiteral("0,00"));
    EXPECT_EQ(formatAmount(l.totals().opening), QStringLiteral("12,50"));
    EXPECT_EQ(l.totals().closing, l.totals().opening);
    EXPECT_TRUE(l.income().IsEmpty());
}

// A February movement is stored while March is shown. It is saved first in the file, but the March
// view keeps one row and the opening stays 0. Only the next changeMonth recomputes it as 99.99.
TEST_F(LedgerComputationTest, MovementStoredInAnotherMonthLeavesTheViewAndTheOpeningUntilTheNextChange)
{
    scriviLato(2024, QStringLiteral("C"), QStringLiteral("IN"), { { QDate(2024, 3, 10), 10, {}, {}, {} } });
    LedgerComputation& l = apri(2024, QStringLiteral("C"));
    l.changeMonth(3);
    ASSERT_EQ(l.totals().opening, 0);

    TMovimento m { giorno(2024, 2, 14), 99.99, QStringLiteral("regalo"), QStringLiteral("Varie") };
    ASSERT_TRUE(l.storeMovement(m, l.income(), StoreMode::Add));
    // Writes the whole side, every month, not just the rows on view.
    l.SalvaMovimenti(l.income(), QStringLiteral("IN"));
    // Refreshes the shown month without recomputing the opening balance.
    l.AggiornaMese();
    EXPECT_EQ(l.income().RecordCount(), 1) << "the February movement is not in March's view";
    EXPECT_EQ(l.totals().opening, 0) << "the opening balance is only worked out on a month change";
    EXPECT_EQ(l.totals().closing, 10);

    const auto salvate = leggiLato(2024, QStringLiteral("C"), QStringLiteral("IN"));
    ASSERT_EQ(salvate.size(), 2u);
    EXPECT_EQ(salvate[0].data, giorno(2024, 2, 14)) << "saved in the table's order, month first";
    EXPECT_EQ(salvate[0].mese, 2);
    EXPECT_EQ(salvate[0].commento, QStringLiteral("regalo"));

    l.changeMonth(3);
    EXPECT_EQ(l.totals().opening, 99.99);
}

// Each row is written with a fifth value that differs from its date's month. The counts show rows
// are placed by their date: two in August summing 5 + 6 = 11, and one in January. A side without a
// file loads empty.
TEST_F(LedgerComputationTest, LoadingDerivesTheMonthFromTheDateAndAMissingFileIsAnEmptySide)
{
    scriviLato(2024, QStringLiteral("C"), QStringLiteral("OUT"),
        { { QDate(2024, 8, 1), 5, {}, {}, 1 }, { QDate(2024, 8, 2), 6, {}, {}, 12 },
            { QDate(2024, 1, 9), 1, {}, {}, 8 } });
    LedgerComputation& l = apri(2024, QStringLiteral("C"));
    EXPECT_TRUE(QFileInfo(cartellaAnno(2024)).isDir());
    l.changeMonth(8);
    EXPECT_EQ(l.expenses().RecordCount(), 2);
    EXPECT_EQ(l.totals().expenses, 11);
    l.changeMonth(1);
    EXPECT_EQ(l.expenses().RecordCount(), 1);
    EXPECT_EQ(l.income().RecordCount(), 0);
    EXPECT_EQ(l.income().TotalRowCount(), 0);

    LedgerComputation& vuoto = apri(2031, QStringLiteral("Nuova"));
    vuoto.changeMonth(1);
    EXPECT_TRUE(QFileInfo(cartellaAnno(2031)).isDir()) << "the year folder is created on first use";
    EXPECT_FALSE(QFileInfo::exists(file(2031, QStringLiteral("Nuova"), QStringLiteral("IN"))));
}

TEST_F(LedgerComputationTest, OpensAndSavesTheCategorysFilesWhateverTheCaseOfTheirNames)
{
    // The files of a category written with lower-case extensions (a rename), or with name and
    // extension in any case (copied from another system): the ledger of "Casa" reads and writes
    // them, and never writes a second pair beside them.
    const struct {
        int anno;
        QString in;
        QString out;
    } casi[] = {
        { 2024, QStringLiteral("Casa.in"), QStringLiteral("Casa.out") },
        { 2025, QStringLiteral("CASA.In"), QStringLiteral("casa.OUT") },
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.out.toStdString());
        scriviFile(cartellaAnno(c.anno) + c.in,
            { { QDate(c.anno, 1, 5), 100, QStringLiteral("stipendio"), {}, {} } }, true);
        scriviFile(cartellaAnno(c.anno) + c.out,
            { { QDate(c.anno, 1, 6), 30, QStringLiteral("spesa"), {}, {} } }, true);
        LedgerComputation& l = apri(c.anno, QStringLiteral("Casa"));
        l.changeMonth(1);
        EXPECT_EQ(l.income().RecordCount(), 1);
        EXPECT_EQ(l.expenses().RecordCount(), 1);
        EXPECT_EQ(l.totals().closing, 70);

        ASSERT_TRUE(l.storeMovement(
            { giorno(c.anno, 1, 9), 5, QStringLiteral("pane"), {} }, l.expenses(), StoreMode::Add));
        l.SalvaMovimenti(l.expenses(), QStringLiteral("OUT"));
        QStringList attesi { c.in, c.out };
        attesi.sort();
        // Saving rewrote the existing pair under their own names, so the folder still holds
        // exactly those two files.
        EXPECT_EQ(QDir(cartellaAnno(c.anno)).entryList(QDir::Files, QDir::Name), attesi);
        RecordTable letta(QStringLiteral("Letta"));
        // Reading the saved OUT file directly, through the save format, shows the old row and the
        // added one.
        dc->SaveFormat.Load(letta, cartellaAnno(c.anno) + c.out);
        EXPECT_EQ(letta.TotalRowCount(), 2);
    }
}

TEST_F(LedgerComputationTest, FourFieldSideFilesOpenWithMonthAndBalanceAndAreRewrittenOnlyOnAChange)
{
    scriviLatoQuattroCampi(2024, QStringLiteral("C"), QStringLiteral("IN"),
        { { QDate(2024, 3, 5), 50, QStringLiteral("marzo"), QStringLiteral("Cibo"), {} },
            { QDate(2024, 1, 10), 100, QStringLiteral("gennaio"), {}, {} } });
    scriviLatoQuattroCampi(2024, QStringLiteral("C"), QStringLiteral("OUT"),
        { { QDate(2024, 3, 5), 30, QStringLiteral("spesa"), {}, {} },
            { QDate(2024, 2, 1), 20, QStringLiteral("febbraio"), {}, {} } });
    const QString in = file(2024, QStringLiteral("C"), QStringLiteral("IN"));
    const QByteArray prima = contenuto(in);

    LedgerComputation& l = apri(2024, QStringLiteral("C"));
    for (RecordTable* t : { &l.income(), &l.expenses() }) {
        // Files with four fields open with Mese and Saldo added, in this order.
        ASSERT_EQ(t->FieldCount(), 6);
        const QStringList attesi { "Data", "Tipologia", "Commento", "Movimento", "Mese", "Saldo" };
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(t->Fields(i).FieldName(), attesi[i]);
    }
    // Every row of the year has its month and the balance at the close of its day, whatever
    // month the ledger shows: 100 on 10 January, 80 on 1 February, 100 on 5 March.
    std::map<double, std::pair<qint64, double>> righe;
    for (RecordTable* t : { &l.income(), &l.expenses() }) {
        // Between SuspendLink and ResumeLink the walk reaches rows of every month, as the three
        // dates checked below show.
        t->SuspendLink();
        for (t->First(); !t->Eof(); t->Next())
            righe[t->FieldByName(QStringLiteral("Data")).AsDateTime()]
                = { t->FieldByName(QStringLiteral("Mese")).AsInteger(),
                      t->FieldByName(QStringLiteral("Saldo")).AsFloat() };
        t->ResumeLink();
    }
    EXPECT_EQ(righe[giorno(2024, 1, 10)], (std::pair<qint64, double> { 1, 100 }));
    EXPECT_EQ(righe[giorno(2024, 2, 1)], (std::pair<qint64, double> { 2, 80 }));
    EXPECT_EQ(righe[giorno(2024, 3, 5)], (std::pair<qint64, double> { 3, 100 }));

    l.changeMonth(3);
    EXPECT_EQ(l.totals().opening, 80);
    EXPECT_EQ(l.totals().closing, 100);
    EXPECT_EQ(contenuto(in), prima) << "opening and viewing write nothing";

    ASSERT_TRUE(l.storeMovement({ giorno(2024, 3, 9), 1, {}, {} }, l.income(), StoreMode::Add));
    l.SalvaMovimenti(l.income(), QStringLiteral("IN"));
    // Once a movement changes, the save writes all six fields. The January row keeps an empty
    // Tipologia and the March row keeps "Cibo".
    EXPECT_EQ(campiFile(in), (QStringList { "Data", "Tipologia", "Commento", "Movimento", "Mese", "Saldo" }));
    const auto salvate = leggiLato(2024, QStringLiteral("C"), QStringLiteral("IN"));
    ASSERT_EQ(salvate.size(), 3u);
    std::map<QString, std::pair<qint64, QString>> perCommento;
    for (const auto& r : salvate)
        perCommento[r.commento] = { r.mese, r.tipologia };
    EXPECT_EQ(perCommento[QStringLiteral("gennaio")], (std::pair<qint64, QString> { 1, QString() }));
    EXPECT_EQ(
        perCommento[QStringLiteral("marzo")], (std::pair<qint64, QString> { 3, QStringLiteral("Cibo") }));
}

// An Update overwrites the current row, so the count stays 1. Commento is cut to 128 characters
// and Tipologia to 16.
TEST_F(LedgerComputationTest, UpdateWritesOverTheCurrentRowOrAddsInAnEmptyMonth)
{
    scriviLato(2024, QStringLiteral("C"), QStringLiteral("IN"),
        { { QDate(2024, 2, 1), 1, QStringLiteral("a"), {}, {} } });
    LedgerComputation& l = apri(2024, QStringLiteral("C"));
    l.changeMonth(2);
    const QString lungo(20, QLatin1Char('T'));
    TMovimento m { giorno(2024, 2, 3), 2, QString(140, QLatin1Char('c')), lungo };
    ASSERT_TRUE(l.storeMovement(m, l.income(), StoreMode::Update));
    EXPECT_EQ(l.income().TotalRowCount(), 1);
    EXPECT_EQ(l.income().FieldByName(QStringLiteral("Commento")).AsString().size(), 128);
    EXPECT_EQ(l.income().FieldByName(QStringLiteral("Tipologia")).AsString(), lungo.left(16));

    // May has no expenses, so there is no current row to overwrite.
    l.changeMonth(5);
    ASSERT_TRUE(l.expenses().IsEmpty());
    ASSERT_TRUE(l.storeMovement({ giorno(2024, 5, 9), 3, {}, {} }, l.expenses(), StoreMode::Update));
    EXPECT_EQ(l.expenses().RecordCount(), 1) << "an update in an empty month adds the movement";
}

TEST_F(LedgerComputationTest, AMovementThatDidNotConvertIsRefusedAndNothingChanges)
{
    LedgerComputation& l = apri(2024, QStringLiteral("C"));
    l.changeMonth(1);
    // A NaN amount, a zero date and an infinite amount are each refused.
    const TMovimento cattivi[] = { { giorno(2024, 1, 2), std::nan(""), {}, {} }, { 0, 5, {}, {} },
        { giorno(2024, 1, 2), HUGE_VAL, {}, {} } };
    for (const TMovimento& m : cattivi) {
        EXPECT_FALSE(l.storeMovement(m, l.income(), StoreMode::Add));
        // After a refusal the table is left browsing, not stuck in an edit.
        EXPECT_EQ(l.income().State(), TableState::Browse);
    }
    EXPECT_EQ(l.income().TotalRowCount(), 0);
}

// The income table is saved under OUT while July is shown, and all three months are written; the
// last row is December's 3. With an empty category name nothing is written.
TEST_F(LedgerComputationTest, SavingWritesEveryMonthAndNothingWithoutACategoryName)
{
    scriviLato(2024, QStringLiteral("C"), QStringLiteral("IN"),
        { { QDate(2024, 1, 1), 1, {}, {}, {} }, { QDate(2024, 7, 1), 2, {}, {}, {} },
            { QDate(2024, 12, 1), 3, {}, {}, {} } });
    LedgerComputation& l = apri(2024, QStringLiteral("C"));
    l.changeMonth(7);
    l.SalvaMovimenti(l.income(), QStringLiteral("OUT"));
    const auto salvate = leggiLato(2024, QStringLiteral("C"), QStringLiteral("OUT"));
    ASSERT_EQ(salvate.size(), 3u);
    EXPECT_EQ(salvate[2].movimento, 3);

    l.setNomeCategoria(QString());
    const QString tutti = file(2024, QString(), QStringLiteral("IN"));
    l.SalvaMovimenti(l.income(), QStringLiteral("IN"));
    EXPECT_FALSE(QFileInfo::exists(tutti));
}

TEST_F(LedgerComputationTest, SituationUpToADateCoversTheWholeYearUpToTheLimit)
{
    scriviLato(2024, QStringLiteral("C"), QStringLiteral("IN"),
        { { QDate(2024, 1, 1), 10, {}, {}, {} }, { QDate(2024, 6, 15), 5, {}, {}, {} },
            { QDate(2024, 6, 16), 1000, {}, {}, {} } });
    scriviLato(2024, QStringLiteral("C"), QStringLiteral("OUT"), { { QDate(2024, 3, 3), 4, {}, {}, {} } });
    LedgerComputation& l = apri(2024, QStringLiteral("C"));
    l.changeMonth(9);
    // Rows up to 15 June: 1 Jan at 10, 3 Mar at 10 - 4 = 6, and 15 Jun at 6 + 5 = 11. The 1000 on
    // 16 June falls after the limit.
    l.CalcolaSituazione(giorno(2024, 6, 15), 1, 12, 0);
    const auto righe = giorni(dc->TabellaSituazione);
    ASSERT_EQ(righe.size(), 3u);
    EXPECT_EQ(righe.back().data, giorno(2024, 6, 15));
    EXPECT_EQ(righe.back().saldo, 11);
    EXPECT_EQ(l.selectedMonth(), 9) << "the selected month is restored";

    // situationJson renders dates in ISO form, so row 1 is "2024-03-03" with balance 6.
    const QJsonDocument doc = QJsonDocument::fromJson(situationJson(dc->TabellaSituazione).toUtf8());
    ASSERT_TRUE(doc.isArray());
    EXPECT_EQ(doc.array().size(), 3);
    EXPECT_EQ(
        doc.array().at(1).toObject().value(QStringLiteral("data")).toString(), QStringLiteral("2024-03-03"));
    EXPECT_EQ(doc.array().at(1).toObject().value(QStringLiteral("saldo")).toDouble(), 6);
}

// February opens at -1 from the January expense. Income 0.2 + 0.1 is printed at full precision as
// 0.30000000000000004, so the JSON keeps every bit. The two rows come out by date although written
// the other way round. The quotes and newline in a comment still parse back.
TEST_F(LedgerComputationTest, MonthJsonListsTotalsAndRowsInTableOrder)
{
    scriviLato(2024, QStringLiteral("C"), QStringLiteral("IN"),
        { { QDate(2024, 2, 20), 0.1, QStringLiteral("b \"x\"\n"), QStringLiteral("Cibo"), {} },
            { QDate(2024, 2, 3), 0.2, QStringLiteral("a"), {}, {} } });
    scriviLato(2024, QStringLiteral("C"), QStringLiteral("OUT"), { { QDate(2024, 1, 3), 1, {}, {}, {} } });
    LedgerComputation& l = apri(2024, QStringLiteral("C"));
    l.changeMonth(2);
    const QString json = monthJson(l);
    EXPECT_TRUE(json.startsWith(
        QStringLiteral("{\"opening\": -1, \"income\": 0.30000000000000004, \"expense\": 0, ")))
        << json.toStdString();
    QJsonParseError err;
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8(), &err).object();
    ASSERT_EQ(err.error, QJsonParseError::NoError) << json.toStdString();
    EXPECT_EQ(o.value(QStringLiteral("closing")).toDouble(), -1 + (0.2 + 0.1));
    const QJsonArray entrate = o.value(QStringLiteral("entrate")).toArray();
    ASSERT_EQ(entrate.size(), 2);
    EXPECT_EQ(
        entrate.at(0).toObject().value(QStringLiteral("data")).toString(), QStringLiteral("2024-02-03"));
    EXPECT_EQ(
        entrate.at(1).toObject().value(QStringLiteral("commento")).toString(), QStringLiteral("b \"x\"\n"));
    EXPECT_EQ(entrate.at(1).toObject().value(QStringLiteral("tipologia")).toString(), QStringLiteral("Cibo"));
    EXPECT_EQ(entrate.at(1).toObject().value(QStringLiteral("saldo")).toDouble(), -1 + 0.2 + 0.1);
    EXPECT_TRUE(o.value(QStringLiteral("uscite")).toArray().isEmpty());
}

/// The month view the ledger shows: totals, the balance beside every row, the day table.
struct Vista {
    // Totals, (date, saldo) pairs of each side and the day rows, all of the month on view.
    MonthTotals totali;
    std::vector<std::pair<double, double>> entrate;
    std::vector<std::pair<double, double>> uscite;
    std::vector<RigaGiorno> giorni;
};

std::uint64_t bit(double v)
{
    // Comparing raw bits catches any rounding difference, and also tells -0 from 0.
    return std::bit_cast<std::uint64_t>(v);
}

/// Compares two views to the last bit of every number.
void confronta(const Vista& a, const Vista& b, const std::string& dove)
{
    // Sizes are asserted before indexing, so a mismatch stops the comparison instead of reading
    // out of range.
    EXPECT_EQ(bit(a.totali.opening), bit(b.totali.opening))
        << dove << ": " << a.totali.opening << " vs " << b.totali.opening;
    EXPECT_EQ(bit(a.totali.income), bit(b.totali.income)) << dove;
    EXPECT_EQ(bit(a.totali.expenses), bit(b.totali.expenses)) << dove;
    EXPECT_EQ(bit(a.totali.closing), bit(b.totali.closing)) << dove;
    for (const auto& [x, y] : { std::pair { &a.entrate, &b.entrate }, std::pair { &a.uscite, &b.uscite } }) {
        ASSERT_EQ(x->size(), y->size()) << dove;
        for (std::size_t i = 0; i < x->size(); ++i) {
            EXPECT_EQ(bit((*x)[i].first), bit((*y)[i].first)) << dove << " row " << i;
            EXPECT_EQ(bit((*x)[i].second), bit((*y)[i].second)) << dove << " row " << i;
        }
    }
    ASSERT_EQ(a.giorni.size(), b.giorni.size()) << dove;
    for (std::size_t i = 0; i < a.giorni.size(); ++i) {
        EXPECT_EQ(bit(a.giorni[i].data), bit(b.giorni[i].data)) << dove << " day " << i;
        EXPECT_EQ(bit(a.giorni[i].entrate), bit(b.giorni[i].entrate)) << dove << " day " << i;
        EXPECT_EQ(bit(a.giorni[i].uscite), bit(b.giorni[i].uscite)) << dove << " day " << i;
        EXPECT_EQ(a.giorni[i].commento, b.giorni[i].commento) << dove << " day " << i;
        EXPECT_EQ(bit(a.giorni[i].saldo), bit(b.giorni[i].saldo)) << dove << " day " << i;
    }
}

class LedgerKeptMonthsTest : public LedgerComputationTest {
protected:
    Vista vista(LedgerComputation& l)
    {
        // A snapshot of the view as it stands; calling it changes nothing.
        return { l.totals(), saldiLato(l.income()), saldiLato(l.expenses()), giorni(dc->TabellaSituazione) };
    }
    /// The month view from the full walk of every earlier month.
    Vista completa(LedgerComputation& l, int mese)
    {
        // Selects the month without a month change. The opening then comes from
        // CalcolaSaldoIniziale, or 0 for January, before AggiornaMese rebuilds the rows.
        l.selectMonth(mese);
        l.setOpeningBalance(mese > 1 ? l.CalcolaSaldoIniziale(mese) : 0);
        l.AggiornaMese();
        return vista(l);
    }
    /// A month change from the kept sums, then the same month from the full walk.
    void verifica(LedgerComputation& l, int mese, const std::string& dove)
    {
        // The fast view is captured before completa, which rebuilds the same month and would
        // overwrite it.
        l.changeMonth(mese);
        const Vista veloce = vista(l);
        confronta(veloce, completa(l, mese), dove + " month " + std::to_string(mese));
    }
    /// A year of random movements on both sides, a few dated in the next and previous years.
    void scriviAnnoCasuale(int anno, const QString& nome, std::mt19937& caso)
    {
        // Day offsets from -20 to 385 put some rows in the previous and next year. Amounts are
        // whole cents from -50.00 to 3000.00, with 150 rows per side.
        std::uniform_int_distribution<int> giorni(-20, 385);
        std::uniform_int_distribution<int> centesimi(-5000, 300000);
        for (const char* suffisso : { "IN", "OUT" }) {
            std::vector<Riga> righe;
            for (int i = 0; i < 150; ++i)
                righe.push_back({ QDate(anno, 1, 1).addDays(giorni(caso)), centesimi(caso) / 100.0,
                    QStringLiteral("r%1").arg(i), {}, {} });
            scriviLato(anno, nome, QLatin1String(suffisso), righe);
        }
    }
};

TEST_F(LedgerKeptMonthsTest, MonthChangesFromKeptSumsMatchTheFullWalkAfterRandomChanges)
{
    // Each seed runs a few hundred random adds, updates, deletes, reloads, changes made behind the
    // ledger and year or category switches, and compares month views with the full walk.
    for (const unsigned seme : { 1u, 7u, 42u, 2024u, 99991u }) {
        SCOPED_TRACE(::testing::Message() << "seed " << seme);
        std::mt19937 caso(seme);
        scriviAnnoCasuale(2024, QStringLiteral("C"), caso);
        scriviAnnoCasuale(2025, QStringLiteral("C"), caso);
        scriviAnnoCasuale(2024, QStringLiteral("D"), caso);
        LedgerComputation& l = apri(2024, QStringLiteral("C"));
        const std::pair<int, QString> anni[]
            = { { 2024, QStringLiteral("C") }, { 2025, QStringLiteral("C") }, { 2024, QStringLiteral("D") } };

        std::uniform_int_distribution<int> operazione(0, 99);
        std::uniform_int_distribution<int> mesi(1, 12);
        std::uniform_int_distribution<int> centesimi(-5000, 300000);
        std::uniform_int_distribution<int> cento(0, 99);
        const auto dataCasuale = [&] {
            // Five in a hundred dates land in a neighbouring year, split evenly between the
            // previous and next.
            const int anno = l.Anno() + (cento(caso) < 5 ? (cento(caso) < 50 ? -1 : 1) : 0);
            const QDate d = QDate(anno, mesi(caso), 1);
            double data
                = dt::fromDate(d.addDays(std::uniform_int_distribution<int>(0, d.daysInMonth() - 1)(caso)));
            if (cento(caso) < 10)
                data += 0.5; // a time of day: after the month's limit on its last day
            return data;
        };
        const auto lato = [&]() -> RecordTable& { return cento(caso) < 50 ? l.income() : l.expenses(); };
        // Picks a random month and then a random row in it, if any, so the following update or
        // delete acts on that row.
        const auto rigaCasuale = [&](RecordTable& t) {
            l.selectMonth(mesi(caso));
            if (!t.IsEmpty())
                t.MoveTo(std::uniform_int_distribution<int>(0, t.RecordCount() - 1)(caso));
        };

        // Counts the checks expected to come from kept sums: every month before the target is
        // kept. For example, 5 kept months and month 6 counts.
        int daSomme = 0;
        for (int passo = 0; passo < 300; ++passo) {
            const std::string dove = "step " + std::to_string(passo);
            const int op = operazione(caso);
            // Operation shares: 25% add, 15% update, 12% delete, 4% edit behind the ledger, 3%
            // silent append, 4% save and reload, 4% save and switch, and 33% checks.
            if (op < 25) {
                ASSERT_TRUE(
                    l.storeMovement({ dataCasuale(), centesimi(caso) / 100.0, QStringLiteral("nuovo"), {} },
                        lato(), StoreMode::Add));
            } else if (op < 40) {
                RecordTable& t = lato();
                rigaCasuale(t);
                ASSERT_TRUE(l.storeMovement(
                    { dataCasuale(), centesimi(caso) / 100.0, QStringLiteral("cambiato"), {} }, t,
                    StoreMode::Update));
            } else if (op < 52) {
                RecordTable& t = lato();
                rigaCasuale(t);
                l.deleteMovement(t);
            } else if (op < 56) {
                // A change behind the ledger's back, seen by the table's row notification.
                RecordTable& t = lato();
                rigaCasuale(t);
                if (!t.IsEmpty()) {
                    t.Edit();
                    t.FieldByName(QStringLiteral("Movimento")).SetAsFloat(centesimi(caso) / 100.0);
                    t.Post();
                }
            } else if (op < 59) {
                // A row added behind the ledger's back with the notifications off.
                RecordTable& t = lato();
                l.selectMonth(mesi(caso));
                t.DisableControls();
                t.Append();
                // The silent row is dated the 2nd of the selected month in the ledger's current
                // year.
                t.FieldByName(QStringLiteral("Data")).SetAsDateTime(giorno(l.Anno(), l.selectedMonth(), 2));
                t.FieldByName(QStringLiteral("Movimento")).SetAsFloat(centesimi(caso) / 100.0);
                t.Post();
                t.EnableControls();
            } else if (op < 63) {
                // Both sides are saved before reloading so random changes are not lost from the
                // next comparison.
                l.SalvaMovimenti(l.income(), QStringLiteral("IN"));
                l.SalvaMovimenti(l.expenses(), QStringLiteral("OUT"));
                l.reloadSides();
            } else if (op < 67) {
                l.SalvaMovimenti(l.income(), QStringLiteral("IN"));
                l.SalvaMovimenti(l.expenses(), QStringLiteral("OUT"));
                const auto& [anno, nome] = anni[std::uniform_int_distribution<int>(0, 2)(caso)];
                l.setAnno(anno);
                l.setNomeCategoria(nome);
                l.reloadSides();
            } else {
                const int mese = mesi(caso);
                if (l.keptMonths() >= mese - 1 && mese > 1)
                    ++daSomme;
                verifica(l, mese, dove);
            }
            // A seed stops at its first failure, so later steps don't pile up failures caused by
            // the first one.
            if (::testing::Test::HasFailure())
                return;
        }
        // A final sweep from December down compares every month once more.
        for (int mese = 12; mese >= 1; --mese)
            verifica(l, mese, "end");
        EXPECT_GT(daSomme, 10) << "the month changes were worked out from kept sums";
        // Drops the ledger before the next seed rewrites the same files.
        ledger.reset();
    }
}

// Worked from IN 10 in March, 20 in May and OUT 5 in July, where December opens at 25. Adding 1 in
// March forgets one month and gives 26. Moving May's row to June with 2 forgets two and gives 10 +
// 2 - 5 = 7. Deleting July's expense gives 30, and an empty delete keeps all 12. An edit behind
// the ledger or a year switch forgets all, giving 100 + 20 - 5 = 115 and 25.
TEST_F(LedgerKeptMonthsTest, ChangesForgetTheMonthsTheyTouch)
{
    scriviLato(2024, QStringLiteral("C"), QStringLiteral("IN"),
        { { QDate(2024, 3, 5), 10, QStringLiteral("marzo"), {}, {} },
            { QDate(2024, 5, 5), 20, QStringLiteral("maggio"), {}, {} } });
    scriviLato(2024, QStringLiteral("C"), QStringLiteral("OUT"), { { QDate(2024, 7, 1), 5, {}, {}, {} } });
    const struct {
        const char* caso;
        std::function<void(LedgerComputation&)> cambia;
        int rimasti;
        double aperturaDicembre;
    } casi[] = {
        { "add in March",
            [](LedgerComputation& l) {
                l.storeMovement({ giorno(2024, 3, 9), 1, {}, {} }, l.income(), StoreMode::Add);
            },
            11, 26 },
        { "update moving May to June",
            [](LedgerComputation& l) {
                l.selectMonth(5);
                l.storeMovement({ giorno(2024, 6, 9), 2, {}, {} }, l.income(), StoreMode::Update);
            },
            10, 7 },
        { "delete in July",
            [](LedgerComputation& l) {
                l.selectMonth(7);
                l.deleteMovement(l.expenses());
            },
            11, 30 },
        { "delete in an empty month removes nothing",
            [](LedgerComputation& l) {
                l.selectMonth(8);
                EXPECT_FALSE(l.deleteMovement(l.expenses()));
            },
            12, 25 },
        { "a row posted behind the ledger",
            [](LedgerComputation& l) {
                l.selectMonth(3);
                l.income().Edit();
                l.income().FieldByName(QStringLiteral("Movimento")).SetAsFloat(100);
                l.income().Post();
            },
            0, 115 },
        { "a year switch", [](LedgerComputation& l) { l.setAnno(2024); }, 0, 25 },
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.caso);
        LedgerComputation& l = apri(2024, QStringLiteral("C"));
        l.changeMonth(12);
        // A December change leaves all twelve months kept.
        ASSERT_EQ(l.keptMonths(), 12);
        ASSERT_EQ(l.totals().opening, 25);
        c.cambia(l);
        EXPECT_EQ(l.keptMonths(), c.rimasti);
        l.changeMonth(12);
        EXPECT_EQ(l.totals().opening, c.aperturaDicembre);
        // Whatever was forgotten, the opening equals the full walk.
        EXPECT_EQ(l.totals().opening, l.CalcolaSaldoIniziale(12));
    }
}

// 2024 and 2000 have a 29 February while 2023 and 1900 do not. A time of 0.75 on the last day
// stays in the same month and year. Months outside 1 to 12 have no name.
TEST(LedgerDates, MonthBoundsNamesAndDateTexts)
{
    const struct {
        int anno, mese;
        QDate primo, ultimo;
        const char* name;
    } casi[] = { { 2024, 2, { 2024, 2, 1 }, { 2024, 2, 29 }, "Febbraio" },
        { 2023, 2, { 2023, 2, 1 }, { 2023, 2, 28 }, "Febbraio" },
        { 1900, 2, { 1900, 2, 1 }, { 1900, 2, 28 }, "Febbraio" },
        { 2000, 2, { 2000, 2, 1 }, { 2000, 2, 29 }, "Febbraio" },
        { 2024, 12, { 2024, 12, 1 }, { 2024, 12, 31 }, "Dicembre" },
        { 2024, 4, { 2024, 4, 1 }, { 2024, 4, 30 }, "Aprile" } };
    for (const auto& c : casi) {
        EXPECT_EQ(firstDayNumber(c.anno, c.mese), dt::fromDate(c.primo));
        EXPECT_EQ(lastDayNumber(c.anno, c.mese), dt::fromDate(c.ultimo));
        EXPECT_EQ(monthName(c.mese), QLatin1String(c.name));
        EXPECT_EQ(yearOf(dt::fromDate(c.ultimo) + 0.75), c.anno);
        EXPECT_EQ(monthOf(dt::fromDate(c.ultimo) + 0.75), c.mese);
    }
    EXPECT_EQ(monthName(0), QString());
    EXPECT_EQ(monthName(13), QString());

    SystemFormats::override(
        { QLatin1Char(','), QLatin1Char('.'), QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss") });
    // With the dd/MM/yyyy format only a real day passes. 29/02/2023, ISO text and an empty string
    // fail.
    EXPECT_TRUE(IsDateText(QStringLiteral("29/02/2024")));
    EXPECT_FALSE(IsDateText(QStringLiteral("29/02/2023")));
    EXPECT_FALSE(IsDateText(QStringLiteral("2024-02-01")));
    EXPECT_FALSE(IsDateText(QString()));
    // Restores the system formats so later tests see the real ones.
    SystemFormats::reset();
}

// Two decimals rounded: 1e6 + 0.126 shows .13 and 0.1 + 0.2 shows 0,30. -0.001 shows "0,00" with
// no minus. The thousands separator never appears, as 1234,50 shows.
TEST(LedgerDates, AmountsShowTwoDecimalsInTheSystemFormat)
{
    const struct {
        QChar separatore;
        double valore;
        const char* atteso;
    } casi[] = { { QLatin1Char(','), 0, "0,00" }, { QLatin1Char(','), 1234.5, "1234,50" },
        { QLatin1Char(','), -78, "-78,00" }, { QLatin1Char(','), 0.1 + 0.2, "0,30" },
        { QLatin1Char('.'), 1e6 + 0.126, "1000000.13" }, { QLatin1Char(','), -0.001, "0,00" },
        { QLatin1Char(','), 123456789012.345, "123456789012,35" } };
    for (const auto& c : casi) {
        SystemFormats::override(
            { c.separatore, QLatin1Char(' '), QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss") });
        EXPECT_EQ(formatAmount(c.valore), QLatin1String(c.atteso)) << c.valore;
    }
    SystemFormats::reset();
}

}
