/*
 * Keeps rows in memory and moves a cursor over them. Every row is kept in insertion order, in one
 * sequence per index used for uniqueness checks, and in an optional sort order that decides what
 * the cursor walks. Changes follow Edit or Append, then field writes into a buffer, then Post or
 * Cancel. Navigation posts a modified buffer first and discards an unmodified one. A table given a
 * master, master fields and a sort order shows only the rows whose leading sort fields equal the
 * master's current values. That visible range is computed lazily and dropped whenever rows, order
 * or link change. Notifications are held while controls are disabled, and each master notification
 * makes its details recompute their range.
 */
#include "storage/RecordTable.h"

#include "storage/FieldConvert.h"
#include "storage/RowSequence.h"
#include "storage/TableFile.h"

#include <QLocale>
#include <QMetaMethod>

#include <algorithm>

namespace contivo {

using detail::CellView;
using detail::KeyField;
using detail::Row;
using detail::RowSequence;
using detail::RowStore;

namespace {
// Error texts raised as DatabaseError by the cursor and edit methods below.
const char* kEmptyDataSet = "Cannot perform this operation on an empty dataset";
const char* kClosedDataSet = "Cannot perform this operation on a closed dataset";
const char* kNotEditing = "Dataset not in edit or insert mode";
const char* kDuplicate = "Duplicate index value. Operation aborted.";
const char* kRecordNotFound = "Record not found";

// Splits a ";"-separated list and drops blank entries, so "A; ;B;" gives ["A", "B"].
QStringList splitFieldList(const QString& fields)
{
    QStringList names;
    for (const QString& part : fields.split(u';')) {
        const QString name = part.trimmed();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}
}

// Forwards the locale to the comparison code used for text keys in sorts, indexes and Locate.
void setCollationLocale(const QLocale& locale)
{
    detail::useCollationLocale(locale);
}

// Holds everything that ReplaceContent swaps out at once: the rows, their orders, the cursor, the
// edit buffer and the link state.
struct RecordTable::Impl {
    RowStore store; // owns the rows
    RowSequence insertion; // every row, ordered by row number
    std::vector<std::unique_ptr<RowSequence>> indexes; // parallel to the index definitions
    std::unique_ptr<RowSequence> sort;
    // Row numbers grow by one per created row and are not reused. They order the insertion
    // sequence and serve as bookmarks.
    qint64 nextNumber = 0;

    // Only Browse, Edit and Insert are stored here; Inactive comes from State when the table is
    // closed.
    TableState state = TableState::Browse;
    Row* current = nullptr;
    // Null while inserting, which is how Post tells a new row from an edited one.
    Row* editRow = nullptr; // the row being edited
    std::vector<FieldValue> buffer; // values of the pending row
    // Texts of the last posted row, kept for writeText to reuse their storage.
    std::vector<QString> spareTexts;

    // The master's values at its last notification, with the type they were read as.
    std::vector<std::pair<FieldValue, FieldType>> linkValues;
    // A nesting count from SuspendLink; the link applies only at 0.
    int linkSuspended = 0;

    // The visible rows are positions [lo, hi) of order(). They are cached until rangeValid is
    // cleared, and they are mutable so that const readers such as RecordCount can refresh them.
    mutable bool rangeValid = false;
    mutable int lo = 0;
    mutable int hi = 0;

