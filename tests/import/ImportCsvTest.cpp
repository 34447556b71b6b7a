/*
 * Tests of ImportCSV::Import, which reads a CSV file into a record table as described by an
 * interface file of keys such as HeaderRows, Separator, Delimiter, FieldMapping, DateFormat,
 * AmountSign and SkipBlankAmount. Each test writes the interface and data files into the fixture's
 * folder and runs an import. It then checks the count of rows added, the rows as text through
 * rowsOf, and the errors, warnings and skipped count the engine keeps. Errors and warnings name
 * records by their zero-based line in the source, counting heading, empty and continuation lines.
 * Several tests also check that no working copy remains in the temporary folder afterwards.
 */
#include "import/ImportCSV.h"
#include "base/DateTime.h"
#include "import/CsvWorkingCopy.h"
#include "import/ImportTestSupport.h"
#include "support/Seams.h"

#include <QFileInfo>

#include <sys/stat.h>

#include <cstring>

using namespace contivo;
using contivo::testing::CsvFixture;

namespace {
// These are the fields most tests compare, in the order rowsOf joins them with '|'.
const QStringList kMovementFields { "Data", "Tipologia", "Commento", "Movimento" };

// This interface serves the enclosed movement files: one heading line, ';' between fields, '"'
// around them, four mapped fields and day-first dates.
const QStringList kMovimentiHdr { "HeaderRows=1", "Separator=;", "Delimiter=\"",
    "FieldMapping=$Data;$Tipologia;$Commento;$Movimento", "DateFormat=dd/MM/yyyy" };
}

// Each test gets an empty movements table and one engine. Tests that import more than once reuse
// the engine, whose error list starts over on each Import.
class ImportCsv : public CsvFixture {
protected:
    RecordTable table { QStringLiteral("TabellaImport") };
    ImportCSV engine;
    void SetUp() override
    {
        CsvFixture::SetUp();
        declareMovements(table);
    }
};

