#include "storage/RowStore.h"

#include "base/Cp1252.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace contivo::detail {
namespace {

constexpr std::size_t kFirstChunk = std::size_t(16) << 10;
constexpr std::size_t kLastChunk = std::size_t(32) << 20;

std::size_t roundUp(std::size_t n, std::size_t to)
{
    return (n + to - 1) / to * to;
}

// Block layout: a header, one tag a field stored (four bits each, two to a byte, the first field in
// the low half), then the value of each non-null field in field order: 8 bytes for an integer or a
// double (2 for a double that is a whole number in 0..65535, as dates are, 4 for any other whole
// number or whole number of hundredths in the 32-bit range, as amounts are), 1 for a boolean, and
// for a text its length in characters (one byte for a short narrow text, else quint32) followed by
// its characters, one cp1252 byte each when the code page holds them all, else UTF-16 starting at
// an even offset (one padding byte when needed). The header is one byte, the number of fields
// stored, when the row's change state is 0 and fewer than 255 fields are stored; otherwise 0xFF,
// the change state (qint32) and the number of fields stored (quint32). Null fields at the end of
// the row are not stored: a field beyond the stored ones reads as null, so a field added to the
// table costs its rows nothing. Values are read and written with memcpy, so nothing else needs
// alignment.
constexpr unsigned char kLongHeader = 0xFF;
// Blocks are cut from their arena at even addresses, so UTF-16 at an even offset is aligned.
constexpr std::size_t kBlockAlignment = 2;

// What a block's tag byte says.
enum class Stored : unsigned char {
    Null = 0,
    NarrowText,
    WideText,
    Integer,
    Double,
    Boolean,
    ShortText, ///< narrow, fewer than 256 characters: a one-byte length
    WholeDouble, ///< a double equal to a qint32 (not -0.0): stored as that qint32
    ShortWhole, ///< a double equal to a quint16 (not -0.0): stored as that quint16
    Hundredths, ///< a double equal to a qint32 divided by 100 (an amount): stored as that qint32
};

// The double as a qint32 when that gives it back exactly.
std::optional<qint32> wholeDouble(double d)
{
    if (!(d >= -2147483648.0 && d <= 2147483647.0) || (d == 0 && std::signbit(d)))
        return std::nullopt;
    const auto n = static_cast<qint32>(d);
    if (static_cast<double>(n) != d)
        return std::nullopt;
    return n;
}

// The double as a number of hundredths when dividing that qint32 by 100 gives it back bit for bit.
std::optional<qint32> hundredthsOf(double d)
{
    if (!(d >= -21474836.48 && d <= 21474836.47) || (d == 0 && std::signbit(d)))
        return std::nullopt;
    const auto n = static_cast<qint32>(std::nearbyint(d * 100));
    if (static_cast<double>(n) / 100 != d)
        return std::nullopt;
    return n;
}

struct BlockHeader {
    int changeState = 0;
    std::size_t fields = 0; ///< fields stored
    std::size_t tagsAt = 0; ///< offset of the first tag byte
    std::size_t valuesAt() const { return tagsAt + (fields + 1) / 2; }
};

Stored tagAt(const std::byte* tags, std::size_t field)
{
    return static_cast<Stored>((static_cast<unsigned>(tags[field / 2]) >> (field % 2 * 4)) & 0xF);
}

BlockHeader readHeader(const std::byte* block);

template <typename T> T readAs(const std::byte* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

quint32 readU32(const std::byte* p)
{
    return readAs<quint32>(p);
}

void writeU32(std::byte* p, quint32 v)
{
    std::memcpy(p, &v, sizeof v);
}

// The bytes a text takes from `offset` in the block on (the offset decides the padding).
std::size_t textBytes(std::size_t offset, qsizetype length, bool narrow)
{
    if (narrow)
        return 4 + static_cast<std::size_t>(length);
    return 4 + (offset + 4) % 2 + 2 * static_cast<std::size_t>(length);
}

// How a value is stored; texts the code page holds go narrow. A double stored in fewer bytes leaves
// the number it is stored as in `narrowed`.
Stored storedOf(const FieldValue& v, qint32& narrowed)
{
    if (v.isNull())
        return Stored::Null;
    switch (v.storage()) {
    case ValueStorage::Text:
        if (!cp1252::canEncode(v.text()))
            return Stored::WideText;
        return v.text().size() < 256 ? Stored::ShortText : Stored::NarrowText;
    case ValueStorage::Integer:
        return Stored::Integer;
    case ValueStorage::Double:
        if (const auto whole = wholeDouble(v.number())) {
            narrowed = *whole;
            return *whole >= 0 && *whole <= 0xFFFF ? Stored::ShortWhole : Stored::WholeDouble;
        }
        if (const auto hundredths = hundredthsOf(v.number())) {
            narrowed = *hundredths;
            return Stored::Hundredths;
        }
        return Stored::Double;
    case ValueStorage::Boolean:
        return Stored::Boolean;
    }
    return Stored::Null;
}

// The bytes of a value of a fixed size by its tag, from a table so walking a row's values costs no
// jump per field; kVariable for a text, whose size is in its bytes.
constexpr unsigned char kVariable = 0xFF;
unsigned char fixedBytes(Stored tag)
{
    static constexpr unsigned char kFixedBytes[16] = { 0, kVariable, kVariable, 8, 8, 1, kVariable, 4, 2, 4 };
    static_assert(static_cast<int>(Stored::Hundredths) == 9);
    return kFixedBytes[static_cast<unsigned char>(tag) & 0xF];
}

// The bytes of the stored value at p (p is `offset` bytes into the block).
std::size_t storedBytes(Stored tag, const std::byte* p, std::size_t offset)
{
    const unsigned char fixed = fixedBytes(tag);
    if (fixed != kVariable)
        return fixed;
    if (tag == Stored::ShortText)
        return 1 + static_cast<std::size_t>(p[0]);
    return textBytes(offset, readU32(p), tag == Stored::NarrowText);
}

BlockHeader readHeader(const std::byte* block)
{
    BlockHeader h;
    const auto first = static_cast<unsigned char>(block[0]);
    if (first != kLongHeader) {
        h.fields = first;
        h.tagsAt = 1;
        return h;
    }
    h.changeState = readAs<qint32>(block + 1);
    h.fields = readU32(block + 5);
    h.tagsAt = 9;
    return h;
}

bool shortHeader(int changeState, std::size_t fields)
{
    return changeState == 0 && fields < kLongHeader;
}

// The header's bytes: the offset of the first tag byte.
std::size_t headerBytes(int changeState, std::size_t fields)
{
    return shortHeader(changeState, fields) ? 1 : 9;
}

// Writes the header and returns the offset of the first tag byte.
std::size_t writeHeader(std::byte* block, int changeState, std::size_t fields)
{
    if (shortHeader(changeState, fields)) {
        block[0] = static_cast<std::byte>(fields);
    } else {
        block[0] = static_cast<std::byte>(kLongHeader);
        const qint32 state = changeState;
        std::memcpy(block + 1, &state, sizeof state);
        writeU32(block + 5, static_cast<quint32>(fields));
    }
    return headerBytes(changeState, fields);
}

CellTag tagOf(const FieldValue& v)
{
    if (v.isNull())
        return CellTag::Null;
    switch (v.storage()) {
    case ValueStorage::Text:
        return CellTag::Text;
    case ValueStorage::Integer:
        return CellTag::Integer;
    case ValueStorage::Double:
        return CellTag::Double;
    case ValueStorage::Boolean:
        return CellTag::Boolean;
    }
    return CellTag::Null;
}

}

// --- Arena -------------------------------------------------------------------------------------

Arena::Arena(Arena&& other) noexcept
    : m_chunks(std::move(other.m_chunks))
    , m_next(other.m_next)
    , m_left(other.m_left)
    , m_nextChunkSize(other.m_nextChunkSize)
    , m_used(other.m_used)
{
    other.m_chunks.clear();
    other.m_next = nullptr;
    other.m_left = 0;
    other.m_nextChunkSize = 0;
    other.m_used = 0;
}

Arena& Arena::operator=(Arena&& other) noexcept
{
    if (this != &other) {
        release();
        m_chunks = std::move(other.m_chunks);
        m_next = other.m_next;
        m_left = other.m_left;
        m_nextChunkSize = other.m_nextChunkSize;
        m_used = other.m_used;
        other.m_chunks.clear();
        other.m_next = nullptr;
        other.m_left = 0;
        other.m_nextChunkSize = 0;
        other.m_used = 0;
    }
    return *this;
}

std::byte* Arena::allocate(std::size_t bytes, std::size_t alignment)
{
    bytes = roundUp(std::max(bytes, alignment), alignment);
    if (bytes > m_left) {
        if (m_nextChunkSize == 0)
            m_nextChunkSize = kFirstChunk;
        m_chunks.emplace_back(std::max(m_nextChunkSize, roundUp(bytes, 4096)));
        m_nextChunkSize = std::min(m_nextChunkSize * 2, kLastChunk);
        m_next = m_chunks.back().data();
        m_left = m_chunks.back().size();
    }
    std::byte* p = m_next;
    m_next += bytes;
    m_left -= bytes;
    m_used += bytes;
    return p;
}

void Arena::release()
{
    m_chunks.clear();
    m_next = nullptr;
    m_left = 0;
    m_nextChunkSize = 0;
    m_used = 0;
}

// --- packed cells ------------------------------------------------------------------------------

QString CellView::toString() const
{
    return narrow ? cp1252::decode(bytes.data(), bytes.size()) : text.toString();
}

CellView CellView::of(const FieldValue& value)
{
    CellView c;
    c.tag = tagOf(value);
    switch (c.tag) {
    case CellTag::Text:
        c.text = value.text();
        break;
    case CellTag::Integer:
        c.integer = value.integer();
        break;
    case CellTag::Double:
        c.number = value.number();
        break;
    case CellTag::Boolean:
        c.boolean = value.boolean();
        break;
    case CellTag::Null:
        break;
    }
    return c;
}

int PackedCells::fieldCount() const
{
    return static_cast<int>(readHeader(m_block).fields);
}

int PackedCells::changeState() const
{
    return readHeader(m_block).changeState;
}

CellView PackedCells::cell(int field) const
{
    CellView c;
    const BlockHeader h = readHeader(m_block);
    if (field < 0 || static_cast<std::size_t>(field) >= h.fields)
        return c;
    const std::byte* const tags = m_block + h.tagsAt;
    std::size_t offset = h.valuesAt();
    for (int i = 0; i < field; ++i)
        offset += storedBytes(tagAt(tags, static_cast<std::size_t>(i)), m_block + offset, offset);
    const std::byte* const p = m_block + offset;
    switch (tagAt(tags, static_cast<std::size_t>(field))) {
    case Stored::NarrowText:
        c.tag = CellTag::Text;
        c.narrow = true;
        c.bytes = QByteArrayView(reinterpret_cast<const char*>(p + 4), readU32(p));
        break;
    case Stored::WideText:
        c.tag = CellTag::Text;
        c.text = QStringView(reinterpret_cast<const char16_t*>(p + 4 + (offset + 4) % 2), readU32(p));
        break;
    case Stored::ShortText:
        c.tag = CellTag::Text;
        c.narrow = true;
        c.bytes = QByteArrayView(reinterpret_cast<const char*>(p + 1), static_cast<qsizetype>(p[0]));
        break;
    case Stored::WholeDouble:
        c.tag = CellTag::Double;
        c.number = readAs<qint32>(p);
        break;
    case Stored::ShortWhole:
        c.tag = CellTag::Double;
        c.number = readAs<quint16>(p);
        break;
    case Stored::Hundredths:
        c.tag = CellTag::Double;
        c.number = static_cast<double>(readAs<qint32>(p)) / 100;
        break;
    case Stored::Integer:
        c.tag = CellTag::Integer;
        std::memcpy(&c.integer, p, 8);
        break;
    case Stored::Double:
        c.tag = CellTag::Double;
        std::memcpy(&c.number, p, 8);
        break;
    case Stored::Boolean:
        c.tag = CellTag::Boolean;
        c.boolean = p[0] != std::byte { 0 };
        break;
    case Stored::Null:
        break;
    }
    return c;
}

FieldValue PackedCells::value(int field) const
{
    const CellView c = cell(field);
    switch (c.tag) {
    case CellTag::Text:
        return FieldValue::fromText(c.toString());
    case CellTag::Integer:
        return FieldValue::fromInteger(c.integer);
    case CellTag::Double:
        return FieldValue::fromDouble(c.number);
    case CellTag::Boolean:
        return FieldValue::fromBoolean(c.boolean);
    case CellTag::Null:
        break;
    }
    return {};
}

void PackedCells::unpack(std::vector<FieldValue>& values, int fields) const
{
    values.assign(static_cast<std::size_t>(fields), FieldValue());
    const int stored = std::min(fieldCount(), fields);
    for (int i = 0; i < stored; ++i)
        values[static_cast<std::size_t>(i)] = value(i);
}

std::size_t PackedCells::byteSize() const
{
    const BlockHeader h = readHeader(m_block);
    const std::byte* const tags = m_block + h.tagsAt;
    std::size_t offset = h.valuesAt();
    for (std::size_t i = 0; i < h.fields; ++i)
        offset += storedBytes(tagAt(tags, i), m_block + offset, offset);
    return offset;
}

PackedCells::Plan PackedCells::plan(const std::vector<FieldValue>& values, int changeState)
{
    Plan plan;
    std::size_t fields = values.size();
    while (fields > 0 && values[fields - 1].isNull())
        --fields; // trailing nulls are not stored
    plan.tags.resize(static_cast<qsizetype>(fields));
    plan.narrowed.resize(static_cast<qsizetype>(fields));
    std::size_t offset = headerBytes(changeState, fields) + (fields + 1) / 2;
    for (std::size_t i = 0; i < fields; ++i) {
        const FieldValue& v = values[i];
        const Stored tag = storedOf(v, plan.narrowed[static_cast<qsizetype>(i)]);
        plan.tags[static_cast<qsizetype>(i)] = static_cast<unsigned char>(tag);
        const unsigned char fixed = fixedBytes(tag);
        if (fixed != kVariable)
            offset += fixed;
        else if (tag == Stored::ShortText)
            offset += 1 + static_cast<std::size_t>(v.text().size());
        else
            offset += textBytes(offset, v.text().size(), tag == Stored::NarrowText);
    }
    plan.size = offset;
    return plan;
}

std::size_t PackedCells::sizeFor(const std::vector<FieldValue>& values, int changeState)
{
    return plan(values, changeState).size;
}

void PackedCells::pack(const std::vector<FieldValue>& values, int changeState, std::byte* block)
{
    write(plan(values, changeState), values, changeState, block);
}

void PackedCells::write(
    const Plan& plan, const std::vector<FieldValue>& values, int changeState, std::byte* block)
{
    const auto fields = static_cast<std::size_t>(plan.tags.size());
    const std::size_t tagsAt = writeHeader(block, changeState, fields);
    for (std::size_t i = 0; i < fields; i += 2) {
        const unsigned low = plan.tags[static_cast<qsizetype>(i)];
        const unsigned high = i + 1 < fields ? plan.tags[static_cast<qsizetype>(i + 1)] : 0;
        block[tagsAt + i / 2] = static_cast<std::byte>(low | high << 4);
    }
    std::size_t offset = tagsAt + (fields + 1) / 2;
    for (std::size_t i = 0; i < fields; ++i) {
        const FieldValue& v = values[i];
        const auto tag = static_cast<Stored>(plan.tags[static_cast<qsizetype>(i)]);
        std::byte* const p = block + offset;
        switch (tag) {
        case Stored::NarrowText: {
            const QString& text = v.text();
            writeU32(p, static_cast<quint32>(text.size()));
            cp1252::encodeInto(text, reinterpret_cast<char*>(p + 4));
            break;
        }
        case Stored::ShortText: {
            const QString& text = v.text();
            p[0] = static_cast<std::byte>(text.size());
            cp1252::encodeInto(text, reinterpret_cast<char*>(p + 1));
            break;
        }
        case Stored::WholeDouble: {
            const qint32 n = plan.narrowed[static_cast<qsizetype>(i)];
            std::memcpy(p, &n, 4);
            break;
        }
        case Stored::ShortWhole: {
            const auto n = static_cast<quint16>(plan.narrowed[static_cast<qsizetype>(i)]);
            std::memcpy(p, &n, 2);
            break;
        }
        case Stored::Hundredths: {
            const qint32 n = plan.narrowed[static_cast<qsizetype>(i)];
            std::memcpy(p, &n, 4);
            break;
        }
        case Stored::WideText: {
            const QString& text = v.text();
            writeU32(p, static_cast<quint32>(text.size()));
            const std::size_t pad = (offset + 4) % 2;
            if (pad)
                p[4] = std::byte { 0 }; // defined padding: equal rows give equal blocks
            std::memcpy(p + 4 + pad, text.utf16(), 2 * static_cast<std::size_t>(text.size()));
            break;
        }
        case Stored::Integer: {
            const qint64 n = v.integer();
            std::memcpy(p, &n, 8);
            break;
        }
        case Stored::Double: {
            const double d = v.number();
            std::memcpy(p, &d, 8);
            break;
        }
        case Stored::Boolean:
            p[0] = std::byte { v.boolean() ? std::uint8_t(1) : std::uint8_t(0) };
            break;
        case Stored::Null:
            break;
        }
        offset += storedBytes(tag, p, offset);
    }
}

// --- RowStore ----------------------------------------------------------------------------------

std::size_t RowStore::rowsInChunk(std::size_t chunk)
{
    // 256, 512, ... up to 65 536 rows a chunk.
    return std::size_t(256) << std::min<std::size_t>(chunk, 8);
}

const std::byte* RowStore::packCells(const std::vector<FieldValue>& values, int changeState)
{
    const PackedCells::Plan plan = PackedCells::plan(values, changeState);
    std::byte* block = m_cellMemory.allocate(plan.size, kBlockAlignment);
    PackedCells::write(plan, values, changeState, block);
    m_liveCellBytes += plan.size;
    return block;
}

Row* RowStore::create(qint64 number, int changeState, const std::vector<FieldValue>& values)
{
    const std::byte* cells = packCells(values, changeState);
    Row* row;
    if (!m_freeRows.empty()) {
        row = m_freeRows.back();
        m_freeRows.pop_back();
    } else {
        if (m_rowChunks.empty() || m_rowsInLastChunk == rowsInChunk(m_rowChunks.size() - 1)) {
            const std::size_t n = rowsInChunk(m_rowChunks.size());
            m_rowChunks.push_back(reinterpret_cast<Row*>(m_rowMemory.allocate(n * sizeof(Row))));
            m_rowsInLastChunk = 0;
        }
        row = new (m_rowChunks.back() + m_rowsInLastChunk++) Row;
    }
    row->number = number;
    row->cells = cells;
    return row;
}

void RowStore::setValues(Row* row, const std::vector<FieldValue>& values)
{
    const std::byte* cells = packCells(values, row->changeState());
    m_liveCellBytes -= row->values().byteSize();
    row->cells = cells;
    compactIfWasteful();
}

void RowStore::destroy(Row* row)
{
    m_liveCellBytes -= row->values().byteSize();
    row->cells = nullptr;
    m_freeRows.push_back(row);
    compactIfWasteful();
}

void RowStore::clear()
{
    m_rowChunks.clear();
    m_rowsInLastChunk = 0;
    m_freeRows.clear();
    m_rowMemory.release();
    m_cellMemory.release();
    m_liveCellBytes = 0;
}

void RowStore::compactIfWasteful()
{
    const std::size_t waste = m_cellMemory.used() - m_liveCellBytes;
    if (waste < (std::size_t(1) << 20) || waste < m_liveCellBytes)
        return;
    Arena fresh;
    forEachLive([&](Row& row) {
        const std::size_t size = row.values().byteSize();
        std::byte* block = fresh.allocate(size, kBlockAlignment);
        std::memcpy(block, row.cells, size);
        row.cells = block;
    });
    m_cellMemory = std::move(fresh);
}

}
