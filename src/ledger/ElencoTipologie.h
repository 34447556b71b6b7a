#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

namespace contivo::ledger {

/// A platform colour number: red in the low byte, then green, then blue.
inline QColor colourFromInteger(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

/// The movement types offered by the ledger's type fields, in the types table's order, each
/// with its colour when it has one.
class ElencoTipologie {
public:
    struct Item {
        QString name;
        std::optional<int> colour;
    };

    void clear() { m_items.clear(); }
    void append(const QString& name, std::optional<int> colour) { m_items.append({ name, colour }); }
    int count() const { return static_cast<int>(m_items.size()); }
    const Item& at(int i) const { return m_items.at(i); }
    /// Position of a name (exact, case-sensitive); -1 when absent or empty.
    int indexOf(const QString& name) const;
    /// The colour of a named type, when the type exists and has one.
    std::optional<QColor> colourOf(const QString& name) const;

private:
    QList<Item> m_items;
};

}
