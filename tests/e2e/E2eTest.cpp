// The real program, started as a user would start it (under a virtual X display when xvfb-run is
// installed), picks up a movements file dropped into its watched folder.
#include "CopyTree.h"
#include "ToolCheck.h"
#include "storage/RecordTable.h"
#include "storage/TableFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

#include <sys/stat.h>

using namespace contivo;
using contivo::tests::copyTree;

namespace {

// Succeeds only when the file opens and every byte is written; an existing file is truncated.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// The parent process id of a process, or -1.
qint64 parentOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold spaces or ')', so the split starts after the last
    // ')' and its space; for "42 (a b) S 7 ..." the rest is "S 7 ...", and field 1 gives parent 7.
    const qsizetype close = line.lastIndexOf(')');
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : -1;
}

/// The descendant of root whose executable is the given file (the program under xvfb-run).
qint64 descendantRunning(qint64 root, const QString& executable)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        // Non-numeric entries are skipped, and so is any process whose exe link does not point at
        // the given canonical path.
        if (!ok || QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() != executable)
            continue;
        // The walk climbs through parents until it reaches pid 1 or a failed read (-1), returning
        // the first process whose ancestry includes root.
        for (qint64 p = parentOf(pid); p > 1; p = parentOf(p))
            if (p == root)
                return pid;
    }
    return -1;
}

template <typename Pred> bool waitUntil(Pred pred, const QProcess& running, int seconds)
{
    // Polls every 100 ms, up to ten times per second of the limit; once the process has ended, the
    // predicate is checked one last time with no further wait.
    for (int i = 0; i < seconds * 10; ++i) {
        if (pred())
            return true;
        if (running.state() == QProcess::NotRunning)
            return pred();
        QThread::msleep(100);
    }
    return pred();
}

}

