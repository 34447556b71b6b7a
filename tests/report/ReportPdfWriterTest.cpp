// The standard PDF written by the program itself: read back by poppler (pdftotext, pdffonts,
// pdftoppm) and Ghostscript, whose TrueType readers are independent of ours and of each other.

#include "ReportFixture.h"

#include "ToolCheck.h"
#include "report/DirectShaper.h"
#include "report/PdfFont.h"
#include "report/ReportOutput.h"
#include "report/ReportPdfWriter.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainterPath>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextLayout>

using namespace contivo;
using namespace contivo::report;
using namespace contivo::tests;

namespace {

constexpr double kPtPerMm = 72.0 / 25.4;

PreparedItem text(const QRectF& rect, const QStringList& lines, Qt::Alignment align, TextFont font = {},
    QColor color = Qt::black)
{
    PreparedItem item;
    item.kind = PreparedItem::Kind::Text;
    item.rect = rect;
    item.lines = lines;
    item.text = lines.join(QLatin1Char(' '));
    item.align = align;
    item.font = font;
    item.color = color;
    return item;
}

TextFont font(double size, bool bold = false, bool italic = false,
    const QString& family = QStringLiteral("DejaVu Sans"))
{
    TextFont f;
    f.family = family;
    f.size = size;
    f.bold = bold;
    f.italic = italic;
    return f;
}

/// A page with what reports hold: texts left, right and centred in several sizes and faces,
/// accented letters and the euro sign, letters a font may join (fi, ffl), a wrapped text, boxes
/// filled and framed (one half transparent), lines.
PreparedReport samplePage()
{
    PreparedReport report;
    report.title = QStringLiteral("Prova è €");
    PreparedPage page;
    PreparedItem box;
    box.kind = PreparedItem::Kind::Rect;
    box.rect = QRectF(15, 100, 80, 20);
    box.fill = QColor(200, 230, 255);
    box.frame = QColor(0, 0, 128);
    box.penWidth = 0.5;
    page.items.push_back(box);
    PreparedItem veil = box;
    veil.rect = QRectF(110, 100, 60, 20);
    veil.fill = QColor(255, 0, 0, 128);
    veil.frame = QColor();
    page.items.push_back(veil);
    PreparedItem line;
    line.kind = PreparedItem::Kind::Line;
    line.rect = QRectF(QPointF(15, 130), QPointF(195, 130));
    line.penWidth = 0.4;
    line.color = QColor(90, 90, 90);
    page.items.push_back(line);

    page.items.push_back(text(
        QRectF(15, 20, 180, 12), { QStringLiteral("Riepilogo mensile") }, Qt::AlignHCenter, font(18, true)));
    page.items.push_back(
        text(QRectF(15, 40, 85, 6), { QStringLiteral("Affitto di marzo àèìòù") }, Qt::AlignLeft, font(9)));
    page.items.push_back(text(QRectF(110, 40, 85, 6), { QStringLiteral("-1.234,56 €") }, Qt::AlignRight,
        font(9), QColor(190, 0, 0)));
    page.items.push_back(text(QRectF(15, 50, 85, 6), { QStringLiteral("Ufficio affittuari") }, Qt::AlignLeft,
        font(11, false, true)));
    page.items.push_back(text(
        QRectF(110, 50, 85, 6), { QStringLiteral("Totale AVVENTO") }, Qt::AlignRight, font(10, true, true)));
    page.items.push_back(text(QRectF(15, 60, 85, 12),
        { QStringLiteral("prima riga"), QStringLiteral("seconda riga") }, Qt::AlignLeft, font(9)));
    // A family with one face: bold and italic are made from it, as the screen makes them.
    page.items.push_back(text(QRectF(110, 60, 85, 6), { QStringLiteral("Grassetto finto") }, Qt::AlignLeft,
        font(10, true, false, QStringLiteral("DejaVu Math TeX Gyre"))));
    page.items.push_back(text(QRectF(110, 70, 85, 6), { QStringLiteral("Corsivo finto") }, Qt::AlignLeft,
        font(10, false, true, QStringLiteral("DejaVu Math TeX Gyre"))));
    PreparedItem filled
        = text(QRectF(20, 105, 70, 8), { QStringLiteral("Nel riquadro") }, Qt::AlignHCenter, font(9));
    page.items.push_back(filled);
    report.pages.push_back(page);
    return report;
}

struct Word {
    QString text;
    QRectF box; ///< points, from the page's top
};

QList<Word> wordsOf(const QString& bboxHtml)
{
    QList<Word> words;
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    for (auto it = word.globalMatch(bboxHtml); it.hasNext();) {
        const auto m = it.next();
        words.push_back({ m.captured(5).replace(QStringLiteral("&amp;"), QStringLiteral("&")),
            QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())) });
    }
    return words;
}

