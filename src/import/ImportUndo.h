#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace contivo {

/// What an import brought in and where: kept with the copies of the files it changed, and shown
/// in the question that offers to undo it.
struct ImportUndoTarget {
    QString sourceFile; ///< the file imported (full path)
    QString category; ///< the category; for a table import, the name of the table
    QString yearText; ///< the year folder's name; empty for a table outside the year folders
    QString side; ///< "Entrate" or "Uscite"; empty for a table import
    int rows = 0; ///< the rows the import brought in
};

/// The record of the last import: when it ran, what it brought in and, for every file it changed,
/// the copies taken before and after it.
struct ImportUndoRecord {
    struct File {
        QString path; ///< the file the import changed (absolute)
        bool existedBefore = false; ///< false: the import created it, an undo removes it
        QString beforeCopy; ///< the copy's name in the record's folder (empty when it did not exist)
        QByteArray beforeHash; ///< SHA-256 of the content before the import
        bool existsAfter = false;
        QString afterCopy; ///< the copy of what the import left (empty when it removed the file)
        QByteArray afterHash;
    };
    QDateTime when;
    ImportUndoTarget target;
    QString folder; ///< the folder holding the copies (absolute, ends with '/')
    QList<File> files;
};

/// The undo of the last import. Before an import changes any file (a category's side files, the
/// movement types table), the files it will change are copied into Temp/Annulla/ of the user
/// data folder; once it has written them, the new contents are copied too and a small record
/// (Temp/Annulla/last-import.json) says when, what file, into which category, year and side and
/// how many rows. Only the last import is kept: recording one removes the copies of the one
/// before. Undoing puts every file back as it was, each replaced atomically, and removes the
/// record. Every file the store writes goes through an atomic replace.
///
/// Usage by an import:
///
///     ImportUndo::Snapshot undo = ImportUndo().begin(target, { sideFile, twinFile });
///     ... write the files ...
///     undo.finish();
///
/// An import that ends without calling finish() (an error after a write) is recorded all the
/// same when it changed a file, so what it left can still be undone.
class ImportUndo {
public:
    /// The store of a data folder (the user data folder when empty).
    explicit ImportUndo(const QString& dataFolder = {});

    /// Temp/Annulla/ of the data folder (ends with '/').
    QString folder() const { return m_folder; }
    QString dataFolder() const { return m_dataFolder; }

    /// The copies of one import in progress.
    class Snapshot {
    public:
        Snapshot(Snapshot&& other) noexcept;
        Snapshot& operator=(Snapshot&&) = delete;
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;
        /// Runs finish() when it was not called, keeping quiet about its errors.
        ~Snapshot();

        /// The rows the import brought in, when they are known only after begin().
        void setRows(int rows) { m_record.target.rows = rows; }

        /// Records the import as the last one when it changed any of its files: copies what the
        /// files hold now, writes the record and removes the copies of the import before. An
        /// import that changed nothing leaves the earlier record as it was and its own copies are
        /// removed. Returns true when the import was recorded. Throws when the record cannot be
        /// written (the files the import wrote stay as they are).
        bool finish();

    private:
        friend class ImportUndo;
        Snapshot(const ImportUndo& store, ImportUndoRecord record);
        void dropCopies();

        QString m_dataFolder;
        QString m_folder;
        ImportUndoRecord m_record;
        bool m_done = false;
    };

    /// Copies the files an import is about to change (those that exist; a missing one is noted as
    /// created by the import) into a new folder of the store. Every file must lie inside the data
    /// folder. Throws std::runtime_error when a copy cannot be made: the import must not go on.
    Snapshot begin(const ImportUndoTarget& target, const QStringList& files) const;

    /// True when a record exists (the menu item is enabled).
    bool canUndo() const;
    /// The last import's record; nothing when none is kept. A record that cannot be read raises
    /// std::runtime_error with the reason.
    std::optional<ImportUndoRecord> last() const;

    /// The rows of the files that differ from what the import left in them: changes made after
    /// the import (by hand in the ledger, by another program) that an undo would lose. It is the
    /// least number of rows added, removed or edited that turns one content into the other; the
    /// derived fields Mese and Saldo are not compared. A file that cannot be read counts all
    /// its rows.
    int rowsChangedSince(const ImportUndoRecord& record) const;

    /// Puts every file of the record back as it was before the import (a file the import created
    /// is removed), each replaced atomically, then removes the record and its copies. Every copy is
    /// read and checked against its hash first: a missing or damaged copy raises
    /// std::runtime_error and nothing is changed.
    void undo(const ImportUndoRecord& record) const;

    /// Removes the record and every copy.
    void clear() const;

    /// The line that names the import: "Importazione del <data ora> di <file>: <n> movimenti in
    /// <categoria> <anno> <lato>" (the language file may replace it).
    static QString describe(const ImportUndoRecord& record);

    /// What runs whenever a record is written or removed in this process (the main window keeps
    /// its menu item's state with it). Returns the callback it replaces.
    static std::function<void()> setChangedCallback(std::function<void()> callback);

    /// The record's file name inside folder().
    static QString recordFileName() { return QStringLiteral("last-import.json"); }

private:
    QString m_dataFolder;
    QString m_folder;
};

/// For the import of the movement types table (Tabelle/Tipologie.DAT of the user data folder):
/// copies the table file before the import writes it; call finish() on the result once the table
/// has been saved. csvFile is the file imported, rows the rows it brought in.
ImportUndo::Snapshot beginTypesTableImport(const QString& csvFile, int rows);

}
