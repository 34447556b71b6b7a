/*
 * Turns a report template and the request's data sets into laid-out pages of positioned items
 * (texts, lines, boxes and chart parts), with text measured in millimetres through cached font
 * metrics. A Preparer first binds every field reference to a data set and column. It then places
 * bands row by row: page header, title (first page only), column header, group headers, data band,
 * group footers, and finally the summary and page footer, opening a new page when a band does not
 * fit. Texts that show the page count carry a marker until the total is known, and fillPageCount
 * then puts the number in and fits them again. ReportPreparation runs this a few pages at a time,
 * while PrepareReportStreamed counts the pages in a cheap first pass and hands each page of a
 * second pass to a sink.
 */
#include "report/ReportEngine.h"

#include "base/DateTime.h"
#include "base/SystemFormats.h"
#include "report/ReportNumber.h"
#include "storage/RecordTable.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>

#include <algorithm>
#include <cmath>

namespace contivo::report {

// ---------------------------------------------------------------------------------------------
// Measuring text

namespace {

/// The resolution text is measured at: fine enough that rounding to device pixels is negligible.
constexpr double kMeasureDpi = 1200.0;
// Millimetres per measuring pixel: 25.4 / 1200 ≈ 0.0212, so a 240-pixel advance is 5.08 mm.
constexpr double kMmPerMeasurePixel = 25.4 / kMeasureDpi;
// U+2026, the horizontal ellipsis: it ends a cut text and stands in for a page count that is not
// known yet.
const QChar kEllipsis(0x2026);

/// A font's metrics with the widths of the texts measured with it: the same dates, types and
/// amounts come back on every page, and shaping a text again costs far more than a lookup.
struct FontMeasure {
    // Height and ascent are turned from measuring pixels into millimetres once; the metrics come
    // from the 1200-dpi image that MeasureCache holds.
    explicit FontMeasure(const QFontMetricsF& m)
        : metrics(m)
        , height(m.height() * kMmPerMeasurePixel)
        , ascent(m.ascent() * kMmPerMeasurePixel)
    {
    }
    QFontMetricsF metrics;
    // A copy of the style this measure belongs to: measureFor keeps a pointer to this copy rather
    // than to the list entry's own, which may move when the vector reallocates.
    TextFont style;
    double height;
    double ascent;
    // Widths in millimetres, keyed by the exact text.
    QHash<QString, double> widths;

    double width(const QString& text)
    {
        const auto it = widths.constFind(text);
        if (it != widths.constEnd())
            return *it;
        // Bounded: comments are mostly different from row to row.
        if (widths.size() >= 50000)
            widths.clear();
        const double w = metrics.horizontalAdvance(text) * kMmPerMeasurePixel;
        widths.insert(text, w);
        return w;
    }
};

// The measuring device and the measures of the fonts seen so far. One static instance lives for
// the whole program.
struct MeasureCache {
    QImage device;
    /// A report uses a handful of fonts: a short list compared field by field is quicker than
    /// building a key for a hash.
    std::vector<std::pair<TextFont, std::unique_ptr<FontMeasure>>> fonts;
    MeasureCache()
        : device(1, 1, QImage::Format_RGB32)
    {
        // QImage takes its resolution in dots per metre: 1200 / 0.0254 ≈ 47244.09, rounded to
        // 47244, so the fonts resolve at 1200 dpi.
        const int dpm = int(std::lround(kMeasureDpi / 0.0254));
        device.setDotsPerMeterX(dpm);
        device.setDotsPerMeterY(dpm);
    }
};

// Finds or creates the measure for a style. The fast path compares against the previous call's
// style. Otherwise it searches the short list linearly and appends a new entry on a miss. The
// returned reference stays valid because each FontMeasure lives on the heap through its
// unique_ptr.
FontMeasure& measureFor(const TextFont& style)
{
    static MeasureCache cache;
    // Most calls measure with the font of the call before.
    static FontMeasure* last = nullptr;
    static const TextFont* lastStyle = nullptr;
    // lastStyle points into the measure itself, so this comparison reads the copy made below and
    // not a list entry that may have moved.
    if (last && style == *lastStyle)
        return *last;
    auto it = std::find_if(
        cache.fonts.begin(), cache.fonts.end(), [&](const auto& entry) { return entry.first == style; });
    if (it == cache.fonts.end()) {
        cache.fonts.emplace_back(
            style, std::make_unique<FontMeasure>(QFontMetricsF(MakeFont(style), &cache.device)));
        it = std::prev(cache.fonts.end());
    }
    // The entries' fonts and measures live on the heap only through unique_ptr; the style is
    // copied into the measure so the pointer stays valid when the list grows.
    last = it->second.get();
    lastStyle = &last->style;
    // Keeps the copy that lastStyle points to equal to the style just asked for.
    last->style = style;
    return *last;
}

// Returns the text unchanged when it fits. Otherwise it returns the longest prefix (trailing
// spaces trimmed) followed by "…", "…" alone when no prefix fits, or an empty text when even "…"
// is too wide. The binary search assumes that a longer prefix is never narrower.
QString cutToWidth(const QString& text, const TextFont& font, double width)
{
    if (TextMeasure::width(font, text) <= width)
        return text;
    // The longest prefix that fits with "…" after it (binary search on the length).
    qsizetype lo = 0, hi = text.size();
    while (lo < hi) {
        // Rounding up keeps the search moving. With lo 3 and hi 4, mid is 4; rounding down would
        // give 3, set lo to 3 again and loop forever.
        const qsizetype mid = (lo + hi + 1) / 2;
        if (TextMeasure::width(font, text.left(mid).trimmed() + kEllipsis) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    // No prefix fits together with "…".
    if (lo == 0)
        return TextMeasure::width(font, QString(kEllipsis)) <= width ? QString(kEllipsis) : QString();
    return text.left(lo).trimmed() + kEllipsis;
}

// Fills lines greedily word by word within each '\n'-separated paragraph. Runs of spaces collapse
// because empty words are skipped. A single word wider than the box is split over as many lines as
// it needs.
QStringList wrapToWidth(const QString& text, const TextFont& font, double width)
{
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString current;
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
            if (TextMeasure::width(font, candidate) <= width) {
                current = candidate;
                continue;
            }
            if (!current.isEmpty())
                lines << current;
            // A word wider than the box is broken where it must be.
            QString rest = word;
            // Each pass cuts the longest prefix that fits, but keeps at least one character, so
            // the loop always ends. With "ABCDEFG" and room for three letters, it emits "ABC" and
            // then "DEF", and "G" is left over.
            while (TextMeasure::width(font, rest) > width && rest.size() > 1) {
                qsizetype n = rest.size() - 1;
                while (n > 1 && TextMeasure::width(font, rest.left(n)) > width)
                    --n;
                lines << rest.left(n);
                rest = rest.mid(n);
            }
            // The last piece of a broken word starts the next line, so the following words can
            // still join it.
            current = rest;
        }
        // Each paragraph's last line is added even when empty, so blank lines in the text survive
        // as empty lines.
        lines << current;
    }
    return lines;
}

}

// Point size is the style's size times scale. Hinting is off and outline glyphs are forced, so
// advances are not snapped to a device's pixel grid and the measurements hold on any output.
QFont MakeFont(const TextFont& style, double scale)
{
    QFont font(style.family);
    font.setPointSizeF(style.size * scale);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::ForceOutline);
    return font;
}

