/*
 * Guesses an interface file for a bank's CSV export and tries it out. suggest() decodes the file
 * and picks the separator by the most consistent field count. It then finds the movement lines by
 * a date and an amount and gives each column a role from its heading words and its contents. From
 * these it builds the mapping, date format, sign and skip keys. The layout is then imported into a
 * fresh table with ImportCSV, so the notes report rows imported, skipped and in error beside a
 * preview. Failing to find a separator, movements, dates, amounts or a heading count throws
 * CsvSuggestionError.
 */
#include "import/CsvInterfaceSuggester.h"

#include "base/AtomicFile.h"
#include "import/CsvText.h"
#include "import/ImportCSV.h"
#include "storage/RecordTable.h"
#include "storage/TDC.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace contivo {
namespace {

constexpr QChar kQuote = QLatin1Char('"');

// One field of a line as a spreadsheet writes it: its value (quotes removed, doubled quotes made
// single) and whether it was enclosed.
struct SniffedField {
    QString value;
    bool quoted = false;
};

// Cuts a line at the separators that stand outside double quotes.
std::vector<SniffedField> sniffFields(QStringView line, QChar separator)
{
    std::vector<SniffedField> fields;
    qsizetype i = 0;
    const qsizetype n = line.size();
    // Each pass reads one field, and the loop stops only after a field that reaches the end of the
    // line. So a trailing separator yields a final empty field, and an empty line yields one empty
    // field.
    for (;;) {
        SniffedField f;
        qsizetype j = i;
        while (j < n && line[j] == QLatin1Char(' '))
            ++j;
        // A field is quoted only when its first non-space character is a quote; leading spaces
        // before an unquoted field stay in its value.
        if (j < n && line[j] == kQuote) {
            f.quoted = true;
            ++j;
            while (j < n) {
                if (line[j] == kQuote) {
                    // A doubled quote inside the quotes is one literal quote, e.g. "a""b" gives
                    // a"b.
                    if (j + 1 < n && line[j + 1] == kQuote) {
                        f.value += kQuote;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                f.value += line[j++];
            }
            // Text between the closing quote and the next separator is dropped. An unclosed quote
            // runs to the end of the line, so separators inside it make no cut.
            while (j < n && line[j] != separator)
                ++j;
        } else {
            while (j < n && line[j] != separator)
                ++j;
            f.value = line.mid(i, j - i).toString();
        }
        fields.push_back(std::move(f));
        if (j >= n)
            break;
        i = j + 1;
    }
    return fields;
}

// A heading or value reduced to lower-case words of plain letters: accents dropped, everything
// that is not a letter a word break.
QStringList wordsOf(const QString& text)
{
    QString plain;
    // Form D splits an accented letter into the letter and a non-spacing mark, and dropping the
    // mark turns à into a, so 'disponibilità' matches 'disponibilita'.
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        // Digits and punctuation become spaces too, so 'Data_operazione' gives the words data and
        // operazione.
        plain += c.isLetter() ? c.toLower() : QLatin1Char(' ');
    }
    return plain.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QSet<QString> wordSet(std::initializer_list<const char*> words)
{
    QSet<QString> set;
    for (const char* w : words)
        set.insert(QString::fromLatin1(w));
    return set;
}

bool hasWord(const QStringList& words, const QSet<QString>& vocabulary)
{
    return std::any_of(words.begin(), words.end(), [&](const QString& w) { return vocabulary.contains(w); });
}

// Heading words of the columns a bank export holds, in Italian, English, German, French and Dutch.
const QSet<QString> kBookingDateWords
    = wordSet({ "data", "date", "datum", "buchungsdatum", "boekdatum", "buchungstag", "transactiedatum",
        "contabile", "operazione", "booking", "buchung", "operation", "transaction", "fecha" });
const QSet<QString> kValueDateWords = wordSet(
    { "valuta", "valutadatum", "wertstellung", "wertstellungsdatum", "valeur", "value", "rentedatum" });
const QSet<QString> kAmountWords = wordSet({ "importo", "amount", "betrag", "montant", "bedrag", "umsatz",
    "somme", "transactiebedrag", "movimento", "importi" });
// af and bij are also in kSignValues; a column whose every value is one of them becomes a Sign
// column before any heading word is checked.
const QSet<QString> kDebitWords
    = wordSet({ "addebiti", "addebito", "uscite", "uscita", "dare", "soll", "debit", "debito", "debet", "af",
        "lastschrift", "ausgang", "ausgaben", "withdrawal", "withdrawals", "sortie", "sorties" });
const QSet<QString> kCreditWords
    = wordSet({ "accrediti", "accredito", "entrate", "entrata", "avere", "haben", "credit", "credito", "bij",
        "gutschrift", "eingang", "einnahmen", "deposit", "deposits", "entree", "entrees" });
const QSet<QString> kDescriptionWords
    = wordSet({ "descrizione", "verwendungszweck", "libelle", "omschrijving", "description", "memo",
        "mededelingen", "beschreibung", "details", "dettaglio", "dettagli" });
const QSet<QString> kSecondDescriptionWords
    = wordSet({ "causale", "buchungstext", "text", "naam", "name", "payee", "beguenstigter", "auftraggeber",
        "tegenpartij", "beneficiaire", "reference", "riferimento", "nature" });
const QSet<QString> kTypeWords = wordSet({ "tipologia", "categoria", "category", "kategorie", "categorie" });
const QSet<QString> kBalanceWords
    = wordSet({ "saldo", "balance", "kontostand", "solde", "disponibile", "disponibilita" });
// Values of a column that only tells the direction of the amount next to it.
const QSet<QString> kSignValues = wordSet({ "s", "h", "d", "c", "af", "bij", "dr", "cr", "debit", "credit",
    "dare", "avere", "soll", "haben", "addebito", "accredito" });

struct ParsedDate {
    QChar separator; // null for a compact date
    QList<QStringView> parts;
};

// Three number groups joined by one separator used twice (\2), so 01/02-2024 does not match;
// isDateText judges the groups' lengths.
const QRegularExpression kDateText(QStringLiteral("^(\\d{1,4})([./-])(\\d{1,2})\\2(\\d{1,4})$"));
const QRegularExpression kCompactDate(QStringLiteral("^(\\d{8})$"));

bool isDateText(const QString& text)
{
    const QString t = text.trimmed();
    if (const auto m = kDateText.match(t); m.hasMatch()) {
        const QString a = m.captured(1);
        const QString c = m.captured(4);
        // A date is accepted when exactly one outer part has four digits, or when both outer parts
        // are short with a two-digit year last. E.g. 1/2/24 passes, while 2024/1/2024 and 123/4/56
        // do not.
        return (a.size() == 4) != (c.size() == 4) || (a.size() <= 2 && c.size() == 2);
    }
    if (kCompactDate.match(t).hasMatch()) {
        const int y1 = t.left(4).toInt();
        const int m1 = t.mid(4, 2).toInt();
        const int d1 = t.mid(6, 2).toInt();
        const int y2 = t.mid(4, 4).toInt();
        const int m2 = t.mid(2, 2).toInt();
        const int d2 = t.left(2).toInt();
        // Eight digits pass if either reading, year-month-day or day-month-year, gives plausible
        // numbers; e.g. 20240315 passes by the first and 15032024 by the second. Month lengths are
        // not checked.
        return (y1 >= 1900 && y1 <= 2100 && m1 >= 1 && m1 <= 12 && d1 >= 1 && d1 <= 31)
            || (y2 >= 1900 && y2 <= 2100 && m2 >= 1 && m2 <= 12 && d2 >= 1 && d2 <= 31);
    }
    return false;
}

// A money amount: a number the import reads that has a decimal mark or a sign, so that counters
// and references of plain digits are not taken for amounts.
bool isAmountText(const QString& text)
{
    const QString t = text.trimmed();
    // e.g. 12,50 and -3 count as amounts, 12345 does not.
    if (!csv::parseNumber(t))
        return false;
    return t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('.')) || t.startsWith(QLatin1Char('-'))
        || t.startsWith(QLatin1Char('+'));
}

// The date pattern written by a column of dates: the order from the year's place and from the
// numbers above 12, the separator, the year's length.
QString dateFormatOf(const QStringList& dates)
{
    bool firstOver12 = false;
    bool secondOver12 = false;
    bool yearFirst = false;
    bool compact = false;
    bool shortYear = false;
    QChar separator = QLatin1Char('/');
    // Each date overwrites the separator, the year's place and the year's length, so the last
    // matching value decides them; only the over-12 flags gather across all values.
    for (const QString& raw : dates) {
        const QString t = raw.trimmed();
        if (const auto m = kDateText.match(t); m.hasMatch()) {
            separator = m.captured(2).at(0);
            yearFirst = m.captured(1).size() == 4;
            shortYear = !yearFirst && m.captured(4).size() == 2;
            if (m.captured(1).toInt() > 12)
                firstOver12 = true;
            if (m.captured(3).toInt() > 12)
                secondOver12 = true;
        } else if (kCompactDate.match(t).hasMatch()) {
            compact = true;
            const int y1 = t.left(4).toInt();
            yearFirst = y1 >= 1900 && y1 <= 2100;
            if (!yearFirst && t.left(2).toInt() > 12)
                firstOver12 = true;
            if (!yearFirst && t.mid(2, 2).toInt() > 12)
                secondOver12 = true;
        }
    }
    const QString year = shortYear ? QStringLiteral("yy") : QStringLiteral("yyyy");
    // Compact dates ignore shortYear, which only the separated form sets, so their pattern always
    // has four year digits.
    if (compact)
        return yearFirst
            ? QStringLiteral("yyyyMMdd")
            : (secondOver12 && !firstOver12 ? QStringLiteral("MMddyyyy") : QStringLiteral("ddMMyyyy"));
    if (yearFirst)
        return QStringLiteral("yyyy%1MM%1dd").arg(separator);
    // Day first unless only the second number ever exceeds 12.
    if (secondOver12 && !firstOver12)
        return QStringLiteral("MM%1dd%1%2").arg(separator).arg(year);
    // Also reached when no number exceeds 12, e.g. 01/02/2024 gives dd/MM/yyyy; 15/03/24 sets only
    // firstOver12 and has a short year, giving dd/MM/yy.
    return QStringLiteral("dd%1MM%1%2").arg(separator).arg(year);
}

// What the contents of one column are, over the movement lines.
struct ColumnContents {
    int values = 0; // non-blank
    int blanks = 0;
    int dates = 0;
    int amounts = 0;
    int negatives = 0;
    int positives = 0;
    int signValues = 0; // values of kSignValues, or a lone + or -
    qsizetype textLength = 0;
    // Every row's trimmed value, blanks included, in row order, for dateFormatOf.
    QStringList raw;
};

ColumnContents contentsOf(const std::vector<std::vector<SniffedField>>& rows, size_t column)
{
    ColumnContents c;
    for (const auto& row : rows) {
        // Rows shorter than the column count as blank; the suggester's rows all have fieldCount
        // fields, and the check keeps the index in range.
        const QString v = column < row.size() ? row[column].value.trimmed() : QString();
        c.raw << v;
        if (v.isEmpty()) {
            ++c.blanks;
            continue;
        }
        ++c.values;
        c.textLength += v.size();
        if (isDateText(v))
            ++c.dates;
        if (isAmountText(v)) {
            ++c.amounts;
            // isAmountText has just parsed the same trimmed text, so the optional holds a value;
            // zero counts as neither negative nor positive.
            const double d = *csv::parseNumber(v);
            if (d < 0)
                ++c.negatives;
            else if (d > 0)
                ++c.positives;
        }
        // One value can count as a date, an amount and a sign value at once; roleOf tests sign
        // values first.
        if (v == QLatin1String("+") || v == QLatin1String("-") || kSignValues.contains(v.toLower()))
            ++c.signValues;
    }
    return c;
}

enum class Role {
    None,
    BookingDate,
    ValueDate,
    Amount,
    Debit,
    Credit,
    Description,
    SecondDescription,
    Type,
    Sign,
    Balance
};

// The role of a column by its heading words, checked against its contents.
Role roleOf(const QString& heading, const ColumnContents& c)
{
    const QStringList words = wordsOf(heading);
    const bool allDates = c.values > 0 && c.dates == c.values;
    const bool allAmounts = c.values > 0 && c.amounts == c.values;
    // A column made only of direction markers is Sign whatever its heading, before the date and
    // amount tests.
    if (c.values > 0 && c.signValues == c.values)
        return Role::Sign;
    if (allDates) {
        if (hasWord(words, kValueDateWords))
            return Role::ValueDate;
        return Role::BookingDate;
    }
    // A column with only blank values but a heading is judged by its words alone, so an empty
    // debit column is still found; with no telling word it gets None.
    if (allAmounts || (c.values == 0 && !words.isEmpty())) {
        if (hasWord(words, kBalanceWords))
            return Role::Balance;
        const bool debit = hasWord(words, kDebitWords);
        const bool credit = hasWord(words, kCreditWords);
        if (debit && !credit)
            return Role::Debit;
        if (credit && !debit)
            return Role::Credit;
        // A heading with both a debit and a credit word, e.g. 'Dare Avere', is one signed amount
        // column.
        if (hasWord(words, kAmountWords) || (debit && credit))
            return Role::Amount;
        // An all-amount column without any telling word still becomes Amount.
        return c.values > 0 ? Role::Amount : Role::None;
    }
    // Type words are tested before description words, so a text heading holding both is Type.
    if (hasWord(words, kTypeWords))
        return Role::Type;
    if (hasWord(words, kDescriptionWords))
        return Role::Description;
    if (hasWord(words, kSecondDescriptionWords))
        return Role::SecondDescription;
    return Role::None;
}

QString sideName(MovementSide side)
{
    return side == MovementSide::Expenses ? QStringLiteral("USCITE") : QStringLiteral("ENTRATE");
}

// The number of heading lines the import must skip so that the first line it reads is the
// line `first`, with the lines from HeaderRows on normalised as the import does when fields are
// enclosed (a line without enclosed fields then becomes empty and no longer counts).
std::optional<int> headerRowsBefore(
    const QStringList& lines, qsizetype first, std::optional<QChar> delimiter, QChar separator)
{
    // Each candidate count h from 0 to first is tried. Lines before h are counted raw, and lines
    // from h on are normalised first when a delimiter is set. h is accepted when exactly h
    // non-blank lines stand before the first movement. E.g. a title, a blank line and a heading
    // before the movement, with no delimiter, give h=2.
    for (int h = 0; h <= first; ++h) {
        int counted = 0;
        for (qsizetype i = 0; i < first; ++i) {
            QString line = lines[i];
            if (delimiter && i >= h) {
                QString out;
                csv::normaliseLine(line, *delimiter, separator, out);
                line = out;
            }
            if (!csv::isBlankLine(line))
                ++counted;
        }
        if (counted == h)
            return h;
    }
    // When normalising makes the count differ from every h, nothing is returned and suggest()
    // throws.
    return std::nullopt;
}

}

QString CsvSuggestion::fileText() const
{
    QString text;
    // Each note becomes a # line with every '=' turned into ':', since csvInterfaceValue takes a
    // key from any line holding '='. The loop takes notes by value, so s.notes keep their text,
    // and lines end with CR LF.
    for (QString note : notes)
        text += QStringLiteral("# ") + note.replace(QLatin1Char('='), QLatin1Char(':'))
            + QStringLiteral("\r\n");
    for (const QString& line : keyLines)
        text += line + QStringLiteral("\r\n");
    return text;
}

// The side only steers which amount column and sign are chosen; Unspecified lets the file's
// contents decide.
CsvInterfaceSuggester::CsvInterfaceSuggester(MovementSide side)
    : m_side(side)
{
}

CsvSuggestion CsvInterfaceSuggester::suggest(const QString& csvPath) const
{
    const QByteArray bytes = readWholeFile(csvPath);
    CsvSuggestion s;
    // The note only reports what was seen; decoding is left to csv::decodeCsvBytes below.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        s.notes << QStringLiteral("Encoding UTF-8 with byte-order mark (the import recognises it)");
    else if (csv::looksLikeUtf8(bytes))
        s.notes << QStringLiteral("Encoding UTF-8 (the import recognises it)");
    else
        s.notes << QStringLiteral("Encoding Windows-1252");
    const QStringList lines = splitTextLines(csv::decodeCsvBytes(bytes));

    // The separator: the candidate giving the most lines of one and the same field count (at
    // least two fields); ties go to more fields, then to the order below.
    const QChar candidates[] = { QLatin1Char(';'), QLatin1Char(','), QLatin1Char('\t'), QLatin1Char('|') };
    QChar separator = candidates[0];
    int bestScore = -1;
    int fieldCount = 0;
    // For each candidate, non-blank lines are grouped by field count, and a group of at least two
    // fields scores its line count. E.g. 20 lines of 5 fields under ';' beat 20 lines of 3 under
    // ','; 25 lines of 3 under ',' would beat both.
    for (const QChar candidate : candidates) {
        std::map<int, int> counts;
        for (const QString& line : lines)
            if (!csv::isBlankLine(line))
                ++counts[static_cast<int>(sniffFields(line, candidate).size())];
        for (const auto& [fields, howMany] : counts) {
            if (fields < 2)
                continue;
            if (howMany > bestScore || (howMany == bestScore && fields > fieldCount)) {
                bestScore = howMany;
                fieldCount = fields;
                separator = candidate;
            }
        }
    }
    // bestScore stays -1 when no line splits into two or more fields under any candidate,
    // including a file with no non-blank lines.
    if (bestScore < 0)
        throw CsvSuggestionError("No line of the file has two or more fields");

    // The movements: the lines of that many fields holding a date and an amount; the first of
    // them ends the heading lines, and the line of that many fields just before it (if any) is
    // the heading.
    std::vector<qsizetype> movementLines;
    std::vector<std::vector<SniffedField>> rows;
    std::optional<qsizetype> headingLine;
    // Before the first movement, each line of the chosen field count that lacks a date or an
    // amount overwrites headingLine; after it, such lines are neither rows nor heading.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (csv::isBlankLine(lines[i]))
            continue;
        std::vector<SniffedField> fields = sniffFields(lines[i], separator);
        // Lines of another field count, such as a title or a totals line, are never movements or
        // the heading.
        if (static_cast<int>(fields.size()) != fieldCount)
            continue;
        const bool hasDate = std::any_of(
            fields.begin(), fields.end(), [](const SniffedField& f) { return isDateText(f.value); });
        const bool hasAmount = std::any_of(
            fields.begin(), fields.end(), [](const SniffedField& f) { return isAmountText(f.value); });
        if (hasDate && hasAmount) {
            movementLines.push_back(i);
            rows.push_back(std::move(fields));
        } else if (movementLines.empty()) {
            headingLine = i;
        }
    }
    if (movementLines.empty())
        throw CsvSuggestionError("No line of the file holds a date and an amount");
    // Without a heading line the headings stay empty and every column is judged by its contents
    // alone.
    std::vector<SniffedField> headings;
    if (headingLine)
        headings = sniffFields(lines[*headingLine], separator);

