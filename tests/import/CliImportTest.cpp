// The import and CSV export commands of contivo-cli, run as a separate process.

#include "import/ImportTestSupport.h"
#include "storage/TableFile.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using namespace contivo;
using contivo::testing::CsvFixture;

namespace {
// code is the exit code; out and err are standard output and error decoded as UTF-8.
struct Result {
    int code;
    QString out;
    QString err;
};

// Starts the CLI with args and no standard input, then waits up to 60 s. The exit code is returned
// whatever the exit status.
Result runCli(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(CONTIVO_CLI), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return { p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
        QString::fromUtf8(p.readAllStandardError()) };
}

// Lists each record of the table file as "Commento/Mese" in file order, for example "Pane/3". This
// shows which rows were kept, in what order, and whether Mese was filled.
QStringList comments(const QString& tableFile)
{
    RecordTable t(QStringLiteral("T"));
    TableFileFormat().Load(t, tableFile);
    QStringList out;
    for (t.First(); !t.Eof(); t.Next())
        out << t.FieldByName("Commento").AsString() + "/"
                + QString::number(t.FieldByName("Mese").AsInteger());
    return out;
}
}

class CliImport : public CsvFixture { };

TEST_F(CliImport, ImportsAppendsFiltersTheYearAndExports)
{
    const QString hdr = QStringLiteral(CONTIVO_SOURCE_DIR "/resources/Interfacce/Movimenti.hdr");
    const QString csv = writeLines("m.csv",
        { R"("Data";"Tipo";"Commento";"Importo")", R"("15/03/2024";"Spesa";"Pane";"1.234,50")",
            R"("bad";"x";"y";"1")", R"("02/01/2023";"Vecchio";"z";"5")" });
    const QString table = path("Casa.OUT");

    // Records are numbered from 1 after the header, so the bad date is record 2. With --year 2024
    // the 2023 row is dropped silently and Mese is taken from the date (3). The error goes to
    // stdout with exit code 0.
    Result r = runCli({ "import", "--interface", hdr, "--csv", csv, "--year", "2024", table });
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "imported 1\nError in record 2: 'bad' is not a valid date\n");
    EXPECT_EQ(comments(table), QStringList { "Pane/3" });

    // Without --year, both valid rows are appended with Mese 0 after the existing Pane/3, and the
    // 2023 row is kept.
    r = runCli({ "import", "--interface", hdr, "--csv", csv, "--append", table });
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("imported 2\n"));
    EXPECT_EQ(comments(table), (QStringList { "Pane/3", "Pane/0", "z/0" }));

    // Without --append the file is replaced by the import alone.
    r = runCli({ "import", "--interface", hdr, "--csv", csv, table });
    EXPECT_EQ(comments(table), (QStringList { "Pane/0", "z/0" }));

    // The default CSV export quotes every field, separates fields with commas and ends lines with
    // CRLF. The amount "1.234,50" comes back as 1234,5, followed by two empty trailing fields.
    const QString out = path("out.csv");
    r = runCli({ "export", "--format", "csv", table, out });
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(readText(out),
        "\"15/03/2024\",\"Spesa\",\"Pane\",\"1234,5\",\"\",\"\"\r\n"
        "\"02/01/2023\",\"Vecchio\",\"z\",\"5\",\"\",\"\"\r\n");
    // An interface holding only Separator=; switches the export to unquoted, semicolon-separated
    // fields.
    const QString semi = writeLines("semi.hdr", { "Separator=;" });
    r = runCli({ "export", "--format", "csv", "--interface", semi, table, out });
    EXPECT_TRUE(readText(out).startsWith("15/03/2024;Spesa;Pane;1234,5;;\r\n"));
}

// Missing files give exit code 1, while usage errors (no --csv, a non-numeric --year) give 2.
// Every case must print to stderr.
TEST_F(CliImport, MissingFilesWriteNothing)
{
    const QString hdr = QStringLiteral(CONTIVO_SOURCE_DIR "/resources/Interfacce/Movimenti.hdr");
    const QString csv = writeLines("m.csv", { "h", R"("01/01/2024";"a";"b";"1")" });
    const QString table = path("x.OUT");
    struct Case {
        QStringList args;
        int code;
    };
    const Case cases[] = {
        { { "import", "--interface", path("none.hdr"), "--csv", csv, table }, 1 },
        { { "import", "--interface", hdr, "--csv", path("none.csv"), table }, 1 },
        { { "import", "--interface", hdr, table }, 2 },
        { { "import", "--interface", hdr, "--csv", csv, "--year", "x", table }, 2 },
        { { "export", "--format", "csv", path("none.OUT"), path("o.csv") }, 1 },
    };
    for (const Case& c : cases) {
        const Result r = runCli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_FALSE(r.err.isEmpty());
        // Both outputs are checked after every case, so any case that creates one of them is
        // caught.
        EXPECT_FALSE(QFileInfo::exists(table));
        EXPECT_FALSE(QFileInfo::exists(path("o.csv")));
    }
}

