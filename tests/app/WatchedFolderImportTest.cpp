// The watched-folder import without a window: what each dropped file becomes, the question asked
// for it, the files written and removed, and the balloon that reports it.
#include "AppFixture.h"

#include "app/WatchedFolderImport.h"
#include "base/AtomicFile.h"

#include <QFile>

using namespace contivo;
using namespace contivo::testing;

namespace {

using Kind = WatchedFileOutcome::Kind;

// The four-field header plus each given line, all ending in CRLF; an empty list gives a header
// with no rows.
QByteArray csv(std::initializer_list<const char*> lines)
{
    QByteArray bytes = "Data;Tipologia;Commento;Importo\r\n";
    for (const char* line : lines)
        bytes += QByteArray(line) + "\r\n";
    return bytes;
}

class WatchedFolderImportTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // No window is built in these tests, so the m_dc that WatchedFolderImport is constructed
        // on is made and set up here before each test.
        m_dc = std::make_unique<TDC>();
        m_dc->DCCreate();
    }
    QString drop(const QString& name, const QByteArray& bytes)
    {
        // Returns the full path, because the balloon texts quote it and the checks test whether it
        // still exists.
        const QString path = exchange() + name;
        writeText(path, bytes);
        return path;
    }
    struct Question {
        QString category;
        int year;
    };
    // Records each question and gives the answer.
    WatchedFolderImport::Confirm answer(bool yes)
    {
        // The callback captures this, so m_questions records every question with the category and
        // year the import passes, and every question gets the same answer.
        return [this, yes](const QString& category, int year) {
            m_questions.push_back({ category, year });
            return yes;
        };
    }
    std::vector<Question> m_questions;
    const std::vector<Row> earlier { { QDate(2024, 1, 10), "Casa", "affitto", 500, 1 } };
};

}

TEST_F(WatchedFolderImportTest, EachDroppedFileEndsInOneOutcomeAndOneBalloon)
{
    // Each case fixes the answer given and everything expected after it: the outcome, the Casa.OUT
    // content, and the balloon's title, text and error flag.
    const struct Case {
        const char* name;
        std::initializer_list<const char*> lines;
        bool yes;
        Kind kind;
        int count;
        bool wroteFiles;
        std::vector<Row> expense; // Casa.OUT afterwards
        const char* title;
        const char* text; // {f} stands for the dropped file's path
        bool error;
    } cases[] = {
        { "Movimenti_Casa_2024_USCITE.csv", { "05/03/2024;Cibo;spesa;12,50", "31/12/2023;Cibo;vecchia;1,00" },
            true, Kind::Imported, 1, true,
            { { QDate(2024, 1, 10), "Casa", "affitto", 500, 1 },
                { QDate(2024, 3, 5), "Cibo", "spesa", 12.5, 3 } },
            "Importazione movimenti",
            "Sono state importate 1 nuove uscite per la categoria Casa. Il file è stato rimosso.", false },
        { "Movimenti_Casa_2024_USCITE.csv", { "05/03/2024;Cibo;spesa;12,50" }, false, Kind::Refused, 0, false,
            { { QDate(2024, 1, 10), "Casa", "affitto", 500, 1 } }, "Importazione movimenti",
            "L'importazione dal file '{f}' è stata rifiutata dall'utente. Il file è stato rimosso.", false },
        { "Movimenti_Casa_2024_ALTRO.csv", { "05/03/2024;Cibo;spesa;12,50" }, true, Kind::Failed, 0, false,
            { { QDate(2024, 1, 10), "Casa", "affitto", 500, 1 } }, "Importazione movimenti fallita",
            "Il tentativo di importazione dei movimenti nel file '{f}' è fallito. Il formato potrebbe essere "
            "errato. Il file è stato rimosso.",
            true },
        // Rows of another year only: the files are written (nothing of the year kept) and the
        // outcome is a failure.
        { "Movimenti_Casa_2024_USCITE.csv", { "05/03/2023;Cibo;spesa;12,50" }, true, Kind::Failed, 0, true,
            { { QDate(2024, 1, 10), "Casa", "affitto", 500, 1 } }, "Importazione movimenti fallita",
            "Il tentativo di importazione dei movimenti nel file '{f}' è fallito. Il formato potrebbe essere "
            "errato. Il file è stato rimosso.",
            true },
    };
    for (const Case& c : cases) {
        // The first two cases share a file name, so the answer and the first line are added to
        // tell them apart in failure output.
        SCOPED_TRACE(std::string(c.name) + (c.yes ? " yes" : " no") + " " + *c.lines.begin());
        // Each case restarts from the same Casa files and an empty question list, so the
        // single-question check holds per case.
        writeMovements(yearFolder(2024) + "Casa.OUT", earlier);
        writeMovements(yearFolder(2024) + "Casa.IN", {});
        m_questions.clear();
        const QString path = drop(c.name, csv(c.lines));

        WatchedFolderImport import(*m_dc);
        const WatchedFileOutcome outcome = import.importFile(path, answer(c.yes));

        // All four cases ask exactly once, including the unknown side ALTRO and the file whose
        // rows are all of 2023.
        ASSERT_EQ(m_questions.size(), 1u);
        EXPECT_EQ(m_questions[0].category, "Casa");
        EXPECT_EQ(m_questions[0].year, 2024);
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.count, c.count);
        EXPECT_EQ(outcome.wroteFiles, c.wroteFiles);
        EXPECT_EQ(outcome.category, "Casa");
        EXPECT_EQ(outcome.year(), 2024);
        // The dropped file is removed in every one of these outcomes, refused and failed included.
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(readMovements(yearFolder(2024) + "Casa.OUT"), c.expense);
        // balloon() is static and builds the title, text and error flag from the outcome alone.
        const WatchedFileBalloon balloon = WatchedFolderImport::balloon(outcome);
        EXPECT_EQ(balloon.title, QString::fromUtf8(c.title));
        EXPECT_EQ(balloon.text, QString::fromUtf8(c.text).replace("{f}", path));
        EXPECT_EQ(balloon.error, c.error);
    }
}