double TextMeasure::width(const TextFont& font, const QString& text)
{
    return measureFor(font).width(text);
}

double TextMeasure::lineHeight(const TextFont& font)
{
    return measureFor(font).height;
}

double TextMeasure::ascent(const TextFont& font)
{
    return measureFor(font).ascent;
}

// Lowers the size in 0.5-point steps down to half the current size, but never below 4 points. A
// 10-point font stops at 5 points even if it is still too tall for the box.
void TextMeasure::fitHeight(TextFont& font, double height)
{
    // A box lower than one line takes a smaller font.
    const double minSize = std::max(4.0, font.size * 0.5);
    while (lineHeight(font) > height && font.size > minSize)
        font.size = std::max(minSize, font.size - 0.5);
}

// Returns the lines to draw and may lower font.size. Wrap keeps single-line texts whole and
// otherwise wraps them; Shrink lowers the size until the text fits, then cuts what is still too
// wide; Ellipsis puts spaces in place of newlines and cuts. Wrapped lines may need more height
// than the box has, and buildBand grows the band for them.
QStringList TextMeasure::fit(const QString& text, TextFont& font, TextFit fit, double width, double height)
{
    // A small reserve so the drawing on any device (whose glyph advances round differently)
    // stays inside the box.
    width = std::max(0.0, width * 0.97);
    // Taken before fitHeight lowers the size, so Shrink's floor is half the template's size, not
    // half of an already reduced one.
    const double minSize = std::max(4.0, font.size * 0.5);
    fitHeight(font, height);
    switch (fit) {
    case TextFit::Wrap:
        if (text.contains(QLatin1Char('\n')) || TextMeasure::width(font, text) > width)
            return wrapToWidth(text, font, width);
        return { text };
    case TextFit::Shrink:
        while (TextMeasure::width(font, text) > width && font.size > minSize)
            font.size = std::max(minSize, font.size - 0.5);
        return { cutToWidth(text, font, width) };
    case TextFit::Ellipsis:
        break;
    }
    QString single = text;
    single.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return { cutToWidth(single, font, width) };
}

// ---------------------------------------------------------------------------------------------
// Preparing

namespace {

/// Stands for the page count in texts until the pages are counted.
const QString kPagesMark = QStringLiteral("\x01P\x01");

// A request data set by name. findDataSet treats an entry with a null table as absent.
struct BoundDataSet {
    QString name;
    const RecordTable* table = nullptr;
};

/// What an expression is evaluated against: a row of the master data set and the rows its
/// aggregates run over.
struct Scope {
    // row is the master row that field reads use (-1 for none); begin and end bound the half-open
    // range of rows that aggregates run over.
    int row = -1;
    int begin = 0;
    int end = 0;
};

// Lays a template out one master row at a time. It must be built, then started with begin() (or
// run()); after that, step() places rows until it returns false. It keeps references to the
// template and the request, so both must outlive it.
class Preparer {
public:
    // Binds every name before any layout, so template errors surface at once. The body ends above
    // the bottom margin and the page footer: on a 297 mm page with a 10 mm margin and a 15 mm
    // footer, bands may reach 272 mm.
    Preparer(const ReportTemplate& tmpl, const ReportRequest& request, const QDateTime& now)
        : m_t(tmpl)
        , m_request(request)
        , m_now(now)
    {
        for (const auto& [name, table] : request.dataSets)
            m_dataSets.push_back({ name, table });
        // Without a master data set the report has no rows, and bind rejects any field outside a
        // chart.
        if (!m_t.masterDataSet.isEmpty()) {
            m_master = findDataSet(m_t.masterDataSet);
            if (m_master < 0)
                fail(m_t.masterLine, QStringLiteral("data set sconosciuto \"%1\"").arg(m_t.masterDataSet));
        }
        bindAll();
        // Only the master data set drives the rows; the other data sets are read only by charts.
        m_rows = m_master >= 0 ? m_dataSets[size_t(m_master)].table->RecordCount() : 0;
        m_bodyBottom
            = m_t.pageSize.height() - m_t.marginBottom - (m_t.pageFooter ? m_t.pageFooter->height : 0);
    }

    // Once a count above zero is set, Pages evaluates to that number instead of the marker, as in
    // the second streamed pass.
    void setPageCount(int pages) { m_knownPages = pages; }

    /// Runs the layout to the end; each finished page goes to the sink.
    void run(const std::function<void(PreparedPage&&, int)>& sink, const PrepareProgress& progress)
    {
        // Steps until done; finishPage may throw Cancelled when progress returns false.
        begin(sink, progress);
        while (step()) { }
    }