namespace {
// Reads a whole file. If it cannot be opened, the test fails and an empty array is returned.
QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}
}

TEST_F(CliImport, NothingImportedLeavesTheTableFileAsItWas)
{
    const QString hdr = QStringLiteral(CONTIVO_SOURCE_DIR "/resources/Interfacce/Movimenti.hdr");
    const QString table = path("Casa.OUT");
    const QString good = writeLines("good.csv", { "h", R"("15/03/2024";"Spesa";"Pane";"1,50")" });
    ASSERT_EQ(runCli({ "import", "--interface", hdr, "--csv", good, table }).code, 0);
    const QByteArray before = bytesOf(table);
    ASSERT_FALSE(before.isEmpty());

    const QString failing
        = writeLines("bad.csv", { "h", R"("bad";"x";"y";"1")", R"("01/01/2024";"x";"y";"z")" });
    const QString empty = writeBytes("empty.csv", "");
    const QString otherYear = writeLines("old.csv", { "h", R"("02/01/2023";"Vecchio";"z";"5")" });
    struct Case {
        QStringList args;
        QStringList errors; // each must be on stderr
    };
    // Only the listed messages are required, each by containment. The empty CSV and the 2023-only
    // CSV with --year 2024 print no record error but still import nothing.
    const Case cases[] = {
        { { "--csv", failing },
            { "Error in record 1: 'bad' is not a valid date",
                "Error in record 2: 'z' is not a valid number" } },
        { { "--csv", failing, "--append" }, { "Error in record 1: 'bad' is not a valid date" } },
        { { "--csv", empty }, {} },
        { { "--csv", otherYear, "--year", "2024" }, {} },
        { { "--csv", otherYear, "--append", "--year", "2024" }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r
            = runCli(QStringList { "import", "--interface", hdr } + c.args + QStringList { table });
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        for (const QString& error : c.errors)
            EXPECT_TRUE(r.err.contains(error + "\n")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("No row imported")) << r.err.toStdString();
        // With or without --append, a failed import must leave the existing table byte for byte as
        // it was.
        EXPECT_TRUE(bytesOf(table) == before);
    }
    // A table file that did not exist is not created either.
    EXPECT_EQ(runCli({ "import", "--interface", hdr, "--csv", failing, path("Nuova.OUT") }).code, 1);
    // Even with exit code 1, a table that did not exist must not be left behind as an empty file.
    EXPECT_FALSE(QFileInfo::exists(path("Nuova.OUT")));
}

TEST_F(CliImport, AppendWithAYearFiltersOnlyTheNewRows)
{
    const QString hdr = QStringLiteral(CONTIVO_SOURCE_DIR "/resources/Interfacce/Movimenti.hdr");
    const QString table = path("Casa.OUT");
    const QString first = writeLines(
        "first.csv", { "h", R"("02/01/2023";"Vecchio";"a";"5")", R"("15/03/2024";"Spesa";"b";"1")" });
    // Without --year, the 2023 row "a" is kept with Mese 0.
    ASSERT_EQ(runCli({ "import", "--interface", hdr, "--csv", first, table }).code, 0);

    const QString more = writeLines("more.csv",
        { "h", R"("03/01/2023";"Vecchio";"c";"5")", R"("16/04/2024";"Spesa";"d";"2")",
            R"("17/04/2024";"Spesa";"e";"3")" });
    const Result r
        = runCli({ "import", "--interface", hdr, "--csv", more, "--append", "--year", "2024", table });
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "imported 2\n");
    // The rows already in the file stay, whatever their year; the new ones are filtered.
    EXPECT_EQ(comments(table), (QStringList { "a/0", "b/0", "d/4", "e/4" }));
}

// A file and an interface without the sign keys give the very table file and output that the
// import gave before those keys existed (saved next to the fixture).
TEST_F(CliImport, FilesWithoutSignKeysImportAsBefore)
{
    // The stdout and stderr text, joined in that order, and the resulting table bytes are both
    // compared with files saved beside the fixture.
    const QString data = QStringLiteral(CONTIVO_IMPORT_DATA);
    const QString out = path("plain.tab");
    const Result r
        = runCli({ "import", "--interface", data + "/plain.hdr", "--csv", data + "/plain.csv", out });
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    QFile before(data + "/plain.before.out");
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_EQ(r.out + r.err, QString::fromUtf8(before.readAll()));
    QFile expected(data + "/plain.before.tab");
    QFile got(out);
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), expected.readAll());
}

