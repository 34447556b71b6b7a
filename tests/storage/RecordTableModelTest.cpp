/*
 * Tests that RecordTableModel shows a RecordTable as a Qt item model. The tests expect it to show
 * only the rows of the month selected in TabellaMesi, in the table's sort order. They also expect
 * it to follow the table cursor in both directions and to report each single-row change with the
 * narrowest row signals. The fixture fills the month table, selects month 3, and offers helpers to
 * append income rows and read a model column. ModelMirror rebuilds what a view would hold from the
 * model's signals alone, and ChangeLog records those signals in order. Each test compares both
 * against a freshly built model on the same table, which reads the table's state with no signal
 * history.
 */
#include "storage/RecordTableModel.h"
#include "storage/TDC.h"

#include "base/SystemFormats.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <functional>
#include <random>

using namespace contivo;

namespace {

class Model : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fixed separators and formats make display texts such as "1234,50" independent of the
        // machine's locale; TearDown restores the defaults.
        SystemFormats::override(
            { QLatin1Char(','), QLatin1Char('.'), QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss") });
        // Twelve month rows, each holding its number in the first field.
        for (int m = 1; m <= 12; ++m) {
            dc.TabellaMesi.Append();
            dc.TabellaMesi.Fields(0).SetAsInteger(m);
            dc.TabellaMesi.Post();
        }
        // Month 3 becomes current; the income table is expected to show only rows whose Mese
        // matches it.
        dc.TabellaMesi.Locate("Mese", "3");
    }
    void TearDown() override { SystemFormats::reset(); }
    // Appends and posts one income row. The date is 45300 plus day, so a "Mese;Data" sort orders
    // the rows of a month by day.
    void add(int month, int day, double amount)
    {
        RecordTable& t = dc.TabellaEntrate;
        t.Append();
        t.FieldByName("Data").SetAsDateTime(45300 + day);
        t.FieldByName("Movimento").SetAsFloat(amount);
        t.FieldByName("Mese").SetAsInteger(month);
        t.Post();
    }
    QStringList column(const RecordTableModel& model, int col)
    {
        // Reads the display-role text of one column across every row the model reports.
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.data(model.index(r, col)).toString();
        return out;
    }

    // Each test builds its own TDC, so no row carries over from one test to the next.
    TDC dc;
};

}

TEST_F(Model, ShowsTheVisibleRowsInOrderWithDisplayFormats)
{
    RecordTableModel model(&dc.TabellaEntrate);
    // Rows (3, 20) and (3, 10) are visible and (4, 1) is hidden. After the sort, day 10 comes
    // first, so the amounts read "-0,13", then "1234,50".
    add(3, 20, 1234.5);
    add(4, 1, 7);
    add(3, 10, -0.125);
    dc.TabellaEntrate.SortOn("Mese;Data");
    ASSERT_EQ(model.columnCount(), 6);
    ASSERT_EQ(model.rowCount(), 2);
    // The field is named "Movimento"; passing "movimento" shows that column lookup ignores case.
    const int amount = model.columnOfField("movimento");
    EXPECT_EQ(model.headerData(amount, Qt::Horizontal).toString(), "Movimento");
    EXPECT_EQ(column(model, amount), QStringList({ "-0,13", "1234,50" }));
    // The display role rounds to two decimals, while the edit role keeps the full value -0,125.
    EXPECT_EQ(model.data(model.index(0, amount), Qt::EditRole).toString(), "-0,125");
    // Saldo is never written, so its null value reads as an empty string.
    EXPECT_EQ(model.data(model.index(0, model.columnOfField("Saldo"))).toString(), "") << "null";
    EXPECT_TRUE(
        model.data(model.index(0, amount), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);

    // Moving the month cursor alone swaps the visible set to the single month-4 row, with no call
    // on the model.
    dc.TabellaMesi.Locate("Mese", "4");
    EXPECT_EQ(column(model, amount), QStringList({ "7,00" }));
}

TEST_F(Model, FollowsTheCursorBothWays)
{
    RecordTableModel model(&dc.TabellaEntrate);
    add(3, 1, 1);
    add(3, 2, 2);
    add(3, 3, 3);
    QSignalSpy current(&model, &RecordTableModel::currentRowChanged);
    // Moving the table cursor to the second row emits currentRowChanged with row 1.
    dc.TabellaEntrate.First();
    dc.TabellaEntrate.Next();
    ASSERT_GE(current.count(), 1);
    EXPECT_EQ(current.last().at(0).toInt(), 1);
    EXPECT_EQ(model.currentRow(), 1);
    // The other direction: setting the model row moves the table cursor onto the third row, whose
    // amount is 3.
    model.setCurrentRow(2);
    EXPECT_EQ(dc.TabellaEntrate.FieldByName("Movimento").AsFloat(), 3.0);
    EXPECT_EQ(current.last().at(0).toInt(), 2);
}

TEST_F(Model, ResetsOnceWhenNotificationsComeBack)
{
    RecordTableModel model(&dc.TabellaEntrate);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // While controls are disabled the model hears nothing: 50 appends cause no reset and leave
    // rowCount at 0.
    dc.TabellaEntrate.DisableControls();
    for (int i = 0; i < 50; ++i)
        add(3, i, i);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(model.rowCount(), 0) << "the grid keeps its old picture meanwhile";
    // Enabling controls again brings exactly one reset, after which all 50 rows appear.
    dc.TabellaEntrate.EnableControls();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.rowCount(), 50);

    // A load replaces the fields: the columns follow.
    RecordTable other("Other");
    other.AddField("Solo", FieldType::Integer);
    // Replaces the field definitions with a single integer field and no rows; the model's columns
    // follow to 1.
    dc.TabellaEntrate.ReplaceContent(other.FieldDefs(), {}, {});
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_EQ(model.rowCount(), 0);
}

