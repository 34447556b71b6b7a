#pragma once

#include "ledger/ElencoTipologie.h"

#include <QComboBox>
#include <QStyledItemDelegate>
#include <functional>

namespace contivo::ledger {

/// Colours of the ledger window.
namespace colours {
inline const QColor kIncomeBackground(230, 255, 241);
inline const QColor kExpenseBackground(252, 239, 239);
inline const QColor kIncomeGreen(0, 121, 61);
inline const QColor kExpenseRed(142, 35, 32);
inline const QColor kClosingBlue(0, 123, 183);
inline const QColor kOpeningOrange(255, 128, 0);
}

/// Height of an item of the type lists.
inline constexpr int kTypeItemHeight = 19;

/// Where the type box of a comment cell is filled and where its text is clipped.
QRect typeBoxRect(const QRect& cell, int width);
QRect typeTextClip(const QRect& cell, int width);

/// Draws the grid cells of a ledger side: a dark red frame around a negative balance and, when
/// asked, the movement's type in a coloured box at the right end of the comment cell.
class SideGridDelegate : public QStyledItemDelegate {
public:
    struct Columns {
        int comment = -1;
        int balance = -1;
    };
    /// typeOf gives the type name of the row of a model index.
    SideGridDelegate(const ElencoTipologie& types, std::function<QString(const QModelIndex&)> typeOf,
        QObject* parent = nullptr);

    void setColumns(Columns c) { m_columns = c; }
    void setShowTypes(bool on) { m_showTypes = on; }
    void setTypeBoxWidth(int w) { m_boxWidth = w; }
    /// The value of a balance cell; the default reads the model's edit role as a number.
    void setBalanceValue(std::function<double(const QModelIndex&)> f) { m_balanceValue = std::move(f); }

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const ElencoTipologie& m_types;
    std::function<QString(const QModelIndex&)> m_typeOf;
    std::function<double(const QModelIndex&)> m_balanceValue;
    Columns m_columns;
    bool m_showTypes = false;
    int m_boxWidth = 64;
};

/// Draws an item of a type list: the type's colour inset in the item, its name in white.
class TypeItemDelegate : public QStyledItemDelegate {
public:
    TypeItemDelegate(const ElencoTipologie& types, QComboBox* combo);
    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const ElencoTipologie& m_types;
    QComboBox* m_combo;
};

/// Paints one type item (used by the list and by the field's edit part). Nothing is drawn for
/// a type without a colour beyond the background.
void paintTypeItem(QPainter& p, const QRect& r, const QColor& background, const ElencoTipologie::Item& item,
    const QFont& font);

/// The drop-down list of movement types: its items and its closed field are drawn with the
/// types' colours; with no selection the field shows its text.
class TypeCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TypeCombo(QWidget* parent = nullptr);
    /// Shares the list (owned by the window) and fills the items.
    void setTypeList(const ElencoTipologie* types);
    /// The type shown: its name with a selection, else empty.
    QString typeName() const;
    /// Selects the named type; no selection and empty text when the name is not in the list.
    void setTypeName(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const ElencoTipologie* m_types = nullptr;
};

}
