/*
 * Converts field values between the four storage kinds (text, integer, double, boolean), reads and
 * writes dates and times in the system's formats, and maps field types and kinds to their names.
 * Every conversion starts from storageOf, which picks how a field type holds its value. The Field
 * accessors read through the table's currentValue, which returns the edit buffer while a row is
 * pending. They write through writeValue or writeText after converting to the field's own type, so
 * range checks, string truncation and rounding happen before anything reaches the table.
 */
#include "storage/FieldConvert.h"
#include "storage/RecordTable.h"

#include "base/DateTime.h"
#include "base/SystemFormats.h"

#include <QDate>
#include <QTime>

#include <array>
#include <cmath>
#include <limits>

namespace contivo {
namespace {
// The position of each name is the FieldType value it stands for: fieldTypeName indexes this array
// with the enum value and fieldTypeFromName casts the found position back, so the order must
// follow the enum.
constexpr std::array<const char*, 23> kTypeNames = {
    "Unknown",
    "String",
    "SmallInt",
    "Integer",
    "Word",
    "Boolean",
    "Float",
    "Currency",
    "BCD",
    "Date",
    "Time",
    "DateTime",
    "Bytes",
    "VarBytes",
    "AutoInc",
    "Blob",
    "Memo",
    "Graphic",
    "FmtMemo",
    "ParadoxOle",
    "dBaseOle",
    "TypedBinary",
    "Cursor",
};
// As with the type names, the position is the FieldKind value.
constexpr std::array<const char*, 5> kKindNames
    = { "Data", "Calculated", "Lookup", "InternalCalc", "Aggregate" };

// Date-time numbers from foreign files may lie far outside any calendar; they are shown as plain
// numbers instead of being handed to the date conversion.
constexpr double kMaxDays = 1e9;
// A NaN, an infinity or, for example, 1e10 fails this test, and the caller prints it through
// formatGeneral.
bool calendarRange(double v)
{
    return std::isfinite(v) && std::fabs(v) < kMaxDays;
}

bool isDateType(FieldType t)
{
    return t == FieldType::Date || t == FieldType::Time || t == FieldType::DateTime;
}
bool isFixedPoint(FieldType t)
{
    return t == FieldType::Currency || t == FieldType::BCD;
}

// Only the time of day is shown; the day part of the value is dropped by millisecondsOfDay.
QString timeText(double value)
{
    return QTime::fromMSecsSinceStartOfDay(dt::millisecondsOfDay(value))
        .toString(SystemFormats::longTimeFormat());
}

// Reads a date in the order of the system's short date format ("dd/MM/yyyy": day, month, year),
// accepting any of '/', '-', '.' as separator, one- or two-digit days and months, a two-digit
// year (00-49 -> 2000s), and the current year when only day and month are given.
bool parseDate(const QString& text, QDate& date)
{
    // The order is the first appearance of d, m and y in the format, case ignored: "dd/MM/yyyy"
    // gives "dmy" and "yyyy-MM-dd" gives "ymd". A format lacking one of them falls back to "dmy".
    const QString format = SystemFormats::shortDateFormat();
    QString order;
    for (QChar c : format) {
        const QChar l = c.toLower();
        if ((l == u'd' || l == u'm' || l == u'y') && !order.contains(l))
            order += l;
    }
    if (order.size() != 3)
        order = QStringLiteral("dmy");
    QString t = text.trimmed();
    t.replace(u'-', u'/').replace(u'.', u'/');
    const QStringList parts = t.split(u'/');
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int d = 0, m = 0, y = QDate::currentDate().year();
    // With two parts the year is dropped from the order. With "dmy", "5.3" reads as day 5, month 3
    // of the current year.
    QString dmy = parts.size() == 3 ? order : QString(order).remove(u'y');
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const QString p = parts[i].trimmed();
        // A part of more than four characters is rejected before conversion, so "02024" fails even
        // though it is a number.
        if (p.isEmpty() || p.size() > 4)
            return false;
        const int v = p.toInt(&ok);
        if (!ok || v < 0)
            return false;
        // Only a one- or two-digit year is widened: "7/8/49" gives 2049 and "7/8/50" gives 1950.
        // "7/8/123" stays year 123.
        if (dmy[i] == u'd')
            d = v;
        else if (dmy[i] == u'm')
            m = v;
        else
            y = p.size() <= 2 ? (v < 50 ? 2000 + v : 1900 + v) : v;
    }
    // QDate rejects impossible dates such as 31/02, so the call fails instead of rolling over into
    // the next month.
    date = QDate(y, m, d);
    return date.isValid();
}

// Takes "h:m" or "h:m:s" and gives the fraction of a day, so "12:00" becomes 0.5 and "6:00:00"
// becomes 0.25. Hours of 24 or more make QTime invalid and the parse fails.
bool parseTime(const QString& text, double& fraction)
{
    const QStringList parts = text.trimmed().split(u':');
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int v[3] = { 0, 0, 0 };
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || v[i] < 0)
            return false;
    }
    const QTime t(v[0], v[1], v[2]);
    if (!t.isValid())
        return false;
    fraction = t.msecsSinceStartOfDay() / 86400000.0;
    return true;
}

