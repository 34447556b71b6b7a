#include "base/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace contivo {

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    // A file its owner made read-only stays as it is, for every user: the replacing rename would
    // not ask the file, and an administrator's access check always passes.
    const QFileInfo existing(path);
    if (existing.isFile() && !(existing.permissions() & QFileDevice::WriteOwner))
        throw std::runtime_error(
            QStringLiteral("Cannot write file \"%1\". The file is read-only.").arg(path).toStdString());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot create file \"%1\". %2").arg(path, file.errorString()).toStdString());
    // The temporary file starts with the umask's mode (or the replaced file's); narrow it before
    // the data goes in.
    if (!file.setPermissions(kPrivateFilePermissions)) {
        file.cancelWriting();
        throw std::runtime_error(
            QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()).toStdString());
    }
    // Every way the bytes may fail to reach the disk is checked before the rename: a short write,
    // the flush of what Qt buffered (for a small file, the only write: its failure on a full disk
    // would not stop the commit, which then renames an empty file over the old one), and the sync
    // (where a file system that allocates late reports a full disk; "not supported" is no error).
    const auto fail = [&](const QString& reason) {
        file.cancelWriting();
        throw std::runtime_error(
            QStringLiteral("Cannot write file \"%1\". %2").arg(path, reason).toStdString());
    };
    if (file.write(bytes) != bytes.size() || !file.flush())
        fail(file.errorString());
    if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!file.commit())
        throw std::runtime_error(
            QStringLiteral("Cannot write file \"%1\". %2").arg(path, file.errorString()).toStdString());
}

QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()).toStdString());
    return file.readAll();
}

}
