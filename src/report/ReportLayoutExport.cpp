/*
 * Turns prepared report pages into two documents that keep the page layout: an HTML page of blocks
 * placed absolutely in millimetres, and an RTF document of positioned text frames plus drawing
 * shapes. Both pull pages one at a time through the PageSource visitor. Both place a text's lines
 * with blockOf, which centres them vertically the same way the page drawing does. The RTF side
 * collects fonts and colours into RtfTables while the body is built, so the tables' header can be
 * written only after every page has been visited. All RTF text passes through RtfEscaped, which
 * keeps the output 7-bit.
 */
#include "report/ReportLayoutExport.h"

#include <QMap>

#include <cmath>

namespace contivo::report {

namespace {

/// A length in millimetres with at most two decimals, without trailing zeros ("12.5", "3").
QString mm(double value)
{
    // Rounding to hundredths before printing keeps float noise out of the CSS: 12.504 becomes
    // 1250.4, then 1250, then "12.50", and the loops below chop that to "12.5"; 3.0 ends as "3".
    QString text = QString::number(std::round(value * 100) / 100, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A tiny negative such as -0.001 rounds to -0, prints as "-0.00" and is chopped to "-0", which
    // is mapped to "0".
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString cssColor(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

/// The vertical place of a text's lines inside its box, as the page drawing centres them.
struct TextBlock {
    double top;
    double lineHeight;
    double height;
};

TextBlock blockOf(const PreparedItem& item)
{
    const double lineH = TextMeasure::lineHeight(item.font);
    const double blockH = lineH * double(item.lines.size());
    // The block of lines is centred in the box: a 20 mm tall box at top 10 holding two 5 mm lines
    // gives a 10 mm block starting at 15.
    return { item.rect.top() + (item.rect.height() - blockH) / 2, lineH, blockH };
}

// -----------------------------------------------------------------------------------------
// HTML

QString htmlText(const QString& text)
{
    return text.toHtmlEscaped();
}

QString cssFamily(const QString& family)
{
    // Quotes, semicolons and percent signs are dropped so the name cannot close the quoted CSS
    // string or the declaration. Nor can it leave a "%" that the second arg call in htmlTextItem
    // would read as a marker.
    QString quoted = family;
    quoted.remove(QLatin1Char('\''))
        .remove(QLatin1Char('"'))
        .remove(QLatin1Char(';'))
        .remove(QLatin1Char('%'));
    return QStringLiteral("'%1', sans-serif").arg(quoted.toHtmlEscaped());
}

QString htmlLine(const PreparedItem& item)
{
    const QPointF a = item.rect.topLeft();
    const QPointF b = item.rect.bottomRight();
    // A zero or tiny pen width is raised to 0.1 mm so the line still shows.
    const double pen = std::max(0.1, item.penWidth);
    const QString colour = cssColor(item.color);
    // Lines that are level or upright within 1e-6 mm become a bordered div; any other slope goes
    // to the SVG branch below.
    if (std::fabs(a.y() - b.y()) < 1e-6 || std::fabs(a.x() - b.x()) < 1e-6) {
        // Level or upright: a box as thick as the pen, centred on the line, drawn by its one
        // border (a reader that gives an empty block a line's height still draws it thin).
        const bool level = std::fabs(a.y() - b.y()) < 1e-6;
        const double left = level ? std::min(a.x(), b.x()) : a.x() - pen / 2;
        const double top = level ? a.y() - pen / 2 : std::min(a.y(), b.y());
        const double width = level ? std::fabs(b.x() - a.x()) : pen;
        const double height = level ? pen : std::fabs(b.y() - a.y());
        return QStringLiteral("<div class=\"l\" style=\"left:%1mm;top:%2mm;width:%3mm;height:%4mm;"
                              "%5:%6mm solid %7\"></div>\n")
            .arg(mm(left), mm(top), mm(width), mm(height),
                level ? QStringLiteral("border-top") : QStringLiteral("border-left"), mm(pen), colour);
    }
    // Slanted (chart strokes): a small drawing over the line's bounding box.
    const QRectF box = QRectF(a, b).normalized().adjusted(-pen, -pen, pen, pen);
    // The viewBox repeats the box's own millimetre numbers, since %1 to %4 are each filled twice,
    // so one SVG unit is one millimetre and the line's ends can be given in page millimetres. %10
    // is filled by the separate arg call after the nine above.
    return QStringLiteral("<svg class=\"l\" style=\"left:%1mm;top:%2mm;width:%3mm;height:%4mm\" "
                          "viewBox=\"%1 %2 %3 %4\" xmlns=\"http://www.w3.org/2000/svg\">"
                          "<line x1=\"%5\" y1=\"%6\" x2=\"%7\" y2=\"%8\" stroke=\"%9\" "
                          "stroke-width=\"%10\"/></svg>\n")
        .arg(mm(box.left()), mm(box.top()), mm(box.width()), mm(box.height()), mm(a.x()), mm(a.y()),
            mm(b.x()), mm(b.y()), colour)
        .arg(mm(pen));
}

QString htmlBox(const QRectF& rect, const QColor& fill, const QColor& frame, double penWidth)
{
    // The page stylesheet gives .b border-box sizing, so a border is drawn inside these
    // dimensions.
    QString style = QStringLiteral("left:%1mm;top:%2mm;width:%3mm;height:%4mm")
                        .arg(mm(rect.left()), mm(rect.top()), mm(rect.width()), mm(rect.height()));
    if (fill.isValid())
        style += QStringLiteral(";background:") + cssColor(fill);
    if (frame.isValid())
        style += QStringLiteral(";border:%1mm solid %2").arg(mm(std::max(0.1, penWidth)), cssColor(frame));
    return QStringLiteral("<div class=\"b\" style=\"%1\"></div>\n").arg(style);
}

QString htmlTextItem(const PreparedItem& item)
{
    QString out;
    // A text's fill or frame is drawn first as a separate box, with the fixed 0.2 mm frame width
    // that PaintPage also uses for text frames.
    if (item.fill.isValid() || item.frame.isValid())
        out += htmlBox(item.rect, item.fill, item.frame, 0.2);
    // A text with no lines emits only that box.
    if (item.lines.isEmpty())
        return out;
    const TextBlock block = blockOf(item);
    // Right wins over centre when both flags are set; anything else is left-aligned.
    const char* align = (item.align & Qt::AlignRight) ? "right"
        : (item.align & Qt::AlignHCenter)             ? "center"
                                                      : "left";
    // The text block is inset by kTextPadding on each side, with its width clamped at zero for
    // boxes narrower than twice the padding. Its top and height come from blockOf, so the lines
    // sit where the page drawing puts them.
    out += QStringLiteral("<div class=\"t\" style=\"left:%1mm;top:%2mm;width:%3mm;height:%4mm;"
                          "font-family:%5;font-size:%6pt;line-height:%7mm;%8%9color:%10;text-align:%11\">")
               .arg(mm(item.rect.left() + kTextPadding), mm(block.top),
                   mm(std::max(0.0, item.rect.width() - 2 * kTextPadding)), mm(block.height),
                   cssFamily(item.font.family), mm(item.font.size), mm(block.lineHeight),
                   item.font.bold ? QStringLiteral("font-weight:bold;") : QString(),
                   item.font.italic ? QStringLiteral("font-style:italic;") : QString())
               .arg(cssColor(item.color), QString::fromLatin1(align));
    // Each line is escaped on its own and the lines are joined by <br/>; the stylesheet's
    // white-space: pre keeps their spaces.
    QStringList lines;
    for (const QString& line : item.lines)
        lines << htmlText(line);
    out += lines.join(QStringLiteral("<br/>"));
    out += QStringLiteral("</div>\n");
    return out;
}

// -----------------------------------------------------------------------------------------
// RTF

int twips(double millimetres)
{
    // There are 1440 twips and 25.4 mm in an inch: 10 mm gives 566.9, rounded to 567.
    return int(std::lround(millimetres * 1440.0 / 25.4));
}

int emus(double millimetres)
{
    // There are 36000 EMUs in a millimetre: a 0.2 mm pen gives 7200.
    return int(std::lround(millimetres * 36000.0));
}

/// The colour of a drawing shape: red + 256 × green + 65536 × blue.
int shapeColor(const QColor& c)
{
    // Red sits in the lowest byte, the reverse of a QRgb: pure blue (0, 0, 255) gives 16711680.
    return c.red() + 256 * c.green() + 65536 * c.blue();
}

// Holds the font and colour tables of the RTF header, numbered in first-use order, so the numbers
// handed out while the body is written match the order in which header() lists them.
class RtfTables {
public:
    int font(const QString& family)
    {
        // A repeated family gets its first index back; new families are numbered from 0 upwards.
        auto it = m_fonts.constFind(family);
        if (it != m_fonts.constEnd())
            return *it;
        const int index = int(m_fonts.size());
        m_fonts.insert(family, index);
        m_fontOrder << family;
        return index;
    }
    // Colours are numbered from 1 upwards; header() writes an empty entry first in \colortbl, so
    // each colour's place in the list equals its index.
    int color(const QColor& c)
    {
        // Alpha is masked off, so colours that differ only in transparency share one entry.
        const QRgb rgb = c.rgb() & 0xFFFFFF;
        auto it = m_colors.constFind(rgb);
        if (it != m_colors.constEnd())
            return *it;
        const int index = int(m_colors.size()) + 1; // 0 is the automatic colour
        m_colors.insert(rgb, index);
        m_colorOrder << rgb;
        return index;
    }
    // Lists fonts and colours in the order they were first asked for, as \fonttbl and \colortbl
    // groups. It must be called after the body is built, because building the body adds entries.
    QString header() const
    {
        QString out = QStringLiteral("{\\fonttbl");
        for (int i = 0; i < m_fontOrder.size(); ++i)
            out += QStringLiteral("{\\f%1\\fswiss\\fcharset0 %2;}").arg(i).arg(RtfEscaped(m_fontOrder[i]));
        out += QStringLiteral("}\r\n{\\colortbl;");
        for (const QRgb rgb : m_colorOrder)
            out += QStringLiteral("\\red%1\\green%2\\blue%3;")
                       .arg(qRed(rgb))
                       .arg(qGreen(rgb))
                       .arg(qBlue(rgb));
        out += QStringLiteral("}\r\n");
        return out;
    }

private:
    QMap<QString, int> m_fonts;
    QStringList m_fontOrder;
    QMap<QRgb, int> m_colors;
    QList<QRgb> m_colorOrder;
};

/// The colour under a text: its own fill, else the fill of the topmost box drawn before it that
/// holds the text's middle; invalid on the bare page. A reader draws text frames opaque (white),
/// so the frame takes this colour to let what lies beneath show as on the page.
QColor colourBeneath(const PreparedPage& page, const PreparedItem& text)
{
    if (text.fill.isValid())
        return text.fill;
    const QPointF middle = text.rect.center();
    QColor beneath;
    for (const PreparedItem& item : page.items) {
        // The scan stops at the text itself, so only items drawn before it count; a later match
        // overwrites an earlier one, which leaves the topmost.
        if (&item == &text)
            break;
        // Lines are skipped because their rect holds end points, not an area; filled texts count
        // the same as boxes.
        if (item.kind != PreparedItem::Kind::Line && item.fill.isValid() && item.rect.contains(middle))
            beneath = item.fill;
    }
    return beneath;
}

/// A drawing shape placed from the page's corner, behind the texts. type 1 is a rectangle,
/// 20 a straight line.
QString rtfShape(
    int type, const QRectF& box, bool flipH, const QColor& fill, const QColor& line, double penWidth, int z)
{
    // The shape is placed in page coordinates (\shpbxpage, \shpbypage) and behind text
    // (\shpfblwtxt1). \shpwr3 keeps it from pushing text aside, and z sets its stacking order.
    QString out = QStringLiteral("{\\shp{\\*\\shpinst\\shpleft%1\\shptop%2\\shpright%3\\shpbottom%4"
                                 "\\shpfhdr0\\shpbxpage\\shpbxignore\\shpbypage\\shpbyignore\\shpwr3"
                                 "\\shpwrk0\\shpfblwtxt1\\shpz%5")
                      .arg(twips(box.left()))
                      .arg(twips(box.top()))
                      .arg(twips(box.right()))
                      .arg(twips(box.bottom()))
                      .arg(z);
    // Appends one shape property as a {\sp{\sn name}{\sv value}} group.
    auto prop = [&](const char* name, const QString& value) {
        out += QStringLiteral("{\\sp{\\sn %1}{\\sv %2}}").arg(QString::fromLatin1(name), value);
    };
    prop("shapeType", QString::number(type));
    if (flipH)
        prop("fFlipH", QStringLiteral("1"));
    // An invalid fill or line colour switches that part off instead of writing a colour.
    prop("fFilled", fill.isValid() ? QStringLiteral("1") : QStringLiteral("0"));
    if (fill.isValid())
        prop("fillColor", QString::number(shapeColor(fill)));
    prop("fLine", line.isValid() ? QStringLiteral("1") : QStringLiteral("0"));
    if (line.isValid()) {
        prop("lineColor", QString::number(shapeColor(line)));
        // Line width is written in EMUs, at least 0.1 mm.
        prop("lineWidth", QString::number(emus(std::max(0.1, penWidth))));
    }
    prop("fLayoutInCell", QStringLiteral("1"));
    out += QStringLiteral("}}\r\n");
    return out;
}

}

QByteArray ReportLayoutHtml(const PreparedReport& header, const PageSource& pages)
{
    // The page size strings are made once and used both for the @page size and for every page
    // block.
    const QString pageW = mm(header.pageSize.width());
    const QString pageH = mm(header.pageSize.height());
    QString html;
    // The title is escaped. The stylesheet gives each page block the paper's size and a page break
    // after every page but the last.
    html += QStringLiteral(
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\"/>\n<title>%1</title>\n"
        "<style>\n"
        "@page { size: %2mm %3mm; margin: 0 }\n"
        "body { margin: 0; background: #808080 }\n"
        ".page { position: relative; width: %2mm; height: %3mm; margin: 0 auto 6mm auto;"
        " background: #ffffff; overflow: hidden; page-break-after: always; break-after: page }\n"
        ".page:last-child { page-break-after: auto; break-after: auto; margin-bottom: 0 }\n"
        ".t, .l, .b { position: absolute; box-sizing: border-box; margin: 0; padding: 0 }\n"
        ".t { white-space: pre; overflow: visible }\n"
        "@media print { body { background: none } .page { margin: 0 } }\n"
        "</style>\n</head>\n<body>\n")
                .arg(htmlText(header.title), pageW, pageH);
    // Each page becomes a block with the id page1, page2 and so on, and its items are emitted in
    // two passes.
    pages([&](const PreparedPage& page, int index, int) {
        html += QStringLiteral("<div class=\"page\" id=\"page%1\">\n").arg(index + 1);
        // Lines and boxes first, so the texts are drawn over them, as on the page.
        for (const PreparedItem& item : page.items) {
            if (item.kind == PreparedItem::Kind::Line)
                html += htmlLine(item);
            else if (item.kind == PreparedItem::Kind::Rect)
                html += htmlBox(item.rect, item.fill, item.frame, item.penWidth);
        }
        // Because texts come in a second pass, they end up above every line and box of the page,
        // even boxes listed after them.
        for (const PreparedItem& item : page.items)
            if (item.kind == PreparedItem::Kind::Text)
                html += htmlTextItem(item);
        html += QStringLiteral("</div>\n");
    });
    html += QStringLiteral("</body>\n</html>\n");
    // UTF-8 matches the charset declared in the head.
    return html.toUtf8();
}

QByteArray ReportLayoutRtf(const PreparedReport& header, const PageSource& pages)
{
    RtfTables tables;
    // This font is asked for first so it takes index 0, which the \f0 of the page paragraphs
    // relies on.
    tables.font(QStringLiteral("DejaVu Sans")); // \f0: the anchors' font
    QString body;
    // z counts up across the whole document, so each shape gets its own stacking number in drawing
    // order.
    int z = 0;
    pages([&](const PreparedPage& page, int index, int count) {
        // Texts: one frame each, placed from the page's corner with the height of its lines,
        // centred in the box as the page drawing does.
        for (const PreparedItem& item : page.items) {
            // A text without lines gives no frame; its fill or frame, if any, is still drawn as a
            // shape in the page paragraph below.
            if (item.kind != PreparedItem::Kind::Text || item.lines.isEmpty())
                continue;
            const TextBlock block = blockOf(item);
            const QColor beneath = colourBeneath(page, item);
            const char* align = (item.align & Qt::AlignRight) ? "\\qr"
                : (item.align & Qt::AlignHCenter)             ? "\\qc"
                                                              : "\\ql";
            // Frame position and size are in twips from the page's corner. A negative \absh asks
            // for an exact frame height, and a negative \sl with \slmult0 asks for exact line
            // spacing, each at least 1 twip. The font size is in half-points (10 pt gives \fs20),
            // and \cbpat is written only when colourBeneath found a colour.
            body += QStringLiteral(
                "\\pard\\plain\\pvpg\\phpg\\posx%1\\posy%2\\absw%3\\absh-%4"
                "\\dxfrtext0\\dfrmtxtx0\\dfrmtxty0\\sl-%5\\slmult0%6\\f%7\\fs%8%9%10\\cf%11%12 ")
                        .arg(twips(item.rect.left() + kTextPadding))
                        .arg(twips(block.top))
                        .arg(std::max(1, twips(item.rect.width() - 2 * kTextPadding)))
                        .arg(std::max(1, twips(block.height)))
                        .arg(std::max(1, twips(block.lineHeight)))
                        .arg(QString::fromLatin1(align))
                        .arg(tables.font(item.font.family))
                        .arg(int(std::lround(item.font.size * 2)))
                        .arg(item.font.bold ? QStringLiteral("\\b") : QString(),
                            item.font.italic ? QStringLiteral("\\i") : QString())
                        .arg(tables.color(item.color))
                        .arg(beneath.isValid() ? QStringLiteral("\\cbpat%1").arg(tables.color(beneath))
                                               : QString());
            QStringList lines;
            for (const QString& line : item.lines)
                lines << RtfEscaped(line);
            // The lines are joined by \line breaks inside one paragraph, which \par closes.
            body += lines.join(QStringLiteral("\\line ")) + QStringLiteral("\\par\r\n");
        }
        // The page's own paragraph: it carries the lines and boxes and ends the page.
        body += QStringLiteral("\\pard\\plain\\f0\\fs2 ");
        // The page paragraph uses \f0 at \fs2 (1 pt), so it takes little room; lines, boxes and
        // framed texts follow inside it as shapes in page order.
        for (const PreparedItem& item : page.items) {
            if (item.kind == PreparedItem::Kind::Line) {
                const QPointF a = item.rect.topLeft();
                const QPointF b = item.rect.bottomRight();
                // A line rising to the right is the box's other diagonal: flipped.
                const bool flip = (b.x() - a.x()) * (b.y() - a.y()) < 0;
                // A line from (0,10) to (10,0) gives the product 10 × -10, which is below zero, so
                // it is flipped after its box is normalized.
                body += rtfShape(
                    20, QRectF(a, b).normalized(), flip, QColor(), item.color, item.penWidth, z++);
            } else if (item.kind == PreparedItem::Kind::Rect
                && (item.fill.isValid() || item.frame.isValid())) {
                body += rtfShape(1, item.rect, false, item.fill, item.frame, item.penWidth, z++);
            } else if (item.kind == PreparedItem::Kind::Text
                && (item.fill.isValid() || item.frame.isValid())) {
                // A framed or filled text gets a rectangle shape behind its frame, drawn with the
                // same 0.2 mm pen the page drawing uses.
                body += rtfShape(1, item.rect, false, item.fill, item.frame, 0.2, z++);
            }
        }
        // \page follows every page but the last, so no blank page is added at the end.
        body += index + 1 < count ? QStringLiteral("\\page\\par\r\n") : QStringLiteral("\\par\r\n");
    });
    // Paper of the report's size; the margins are the printable area's, so a reader that shows
    // the body text keeps it where the report's own margins are.
    const QRectF printable
        = header.printable.isValid() ? header.printable : QRectF(QPointF(0, 0), header.pageSize);
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n");
    rtf += tables.header();
    rtf += QStringLiteral("{\\info{\\title %1}}\r\n").arg(RtfEscaped(header.title));
    // The margins are the distances from each paper edge to the printable area: on 210 mm paper
    // with the printable right edge at 200 mm, the right margin is 10 mm, which is 567 twips.
    rtf += QStringLiteral("\\paperw%1\\paperh%2\\margl%3\\margr%4\\margt%5\\margb%6\\viewkind1\r\n")
               .arg(twips(header.pageSize.width()))
               .arg(twips(header.pageSize.height()))
               .arg(twips(printable.left()))
               .arg(twips(header.pageSize.width() - printable.right()))
               .arg(twips(printable.top()))
               .arg(twips(header.pageSize.height() - printable.bottom()));
    rtf += body;
    rtf += QStringLiteral("}\r\n");
    // Everything written is 7-bit (RtfEscaped output and ASCII control words), so the Latin-1
    // conversion loses nothing.
    return rtf.toLatin1();
}

QString RtfEscaped(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
            out += QLatin1Char('\\');
            out += c;
        } else if (c == QLatin1Char('\t')) {
            out += QStringLiteral("\\tab ");
        } else if (u >= 0x20 && u < 0x80) {
            out += c;
        } else if (u >= 0x80) {
            out += QStringLiteral("\\u%1?").arg(short(u));
        }
    }
    return out;
}

}
