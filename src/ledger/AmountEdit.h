#pragma once

#include "tables/CalcEdit.h"

namespace contivo::ledger {

/// Amount field of the ledger: the calculator edit showing its value with two decimals in the
/// system's number format and never an empty text (an emptied field reads and shows 0).
class AmountEdit : public CalcEdit {
    Q_OBJECT
public:
    explicit AmountEdit(QWidget* parent = nullptr);

    /// The amount typed; false in ok when the text is not a number.
    double value(bool* ok = nullptr) const { return CalcEdit::value(ok); }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void normalise();
};

}
