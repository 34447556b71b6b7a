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
    /// Characters of a type name a movement keeps.
    static constexpr int kMovementTypeLength = 16;

    struct Item {
        QString name;
        std::optional<int> colour;
    };

    void clear() { m_items.clear(); }
    void append(const QString& name, std::optional<int> colour) { m_items.append({ name, colour }); }
    int count() const { return static_cast<int>(m_items.size()); }
    const Item& at(int i) const { return m_items.at(i); }
    /// Position of a movement's type name: the type of exactly that name, else the first type
    /// whose name cut to the movement field's 16 characters equals it (movements keep only 16
    /// characters of a longer type name); -1 when absent or empty.
    int indexOf(const QString& name) const;
    /// The colour of a movement's type (found as indexOf does), when it has one.
    std::optional<QColor> colourOf(const QString& name) const;

private:
    QList<Item> m_items;
};

}