    // Fields enclosed in quotes: only when every field of every movement is, since the import
    // drops the bare fields of a line read with a delimiter.
    const bool allQuoted = std::all_of(rows.begin(), rows.end(), [](const std::vector<SniffedField>& r) {
        return std::all_of(r.begin(), r.end(), [](const SniffedField& f) { return f.quoted; });
    });
    const bool someQuoted = std::any_of(rows.begin(), rows.end(), [](const std::vector<SniffedField>& r) {
        return std::any_of(r.begin(), r.end(), [](const SniffedField& f) { return f.quoted; });
    });
    std::optional<QChar> delimiter;
    if (allQuoted)
        delimiter = kQuote;
    else if (someQuoted)
        s.notes << QStringLiteral(
            "Some fields are in quotes and others not: read bare, quotes stay in the texts");

    // The columns.
    std::vector<Role> roles(static_cast<size_t>(fieldCount), Role::None);
    std::vector<ColumnContents> contents;
    // Each column's contents come from the movement rows only, and its heading comes from the
    // heading line when that line has the column.
    for (size_t c = 0; c < roles.size(); ++c) {
        contents.push_back(contentsOf(rows, c));
        const QString heading = c < headings.size() ? headings[c].value : QString();
        roles[c] = roleOf(heading, contents.back());
    }
    // first() gives the lowest column index with the role, so of two columns with the same role
    // the leftmost is used.
    const auto first = [&](Role role) -> std::optional<size_t> {
        const auto it = std::find(roles.begin(), roles.end(), role);
        return it == roles.end() ? std::nullopt
                                 : std::optional<size_t>(static_cast<size_t>(it - roles.begin()));
    };
    // Names a column by its trimmed heading in quotes, or as 'column n' counting from 1; with no
    // column it gives 'column 0'.
    const auto headingOf = [&](std::optional<size_t> c) {
        return c && *c < headings.size() && !headings[*c].value.trimmed().isEmpty()
            ? QStringLiteral("\"%1\"").arg(headings[*c].value.trimmed())
            : QStringLiteral("column %1").arg(c ? *c + 1 : 0);
    };

