// The undo store of the last import: copies before and after, only the last import kept, the rows
// changed after the import, a damaged copy or record refused before anything is touched.
#include "import/ImportUndo.h"

#include "base/AtomicFile.h"
#include "base/DateTime.h"
#include "base/SystemFormats.h"
#include "storage/TDC.h"
#include "storage/TableFile.h"
#include "support/Seams.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>
#include <vector>

using namespace contivo;

namespace {

// One row of a movement table as these tests build it; only the date, comment, amount and balance
// vary, and the category is always the same fixed value in movementFile.
struct Movement {
    QDate date;
    QString comment;
    double amount = 0;
    double balance = 0; ///< Saldo: derived, written by the ledger
};

// Builds an in-memory table with the movement field layout, appends and posts one record per
// Movement, and returns the serialized bytes, so tests write files that read like real ledgers.
// Month comes from the date: a row dated 5 March gets 3. An empty vector still gives a table with
// its fields and no rows.
QByteArray movementFile(const std::vector<Movement>& rows)
{
    RecordTable table(QStringLiteral("T"));
    TDC::DeclareMovementFields(table);
    for (const Movement& m : rows) {
        table.Append();
        table.FieldByName(QStringLiteral("Data")).SetAsDateTime(dt::fromDate(m.date));
        table.FieldByName(QStringLiteral("Tipologia")).SetAsString(QStringLiteral("Cibo"));
        table.FieldByName(QStringLiteral("Commento")).SetAsString(m.comment);
        table.FieldByName(QStringLiteral("Movimento")).SetAsFloat(m.amount);
        table.FieldByName(QStringLiteral("Mese")).SetAsInteger(m.date.month());
        table.FieldByName(QStringLiteral("Saldo")).SetAsFloat(m.balance);
        table.Post();
    }
    return TableFileFormat::Serialize(table);
}

class ImportUndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The temporary folder must exist before any path under it is used. Formats are overridden
        // so the date text from describe does not depend on the machine's locale, and TearDown
        // resets them so later tests see the defaults.
        ASSERT_TRUE(m_dir.isValid());
        SystemFormats::override(
            { QLatin1Char(','), QLatin1Char('.'), QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss") });
    }
    void TearDown() override { SystemFormats::reset(); }

    // The result ends with a slash. file() puts tables under Tabelle/2024 inside it, which is the
    // relative path the damaged-record test expects to find in the stored JSON.
    QString data() const { return m_dir.path() + QStringLiteral("/data/"); }
    QString file(const QString& name) const { return data() + QStringLiteral("Tabelle/2024/") + name; }
    void write(const QString& path, const QByteArray& bytes)
    {
        // A fresh temporary folder has no Tabelle/2024 yet, so the folder chain is created before
        // the first write.
        QDir().mkpath(QFileInfo(path).absolutePath());
        writeFileAtomically(path, bytes);
    }
    static QByteArray read(const QString& path) { return readWholeFile(path); }
    // Lists the subfolders of Temp/Annulla; the tests count them to check that copies of earlier
    // imports were removed.
    QStringList storeFolders() const
    {
        return QDir(data() + QStringLiteral("Temp/Annulla")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    // The second to fourth fields are the names describe prints after "in", and the last is the
    // imported row count it prints before "movimenti".
    static ImportUndoTarget target(const QString& source, int rows)
    {
        return { source, QStringLiteral("Casa"), QStringLiteral("2024"), QStringLiteral("Uscite"), rows };
    }

    QTemporaryDir m_dir;
    // The first test's expected description shows this moment to the minute: 15/06/2024 10:05.
    FixedClock m_clock { QDateTime(QDate(2024, 6, 15), QTime(10, 5, 30)) };
    // Before the import the file has one row. The imported version keeps it and adds two, so
    // balances run -500, then -500 - 12.5 = -512.5, then -512.5 - 2 = -514.5.
    const std::vector<Movement> m_earlier { { QDate(2024, 1, 10), QStringLiteral("affitto"), 500, -500 } };
    const std::vector<Movement> m_imported { { QDate(2024, 1, 10), QStringLiteral("affitto"), 500, -500 },
        { QDate(2024, 3, 5), QStringLiteral("spesa"), 12.5, -512.5 },
        { QDate(2024, 3, 6), QStringLiteral("pane"), 2, -514.5 } };
};

}

TEST_F(ImportUndoTest, UndoPutsTheFilesBackAndRemovesWhatTheImportCreated)
{
    const ImportUndo store(data());
    EXPECT_FALSE(store.canUndo());
    EXPECT_FALSE(store.last().has_value());
    const QByteArray before = movementFile(m_earlier);
    write(file("Casa.OUT"), before);

    // The copies are taken before the import writes. Casa.IN does not exist yet, so undo must
    // later delete it. Casa.OUT is listed twice to check that it is copied once.
    ImportUndo::Snapshot snapshot
        = store.begin(target(QStringLiteral("/x/Movimenti_Casa_2024_USCITE.csv"), 2),
            { file("Casa.OUT"), file("Casa.IN"), file("Casa.OUT") });
    EXPECT_FALSE(store.canUndo()) << "nothing is offered before the import is recorded";
    write(file("Casa.OUT"), movementFile(m_imported));
    write(file("Casa.IN"), movementFile({}));
    // finish reports true here because both listed files now differ from their copies.
    ASSERT_TRUE(snapshot.finish());

    const std::optional<ImportUndoRecord> record = store.last();
    ASSERT_TRUE(record.has_value());
    // The source path is cut to its file name, the date follows the overridden format, and the
    // seconds of the clock are dropped.
    EXPECT_EQ(ImportUndo::describe(*record),
        "Importazione del 15/06/2024 10:05 di Movimenti_Casa_2024_USCITE.csv: 2 movimenti in Casa 2024 "
        "Uscite");
    ASSERT_EQ(record->files.size(), 2) << "a file named twice is copied once";
    EXPECT_EQ(store.rowsChangedSince(*record), 0);

    // Undo must rewrite Casa.OUT with the earlier bytes, delete the file the import created, and
    // remove the store folder, leaving nothing to undo.
    store.undo(*record);
    EXPECT_EQ(read(file("Casa.OUT")), before);
    EXPECT_FALSE(QFileInfo::exists(file("Casa.IN")));
    EXPECT_FALSE(store.canUndo());
    EXPECT_TRUE(storeFolders().isEmpty());
}

TEST_F(ImportUndoTest, OnlyTheLastImportThatChangedAFileIsKept)
{
    const ImportUndo store(data());
    write(file("Casa.OUT"), movementFile(m_earlier));
    // Three imports, each adding one row.
    const QByteArray contents[] = { movementFile({ m_imported[0], m_imported[1] }), movementFile(m_imported),
        movementFile({ m_imported[0], m_imported[1], m_imported[2], m_imported[2] }) };
    // Each pass copies the file as the previous pass left it. The third content repeats the last
    // row so that each pass adds one. Every successful finish replaces the earlier folder, so
    // three imports leave one.
    for (const QByteArray& content : contents) {
        ImportUndo::Snapshot s = store.begin(target(QStringLiteral("a.csv"), 1), { file("Casa.OUT") });
        write(file("Casa.OUT"), content);
        ASSERT_TRUE(s.finish());
    }
    EXPECT_EQ(storeFolders().size(), 1) << "the copies of earlier imports are removed";

    // An import that leaves its files as they were keeps the earlier record.
    {
        // The file is not written, so finish returns false and the third "a.csv" record stays the
        // one offered.
        ImportUndo::Snapshot s = store.begin(target(QStringLiteral("b.csv"), 0), { file("Casa.OUT") });
        EXPECT_FALSE(s.finish());
    }
    EXPECT_EQ(storeFolders().size(), 1);
    const std::optional<ImportUndoRecord> record = store.last();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->target.sourceFile, "a.csv");
    store.undo(*record);
    // The copy taken by the last kept import holds contents[1], not the original one-row file.
    EXPECT_EQ(read(file("Casa.OUT")), contents[1]) << "the undo goes back one import only";
}

TEST_F(ImportUndoTest, AnImportEndedByAnErrorAfterAWriteIsRecordedAllTheSame)
{
    const ImportUndo store(data());
    const QByteArray before = movementFile(m_earlier);
    write(file("Casa.OUT"), before);
    // The exception leaves this scope before finish is called. The store still records the import
    // because Casa.OUT was already written.
    try {
        ImportUndo::Snapshot s
            = store.begin(target(QStringLiteral("a.csv"), 2), { file("Casa.OUT"), file("Casa.IN") });
        write(file("Casa.OUT"), movementFile(m_imported));
        throw std::runtime_error("disk full");
    } catch (const std::runtime_error&) {
    }
    const std::optional<ImportUndoRecord> record = store.last();
    ASSERT_TRUE(record.has_value());
    store.undo(*record);
    EXPECT_EQ(read(file("Casa.OUT")), before);
}

TEST_F(ImportUndoTest, RowsChangedAfterTheImportAreCounted)
{
    // The ledger rewrites the derived month and balance of every row: that is no change.
    std::vector<Movement> rebalanced = m_imported;
    // Only the derived balance changes here, and the expected count is 0.
    for (Movement& m : rebalanced)
        m.balance = 0;
    std::vector<Movement> edited = m_imported;
    edited[1].amount = 13;
    std::vector<Movement> added = m_imported;
    added.push_back({ QDate(2024, 4, 1), QStringLiteral("a mano"), 7, 0 });
    // A label for failure messages, the change made after the import, and the number of changed
    // rows expected.
    struct Case {
        const char* what;
        std::function<void(const QString&)> change;
        int expected;
    };
    // Counts are taken against the three rows the import left. A deleted or unreadable file counts
    // all three, and an edit plus an added row counts two.
    const std::vector<Case> cases {
        { "nothing", [](const QString&) {}, 0 },
        { "balances rewritten", [&](const QString& p) { write(p, movementFile(rebalanced)); }, 0 },
        { "an amount edited", [&](const QString& p) { write(p, movementFile(edited)); }, 1 },
        { "a row added", [&](const QString& p) { write(p, movementFile(added)); }, 1 },
        { "two rows deleted", [&](const QString& p) { write(p, movementFile({ m_imported[0] })); }, 2 },
        { "an edit and an addition",
            [&](const QString& p) {
                std::vector<Movement> both = edited;
                both.push_back(added.back());
                write(p, movementFile(both));
            },
            2 },
        { "the file deleted", [](const QString& p) { QFile::remove(p); }, 3 },
        { "the file damaged", [&](const QString& p) { write(p, "not a table"); }, 3 },
    };
    for (const Case& c : cases) {
        // A new store is cleared and the file is reset to m_earlier, so no record or file content
        // from the previous case reaches this one.
        const ImportUndo store(data());
        store.clear();
        write(file("Casa.OUT"), movementFile(m_earlier));
        ImportUndo::Snapshot s = store.begin(target(QStringLiteral("a.csv"), 2), { file("Casa.OUT") });
        write(file("Casa.OUT"), movementFile(m_imported));
        ASSERT_TRUE(s.finish()) << c.what;
        c.change(file("Casa.OUT"));
        // Dereferencing last() relies on the finish asserted above having recorded the import.
        EXPECT_EQ(store.rowsChangedSince(*store.last()), c.expected) << c.what;
    }
}

TEST_F(ImportUndoTest, ADamagedCopyOrRecordChangesNothing)
{
    const ImportUndo store(data());
    write(file("Casa.OUT"), movementFile(m_earlier));
    {
        ImportUndo::Snapshot s
            = store.begin(target(QStringLiteral("a.csv"), 2), { file("Casa.OUT"), file("Casa.IN") });
        write(file("Casa.OUT"), movementFile(m_imported));
        write(file("Casa.IN"), movementFile({}));
        ASSERT_TRUE(s.finish());
    }
    const QByteArray importedBytes = read(file("Casa.OUT"));
    const ImportUndoRecord record = *store.last();
    // Overwriting the before-copy of the first file in the store folder makes that copy no longer
    // match what was recorded.
    write(record.folder + record.files[0].beforeCopy, "changed");
    try {
        store.undo(record);
        ADD_FAILURE() << "a damaged copy was restored";
    } catch (const std::runtime_error& e) {
        // The error must name the table whose copy is damaged.
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(file("Casa.OUT"))) << e.what();
    }
    // The refused undo has written nothing: the imported bytes remain, the created file stays, and
    // the record is still offered.
    EXPECT_EQ(read(file("Casa.OUT")), importedBytes);
    EXPECT_TRUE(QFileInfo::exists(file("Casa.IN"))) << "the file the import created stays";
    EXPECT_TRUE(store.canUndo());

