#pragma once

#include <QByteArray>
#include <QString>

namespace contivo {

/// The operating system as the report names it: the distribution's PRETTY_NAME and the kernel
/// ("Debian GNU/Linux 12 (bookworm)", "Linux 6.1.0-18-amd64 x86_64"). Read once, at the first
/// call (the program makes it at start-up).
struct OperatingSystem {
    QString name;
    QString kernel;
};
const OperatingSystem& CurrentOperatingSystem();

/// PRETTY_NAME of an os-release text (quotes and escapes of the shell syntax removed); "Linux"
/// when the text has none.
QString PrettyNameOf(const QByteArray& osRelease);

/// One line of memory figures: the machine's total and available memory (/proc/meminfo) and the
/// process's resident and peak virtual size (/proc/self/status), in kB. Figures the system does
/// not give are left out.
QString MemoryLine();

/// The value of a "Key:   value unit" line of a /proc text, or an empty text.
QString ProcValue(const QByteArray& text, const char* key);

}