    // A booking date is preferred; a value-date column is used only when there is none.
    std::optional<size_t> date = first(Role::BookingDate);
    if (!date)
        date = first(Role::ValueDate);
    std::optional<size_t> debit = first(Role::Debit);
    std::optional<size_t> credit = first(Role::Credit);
    std::optional<size_t> amount = first(Role::Amount);
    // Two amount columns without telling headings: the one with negative amounts (or else the
    // first, as Italian and German exports order them) holds the expenses.
    if (!debit && !credit && amount) {
        std::vector<size_t> amounts;
        for (size_t c = 0; c < roles.size(); ++c)
            if (roles[c] == Role::Amount)
                amounts.push_back(c);
        // A split needs exactly two amount columns, with every movement filling exactly one of
        // them. E.g. rows of 12,00|blank and blank|30,00 qualify, and one row with both filled
        // does not.
        const bool split = amounts.size() == 2 && std::all_of(rows.begin(), rows.end(), [&](const auto& r) {
            const bool a = !r[amounts[0]].value.trimmed().isEmpty();
            const bool b = !r[amounts[1]].value.trimmed().isEmpty();
            return a != b;
        });
        if (split) {
            // The second column is taken for expenses only when it alone holds negatives, so two
            // columns of positive numbers make the first one the debit.
            const bool secondNegative
                = contents[amounts[1]].negatives > 0 && contents[amounts[0]].negatives == 0;
            debit = secondNegative ? amounts[1] : amounts[0];
            credit = secondNegative ? amounts[0] : amounts[1];
            // Clearing amount makes the code below treat the pair as debit and credit columns.
            amount.reset();
            s.notes << QStringLiteral("Two amount columns without telling headings: %1 taken for expenses")
                           .arg(headingOf(debit));
        }
    }
    if (!date)
        throw CsvSuggestionError("No column of the file holds dates only");
    if (!amount && !debit && !credit)
        throw CsvSuggestionError("No column of the file holds amounts only");