QImage grey(const QImage& image)
{
    return image.convertToFormat(QImage::Format_Grayscale8);
}

struct Ink {
    QRect box;
    int pixels = 0;
};

Ink inkIn(const QImage& image, const QRect& area)
{
    Ink ink;
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
            if (row[x] < 128) {
                ++ink.pixels;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    }
    if (right >= 0)
        ink.box = QRect(QPoint(left, top), QPoint(right, bottom));
    return ink;
}

class StandardPdf : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_report = samplePage();
        m_pdf = m_dir.filePath(QStringLiteral("prova.pdf"));
        ExportReport(m_report, PagesOf(m_report), QStringLiteral("pdf"), m_pdf);
    }
    QTemporaryDir m_dir;
    PreparedReport m_report;
    QString m_pdf;
};

}

// Every line of text is found where the page renderer puts it: its first glyph at the line's
// start, its last glyph ending where the measured width ends it, the baseline inside the words'
// boxes; the texts read back as written, accents, euro sign and joined letters included.
TEST_F(StandardPdf, ReadersFindEachLineWhereThePageHasIt)
{
    CONTIVO_REQUIRE_TOOL(toolOnPath(QStringLiteral("pdftotext")), "pdftotext (package poppler-utils)");
    const QList<Word> words = wordsOf(
        toolOutput(QStringLiteral("pdftotext"), { QStringLiteral("-bbox"), m_pdf, QStringLiteral("-") }));
    ASSERT_FALSE(words.isEmpty());
    int linesChecked = 0;
    for (const PreparedItem& item : m_report.pages[0].items) {
        if (item.kind != PreparedItem::Kind::Text)
            continue;
        ForEachTextLine(item, [&](const QString& line, const QPointF& baseline) {
            const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const double y = baseline.y() * kPtPerMm;
            // The words of this line, in order: the first whose text and baseline match.
            qsizetype first = -1;
            for (qsizetype i = 0; i + parts.size() <= words.size() && first < 0; ++i) {
                bool all = true;
                for (qsizetype k = 0; k < parts.size() && all; ++k)
                    all = words[i + k].text == parts[k] && words[i + k].box.top() < y
                        && words[i + k].box.bottom() > y;
                if (all)
                    first = i;
            }
            ASSERT_GE(first, 0) << "not found: " << line.toStdString() << " in " << [&] {
                QStringList all;
                for (const Word& w : words)
                    all << w.text;
                return all.join(QLatin1Char('|')).toStdString();
            }();
            const double start = baseline.x() * kPtPerMm;
            const double end = (baseline.x() + TextMeasure::width(item.font, line)) * kPtPerMm;
            EXPECT_NEAR(words[first].box.left(), start, 0.3) << line.toStdString();
            EXPECT_NEAR(words[first + parts.size() - 1].box.right(), end, 0.3) << line.toStdString();
            ++linesChecked;
        });
    }
    EXPECT_EQ(linesChecked, 10);
}