TEST(EndToEnd, ADroppedMovementsFileIsImportedIntoItsCategoryAndRemoved)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The layout keeps the program and its folders under app/ and the user data under dati/, which
    // the ini file names as UserDir.
    const QString root = tmp.path() + QLatin1Char('/');
    const QString app = root + QStringLiteral("app/");
    const QString data = root + QStringLiteral("dati/");
    for (const char* sub : { "Langs", "Interfacce", "pics", "Config" })
        copyTree(QStringLiteral(CONTIVO_APPDIR "/") + QLatin1String(sub), app + QLatin1String(sub));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CONTIVO_APPDIR "/contivo"), app + QStringLiteral("contivo")));
    QDir().mkpath(app + QStringLiteral("Config/Stellaro"));
    ASSERT_TRUE(writeFile(
        app + QStringLiteral("Config/Stellaro/Contivo.ini"), "[Avvio]\r\nUserDir=" + data.toUtf8() + "\r\n"));
    // Private XDG folders keep the program away from the real user's settings and data; the
    // runtime folder is made owner-only, as the XDG rules require for it.
    for (const char* d : { "home", "config", "cache", "run" })
        QDir().mkpath(root + QLatin1String(d));
    QFile::setPermissions(
        root + QStringLiteral("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("home"));
    env.insert(QStringLiteral("XDG_DATA_DIRS"), root + QStringLiteral("home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("run"));
    env.insert(QStringLiteral("CONTIVO_DIALOGS"), QStringLiteral("auto"));

    QProcess program;
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    // Offscreen is the fall-back of a developer's machine; CI must run it on a real X server.
    if (xvfb.isEmpty() && contivo::tests::runningInCi())
        FAIL() << "Missing in CI (scripts/deps installs it): xvfb-run (package xvfb)";
    if (xvfb.isEmpty()) {
        std::cout << "[ NOTE     ] xvfb-run is not installed (scripts/deps installs it): running offscreen\n";
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProgram(app + QStringLiteral("contivo"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        program.setProgram(xvfb);
        // The -a option has xvfb-run choose a free display number, so parallel runs do not
        // collide.
        program.setArguments({ QStringLiteral("-a"), app + QStringLiteral("contivo") });
    }
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(root);
    // The usual mask, which would let folders come out 0755 and files 0644.
    program.setChildProcessModifier([] { ::umask(022); });
    program.start();
    ASSERT_TRUE(program.waitForStarted());

    // The main window is up once it watches its exchange folder and has listed its year.
    const QString exchange = data + QStringLiteral("Exchange/");
    const QString tables = data + QStringLiteral("Tabelle/");
    ASSERT_TRUE(waitUntil(
        [&] {
            return QFileInfo(exchange).isDir()
                && QDir(tables).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() >= 1;
        },
        program, 120))
        << program.readAllStandardError().toStdString();
    QThread::msleep(1500);

    // Written beside the folder and moved in, as a well-behaved producer does.
    const QString dropped = exchange + QStringLiteral("Movimenti_Casa_2024_ENTRATE.csv");
    const QByteArray csv = "\"Data\";\"Tipologia\";\"Commento\";\"Importo\"\r\n"
                           "\"05/03/2024\";\"Stipendio\";\"marzo\";\"1500,00\"\r\n"
                           "\"20/04/2024\";\"Regalo\";\"compleanno\";\"50,25\"\r\n";
    ASSERT_TRUE(writeFile(root + QStringLiteral("drop.csv"), csv));
    // Both paths are in the same temporary folder, so the rename makes the complete file appear in
    // the watched folder in one step and it is never read half-written.
    ASSERT_TRUE(QFile::rename(root + QStringLiteral("drop.csv"), dropped));

    const QString income = tables + QStringLiteral("2024/Casa.IN");
    // The dropped file disappearing is the sign that the import ended; only after that are the
    // category's two tables expected.
    EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(dropped); }, program, 120))
        << program.readAllStandardError().toStdString();
    ASSERT_TRUE(QFileInfo::exists(income));
    EXPECT_TRUE(QFileInfo::exists(tables + QStringLiteral("2024/Casa.OUT")));

    RecordTable table(QStringLiteral("Entrate"));
    TableFileFormat().Load(table, income);
    ASSERT_EQ(table.TotalRowCount(), 2);
    table.First();
    EXPECT_EQ(table.FieldByName(QStringLiteral("Commento")).AsString(), QStringLiteral("marzo"));
    // The amount "1500,00" is read with a comma as the decimal mark, and Mese comes from the month
    // of the date: 3 here, and 4 for the second row.
    EXPECT_DOUBLE_EQ(table.FieldByName(QStringLiteral("Movimento")).AsFloat(), 1500.0);
    EXPECT_EQ(table.FieldByName(QStringLiteral("Mese")).AsInteger(), 3);
    table.Next();
    EXPECT_EQ(table.FieldByName(QStringLiteral("Tipologia")).AsString(), QStringLiteral("Regalo"));
    EXPECT_DOUBLE_EQ(table.FieldByName(QStringLiteral("Movimento")).AsFloat(), 50.25);
    EXPECT_EQ(table.FieldByName(QStringLiteral("Mese")).AsInteger(), 4);

    // A termination request ends the program in order and with code 0.
    const qint64 pid = xvfb.isEmpty() ? program.processId()
                                      : descendantRunning(program.processId(),
                                          QFileInfo(app + QStringLiteral("contivo")).canonicalFilePath());
    ASSERT_GT(pid, 0);
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(120000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

    // Everything the program made in its data folder is its user's alone.
    QStringList open;
    int files = 0;
    QDirIterator it(data, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    // lstat does not follow links; every entry whose mode is not 0700 for a folder or 0600 for
    // anything else is recorded with its mode as four octal digits, and so is any entry lstat
    // cannot read.
    const auto check = [&open](const QString& path, bool folder) {
        struct stat st { };
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0
            || (st.st_mode & 07777) != (folder ? 0700u : 0600u))
            open << QStringLiteral("%1 %2").arg(path).arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    };
    // The data root is checked on its own because the iterator yields only the entries below it.
    check(data, true);
    while (it.hasNext()) {
        const QString path = it.next();
        files += it.fileInfo().isDir() ? 0 : 1;
        check(path, it.fileInfo().isDir());
    }
    // A lower bound on the count keeps an empty or wrong folder from passing the mode check with
    // nothing to check.
    EXPECT_GE(files, 4) << "Support.dat, the settings, Casa.IN and Casa.OUT at least";
    EXPECT_TRUE(open.isEmpty()) << open.join(QLatin1Char('\n')).toStdString();
}
