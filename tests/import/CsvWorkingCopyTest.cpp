#include "import/CsvWorkingCopy.h"
#include "import/ImportCSV.h"
#include "import/ImportTestSupport.h"

#include <QFile>

#include <random>
#include <thread>

#include <sys/stat.h>

using namespace contivo;
using contivo::testing::CsvFixture;

namespace {

// True when the text ends inside a field enclosed in d (two d in a row inside a field stand for one).
bool endsInsideField(const QString& text, QChar d)
{
    bool open = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != d)
            continue;
        if (!open)
            open = true;
        else if (i + 1 < text.size() && text[i + 1] == d)
            ++i;
        else
            open = false;
    }
    return open;
}

// The copy built the straightforward way, from the whole decoded text at once: the piecewise
// copy must give exactly these bytes whatever its piece size. A line that ends inside an enclosed
// field takes in the following lines up to the one that closes it (at most the limit), its breaks
// written as the two noncharacters and followed by one empty line per line taken in.
QByteArray wholeTextCopy(const QByteArray& source, const CsvInterface& layout)
{
    const QString text = csv::decodeCsvBytes(source);
    QStringList lines;
    QStringList breaks; // the break after each line
    for (qsizetype i = 0, start = 0; i <= text.size(); ++i) {
        if (i == text.size()) {
            if (start < i)
                lines << text.mid(start), breaks << QString();
            break;
        }
        if (text[i] != QLatin1Char('\r') && text[i] != QLatin1Char('\n'))
            continue;
        const qsizetype length
            = text[i] == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n') ? 2 : 1;
        lines << text.mid(start, i - start);
        breaks << text.mid(i, length);
        i += length - 1;
        start = i + 1;
    }
    QString out;
    for (qsizetype index = 0; index < lines.size(); ++index) {
        if (layout.delimiter && index >= layout.headerRows) {
            QString row = lines[index];
            int extra = 0;
            if (endsInsideField(row, *layout.delimiter)) {
                QString span = row;
                for (int k = 1; k <= csv::kMaxExtraValueLines && index + k < lines.size(); ++k) {
                    span += breaks[index + k - 1] + lines[index + k];
                    if (!endsInsideField(span, *layout.delimiter)) {
                        row = span;
                        extra = k;
                        break;
                    }
                }
            }
            QString normalised;
            csv::normaliseLine(row, *layout.delimiter, layout.separator, normalised);
            normalised.replace(QLatin1Char('\r'), QChar(csv::kCopiedCr))
                .replace(QLatin1Char('\n'), QChar(csv::kCopiedLf));
            out += normalised + QString(extra, QLatin1Char('\n'));
            index += extra;
        } else {
            out.append(lines[index]);
        }
        out.append(QLatin1Char('\n'));
    }
    return out.toUtf8();
}

QStringList linesOf(const QString& text)
{
    QStringList lines;
    csv::forEachLine(text, [&](QStringView line) {
        lines << line.toString();
        return true;
    });
    return lines;
}

const CsvInterface kEnclosed = CsvInterface::fromLines({ "HeaderRows=1", "Separator=;", "Delimiter=\"" });
const CsvInterface kBare = CsvInterface::fromLines({ "HeaderRows=1", "Separator=;" });
// Marks outside ASCII take the route through UTF-16 rather than the one on bytes.
const CsvInterface kGuillemets = CsvInterface::fromLines(
    { "HeaderRows=0", QString::fromUtf8("Separator=\u00A7"), QString::fromUtf8("Delimiter=\u00AB") });

}

