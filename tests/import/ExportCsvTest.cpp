/*
 * Tests of the CSV export against a small table of types. Each test writes a table through
 * ImportCSV::Export or ExportCsv and compares the bytes or text that come back. Other tests check
 * the error-detail window that ImportCSV::ShowErrorDetail opens, using scripted dialogs and a
 * scripted modal runner in place of real windows. The last test exports rows that stress the
 * enclosing, imports them again with the same interface file and compares every mapped field. The
 * fixture refills the type table before each test, and each test inspects the files it leaves in
 * the fixture's folder.
 */
#include "base/DateTime.h"
#include "import/ImportCSV.h"
#include "import/ImportTestSupport.h"
#include "import/TFormDettaglioErroriCsv.h"
#include "support/TestSeams.h"

#include <QFileInfo>

using namespace contivo;
using contivo::testing::CsvFixture;
using contivo::testing::ScriptedDialogProvider;
using contivo::testing::ScriptedModalRunner;

// Every test starts from the same two rows: one plain, and one whose name holds an accented letter
// and two delimiters. The expected bytes therefore show both the single byte E0 written for à and
// the doubling of delimiters.
class ExportCsvTest : public CsvFixture {
protected:
    RecordTable types { QStringLiteral("Tipologie") };
    void SetUp() override
    {
        CsvFixture::SetUp();
        declareTypes(types);
        addType(types, "Cibo", 255);
        addType(types, QString::fromUtf8("Città \"nuova\""), 0);
    }
};

TEST_F(ExportCsvTest, SeparatorDelimiterAndNoHeading)
{
    // Each case pairs the lines of an interface file with the exact bytes the export must write.
    // Every row ends in CR LF whatever the interface says.
    struct Case {
        QStringList hdr; // empty: no interface file
        QByteArray expected;
    };
    // The third case shows that only the first character of 'Separator=|x' is used. It also shows
    // that HeaderRows and FieldMapping do not shape the export: no heading is written and both
    // columns still come out.
    const Case cases[] = {
        { {}, "\"Cibo\",\"255\"\r\n\"Citt\xE0 \"\"nuova\"\"\",\"0\"\r\n" }, // defaults; delimiters doubled
        { { "Separator=;" }, "Cibo;255\r\nCitt\xE0 \"nuova\";0\r\n" }, // a file without Delimiter: bare
        { { "Separator=|x", "Delimiter='", "HeaderRows=3", "FieldMapping=$Colore" },
            "'Cibo'|'255'\r\n'Citt\xE0 \"nuova\"'|'0'\r\n" },
    };
    for (const Case& c : cases) {
        // An empty list writes no interface file and passes an empty name, which must behave like
        // the defaults.
        const QString hdr = c.hdr.isEmpty() ? QString() : writeLines("Tipologie.hdr", c.hdr);
        const QString out = path("out.csv");
        ImportCSV::Export(types, hdr, out);
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.expected) << c.hdr.join(' ').toStdString();
        EXPECT_TRUE(types.Eof()); // the cursor stays after the last row
    }
    // A missing interface file means the defaults as well.
    ImportCSV::Export(types, path("none.hdr"), path("d.csv"));
    // Only the start is compared, enough to see the default comma separator and double-quote
    // delimiter.
    EXPECT_TRUE(readText(path("d.csv")).startsWith("\"Cibo\",\"255\"\r\n"));
}

TEST_F(ExportCsvTest, BooleansDatesAndNumbersAsText)
{
    // Boolean, date and float fields show how values that are not text are written.
    RecordTable t(QStringLiteral("Prova"));
    t.AddField(QStringLiteral("Attivo"), FieldType::Boolean);
    t.AddField(QStringLiteral("Data"), FieldType::Date);
    t.AddField(QStringLiteral("Importo"), FieldType::Float);
    for (const bool on : { true, false }) {
        t.Append();
        t.FieldByName("Attivo").SetAsBoolean(on);
        t.FieldByName("Data").SetAsDateTime(dt::fromDate(QDate(2024, 3, on ? 5 : 6)));
        t.FieldByName("Importo").SetAsFloat(on ? 1234.5 : -2);
        t.Post();
    }
    t.Append();
    t.Post(); // all null
    // Even with DateFormat=yyyy in the file, dates come out as dd/MM/yyyy and the float uses a
    // comma as decimal point. The all-null row gives FalseString for the boolean and empty text
    // for the date and the amount.
    const QString hdr
        = writeLines("p.hdr", { "Separator=;", "TrueString=S\u00EC", "FalseString=No", "DateFormat=yyyy" });
    ImportCSV::Export(t, hdr, path("b.csv"));
    EXPECT_EQ(
        readText(path("b.csv")), QString::fromUtf8("Sì;05/03/2024;1234,5\r\nNo;06/03/2024;-2\r\nNo;;\r\n"));

    // An empty table gives an empty file, replacing what was there.
    t.EmptyTable();
    ImportCSV::Export(t, hdr, path("b.csv"));
    EXPECT_EQ(QFileInfo(path("b.csv")).size(), 0);
}

TEST_F(ExportCsvTest, AsksForTheFileAndWritesIt)
{
    // Two answers are queued: the chosen file for the first export, then an empty name that stands
    // for cancelling the second.
    ScriptedDialogProvider dialogs;
    dialogs.answerSaveFile(path("scelto.csv")).answerSaveFile(QString());
    ExportCsv(types, QString());
    // A single recorded call shows the first export asked for the file exactly once.
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].file.defaultExtension, "CSV");
    EXPECT_TRUE(dialogs.calls()[0].file.filter.startsWith("File CSV (*.csv"));
    EXPECT_TRUE(readText(path("scelto.csv")).startsWith("\"Cibo\""));

    // Cancelling writes nothing.
    ExportCsv(types, QString());
    // Only the file from the first export is among the .csv files, so the cancelled call created
    // none.
    EXPECT_EQ(QDir(m_dir.path()).entryList({ "*.csv" }, QDir::Files), QStringList { "scelto.csv" });
}

