#include "storage/RowStore.h"
#include "storage/RowSequence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

using namespace contivo;
using namespace contivo::detail;

namespace {

// Every kind of value a row can hold, with the awkward ones: empty and non-BMP texts, a text of
// an odd length (padding), extreme integers, NaN and negative zero.
std::vector<FieldValue> mixedValues(int seed)
{
    return {
        FieldValue(),
        FieldValue::fromText(QString()),
        FieldValue::fromText(QStringLiteral("Bolletta gas \U0001F525 n. %1").arg(seed)),
        FieldValue::fromInteger(std::numeric_limits<qint64>::min() + seed),
        FieldValue::fromInteger(std::numeric_limits<qint64>::max() - seed),
        FieldValue::fromDouble(-0.0),
        FieldValue::fromDouble(std::numeric_limits<double>::quiet_NaN()),
        FieldValue::fromDouble(1234.5 + seed),
        FieldValue::fromBoolean(true),
        FieldValue::fromBoolean(false),
        FieldValue::fromText(QStringLiteral("abc")),
    };
}

// FieldValue's == says NaN != NaN; compare bit for bit where it matters.
void expectSameValues(const std::vector<FieldValue>& expected, const Row& row)
{
    std::vector<FieldValue> actual;
    row.values().unpack(actual, static_cast<int>(expected.size()));
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const FieldValue& e = expected[i];
        const FieldValue& a = actual[i];
        ASSERT_EQ(a.isNull(), e.isNull()) << "field " << i;
        ASSERT_EQ(a.storage(), e.storage()) << "field " << i;
        if (e.storage() == ValueStorage::Double) {
            const double x = e.number();
            const double y = a.number();
            EXPECT_TRUE(std::memcmp(&x, &y, sizeof x) == 0) << "field " << i;
        } else {
            EXPECT_EQ(a, e) << "field " << i;
        }
    }
}

}

TEST(RowStore, PackedRowsGiveBackEveryKindOfValue)
{
    RowStore store;
    const std::vector<FieldValue> values = mixedValues(3);
    Row* row = store.create(42, 2, values);
    EXPECT_EQ(row->number, 42);
    EXPECT_EQ(row->changeState(), 2);
    expectSameValues(values, *row);
    EXPECT_EQ(row->values().byteSize(), PackedCells::sizeFor(values, 2));

    // Views read the same values without copying; fields beyond the row read as null.
    EXPECT_EQ(row->cell(2).tag, CellTag::Text);
    EXPECT_EQ(row->cell(2).text, values[2].text());
    EXPECT_EQ(row->cell(1).tag, CellTag::Text);
    EXPECT_TRUE(row->cell(1).text.isEmpty());
    EXPECT_EQ(row->cell(0).tag, CellTag::Null);
    EXPECT_EQ(row->cell(static_cast<int>(values.size())).tag, CellTag::Null);
    EXPECT_TRUE(row->value(99).isNull());
    EXPECT_TRUE(row->value(-1).isNull());

    // A text the code page holds all of is kept one byte a character, and reads back the same.
    EXPECT_TRUE(row->cell(10).narrow);
    EXPECT_EQ(row->cell(10).toString(), QStringLiteral("abc"));
    EXPECT_FALSE(row->cell(2).narrow);

    // A row with no fields at all.
    Row* empty = store.create(43, 0, {});
    EXPECT_EQ(empty->values().fieldCount(), 0);
    EXPECT_TRUE(empty->value(0).isNull());
}