// The page drawn by two PDF readers looks as the page renderer draws it: every text's ink in the
// same place (within 0.6 mm: the screen rounds the advances of its glyphs) and about as heavy (bold and
// italic faces, made-up ones included); the filled boxes in their colours, the half transparent one mixed
// with white.
TEST_F(StandardPdf, TwoReadersDrawItAsThePageRendererDoes)
{
    CONTIVO_REQUIRE_TOOL(toolOnPath(QStringLiteral("pdftoppm")), "pdftoppm (package poppler-utils)");
    CONTIVO_REQUIRE_TOOL(toolOnPath(QStringLiteral("gs")), "gs (package ghostscript)");
    const int dpi = 300;
    const double pxPerMm = dpi / 25.4;
    const QImage expected = RenderPageImage(m_report, m_report.pages[0], dpi);
    int rc = -1;
    const QString out = m_dir.filePath(QStringLiteral("poppler"));
    toolOutput(QStringLiteral("pdftoppm"),
        { QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), QStringLiteral("-singlefile"),
            m_pdf, out },
        &rc);
    ASSERT_EQ(rc, 0);
    const QString gsOut = m_dir.filePath(QStringLiteral("gs.png"));
    const QString gsLog = toolOutput(QStringLiteral("gs"),
        { QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
            QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=png16m"), QStringLiteral("-dTextAlphaBits=4"),
            QStringLiteral("-dGraphicsAlphaBits=4"), QStringLiteral("-r%1").arg(dpi),
            QStringLiteral("-sOutputFile=") + gsOut, m_pdf },
        &rc);
    ASSERT_EQ(rc, 0) << gsLog.toStdString();
    EXPECT_FALSE(gsLog.contains(QStringLiteral("Error"), Qt::CaseInsensitive)) << gsLog.toStdString();

    for (const auto& [reader, file] :
        { std::pair { "poppler", out + QStringLiteral(".png") }, std::pair { "ghostscript", gsOut } }) {
        const QImage colour(file);
        ASSERT_FALSE(colour.isNull()) << reader;
        const QImage got = grey(colour), want = grey(expected);
        EXPECT_LE(std::abs(got.width() - want.width()), 1) << reader;
        for (const PreparedItem& item : m_report.pages[0].items) {
            if (item.kind != PreparedItem::Kind::Text)
                continue;
            const QRect area = QRectF(item.rect.left() * pxPerMm, item.rect.top() * pxPerMm,
                item.rect.width() * pxPerMm, item.rect.height() * pxPerMm)
                                   .toAlignedRect()
                                   .adjusted(-4, -4, 4, 4);
            const Ink a = inkIn(got, area), b = inkIn(want, area);
            const std::string what = std::string(reader) + ": " + item.text.toStdString();
            ASSERT_GT(b.pixels, 0) << what;
            ASSERT_GT(a.pixels, 0) << what;
            EXPECT_NEAR(a.box.left(), b.box.left(), 7) << what;
            EXPECT_NEAR(a.box.right(), b.box.right(), 7) << what;
            EXPECT_NEAR(a.box.top(), b.box.top(), 7) << what;
            EXPECT_NEAR(a.box.bottom(), b.box.bottom(), 7) << what;
            const double ratio = double(a.pixels) / b.pixels;
            EXPECT_GT(ratio, 0.8) << what << " ink " << a.pixels << " vs " << b.pixels;
            EXPECT_LT(ratio, 1.25) << what << " ink " << a.pixels << " vs " << b.pixels;
        }
        // Inside the filled box, away from its text; inside the half transparent one.
        const QColor boxColour = colour.pixelColor(int(18 * pxPerMm), int(117 * pxPerMm));
        EXPECT_NEAR(boxColour.red(), 200, 4) << reader;
        EXPECT_NEAR(boxColour.green(), 230, 4) << reader;
        EXPECT_NEAR(boxColour.blue(), 255, 4) << reader;
        const QColor veil = colour.pixelColor(int(140 * pxPerMm), int(110 * pxPerMm));
        EXPECT_NEAR(veil.red(), 255, 4) << reader;
        EXPECT_NEAR(veil.green(), 127, 6) << reader;
        const QColor rule = colour.pixelColor(int(100 * pxPerMm), int(130 * pxPerMm));
        EXPECT_LT(rule.red(), 200) << reader;
    }
}

