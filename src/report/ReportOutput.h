#pragma once

#include "report/ReportEngine.h"

#include <QImage>
#include <QString>

#include <functional>

class QPainter;
class QPrinter;

namespace contivo::report {

/// Draws one prepared page with its top-left corner at origin (device pixels), pxPerMm device
/// pixels to the millimetre. Fonts are scaled to the device, so the same page looks the same on
/// the screen at any zoom, on a printer and in a PDF. highlight (millimetres), when not empty, is
/// drawn as a translucent yellow box over the page (a match of find).
void PaintPage(QPainter& painter, const PreparedPage& page, const QPointF& origin, double pxPerMm,
    const QRectF& highlight = QRectF());

/// Where the lines of a text item are drawn: visit(line, start of its baseline) for each line,
/// in millimetres from the page's corner. The block of lines is centred in the box's height; a
/// left line starts at the box's padding, a right one ends at it, a centred one is centred,
/// placed from the measured widths (the same positions a layout in the line's box gives).
void ForEachTextLine(
    const PreparedItem& item, const std::function<void(const QString&, const QPointF&)>& visit);

/// A picture of the page at the given resolution (white background).
QImage RenderPageImage(const PreparedReport& report, const PreparedPage& page, double dpi);

/// Visits pages in order: (page, index, count).
using PageVisitor = std::function<void(const PreparedPage&, int index, int count)>;
/// Something that hands out a report's pages in order: the prepared pages in memory, or the
/// engine preparing them one by one.
using PageSource = std::function<void(const PageVisitor&)>;
PageSource PagesOf(const PreparedReport& report);

/// Export progress: pages written so far of the total; returning false cancels (Cancelled is
/// thrown and no file is left behind).
using ExportProgress = std::function<bool(int done, int total)>;

/// The export formats by their command-line names: pdf, txt, csv, xls, rtf, html (the texts only,
/// row by row), rtf-layout, html-layout (the pages as laid out: positions, fonts, frames, page
/// breaks).
QStringList ExportFormats();

/// Writes the report to path in the format. The file is replaced atomically (temporary file,
/// then rename). Throws std::runtime_error with a readable message on failure (unknown format,
/// write error, spreadsheet library missing), Cancelled when progress returns false.
void ExportReport(const PreparedReport& header, const PageSource& pages, const QString& format,
    const QString& path, const ExportProgress& progress = {});

/// The text-only renderings as the bytes of their files.
QByteArray ReportText(const PreparedReport& header, const PageSource& pages); ///< cp1252, CR LF
QByteArray ReportCsv(const PreparedReport& header, const PageSource& pages); ///< cp1252, CR LF
QByteArray ReportHtml(const PreparedReport& header, const PageSource& pages); ///< UTF-8
QByteArray ReportRtf(const PreparedReport& header, const PageSource& pages); ///< 7-bit RTF

/// Prints pages fromPage..toPage (1-based, 0 = all) on the printer, which already carries the
/// copies and the rest of the user's choices. Throws std::runtime_error when the printer cannot
/// be started.
void PrintReport(const PreparedReport& report, QPrinter& printer, int fromPage = 0, int toPage = 0);

}
