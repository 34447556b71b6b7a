#pragma once

#include "arkivos/BackupArchive.h"

#include <QString>
#include <QStringList>

namespace arkivos {

/// The folders and names one program handed to the library (from _InitBackup to _DeinitBackup),
/// the paths added for the next backup, the remembered backup folder and the last error.
class BackupSession {
public:
    struct Setup {
        QString program;
        QString libsFolder;
        QString documentsFolder;
        QString dataFolder;
        QString productName;
        QString extension;
        QString masksText;
    };

    explicit BackupSession(const Setup& setup);

    /// Adds a path of the data folder to what the next backup takes ("./" is the whole folder).
    void addPath(const QString& path);
    /// Writes a backup of the added paths (of the whole data folder when none was added); the
    /// flag chooses deflate (true) or stored entries. On success the file's folder becomes the
    /// remembered backup folder.
    bool compress(const QString& file, bool deflate);
    /// Restores a backup into the data folder after verifying it; with keepSafetyCopy a backup of
    /// the whole data folder is made first (and the restore refused when it cannot be made).
    bool extract(const QString& file, bool keepSafetyCopy);
    /// Verifies the whole archive without touching the data folder.
    bool verify(const QString& file);

    /// The remembered backup folder (with a trailing '/'), or empty.
    QString backupFolder() const;
    void setBackupFolder(const QString& folder);
    /// Where the management window looks: the remembered folder, else the documents folder.
    QString listingFolder() const;

    /// The masks of backup files, read from the quoted masks text ("*.bkp").
    QStringList masks() const { return m_masks; }
    QString extension() const { return m_setup.extension; }
    QString dataFolder() const { return m_setup.dataFolder; }
    QString program() const { return m_setup.program; }
    /// A new backup file name for the listing folder: program_yyyy-MM-dd_HHmmss.ext.
    QString newBackupPath(const QString& folder, const QString& label = {}) const;

    QString lastError() const { return m_lastError; }
    /// The safety copy made by the last restore, or empty.
    QString lastSafetyCopy() const { return m_lastSafetyCopy; }
    /// The library's own settings file (the remembered backup folder).
    QString settingsFile() const;

    /// Splits a masks text: each mask in double quotes (a quote inside doubled) followed by a comma.
    static QStringList parseMasks(const QString& text);

private:
    BackupSource source() const;
    bool fail(const QString& reason);

    Setup m_setup;
    QStringList m_paths;
    QStringList m_masks;
    QString m_lastError;
    QString m_lastSafetyCopy;
};

}
