// The names a shared library exports, read with nm, for the tests that check a library's
// interface is exactly its C functions.
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace contivo::tests {

/// The defined dynamic symbols of the library (nm -D --defined-only); a failure of nm is a test
/// failure and gives an empty set.
inline std::set<std::string> exportedSymbols(const QString& library)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), { QStringLiteral("-D"), QStringLiteral("--defined-only"), library });
    std::set<std::string> names;
    if (!nm.waitForFinished(30000) || nm.exitCode() != 0) {
        ADD_FAILURE() << "nm failed: " << nm.readAllStandardError().toStdString();
        return names;
    }
    for (const QByteArray& line : nm.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() == 3)
            names.insert(parts[2].toStdString());
    }
    return names;
}

}
