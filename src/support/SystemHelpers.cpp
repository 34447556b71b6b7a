/*
 * Opens files and runs commands the way a desktop shell does. PlanShellExecute turns a file into a
 * program and arguments. A bare name is looked up on the PATH, an executable file runs itself, and
 * any other file is matched by MIME type to a desktop entry. That entry comes from mimeapps.list
 * files and then mimeinfo.cache, and its Exec line gives the command. ShellExecuteProcess starts
 * the plan and ShellExecuteAndWait also waits for it to end. RunCommand starts a command line
 * detached through the ProcessStarter service. Failures are errno codes or kErrorNoAssociation,
 * shown in a warning box.
 */
#include "support/SystemHelpers.h"

#include "platform/SystemFolders.h"
#include "support/MessageBoxes.h"
#include "support/Seams.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include <cerrno>
#include <cstring>

namespace contivo {

QString SystemErrorMessage(int code)
{
    // This check must come first, because strerror only knows errno values.
    if (code == kErrorNoAssociation)
        return QStringLiteral("No application is associated with the specified file for this operation.");
    return QString::fromLocal8Bit(std::strerror(code));
}

void ShowSystemError(QWidget* owner, const QString& title, const QString& name, int code)
{
    ShowMessageBoxOwned(owner,
        QStringLiteral("Trying to open \"") + name + QStringLiteral("\"\r\n") + SystemErrorMessage(code),
        title, MB_OK | MB_ICONWARNING);
}

namespace {

// Splits a colon-separated list; an unset or empty variable uses the fallback, and empty parts are
// dropped, so "a::b" gives a and b.
QStringList envDirs(const char* variable, const QString& fallback)
{
    QString value = qEnvironmentVariable(variable);
    if (value.isEmpty())
        value = fallback;
    QStringList dirs;
    for (const QString& dir : value.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        dirs << dir;
    return dirs;
}

QString envDir(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? fallback : value;
}

/// The XDG data folders, the user's first.
QStringList dataDirs()
{
    // The user's folder comes first, so its entries win. With no variables set this gives
    // ~/.local/share, /usr/local/share, /usr/share.
    return QStringList { envDir("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share")) }
    + envDirs("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
}

/// The desktop-entry ids listed for the MIME type in the group of a mimeapps.list-style file.
QStringList listedApplications(const QString& path, const QString& group, const QString& mime)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // A header line switches groups; keys outside the requested group are ignored.
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq > 0 skips lines that start with '='. The first matching key returns, for example
        // "text/plain=a.desktop;b.desktop;" gives a.desktop and b.desktop.
        if (eq > 0 && line.left(eq).trimmed() == mime)
            return line.mid(eq + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return {};
}

QString desktopFilePath(const QString& id)
{
    for (const QString& dir : dataDirs()) {
        // The id is looked up directly under applications/ of each data folder, and the first
        // folder that has it wins.
        const QString path = dir + QStringLiteral("/applications/") + id;
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

/// The first existing desktop entry associated with the MIME type, by the XDG rules' order.
QString associatedDesktopFile(const QString& mime)
{
    QStringList lists;
    lists << envDir("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"))
            + QStringLiteral("/mimeapps.list");
    for (const QString& dir : envDirs("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")))
        lists << dir + QStringLiteral("/mimeapps.list");
    for (const QString& dir : dataDirs())
        lists << dir + QStringLiteral("/applications/mimeapps.list");
    // The group is the outer loop, so a Default Applications entry in any list beats every Added
    // Associations entry. Ids whose desktop file is missing are skipped in favour of the next one.
    for (const char* group : { "Default Applications", "Added Associations" })
        for (const QString& list : lists)
            for (const QString& id : listedApplications(list, QString::fromLatin1(group), mime))
                if (const QString path = desktopFilePath(id.trimmed()); !path.isEmpty())
                    return path;
    // The caches are read only when no mimeapps.list names an existing entry.
    for (const QString& dir : dataDirs())
        for (const QString& id : listedApplications(
                 dir + QStringLiteral("/applications/mimeinfo.cache"), QStringLiteral("MIME Cache"), mime))
            if (const QString path = desktopFilePath(id.trimmed()); !path.isEmpty())
                return path;
    return {};
}

/// The Exec line of a desktop entry, its field codes filled with the file.
QStringList execCommand(const QString& desktopPath, const QString& file)
{
    QFile entry(desktopPath);
    if (!entry.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&entry);
    bool inEntry = false;
    QString exec;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        // Only the first Exec in the [Desktop Entry] group counts. When there is none, exec stays
        // empty and the returned command is empty.
        if (inEntry && line.startsWith(QLatin1String("Exec="))) {
            exec = line.mid(5);
            break;
        }
    }
    QStringList command;
    bool fileGiven = false;
    // Codes are matched only as whole words. For example "editor %U" with /tmp/a.txt gives editor
    // and /tmp/a.txt, while %i, %c and %k are dropped.
    for (QString word : QProcess::splitCommand(exec)) {
        if (word == QLatin1String("%f") || word == QLatin1String("%F") || word == QLatin1String("%u")
            || word == QLatin1String("%U")) {
            command << file;
            fileGiven = true;
            continue;
        }
        if (word == QLatin1String("%i") || word == QLatin1String("%c") || word == QLatin1String("%k"))
            continue;
        command << word.replace(QLatin1String("%%"), QLatin1String("%"));
    }
    // With no file code, the file is appended at the end. An empty command is returned as it is,
    // so the caller moves on to the next MIME candidate.
    if (!command.isEmpty() && !fileGiven)
        command << file;
    return command;
}

}

LaunchPlan PlanShellExecute(const QString& file, const QString& parameters)
{
    LaunchPlan plan;
    const QFileInfo info(file);
    // For a path that does not exist, only a name without '/' is searched on the PATH; anything
    // else fails with ENOENT.
    if (!info.exists()) {
        // A bare program name is looked up on the PATH, as the shell would.
        const QString found
            = file.contains(QLatin1Char('/')) ? QString() : QStandardPaths::findExecutable(file);
        if (found.isEmpty()) {
            plan.error = ENOENT;
            return plan;
        }
        plan.program = found;
        plan.arguments = QProcess::splitCommand(parameters);
        return plan;
    }
    // Directories are not files, so they fall through to the MIME lookup.
    if (info.isFile() && info.isExecutable()) {
        plan.program = info.absoluteFilePath();
        plan.arguments = QProcess::splitCommand(parameters);
        return plan;
    }
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    // Candidates are tried in this order: the exact type, its aliases, then its ancestors. The
    // generic binary type is removed, so it never picks an application.
    QStringList candidates { type.name() };
    candidates << type.aliases() << type.allAncestors();
    candidates.removeAll(QStringLiteral("application/octet-stream"));
    for (const QString& mime : candidates) {
        const QString desktop = associatedDesktopFile(mime);
        if (desktop.isEmpty())
            continue;
        QStringList command = execCommand(desktop, info.absoluteFilePath());
        if (command.isEmpty())
            continue;
        plan.program = command.takeFirst();
        plan.arguments = command;
        return plan;
    }
    plan.error = kErrorNoAssociation;
    return plan;
}

std::unique_ptr<QProcess> ShellExecuteProcess(QWidget* owner, const QString& verb, const QString& file,
    const QString& parameters, const QString& folder, int showMode, const QString& errorTitle)
{
    Q_UNUSED(verb);
    Q_UNUSED(showMode);
    const LaunchPlan plan = PlanShellExecute(file, parameters);
    // A planning error is reported at once and no process is created.
    if (plan.error != 0) {
        ShowSystemError(owner, errorTitle, file, plan.error);
        return nullptr;
    }
    auto process = std::make_unique<QProcess>();
    process->setProgram(plan.program);
    process->setArguments(plan.arguments);
    if (!folder.isEmpty())
        process->setWorkingDirectory(folder);
    // The child's output goes to this program's channels, and its input is the null device, so it
    // never waits on stdin.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted()) {
        // The failure is classified afterwards: EACCES when the program file exists, ENOENT
        // otherwise.
        ShowSystemError(owner, errorTitle, file, QFileInfo(plan.program).exists() ? EACCES : ENOENT);
        return nullptr;
    }
    return process;
}

