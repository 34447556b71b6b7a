/*
 * Decodes CSV bytes and reads lines, columns and field values out of the decoded text. Bytes that
 * hold a UTF-8 BOM, or that validate as UTF-8 with at least one non-ASCII sequence, are read as
 * UTF-8; anything else goes through cp1252::decode. Lines are rebuilt through the shared
 * normaliseFields template and cut into QStringView columns that point into the line, so the line
 * must outlive its Columns. Numbers try an exact fast reading before a general from_chars reading.
 * Dates try a fixed ten-character form, then a blank-tolerant scanner, then compact all-digit
 * patterns described by a DatePattern from datePatternOf.
 */
#include "import/CsvText.h"

#include "base/Cp1252.h"
#include "import/CsvNormalise.h"

#include <QTime>

#include <charconv>
#include <cstring>

namespace contivo::csv {
namespace {

inline bool isBlankOrControl(char16_t c)
{
    // Counts space and every code unit below it (tab, CR, LF, NUL) as blank; U+00A0 is not blank
    // here.
    return c <= u' ';
}

// Length of the valid UTF-8 sequence starting at p (0 when invalid).
int utf8SequenceLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned char b = p[0];
    // The bounds check makes a sequence cut off by the end of the buffer count as invalid.
    const auto cont = [&](int k) { return p + k < end && (p[k] & 0xC0) == 0x80; };
    // Lead bytes C0 and C1 are excluded because they could only give overlong encodings of ASCII.
    if (b >= 0xC2 && b <= 0xDF)
        return cont(1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        if (!cont(1) || !cont(2))
            return 0;
        if (b == 0xE0 && p[1] < 0xA0)
            return 0; // overlong
        if (b == 0xED && p[1] >= 0xA0)
            return 0; // surrogate
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3))
            return 0;
        if (b == 0xF0 && p[1] < 0x90)
            return 0; // overlong
        if (b == 0xF4 && p[1] >= 0x90)
            return 0; // beyond U+10FFFF
        return 4;
    }
    // Bare continuation bytes (80 to BF) and lead bytes F5 and above land here.
    return 0;
}

bool hasUtf8Bom(const QByteArray& bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF");
}

}

namespace {

// Walks UTF-8: -1 when invalid, 0 when all ASCII, 1 when valid with non-ASCII bytes.
int scanUtf8(const unsigned char* p, const unsigned char* const end)
{
    // The top bit of each of the eight bytes; a word ANDed with it is non-zero as soon as one byte
    // is 0x80 or above.
    constexpr quint64 kHighBits = 0x8080808080808080ULL;
    bool nonAscii = false;
    while (p < end) {
        // ASCII 32 and then 8 bytes at a time: the common case of bank files.
        while (end - p >= 32) {
            // memcpy reads the bytes without alignment or aliasing demands on p.
            quint64 w[4];
            std::memcpy(w, p, 32);
            if ((w[0] | w[1] | w[2] | w[3]) & kHighBits)
                break;
            p += 32;
        }
        while (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            if (word & kHighBits)
                break;
            p += 8;
        }
        if (p == end)
            break;
        if (*p < 0x80) {
            ++p;
            continue;
        }
        // Only a non-ASCII byte reaches here; the whole sequence is checked and skipped at once,
        // and one invalid sequence makes the whole buffer invalid.
        const int len = utf8SequenceLength(p, end);
        if (len == 0)
            return -1;
        nonAscii = true;
        p += len;
    }
    return nonAscii ? 1 : 0;
}

}

bool looksLikeUtf8(const QByteArray& bytes)
{
    // A BOM is taken as UTF-8 whatever follows it. All-ASCII text gives false here, so
    // decodeCsvBytes hands it to cp1252::decode.
    if (hasUtf8Bom(bytes))
        return true;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    return scanUtf8(p, p + bytes.size()) > 0;
}

