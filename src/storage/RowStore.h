#pragma once

// Internal to the storage library: the memory behind a record table's rows.
//
// A table of a million movements must stay small and quick to fill, so a row's values are not
// held as separate objects: they are packed in one block (a tag of half a byte per field, then
// each non-null value's bytes, texts one byte a character when code page 1252 holds them, which is
// all a table file can store; trailing nulls not at all), and blocks and row headers are carved
// out of large chunks instead of being allocated one by one.

#include "base/LargeBlock.h"
#include "storage/RecordTable.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <cstddef>
#include <vector>

namespace contivo::detail {

/// Bump allocator over chunks (LargeBlock) that grow from 16 KiB to 32 MiB, so small tables stay
/// small and big ones cost few allocations. Memory is given back only all at once.
class Arena {
public:
    Arena() = default;
    ~Arena() { release(); }
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    Arena(Arena&& other) noexcept;
    Arena& operator=(Arena&& other) noexcept;

    /// Memory for `bytes` bytes aligned to `alignment` (a power of two up to 8, the same for every
    /// allocation from one arena); never null (throws std::bad_alloc).
    std::byte* allocate(std::size_t bytes, std::size_t alignment = 8);
    /// Frees every chunk; the next allocation starts small again.
    void release();
    /// Bytes handed out since the last release.
    std::size_t used() const { return m_used; }

private:
    std::vector<LargeBlock> m_chunks;
    std::byte* m_next = nullptr;
    std::size_t m_left = 0;
    std::size_t m_nextChunkSize = 0;
    std::size_t m_used = 0;
};

/// What a packed cell holds (the same alternatives as FieldValue).
enum class CellTag : unsigned char { Null = 0, Text, Integer, Double, Boolean };

/// A value read from a packed row or taken from a FieldValue without copying its text.
struct CellView {
    CellTag tag = CellTag::Null;
    qint64 integer = 0;
    double number = 0;
    bool boolean = false;
    /// A text's characters are in `text`, or, when `narrow` is set, in `bytes` as cp1252 bytes
    /// (one byte a character).
    bool narrow = false;
    QStringView text;
    QByteArrayView bytes;

    /// The text's characters as UTF-16 (a copy).
    QString toString() const;
    static CellView of(const FieldValue& value);
};

/// Read access to a packed block of values.
class PackedCells {
public:
    explicit PackedCells(const std::byte* block)
        : m_block(block)
    {
    }
    /// The fields stored: trailing null fields are not.
    int fieldCount() const;
    /// The change state of the row the block belongs to.
    int changeState() const;
    /// Null for fields beyond the stored ones (trailing nulls, fields added after the row was
    /// packed).
    CellView cell(int field) const;
    FieldValue value(int field) const;
    /// The values of the first `fields` fields.
    void unpack(std::vector<FieldValue>& values, int fields) const;

    /// Bytes this block takes (counted over its values).
    std::size_t byteSize() const;
    /// Bytes a block for these values and change state takes.
    static std::size_t sizeFor(const std::vector<FieldValue>& values, int changeState = 0);
    /// Packs the values and the row's change state into a block of sizeFor(values, changeState)
    /// bytes.
    static void pack(const std::vector<FieldValue>& values, int changeState, std::byte* block);

    /// How values are stored, worked out once for sizing and writing a block: the tag of each
    /// stored field and the block's size.
    struct Plan {
        QVarLengthArray<unsigned char, 32> tags;
        /// Per field: the whole number or the hundredths a double is stored as.
        QVarLengthArray<qint32, 32> narrowed;
        std::size_t size = 0;
    };
    static Plan plan(const std::vector<FieldValue>& values, int changeState);
    /// Writes the block of a plan made for these values and change state (plan.size bytes).
    static void write(
        const Plan& plan, const std::vector<FieldValue>& values, int changeState, std::byte* block);

private:
    const std::byte* m_block;
};

/// One stored row: its packed values (which carry its change state) and its number (insertion
/// order, bookmarks); 16 bytes. Row objects never move while they live, so orders and cursors
/// keep pointers to them.
struct Row {
    const std::byte* cells = nullptr;
    qint64 number = 0;

    int changeState() const { return values().changeState(); }
    PackedCells values() const { return PackedCells(cells); }
    CellView cell(int field) const { return values().cell(field); }
    FieldValue value(int field) const { return values().value(field); }
};

/// Owns the rows of one table. Replacing a row's values leaves the old block behind as waste; when
/// waste outgrows the live blocks they are copied into fresh chunks, which only changes the rows'
/// `cells` pointers.
class RowStore {
public:
    Row* create(qint64 number, int changeState, const std::vector<FieldValue>& values);
    void setValues(Row* row, const std::vector<FieldValue>& values);
    void destroy(Row* row);
    /// Forgets every row at once.
    void clear();
    /// Calls visit(Row&) for every live row, in no particular order.
    template <class F> void forEachLive(F&& visit)
    {
        for (std::size_t c = 0; c < m_rowChunks.size(); ++c) {
            Row* rows = m_rowChunks[c];
            const std::size_t n = c + 1 == m_rowChunks.size() ? m_rowsInLastChunk : rowsInChunk(c);
            for (std::size_t i = 0; i < n; ++i)
                if (rows[i].cells)
                    visit(rows[i]);
        }
    }

private:
    static std::size_t rowsInChunk(std::size_t chunk);
    const std::byte* packCells(const std::vector<FieldValue>& values, int changeState);
    void compactIfWasteful();

    Arena m_rowMemory;
    std::vector<Row*> m_rowChunks;
    std::size_t m_rowsInLastChunk = 0;
    std::vector<Row*> m_freeRows;
    Arena m_cellMemory;
    std::size_t m_liveCellBytes = 0;
};

}
