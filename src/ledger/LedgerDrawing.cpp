/*
 * Paints ledger grid cells and the movement type list. SideGridDelegate draws each cell normally,
 * then frames a negative balance in dark red or, on the comment column with types shown, puts the
 * type's name in white on a box of its colour at the cell's right end. paintTypeItem draws one
 * type as a colour inset with a white name; TypeItemDelegate uses it for list rows and TypeCombo
 * for its closed field, both over the field's base colour. TypeCombo keeps only a pointer to the
 * list passed to setTypeList and has no items before that call.
 */
#include "ledger/LedgerDrawing.h"

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace contivo::ledger {

QRect typeBoxRect(const QRect& cell, int width)
{
    // Corners as the inclusive-exclusive rectangle (right - w, top + 1) .. (right - 2, bottom - 1).
    const int right = cell.x() + cell.width();
    const int bottom = cell.y() + cell.height();
    // QRect(QPoint, QPoint) takes inclusive corners, hence the extra -1: a cell at (10,20) of 100
    // by 22 with width 64 gives (46,21)..(107,40), a box of 62 by 20 pixels.
    return QRect(QPoint(right - width, cell.y() + 1), QPoint(right - 2 - 1, bottom - 1 - 1));
}

QRect typeTextClip(const QRect& cell, int width)
{
    const int right = cell.x() + cell.width();
    const int bottom = cell.y() + cell.height();
    // The same cell and width give (45,22)..(108,39): one pixel wider than the box on each side
    // and one pixel shorter at its top and bottom.
    return QRect(QPoint(right - width - 1, cell.y() + 2), QPoint(right - 1 - 1, bottom - 2 - 1));
}

// The type list is held by reference and must outlive the delegate; both column indices start at
// -1, so nothing is decorated until setColumns is called.
SideGridDelegate::SideGridDelegate(
    const ElencoTipologie& types, std::function<QString(const QModelIndex&)> typeOf, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_types(types)
    , m_typeOf(std::move(typeOf))
    , m_balanceValue([](const QModelIndex& i) { return i.data(Qt::EditRole).toDouble(); })
{
}

void SideGridDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The normal cell is drawn first so the frame and the type box land on top of it.
    QStyledItemDelegate::paint(painter, option, index);
    const QRect cell = option.rect;
    if (index.column() == m_columns.balance) {
        if (m_balanceValue(index) < 0) {
            painter->save();
            painter->setPen(QPen(colours::kExpenseRed, 1));
            painter->setBrush(Qt::NoBrush);
            // A stroked rectangle covers its size plus the pen width, so shrinking by one keeps
            // the 1-pixel frame inside the cell.
            painter->drawRect(cell.adjusted(0, 0, -1, -1));
            painter->restore();
        }
        return;
    }
    if (index.column() != m_columns.comment || !m_showTypes)
        return;
    const QString name = m_typeOf(index);
    const auto colour = m_types.colourOf(name);
    if (name.isEmpty() || !colour)
        return;
    painter->save();
    painter->fillRect(typeBoxRect(cell, m_boxWidth), *colour);
    painter->setClipRect(typeTextClip(cell, m_boxWidth));
    painter->setPen(Qt::white);
    painter->setFont(option.font);
    const QFontMetrics fm(option.font);
    // The text starts at the box's left edge with its baseline two pixels plus the ascent below
    // the cell top; the clip set above cuts names longer than the box.
    painter->drawText(QPoint(cell.x() + cell.width() - m_boxWidth, cell.y() + 2 + fm.ascent()), name);
    painter->restore();
}

void paintTypeItem(QPainter& p, const QRect& r, const QColor& background, const ElencoTipologie::Item& item,
    const QFont& font)
{
    // The background is filled even for a type without a colour, so the old content is always
    // covered.
    p.fillRect(r, background);
    if (!item.colour)
        return;
    p.save();
    p.fillRect(r.adjusted(2, 1, -2, -1), colourFromInteger(*item.colour));
    p.setClipRect(r.adjusted(1, 2, -1, -2));
    p.setPen(Qt::white);
    p.setFont(font);
    p.drawText(QPoint(r.x() + 2, r.y() + 2 + QFontMetrics(font).ascent()), item.name);
    p.restore();
}

TypeItemDelegate::TypeItemDelegate(const ElencoTipologie& types, QComboBox* combo)
    : QStyledItemDelegate(combo)
    , m_types(types)
    , m_combo(combo)
{
}

void TypeItemDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int row = index.row();
    if (row < 0 || row >= m_types.count())
        return;
    // The field's own background, so no selection highlight is drawn.
    paintTypeItem(
        *painter, option.rect, m_combo->palette().color(QPalette::Base), m_types.at(row), option.font);
}

QSize TypeItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kTypeItemHeight);
}

TypeCombo::TypeCombo(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(false);
}

void TypeCombo::setTypeList(const ElencoTipologie* types)
{
    m_types = types;
    clear();
    if (!types)
        return;
    // Each call installs a new delegate bound to the given list; a null list leaves the combo
    // empty and without one.
    setItemDelegate(new TypeItemDelegate(*types, this));
    for (int i = 0; i < types->count(); ++i)
        addItem(types->at(i).name);
    // No type is preselected, so typeName is empty until the user or setTypeName picks one.
    setCurrentIndex(-1);
}

QString TypeCombo::typeName() const
{
    return currentIndex() < 0 ? QString() : currentText();
}

void TypeCombo::setTypeName(const QString& name)
{
    setCurrentIndex(m_types ? m_types->indexOf(name) : -1);
}

void TypeCombo::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // The text is cleared so the style draws only the frame and arrow; the field's content is
    // painted below it.
    opt.currentText.clear();
    p.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect edit = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    const int i = currentIndex();
    if (i >= 0 && m_types && i < m_types->count()) {
        paintTypeItem(p, edit, palette().color(QPalette::Base), m_types->at(i), font());
    } else {
        p.setPen(palette().color(QPalette::Text));
        p.drawText(edit.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, currentText());
    }
}

}