    std::optional<size_t> description = first(Role::Description);
    if (!description)
        description = first(Role::SecondDescription);
    // The fallback is the column with the most characters over all rows among those with no role
    // and no date or amount value. Ties keep the leftmost, and an all-blank remainder leaves no
    // description.
    if (!description) {
        // The longest texts that are neither dates nor amounts.
        qsizetype longest = 0;
        for (size_t c = 0; c < roles.size(); ++c) {
            if (roles[c] != Role::None || contents[c].dates > 0 || contents[c].amounts > 0)
                continue;
            if (contents[c].textLength > longest) {
                longest = contents[c].textLength;
                description = c;
            }
        }
    }
    const std::optional<size_t> type = first(Role::Type);

    // The amount column of the side, and the keys that keep the other side out.
    const bool bothSides
        = (debit && credit) || (amount && contents[*amount].negatives > 0 && contents[*amount].positives > 0);
    // An unspecified side becomes Income when the file holds both sides: debit and credit columns,
    // or one amount column with both negative and positive values. Otherwise it stays Unspecified,
    // and a single amount column then gets no sign key.
    const MovementSide side
        = m_side == MovementSide::Unspecified && bothSides ? MovementSide::Income : m_side;
    std::optional<size_t> mapped;
    std::optional<AmountSign> sign;
    bool skipBlank = false;
    // A single amount column is mapped as it is and filtered by its sign, even when one debit or
    // credit column was also found.
    if (amount && !(debit && credit)) {
        mapped = amount;
        const ColumnContents& c = contents[*amount];
        // Income keeps positive rows. For expenses, a column holding only positive values keeps
        // them, and any other keeps the negatives, which the import stores as absolute values.
        if (side == MovementSide::Income)
            sign = AmountSign::Positive;
        else if (side == MovementSide::Expenses)
            sign = c.positives > 0 && c.negatives == 0 ? AmountSign::Positive : AmountSign::Negative;
        // Unsigned amounts beside a Sign column cannot be told apart by AmountSign.
        if (const auto indicator = first(Role::Sign); indicator && c.negatives == 0)
            s.notes << QStringLiteral("The amounts carry no sign and %1 tells the side: rows of both sides "
                                      "are imported")
                           .arg(headingOf(indicator));
    } else {
        // With debit or credit columns, the side's own column is mapped, or the other when it is
        // missing; an unspecified side prefers credit like income. SkipBlankAmount then drops the
        // rows whose amount stands in the other column.
        mapped = side == MovementSide::Expenses ? (debit ? debit : credit) : (credit ? credit : debit);
        skipBlank = true;
        const ColumnContents& c = contents[*mapped];
        // A mapped column of only negative values keeps its negative rows, e.g. a debit column
        // written as -12,00; any other column keeps positives.
        sign = c.negatives > 0 && c.positives == 0 ? AmountSign::Negative : AmountSign::Positive;
    }
    if (m_side == MovementSide::Unspecified && bothSides)
        s.notes << QStringLiteral("The file holds income and expenses: this is the ENTRATE interface "
                                  "(suggest-interface --side uscite for the other)");
    else if (m_side != MovementSide::Unspecified)
        s.notes << QStringLiteral("Interface for %1").arg(sideName(side));