    /// Starts the layout: the first page is opened (its header bands placed).
    void begin(const std::function<void(PreparedPage&&, int)>& sink, const PrepareProgress& progress)
    {
        // Only the addresses are kept, so the sink and the progress callback must outlive the
        // layout.
        m_sink = &sink;
        m_progress = &progress;
        m_page = PreparedPage();
        m_pageIndex = -1;
        m_row = 0;
        m_done = false;
        // Ends of 0 make every group level start at the first row.
        m_groupEnd.assign(m_t.groups.size(), 0);
        m_groupBegin.assign(m_t.groups.size(), 0);
        startPage();
    }

    /// Places the bands of one master row (the summary and the last page footer after the last
    /// row). Returns false once the layout is complete.
    bool step()
    {
        // Calls after the end do nothing and keep returning false.
        if (m_done)
            return false;
        // With neither a data band nor groups, no row is placed, but the summary and the footers
        // are still laid out.
        const bool rowBands = m_t.data || !m_t.groups.empty();
        if (rowBands && m_row < m_rows) {
            placeRow(m_row++);
            return true;
        }
        if (m_t.summary)
            placeBand(*m_t.summary, Scope { m_rows > 0 ? 0 : -1, 0, m_rows }, 0);
        m_done = true;
        // The last page is finished only here, so its footer and its sink call come after the
        // summary.
        finishPage();
        return false;
    }

    int rowsDone() const { return m_row; }
    int rowCount() const { return m_rows; }
    bool done() const { return m_done; }

    /// Count-only layout: texts that do not wrap are neither evaluated nor fitted to their
    /// width (only their height matters), so the pages are counted at a fraction of the cost.
    void setLayoutOnly(bool layoutOnly) { m_layoutOnly = layoutOnly; }

    // Valid after the run: the index of the last page started, plus one.
    int pagesMade() const { return m_pageIndex + 1; }

private:
    [[noreturn]] void fail(int line, const QString& problem) const
    {
        // Each error names the template file and the template line of the object at fault.
        throw ReportError(m_t.path, line, problem);
    }

    int findDataSet(const QString& name) const
    {
        // The first entry with this name and a table wins; later duplicates are never reached.
        for (size_t i = 0; i < m_dataSets.size(); ++i)
            if (m_dataSets[i].name == name && m_dataSets[i].table)
                return int(i);
        return -1;
    }

    // Names are resolved once, before any row is read, so an unknown data set or field is an
    // error of the template even when the data set is empty.
    void bind(const ExprNode& node, int line, bool inChart)
    {
        // Writes the resolved data set index and column into the node itself, so evaluation later
        // needs no lookups.
        if (node.kind == ExprNode::Kind::Field) {
            node.dataSet = findDataSet(node.name);
            if (node.dataSet < 0)
                fail(line, QStringLiteral("data set sconosciuto \"%1\"").arg(node.name));
            const Field* field = m_dataSets[size_t(node.dataSet)].table->FindField(node.field);
            if (!field)
                fail(
                    line, QStringLiteral("il data set %1 non ha il campo \"%2\"").arg(node.name, node.field));
            node.column = field->Index();
            // A field from a data set other than the master is accepted only inside a chart, where
            // its own row index is supplied.
            if (node.dataSet != m_master && !inChart)
                fail(line,
                    QStringLiteral(
                        "il campo %1.%2 si legge solo nel grafico: i dati della stampa vengono da %3")
                        .arg(node.name, node.field, m_t.masterDataSet));
        }
        for (const auto& arg : node.args)
            bind(*arg, line, inChart);
    }

    void bindBand(const Band& band)
    {
        for (const ReportObject& object : band.objects) {
            // Texts bind with inChart false, so their fields must come from the master data set.
            if (const auto* text = std::get_if<TextObject>(&object)) {
                for (const TextPiece& piece : text->pieces)
                    if (piece.expression)
                        bind(*piece.expression, text->line, false);
            } else if (const auto* chart = std::get_if<ChartObject>(&object)) {
                // The chart's data set must exist even when the chart reads no field.
                const int ds = findDataSet(chart->dataSet);
                if (ds < 0)
                    fail(chart->line, QStringLiteral("data set sconosciuto \"%1\"").arg(chart->dataSet));
                bind(*chart->category, chart->line, true);
                for (const ChartSeries& s : chart->series)
                    bind(*s.value, chart->line, true);
                // A chart title evaluates with no chart row, so it is bound like an ordinary text.
                for (const TextPiece& piece : chart->title)
                    if (piece.expression)
                        bind(*piece.expression, chart->line, false);
                // Having bound the category and series, this ensures that each of their fields
                // comes from the chart's own data set.
                checkChartDataSet(*chart->category, ds, chart->line);
                for (const ChartSeries& s : chart->series)
                    checkChartDataSet(*s.value, ds, chart->line);
            }
        }
    }

    void checkChartDataSet(const ExprNode& node, int ds, int line) const
    {
        if (node.kind == ExprNode::Kind::Field && node.dataSet != ds)
            fail(line,
                QStringLiteral("il grafico legge %1 ma il campo %2 è di %3")
                    .arg(m_dataSets[size_t(ds)].name, node.field, node.name));
        for (const auto& arg : node.args)
            checkChartDataSet(*arg, ds, line);
    }

    void bindAll()
    {
        // Each band is optional; only those present are bound.
        for (const auto* band :
            { &m_t.titleBand, &m_t.pageHeader, &m_t.columnHeader, &m_t.data, &m_t.summary, &m_t.pageFooter })
            if (band->has_value())
                bindBand(**band);
        for (const Group& g : m_t.groups) {
            // The group expression is bound like a text: it is evaluated on master rows only.
            bind(*g.expression, g.line, false);
            if (g.header)
                bindBand(*g.header);
            if (g.footer)
                bindBand(*g.footer);
        }
    }

    QString groupKey(size_t level, int row) const
    {
        // The expression is evaluated on a one-row scope. Numbers keep 17 significant digits, so
        // two distinct doubles never share a key, and dates take ISO form, so keys compare as
        // exact strings.
        const Value v = eval(*m_t.groups[level].expression, Scope { row, row, row + 1 }, -1);
        switch (v.type) {
        case Value::Type::Number:
            return QString::number(v.number, 'g', 17);
        case Value::Type::Date:
            return v.date.toString(Qt::ISODate);
        default:
            return v.text;
        }
    }

