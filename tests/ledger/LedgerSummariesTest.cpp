// The summaries of a category's year: the monthly summary, the year by type and by month, the
// situation at a date, and the report requests that print them.

#include "LedgerFixture.h"

#include "ledger/LedgerComputation.h"
#include "ledger/LedgerDates.h"
#include "ledger/LedgerSummaries.h"
#include "support/Seams.h"

#include <QTime>

using namespace contivo;
using namespace contivo::ledger;
using namespace contivo::ledger::testing;

namespace {

/// One row of TabellaGlobale.
struct Globale {
    // The date as the double that AsDateTime returns; dt::toDate turns it into a QDate for
    // printing.
    double data;
    QString tipologia;
    QString commento;
    double movimento;
    QString tipo;
    // Month number of the movement, read with AsInteger.
    qint64 mese;
    // The defaulted comparison lets EXPECT_EQ compare whole vectors of rows.
    bool operator==(const Globale&) const = default;
};

// GoogleTest calls this to print a row in failure messages as ISO date, type, comment, amount,
// kind and month.
void PrintTo(const Globale& g, std::ostream* os)
{
    *os << dt::toDate(g.data).toString(Qt::ISODate).toStdString() << " '" << g.tipologia.toStdString() << "' "
        << g.commento.toStdString() << ' ' << g.movimento << ' ' << g.tipo.toStdString() << ' ' << g.mese;
}

// The incomes are written out of date order (20 Jan before 5 Jan) to show that the summaries sort
// by date. The fixture loads both sides and selects January before LedgerSummaries is built on the
// computation.
class LedgerSummariesTest : public LedgerFixture {
protected:
    void SetUp() override
    {
        LedgerFixture::SetUp();
        ASSERT_TRUE(m_app.isValid());
        setApplicationFolderForTests(m_app.path());
        scriviLato(2024, QStringLiteral("Casa"), QStringLiteral("IN"),
            { { QDate(2024, 1, 20), 100, QStringLiteral("b"), QStringLiteral("Stipendio"), {} },
                { QDate(2024, 1, 5), 50, QStringLiteral("a"), {}, {} },
                { QDate(2024, 3, 10), 200, QStringLiteral("c"), QStringLiteral("stipendio"), {} } });
        scriviLato(2024, QStringLiteral("Casa"), QStringLiteral("OUT"),
            { { QDate(2024, 1, 5), 30, QStringLiteral("x"), QStringLiteral("Cibo"), {} },
                { QDate(2024, 3, 1), 40, QStringLiteral("y"), QStringLiteral("Affitto"), {} },
                { QDate(2024, 1, 31), 10.5, QStringLiteral("z"), QStringLiteral("Cibo"), {} } });
        // Year and category are set before reloadSides, which loads the sides for them; January is
        // then selected.
        ledger = std::make_unique<LedgerComputation>(*dc);
        ledger->setAnno(2024);
        ledger->setNomeCategoria(QStringLiteral("Casa"));
        ledger->reloadSides();
        ledger->changeMonth(1);
        summaries = std::make_unique<LedgerSummaries>(*ledger);
    }
    void TearDown() override
    {
        // summaries is built on *ledger, so it is destroyed first.
        summaries.reset();
        ledger.reset();
        setApplicationFolderForTests(QString());
        LedgerFixture::TearDown();
    }

    // Reads TabellaGlobale from its first row to its end into rows that can be compared.
    std::vector<Globale> globale()
    {
        RecordTable& t = dc->TabellaGlobale;
        std::vector<Globale> out;
        for (t.First(); !t.Eof(); t.Next())
            out.push_back({ t.FieldByName("Data").AsDateTime(), t.FieldByName("Tipologia").AsString(),
                t.FieldByName("Commento").AsString(), t.FieldByName("Movimento").AsFloat(),
                t.FieldByName("Tipo").AsString(), t.FieldByName("Mese").AsInteger() });
        return out;
    }