// Rounds with the current rounding mode, round-half-to-even by default, so 2.5 gives 2.
qint64 roundToInteger(double v)
{
    // A value outside the qint64 range, or one that is not finite, would overflow the cast, so it
    // yields 0 instead.
    if (!std::isfinite(v) || std::fabs(v) > 9.2e18)
        return 0;
    return static_cast<qint64>(std::nearbyint(v));
}
}

QString fieldTypeName(FieldType type)
{
    const int i = static_cast<int>(type);
    return i >= 0 && i < static_cast<int>(kTypeNames.size()) ? QString::fromLatin1(kTypeNames[i]) : QString();
}

bool fieldTypeFromName(const QString& name, FieldType& type)
{
    for (size_t i = 0; i < kTypeNames.size(); ++i) {
        if (name == QLatin1String(kTypeNames[i])) {
            type = static_cast<FieldType>(i);
            return true;
        }
    }
    return false;
}

QString fieldKindName(FieldKind kind)
{
    const int i = static_cast<int>(kind);
    return i >= 0 && i < static_cast<int>(kKindNames.size()) ? QString::fromLatin1(kKindNames[i]) : QString();
}

// An unknown name is not an error here: it reads as a plain data field.
FieldKind fieldKindFromName(const QString& name)
{
    for (size_t i = 0; i < kKindNames.size(); ++i)
        if (name == QLatin1String(kKindNames[i]))
            return static_cast<FieldKind>(i);
    return FieldKind::Data;
}

// Every type not listed below, including String, Memo and the binary and blob types, is stored as
// text.
ValueStorage storageOf(FieldType type)
{
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
        return ValueStorage::Integer;
    case FieldType::Boolean:
        return ValueStorage::Boolean;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return ValueStorage::Double;
    default:
        return ValueStorage::Text;
    }
}

// Moves the string out, leaving this value null. A value that holds no text returns an empty
// string.
QString FieldValue::takeText()
{
    QString out;
    if (auto* s = std::get_if<QString>(&m_value))
        out = std::move(*s);
    m_value = std::monostate();
    return out;
}

// The function-local static outlives every caller, so the returned reference never dangles.
const QString& FieldValue::emptyText()
{
    static const QString empty;
    return empty;
}

// A display width of 0 means none was set. Strings then use their declared size and every other
// type uses 10 characters.
int FieldDef::effectiveDisplayWidth() const
{
    if (displayWidth != 0)
        return displayWidth;
    return type == FieldType::String ? size : 10;
}

