#include "diag/Log.h"

#include "base/Cp1252.h"
#include "base/SystemFormats.h"
#include "platform/Folders.h"
#include "support/Seams.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace contivo {
namespace {

[[noreturn]] void throwFileError(const char* what, const QString& path, int code)
{
    throw std::runtime_error(
        std::string(what) + " \"" + QFile::encodeName(path).toStdString() + "\". " + std::strerror(code));
}

}

QString LogTimestamp(const QDateTime& moment)
{
    return moment.date().toString(SystemFormats::shortDateFormat()) + QLatin1Char(' ')
        + moment.time().toString(SystemFormats::longTimeFormat());
}

TLog::TLog(const QString& folder)
{
    QString base = folder;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QDate today = Today();
    m_fileName
        = base + QStringLiteral("Log_%1_%2_%3.log").arg(today.year()).arg(today.month()).arg(today.day());
    ForceDirectories(base);
}

void TLog::Write(const QString& text)
{
    append(QStringList { text });
}

void TLog::WriteList(const QStringList& lines)
{
    append(lines);
}

void TLog::append(const QStringList& lines)
{
    const QString stamp = LogTimestamp(Now()) + QStringLiteral(": ");
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += cp1252::encode(QString(stamp + line)) + "\r\n";

    const QByteArray path = QFile::encodeName(m_fileName);
    const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throwFileError("Cannot open file", m_fileName, errno);
    // A log made by an older run with a wider mode is narrowed: it holds paths and error texts.
    struct stat info { };
    if (::fstat(fd, &info) == 0 && (info.st_mode & 077) != 0)
        ::fchmod(fd, 0600);
    // One write per call: with O_APPEND the kernel places the whole block at the end at once. A
    // short write (a full disk) continues with what is left.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written
            = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            ::close(fd);
            throwFileError("Cannot write file", m_fileName, code);
        }
        done += written;
    }
    if (::close(fd) != 0)
        throwFileError("Cannot write file", m_fileName, errno);
}

}