// The suggestion printed by suggest-interface, saved as it is, imports the side asked for.
TEST_F(CliImport, SuggestedInterfaceImportsEachSide)
{
    // Debits and credits are in separate columns. Bonifico and Cedola fill only the credit column,
    // and Pos fills only the debit column.
    const QString csv = writeLines("conto.csv",
        { "Data;Descrizione;Addebiti;Accrediti", "01/04/2024;Bonifico;;250,00", "02/04/2024;Pos;18,90;",
            "03/04/2024;Cedola;;1.000,10" });
    const struct {
        const char* side;
        QStringList comments;
    } cases[] = { { "entrate", { "Bonifico/0", "Cedola/0" } }, { "uscite", { "Pos/0" } } };
    for (const auto& c : cases) {
        const Result s = runCli({ "suggest-interface", csv, "--side", c.side });
        ASSERT_EQ(s.code, 0) << s.err.toStdString();
        const QString hdr = writeBytes(QStringLiteral("%1.hdr").arg(c.side), s.out.toUtf8());
        const QString table = path(QStringLiteral("%1.tab").arg(c.side));
        const Result r = runCli({ "import", "--interface", hdr, "--csv", csv, table });
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_EQ(comments(table), c.comments) << c.side;
        // Rows of the other side are reported as skipped: 3 - 2 = 1 for entrate and 3 - 1 = 2 for
        // uscite.
        EXPECT_TRUE(r.out.contains(QStringLiteral("skipped %1").arg(3 - c.comments.size())))
            << r.out.toStdString();
    }
    // An unknown side and a missing CSV argument are usage errors (exit 2). An absent file is a
    // runtime error (exit 1) with a message on stderr.
    EXPECT_EQ(runCli({ "suggest-interface", csv, "--side", "tutte" }).code, 2);
    EXPECT_EQ(runCli({ "suggest-interface" }).code, 2);
    const Result missing = runCli({ "suggest-interface", path("nessuno.csv") });
    EXPECT_EQ(missing.code, 1);
    EXPECT_FALSE(missing.err.isEmpty());
}

TEST_F(CliImport, DryRunPrintsTheRowsAndTheErrorsAndChangesNothing)
{
    const QString hdr = QStringLiteral(CONTIVO_SOURCE_DIR "/resources/Interfacce/Movimenti.hdr");
    const QString table = path("Casa.OUT");
    // The table is first filled with one row so the dry runs can be checked for leaving it
    // unchanged.
    ASSERT_EQ(runCli({ "import", "--interface", hdr, "--csv",
                         writeLines("old.csv", { "h", R"("02/01/2024";"Vecchio";"a";"5")" }), table })
                  .code,
        0);
    const QByteArray before = bytesOf(table);
    const QString csv = writeLines("m.csv",
        { "h", R"("15/03/2024";"Spesa";"Pane";"1.234,50")", R"("bad";"x";"y";"1")",
            R"("02/01/2023";"Vecchio";"z";"5")", R"("16/03/2024";"Spesa";"Latte";"tre")" });

    struct Case {
        QStringList options;
        QStringList comments; // of the rows that would be imported
        QList<int> months;
    };
    // Without options the 2023 row "z" is kept with Mese 0. With --append and --year 2024 only
    // Pane remains, with Mese 3. Both cases report the same two errors.
    const Case cases[] = {
        { {}, { "Pane", "z" }, { 0, 0 } },
        { { "--append", "--year", "2024" }, { "Pane" }, { 3 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const Result r = runCli(QStringList { "import", "--dry-run", "--interface", hdr, "--csv", csv }
            + c.options + QStringList { table });
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        QJsonParseError error {};
        const QJsonObject out = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();
        const QJsonArray rows = out.value("rows").toArray();
        ASSERT_EQ(rows.size(), c.comments.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].toObject().value("Commento").toString(), c.comments[i]);
            EXPECT_EQ(rows[i].toObject().value("Mese").toInt(), c.months[i]);
        }
        // In the dry-run JSON, Data is an ISO date, Movimento is a number (1234.5 from
        // "1.234,50"), and Saldo is null.
        const QJsonObject first = rows[0].toObject();
        EXPECT_EQ(first.value("Data").toString(), "2024-03-15");
        EXPECT_EQ(first.value("Tipologia").toString(), "Spesa");
        EXPECT_EQ(first.value("Movimento").toDouble(), 1234.5);
        EXPECT_TRUE(first.value("Saldo").isNull());
        EXPECT_EQ(out.value("errors").toArray(),
            QJsonArray({ "Error in record 2: 'bad' is not a valid date",
                "Error in record 4: 'tre' is not a valid number" }));
        EXPECT_TRUE(bytesOf(table) == before) << "a dry run writes nothing";
    }

    // Nothing that would be imported: the errors all the same, exit 1, still nothing written.
    const QString failing = writeLines("bad.csv", { "h", R"("bad";"x";"y";"1")" });
    // When no row would be imported, the exit code is 1, rows is empty, the single error is still
    // listed, and the target file is not created.
    const Result r
        = runCli({ "import", "--dry-run", "--interface", hdr, "--csv", failing, path("Nuova.OUT") });
    EXPECT_EQ(r.code, 1);
    const QJsonObject out = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_TRUE(out.value("rows").toArray().isEmpty());
    EXPECT_EQ(out.value("errors").toArray().size(), 1);
    EXPECT_FALSE(r.err.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path("Nuova.OUT")));
}