// --- row changes ---------------------------------------------------------------------------------

namespace {

QStringList modelRows(const QAbstractItemModel& model)
{
    // Renders each row as its display texts joined with '|', the common form used to compare a
    // mirror with a fresh model.
    QStringList rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model.columnCount(); ++c)
            cells << model.data(model.index(r, c)).toString();
        rows << cells.join(u'|');
    }
    return rows;
}

std::string lines(const QStringList& list, const char* separator = "\n")
{
    // Converts to std::string so gtest prints mismatches as readable text.
    return list.join(QString::fromLatin1(separator)).toStdString();
}

/// What a view knows of a model: rows read once when the model reports them (inserted, changed
/// or after a reset) and moved or dropped only as the model says. A row change reported at the
/// wrong place or not at all leaves it different from the table.
class ModelMirror {
public:
    // Starts from a snapshot, then updates only on signals. Inserted rows are read by index after
    // the signal, so an insert reported at the wrong position leaves a misplaced row in the
    // mirror.
    explicit ModelMirror(const QAbstractItemModel& model)
        : m_model(model)
    {
        m_rows = modelRows(model);
        // Every connection uses m_context as its context object, so it ends when the mirror is
        // destroyed and no lambda outlives the captured this.
        QObject::connect(
            &model, &QAbstractItemModel::modelReset, &m_context, [this] { m_rows = modelRows(m_model); });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &m_context,
            [this](const QModelIndex&, int first, int last) {
                for (int r = first; r <= last; ++r)
                    m_rows.insert(r, row(r));
            });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &m_context,
            [this](const QModelIndex&, int first, int last) { m_rows.remove(first, last - first + 1); });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &m_context,
            [this](const QModelIndex& from, const QModelIndex& to) {
                // Rereads every row in the reported range, so a dataChanged that misses a row
                // leaves stale text.
                for (int r = from.row(); r <= to.row(); ++r)
                    m_rows[r] = row(r);
            });
    }
    const QStringList& rows() const { return m_rows; }

private:
    // Rebuilds all rows and takes row r; QStringList::value yields an empty string for an
    // out-of-range index instead of asserting.
    QString row(int r) const { return modelRows(m_model).value(r); }

    const QAbstractItemModel& m_model;
    QObject m_context;
    QStringList m_rows;
};

/// The model's structural signals in order: "reset", "inserted N", "removed N", "changed N".
class ChangeLog {
public:
    explicit ChangeLog(const QAbstractItemModel& model)
    {
        QObject::connect(&model, &QAbstractItemModel::modelReset, &m_context, [this] { m_log << "reset"; });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &m_context,
            [this](const QModelIndex&, int first, int last) { m_log << span("inserted", first, last); });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &m_context,
            [this](const QModelIndex&, int first, int last) { m_log << span("removed", first, last); });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &m_context,
            [this](const QModelIndex& from, const QModelIndex& to) {
                m_log << span("changed", from.row(), to.row());
            });
        // rowsMoved and layoutChanged are logged too, so a test expecting only inserts and removes
        // fails if either one is emitted.
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, &m_context, [this] { m_log << "moved"; });
        QObject::connect(
            &model, &QAbstractItemModel::layoutChanged, &m_context, [this] { m_log << "layout"; });
    }
    const QStringList& log() const { return m_log; }

