/*
 * Tests the reading of interface files. A key's value is the first line naming the key, matched
 * case-insensitively with nothing trimmed. CsvInterface::fromLines turns those values into typed
 * fields, with fallbacks for missing or bad text. CsvInterface::load decodes a cp1252 file whose
 * lines may end in any kind of break. CsvInterface::forExport supplies defaults only when there is
 * no file at all. The field mapping is cut into items at the separator and parsed one item at a
 * time.
 */
#include "import/CsvInterface.h"

#include "base/Cp1252.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace contivo;

namespace {
// Builds the key lines from UTF-8 literals, so accented values such as "Sì" compare equal to
// QString::fromUtf8 of the same text.
QStringList lines(std::initializer_list<const char*> l)
{
    QStringList out;
    for (const char* s : l)
        out << QString::fromUtf8(s);
    return out;
}
}

TEST(CsvInterfaceKeys, FirstMatchCaseInsensitiveUntrimmed)
{
    struct Case {
        QStringList file;
        const char16_t* key;
        std::optional<QString> value;
    };
    // The value is everything after the first '=', so later '=' characters stay in it. The first
    // line naming the key wins even when its value is empty, and an empty value reads as no value
    // at all.
    const Case cases[] = {
        { lines({ "separator=;" }), u"Separator", QStringLiteral(";") },
        { lines({ "Separator=;", "Separator=," }), u"Separator", QStringLiteral(";") },
        { lines({ "Separator =;" }), u"Separator", std::nullopt }, // blank before '=' is another key
        { lines({ "Separator= ;" }), u"Separator", QStringLiteral(" ;") }, // blank after '=' is kept
        { lines({ "Separator=" }), u"Separator", std::nullopt },
        { lines({ "Separator=", "Separator=;" }), u"Separator", std::nullopt }, // first match wins even empty
        { lines({ "# comment", "no equals here", "Other=1", "DateFormat=d=M=y" }), u"DateFormat",
            QStringLiteral("d=M=y") },
        { lines({}), u"HeaderRows", std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(csvInterfaceValue(c.file, QStringView(c.key)), c.value);
    }
}

TEST(CsvInterfaceKeys, ValuesAndFallbacks)
{
    // With no keys at all, the separator falls back to a comma, there is no delimiter and no
    // header rows. An empty mapping still cuts into one empty item.
    const CsvInterface empty = CsvInterface::fromLines({});
    EXPECT_EQ(empty.headerRows, 0);
    EXPECT_EQ(empty.separator, QLatin1Char(','));
    EXPECT_FALSE(empty.delimiter.has_value());
    EXPECT_EQ(empty.fieldMapping, QString());
    EXPECT_EQ(empty.dateFormat, QString());
    EXPECT_EQ(empty.mappingItems(), QStringList { QString() }); // one empty item naming no field

    // Separator and Delimiter take only the first character of their value, so ";;" gives ';' and
    // "\"'" gives '"'. The trailing ';' of the mapping yields a final empty item.
    const CsvInterface f = CsvInterface::fromLines(
        lines({ "HeaderRows=2", "Separator=;;", "Delimiter=\"'", "FieldMapping=$Data;(IGNORE);$Movimento;",
            "DateFormat=yyyy-MM-dd", "TrueString=Sì", "FalseString=No", "IgnoreEmptyRows=true" }));
    EXPECT_EQ(f.headerRows, 2);
    EXPECT_EQ(f.separator, QLatin1Char(';'));
    EXPECT_EQ(f.delimiter, QChar(QLatin1Char('"')));
    EXPECT_EQ(f.mappingItems(), (QStringList { "$Data", "(IGNORE)", "$Movimento", "" }));
    EXPECT_EQ(f.dateFormat, "yyyy-MM-dd");
    EXPECT_EQ(f.trueString, QString::fromUtf8("Sì"));
    EXPECT_EQ(f.falseString, "No");
    EXPECT_TRUE(f.ignoreEmptyRows);

    // HeaderRows must be a whole integer, or it falls back to 0. "1x" gives 0 rather than its
    // leading 1.
    for (const char* bad : { "HeaderRows=abc", "HeaderRows=1x", "HeaderRows=", "HeaderRows=-" }) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(CsvInterface::fromLines(lines({ bad })).headerRows, 0);
    }
}

TEST(CsvInterfaceKeys, MappingItemsAreCutAtTheSeparatorAndLimited)
{
    // The mapping is cut at the '|' separator. Its last item of 300 'x' comes back cut to 255
    // characters.
    const CsvInterface f = CsvInterface::fromLines(QStringList {
        "Separator=|", "Delimiter=\"", "FieldMapping=$Data|Tipologia| $Commento|" + QString(300, 'x') });
    const QStringList items = f.mappingItems();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[2], "$Commento"); // blanks around an item are trimmed
    EXPECT_EQ(items[3].size(), 255);

    struct Case {
        QString item;
        bool ignore;
        QString field;
    };
    // parseMappingItem drops a leading '$' from the field name and takes "(IGNORE)" in any case as
    // an ignored item with no field name. It trims nothing itself, so " $Commento" stays a field
    // name as written; only mappingItems trims.
    const Case cases[] = {
        { "$Data", false, "Data" },
        { "Tipologia", false, "Tipologia" },
        { "(ignore)", true, "" },
        { "(Ignore)", true, "" },
        { " $Commento", false, " $Commento" },
        { "", false, "" },
    };
    for (const Case& c : cases) {
        const CsvMappingItem m = parseMappingItem(c.item);
        EXPECT_EQ(m.ignore, c.ignore) << c.item.toStdString();
        EXPECT_EQ(m.fieldName, c.field) << c.item.toStdString();
    }
}

