#pragma once

#include "report/ReportApi.h"
#include "report/ReportTemplate.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QRectF>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace contivo::report {

/// One positioned item of a prepared page, in millimetres from the page's top-left corner.
struct PreparedItem {
    enum class Kind { Text, Line, Rect };
    Kind kind = Kind::Text;
    QRectF rect; ///< Line: from topLeft to bottomRight
    QString text; ///< the whole text (before fitting); what find and the text exports read
    QStringList lines; ///< the text as drawn: wrapped or cut to the width
    TextFont font; ///< the font as drawn (a shrunk size included)
    Qt::Alignment align = Qt::AlignLeft;
    QColor color = Qt::black;
    QColor fill;
    QColor frame;
    double penWidth = 0.2;
    bool hasNumber = false; ///< the text is one number (the spreadsheet export writes it as a number)
    double number = 0; ///< that number, rounded as shown
    bool graphic = false; ///< part of a chart: drawn, but not a text of the report's table
    TextFit fit = TextFit::Ellipsis; ///< kept to fit the text again once the page count is known
};

struct PreparedPage {
    std::vector<PreparedItem> items;
};

/// A report prepared into pages.
struct PreparedReport {
    QString title;
    QSizeF pageSize { 210, 297 };
    QRectF printable; ///< the page inside its margins
    std::vector<PreparedPage> pages;
};

/// Horizontal room a text keeps from the sides of its box, millimetres.
inline constexpr double kTextPadding = 0.6;

/// Text widths and line heights in millimetres, measured device-independently (no hinting), the
/// same way the renderer draws.
class TextMeasure {
public:
    static double width(const TextFont& font, const QString& text);
    static double lineHeight(const TextFont& font);
    /// From the top of a line to its baseline.
    static double ascent(const TextFont& font);
    /// Makes font.size smaller (down to half, at least 4 points) until a line fits the height.
    static void fitHeight(TextFont& font, double height);
    /// The lines of a text fitted to a box: cut with "…", wrapped, or in a smaller font.
    /// font.size may be reduced (Shrink, or a box lower than the font's line).
    static QStringList fit(const QString& text, TextFont& font, TextFit fit, double width, double height);
};

/// The font as the renderer and the measure build it (no hinting, so widths scale linearly).
QFont MakeFont(const TextFont& style, double scale = 1.0);

/// Where the preparing stands, for progress: pages made so far. Returning false cancels.
using PrepareProgress = std::function<bool(int pagesDone)>;

/// Thrown when the user cancelled a long step (preparing or exporting); nothing was written.
class Cancelled : public std::runtime_error {
public:
    Cancelled()
        : std::runtime_error("Operazione annullata.")
    {
    }
};

/// The report's title, page and printable area, before any page is prepared.
PreparedReport ReportHeader(const ReportTemplate& tmpl);

/// Prepares a loaded template with the request's variables, data sets and rounding into pages.
/// Throws ReportError (file, line, problem) for an unknown data set, field or variable use, or a
/// bad value; Cancelled when progress returns false.
PreparedReport PrepareReport(const ReportTemplate& tmpl, const ReportRequest& request,
    const QDateTime& now = QDateTime::currentDateTime(), const PrepareProgress& progress = {});

/// A report prepared a few pages at a time, so that a window shows the first pages while the rest
/// is prepared, and the user can stop it. The template must outlive the preparation.
class ReportPreparation {
public:
    /// Binds the names and opens the first page. Throws ReportError as PrepareReport does.
    ReportPreparation(const ReportTemplate& tmpl, ReportRequest request, const QDateTime& now);
    ~ReportPreparation();
    ReportPreparation(const ReportPreparation&) = delete;
    ReportPreparation& operator=(const ReportPreparation&) = delete;

    /// Goes on until `pages` more pages are finished or the report is complete; true when it is
    /// complete (the page counts are then filled in). Throws ReportError.
    bool prepareMore(int pages);
    bool finished() const;
    /// Whether stop() ended it before the end.
    bool stopped() const;
    /// The share of the data laid out so far, 0 to 1.
    double progress() const;
    /// The pages finished so far. Until the report is complete a page count reads "…".
    const PreparedReport& report() const;
    /// Ends the preparation here: the pages finished so far are the report, their page counts
    /// stay "…" (in the texts that find and the exports read too).
    void stop();

private:
    struct State;
    std::unique_ptr<State> m;
};

/// The same, handing each finished page to the sink as soon as it is ready instead of keeping
/// them (so long reports are written without holding every page). The page count texts are right
/// because the pages are counted first. Returns the number of pages.
int PrepareReportStreamed(const ReportTemplate& tmpl, const ReportRequest& request, const QDateTime& now,
    const std::function<void(PreparedPage&&, int pageIndex, int pageCount)>& sink, PreparedReport& header,
    const PrepareProgress& progress = {});

}
