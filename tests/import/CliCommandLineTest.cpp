// contivo-cli as a command-line program: help, version, usage errors, "-" for standard input and
// output, and the progress line that only a terminal sees.

#include "base/AtomicFile.h"
#include "import/ImportTestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

using namespace contivo;
using contivo::testing::CsvFixture;

namespace {

struct Result {
    int code = -1;
    QByteArray out;
    QString err;
};

Result run(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(QStringLiteral(CONTIVO_CLI), args);
    if (!p.waitForStarted())
        return {};
    p.write(input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    return { p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
        QString::fromUtf8(p.readAllStandardError()) };
}

const QString kHdr = QStringLiteral(CONTIVO_SOURCE_DIR "/resources/Interfacce/Movimenti.hdr");

}

class CliCommandLine : public CsvFixture {
protected:
    QString csv()
    {
        return writeLines("m.csv",
            { R"("Data";"Tipo";"Commento";"Importo")", R"("15/03/2024";"Spesa";"Pane";"2,50")",
                R"("16/03/2024";"Casa";"Luce";"61,20")" });
    }
};

TEST_F(CliCommandLine, HelpVersionAndUsageErrors)
{
    struct Case {
        QStringList args;
        int code;
        const char* out; // the start of standard output
        const char* err; // a part of standard error
    };
    const Case cases[] = {
        { { "--help" }, 0, "usage: contivo-cli COMMAND [ARGS]\n", "" },
        { { "-h" }, 0, "usage: contivo-cli COMMAND [ARGS]\n", "" },
        { { "--version" }, 0, "contivo-cli 2.3.3\n", "" },
        { { "dump", "--help" }, 0, "usage: contivo-cli dump FILE\n", "" },
        { {}, 2, "", "usage: contivo-cli COMMAND [ARGS]" },
        { { "nonsense" }, 2, "", "unknown command \"nonsense\"" },
        { { "dump" }, 2, "", "usage: contivo-cli dump FILE" },
        { { "dump", "--bogus", "x" }, 2, "", "usage: contivo-cli dump FILE" },
        { { "export", "--format", "pdf", "a", "b" }, 2, "", "usage: contivo-cli export" },
        // The table of an import is read and replaced in place: standard input cannot be it.
        { { "import", "--interface", kHdr, "--csv", "x.csv", "-" }, 2, "", "usage: contivo-cli import" },
    };
    for (const Case& c : cases) {
        const Result r = run(c.args);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(r.code, c.code) << what;
        EXPECT_TRUE(r.out.startsWith(c.out)) << what << ": " << r.out.toStdString();
        if (*c.out == 0) {
            EXPECT_TRUE(r.out.isEmpty()) << what << ": usage errors print nothing on standard output";
        }
        if (*c.err == 0) {
            EXPECT_TRUE(r.err.isEmpty()) << what << ": " << r.err.toStdString();
        } else {
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << what << ": " << r.err.toStdString();
        }
    }
    // The help lists every command.
    const QString help = QString::fromUtf8(run({ "--help" }).out);
    for (const char* command :
        { "encipher", "decipher", "dump", "write", "import", "export", "month", "situation", "backup" })
        EXPECT_TRUE(help.contains(QStringLiteral("  %1 ").arg(QString::fromUtf8(command)))) << command;
}

TEST_F(CliCommandLine, DashIsStandardInputAndOutput)
{
    const QString table = path("Casa.OUT");
    const QByteArray csvBytes = readWholeFile(csv());

    // CSV from standard input.
    Result r = run({ "import", "--interface", kHdr, "--csv", "-", table }, csvBytes);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "imported 2\n");
    EXPECT_TRUE(r.err.isEmpty()) << "no progress line when standard error is not a terminal";
    const QByteArray tableBytes = readWholeFile(table);

    // A table from standard input gives the same dump and exports as the file.
    const Result dumpFile = run({ "dump", table });
    ASSERT_EQ(dumpFile.code, 0);
    const Result dumpIn = run({ "dump", "-" }, tableBytes);
    EXPECT_EQ(dumpIn.code, 0) << dumpIn.err.toStdString();
    EXPECT_EQ(dumpIn.out, dumpFile.out);

    // write - puts the table file on standard output, byte for byte.
    const Result written = run({ "write", "-" }, dumpFile.out);
    EXPECT_EQ(written.code, 0) << written.err.toStdString();
    EXPECT_EQ(written.out, tableBytes);

    for (const char* format : { "csv", "html", "xls" }) {
        const QString out = path(QStringLiteral("Casa.%1").arg(QString::fromUtf8(format)));
        const Result toFile = run({ "export", "--format", format, table, out });
        ASSERT_EQ(toFile.code, 0) << format << toFile.err.toStdString();
        const Result toStdout = run({ "export", "--format", format, table, "-" });
        EXPECT_EQ(toStdout.code, 0) << format << toStdout.err.toStdString();
        if (QLatin1String(format) == QLatin1String("xls")) {
            // A workbook stream (its first record a BIFF5 beginning of file) of the same size.
            EXPECT_TRUE(toStdout.out.startsWith(QByteArray("\x09\x08", 2))) << format;
            EXPECT_EQ(toStdout.out.size(), readWholeFile(out).size()) << format;
        } else {
            EXPECT_EQ(toStdout.out, readWholeFile(out)) << format;
        }
        const Result fromStdin = run({ "export", "--format", format, "-", "-" }, tableBytes);
        EXPECT_EQ(fromStdin.code, 0) << format << fromStdin.err.toStdString();
        // Only the table's name (the file's, or "stdin") may appear in an HTML or XLS file.
        if (QLatin1String(format) == QLatin1String("csv")) {
            EXPECT_EQ(fromStdin.out, toStdout.out);
        } else {
            EXPECT_GT(fromStdin.out.size(), 100) << format;
        }
    }
    // A damaged table on standard input fails like a damaged file, and writes nothing.
    const Result damaged = run({ "export", "--format", "csv", "-", "-" }, tableBytes.left(20));
    EXPECT_EQ(damaged.code, 1);
    EXPECT_TRUE(damaged.out.isEmpty());
    EXPECT_FALSE(damaged.err.isEmpty());
}

TEST_F(CliCommandLine, ProgressLineOnlyOnATerminal)
{
    // script(1) gives the command a terminal; its output is what the terminal showed.
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        GTEST_SKIP() << "script(1) is missing";
    const QString table = path("Casa.OUT");
    const QString command = QStringLiteral("'%1' import --interface '%2' --csv '%3' '%4'")
                                .arg(QStringLiteral(CONTIVO_CLI), kHdr, csv(), table);
    QProcess p;
    p.start(script, { "-q", "-e", "-c", command, "/dev/null" });
    ASSERT_TRUE(p.waitForFinished(60000));
    const QByteArray shown = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << shown.toStdString();
    EXPECT_TRUE(shown.contains("\rimport: reading ")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("\rimport: 2 rows read, saving ")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("imported 2")) << shown.toStdString();
    EXPECT_TRUE(QFileInfo(table).isFile());
}
