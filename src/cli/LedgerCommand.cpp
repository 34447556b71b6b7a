/*
 * Loads one category's year into a fresh ledger computation over a given data folder, then runs
 * the caller's work on it.
 */
#include "cli/LedgerCommand.h"

#include "cli/CliIo.h"
#include "ledger/LedgerComputation.h"
#include "platform/Folders.h"
#include "storage/TDC.h"

#include <QDir>

namespace contivo::cli {

int withCategoryYear(const char* command, const QString& dataDir, int year, const QString& category,
    const std::function<void(TDC&, ledger::LedgerComputation&)>& work)
{
    if (!QDir(dataDir).exists()) {
        printErr(QLatin1String(command) + QStringLiteral(": folder not found: ") + dataDir);
        return 1;
    }
    // The user folder is set before the computation is built and its sides are reloaded, so that
    // loading reads from dataDir.
    setUserFolder(QDir(dataDir).absolutePath());
    TDC dc;
    ledger::LedgerComputation ledger(dc);
    ledger.setCreatesFolders(false);
    ledger.setAnno(year);
    ledger.setNomeCategoria(category);
    ledger.reloadSides();
    work(dc, ledger);
    return 0;
}

}
