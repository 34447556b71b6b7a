// Tests that need a program the set-up installs (scripts/deps: nm, python3-xlrd, xvfb-run, ...).
// Outside CI a missing tool skips the test, so a developer without it still runs the rest; in CI
// (the environment variable CI is set) it fails the test, because there the set-up script must
// have installed it and a silent skip would hide that the check never ran.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace contivo::tests {

/// True when the tests run in continuous integration (CI set, whatever its value).
inline bool runningInCi()
{
    return qEnvironmentVariableIsSet("CI");
}

/// True when the program is found on PATH.
inline bool toolOnPath(const QString& program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

/// True when the program starts and exits with 0 (a probe such as `python3 -c "import xlrd"`).
inline bool toolRuns(const QString& program, const QStringList& arguments)
{
    QProcess probe;
    probe.start(program, arguments);
    return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit
        && probe.exitCode() == 0;
}

/// Runs a program to its end (it is killed after four minutes) and returns what it wrote on its
/// standard output, then its standard error. exitCode, when given, gets its exit status, or -1
/// when it crashed, was killed or never started.
inline QString toolOutput(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(240000))
        p.kill();
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit && p.error() != QProcess::FailedToStart
            ? p.exitCode()
            : -1;
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

}

/// Skips the current test when `available` is false, or fails it in CI. `what` names the missing
/// tool and the package that brings it. Use it in the test body (it returns from the function).
#define CONTIVO_REQUIRE_TOOL(available, what)                                                                \
    do {                                                                                                     \
        if (!(available)) {                                                                                  \
            if (::contivo::tests::runningInCi())                                                             \
                FAIL() << "Missing in CI (scripts/deps installs it): " << (what);                            \
            else                                                                                             \
                GTEST_SKIP() << "Missing, test skipped (scripts/deps installs it): " << (what);              \
        }                                                                                                    \
    } while (0)
