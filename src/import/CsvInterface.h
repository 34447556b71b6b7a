#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <optional>

namespace contivo {

/// Looks a key up in the lines of an interface file: the first line whose text before its first
/// '=' equals the key without regard to case wins. Neither key nor value is trimmed. Returns the
/// value, or nothing when no line matches or the first matching line has an empty value.
std::optional<QString> csvInterfaceValue(const QStringList& lines, QStringView key);

/// Which rows of a CSV file the import keeps by the sign of their amount (AmountSign key).
enum class AmountSign {
    Any, ///< every row, its amount as written
    Positive, ///< only rows whose amount is above 0
    Negative, ///< only rows whose amount is below 0, stored as its absolute value
};

/// The layout of a CSV file as an interface file (.hdr) describes it. The program only reads
/// these files; the user writes them.
struct CsvInterface {
    int headerRows = 0; ///< non-empty heading lines skipped by the import
    QChar separator = QLatin1Char(','); ///< field separator
    std::optional<QChar> delimiter; ///< character enclosing fields, when given
    QString fieldMapping; ///< raw mapping text, see mappingItems()
    QString dateFormat; ///< pattern giving the order of day, month and year
    bool ignoreEmptyRows = false; ///< read but without effect: empty lines are always skipped
    QString trueString = QStringLiteral("True");
    QString falseString = QStringLiteral("False");
    /// Keys for bank exports holding income and expenses in one file. The amount is the first
    /// mapped column whose field is a number with decimals (Float); a table without one ignores
    /// both keys.
    AmountSign amountSign = AmountSign::Any; ///< AmountSign=Positive|Negative|Any (any case)
    bool skipBlankAmount = false; ///< SkipBlankAmount=TRUE: a blank amount skips its row

    /// True when either key above asks the import to skip some rows.
    bool filtersAmounts() const { return amountSign != AmountSign::Any || skipBlankAmount; }

    /// Reads an interface file: cp1252 text, or UTF-8 when it starts with a UTF-8 byte-order mark
    /// (the mark skipped). Throws std::runtime_error with the system's reason
    /// when the file cannot be opened.
    static CsvInterface load(const QString& path);
    /// Builds the interface from the lines of a file.
    static CsvInterface fromLines(const QStringList& lines);
    /// The values the CSV export uses when it has no interface file.
    static CsvInterface exportDefaults();
    /// The export's interface: the file when the path is not empty and the file exists, else
    /// exportDefaults().
    static CsvInterface forExport(const QString& path);

    /// The mapping cut at every separator, each item trimmed of blanks, empty pieces kept (an
    /// empty mapping is one empty item); each item keeps at most 255 characters. The import skips
    /// the column of an empty item unless no item names a field.
    QStringList mappingItems() const;
};

/// What one mapping item asks for: a column to skip, or the table field to fill.
struct CsvMappingItem {
    bool ignore = false;
    QString fieldName;
};

/// "(ignore)" in any case skips the column; otherwise a leading '$' is dropped from the field name.
CsvMappingItem parseMappingItem(const QString& item);

/// Splits file text into lines at CR LF, LF or CR; a final line break adds no empty line.
QStringList splitTextLines(QStringView text);

}