    QTemporaryDir m_app;
    std::unique_ptr<LedgerComputation> ledger;
    std::unique_ptr<LedgerSummaries> summaries;
};

const QString E = QStringLiteral("Entrate");
const QString U = QStringLiteral("Uscite");

// Income comes first in date order, 5 Jan before 20 Jan, followed by January's expenses, also by
// date and negated.
TEST_F(LedgerSummariesTest, MonthlySummaryPutsIncomeFirstByDateAndNegatesExpenses)
{
    // The income side's cursor is on its first row; the summary leaves it there.
    ledger->income().First();
    summaries->PreparaRiepilogoMensile();
    const std::vector<Globale> expected {
        { giorno(2024, 1, 5), {}, "a", 50, E, 1 },
        { giorno(2024, 1, 20), "Stipendio", "b", 100, E, 1 },
        { giorno(2024, 1, 5), "Cibo", "x", -30, U, 1 },
        { giorno(2024, 1, 31), "Cibo", "z", -10.5, U, 1 },
    };
    EXPECT_EQ(globale(), expected);
    // RecNo 0 shows that the income cursor is back on its first row.
    EXPECT_EQ(ledger->income().RecNo(), 0);

    // A month without movements gives an empty table, whatever the previous build held.
    ledger->changeMonth(2);
    summaries->PreparaRiepilogoMensile();
    EXPECT_EQ(dc->TabellaGlobale.TotalRowCount(), 0);
}

// The expense side on January holds 30 (5 Jan) and 10.5 (31 Jan), so the first copied row is 30 or
// -30.
TEST_F(LedgerSummariesTest, CopyKeepsTheWordAsGivenAndNegatesAnyCaseOfUscite)
{
    const struct {
        QString word;
        double first;
    } cases[]
        = { { "Uscite", -30 }, { "USCITE", -30 }, { "uscite", -30 }, { "Entrate", 30 }, { "Altro", 30 } };
    for (const auto& k : cases) {
        // The table is emptied before each copy, so exactly the side's two rows are expected.
        dc->TabellaGlobale.EmptyTable();
        summaries->CopiaInGlobale(ledger->expenses(), k.word);
        const auto rows = globale();
        ASSERT_EQ(rows.size(), 2u) << k.word.toStdString();
        EXPECT_EQ(rows[0].movimento, k.first) << k.word.toStdString();
        EXPECT_EQ(rows[0].tipo, k.word);
    }
}

// Worked totals for March: opening 50 + 100 - 30 - 10.5 = 109.5, income 200, closing 109.5 + 200 -
// 40 = 269.5.
TEST_F(LedgerSummariesTest, ByTypeSummaryCoversTheYearSortedOnTypeThenDate)
{
    ledger->changeMonth(3);
    ledger->setOpeningBalance(999); // a stale value the month change afterwards must replace
    summaries->PreparaRiepilogoTipologie();
    // The empty type first; types compare with their case ("Stipendio" before "stipendio").
    const std::vector<Globale> expected {
        { giorno(2024, 1, 5), {}, "a", 50, E, 1 },
        { giorno(2024, 3, 1), "Affitto", "y", -40, U, 3 },
        { giorno(2024, 1, 5), "Cibo", "x", -30, U, 1 },
        { giorno(2024, 1, 31), "Cibo", "z", -10.5, U, 1 },
        { giorno(2024, 1, 20), "Stipendio", "b", 100, E, 1 },
        { giorno(2024, 3, 10), "stipendio", "c", 200, E, 3 },
    };
    EXPECT_EQ(globale(), expected);
    // March is selected again and recomputed.
    EXPECT_EQ(ledger->selectedMonth(), 3);
    EXPECT_DOUBLE_EQ(ledger->totals().opening, 109.5);
    EXPECT_DOUBLE_EQ(ledger->totals().income, 200);
    EXPECT_DOUBLE_EQ(ledger->totals().closing, 269.5);
    // After March is selected again, the income side holds only March's single row.
    EXPECT_EQ(ledger->income().RecordCount(), 1);
}

TEST_F(LedgerSummariesTest, AnnualSummaryHasTwelveMonthsWithPositiveSums)
{
    ledger->changeMonth(2);
    int restoredWith = 0;
    // The restorer receives the month that was selected before the build, February here.
    summaries->setMonthRestorer([&](int m) { restoredWith = m; });
    summaries->PreparaRiepilogoAnnuale();
    RecordTable& t = dc->TabellaRiepilogo;
    ASSERT_EQ(t.TotalRowCount(), 12);
    int m = 1;
    for (t.First(); !t.Eof(); t.Next(), ++m) {
        // January income is 50 + 100 = 150 and its expenses 30 + 10.5 = 40.5; March has 200 and
        // 40. Sums are positive in both columns.
        const double in = m == 1 ? 150 : m == 3 ? 200 : 0;
        const double out = m == 1 ? 40.5 : m == 3 ? 40 : 0;
        EXPECT_EQ(t.FieldByName("Mese").AsString(), monthName(m));
        EXPECT_DOUBLE_EQ(t.FieldByName("Entrate").AsFloat(), in) << m;
        EXPECT_DOUBLE_EQ(t.FieldByName("Uscite").AsFloat(), out) << m;
        EXPECT_TRUE(t.FieldByName("Tipologia").AsString().isEmpty());
    }
    EXPECT_EQ(restoredWith, 2);
    EXPECT_EQ(ledger->selectedMonth(), 2);
}

// One row per day with movements: Entrate and Uscite are that day's sums, Saldo is a running
// balance from January, and Commento counts the day's movements.
TEST_F(LedgerSummariesTest, SituationRunsFromJanuaryToTheLimit)
{
    struct Day {
        QDate date;
        double in, out, balance;
        QString comment;
        bool operator==(const Day&) const = default;
    };
    auto days = [&] {
        std::vector<Day> out;
        RecordTable& t = dc->TabellaSituazione;
        for (t.First(); !t.Eof(); t.Next())
            out.push_back({ dt::toDate(t.FieldByName("Data").AsDateTime()),
                t.FieldByName("Entrate").AsFloat(), t.FieldByName("Uscite").AsFloat(),
                t.FieldByName("Saldo").AsFloat(), t.FieldByName("Commento").AsString() });
        return out;
    };
    const std::vector<Day> year {
        { { 2024, 1, 5 }, 50, 30, 20, "2 movimenti" },
        { { 2024, 1, 20 }, 100, 0, 120, "1 movimenti" },
        { { 2024, 1, 31 }, 0, 10.5, 109.5, "1 movimenti" },
        { { 2024, 3, 1 }, 0, 40, 69.5, "1 movimenti" },
        { { 2024, 3, 10 }, 200, 0, 269.5, "1 movimenti" },
    };
    // March stays selected through every build.
    ledger->changeMonth(3);
    const struct {
        const char* what;
        QDateTime now;
        std::function<double()> limit;
        size_t rows;
    } cases[] = {
        { "today in a later year", { { 2025, 6, 1 }, { 9, 0 } }, [] { return situationToday(); }, 5 },
        { "today in an earlier year", { { 2023, 6, 1 }, { 9, 0 } }, [] { return situationToday(); }, 0 },
        { "today within the year", { { 2024, 1, 20 }, { 0, 0 } }, [] { return situationToday(); }, 2 },
        { "end of the year", { { 2030, 1, 1 }, { 0, 0 } }, [] { return situationYearEnd(2024); }, 5 },
        { "a chosen day", { { 2030, 1, 1 }, { 0, 0 } }, [] { return giorno(2024, 3, 1); }, 4 },
    };
    for (const auto& k : cases) {
        // The clock is fixed only for this iteration, and the limit is computed after it, which is
        // why the limits are lambdas.
        FixedClock clock(k.now);
        ASSERT_TRUE(summaries->PreparaSituazione(k.limit())) << k.what;
        EXPECT_EQ(days(), std::vector<Day>(year.begin(), year.begin() + static_cast<long>(k.rows))) << k.what;
        EXPECT_EQ(ledger->selectedMonth(), 3) << k.what;
    }
    // A cancelled date dialog (0) builds nothing: the last situation stays.
    EXPECT_FALSE(summaries->PreparaSituazione(0));
    // 0.75 is refused like 0; both leave the table holding the four rows of the last case.
    EXPECT_FALSE(summaries->PreparaSituazione(0.75));
    EXPECT_EQ(days().size(), 4u);

    // The sides stay on the rows the user chose (the edit fields show them).
    ledger->changeMonth(1);
    ledger->income().First();
    ledger->expenses().Last();
    ASSERT_TRUE(summaries->PreparaSituazione(situationYearEnd(2024)));
    EXPECT_EQ(ledger->income().RecNo(), 0);
    EXPECT_EQ(ledger->expenses().RecNo(), 1);
    ledger->income().Last();
    ledger->expenses().First();
    // The monthly summary must also keep the cursors where the user left them.
    summaries->PreparaRiepilogoMensile();
    EXPECT_EQ(ledger->income().RecNo(), 1);
    EXPECT_EQ(ledger->expenses().RecNo(), 0);
}

TEST_F(LedgerSummariesTest, SituationDatesFollowTheClock)
{
    const QDateTime now(QDate(2024, 5, 6), QTime(10, 30));
    FixedClock clock(now);
    // situationToday keeps the time of day along with the date.
    EXPECT_EQ(situationToday(), dt::fromDateTime(now));
    EXPECT_EQ(situationInitialDate(2024), dt::fromDateTime(now));
    // For a year other than the clock's, the initial date is 31 Dec of that year.
    EXPECT_EQ(situationInitialDate(2023), giorno(2023, 12, 31));
    EXPECT_EQ(situationYearEnd(2024), giorno(2024, 12, 31));
    EXPECT_EQ(currencyText(), QString::fromUtf8("\u20AC."));
}

TEST_F(LedgerSummariesTest, RequestsNameTemplateVariablesDataSetAndRounding)
{
    using Vars = QList<QPair<QString, QString>>;
    const QString moduli = m_app.path() + QStringLiteral("/Moduli/");
    const struct {
        Summary summary;
        const char* file;
        Vars variables;
        const char* dataSet;
        RecordTable* table;
        ReportRounding rounding;
    } cases[] = {
        { Summary::Mese, "ReportMese.xrt",
            { { "Categoria", "Casa" }, { "Mese", "Gennaio" }, { "Anno", "2024" }, { "Valuta", "EUR" } },
            "ReportGlobale", &dc->TabellaGlobale, ReportRounding::Normal },
        { Summary::Situazione, "ReportSituazione.xrt",
            { { "Categoria", "Casa" }, { "Data", "01/03/2024" }, { "Valuta", "EUR" } }, "ReportSituazione",
            &dc->TabellaSituazione, ReportRounding::Banker },
        { Summary::Tipologie, "ReportTipologie.xrt",
            { { "Categoria", "Casa" }, { "Anno", "2024" }, { "Valuta", "EUR" } }, "ReportGlobale",
            &dc->TabellaGlobale, ReportRounding::Normal },
        { Summary::Riepilogo, "ReportRiepilogo.xrt",
            { { "Categoria", "Casa" }, { "Anno", "2024" }, { "Valuta", "EUR" } }, "ReportRiepilogo",
            &dc->TabellaRiepilogo, ReportRounding::Normal },
    };
    for (const auto& k : cases) {
        const ReportRequest r
            = summaries->request(k.summary, giorno(2024, 3, 1) + 0.5, QStringLiteral("EUR"));
        EXPECT_EQ(r.templatePath, moduli + QLatin1String(k.file));
        EXPECT_EQ(r.variables, k.variables) << k.file;
        ASSERT_EQ(r.dataSets.size(), 1) << k.file;
        EXPECT_EQ(r.dataSets[0].first, QLatin1String(k.dataSet));
        EXPECT_EQ(r.dataSets[0].second, k.table) << k.file;
        EXPECT_EQ(r.rounding, k.rounding) << k.file;
        // table() returns the same table that the request hands to the engine.
        EXPECT_EQ(&summaries->table(k.summary), k.table) << k.file;
    }
    EXPECT_TRUE(QDir(moduli).exists()) << "the templates' folder is created when missing";
}

}