    // The mapping, column by column; the columns after the last mapped one are not read.
    QStringList items;
    QStringList found;
    // Pads the mapping with (ignore) up to the column and writes $field there, so the columns
    // after the last mapped one get no item.
    const auto place = [&](std::optional<size_t> c, const char* field) {
        if (!c)
            return;
        while (items.size() <= static_cast<qsizetype>(*c))
            items << QStringLiteral("(ignore)");
        items[static_cast<qsizetype>(*c)] = QStringLiteral("$") + QLatin1String(field);
        found << QStringLiteral("%1 from %2").arg(QLatin1String(field), headingOf(c));
    };
    // The call order decides only the order of the found note; mapping positions come from the
    // column indices.
    place(date, "Data");
    place(type, "Tipologia");
    place(description, "Commento");
    place(mapped, "Movimento");
    s.notes << found.join(QStringLiteral(", "));

    CsvInterface& f = s.layout;
    f.separator = separator;
    f.delimiter = delimiter;
    // Items are joined with the detected separator, which is what mappingItems() splits on. E.g. a
    // date in column 1 and the amount in column 4 give $Data,(ignore),(ignore),$Movimento.
    f.fieldMapping = items.join(separator);
    // The pattern is taken from the chosen date column's values over all movement rows.
    f.dateFormat = dateFormatOf(contents[*date].raw);
    if (sign)
        f.amountSign = *sign;
    f.skipBlankAmount = skipBlank;
    // Only the first movement line fixes the heading count; the lines before it are counted as the
    // import reads them.
    const std::optional<int> headerRows
        = headerRowsBefore(lines, movementLines.front(), delimiter, separator);
    if (!headerRows)
        throw CsvSuggestionError("The lines before the first movement cannot be skipped as headings");
    f.headerRows = *headerRows;

