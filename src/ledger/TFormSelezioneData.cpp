/*
 * Lets the user pick one date inside a range of months. The constructor builds the title, four
 * arrows, calendar, date field and two buttons. prepare then sets the caption, the range and the
 * opening date. The calendar and the field follow each other through CalendarioChange and
 * EditDataChange, and each checks for inequality first so the updates stop after one round.
 * ScegliData creates the dialog through a replaceable factory inside an exception guard, runs it
 * modally and turns the chosen day into a date-time number, or 0.
 */
#include "ledger/TFormSelezioneData.h"

#include "base/DateTime.h"
#include "base/SystemFormats.h"
#include "support/Appearance.h"
#include "support/Guard.h"
#include "support/Help.h"
#include "support/Seams.h"
#include "support/Widgets.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace contivo::ledger {

namespace {

/// The month as one number, so months of different years compare in calendar order.
int monthIndex(const QDate& d)
{
    // Example: March 2024 gives 2024*12+2 = 24290 and December 2023 gives 24276+11 = 24287, so
    // December 2023 sorts before March 2024.
    return d.year() * 12 + d.month() - 1;
}

DateDialogFactory& factory()
{
    // Created on first use and empty until setDateDialogFactory installs one; while it is empty,
    // ScegliData builds the dialog itself.
    static DateDialogFactory f;
    return f;
}

}

TFormSelezioneData::TFormSelezioneData(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSelezioneData"));
    EnableHelpKey(this);
    setWindowTitle(QStringLiteral("Selezionare data"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(207, 268);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);

    auto* title = new FlatPanel(this);
    title->setObjectName(QStringLiteral("PnlTitolo"));
    title->setText(QStringLiteral("Calendario"));
    title->setAlignment(Qt::AlignCenter);
    title->setColor(QColor(0, 123, 183));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    QPalette tp = title->palette();
    tp.setColor(QPalette::WindowText, Qt::white);
    title->setPalette(tp);
    title->setFixedHeight(20);
    layout->addWidget(title);

    // Gives all four arrows the same flat, auto-raised 20x18 look, each with its object name,
    // glyph and tooltip.
    auto arrow = [this](const char* name, const char* text, const char* hint) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromUtf8(name));
        b->setText(QString::fromUtf8(text));
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoRaise(true);
        b->setFixedSize(20, 18);
        return b;
    };
    m_btnIndietroAnno = arrow("BtnIndietroAnno", "\u00AB", "Anno precedente");
    m_btnIndietroMese = arrow("BtnIndietroMese", "\u2039", "Mese precedente");
    m_btnAvantiMese = arrow("BtnAvantiMese", "\u203A", "Mese successivo");
    m_btnAvantiAnno = arrow("BtnAvantiAnno", "\u00BB", "Anno successivo");
    m_labelMeseAnno = new QLabel(this);
    m_labelMeseAnno->setObjectName(QStringLiteral("LabelMeseAnno"));
    m_labelMeseAnno->setAlignment(Qt::AlignCenter);
    auto* arrows = new QHBoxLayout;
    arrows->setSpacing(1);
    arrows->addWidget(m_btnIndietroAnno);
    arrows->addWidget(m_btnIndietroMese);
    arrows->addWidget(m_labelMeseAnno, 1);
    arrows->addWidget(m_btnAvantiMese);
    arrows->addWidget(m_btnAvantiAnno);
    layout->addLayout(arrows);

    m_calendario = new QCalendarWidget(this);
    m_calendario->setObjectName(QStringLiteral("Calendario"));
    // Hidden so that month and year steps go through the four arrows, which check the range.
    m_calendario->setNavigationBarVisible(false);
    m_calendario->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendario->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    // The program speaks Italian: day initials and the week from Monday, whatever the system's locale.
    m_calendario->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    m_calendario->setFirstDayOfWeek(Qt::Monday);
    m_calendario->setGridVisible(false);
    layout->addWidget(m_calendario, 1);

    auto* fieldRow = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Data:"), this);
    label->setObjectName(QStringLiteral("LblData"));
    m_editData = new QDateEdit(this);
    m_editData->setObjectName(QStringLiteral("EditData"));
    m_editData->setCalendarPopup(true);
    m_editData->setDisplayFormat(SystemFormats::shortDateFormat());
    label->setBuddy(m_editData);
    fieldRow->addWidget(label);
    fieldRow->addWidget(m_editData, 1);
    layout->addLayout(fieldRow);

    m_btnConferma = new QPushButton(QStringLiteral("Conferma"), this);
    m_btnConferma->setObjectName(QStringLiteral("BtnConferma"));
    // As the default button, Conferma answers Enter; Annulla is kept from becoming the default
    // when it takes focus.
    m_btnConferma->setDefault(true);
    m_btnConferma->setAutoDefault(true);
    m_btnAnnulla = new QPushButton(QStringLiteral("Annulla"), this);
    m_btnAnnulla->setObjectName(QStringLiteral("BtnAnnulla"));
    m_btnAnnulla->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_btnConferma);
    buttons->addWidget(m_btnAnnulla);
    layout->addLayout(buttons);

    connect(m_btnIndietroAnno, &QToolButton::clicked, this, &TFormSelezioneData::BtnIndietroAnnoClick);
    connect(m_btnIndietroMese, &QToolButton::clicked, this, &TFormSelezioneData::BtnIndietroMeseClick);
    connect(m_btnAvantiMese, &QToolButton::clicked, this, &TFormSelezioneData::BtnAvantiMeseClick);
    connect(m_btnAvantiAnno, &QToolButton::clicked, this, &TFormSelezioneData::BtnAvantiAnnoClick);
    connect(m_btnConferma, &QPushButton::clicked, this, &TFormSelezioneData::BtnConfermaClick);
    connect(m_btnAnnulla, &QPushButton::clicked, this, &TFormSelezioneData::BtnAnnullaClick);
    // A day picked on the calendar is copied into the field and the label.
    connect(m_calendario, &QCalendarWidget::selectionChanged, this, &TFormSelezioneData::CalendarioChange);
    // A double click (or Enter) on a day confirms it.
    connect(m_calendario, &QCalendarWidget::activated, this, &TFormSelezioneData::BtnConfermaClick);
    // A date typed in the field moves the calendar, clamped to the range.
    connect(m_editData, &QDateEdit::dateChanged, this, &TFormSelezioneData::EditDataChange);
}

