#include "ledger/AmountEdit.h"

#include "base/SystemFormats.h"

namespace contivo::ledger {

AmountEdit::AmountEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValue(0);
    connect(this, &QLineEdit::editingFinished, this, &AmountEdit::normalise);
}

void AmountEdit::setValue(double value)
{
    setText(SystemFormats::formatFixed(value, 2));
}

double AmountEdit::value(bool* ok) const
{
    double v = 0;
    bool good = text().trimmed().isEmpty() || SystemFormats::parseDouble(text(), v);
    if (!good)
        v = 0;
    if (ok)
        *ok = good;
    return v;
}

void AmountEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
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
