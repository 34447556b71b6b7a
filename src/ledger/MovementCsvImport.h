#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace contivo {
class RecordTable;
}

namespace contivo::ledger {

/// What the CSV engine reports about one run: the rows it added to the table, the rows of the
/// file it refused and the detail lines (refused rows and values changed on the way in).
struct CsvEngineResult {
    int added = 0;
    qsizetype refusedRows = 0;
    QStringList details;
    int skipped = 0; ///< rows left out by the interface's AmountSign / SkipBlankAmount
};

/// Reads a CSV file into a record table through an interface file. Unless appending, the table
/// is emptied first.
using MovementCsvEngine = std::function<CsvEngineResult(
    RecordTable& table, const QString& interfaceFile, const QString& csvFile, bool append)>;

/// The program's CSV engine (ImportCSV::Import with its error list and detail lines).
MovementCsvEngine defaultMovementCsvEngine();

/// An error raised by the engine itself (a missing interface or CSV file): the table may have
/// been emptied already and holds nothing to keep.
class CsvEngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The outcome of a movement import into a side table.
struct MovementImportResult {
    int read = 0; ///< rows the engine added (0 or less: nothing added)
    int kept = 0; ///< of them, the rows of the year that stay in the table
    qsizetype refusedRows = 0; ///< rows of the file the engine refused
    QStringList details; ///< the engine's detail lines
    int skipped = 0; ///< rows of the other side left out by the interface, not errors

    /// True when at least one movement of the year came in.
    bool imported() const { return kept > 0; }
};

/// The one import of a CSV file of movements into a side table, shared by the ledger's side
/// import and the watched-folder import: the engine reads the file through the movement
/// interface (Interfacce/Movimenti.hdr of the application folder) and adds its rows, then the
/// year filter drops the rows of other years and gives the others their month. Nothing is saved:
/// the caller decides what to do with the table.
class MovementCsvImport {
public:
    explicit MovementCsvImport(MovementCsvEngine engine = defaultMovementCsvEngine());

    /// Runs the engine on the table (appending after its rows, or replacing them), then the year
    /// filter when the engine added rows. An error of the engine is raised as CsvEngineError;
    /// errors of the year filter are raised as they come.
    MovementImportResult run(RecordTable& table, const QString& csvFile, int year, bool append);

    /// The interface file the import reads: Interfacce/Movimenti.hdr of the application folder.
    static QString interfaceFile();

    /// Reads through another interface file instead (one the user has just saved).
    MovementCsvImport& withInterface(const QString& interfacePath)
    {
        m_interface = interfacePath;
        return *this;
    }

private:
    MovementCsvEngine m_engine;
    QString m_interface;
};

/// The warning shown when an import gave no movement of the year: every row in error, none of
/// the year, or no row at all; the existing movements were left alone.
QString noMovementText(const QString& csvFile, const MovementImportResult& result, int year);

/// The lines added to the closing message of an import that kept some movements, so that a
/// partial import is never taken for a whole one: the first five detail lines after a blank
/// line and a heading, and how many more there are. Empty without detail lines.
QString importDetailText(const QStringList& details);

/// The line added to the closing message when the interface left rows of the other side out
/// (AmountSign, SkipBlankAmount): how many. Empty when none.
QString importSkippedText(int skipped);

}
