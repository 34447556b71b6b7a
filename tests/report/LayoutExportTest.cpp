/*
 * Checks that the HTML and RTF layout exports put every text, line and box of a prepared report
 * where the report places it. The report comes from either a hand-made two-page report or the
 * shipped situation template. Helpers parse the exported bytes back: an XML walk turns the HTML
 * into per-page blocks with parsed CSS, and a small control-word tokenizer turns the RTF into
 * positioned frames, counting page breaks and shapes. Text items are matched to blocks or frames
 * by index in page order, so the exports must keep the order that textsOf gives. The last test
 * opens the files in LibreOffice and Chromium, prints them to PDF and compares word positions from
 * pdftotext.
 */
#include "ReportFixture.h"

#include "ToolCheck.h"
#include "base/AtomicFile.h"
#include "report/ReportLayoutExport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include <cmath>

using namespace contivo;
using namespace contivo::report;
using namespace contivo::testing;

namespace {

// Fixed time handed to PrepareReport, so every run prepares the same report.
const QDateTime kNow(QDate(2024, 4, 2), QTime(9, 0));

// Builds a text item, filling both the raw text and its lines split on '\n', so "a\nb" becomes two
// lines; by default it is left-aligned, 9 pt and regular.
PreparedItem text(QRectF rect, const QString& s, Qt::Alignment align = Qt::AlignLeft, double size = 9,
    bool bold = false, bool italic = false)
{
    PreparedItem item;
    item.kind = PreparedItem::Kind::Text;
    item.rect = rect;
    item.text = s;
    item.lines = s.split(QLatin1Char('\n'));
    item.font.size = size;
    item.font.bold = bold;
    item.font.italic = italic;
    item.align = align;
    return item;
}

// The rect takes the two points as corners without normalising, so a line from (30,180) to
// (150,100) gets a height of -80 and keeps its direction.
PreparedItem line(QPointF a, QPointF b, QColor colour = Qt::black, double pen = 0.3)
{
    PreparedItem item;
    item.kind = PreparedItem::Kind::Line;
    item.rect = QRectF(a, b);
    item.color = colour;
    item.penWidth = pen;
    return item;
}

/// Two pages with texts in three alignments, two lines of text in one box, styles, a framed and
/// filled text, a level and a slanted line and a filled box; characters that need escaping.
PreparedReport handMade()
{
    PreparedReport r;
    // The ampersand and angle brackets must come out escaped in both HTML and RTF.
    r.title = QStringLiteral("Prova & <layout>");
    // A4 in millimetres, which the exports write as 210mm 297mm and as 11906 by 16838 twips.
    r.pageSize = QSizeF(210, 297);
    r.printable = QRectF(10, 10, 190, 277);
    PreparedPage one;
    one.items.push_back(
        text(QRectF(20, 15, 170, 12), QStringLiteral("Riepilogo annuale"), Qt::AlignHCenter, 16, true));
    one.items.push_back(line(QPointF(20, 30), QPointF(190, 30)));
    // Braces and the backslash are special in RTF and must be escaped to read back unchanged.
    one.items.push_back(text(QRectF(20, 40, 60, 6), QStringLiteral("Affitto {casa} \\ 100%")));
    one.items.push_back(text(QRectF(130, 40, 60, 6), QStringLiteral("-700,00 €."), Qt::AlignRight));
    // Two lines in one box, italic, with fill, frame and text colour all set; this item gives the
    // HTML "b" box and an RTF shape.
    PreparedItem framed = text(
        QRectF(20, 60, 80, 12), QStringLiteral("Prima riga\nSeconda riga"), Qt::AlignLeft, 10, false, true);
    framed.fill = QColor(255, 255, 200);
    framed.frame = QColor(0, 0, 160);
    framed.color = QColor(160, 0, 0);
    one.items.push_back(framed);
    PreparedPage two;
    // A filled rectangle with no text; the text placed on it below should take its fill as RTF
    // background.
    PreparedItem bar;
    bar.kind = PreparedItem::Kind::Rect;
    bar.rect = QRectF(30, 100, 40, 80);
    bar.fill = QColor(0, 128, 0);
    two.items.push_back(bar);
    // Runs from bottom-left up to top-right, which exercises the flipped RTF shape.
    two.items.push_back(line(QPointF(30, 180), QPointF(150, 100), QColor(200, 0, 0), 0.5));
    two.items.push_back(text(QRectF(32, 130, 36, 6), QStringLiteral("Sulla barra")));
    two.items.push_back(text(QRectF(120, 200, 70, 6), QStringLiteral("Pagina 2 di 2"), Qt::AlignRight));
    r.pages = { one, two };
    return r;
}

// Rebuilds the text the way both parsers return it, with lines joined by "\n".
QString joined(const PreparedItem& item)
{
    return item.lines.join(QLatin1Char('\n'));
}

// Turns a CSS declaration list such as "left: 20mm; top: 60mm" into {left: "20mm", top: "60mm"};
// when a property repeats, the later value wins.
std::map<QString, QString> styleOf(const QString& style)
{
    std::map<QString, QString> map;
    for (const QString& part : style.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype colon = part.indexOf(QLatin1Char(':'));
        map[part.left(colon).trimmed()] = part.mid(colon + 1).trimmed();
    }
    return map;
}

// Records a failure when the unit is not "mm" but still parses the value after dropping the last
// two characters, so "29.85mm" gives 29.85.
double millimetres(const QString& value)
{
    EXPECT_TRUE(value.endsWith(QStringLiteral("mm"))) << value.toStdString();
    return value.chopped(2).toDouble();
}

struct HtmlBlock {
    QString cssClass;
    std::map<QString, QString> style;
    // Needed because <br> elements are turned into "\n" while reading.
    QString text; ///< lines joined with "\n"
};

/// The pages of the layout HTML read with an XML reader: each page's blocks in order.
std::vector<std::vector<HtmlBlock>> readHtmlPages(const QByteArray& html)
{
    std::vector<std::vector<HtmlBlock>> pages;
    QXmlStreamReader xml(html);
    HtmlBlock* open = nullptr;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QString cls = xml.attributes().value(QStringLiteral("class")).toString();
            if (cls == QLatin1String("page")) {
                pages.emplace_back();
            } else if (xml.name() == QLatin1String("br") && open) {
                open->text += QLatin1Char('\n');
            } else if (!cls.isEmpty() && !pages.empty() && xml.name() != QLatin1String("line")) {
                pages.back().push_back(
                    { cls, styleOf(xml.attributes().value(QStringLiteral("style")).toString()), QString() });
                open = &pages.back().back();
            }
        } else if (xml.isCharacters() && open) {
            open->text += xml.text();
        } else if (xml.isEndElement() && xml.name() != QLatin1String("br")) {
            open = nullptr;
        }
    }
    // The export must parse as XML, so a stray unescaped & or < in a title or text fails here.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line " << xml.lineNumber();
    return pages;
}