int ShellExecuteAndWait(QWidget* owner, const QString& verb, const QString& file, const QString& parameters,
    const QString& folder, int showMode, const QString& errorTitle)
{
    const std::unique_ptr<QProcess> process
        = ShellExecuteProcess(owner, verb, file, parameters, folder, showMode, errorTitle);
    if (!process)
        return -1;
    // -1 waits without a time limit. A crash returns -1, the same value as a failed start.
    process->waitForFinished(-1);
    return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
}

bool RunCommand(const QString& commandLine)
{
    QStringList words = QProcess::splitCommand(commandLine);
    int code = ENOENT;
    if (!words.isEmpty()) {
        const QString program = words.takeFirst();
        // A true result only means the program started; its later outcome is never seen.
        if (ProcessStarter::instance().startDetached(program, words))
            return true;
        // A path with '/' is checked for existence and a bare name is searched on the PATH. An
        // empty command line keeps ENOENT.
        const bool exists = program.contains(QLatin1Char('/'))
            ? QFileInfo::exists(program)
            : !QStandardPaths::findExecutable(program).isEmpty();
        code = exists ? EACCES : ENOENT;
    }
    ShowSystemError(
        QApplication::activeWindow(), QStringLiteral("Error executing command"), commandLine, code);
    return false;
}

StructSysPathInfo GetSpecialFolder(int id)
{
    StructSysPathInfo info;
    // The id asked for is echoed back with the resolved path.
    info.ItemId = id;
    info.Path = platform::specialFolderPath(id);
    return info;
}

}
