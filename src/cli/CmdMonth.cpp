/*
 * Implements the month command. It requires --data-dir, --year, --category and --month and no
 * positional words, validates them, and leaves the loading to withCategoryYear with a callback.
 */
#include "cli/CliIo.h"
#include "cli/Commands.h"
#include "cli/LedgerCommand.h"

#include "ledger/LedgerComputation.h"
#include "ledger/LedgerJson.h"
#include "storage/TDC.h"

namespace contivo::cli {

// Prints the month view of a category as the ledger computes it; reads the files only.
int cmdMonth(const QStringList& argv)
{
    const Args args(argv,
        { QStringLiteral("data-dir"), QStringLiteral("year"), QStringLiteral("category"),
            QStringLiteral("month") });
    const auto dir = args.value(QStringLiteral("data-dir"));
    const auto year = args.value(QStringLiteral("year"));
    const auto category = args.value(QStringLiteral("category"));
    const auto month = args.value(QStringLiteral("month"));
    if (!args.ok() || !args.positional().isEmpty() || !dir || !year || !category || !month)
        return 2;
    bool yearOk = false;
    bool monthOk = false;
    const int y = year->toInt(&yearOk);
    const int m = month->toInt(&monthOk);
    // Year must be 1–9999 and month 1–12, and the category must be non-empty. "13", "0" or "abc"
    // as the month give exit 2.
    if (!yearOk || !monthOk || m < 1 || m > 12 || y < 1 || y > 9999 || category->isEmpty())
        return 2;
    return withCategoryYear("month", *dir, y, *category, [m](TDC&, ledger::LedgerComputation& ledger) {
        // The month is switched before monthJson reads the ledger, so the printed view is the
        // requested month.
        ledger.changeMonth(m);
        printOut(ledger::monthJson(ledger));
    });
}

}
