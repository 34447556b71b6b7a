/*
 * Tests the low-level CSV text routines. normaliseLine keeps only the enclosed fields of a line.
 * The column cutters split lines with and without a delimiter. The converters turn field text into
 * numbers, integers, booleans, dates and times. Byte decoding picks UTF-8 when the bytes prove it
 * and cp1252 otherwise. Line splitting handles every kind of break. The two helpers turn the
 * out-parameter APIs into returned values, so each case reads as input against expected output.
 */
#include "import/CsvText.h"

#include <QStringList>
#include <charconv>
#include <cstring>
#include <gtest/gtest.h>

using namespace contivo;
using namespace contivo::csv;

namespace {
// Wraps normaliseLine, which appends to an out string. The defaults are the double quote and the
// semicolon.
QString normalised(
    const QString& line, QChar delimiter = QLatin1Char('"'), QChar separator = QLatin1Char(';'))
{
    QString out;
    normaliseLine(line, delimiter, separator, out);
    return out;
}

// Uses cutEnclosedColumns when a delimiter is given and cutColumns otherwise. The Columns hold
// views into line, so they are copied to QStrings while line is still alive.
QStringList columnsOf(const QString& line, std::optional<QChar> delimiter, QChar separator = QLatin1Char(';'))
{
    Columns cols;
    if (delimiter)
        cutEnclosedColumns(line, *delimiter, separator, cols);
    else
        cutColumns(line, separator, cols);
    QStringList out;
    for (QStringView c : cols)
        out << c.toString();
    return out;
}
}