bool isValidUtf8(const char* data, qsizetype size)
{
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    // Unlike looksLikeUtf8, pure ASCII and empty input count as valid.
    return scanUtf8(p, p + size) >= 0;
}

QString decodeCsvBytes(const QByteArray& bytes)
{
    // The three BOM bytes are skipped so they do not become part of the first field.
    if (hasUtf8Bom(bytes))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (looksLikeUtf8(bytes))
        return QString::fromUtf8(bytes);
    // Invalid UTF-8 and plain ASCII both end here.
    return cp1252::decode(bytes);
}

bool normaliseLine(QStringView line, QChar delimiter, QChar separator, QString& out)
{
    // Adapter giving normaliseFields its put/append/chopLast interface. It appends to out and
    // never clears it, so the caller starts out empty when it wants one line alone.
    struct Text {
        QString& out;
        void put(QChar c) { out += c; }
        void append(const QChar* s, qsizetype n) { out.append(s, n); }
        void chopLast() { out.chop(1); }
    } text { out };
    const QChar* const s = line.data();
    const qsizetype n = line.size();
    // Example with delimiter '"' and separator ';': "a";"b""c" becomes "a";"b"c" and the result is
    // false, since the second field closes on the last character. next returns n when no delimiter
    // follows, as normaliseFields expects.
    return detail::normaliseFields(s, n, delimiter, separator, text, [&](qsizetype from) {
        while (from < n && s[from] != delimiter)
            ++from;
        return from;
    });
}

void encodeLineBreaks(QString& text, qsizetype from)
{
    // Swaps CR and LF from `from` onwards for kCopiedCr and kCopiedLf in place; restoreLineBreaks
    // maps them back, so the pair round-trips only when the text held neither marker already.
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\r'))
            text[i] = QChar(kCopiedCr);
        else if (text[i] == QLatin1Char('\n'))
            text[i] = QChar(kCopiedLf);
    }
}

QString restoreLineBreaks(QStringView line)
{
    // Works on a copy; the view's text is left as it was.
    QString out = line.toString();
    for (QChar& c : out) {
        if (c.unicode() == kCopiedCr)
            c = QLatin1Char('\r');
        else if (c.unicode() == kCopiedLf)
            c = QLatin1Char('\n');
    }
    return out;
}

bool isBlankLine(QStringView line)
{
    // An empty line counts as blank.
    for (QChar c : line)
        if (!isBlankOrControl(c.unicode()))
            return false;
    return true;
}

QStringView trimmedLine(QStringView line)
{
    qsizetype b = 0;
    qsizetype e = line.size();
    while (b < e && isBlankOrControl(line[b].unicode()))
        ++b;
    while (e > b && isBlankOrControl(line[e - 1].unicode()))
        --e;
    // Returns a view into the same characters, so nothing is copied.
    return line.mid(b, e - b);
}

// A plain split with no regard to delimiters: k separators give k+1 columns, and an empty line
// gives one empty column.
void cutColumns(QStringView line, QChar separator, Columns& columns)
{
    columns.clear();
    const QChar* const s = line.data();
    const qsizetype n = line.size();
    const char16_t sep = separator.unicode();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i].unicode() == sep) {
            columns.append(QStringView(s + start, i - start));
            start = i + 1;
        }
    }
    columns.append(QStringView(s + start, n - start));
}

