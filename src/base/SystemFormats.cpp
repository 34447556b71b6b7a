/*
 * Supplies the number, date and time formats the program writes and reads. current() returns an
 * override when one is set, otherwise formats built once from the system locale. The helpers then
 * format and parse numbers with the decimal separator and dates with the short date format.
 */
#include "base/SystemFormats.h"

#include <QLocale>
#include <QRegularExpression>
#include <optional>

namespace contivo {
namespace {
std::optional<SystemFormats::Formats>& overridden()
{
    // This is a function-local static, so override() and reset() act on the one value that every
    // caller shares.
    static std::optional<SystemFormats::Formats> value;
    return value;
}

// Widens any run of 'y' to "yyyy" so the year is never written with two digits.
QString fourDigitYear(QString format)
{
    static const QRegularExpression years(QStringLiteral("y+"));
    // For example, "dd/MM/yy" becomes "dd/MM/yyyy".
    return format.replace(years, QStringLiteral("yyyy"));
}
}

SystemFormats::Formats SystemFormats::fromLocale(const QLocale& locale)
{
    if (locale.language() == QLocale::C)
        return { QLatin1Char(','), QLatin1Char('.'), QStringLiteral("dd/MM/yyyy"),
            QStringLiteral("HH:mm:ss") };
    Formats f;
    f.decimalSeparator = locale.decimalPoint().isEmpty() ? QLatin1Char(',') : locale.decimalPoint().at(0);
    f.thousandSeparator
        = locale.groupSeparator().isEmpty() ? QLatin1Char('.') : locale.groupSeparator().at(0);
    f.shortDate = fourDigitYear(locale.dateFormat(QLocale::ShortFormat));
    f.longTime = locale.timeFormat(QLocale::LongFormat);
    // Long time formats may carry a time zone ("t"); a time of day never needs it.
    f.longTime.remove(QRegularExpression(QStringLiteral("\\s*t+"))).squeeze();
    if (f.longTime.isEmpty())
        f.longTime = QStringLiteral("HH:mm:ss");
    return f;
}

const SystemFormats::Formats& SystemFormats::current()
{
    if (overridden())
        return *overridden();
    // The system formats are built on the first call made without an override and kept for the
    // life of the program, so later changes to the system locale are not seen.
    static const Formats system = fromLocale(QLocale::system());
    return system;
}

void SystemFormats::override(const Formats& formats)
{
    overridden() = formats;
}
void SystemFormats::reset()
{
    overridden().reset();
}

QString SystemFormats::formatFixed(double value, int decimals)
{
    QString s = QString::number(value, 'f', decimals);
    // For example, -0.001 with 2 decimals gives "-0.00": its three zeros plus the sign and the
    // point make up all five characters, so the sign is dropped.
    if (s.startsWith(QLatin1Char('-')) && s.count(QLatin1Char('0')) + 2 == s.size())
        s.remove(0, 1); // "-0.00" reads as "0.00"
    return s.replace(QLatin1Char('.'), decimalSeparator());
}

QString SystemFormats::formatGeneral(double value)
{
    QString s = QString::number(value, 'g', 15);
    return s.replace(QLatin1Char('.'), decimalSeparator());
}

bool SystemFormats::parseDouble(const QString& text, double& value)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QChar sep = decimalSeparator();
    // With ',' as the separator, any '.' rejects the text, so "1.234,5" fails and "1,5" becomes
    // "1.5". Group separators are never accepted.
    if (sep != QLatin1Char('.')) {
        if (t.contains(QLatin1Char('.')))
            return false;
        t.replace(sep, QLatin1Char('.'));
    }
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!number.match(t).hasMatch())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        return false;
    value = v;
    return true;
}

QString SystemFormats::formatDate(const QDate& date)
{
    return date.toString(shortDateFormat());
}

}
