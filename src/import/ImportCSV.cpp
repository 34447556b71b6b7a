#include "import/ImportCSV.h"

#include "base/AtomicFile.h"
#include "base/Cp1252.h"
#include "base/DateTime.h"
#include "base/SystemFormats.h"
#include "import/CsvText.h"
#include "import/CsvWorkingCopy.h"
#include "storage/RecordTable.h"
#include "support/DialogProvider.h"
#include "support/Seams.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace contivo {
namespace {

// Keeps bound views quiet for the length of the reading, restoring them on every way out.
class ControlsDisabled {
public:
    explicit ControlsDisabled(RecordTable& table)
        : m_table(table)
    {
        m_table.DisableControls();
    }
    ~ControlsDisabled() { m_table.EnableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    RecordTable& m_table;
};

// One mapping item resolved against the table once per import.
struct ColumnTarget {
    bool ignore = false;
    Field* field = nullptr;
    std::string missingFieldError; ///< the table's error, raised for every row when field is null
    bool text = false; ///< the field stores text
    int size = 0; ///< the most characters the field keeps, 0 for no limit
};

std::vector<ColumnTarget> resolveMapping(RecordTable& table, const CsvInterface& layout)
{
    std::vector<ColumnTarget> targets;
    const QStringList items = layout.mappingItems();
    // An empty item skips its column (a trailing separator copied from a heading line), as long
    // as another item names a field: a mapping naming none fails every row.
    const bool namesAField
        = std::any_of(items.begin(), items.end(), [](const QString& i) { return !i.isEmpty(); });
    for (const QString& item : items) {
        const CsvMappingItem m = parseMappingItem(item);
        ColumnTarget t;
        t.ignore = m.ignore || (item.isEmpty() && namesAField);
        if (!t.ignore) {
            t.field = table.FindField(m.fieldName);
            if (t.field) {
                t.text = storageOf(t.field->DataType()) == ValueStorage::Text;
                t.size = t.field->DataType() == FieldType::String ? std::max(t.field->Size(), 0) : 0;
            } else {
                try {
                    table.FieldByName(m.fieldName);
                    t.missingFieldError = "Field not found";
                } catch (const std::exception& e) {
                    t.missingFieldError = e.what();
                }
            }
        }
        targets.push_back(std::move(t));
    }
    return targets;
}

// Values of a row that reach the table other than they were written; counted once the row is
// posted.
struct RowChanges {
    int lossy = 0; ///< characters that cp1252 cannot store
    int cut = 0; ///< longer than the field
};

// Changed values of the whole import, with the first lines where they happened.
class ChangedValues {
public:
    static constexpr int kLinesShown = 5;

