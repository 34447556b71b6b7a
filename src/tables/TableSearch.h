#pragma once

#include "storage/RecordTable.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace contivo {

/// Words of a search key: the text split on blanks, empty pieces dropped.
QStringList searchWords(const QString& keys);

/// How the words of a key match a text.
struct WordRule {
    QStringList words;
    bool allWords = true; ///< "Tutte le parole"; false: "Almeno una parola"
    bool caseSensitive = false;
};

/// True when the text contains the words as the rule says (every word, or at least one). A rule
/// without words matches nothing.
bool textMatches(const QString& text, const WordRule& rule);

/// How a condition compares its field: text contains the words; the other kinds are equal to the
/// key read for the field's type.
enum class ConditionKind { Text, Number, Integer, Date, Boolean };

/// The condition kind (and so the key editor) for a field type.
ConditionKind conditionKindOf(FieldType type);

/// One condition of the multiple search.
struct FieldCondition {
    int field = -1; ///< the table's field position
    ConditionKind kind = ConditionKind::Text;
    WordRule words; ///< Text
    double number = 0; ///< Number
    qint64 integer = 0; ///< Integer
    double date = 0; ///< Date: the day (date-time number, time dropped)
    bool boolean = false; ///< Boolean
};

/// What "Prossimo" looks for.
struct SearchCriteria {
    /// Multiple search: every condition must hold (AND). Standard search otherwise.
    bool multiple = false;
    /// Standard search: the words and the fields they are looked for in (every word of an
    /// "all words" rule may stand in a different field of the row).
    WordRule words;
    std::vector<int> fields;
    std::vector<FieldCondition> conditions;

    /// True when there is something to look for (words, or at least one condition).
    bool usable() const;
};

/// The row text of a field as the grid shows it.
QString searchText(const RecordTable& table, int row, int field);

/// True when the visible row satisfies the criteria.
bool rowMatches(const RecordTable& table, int row, const SearchCriteria& criteria);

/// Where "Prossimo" lands.
struct SearchResult {
    int row = -1; ///< -1: nothing matches at all
    bool wrapped = false; ///< found only by starting again from the first row
};

/// The first matching row after `current` (visible positions; -1 starts at the first row); when
/// none follows, the search starts again once from the first row up to `current` included.
SearchResult findNextRow(const RecordTable& table, int current, const SearchCriteria& criteria);

}
