#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace arkivos {

/// One data file recorded in a backup: its path inside the data folder ('/' separated), its size
/// and its CRC-32.
struct ManifestEntry {
    QString path;
    qint64 size = 0;
    quint32 crc = 0;
};

/// What a backup says about itself, stored as the archive's first entry.
struct Manifest {
    QString program;
    QString version;
    QDateTime created;
    std::vector<ManifestEntry> files;
};

/// The outcome of an archive operation: ok, or the reason in Italian for the user.
struct Outcome {
    bool ok = false;
    QString error;

    static Outcome success() { return { true, {} }; }
    static Outcome failure(const QString& reason) { return { false, reason }; }
};

/// The archive entry that holds the manifest; a data file of that name is never taken.
QString manifestEntryName();

/// What a new backup takes from the data folder.
struct BackupSource {
    QString dataFolder;
    /// Relative paths inside the data folder; "." (or "./", ".\") is the whole folder.
    QStringList paths;
    /// Absolute folders and files left out (the backup folder when it lies inside the data
    /// folder, the archive being written).
    QStringList excluded;
    QString program;
    bool compress = true;
};

/// The data folder's own scratch and hand-over folders, never backed up nor restored: "Temp",
/// "Exchange" (a dropped file restored there would be imported a second time) and "Debug" (the
/// error reports).
bool isLeftOutTopFolder(const QString& name);

/// Writes a zip archive of the source's files plus the manifest. The archive is written under a
/// hidden temporary name in the target's folder, read back and checked, and only then renamed to
/// the target, so a failed backup never leaves a file that looks finished.
Outcome createBackup(const BackupSource& source, const QString& archivePath);

/// Reads only the manifest (for listings).
Outcome readManifest(const QString& archivePath, Manifest& manifest);

/// Checks the whole archive: a readable manifest, every entry a plain file with a safe relative
/// name, listed in the manifest, of the recorded size and CRC-32, and every recorded file present.
Outcome verifyBackup(const QString& archivePath, Manifest* manifest = nullptr);

/// Writes the archive's files back into the data folder. The archive is verified first and
/// nothing is touched when it fails; the files are then extracted into a staging folder inside the
/// data folder, checked again, and each renamed over its target (an atomic replacement per file).
/// Files of the data folder that the archive does not hold are left as they are.
Outcome restoreBackup(const QString& archivePath, const QString& dataFolder);

}

namespace arkivos {

/// One backup file of a folder as the management window lists it.
struct BackupListing {
    QString path;
    QString name;
    QDateTime created; ///< from the manifest; invalid when the manifest cannot be read
    qint64 size = 0;
    int files = -1; ///< -1 when the manifest cannot be read
};

/// The files of the folder that match one of the masks, newest first (by manifest date, then by
/// the file's time), with what their manifests say.
std::vector<BackupListing> listBackups(const QString& folder, const QStringList& masks);

}