TEST_F(WatchedFolderImportTest, ANewCategoryGetsBothFilesAndTheQuestionKeepsTheNamesCase)
{
    const QString path = drop("Movimenti_orto_2025_ENTRATE.csv", csv({ "01/02/2025;Raccolto;zucche;7" }));

    WatchedFolderImport import(*m_dc);
    const WatchedFileOutcome outcome = import.importFile(path, answer(true));

    ASSERT_EQ(m_questions.size(), 1u);
    // The question keeps the lower-case "orto" as written in the file name. The files are named
    // the same way, and the row reads back with month 2.
    EXPECT_EQ(m_questions[0].category, "orto");
    EXPECT_EQ(m_questions[0].year, 2025);
    EXPECT_EQ(outcome.kind, Kind::Imported);
    EXPECT_EQ(readMovements(yearFolder(2025) + "orto.IN"),
        (std::vector<Row> { { QDate(2025, 2, 1), "Raccolto", "zucche", 7, 2 } }));
    EXPECT_TRUE(readMovements(yearFolder(2025) + "orto.OUT").empty());
    EXPECT_EQ(WatchedFolderImport::balloon(outcome).text,
        "Sono state importate 1 nuove entrate per la categoria orto. Il file è stato rimosso.");
}

TEST_F(WatchedFolderImportTest, ErrorsReachTheCallerAndTheFileStays)
{
    writeMovements(yearFolder(2024) + "Casa.OUT", earlier);
    const QByteArray before = readWholeFile(yearFolder(2024) + "Casa.OUT");
    {
        // A year part that is no number: no question, nothing written.
        const QString path = drop("Movimenti_Casa_20x4_USCITE.csv", csv({ "05/03/2024;Cibo;spesa;12,50" }));
        WatchedFolderImport import(*m_dc);
        // A year part that is not a number throws std::runtime_error before any question is asked.
        EXPECT_THROW(import.importFile(path, answer(true)), std::runtime_error);
        EXPECT_TRUE(m_questions.empty());
        EXPECT_TRUE(QFile::exists(path));
    }
    {
        // The engine fails (a missing interface, an unreadable file).
        const QString path = drop("Movimenti_Casa_2024_USCITE.csv", csv({ "05/03/2024;Cibo;spesa;12,50" }));
        // The second constructor argument replaces the CSV engine. This one throws, to check that
        // the error reaches the caller.
        WatchedFolderImport import(
            *m_dc, [](RecordTable&, const QString&, const QString&, bool) -> ledger::CsvEngineResult {
                throw std::runtime_error("interfaccia mancante");
            });
        // try/catch is used instead of EXPECT_THROW so the message can be checked too. The
        // runtime_error thrown by the engine arrives as ledger::CsvEngineError with its text
        // unchanged; any other exception type propagates and fails the test.
        try {
            import.importFile(path, answer(true));
            ADD_FAILURE() << "the engine's error was swallowed";
        } catch (const ledger::CsvEngineError& error) {
            EXPECT_STREQ(error.what(), "interfaccia mancante");
        }
        EXPECT_TRUE(QFile::exists(path));
    }
    // Neither failure changed a byte of Casa.OUT.
    EXPECT_EQ(readWholeFile(yearFolder(2024) + "Casa.OUT"), before);
}

TEST_F(WatchedFolderImportTest, OnlyDroppedMovementFilesAreListedAndAFileGoneMeanwhileIsSkipped)
{
    const QString b = drop("Movimenti_B_2024_USCITE.csv", "x");
    const QString a = drop("Movimenti_A_2024_ENTRATE.csv", "x");
    drop("Altro_A_2024_ENTRATE.csv", "x");
    QDir().mkpath(exchange() + "Movimenti_cartella");
    // Only the two Movimenti_ CSV files are listed; the Altro_ file and the Movimenti_cartella
    // directory are not. The order is not fixed, so the list is sorted before comparing.
    QStringList listed = WatchedFolderImport::droppedFiles();
    listed.sort();
    EXPECT_EQ(listed, (QStringList { a, b }));

    // Removing the file after it was listed stands for a file taken away before its turn.
    QFile::remove(a);
    WatchedFolderImport import(*m_dc);
    const WatchedFileOutcome outcome = import.importFile(a, answer(true));
    EXPECT_EQ(outcome.kind, Kind::Gone);
    EXPECT_TRUE(m_questions.empty());
    // A Gone outcome asks nothing and gives a balloon with empty text.
    EXPECT_TRUE(WatchedFolderImport::balloon(outcome).text.isEmpty());
}
