/*
 * Keeps one program's backup setup and turns the archive functions into bool calls that leave the
 * reason for a failure in lastError. The constructor makes both folders end in '/' and parses the
 * masks once. The remembered backup folder lives only in the settings file. backupFolder rereads
 * it on every call, so source, listingFolder and extract see a newly chosen folder at once.
 * extract verifies the archive before it makes a safety copy or touches the data folder.
 */
#include "arkivos/BackupSession.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace arkivos {
namespace {

// Turns native separators into '/' and adds one trailing '/', so "C:\Dati" gives "C:/Dati/". An
// empty folder stays empty, so callers can still tell that none is set.
QString withSlash(const QString& folder)
{
    if (folder.isEmpty())
        return folder;
    QString f = QDir::fromNativeSeparators(folder);
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

const QString kFolderKey = QStringLiteral("CartellaBackup=");

}

BackupSession::BackupSession(const Setup& setup)
    : m_setup(setup)
{
    m_setup.dataFolder = withSlash(setup.dataFolder);
    m_setup.documentsFolder = withSlash(setup.documentsFolder);
    // The leading dot is removed (".bkp" becomes "bkp") because newBackupPath adds its own.
    if (m_setup.extension.startsWith(QLatin1Char('.')))
        m_setup.extension.remove(0, 1);
    m_masks = parseMasks(setup.masksText);
}

// Walks the text with one quoted flag. Outside quotes a comma ends a mask and other characters are
// kept, so bare masks work too. Inside quotes a comma is literal and a doubled quote adds one
// quote. The text "*.bkp","a""b" gives *.bkp and a"b. Masks are trimmed and blank ones are
// dropped.
QStringList BackupSession::parseMasks(const QString& text)
{
    QStringList masks;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    current += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            if (!current.trimmed().isEmpty())
                masks.append(current.trimmed());
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.trimmed().isEmpty())
        masks.append(current.trimmed());
    return masks;
}

void BackupSession::addPath(const QString& path)
{
    // Duplicates are caught only by exact text, so "." and "./" can both be added. Paths stay for
    // the whole session.
    if (!path.trimmed().isEmpty() && !m_paths.contains(path))
        m_paths.append(path);
}

bool BackupSession::fail(const QString& reason)
{
    m_lastError = reason;
    return false;
}

BackupSource BackupSession::source() const
{
    BackupSource s;
    s.dataFolder = m_setup.dataFolder;
    s.paths = m_paths.isEmpty() ? QStringList { QStringLiteral(".") } : m_paths;
    s.program = m_setup.program;
    // Backups kept inside the data folder are never backed up themselves.
    const QString folder = backupFolder();
    // The remembered folder, made absolute, is passed as excluded whenever one is set.
    if (!folder.isEmpty())
        s.excluded.append(QFileInfo(folder).absoluteFilePath());
    return s;
}

bool BackupSession::compress(const QString& file, bool deflate)
{
    m_lastError.clear();
    if (file.trimmed().isEmpty())
        return fail(QStringLiteral("Nessun file di backup indicato."));
    BackupSource s = source();
    s.compress = deflate;
    const Outcome outcome = createBackup(s, file);
    if (!outcome.ok)
        return fail(outcome.error);
    // Only a successful backup makes the archive's folder the remembered one.
    setBackupFolder(QFileInfo(file).absolutePath());
    return true;
}

bool BackupSession::verify(const QString& file)
{
    m_lastError.clear();
    const Outcome outcome = verifyBackup(file);
    return outcome.ok || fail(outcome.error);
}

bool BackupSession::extract(const QString& file, bool keepSafetyCopy)
{
    m_lastError.clear();
    m_lastSafetyCopy.clear();
    // Nothing is touched, not even by the safety copy, for an archive that would be refused.
    const Outcome verified = verifyBackup(file);
    if (!verified.ok)
        return fail(verified.error);
    if (keepSafetyCopy) {
        BackupSource whole = source();
        // The safety copy always covers the whole data folder, whatever paths were added.
        whole.paths = QStringList { QStringLiteral(".") };
        // Folders are tried in this order: the archive's own folder, the remembered folder, then
        // the documents folder. Empty or missing ones are skipped, and the first copy that
        // succeeds ends the loop. reason keeps the last failure.
        QStringList folders { QFileInfo(file).absolutePath(), backupFolder(), m_setup.documentsFolder };
        QString reason;
        for (const QString& folder : folders) {
            if (folder.isEmpty() || !QFileInfo(folder).isDir())
                continue;
            const QString copy = newBackupPath(folder, QStringLiteral("prima_del_ripristino"));
            const Outcome made = createBackup(whole, copy);
            if (made.ok) {
                m_lastSafetyCopy = copy;
                break;
            }
            reason = made.error;
        }
        // This is reached when no candidate folder existed (reason stays empty) or every attempt
        // failed, and the restore is then refused.
        if (m_lastSafetyCopy.isEmpty())
            return fail(QStringLiteral(
                "Impossibile creare la copia di sicurezza dei dati attuali, il ripristino non è "
                "stato eseguito. %1")
                            .arg(reason));
    }
    const Outcome restored = restoreBackup(file, m_setup.dataFolder);
    if (!restored.ok) {
        QString reason = restored.error;
        if (!m_lastSafetyCopy.isEmpty())
            reason += QStringLiteral(" I dati di prima sono nella copia di sicurezza \"%1\".")
                          .arg(m_lastSafetyCopy);
        return fail(reason);
    }
    return true;
}

QString BackupSession::settingsFile() const
{
    return m_setup.dataFolder + QStringLiteral("Config/Arkivos.ini");
}

QString BackupSession::backupFolder() const
{
    QFile f(settingsFile());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    // The first line that starts with the key wins, and other lines such as the section header are
    // ignored. Trimming also drops a '\r' left by CRLF line ends.
    for (const QString& line : lines) {
        const QString l = line.trimmed();
        if (l.startsWith(kFolderKey))
            return withSlash(l.mid(kFolderKey.size()));
    }
    return {};
}

void BackupSession::setBackupFolder(const QString& folder)
{
    // Both sides are normalized, so choosing the same folder again writes nothing.
    if (withSlash(folder) == backupFolder())
        return;
    QDir().mkpath(QFileInfo(settingsFile()).path());
    QSaveFile f(settingsFile());
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A failed write or flush (a full disk) keeps the old file: commit alone would rename a short
    // file over it.
    const QByteArray bytes
        = (QStringLiteral("[Arkivos]\n") + kFolderKey + withSlash(folder) + QLatin1Char('\n')).toUtf8();
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        f.cancelWriting();
        return;
    }
    f.commit();
}

QString BackupSession::listingFolder() const
{
    const QString folder = backupFolder();
    // Falls back to the documents folder when no folder is remembered or the remembered one is no
    // longer a directory.
    return folder.isEmpty() || !QFileInfo(folder).isDir() ? m_setup.documentsFolder : folder;
}

QString BackupSession::newBackupPath(const QString& folder, const QString& label) const
{
    QString base = withSlash(folder) + m_setup.program;
    if (!label.isEmpty())
        base += QLatin1Char('_') + label;
    base += QLatin1Char('_') + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    QString path = base + QLatin1Char('.') + m_setup.extension;
    // When that name exists, _2, _3 and so on are tried before the extension, so two backups made
    // in the same second get different names.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = base + QLatin1Char('_') + QString::number(n) + QLatin1Char('.') + m_setup.extension;
    return path;
}

}
