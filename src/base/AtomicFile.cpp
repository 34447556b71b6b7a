#include "base/AtomicFile.h"

#include <QFile>
#include <QSaveFile>
#include <stdexcept>

namespace contivo {

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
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
    if (file.write(bytes) != bytes.size() || !file.commit())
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