    // A record pointing out of the data folder is refused as damaged.
    const QString recordFile = store.folder() + ImportUndo::recordFileName();
    QByteArray json = read(recordFile);
    // The record stores table paths as JSON strings relative to the data folder. A path climbing
    // out of it, or truncated JSON, must make last() throw.
    json.replace("\"Tabelle/2024/Casa.OUT\"", "\"../outside\"");
    write(recordFile, json);
    EXPECT_THROW(store.last(), std::runtime_error);
    write(recordFile, "{");
    EXPECT_THROW(store.last(), std::runtime_error);

    // Files outside the data folder are never taken.
    EXPECT_THROW(store.begin(target(QStringLiteral("a.csv"), 1), { m_dir.path() + QStringLiteral("/x.OUT") }),
        std::invalid_argument);
}

TEST_F(ImportUndoTest, ATableImportIsNamedByItsTable)
{
    // This record is built by hand, without a store. Its year and kind are left empty, and the
    // expected text names only the table and counts "righe" instead of "movimenti".
    ImportUndoRecord record;
    record.when = QDateTime(QDate(2024, 6, 15), QTime(9, 7));
    record.target = { QStringLiteral("/home/u/tipi.csv"), QStringLiteral("Tipologie movimenti"), {}, {}, 4 };
    EXPECT_EQ(ImportUndo::describe(record),
        "Importazione del 15/06/2024 09:07 di tipi.csv: 4 righe in Tipologie movimenti");
}
