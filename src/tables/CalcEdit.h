#pragma once

#include <QLineEdit>
#include <QPointer>

class QToolButton;

namespace contivo {

/// The calculator edit: a numeric edit with a button that drops down a small calculator. The text
/// uses the system's decimal separator (comma or point by locale); the numeric keypad's point key
/// types the system's separator. An empty text is an empty value.
class CalcEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CalcEdit(QWidget* parent = nullptr);

    /// The number typed; 0 with false in ok when the text is not a number (an empty text gives 0
    /// and true).
    double value(bool* ok = nullptr) const;
    /// Shows the value with the display decimals (-1: as many as it needs).
    void setValue(double value);
    /// Decimals shown by setValue; -1 (the default) shows the value as it is.
    int decimals() const { return m_decimals; }
    void setDecimals(int decimals) { m_decimals = decimals; }

    /// Opens the calculator under the edit, starting from the edit's value.
    void showCalculator();
    /// The open calculator, or null.
    QWidget* calculator() const { return m_popup; }

signals:
    /// The calculator gave a result (the edit's text already shows it).
    void calculated(double value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeButton();

    QToolButton* m_button;
    QPointer<QWidget> m_popup;
    int m_decimals = -1;
};

/// The calculator's arithmetic, kept apart from the widget: digits build the entry, an operator
/// applies the pending one (left to right, as a pocket calculator), "=" finishes.
class CalculatorState {
public:
    explicit CalculatorState(double start = 0);

    /// A digit 0-9 or the decimal separator (any of ',' and '.').
    void digit(QChar c);
    /// '+', '-', '*', '/': applies the pending operator and waits for the next operand.
    void op(QChar o);
    /// Applies the pending operator; the result becomes the entry.
    void equals();
    /// Sign change of the entry.
    void negate();
    /// Percent: the entry becomes that percentage of the accumulated value (or entry / 100).
    void percent();
    /// Removes the last digit typed.
    void backspace();
    /// Clears everything.
    void clear();

    /// The value on the display.
    double display() const;
    /// The display as text with the system separator.
    QString displayText() const;
    /// True after a division by zero, until cleared.
    bool error() const { return m_error; }

private:
    void apply();

    double m_accumulator = 0;
    QString m_entry; ///< digits typed, '.' as separator; empty: the display shows m_shown
    double m_shown = 0;
    QChar m_pending;
    bool m_error = false;
};

}
