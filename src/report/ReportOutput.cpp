/*
 * Draws prepared pages with QPainter for images, PDF and printers, reduces them to rows of text
 * for the plain exports, and writes every export format to disk. Pages are pulled through a
 * PageSource, a function that calls a visitor with each page, its index and the page count, so
 * exporters never need the whole report at once. The text formats group each page's texts into
 * rows with rowsOf and build the whole file in memory. PDF and XLS are written while the pages are
 * visited, and some exporters walk the source more than once.
 */
#include "report/ReportOutput.h"

#include "base/AtomicFile.h"
#include "base/Cp1252.h"
#include "base/SystemFormats.h"
#include "export/XlsBinding.h"
#include "report/ReportLayoutExport.h"
#include "report/ReportPdfWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace contivo::report {

// ---------------------------------------------------------------------------------------------
// Drawing

void ForEachTextLine(
    const PreparedItem& item, const std::function<void(const QString&, const QPointF&)>& visit)
{
    const double lineH = TextMeasure::lineHeight(item.font);
    const double ascent = TextMeasure::ascent(item.font);
    const double blockH = lineH * double(item.lines.size());
    // The lines are centred vertically as one block, as blockOf does in the layout exports, and
    // each baseline sits one ascent below its line's top.
    double y = item.rect.top() + (item.rect.height() - blockH) / 2;
    const double left = item.rect.left() + kTextPadding;
    const double right = item.rect.right() - kTextPadding;
    for (const QString& line : item.lines) {
        double x = left;
        if (item.align & (Qt::AlignRight | Qt::AlignHCenter)) {
            const double w = TextMeasure::width(item.font, line);
            x = (item.align & Qt::AlignRight) ? right - w : (left + right - w) / 2;
        }
        visit(line, QPointF(x, y + ascent));
        y += lineH;
    }
}