class CsvWorkingCopyPieces : public CsvFixture {
protected:
    QByteArray copiedBytes(const CsvWorkingCopy& copy)
    {
        QFile f(copy.fileName());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    static QStringList readBack(CsvWorkingCopy& copy)
    {
        QStringList lines;
        copy.forEachLine([&](QStringView line) {
            lines << line.toString();
            return true;
        });
        return lines;
    }
    // Checks the copy of source at the given piece size against the whole-text copy, both as the
    // file's bytes and as the lines read back.
    void expectSameAsWholeText(const QByteArray& source, const CsvInterface& layout, qsizetype pieceBytes)
    {
        const QString csv = writeBytes(QStringLiteral("s.csv"), source);
        const QByteArray expected = wholeTextCopy(source, layout);
        CsvWorkingCopy copy(csv, layout, pieceBytes);
        EXPECT_EQ(copiedBytes(copy), expected)
            << "source " << source.toHex().constData() << ", piece " << pieceBytes;
        EXPECT_EQ(readBack(copy), linesOf(QString::fromUtf8(expected)))
            << "source " << source.toHex().constData() << ", piece " << pieceBytes;
    }
};

TEST_F(CsvWorkingCopyPieces, CharactersAndLineBreaksAcrossPieceBoundaries)
{
    // Two-, three- and four-byte UTF-8 characters and a CR LF fall on every possible piece
    // boundary as the piece size runs from one byte up; the result never changes.
    const QByteArray utf8 = "\"Data\"\r\n \"\xC3\xA8\" ; \"\xE2\x82\xAC\xF0\x9F\x98\x80\"\r\n\"a\"\"b\"\r\n";
    const QByteArray cp1252 = "Data\r\nabcdefgh\xE8;\x80xyz\rlast";
    for (qsizetype piece = 1; piece <= 40; ++piece) {
        const QString csv = writeBytes(QStringLiteral("u.csv"), utf8);
        CsvWorkingCopy copy(csv, kEnclosed, piece);
        EXPECT_EQ(copiedBytes(copy),
            QByteArray("\"Data\"\n\"\xC3\xA8\";\"\xE2\x82\xAC\xF0\x9F\x98\x80\"\n\"a\"b\"\n"))
            << piece;
        EXPECT_EQ(readBack(copy), (QStringList { "\"Data\"", QString::fromUtf8("\"è\";\"€😀\""), "\"a\"b\"" }))
            << piece;

        const QString plain = writeBytes(QStringLiteral("c.csv"), cp1252);
        CsvWorkingCopy bare(plain, kBare, piece);
        EXPECT_EQ(copiedBytes(bare), QByteArray("Data\nabcdefgh\xC3\xA8;\xE2\x82\xACxyz\nlast\n")) << piece;
        EXPECT_EQ(readBack(bare), (QStringList { "Data", QString::fromUtf8("abcdefghè;€xyz"), "last" }))
            << piece;
    }
}

TEST_F(CsvWorkingCopyPieces, LinesLongerThanAPieceAndEarlyStop)
{
    const QByteArray longLine = QByteArray(5000, 'x') + "\xE8";
    const QString csv = writeBytes(QStringLiteral("l.csv"), "h\r\n" + longLine + "\r\n\r\n" + longLine);
    CsvWorkingCopy copy(csv, kBare, 64);
    const QString decoded = QString(5000, QLatin1Char('x')) + QChar(0xE8);
    EXPECT_EQ(readBack(copy), (QStringList { "h", decoded, "", decoded }));

    int calls = 0;
    copy.forEachLine([&](QStringView) { return ++calls < 2; });
    EXPECT_EQ(calls, 2);
}

TEST_F(CsvWorkingCopyPieces, EdgeFilesMatchTheWholeTextCopy)
{
    const QByteArray sources[] = {
        "",
        "\xEF\xBB\xBF",
        "\xEF\xBB\xBF\xEF\xBB\xBFh\n\xEF\xBB\xBF\"a\"\n",
        "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBFh\r\n\xEF\xBB\xBF\xEF\xBB\xBFx\n",
        "\"\xF0\x9F\x98\x80\n\"a\xF0\x9F\x98\x80\n\"\xC3\xA8\xF0\x9F\x98\x80", // unclosed: a pair is cut
        "\xEF\xBB\xBF"
        "a\xE2\x82\nb\xC3\r\n\xFF;\"x\"\n\"\xF0\x9F\x98", // marked but invalid UTF-8
        "\r\n\r\n\r",
        "\"open;\"x\r\"\"\"\"\n\"a\"\";\"b\"",
    };
    for (const QByteArray& source : sources)
        for (const qsizetype piece : { 1, 2, 3, 5, 8, 1 << 20 })
            for (const CsvInterface* layout : { &kEnclosed, &kBare, &kGuillemets })
                expectSameAsWholeText(source, *layout, piece);
}

TEST_F(CsvWorkingCopyPieces, RandomFilesMatchTheWholeTextCopy)
{
    // Fragments that stress decoding and line splitting: valid and broken UTF-8, cp1252-only bytes,
    // byte-order marks inside the text, every kind of line break, delimiters and separators.
    const QByteArray valid[] = { "ab", "abcdefghij", ";", "\"", "\"\"", " ", "\r", "\n", "\r\n", "\xC3\xA8",
        "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBB\xBF", "\xC2\xAB", "\xC2\xA7" };
    const QByteArray broken[]
        = { "\xE2\x82", "\xFF", "\x80", "\x9D", "\xC3", "\xED\xA0\x80", "\xAB", "\xA7" };
    const CsvInterface* const layouts[] = { &kEnclosed, &kBare, &kGuillemets };
    std::mt19937 random(20261211);
    for (int n = 0; n < 300; ++n) {
        QByteArray source = random() % 3 == 0 ? "\xEF\xBB\xBF" : "";
        const bool withBroken = random() % 2 == 0;
        const int fragments = static_cast<int>(random() % 40);
        for (int i = 0; i < fragments; ++i) {
            if (withBroken && random() % 4 == 0)
                source += broken[random() % std::size(broken)];
            else
                source += valid[random() % std::size(valid)];
        }
        const qsizetype piece = static_cast<qsizetype>(1 + random() % 9);
        expectSameAsWholeText(source, *layouts[random() % std::size(layouts)], piece);
    }
}

TEST_F(CsvWorkingCopyPieces, WhatDecidesALineLiesFarBeyondTheWindow)
{
    // The source is read a window at a time: a byte that settles the encoding, the line closing an
    // enclosed value and the LF of a CR LF can all stand well past the window holding the line
    // they decide, and the copy must still be the whole-text one.
    QByteArray filler;
    for (int i = 0; i < 300; ++i)
        filler += "\"riga\";\"" + QByteArray::number(i) + "\"\r\n";
    const QByteArray sources[] = {
        "h\n\"caff\xC3\xA8\"\n" + filler + "\"\xFF\"\n", // valid UTF-8 first, a cp1252 byte far on
        "h\n\"caff\xC3\xA8\"\n" + filler + "\"\xE2\x82\xAC\"\n", // UTF-8 to the end
        "h\n\"caff\xC3\xA8\"\n" + filler + "\"\xE2\x82", // a sequence cut short by the end
        "h\n\"aperto\r\n" + QByteArray(3000, 'y') + "\r\nchiuso\";\"b\"\r\n" + filler, // a value over lines
        "h\r" + QByteArray(5000, 'z') + "\r\n\"\xE8\"", // a long line after a lone CR, then cp1252
    };
    for (const QByteArray& source : sources)
        for (const qsizetype piece : { 1, 7, 64, 1000 })
            for (const CsvInterface* layout : { &kEnclosed, &kBare })
                expectSameAsWholeText(source, *layout, piece);
}

TEST_F(CsvWorkingCopyPieces, SourcesThatCannotSeekGiveTheSameCopy)
{
    // A pipe reports no size and cannot be read twice: it is read whole and windowed from memory,
    // with the encoding settled far from the start and a value over lines, as a plain file is.
    QByteArray filler;
    for (int i = 0; i < 200; ++i)
        filler += "\"riga\";\"" + QByteArray::number(i) + "\"\r\n";
    const QByteArray sources[] = {
        "h\n\"caff\xC3\xA8\"\n" + filler + "\"\xFF\"\n",
        "h\n\"a\r\nb\";\"c\"\r\n" + filler,
        QByteArray(),
    };
    int n = 0;
    for (const QByteArray& source : sources) {
        const QString fifo = writeBytes(QStringLiteral("unused%1").arg(n), {}) + QStringLiteral(".fifo");
        ++n;
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        std::thread writer([&] {
            QFile out(fifo);
            if (out.open(QIODevice::WriteOnly))
                out.write(source);
        });
        for (const CsvInterface* layout : { &kEnclosed, &kBare }) {
            if (layout == &kBare) {
                writer.join();
                writer = std::thread([&] {
                    QFile out(fifo);
                    if (out.open(QIODevice::WriteOnly))
                        out.write(source);
                });
            }
            CsvWorkingCopy copy(fifo, *layout, 16);
            EXPECT_EQ(copiedBytes(copy), wholeTextCopy(source, *layout))
                << source.left(40).toHex().constData();
        }
        writer.join();
    }
}

TEST_F(CsvWorkingCopyPieces, LargeFileWhoseFirstNonAsciiLineComesLate)
{
    // Megabytes of ASCII before the first non-ASCII line: the copy has already let go of the
    // pages it read when that line settles the encoding (UTF-8 here, cp1252 in the second file).
    QByteArray ascii;
    QByteArray expected;
    for (int i = 0; ascii.size() < 9 * 1024 * 1024; ++i) {
        const QByteArray line = "riga " + QByteArray::number(i) + ";\"valore\";" + QByteArray(40, 'x');
        ascii += line + "\r\n";
        expected += line + "\n";
    }
    const QString utf8 = writeBytes(QStringLiteral("big8.csv"), ascii + "caff\xC3\xA8\r\nfine");
    CsvWorkingCopy fromUtf8(utf8, kBare);
    EXPECT_TRUE(copiedBytes(fromUtf8) == expected + "caff\xC3\xA8\nfine\n");

    const QString cp1252 = writeBytes(QStringLiteral("big1252.csv"), ascii + "caff\xE8\r\nfine");
    CsvWorkingCopy fromCp1252(cp1252, kBare);
    EXPECT_TRUE(copiedBytes(fromCp1252) == expected + "caff\xC3\xA8\nfine\n");
}

TEST_F(CsvWorkingCopyPieces, ImportCountsLinesAcrossPieces)
{
    // More than a piece of lines, every seventh with a bad date: each error names its own line,
    // also past the first piece of the source and of the copy.
    const QString hdr = writeLines(
        "n.hdr", { "HeaderRows=1", "Separator=;", "FieldMapping=$Data;$Commento", "DateFormat=dd/MM/yyyy" });
    QStringList lines { "Data;Commento" };
    QStringList expectedErrors;
    const QString filler(997, QLatin1Char('z'));
    int good = 0;
    for (int i = 1; i <= 1200; ++i) {
        if (i % 7 == 3) {
            lines << QStringLiteral("2024-01-02;%1").arg(filler);
            expectedErrors << QStringLiteral("Error in record %1: '2024-01-02' is not a valid date").arg(i);
        } else {
            lines << QStringLiteral("%1/01/2024;%2 %3").arg(i % 28 + 1).arg(i).arg(filler);
            ++good;
        }
    }
    const QString csv = writeLines("n.csv", lines);
    ASSERT_GT(QFileInfo(csv).size(), CsvWorkingCopy::kPieceBytes);
    RecordTable table(QStringLiteral("TabellaImport"));
    declareMovements(table);
    ImportCSV engine;
    EXPECT_EQ(engine.Import(table, hdr, csv, false), good);
    EXPECT_EQ(engine.Errors(), expectedErrors);
    EXPECT_EQ(table.RecordCount(), good);
    EXPECT_TRUE(tmpEntries().isEmpty());
}

TEST_F(CsvWorkingCopyPieces, ValueOverLinesIsOneRowWhateverThePieces)
{
    // A value over three lines (CR LF, then LF) in the middle of the file: one row of the copy
    // with its breaks as the two noncharacters, then two empty lines so later lines keep their
    // numbers. Both routes, every piece size.
    const QString cr = QString(QChar(csv::kCopiedCr));
    const QString lf = QString(QChar(csv::kCopiedLf));
    struct Case {
        const CsvInterface* layout;
        QByteArray source;
        QString expected;
        qsizetype joinedLine;
        qsizetype lineCount;
    };
    const Case cases[] = {
        { &kEnclosed, "h\r\n\"a\";\"uno\r\ndue\n\"\"tre\"\"\";\"x\"\r\n\"b\";\"c\"\r\n",
            "h\n\"a\";\"uno" + cr + lf + "due" + lf + "\"tre\"\";\"x\"\n\n\n\"b\";\"c\"\n", 1, 5 },
        { &kGuillemets,
            QByteArray("\xC2\xAB"
                       "a\xC2\xAB\xC2\xA7\xC2\xAB"
                       "uno\r\ndue\ntre\xC2\xAB\xC2\xA7\xC2\xAB"
                       "x\xC2\xAB\r\n\xC2\xAB"
                       "b\xC2\xAB\r\n"),
            QString::fromUtf8("«a«§«uno") + cr + lf + "due" + lf + QString::fromUtf8("tre«§«x«\n\n\n«b«\n"),
            0, 4 },
    };
    for (const Case& c : cases) {
        for (qsizetype piece = 1; piece <= 40; ++piece) {
            const QString csv = writeBytes(QStringLiteral("v.csv"), c.source);
            CsvWorkingCopy copy(csv, *c.layout, piece);
            EXPECT_EQ(QString::fromUtf8(copiedBytes(copy)), c.expected) << piece;
            EXPECT_EQ(copy.joinedLines(), (std::vector<qsizetype> { c.joinedLine })) << piece;
            EXPECT_EQ(readBack(copy).size(), c.lineCount) << piece;
        }
    }
}

TEST_F(CsvWorkingCopyPieces, StrayDelimiterDoesNotSwallowTheFile)
{
    // A delimiter that no later line within the limit closes: its line is read alone, as a line
    // whose value runs to its end less its last character, and the lines after it are rows.
    QByteArray source = "\"stray;ab\r\n";
    QByteArray expected = "\"stray;a\"\n";
    for (int i = 0; i <= csv::kMaxExtraValueLines; ++i) {
        source += "\"r" + QByteArray::number(i) + "\"\r\n";
        expected += "\"r" + QByteArray::number(i) + "\"\n";
    }
    source += "\"\r\n";
    expected += "\"\"\n";
    const CsvInterface layout = CsvInterface::fromLines({ "Separator=;", "Delimiter=\"" });
    CsvWorkingCopy copy(writeBytes(QStringLiteral("s.csv"), source), layout);
    EXPECT_TRUE(copiedBytes(copy) == expected);
    EXPECT_TRUE(copy.joinedLines().empty());
}