// Splits only where the separator stands between two delimiters. Example with '"' and ';':
// "a";"b;c";"d" gives a, b;c and d. Doubled delimiters inside a value are left as they are, since
// the columns are views.
void cutEnclosedColumns(QStringView line, QChar delimiter, QChar separator, Columns& columns)
{
    columns.clear();
    const QChar* const s = line.data();
    const qsizetype n = line.size();
    const char16_t d = delimiter.unicode();
    const char16_t sep = separator.unicode();
    qsizetype start = 0;
    // Looks for the separator and checks its neighbours: the first delimiter-separator-delimiter
    // at or after start, as a left-to-right search for the three characters finds it. Four
    // characters at a time while none is the separator (a zero lane of word ^ separator).
    constexpr quint64 kOnes = 0x0001000100010001ULL;
    constexpr quint64 kHighBits = 0x8000800080008000ULL;
    // The separator's code unit copied into each of the four 16-bit lanes; XOR with a word of text
    // leaves a zero lane where the separator stands.
    const quint64 spread = kOnes * sep;
    // Starts at 1 and stops before the last character, because a match needs one character on each
    // side.
    for (qsizetype m = 1; m + 1 < n;) {
        // Four characters are tested only when all of them can still be match positions, so
        // skipping them never passes over a candidate.
        if (n - 1 - m >= 4) {
            quint64 word;
            std::memcpy(&word, s + m, 8);
            const quint64 v = word ^ spread;
            // The usual zero-lane test: zero means no lane equals the separator, so the four
            // characters are skipped.
            if (((v - kOnes) & ~v & kHighBits) == 0) {
                m += 4;
                continue;
            }
        }
        if (s[m].unicode() == sep && s[m - 1].unicode() == d && s[m + 1].unicode() == d) {
            columns.append(QStringView(s + start, m - 1 - start));
            start = m + 2;
            // The next column opens with its value at start; a match at start+1 lets an empty
            // value (its closing delimiter at start) be found.
            m = start + 1;
        } else {
            ++m;
        }
    }
    columns.append(QStringView(s + start, n - start));
    // Only the first column keeps its opening delimiter and only the last its closing one; every
    // other delimiter around a split was left out above.
    QStringView& firstColumn = columns.front();
    if (!firstColumn.isEmpty() && firstColumn.front() == delimiter)
        firstColumn = firstColumn.mid(1);
    QStringView& lastColumn = columns.back();
    if (!lastColumn.isEmpty() && lastColumn.back() == delimiter)
        lastColumn.chop(1);
}

