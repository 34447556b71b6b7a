#pragma once

#include "ledger/MovementCsvImport.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace contivo {

class TDC;

/// What became of one file dropped into the watched folder.
struct WatchedFileOutcome {
    enum class Kind {
        Gone, ///< the file went away before its turn came: nothing to report
        Refused, ///< the user said no to importing into the category on screen
        Failed, ///< no movement came in (an unknown side word, a file the engine read nothing from)
        Imported, ///< movements came in
    };
    Kind kind = Kind::Failed;
    QString path;
    QString category; ///< as the file name writes it
    QString yearText; ///< as the file name writes it
    QString side; ///< the side word as the file name writes it
    int count = 0; ///< the movements imported
    bool wroteFiles = false; ///< the category's files were written (the year's list changes)

    int year() const { return yearText.toInt(); }
};

/// The balloon that reports an outcome.
struct WatchedFileBalloon {
    QString title;
    QString text;
    bool error = false;
};

/// The import of the files dropped into the watched folder "Exchange", without any window: the
/// target from the file's name, the question for the category on screen (asked through the
/// caller), the import into the category's files, the removal of the file and the balloon that
/// reports the outcome. The window that runs it shows the question and the balloon, rebuilds its
/// list and reloads an open ledger.
class WatchedFolderImport {
public:
    /// Asks whether the import into a category of a year may go on.
    using Confirm = std::function<bool(const QString& category, int year)>;

    explicit WatchedFolderImport(
        TDC& dc, ledger::MovementCsvEngine engine = ledger::defaultMovementCsvEngine());

    /// The files of the watched folder whose names start with "Movimenti_", in the order the file
    /// system lists them.
    static QStringList droppedFiles();

    /// Handles one dropped file (a file no longer there is Gone): splits its name, asks confirm(category,
    /// year), then imports it (ImportaDaCartella) or, refused, removes it. A year part that is not a number
    /// and the errors of the import are raised to the caller, and the file then stays where it is.
    WatchedFileOutcome importFile(const QString& path, const Confirm& confirm);

    /// Imports the file into the side the side word names and removes the file; an unknown side
    /// word imports nothing. Errors of the import are raised and leave the file in place.
    WatchedFileOutcome ImportaDaCartella(
        const QString& path, const QString& category, const QString& yearText, const QString& side);

    /// Imports the file into the side file of suffix "IN" or "OUT"; the number of movements
    /// imported, 0 or less when none. wroteFiles tells whether the category's files were written.
    int ImportaMovimenti(const QString& path, const QString& category, const QString& yearText,
        const QString& suffix, bool* wroteFiles = nullptr);

    /// The balloon of an outcome (texts of the language in use, Italian by default).
    static WatchedFileBalloon balloon(const WatchedFileOutcome& outcome);

private:
    TDC& m_dc;
    ledger::MovementCsvEngine m_engine;
};

}
