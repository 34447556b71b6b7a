/*
 * Implements a numeric line edit with a drop-down calculator. CalculatorState holds the
 * pocket-calculator arithmetic, CalculatorPopup shows it as a grid of buttons that also takes
 * keyboard input, and CalcEdit opens the popup below itself with the edit's value as the start.
 * Each key goes through press() to the state and then refreshes the display. OK or Enter runs
 * equals, writes the result back through setValue and emits calculated, after which the popup
 * closes and deletes itself. The edit tracks the popup through a QPointer, so a closed popup reads
 * as null.
 */
#include "tables/CalcEdit.h"

#include "base/SystemFormats.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace contivo {

// ---- arithmetic -------------------------------------------------------------------------------

CalculatorState::CalculatorState(double start)
    : m_shown(start)
{
}

void CalculatorState::digit(QChar c)
{
    if (m_error)
        return;
    // Either separator key adds '.' once per entry; starting an entry with it gives "0." so the
    // entry still converts to a number.
    if (c == QLatin1Char(',') || c == QLatin1Char('.')) {
        if (m_entry.contains(QLatin1Char('.')))
            return;
        m_entry += m_entry.isEmpty() ? QStringLiteral("0.") : QStringLiteral(".");
        return;
    }
    // The 15-character cap also counts the point and a leading minus. A lone "0" is replaced, so
    // typing 0 then 5 gives "5".
    if (!c.isDigit() || m_entry.size() >= 15)
        return;
    if (m_entry == QLatin1String("0"))
        m_entry.clear();
    m_entry += c;
}

double CalculatorState::display() const
{
    return m_entry.isEmpty() ? m_shown : m_entry.toDouble();
}

QString CalculatorState::displayText() const
{
    if (m_error)
        return QStringLiteral("Errore");
    if (!m_entry.isEmpty()) {
        QString t = m_entry;
        t.replace(QLatin1Char('.'), SystemFormats::decimalSeparator());
        return t;
    }
    return SystemFormats::formatGeneral(m_shown);
}

// Folds the operand into the accumulator with the pending operator, strictly left to right: 2 + 3
// * 4 = gives 5 at '*' and 20 at '=', not 14. With no operator pending, the operand simply becomes
// the accumulator.
void CalculatorState::apply()
{
    const double operand = display();
    if (m_pending.isNull()) {
        m_accumulator = operand;
    } else if (m_pending == QLatin1Char('+')) {
        m_accumulator += operand;
    } else if (m_pending == QLatin1Char('-')) {
        m_accumulator -= operand;
    } else if (m_pending == QLatin1Char('*')) {
        m_accumulator *= operand;
    } else if (m_pending == QLatin1Char('/')) {
        // Division by zero sets the error and leaves the accumulator, display and entry untouched.
        // Digits, operators, equals, negate and percent then do nothing until clear().
        if (operand == 0) {
            m_error = true;
            return;
        }
        m_accumulator /= operand;
    }
    m_shown = m_accumulator;
    m_entry.clear();
}

void CalculatorState::op(QChar o)
{
    if (m_error)
        return;
    apply();
    m_pending = o;
}

void CalculatorState::equals()
{
    if (m_error)
        return;
    apply();
    m_pending = QChar();
}

void CalculatorState::negate()
{
    if (m_error)
        return;
    // With no entry typed, the shown result changes sign, and the accumulator follows it when no
    // operator is pending.
    if (m_entry.isEmpty()) {
        m_shown = -m_shown;
        if (m_pending.isNull())
            m_accumulator = m_shown;
    } else if (m_entry.startsWith(QLatin1Char('-'))) {
        m_entry.remove(0, 1);
    } else {
        m_entry.prepend(QLatin1Char('-'));
    }
}

void CalculatorState::percent()
{
    if (m_error)
        return;
    const double entry = display();
    // With an operator pending, the entry is taken as a percentage of the accumulator: 200 + 10 %
    // shows 20, then = gives 220. On its own, 50 % shows 0.5.
    const double result = m_pending.isNull() ? entry / 100 : m_accumulator * entry / 100;
    m_entry.clear();
    m_shown = result;
}

void CalculatorState::backspace()
{
    if (!m_entry.isEmpty())
        m_entry.chop(1);
}

// Assigns a default state, so the start value given to the constructor is lost and the display
// shows 0.
void CalculatorState::clear()
{
    *this = CalculatorState();
}

// ---- the drop-down --------------------------------------------------------------------------