    // Reads one cell as a Value. A row outside the table or a null cell gives an empty Value.
    // Dates become dates, integer and decimal types become numbers, booleans become the texts
    // "True" and "False", and any other type becomes text.
    Value fieldValue(const ExprNode& node, int row) const
    {
        const BoundDataSet& ds = m_dataSets[size_t(node.dataSet)];
        if (row < 0 || row >= ds.table->RecordCount())
            return Value();
        const FieldValue value = ds.table->VisibleValue(row, node.column);
        if (value.isNull())
            return Value();
        switch (ds.table->Fields(node.column).DataType()) {
        case FieldType::Date:
        case FieldType::DateTime:
            return Value::ofDate(dt::toDate(value.number()));
        case FieldType::Float:
        case FieldType::Currency:
        case FieldType::BCD:
            return Value::ofNumber(value.number());
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::Word:
        case FieldType::AutoInc:
            return Value::ofNumber(double(value.integer()));
        case FieldType::Boolean:
            return Value::ofText(value.boolean() ? QStringLiteral("True") : QStringLiteral("False"));
        default:
            return Value::ofText(value.text());
        }
    }

    // Numbers and dates use the system's general and date formats; any value that is not a number,
    // date or text becomes an empty string.
    static QString textOf(const Value& v)
    {
        switch (v.type) {
        case Value::Type::Number:
            return SystemFormats::formatGeneral(v.number);
        case Value::Type::Date:
            return SystemFormats::formatDate(v.date);
        case Value::Type::Text:
            return v.text;
        default:
            return QString();
        }
    }

    // Two dates compare as dates. If either side is a number, both compare as numbers through
    // toNumber. Anything else compares as text, case-sensitively.
    static int compare(const Value& a, const Value& b)
    {
        if (a.type == Value::Type::Date && b.type == Value::Type::Date)
            return a.date < b.date ? -1 : a.date > b.date ? 1 : 0;
        if (a.type == Value::Type::Number || b.type == Value::Type::Number) {
            const double x = a.toNumber(), y = b.toNumber();
            return x < y ? -1 : x > y ? 1 : 0;
        }
        return QString::compare(textOf(a), textOf(b));
    }

    /// rowsOf: the data set the aggregates run over (-1: the master data set over the scope).
    Value eval(const ExprNode& node, const Scope& scope, int chartRow) const
    {
        // chartRow at or above zero is the row a chart is reading; -1 means ordinary evaluation on
        // the scope.
        switch (node.kind) {
        case ExprNode::Kind::Literal:
            return node.literal;
        case ExprNode::Kind::Variable:
            // The first variable with a matching name wins; an unknown variable yields empty text
            // rather than an error.
            for (const auto& [name, value] : m_request.variables)
                if (name == node.name)
                    return Value::ofText(value);
            return Value::ofText(QString());
        case ExprNode::Kind::Field:
            // Outside charts, a master field reads the scope's row. Inside a chart, any field
            // reads chartRow. A non-master field with no chart row reads row -1 and gives an empty
            // Value.
            return fieldValue(node, node.dataSet == m_master && chartRow < 0 ? scope.row : chartRow);
        case ExprNode::Kind::Special:
            if (node.name == QLatin1String("Page"))
                return Value::ofNumber(m_pageIndex + 1);
            if (node.name == QLatin1String("Pages"))
                return m_knownPages > 0 ? Value::ofNumber(m_knownPages) : Value::ofText(kPagesMark);
            if (node.name == QLatin1String("Today"))
                return Value::ofDate(m_now.date());
            // Any other special name gives the current date and time as text, such as the system
            // date followed by "14:05".
            return Value::ofText(SystemFormats::formatDate(m_now.date()) + QLatin1Char(' ')
                + m_now.time().toString(QStringLiteral("HH:mm")));
        case ExprNode::Kind::Unary: {
            const Value v = eval(*node.args[0], scope, chartRow);
            if (node.op == QLatin1String("not"))
                return Value::ofNumber(v.truthy() ? 0 : 1);
            // Every unary operator other than "not" negates its operand as a number.
            return Value::ofNumber(-v.toNumber());
        }
        case ExprNode::Kind::Binary:
            return binary(node, scope, chartRow);
        case ExprNode::Kind::Call:
            return call(node, scope, chartRow);
        }
        return Value();
    }

    // "and" and "or" short-circuit, skipping the right side when the left decides the result. "&"
    // always joins as text, and "+" joins as text when either side is text. Division by zero
    // yields an empty Value. The remaining operators compare and yield 1 or 0.
    Value binary(const ExprNode& node, const Scope& scope, int chartRow) const
    {
        const QString& op = node.op;
        const Value a = eval(*node.args[0], scope, chartRow);
        if (op == QLatin1String("and") && !a.truthy())
            return Value::ofNumber(0);
        if (op == QLatin1String("or") && a.truthy())
            return Value::ofNumber(1);
        const Value b = eval(*node.args[1], scope, chartRow);
        if (op == QLatin1String("and") || op == QLatin1String("or"))
            return Value::ofNumber(b.truthy() ? 1 : 0);
        if (op == QLatin1String("&"))
            return Value::ofText(textOf(a) + textOf(b));
        if (op == QLatin1String("+")) {
            if (a.type == Value::Type::Text || b.type == Value::Type::Text)
                return Value::ofText(textOf(a) + textOf(b));
            return Value::ofNumber(a.toNumber() + b.toNumber());
        }
        if (op == QLatin1String("-"))
            return Value::ofNumber(a.toNumber() - b.toNumber());
        if (op == QLatin1String("*"))
            return Value::ofNumber(a.toNumber() * b.toNumber());
        if (op == QLatin1String("/")) {
            const double d = b.toNumber();
            return d == 0 ? Value() : Value::ofNumber(a.toNumber() / d);
        }
        // An operator not matched above falls through to a comparison whose result stays false,
        // which yields 0.
        const int c = compare(a, b);
        bool result = false;
        if (op == QLatin1String("="))
            result = c == 0;
        else if (op == QLatin1String("<>"))
            result = c != 0;
        else if (op == QLatin1String("<"))
            result = c < 0;
        else if (op == QLatin1String(">"))
            result = c > 0;
        else if (op == QLatin1String("<="))
            result = c <= 0;
        else if (op == QLatin1String(">="))
            result = c >= 0;
        return Value::ofNumber(result ? 1 : 0);
    }