    // HeaderRows, Separator, FieldMapping and DateFormat are always written. Delimiter, AmountSign
    // and SkipBlankAmount appear only when they differ from what fromLines() would leave as
    // default.
    s.keyLines << QStringLiteral("HeaderRows=%1").arg(f.headerRows)
               << QStringLiteral("Separator=%1").arg(separator);
    if (delimiter)
        s.keyLines << QStringLiteral("Delimiter=%1").arg(*delimiter);
    s.keyLines << QStringLiteral("FieldMapping=") + f.fieldMapping
               << QStringLiteral("DateFormat=") + f.dateFormat;
    if (f.amountSign != AmountSign::Any)
        s.keyLines << (f.amountSign == AmountSign::Positive ? QStringLiteral("AmountSign=Positive")
                                                            : QStringLiteral("AmountSign=Negative"));
    if (f.skipBlankAmount)
        s.keyLines << QStringLiteral("SkipBlankAmount=TRUE");

    // The trial: the file imported with the suggestion, as the user will import it.
    RecordTable table(QStringLiteral("Prova"));
    TDC::DeclareMovementFields(table);
    table.Open();
    ImportCSV engine;
    // Import's result goes to s.imported; Skipped() and Errors() are then read from the same
    // engine.
    s.imported = engine.Import(table, f, csvPath, false);
    s.skipped = engine.Skipped();
    s.errors = engine.Errors();
    // The preview walks the table from its first record and stops after kPreviewRows rows or at
    // the end, showing the four mapped fields as display text.
    for (table.First(); !table.Eof() && s.preview.size() < kPreviewRows; table.Next()) {
        QStringList row;
        for (const char* field : { "Data", "Tipologia", "Commento", "Movimento" })
            row << table.FieldByName(QLatin1String(field)).DisplayText();
        s.preview << row;
    }
    s.notes << QStringLiteral("Tried on %1: %2 rows imported, %3 left to the other side, %4 in error")
                   .arg(QFileInfo(csvPath).fileName())
                   .arg(s.imported)
                   .arg(s.skipped)
                   .arg(s.errors.size());
    return s;
}

}