void PaintPage(QPainter& painter, const PreparedPage& page, const QPointF& origin, double pxPerMm,
    const QRectF& highlight)
{
    // Falls back to 96 dpi when the painter has no device.
    const double deviceDpi = painter.device() ? painter.device()->logicalDpiY() : 96.0;
    // Fonts are sized in points against the device's logical dpi while the page is drawn at
    // pxPerMm, and this ratio rescales them; drawing at 600 dpi on a 600 dpi device gives 1.
    const double fontScale = pxPerMm * 25.4 / deviceDpi;
    auto toPx = [&](const QRectF& mm) {
        return QRectF(origin.x() + mm.left() * pxPerMm, origin.y() + mm.top() * pxPerMm, mm.width() * pxPerMm,
            mm.height() * pxPerMm);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // These remember the font and colour last set on the painter, so texts can skip setFont and
    // setPen calls that would change nothing.
    TextFont lastFont;
    bool haveFont = false;
    QColor lastColor;
    bool haveColor = false;
    for (const PreparedItem& item : page.items) {
        switch (item.kind) {
        case PreparedItem::Kind::Line: {
            // Pen widths are kept at least half a pixel so hairlines still show, and flat caps end
            // the line exactly at its points.
            QPen pen(item.color, std::max(0.5, item.penWidth * pxPerMm));
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            // Setting a line pen replaces the text colour on the painter, so the next text must
            // set its colour again.
            haveColor = false;
            const QPointF a(origin.x() + item.rect.left() * pxPerMm, origin.y() + item.rect.top() * pxPerMm);
            const QPointF b(
                origin.x() + item.rect.right() * pxPerMm, origin.y() + item.rect.bottom() * pxPerMm);
            painter.drawLine(a, b);
            break;
        }
        case PreparedItem::Kind::Rect: {
            const QRectF r = toPx(item.rect);
            if (item.fill.isValid())
                painter.fillRect(r, item.fill);
            if (item.frame.isValid()) {
                painter.setPen(QPen(item.frame, std::max(0.5, item.penWidth * pxPerMm)));
                haveColor = false;
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
            }
            break;
        }
        case PreparedItem::Kind::Text: {
            const QRectF r = toPx(item.rect);
            if (item.fill.isValid())
                painter.fillRect(r, item.fill);
            if (item.frame.isValid()) {
                // Text frames use a fixed 0.2 mm pen, whatever the item's pen width.
                painter.setPen(QPen(item.frame, std::max(0.5, 0.2 * pxPerMm)));
                haveColor = false;
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
            }
            // A text without lines stops after its fill and frame.
            if (item.lines.isEmpty())
                break;
            // Consecutive texts mostly share their font: build and set it only when it changes.
            if (!haveFont || !(item.font == lastFont)) {
                painter.setFont(MakeFont(item.font, fontScale));
                lastFont = item.font;
                haveFont = true;
            }
            if (item.color != lastColor || !haveColor) {
                painter.setPen(item.color);
                lastColor = item.color;
                haveColor = true;
            }
            ForEachTextLine(item, [&](const QString& line, const QPointF& baseline) {
                painter.drawText(
                    QPointF(origin.x() + baseline.x() * pxPerMm, origin.y() + baseline.y() * pxPerMm), line);
            });
            break;
        }
        }
    }
    // The highlight is widened by 0.5 mm left and right and by 0.3 mm top and bottom, then drawn
    // over everything else on the page as a translucent yellow fill with an orange outline.
    if (!highlight.isEmpty()) {
        QColor yellow(255, 220, 0, 110);
        painter.fillRect(toPx(highlight.adjusted(-0.5, -0.3, 0.5, 0.3)), yellow);
        painter.setPen(QPen(QColor(230, 120, 0), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(toPx(highlight.adjusted(-0.5, -0.3, 0.5, 0.3)));
    }
    // restore undoes the render hints, pen, brush and font set above, leaving the caller's painter
    // as it was.
    painter.restore();
}

QImage RenderPageImage(const PreparedReport& report, const PreparedPage& page, double dpi)
{
    const double pxPerMm = dpi / 25.4;
    // The image size rounds up: a width of 210 mm at 150 dpi is 1240.2 px, so the image is 1241 px
    // wide.
    QImage image(int(std::ceil(report.pageSize.width() * pxPerMm)),
        int(std::ceil(report.pageSize.height() * pxPerMm)), QImage::Format_RGB32);
    // Dots per metre are the dpi divided by the 0.0254 m in an inch: 300 dpi gives 11811.
    const int dpm = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    // A new QImage's pixels are not initialized, so the image is filled white like paper.
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintPage(painter, page, QPointF(0, 0), pxPerMm);
    return image;
}

PageSource PagesOf(const PreparedReport& report)
{
    // The source captures the report by reference and must not outlive it; each call visits every
    // page in order with its index and the total.
    return [&report](const PageVisitor& visit) {
        const int count = int(report.pages.size());
        for (int i = 0; i < count; ++i)
            visit(report.pages[size_t(i)], i, count);
    };
}

// ---------------------------------------------------------------------------------------------
// Text-only renderings: the report's texts row by row (items whose tops are within 1 mm form
// a row), left to right; chart parts are left out.

namespace {

struct TextRow {
    std::vector<const PreparedItem*> items;
};

std::vector<TextRow> rowsOf(const PreparedPage& page)
{
    // Only non-graphic texts with visible content take part; lines, boxes and chart parts are left
    // out.
    std::vector<const PreparedItem*> texts;
    for (const PreparedItem& item : page.items)
        if (item.kind == PreparedItem::Kind::Text && !item.graphic && !item.text.trimmed().isEmpty())
            texts.push_back(&item);
    // The sort orders by top, but tops less than 1 mm apart are ordered by left edge instead.
    std::stable_sort(texts.begin(), texts.end(), [](const PreparedItem* a, const PreparedItem* b) {
        if (std::fabs(a->rect.top() - b->rect.top()) > 1.0)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    std::vector<TextRow> rows;
    double rowTop = -1000;
    for (const PreparedItem* item : texts) {
        // A new row starts when a text's top is more than 1 mm from the row's first top, not from
        // the previous text's top. Tops of 10.0, 10.8 and 11.5 give the rows {10.0, 10.8} and
        // {11.5}.
        if (rows.empty() || std::fabs(item->rect.top() - rowTop) > 1.0) {
            rows.emplace_back();
            rowTop = item->rect.top();
        }
        rows.back().items.push_back(item);
    }
    // Each row is sorted again by left edge, since the first sort can leave the items of a row out
    // of order.
    for (TextRow& row : rows)
        std::sort(row.items.begin(), row.items.end(),
            [](const PreparedItem* a, const PreparedItem* b) { return a->rect.left() < b->rect.left(); });
    return rows;
}

/// Millimetres per character column of the text rendering.
constexpr double kMmPerColumn = 1.9;

QString textLine(const TextRow& row)
{
    QString line;
    for (const PreparedItem* item : row.items) {
        const QString text = item->text.simplified();
        qsizetype column = 0;
        // With 1.9 mm per column, a right-aligned "12,50" ending at 95 mm lands at column 50 − 5 =
        // 45, and a left-aligned text at 19 mm starts at column 10.
        if (item->align & Qt::AlignRight)
            column = qsizetype(std::lround(item->rect.right() / kMmPerColumn)) - text.size();
        else if (item->align & Qt::AlignHCenter)
            column = qsizetype(std::lround(item->rect.center().x() / kMmPerColumn)) - text.size() / 2;
        else
            column = qsizetype(std::lround(item->rect.left() / kMmPerColumn));
        // Keeps at least one space after the previous text, so overlapping items stay apart and
        // the padding count below is never negative.
        const qsizetype minColumn = line.isEmpty() ? 0 : line.size() + 1;
        column = std::max(column, minColumn);
        line += QString(column - line.size(), QLatin1Char(' '));
        line += text;
    }
    return line;
}

QByteArray encodeLines(const QStringList& lines)
{
    // Every line ends in CRLF, the last one included, and the whole text goes through
    // cp1252::encode.
    return cp1252::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

QString csvField(const QString& text, QChar separator)
{
    // A field holding the separator, a quote or a newline is quoted, with its inner quotes
    // doubled: a"b becomes "a""b".
    if (text.contains(separator) || text.contains(QLatin1Char('"')) || text.contains(QLatin1Char('\n'))) {
        QString quoted = text;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    return text;
}

QString htmlEscape(const QString& text)
{
    return text.toHtmlEscaped();
}

}

QByteArray ReportText(const PreparedReport&, const PageSource& pages)
{
    QStringList lines;
    pages([&](const PreparedPage& page, int index, int) {
        // A blank line separates the pages.
        if (index > 0)
            lines << QString();
        for (const TextRow& row : rowsOf(page))
            lines << textLine(row);
    });
    return encodeLines(lines);
}

QByteArray ReportCsv(const PreparedReport&, const PageSource& pages)
{
    // Amounts carry the decimal comma in Italian settings: the fields are then ";"-separated, as
    // spreadsheet programs of such a system expect.
    const QChar separator
        = SystemFormats::decimalSeparator() == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');
    QStringList lines;
    pages([&](const PreparedPage& page, int, int) {
        for (const TextRow& row : rowsOf(page)) {
            QStringList fields;
            // Each text of a row becomes one field, left to right; columns are not aligned across
            // rows.
            for (const PreparedItem* item : row.items)
                fields << csvField(item->text.simplified(), separator);
            lines << fields.join(separator);
        }
    });
    return encodeLines(lines);
}

QByteArray ReportHtml(const PreparedReport& header, const PageSource& pages)
{
    QString html;
    html += QStringLiteral(
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
        "<style>body{font-family:sans-serif} table{border-collapse:collapse;margin-bottom:2em}"
        " td{padding:1px 8px;white-space:nowrap} td.n{text-align:right}</style>\n</head>\n<body>\n")
                .arg(htmlEscape(header.title));
    pages([&](const PreparedPage& page, int, int) {
        html += QStringLiteral("<table>\n");
        for (const TextRow& row : rowsOf(page)) {
            html += QStringLiteral("<tr>");
            for (const PreparedItem* item : row.items) {
                // Right-aligned texts get class n, which the stylesheet right-aligns.
                html += (item->align & Qt::AlignRight) ? QStringLiteral("<td class=\"n\">")
                                                       : QStringLiteral("<td>");
                html += htmlEscape(item->text.simplified());
                html += QStringLiteral("</td>");
            }
            html += QStringLiteral("</tr>\n");
        }
        html += QStringLiteral("</table>\n");
    });
    html += QStringLiteral("</body>\n</html>\n");
    return html.toUtf8();
}

QByteArray ReportRtf(const PreparedReport&, const PageSource& pages)
{
    // Courier New is fixed-width and is used at \fs16 (8 pt), so the spaces that textLine inserts
    // line up as columns.
    QString rtf = QStringLiteral(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\\f0\\fs16\r\n");
    pages([&](const PreparedPage& page, int index, int) {
        // \page goes before every page but the first.
        if (index > 0)
            rtf += QStringLiteral("\\page\r\n");
        for (const TextRow& row : rowsOf(page))
            rtf += RtfEscaped(textLine(row)) + QStringLiteral("\\par\r\n");
    });
    rtf += QStringLiteral("}\r\n");
    // toLatin1 loses nothing because RtfEscaped output is 7-bit.
    return rtf.toLatin1();
}

// ---------------------------------------------------------------------------------------------
// Files

namespace {

/// Qt's PDF engine compresses each finished page through two fresh 10 MB buffers. With glibc's
/// defaults the heap hands that memory back to the system after every page and takes it again
/// for the next one (a third of the time of a long export went to those page faults). Memory up
/// to these sizes is therefore kept by the heap once freed; it is reused, not grown, page after
/// page.
void keepPageBuffersInHeap()
{
#if defined(__GLIBC__)
    // call_once sets the heap thresholds once per process, however many exports run.
    static std::once_flag once;
    std::call_once(once, [] {
        // Blocks under 32 MB come from the heap rather than from separate mappings, and the heap
        // hands back free memory at its top only once more than 64 MB is free there, so the page
        // buffers stay allocated.
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    });
#endif
}

/// The standard PDF through Qt's PDF engine: for reports in fonts the program's own writer
/// cannot embed.
void writePdfThroughQt(const PreparedReport& header, const PageSource& pages, const QString& path,
    const ExportProgress& progress)
{
    keepPageBuffersInHeap();
    // QSaveFile writes to a temporary file; the target is replaced only by the commit below.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("Impossibile creare il file \"%1\": %2")
                                     .arg(path, file.errorString())
                                     .toStdString());
    {
        QPdfWriter writer(&file);
        // At 600 dpi pxPerMm is about 23.6, so all drawing is in device pixels of the PDF.
        writer.setResolution(600);
        writer.setTitle(header.title);
        writer.setCreator(QStringLiteral("Contivo"));
        writer.setPageSize(QPageSize(header.pageSize, QPageSize::Millimeter));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        const double pxPerMm = writer.resolution() / 25.4;
        bool started = false;
        // painter.begin opens the first page itself, so it is called on the first visit and every
        // later page opens with newPage.
        pages([&](const PreparedPage& page, int index, int count) {
            if (!started) {
                if (!painter.begin(&writer))
                    throw std::runtime_error(
                        QStringLiteral("Impossibile scrivere il PDF \"%1\".").arg(path).toStdString());
                started = true;
            } else {
                writer.newPage();
            }
            PaintPage(painter, page, QPointF(0, 0), pxPerMm);
            // On cancel the painter is ended and cancelWriting makes the save file discard its
            // output, so the target stays untouched.
            if (progress && !progress(index + 1, count)) {
                painter.end();
                file.cancelWriting();
                throw Cancelled();
            }
        });
        // With no pages, the painter is still begun and ended so that a PDF document is produced.
        if (!started && !painter.begin(&writer))
            throw std::runtime_error(
                QStringLiteral("Impossibile scrivere il PDF \"%1\".").arg(path).toStdString());
        painter.end();
    }
    // Only here does the PDF replace the file at path; a failed commit raises an error carrying
    // the save file's message.
    if (!file.commit())
        throw std::runtime_error(QStringLiteral("Impossibile scrivere il file \"%1\": %2")
                                     .arg(path, file.errorString())
                                     .toStdString());
}

void writePdf(const PreparedReport& header, const PageSource& pages, const QString& path,
    const ExportProgress& progress)
{
    try {
        // The program's own writer is tried first; when it raises UnsupportedPdfFont, the report
        // is written again through Qt's engine.
        ReportPdfWriter writer(path, header, QDateTime::currentDateTime());
        pages([&](const PreparedPage& page, int index, int count) {
            writer.addPage(page);
            if (progress && !progress(index + 1, count))
                throw Cancelled();
        });
        writer.finish();
    } catch (const UnsupportedPdfFont&) {
        // The fallback visits the pages again from the first one, so the PageSource must be
        // callable twice, and progress restarts from page 1.
        writePdfThroughQt(header, pages, path, progress);
    }
}

void writeXls(
    const PreparedReport&, const PageSource& pages, const QString& path, const ExportProgress& progress)
{
    // Columns: the distinct left edges (to the millimetre) of the report's texts, in order.
    std::map<long, int> columns;
    // This first pass over all pages only collects left edges; a second pass below writes the
    // cells.
    pages([&](const PreparedPage& page, int, int) {
        for (const TextRow& row : rowsOf(page))
            for (const PreparedItem* item : row.items)
                columns.emplace(std::lround(item->rect.left()), 0);
    });
    // Map keys come in ascending order, so columns are numbered left to right from 1: left edges
    // of 12.4, 40.0 and 12.6 round to 12, 40 and 13 and become columns 1, 3 and 2.
    int next = 1;
    for (auto& [left, column] : columns)
        column = next++;

    // The library writes the file itself: it writes a temporary file beside the target (named
    // .xls, as the library wants), which then replaces the target in one rename.
    const QFileInfo target(path);
    // The temporary file sits in the target's directory, hidden by a leading dot and made distinct
    // by the process id, so the final rename stays within one directory.
    const QString tempPath = target.absolutePath() + QStringLiteral("/.") + target.fileName()
        + QStringLiteral(".%1.tmp.xls").arg(QCoreApplication::applicationPid());
    // Removes the temporary file when the function is left by an exception, a cancel included;
    // keep is set only after the rename succeeded.
    struct RemoveOnFailure {
        QString path;
        bool keep = false;
        ~RemoveOnFailure()
        {
            if (!keep)
                QFile::remove(path);
        }
    } cleanup { tempPath };
    XlsHandle lib = OpenXlsLibrary(tempPath);
    const XlsFont font = XlsDataFont();
    XlsFont bold = XlsDataFont();
    bold.bold = true;
    // Rows are numbered from 1 and continue across pages without gaps.
    int xlsRow = 0;
    pages([&](const PreparedPage& page, int index, int count) {
        for (const TextRow& row : rowsOf(page)) {
            ++xlsRow;
            for (const PreparedItem* item : row.items) {
                // The first pass registered every left edge of the same pages, so this lookup
                // finds the column assigned there.
                const int column = columns[std::lround(item->rect.left())];
                const XlsFont& f = item->font.bold ? bold : font;
                // Items that carry a number become numeric cells; all others are stored as
                // simplified text.
                if (item->hasNumber)
                    XlsAddDoubleCell(*lib, xlsRow, column, QString(), f, item->number);
                else
                    XlsAddStringCell(*lib, xlsRow, column, QString(), f, item->text.simplified());
            }
        }
        if (progress && !progress(index + 1, count))
            throw Cancelled();
    });
    XlsSaveToFile(*lib, tempPath);
    CloseXlsLibrary(std::move(lib));
    // Permissions are set on the temporary file before it takes the target's name.
    QFile::setPermissions(tempPath, kPrivateFilePermissions);
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) != 0)
        throw std::runtime_error(
            QStringLiteral("Impossibile scrivere il file \"%1\".").arg(path).toStdString());
    cleanup.keep = true;
}

}

QStringList ExportFormats()
{
    // The unknown-format error also shows this list.
    return { QStringLiteral("pdf"), QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("xls"),
        QStringLiteral("rtf"), QStringLiteral("html"), QStringLiteral("rtf-layout"),
        QStringLiteral("html-layout") };
}

void ExportReport(const PreparedReport& header, const PageSource& pages, const QString& format,
    const QString& path, const ExportProgress& progress)
{
    // Format names are case-insensitive, and "htm" is accepted as well as "html".
    const QString f = format.toLower();
    if (f == QLatin1String("pdf")) {
        writePdf(header, pages, path, progress);
        return;
    }
    if (f == QLatin1String("xls")) {
        writeXls(header, pages, path, progress);
        return;
    }
    // The text formats are built in memory, then written at once: progress counts the pages
    // turned into text, and a cancel leaves nothing behind.
    const PageSource counted = !progress ? pages : [&](const PageVisitor& visit) {
        // The wrapper reports progress after each page has been turned into text and throws
        // Cancelled on refusal, before anything is written.
        pages([&](const PreparedPage& page, int index, int count) {
            visit(page, index, count);
            if (!progress(index + 1, count))
                throw Cancelled();
        });
    };
    QByteArray bytes;
    if (f == QLatin1String("txt"))
        bytes = ReportText(header, counted);
    else if (f == QLatin1String("csv"))
        bytes = ReportCsv(header, counted);
    else if (f == QLatin1String("html") || f == QLatin1String("htm"))
        bytes = ReportHtml(header, counted);
    else if (f == QLatin1String("rtf"))
        bytes = ReportRtf(header, counted);
    else if (f == QLatin1String("html-layout"))
        bytes = ReportLayoutHtml(header, counted);
    else if (f == QLatin1String("rtf-layout"))
        bytes = ReportLayoutRtf(header, counted);
    else
        throw std::runtime_error(
            QStringLiteral("Formato di esportazione sconosciuto \"%1\" (si può usare: %2).")
                .arg(format, ExportFormats().join(QStringLiteral(", ")))
                .toStdString());
    // The file is written only once the whole text has been built.
    writeFileAtomically(path, bytes);
}

void PrintReport(const PreparedReport& report, QPrinter& printer, int fromPage, int toPage)
{
    keepPageBuffersInHeap(); // the printer's pages go through the same PDF engine
    const int count = int(report.pages.size());
    // Page numbers are 1-based. Zero or less means from the first page or to the last, and larger
    // numbers are clamped: from 3 to 99 on a 10-page report prints pages 3 to 10.
    const int first = fromPage > 0 ? std::min(fromPage, count) : 1;
    const int last = toPage > 0 ? std::min(toPage, count) : count;
    // Full-page mode lets painting cover the whole paper rather than only the printable area.
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(report.pageSize, QPageSize::Millimeter));
    if (!report.title.isEmpty())
        printer.setDocName(report.title);
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("Impossibile avviare la stampa sulla stampante scelta.");
    // pxPerMm follows the printer's resolution; 600 dpi gives about 23.6.
    const double pxPerMm = printer.resolution() / 25.4;
    // The printer's page may start at its hardware margin: draw relative to the paper's corner.
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    // The offset is zero when the page rectangle starts at the paper's corner, and it is negative
    // by the hardware margin otherwise.
    const QPointF origin(paper.left() - page.left(), paper.top() - page.top());
    for (int i = first; i <= last; ++i) {
        // Each page after the first begins with newPage, since begin already opened the first.
        if (i > first)
            printer.newPage();
        PaintPage(painter, report.pages[size_t(i - 1)], origin, pxPerMm);
    }
    painter.end();
}

}