    // IIF evaluates only the chosen branch. COUNT is the length of the scope. The accumulating
    // loop evaluates its argument on a one-row scope for each row, so a nested COUNT counts 1 per
    // row. An empty scope yields 0.
    Value call(const ExprNode& node, const Scope& scope, int chartRow) const
    {
        const QString& f = node.name;
        if (f == QLatin1String("IIF"))
            return eval(*node.args[eval(*node.args[0], scope, chartRow).truthy() ? 1 : 2], scope, chartRow);
        if (f == QLatin1String("ABS"))
            return Value::ofNumber(std::fabs(eval(*node.args[0], scope, chartRow).toNumber()));
        if (f == QLatin1String("UPPER"))
            return Value::ofText(textOf(eval(*node.args[0], scope, chartRow)).toUpper());
        if (f == QLatin1String("COUNT"))
            return Value::ofNumber(std::max(0, scope.end - scope.begin));
        // SUM, MIN, MAX over the rows of the scope.
        double acc = 0;
        bool any = false;
        // Worked case: MIN over 3, 1, 2 takes 3 from the first row, then 1, which 2 does not beat,
        // so the result is 1.
        for (int r = scope.begin; r < scope.end; ++r) {
            const double v = eval(*node.args[0], Scope { r, r, r + 1 }, chartRow).toNumber();
            if (f == QLatin1String("SUM"))
                acc += v;
            else if (!any || (f == QLatin1String("MIN") ? v < acc : v > acc))
                acc = v;
            any = true;
        }
        return Value::ofNumber(acc);
    }

    // -- Layout ---------------------------------------------------------------------------------

    void placeRow(int r)
    {
        const size_t levels = m_t.groups.size();
        // Groups that begin at this row, outermost first.
        for (size_t g = 0; g < levels; ++g) {
            // This level's current group has not ended yet, so it neither restarts nor gets a new
            // header.
            if (r < m_groupEnd[g])
                continue;
            m_groupBegin[g] = r;
            // The scan stops at the enclosing group's end, so an inner group never crosses an
            // outer boundary even when its key repeats.
            const int outerEnd = g == 0 ? m_rows : m_groupEnd[g - 1];
            const QString key = groupKey(g, r);
            int e = r + 1;
            while (e < outerEnd && groupKey(g, e) == key)
                ++e;
            m_groupEnd[g] = e;
            // Groups inside one that restarts must restart at this row too, even if their key is
            // unchanged.
            for (size_t inner = g + 1; inner < levels; ++inner)
                m_groupEnd[inner] = r;
            if (m_t.groups[g].header) {
                // The room for one data band is kept below a group header, so the header never
                // ends a page without a row under it.
                const double keep = m_t.data ? m_t.data->height : 0;
                placeBand(*m_t.groups[g].header, Scope { r, r, e }, keep);
            }
        }
        if (m_t.data)
            placeBand(*m_t.data, Scope { r, m_groupBegin.empty() ? 0 : m_groupBegin.back(), r + 1 }, 0);
        // Groups that end at this row, innermost first.
        for (size_t g = levels; g-- > 0;) {
            // A group ends here when its end is the next row; footers run innermost first and
            // aggregate over the group's rows.
            if (m_groupEnd[g] == r + 1 && m_t.groups[g].footer)
                placeBand(*m_t.groups[g].footer, Scope { r, m_groupBegin[g], r + 1 }, 0);
        }
    }

    // Page headers are placed with no fit check. The title band appears only on the first page.
    // m_freshTop records where the body starts, so placeBand can tell whether the page is still
    // empty.
    void startPage()
    {
        ++m_pageIndex;
        m_page = PreparedPage();
        m_y = m_t.marginTop;
        const Scope whole { m_rows > 0 ? 0 : -1, 0, m_rows };
        if (m_t.pageHeader)
            emitBand(*m_t.pageHeader, whole);
        if (m_pageIndex == 0 && m_t.titleBand)
            emitBand(*m_t.titleBand, whole);
        if (m_t.columnHeader)
            emitBand(*m_t.columnHeader, whole);
        m_freshTop = m_y;
    }

    void finishPage()
    {
        if (m_t.pageFooter) {
            // The page footer sits at a fixed distance from the bottom, wherever the body ended.
            m_y = m_t.pageSize.height() - m_t.marginBottom - m_t.pageFooter->height;
            emitBand(*m_t.pageFooter, Scope { m_rows > 0 ? 0 : -1, 0, m_rows });
        }
        (*m_sink)(std::move(m_page), m_pageIndex);
        // An empty progress callback is never called. One that returns false stops the layout with
        // Cancelled after the page has reached the sink.
        if (*m_progress && !(*m_progress)(m_pageIndex + 1))
            throw Cancelled();
    }

    /// Places a band, starting a new page first when it (and the room to keep below it) does not
    /// fit on this one.
    void placeBand(const Band& band, const Scope& scope, double keepBelow)
    {
        std::vector<PreparedItem> items;
        const double height = buildBand(band, scope, items);
        // Example: at y 260 mm, a band 8 mm high with 5 mm kept below would reach 273 mm, beyond
        // 272, so the page breaks. A page with nothing below its headers never breaks, so an
        // oversize band cannot start empty pages forever. The 1e-9 margin absorbs floating-point
        // error.
        if (m_y + height + keepBelow > m_bodyBottom + 1e-9 && m_y > m_freshTop + 1e-9) {
            finishPage();
            startPage();
        }
        // A band taller than a whole page body is still placed (its texts were fitted already).
        for (PreparedItem& item : items) {
            item.rect.translate(m_t.marginLeft, m_y);
            m_page.items.push_back(std::move(item));
        }
        m_y += height;
    }

