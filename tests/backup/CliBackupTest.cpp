#include "BackupFixture.h"

#include <QProcess>

using namespace contivo::testing;

namespace {

struct CliRun {
    int code = -1;
    QString err;
};

// Waits up to 120 seconds. On a timeout, code stays -1 and err stays empty; a crash also gives -1,
// so only a normal exit reports the program's own code.
CliRun cli(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(CONTIVO_APPDIR "/contivo-cli"), args);
    CliRun r;
    if (!p.waitForFinished(120000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

}

using CliBackup = BackupFixture;

TEST_F(CliBackup, CreateVerifyRestore)
{
    const QString file = path("cron.bkp");
    CliRun r = cli({ "backup", "--data-dir", data(), "create", file });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The scheduled backup counts for the reminder.
    EXPECT_GT(lastBackupDay(), 40000);
    r = cli({ "backup", "--data-dir", data(), "verify", file });
    EXPECT_EQ(r.code, 0) << r.err.toStdString();

    const auto before = filesUnder(data() + "Tabelle");
    QFile::remove(data() + "Tabelle/2025/Banca.IN");
    r = cli({ "backup", "--data-dir", data(), "restore", file });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(filesUnder(data() + "Tabelle"), before);
}

TEST_F(CliBackup, FailuresExitOneWithTheReasonAndChangeNothing)
{
    const QString file = path("cron.bkp");
    ASSERT_EQ(cli({ "backup", "--data-dir", data(), "create", file }).code, 0);
    QByteArray damaged = readBytes(file);
    // XOR with 0x10 flips one bit of the middle byte, so the archive keeps its size but its
    // content no longer matches.
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x10);
    writeBytes(path("damaged.bkp"), damaged);
    // The data is changed after the backup was made, so a restore that went ahead would revert
    // this file and the snapshot comparison would catch it.
    writeBytes(data() + "Tabelle/Tipologie.DAT", "newer");
    const auto before = filesUnder(data());

    struct Case {
        const char* what;
        QStringList args;
        int code;
    };
    // Exit code 1 covers actions that were understood but failed; 2 covers an unknown action or a
    // missing file argument. Every case must also write a reason to standard error.
    const Case cases[] = {
        { "damaged archive", { "restore", path("damaged.bkp") }, 1 },
        { "damaged archive verified", { "verify", path("damaged.bkp") }, 1 },
        { "unwritable place", { "create", path("no/such/folder.bkp") }, 1 },
        { "unknown action", { "copy", file }, 2 },
        { "missing file", { "create" }, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CliRun r = cli(QStringList { "backup", "--data-dir", data() } << c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_FALSE(r.err.trimmed().isEmpty());
        // The snapshot is of the whole data folder, so any file written, such as a safety copy or
        // a settings change, would also count.
        EXPECT_EQ(filesUnder(data()), before);
    }
}
