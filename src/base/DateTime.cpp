/*
 * Converts between Qt dates and day numbers counted from 30/12/1899, in which the whole part is
 * the day and the fraction the time of day. It also provides month helpers.
 */
#include "base/DateTime.h"

#include <array>
#include <cmath>

namespace contivo::dt {
namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
}

double fromDate(const QDate& date)
{
    return static_cast<double>(kEpoch.daysTo(date));
}

double fromDateTime(const QDateTime& dateTime)
{
    const double days = fromDate(dateTime.date());
    // For example, 6:00 on 29/12/1899 is day -1 with a fraction of 0.25, and it is stored as
    // -1.25.
    const double frac = dateTime.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before the epoch the fraction counts away from zero, as the platform's numbers do.
    return days < 0 ? days - frac : days + frac;
}

QDate toDate(double value)
{
    // Day numbers beyond any calendar (damaged files, NaN) give an invalid date instead of
    // overflowing the integer conversion.
    constexpr double kLimit = 1e9;
    if (!(std::fabs(value) < kLimit))
        return {};
    return kEpoch.addDays(static_cast<qint64>(std::trunc(value)));
}

int millisecondsOfDay(double value)
{
    // The fraction is taken without sign, so -1.25 gives 0.25, that is 21600000 ms. A rounding
    // that reaches a whole day is held at the last millisecond.
    const double frac = std::fabs(value - std::trunc(value));
    if (!(frac < 1.0))
        return 0;
    int ms = static_cast<int>(std::llround(frac * kMsPerDay));
    return ms >= 86400000 ? 86399999 : ms;
}

QDateTime toDateTime(double value)
{
    return QDateTime(toDate(value), QTime::fromMSecsSinceStartOfDay(millisecondsOfDay(value)));
}

QDate firstDayOfMonth(int year, int month)
{
    return QDate(year, month, 1);
}

QDate lastDayOfMonth(int year, int month)
{
    const QDate first(year, month, 1);
    // For example, February 2024 starts on the 1st and has 29 days, so adding 28 gives the 29th.
    return first.addDays(first.daysInMonth() - 1);
}

QString monthName(int month)
{
    static const std::array<const char*, 12> names = { "Gennaio", "Febbraio", "Marzo", "Aprile", "Maggio",
        "Giugno", "Luglio", "Agosto", "Settembre", "Ottobre", "Novembre", "Dicembre" };
    if (month < 1 || month > 12)
        return {};
    return QString::fromLatin1(names[month - 1]);
}

}