    // Like placeBand, but it never breaks the page; it is used for headers and footers, whose
    // place is fixed.
    void emitBand(const Band& band, const Scope& scope)
    {
        std::vector<PreparedItem> items;
        const double height = buildBand(band, scope, items);
        for (PreparedItem& item : items) {
            item.rect.translate(m_t.marginLeft, m_y);
            m_page.items.push_back(std::move(item));
        }
        m_y += height;
    }

    /// The band's items relative to its top-left corner; returns its height (grown for wrapped
    /// texts).
    double buildBand(const Band& band, const Scope& scope, std::vector<PreparedItem>& out)
    {
        double grow = 0;
        double growFrom = band.height;
        const size_t first = out.size();
        for (const ReportObject& object : band.objects) {
            if (const auto* text = std::get_if<TextObject>(&object)) {
                PreparedItem item = buildText(*text, scope);
                // The height a text needs is its line count times the font's line height, after
                // fit has possibly lowered the font.
                const double needed = item.lines.size() * TextMeasure::lineHeight(item.font);
                if (needed > item.rect.height() + 1e-9) {
                    const double extra = needed - item.rect.height();
                    item.rect.setHeight(needed);
                    if (extra > grow) {
                        grow = extra;
                        growFrom = text->rect.bottom();
                    }
                }
                out.push_back(std::move(item));
            } else if (const auto* line = std::get_if<LineObject>(&object)) {
                PreparedItem item;
                item.kind = PreparedItem::Kind::Line;
                item.rect = QRectF(line->from, line->to);
                item.color = line->color;
                item.penWidth = line->width;
                out.push_back(std::move(item));
            } else if (const auto* rect = std::get_if<RectObject>(&object)) {
                PreparedItem item;
                item.kind = PreparedItem::Kind::Rect;
                item.rect = rect->rect;
                item.fill = rect->fill;
                item.frame = rect->frame;
                item.penWidth = rect->width;
                out.push_back(std::move(item));
            } else if (const auto* chart = std::get_if<ChartObject>(&object)) {
                buildChart(*chart, out);
            }
        }
        if (grow > 0) {
            // What lies below the growing text moves down; boxes spanning it grow with it.
            for (size_t i = first; i < out.size(); ++i) {
                PreparedItem& item = out[i];
                // Texts that straddle the growth line keep their place and height.
                if (item.kind == PreparedItem::Kind::Text && item.rect.bottom() > growFrom + 1e-9
                    && item.rect.top() < growFrom)
                    continue; // the growing text itself
                if (item.rect.top() >= growFrom - 1e-9)
                    item.rect.translate(0, grow);
                else if (item.kind == PreparedItem::Kind::Rect && item.rect.bottom() >= growFrom - 1e-9)
                    item.rect.setBottom(item.rect.bottom() + grow);
                else if (item.kind == PreparedItem::Kind::Line
                    && std::max(item.rect.top(), item.rect.bottom()) >= growFrom - 1e-9)
                    item.rect.setBottom(item.rect.bottom() + grow);
            }
        }
        return band.height + grow;
    }

    PreparedItem buildText(const TextObject& text, const Scope& scope)
    {
        PreparedItem item;
        item.kind = PreparedItem::Kind::Text;
        item.rect = text.rect;
        item.font = text.font;
        item.align = text.align;
        item.color = text.color;
        item.fill = text.fill;
        item.frame = text.frame;
        item.fit = text.fit;
        // In the count-only pass, a text that cannot wrap keeps one line whatever it says, so
        // skipping evaluation leaves the band's height as in the full pass.
        if (m_layoutOnly && text.fit != TextFit::Wrap) {
            // One line whatever the text: only the font's height can make the band grow.
            TextMeasure::fitHeight(item.font, item.rect.height());
            item.lines = QStringList { QString() };
            return item;
        }
        bool negative = false;
        int numbers = 0;
        // A text made of exactly one piece that yields one number is marked as numeric through
        // hasNumber.
        bool onlyNumber = text.pieces.size() == 1;
        for (const TextPiece& piece : text.pieces) {
            if (!piece.expression) {
                item.text += piece.literal;
                continue;
            }
            const Value v = eval(*piece.expression, scope, -1);
            if (v.type == Value::Type::Number && text.decimals >= 0) {
                // Negativity is judged from the rounded text, so a value that rounds to zero takes
                // the negative colour only if that text starts with '-'.
                const QString rounded = RoundedDecimal(v.number, text.decimals, m_request.rounding);
                negative = negative || rounded.startsWith(QLatin1Char('-'));
                item.text += FormatReportNumber(v.number, text.decimals, text.grouped, m_request.rounding);
                item.number = rounded.toDouble();
                ++numbers;
            } else {
                if (v.type == Value::Type::Number) {
                    negative = negative || v.number < 0;
                    item.number = v.number;
                    ++numbers;
                }
                item.text += textOf(v);
            }
        }
        item.hasNumber = onlyNumber && numbers == 1;
        if (negative && text.negativeColor.isValid())
            item.color = text.negativeColor;
        fitItem(item);
        return item;
    }

    // Fits the text within the box minus padding on both sides. The page-count marker is shown as
    // "…" while fitting, but item.text keeps the marker so fillPageCount can find it later.
    static void fitItem(PreparedItem& item)
    {
        const double width = item.rect.width() - 2 * kTextPadding;
        if (!item.text.contains(kPagesMark)) {
            item.lines = TextMeasure::fit(item.text, item.font, item.fit, width, item.rect.height());
            return;
        }
        // Until the pages are counted, a page count shows as "…".
        QString shown = item.text;
        shown.replace(kPagesMark, kEllipsis);
        item.lines = TextMeasure::fit(shown, item.font, item.fit, width, item.rect.height());
    }

    // Picks a grid step of 1, 2, 2.5, 5 or 10 times a power of ten, near one fifth of the range.
    // For a range of 730, raw is 146 and the magnitude 100; 146 fits under 200, so the step is
    // 200. A range of zero or less gives 1.
    static double niceStep(double range)
    {
        if (range <= 0)
            return 1;
        const double raw = range / 5;
        const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
        for (double m : { 1.0, 2.0, 2.5, 5.0, 10.0 })
            if (raw <= m * magnitude)
                return m * magnitude;
        return 10 * magnitude;
    }

