/*
 * Processes the files dropped as Movimenti_* into the user's Exchange folder. droppedFiles lists
 * them. importFile checks that the file still exists, reads the category, year and side from its
 * name, asks confirm, then imports it through MovementImport. balloon turns the resulting outcome
 * into the title, text and error flag of a notice. After a refusal, or after an import attempt
 * that returns, the file is deleted, so it is not picked up again; a file that has already
 * vanished yields a Gone outcome and is left alone.
 */
#include "app/WatchedFolderImport.h"

#include "app/MovementImport.h"
#include "app/WatchedFileName.h"

#include "lang/Language.h"
#include "platform/Folders.h"
#include "support/MessageBoxes.h"

#include <QFile>
#include <QFileInfo>

namespace contivo {

namespace {

QString msg(const char* key, const QString& italian)
{
    return GetLanguageText(QLatin1String(key), italian);
}

}

WatchedFolderImport::WatchedFolderImport(TDC& dc, ledger::MovementCsvEngine engine)
    : m_dc(dc)
    , m_engine(std::move(engine))
{
}

QStringList WatchedFolderImport::droppedFiles()
{
    QStringList files;
    const QStringList entries = ElencaFile(
        SottocartellaUtente(QStringLiteral("Exchange")) + QStringLiteral("Movimenti_*"), false, true);
    // The pattern can also match folders; only regular files are returned.
    for (const QString& path : entries) {
        if (QFileInfo(path).isFile())
            files.append(path);
    }
    return files;
}

WatchedFileOutcome WatchedFolderImport::importFile(const QString& path, const Confirm& confirm)
{
    // A question for an earlier file keeps the event loop running: this one may be gone by now.
    if (!QFileInfo(path).isFile()) {
        WatchedFileOutcome gone;
        gone.kind = WatchedFileOutcome::Kind::Gone;
        gone.path = path;
        return gone;
    }
    const WatchedFileName name = WatchedFileName::parse(path);
    // The numeric year is needed only for the confirmation question; the import itself uses the
    // year text from the name.
    const int year = name.year();
    // An empty confirm imports without asking. A refusal deletes the file instead of leaving it in
    // the folder.
    if (confirm && !confirm(name.category, year)) {
        QFile::remove(path);
        WatchedFileOutcome outcome;
        outcome.kind = WatchedFileOutcome::Kind::Refused;
        outcome.path = path;
        outcome.category = name.category;
        outcome.yearText = name.yearText;
        outcome.side = name.side;
        return outcome;
    }
    return ImportaDaCartella(path, name.category, name.yearText, name.side);
}

WatchedFileOutcome WatchedFolderImport::ImportaDaCartella(
    const QString& path, const QString& category, const QString& yearText, const QString& side)
{
    WatchedFileOutcome outcome;
    outcome.path = path;
    outcome.category = category;
    outcome.yearText = yearText;
    outcome.side = side;
    // An empty suffix skips the import, so the outcome keeps its default count; the file is still
    // removed below.
    const QString suffix = sideSuffix(side);
    if (!suffix.isEmpty())
        outcome.count = ImportaMovimenti(path, category, yearText, suffix, &outcome.wroteFiles);
    // The dropped file is deleted whatever the import returned.
    QFile::remove(path);
    // Only a count above zero counts as Imported; a readable file that adds no rows is reported as
    // Failed.
    outcome.kind = outcome.count > 0 ? WatchedFileOutcome::Kind::Imported : WatchedFileOutcome::Kind::Failed;
    return outcome;
}

int WatchedFolderImport::ImportaMovimenti(const QString& path, const QString& category,
    const QString& yearText, const QString& suffix, bool* wroteFiles)
{
    MovementImport import(m_dc, m_engine);
    const int n = import.run(path, category, yearText, suffix);
    // wroteFiles may be null when the caller does not need to know whether files were written.
    if (wroteFiles)
        *wroteFiles = import.wroteFiles();
    return n;
}

WatchedFileBalloon WatchedFolderImport::balloon(const WatchedFileOutcome& outcome)
{
    switch (outcome.kind) {
    case WatchedFileOutcome::Kind::Gone:
        // A file that vanished before its turn gets an empty balloon.
        return {};
    case WatchedFileOutcome::Kind::Refused:
        return { msg("MsgInfo.Importazione.Titolo", QStringLiteral("Importazione movimenti")),
            FormatMessageArgs(
                msg("MsgInfo.ImportazioneRifiutata",
                    QStringLiteral("L'importazione dal file '{0}' è stata rifiutata dall'utente. "
                                   "Il file è stato rimosso.")),
                { outcome.path }),
            false };
    // Only the failure balloon sets the error flag; a refusal is reported as information.
    case WatchedFileOutcome::Kind::Failed:
        return { msg("MsgErr.Importazione.Titolo", QStringLiteral("Importazione movimenti fallita")),
            FormatMessageArgs(
                msg("MsgErr.Importazione",
                    QStringLiteral("Il tentativo di importazione dei movimenti nel file '{0}' è fallito. "
                                   "Il formato potrebbe essere errato. Il file è stato rimosso.")),
                { outcome.path }),
            true };
    case WatchedFileOutcome::Kind::Imported:
        break;
    }
    // {0} takes the count and {2} the category; {1} takes the side in lower case, so it reads as a
    // plain word in the middle of the sentence.
    return { msg("MsgInfo.Importazione.Titolo", QStringLiteral("Importazione movimenti")),
        FormatMessageArgs(msg("MsgInfo.Importazione",
                              QStringLiteral("Sono state importate {0} nuove {1} per la categoria {2}. "
                                             "Il file è stato rimosso.")),
            { QString::number(outcome.count), outcome.side.toLower(), outcome.category }),
        false };
}

}