// Fonts are embedded as subsets of TrueType outlines with a character map back to the text;
// qpdf finds the file sound.
TEST_F(StandardPdf, FontsAreEmbeddedSubsetsAndTheFileIsSound)
{
    CONTIVO_REQUIRE_TOOL(toolOnPath(QStringLiteral("pdffonts")), "pdffonts (package poppler-utils)");
    CONTIVO_REQUIRE_TOOL(toolOnPath(QStringLiteral("qpdf")), "qpdf (package qpdf)");
    int rc = -1;
    const QString check = toolOutput(QStringLiteral("qpdf"), { QStringLiteral("--check"), m_pdf }, &rc);
    EXPECT_EQ(rc, 0) << check.toStdString();
    const QStringList rows
        = toolOutput(QStringLiteral("pdffonts"), { m_pdf }).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(rows.size(), 3);
    QStringList names;
    static const QRegularExpression row(
        QStringLiteral("^([A-Z]{6}\\+\\S+)\\s+CID TrueType\\s+Identity-H\\s+yes\\s+yes\\s+yes\\s"));
    for (const QString& line : rows.mid(2)) {
        const auto m = row.match(line);
        EXPECT_TRUE(m.hasMatch()) << line.toStdString();
        names << m.captured(1).mid(7);
    }
    // Regular, bold, oblique, bold oblique and the single-face family.
    names.removeDuplicates();
    EXPECT_EQ(names.size(), 5) << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("DejaVuSans-Bold")))
        << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_LT(QFileInfo(m_pdf).size(), 60 * 1024);
}

// The subset keeps the glyph numbers and the outlines of the glyphs used (and of the parts of
// composite glyphs), drops the rest, and is a font Qt itself loads again.
TEST(PdfFontSubset, KeepsUsedGlyphsAtTheirNumbers)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(100);
    const QRawFont raw = QRawFont::fromFont(f);
    auto pdfFont = PdfFont::load(raw);
    ASSERT_TRUE(pdfFont);
    // "à" is built in DejaVu Sans from "a" and the grave accent.
    const QString used = QStringLiteral("Aà€");
    const QList<quint32> glyphs = raw.glyphIndexesForString(used);
    for (quint32 g : glyphs)
        pdfFont->use(g, QString());
    const QByteArray subset = pdfFont->subsetFontFile();
    const QByteArray whole = raw.fontTable("glyf");
    EXPECT_LT(subset.size(), whole.size() / 10);
    const QRawFont reread(subset, 100);
    ASSERT_TRUE(reread.isValid());
    for (quint32 g : glyphs) {
        EXPECT_FALSE(reread.pathForGlyph(g).isEmpty()) << g;
        EXPECT_EQ(reread.pathForGlyph(g).boundingRect().toRect(), raw.pathForGlyph(g).boundingRect().toRect())
            << g;
        EXPECT_EQ(pdfFont->width(g), qRound(raw.advancesForGlyphIndexes({ g }).first().x() * 10)) << g;
    }
    const quint32 unused = raw.glyphIndexesForString(QStringLiteral("Z")).first();
    EXPECT_TRUE(reread.pathForGlyph(unused).isEmpty());
    EXPECT_FALSE(raw.pathForGlyph(unused).isEmpty());
}

// A report in a font without TrueType outlines still becomes a standard PDF with its texts.
TEST(StandardPdfFallback, FontsWithoutTrueTypeOutlinesStillGiveAPdf)
{
    CONTIVO_REQUIRE_TOOL(toolOnPath(QStringLiteral("pdftotext")), "pdftotext (package poppler-utils)");
    QString family;
    for (const QString& candidate : QFontDatabase::families()) {
        QFont f(candidate);
        f.setPixelSize(50);
        const QRawFont raw = QRawFont::fromFont(f);
        if (raw.isValid() && raw.familyName() == candidate && raw.fontTable("glyf").isEmpty()
            && !raw.fontTable("CFF ").isEmpty()) {
            family = candidate;
            break;
        }
    }
    CONTIVO_REQUIRE_TOOL(!family.isEmpty(), "a font without TrueType outlines (package fonts-urw-base35)");
    PreparedReport report;
    PreparedPage page;
    page.items.push_back(text(QRectF(20, 20, 100, 8), { QStringLiteral("Saldo del mese 12,50") },
        Qt::AlignLeft, font(10, false, false, family)));
    report.pages.push_back(page);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("cff.pdf"));
    ExportReport(report, PagesOf(report), QStringLiteral("pdf"), pdf);
    const QString found = toolOutput(QStringLiteral("pdftotext"), { pdf, QStringLiteral("-") });
    EXPECT_TRUE(found.contains(QStringLiteral("Saldo del mese 12,50")))
        << family.toStdString() << ": " << found.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("cff.pdf") });
}