void TFormSelezioneData::prepare(
    const QString& caption, int firstMonth, int firstYear, int lastMonth, int lastYear, const QDate& initial)
{
    setWindowTitle(caption);
    // The range is reset to the widest one on each call, so a range narrowed by an earlier call
    // does not carry over.
    m_editData->setMaximumDate(QDate(2999, 12, 31));
    m_editData->setMinimumDate(QDate(2000, 1, 1));
    m_editData->setDate(initial);
    // An end is narrowed only for a month from 1 to 12 and a non-negative year. Example:
    // firstMonth 3 with firstYear 2024 gives a minimum of 1 March 2024, while firstMonth 0 keeps 1
    // January 2000.
    if (firstMonth > 0 && firstYear >= 0 && firstMonth <= 12)
        m_editData->setMinimumDate(dt::firstDayOfMonth(firstYear, firstMonth));
    if (lastMonth > 0 && lastYear >= 0 && lastMonth <= 12)
        m_editData->setMaximumDate(dt::lastDayOfMonth(lastYear, lastMonth));
    // The calendar keeps the field's range, so no arrow or click leaves it.
    m_calendario->setDateRange(m_editData->minimumDate(), m_editData->maximumDate());
    // Selects the field's date, pulled into the range, and shows its month.
    moveCalendar(m_editData->date());
    // Set directly, so the label is right even when the selection did not change.
    m_labelMeseAnno->setText(SystemFormats::formatDate(m_calendario->selectedDate()));
}

QDate TFormSelezioneData::selectedDate() const
{
    return m_calendario->selectedDate();
}
QDate TFormSelezioneData::minimumDate() const
{
    return m_editData->minimumDate();
}
QDate TFormSelezioneData::maximumDate() const
{
    return m_editData->maximumDate();
}

void TFormSelezioneData::moveCalendar(const QDate& date)
{
    // Example: 15 January 2024 with a range of 1 March to 31 December 2024 becomes 1 March 2024.
    // The page is then moved so the shown month holds the selection.
    const QDate d = std::clamp(date, m_editData->minimumDate(), m_editData->maximumDate());
    m_calendario->setSelectedDate(d);
    m_calendario->setCurrentPage(d.year(), d.month());
}