TEST(CsvInterfaceFiles, LoadsCp1252FileAndExportFallsBackToDefaults)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Tipologie.hdr");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file mixes "\r\n", a lone '\r' and a lone '\n', and holds ì as a cp1252 byte. load must
    // therefore decode cp1252 and split at every kind of break.
    file.write(cp1252::encode(u"Separator=;\r\nTrueString=S\u00EC\r\nHeaderRows=1\rFieldMapping=$A;$B\n"));
    file.close();

    const CsvInterface f = CsvInterface::load(path);
    EXPECT_EQ(f.separator, QLatin1Char(';'));
    EXPECT_EQ(f.trueString, QString::fromUtf8("Sì"));
    EXPECT_EQ(f.headerRows, 1);
    EXPECT_EQ(f.mappingItems(), (QStringList { "$A", "$B" }));

    EXPECT_THROW(CsvInterface::load(dir.filePath("missing.hdr")), std::runtime_error);

    // forExport falls back to its defaults both for an empty path and for a path naming no file,
    // where load would throw.
    for (const QString& p : { QString(), dir.filePath("missing.hdr") }) {
        const CsvInterface d = CsvInterface::forExport(p);
        EXPECT_EQ(d.separator, QLatin1Char(','));
        EXPECT_EQ(d.delimiter, QChar(QLatin1Char('"')));
        EXPECT_EQ(d.dateFormat, "dd/MM/yyyy");
        EXPECT_EQ(d.headerRows, 0);
        EXPECT_TRUE(d.ignoreEmptyRows);
        EXPECT_EQ(d.trueString, "True");
        EXPECT_EQ(d.falseString, "False");
        EXPECT_EQ(d.fieldMapping, QString());
    }
    // A file without Delimiter writes bare values: the defaults apply only without a file.
    EXPECT_FALSE(CsvInterface::forExport(path).delimiter.has_value());
}

TEST(CsvInterfaceFiles, SplitsLinesAtEveryKindOfBreak)
{
    // A break at the very end adds no empty line, and empty text gives no lines. A lone "\n" still
    // gives one empty line.
    EXPECT_EQ(splitTextLines(u"a\r\nb\nc\rd"), (QStringList { "a", "b", "c", "d" }));
    EXPECT_EQ(splitTextLines(u"a\r\n\r\nb\r\n"), (QStringList { "a", "", "b" }));
    EXPECT_EQ(splitTextLines(u"\n"), (QStringList { "" }));
    EXPECT_EQ(splitTextLines(u""), QStringList());
}

TEST(CsvInterfaceKeys, AmountSignAndSkipBlankAmount)
{
    struct Case {
        QStringList file;
        AmountSign sign;
        bool skipBlank;
    };
    // AmountSign values match in any case, as "NEGATIVE" shows, but an unknown word or an
    // untrimmed value falls back to Any. SkipBlankAmount is set only by the text "true" in any
    // case, not by "1".
    const Case cases[] = {
        { lines({ "Separator=;" }), AmountSign::Any, false },
        { lines({ "AmountSign=Positive" }), AmountSign::Positive, false },
        { lines({ "amountsign=NEGATIVE", "AmountSign=Positive" }), AmountSign::Negative, false },
        { lines({ "AmountSign=Any" }), AmountSign::Any, false },
        { lines({ "AmountSign=positivo" }), AmountSign::Any, false }, // unknown value: default
        { lines({ "AmountSign= Positive" }), AmountSign::Any, false }, // values are not trimmed
        { lines({ "SkipBlankAmount=true" }), AmountSign::Any, true },
        { lines({ "SkipBlankAmount=1" }), AmountSign::Any, false },
        { lines({ "SkipBlankAmount=TRUE", "AmountSign=Negative" }), AmountSign::Negative, true },
    };
    for (const Case& c : cases) {
        const CsvInterface f = CsvInterface::fromLines(c.file);
        EXPECT_EQ(f.amountSign, c.sign) << c.file.join('|').toStdString();
        EXPECT_EQ(f.skipBlankAmount, c.skipBlank) << c.file.join('|').toStdString();
        // filtersAmounts is true exactly when a sign other than Any is asked for or blank amounts
        // are skipped.
        EXPECT_EQ(f.filtersAmounts(), c.sign != AmountSign::Any || c.skipBlank);
    }
}
