/*
 * Runs one movement import through a replaceable engine function: the engine fills the table
 * through an interface file, then FiltraAnno works on the rows it added for the chosen year.
 * defaultMovementCsvEngine adapts ImportCSV into a CsvEngineResult. run maps that result into a
 * MovementImportResult and rethrows any std::exception from the engine as CsvEngineError, so
 * callers can tell engine failures from year-filter ones. The three text helpers turn that result
 * into the Italian message lines shown after an import.
 */
#include "ledger/MovementCsvImport.h"

#include "import/ImportCSV.h"
#include "platform/Folders.h"
#include "storage/RecordTable.h"
#include "storage/TDC.h"

#include <algorithm>

namespace contivo::ledger {

MovementCsvEngine defaultMovementCsvEngine()
{
    // Each call makes a fresh ImportCSV, so the error list, detail lines and skipped count belong
    // to that run only; refusedRows is the size of its error list.
    return [](RecordTable& table, const QString& interfaceFile, const QString& csvFile, bool append) {
        ImportCSV engine;
        CsvEngineResult result;
        result.added = engine.Import(table, interfaceFile, csvFile, append);
        result.refusedRows = engine.Errors().size();
        result.details = engine.DetailLines();
        result.skipped = engine.Skipped();
        return result;
    };
}

MovementCsvImport::MovementCsvImport(MovementCsvEngine engine)
    : m_engine(std::move(engine))
{
}

QString MovementCsvImport::interfaceFile()
{
    return SottocartellaProgramma(QStringLiteral("Interfacce")) + QStringLiteral("Movimenti.hdr");
}

MovementImportResult MovementCsvImport::run(RecordTable& table, const QString& csvFile, int year, bool append)
{
    CsvEngineResult engine;
    try {
        // An interface set through withInterface is used as given; an empty one falls back to
        // Movimenti.hdr of the application folder.
        engine = m_engine(table, m_interface.isEmpty() ? interfaceFile() : m_interface, csvFile, append);
    } catch (const std::exception& error) {
        throw CsvEngineError(error.what());
    }
    MovementImportResult result;
    result.read = engine.added;
    // kept starts equal to read, so a run that added 0 rows, or reports a negative count, keeps
    // that value and the year filter is never called.
    result.kept = engine.added;
    result.refusedRows = engine.refusedRows;
    result.details = std::move(engine.details);
    result.skipped = engine.skipped;
    if (result.read > 0)
        result.kept = FiltraAnno(table, year, result.read);
    return result;
}

QString noMovementText(const QString& csvFile, const MovementImportResult& result, int year)
{
    QString reason;
    // The reasons are tried in order (rows read but none kept, then refused rows, then skipped
    // rows, else an empty file), and only the first that applies is told.
    if (result.read > 0)
        reason = QStringLiteral("nessuno dei %1 movimenti letti dal file '%2' è dell'anno %3")
                     .arg(QString::number(result.read), csvFile, QString::number(year));
    else if (result.refusedRows > 0)
        reason = QStringLiteral("nessuna delle %1 righe del file '%2' è nel formato corretto")
                     .arg(QString::number(result.refusedRows), csvFile);
    else if (result.skipped > 0)
        reason = QStringLiteral("le %1 righe del file '%2' hanno l'importo vuoto o dell'altro segno")
                     .arg(QString::number(result.skipped), csvFile);
    else
        reason = QStringLiteral("il file '%1' non contiene movimenti").arg(csvFile);
    return QStringLiteral("Nessun movimento importato: ") + reason
        + QStringLiteral(". I movimenti esistenti non sono stati modificati.");
}

QString importDetailText(const QStringList& details)
{
    constexpr qsizetype kShown = 5;
    if (details.isEmpty())
        return {};
    QString text = QStringLiteral("\r\n\r\nRighe non importate o modificate:");
    // With 8 detail lines the first 5 are listed and the last line reads "... (altre 3)"; with 5
    // or fewer no such line is added.
    for (qsizetype i = 0; i < std::min(details.size(), kShown); ++i)
        text += QStringLiteral("\r\n") + details[i];
    if (details.size() > kShown)
        text += QStringLiteral("\r\n... (altre %1)").arg(details.size() - kShown);
    return text;
}

QString importSkippedText(int skipped)
{
    if (skipped <= 0)
        return {};
    return QStringLiteral("\r\n\r\nRighe saltate (importo vuoto o dell'altro segno): %1").arg(skipped);
}

}
