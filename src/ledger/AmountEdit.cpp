/*
 * A two-decimal amount field that starts at zero; when editing finishes or focus leaves, a
 * readable value is set back and reformatted, and unreadable text stays.
 */
#include "ledger/AmountEdit.h"

namespace contivo::ledger {

AmountEdit::AmountEdit(QWidget* parent)
    : CalcEdit(parent)
{
    setDecimals(2);
    setValue(0);
    connect(this, &QLineEdit::editingFinished, this, &AmountEdit::normalise);
}

void AmountEdit::focusOutEvent(QFocusEvent* event)
{
    CalcEdit::focusOutEvent(event);
    normalise();
}

void AmountEdit::normalise()
{
    bool ok = false;
    const double v = value(&ok);
    if (ok)
        setValue(v);
}

}