// Texts are held one byte a character exactly when code page 1252 holds every character (the
// euro sign and the other characters of 0x80..0x9F included, the C1 controls the code page does not
// map excluded); either way they read back exactly, at every position and alignment in the block,
// and the block is smaller when narrow.
TEST(RowStore, TextsAreNarrowExactlyWhenCodePage1252HoldsThem)
{
    struct Case {
        QString text;
        bool narrow;
    };
    const Case cases[] = {
        { QString(), true },
        { QStringLiteral("Spesa"), true },
        { QStringLiteral("Caff\u00E8 \u20AC 3,50 \u2013 \u201Cbar\u201D \u0153\u0178\u00FF"), true },
        { QStringLiteral("prima\u0080dopo"), false }, // a C1 control with no byte of its own
        { QString(QChar(0x81)), true }, // the undefined bytes map to their own controls
        { QStringLiteral("\u0141\u00F3d\u017A"), false }, // Polish letters outside the code page
        { QStringLiteral("fuoco \U0001F525"), false },
    };
    RowStore store;
    for (const Case& c : cases) {
        // A leading boolean and a text before the case shift it to odd and even offsets.
        for (const QString& before : { QStringLiteral("x"), QStringLiteral("xy") }) {
            const std::vector<FieldValue> values { FieldValue::fromBoolean(true),
                FieldValue::fromText(before), FieldValue::fromText(c.text), FieldValue::fromInteger(7) };
            Row* row = store.create(1, 3, values);
            const CellView cell = row->cell(2);
            EXPECT_EQ(cell.tag, CellTag::Text);
            EXPECT_EQ(cell.narrow, c.narrow) << c.text.toStdString();
            EXPECT_EQ(cell.toString(), c.text) << c.text.toStdString();
            EXPECT_EQ(row->value(2), values[2]);
            EXPECT_EQ(row->value(3), values[3]);
            EXPECT_EQ(row->changeState(), 3);
            EXPECT_EQ(row->values().byteSize(), PackedCells::sizeFor(values, 3));
            if (!c.narrow) {
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(cell.text.utf16()) % 2, 0u);
                EXPECT_EQ(cell.text, c.text);
            }
        }
    }
    // A byte a character, plus the length: one byte of it below 256 characters, four from there.
    const auto sizeOf
        = [](const QString& text) { return PackedCells::sizeFor({ FieldValue::fromText(text) }); };
    EXPECT_EQ(sizeOf(QString(255, QChar(0xE8))) - sizeOf(QString()), 255u);
    EXPECT_EQ(sizeOf(QString(256, QChar(0xE8))) - sizeOf(QString()), 259u);
    EXPECT_EQ(RowStore().create(1, 0, { FieldValue::fromText(QString(256, QChar(0xE8))) })->value(0).text(),
        QString(256, QChar(0xE8)));
    // UTF-16 takes twice the characters, give or take the padding byte that puts it at an even offset.
    EXPECT_GE(sizeOf(QString(300, QChar(0x0141))) - sizeOf(QString(300, QChar(0xE8))), 300u);
    EXPECT_LE(sizeOf(QString(300, QChar(0x0141))) - sizeOf(QString(300, QChar(0xE8))), 301u);
}

// A double that is a whole number in 0..65535 (a date) takes 2 bytes, another whole number in the
// 32-bit range or a whole number of hundredths in it (an amount) 4, any other double 8; every
// double reads back bit for bit, -0.0, NaN, the limits of the ranges and sums that only look like
// cents included.
TEST(RowStore, DatesAndAmountsTakeFewerBytesAndEveryDoubleReadsBackExactly)
{
    struct Case {
        double value;
        std::size_t bytes;
    };
    const Case cases[] = {
        { 45000.0, 2 },
        { 0.0, 2 },
        { 65535.0, 2 },
        { 65536.0, 4 },
        { -1.0, 4 },
        { 2147483647.0, 4 },
        { -2147483648.0, 4 },
        { 2147483648.0, 8 },
        { -2147483649.0, 8 },
        { -0.0, 8 },
        { 45000.5, 4 },
        { 1234.56, 4 },
        { -0.01, 4 },
        { 21474836.47, 4 },
        { -21474836.48, 4 },
        { 21474836.48, 8 },
        { -21474836.49, 8 },
        { 0.1 + 0.2, 8 }, // 0.30000000000000004: no number of hundredths gives it back
        { 0.125, 8 },
        { 1e-3, 8 },
        { 1e300, 8 },
        { std::numeric_limits<double>::infinity(), 8 },
        { std::numeric_limits<double>::quiet_NaN(), 8 },
    };
    RowStore store;
    const std::size_t eightBytes = PackedCells::sizeFor({ FieldValue::fromDouble(0.125) });
    for (const Case& c : cases) {
        const std::vector<FieldValue> values { FieldValue::fromDouble(c.value),
            FieldValue::fromText(QStringLiteral("x")) };
        const Row* row = store.create(1, 0, values);
        const double back = row->value(0).number();
        EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << c.value;
        EXPECT_EQ(row->cell(0).tag, CellTag::Double) << c.value;
        EXPECT_EQ(row->value(1).text(), QStringLiteral("x")) << c.value;
        EXPECT_EQ(row->values().byteSize(), PackedCells::sizeFor(values)) << c.value;
        EXPECT_EQ(PackedCells::sizeFor({ FieldValue::fromDouble(c.value) }), eightBytes - 8 + c.bytes)
            << c.value;
    }
}

