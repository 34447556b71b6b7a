#pragma once

#include <QDate>
#include <QDialog>

#include <functional>
#include <memory>

class QCalendarWidget;
class QDateEdit;
class QLabel;
class QPushButton;
class QToolButton;

namespace contivo::ledger {

/// The small calendar dialog that picks one date within a range: a title bar, four arrows that
/// move the calendar by a year or a month (never out of the range), the calendar, a date field
/// kept in step with it, Conferma and Annulla. F1 shows its help page.
class TFormSelezioneData : public QDialog {
    Q_OBJECT
public:
    explicit TFormSelezioneData(QWidget* parent = nullptr);

    /// Caption, allowed range and initial date as ScegliData sets them: the range is first
    /// 1 January 2000 to 31 December 2999, then narrowed to the first day of the first month
    /// (when firstMonth > 0 and firstYear >= 0) and the last day of the last month (likewise).
    void prepare(const QString& caption, int firstMonth, int firstYear, int lastMonth, int lastYear,
        const QDate& initial);

    /// The calendar's date.
    QDate selectedDate() const;
    QDate minimumDate() const;
    QDate maximumDate() const;

public slots:
    void BtnIndietroAnnoClick();
    void BtnIndietroMeseClick();
    void BtnAvantiMeseClick();
    void BtnAvantiAnnoClick();
    void BtnConfermaClick();
    void BtnAnnullaClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CalendarioChange();
    void EditDataChange();
    void moveCalendar(const QDate& date);

    QCalendarWidget* m_calendario = nullptr;
    QDateEdit* m_editData = nullptr;
    QLabel* m_labelMeseAnno = nullptr;
    QToolButton* m_btnIndietroAnno = nullptr;
    QToolButton* m_btnIndietroMese = nullptr;
    QToolButton* m_btnAvantiMese = nullptr;
    QToolButton* m_btnAvantiAnno = nullptr;
    QPushButton* m_btnConferma = nullptr;
    QPushButton* m_btnAnnulla = nullptr;
};

/// Asks for a date between the first day of firstMonth/firstYear and the last day of
/// lastMonth/lastYear, opening on initial (a date-time number). Returns the chosen day's number,
/// or 0 when the user cancels or the dialog could not be created (reported through the
/// exception report).
double ScegliData(const QString& caption, int firstMonth, int firstYear, int lastMonth, int lastYear,
    double initial, QWidget* owner = nullptr);

/// How ScegliData creates its dialog; tests replace it to see a failing creation reported.
using DateDialogFactory = std::function<std::unique_ptr<TFormSelezioneData>(QWidget* owner)>;
/// Installs a factory (an empty one restores the default); returns the one replaced.
DateDialogFactory setDateDialogFactory(DateDialogFactory factory);

}