namespace {

// The number in buf (n ASCII characters) with its thousands marks and grouping blanks left out and
// its decimal mark read as the point: an optional sign, digits with at most one point, and an
// optional exponent (a sign and digits), read by from_chars.
std::optional<double> readNumber(char* buf, qsizetype n, char decimalMark, char thousandsMark)
{
    // Example with decimal ',' and thousands '.': "1.234,56" is compacted to "1234.56" before
    // from_chars reads it.
    qsizetype len = 0; // the number's characters, compacted at the start of buf
    qsizetype digits = 0;
    qsizetype exponent = -1; // where the exponent's mark stands, -1 before it
    qsizetype exponentDigits = 0;
    bool point = false;
    for (qsizetype i = 0; i < n; ++i) {
        char c = buf[i];
        // Blanks are dropped anywhere; parseNumber has already refused blanks that do not group
        // thousands.
        if (c == thousandsMark || c == ' ')
            continue;
        if (c == decimalMark)
            c = '.';
        const bool digit = c >= '0' && c <= '9';
        if (exponent < 0 && digit)
            ++digits;
        else if (exponent < 0 && c == '.' && !point)
            point = true;
        else if ((c == '+' || c == '-') && (len == 0 || len == exponent + 1))
            ;
        else if (exponent < 0 && (c == 'e' || c == 'E') && digits > 0)
            exponent = len;
        else if (exponent >= 0 && digit)
            ++exponentDigits;
        else
            return std::nullopt;
        // Writing back into buf is sound because len never passes i.
        buf[len++] = c;
    }
    // A lone sign, a lone point, or an exponent mark without digits is not a number.
    if (digits == 0 || (exponent >= 0 && exponentDigits == 0))
        return std::nullopt;
    // from_chars does not take a leading '+', so it is stepped over.
    const char* begin = buf[0] == '+' ? buf + 1 : buf;
    double value = 0;
    const auto result = std::from_chars(begin, buf + len, value);
    // The whole compacted text must be consumed; trailing leftovers refuse the value.
    if (result.ec != std::errc() || result.ptr != buf + len)
        return std::nullopt;
    return value;
}

// The usual amounts in one pass: an optional sign, then digits, commas and dots alone. The digits
// gather into one integer while the marks are counted; once the decimal mark is known (the rule of
// parseNumber), it must stand once and the digits after it are the decimals. Nothing when the text
// is not of that form or its digits do not fit the exact division: the full reading decides then.
// Digits that fit in 53 bits with at most 22 decimals are an exact integer over an exact power of
// ten, and one IEEE division of exact values is correctly rounded, so the result is the very double
// from_chars gives.
std::optional<double> quickNumber(QStringView text)
{
    constexpr quint64 kExactLimit = quint64(1) << 53;
    static constexpr double kPowers[] = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12,
        1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22 };
    const char16_t* const s = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    const bool negative = n > 0 && s[0] == u'-';
    if (n > 0 && (s[0] == u'-' || s[0] == u'+'))
        ++i;
    quint64 mantissa = 0;
    int digits = 0;
    int commas = 0;
    int dots = 0;
    int digitsBeforeComma = 0;
    int digitsBeforeDot = 0;
    bool commaFirst = false; // the first mark is a comma
    for (; i < n; ++i) {
        const char16_t c = s[i];
        if (c >= u'0' && c <= u'9') {
            mantissa = mantissa * 10 + (c - u'0');
            ++digits;
            // Checked after each digit, so the 64-bit mantissa cannot overflow; 2^53 itself is
            // still exact as a double.
            if (mantissa > kExactLimit)
                return std::nullopt;
        } else if (c == u',') {
            // True when some comma comes before every dot.
            commaFirst = commaFirst || dots == 0;
            ++commas;
            digitsBeforeComma = digits;
        } else if (c == u'.') {
            ++dots;
            digitsBeforeDot = digits;
        } else {
            return std::nullopt;
        }
    }
    // Example: "-1.234,56" has a dot first, so the comma is decimal: mantissa 123456, decimals 6 -
    // 4 = 2, giving -1234.56. A comma alone is decimal too: "1,234" reads 1.234.
    const bool dotIsDecimal = dots > 0 && (commas == 0 || commaFirst);
    const int marks = dotIsDecimal ? dots : commas;
    // "1.234.567" has two decimal marks by this rule and is left to the full reading.
    if (digits == 0 || marks > 1)
        return std::nullopt;
    const int decimals = marks == 0 ? 0 : digits - (dotIsDecimal ? digitsBeforeDot : digitsBeforeComma);
    if (decimals > 22)
        return std::nullopt;
    const double value = static_cast<double>(mantissa) / kPowers[decimals];
    return negative ? -value : value;
}

}

std::optional<double> parseNumber(QStringView text)
{
    // The fast reading sees the trimmed text, so blanks around the value do not send it down the
    // slow route.
    text = trimmedLine(text);
    if (const auto quick = quickNumber(text))
        return quick;
    char buf[128];
    const qsizetype n = text.size();
    // Text that cannot fit the fixed buffer is refused instead of read.
    if (n >= static_cast<qsizetype>(sizeof buf))
        return std::nullopt;
    // The text as ASCII, noting the first comma and the first dot on the way.
    qsizetype comma = -1;
    qsizetype dot = -1;
    bool blanks = false;
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = text[i].unicode();
        // Space, no-break space and narrow no-break space are all read as a plain blank.
        if (c == u' ' || c == 0x00A0 || c == 0x202F) {
            c = u' ';
            blanks = true;
        } else if (c >= 0x80) {
            return std::nullopt;
        }
        if (c == u',' && comma < 0)
            comma = i;
        else if (c == u'.' && dot < 0)
            dot = i;
        buf[i] = static_cast<char>(c);
    }
    // The same rule as quickNumber: the dot is decimal when there is no comma or the comma comes
    // first.
    const bool dotIsDecimal = dot >= 0 && (comma < 0 || comma < dot);
    const auto isDigit = [&](qsizetype i) { return i >= 0 && i < n && buf[i] >= '0' && buf[i] <= '9'; };
    if (blanks) {
        // A blank groups thousands only between a digit and exactly three digits; any other
        // blank leaves the text unreadable.
        for (qsizetype i = 0; i < n; ++i) {
            if (buf[i] != ' ')
                continue;
            // Example: "1 234,56" passes; "12 34" fails, because the blank is followed by two
            // digits rather than three.
            if (!isDigit(i - 1) || !isDigit(i + 1) || !isDigit(i + 2) || !isDigit(i + 3) || isDigit(i + 4))
                return std::nullopt;
        }
    }
    return readNumber(buf, n, dotIsDecimal ? '.' : ',', dotIsDecimal ? ',' : '.');
}