/// The paragraphs of the layout RTF: frame position and size in twips, font size, styles and the
/// text (\line as "\n"), with the page each lies on (counting \page).
struct RtfFrame {
    // Paragraph properties from \pard up to \par; posx, posy and absw start at -1 so an
    // unpositioned paragraph can be told apart and dropped.
    int page = 0;
    // absh stays 0 unless written; the test expects it negative, which in RTF means an exact
    // height.
    int posx = -1, posy = -1, absw = -1, absh = 0;
    // RTF font size in half-points, so 9 pt reads as 18.
    int fs = 0;
    bool bold = false, italic = false;
    QString align;
    // Taken from the colour table through \cbpat; an invalid QColor means no background was
    // written.
    QColor background; ///< \\cbpat
    QString text;
};

struct RtfDocument {
    std::vector<RtfFrame> frames;
    int pageBreaks = 0;
    int paperw = 0, paperh = 0;
    // Counts \shp groups only; \shpleft and the like are separate control words and are not
    // counted.
    int shapes = 0;
};

// Reads the colour table first, then walks the text once. Braces track group depth. Destination
// groups are skipped until their closing brace. Each control word with its optional signed number
// updates the current frame or the document.
RtfDocument readRtf(const QByteArray& bytes)
{
    RtfDocument doc;
    RtfFrame current;
    int depth = 0;
    int skipDepth = -1; // inside a destination (\fonttbl, \colortbl, \info, \shp) from this depth
    const QString s = QString::fromLatin1(bytes);
    QList<QColor> colours;
    // The capture starts after the first ';', which skips the table's empty default entry, so
    // colours[0] is RTF colour 1.
    static const QRegularExpression tableRe(QStringLiteral("\\{\\\\colortbl;([^}]*)\\}"));
    static const QRegularExpression colourRe(QStringLiteral("\\\\red(\\d+)\\\\green(\\d+)\\\\blue(\\d+)"));
    for (const QString& entry : tableRe.match(s).captured(1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const auto m = colourRe.match(entry);
        colours << QColor(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    }
    // Plain characters count as text only at depth 1, so text inside a nested group is not
    // collected.
    for (qsizetype i = 0; i < s.size();) {
        const QChar c = s[i];
        if (c == QLatin1Char('{')) {
            ++depth;
            ++i;
            continue;
        }
        if (c == QLatin1Char('}')) {
            if (depth == skipDepth)
                skipDepth = -1;
            --depth;
            ++i;
            continue;
        }
        // Raw line breaks carry no meaning in RTF and are dropped.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            ++i;
            continue;
        }
        if (c != QLatin1Char('\\')) {
            if (skipDepth < 0 && depth == 1)
                current.text += c;
            ++i;
            continue;
        }
        const QChar next = i + 1 < s.size() ? s[i + 1] : QChar();
        if (!next.isLetter()) {
            if (skipDepth < 0)
                current.text += next;
            i += 2;
            continue;
        }
        // A word, an optional '-' and digits, then one delimiting space that is consumed:
        // "\absh-340 x" gives word absh and number -340, and the next read starts at 'x'.
        qsizetype j = i + 1;
        while (j < s.size() && s[j].isLetter())
            ++j;
        const QString word = s.mid(i + 1, j - i - 1);
        qsizetype k = j;
        if (k < s.size() && (s[k] == QLatin1Char('-') || s[k].isDigit()))
            ++k;
        while (k < s.size() && s[k].isDigit())
            ++k;
        const QString numberText = s.mid(j, k - j);
        const int number = numberText.toInt();
        if (k < s.size() && s[k] == QLatin1Char(' '))
            ++k;
        i = k;
        // The first destination word marks the depth to skip from; the '}' that closes that depth
        // ends the skip, so nested destinations stay skipped.
        if (word == QLatin1String("fonttbl") || word == QLatin1String("colortbl")
            || word == QLatin1String("info") || word == QLatin1String("shp")) {
            if (skipDepth < 0)
                skipDepth = depth;
            if (word == QLatin1String("shp"))
                ++doc.shapes;
            continue;
        }
        if (skipDepth >= 0)
            continue;
        // A new paragraph starts clean and records how many \page words came before it as its page
        // number.
        if (word == QLatin1String("pard")) {
            current = RtfFrame();
            current.page = doc.pageBreaks;
        } else if (word == QLatin1String("posx"))
            current.posx = number;
        else if (word == QLatin1String("posy"))
            current.posy = number;
        else if (word == QLatin1String("absw"))
            current.absw = number;
        else if (word == QLatin1String("absh"))
            current.absh = number;
        else if (word == QLatin1String("fs"))
            current.fs = number;
        else if (word == QLatin1String("cbpat"))
            current.background = colours.value(number - 1);
        else if (word == QLatin1String("b"))
            current.bold = numberText.isEmpty() || number != 0;
        else if (word == QLatin1String("i"))
            current.italic = numberText.isEmpty() || number != 0;
        else if (word == QLatin1String("ql") || word == QLatin1String("qr") || word == QLatin1String("qc"))
            current.align = word;
        else if (word == QLatin1String("line"))
            current.text += QLatin1Char('\n');
        else if (word == QLatin1String("u")) {
            current.text += QChar(ushort(short(number)));
            if (i < s.size() && s[i] == QLatin1Char('?'))
                ++i; // the stand-in for readers without Unicode
        } else if (word == QLatin1String("page"))
            ++doc.pageBreaks;
        else if (word == QLatin1String("paperw"))
            doc.paperw = number;
        else if (word == QLatin1String("paperh"))
            doc.paperh = number;
        else if (word == QLatin1String("par")) {
            if (current.posx >= 0)
                doc.frames.push_back(current);
            current.text.clear();
        }
    }
    // Unbalanced braces would leave the depth off zero.
    EXPECT_EQ(depth, 0) << "every group closed";
    return doc;
}

// 1440 twips per inch and 25.4 mm per inch: 11906 twips is about 210.0 mm.
double twipsToMm(int twips)
{
    return twips * 25.4 / 1440.0;
}

// The table is handed back to the caller because the request keeps only its raw pointer. With 120
// days of rows and a description that needs escaping, the report spans several pages.
PreparedReport situationReport(int days, std::unique_ptr<RecordTable>& table)
{
    table = situationTable(days, 10, 4.5, QStringLiteral("Movimento <a> & {b}"));
    const ReportTemplate t = LoadReportTemplate(shippedTemplate(QStringLiteral("ReportSituazione.xrt")));
    ReportRequest request;
    request.dataSets = { { QStringLiteral("ReportSituazione"), table.get() } };
    request.variables = { { QStringLiteral("Categoria"), QStringLiteral("Casa") },
        { QStringLiteral("Data"), QStringLiteral("31/12/2024") } };
    return PrepareReport(t, request, kNow);
}

// Texts in page order without empty items, the order in which the exports are matched against
// them.
std::vector<const PreparedItem*> textsOf(const PreparedPage& page)
{
    std::vector<const PreparedItem*> texts;
    for (const PreparedItem& item : page.items)
        if (item.kind == PreparedItem::Kind::Text && !item.lines.isEmpty())
            texts.push_back(&item);
    return texts;
}

}

