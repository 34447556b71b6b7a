/*
 * Reads the key=value interface files that describe a CSV layout. load() decodes the bytes,
 * splitTextLines() cuts them into lines, and fromLines() looks each known key up with
 * csvInterfaceValue(), keeping the struct's defaults where a key is missing or empty. forExport()
 * and exportDefaults() give the CSV export a layout when no file exists. mappingItems() and
 * parseMappingItem() turn the FieldMapping text into per-column instructions.
 */
#include "import/CsvInterface.h"

#include "base/AtomicFile.h"
#include "base/Cp1252.h"
#include "import/CsvText.h"

#include <QFileInfo>

namespace contivo {
namespace {

// A whole number as the interface files write it: optional blanks, an optional sign, digits.
std::optional<int> wholeNumber(const QString& text)
{
    qsizetype i = 0;
    // Only leading spaces are skipped, not tabs; the rest must be accepted by
    // csv::parseSignedDigits.
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    return csv::parseSignedDigits(QStringView(text).mid(i));
}

}

std::optional<QString> csvInterfaceValue(const QStringList& lines, QStringView key)
{
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // Case is ignored, but the key text is not trimmed, so "HeaderRows =2" does not match
        // HeaderRows.
        if (QStringView(line).left(eq).compare(key, Qt::CaseInsensitive) != 0)
            continue;
        const QString value = line.mid(eq + 1);
        // An empty value ends the search: a later line with the same key is not consulted.
        if (value.isEmpty())
            return std::nullopt;
        return value;
    }
    return std::nullopt;
}

QStringList splitTextLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        lines << text.mid(start, i - start).toString();
        // CR LF counts as one break, while a lone CR or LF each ends a line; e.g. "a\r\r\nb" gives
        // a, an empty line and b.
        if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start).toString();
    return lines;
}

CsvInterface CsvInterface::fromLines(const QStringList& lines)
{
    CsvInterface f;
    // A value that is not a whole number gives 0.
    if (const auto v = csvInterfaceValue(lines, u"HeaderRows"))
        f.headerRows = wholeNumber(*v).value_or(0);
    // Only the first character of Separator and Delimiter is used. csvInterfaceValue never returns
    // an empty value, so at(0) always has a character.
    if (const auto v = csvInterfaceValue(lines, u"Separator"))
        f.separator = v->at(0);
    if (const auto v = csvInterfaceValue(lines, u"Delimiter"))
        f.delimiter = v->at(0);
    f.fieldMapping = csvInterfaceValue(lines, u"FieldMapping").value_or(QString());
    f.dateFormat = csvInterfaceValue(lines, u"DateFormat").value_or(QString());
    // The boolean keys are true only for TRUE in any case; any other text, or a missing key, gives
    // false.
    f.ignoreEmptyRows = csvInterfaceValue(lines, u"IgnoreEmptyRows")
                            .value_or(QString())
                            .compare(u"TRUE", Qt::CaseInsensitive)
        == 0;
    if (const auto v = csvInterfaceValue(lines, u"TrueString"))
        f.trueString = *v;
    if (const auto v = csvInterfaceValue(lines, u"FalseString"))
        f.falseString = *v;
    // Any other value keeps the default, as for the keys above.
    if (const auto v = csvInterfaceValue(lines, u"AmountSign")) {
        if (v->compare(u"Positive", Qt::CaseInsensitive) == 0)
            f.amountSign = AmountSign::Positive;
        else if (v->compare(u"Negative", Qt::CaseInsensitive) == 0)
            f.amountSign = AmountSign::Negative;
    }
    f.skipBlankAmount = csvInterfaceValue(lines, u"SkipBlankAmount")
                            .value_or(QString())
                            .compare(u"TRUE", Qt::CaseInsensitive)
        == 0;
    return f;
}

CsvInterface CsvInterface::load(const QString& path)
{
    const QByteArray bytes = readWholeFile(path);
    // A file saved by an editor that starts it with a UTF-8 byte-order mark is UTF-8 text; the
    // mark is no part of the first key.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return fromLines(splitTextLines(QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3)));
    // Without a mark, the bytes are taken as code page 1252 whatever the file's real encoding.
    return fromLines(splitTextLines(cp1252::decode(bytes)));
}

CsvInterface CsvInterface::exportDefaults()
{
    CsvInterface f;
    f.dateFormat = QStringLiteral("dd/MM/yyyy");
    f.separator = QLatin1Char(',');
    f.ignoreEmptyRows = true;
    f.headerRows = 0;
    f.delimiter = QLatin1Char('"');
    f.trueString = QStringLiteral("True");
    f.falseString = QStringLiteral("False");
    return f;
}

CsvInterface CsvInterface::forExport(const QString& path)
{
    // A path naming a folder or a missing file falls back to the defaults instead of reaching
    // load(), which throws when it cannot open the file.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return exportDefaults();
    return load(path);
}

QStringList CsvInterface::mappingItems() const
{
    // Empty parts are kept so that each item stays in line with its column; e.g.
    // "$Data,,$Movimento" gives three items, the middle one empty.
    QStringList items = fieldMapping.split(separator, Qt::KeepEmptyParts);
    for (QString& item : items) {
        item = item.trimmed();
        item.truncate(255);
    }
    return items;
}

CsvMappingItem parseMappingItem(const QString& item)
{
    CsvMappingItem m;
    if (item.compare(u"(ignore)", Qt::CaseInsensitive) == 0) {
        m.ignore = true;
        return m;
    }
    // Only one leading '$' is removed. The name is not trimmed here; mappingItems() has already
    // done that.
    m.fieldName = item.startsWith(QLatin1Char('$')) ? item.mid(1) : item;
    return m;
}

}
