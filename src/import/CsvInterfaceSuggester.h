#pragma once

#include "import/CsvInterface.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace contivo {

/// The side of a category a bank export is imported into.
enum class MovementSide {
    Unspecified, ///< a file holding both sides gets the income suggestion, with a note
    Income, ///< ENTRATE
    Expenses, ///< USCITE
};

/// A movement interface worked out from a CSV file, and what importing the file with it gives.
struct CsvSuggestion {
    CsvInterface layout; ///< the interface as the import reads it
    QStringList notes; ///< what was found, one sentence each (encoding, columns, sides)
    QStringList keyLines; ///< the interface file's key lines, "Key=Value"

    int imported = 0; ///< rows the import adds with this interface
    int skipped = 0; ///< rows it leaves to the other side
    QStringList errors; ///< the rows it refuses, as the import reports them
    /// The first imported rows, each Data, Tipologia, Commento and Movimento as the movement table
    /// shows them.
    QList<QStringList> preview;

    /// The interface file's text: the notes as comment lines ('#', never holding '='), then the
    /// key lines; lines end with CR LF.
    QString fileText() const;
};

/// The suggester could not find a date and an amount in the file.
class CsvSuggestionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Works out the interface file of a bank export: the encoding, the separator and whether fields
/// are enclosed in double quotes, sniffed from the lines; HeaderRows as the import counts it (every
/// non-empty line before the first movement); the date, amount, description and type columns
/// found by their heading words in Italian, English, German, French and Dutch, or by their
/// contents where the headings say nothing; DateFormat from the order, separator and year length
/// of the dates; and, for a file holding both sides, the AmountSign / SkipBlankAmount keys of
/// the side asked for. The suggestion is then tried on the file with the import engine, so its
/// counts are those the user will get.
class CsvInterfaceSuggester {
public:
    explicit CsvInterfaceSuggester(MovementSide side = MovementSide::Unspecified);

    /// Throws std::runtime_error when the file cannot be read and CsvSuggestionError when it holds
    /// no recognisable movements.
    CsvSuggestion suggest(const QString& csvPath) const;

    /// How many imported rows the preview keeps.
    static constexpr int kPreviewRows = 10;

private:
    MovementSide m_side;
};

}