namespace conv {

// A null value prints as an empty string whatever the type. Booleans print as "True" or "False",
// the same words fromTextValue accepts.
QString toText(const FieldValue& v, FieldType type)
{
    if (v.isNull())
        return {};
    switch (storageOf(type)) {
    case ValueStorage::Text:
        return v.text();
    case ValueStorage::Integer:
        return QString::number(v.integer());
    case ValueStorage::Boolean:
        return v.boolean() ? QStringLiteral("True") : QStringLiteral("False");
    case ValueStorage::Double:
        break;
    }
    const double d = v.number();
    // Checked before any date formatting, so a corrupt date number from a foreign file prints as a
    // plain number.
    if (isDateType(type) && !calendarRange(d))
        return SystemFormats::formatGeneral(d);
    if (type == FieldType::Date)
        return SystemFormats::formatDate(dt::toDate(d));
    if (type == FieldType::Time)
        return timeText(d);
    if (type == FieldType::DateTime) {
        QString s = SystemFormats::formatDate(dt::toDate(d));
        // A date-time at exactly midnight prints as the date alone, so "3/4/2024" round-trips
        // through fromText unchanged.
        if (dt::millisecondsOfDay(d) != 0)
            s += u' ' + timeText(d);
        return s;
    }
    return SystemFormats::formatGeneral(d);
}

// Text is trimmed and must be a whole number: " 42 " gives 42, while "4.2" or "" throws.
qint64 toInteger(const FieldValue& v, FieldType type)
{
    if (v.isNull())
        return 0;
    switch (storageOf(type)) {
    case ValueStorage::Integer:
        return v.integer();
    case ValueStorage::Double:
        return roundToInteger(v.number());
    case ValueStorage::Boolean:
        return v.boolean() ? 1 : 0;
    case ValueStorage::Text:
        break;
    }
    // Only text fields reach this point. A text that does not parse throws instead of returning 0.
    bool ok = false;
    const qint64 n = v.text().trimmed().toLongLong(&ok);
    if (!ok)
        throw DatabaseError(QStringLiteral("'%1' is not a valid integer value").arg(v.text()));
    return n;
}

double toDouble(const FieldValue& v, FieldType type)
{
    if (v.isNull())
        return 0.0;
    switch (storageOf(type)) {
    case ValueStorage::Integer:
        return static_cast<double>(v.integer());
    case ValueStorage::Double:
        return v.number();
    case ValueStorage::Boolean:
        return v.boolean() ? 1.0 : 0.0;
    case ValueStorage::Text:
        break;
    }
    double d = 0;
    if (!SystemFormats::parseDouble(v.text(), d))
        throw DatabaseError(QStringLiteral("'%1' is not a valid floating point value").arg(v.text()));
    return d;
}

double toDateTime(const FieldValue& v, FieldType type)
{
    if (v.isNull())
        return 0.0;
    if (storageOf(type) != ValueStorage::Text)
        return toDouble(v, type);
    double d = 0;
    // Text is read as a date-time, so "1/2/2024 08:30" parses, and a date without a time gives
    // midnight.
    if (!fromText(v.text(), FieldType::DateTime, QString(), d))
        throw DatabaseError(QStringLiteral("'%1' is not a valid date").arg(v.text()));
    return d;
}

// Time fields take only a time. DateTime fields split at the first space into date and time. Date
// fields, and any other type, parse the whole trimmed text as a date alone.
bool fromText(const QString& text, FieldType type, const QString&, double& out)
{
    if (type == FieldType::Time)
        return parseTime(text, out);
    QString t = text.trimmed();
    QString timePart;
    if (type == FieldType::DateTime) {
        // A space at position 0 cannot occur after trimming, so "> 0" means a space exists between
        // a date part and a time part.
        const int space = t.indexOf(u' ');
        if (space > 0) {
            timePart = t.mid(space + 1);
            t = t.left(space);
        }
    }
    QDate date;
    if (!parseDate(t, date))
        return false;
    double frac = 0;
    if (!timePart.isEmpty() && !parseTime(timePart, frac))
        return false;
    const double day = dt::fromDate(date);
    // For a negative day number the fraction is subtracted, so day -2 with 06:00 becomes -2.25,
    // not -1.75.
    out = day < 0 ? day - frac : day + frac;
    return true;
}

// Turns user text into a value of the field's own storage, applying the field's limits. It throws
// DatabaseError, naming the field, when the text does not fit.
FieldValue fromTextValue(const QString& text, const FieldDef& def)
{
    const FieldType type = def.type;
    switch (storageOf(type)) {
    case ValueStorage::Text:
        // Only String fields are cut to their declared size; with size 5, "abcdefg" is stored as
        // "abcde". Memo and other text types keep the whole text.
        return FieldValue::fromText(
            type == FieldType::String && def.size > 0 && text.size() > def.size ? text.left(def.size) : text);
    case ValueStorage::Integer: {
        // Only truly empty text becomes null. Whitespace-only text goes on to the parse and
        // throws.
        if (text.isEmpty())
            return {};
        bool ok = false;
        const qint64 n = text.trimmed().toLongLong(&ok);
        if (!ok || !inRange(n, type))
            throw DatabaseError(
                QStringLiteral("'%1' is not a valid integer value for field '%2'").arg(text, def.name));
        return FieldValue::fromInteger(n);
    }
    case ValueStorage::Double: {
        if (text.isEmpty())
            return {};
        double d = 0;
        if (isDateType(type)) {
            if (!fromText(text, type, def.name, d))
                throw DatabaseError(QStringLiteral("'%1' is not a valid date").arg(text));
        } else if (!SystemFormats::parseDouble(text, d)) {
            throw DatabaseError(QStringLiteral("'%1' is not a valid floating point value for field '%2'")
                                    .arg(text, def.name));
        }
        return normalizeDouble(d, type);
    }
    case ValueStorage::Boolean: {
        if (text.isEmpty())
            return {};
        const QString t = text.trimmed();
        // Accepts "True" and "False" in any case, plus "1" and "0". Anything else, such as "yes",
        // throws.
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1"))
            return FieldValue::fromBoolean(true);
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
            return FieldValue::fromBoolean(false);
        throw DatabaseError(
            QStringLiteral("'%1' is not a valid boolean value for field '%2'").arg(text, def.name));
    }
    }
    return {};
}

// Integer, AutoInc and any other type default to the signed 32-bit range.
bool inRange(qint64 n, FieldType type)
{
    switch (type) {
    case FieldType::SmallInt:
        return n >= -32768 && n <= 32767;
    case FieldType::Word:
        return n >= 0 && n <= 65535;
    default:
        return n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max();
    }
}

FieldValue normalizeDouble(double d, FieldType type)
{
    if (type == FieldType::Date)
        d = std::trunc(d);
    else if (isFixedPoint(type) && std::isfinite(d) && std::fabs(d) < 9e14)
        d = std::round(d * 10000.0) / 10000.0;
    return FieldValue::fromDouble(d);
}

// Converts a value read as type from into a value for field to. Null stays null. Within the same
// storage only the target's limits apply. Across storages the value is routed through the matching
// to-function.
FieldValue convert(const FieldValue& v, FieldType from, const FieldDef& to)
{
    if (v.isNull())
        return {};
    const ValueStorage target = storageOf(to.type);
    // Same storage still normalises, truncates or range-checks. For example, copying 70000 from an
    // Integer into a SmallInt throws here.
    if (storageOf(from) == target) {
        if (target == ValueStorage::Double)
            return normalizeDouble(v.number(), to.type);
        if (target == ValueStorage::Text && to.type == FieldType::String && to.size > 0
            && v.text().size() > to.size)
            return FieldValue::fromText(v.text().left(to.size));
        if (target == ValueStorage::Integer && !inRange(v.integer(), to.type))
            throw DatabaseError(QStringLiteral("'%1' is not a valid integer value for field '%2'")
                                    .arg(QString::number(v.integer()), to.name));
        return v;
    }
    switch (target) {
    case ValueStorage::Text:
        // Going to text prints the value and then parses it back for the field. A Date copied into
        // a String of size 5 keeps only the first 5 characters of the formatted date.
        return fromTextValue(toText(v, from), to);
    case ValueStorage::Integer: {
        const qint64 n = toInteger(v, from);
        if (!inRange(n, to.type))
            throw DatabaseError(QStringLiteral("'%1' is not a valid integer value for field '%2'")
                                    .arg(QString::number(n), to.name));
        return FieldValue::fromInteger(n);
    }
    case ValueStorage::Double:
        return normalizeDouble(isDateType(to.type) ? toDateTime(v, from) : toDouble(v, from), to.type);
    case ValueStorage::Boolean:
        // Text into a boolean uses the "True"/"1" rules. Any other source is non-zero after
        // rounding, so a Float of 0.4 gives false and 0.6 gives true.
        if (storageOf(from) == ValueStorage::Text)
            return fromTextValue(v.text(), to);
        return FieldValue::fromBoolean(toInteger(v, from) != 0);
    }
    return {};
}

// Picks one representative type per storage, so convert can treat a bare value as if it came from
// a field of that type.
FieldType typeOfStorage(ValueStorage storage)
{
    switch (storage) {
    case ValueStorage::Text:
        return FieldType::String;
    case ValueStorage::Integer:
        return FieldType::Integer;
    case ValueStorage::Double:
        return FieldType::Float;
    case ValueStorage::Boolean:
        return FieldType::Boolean;
    }
    return FieldType::String;
}

// Applies a numeric display format. Dates, texts, booleans and unformatted fields print as toText
// does.
QString displayText(const FieldValue& v, const FieldDef& def)
{
    if (v.isNull())
        return {};
    const QString& format = def.displayFormat;
    const ValueStorage s = storageOf(def.type);
    if (format.isEmpty() || (s != ValueStorage::Double && s != ValueStorage::Integer) || isDateType(def.type))
        return toText(v, def.type);
    // Numeric formats of the "#,##0.00" family: decimals after the point, grouping with a comma.
    const int point = format.indexOf(u'.');
    // Counts the '0' and '#' directly after the point: "#,##0.00" gives 2 decimals and "0.###"
    // gives 3.
    int decimals = 0;
    if (point >= 0)
        for (int i = point + 1; i < format.size() && (format[i] == u'0' || format[i] == u'#'); ++i)
            ++decimals;
    // A comma before the point, or anywhere in a format without a point, turns grouping on.
    const bool grouping = format.left(point < 0 ? format.size() : point).contains(u',');
    QString text = SystemFormats::formatFixed(toDouble(v, def.type), decimals);
    if (grouping) {
        const QChar sep = SystemFormats::current().thousandSeparator;
        int end = text.indexOf(SystemFormats::decimalSeparator());
        if (end < 0)
            end = text.size();
        // Separators go in every three digits leftward from the decimal separator and never next
        // to a leading minus. For example, "-1234567.50" gets a separator at 5 and then at 2,
        // giving "-1,234,567.50". Going right to left keeps the earlier positions valid.
        const int begin = text.startsWith(u'-') ? 1 : 0;
        for (int i = end - 3; i > begin; i -= 3)
            text.insert(i, sep);
    }
    return text;
}

}