// Every text comes back on its page, at its box's left edge (inside the padding), vertically
// centred in its box as the page drawing centres it, in its font, size, style and alignment;
// lines and boxes come back where they are drawn.
TEST(LayoutExport, HtmlReadsBackWithPositionsFontsAndPages)
{
    ItalianFormats italian;
    std::unique_ptr<RecordTable> table;
    // Both the hand-made report and the template report go through the same checks.
    const PreparedReport reports[] = { handMade(), situationReport(120, table) };
    for (const PreparedReport& report : reports) {
        ASSERT_GE(report.pages.size(), 2u);
        const QByteArray html = ReportLayoutHtml(report, PagesOf(report));
        // The CSS page size must match the report's A4 paper.
        EXPECT_TRUE(html.contains("size: 210mm 297mm"));
        const auto pages = readHtmlPages(html);
        ASSERT_EQ(pages.size(), report.pages.size());
        for (size_t p = 0; p < pages.size(); ++p) {
            std::vector<const HtmlBlock*> blocks;
            // Only text blocks (class "t") are matched one-to-one with the report's texts; lines
            // and boxes are checked separately.
            for (const HtmlBlock& b : pages[p])
                if (b.cssClass == QLatin1String("t"))
                    blocks.push_back(&b);
            const auto texts = textsOf(report.pages[p]);
            ASSERT_EQ(blocks.size(), texts.size()) << "page " << p + 1;
            for (size_t i = 0; i < texts.size(); ++i) {
                const PreparedItem& item = *texts[i];
                const HtmlBlock& b = *blocks[i];
                EXPECT_EQ(b.text, joined(item));
                auto st = b.style;
                EXPECT_NEAR(millimetres(st["left"]), item.rect.left() + kTextPadding, 0.006);
                EXPECT_NEAR(millimetres(st["width"]), item.rect.width() - 2 * kTextPadding, 0.011);
                // The block's height is the line height times the number of lines, and its centre
                // must lie on the item box's centre. For the framed 60 to 72 mm box, two lines of
                // height h give a top of 66 - h.
                const double centre = millimetres(st["top"]) + millimetres(st["height"]) / 2;
                EXPECT_NEAR(centre, item.rect.center().y(), 0.011) << b.text.toStdString();
                EXPECT_NEAR(millimetres(st["height"]),
                    TextMeasure::lineHeight(item.font) * double(item.lines.size()), 0.006);
                EXPECT_EQ(st["font-size"], QString::number(item.font.size) + QStringLiteral("pt"));
                // Weight and style are written only when set, so the key's presence must match the
                // flag.
                EXPECT_EQ(st.count("font-weight") == 1, item.font.bold);
                EXPECT_EQ(st.count("font-style") == 1, item.font.italic);
                EXPECT_EQ(st["color"], item.color.name());
                // Right alignment wins over centring; anything else counts as left.
                const QString align = (item.align & Qt::AlignRight) ? QStringLiteral("right")
                    : (item.align & Qt::AlignHCenter)               ? QStringLiteral("center")
                                                                    : QStringLiteral("left");
                EXPECT_EQ(st["text-align"], align);
                // The family comes first and quoted, with fallbacks allowed after it.
                EXPECT_TRUE(st["font-family"].startsWith(QLatin1Char('\'') + item.font.family));
            }
        }
    }

    // The hand-made pages: the level line is a 0.3 mm bar centred on y = 30 from x = 20 to 190;
    // the framed text has its box; the bar of page two is filled; the slanted line is drawn.
    const PreparedReport r = handMade();
    const auto pages = readHtmlPages(ReportLayoutHtml(r, PagesOf(r)));
    // Picks one class of block from a page, such as "l" for lines or "b" for boxes.
    auto blocksOf = [](const std::vector<HtmlBlock>& page, const char* cls) {
        std::vector<HtmlBlock> out;
        for (const HtmlBlock& b : page)
            if (b.cssClass == QLatin1String(cls))
                out.push_back(b);
        return out;
    };
    const auto lines1 = blocksOf(pages[0], "l");
    ASSERT_EQ(lines1.size(), 1u);
    auto st = lines1[0].style;
    // The 0.3 mm line at y = 30 is drawn as a top border on a block starting at 30 - 0.15 = 29.85,
    // with a width of 190 - 20 = 170.
    EXPECT_EQ(std::make_tuple(st["left"], st["top"], st["width"], st["height"], st["border-top"]),
        std::make_tuple(QStringLiteral("20mm"), QStringLiteral("29.85mm"), QStringLiteral("170mm"),
            QStringLiteral("0.3mm"), QStringLiteral("0.3mm solid #000000")));
    const auto boxes1 = blocksOf(pages[0], "b");
    ASSERT_EQ(boxes1.size(), 1u);
    st = boxes1[0].style;
    // #ffffc8 and #0000a0 are the framed item's fill (255,255,200) and frame (0,0,160).
    EXPECT_EQ(
        std::make_tuple(st["left"], st["top"], st["width"], st["height"], st["background"], st["border"]),
        std::make_tuple(QStringLiteral("20mm"), QStringLiteral("60mm"), QStringLiteral("80mm"),
            QStringLiteral("12mm"), QStringLiteral("#ffffc8"), QStringLiteral("0.2mm solid #0000a0")));
    const auto boxes2 = blocksOf(pages[1], "b");
    ASSERT_EQ(boxes2.size(), 1u);
    EXPECT_EQ(boxes2[0].style.at(QStringLiteral("background")), QStringLiteral("#008000"));
    const auto lines2 = blocksOf(pages[1], "l");
    ASSERT_EQ(lines2.size(), 1u);
    // The slanted line's block is its bounding box grown by the 0.5 mm pen on each side: 30 - 0.5
    // = 29.5, and 120 + 2 × 0.5 = 121.
    EXPECT_EQ(millimetres(lines2[0].style.at(QStringLiteral("left"))), 29.5);
    EXPECT_EQ(millimetres(lines2[0].style.at(QStringLiteral("width"))), 121);

    // A report without pages: a valid page without page blocks.
    PreparedReport empty;
    // No report pages means no page elements.
    EXPECT_TRUE(readHtmlPages(ReportLayoutHtml(empty, PagesOf(empty))).empty());
}