namespace {

class CalculatorPopup : public QFrame {
public:
    CalculatorPopup(CalcEdit* edit, double start)
        : QFrame(edit, Qt::Popup)
        , m_edit(edit)
        , m_state(start)
    {
        setObjectName(QStringLiteral("Calcolatrice"));
        setAttribute(Qt::WA_DeleteOnClose);
        setFrameShape(QFrame::Box);
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(4, 4, 4, 4);
        grid->setSpacing(2);
        m_display = new QLabel(this);
        m_display->setObjectName(QStringLiteral("Display"));
        m_display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_display->setFrameShape(QFrame::Panel);
        m_display->setFrameShadow(QFrame::Sunken);
        m_display->setMinimumHeight(24);
        m_display->setBackgroundRole(QPalette::Base);
        m_display->setAutoFillBackground(true);
        grid->addWidget(m_display, 0, 0, 1, 5);
        const QString sep = QString(SystemFormats::decimalSeparator());
        const QStringList keys = { QStringLiteral("C"), QStringLiteral("\u2190"), QStringLiteral("%"),
            QStringLiteral("/"), QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
            QStringLiteral("*"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
            QStringLiteral("-"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
            QStringLiteral("+"), QStringLiteral("\u00B1"), QStringLiteral("0"), sep, QStringLiteral("=") };
        for (int i = 0; i < keys.size(); ++i) {
            auto* b = new QPushButton(keys[i], this);
            b->setObjectName(QStringLiteral("Tasto") + QString::number(i));
            b->setProperty("key", keys[i]);
            b->setFixedSize(34, 26);
            // Buttons take no focus, so the popup keeps it and its keyPressEvent sees typed keys.
            b->setFocusPolicy(Qt::NoFocus);
            // Index i goes to row 1 + i / 4, column i % 4, giving four columns of five rows under
            // the display. OK fills column 4 over those rows.
            grid->addWidget(b, 1 + i / 4, i % 4);
            connect(b, &QPushButton::clicked, this, [this, k = keys[i]] { press(k); });
        }
        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("TastoOK"));
        ok->setFocusPolicy(Qt::NoFocus);
        ok->setFixedWidth(40);
        grid->addWidget(ok, 1, 4, 5, 1);
        connect(ok, &QPushButton::clicked, this, [this] { finish(); });
        refresh();
    }

    void press(const QString& key)
    {
        // Named keys are matched before the first character is used, so C, the arrow and ± never
        // reach digit(). The separator key reaches digit() as the system's character, which
        // digit() accepts as ',' or '.'.
        const QChar k = key.at(0);
        if (key == QLatin1String("C"))
            m_state.clear();
        else if (key == QStringLiteral("\u2190"))
            m_state.backspace();
        else if (key == QLatin1String("%"))
            m_state.percent();
        else if (key == QStringLiteral("\u00B1"))
            m_state.negate();
        else if (key == QLatin1String("="))
            m_state.equals();
        else if (QStringLiteral("+-*/").contains(k))
            m_state.op(k);
        else
            m_state.digit(k);
        refresh();
    }

    void finish()
    {
        // Any pending operator is applied first. On error, or when the edit is gone, nothing is
        // written, but the popup still closes.
        m_state.equals();
        if (!m_state.error() && m_edit) {
            const double v = m_state.display();
            m_edit->setValue(v);
            emit m_edit->calculated(v);
        }
        close();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const QString t = event->text();
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            finish();
        } else if (event->key() == Qt::Key_Escape) {
            // Escape closes without writing the result to the edit.
            close();
        } else if (event->key() == Qt::Key_Backspace) {
            press(QStringLiteral("\u2190"));
        } else if (event->key() == Qt::Key_Delete) {
            press(QStringLiteral("C"));
        } else if (!t.isEmpty() && QStringLiteral("0123456789,.+-*/%=").contains(t.at(0))) {
            press(t.left(1));
        } else {
            QFrame::keyPressEvent(event);
        }
    }

private:
    void refresh() { m_display->setText(m_state.displayText()); }

    QPointer<CalcEdit> m_edit;
    CalculatorState m_state;
    QLabel* m_display;
};

}

// ---- the edit -------------------------------------------------------------------------------

CalcEdit::CalcEdit(QWidget* parent)
    : QLineEdit(parent)
    , m_button(new QToolButton(this))
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_button->setObjectName(QStringLiteral("BtnCalcolatrice"));
    m_button->setText(QStringLiteral("\u25BE"));
    m_button->setToolTip(QStringLiteral("Calcolatrice"));
    m_button->setCursor(Qt::ArrowCursor);
    m_button->setFocusPolicy(Qt::NoFocus);
    connect(m_button, &QToolButton::clicked, this, &CalcEdit::showCalculator);
    placeButton();
}

double CalcEdit::value(bool* ok) const
{
    double v = 0;
    const QString t = text().trimmed();
    // An empty text counts as a valid 0; unparsable text also gives 0 but reports false through
    // ok.
    const bool good = t.isEmpty() || SystemFormats::parseDouble(t, v);
    if (!good)
        v = 0;
    if (ok)
        *ok = good;
    return v;
}

void CalcEdit::setValue(double value)
{
    setText(m_decimals >= 0 ? SystemFormats::formatFixed(value, m_decimals)
                            : SystemFormats::formatGeneral(value));
}

void CalcEdit::showCalculator()
{
    // Closing any open popup first means a second request replaces it. A read-only or disabled
    // edit ends up with none open.
    if (m_popup)
        m_popup->close();
    if (isReadOnly() || !isEnabled())
        return;
    auto* popup = new CalculatorPopup(this, value());
    m_popup = popup;
    popup->adjustSize();
    // Right-aligned under the edit; moved above the edit when it would pass the bottom of the
    // available area.
    QPoint at = mapToGlobal(QPoint(width() - popup->width(), height()));
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        if (at.y() + popup->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - popup->height());
        // The upper bound is raised to at least the left edge, so std::clamp gets a valid range
        // even when the popup is wider than the area.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - popup->width())));
    }
    popup->move(at);
    popup->show();
    popup->setFocus();
}

void CalcEdit::keyPressEvent(QKeyEvent* event)
{
    // Alt+Down or F4 drops the calculator down, as a combo box drops its list.
    if ((event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier))
        || event->key() == Qt::Key_F4) {
        showCalculator();
        return;
    }
    // The keypad's point types the system's separator.
    if (event->key() == Qt::Key_Period && (event->modifiers() & Qt::KeypadModifier)
        && SystemFormats::decimalSeparator() != QLatin1Char('.')) {
        insert(QString(SystemFormats::decimalSeparator()));
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CalcEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    placeButton();
}

void CalcEdit::placeButton()
{
    // An edit 24 pixels high gives a 20-pixel-high button, 18 wide, inset 2 from the right. The
    // right text margin of 20 keeps typed text from running under it.
    const int h = std::max(10, height() - 4);
    const int w = std::min(h, 18);
    m_button->setGeometry(width() - w - 2, 2, w, h);
    setTextMargins(0, 0, w + 2, 0);
}

}