    ~Impl() { freeRows(); }
    // The sequences hold pointers into the store, so they are emptied before the rows they point
    // at are released.
    void freeRows()
    {
        insertion.clear();
        for (auto& idx : indexes)
            idx->clear();
        if (sort)
            sort->clear();
        store.clear();
    }
    // The cursor walks the sort order when there is one, else insertion order. Index sequences
    // never decide the order.
    const RowSequence& order() const { return sort ? *sort : insertion; }
};

RecordTable::RecordTable(const QString& name, QObject* parent)
    : QObject(parent)
    , m_name(name)
    , d(std::make_unique<Impl>())
{
    setObjectName(name);
}

// Unlinks from the master and clears each detail's master pointer, so neither side keeps a pointer
// to a destroyed table.
RecordTable::~RecordTable()
{
    SetMasterSource(nullptr);
    for (RecordTable* detailTable : m_details)
        detailTable->m_master = nullptr;
}

// --- structure ---------------------------------------------------------------------------------

Field& RecordTable::AddField(const QString& name, FieldType type, int size, bool required)
{
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    def.required = required;
    return AddField(def);
}

Field& RecordTable::AddField(const FieldDef& def)
{
    // Names are compared without regard to case, so "Name" and "NAME" clash.
    if (FindField(def.name))
        throw DatabaseError(QStringLiteral("Duplicate field name '%1'").arg(def.name));
    const int index = FieldCount();
    // Stored rows need no change: a field beyond a row's stored values reads as null.
    m_fields.push_back(std::unique_ptr<Field>(new Field(this, index, def)));
    // A pending row gets a null slot for the new field, so the buffer stays one entry per field.
    if (d->state != TableState::Browse)
        d->buffer.emplace_back();
    return *m_fields.back();
}

// Builds the index over the existing rows. With unique set, any two rows with equal keys (equal
// ignoring case when caseInsensitive is set) make it throw, and the table is left without the
// index.
void RecordTable::AddIndex(const QString& name, const QString& fields, IndexOptions options)
{
    std::vector<KeyField> key;
    for (const QString& f : splitFieldList(fields)) {
        const Field& field = FieldByName(f);
        key.push_back(
            { field.Index(), storageOf(field.DataType()), options.caseInsensitive, options.descending });
    }
    auto seq = std::make_unique<RowSequence>(key);
    std::vector<Row*> rows;
    d->insertion.forEach([&](Row& r) { rows.push_back(&r); });
    seq->build(rows);
    if (options.unique) {
        // In key order equal keys are neighbours, so comparing each row with the one before finds
        // every duplicate.
        for (int i = 1; i < seq->size(); ++i) {
            std::vector<FieldValue> probe;
            for (const KeyField& k : key)
                probe.push_back(seq->at(i - 1)->value(k.field));
            if (seq->compareKey(*seq->at(i), probe, static_cast<int>(key.size())) == 0)
                throw DatabaseError(QString::fromLatin1(kDuplicate));
        }
    }
    // The definition and the sequence are added together, keeping their positions parallel, as
    // Post relies on.
    m_indexDefs.push_back({ name, fields, options });
    d->indexes.push_back(std::move(seq));
}

Field& RecordTable::Fields(int index)
{
    return *m_fields.at(static_cast<size_t>(index));
}
const Field& RecordTable::Fields(int index) const
{
    return *m_fields.at(static_cast<size_t>(index));
}

// A linear, case-insensitive search. It returns null when no field matches, unlike FieldByName,
// which throws.
Field* RecordTable::FindField(const QString& name)
{
    for (auto& f : m_fields)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

const Field* RecordTable::FindField(const QString& name) const
{
    return const_cast<RecordTable*>(this)->FindField(name);
}

Field& RecordTable::FieldByName(const QString& name)
{
    if (Field* f = FindField(name))
        return *f;
    throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(m_name, name));
}

const Field& RecordTable::FieldByName(const QString& name) const
{
    return const_cast<RecordTable*>(this)->FieldByName(name);
}

std::vector<FieldDef> RecordTable::FieldDefs() const
{
    std::vector<FieldDef> defs;
    defs.reserve(m_fields.size());
    for (const auto& f : m_fields)
        defs.push_back(f->def());
    return defs;
}

// --- lifecycle ---------------------------------------------------------------------------------

void RecordTable::Open()
{
    // The cursor goes to the first visible row. The state of an earlier session was already reset
    // by Close.
    if (m_active)
        return;
    m_active = true;
    d->rangeValid = false;
    d->current = RecordCount() > 0 ? d->order().at(d->lo) : nullptr;
    m_eof = m_bof = d->current == nullptr;
    notifyDataSet();
}

// Pending changes are discarded, not posted.
void RecordTable::Close()
{
    if (!m_active)
        return;
    d->state = TableState::Browse;
    d->buffer.clear();
    d->editRow = nullptr;
    d->current = nullptr;
    m_modified = false;
    m_active = false;
    m_eof = m_bof = true;
    notifyDataSet();
}

TableState RecordTable::State() const
{
    return m_active ? d->state : TableState::Inactive;
}

void RecordTable::checkActive() const
{
    if (!m_active)
        throw DatabaseError(QString::fromLatin1(kClosedDataSet));
}

// Any move leaves edit or insert mode first: a modified buffer is posted, which may throw on a
// duplicate key, and an unmodified one is cancelled.
void RecordTable::checkBrowseMode()
{
    checkActive();
    if (d->state == TableState::Browse)
        return;
    if (m_modified)
        Post();
    else
        Cancel();
}

// --- visible range -----------------------------------------------------------------------------

bool RecordTable::LinkInEffect() const
{
    // The link matches the master values against the leading fields of the sort order, in order,
    // so without a sort there is nothing to match and every row is visible.
    return m_master && d->sort && d->linkSuspended == 0 && m_hasMasterFields;
}

int RecordTable::RecordCount() const
{
    if (!m_active)
        return 0;
    // Recomputed only after something cleared rangeValid, so repeated calls are cheap.
    if (!d->rangeValid) {
        const RowSequence& seq = d->order();
        d->lo = 0;
        d->hi = seq.size();
        if (LinkInEffect()) {
            // Only as many fields as both sides have are compared. For a sort on "Customer;Date"
            // and master fields "Id", the master's Id is converted to the Customer field and the
            // range is every row with that customer, whatever its date.
            const int n
                = std::min(static_cast<int>(d->linkValues.size()), static_cast<int>(seq.key().size()));
            std::vector<FieldValue> probe;
            bool anyNull = false;
            for (int k = 0; k < n && !anyNull; ++k) {
                const auto& [value, type] = d->linkValues[k];
                // A null master value matches no row, so a master without a current row shows an
                // empty detail.
                if (value.isNull()) {
                    anyNull = true;
                    break;
                }
                try {
                    probe.push_back(conv::convert(value, type, m_fields[seq.key()[k].field]->def()));
                } catch (const DatabaseError&) {
                    anyNull = true; // a master value the detail field cannot hold matches nothing
                }
            }
            if (anyNull) {
                d->lo = d->hi = 0;
            } else {
                d->lo = seq.lowerBound(probe, n);
                d->hi = seq.upperBound(probe, n);
            }
        }
        d->rangeValid = true;
    }
    return d->hi - d->lo;
}

int RecordTable::TotalRowCount() const
{
    return d->insertion.size();
}

// The position counts from the first visible row; -1 means no current row.
int RecordTable::RecNo() const
{
    if (!d->current)
        return -1;
    RecordCount();
    const int pos = d->order().indexOf(d->current);
    return pos < 0 ? -1 : pos - d->lo;
}

// --- cursor ------------------------------------------------------------------------------------

void RecordTable::First()
{
    // bof is set even when rows exist, so a following Prior reports bof at once.
    checkBrowseMode();
    const int n = RecordCount();
    d->current = n > 0 ? d->order().at(d->lo) : nullptr;
    // Both flags hold only on an empty range.
    m_bof = true;
    m_eof = n == 0;
    notifyCurrent();
}

void RecordTable::Last()
{
    checkBrowseMode();
    const int n = RecordCount();
    d->current = n > 0 ? d->order().at(d->hi - 1) : nullptr;
    m_eof = n == 0;
    m_bof = n == 0;
    notifyCurrent();
}

void RecordTable::Next()
{
    checkBrowseMode();
    RecordCount();
    // With no current row, Next only sets eof.
    if (!d->current) {
        m_eof = true;
        return;
    }
    const int pos = d->order().indexOf(d->current);
    m_bof = false;
    // At the last visible row the cursor stays put and sets eof, without notifying.
    if (pos + 1 < d->hi) {
        d->current = d->order().at(pos + 1);
        m_eof = false;
        notifyCurrent();
    } else {
        m_eof = true;
    }
}

void RecordTable::Prior()
{
    checkBrowseMode();
    RecordCount();
    if (!d->current) {
        m_bof = true;
        return;
    }
    const int pos = d->order().indexOf(d->current);
    m_eof = false;
    if (pos - 1 >= d->lo) {
        d->current = d->order().at(pos - 1);
        m_bof = false;
        notifyCurrent();
    } else {
        m_bof = true;
    }
}

// Out-of-range positions are clamped: with 5 visible rows, MoveTo(9) lands on row 4 and MoveTo(-1)
// on row 0.
void RecordTable::MoveTo(int visibleRow)
{
    checkBrowseMode();
    const int n = RecordCount();
    if (n == 0) {
        d->current = nullptr;
        m_eof = m_bof = true;
    } else {
        visibleRow = std::clamp(visibleRow, 0, n - 1);
        d->current = d->order().at(d->lo + visibleRow);
        m_eof = m_bof = false;
    }
    notifyCurrent();
}

// --- changes -----------------------------------------------------------------------------------

FieldValue RecordTable::currentValue(int field) const
{
    // In edit or insert mode the value comes from the buffer, even for a row that has not been
    // posted yet.
    if (d->state != TableState::Browse && m_active)
        return d->buffer[static_cast<size_t>(field)];
    if (d->current)
        return d->current->value(field);
    return {};
}

// Only the read-only flag is checked here. The value has already been converted for the field by
// the caller.
void RecordTable::writeValue(int field, FieldValue value)
{
    checkActive();
    if (d->state == TableState::Browse)
        throw DatabaseError(QString::fromLatin1(kNotEditing));
    const Field& f = *m_fields[static_cast<size_t>(field)];
    if (f.def().readOnly)
        throw DatabaseError(QStringLiteral("Field '%1' cannot be modified").arg(f.FieldName()));
    d->buffer[static_cast<size_t>(field)] = std::move(value);
    m_modified = true;
    notifyRecord();
}

void RecordTable::writeText(int field, QStringView text)
{
    const FieldDef& def = m_fields[static_cast<size_t>(field)]->def();
    // Non-text fields parse the text by their own rules.
    if (storageOf(def.type) != ValueStorage::Text) {
        writeValue(field, conv::fromTextValue(text.toString(), def));
        return;
    }
    // Truncation matches fromTextValue, so both write paths store the same text.
    if (def.type == FieldType::String && def.size > 0 && text.size() > def.size)
        text = text.left(def.size);
    QString stored;
    if (static_cast<size_t>(field) < d->spareTexts.size())
        stored = std::move(d->spareTexts[static_cast<size_t>(field)]);
    // A text nobody else holds keeps its capacity through resize, so this copies without
    // allocating once the texts have grown to the column's usual length.
    stored.resize(text.size());
    std::copy(text.begin(), text.end(), stored.begin());
    writeValue(field, FieldValue::fromText(std::move(stored)));
}

// Starts a new row with every field null. The row exists only in the buffer until Post.
void RecordTable::Append()
{
    checkBrowseMode();
    d->buffer.assign(m_fields.size(), FieldValue());
    // For a linked detail, the key fields are filled with the master's values, so the posted row
    // falls inside the visible range.
    if (LinkInEffect()) {
        const auto& key = d->sort->key();
        const size_t n = std::min(d->linkValues.size(), key.size());
        for (size_t k = 0; k < n; ++k) {
            const auto& [value, type] = d->linkValues[k];
            try {
                d->buffer[static_cast<size_t>(key[k].field)]
                    = conv::convert(value, type, m_fields[static_cast<size_t>(key[k].field)]->def());
            } catch (const DatabaseError&) {
                // A master value the field cannot hold leaves the field null.
            }
        }
    }
    // No edit row and the Insert state mark a new row for Post. m_modified stays false even after
    // prefilling, so moving away without a write cancels it.
    d->editRow = nullptr;
    d->state = TableState::Insert;
    m_modified = false;
    notifyCurrent();
}

void RecordTable::Edit()
{
    checkActive();
    // Edit during an edit or insert keeps the buffer as it is.
    if (d->state != TableState::Browse)
        return;
    if (!d->current)
        throw DatabaseError(QString::fromLatin1(kEmptyDataSet));
    // Copies the stored values into the buffer. Until Post, the row itself is unchanged, and
    // VisibleValue shows the buffer for it.
    d->current->values().unpack(d->buffer, FieldCount());
    d->editRow = d->current;
    d->state = TableState::Edit;
    m_modified = false;
    notifyCurrent();
}

void RecordTable::Post()
{
    checkActive();
    // Post without pending changes does nothing, apart from rejecting an empty table.
    if (d->state == TableState::Browse) {
        if (!d->current)
            throw DatabaseError(QString::fromLatin1(kEmptyDataSet));
        return;
    }
    // Uniqueness first: a failed post changes nothing.
    for (size_t i = 0; i < m_indexDefs.size(); ++i) {
        if (!m_indexDefs[i].options.unique)
            continue;
        const RowSequence& seq = *d->indexes[i];
        std::vector<FieldValue> key;
        for (const KeyField& k : seq.key())
            key.push_back(d->buffer[static_cast<size_t>(k.field)]);
        const int n = static_cast<int>(key.size());
        // Every row with the same key is compared, and only the edited row itself may share it.
        // For example, editing a row without changing its key passes.
        for (int pos = seq.lowerBound(key, n); pos < seq.size(); ++pos) {
            const Row* other = seq.at(pos);
            if (seq.compareKey(*other, key, n) != 0)
                break;
            if (other != d->editRow)
                throw DatabaseError(QString::fromLatin1(kDuplicate));
        }
    }

    Row* posted = nullptr;
    Row* follower = nullptr; // the visible row that followed the posted one before the post
    Row* predecessor = nullptr;
    int before = -1; // the posted row's visible position before the post
    // The row's neighbours are recorded before the move, so the cursor can stay near if the edit
    // moves the row out of the visible range.
    if (d->state == TableState::Edit) {
        posted = d->editRow;
        RecordCount();
        const int pos = d->order().indexOf(posted);
        if (pos >= d->lo && pos < d->hi) {
            before = pos - d->lo;
            follower = pos + 1 < d->hi ? d->order().at(pos + 1) : nullptr;
            predecessor = pos - 1 >= d->lo ? d->order().at(pos - 1) : nullptr;
        }
        // The sequences are ordered by row values, so the row leaves them before its values change
        // and rejoins after. The insertion sequence is untouched because the row number stays the
        // same.
        for (auto& idx : d->indexes)
            idx->erase(posted);
        if (d->sort)
            d->sort->erase(posted);
        d->store.setValues(posted, d->buffer);
        for (auto& idx : d->indexes)
            idx->insert(posted);
        if (d->sort)
            d->sort->insert(posted);
    } else {
        if (LinkInEffect()) {
            RecordCount();
            predecessor = d->hi > d->lo ? d->order().at(d->hi - 1) : nullptr;
        }
        // The new row gets the next number and joins every sequence.
        posted = d->store.create(d->nextNumber++, 0, d->buffer);
        d->insertion.insert(posted);
        for (auto& idx : d->indexes)
            idx->insert(posted);
        if (d->sort)
            d->sort->insert(posted);
    }
    // The posted values are packed now: their texts' storage is kept for the next writeText,
    // short ones only, so one long memo does not stay in memory.
    d->spareTexts.resize(d->buffer.size());
    for (size_t i = 0; i < d->buffer.size(); ++i) {
        FieldValue& v = d->buffer[i];
        if (!v.isNull() && v.storage() == ValueStorage::Text && v.text().capacity() <= 4096)
            d->spareTexts[i] = v.takeText();
    }
    d->buffer.clear();
    d->editRow = nullptr;
    // Read before the state goes back to Browse, which loses the distinction.
    const bool inserted = d->state == TableState::Insert;
    d->state = TableState::Browse;
    m_modified = false;
    d->rangeValid = false;

    if (inserted && !LinkInEffect()) {
        // Every row is visible: the new one becomes current, and its position is looked up only
        // for a listener (an import appends a million rows with nobody listening).
        d->current = posted;
        m_eof = m_bof = false;
        notifyRowChanged(-1, rowChangeWanted() ? d->order().indexOf(posted) : -1);
        return;
    }
    // For a linked insert or any edit, the new current row is the posted row if still visible,
    // else its old follower, else its old predecessor, else the last visible row. Changing a
    // detail row's link key thus moves the cursor to the row that followed it.
    const int n = RecordCount();
    auto visible = [&](const Row* r) {
        if (!r)
            return false;
        const int p = d->order().indexOf(r);
        return p >= d->lo && p < d->hi;
    };
    const int postedPos = d->order().indexOf(posted);
    const bool postedVisible = postedPos >= d->lo && postedPos < d->hi;
    if (postedVisible)
        d->current = posted;
    else if (visible(follower))
        d->current = follower;
    else if (visible(predecessor))
        d->current = predecessor;
    else
        d->current = n > 0 ? d->order().at(d->hi - 1) : nullptr;
    m_eof = m_bof = d->current == nullptr;
    // The arguments are the row's visible position before and after the post; -1 means it was not
    // or is no longer visible.
    notifyRowChanged(before, postedVisible ? postedPos - d->lo : -1);
}

// Cancel works even on a closed table and never throws.
void RecordTable::Cancel()
{
    if (d->state == TableState::Browse)
        return;
    // An edit whose fields were written was shown with the pending values: its row changes back.
    const int reverted = d->state == TableState::Edit && m_modified && rowChangeWanted() ? RecNo() : -1;
    d->state = TableState::Browse;
    d->buffer.clear();
    d->editRow = nullptr;
    m_modified = false;
    // The signal tells listeners to repaint the reverted row. It is emitted even while a
    // notification would be held, but only when rowChangeWanted found controls enabled before the
    // state changed.
    if (reverted >= 0)
        emit rowChanged(reverted, reverted);
    notifyCurrent();
}

void RecordTable::Delete()
{
    checkActive();
    // Deleting a row that was never posted just drops the buffer.
    if (d->state == TableState::Insert) {
        Cancel();
        return;
    }
    if (!d->current)
        throw DatabaseError(QString::fromLatin1(kEmptyDataSet));
    d->state = TableState::Browse;
    d->buffer.clear();
    d->editRow = nullptr;
    m_modified = false;

    // Deleting during an edit deletes the stored row, and the pending changes are lost.
    Row* row = d->current;
    RecordCount();
    const int pos = d->order().indexOf(row);
    const int before = pos >= d->lo && pos < d->hi ? pos - d->lo : -1;
    // The row leaves every sequence before the store frees it, so no sequence keeps a dangling
    // pointer.
    for (auto& idx : d->indexes)
        idx->erase(row);
    if (d->sort)
        d->sort->erase(row);
    d->insertion.erase(row);
    d->store.destroy(row);
    d->rangeValid = false;
    // The cursor takes the row that moved into the deleted position, or the new last row when the
    // last one was deleted. For example, with 5 visible rows, deleting row 2 makes the old row 3
    // current, and deleting row 4 makes row 3 current.
    const int n = RecordCount();
    if (n == 0)
        d->current = nullptr;
    else if (pos < d->hi)
        d->current = d->order().at(std::max(pos, d->lo));
    else
        d->current = d->order().at(d->hi - 1);
    m_eof = m_bof = d->current == nullptr;
    notifyRowChanged(before, -1);
}

// Fields and index definitions stay. nextNumber is not reset, so an old bookmark does not match a
// row added later.
void RecordTable::EmptyTable()
{
    checkActive();
    d->state = TableState::Browse;
    d->buffer.clear();
    d->editRow = nullptr;
    m_modified = false;
    d->current = nullptr;
    d->freeRows();
    d->rangeValid = false;
    m_eof = m_bof = true;
    notifyDataSet();
}

// --- order and search --------------------------------------------------------------------------

void RecordTable::SortOn(const QString& fields, IndexOptions options)
{
    // A closed table ignores the call, and the sort is not remembered.
    if (!m_active)
        return;
    checkBrowseMode();
    const QStringList names = splitFieldList(fields);
    std::vector<KeyField> key;
    for (const QString& name : names) {
        const Field& f = FieldByName(name);
        key.push_back({ f.Index(), storageOf(f.DataType()), options.caseInsensitive, options.descending });
    }
    // An empty field list drops the sort, back to insertion order, which also turns the link off.
    if (names.isEmpty()) {
        d->sort.reset();
        m_sortFields.clear();
    } else {
        auto seq = std::make_unique<RowSequence>(std::move(key));
        std::vector<Row*> rows;
        rows.reserve(static_cast<size_t>(d->insertion.size()));
        d->insertion.forEach([&](Row& r) { rows.push_back(&r); });
        seq->build(std::move(rows));
        d->sort = std::move(seq);
        m_sortFields = fields;
    }
    d->rangeValid = false;
    const int n = RecordCount();
    const int pos = d->current ? d->order().indexOf(d->current) : -1;
    // The current row is kept when it is still visible, else the cursor goes to the first visible
    // row.
    if (pos < d->lo || pos >= d->hi)
        d->current = n > 0 ? d->order().at(d->lo) : nullptr;
    m_eof = m_bof = d->current == nullptr;
    notifyDataSet();
}

// Moves to the first visible row, in the current order, whose fields match the values. It returns
// false and leaves the cursor where it was when none matches.
bool RecordTable::Locate(const QString& fields, const QStringList& values, LocateOptions options)
{
    checkBrowseMode();
    const QStringList names = splitFieldList(fields);
    std::vector<const Field*> keyFields;
    for (const QString& name : names)
        keyFields.push_back(&FieldByName(name));
    if (keyFields.empty())
        return false;
    // When there are fewer values than fields, the last value repeats: fields "A;B;C" with values
    // ["x","y"] search C for "y". No values means empty text for all.
    auto valueText = [&](size_t i) {
        return values.isEmpty() ? QString()
                                : values[static_cast<qsizetype>(std::min<size_t>(i, values.size() - 1))];
    };
    // Exact searches parse each value by its field's type, so invalid text throws before the
    // search begins.
    std::vector<FieldValue> wanted;
    for (size_t i = 0; i < keyFields.size(); ++i)
        wanted.push_back(options.partialKey ? FieldValue::fromText(valueText(i))
                                            : conv::fromTextValue(valueText(i), keyFields[i]->def()));

    auto matches = [&](const Row& r) {
        for (size_t i = 0; i < keyFields.size(); ++i) {
            const FieldDef& def = keyFields[i]->def();
            // A partial key compares a prefix of the displayed text, so "Sm" finds "Smith", and
            // for a number 12 finds 123.
            if (options.partialKey) {
                const QString& prefix = wanted[i].text();
                const QString text = conv::toText(r.value(keyFields[i]->Index()), def.type);
                if (text.size() < prefix.size()
                    || !detail::textEquals(
                        QStringView(text).left(prefix.size()), prefix, options.caseInsensitive))
                    return false;
            } else if (detail::compareValues(r.cell(keyFields[i]->Index()), CellView::of(wanted[i]),
                           storageOf(def.type), options.caseInsensitive)
                != 0) {
                return false;
            }
        }
        return true;
    };

    const int n = RecordCount();
    const RowSequence& seq = d->order();
    // The shortcut needs the same fields, ascending and case-sensitive, because lowerBound follows
    // the sort's own comparison. Otherwise the scan starts at the first visible row.
    int start = d->lo;
    // When the order's leading fields are the searched ones, jump to the first candidate.
    if (d->sort && !options.partialKey && !options.caseInsensitive && seq.key().size() >= keyFields.size()) {
        bool same = true;
        for (size_t i = 0; i < keyFields.size() && same; ++i)
            same = seq.key()[i].field == keyFields[i]->Index() && !seq.key()[i].caseInsensitive
                && !seq.key()[i].descending;
        if (same)
            start = std::max(start, seq.lowerBound(wanted, static_cast<int>(wanted.size())));
    }
    // The scan runs to the end of the visible range, because the lower bound only skips rows that
    // cannot match.
    for (int pos = start; pos < d->lo + n; ++pos) {
        Row* r = seq.at(pos);
        if (matches(*r)) {
            d->current = r;
            m_eof = m_bof = false;
            notifyCurrent();
            return true;
        }
    }
    return false;
}

// --- link --------------------------------------------------------------------------------------

void RecordTable::SetMasterSource(RecordTable* master)
{
    // Keeps the old and new masters' detail lists in step with this pointer.
    if (master == m_master)
        return;
    if (m_master) {
        auto& list = m_master->m_details;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    m_master = master;
    if (m_master)
        m_master->m_details.push_back(this);
    masterChanged();
}

void RecordTable::SetMasterFields(const QString& fields)
{
    m_masterFields = fields;
    // Whitespace-only field lists count as no link.
    m_hasMasterFields = !fields.trimmed().isEmpty();
    masterChanged();
}

// Calls nest: each SuspendLink needs a matching ResumeLink. Meanwhile every row is visible.
void RecordTable::SuspendLink()
{
    ++d->linkSuspended;
    d->rangeValid = false;
}

void RecordTable::ResumeLink()
{
    if (d->linkSuspended == 0)
        return;
    --d->linkSuspended;
    d->rangeValid = false;
    // Only the outermost resume restores the range and notifies, keeping the current row if it is
    // still inside the range.
    if (d->linkSuspended == 0) {
        const int n = RecordCount();
        const int pos = d->current ? d->order().indexOf(d->current) : -1;
        if (pos < d->lo || pos >= d->hi)
            d->current = n > 0 ? d->order().at(d->lo) : nullptr;
        m_eof = m_bof = d->current == nullptr;
        notifyDataSet();
    }
}

// Called whenever the master's current row, data or link settings change.
void RecordTable::masterChanged()
{
    d->linkValues.clear();
    if (m_master) {
        for (const QString& name : splitFieldList(m_masterFields)) {
            const Field* f = m_master->FindField(name);
            // The master's values are read through Value, so a master in edit mode supplies its
            // pending values. A missing field or a closed master supplies null, which empties the
            // range.
            if (f && m_master->Active())
                d->linkValues.emplace_back(f->Value(), f->DataType());
            else
                d->linkValues.emplace_back(FieldValue(), FieldType::Integer);
        }
    }
    d->rangeValid = false;
    if (!m_active)
        return;
    // Without an effective link the cursor is left alone, though the range is still recomputed on
    // the next use.
    if (LinkInEffect()) {
        checkBrowseMode();
        const int n = RecordCount();
        d->current = n > 0 ? d->order().at(d->lo) : nullptr;
        m_eof = n == 0;
        m_bof = true;
        notifyDataSet();
    }
}

// --- notifications -----------------------------------------------------------------------------

void RecordTable::DisableControls()
{
    ++m_disableCount;
}

// Unmatched calls are ignored. Calls nest, so only the last one releases.
void RecordTable::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    // Once re-enabled, one dataSetChanged is emitted whether or not anything was held, standing
    // for every notification skipped meanwhile.
    m_pendingNotify = false;
    emit dataSetChanged();
    refreshDetails();
}

// While controls are disabled, this and the other notify functions only mark a notification as
// held.
void RecordTable::notifyDataSet()
{
    if (m_disableCount > 0) {
        m_pendingNotify = true;
        return;
    }
    emit dataSetChanged();
    refreshDetails();
}

// Looking up a signal's connection is cheap, so callers can skip costly position lookups when
// nobody listens.
bool RecordTable::rowChangeWanted() const
{
    static const QMetaMethod signal = QMetaMethod::fromSignal(&RecordTable::rowChanged);
    return m_disableCount == 0 && isSignalConnected(signal);
}

// The positions come from work the change does anyway; they travel only to a listener.
void RecordTable::notifyRowChanged(int before, int after)
{
    if (m_disableCount > 0) {
        m_pendingNotify = true;
        return;
    }
    if (rowChangeWanted())
        emit rowChanged(before, after);
    refreshDetails();
}

void RecordTable::notifyCurrent()
{
    if (m_disableCount > 0) {
        m_pendingNotify = true;
        return;
    }
    emit currentChanged();
    refreshDetails();
}

// A detail table may unlink itself while it refreshes, so the walk goes over a copy.
void RecordTable::refreshDetails()
{
    for (RecordTable* detailTable : std::vector<RecordTable*>(m_details))
        detailTable->masterChanged();
}

// Field writes do not touch detail tables; the link follows the master only after a post or move.
void RecordTable::notifyRecord()
{
    if (m_disableCount > 0) {
        m_pendingNotify = true;
        return;
    }
    emit recordChanged();
}

// --- bookmarks ---------------------------------------------------------------------------------

Bookmark RecordTable::GetBookmark() const
{
    // The bookmark is the row number, which stays the same while the row lives, whatever the order
    // or range.
    return d->current ? d->current->number : kNoBookmark;
}

namespace {
Row* findByNumber(const RowSequence& insertion, qint64 number)
{
    // The insertion order has no key fields: row numbers alone order it.
    const int pos = [&] {
        // A lower-bound search by number: pos is the first row numbered at least the one sought.
        int lo = 0, hi = insertion.size();
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (insertion.at(mid)->number < number)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }();
    Row* r = insertion.at(pos);
    // A match must be exact, since the search also lands on the next higher number when the row is
    // gone.
    return r && r->number == number ? r : nullptr;
}
}

bool RecordTable::BookmarkValid(Bookmark bookmark) const
{
    return bookmark != kNoBookmark && findByNumber(d->insertion, bookmark) != nullptr;
}

void RecordTable::GotoBookmark(Bookmark bookmark)
{
    checkBrowseMode();
    // The row must exist and lie in the visible range, so a bookmark of a row hidden by the link
    // throws.
    Row* r = bookmark == kNoBookmark ? nullptr : findByNumber(d->insertion, bookmark);
    RecordCount();
    const int pos = r ? d->order().indexOf(r) : -1;
    if (!r || pos < d->lo || pos >= d->hi)
        throw DatabaseError(QString::fromLatin1(kRecordNotFound));
    d->current = r;
    m_eof = m_bof = false;
    notifyCurrent();
}

// --- files and whole-table access ------------------------------------------------------------

void RecordTable::LoadFromFileViaFormat(const QString& fileName, const TableFileFormat& format)
{
    format.Load(*this, fileName);
}

void RecordTable::SaveToFileViaFormat(const QString& fileName, const TableFileFormat& format)
{
    format.Save(*this, fileName);
}

void RecordTable::ForEachRowInOrder(const std::function<void(const RowData&)>& visit) const
{
    // The same RowData is refilled for each row, so a visitor that wants to keep values must copy
    // them.
    RowData scratch;
    d->order().forEach([&](const Row& r) {
        scratch.changeState = r.changeState();
        r.values().unpack(scratch.values, FieldCount());
        visit(scratch);
    });
}

// Replaces fields, indexes and rows in one step and opens the table with no sort. Rows are
// numbered again from 0, so an old bookmark may now name a different row.
void RecordTable::ReplaceContent(
    std::vector<FieldDef> fields, std::vector<IndexDef> indexes, std::vector<RowData> rows)
{
    // Build everything aside first; the table changes only when nothing can fail any more.
    auto fresh = std::make_unique<Impl>();
    // The new fields point to this table, but become visible only after the swap below.
    std::vector<std::unique_ptr<Field>> newFields;
    for (size_t i = 0; i < fields.size(); ++i)
        newFields.push_back(
            std::unique_ptr<Field>(new Field(this, static_cast<int>(i), std::move(fields[i]))));
    auto findIn = [&](const QString& name) -> const Field* {
        for (const auto& f : newFields)
            if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
                return f.get();
        return nullptr;
    };
    std::vector<std::vector<KeyField>> keys;
    for (const IndexDef& def : indexes) {
        std::vector<KeyField> key;
        for (const QString& name : splitFieldList(def.fields)) {
            const Field* f = findIn(name);
            if (!f)
                throw DatabaseError(QStringLiteral("%1: Field '%2' not found").arg(m_name, name));
            key.push_back({ f->Index(), storageOf(f->DataType()), def.options.caseInsensitive,
                def.options.descending });
        }
        keys.push_back(std::move(key));
    }
    std::vector<Row*> all;
    all.reserve(rows.size());
    for (RowData& data : rows) {
        // Each row is padded with nulls, or cut, to the new field count.
        data.values.resize(newFields.size());
        all.push_back(fresh->store.create(fresh->nextNumber++, data.changeState, data.values));
        data.values = {}; // the packed copy is the only one kept
    }
    // The rows were created in number order, so they are passed to build already sorted.
    fresh->insertion.build(all);
    for (auto& key : keys) {
        auto seq = std::make_unique<RowSequence>(std::move(key));
        seq->build(all);
        fresh->indexes.push_back(std::move(seq));
    }

    // From here nothing throws: the old rows are freed and the new state is swapped in.
    d->freeRows();
    // The master's last values carry over. Without a sort the link has no effect until SortOn.
    fresh->linkValues = std::move(d->linkValues);
    d = std::move(fresh);
    m_fields = std::move(newFields);
    m_indexDefs = std::move(indexes);
    m_sortFields.clear();
    m_modified = false;
    // The table opens even if it was closed, and the cursor goes to the first row.
    m_active = true;
    const int n = RecordCount();
    d->current = n > 0 ? d->order().at(d->lo) : nullptr;
    m_eof = m_bof = d->current == nullptr;
    notifyDataSet();
}

// Reads a visible row by position without moving the cursor. Bad positions or fields give null.
FieldValue RecordTable::VisibleValue(int visibleRow, int field) const
{
    if (visibleRow < 0 || visibleRow >= RecordCount() || field < 0 || field >= FieldCount())
        return {};
    const Row* r = d->order().at(d->lo + visibleRow);
    // The row being edited shows its pending values. A row being inserted is not in the order, so
    // it is not shown.
    if (d->state == TableState::Edit && r == d->editRow)
        return d->buffer[static_cast<size_t>(field)];
    return r->value(field);
}

// Gives kNoBookmark for a position outside the visible range.
Bookmark RecordTable::VisibleBookmark(int visibleRow) const
{
    if (visibleRow < 0 || visibleRow >= RecordCount())
        return kNoBookmark;
    return d->order().at(d->lo + visibleRow)->number;
}

}