// Lines shaped directly give the glyphs and positions Qt's text layout gives (substitutions such
// as ligatures, kerning, marks); lines it cannot take alone are refused, for the layout to shape.
TEST(DirectShaping, AgreesWithQtsLayoutAndRefusesWhatItCannotTake)
{
    for (const bool bold : { false, true }) {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setBold(bold);
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setStyleStrategy(QFont::ForceOutline);
        f.setPixelSize(200);
        const DirectShaper shaper(QRawFont::fromFont(f));
        ASSERT_TRUE(shaper.valid());
        for (const char* sample : { "Affitto di marzo", "AVATAR Tè Wo", "-1.234,56 €", "31/12/2024",
                 "Ufficio fiscale: àèìòù ÀÉ", "e\xcc\x81 n\xcc\x83", "Ελλάδα Россия" }) {
            const QString text = QString::fromUtf8(sample);
            std::vector<ShapedGlyph> direct;
            ASSERT_TRUE(shaper.shape(text, direct)) << sample;
            QTextLayout layout(text, f);
            layout.beginLayout();
            const QTextLine line = layout.createLine();
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            ASSERT_EQ(runs.size(), 1) << sample;
            const QList<quint32> glyphs = runs[0].glyphIndexes();
            const QList<QPointF> positions = runs[0].positions();
            ASSERT_EQ(qsizetype(direct.size()), glyphs.size()) << sample;
            const double scale = 1000.0 / runs[0].rawFont().pixelSize();
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                EXPECT_EQ(direct[size_t(i)].glyph, glyphs[i]) << sample << " glyph " << i;
                // Within a thousandth of the font size: Qt rounds each advance to 1/64 pixel.
                EXPECT_NEAR(direct[size_t(i)].x, positions[i].x() * scale, 1.0) << sample << " glyph " << i;
                EXPECT_NEAR(direct[size_t(i)].y, (positions[i].y() - line.ascent()) * scale, 1.0)
                    << sample << " glyph " << i;
            }
        }
        std::vector<ShapedGlyph> untouched { ShapedGlyph { 7, 0, 0, 0 } };
        for (const char* refused : { "שלום", "سلام", "日本", "a\tb" }) {
            EXPECT_FALSE(shaper.shape(QString::fromUtf8(refused), untouched)) << refused;
            EXPECT_EQ(untouched.size(), 1u);
        }
    }
}

// A line whose glyphs cannot be paired with its characters one by one (a tab takes room but has
// no glyph) carries its own text for readers to copy; the other lines need none.
TEST(StandardPdfText, ALineWhoseGlyphMeansAnotherTextCarriesItsOwn)
{
    CONTIVO_REQUIRE_TOOL(toolOnPath(QStringLiteral("qpdf")), "qpdf (package qpdf)");
    PreparedReport report;
    PreparedPage page;
    page.items.push_back(text(QRectF(20, 20, 100, 8), { QStringLiteral("a b") }, Qt::AlignLeft, font(10)));
    page.items.push_back(text(QRectF(20, 30, 100, 8), { QStringLiteral("a\tb") }, Qt::AlignLeft, font(10)));
    report.pages.push_back(page);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("tab.pdf"));
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    ExportReport(report, PagesOf(report), QStringLiteral("pdf"), pdf);
    int rc = -1;
    toolOutput(QStringLiteral("qpdf"),
        { QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), pdf, plain }, &rc);
    ASSERT_EQ(rc, 0);
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.count("/ActualText"), 1);
    // qpdf writes hexadecimal strings in small letters.
    EXPECT_TRUE(bytes.toLower().contains("/span << /actualtext <feff006100090062> >> bdc"))
        << bytes.mid(bytes.indexOf("/ActualText") - 40, 200).toStdString();
}
