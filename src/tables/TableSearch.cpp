/*
 * Decides whether a table row matches what the "Prossimo" search asks for, and finds the next such
 * row. A standard search looks for words across the display texts of the chosen fields, wanting
 * either all of them or at least one. A multiple search ANDs per-field conditions: texts by words,
 * the other kinds by equality with a key read for the field's type. findNextRow tries the rows
 * after the current one through rowMatches, then wraps once to the start.
 */
#include "tables/TableSearch.h"

#include "storage/FieldConvert.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace contivo {

QStringList searchWords(const QString& keys)
{
    // Runs of blanks count as one separator, so "  rosso   blu " gives two words.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return keys.split(blanks, Qt::SkipEmptyParts);
}

bool textMatches(const QString& text, const WordRule& rule)
{
    if (rule.words.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = rule.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (const QString& w : rule.words) {
        // Either mode stops as soon as the outcome is known: the first missing word fails an
        // all-words rule, and the first found word passes the other.
        const bool found = text.contains(w, cs);
        if (rule.allWords && !found)
            return false;
        if (!rule.allWords && found)
            return true;
    }
    return rule.allWords;
}

ConditionKind conditionKindOf(FieldType type)
{
    switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
        return ConditionKind::Integer;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return ConditionKind::Number;
    case FieldType::Date:
    case FieldType::DateTime:
        return ConditionKind::Date;
    case FieldType::Boolean:
        return ConditionKind::Boolean;
    default:
        return ConditionKind::Text;
    }
}

bool SearchCriteria::usable() const
{
    if (multiple)
        return !conditions.empty();
    return !words.words.isEmpty();
}

QString searchText(const RecordTable& table, int row, int field)
{
    return conv::displayText(table.VisibleValue(row, field), table.Fields(field).def());
}

namespace {

bool conditionHolds(const RecordTable& table, int row, const FieldCondition& c)
{
    // A field position outside the table fails the condition instead of reading past the fields.
    if (c.field < 0 || c.field >= table.FieldCount())
        return false;
    const FieldValue v = table.VisibleValue(row, c.field);
    const FieldType type = table.Fields(c.field).DataType();
    switch (c.kind) {
    case ConditionKind::Text:
        return textMatches(searchText(table, row, c.field), c.words);
    case ConditionKind::Number: {
        // A null value never equals a key for numbers, integers, dates or booleans.
        if (v.isNull())
            return false;
        const double d = conv::toDouble(v, type);
        // The tolerance is relative: for a key of 1000, values within 1e-6 match, while keys
        // smaller than 1 in size get the absolute 1e-9.
        return std::fabs(d - c.number) <= 1e-9 * std::max(1.0, std::fabs(c.number));
    }
    case ConditionKind::Integer:
        return !v.isNull() && conv::toInteger(v, type) == c.integer;
    case ConditionKind::Date:
        // Only whole days compare, since the floor drops the time fraction on both sides.
        return !v.isNull() && std::floor(conv::toDateTime(v, type)) == std::floor(c.date);
    case ConditionKind::Boolean:
        return !v.isNull() && v.boolean() == c.boolean;
    }
    return false;
}

}

bool rowMatches(const RecordTable& table, int row, const SearchCriteria& criteria)
{
    if (!criteria.usable())
        return false;
    if (criteria.multiple) {
        for (const FieldCondition& c : criteria.conditions)
            if (!conditionHolds(table, row, c))
                return false;
        return true;
    }
    // Standard search: the texts of the chosen fields, every word looked for across them.
    QStringList texts;
    // Field positions outside the table are skipped and add no text.
    for (int f : criteria.fields)
        if (f >= 0 && f < table.FieldCount())
            texts << searchText(table, row, f);
    const Qt::CaseSensitivity cs = criteria.words.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    auto inSomeField = [&](const QString& w) {
        for (const QString& t : texts)
            if (t.contains(w, cs))
                return true;
        return false;
    };
    for (const QString& w : criteria.words.words) {
        const bool found = inSomeField(w);
        if (criteria.words.allWords && !found)
            return false;
        if (!criteria.words.allWords && found)
            return true;
    }
    return criteria.words.allWords;
}

SearchResult findNextRow(const RecordTable& table, int current, const SearchCriteria& criteria)
{
    const int rows = table.RecordCount();
    if (!criteria.usable() || rows == 0)
        return {};
    // With 5 rows and current 2, rows 3 and 4 are tried, then rows 0 to 2 with wrapped set. A
    // current of -1 starts at row 0. A current at the last row makes the first pass empty, so the
    // search goes straight to the wrapped pass.
    const int start = std::clamp(current + 1, 0, rows);
    for (int r = start; r < rows; ++r)
        if (rowMatches(table, r, criteria))
            return { r, false };
    for (int r = 0; r < std::min(start, rows); ++r)
        if (rowMatches(table, r, criteria))
            return { r, true };
    return {};
}

}