void TFormSelezioneData::CalendarioChange()
{
    const QDate d = m_calendario->selectedDate();
    // Without the comparison, the field's dateChanged would call back into EditDataChange for a
    // date already shown.
    if (m_editData->date() != d)
        m_editData->setDate(d);
    m_labelMeseAnno->setText(SystemFormats::formatDate(d));
}

void TFormSelezioneData::EditDataChange()
{
    // Only a real difference moves the calendar; otherwise the update begun by CalendarioChange
    // ends here.
    if (m_calendario->selectedDate() != m_editData->date())
        moveCalendar(m_editData->date());
}

// Each arrow steps only while the step stays inside the range: months are compared with their
// years, so a range over several years steps across the turn of a year.
void TFormSelezioneData::BtnAvantiMeseClick()
{
    const QDate d = m_calendario->selectedDate();
    // Example: with 31 January 2024 selected and 15 February 2024 as the maximum, January is
    // before February, so it steps. addMonths gives 29 February, and moveCalendar pulls that back
    // to 15 February.
    if (monthIndex(d) < monthIndex(m_editData->maximumDate()))
        moveCalendar(d.addMonths(1));
}

void TFormSelezioneData::BtnAvantiAnnoClick()
{
    const QDate d = m_calendario->selectedDate();
    // Only the years are compared, so a step into the maximum's year can overshoot that date;
    // moveCalendar then clamps it to the maximum.
    if (d.year() < m_editData->maximumDate().year())
        moveCalendar(d.addYears(1));
}

void TFormSelezioneData::BtnIndietroMeseClick()
{
    const QDate d = m_calendario->selectedDate();
    if (monthIndex(m_editData->minimumDate()) < monthIndex(d))
        moveCalendar(d.addMonths(-1));
}

void TFormSelezioneData::BtnIndietroAnnoClick()
{
    const QDate d = m_calendario->selectedDate();
    if (m_editData->minimumDate().year() < d.year())
        moveCalendar(d.addYears(-1));
}

void TFormSelezioneData::BtnConfermaClick()
{
    // Also reached by the calendar's activated signal, so a double click or Enter on a day accepts
    // it.
    done(QDialog::Accepted);
}

void TFormSelezioneData::BtnAnnullaClick()
{
    done(QDialog::Rejected);
}

void TFormSelezioneData::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A button skin that throws leaves the button as built; the dialog still opens.
    try {
        SkinButton(m_btnConferma, QStringLiteral("BtnConferma"));
        SkinButton(m_btnAnnulla, QStringLiteral("BtnAnnulla"));
    } catch (const std::exception&) {
        // A damaged picture leaves the caption alone on its button.
    }
    // Runs after the base showEvent, so the frame has its size when it is centred on the primary
    // screen's free area. Without a primary screen, the position is left alone.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

DateDialogFactory setDateDialogFactory(DateDialogFactory f)
{
    // Returns the replaced factory so a caller can put it back; assigning an empty one makes
    // ScegliData build the dialog itself again.
    DateDialogFactory previous = std::move(factory());
    factory() = std::move(f);
    return previous;
}

double ScegliData(const QString& caption, int firstMonth, int firstYear, int lastMonth, int lastYear,
    double initial, QWidget* owner)
{
    std::unique_ptr<TFormSelezioneData> dialog;
    // guardedAt tells whether the lambda completed; a throw is reported with this message and
    // location, and ScegliData then returns 0.
    const bool created
        = guardedAt(CatchSite { QStringLiteral("Errore nella inizializzazione della applicazione."),
                        "FormComuni\\SelezioneData", "WinMain", 39 },
            [&] {
                // A factory that returns null is turned into an exception, so it is reported the
                // same way as one that throws.
                dialog = factory() ? factory()(owner) : std::make_unique<TFormSelezioneData>(owner);
                if (!dialog)
                    throw std::runtime_error("the date dialog was not created");
            });
    if (!created)
        return 0;
    // A non-finite number (NaN or infinity) is not converted and gives an invalid QDate instead.
    const QDate start = std::isfinite(initial) ? dt::toDate(initial) : QDate();
    dialog->prepare(caption, firstMonth, firstYear, lastMonth, lastYear, start);
    // Any result other than Accepted, including closing the window, returns 0, the same value as a
    // failed creation.
    if (RunModal(*dialog) != QDialog::Accepted)
        return 0;
    // The calendar's date is returned; the field always matches it after the two change handlers
    // run.
    return dt::fromDate(dialog->selectedDate());
}

}