// Null fields at the end of a row take no bytes and read as null, like fields beyond the row; a
// change state other than 0 and rows of 255 fields and more take a longer header and read back.
// Tags take half a byte each, whatever the number of fields.
TEST(RowStore, TrailingNullsAreNotStoredAndLargeHeadersReadBack)
{
    struct Case {
        int changeState;
        int fields;
    };
    const Case cases[] = { { 0, 3 }, { 0, 4 }, { 1, 3 }, { 255, 3 }, { -1, 3 }, { 0, 255 }, { 0, 256 },
        { 2, 256 }, { 7, 301 } };
    RowStore store;
    for (const Case& c : cases) {
        std::vector<FieldValue> values(static_cast<size_t>(c.fields));
        values[0] = FieldValue::fromInteger(c.fields);
        values[static_cast<size_t>(c.fields) - 2] = FieldValue::fromText(QStringLiteral("last"));
        const Row* row = store.create(5, c.changeState, values);
        const std::string label = std::to_string(c.changeState) + " / " + std::to_string(c.fields);
        EXPECT_EQ(row->changeState(), c.changeState) << label;
        EXPECT_EQ(row->values().fieldCount(), c.fields - 1) << label;
        expectSameValues(values, *row);
        EXPECT_EQ(row->values().byteSize(), PackedCells::sizeFor(values, c.changeState)) << label;
        std::vector<FieldValue> trimmed(values.begin(), values.end() - 1);
        EXPECT_EQ(PackedCells::sizeFor(values), PackedCells::sizeFor(trimmed)) << label;
        // The long header takes eight bytes more: needed for a state other than 0, or for 255
        // fields stored and more, which take it with any state.
        const bool longAnyway = c.fields - 1 >= 255;
        EXPECT_EQ(PackedCells::sizeFor(values, c.changeState) - PackedCells::sizeFor(values),
            c.changeState == 0 || longAnyway ? 0u : 8u)
            << label;
        EXPECT_EQ(row->cell(c.fields - 1).tag, CellTag::Null) << label;
    }
    // Half a byte a tag: an integer and one to three nulls before a boolean.
    for (int nulls = 1; nulls <= 3; ++nulls) {
        std::vector<FieldValue> values(static_cast<size_t>(nulls + 2));
        values.front() = FieldValue::fromInteger(9);
        values.back() = FieldValue::fromBoolean(true);
        const Row* row = store.create(7, 0, values);
        expectSameValues(values, *row);
        EXPECT_EQ(PackedCells::sizeFor(values), 1 + static_cast<std::size_t>(nulls + 3) / 2 + 8 + 1) << nulls;
    }
    // A row of nulls stores no field at all.
    const Row* nulls = store.create(6, 1, std::vector<FieldValue>(4));
    EXPECT_EQ(nulls->values().fieldCount(), 0);
    EXPECT_EQ(PackedCells::sizeFor(std::vector<FieldValue>(4)), PackedCells::sizeFor({}));
    expectSameValues(std::vector<FieldValue>(4), *nulls);
}

