/*
 * Converts between date numbers and calendar parts through the dt helpers, and parses dates and
 * formats amounts in the system's date and number formats.
 */
#include "ledger/LedgerDates.h"

#include "base/DateTime.h"
#include "base/SystemFormats.h"

#include <cmath>

namespace contivo::ledger {

double firstDayNumber(int year, int month)
{
    return dt::fromDate(dt::firstDayOfMonth(year, month));
}

double lastDayNumber(int year, int month)
{
    return dt::fromDate(dt::lastDayOfMonth(year, month));
}

int yearOf(double dateTime)
{
    return dt::toDate(dateTime).year();
}

int monthOf(double dateTime)
{
    return dt::toDate(dateTime).month();
}

QString monthName(int month)
{
    return dt::monthName(month);
}

bool IsDateText(const QString& text)
{
    return QDate::fromString(text.trimmed(), SystemFormats::shortDateFormat()).isValid();
}

QString formatAmount(double value)
{
    if (!std::isfinite(value))
        return SystemFormats::formatGeneral(value);
    // Beyond 16 integer digits fixed notation would print digits the value does not have.
    if (std::fabs(value) >= 1e16) {
        // 'E' with 15 decimals keeps 16 significant digits, e.g. 1.5e16 gives
        // 1.500000000000000E+16, with the system's decimal separator.
        QString s = QString::number(value, 'E', 15);
        return s.replace(QLatin1Char('.'), SystemFormats::decimalSeparator());
    }
    // The value goes through its 16-significant-digit text and back before the two-decimal fixed
    // format.
    const double rounded = QString::number(value, 'g', 16).toDouble();
    return SystemFormats::formatFixed(rounded, 2);
}

}
