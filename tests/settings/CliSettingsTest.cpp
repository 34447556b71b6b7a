// contivo-cli settings over a data folder, with the shipped settings template.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Outcome of one contivo-cli run; code stays -1 when the process timed out or did not exit
// normally.
struct Result {
    int code = -1;
    QString out;
    QString err;
};

class CliSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_data = m_tmp.path() + "/dati";
        ASSERT_TRUE(QDir().mkpath(m_data));
    }
    // Turns args into "settings --data-dir <data folder> args...": the three prepends run in
    // reverse order, so "settings" ends up first.
    Result run(QStringList args)
    {
        args.prepend(m_data);
        args.prepend("--data-dir");
        args.prepend("settings");
        QProcess p;
        p.start(QStringLiteral(CONTIVO_APPDIR "/contivo-cli"), args);
        Result r;
        // A run longer than 120 s or a crash returns the default Result, so code -1 fails every
        // exit-code check.
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
            return r;
        r.code = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    QByteArray settingsBytes() const
    {
        QFile f(m_data + "/Config/Stellaro/Contivo.ini");
        // Empty when the settings file does not exist yet, which also makes any later byte
        // comparison meaningful.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir m_tmp;
    QString m_data;
};

}

TEST_F(CliSettings, GetPrintsTheTypedValueAndSetWritesItBack)
{
    struct Case {
        const char* section;
        const char* key;
        QString initial; // the template's default
        QString set;
    };
    // Each fixture has a fresh data folder, so every first get must print the template default,
    // not a value left by an earlier test.
    const Case cases[] = {
        { "OpzioniInternazionali", "Valuta", QString::fromUtf8("\u20AC."), "CHF" },
        { "Backup", "BackupAutomatico", "0", "14" },
        { "Backup", "UltimoBackup", "1899-12-30", "2024-06-15" },
        { "Interfaccia", "MostraHint", "true", "false" },
        { "Interfaccia", "Lingua", "Italiano", "English" },
    };
    for (const Case& c : cases) {
        const Result before = run({ "get", c.section, c.key });
        EXPECT_EQ(before.code, 0) << c.key << before.err.toStdString();
        EXPECT_EQ(before.out, c.initial + "\n") << c.key;
        const Result set = run({ "set", c.section, c.key, c.set });
        EXPECT_EQ(set.code, 0) << c.key << set.err.toStdString();
        // A get after the set prints the value in the same typed form that set accepted, e.g. the
        // date as 2024-06-15.
        EXPECT_EQ(run({ "get", c.section, c.key }).out, c.set + "\n") << c.key;
    }
    // the file's own forms: a whole day number, the boolean word
    EXPECT_TRUE(settingsBytes().contains("UltimoBackup=45458\r\n"));
    // get prints the lowercase word, but the file keeps the capitalised False; 2024-06-15 from the
    // date case is stored as day 45458, and lines end in CRLF.
    EXPECT_TRUE(settingsBytes().contains("MostraHint=False\r\n"));
}

TEST_F(CliSettings, RefusedValuesAndUnknownKeysExitOneAndLeaveTheFileAlone)
{
    // The first set creates the settings file, so the byte snapshot below has content to compare
    // against.
    ASSERT_EQ(run({ "set", "OpzioniInternazionali", "Valuta", "CHF" }).code, 0);
    const QByteArray before = settingsBytes();
    struct Case {
        QStringList args;
        const char* because;
    };
    // Each "because" text is a fragment that the refusal message on standard error must contain.
    const Case cases[] = {
        { { "set", "OpzioniInternazionali", "Valuta", "a\nb" }, "a capo" },
        { { "set", "OpzioniInternazionali", "Valuta", QString::fromUtf8("\u20BF") }, "Windows-1252" },
        { { "set", "OpzioniInternazionali", "Valuta", QString(3000, 'x') }, "2047" },
        { { "set", "Backup", "UltimoBackup", "15/06/2024" }, "AAAA-MM-GG" },
        { { "set", "Backup", "BackupAutomatico", "due" }, "numero intero" },
        { { "get", "Backup", "Inesistente" }, "non \u00E8 dichiarata" },
        { { "set", "Nessuna", "Valuta", "x" }, "non \u00E8 dichiarata" },
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        // The argument list is cut to 80 characters so the 3000-character value does not flood the
        // failure message.
        EXPECT_EQ(r.code, 1) << c.args.join(' ').left(80).toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.because))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        // A refused set must leave the file byte for byte as it was, not partly written.
        EXPECT_EQ(settingsBytes(), before);
    }
    // Malformed command lines exit 2 instead of 1: a get without a key, a set without a value, an
    // unknown command, and no command at all.
    for (const QStringList& args : { QStringList { "get", "Backup" }, QStringList { "set", "Backup", "X" },
             QStringList { "copy" }, QStringList {} })
        EXPECT_EQ(run(args).code, 2) << args.join(' ').toStdString();
}

TEST_F(CliSettings, BackupAndRestoreGiveTheValuesBack)
{
    ASSERT_EQ(run({ "set", "Backup", "UltimoBackup", "2024-06-15" }).code, 0);
    ASSERT_EQ(run({ "set", "OpzioniInternazionali", "Valuta", "CHF" }).code, 0);
    ASSERT_EQ(run({ "backup" }).code, 0);
    // The backup lands in Config/Settings.bkp, beside the Stellaro folder that holds the settings
    // file.
    EXPECT_TRUE(QFile::exists(m_data + "/Config/Settings.bkp"));
    ASSERT_EQ(run({ "set", "Backup", "UltimoBackup", "2025-01-01" }).code, 0);
    ASSERT_EQ(run({ "set", "OpzioniInternazionali", "Valuta", "USD" }).code, 0);
    // After restore both keys must read back with the values they had at backup time, not the
    // later 2025 and USD values.
    ASSERT_EQ(run({ "restore" }).code, 0);
    EXPECT_EQ(run({ "get", "Backup", "UltimoBackup" }).out, "2024-06-15\n");
    EXPECT_EQ(run({ "get", "OpzioniInternazionali", "Valuta" }).out, "CHF\n");
}