    /// A bar chart drawn from lines, boxes and texts (vectors in every output).
    void buildChart(const ChartObject& chart, std::vector<PreparedItem>& out)
    {
        const BoundDataSet& ds = m_dataSets[size_t(findDataSet(chart.dataSet))];
        const int rows = ds.table->RecordCount();
        const size_t nSeries = chart.series.size();
        std::vector<QString> categories;
        std::vector<std::vector<double>> values(nSeries);
        double maxValue = 0, minValue = 0;
        for (int r = 0; r < rows; ++r) {
            categories.push_back(textOf(eval(*chart.category, Scope {}, r)));
            for (size_t s = 0; s < nSeries; ++s) {
                const double v = eval(*chart.series[s].value, Scope {}, r).toNumber();
                values[s].push_back(v);
                maxValue = std::max(maxValue, v);
                minValue = std::min(minValue, v);
            }
        }
        const double step = niceStep(maxValue - minValue);
        const double top = std::ceil(maxValue / step) * step;
        const double bottom = std::floor(minValue / step) * step;
        // When all values are zero, top equals bottom, and the span falls back to one step so yOf
        // never divides by zero.
        const double span = std::max(step, top - bottom);

        TextFont small;
        small.size = 7;
        TextFont titleFont;
        titleFont.size = 9;
        titleFont.bold = true;
        const QRectF area = chart.rect;
        auto addText
            = [&](const QRectF& rect, const QString& text, const TextFont& font, Qt::Alignment align) {
                  PreparedItem item;
                  item.kind = PreparedItem::Kind::Text;
                  item.rect = rect;
                  item.text = text;
                  item.font = font;
                  item.align = align;
                  item.fit = TextFit::Shrink;
                  item.graphic = true;
                  fitItem(item);
                  out.push_back(std::move(item));
              };
        auto addLine = [&](QPointF a, QPointF b, const QColor& color, double width) {
            PreparedItem item;
            item.kind = PreparedItem::Kind::Line;
            item.rect = QRectF(a, b);
            item.color = color;
            item.penWidth = width;
            item.graphic = true;
            out.push_back(std::move(item));
        };
        double plotTop = area.top() + 1;
        QString title;
        for (const TextPiece& piece : chart.title)
            title += piece.expression ? textOf(eval(*piece.expression, Scope {}, -1)) : piece.literal;
        if (!title.isEmpty()) {
            addText(QRectF(area.left(), area.top(), area.width(), 6), title, titleFont, Qt::AlignHCenter);
            // A title takes a 6 mm strip with 1 mm below it; without one, the plot begins 1 mm
            // under the chart's top edge.
            plotTop = area.top() + 7;
        }
        // In millimetres: 6 for the legend, 5 for the category labels and 20 for the value labels
        // on the left.
        const double legendH = 6, labelH = 5, axisW = 20;
        const double plotBottom = area.bottom() - legendH - labelH;
        const QRectF plot(
            area.left() + axisW, plotTop, area.width() - axisW - 1, std::max(5.0, plotBottom - plotTop));
        auto yOf = [&](double v) { return plot.bottom() - (v - bottom) / span * plot.height(); };
        // Grid lines and value labels.
        for (double v = bottom; v <= top + step / 2; v += step) {
            const double y = yOf(v);
            addLine(QPointF(plot.left(), y), QPointF(plot.right(), y), QColor(0xcc, 0xcc, 0xcc), 0.15);
            addText(QRectF(area.left(), std::max(area.top(), y - 2), axisW - 1.5, 4),
                FormatReportNumber(v, 0, true, m_request.rounding), small, Qt::AlignRight);
        }
        addLine(QPointF(plot.left(), plot.top()), QPointF(plot.left(), plot.bottom()), Qt::black, 0.25);
        addLine(QPointF(plot.left(), yOf(0)), QPointF(plot.right(), yOf(0)), Qt::black, 0.25);
        // Bars.
        const double slot = rows > 0 ? plot.width() / rows : plot.width();
        const double barW = slot * 0.75 / double(std::max<size_t>(1, nSeries));
        for (int r = 0; r < rows; ++r) {
            const double x0 = plot.left() + r * slot + slot * 0.125;
            for (size_t s = 0; s < nSeries; ++s) {
                const double v = values[s][size_t(r)];
                // Bars run from the zero line, upward for positive and downward for negative
                // values; a bar under 0.01 mm is not drawn.
                const double y1 = yOf(std::max(0.0, v)), y2 = yOf(std::min(0.0, v));
                if (y2 - y1 > 0.01) {
                    PreparedItem bar;
                    bar.kind = PreparedItem::Kind::Rect;
                    bar.rect = QRectF(x0 + double(s) * barW, y1, barW, y2 - y1);
                    bar.fill = chart.series[s].color;
                    bar.graphic = true;
                    out.push_back(std::move(bar));
                }
            }
            addText(QRectF(plot.left() + r * slot, plot.bottom() + 0.5, slot, labelH - 0.5),
                categories[size_t(r)], small, Qt::AlignHCenter);
        }
        // Legend: a box and the label of each series, centred under the chart.
        const double entryW = std::min(45.0, area.width() / double(std::max<size_t>(1, nSeries)));
        double x = area.left() + (area.width() - entryW * double(nSeries)) / 2;
        const double ly = area.bottom() - legendH + 1;
        for (size_t s = 0; s < nSeries; ++s) {
            PreparedItem swatch;
            swatch.kind = PreparedItem::Kind::Rect;
            swatch.rect = QRectF(x + 1, ly + 0.8, 3, 3);
            swatch.fill = chart.series[s].color;
            swatch.graphic = true;
            out.push_back(std::move(swatch));
            addText(QRectF(x + 5, ly, entryW - 6, 4.6), chart.series[s].label, small, Qt::AlignLeft);
            x += entryW;
        }
    }

