/*
 * Exposes a RecordTable as a flat Qt table model whose columns are the table's visible fields and
 * whose rows mirror the table's record count. The constructor and reload snapshot the
 * visible-field indices and the row count. Table signals then drive reload, applyRowChange, or
 * dataChanged for the row being edited. While applyRowChange reports a removal and insertion,
 * m_leaving and m_arriving let tableRow translate the model's row numbers to the table's, so
 * data() stays consistent between the begin and end notifications.
 */
#include "storage/RecordTableModel.h"

#include "storage/FieldConvert.h"

namespace contivo {

RecordTableModel::RecordTableModel(RecordTable* table, QObject* parent)
    : QAbstractTableModel(parent)
    , m_table(table)
{
    m_columns = visibleFields();
    // A null table yields zero rows and columns, and no signals are connected, so the model stays
    // empty.
    m_rows = m_table ? m_table->RecordCount() : 0;
    if (!m_table)
        return;
    connect(m_table, &RecordTable::dataSetChanged, this, &RecordTableModel::reload);
    connect(m_table, &RecordTable::rowChanged, this, &RecordTableModel::applyRowChange);
    connect(m_table, &RecordTable::currentChanged, this, [this] { emit currentRowChanged(currentRow()); });
    // A written field shows in the grid only while a visible row is edited; a row being
    // inserted is not among the rows until it is posted.
    connect(m_table, &RecordTable::recordChanged, this, [this] {
        if (m_table->State() != TableState::Edit)
            return;
        const int row = currentRow();
        if (row >= 0 && row < m_rows && !m_columns.empty())
            emit dataChanged(index(row, 0), index(row, static_cast<int>(m_columns.size()) - 1));
    });
}

std::vector<int> RecordTableModel::visibleFields() const
{
    std::vector<int> fields;
    if (!m_table)
        return fields;
    for (int i = 0; i < m_table->FieldCount(); ++i)
        if (m_table->Fields(i).def().visible)
            fields.push_back(i);
    return fields;
}

void RecordTableModel::reload()
{
    beginResetModel();
    m_columns = visibleFields();
    m_rows = m_table ? m_table->RecordCount() : 0;
    // A reset ends any row change in progress, so tableRow maps rows one to one again.
    m_leaving = m_arriving = -1;
    endResetModel();
    emit currentRowChanged(currentRow());
}

void RecordTableModel::applyRowChange(int before, int after)
{
    if (!m_table)
        return;
    // The change must turn the rows shown into the table's rows; anything else means the table
    // changed unreported before (fields added, rows seen through a suspended link): start over.
    const int rows = m_rows - (before >= 0 ? 1 : 0) + (after >= 0 ? 1 : 0);
    if (before >= m_rows || after >= rows || rows != m_table->RecordCount() || visibleFields() != m_columns) {
        reload();
        return;
    }
    // The row stayed at its place, so only its cells are refreshed.
    if (before >= 0 && before == after) {
        if (!m_columns.empty())
            emit dataChanged(index(before, 0), index(before, static_cast<int>(m_columns.size()) - 1));
    } else {
        // m_arriving is set before the removal is announced, so rows at or past the new place skip
        // it while the removal is in flight. For example, for a move from 2 to 5, model row 2 maps
        // to 5, row 3 maps to 2, and row 6 maps to 6.
        m_arriving = after;
        if (before >= 0) {
            m_leaving = before;
            beginRemoveRows({}, before, before);
            // Once removal has begun, the model's rows exclude the old place but still lack the
            // new one, so only m_arriving stays set.
            m_leaving = -1;
            --m_rows;
            endRemoveRows();
        }
        if (after >= 0) {
            beginInsertRows({}, after, after);
            // During the insertion the model already counts the new row, so no translation
            // remains.
            m_arriving = -1;
            ++m_rows;
            endInsertRows();
        }
        m_arriving = -1;
    }
    emit currentRowChanged(currentRow());
}

int RecordTableModel::tableRow(int row) const
{
    if (m_leaving >= 0) {
        if (row == m_leaving)
            return m_arriving; // the same row at its new place, if it has one
        if (row > m_leaving)
            --row;
    }
    if (m_arriving >= 0 && row >= m_arriving)
        ++row;
    return row;
}

int RecordTableModel::fieldOfColumn(int column) const
{
    return column >= 0 && column < static_cast<int>(m_columns.size()) ? m_columns[static_cast<size_t>(column)]
                                                                      : -1;
}

int RecordTableModel::columnOfField(const QString& name) const
{
    if (!m_table)
        return -1;
    const Field* f = m_table->FindField(name);
    if (!f)
        return -1;
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (m_columns[c] == f->Index())
            return static_cast<int>(c);
    return -1;
}

int RecordTableModel::currentRow() const
{
    return m_table ? m_table->RecNo() : -1;
}

void RecordTableModel::setCurrentRow(int row)
{
    // Out-of-range rows are ignored, and so is the current row, which avoids an unnecessary
    // MoveTo.
    if (m_table && row >= 0 && row < m_table->RecordCount() && row != m_table->RecNo())
        m_table->MoveTo(row);
}

int RecordTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int RecordTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const
{
    const int field = fieldOfColumn(index.column());
    if (!m_table || field < 0 || index.row() < 0 || index.row() >= m_rows)
        return {};
    const int row = tableRow(index.row());
    if (row < 0)
        return {};
    const FieldDef& def = m_table->Fields(field).def();
    switch (role) {
    case Qt::DisplayRole:
        return conv::displayText(m_table->VisibleValue(row, field), def);
    case Qt::EditRole:
        return conv::toText(m_table->VisibleValue(row, field), def.type);
    case Qt::TextAlignmentRole: {
        const ValueStorage s = storageOf(def.type);
        // Integers, and doubles other than dates and times, align right; everything else aligns
        // left.
        const bool number = s == ValueStorage::Integer
            || (s == ValueStorage::Double && def.type != FieldType::Date && def.type != FieldType::DateTime
                && def.type != FieldType::Time);
        return QVariant::fromValue(
            Qt::Alignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    default:
        return {};
    }
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    const int field = fieldOfColumn(section);
    if (!m_table || field < 0)
        return {};
    return m_table->Fields(field).def().effectiveDisplayLabel();
}

}