// Stored narrow or wide, a text compares as its characters do: against another stored text and
// against a value being looked for (always UTF-16), case-sensitive or not, long ones included.
TEST(RowStore, NarrowAndWideTextsCompareByTheirCharacters)
{
    useCollationLocale(QLocale(QLocale::Italian, QLocale::Italy));
    const QString longText = QString(300, QLatin1Char('a'));
    struct Case {
        QString a;
        QString b;
        bool caseInsensitive;
        int expected;
    };
    const Case cases[] = {
        { QStringLiteral("Spesa"), QStringLiteral("Spesa"), false, 0 },
        { QStringLiteral("caff\u00E8"), QStringLiteral("Caff\u00E8"), true, 0 },
        { QStringLiteral("caff\u00E8"), QStringLiteral("caffe"), false, 1 },
        { QStringLiteral("\u20AC 5"), QStringLiteral("\u20AC 5"), false, 0 },
        { QStringLiteral("\u00C0ncora"), QStringLiteral("Bolletta"), false, -1 }, // collation, not bytes
        { QStringLiteral("Zeta"), QStringLiteral("\u0141\u00F3d\u017A"), false, 1 }, // narrow against wide
        { QStringLiteral("\u0141\u00F3d\u017A"), QStringLiteral("\u0141\u00F3d\u017A"), false, 0 },
        { longText + QLatin1Char('b'), longText + QLatin1Char('a'), false, 1 },
        { longText, longText, false, 0 },
    };
    RowStore store;
    for (const Case& c : cases) {
        const std::vector<FieldValue> a { FieldValue::fromText(c.a) };
        const std::vector<FieldValue> b { FieldValue::fromText(c.b) };
        const Row* ra = store.create(1, 0, a);
        const Row* rb = store.create(2, 0, b);
        const std::string label = (c.a + QStringLiteral(" / ") + c.b).toStdString();
        EXPECT_EQ(compareValues(ra->cell(0), rb->cell(0), ValueStorage::Text, c.caseInsensitive), c.expected)
            << label;
        EXPECT_EQ(compareValues(rb->cell(0), ra->cell(0), ValueStorage::Text, c.caseInsensitive), -c.expected)
            << label;
        EXPECT_EQ(
            compareValues(ra->cell(0), CellView::of(b[0]), ValueStorage::Text, c.caseInsensitive), c.expected)
            << label;
        EXPECT_EQ(
            compareValues(CellView::of(a[0]), rb->cell(0), ValueStorage::Text, c.caseInsensitive), c.expected)
            << label;
    }
    useCollationLocale(QLocale());
}

// Rows are rewritten, destroyed and created again far beyond the waste limit, so the blocks get
// compacted several times: every live row must keep its own values, and freed row objects are
// reused.
TEST(RowStore, RewritesDestroysAndCompactionKeepEveryLiveRow)
{
    RowStore store;
    std::map<Row*, std::vector<FieldValue>> live;
    std::vector<Row*> order;
    for (int i = 0; i < 500; ++i) {
        Row* r = store.create(i, 0, mixedValues(i));
        live[r] = mixedValues(i);
        order.push_back(r);
    }
    const QString big(2000, QLatin1Char('x'));
    for (int round = 0; round < 400; ++round) {
        Row* r = order[static_cast<size_t>(round * 7 % 500)];
        std::vector<FieldValue> values = mixedValues(round);
        values[1] = FieldValue::fromText(big + QString::number(round));
        store.setValues(r, values);
        live[r] = values;
    }
    for (int i = 0; i < 500; i += 3) {
        store.destroy(order[static_cast<size_t>(i)]);
        live.erase(order[static_cast<size_t>(i)]);
    }
    Row* reused = store.create(1000, 0, mixedValues(1000));
    EXPECT_EQ(reused, order[498]) << "the last freed row object is handed out first";
    live[reused] = mixedValues(1000);

    size_t visited = 0;
    store.forEachLive([&](Row& r) {
        ++visited;
        ASSERT_TRUE(live.count(&r)) << "row " << r.number << " was destroyed";
        expectSameValues(live[&r], r);
    });
    EXPECT_EQ(visited, live.size());

    store.clear();
    visited = 0;
    store.forEachLive([&](Row&) { ++visited; });
    EXPECT_EQ(visited, 0u);
    Row* fresh = store.create(1, 0, mixedValues(1));
    expectSameValues(mixedValues(1), *fresh);
}

// Big and small allocations from one arena: aligned, distinct and writable.
TEST(RowStore, ArenaHandsOutAlignedNonOverlappingBlocks)
{
    Arena arena;
    std::vector<std::pair<std::byte*, size_t>> blocks;
    const size_t sizes[] = { 1, 8, 13, 4096, 100000, 3 << 20, 24, 40 << 20, 16 };
    for (int repeat = 0; repeat < 3; ++repeat)
        for (size_t size : sizes) {
            std::byte* p = arena.allocate(size);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u);
            std::memset(p, blocks.size() % 251, size);
            blocks.emplace_back(p, size);
        }
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto [p, size] = blocks[i];
        EXPECT_EQ(static_cast<unsigned>(p[0]), i % 251) << "block " << i << " was overwritten";
        EXPECT_EQ(static_cast<unsigned>(p[size - 1]), i % 251) << "block " << i << " was overwritten";
    }
    arena.release();
    EXPECT_EQ(arena.used(), 0u);
}