private:
    // Writes a single row as "inserted 3" and a range as "removed 1-4"; the range suffix is added
    // only when last differs from first.
    static QString span(const char* what, int first, int last)
    {
        return QString::fromLatin1(what) + u' ' + QString::number(first)
            + (last == first ? QString() : u'-' + QString::number(last));
    }
    QObject m_context;
    QStringList m_log;
};

}

TEST_F(Model, ASingleRowChangeIsReportedAsThatRowAndBulkChangesAsAReset)
{
    RecordTable& t = dc.TabellaEntrate;
    // Sets day, month and comment, then posts. Callers open the row first, with Append or an
    // earlier Edit.
    auto post = [&t](int day, int month, const char* comment) {
        t.FieldByName("Data").SetAsDateTime(45300 + day);
        t.FieldByName("Mese").SetAsInteger(month);
        t.FieldByName("Commento").SetAsString(QString::fromLatin1(comment));
        t.Post();
    };
    auto append = [&](int day, int month, const char* comment) {
        t.Append();
        post(day, month, comment);
    };
    // Writes one field of the current row, then posts or cancels.
    auto edit = [&t](const char* field, double value, bool keep = true) {
        t.Edit();
        t.FieldByName(QString::fromLatin1(field)).SetAsFloat(value);
        keep ? t.Post() : t.Cancel();
    };
    // One scenario: where the cursor starts, the change made, the exact signal log expected and
    // the current row afterwards.
    struct Case {
        const char* name;
        const char* current; // the comment of the row the cursor is put on first
        std::function<void()> act;
        const char* log; // the model's signals, as ChangeLog writes them
        int currentAfter; // the model's current row afterwards
    };
    // Month 3 shows a (day 10), b (day 20), c (day 30) in this order; d is in month 4.
    const std::vector<Case> cases = {
        { "append between two rows", "a", [&] { append(15, 3, "n"); }, "inserted 1", 1 },
        { "append after every row", "a", [&] { append(40, 3, "n"); }, "inserted 3", 3 },
        { "append into another month", "b", [&] { append(15, 4, "n"); }, "", 2 },
        { "edit that moves the row later", "a", [&] { edit("Data", 45325); },
            "changed 0, removed 0, inserted 1", 1 },
        { "edit that moves the row first", "c", [&] { edit("Data", 45301); },
            "changed 2, removed 2, inserted 0", 0 },
        { "edit in place", "b", [&] { edit("Movimento", 9); }, "changed 1, changed 1", 1 },
        { "edit into another month", "b", [&] { edit("Mese", 4); }, "changed 1, removed 1", 1 },
        { "cancelled edit", "c", [&] { edit("Movimento", 9, false); }, "changed 2, changed 2", 2 },
        { "delete", "b", [&] { t.Delete(); }, "removed 1", 1 },
        { "delete the last row", "c", [&] { t.Delete(); }, "removed 2", 1 },
        { "new order", "a", [&] { t.SortOn("Mese;Commento"); }, "reset", 0 },
        { "another month", "a", [&] { dc.TabellaMesi.Locate("Mese", "4"); }, "reset", 0 },
        { "empty table", "a", [&] { t.EmptyTable(); }, "reset", -1 },
        { "batch of posts", "a",
            [&] {
                // Inside the batch, the append and the edit are silent. EnableControls then gives
                // a single reset, and the cursor stays on the new row, which is first because day
                // 2 precedes a's day 10.
                t.DisableControls();
                append(1, 3, "n");
                edit("Data", 45302);
                t.EnableControls();
            },
            "reset", 0 },
    };
    // Each case rebuilds the same four rows in mixed order, so the sort shows a, b, c. For
    // example, a at row 0 moved to day 25 is logged as changed at row 0, removed from 0 and
    // inserted at 1, between b (20) and c (30).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.EmptyTable();
        t.SortOn("Mese;Data");
        dc.TabellaMesi.Locate("Mese", "3");
        append(20, 3, "b");
        append(5, 4, "d");
        append(30, 3, "c");
        append(10, 3, "a");
        ASSERT_TRUE(t.Locate("Commento", QString::fromLatin1(c.current)));
        // The model is built after the setup rows are in, so their signals are not logged; the
        // mirror and log connect to it before the change.
        RecordTableModel model(&t);
        ModelMirror mirror(model);
        ChangeLog log(model);
        c.act();
        EXPECT_EQ(lines(log.log(), ", "), c.log);
        // The mirror, built only from signals, must match a model that reads the table afresh.
        EXPECT_EQ(lines(mirror.rows()), lines(modelRows(RecordTableModel(&t))));
        EXPECT_EQ(model.rowCount(), t.RecordCount());
        EXPECT_EQ(model.currentRow(), c.currentAfter);
    }
}

