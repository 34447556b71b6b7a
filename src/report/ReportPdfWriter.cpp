#include "report/ReportPdfWriter.h"

#include "report/DirectShaper.h"
#include "report/PdfFont.h"
#include "report/PdfObjectFile.h"
#include "report/ReportOutput.h"

#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QTextLayout>

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace contivo::report {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
/// Lines are shaped at this pixel size, so glyph positions come in thousandths of the font size:
/// the unit of PDF glyph widths and of position adjustments.
constexpr int kShapingPixels = 200;
/// The thinnest line the page renderer draws on a 600 dpi device (half a pixel), in points.
constexpr double kThinnestLine = 0.5 / 600.0 * 72.0;
/// The outline's width (in font sizes) that makes an upright face bold where its family has no
/// bold face: the screen widens each glyph by a 24th of the font size.
constexpr double kSyntheticBoldStroke = 1.0 / 24.0;
/// The slant given to an upright face standing in for an italic one: 12 degrees, as the screen
/// slants it.
constexpr double kSyntheticSlant = 0.2126;

/// Appends a number with at most `decimals` decimals, without trailing zeros ("12.5", "-3",
/// "0.07"): two are a 1/7200 inch for positions and sizes.
void appendNumber(QByteArray& out, double value, int decimals = 2)
{
    char buffer[32];
    static constexpr double kScales[] = { 1, 10, 100, 1000, 10000 };
    const double scale = kScales[decimals];
    const double rounded = std::round(value * scale) / scale;
    auto [end, ec] = std::to_chars(
        buffer, buffer + sizeof buffer, rounded == 0 ? 0.0 : rounded, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        end = buffer + std::snprintf(buffer, sizeof buffer, "0");
    while (end > buffer && end[-1] == '0' && std::find(buffer, end, '.') != end)
        --end;
    if (end > buffer && end[-1] == '.')
        --end;
    out.append(buffer, end - buffer);
}

/// Colour components with three decimals: finer than the 255 steps of a component.
void appendColor(QByteArray& out, const QColor& c, const char* op)
{
    appendNumber(out, c.redF(), 3);
    out += ' ';
    appendNumber(out, c.greenF(), 3);
    out += ' ';
    appendNumber(out, c.blueF(), 3);
    out += ' ';
    out += op;
    out += '\n';
}

/// One run of glyphs of one font in a line: the text-showing operation and where its first
/// glyph stands from the line's start (thousandths of the font size).
struct Segment {
    int font = 0;
    /// The style asks for a face the font file is not: it is made bold (outlined) or slanted.
    bool syntheticBold = false;
    bool syntheticItalic = false;
    double x = 0;
    double y = 0;
    QByteArray show; ///< "[<...> 12 <...>] TJ"
};

struct ShapedLine {
    std::vector<Segment> segments;
    /// The line's text (UTF-16 in hexadecimal) when its glyphs do not spell it one by one
    /// (ligatures, glyphs put together): given to readers as the replacement text.
    QByteArray actualText;
};

/// A text style's font at the shaping size and the lines already shaped in it.
struct StyleShapes {
    TextFont style;
    QFont font;
    QHash<QString, ShapedLine> lines;
    /// The style's own font shaped directly (null when its face is made up from another one:
    /// those lines go through Qt's layout, which widens made-up bold glyphs).
    std::unique_ptr<DirectShaper> direct;
    int directFont = -1;
};

struct EmbeddedFont {
    std::unique_ptr<PdfFont> font;
    int object = 0;
    QByteArray resourceName;
};

}

struct ReportPdfWriter::State {
    PdfObjectFile file;
    double pageWidth = 0; ///< points
    double pageHeight = 0;
    int catalog = 0;
    int pages = 0;
    int info = 0;
    std::vector<int> pageObjects;
    std::vector<EmbeddedFont> fonts;
    std::map<QString, int> fontByKey;
    std::vector<std::unique_ptr<StyleShapes>> styles;
    StyleShapes* lastStyle = nullptr;
    PdfDeflater deflater { Z_DEFAULT_COMPRESSION };
    QByteArray content; ///< the page's operators, its room kept from page to page

    explicit State(const QString& path)
        : file(path, "1.5")
    {
    }

    StyleShapes& shapesFor(const TextFont& style)
    {
        if (lastStyle && lastStyle->style == style)
            return *lastStyle;
        auto it = std::find_if(styles.begin(), styles.end(),
            [&](const std::unique_ptr<StyleShapes>& s) { return s->style == style; });
        if (it == styles.end()) {
            auto shapes = std::make_unique<StyleShapes>();
            shapes->style = style;
            shapes->font = MakeFont(style);
            shapes->font.setPixelSize(kShapingPixels);
            const QRawFont raw = QRawFont::fromFont(shapes->font);
            if (raw.isValid()) {
                const int index = fontFor(raw);
                const PdfFont& font = *fonts[size_t(index)].font;
                if (style.bold == font.boldFace() && style.italic == font.italicFace()) {
                    shapes->direct = std::make_unique<DirectShaper>(raw);
                    shapes->directFont = index;
                }
            }
            styles.push_back(std::move(shapes));
            it = std::prev(styles.end());
        }
        lastStyle = it->get();
        return **it;
    }

    int fontFor(const QRawFont& raw)
    {
        // One embedded font per font file: a face the family lacks is drawn from it.
        const QString key = raw.familyName() + QLatin1Char('\x1f') + raw.styleName();
        const auto it = fontByKey.find(key);
        if (it != fontByKey.end())
            return it->second;
        EmbeddedFont embedded;
        embedded.font = PdfFont::load(raw);
        if (!embedded.font)
            throw UnsupportedPdfFont(QStringLiteral("Il carattere \"%1\" non può essere incluso nel PDF.")
                                         .arg(raw.familyName())
                                         .toStdString());
        embedded.object = file.reserve();
        embedded.resourceName = "F" + QByteArray::number(int(fonts.size()) + 1);
        fonts.push_back(std::move(embedded));
        fontByKey.emplace(key, int(fonts.size()) - 1);
        return int(fonts.size()) - 1;
    }

    ShapedLine shape(StyleShapes& shapes, const QString& text)
    {
        std::vector<Glyph> glyphs;
        std::vector<int> runFonts;
        std::vector<QString> meanings;
        bool spelled = true;
        std::vector<ShapedGlyph> direct;
        if (shapes.direct && shapes.direct->shape(text, direct)) {
            // One run in the style's font; each glyph stands for the characters of its cluster.
            runFonts.push_back(shapes.directFont);
            meanings.resize(direct.size());
            for (size_t j = 0; j < direct.size(); ++j) {
                glyphs.push_back({ direct[j].glyph, 0, QPointF(direct[j].x, direct[j].y) });
                if (j > 0 && direct[j].cluster == direct[j - 1].cluster)
                    continue; // a further glyph of the same characters (a mark)
                qsizetype next = text.size();
                for (size_t k = j + 1; k < direct.size(); ++k)
                    if (direct[k].cluster != direct[j].cluster) {
                        next = direct[k].cluster;
                        break;
                    }
                if (next <= direct[j].cluster)
                    spelled = false;
                else
                    meanings[j] = text.mid(direct[j].cluster, next - direct[j].cluster);
            }
        } else {
            spelled = shapeWithLayout(shapes, text, glyphs, runFonts, meanings);
        }
        return encode(text, glyphs, runFonts, meanings, spelled, shapes.style);
    }

    struct Glyph {
        quint32 index;
        int run;
        QPointF position; ///< thousandths of the font size, from the line's baseline start
    };

    /// Shapes through Qt's text layout, which picks fallback fonts for characters the style's font
    /// lacks; false when the glyphs cannot be paired with the characters they stand for.
    bool shapeWithLayout(StyleShapes& shapes, const QString& text, std::vector<Glyph>& glyphs,
        std::vector<int>& runFonts, std::vector<QString>& meanings)
    {
        QTextLayout layout(text, shapes.font);
        layout.beginLayout();
        const QTextLine textLine = layout.createLine();
        layout.endLayout();
        // Positions come from the layout's top: the baseline is one ascent below it.
        const double ascent = textLine.isValid() ? textLine.ascent() : 0.0;

        std::vector<QList<quint32>> runCharacterMaps; ///< each UTF-16 unit's glyph in the run's font
        const QList<QGlyphRun> runs = layout.glyphRuns();
        for (const QGlyphRun& run : runs) {
            const QRawFont raw = run.rawFont();
            const int r = int(runFonts.size());
            runFonts.push_back(fontFor(raw));
            runCharacterMaps.push_back(raw.glyphIndexesForString(text));
            const double scale = 1000.0 / raw.pixelSize();
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i)
                glyphs.push_back(
                    { indexes[i], r, QPointF(positions[i].x(), positions[i].y() - ascent) * scale });
        }

        // Glyphs and characters are paired through the fonts' character maps; a glyph that
        // stands for several characters (a ligature) takes them up to the character of the glyph
        // after it.
        const qsizetype n = text.size();
        auto length = [&](qsizetype u) {
            return u + 1 < n && text[u].isHighSurrogate() && text[u + 1].isLowSurrogate() ? 2 : 1;
        };
        auto mapped = [&](const Glyph& g, qsizetype u) {
            return runCharacterMaps[size_t(g.run)].value(u, 0xffffffffu) == g.index;
        };
        meanings.assign(glyphs.size(), QString());
        bool spelled = true;
        qsizetype unit = 0;
        for (size_t j = 0; j < glyphs.size() && spelled; ++j) {
            if (unit >= n) {
                spelled = false;
            } else if (mapped(glyphs[j], unit)) {
                meanings[j] = text.mid(unit, length(unit));
                unit += length(unit);
            } else if (j + 1 == glyphs.size()) {
                meanings[j] = text.mid(unit);
                unit = n;
            } else {
                qsizetype next = unit + length(unit);
                while (next < n && !mapped(glyphs[j + 1], next))
                    next += length(next);
                spelled = next < n;
                meanings[j] = text.mid(unit, next - unit);
                unit = next;
            }
        }
        return spelled && unit == n;
    }

    /// The text-showing operations of a shaped line: one per run of glyphs in one font.
    ShapedLine encode(const QString& text, const std::vector<Glyph>& glyphs, const std::vector<int>& runFonts,
        const std::vector<QString>& meanings, bool spelled, const TextFont& style)
    {
        ShapedLine line;
        for (size_t j = 0; j < glyphs.size();) {
            const int run = glyphs[j].run;
            PdfFont& font = *fonts[size_t(runFonts[size_t(run)])].font;
            Segment segment;
            segment.font = runFonts[size_t(run)];
            segment.syntheticBold = style.bold && !font.boldFace();
            segment.syntheticItalic = style.italic && !font.italicFace();
            segment.x = glyphs[j].position.x();
            segment.y = glyphs[j].position.y();
            segment.show = "[<";
            double pen = 0; // where the next glyph would stand without adjustment
            // A glyph raised or lowered from the one before (a mark) starts a segment of its own.
            for (bool first = true; j < glyphs.size() && glyphs[j].run == run
                 && (first || std::fabs(glyphs[j].position.y() - segment.y) < 0.5);
                 ++j, first = false) {
                const Glyph& g = glyphs[j];
                const long adjust = std::lround(pen - (g.position.x() - segment.x));
                if (!first && adjust != 0) {
                    segment.show += "> ";
                    segment.show += QByteArray::number(qlonglong(adjust));
                    segment.show += " <";
                    pen -= double(adjust);
                }
                segment.show += PdfHex4(g.index);
                pen += font.width(g.index);
                // A glyph that already stands for another text (one glyph for two characters)
                // keeps its first meaning; this line then carries its own text.
                if (!font.use(g.index, spelled ? meanings[j] : QString()))
                    spelled = false;
            }
            segment.show += ">] TJ\n";
            line.segments.push_back(std::move(segment));
        }
        if (!spelled) {
            line.actualText = "<FEFF" + PdfUtf16Hex(text) + '>';
        }
        return line;
    }
};