    void add(int count, qsizetype line)
    {
        if (count == 0)
            return;
        m_count += count;
        if (m_lines.size() < kLinesShown)
            m_lines << QString::number(line);
        else
            m_more = true;
    }
    /// "N values <what> (records a, b, c...)", nothing when none changed.
    void report(QStringList& out, const char* what) const
    {
        if (m_count == 0)
            return;
        out << QStringLiteral("Warning: %1 %2 %3 (records %4%5)")
                   .arg(m_count)
                   .arg(m_count == 1 ? QStringLiteral("value") : QStringLiteral("values"))
                   .arg(QString::fromUtf8(what), m_lines.join(QStringLiteral(", ")),
                       m_more ? QStringLiteral(", ...") : QString());
    }

private:
    int m_count = 0;
    QStringList m_lines;
    bool m_more = false;
};

// The first mapped column filling a Float field: the amount the sign keys look at.
std::optional<size_t> amountColumn(const std::vector<ColumnTarget>& targets)
{
    for (size_t n = 0; n < targets.size(); ++n) {
        const ColumnTarget& t = targets[n];
        if (!t.ignore && t.field && t.field->DataType() == FieldType::Float)
            return n;
    }
    return std::nullopt;
}

// True when the interface's AmountSign and SkipBlankAmount leave this amount's row out. A text
// that is not a number is kept, so that its row reports the conversion error as before.
bool skipsAmount(const CsvInterface& layout, QStringView amount)
{
    const bool blank = csv::isBlankLine(amount);
    if (blank && layout.skipBlankAmount)
        return true;
    const std::optional<double> value = blank ? std::optional<double>(0.0) : csv::parseNumber(amount);
    if (!value)
        return false;
    switch (layout.amountSign) {
    case AmountSign::Positive:
        return !(*value > 0);
    case AmountSign::Negative:
        return !(*value < 0);
    case AmountSign::Any:
        break;
    }
    return false;
}

struct DateRule {
    csv::DatePattern pattern;
    int currentYear;
};

[[noreturn]] void notADate(QStringView column)
{
    throw DatabaseError(QStringLiteral("'%1' is not a valid date").arg(column));
}

double dateValue(QStringView text, const DateRule& dates, QStringView column)
{
    const auto date = csv::parseDate(text, dates.pattern, dates.currentYear);
    if (!date)
        notADate(column);
    return dt::fromDate(*date);
}

void setColumn(
    const ColumnTarget& target, QStringView column, const DateRule& dates, bool utf8Text, RowChanges& changes)
{
    Field& field = *target.field;
    const FieldType type = field.DataType();
    // An empty text leaves a date, date-time or time field empty.
    if (column.isEmpty()
        && (type == FieldType::Date || type == FieldType::DateTime || type == FieldType::Time)) {
        field.Clear();
        return;
    }
    switch (type) {
    case FieldType::Integer:
        field.SetAsInteger(csv::parseInteger(column).value_or(0));
        break;
    case FieldType::Float: {
        const auto number = csv::parseNumber(column);
        if (!number) {
            if (!csv::isBlankLine(column))
                throw DatabaseError(QStringLiteral("'%1' is not a valid number").arg(column));
            field.SetAsFloat(0.0); // a blank amount is 0
            break;
        }
        field.SetAsFloat(*number);
        break;
    }
    case FieldType::Boolean:
        field.SetAsBoolean(csv::parseBoolean(column));
        break;
    case FieldType::Date:
        field.SetAsDateTime(dateValue(column, dates, column));
        break;
    case FieldType::DateTime: {
        const auto [datePart, timePart] = csv::splitDateTime(column);
        const double day = dateValue(datePart, dates, column);
        double fraction = 0;
        if (!timePart.isEmpty()) {
            const auto ms = csv::parseTime(timePart);
            if (!ms)
                notADate(column);
            fraction = *ms / 86400000.0;
        }
        field.SetAsDateTime(day < 0 ? day - fraction : day + fraction);
        break;
    }
    case FieldType::Time: {
        const auto [datePart, timePart] = csv::splitDateTime(column);
        const auto ms = timePart.isEmpty() ? std::nullopt : csv::parseTime(timePart);
        if (!ms)
            throw DatabaseError(QStringLiteral("'%1' is not a valid time").arg(column));
        if (!datePart.isEmpty())
            dateValue(datePart, dates, column); // a date written before the time must be one
        field.SetAsDateTime(*ms / 86400000.0);
        break;
    }
    default:
        if (target.text) {
            QStringView kept = column;
            if (target.size > 0 && column.size() > target.size) {
                kept = column.left(target.size);
                ++changes.cut;
            }
            if (utf8Text && !cp1252::canEncode(kept))
                ++changes.lossy;
        }
        field.SetAsText(column);
        break;
    }
}

}

int ImportCSV::Import(RecordTable& table, const QString& interfacePath, const QString& csvPath, bool append)
{
    m_skipped = 0;
    m_errors.clear();
    m_warnings.clear();
    if (!append)
        table.EmptyTable();
    return Import(table, CsvInterface::load(interfacePath), csvPath, true);
}

int ImportCSV::Import(RecordTable& table, const CsvInterface& layout, const QString& csvPath, bool append)
{
    m_skipped = 0;
    m_errors.clear();
    m_warnings.clear();
    if (!append)
        table.EmptyTable();

    // The copy is complete before the first row is converted; its lines are then read back a piece
    // at a time.
    CsvWorkingCopy copy(csvPath, layout);

    const std::vector<ColumnTarget> targets = resolveMapping(table, layout);
    const std::optional<size_t> amount = layout.filtersAmounts() ? amountColumn(targets) : std::nullopt;
    const bool absoluteAmount = amount && layout.amountSign != AmountSign::Any;
    const DateRule dates { csv::datePatternOf(layout.dateFormat, SystemFormats::shortDateFormat()),
        Today().year() };
    const bool utf8Text = copy.hasUtf8Text();
    const std::vector<qsizetype>& joined = copy.joinedLines();
    size_t nextJoined = 0;
    QString restored; // a row whose value spans lines, its breaks restored
    ChangedValues lossy;
    ChangedValues cut;

    ControlsDisabled quiet(table);
    int added = 0;
    qsizetype lineNumber = -1;
    int headingsLeft = layout.headerRows;
    csv::Columns columns;
    copy.forEachLine([&](QStringView line) {
        ++lineNumber;
        if (m_progress && lineNumber % 4096 == 0)
            m_progress(lineNumber + 1);
        if (nextJoined < joined.size() && joined[nextJoined] == lineNumber) {
            ++nextJoined;
            restored = csv::restoreLineBreaks(line);
            line = restored;
        }
        if (csv::isBlankLine(line))
            return true;
        if (headingsLeft > 0) {
            --headingsLeft;
            return true;
        }
        if (layout.delimiter)
            csv::cutEnclosedColumns(line, *layout.delimiter, layout.separator, columns);
        else
            csv::cutColumns(line, layout.separator, columns);
        const auto columnAt = [&](size_t n) {
            return n < static_cast<size_t>(columns.size()) ? columns[static_cast<qsizetype>(n)]
                                                           : QStringView();
        };
        if (amount && skipsAmount(layout, columnAt(*amount))) {
            ++m_skipped;
            return true;
        }
        RowChanges changes;
        try {
            table.Append();
            for (size_t n = 0; n < targets.size(); ++n) {
                const ColumnTarget& target = targets[n];
                if (target.ignore)
                    continue;
                if (!target.field)
                    throw DatabaseError(target.missingFieldError);
                setColumn(target, columnAt(n), dates, utf8Text, changes);
                if (absoluteAmount && n == *amount)
                    target.field->SetAsFloat(std::abs(target.field->AsFloat()));
            }
            table.Post();
            ++added;
            lossy.add(changes.lossy, lineNumber);
            cut.add(changes.cut, lineNumber);
        } catch (const std::exception& e) {
            table.Cancel();
            m_errors
                << QStringLiteral("Error in record %1: %2").arg(lineNumber).arg(QString::fromUtf8(e.what()));
        }
        return true;
    });
    m_warnings.clear();
    lossy.report(m_warnings, "with characters that code page 1252 cannot store, stored as '?'");
    cut.report(m_warnings, "cut to the size of their field");
    return added;
}

QStringList ImportCSV::DetailLines() const
{
    return m_errors + m_warnings;
}

QByteArray ImportCSV::ExportBytes(RecordTable& dataSet, const CsvInterface& layout)
{
    QString out;
    const int fieldCount = dataSet.FieldCount();
    dataSet.First();
    while (!dataSet.Eof()) {
        for (int i = 0; i < fieldCount; ++i) {
            const Field& field = dataSet.Fields(i);
            if (i > 0)
                out += layout.separator;
            const QString value = field.DataType() == FieldType::Boolean
                ? (field.AsBoolean() ? layout.trueString : layout.falseString)
                : field.AsString();
            if (layout.delimiter) {
                // A delimiter inside the value is doubled, as the import reads it back.
                const QChar d = *layout.delimiter;
                out += d;
                if (value.contains(d))
                    out += QString(value).replace(d, QString(2, d));
                else
                    out += value;
                out += d;
            } else {
                out += value;
            }
        }
        out += QLatin1String("\r\n");
        dataSet.Next();
    }
    return cp1252::encode(out);
}

void ImportCSV::Export(RecordTable& dataSet, const QString& interfacePath, const QString& csvPath)
{
    const CsvInterface layout = CsvInterface::forExport(interfacePath);
    writeFileAtomically(csvPath, ExportBytes(dataSet, layout));
}

void ExportCsv(RecordTable& dataSet, const QString& interfacePath, QWidget* owner)
{
    FileDialogRequest request;
    request.filter = QStringLiteral("File CSV (*.csv *.CSV);;Tutti i file (*)");
    request.defaultExtension = QStringLiteral("CSV");
    const QString path = DialogProvider::instance().saveFileName(owner, request);
    if (path.isEmpty())
        return;
    ImportCSV::Export(dataSet, interfacePath, path);
}

}
