#pragma once

#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>
#include <cstring>
#include <optional>
#include <utility>

/// The text rules of the CSV import: decoding, normalisation of enclosed fields, column cutting
/// and the conversion of column texts to numbers, dates and booleans. Plain functions on views so
/// the import can run over huge files without copying each line.
namespace contivo::csv {

/// True when the bytes start with a UTF-8 byte-order mark, or are valid UTF-8 holding at least one
/// byte outside ASCII.
bool looksLikeUtf8(const QByteArray& bytes);

/// True when the bytes are valid UTF-8 (pure ASCII included).
bool isValidUtf8(const char* data, qsizetype size);

/// Decodes a CSV file: UTF-8 (byte-order mark dropped) when looksLikeUtf8, otherwise cp1252.
QString decodeCsvBytes(const QByteArray& bytes);

/// Calls fn(QStringView line) for each line of text, split at CR LF, LF or CR; a final line
/// break adds no empty line. Stops early when fn returns false.
template <typename Fn> void forEachLine(QStringView text, Fn&& fn)
{
    // Four characters at a time while none is a break: a character equal to a break makes its
    // lane of (word ^ break) zero, which the usual zero-lane test finds.
    constexpr quint64 kOnes = 0x0001000100010001ULL;
    constexpr quint64 kHighBits = 0x8000800080008000ULL;
    const auto hasZeroLane = [](quint64 v) { return (v - kOnes) & ~v & kHighBits; };
    const char16_t* const data = text.utf16();
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    for (;;) {
        while (n - i >= 4) {
            quint64 word;
            std::memcpy(&word, data + i, 8);
            if (hasZeroLane(word ^ (kOnes * u'\n')) | hasZeroLane(word ^ (kOnes * u'\r')))
                break;
            i += 4;
        }
        while (i < n && data[i] != u'\n' && data[i] != u'\r')
            ++i;
        if (i == n)
            break;
        if (!fn(QStringView(data + start, i - start)))
            return;
        if (data[i] == u'\r' && i + 1 < n && data[i + 1] == u'\n')
            ++i;
        start = ++i;
    }
    if (start < n)
        fn(QStringView(data + start, n - start));
}

/// Rebuilds a line from its enclosed fields alone, appending to out: each field's value enclosed
/// in the delimiter (its doubled delimiters made single), fields joined by the separator. Blanks,
/// separators and unenclosed text between fields are dropped. An unclosed field runs to the end of
/// the line less the line's last character. Returns true when the line ended inside an enclosed
/// field, whose closing delimiter may stand on a following line.
bool normaliseLine(QStringView line, QChar delimiter, QChar separator, QString& out);

/// The most lines after its first one that an enclosed value may span. A value still open after
/// them (a stray delimiter) is read as if it ended with its first line.
inline constexpr int kMaxExtraValueLines = 100;

/// In the import's working copy a line break inside an enclosed value is written as one of these
/// two noncharacters (CR and LF), so the copy keeps one row per line; restoreLineBreaks turns them
/// back into the breaks the file held.
inline constexpr char16_t kCopiedCr = 0xFDD0;
inline constexpr char16_t kCopiedLf = 0xFDD1;

/// Replaces the CR and LF of text with kCopiedCr and kCopiedLf, in place.
void encodeLineBreaks(QString& text, qsizetype from);

/// The line with kCopiedCr and kCopiedLf turned back into CR and LF.
QString restoreLineBreaks(QStringView line);

/// True when the line holds nothing but blanks and control characters.
bool isBlankLine(QStringView line);

/// A line's text without leading and trailing blanks and control characters.
QStringView trimmedLine(QStringView line);

using Columns = QVarLengthArray<QStringView, 16>;

/// Cuts a line without delimiter at every separator: n separators give n + 1 columns.
void cutColumns(QStringView line, QChar separator, Columns& columns);

/// Cuts a normalised line at every delimiter-separator-delimiter; the first column loses its
/// leading delimiter and the last its trailing one.
void cutEnclosedColumns(QStringView line, QChar delimiter, QChar separator, Columns& columns);

/// The number rule: the mark that comes second (or the only '.') is the decimal mark, the other
/// one groups thousands. A blank, a non-breaking space or a narrow non-breaking space between a
/// digit and a group of three digits groups thousands as well (1 620,00). Nothing when the text is
/// not a number after that. The text is trimmed.
std::optional<double> parseNumber(QStringView text);

/// A whole 32-bit number (optional sign, digits), blanks around it allowed.
std::optional<int> parseInteger(QStringView text);

/// An optional sign and decimal digits, nothing else, within the 32-bit range.
std::optional<int> parseSignedDigits(QStringView text);

/// "True" without regard to case, blanks around it allowed.
bool parseBoolean(QStringView text);

/// The order of day, month and year in a date text.
enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

/// The order of a date pattern: the first of the letters d, m, y (any case) decides; a pattern
/// with none of them gives nothing.
std::optional<DateOrder> dateOrderOf(QStringView pattern);

/// The separator of a date pattern: its first character that is not a letter, '/' when none.
QChar dateSeparatorOf(QStringView pattern);

/// Reads a date written as numbers in the given order joined by the separator. Blanks may stand
/// before each number; a trailing '.' and trailing blanks are allowed. Years of one or two digits
/// fall within fifty years either side of currentYear; two numbers alone are day and month (month
/// and day for the month-first order) of currentYear. Nothing when the text is not a valid date.
std::optional<QDate> parseDate(QStringView text, DateOrder order, QChar separator, int currentYear);

/// How the dates of an import are written: the order of day, month and year, and the separators
/// accepted between them (the pattern's own and the system's), or, for a pattern without a
/// separator (yyyyMMdd), the digits alone in the pattern's widths.
struct DatePattern {
    DateOrder order = DateOrder::DayMonthYear;
    QChar systemSeparator = QLatin1Char('/');
    std::optional<QChar> patternSeparator; ///< nothing for an empty pattern or one without separator
    bool compact = false; ///< the pattern has day, month and year and no separator
    int widths[3] = { 2, 2, 4 }; ///< of a compact pattern, in the pattern's order
};

/// The date pattern of an import: the order and separator of the interface's DateFormat, the
/// system's short date pattern giving the order when DateFormat has none.
DatePattern datePatternOf(QStringView dateFormat, QStringView systemPattern);

/// A date as the pattern writes it, with the pattern's separator or the system's (the rules of
/// the overload above), or all digits in the widths of a compact pattern.
std::optional<QDate> parseDate(QStringView text, const DatePattern& pattern, int currentYear);

/// A time of day, H:mm or H:mm:ss, blanks around it allowed: the milliseconds since midnight.
std::optional<int> parseTime(QStringView text);

/// A date and time text cut into its date and its time: the time starts after the last blank (or
/// 'T') before the first ':'; without a ':' the whole text is the date and the time is empty.
std::pair<QStringView, QStringView> splitDateTime(QStringView text);

}
