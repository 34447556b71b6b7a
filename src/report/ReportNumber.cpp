/*
 * Rounds a double using its shortest decimal text rather than its binary value, then formats the
 * result with the system's separators. All work on the digits is done on strings, so carries and
 * halves are decided exactly.
 */
#include "report/ReportNumber.h"

#include "base/SystemFormats.h"

#include <charconv>
#include <cmath>
#include <string>

namespace contivo {

namespace {

/// Adds one to the last digit of a string of decimal digits, carrying leftwards.
void incrementDigits(std::string& digits)
{
    // Trailing nines turn to zeros and the carry moves left: "0999" becomes "1000".
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it == '9') {
            *it = '0';
        } else {
            ++*it;
            return;
        }
    }
    // Reached only when every digit was 9: "99" becomes "100".
    digits.insert(digits.begin(), '1');
}

}

QString RoundedDecimal(double value, int decimals, ReportRounding rounding)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("nan")
                                 : (value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf"));
    decimals = std::max(0, decimals);
    // Shortest fixed notation that reads back as the same double: the decimal value meant.
    char buffer[400];
    // The shortest fixed notation always fits: the largest double has 309 integer digits and the
    // smallest subnormal has 324 decimals, both under 400 characters.
    const auto result
        = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::fixed);
    const std::string text(buffer, result.ptr);
    const auto dot = text.find('.');
    const std::string intPart = dot == std::string::npos ? text : text.substr(0, dot);
    const std::string fracPart = dot == std::string::npos ? std::string() : text.substr(dot + 1);

    // All kept digits in one string; the split point is intPart.size().
    std::string kept = intPart + fracPart.substr(0, std::min<size_t>(fracPart.size(), size_t(decimals)));
    // Pads short fractions with zeros: 3 with two decimals gives the kept digits "3", which become
    // "300".
    kept.append(size_t(decimals) - (kept.size() - intPart.size()), '0');
    if (fracPart.size() > size_t(decimals)) {
        const std::string rest = fracPart.substr(size_t(decimals));
        bool up = false;
        // rest[0] exists because the fraction is longer than decimals. For 0.135 to two decimals,
        // "013" is kept and the rest is "5" with nothing after it; Normal rounds up to "014", and
        // Banker also goes up because 3 is odd. For 0.125, Banker keeps "012".
        if (rest[0] > '5') {
            up = true;
        } else if (rest[0] == '5') {
            const bool moreAfter = rest.find_first_not_of('0', 1) != std::string::npos;
            if (moreAfter || rounding == ReportRounding::Normal)
                up = true;
            else
                up = ((kept.back() - '0') % 2) == 1;
        }
        if (up)
            incrementDigits(kept);
    }
    // A carry may add a leading digit, so the split point is counted from the end: 9.995 to two
    // decimals becomes "1000", which is split as "10.00".
    const size_t intDigits = kept.size() - size_t(decimals);
    std::string out = kept.substr(0, intDigits);
    if (decimals > 0)
        out += '.' + kept.substr(intDigits);
    // A result that is all zeros, such as -0.001 to two decimals, gets no minus sign.
    const bool zero = kept.find_first_not_of('0') == std::string::npos;
    if (value < 0 && !zero)
        out.insert(out.begin(), '-');
    return QString::fromStdString(out);
}

QString FormatReportNumber(double value, int decimals, bool grouped, ReportRounding rounding)
{
    QString plain = RoundedDecimal(value, decimals, rounding);
    if (!std::isfinite(value))
        return plain;
    // The sign is taken off before grouping so it never counts as a digit.
    const bool negative = plain.startsWith(QLatin1Char('-'));
    if (negative)
        plain.remove(0, 1);
    const qsizetype dot = plain.indexOf(QLatin1Char('.'));
    QString intPart = dot < 0 ? plain : plain.left(dot);
    const QString fracPart = dot < 0 ? QString() : plain.mid(dot + 1);
    if (grouped) {
        const QChar thousands = SystemFormats::current().thousandSeparator;
        // Separators go in from the right every three digits: "1234567" becomes "1.234.567" with a
        // "." separator, and a null separator leaves the digits ungrouped.
        for (qsizetype i = intPart.size() - 3; i > 0 && !thousands.isNull(); i -= 3)
            intPart.insert(i, thousands);
    }
    QString out = negative ? QStringLiteral("-") : QString();
    out += intPart;
    if (!fracPart.isEmpty())
        out += SystemFormats::decimalSeparator() + fracPart;
    return out;
}

}