// The same read back from the RTF: frames placed from the page's corner in twips, the paper size,
// a page break between pages (none after the last), texts escaped and on their own page, and a
// drawing shape for each line, box and framed text.
TEST(LayoutExport, RtfReadsBackWithFramesFontsAndPageBreaks)
{
    ItalianFormats italian;
    std::unique_ptr<RecordTable> table;
    const PreparedReport reports[] = { handMade(), situationReport(120, table) };
    for (const PreparedReport& report : reports) {
        const QByteArray bytes = ReportLayoutRtf(report, PagesOf(report));
        // The header must start with the RTF signature and the ANSI character set.
        ASSERT_TRUE(bytes.startsWith("{\\rtf1\\ansi"));
        for (const char c : bytes)
            ASSERT_LT(static_cast<unsigned char>(c), 0x80u) << "7-bit RTF";
        const RtfDocument doc = readRtf(bytes);
        // A4 in twips: 210 mm and 297 mm times 1440 / 25.4.
        EXPECT_EQ(doc.paperw, 11906);
        EXPECT_EQ(doc.paperh, 16838);
        // Breaks go only between pages, so a two-page report has one.
        EXPECT_EQ(doc.pageBreaks, int(report.pages.size()) - 1);
        // Walks the frames in document order across all pages, alongside the report's texts.
        size_t f = 0;
        for (size_t p = 0; p < report.pages.size(); ++p) {
            for (const PreparedItem* item : textsOf(report.pages[p])) {
                ASSERT_LT(f, doc.frames.size());
                const RtfFrame& frame = doc.frames[f++];
                EXPECT_EQ(frame.page, int(p)) << frame.text.toStdString();
                EXPECT_EQ(frame.text, joined(*item));
                EXPECT_NEAR(twipsToMm(frame.posx), item->rect.left() + kTextPadding, 0.02);
                EXPECT_NEAR(twipsToMm(frame.absw), item->rect.width() - 2 * kTextPadding, 0.04);
                ASSERT_LT(frame.absh, 0) << "an exact height";
                EXPECT_NEAR(
                    twipsToMm(frame.posy) + twipsToMm(-frame.absh) / 2, item->rect.center().y(), 0.04);
                // Half-points: 9 pt is 18 and 16 pt is 32.
                EXPECT_EQ(frame.fs, int(std::lround(item->font.size * 2)));
                EXPECT_EQ(frame.bold, item->font.bold);
                EXPECT_EQ(frame.italic, item->font.italic);
                const QString align = (item->align & Qt::AlignRight) ? QStringLiteral("qr")
                    : (item->align & Qt::AlignHCenter)               ? QStringLiteral("qc")
                                                                     : QStringLiteral("ql");
                EXPECT_EQ(frame.align, align);
            }
        }
        EXPECT_EQ(f, doc.frames.size());
    }
    const PreparedReport r = handMade();
    const QByteArray rtf = ReportLayoutRtf(r, PagesOf(r));
    // Text frames take the colour beneath them (their own fill, or a box under them).
    std::map<QString, QColor> backgrounds;
    for (const RtfFrame& frame : readRtf(rtf).frames)
        backgrounds[frame.text] = frame.background;
    // Only the framed text (its own fill) and the text lying on the green bar have a background.
    const std::map<QString, QColor> wanted { { QStringLiteral("Riepilogo annuale"), QColor() },
        { QStringLiteral("Affitto {casa} \\ 100%"), QColor() }, { QStringLiteral("-700,00 €."), QColor() },
        { QStringLiteral("Prima riga\nSeconda riga"), QColor(255, 255, 200) },
        { QStringLiteral("Sulla barra"), QColor(0, 128, 0) }, { QStringLiteral("Pagina 2 di 2"), QColor() } };
    EXPECT_EQ(backgrounds, wanted);
    EXPECT_EQ(readRtf(rtf).shapes, 4) << "the line, the framed text's box, the bar and the slanted line";
    // The slanted line rises to the right: the shape is its box's other diagonal.
    EXPECT_TRUE(rtf.contains("\\shpleft1701\\shptop5669\\shpright8504\\shpbottom10205"));
    EXPECT_TRUE(rtf.contains("{\\sp{\\sn shapeType}{\\sv 20}}{\\sp{\\sn fFlipH}{\\sv 1}}"));
    EXPECT_TRUE(rtf.contains("{\\sp{\\sn lineColor}{\\sv 200}}"))
        << "red 200 as red + 256 green + 65536 blue";

    // A report without pages: a valid document without frames or page breaks.
    PreparedReport empty;
    // Even without pages the document still declares A4 paper.
    const RtfDocument none = readRtf(ReportLayoutRtf(empty, PagesOf(empty)));
    EXPECT_EQ(none.frames.size(), 0u);
    EXPECT_EQ(none.pageBreaks, 0);
    EXPECT_EQ(none.paperw, 11906);
}