    const ReportTemplate& m_t;
    const ReportRequest& m_request;
    QDateTime m_now;
    std::vector<BoundDataSet> m_dataSets;
    int m_master = -1;
    int m_rows = 0;
    int m_knownPages = 0;
    double m_bodyBottom = 0;
    // The top of the next band on the current page, in millimetres from the page's top edge.
    double m_y = 0;
    // Where the body starts on the current page, below the headers; placeBand never breaks a page
    // whose m_y is still here.
    double m_freshTop = 0;
    int m_pageIndex = -1;
    int m_row = 0;
    bool m_done = false;
    bool m_layoutOnly = false;
    // For each group level, the row after its current group's last row; m_groupBegin holds its
    // first row.
    std::vector<int> m_groupEnd;
    std::vector<int> m_groupBegin;
    PreparedPage m_page;
    const std::function<void(PreparedPage&&, int)>* m_sink = nullptr;
    const PrepareProgress* m_progress = nullptr;
};

/// Puts the page count into the texts that waited for it, fitting them again.
void fillPageCount(PreparedPage& page, int pages)
{
    const QString count = QString::number(pages);
    for (PreparedItem& item : page.items) {
        if (item.kind != PreparedItem::Kind::Text || !item.text.contains(kPagesMark))
            continue;
        item.text.replace(kPagesMark, count);
        item.lines = TextMeasure::fit(
            item.text, item.font, item.fit, item.rect.width() - 2 * kTextPadding, item.rect.height());
    }
}

}

// Member order matters: request is built before preparer, which keeps a reference to it, and
// report before the sink that appends to it. The empty noProgress means finishPage never cancels.
struct ReportPreparation::State {
    ReportRequest request;
    PreparedReport report;
    std::function<void(PreparedPage&&, int)> sink;
    PrepareProgress noProgress;
    Preparer preparer;
    bool finished = false;
    bool stopped = false;

    // The sink captures this and the preparer holds references into the object, so State stays at
    // one address behind its unique_ptr.
    State(const ReportTemplate& tmpl, ReportRequest r, const QDateTime& now)
        : request(std::move(r))
        , report(ReportHeader(tmpl))
        , sink([this](PreparedPage&& page, int) { report.pages.push_back(std::move(page)); })
        , preparer(tmpl, request, now)
    {
    }
};

ReportPreparation::ReportPreparation(const ReportTemplate& tmpl, ReportRequest request, const QDateTime& now)
    : m(std::make_unique<State>(tmpl, std::move(request), now))
{
    // Starting here opens the first page with its header bands, so later calls to prepareMore only
    // place rows.
    m->preparer.begin(m->sink, m->noProgress);
}

ReportPreparation::~ReportPreparation() = default;

bool ReportPreparation::prepareMore(int pages)
{
    if (m->finished || m->stopped)
        return m->finished;
    // At least one more page is asked for: with 3 pages held and pages 2, it steps until 5 are
    // held or the layout ends.
    const size_t target = m->report.pages.size() + size_t(std::max(1, pages));
    while (m->report.pages.size() < target && m->preparer.step()) { }
    // Only when the layout is complete is the total known; every page held then gets its count in
    // place of the marker.
    if (m->preparer.done()) {
        m->finished = true;
        for (PreparedPage& page : m->report.pages)
            fillPageCount(page, int(m->report.pages.size()));
    }
    return m->finished;
}

bool ReportPreparation::finished() const
{
    return m->finished;
}

bool ReportPreparation::stopped() const
{
    return m->stopped;
}

// The fraction of master rows placed so far; it stays 0 for a report without rows until that
// report is finished.
double ReportPreparation::progress() const
{
    if (m->finished)
        return 1.0;
    const int rows = m->preparer.rowCount();
    return rows > 0 ? double(m->preparer.rowsDone()) / double(rows) : 0.0;
}

const PreparedReport& ReportPreparation::report() const
{
    return m->report;
}

// Ends preparation for good; the pages kept show "…" in place of a page count that will never be
// known.
void ReportPreparation::stop()
{
    if (m->finished || m->stopped)
        return;
    m->stopped = true;
    for (PreparedPage& page : m->report.pages)
        for (PreparedItem& item : page.items)
            if (item.kind == PreparedItem::Kind::Text)
                item.text.replace(kPagesMark, QString(kEllipsis));
}

// The printable area starts at the left and top margins, spans the band width, and runs down to
// the bottom margin.
PreparedReport ReportHeader(const ReportTemplate& tmpl)
{
    PreparedReport report;
    report.title = tmpl.title;
    report.pageSize = tmpl.pageSize;
    report.printable = QRectF(tmpl.marginLeft, tmpl.marginTop, tmpl.bandWidth(),
        tmpl.pageSize.height() - tmpl.marginTop - tmpl.marginBottom);
    return report;
}

// Keeps every page in memory and fills in the page count once the layout is complete.
PreparedReport PrepareReport(const ReportTemplate& tmpl, const ReportRequest& request, const QDateTime& now,
    const PrepareProgress& progress)
{
    PreparedReport report = ReportHeader(tmpl);
    Preparer preparer(tmpl, request, now);
    preparer.run([&](PreparedPage&& page, int) { report.pages.push_back(std::move(page)); }, progress);
    for (PreparedPage& page : report.pages)
        fillPageCount(page, int(report.pages.size()));
    return report;
}

// Lays the report out twice. The first, count-only pass keeps no pages; the second knows the
// total, so Pages shows the real number on each page as it goes to the sink with its index and the
// total. The progress callback is told of the pages of both passes.
int PrepareReportStreamed(const ReportTemplate& tmpl, const ReportRequest& request, const QDateTime& now,
    const std::function<void(PreparedPage&&, int, int)>& sink, PreparedReport& header,
    const PrepareProgress& progress)
{
    header = ReportHeader(tmpl);
    // First pass: count the pages, keeping none.
    Preparer counter(tmpl, request, now);
    counter.setLayoutOnly(true);
    counter.run([](PreparedPage&&, int) {}, progress);
    // The total counted here is passed to the second pass and to every sink call.
    const int pages = counter.pagesMade();
    Preparer preparer(tmpl, request, now);
    preparer.setPageCount(pages);
    preparer.run([&](PreparedPage&& page, int index) { sink(std::move(page), index, pages); }, progress);
    return pages;
}

}
