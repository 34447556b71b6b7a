// The movement import step shared by the ledger's side import and the watched folder: the
// engine's rows, the year filter, the outcome and the texts that report it.
#include "LedgerFixture.h"

#include "ledger/MovementCsvImport.h"

using namespace contivo;
using namespace contivo::ledger;
using namespace contivo::ledger::testing;

namespace {

// An engine that appends the given dates (or replaces the table's rows) and reports refusals.
MovementCsvEngine fakeEngine(std::vector<QDate> dates, qsizetype refused = 0, QStringList details = {},
    QString* interfaceSeen = nullptr)
{
    // The lambda captures dates, refused, details and the interfaceSeen pointer by value, so every
    // call appends the same rows. With append false it first empties the table, as a replacing
    // import would. Only Data and Movimento are set, so Mese is left for the import to fill.
    return [=](RecordTable& table, const QString& interfaceFile, const QString&, bool append) {
        if (interfaceSeen)
            *interfaceSeen = interfaceFile;
        if (!append)
            table.EmptyTable();
        for (const QDate& d : dates) {
            table.Append();
            table.FieldByName(QStringLiteral("Data")).SetAsDateTime(dt::fromDate(d));
            table.FieldByName(QStringLiteral("Movimento")).SetAsFloat(1);
            table.Post();
        }
        // The count of appended dates is the result's first field. The first test reads it back as
        // result.read = 3 for three dates.
        return CsvEngineResult { static_cast<int>(dates.size()), refused, details };
    };
}

// Walks the table from First to Eof and pairs each row's date with its Mese field. A test can then
// check both which rows were kept and the month the import gave each one.
std::vector<std::pair<QDate, int>> rows(RecordTable& t)
{
    std::vector<std::pair<QDate, int>> out;
    for (t.First(); !t.Eof(); t.Next())
        out.emplace_back(dt::toDate(t.FieldByName(QStringLiteral("Data")).AsDateTime()),
            t.FieldByName(QStringLiteral("Mese")).AsInteger());
    return out;
}

class MovementCsvImportTest : public LedgerFixture {
protected:
    void SetUp() override
    {
        LedgerFixture::SetUp();
        // The movement fields are declared before Open, so the engine and rows() can find Data,
        // Movimento and Mese by name.
        TDC::DeclareMovementFields(table);
        table.Open();
    }
    RecordTable table { QStringLiteral("Lato") };
};

}

TEST_F(MovementCsvImportTest, KeepsTheYearsRowsWithTheirMonthAndCountsWhatCameIn)
{
    QString interfaceSeen;
    // Three dates, one of them of 2023, with two refusals and one detail line reported by the
    // engine.
    MovementCsvImport import(fakeEngine({ QDate(2024, 3, 5), QDate(2023, 12, 31), QDate(2024, 11, 20) }, 2,
        { "Error in record 4: x" }, &interfaceSeen));

    const MovementImportResult result = import.run(table, "a.csv", 2024, false);

    // read counts every row the engine appended. kept counts only the two of 2024, because
    // 2023-12-31 is dropped by the year filter.
    EXPECT_EQ(result.read, 3);
    EXPECT_EQ(result.kept, 2);
    EXPECT_EQ(result.refusedRows, 2);
    EXPECT_EQ(result.details, QStringList { "Error in record 4: x" });
    EXPECT_TRUE(result.imported());
    // The kept rows stay in the engine's order and get months 3 and 11 from their dates.
    EXPECT_EQ(rows(table),
        (std::vector<std::pair<QDate, int>> { { QDate(2024, 3, 5), 3 }, { QDate(2024, 11, 20), 11 } }));
    // Only the end of the path is checked, since the folder before Interfacce comes from the
    // application folder.
    EXPECT_TRUE(interfaceSeen.endsWith("Interfacce/Movimenti.hdr"));
}