namespace {

// &amp; is decoded last, so "&amp;lt;" becomes "&lt;" and not "<".
QString decodeEntities(QString s)
{
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

/// The words pdftotext finds on each page, with their left and top edges in millimetres.
struct Word {
    int page;
    double left;
    double top;
    QString text;
};

// pdftotext -bbox writes its HTML to standard output ("-"). Each "<page " line starts the next
// page, numbered from 1. Word corners are given in points and converted at 72 per inch to
// millimetres. The regular expression expects one word per line.
std::vector<Word> wordsOf(const QString& pdf, int* pageCount)
{
    const QString html = contivo::tests::toolOutput(
        QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), pdf, QStringLiteral("-") });
    std::vector<Word> words;
    int page = 0;
    static const QRegularExpression wordRe(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">([^<]*)</word>"));
    for (const QString& l : html.split(QLatin1Char('\n'))) {
        if (l.contains(QStringLiteral("<page ")))
            ++page;
        const auto m = wordRe.match(l);
        if (m.hasMatch())
            words.push_back({ page, m.captured(1).toDouble() * 25.4 / 72,
                m.captured(2).toDouble() * 25.4 / 72, decodeEntities(m.captured(3)) });
    }
    *pageCount = page;
    return words;
}

}

// Real readers open them as the pages they are: LibreOffice the RTF, a browser (Chromium printing
// to PDF) the HTML. As many pages as the report, and each left-aligned text's first word where the
// report puts it (within a millimetre and a half: the reader's own line metrics).
TEST(LayoutExport, RealReadersShowThePages)
{
    // The test needs all three tools on the path.
    CONTIVO_REQUIRE_TOOL(contivo::tests::toolOnPath(QStringLiteral("soffice")),
        "soffice (packages libreoffice-core libreoffice-writer libreoffice-draw)");
    CONTIVO_REQUIRE_TOOL(
        contivo::tests::toolOnPath(QStringLiteral("chromium")), "chromium (package chromium)");
    CONTIVO_REQUIRE_TOOL(
        contivo::tests::toolOnPath(QStringLiteral("pdftotext")), "pdftotext (package poppler-utils)");
    ItalianFormats italian;
    std::unique_ptr<RecordTable> table;
    const PreparedReport report = situationReport(120, table);
    ASSERT_GE(report.pages.size(), 2u);
    QTemporaryDir dir;
    // One profile directory serves both soffice and Chromium, so neither uses the user's own
    // settings.
    const QString profile = dir.filePath(QStringLiteral("profile"));
    struct Case {
        const char* format;
        const char* file;
    };
    // Each case exports the report, converts it to PDF next to the source and reads the words
    // back.
    for (const Case c :
        { Case { "rtf-layout", "situazione.rtf" }, Case { "html-layout", "situazione.html" } }) {
        SCOPED_TRACE(c.format);
        const QString source = dir.filePath(QString::fromLatin1(c.file));
        ExportReport(report, PagesOf(report), QString::fromLatin1(c.format), source);
        const QString pdf = source + QStringLiteral(".pdf");
        int rc = -1;
        QString log;
        if (source.endsWith(QStringLiteral(".rtf"))) {
            const QString outDir = dir.filePath(QStringLiteral("soffice"));
            log = contivo::tests::toolOutput(QStringLiteral("soffice"),
                { QStringLiteral("-env:UserInstallation=file://") + profile, QStringLiteral("--headless"),
                    QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), outDir,
                    source },
                &rc);
            // soffice names its output after the source file inside outDir; renaming puts both
            // cases at source + ".pdf". A failed conversion shows up in the existence check below.
            QFile::rename(outDir + QStringLiteral("/situazione.pdf"), pdf);
        } else {
            // Printing without header and footer keeps extra text off the pages.
            log = contivo::tests::toolOutput(QStringLiteral("chromium"),
                { QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                    QStringLiteral("--disable-gpu"), QStringLiteral("--no-pdf-header-footer"),
                    QStringLiteral("--user-data-dir=") + profile, QStringLiteral("--print-to-pdf=") + pdf,
                    QUrl::fromLocalFile(source).toString() },
                &rc);
        }
        ASSERT_EQ(rc, 0) << log.toStdString();
        ASSERT_TRUE(QFileInfo::exists(pdf)) << log.toStdString();
        int pageCount = 0;
        const std::vector<Word> words = wordsOf(pdf, &pageCount);
        EXPECT_EQ(pageCount, int(report.pages.size()));
        int checked = 0;
        for (size_t p = 0; p < report.pages.size(); ++p) {
            for (const PreparedItem* item : textsOf(report.pages[p])) {
                // Right-aligned and centred texts start where the reader's own text width puts
                // them, so only left-aligned texts are checked.
                if (item->align & (Qt::AlignRight | Qt::AlignHCenter))
                    continue;
                // First word of the first line, ignoring leading spaces; blank texts are skipped.
                const QString first
                    = item->lines.first().section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
                if (first.isEmpty())
                    continue;
                const double wantLeft = item->rect.left() + kTextPadding;
                const Word* best = nullptr;
                // The same word can appear many times on a page, so the nearest occurrence to the
                // expected top-left corner is taken.
                auto distance
                    = [&](const Word& w) { return std::hypot(w.left - wantLeft, w.top - item->rect.top()); };
                for (const Word& w : words)
                    if (w.page == int(p) + 1 && w.text == first && (!best || distance(w) < distance(*best)))
                        best = &w;
                ASSERT_NE(best, nullptr) << "\"" << first.toStdString() << "\" on page " << p + 1;
                EXPECT_NEAR(best->left, wantLeft, 1.5) << first.toStdString() << " on page " << p + 1;
                // The word's top may sit up to 1.5 mm above the box top but must stay above the
                // box bottom.
                EXPECT_GT(best->top, item->rect.top() - 1.5) << first.toStdString() << " on page " << p + 1;
                EXPECT_LT(best->top, item->rect.bottom()) << first.toStdString() << " on page " << p + 1;
                ++checked;
            }
        }
        // Ensures the loop really checked a substantial number of texts, not just a few.
        EXPECT_GT(checked, 20);
    }
}
