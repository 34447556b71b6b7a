#pragma once

#include "storage/RecordTable.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace contivo {

/// Item model of a record table for the data-aware grids: one row per visible row in the current
/// order, one column per visible field (field order). Cells show the field's display text (display
/// format, system decimal separator); the header shows the display label.
///
/// A single post, delete or cancelled edit of the table becomes a row insert, a row removal (a
/// row that moves in the sort order is removed at its old place and inserted at its new one) or
/// dataChanged of its row, so a view keeps its scroll position and the selection of the other
/// rows. A bulk change (a load, EmptyTable, a new order, a link change, new fields, the last
/// EnableControls after DisableControls) resets the model; so does a row change that does not fit
/// the rows the model shows (the table changed unreported meanwhile, e.g. with its link
/// suspended). The table's cursor is reported as currentRowChanged so a grid can follow it.
class RecordTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordTableModel(RecordTable* table, QObject* parent = nullptr);

    RecordTable* table() const { return m_table; }
    /// The table's field shown in a column, -1 when out of range.
    int fieldOfColumn(int column) const;
    /// The column of a field (by name, case-insensitive), -1 when not shown.
    int columnOfField(const QString& name) const;
    /// The cursor's visible row, -1 when there is none.
    int currentRow() const;
    /// Moves the table's cursor to a visible row (a click in the grid).
    void setCurrentRow(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void currentRowChanged(int row);

private:
    void reload();
    std::vector<int> visibleFields() const;
    void applyRowChange(int before, int after);
    /// The table's visible row shown at a model row; differs from it only while a row change is
    /// being reported (the table has changed, the model's rows not yet); -1 for a row that is gone.
    int tableRow(int row) const;

    QPointer<RecordTable> m_table;
    std::vector<int> m_columns;
    int m_rows = 0;
    // While a row change is reported: the model row the table no longer has at that place, and
    // the table row the model does not show yet (-1 for none).
    int m_leaving = -1;
    int m_arriving = -1;
};

}