std::optional<int> parseSignedDigits(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // An empty text or a lone sign gives nothing.
    if (i == text.size())
        return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // The limit lets -2147483648 through; its positive twin is refused after the sign is
        // applied.
        if (value > 2147483648LL)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<int> parseInteger(QStringView text)
{
    // Blanks and controls around the digits are allowed here, unlike parseSignedDigits.
    return parseSignedDigits(trimmedLine(text));
}

bool parseBoolean(QStringView text)
{
    // Only "true" in any letter case is true; empty and unreadable text give false.
    return trimmedLine(text).compare(u"True", Qt::CaseInsensitive) == 0;
}

std::optional<DateOrder> dateOrderOf(QStringView pattern)
{
    // The first of d, m or y met decides, whatever follows: "yyyy-MM-dd" is YearMonthDay; other
    // letters are passed over.
    for (QChar c : pattern) {
        switch (c.toLower().unicode()) {
        case u'd':
            return DateOrder::DayMonthYear;
        case u'm':
            return DateOrder::MonthDayYear;
        case u'y':
            return DateOrder::YearMonthDay;
        default:
            break;
        }
    }
    return std::nullopt;
}

QChar dateSeparatorOf(QStringView pattern)
{
    // Example: "dd.MM.yyyy" gives '.'; a pattern of letters and quotes alone gives '/'.
    for (QChar c : pattern)
        if (!c.isLetter() && c != QLatin1Char('\''))
            return c;
    return QLatin1Char('/');
}

namespace {

struct DateScanner {
    QStringView s;
    qsizetype pos = 0;

    void skipBlanks()
    {
        while (pos < s.size() && s[pos] == QLatin1Char(' '))
            ++pos;
    }
    // Reads at most four digits; a fifth makes the number fail instead of growing.
    bool number(int& value, int& length)
    {
        skipBlanks();
        value = 0;
        length = 0;
        while (pos < s.size() && s[pos] >= QLatin1Char('0') && s[pos] <= QLatin1Char('9')) {
            if (++length > 4)
                return false;
            value = value * 10 + (s[pos].unicode() - u'0');
            ++pos;
        }
        return length > 0;
    }
    bool character(QChar c)
    {
        // Blanks are skipped before the character, so "31 / 01" matches.
        skipBlanks();
        if (pos < s.size() && s[pos] == c) {
            ++pos;
            return true;
        }
        return false;
    }
};

}

namespace {

std::optional<QDate> dateOf(int year, int month, int day)
{
    // QDate's own validity check then refuses days such as 31 February.
    if (year < 1 || year > 9999)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

int fullYear(int year, int length, int currentYear)
{
    if (length > 2)
        return year;
    // Two-digit years land in the hundred years from currentYear - 50. With 2024 the base is 1974:
    // 24 gives 1924, below the base, so 2024; 80 stays 1980; 73 becomes 2073.
    const int base = currentYear - 50;
    year += base / 100 * 100;
    if (year < base)
        year += 100;
    return year;
}

// All digits (blanks around them allowed) in the widths of a compact pattern.
std::optional<QDate> parseCompactDate(QStringView text, const DatePattern& pattern, int currentYear)
{
    text = trimmedLine(text);
    // A single closing '.' is tolerated, so "31012024." still fits the widths.
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // Example: ddMMyyyy has widths 2, 2, 4, so "31012024" gives 31, 1 and 2024.
    if (text.size() != pattern.widths[0] + pattern.widths[1] + pattern.widths[2])
        return std::nullopt;
    int numbers[3] = { 0, 0, 0 };
    qsizetype pos = 0;
    for (int k = 0; k < 3; ++k) {
        for (int w = 0; w < pattern.widths[k]; ++w, ++pos) {
            const char16_t c = text[pos].unicode();
            if (c < u'0' || c > u'9')
                return std::nullopt;
            numbers[k] = numbers[k] * 10 + (c - u'0');
        }
    }
    switch (pattern.order) {
    case DateOrder::DayMonthYear:
        return dateOf(fullYear(numbers[2], pattern.widths[2], currentYear), numbers[1], numbers[0]);
    case DateOrder::MonthDayYear:
        return dateOf(fullYear(numbers[2], pattern.widths[2], currentYear), numbers[0], numbers[1]);
    case DateOrder::YearMonthDay:
        break;
    }
    // YearMonthDay reaches here from its case.
    return dateOf(fullYear(numbers[0], pattern.widths[0], currentYear), numbers[1], numbers[2]);
}

}

std::optional<QDate> parseDate(QStringView text, DateOrder order, QChar separator, int currentYear)
{
    // The usual form, two digits, two digits and a four-digit year (dd/MM/yyyy, MM/dd/yyyy), read
    // at once; it gives what the scanner below gives for it.
    if (text.size() == 10 && order != DateOrder::YearMonthDay && !separator.isDigit() && text[2] == separator
        && text[5] == separator) {
        bool digits = true;
        // Unsigned arithmetic turns characters below '0' into large values, so one d <= 9 test
        // refuses both sides; when any character fails, the scanner below gets the text.
        const auto digit = [&](qsizetype i) {
            const unsigned d = text[i].unicode() - unsigned(u'0');
            digits = digits && d <= 9;
            return d <= 9 ? static_cast<int>(d) : 0;
        };
        const int first = digit(0) * 10 + digit(1);
        const int second = digit(3) * 10 + digit(4);
        const int year = digit(6) * 1000 + digit(7) * 100 + digit(8) * 10 + digit(9);
        if (digits)
            return order == DateOrder::DayMonthYear ? dateOf(year, second, first)
                                                    : dateOf(year, first, second);
    }
    DateScanner scan { text };
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    if (!scan.number(n1, l1) || !scan.character(separator) || !scan.number(n2, l2))
        return std::nullopt;
    int year = 0, month = 0, day = 0;
    // Kept so a separator read without a third number after it can be handed back.
    const qsizetype afterSecond = scan.pos;
    if (scan.character(separator) && scan.number(n3, l3)) {
        switch (order) {
        case DateOrder::DayMonthYear:
            day = n1, month = n2, year = fullYear(n3, l3, currentYear);
            break;
        case DateOrder::MonthDayYear:
            month = n1, day = n2, year = fullYear(n3, l3, currentYear);
            break;
        case DateOrder::YearMonthDay:
            year = fullYear(n1, l1, currentYear), month = n2, day = n3;
            break;
        }
    } else {
        // Day and month alone; a separator after them may be the pattern's closing '.'.
        scan.pos = afterSecond;
        // Without a third number the year is currentYear, and every order but MonthDayYear reads
        // day then month.
        year = currentYear;
        if (order == DateOrder::MonthDayYear)
            month = n1, day = n2;
        else
            day = n1, month = n2;
    }
    // An optional closing '.', then nothing but blanks may follow: "31/01/" with '/' is refused.
    scan.character(QLatin1Char('.'));
    scan.skipBlanks();
    if (scan.pos != text.size())
        return std::nullopt;
    return dateOf(year, month, day);
}

DatePattern datePatternOf(QStringView dateFormat, QStringView systemPattern)
{
    DatePattern p;
    // The order comes from dateFormat, then from the system pattern, then defaults to
    // DayMonthYear.
    p.order = dateOrderOf(dateFormat).value_or(dateOrderOf(systemPattern).value_or(DateOrder::DayMonthYear));
    p.systemSeparator = dateSeparatorOf(systemPattern);
    // Without an order letter, dateFormat adds no separator and no compact form.
    if (!dateOrderOf(dateFormat))
        return p;
    for (QChar c : dateFormat) {
        if (!c.isLetter() && c != QLatin1Char('\'')) {
            p.patternSeparator = c;
            return p;
        }
    }
    // No separator: the pattern must name day, month and year once each, as runs of letters.
    int runs = 0;
    QString seen;
    for (qsizetype i = 0; i < dateFormat.size();) {
        const QChar letter = dateFormat[i].toLower();
        qsizetype j = i;
        while (j < dateFormat.size() && dateFormat[j].toLower() == letter)
            ++j;
        if ((letter != QLatin1Char('d') && letter != QLatin1Char('m') && letter != QLatin1Char('y'))
            || seen.contains(letter) || runs == 3)
            return p;
        seen += letter;
        // Example: "yyyyMMdd" gives widths 4, 2, 2; a y run of three or more letters is four
        // digits, every other run two.
        p.widths[runs++] = letter == QLatin1Char('y') ? (j - i >= 3 ? 4 : 2) : 2;
        i = j;
    }
    // Fewer than three runs leaves the pattern non-compact.
    p.compact = runs == 3;
    return p;
}

std::optional<QDate> parseDate(QStringView text, const DatePattern& pattern, int currentYear)
{
    // Example: with dateFormat "dd-MM-yyyy" and system pattern "dd/MM/yyyy", "31-01-2024" is read
    // with '-' here and "31/01/2024" with '/' below.
    if (pattern.patternSeparator && *pattern.patternSeparator != pattern.systemSeparator) {
        if (const auto d = parseDate(text, pattern.order, *pattern.patternSeparator, currentYear))
            return d;
    }
    if (const auto d = parseDate(text, pattern.order, pattern.systemSeparator, currentYear))
        return d;
    if (pattern.compact)
        return parseCompactDate(text, pattern, currentYear);
    return std::nullopt;
}

std::optional<int> parseTime(QStringView text)
{
    DateScanner scan { trimmedLine(text) };
    int h = 0, m = 0, sec = 0, length = 0;
    if (!scan.number(h, length) || !scan.character(QLatin1Char(':')) || !scan.number(m, length))
        return std::nullopt;
    // Seconds are optional, but a ':' must be followed by them.
    if (scan.character(QLatin1Char(':')) && !scan.number(sec, length))
        return std::nullopt;
    scan.skipBlanks();
    if (scan.pos != scan.s.size())
        return std::nullopt;
    // QTime refuses hours above 23, minutes or seconds above 59.
    const QTime time(h, m, sec);
    if (!time.isValid())
        return std::nullopt;
    // Example: "9:05" gives 9 * 3600000 + 5 * 60000 = 32700000.
    return time.msecsSinceStartOfDay();
}

std::pair<QStringView, QStringView> splitDateTime(QStringView text)
{
    text = trimmedLine(text);
    // Without a colon the whole text is taken as the date.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return { text, QStringView() };
    qsizetype cut = colon;
    // Walks back from the first colon to the blank or 'T' that opens the time: "2024-01-31T09:05"
    // gives "2024-01-31" and "09:05".
    while (cut > 0 && text[cut - 1] != QLatin1Char(' ') && text[cut - 1] != QLatin1Char('T'))
        --cut;
    // A time at the very start leaves the date part empty.
    if (cut == 0)
        return { QStringView(), text };
    // Exactly one character, the blank or the 'T', is dropped between the parts.
    return { text.left(cut - 1), text.mid(cut) };
}

}