TEST_F(MovementCsvImportTest, NothingReadLeavesTheTableToTheCallerAndEngineErrorsAreMarked)
{
    // Leaves one row, 2024-01-10 with month 1, in the table.
    MovementCsvImport(fakeEngine({ QDate(2024, 1, 10) })).run(table, "a.csv", 2024, false);
    // Nothing added: no filter runs, so the row of another year already there stays.
    const MovementImportResult none = MovementCsvImport(fakeEngine({})).run(table, "c.csv", 2023, true);
    EXPECT_EQ(none.read, 0);
    EXPECT_EQ(none.kept, 0);
    // imported() is false here with kept 0. In the first test it is true with kept 2.
    EXPECT_FALSE(none.imported());
    EXPECT_EQ(rows(table), (std::vector<std::pair<QDate, int>> { { QDate(2024, 1, 10), 1 } }));

    // The engine throws a std::runtime_error, and run must surface it as CsvEngineError, so
    // callers handle a single exception type.
    MovementCsvImport failing([](RecordTable&, const QString&, const QString&, bool) -> CsvEngineResult {
        throw std::runtime_error("file mancante");
    });
    EXPECT_THROW(failing.run(table, "d.csv", 2024, true), CsvEngineError);
}

// noMovementText picks its reason from the counts. With read 2, none of the rows was of 2024. With
// read 0 and 3 refused, no row had the right format. With both at 0, the file had no movements.
// Every text ends with the same sentence saying the existing movements were not changed.
TEST(MovementImportTexts, SayWhyNothingCameInAndListTheFirstDetails)
{
    const struct {
        int read;
        qsizetype refused;
        const char* expected;
    } cases[] = {
        { 2, 1,
            "Nessun movimento importato: nessuno dei 2 movimenti letti dal file 'f.csv' è dell'anno 2024. "
            "I movimenti esistenti non sono stati modificati." },
        { 0, 3,
            "Nessun movimento importato: nessuna delle 3 righe del file 'f.csv' è nel formato corretto. "
            "I movimenti esistenti non sono stati modificati." },
        { 0, 0,
            "Nessun movimento importato: il file 'f.csv' non contiene movimenti. "
            "I movimenti esistenti non sono stati modificati." },
    };
    for (const auto& c : cases) {
        MovementImportResult r;
        r.read = c.read;
        r.refusedRows = c.refused;
        EXPECT_EQ(noMovementText("f.csv", r, 2024), QString::fromUtf8(c.expected));
    }
    // With no details the text is empty. Otherwise a blank line, the heading and one detail per
    // line follow. Seven details show the first five plus "... (altre 2)", since 7 - 5 = 2.
    EXPECT_EQ(importDetailText({}), QString());
    EXPECT_EQ(importDetailText({ "a", "b" }), "\r\n\r\nRighe non importate o modificate:\r\na\r\nb");
    EXPECT_EQ(importDetailText({ "1", "2", "3", "4", "5", "6", "7" }),
        "\r\n\r\nRighe non importate o modificate:\r\n1\r\n2\r\n3\r\n4\r\n5\r\n... (altre 2)");
}

// Rows the interface leaves out for the other side are no errors: counted, passed on and told
// apart in the messages.
TEST_F(MovementCsvImportTest, SkippedRowsArePassedOnAndReportedApart)
{
    // This engine reads nothing and reports four skipped rows, so skipped alone decides the reason
    // given by noMovementText.
    MovementCsvImport import([](RecordTable&, const QString&, const QString&, bool) {
        CsvEngineResult r;
        r.skipped = 4;
        return r;
    });
    const MovementImportResult result = import.run(table, "b.csv", 2024, false);
    EXPECT_EQ(result.skipped, 4);
    EXPECT_EQ(result.refusedRows, 0);
    EXPECT_FALSE(result.imported());
    EXPECT_EQ(noMovementText("b.csv", result, 2024),
        QString::fromUtf8("Nessun movimento importato: le 4 righe del file 'b.csv' hanno l'importo vuoto o "
                          "dell'altro segno. I movimenti esistenti non sono stati modificati."));
    // importSkippedText gives nothing for 0; for any other count it gives a blank line followed by
    // the count.
    EXPECT_EQ(importSkippedText(0), QString());
    EXPECT_EQ(importSkippedText(3), "\r\n\r\nRighe saltate (importo vuoto o dell'altro segno): 3");
}