// --- Field -------------------------------------------------------------------------------------

bool Field::IsNull() const
{
    return Value().isNull();
}
// While the table is editing or inserting, this is the pending value from the edit buffer, not the
// stored one.
FieldValue Field::Value() const
{
    return m_table->currentValue(m_index);
}
QString Field::AsString() const
{
    return conv::toText(Value(), m_def.type);
}
qint64 Field::AsInteger() const
{
    return conv::toInteger(Value(), m_def.type);
}
double Field::AsFloat() const
{
    return conv::toDouble(Value(), m_def.type);
}
double Field::AsDateTime() const
{
    return conv::toDateTime(Value(), m_def.type);
}
bool Field::AsBoolean() const
{
    // For text fields only "True", in any case and trimmed, is true; "1" in a text field reads as
    // false. Other storages are true when non-zero after rounding.
    const FieldValue& v = Value();
    if (storageOf(m_def.type) == ValueStorage::Text)
        return v.text().trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    return conv::toInteger(v, m_def.type) != 0;
}
QString Field::DisplayText() const
{
    return conv::displayText(Value(), m_def);
}

void Field::SetAsString(const QString& text)
{
    // Parses by the field's own rules, so text that does not fit throws before the buffer changes.
    m_table->writeValue(m_index, conv::fromTextValue(text, m_def));
}
void Field::SetAsText(QStringView text)
{
    // Goes through writeText, which reuses the string storage of the previous post for text
    // fields.
    m_table->writeText(m_index, text);
}
void Field::SetAsInteger(qint64 value)
{
    m_table->writeValue(m_index, conv::convert(FieldValue::fromInteger(value), FieldType::Integer, m_def));
}
void Field::SetAsFloat(double value)
{
    m_table->writeValue(m_index, conv::convert(FieldValue::fromDouble(value), FieldType::Float, m_def));
}
void Field::SetAsDateTime(double value)
{
    // A text field receives the number as a date-time, so it stores formatted date text. Other
    // fields receive it as a plain number, which a Date field then truncates.
    const FieldType from
        = storageOf(m_def.type) == ValueStorage::Text ? FieldType::DateTime : FieldType::Float;
    m_table->writeValue(m_index, conv::convert(FieldValue::fromDouble(value), from, m_def));
}
void Field::SetAsBoolean(bool value)
{
    m_table->writeValue(m_index, conv::convert(FieldValue::fromBoolean(value), FieldType::Boolean, m_def));
}
void Field::SetValue(const FieldValue& value)
{
    // A null value, or one already in the field's storage, is converted from the field's own type,
    // so the field's size, range and rounding still apply.
    if (value.isNull() || value.storage() == storageOf(m_def.type)) {
        m_table->writeValue(m_index, conv::convert(value, m_def.type, m_def));
        return;
    }
    // Text goes through the same parsing as SetAsString.
    if (value.storage() == ValueStorage::Text) {
        SetAsString(value.text());
        return;
    }
    // Other values are converted from the representative type of their storage, for example a
    // double as Float.
    m_table->writeValue(m_index, conv::convert(value, conv::typeOfStorage(value.storage()), m_def));
}
void Field::Clear()
{
    // Clearing is a write too: it needs edit or insert mode, and read-only fields throw.
    m_table->writeValue(m_index, FieldValue());
}

}