TEST(CsvNormalise, KeepsOnlyEnclosedFields)
{
    struct Case {
        const char* line;
        const char* expected;
    };
    // Only delimiter-enclosed fields survive, joined again by a bare separator. A field left open
    // runs to the end of the line less its last character, so "abc becomes "ab". An opening
    // delimiter in the last place gives an empty enclosed field.
    const Case cases[] = {
        { R"("a";"b";"c")", R"("a";"b";"c")" },
        { R"(  "a" ;  "b"  )", R"("a";"b")" }, // blanks around separators vanish
        { R"("a";b;"c")", R"("a";"c")" }, // an unenclosed field disappears
        { "a;b;c", "" }, // no delimiter at all: empty line
        { R"("say ""hi""";"x")", R"("say "hi"";"x")" }, // doubled delimiters made single
        { R"("a""b")", R"("a"b")" },
        { R"("abc)", R"("ab")" }, // unclosed: to the end less one
        { R"("a";"bc)", R"("a";"b")" },
        { R"("a";")", R"("a";"")" }, // opening is the last character
        { R"(")", R"("")" },
        { R"("")", R"("")" },
        { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalised(QString::fromUtf8(c.line)), QString::fromUtf8(c.expected)) << c.line;
    // Other characters as delimiter and separator.
    EXPECT_EQ(normalised("'x' , 'y'", QLatin1Char('\''), QLatin1Char(',')), "'x','y'");
}

TEST(CsvColumns, CutWithAndWithoutDelimiter)
{
    struct Case {
        const char* line;
        bool enclosed;
        QStringList columns;
    };
    // Without a delimiter the line splits at every separator and blanks stay in the values. With a
    // delimiter a value ends only at the delimiter-separator-delimiter pattern, and the outer
    // delimiters are stripped.
    const Case cases[] = {
        { "a;b;c", false, { "a", "b", "c" } },
        { ";b;c", false, { "", "b", "c" } },
        { "a;", false, { "a", "" } },
        { "a", false, { "a" } },
        { "", false, { "" } },
        { " a ; b ", false, { " a ", " b " } },
        { R"("a";"b";"c")", true, { "a", "b", "c" } },
        { R"("a";"";"c")", true, { "a", "", "c" } },
        { R"("1";"2")", true, { "1", "2" } },
        { R"("a;b";"c")", true, { "a;b", "c" } }, // a lone separator inside a value stays
        { R"("x"y";"z")", true, { "x\"y", "z" } }, // a lone delimiter inside a value stays
        { R"("")", true, { "" } },
        { R"("abcdefgh";"ijklmn;opq";"r";"stuvwxyz")", true, { "abcdefgh", "ijklmn;opq", "r", "stuvwxyz" } },
        { R"(")", true, { "" } },
    };
    for (const Case& c : cases) {
        const QString line = QString::fromUtf8(c.line);
        EXPECT_EQ(
            columnsOf(line, c.enclosed ? std::optional<QChar>(QLatin1Char('"')) : std::nullopt), c.columns)
            << c.line;
    }
    // Cuts never overlap: the first cut takes the delimiter the next pattern would start with.
    EXPECT_EQ(columnsOf(QStringLiteral(R"("a";";"b")"), QLatin1Char('"')), (QStringList { "a", ";\"b" }));
    EXPECT_EQ(columnsOf(QStringLiteral(";;;;;"), QLatin1Char(';')), (QStringList { "", ";" }));
    EXPECT_EQ(columnsOf(QStringLiteral(";;;;;;;"), QLatin1Char(';')), (QStringList { "", "", "" }));
    // A value holding delimiter, separator, delimiter is cut there after normalisation.
    EXPECT_EQ(columnsOf(normalised(R"("1"";""2";"3")"), QLatin1Char('"')), (QStringList { "1", "2", "3" }));
}

TEST(CsvConversions, NumberRule)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // When both marks appear, the last one is the decimal mark and the other groups thousands, so
    // "1.234,50" gives 1234.5. A single mark of either kind is decimal, so "1,234" gives 1.234. A
    // sign is allowed only first and directly before the number. Digits may be missing on one side
    // of the mark, as in ".5", "5," and "-,5", but not on both. An exponent may follow the decimal
    // part only. Infinity, NaN and out-of-range values such as 1e999 are refused.
    const Case cases[] = {
        { "1.234,50", 1234.5 },
        { "1,234.50", 1234.5 },
        { "1.234", 1.234 },
        { "1,234", 1.234 },
        { "1234,5", 1234.5 },
        { " -12,5 ", -12.5 },
        { "+3", 3.0 },
        { "1.234.567,89", 1234567.89 },
        { "1,234,567.89", 1234567.89 },
        { "1.234.567", std::nullopt }, // only dots: each is a decimal mark
        { ".5", 0.5 },
        { "5,", 5.0 },
        { "1e3", 1000.0 },
        { "", std::nullopt },
        { "abc", std::nullopt },
        { "12a", std::nullopt },
        { "inf", std::nullopt },
        { "nan", std::nullopt },
        { "- 5", std::nullopt },
        { "\u20AC 5", std::nullopt },
        { "1e999", std::nullopt },
        { "1,5e3", 1500.0 }, // the decimal comma before an exponent
        { "1.000,5e-1", 100.05 },
        { "1e+3", 1000.0 },
        { "-,5", -0.5 },
        { "1e", std::nullopt },
        { "1e+", std::nullopt },
        { "1ee3", std::nullopt },
        { "1e3,5", std::nullopt },
        { "1e-+3", std::nullopt },
        { "+-1", std::nullopt },
        { "1-", std::nullopt },
        { "1.2.3", std::nullopt },
        { "e3", std::nullopt },
        { ",e3", std::nullopt },
        // Blanks group thousands between a digit and three digits, and nowhere else.
        { "1 620,00", 1620.0 },
        { "-1\u00A0620,00", -1620.0 },
        { "1\u202F234\u202F567.5", 1234567.5 },
        { "1 234 567,89", 1234567.89 },
        { "1 62", std::nullopt },
        { "12 3456", std::nullopt },
        { "1  620", std::nullopt },
        { "1 620 ,5", std::nullopt },
        { "\u00A0", std::nullopt },
    };
    for (const Case& c : cases) {
        const auto v = parseNumber(QString::fromUtf8(c.text));
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.value) << c.text;
        }
    }

    // Short amounts and long ones (exponents, many digits) must give exactly the double of the
    // library parse of the same digits, sign and zero included.
    const char* const exact[] = { "0.1", "0.3", "-0", "-0.0", "123456.789", "9007199254740993",
        "9007199254740992", "0.0000000000000000000001", "0.00000000000000000000001", "1.7976931348623157",
        "2.2250738585072014e-308", "123456789012345678901234567890", "4.35", "1e-5", "-99999.99",
        "1.0000000000000002", "3.141592653589793238462643383279" };
    // Results are compared bit for bit, so -0 must keep its sign and long digit strings must round
    // exactly as std::from_chars rounds them. A leading '+' is skipped first because
    // std::from_chars does not accept one.
    for (const char* text : exact) {
        double expected = 0;
        const char* begin = text[0] == '+' ? text + 1 : text;
        std::from_chars(begin, text + std::strlen(text), expected);
        const auto v = parseNumber(QString::fromLatin1(text));
        ASSERT_TRUE(v.has_value()) << text;
        EXPECT_EQ(std::memcmp(&*v, &expected, sizeof expected), 0) << text << " " << *v << " " << expected;
    }
}

TEST(CsvConversions, IntegersAndBooleans)
{
    // parseInteger trims blanks and accepts the whole 32-bit int range. It refuses overflow,
    // decimals, empty text and a bare sign. The lowest value is written as -2147483647 - 1 because
    // the literal 2147483648 does not fit an int.
    EXPECT_EQ(parseInteger(u" 42 "), 42);
    EXPECT_EQ(parseInteger(u"-2147483648"), -2147483647 - 1);
    EXPECT_EQ(parseInteger(u"2147483647"), 2147483647);
    for (const char16_t* bad : { u"2147483648", u"4,5", u"", u"x1", u"-" })
        EXPECT_FALSE(parseInteger(QStringView(bad)).has_value());

    // parseBoolean takes only "true" in any case, after trimming. Every other text, "1" and "yes"
    // included, is false.
    for (const char16_t* t : { u"TRUE", u"true", u"True", u" True " })
        EXPECT_TRUE(parseBoolean(QStringView(t)));
    for (const char16_t* f : { u"yes", u"1", u"", u"Truex", u"False" })
        EXPECT_FALSE(parseBoolean(QStringView(f)));
}

TEST(CsvConversions, DatesFollowThePatternOrder)
{
    // The order comes from the order of the day, month and year fields in the pattern, and an
    // empty pattern has none. An empty pattern's separator falls back to '/'.
    EXPECT_EQ(dateOrderOf(u"dd/MM/yyyy"), DateOrder::DayMonthYear);
    EXPECT_EQ(dateOrderOf(u"MM/dd/yyyy"), DateOrder::MonthDayYear);
    EXPECT_EQ(dateOrderOf(u"yyyy-MM-dd"), DateOrder::YearMonthDay);
    EXPECT_FALSE(dateOrderOf(u"").has_value());
    EXPECT_EQ(dateSeparatorOf(u"dd.MM.yyyy"), QLatin1Char('.'));
    EXPECT_EQ(dateSeparatorOf(u""), QLatin1Char('/'));

    const auto DMY = DateOrder::DayMonthYear;
    const auto MDY = DateOrder::MonthDayYear;
    const auto YMD = DateOrder::YearMonthDay;
    struct Case {
        const char16_t* text;
        DateOrder order;
        char separator;
        QDate expected; // invalid: not a date
    };
    // Fields are trimmed, and the text must use the separator passed. Two-digit years map as
    // shown, 24 to 2024 and 80 to 1980, and "0" gives 2000. A missing year takes the year passed
    // last, 2026 here. Year 0000 and day or month 0 are refused, while year 0001 is accepted. One
    // trailing '.' is accepted, but any other trailing character is refused, as is a five-digit
    // year.
    const Case cases[] = {
        { u"31/12/2024", DMY, '/', QDate(2024, 12, 31) },
        { u"12/31/2024", MDY, '/', QDate(2024, 12, 31) },
        { u"2024/12/31", YMD, '/', QDate(2024, 12, 31) },
        { u"2024-01-05", YMD, '-', QDate(2024, 1, 5) },
        { u"1/2/2024", DMY, '/', QDate(2024, 2, 1) },
        { u"1/2/2024", MDY, '/', QDate(2024, 1, 2) },
        { u" 01 / 02 / 2024 ", DMY, '/', QDate(2024, 2, 1) },
        { u"01/02/2024.", DMY, '/', QDate(2024, 2, 1) },
        { u"01/02/24", DMY, '/', QDate(2024, 2, 1) },
        { u"01/02/80", DMY, '/', QDate(1980, 2, 1) },
        { u"01/02", DMY, '/', QDate(2026, 2, 1) },
        { u"31/02/2024", DMY, '/', QDate() },
        { u"12/31/2024", DMY, '/', QDate() },
        { u"31.12.2024", DMY, '/', QDate() }, // the separator must be the system's
        { u"01/02/2024x", DMY, '/', QDate() },
        { u"01/02/02024", DMY, '/', QDate() },
        { u"01/02/0", DMY, '/', QDate(2000, 2, 1) },
        { u"", DMY, '/', QDate() },
        { u"//", DMY, '/', QDate() },
        { u"0/0/0", DMY, '/', QDate() },
        // The usual two-two-four form with its edge days.
        { u"29/02/2024", DMY, '/', QDate(2024, 2, 29) },
        { u"29/02/2023", DMY, '/', QDate() },
        { u"02/29/2024", MDY, '/', QDate(2024, 2, 29) },
        { u"00/01/2024", DMY, '/', QDate() },
        { u"01/13/2024", DMY, '/', QDate() },
        { u"01/02/0000", DMY, '/', QDate() },
        { u"01/02/0001", DMY, '/', QDate(1, 2, 1) },
        { u"0a/02/2024", DMY, '/', QDate() },
        { u"01-02-2024", DMY, '-', QDate(2024, 2, 1) },
        { u"01-02-2024", DMY, '/', QDate() },
        { u"01/02-2024", DMY, '/', QDate() },
    };
    for (const Case& c : cases) {
        // value_or(QDate()) turns no result into the invalid date that the expected column uses
        // for "not a date".
        const auto d = parseDate(QStringView(c.text), c.order, QLatin1Char(c.separator), 2026);
        EXPECT_EQ(d.value_or(QDate()), c.expected) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(CsvConversions, DatesInThePatternsOwnSeparatorOrNone)
{
    const auto DMY = DateOrder::DayMonthYear;
    const auto YMD = DateOrder::YearMonthDay;
    struct PatternCase {
        const char16_t* dateFormat;
        DateOrder order;
        std::optional<QChar> separator;
        bool compact;
    };
    // The pattern is read against the system pattern "dd/MM/yyyy", which always supplies the
    // system separator. Without a separator in the pattern, it is compact only when day, month and
    // year each appear once. An empty pattern takes the system's order.
    const PatternCase patterns[] = {
        { u"dd.MM.yyyy", DMY, QLatin1Char('.'), false },
        { u"yyyy-MM-dd", YMD, QLatin1Char('-'), false },
        { u"yyyyMMdd", YMD, std::nullopt, true },
        { u"", DMY, std::nullopt, false }, // the system's order
        { u"ddMM", DMY, std::nullopt, false }, // no year: not compact
        { u"ddMMddyy", DMY, std::nullopt, false },
    };
    for (const PatternCase& c : patterns) {
        const DatePattern p = datePatternOf(c.dateFormat, u"dd/MM/yyyy");
        EXPECT_EQ(p.order, c.order) << QString::fromUtf16(c.dateFormat).toStdString();
        EXPECT_EQ(p.patternSeparator, c.separator) << QString::fromUtf16(c.dateFormat).toStdString();
        EXPECT_EQ(p.compact, c.compact) << QString::fromUtf16(c.dateFormat).toStdString();
        EXPECT_EQ(p.systemSeparator, QLatin1Char('/'));
    }

    struct Case {
        const char16_t* dateFormat;
        const char16_t* text;
        QDate expected; // invalid: not a date
    };
    // A pattern with its own separator also accepts the system separator, but one of them must be
    // used throughout. A compact pattern reads fixed-width digits, so "2024031" is too short and
    // the letter O in a digit's place fails. A compact pattern still accepts the system's
    // separated form. "15.03." takes the year passed.
    const Case cases[] = {
        { u"dd.MM.yyyy", u"15.03.2024", QDate(2024, 3, 15) },
        { u"dd.MM.yyyy", u"15/03/2024", QDate(2024, 3, 15) }, // the system's separator as well
        { u"dd.MM.yyyy", u"15.03/2024", QDate() }, // but not both
        { u"dd.MM.yyyy", u"15-03-2024", QDate() },
        { u"dd.MM.yyyy", u"15.03.", QDate(2026, 3, 15) },
        { u"d. M. yyyy", u"5. 3. 2024", QDate(2024, 3, 5) },
        { u"yyyy-MM-dd", u"2024-03-15", QDate(2024, 3, 15) },
        { u"yyyyMMdd", u"20240315", QDate(2024, 3, 15) },
        { u"yyyyMMdd", u" 20240315 ", QDate(2024, 3, 15) },
        { u"yyyyMMdd", u"2024/03/15", QDate(2024, 3, 15) },
        { u"yyyyMMdd", u"2024031", QDate() },
        { u"yyyyMMdd", u"20240230", QDate() },
        { u"ddMMyy", u"150324", QDate(2024, 3, 15) },
        { u"MMddyyyy", u"03152024", QDate(2024, 3, 15) },
        { u"yyyyMMdd", u"2024O315", QDate() },
    };
    for (const Case& c : cases) {
        const auto d = parseDate(c.text, datePatternOf(c.dateFormat, u"dd/MM/yyyy"), 2026);
        EXPECT_EQ(d.value_or(QDate()), c.expected) << QString::fromUtf16(c.dateFormat).toStdString() << " "
                                                   << QString::fromUtf16(c.text).toStdString();
    }

    // parseTime returns milliseconds since midnight, so 7:05 gives 7*3600000 + 5*60000 = 25500000.
    // It needs hours and minutes, hours below 24 and minutes below 60, and refuses trailing text.
    EXPECT_EQ(parseTime(u" 7:05 "), 7 * 3600000 + 5 * 60000);
    EXPECT_EQ(parseTime(u"23:59:59"), 86399000);
    for (const char16_t* bad : { u"24:00", u"10", u"10:", u"10:60", u"10-30", u"10:30x" })
        EXPECT_FALSE(parseTime(bad).has_value()) << QString::fromUtf16(bad).toStdString();
    using Split = std::pair<QString, QString>;
    // splitDateTime cuts at a blank or a 'T' and trims both parts. A lone time leaves the date
    // empty, and a lone date leaves the time empty.
    const auto split = [](const char16_t* t) {
        const auto [date, time] = splitDateTime(t);
        return Split { date.toString(), time.toString() };
    };
    EXPECT_EQ(split(u"15.03.2024 10:30"), (Split { "15.03.2024", "10:30" }));
    EXPECT_EQ(split(u"2024-03-15T10:30:00"), (Split { "2024-03-15", "10:30:00" }));
    EXPECT_EQ(split(u" 10:30 "), (Split { "", "10:30" }));
    EXPECT_EQ(split(u"15.03.2024"), (Split { "15.03.2024", "" }));
}

TEST(CsvDecoding, Utf8DetectionElseCp1252)
{
    struct Case {
        QByteArray bytes;
        bool utf8;
        QString text;
    };
    // The bytes count as UTF-8 only with a byte-order mark or at least one valid multibyte
    // sequence and no invalid one. Pure ASCII is therefore not UTF-8, though it decodes the same
    // either way. Truncated, overlong, surrogate and mixed bytes fall back to cp1252 for every
    // byte, where 0x80 is the euro sign. The mark itself is dropped from the text.
    const Case cases[] = {
        { "\xEF\xBB\xBFplain", true, "plain" },
        { "caf\xC3\xA9;\xE2\x82\xAC", true, QString::fromUtf8("café;€") },
        { "caf\xE9;\x80", false, QString::fromUtf8("café;€") },
        { "plain ascii", false, "plain ascii" },
        { "abc\xC3", false, QString::fromUtf8("abcÃ") }, // truncated sequence
        { "\xC0\xAFx", false, QString::fromUtf8("À¯x") }, // overlong form
        { "\xED\xA0\x80", false, QString::fromUtf8("í\u00A0€") }, // surrogate
        { "\xC3\xA9 and \xE9", false, QString::fromUtf8("Ã© and é") }, // mixed: not UTF-8
        { "", false, "" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(looksLikeUtf8(c.bytes), c.utf8) << c.bytes.toHex().constData();
        EXPECT_EQ(decodeCsvBytes(c.bytes), c.text) << c.bytes.toHex().constData();
    }
}

TEST(CsvLines, SplitsAtBreaksAndTrimsForTheTests)
{
    QStringList got;
    // The callback gets each line without its break and returns a bool, and every call here
    // returns true. An empty line between breaks is kept, while a break at the very end adds none.
    forEachLine(u"a\r\nb\n\nc\rd\r\n", [&](QStringView l) {
        got << l.toString();
        return true;
    });
    EXPECT_EQ(got, (QStringList { "a", "b", "", "c", "d" }));

    // Lines of every length around the four characters looked at together, with each kind of
    // break, and a final line without one.
    for (const char16_t* lineBreak : { u"\n", u"\r", u"\r\n" }) {
        // Lines of 1 to 11 characters, each ending in a digit, then an empty line and a "tail"
        // with no break after it. This covers every position a break can take relative to the
        // characters read together.
        QStringList lines;
        for (int length = 0; length < 11; ++length)
            lines << QString(length, QLatin1Char('x')) + QString::number(length % 10);
        lines << QString();
        lines << QStringLiteral("tail");
        got.clear();
        forEachLine(lines.join(QStringView(lineBreak)), [&](QStringView l) {
            got << l.toString();
            return true;
        });
        EXPECT_EQ(got, lines) << QStringView(lineBreak).size();
    }
    // isBlankLine treats control characters such as \x01 as blanks. trimmedLine strips blanks and
    // control characters, such as the tab and \x1F, from both ends and keeps inner spaces.
    EXPECT_TRUE(isBlankLine(u" \t\x01 "));
    EXPECT_FALSE(isBlankLine(u" x "));
    EXPECT_EQ(trimmedLine(u"\t x y \x1F"), u"x y");
}
