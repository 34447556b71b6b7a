/*
 * Builds the year summaries of one category into the data module's tables and describes how each
 * is printed. The monthly and by-type summaries copy side rows into TabellaGlobale through
 * CopiaInGlobale, the annual one writes twelve month sums into TabellaRiepilogo, and the situation
 * hands its limit to the ledger's CalcolaSituazione. The annual builds step the ledger through
 * every month with selectMonth and select the remembered month again afterwards, even when they
 * throw; CursorKept holds a side's row and silences its controls around each walk. table and
 * request say where a built summary lies and how to print it.
 */
#include "ledger/LedgerSummaries.h"

#include "base/DateTime.h"
#include "base/SystemFormats.h"
#include "config/Startup.h"
#include "ledger/LedgerComputation.h"
#include "ledger/LedgerDates.h"
#include "platform/Folders.h"
#include "storage/TDC.h"
#include "support/Seams.h"

#include <cmath>

namespace contivo::ledger {

namespace {

/// Keeps a table's cursor on its row and its grids quiet while a summary walks it.
class CursorKept {
public:
    // A bookmark is taken only when the cursor is on a row (RecNo of 0 or more); otherwise no row
    // is restored.
    explicit CursorKept(RecordTable& t)
        : m_t(t)
        , m_mark(t.RecNo() >= 0 ? t.GetBookmark() : kNoBookmark)
    {
        // Controls are disabled here and re-enabled in the destructor, so each walk disables them
        // once and re-enables them even when it throws.
        m_t.DisableControls();
    }
    ~CursorKept()
    {
        // An exception leaving a destructor during unwinding would end the program, so a failed
        // restore is swallowed; the bookmark is used only while the table still reports it valid.
        try {
            if (m_mark != kNoBookmark && m_t.BookmarkValid(m_mark))
                m_t.GotoBookmark(m_mark);
        } catch (...) {
            // The row stays where the walk left it; the walk's own error matters more.
        }
        m_t.EnableControls();
    }
    CursorKept(const CursorKept&) = delete;
    CursorKept& operator=(const CursorKept&) = delete;

private:
    RecordTable& m_t;
    Bookmark m_mark;
};

const QString kEntrate = QStringLiteral("Entrate");
const QString kUscite = QStringLiteral("Uscite");

}

const SummaryReport& summaryReport(Summary summary)
{
    // Static objects, so the returned reference stays valid; only the situation uses banker's
    // rounding, and Mese and Tipologie read the same ReportGlobale data set since both are built
    // in TabellaGlobale.
    static const SummaryReport mese { "ReportMese.xrt", "ReportGlobale", ReportRounding::Normal };
    static const SummaryReport situazione { "ReportSituazione.xrt", "ReportSituazione",
        ReportRounding::Banker };
    static const SummaryReport tipologie { "ReportTipologie.xrt", "ReportGlobale", ReportRounding::Normal };
    static const SummaryReport riepilogo { "ReportRiepilogo.xrt", "ReportRiepilogo", ReportRounding::Normal };
    switch (summary) {
    case Summary::Mese:
        return mese;
    case Summary::Situazione:
        return situazione;
    case Summary::Tipologie:
        return tipologie;
    case Summary::Riepilogo:
        // Riepilogo and any value outside the enum reach the riepilogo return below.
        break;
    }
    return riepilogo;
}

QString defaultCurrency()
{
    return QString(QChar(0x20AC)) + QLatin1Char('.');
}

QString currencyText()
{
    if (!SettingsReady())
        return defaultCurrency();
    return GetSettings().ReadString(
        QStringLiteral("OpzioniInternazionali"), QStringLiteral("Valuta"), defaultCurrency());
}

double situationToday()
{
    return dt::fromDateTime(Now());
}

double situationYearEnd(int year)
{
    return lastDayNumber(year, 12);
}

double situationInitialDate(int year)
{
    const QDateTime now = Now();
    // Only the year is compared: during the ledger's own year the dialog opens on now, in any
    // other year on its 31 December.
    return now.date().year() == year ? dt::fromDateTime(now) : situationYearEnd(year);
}

LedgerSummaries::LedgerSummaries(LedgerComputation& ledger)
    : m_ledger(ledger)
{
}

void LedgerSummaries::restoreMonth(int month)
{
    // A month below 1 is neither passed to the restorer nor to changeMonth.
    if (month < 1)
        return;
    if (m_restorer)
        m_restorer(month);
    else
        m_ledger.changeMonth(month);
}

void LedgerSummaries::CopiaInGlobale(RecordTable& side, const QString& word)
{
    RecordTable& global = m_ledger.dc().TabellaGlobale;
    // The match ignores case: "uscite" with a Movimento of 25.5 stores -25.5 and Tipo "uscite";
    // any other word keeps the sign.
    const bool expense = word.toUpper() == QLatin1String("USCITE");
    CursorKept kept(side);
    const Field& date = side.FieldByName(QStringLiteral("Data"));
    const Field& type = side.FieldByName(QStringLiteral("Tipologia"));
    const Field& comment = side.FieldByName(QStringLiteral("Commento"));
    const Field& amount = side.FieldByName(QStringLiteral("Movimento"));
    Field& gDate = global.FieldByName(QStringLiteral("Data"));
    Field& gType = global.FieldByName(QStringLiteral("Tipologia"));
    Field& gComment = global.FieldByName(QStringLiteral("Commento"));
    Field& gAmount = global.FieldByName(QStringLiteral("Movimento"));
    Field& gKind = global.FieldByName(QStringLiteral("Tipo"));
    Field& gMonth = global.FieldByName(QStringLiteral("Mese"));
    for (side.First(); !side.Eof(); side.Next()) {
        // Rows are appended without emptying TabellaGlobale; the callers empty it first.
        global.Append();
        gDate.SetAsDateTime(date.AsDateTime());
        gComment.SetAsString(comment.AsString());
        gType.SetAsString(type.AsString());
        const double value = amount.AsFloat();
        gAmount.SetAsFloat(expense ? -value : value);
        gKind.SetAsString(word);
        gMonth.SetAsInteger(monthOf(date.AsDateTime()));
        global.Post();
    }
}

void LedgerSummaries::PreparaRiepilogoMensile()
{
    RecordTable& global = m_ledger.dc().TabellaGlobale;
    global.DisableControls();
    try {
        global.EmptyTable();
        CopiaInGlobale(m_ledger.income(), kEntrate);
        CopiaInGlobale(m_ledger.expenses(), kUscite);
        // "Entrate" sorts before "Uscite", so income rows come first, each side ordered by date.
        global.SortOn(QStringLiteral("Tipo;Data"));
        global.First();
    } catch (...) {
        global.EnableControls();
        throw;
    }
    global.EnableControls();
}

void LedgerSummaries::PreparaRiepilogoTipologie()
{
    const int remembered = m_ledger.selectedMonth();
    RecordTable& global = m_ledger.dc().TabellaGlobale;
    global.DisableControls();
    try {
        global.EmptyTable();
        // The table is in insertion order while it fills, so each row lands at the end.
        global.SortOn(QString());
        for (int m = 1; m <= 12; ++m) {
            m_ledger.selectMonth(m);
            CopiaInGlobale(m_ledger.income(), kEntrate);
            CopiaInGlobale(m_ledger.expenses(), kUscite);
        }
        global.SortOn(QStringLiteral("Tipologia;Data"));
        global.First();
    } catch (...) {
        global.EnableControls();
        // On error the month is selected again but restoreMonth is not run, so the restorer only
        // runs after a successful build.
        m_ledger.selectMonth(remembered);
        throw;
    }
    global.EnableControls();
    m_ledger.selectMonth(remembered);
    // The month is selected again first, then shown again through the restorer or changeMonth.
    restoreMonth(remembered);
}

void LedgerSummaries::PreparaRiepilogoAnnuale()
{
    const int remembered = m_ledger.selectedMonth();
    RecordTable& summary = m_ledger.dc().TabellaRiepilogo;
    summary.DisableControls();
    // Amounts are summed as stored, so the expense sum stays positive; a side with no rows sums to
    // 0.
    auto sum = [](RecordTable& side) {
        CursorKept kept(side);
        const Field& amount = side.FieldByName(QStringLiteral("Movimento"));
        double total = 0;
        for (side.First(); !side.Eof(); side.Next())
            total += amount.AsFloat();
        return total;
    };
    try {
        summary.EmptyTable();
        Field& month = summary.FieldByName(QStringLiteral("Mese"));
        Field& income = summary.FieldByName(QStringLiteral("Entrate"));
        Field& expenses = summary.FieldByName(QStringLiteral("Uscite"));
        for (int m = 1; m <= 12; ++m) {
            m_ledger.selectMonth(m);
            const double in = sum(m_ledger.income());
            const double out = sum(m_ledger.expenses());
            // One row per month in month order, e.g. month 1 with income 100 and 50 and no
            // expenses gives Gennaio, 150, 0.
            summary.Append();
            month.SetAsString(monthName(m));
            income.SetAsFloat(in);
            expenses.SetAsFloat(out);
            summary.Post();
        }
        summary.First();
    } catch (...) {
        summary.EnableControls();
        m_ledger.selectMonth(remembered);
        throw;
    }
    summary.EnableControls();
    m_ledger.selectMonth(remembered);
    restoreMonth(remembered);
}

bool LedgerSummaries::PreparaSituazione(double limit)
{
    // A limit of 0.75 (day 0 with a time) truncates to 0 and is rejected; NaN and infinities are
    // rejected before trunc.
    if (!std::isfinite(limit) || std::trunc(limit) == 0)
        return false;
    CursorKept keptIncome(m_ledger.income());
    CursorKept keptExpenses(m_ledger.expenses());
    // From month 1 to 12 with an opening balance of 0, while both sides' rows are held by the
    // guards above.
    m_ledger.CalcolaSituazione(limit, 1, 12, 0);
    return true;
}

bool LedgerSummaries::prepare(Summary summary, double situationLimit)
{
    switch (summary) {
    case Summary::Mese:
        PreparaRiepilogoMensile();
        return true;
    case Summary::Situazione:
        return PreparaSituazione(situationLimit);
    case Summary::Tipologie:
        PreparaRiepilogoTipologie();
        return true;
    case Summary::Riepilogo:
        PreparaRiepilogoAnnuale();
        return true;
    }
    return false;
}

RecordTable& LedgerSummaries::table(Summary summary)
{
    TDC& dc = m_ledger.dc();
    switch (summary) {
    case Summary::Mese:
    case Summary::Tipologie:
        // Mese and Tipologie share this table, so building one replaces the other.
        return dc.TabellaGlobale;
    case Summary::Situazione:
        return dc.TabellaSituazione;
    case Summary::Riepilogo:
        break;
    }
    return dc.TabellaRiepilogo;
}

ReportRequest LedgerSummaries::request(Summary summary, double situationLimit, const QString& currency) const
{
    const SummaryReport& report = summaryReport(summary);
    ReportRequest r;
    r.templatePath = SottocartellaProgramma(QStringLiteral("Moduli")) + QLatin1String(report.templateFile);
    const QString category = m_ledger.NomeCategoria();
    const QString year = QString::number(m_ledger.Anno());
    const QString categoria = QStringLiteral("Categoria");
    const QString anno = QStringLiteral("Anno");
    const QString valuta = QStringLiteral("Valuta");
    switch (summary) {
    case Summary::Mese:
        r.variables
            = { { categoria, category }, { QStringLiteral("Mese"), monthName(m_ledger.selectedMonth()) },
                  { anno, year }, { valuta, currency } };
        break;
    case Summary::Situazione:
        // The situation replaces month and year with the limit date in the system's date format.
        r.variables = { { categoria, category },
            { QStringLiteral("Data"), SystemFormats::formatDate(dt::toDate(situationLimit)) },
            { valuta, currency } };
        break;
    case Summary::Tipologie:
    case Summary::Riepilogo:
        r.variables = { { categoria, category }, { anno, year }, { valuta, currency } };
        break;
    }
    TDC& dc = m_ledger.dc();
    // The single data set is fetched from the data module under the report's data set name.
    r.dataSets = { { QLatin1String(report.dataSet), dc.ReportDataSet(QLatin1String(report.dataSet)) } };
    r.rounding = report.rounding;
    return r;
}

}
