/*
 * Looks up a movement's type by its exact name, then by its 16-character prefix, and gives that
 * type's colour.
 */
#include "ledger/ElencoTipologie.h"

namespace contivo::ledger {

int ElencoTipologie::indexOf(const QString& name) const
{
    if (name.isEmpty())
        return -1;
    for (int i = 0; i < count(); ++i)
        if (m_items.at(i).name == name)
            return i;
    // Only a 16-character name can be a cut-down longer name, so any other length stops here.
    if (name.size() != kMovementTypeLength)
        return -1;
    for (int i = 0; i < count(); ++i)
        if (m_items.at(i).name.left(kMovementTypeLength) == name)
            return i;
    return -1;
}

std::optional<QColor> ElencoTipologie::colourOf(const QString& name) const
{
    const int i = indexOf(name);
    if (i < 0 || !m_items.at(i).colour)
        return std::nullopt;
    return colourFromInteger(*m_items.at(i).colour);
}

}