TEST_F(Model, StaysInStepWithTheTableThroughRandomChanges)
{
    RecordTable& t = dc.TabellaEntrate;
    // Fixed seeds keep each run of 300 random steps reproducible.
    for (const unsigned seed : { 1u, 2u, 3u, 4u }) {
        SCOPED_TRACE(seed);
        t.EmptyTable();
        t.SortOn("Mese;Data");
        // Starts on month 2, while new rows of any month take months 1 to 4, so month switches
        // change the visible set.
        dc.TabellaMesi.Locate("Mese", "2");
        RecordTableModel model(&t);
        // The tester checks the model's structural consistency after each signal and aborts the
        // test on the first failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        ModelMirror mirror(model);
        ChangeLog log(model);
        std::mt19937 random(seed);
        // Returns a value in [0, n); n must be positive.
        auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        int serial = 0;

        // One change of a single row (or of the cursor); the row's comment is its identity.
        auto change = [&](int kind) {
            // Edits, deletes and cursor moves need a row, so on an empty table they turn into an
            // append. This also keeps pick from being called with a record count of 0.
            if (t.IsEmpty() && kind >= 2)
                kind = 0;
            switch (kind) {
            case 0: // a new row in the month shown
            case 1: // a new row of any month
                t.Append();
                t.FieldByName("Data").SetAsDateTime(45300 + pick(20));
                t.FieldByName("Movimento").SetAsFloat(pick(100));
                // Serial comments give every row a distinct identity, so a misplaced row shows up
                // in the mirror comparison.
                t.FieldByName("Commento").SetAsString(QStringLiteral("r%1").arg(++serial));
                // Only this kind sets Mese; kind 0 rows are meant to land in the month shown.
                if (kind == 1)
                    t.FieldByName("Mese").SetAsInteger(1 + pick(4));
                t.Post();
                break;
            case 2: // a new date: the row moves in the order
                t.Edit();
                t.FieldByName("Data").SetAsDateTime(45300 + pick(20));
                t.Post();
                break;
            case 3: // a new amount: the row stays (or moves, in the amount order)
                t.Edit();
                t.FieldByName("Movimento").SetAsFloat(pick(100));
                t.Post();
                break;
            case 4: // another month: the row leaves the month shown
                t.Edit();
                t.FieldByName("Mese").SetAsInteger(1 + pick(4));
                t.Post();
                break;
            case 5:
                t.Delete();
                break;
            case 6:
                t.Edit();
                t.FieldByName("Data").SetAsDateTime(45300 + pick(20));
                t.Cancel();
                break;
            default:
                t.MoveTo(pick(t.RecordCount()));
                break;
            }
        };

        for (int step = 0; step < 300; ++step) {
            SCOPED_TRACE(step);
            // Draws from 20 outcomes. Values 0 to 7 pick a change directly, 8 to 11 favour kinds 0
            // to 2, 12 switches month, 13 makes a batch, 14 reorders, and 15 to 19 make one more
            // random change.
            const int kind = pick(20);
            const qsizetype resetsBefore = log.log().count(QStringLiteral("reset"));
            bool single = true;
            if (kind < 8) {
                change(kind);
            } else if (kind < 12) {
                change(pick(3)); // appends and moves weigh more
            } else if (kind == 12) {
                single = false;
                dc.TabellaMesi.Locate("Mese", QString::number(1 + pick(4)));
            } else if (kind == 13) {
                single = false;
                t.DisableControls();
                // The loop starts at 0 to 3 and counts down to 0, so a batch makes 1 to 4 changes.
                for (int i = pick(4); i >= 0; --i)
                    change(pick(8));
                t.EnableControls();
            } else if (kind == 14) {
                single = false;
                // The empty order string returns the table to insertion order.
                const char* orders[] = { "Mese;Data", "Mese;Movimento", "" };
                t.SortOn(QString::fromLatin1(orders[pick(3)]));
            } else {
                change(pick(8));
            }
            // After each step, row count, mirrored rows and current row must all agree with the
            // table.
            ASSERT_EQ(model.rowCount(), t.RecordCount());
            ASSERT_EQ(lines(mirror.rows()), lines(modelRows(RecordTableModel(&t))));
            ASSERT_EQ(model.currentRow(), t.RecNo());
            if (single) {
                // Only month switches, batches and reorders may reset; a single-row change must be
                // reported incrementally.
                ASSERT_EQ(log.log().count(QStringLiteral("reset")), resetsBefore)
                    << "a single row change resets nothing";
            }
        }
        // These minimum counts show that the run exercised the incremental insert and remove
        // paths, not just resets.
        EXPECT_GT(log.log().filter("inserted").size(), 50);
        EXPECT_GT(log.log().filter("removed").size(), 30);
    }
}
