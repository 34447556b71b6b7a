// contivo-cli report, run as a separate process over category files written by the fixture.

#include "LedgerFixture.h"
#include "XlsReadBack.h"

#include <QProcess>

using namespace contivo;
using namespace contivo::ledger::testing;

namespace {

// Exit code and standard-error text of one run of the program.
struct Result {
    int code;
    QString err;
};

// Starts the command-line program whose path CONTIVO_CLI gives and waits up to 60 seconds. A
// timeout fails the check, but the exit code and error text are still returned to the caller.
Result runCli(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(CONTIVO_CLI), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return { p.exitCode(), QString::fromUtf8(p.readAllStandardError()) };
}

// The fixture's category Casa for 2024 has income of 1500 on 5 January and 10 on 1 February, and
// expenses of 40.5 on 5 January and 2000 on 8 January. Every expected figure below is derived from
// these four rows.
class ReportCli : public LedgerFixture {
protected:
    void SetUp() override
    {
        LedgerFixture::SetUp();
        // The outputs go into this temporary folder, so it must exist before any case runs.
        ASSERT_TRUE(m_out.isValid());
        scriviLato(2024, QStringLiteral("Casa"), QStringLiteral("IN"),
            { { QDate(2024, 1, 5), 1500, QStringLiteral("stipendio"), QStringLiteral("Casa"), {} },
                { QDate(2024, 2, 1), 10, QStringLiteral("febbraio"), {}, {} } });
        scriviLato(2024, QStringLiteral("Casa"), QStringLiteral("OUT"),
            { { QDate(2024, 1, 5), 40.5, QStringLiteral("spesa"), QStringLiteral("Cibo"), {} },
                { QDate(2024, 1, 8), 2000, QStringLiteral("affitto"), QStringLiteral("Casa"), {} } });
    }
    // The arguments every report needs, with the summary left to each test. The data folder is the
    // fixture's own.
    QStringList base(const QString& summary) const
    {
        return { "report", "--data-dir", m_dir.path(), "--year", "2024", "--category", "Casa", "--summary",
            summary };
    }
    QTemporaryDir m_out;
};

TEST_F(ReportCli, SummaryXlsWritesTheSummaryTableAsTheLedgerExportsIt)
{
    // The test is skipped when xlrd cannot be used to read the sheet back.
    CONTIVO_REQUIRE_TOOL(xlrdAvailable(), "python3-xlrd under /usr/bin/python3");
    // Each case gives the summary, its extra options, the expected data rows, the column checked
    // and its values. January's month summary lists 1500, -40.5 and -2000, with expenses negative,
    // and March has no rows. The situation at 7 January has one row, 1500 - 40.5 = 1459.5. Without
    // a date it continues to -540.5 after the rent and -530.5 after February's 10. The yearly
    // summary's column 2 shows each month's income: 1500 in January, 10 in February, 0 after.
    const struct {
        const char* summary;
        QStringList extra;
        int rows;
        int column;
        std::vector<double> values;
    } cases[] = {
        { "mese", { "--month", "1" }, 3, 3, { 1500, -40.5, -2000 } },
        { "mese", { "--month", "3" }, 0, 3, {} },
        { "situazione", { "--date", "2024-01-07" }, 1, 4, { 1459.5 } },
        { "situazione", {}, 3, 4, { 1459.5, -540.5, -530.5 } },
        { "tipologie", {}, 4, 3, { 10, 1500, -2000, -40.5 } },
        { "riepilogo", {}, 12, 2, { 1500, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
    };
    int n = 0;
    for (const auto& k : cases) {
        // Each case writes its own file (r1.xls, r2.xls and so on), so no case reads another's
        // output.
        const QString out = m_out.filePath(QStringLiteral("r%1.xls").arg(++n));
        const Result r = runCli(base(k.summary) + k.extra + QStringList { "--format", "summary-xls", out });
        ASSERT_EQ(r.code, 0) << k.summary << ": " << r.err.toStdString();
        const QJsonArray sheet = readXls(out);
        // The sheet holds one heading row before the data rows, so data row i is sheet row i + 1.
        ASSERT_EQ(sheet.size(), k.rows + 1) << k.summary;
        for (int i = 0; i < k.rows; ++i)
            EXPECT_DOUBLE_EQ(sheet[i + 1].toArray()[k.column].toDouble(), k.values[static_cast<size_t>(i)])
                << k.summary << " row " << i;
    }
    // The command only reads the category: the year folder holds its two files still.
    EXPECT_EQ(QDir(cartellaAnno(2024)).entryList(QDir::Files).size(), 2);
}

// Two work errors: a category with no files, then a damaged income file. Both must exit 1, and the
// second must leave no output file behind.
TEST_F(ReportCli, WorkErrorsExitOneWithTheReason)
{
    const QString out = m_out.filePath(QStringLiteral("x.xls"));
    const Result unknown = runCli({ "report", "--data-dir", m_dir.path(), "--year", "2024", "--category",
        "Auto", "--summary", "riepilogo", "--format", "summary-xls", out });
    EXPECT_EQ(unknown.code, 1);
    EXPECT_TRUE(unknown.err.contains("unknown category")) << unknown.err.toStdString();

    QFile damaged(file(2024, QStringLiteral("Casa"), QStringLiteral("IN")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Overwrites the income file with bytes that are not a table, so reading the category fails.
    damaged.write("not a table file");
    damaged.close();
    const Result bad = runCli(base("riepilogo") + QStringList { "--format", "summary-xls", out });
    EXPECT_EQ(bad.code, 1);
    EXPECT_FALSE(bad.err.trimmed().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(out)) << "nothing is written after an error";
}

// The engine's formats go through the report engine the command registers: the month's report
// as a standard PDF whose text can be searched, and as text.
TEST_F(ReportCli, EngineFormatsWriteTheMonthsReport)
{
    // Skipped when pdftotext is not on the PATH.
    CONTIVO_REQUIRE_TOOL(
        contivo::tests::toolOnPath(QStringLiteral("pdftotext")), "pdftotext (poppler-utils)");
    const QString pdf = m_out.filePath(QStringLiteral("m.pdf"));
    const Result r = runCli(base("mese") + QStringList { "--month", "1", "--format", "pdf", pdf });
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QProcess text;
    // With "-" as its output, pdftotext writes the text to standard output, which is read below.
    text.start(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") });
    ASSERT_TRUE(text.waitForFinished(60000));
    // The PDF keeps the font's ligatures ("aﬃtto"): compared in compatibility form, as viewers search.
    const QString words
        = QString::fromUtf8(text.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    for (const char* expected : { "Casa", "stipendio", "spesa", "affitto" })
        EXPECT_TRUE(words.contains(QLatin1String(expected))) << expected << " missing in:\n"
                                                             << words.toStdString();
    // February's movement must be absent, since only month 1 was asked for.
    EXPECT_FALSE(words.contains(QLatin1String("febbraio"))) << "only January is printed";

    const QString txt = m_out.filePath(QStringLiteral("m.txt"));
    const Result t = runCli(base("mese") + QStringList { "--month", "1", "--format", "txt", txt });
    ASSERT_EQ(t.code, 0) << t.err.toStdString();
    QFile file(txt);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("affitto"));

    // The layout formats: the page's texts in positioned frames (RTF) or blocks (HTML).
    const struct {
        const char* format;
        const char* name;
        const char* marker;
    } layouts[] = { { "rtf-layout", "m.rtf", "\\pvpg\\phpg\\posx" },
        { "html-layout", "m.html", "<div class=\"page\"" } };
    // Each layout format must carry its marker and January's rent, but not February's movement.
    for (const auto& k : layouts) {
        const QString out = m_out.filePath(QString::fromLatin1(k.name));
        const Result l = runCli(base("mese") + QStringList { "--month", "1", "--format", k.format, out });
        ASSERT_EQ(l.code, 0) << k.format << ": " << l.err.toStdString();
        QFile written(out);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << k.format;
        const QByteArray bytes = written.readAll();
        EXPECT_TRUE(bytes.contains(k.marker)) << k.format;
        EXPECT_TRUE(bytes.contains("affitto")) << k.format;
        EXPECT_FALSE(bytes.contains("febbraio")) << k.format;
    }
}

// The page exporter's formats: OUT is the chosen file; the page files take their five-digit
// numbers after its name without the extension, the PDF of page pictures its name in capitals.
// An unwritable place exits 1 with the exporter's message.
TEST_F(ReportCli, PagePictureFormatsNameTheirFilesAfterOut)
{
    // Each case gives the format, the OUT argument, the file actually written and the bytes it
    // must start with. With OUT m.bmp the page file is m00001.BMP. With OUT j, which has no
    // extension, it is j00001.JPG.
    const struct {
        const char* format;
        const char* out;
        const char* written;
        const char* magic;
    } cases[] = {
        { "pdf-image", "m.pdf", "m.PDF", "%PDF-1.4" },
        { "bmp", "m.bmp", "m00001.BMP", "BM" },
        { "jpg", "j", "j00001.JPG", "\xFF\xD8\xFF" },
        { "emf", "m.emf", "m00001.EMF", "\x01\x00\x00\x00" },
        { "wmf", "m.wmf", "m00001.WMF", "\xD7\xCD\xC6\x9A" },
    };
    QStringList expected;
    for (const auto& c : cases) {
        const Result r = runCli(base("mese")
            + QStringList {
                "--month", "1", "--format", c.format, m_out.filePath(QString::fromLatin1(c.out)) });
        ASSERT_EQ(r.code, 0) << c.format << ": " << r.err.toStdString();
        QFile file(m_out.filePath(QString::fromLatin1(c.written)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.written;
        EXPECT_TRUE(file.readAll().startsWith(c.magic)) << c.written;
        expected << QString::fromLatin1(c.written);
    }
    // The folder must hold exactly the written files, so no format also writes a file under the
    // OUT name itself.
    expected.sort();
    EXPECT_EQ(QDir(m_out.path()).entryList(QDir::Files, QDir::Name), expected);

    // m.PDF is the file the first case wrote, so no folder of that name can be made and the export
    // under it fails.
    const Result bad = runCli(base("mese")
        + QStringList { "--month", "1", "--format", "bmp", m_out.filePath(QStringLiteral("m.PDF/x.bmp")) });
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("Errore nell'esportazione della stampa")))
        << bad.err.toStdString();
}

// Each case is a usage error: a missing or extra output, or a bad summary, month, date, format,
// option or year. Every case must exit 2 and print the report command's usage.
TEST_F(ReportCli, UsageErrorsExitTwoWithTheCommandsUsage)
{
    const QString out = m_out.filePath(QStringLiteral("u.xls"));
    const QStringList xls { "--format", "summary-xls", out };
    const struct {
        const char* what;
        QStringList args;
    } cases[] = {
        { "no output", base("riepilogo") + QStringList { "--format", "summary-xls" } },
        { "two outputs", base("riepilogo") + xls + QStringList { "other.xls" } },
        { "unknown summary", base("annuale") + xls },
        { "no summary",
            QStringList { "report", "--data-dir", m_dir.path(), "--year", "2024", "--category", "Casa" }
                + xls },
        { "month summary without month", base("mese") + xls },
        { "month 13", base("mese") + QStringList { "--month", "13" } + xls },
        { "date of another year", base("situazione") + QStringList { "--date", "2023-12-31" } + xls },
        { "date in another form", base("situazione") + QStringList { "--date", "31/12/2024" } + xls },
        { "unknown format", base("riepilogo") + QStringList { "--format", "docx", out } },
        { "unknown option", base("riepilogo") + QStringList { "--colour", "red" } + xls },
        { "bad year",
            QStringList { "report", "--data-dir", m_dir.path(), "--year", "duemila", "--category", "Casa",
                "--summary", "riepilogo" }
                + xls },
    };
    for (const auto& k : cases) {
        const Result r = runCli(k.args);
        EXPECT_EQ(r.code, 2) << k.what;
        EXPECT_TRUE(r.err.contains("usage: contivo-cli report")) << k.what << ": " << r.err.toStdString();
    }
    // No usage error may create the output file.
    EXPECT_FALSE(QFileInfo::exists(out));
    // The command list names the command with its options.
    const Result all = runCli({});
    EXPECT_EQ(all.code, 2);
    EXPECT_TRUE(all.err.contains("report --data-dir DIR --year Y --category NAME --summary "
                                 "mese|situazione|tipologie|riepilogo"))
        << all.err.toStdString();
}

}
