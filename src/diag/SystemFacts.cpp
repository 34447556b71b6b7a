/*
 * Reads the system facts that the error report prints: the distribution name from os-release, the
 * kernel from uname, and memory figures from /proc texts. readProcFile is the only reader, and it
 * turns any open failure into an empty text. PrettyNameOf and ProcValue then find nothing and fall
 * back, to "Linux" or to a figure left out. CurrentOperatingSystem works the facts out once for
 * the life of the process, while MemoryLine reads the files again on each call.
 */
#include "diag/SystemFacts.h"

#include <QFile>
#include <QList>
#include <QStringList>

#include <sys/utsname.h>

namespace contivo {
namespace {

QByteArray readProcFile(const char* path)
{
    // /proc files report a size of 0: read until the end.
    QFile file(QString::fromLatin1(path));
    // A missing or unreadable file gives an empty text rather than an error, so callers only need
    // to handle "nothing found".
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

OperatingSystem readOperatingSystem()
{
    OperatingSystem os;
    QByteArray release = readProcFile("/etc/os-release");
    // The /usr/lib copy is read only when /etc gave nothing, either because the file is missing or
    // because it is empty.
    if (release.isEmpty())
        release = readProcFile("/usr/lib/os-release");
    os.name = PrettyNameOf(release);
    utsname names {};
    // When uname fails, kernel stays empty and name is still filled in.
    if (uname(&names) == 0)
        os.kernel = QStringLiteral("%1 %2 %3")
                        .arg(QString::fromLocal8Bit(names.sysname), QString::fromLocal8Bit(names.release),
                            QString::fromLocal8Bit(names.machine));
    return os;
}

}

QString PrettyNameOf(const QByteArray& osRelease)
{
    for (const QByteArray& rawLine : osRelease.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (!line.startsWith("PRETTY_NAME="))
            continue;
        // sizeof on the literal counts its terminating zero, hence the minus one.
        QByteArray value = line.mid(int(sizeof("PRETTY_NAME=") - 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
            && value.back() == value.front()) {
            const char quote = value.front();
            value = value.mid(1, value.size() - 2);
            if (quote == '"') {
                // Only double-quoted values are unescaped: each backslash is dropped and the next
                // character is kept. So PRETTY_NAME="A \"b\"" gives A "b", while a single-quoted
                // value is only unwrapped.
                QByteArray plain;
                for (qsizetype i = 0; i < value.size(); ++i) {
                    if (value[i] == '\\' && i + 1 < value.size())
                        ++i;
                    plain += value[i];
                }
                value = plain;
            }
        }
        // An empty value such as PRETTY_NAME="" does not end the search, so a later matching line
        // may still supply the name.
        if (!value.isEmpty())
            return QString::fromUtf8(value);
    }
    return QStringLiteral("Linux");
}

const OperatingSystem& CurrentOperatingSystem()
{
    // A function-local static is built once, at the first call, and C++ makes that first
    // initialisation thread-safe.
    static const OperatingSystem os = readOperatingSystem();
    return os;
}

QString ProcValue(const QByteArray& text, const char* key)
{
    const QByteArray prefix = QByteArray(key) + ':';
    // Lines are not trimmed, so the key must start the line. With key MemTotal, the line
    // "MemTotal:       16318332 kB" gives "16318332 kB" after simplified().
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith(prefix))
            return QString::fromLatin1(line.mid(prefix.size()).simplified());
    return {};
}

QString MemoryLine()
{
    const QByteArray meminfo = readProcFile("/proc/meminfo");
    const QByteArray status = readProcFile("/proc/self/status");
    const struct {
        const QByteArray* text;
        const char* key;
        const char* label;
    } figures[] = {
        { &meminfo, "MemTotal", "totale" },
        { &meminfo, "MemAvailable", "disponibile" },
        { &status, "VmRSS", "processo residente" },
        { &status, "VmPeak", "processo picco virtuale" },
    };
    QStringList parts;
    for (const auto& figure : figures) {
        const QString value = ProcValue(*figure.text, figure.key);
        if (!value.isEmpty())
            parts << QString::fromLatin1(figure.label) + QLatin1Char(' ') + value;
    }
    // When no figure is found, the result is just "Memoria: ." with nothing between the words.
    return QStringLiteral("Memoria: ") + parts.join(QStringLiteral(", ")) + QLatin1Char('.');
}

}
