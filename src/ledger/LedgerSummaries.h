#pragma once

#include "report/ReportApi.h"

#include <QString>

#include <functional>

namespace contivo {
class RecordTable;
class TDC;
}

namespace contivo::ledger {

class LedgerComputation;

/// The four summaries a category's year can be printed or exported as.
enum class Summary {
    Mese, ///< the selected month's movements, income first (TabellaGlobale)
    Situazione, ///< the day-by-day balance up to a limit date (TabellaSituazione)
    Tipologie, ///< the year's movements by type (TabellaGlobale)
    Riepilogo, ///< the year month by month, income and expense sums (TabellaRiepilogo)
};

/// How a summary is printed: its template in Moduli, the report data set it reads and the
/// rounding mode of its number formats.
struct SummaryReport {
    const char* templateFile;
    const char* dataSet;
    ReportRounding rounding;
};
const SummaryReport& summaryReport(Summary summary);

/// The currency text of the reports when no settings are at hand: the euro sign and a full stop.
QString defaultCurrency();
/// The currency text of the reports: "Valuta" of section "OpzioniInternazionali" in the user
/// settings (defaultCurrency when the settings are not set up).
QString currencyText();

/// The limit of "Situazione a oggi": the current date and time.
double situationToday();
/// The limit of "Situazione a fine anno": 31 December of the year, at 00:00.
double situationYearEnd(int year);
/// The date the date dialog opens on for "Situazione alla data": now when now is in the year,
/// else 31 December of the year.
double situationInitialDate(int year);

/// Builds the summaries of the ledger's category and year into the data module's summary
/// tables. No widgets: the ledger window and the command line both use it.
///
/// The annual summaries walk the twelve months through the month list; afterwards the month
/// that was selected is selected again and shown again (by default the ledger's month change,
/// which recomputes its balances; the window passes its own month change).
class LedgerSummaries {
public:
    explicit LedgerSummaries(LedgerComputation& ledger);

    /// Runs after an annual summary with the month selected before it.
    void setMonthRestorer(std::function<void(int month)> restorer) { m_restorer = std::move(restorer); }

    /// Appends the selected month's rows of a side to TabellaGlobale: an expense side ("Uscite",
    /// any case) has its amounts negated; Tipo is the word as given, Mese the month of the date.
    /// The side's cursor stays on its row.
    void CopiaInGlobale(RecordTable& side, const QString& word);
    /// The selected month: income then expenses, sorted on "Tipo;Data".
    void PreparaRiepilogoMensile();
    /// The whole year's movements sorted on "Tipologia;Data" (an empty type first).
    void PreparaRiepilogoTipologie();
    /// Twelve rows, one per month: its name, the income sum and the (positive) expense sum.
    void PreparaRiepilogoAnnuale();
    /// The day-by-day balance from 1 January up to the limit (months 1..12, opening balance 0).
    /// Nothing is built and false is returned when the limit's day is 0 (a cancelled date dialog).
    /// The sides' cursors stay on their rows.
    bool PreparaSituazione(double limit);

    /// Builds a summary as the print and export commands do (the situation up to the limit; the
    /// monthly summary of the selected month). False when nothing was built.
    bool prepare(Summary summary, double situationLimit = 0);

    /// The table a summary is built into.
    RecordTable& table(Summary summary);

    /// The request that prints a built summary: the template in the application folder's Moduli,
    /// the variables the template reads, its data set and rounding mode. situationLimit is the
    /// limit the situation was built with (its "Data" variable).
    ReportRequest request(Summary summary, double situationLimit, const QString& currency) const;

private:
    void restoreMonth(int month);

    LedgerComputation& m_ledger;
    std::function<void(int)> m_restorer;
};

}