TEST_F(ImportCsv, EnclosedFieldsAreNormalisedAndConverted)
{
    const QString hdr = writeLines("Movimenti.hdr", kMovimentiHdr);
    // The amounts '1.234,50' and '1,234.50' both become 1234.5. On the fourth line, '1.234' lands
    // in Commento as text once the bare field has dropped out and the columns have shifted.
    const QString csv = writeLines("m.csv",
        { R"("Data";"Tipo";"Commento";"Importo")",
            R"( "15/03/2024" ; "Spesa" ; "Pane e ""latte""" ; "1.234,50" )",
            R"("16/03/2024";"Casa";"Affitto";"1,234.50")",
            R"("17/03/2024";unquoted;"Bar";"1.234")", // the bare field vanishes, columns shift
            R"("18/03/2024";"Varie";"";"12")",
            R"("19/03/2024";"Varie";"aperto;"3")" }); // unclosed: runs to the end less one
    EXPECT_EQ(engine.Import(table, hdr, csv, false), 5);
    EXPECT_TRUE(engine.Errors().isEmpty()) << engine.Errors().join('\n').toStdString();
    EXPECT_EQ(rowsOf(table, kMovementFields),
        (QStringList { "15/03/2024|Spesa|Pane e \"latte\"|1234,5", "16/03/2024|Casa|Affitto|1234,5",
            "17/03/2024|Bar|1.234|0", "18/03/2024|Varie||12", "19/03/2024|Varie|aperto;|0" }));
    // The working copy made during the import is gone once Import returns.
    EXPECT_TRUE(tmpEntries().isEmpty()) << tmpEntries().join(' ').toStdString();
}

TEST_F(ImportCsv, BareColumnsHeadingsAndEmptyLines)
{
    const QString hdr = writeLines("b.hdr",
        { "HeaderRows=1", "Separator=;", "FieldMapping=$Data;$Tipologia;$Commento;$Movimento",
            "DateFormat=dd/MM/yyyy" });
    const QString csv = writeLines("b.csv",
        { "", // empty: not the heading
            "   \t", // blanks only: skipped, not the heading
            "Data;Tipo;Commento;Importo", // the heading
            ";Cibo;x;5", // empty first column: an empty date
            "01/02/2024;Bar", // two columns of four: the rest empty
            "", " 02/02/2024 ;  Svago ;spazi ; 7,5 " });
    EXPECT_EQ(engine.Import(table, hdr, csv, false), 3);
    EXPECT_TRUE(engine.Errors().isEmpty()) << engine.Errors().join('\n').toStdString();
    // Without a delimiter, text fields keep their blanks ('  Svago ', 'spazi '), while the date
    // and the amount are still read past theirs.
    EXPECT_EQ(rowsOf(table, kMovementFields),
        (QStringList { "|Cibo|x|5", "01/02/2024|Bar||0", "02/02/2024|  Svago |spazi |7,5" }));
    // The empty first column leaves the date null rather than storing a zero date.
    table.First();
    EXPECT_TRUE(table.FieldByName("Data").IsNull());
}

TEST_F(ImportCsv, NumberRuleAndDateOrderOfTheInterface)
{
    struct Case {
        const char* dateFormat;
        const char* date;
        const char* amount;
        QDate expectedDate;
        double expectedAmount;
    };
    // The reading of the amount follows the date order. Day first treats the dot in '1.234,50' as
    // grouping, month first treats the comma in '1,234.50' as grouping, and year first reads
    // '1.234' as the decimal 1.234.
    const Case cases[] = {
        { "dd/MM/yyyy", "05/04/2024", "1.234,50", QDate(2024, 4, 5), 1234.5 },
        { "MM/dd/yyyy", "04/05/2024", "1,234.50", QDate(2024, 4, 5), 1234.5 },
        { "yyyy-MM-dd", "2024/04/05", "1.234", QDate(2024, 4, 5), 1.234 }, // the system separator counts
        { "d/M/yy", "5/4/24", "-3", QDate(2024, 4, 5), -3.0 },
        { "dd/MM/yyyy", "05/04/2024", "  ", QDate(2024, 4, 5), 0.0 }, // a blank amount is 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dateFormat);
        const QString hdr = writeLines("n.hdr",
            { "Separator=;", "FieldMapping=$Data;$Movimento", QStringLiteral("DateFormat=") + c.dateFormat });
        const QString csv = writeLines("n.csv", { QString::fromLatin1(c.date) + ";" + c.amount });
        // fromZero is false, so the table is emptied before each case and First reaches the case's
        // only row.
        ASSERT_EQ(engine.Import(table, hdr, csv, false), 1) << engine.Errors().join('\n').toStdString();
        table.First();
        EXPECT_EQ(dt::toDate(table.FieldByName("Data").AsDateTime()), c.expectedDate);
        EXPECT_DOUBLE_EQ(table.FieldByName("Movimento").AsFloat(), c.expectedAmount);
    }
}

TEST_F(ImportCsv, ErrorListNamesTheLineAndTheMessage)
{
    // Line 0 heading, 1 good, 2 bad date, 3 empty (skipped, still counted), 4 good, 5 impossible date.
    const QString hdr = writeLines(
        "e.hdr", { "HeaderRows=1", "Separator=;", "FieldMapping=$Data;$Commento", "DateFormat=dd/MM/yyyy" });
    const QString csv = writeLines(
        "e.csv", { "Data;Commento", "01/01/2024;a", "2024-01-02;b", "", "03/01/2024;c", "31/02/2024;d" });
    // Only records 1 and 4 are added. The impossible 31/02 fails just as the malformed text does,
    // while the empty record 3 gives no error.
    EXPECT_EQ(engine.Import(table, hdr, csv, false), 2);
    EXPECT_EQ(engine.Errors(),
        (QStringList { "Error in record 2: '2024-01-02' is not a valid date",
            "Error in record 5: '31/02/2024' is not a valid date" }));
    EXPECT_EQ(rowsOf(table, { "Commento" }), (QStringList { "a", "c" }));
    // After errors the table is back in Browse state, not left in the middle of an insert.
    EXPECT_EQ(table.State(), TableState::Browse);

    // Reusing the object starts a new error list.
    const QString good = writeLines("g.csv", { "x", "01/01/2024;a" });
    // Passing true appends to the table, and HeaderRows=1 still skips 'x' as the heading.
    EXPECT_EQ(engine.Import(table, hdr, good, true), 1);
    EXPECT_TRUE(engine.Errors().isEmpty());
}

TEST_F(ImportCsv, MappingFaultsFailEveryDataLine)
{
    struct Case {
        const char* mapping; // nullptr: no FieldMapping line
        QString failingItem;
    };
    const Case cases[] = {
        { nullptr, "" },
        { ";", "" }, // empty items alone name no field
        { "$Data;$Nessuno", "Nessuno" },
    };
    // In every case no row can be stored. The two non-blank data lines, records 1 and 4, each get
    // the same error naming the missing field, while the empty record 2 and blank record 3 get
    // none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapping ? c.mapping : "(none)");
        QStringList lines { "HeaderRows=1", "Separator=;" };
        if (c.mapping)
            lines << QStringLiteral("FieldMapping=") + c.mapping;
        const QString hdr = writeLines("f.hdr", lines);
        const QString csv = writeLines("f.csv", { "heading", "01/01/2024;a", "", "   ", "02/01/2024;b" });
        EXPECT_EQ(engine.Import(table, hdr, csv, false), 0);
        // With no mapping, or only empty items, the field name in the message is empty.
        const QString message = QStringLiteral("TabellaImport: Field '%1' not found").arg(c.failingItem);
        EXPECT_EQ(engine.Errors(),
            (QStringList { "Error in record 1: " + message, "Error in record 4: " + message }));
        EXPECT_EQ(table.RecordCount(), 0);
    }
}

TEST_F(ImportCsv, IgnoredColumnsAndOtherFieldTypes)
{
    RecordTable typed(QStringLiteral("Prova"));
    // Nome holds four characters, so a longer text is cut.
    typed.AddField(QStringLiteral("Nome"), FieldType::String, 4);
    typed.AddField(QStringLiteral("Flag"), FieldType::Boolean);
    typed.AddField(QStringLiteral("Numero"), FieldType::Integer);
    typed.AddField(QStringLiteral("Piccolo"), FieldType::SmallInt);
    // Items without '$' map too. '(IGNORE)' drops the second column, so TRUE, 42 and 7 go to Flag,
    // Numero and Piccolo.
    const QString hdr
        = writeLines("t.hdr", { "Separator=,", "FieldMapping=Nome,(IGNORE),$Flag,Numero,$Piccolo" });
    const QString csv = writeLines("t.csv",
        { "abcdef,skip,TRUE, 42 ,7", "x,skip,true,abc,8", "y,skip,True,1.5,9", "z,skip,yes,-3,10",
            "w,skip, true ,,x" }); // the last fails: SmallInt takes the text as it stands
    EXPECT_EQ(engine.Import(typed, hdr, csv, false), 4);
    EXPECT_EQ(rowsOf(typed, { "Nome", "Flag", "Numero", "Piccolo" }).size(), 4);
    typed.First();
    EXPECT_EQ(typed.FieldByName("Nome").AsString(), "abcd"); // cut to the field size
    // 'TRUE', 'true' and 'True' read as true, and 'yes' as false. ' 42 ' reads as 42, while 'abc'
    // and '1.5' give 0 for the integer without any error.
    const bool flags[] = { true, true, true, false };
    const int numbers[] = { 42, 0, 0, -3 };
    for (int i = 0; i < 4; ++i, typed.Next()) {
        EXPECT_EQ(typed.FieldByName("Flag").AsBoolean(), flags[i]) << i;
        EXPECT_EQ(typed.FieldByName("Numero").AsInteger(), numbers[i]) << i;
        EXPECT_EQ(typed.FieldByName("Piccolo").AsInteger(), 7 + i) << i;
    }
    // Only record 4 fails, on its SmallInt column; the blank Numero before it causes no error.
    ASSERT_EQ(engine.Errors().size(), 1);
    EXPECT_TRUE(engine.Errors()[0].startsWith("Error in record 4: 'x' is not a valid integer value"))
        << engine.Errors()[0].toStdString();
}

TEST_F(ImportCsv, AppendKeepsRowsAndFromZeroEmptiesTheTable)
{
    const QString hdr = writeLines("a.hdr", { "Separator=;", "FieldMapping=$Commento" });
    const QString csv = writeLines("a.csv", { "uno", "due" });
    // A row present before the import shows which mode keeps it.
    table.Append();
    table.FieldByName("Commento").SetAsString("vecchio");
    table.Post();

    EXPECT_EQ(engine.Import(table, hdr, csv, true), 2);
    EXPECT_EQ(rowsOf(table, { "Commento" }), (QStringList { "vecchio", "uno", "due" }));
    // With false, every earlier row goes before the import, including the ones just appended.
    EXPECT_EQ(engine.Import(table, hdr, csv, false), 2);
    EXPECT_EQ(rowsOf(table, { "Commento" }), (QStringList { "uno", "due" }));
}

TEST_F(ImportCsv, DuplicateTypeIsReportedAndTheRestIsAdded)
{
    RecordTable types(QStringLiteral("Tipologie"));
    declareTypes(types);
    // Cibo already exists, with colour 1.
    addType(types, "Cibo", 1);
    const QString hdr
        = writeLines("Tipologie.hdr", { "Separator=,", "Delimiter=\"", "FieldMapping=$Tipologia,$Colore" });
    const QString csv
        = writeLines("ty.csv", { R"("Casa","2")", R"("Cibo","3")", R"("cibo","4")", R"("Svago","5")" });
    // 'Cibo' in record 1 is refused as a duplicate, yet 'cibo' in record 2 is added as a new row.
    // The table ends with the old row plus Casa, cibo and Svago, four in all.
    EXPECT_EQ(engine.Import(types, hdr, csv, true), 3);
    EXPECT_EQ(
        engine.Errors(), QStringList { "Error in record 1: Duplicate index value. Operation aborted." });
    EXPECT_EQ(types.RecordCount(), 4);
    ASSERT_TRUE(types.Locate("Tipologia", "Cibo"));
    EXPECT_EQ(types.FieldByName("Colore").AsInteger(), 1); // the existing row is untouched
}

TEST_F(ImportCsv, ReadsUtf8AndCp1252Files)
{
    const QString hdr = writeLines("u.hdr", { "Separator=;", "FieldMapping=$Commento;$Tipologia" });
    const QString expected = QString::fromUtf8("Caffè €|Città");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The same text comes in three encodings: plain UTF-8, UTF-8 after a byte-order mark, and
    // single-byte cp1252 where è is E8 and € is 80. Each must read to the same row.
    const Case cases[] = {
        { "utf8", QByteArray("Caff\xC3\xA8 \xE2\x82\xAC;Citt\xC3\xA0\r\n") },
        { "bom",
            QByteArray("\xEF\xBB\xBF"
                       "Caff\xC3\xA8 \xE2\x82\xAC;Citt\xC3\xA0\r\n") },
        { "cp1252", QByteArray("Caff\xE8 \x80;Citt\xE0\r\n") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engine.Import(table, hdr, writeBytes("u.csv", c.bytes), false), 1);
        EXPECT_EQ(rowsOf(table, { "Commento", "Tipologia" }), QStringList { expected });
    }
    // A BOM with a heading: the mark is not part of the first line.
    const QString hdr2
        = writeLines("u2.hdr", { "HeaderRows=1", "Separator=;", "Delimiter=\"", "FieldMapping=$Commento" });
    EXPECT_EQ(engine.Import(table, hdr2, writeBytes("u2.csv", "\xEF\xBB\xBF\"h\"\r\n\"x\"\r\n"), false), 1);
    EXPECT_EQ(rowsOf(table, { "Commento" }), QStringList { "x" });
}

TEST_F(ImportCsv, MissingFilesRaiseBeforeAnyRow)
{
    const QString hdr = writeLines("m.hdr", { "FieldMapping=$Commento" });
    const QString csv = writeLines("m.csv", { "a" });
    // A missing interface file and a missing data file both throw runtime_error. The checks after
    // them show no row was added and no working copy was left.
    EXPECT_THROW(engine.Import(table, path("none.hdr"), csv, true), std::runtime_error);
    EXPECT_THROW(engine.Import(table, hdr, path("none.csv"), true), std::runtime_error);
    EXPECT_EQ(table.RecordCount(), 0);
    EXPECT_TRUE(tmpEntries().isEmpty());
}

TEST_F(ImportCsv, ManyLinesAndTwoEnginesLeaveNoWorkingCopy)
{
    const QString hdr
        = writeLines("p.hdr", { "Separator=;", "Delimiter=\"", "FieldMapping=$Commento;$Movimento" });
    QStringList lines;
    for (int i = 0; i < 3000; ++i)
        lines << QStringLiteral("\"riga %1\";\"%1,5\"").arg(i);
    const QString csv = writeLines("p.csv", lines);
    ImportCSV other;
    RecordTable second(QStringLiteral("Seconda"));
    declareMovements(second);
    // Two engines import the same file one after the other. Each makes its own working copy and
    // removes it, leaving the temporary folder empty.
    EXPECT_EQ(engine.Import(table, hdr, csv, false), 3000);
    EXPECT_EQ(other.Import(second, hdr, csv, false), 3000);
    table.Last();
    EXPECT_EQ(table.FieldByName("Commento").AsString(), "riga 2999");
    // '2999,5' is read with the comma as decimal point.
    EXPECT_DOUBLE_EQ(table.FieldByName("Movimento").AsFloat(), 2999.5);
    EXPECT_TRUE(tmpEntries().isEmpty()) << tmpEntries().join(' ').toStdString();
}

TEST_F(ImportCsv, WorkingCopyIsPrivateUniqueAndRemoved)
{
    // The bare record 'x;y' has no enclosed field, so it becomes an empty line in the copy. The
    // doubled delimiter in the last record becomes one, giving "c"d".
    const QString csv = writeLines("w.csv", { "h", R"( "a" ; "b" )", "x;y", R"("c""d")" });
    CsvInterface layout = CsvInterface::fromLines({ "HeaderRows=1", "Separator=;", "Delimiter=\"" });
    QString firstName;
    {
        CsvWorkingCopy first(csv, layout);
        // Two copies of the same source exist at once and must get distinct names in the temporary
        // folder.
        CsvWorkingCopy second(csv, layout);
        firstName = first.fileName();
        EXPECT_NE(first.fileName(), second.fileName());
        EXPECT_EQ(QFileInfo(first.fileName()).absolutePath(), QFileInfo(tmpFolder()).absoluteFilePath());
        struct stat st { };
        ASSERT_EQ(::stat(QFile::encodeName(first.fileName()).constData(), &st), 0);
        // Only the owner may read or write the copy.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // Heading lines stay as written; the others keep their enclosed fields only.
        QFile copied(first.fileName());
        ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
        EXPECT_EQ(copied.readAll(), QByteArray("h\n\"a\";\"b\"\n\n\"c\"d\"\n"));
        QStringList lines;
        first.forEachLine([&](QStringView line) {
            lines << line.toString();
            return true;
        });
        EXPECT_EQ(lines, (QStringList { "h", R"("a";"b")", "", R"("c"d")" }));
        // Both copies stay in the temporary folder until their scope ends.
        EXPECT_EQ(tmpEntries().size(), 2);
    }
    // Leaving the scope removed the copy's file.
    EXPECT_FALSE(QFileInfo::exists(firstName));
    EXPECT_TRUE(tmpEntries().isEmpty());
}

// Bank exports as banks write them, read through interface files written for them.

TEST_F(ImportCsv, GermanExportWithDottedDatesAndATrailingSeparator)
{
    // The mapping was copied from the heading line, trailing separator included.
    const QString hdr = writeLines("Bank.hdr",
        { "HeaderRows=1", "Separator=;", "Delimiter=\"",
            "FieldMapping=$Data;(ignore);(ignore);$Tipologia;$Commento;$Movimento;",
            "DateFormat=dd.MM.yyyy" });
    // Valuta and Auftraggeber/Empfänger are ignored, so Buchungstext goes to Tipologia,
    // Verwendungszweck to Commento and Betrag to Movimento. The empty item after the last
    // separator maps nothing.
    const QString csv = writeLines("umsaetze.csv",
        { QString::fromUtf8(
              "Buchungstag;Valuta;Auftraggeber/Empfänger;Buchungstext;Verwendungszweck;Betrag;"),
            QString::fromUtf8(
                R"("15.03.2024";"15.03.2024";"Bäckerei Müller";"Kartenzahlung";"Brötchen";"-4,35";)"),
            R"("18.03.2024";"18.03.2024";"Stadtwerke";"Lastschrift";"Strom 03/24";"-1.234,56";)",
            R"("01.04.2024";"29.03.2024";"Arbeitgeber GmbH";"Gutschrift";"Gehalt";"2.850,00";)" });
    EXPECT_EQ(engine.Import(table, hdr, csv, false), 3);
    EXPECT_TRUE(engine.Errors().isEmpty()) << engine.Errors().join('\n').toStdString();
    // Dates read as dd.MM.yyyy are shown by rowsOf as dd/MM/yyyy, and '-1.234,56' becomes
    // -1234,56.
    EXPECT_EQ(rowsOf(table, kMovementFields),
        (QStringList { QString::fromUtf8("15/03/2024|Kartenzahlung|Brötchen|-4,35"),
            "18/03/2024|Lastschrift|Strom 03/24|-1234,56", "01/04/2024|Gutschrift|Gehalt|2850" }));
}

TEST_F(ImportCsv, FrenchExportWithADescriptionOverTwoLines)
{
    const QString hdr = writeLines("Banque.hdr",
        { "HeaderRows=1", "Separator=;", "Delimiter=\"", "FieldMapping=$Data;$Commento;$Movimento",
            "DateFormat=dd/MM/yyyy" });
    // Lines: 0 heading, 1-2 one row, 3 a row, 4 a bad row, 5 a row with a non-breaking space, 6-7
    // a bad row, 8 a row.
    const QString csv = writeLines("releve.csv",
        { QString::fromUtf8("Date;Libellé;Montant"), R"("05/03/2024";"PRLV SEPA EDF)",
            R"(Facture 123456";"-1 620,00")", R"("06/03/2024";"CB CARREFOUR";"-45,90")", R"("bad";"x";"1")",
            QString::fromUtf8("\"07/03/2024\";\"VIR SALAIRE\";\"2\u00A0250,00\""), R"("08/03/2024";"AVOIR)",
            R"(REMBOURSEMENT";"abc")", R"("09/03/2024";"FRAIS";"-2,00")" });
    // Eight data lines give four rows. The value over records 1-2 is one row, and records 4 and
    // 6-7 are refused.
    EXPECT_EQ(engine.Import(table, hdr, csv, false), 4);
    // A refused row over two lines is named by its first line.
    EXPECT_EQ(engine.Errors(),
        (QStringList { "Error in record 4: 'bad' is not a valid date",
            "Error in record 6: 'abc' is not a valid number" }));
    // Tipologia is unmapped and stays empty. The break inside the description is kept as CR LF,
    // and both the blank in '-1 620,00' and the non-breaking space in '2 250,00' are taken as
    // grouping.
    EXPECT_EQ(rowsOf(table, kMovementFields),
        (QStringList { "05/03/2024||PRLV SEPA EDF\r\nFacture 123456|-1620", "06/03/2024||CB CARREFOUR|-45,9",
            "07/03/2024||VIR SALAIRE|2250", "09/03/2024||FRAIS|-2" }));
}

TEST_F(ImportCsv, ItalianExportAmountsThatCannotBeReadAreErrors)
{
    const QString hdr = writeLines("Banca.hdr",
        { "HeaderRows=1", "Separator=;", "FieldMapping=$Data;(ignore);$Movimento;$Commento",
            "DateFormat=dd/MM/yyyy" });
    const QString csv = writeLines("movimenti.csv",
        { "Data contabile;Data valuta;Importo;Descrizione",
            "15/03/2024;15/03/2024;26.851,95;BONIFICO DA ROSSI",
            "18/03/2024;18/03/2024;RATA MUTUO", // the amount is missing: the description moves into its
                                                // column
            "19/03/2024;19/03/2024;26.851,95|;GIROCONTO", "20/03/2024;20/03/2024;;SPESE TENUTA CONTO",
            "21/03/2024;21/03/2024;-1 620,00;F24" });
    // Record 4, with an empty amount, is stored as 0 because no SkipBlankAmount key is set. '-1
    // 620,00' is read as -1620 even without a delimiter around it.
    EXPECT_EQ(engine.Import(table, hdr, csv, false), 3);
    EXPECT_EQ(engine.Errors(),
        (QStringList { "Error in record 2: 'RATA MUTUO' is not a valid number",
            "Error in record 3: '26.851,95|' is not a valid number" }));
    EXPECT_EQ(rowsOf(table, kMovementFields),
        (QStringList { "15/03/2024||BONIFICO DA ROSSI|26851,95", "20/03/2024||SPESE TENUTA CONTO|0",
            "21/03/2024||F24|-1620" }));
}

// Dates, amounts and texts at the edges of how rows keep them (dates and amounts in fewer bytes,
// texts one byte a character) read back exactly, from a cp1252 file and from a UTF-8 one; dates
// and amounts that cannot be read refuse their rows.
TEST_F(ImportCsv, ValuesAtTheEdgesOfTheirStorageReadBackExactly)
{
    const QString hdr = writeLines("Movimenti.hdr", kMovimentiHdr);
    struct Case {
        QString line;
        QDate date;
        double amount;
        QString comment; // empty: the row is refused
    };
    const QString longComment = QString(300, QChar(0xE8)); // è, kept to the field's 128 characters
    // The last two cases are refused, one for an impossible day and one for an amount with two
    // commas. The 300 è characters of the long comment test both the cut and a character that
    // takes two bytes in UTF-8.
    const Case cases[] = {
        { R"("30/12/1899";"Casa";"giorno zero";"0,01")", QDate(1899, 12, 30), 0.01, "giorno zero" },
        { R"("29/12/1899";"Casa";"prima";"-0,01")", QDate(1899, 12, 29), -0.01, "prima" },
        { R"("04/06/2079";"Caffè";"€ ultimo giorno corto";"21.474.836,47")", QDate(2079, 6, 4), 21474836.47,
            "€ ultimo giorno corto" },
        { R"("05/06/2079";"Caffè";"Pane ""e"" latte";"21.474.836,48")", QDate(2079, 6, 5), 21474836.48,
            "Pane \"e\" latte" },
        { R"("29/02/2024";"Svago";"un ottavo";"0,125")", QDate(2024, 2, 29), 0.125, "un ottavo" },
        { R"("01/03/2024";"Svago";"meno zero";"-0")", QDate(2024, 3, 1), -0.0, "meno zero" },
        { R"("02/03/2024";"Svago";")" + longComment + R"(";"1.000.000,00")", QDate(2024, 3, 2), 1e6,
            longComment.left(128) },
        { R"("31/02/2024";"Casa";"nessun giorno";"1,00")", QDate(), 0, QString() },
        { R"("01/03/2024";"Casa";"nessun importo";"1,2,3")", QDate(), 0, QString() },
    };
    // The cases straddle the last day kept in two bytes.
    ASSERT_EQ(dt::fromDate(QDate(2079, 6, 4)), 65535);
    // Each pass writes the same lines in one encoding. In the UTF-8 pass an extra line with Ł is
    // added, so that pass adds one more row.
    for (const bool utf8 : { false, true }) {
        SCOPED_TRACE(utf8 ? "UTF-8" : "cp1252");
        QStringList lines { R"("Data";"Tipo";"Commento";"Importo")" };
        for (const Case& c : cases)
            lines << c.line;
        if (utf8) // a character cp1252 does not hold makes the file UTF-8
            lines << R"("03/03/2024";"Viaggi";"Łódź";"12,34")";
        const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        const QString csv = writeBytes("edges.csv", utf8 ? text.toUtf8() : cp1252::encode(text));
        EXPECT_EQ(engine.Import(table, hdr, csv, false), utf8 ? 8 : 7);
        // The heading is record 0, so the refused cases, eighth and ninth in the list, are records
        // 8 and 9 in both passes.
        EXPECT_EQ(engine.Errors(),
            (QStringList { "Error in record 8: '31/02/2024' is not a valid date",
                "Error in record 9: '1,2,3' is not a valid number" }));
        table.First();
        for (const Case& c : cases) {
            if (c.comment.isEmpty())
                continue;
            SCOPED_TRACE(c.comment.left(20).toStdString());
            ASSERT_FALSE(table.Eof());
            EXPECT_EQ(table.FieldByName("Data").AsDateTime(), dt::fromDate(c.date));
            const double amount = table.FieldByName("Movimento").AsFloat();
            // The amounts are compared bit by bit, so -0 is told apart from 0 and no rounding
            // slips through.
            EXPECT_EQ(std::memcmp(&amount, &c.amount, sizeof amount), 0) << amount;
            EXPECT_EQ(table.FieldByName("Commento").AsString(), c.comment);
            table.Next();
        }
        if (utf8) {
            EXPECT_EQ(table.FieldByName("Commento").AsString(), QString::fromUtf8("Łódź"));
            EXPECT_EQ(table.FieldByName("Movimento").AsFloat(), 12.34);
            table.Next();
        }
        EXPECT_TRUE(table.Eof());
    }
}

TEST_F(ImportCsv, DatesTimesAndDateTimesInTheInterfacesOwnPattern)
{
    RecordTable t(QStringLiteral("Orari"));
    t.AddField(QStringLiteral("Giorno"), FieldType::Date);
    t.AddField(QStringLiteral("Quando"), FieldType::DateTime);
    t.AddField(QStringLiteral("Ora"), FieldType::Time);
    struct Case {
        const char* dateFormat;
        const char* line; // day;date and time;time
        QDate day;
        QDateTime when;
        QTime time;
    };
    const QDate d(2024, 3, 15);
    const QDateTime q(d, QTime(10, 30));
    // Across the cases the separator, the year length and the order of day and month change. The
    // last case has no year and takes the current one; its date with no time reads as midnight.
    const Case cases[] = {
        { "dd.MM.yyyy", "15.03.2024;15.03.2024 10:30;10:30", d, q, QTime(10, 30) },
        { "dd.MM.yy", "15.03.24;15/03/24 10:30;10:30:15", d, q,
            QTime(10, 30, 15) }, // the system's separator too
        { "yyyy-MM-dd", "2024-03-15;2024-03-15T10:30:00;7:05", d, q, QTime(7, 5) },
        { "yyyyMMdd", "20240315;20240315 10:30;20240315 23:59", d, q, QTime(23, 59) },
        { "MM/dd/yyyy", "03/15/2024;03/15/2024 10:30; 10:30 ", d, q, QTime(10, 30) },
        { "dd.MM.yyyy", "15.03.;15.03.2024;00:00", QDate(Today().year(), 3, 15), d.startOfDay(),
            QTime(0, 0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dateFormat);
        SCOPED_TRACE(c.line);
        const QString hdr = writeLines("o.hdr",
            { "Separator=;", "FieldMapping=$Giorno;$Quando;$Ora",
                QStringLiteral("DateFormat=") + c.dateFormat });
        const QString csv = writeLines("o.csv", { QString::fromLatin1(c.line) });
        ImportCSV orari;
        ASSERT_EQ(orari.Import(t, hdr, csv, false), 1) << orari.Errors().join('\n').toStdString();
        t.First();
        EXPECT_EQ(dt::toDate(t.FieldByName("Giorno").AsDateTime()), c.day);
        EXPECT_EQ(dt::toDateTime(t.FieldByName("Quando").AsDateTime()), c.when);
        // A time field holds a fraction of a day. For example, 10:30 is 37800000 ms / 86400000,
        // which is 0.4375.
        EXPECT_NEAR(t.FieldByName("Ora").AsDateTime(), c.time.msecsSinceStartOfDay() / 86400000.0, 1e-9);
    }

    // Texts the pattern does not describe are refused, each with its own error.
    const QString hdr
        = writeLines("o.hdr", { "Separator=;", "FieldMapping=$Giorno;$Quando;$Ora", "DateFormat=yyyyMMdd" });
    const QString csv = writeLines("o.csv",
        { "2024031;20240315 10:30;10:30", "20240315;20240315 25:00;10:30", "20240315;20240315;10-30",
            "20240315;20240315;2024031 10:30" });
    // Each of the four lines gets exactly one error, for its first value that fails, and no row is
    // added.
    EXPECT_EQ(engine.Import(t, hdr, csv, false), 0);
    EXPECT_EQ(engine.Errors(),
        (QStringList { "Error in record 0: '2024031' is not a valid date",
            "Error in record 1: '20240315 25:00' is not a valid date",
            "Error in record 2: '10-30' is not a valid time",
            "Error in record 3: '2024031 10:30' is not a valid date" }));
}

TEST_F(ImportCsv, ChangedValuesAreReportedWithTheirLines)
{
    const QString hdr = writeLines("w.hdr",
        { "Separator=;", "FieldMapping=$Data;$Tipologia;$Commento;$Movimento", "DateFormat=dd/MM/yyyy" });
    // The text is 200 characters, more than the 128 that Commento keeps.
    const QString longText = QStringLiteral("ADDEBITO DIRETTO SDD ") + QString(179, QLatin1Char('x'));
    ASSERT_EQ(longText.size(), 200);
    const QStringList lines {
        QString::fromUtf8("01/03/2024;Spesa;Caffè a Łódź;-3,00"), // Ł and ź: not in cp1252
        QString::fromUtf8("02/03/2024;Spesa;Zürich ☕;-4,00"), // ☕: not in cp1252
        "03/03/2024;Abbonamento mensile;" + longText + ";-9,99", // both texts too long
        QString::fromUtf8("04/03/2024;Spesa;€ e è;-1,00"), // all in cp1252
        QString::fromUtf8("bad;Spesa;Łódź;1"), // refused: not counted
    };
    const QString csv = writeBytes("w.csv", lines.join("\r\n").toUtf8());
    // Four rows are added; the bad line is refused and is the only error.
    EXPECT_EQ(engine.Import(table, hdr, csv, false), 4);
    // Warnings count values, not lines, and list the records they occur in. Record 2 has two cut
    // values yet appears once.
    const QStringList warnings {
        "Warning: 2 values with characters that code page 1252 cannot store, stored as '?' (records 0, 1)",
        "Warning: 2 values cut to the size of their field (records 2)",
    };
    EXPECT_EQ(engine.Warnings(), warnings);
    // DetailLines gives the errors first, then the warnings.
    EXPECT_EQ(engine.DetailLines(), engine.Errors() + warnings);
    ASSERT_EQ(engine.Errors().size(), 1);
    table.First();
    table.Next();
    table.Next();
    // The third row, record 2, keeps the first 128 characters of the comment.
    EXPECT_EQ(table.FieldByName("Commento").AsString(), longText.left(128));

    // The first five lines are named; a cp1252 file only has its cut values to report.
    QStringList many;
    for (int i = 1; i <= 7; ++i)
        many << QString::fromUtf8("0%1/03/2024;Spesa;Łódź;-1").arg(i);
    EXPECT_EQ(engine.Import(table, hdr, writeBytes("m.csv", many.join("\n").toUtf8()), false), 7);
    EXPECT_EQ(engine.Warnings(),
        QStringList { "Warning: 7 values with characters that code page 1252 cannot store, stored as '?' "
                      "(records 0, 1, 2, 3, 4, ...)" });
    const QString cp1252
        = writeLines("c.csv", { QString::fromUtf8("05/03/2024;Spesa;Città € ") + longText + ";1" });
    // With a single cut value the count reads '1 value'.
    EXPECT_EQ(engine.Import(table, hdr, cp1252, false), 1);
    EXPECT_EQ(
        engine.Warnings(), QStringList { "Warning: 1 value cut to the size of their field (records 0)" });
}

TEST_F(ImportCsv, InterfaceFilesForgiveWhatPeopleWrite)
{
    // A UTF-8 byte-order mark before the first key, blanks around the items, an empty item in the
    // middle and one at the end: the mark is skipped, the blanks go, the empty items skip columns.
    const QString hdr = writeBytes("forgiving.hdr",
        "\xEF\xBB\xBFSeparator=;\r\nFieldMapping= $Data ; $Commento ;; (IGNORE) ;$Movimento;\r\n"
        "DateFormat=dd/MM/yyyy\r\n");
    // 01/02/2024 goes to Data and affitto to Commento. 'x' is passed over by the empty item, 'y'
    // by (IGNORE), -700,00 goes to Movimento, and 'z' falls past the trailing empty item.
    const QString csv = writeLines("f.csv", { "01/02/2024;affitto;x;y;-700,00;z" });
    EXPECT_EQ(engine.Import(table, hdr, csv, false), 1);
    EXPECT_TRUE(engine.Errors().isEmpty()) << engine.Errors().join('\n').toStdString();
    EXPECT_EQ(rowsOf(table, kMovementFields), QStringList { "01/02/2024||affitto|-700" });
}

// One bank export, income and expenses together: the sign keys pick one side out of it.
TEST_F(ImportCsv, SignKeysKeepOneSideAndCountTheRestApartFromErrors)
{
    const QString csv = writeLines("banca.csv",
        { "Data;Commento;Importo;Tipo",
            "01/03/2024;Stipendio;1.500,00;A", // income
            "02/03/2024;Spesa;-42,30;B", // expense
            "03/03/2024;Storno;0;C", // neither
            "04/03/2024;Vuoto;;D", // blank amount
            "05/03/2024;Rotto;abc;E", // not a number: an error whatever the keys
            "06/03/2024;Affitto;-700;F", "07/03/2024;Rimborso;+20,5;G" });
    struct Case {
        const char* keys;
        QStringList rows;
        int skipped;
    };
    // Rows a sign key leaves out count as skipped, not as errors, and zero and blank amounts
    // belong to neither side. Negative stores the amount without its sign, so -42,30 becomes 42,3,
    // and 'negative' in lower case is accepted.
    const Case cases[] = {
        { "",
            { "01/03/2024|Stipendio|1500", "02/03/2024|Spesa|-42,3", "03/03/2024|Storno|0",
                "04/03/2024|Vuoto|0", "06/03/2024|Affitto|-700", "07/03/2024|Rimborso|20,5" },
            0 },
        { "AmountSign=Any",
            { "01/03/2024|Stipendio|1500", "02/03/2024|Spesa|-42,3", "03/03/2024|Storno|0",
                "04/03/2024|Vuoto|0", "06/03/2024|Affitto|-700", "07/03/2024|Rimborso|20,5" },
            0 },
        { "AmountSign=Positive", { "01/03/2024|Stipendio|1500", "07/03/2024|Rimborso|20,5" }, 4 },
        { "AmountSign=negative", { "02/03/2024|Spesa|42,3", "06/03/2024|Affitto|700" }, 4 },
        { "SkipBlankAmount=TRUE",
            { "01/03/2024|Stipendio|1500", "02/03/2024|Spesa|-42,3", "03/03/2024|Storno|0",
                "06/03/2024|Affitto|-700", "07/03/2024|Rimborso|20,5" },
            1 },
    };
    for (const Case& c : cases) {
        const QString hdr = writeLines("sign.hdr",
            { "HeaderRows=1", "Separator=;", "FieldMapping=$Data;$Commento;$Movimento",
                "DateFormat=dd/MM/yyyy", QString::fromUtf8(c.keys) });
        // fromZero is false, so each case starts from an empty table.
        const int added = engine.Import(table, hdr, csv, false);
        EXPECT_EQ(rowsOf(table, { "Data", "Commento", "Movimento" }), c.rows) << c.keys;
        EXPECT_EQ(added, c.rows.size()) << c.keys;
        EXPECT_EQ(engine.Skipped(), c.skipped) << c.keys;
        // Record 5, with 'abc', fails in every case, whatever the keys.
        EXPECT_EQ(engine.Errors(), QStringList { "Error in record 5: 'abc' is not a valid number" })
            << c.keys;
    }
}

// Two amount columns, one per side: each side maps its own column and skips the rows where it
// is blank; a bad date on the other side's row is no error of this side.
TEST_F(ImportCsv, TwoAmountColumnsImportIntoBothSides)
{
    const QString csv = writeLines("conto.csv",
        { "Data;Descrizione;Addebiti;Accrediti", "01/04/2024;Bonifico;;250,00", "02/04/2024;Pos;-18,90;",
            "31/04/2024;Errata;-5,00;", "03/04/2024;Cedola;;1.000,10" });
    const QString income = writeLines("entrate.hdr",
        { "HeaderRows=1", "Separator=;", "FieldMapping=$Data;$Commento;(ignore);$Movimento",
            "DateFormat=dd/MM/yyyy", "SkipBlankAmount=TRUE" });
    // The income side maps the fourth column. Records 2 and 3 are skipped because that column is
    // blank, so the bad date in record 3 raises no error.
    EXPECT_EQ(engine.Import(table, income, csv, false), 2);
    EXPECT_EQ(
        rowsOf(table, { "Data", "Movimento" }), (QStringList { "01/04/2024|250", "03/04/2024|1000,1" }));
    EXPECT_EQ(engine.Skipped(), 2);
    EXPECT_TRUE(engine.Errors().isEmpty()) << engine.Errors().join('\n').toStdString();

    const QString expenses = writeLines("uscite.hdr",
        { "HeaderRows=1", "Separator=;", "FieldMapping=$Data;$Commento;$Movimento", "DateFormat=dd/MM/yyyy",
            "SkipBlankAmount=TRUE", "AmountSign=Negative" });
    // The expense side maps the third column: records 1 and 4 are skipped as blank, and -18,90 is
    // stored as 18,9.
    EXPECT_EQ(engine.Import(table, expenses, csv, false), 1);
    EXPECT_EQ(rowsOf(table, { "Data", "Movimento" }), (QStringList { "02/04/2024|18,9" }));
    EXPECT_EQ(engine.Skipped(), 2);
    // Record 3 has an amount on this side, so its date is read and fails; it is counted as an
    // error, not as skipped.
    EXPECT_EQ(engine.Errors(), QStringList { "Error in record 3: '31/04/2024' is not a valid date" });
}