TEST_F(ExportCsvTest, ErrorDetailIsShownThenDeleted)
{
    writeBytes("tmp/CsvErrors0.txt", "taken"); // the smallest free number is used
    const QStringList errors { "Error in record 1: a", "Error in record 2: b\u00E8", "Error in record 5: c" };
    // These are filled inside the window callback, while the detail file still exists; it is gone
    // once the window has closed.
    QString shownFile;
    QString shownText;
    {
        ScriptedModalRunner runner;
        // The callback stands in for showing the window. It runs while ShowErrorDetail waits, so
        // the file, CsvErrors1 because CsvErrors0 is taken, can be checked at that moment.
        runner.expect([&](QDialog& window) {
            shownFile = QDir(tmpFolder()).filePath("CsvErrors1.txt");
            EXPECT_TRUE(QFileInfo::exists(shownFile));
            shownText = readText(shownFile);
            auto* form = qobject_cast<TFormDettaglioErroriCsv*>(&window);
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(form->Text(), errors.join('\n') + '\n');
        });
        ImportCSV::ShowErrorDetail(errors);
        EXPECT_EQ(runner.ran(), QStringList { "FormDettaglioErroriCsv" });
    }
    // The file holds the errors with CR LF line ends while the form's text uses LF. Both end with
    // a break after the last error.
    EXPECT_EQ(shownText, errors.join("\r\n") + "\r\n");
    EXPECT_FALSE(QFileInfo::exists(shownFile));
    // The placeholder file that was already there is left untouched.
    EXPECT_EQ(tmpEntries(), QStringList { "CsvErrors0.txt" });
}

TEST_F(ExportCsvTest, ErrorDetailThatCannotBeWrittenShowsTheKeyedError)
{
    qputenv("TMPDIR", "/proc"); // a folder where no file can be created, even by root
    // No window is expected to open; the failure is reported as a message instead, answered with
    // IDOK.
    ScriptedModalRunner noWindow;
    ScriptedDialogProvider dialogs;
    dialogs.answerMessage(IDOK);
    ImportCSV::ShowErrorDetail({ "Error in record 1: x" });
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].text.contains(
        QString::fromUtf8("Si è verificato un errore nella generazione del file di dettaglio")))
        << dialogs.messages()[0].text.toStdString();
    EXPECT_TRUE(dialogs.messages()[0].title.startsWith("Contivo"));
}

TEST_F(ExportCsvTest, ExportThenImportGivesTheSameRows)
{
    // Values that stress the enclosing: the delimiter inside, at the start and at the end, the
    // separator, line breaks, blanks around, the euro sign. Two layouts, each written and read
    // with the same interface.
    RecordTable source(QStringLiteral("Sorgente"));
    declareMovements(source);
    struct Row {
        QString type;
        QString comment;
        double amount;
    };
    const Row rows[] = {
        { "Spesa", "pane \"buono\"", 1234.5 },
        { "a,b;c", "\"citato\" all'inizio e alla fine \"", -2.25 },
        { " spazi ", "riga uno\r\nriga due\nriga tre", 0.1 },
        { QString::fromUtf8("€ euro"), "  blanks  ", -1000000 },
        { "'", "''", 7 },
    };
    int day = 1;
    for (const Row& r : rows) {
        source.Append();
        source.FieldByName("Data").SetAsDateTime(dt::fromDate(QDate(2024, 3, day)));
        source.FieldByName("Tipologia").SetAsString(r.type);
        source.FieldByName("Commento").SetAsString(r.comment);
        source.FieldByName("Movimento").SetAsFloat(r.amount);
        source.FieldByName("Mese").SetAsInteger(3);
        source.FieldByName("Saldo").SetAsFloat(day * 1.5);
        source.Post();
        ++day;
    }
    const QStringList fields { "Data", "Tipologia", "Commento", "Movimento", "Mese", "Saldo" };
    // The expected text of each row is taken from the source before the export, so the comparison
    // covers every mapped field.
    const QStringList expected = rowsOf(source, fields);
    const QStringList layouts[] = {
        { "Separator=,", "Delimiter=\"" },
        { "Separator=;", "Delimiter='" },
    };
    for (const QStringList& layout : layouts) {
        SCOPED_TRACE(layout.join(' ').toStdString());
        // mid(10) drops 'Separator=' and leaves the separator itself: 'Separator=,' gives ','.
        // That separator is then used to build the mapping line.
        const QString sep = layout[0].mid(10);
        const QString hdr = writeLines("giro.hdr",
            layout
                + QStringList { "FieldMapping=$Data" + sep + "$Tipologia" + sep + "$Commento" + sep
                        + "$Movimento" + sep + "$Mese" + sep + "$Saldo",
                    "DateFormat=dd/MM/yyyy" });
        ImportCSV::Export(source, hdr, path("giro.csv"));
        RecordTable back(QStringLiteral("Ritorno"));
        declareMovements(back);
        ImportCSV engine;
        // All five rows must come back with no errors or warnings. This covers the comment with CR
        // LF and LF breaks inside it and the values that begin or end with the delimiter.
        EXPECT_EQ(engine.Import(back, hdr, path("giro.csv"), false), 5);
        EXPECT_TRUE(engine.Errors().isEmpty()) << engine.Errors().join('\n').toStdString();
        EXPECT_TRUE(engine.Warnings().isEmpty()) << engine.Warnings().join('\n').toStdString();
        EXPECT_EQ(rowsOf(back, fields), expected);
    }
}
