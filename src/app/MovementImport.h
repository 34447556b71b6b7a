#pragma once

#include "ledger/MovementCsvImport.h"

#include <QString>

namespace contivo {

class TDC;

/// Imports the movements of a CSV file into one side file of a category of a year, through the
/// data module's import table: the side file's earlier movements are kept and the new rows are
/// appended after them, rows of other years are dropped (ledger::MovementCsvImport, the same step
/// as the ledger's side import), and the category is given both of its files. Files created here
/// carry the six fields of the movement table in their order.
class MovementImport {
public:
    explicit MovementImport(TDC& dc, ledger::MovementCsvEngine engine = ledger::defaultMovementCsvEngine());

    /// suffix is "IN" or "OUT". Returns the number of movements imported; 0 or less when the
    /// engine added nothing, in which case the side file is not touched. Errors of the engine
    /// (ledger::CsvEngineError), of the table and of the files are raised to the caller.
    int run(const QString& csvFile, const QString& category, const QString& yearText, const QString& suffix);
    /// True when the last run wrote the category's files: the engine added rows, even if none of
    /// them was of the year (run then returns 0 and the files hold the earlier movements).
    bool wroteFiles() const { return m_wroteFiles; }

    /// The interface file the import reads: Interfacce/Movimenti.hdr of the application folder.
    static QString interfaceFile() { return ledger::MovementCsvImport::interfaceFile(); }

private:
    TDC& m_dc;
    ledger::MovementCsvImport m_import;
    bool m_wroteFiles = false;
};

}