ReportPdfWriter::ReportPdfWriter(const QString& path, const PreparedReport& header, const QDateTime& created)
    : m(std::make_unique<State>(path))
{
    m->pageWidth = header.pageSize.width() * kPointsPerMm;
    m->pageHeight = header.pageSize.height() * kPointsPerMm;
    m->catalog = m->file.reserve();
    m->pages = m->file.reserve();
    m->info = m->file.reserve();
    m->file.writeObject(m->catalog, "<< /Type /Catalog /Pages " + QByteArray::number(m->pages) + " 0 R >>");
    const QDateTime utc = created.toUTC();
    m->file.writeObject(m->info,
        "<< /Title " + PdfTextString(header.title)
            + " /Creator (Contivo) /Producer (Contivo) /CreationDate (D:"
            + utc.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z) >>");
}

ReportPdfWriter::~ReportPdfWriter() = default;

void ReportPdfWriter::addPage(const PreparedPage& page)
{
    State& s = *m;
    if (s.file.finished())
        throw std::logic_error("ReportPdfWriter::addPage after finish");
    const double h = s.pageHeight;
    QByteArray& out = s.content;
    out.resize(0);
    std::set<int> pageFonts;
    std::set<int> pageAlphas;

    // The graphics state as the page has set it, so each operator is written only on a change.
    QColor fill(Qt::black), stroke(Qt::black);
    int alpha = 255;
    double lineWidth = 1;
    int currentFont = -1;
    double currentSize = -1;
    int renderMode = 0;

    auto setAlpha = [&](const QColor& c) {
        if (c.alpha() == alpha)
            return;
        alpha = c.alpha();
        pageAlphas.insert(alpha);
        out += "/A" + QByteArray::number(alpha) + " gs\n";
    };
    auto setFill = [&](const QColor& c) {
        setAlpha(c);
        if (c.rgb() == fill.rgb())
            return;
        fill = c;
        appendColor(out, c, "rg");
    };
    auto setStroke = [&](const QColor& c, double widthPt) {
        setAlpha(c);
        if (c.rgb() != stroke.rgb()) {
            stroke = c;
            appendColor(out, c, "RG");
        }
        widthPt = std::max(widthPt, kThinnestLine);
        if (std::fabs(widthPt - lineWidth) > 0.004) {
            lineWidth = widthPt;
            appendNumber(out, widthPt);
            out += " w\n";
        }
    };
    auto rect = [&](const QRectF& mm, const char* op) {
        appendNumber(out, mm.left() * kPointsPerMm);
        out += ' ';
        appendNumber(out, h - mm.bottom() * kPointsPerMm);
        out += ' ';
        appendNumber(out, mm.width() * kPointsPerMm);
        out += ' ';
        appendNumber(out, mm.height() * kPointsPerMm);
        out += " re ";
        out += op;
        out += '\n';
    };
    auto boxes = [&](const PreparedItem& item, double framePenMm) {
        if (item.fill.isValid()) {
            setFill(item.fill);
            rect(item.rect, "f");
        }
        if (item.frame.isValid()) {
            setStroke(item.frame, framePenMm * kPointsPerMm);
            rect(item.rect, "S");
        }
    };

    for (const PreparedItem& item : page.items) {
        switch (item.kind) {
        case PreparedItem::Kind::Line: {
            setStroke(item.color, item.penWidth * kPointsPerMm);
            appendNumber(out, item.rect.left() * kPointsPerMm);
            out += ' ';
            appendNumber(out, h - item.rect.top() * kPointsPerMm);
            out += " m ";
            appendNumber(out, item.rect.right() * kPointsPerMm);
            out += ' ';
            appendNumber(out, h - item.rect.bottom() * kPointsPerMm);
            out += " l S\n";
            break;
        }
        case PreparedItem::Kind::Rect:
            boxes(item, item.penWidth);
            break;
        case PreparedItem::Kind::Text: {
            boxes(item, 0.2);
            if (item.lines.isEmpty())
                break;
            StyleShapes& shapes = s.shapesFor(item.font);
            const double size = item.font.size;
            setFill(item.color);
            ForEachTextLine(item, [&](const QString& text, const QPointF& baseline) {
                auto it = shapes.lines.constFind(text);
                if (it == shapes.lines.cend()) {
                    // Long reports hold many distinct amounts and comments: start afresh rather
                    // than grow.
                    if (shapes.lines.size() >= 4096)
                        shapes.lines.clear();
                    it = shapes.lines.insert(text, s.shape(shapes, text));
                }
                const ShapedLine& line = *it;
                if (line.segments.empty())
                    return;
                if (!line.actualText.isEmpty())
                    out += "/Span << /ActualText " + line.actualText + " >> BDC\n";
                out += "BT\n";
                for (const Segment& segment : line.segments) {
                    const EmbeddedFont& font = s.fonts[size_t(segment.font)];
                    pageFonts.insert(segment.font);
                    if (segment.font != currentFont || size != currentSize) {
                        out += '/' + font.resourceName + ' ';
                        appendNumber(out, size);
                        out += " Tf\n";
                        currentFont = segment.font;
                        currentSize = size;
                    }
                    const int mode = segment.syntheticBold ? 2 : 0;
                    if (mode != renderMode) {
                        out += QByteArray::number(mode) + " Tr\n";
                        renderMode = mode;
                    }
                    if (mode == 2) // filled and outlined: as much heavier as the screen makes it
                        setStroke(item.color, size * kSyntheticBoldStroke);
                    if (segment.syntheticItalic) {
                        out += "1 0 ";
                        appendNumber(out, kSyntheticSlant, 4);
                        out += " 1 ";
                    } else {
                        out += "1 0 0 1 ";
                    }
                    appendNumber(out, baseline.x() * kPointsPerMm + segment.x * size / 1000.0);
                    out += ' ';
                    appendNumber(out, h - baseline.y() * kPointsPerMm - segment.y * size / 1000.0);
                    out += " Tm ";
                    out += segment.show;
                }
                out += "ET\n";
                if (!line.actualText.isEmpty())
                    out += "EMC\n";
            });
            break;
        }
        }
    }
    const int contents = s.file.reserve();
    s.file.writeStreamObject(contents, "/Filter /FlateDecode", s.deflater.deflate(out));
    QByteArray resources = "<< /Font <<";
    for (int f : pageFonts)
        resources += " /" + s.fonts[size_t(f)].resourceName + ' '
            + QByteArray::number(s.fonts[size_t(f)].object) + " 0 R";
    resources += " >>";
    if (!pageAlphas.empty()) {
        pageAlphas.insert(255);
        resources += " /ExtGState <<";
        for (int a : pageAlphas) {
            resources += " /A" + QByteArray::number(a) + " << /ca ";
            appendNumber(resources, a / 255.0);
            resources += " /CA ";
            appendNumber(resources, a / 255.0);
            resources += " >>";
        }
        resources += " >>";
    }
    resources += " >>";
    const int pageObject = s.file.reserve();
    QByteArray box;
    appendNumber(box, s.pageWidth);
    box += ' ';
    appendNumber(box, s.pageHeight);
    s.file.writeObject(pageObject,
        "<< /Type /Page /Parent " + QByteArray::number(s.pages) + " 0 R /MediaBox [0 0 " + box
            + "] /Resources " + resources + " /Contents " + QByteArray::number(contents) + " 0 R >>");
    s.pageObjects.push_back(pageObject);
}

void ReportPdfWriter::finish()
{
    State& s = *m;
    if (s.file.finished())
        throw std::logic_error("ReportPdfWriter::finish called twice");
    // A report without pages still gives a document readers open: one blank page.
    if (s.pageObjects.empty())
        addPage(PreparedPage());
    for (const EmbeddedFont& font : s.fonts)
        font.font->writeObjects(s.file, font.object);
    QByteArray kids;
    for (int page : s.pageObjects)
        kids += QByteArray::number(page) + " 0 R ";
    s.file.writeObject(s.pages,
        "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(qulonglong(s.pageObjects.size()))
            + " >>");
    s.file.finish(s.catalog, s.info);
}

}
