/*
 * Parses an XML report template into a ReportTemplate in one streaming pass. Loader walks the root
 * <report>, its <band> and <group> children and the objects inside each band, and checks every
 * attribute as it reads it. Any problem throws ReportError with the file name and the line of the
 * element at fault, so a template is either loaded in full or rejected. Numbers carry ranges,
 * colours must parse, unknown elements and attributes fail, and objects must lie inside their
 * band. The band width is taken from the page and margins before any band is read.
 * LoadReportTemplate reads the file and passes its bytes to ParseReportTemplate.
 */
#include "report/ReportTemplate.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace contivo::report {

namespace {

// Single-use: its QXmlStreamReader consumes the bytes, so load() can run only once per Loader.
// m_name is the name used in every ReportError.
class Loader {
public:
    Loader(const QByteArray& xml, const QString& path)
        : m_xml(xml)
        , m_path(path)
        , m_name(path)
    {
    }

    ReportTemplate load()
    {
        ReportTemplate t;
        t.path = m_path;
        // nextElement skips everything before the root. A document with no element fails here, and
        // malformed XML fails through failXml.
        if (!nextElement())
            fail(QStringLiteral("il file non contiene un modello di stampa"));
        if (m_xml.name() != QLatin1String("report"))
            fail(QStringLiteral("l'elemento principale deve essere <report>, non <%1>").arg(m_xml.name()));
        // Unknown root attributes are rejected rather than ignored, so a misspelt one cannot pass
        // unnoticed.
        checkAttributes({ "title", "dataset", "pageWidth", "pageHeight", "margins" });
        t.title = attr("title");
        t.masterDataSet = attr("dataset");
        // The root's line is kept for the checks at the end, which run after the reader has
        // reached the end of the document.
        t.masterLine = line();
        // Without these attributes the page is 210 × 297 mm; a given value must lie within
        // 50..2000.
        t.pageSize = QSizeF(number("pageWidth", 210, 50, 2000), number("pageHeight", 297, 50, 2000));
        const QString margins = attr("margins");
        if (!margins.isEmpty()) {
            // Four space-separated numbers: left, top, right, bottom, for example "10 15 10 20".
            // ok stops the loop at the first bad part; a wrong count or a negative value fails.
            const QStringList parts = margins.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            bool ok = parts.size() == 4;
            double values[4] = {};
            for (int i = 0; ok && i < 4; ++i)
                values[i] = parts[i].toDouble(&ok);
            if (!ok || values[0] < 0 || values[1] < 0 || values[2] < 0 || values[3] < 0)
                fail(QStringLiteral("margins vuole quattro numeri (sinistra alto destra basso), non \"%1\"")
                         .arg(margins));
            t.marginLeft = values[0];
            t.marginTop = values[1];
            t.marginRight = values[2];
            t.marginBottom = values[3];
        }
        // At least 10 mm of usable width and of usable height must remain after the margins.
        if (t.bandWidth() < 10 || t.pageSize.height() - t.marginTop - t.marginBottom < 10)
            fail(QStringLiteral("i margini non lasciano spazio alla pagina"));
        // This is stored before the bands are read, because checkInside tests every object against
        // it.
        m_bandWidth = t.bandWidth();

        while (nextChild()) {
            const auto name = m_xml.name();
            if (name == QLatin1String("band")) {
                Band band = readBand();
                std::optional<Band>* slot = nullptr;
                // Each band kind outside groups has one optional slot in the template.
                switch (band.kind) {
                case BandKind::Title:
                    slot = &t.titleBand;
                    break;
                case BandKind::PageHeader:
                    slot = &t.pageHeader;
                    break;
                case BandKind::ColumnHeader:
                    slot = &t.columnHeader;
                    break;
                case BandKind::Data:
                    slot = &t.data;
                    break;
                case BandKind::Summary:
                    slot = &t.summary;
                    break;
                case BandKind::PageFooter:
                    slot = &t.pageFooter;
                    break;
                default:
                    // Group header and footer bands are rejected at the top level. fail never
                    // returns, so slot is never null below.
                    fail(QStringLiteral("una banda di gruppo sta dentro <group>"), band.line);
                }
                // A second band of the same kind fails, at the line of the repeated band.
                if (slot->has_value())
                    fail(QStringLiteral("banda ripetuta"), band.line);
                *slot = std::move(band);
            } else if (name == QLatin1String("group")) {
                t.groups.push_back(readGroup());
            } else {
                fail(QStringLiteral("elemento sconosciuto <%1>").arg(name));
            }
        }
        if (m_xml.hasError())
            failXml();
        // A data band or any group needs the master data set named on <report>.
        if ((t.data.has_value() || !t.groups.empty()) && t.masterDataSet.isEmpty())
            fail(QStringLiteral("la banda dei dati vuole l'attributo dataset di <report>"), t.masterLine);
        // The page header, column header and page footer, plus one data band, must fit in the
        // usable height. Example: 297 mm with 10 mm margins leaves 277 mm; 20 + 10 + 10 + 5 = 45
        // fits.
        double fixed = 0;
        for (const auto* band : { &t.pageHeader, &t.columnHeader, &t.pageFooter })
            fixed += band->has_value() ? (*band)->height : 0;
        if (fixed + (t.data ? t.data->height : 0) > t.pageSize.height() - t.marginTop - t.marginBottom)
            fail(QStringLiteral("le bande di pagina e dei dati non stanno in una pagina"), t.masterLine);
        return t;
    }

private:
    // With no line given, the error uses the reader's current line; callers pass a remembered line
    // when the reader has already moved on.
    [[noreturn]] void fail(const QString& problem, int atLine = -1) const
    {
        throw ReportError(m_name, atLine >= 0 ? atLine : line(), problem);
    }
    [[noreturn]] void failXml() const
    {
        throw ReportError(
            m_name, int(m_xml.lineNumber()), QStringLiteral("XML non valido: %1").arg(m_xml.errorString()));
    }
    int line() const { return int(m_xml.lineNumber()); }

    /// Moves to the next start element of the document (the root).
    bool nextElement()
    {
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement())
                return true;
        }
        // false is returned only when the document has no start element and no error.
        if (m_xml.hasError())
            failXml();
        return false;
    }

    /// Moves to the next child element of the current element; false at its end.
    bool nextChild()
    {
        // readNextStartElement returns false both at the end of the current element and on an
        // error; hasError separates the two.
        const bool ok = m_xml.readNextStartElement();
        if (!ok && m_xml.hasError())
            failXml();
        return ok;
    }

    // An absent attribute gives an empty string, so callers that must tell absence apart use has.
    QString attr(const char* name) const { return m_xml.attributes().value(QLatin1String(name)).toString(); }
    bool has(const char* name) const { return m_xml.attributes().hasAttribute(QLatin1String(name)); }

    // Each attribute of the current element is matched against the allowed names; the first
    // unknown one fails.
    void checkAttributes(std::initializer_list<const char*> allowed) const
    {
        for (const QXmlStreamAttribute& a : m_xml.attributes()) {
            bool known = false;
            for (const char* name : allowed)
                known = known || a.name() == QLatin1String(name);
            if (!known)
                fail(QStringLiteral("attributo sconosciuto \"%1\" in <%2>").arg(a.name(), m_xml.name()));
        }
    }

    // An absent attribute returns the fallback without a range check. A present one must parse and
    // lie within [min, max]. Example: size="2" against 3..96 fails.
    double number(const char* name, double fallback, double min, double max) const
    {
        if (!has(name))
            return fallback;
        bool ok = false;
        const double value = attr(name).toDouble(&ok);
        if (!ok || value < min || value > max)
            fail(QStringLiteral("%1=\"%2\" non è un numero tra %3 e %4")
                     .arg(QLatin1String(name), attr(name))
                     .arg(min)
                     .arg(max));
        return value;
    }

    double required(const char* name, double min, double max) const
    {
        if (!has(name))
            fail(QStringLiteral("manca l'attributo %1 in <%2>").arg(QLatin1String(name), m_xml.name()));
        // has is already true here, so the fallback 0 is never used.
        return number(name, 0, min, max);
    }

    QColor color(const char* name) const
    {
        // An absent attribute gives a default, invalid QColor. A present one must be accepted by
        // QColor::fromString.
        if (!has(name))
            return QColor();
        const QColor c = QColor::fromString(attr(name));
        if (!c.isValid())
            fail(QStringLiteral("%1=\"%2\" non è un colore").arg(QLatin1String(name), attr(name)));
        return c;
    }

    // Only the exact words true and false count; "True", "1" or "yes" fail.
    bool flag(const char* name) const
    {
        if (!has(name))
            return false;
        const QString v = attr(name);
        if (v == QLatin1String("true"))
            return true;
        if (v == QLatin1String("false"))
            return false;
        fail(QStringLiteral("%1 vuole true o false, non \"%2\"").arg(QLatin1String(name), v));
    }

    void checkInside(const QRectF& rect, const Band& band) const
    {
        // A tolerance of 1e-6 mm lets an edge that equals the band's size up to rounding still
        // count as inside.
        const double eps = 1e-6;
        if (rect.left() < -eps || rect.top() < -eps || rect.right() > m_bandWidth + eps
            || rect.bottom() > band.height + eps)
            fail(QStringLiteral("l'oggetto esce dalla banda (larga %1 mm, alta %2 mm)")
                     .arg(m_bandWidth)
                     .arg(band.height));
    }

    QRectF readRect(const Band& band) const
    {
        // x and y may be 0; w and h are at least 0.1 mm. The rectangle is then checked against the
        // band.
        const QRectF rect(required("x", 0, 2000), required("y", 0, 2000), required("w", 0.1, 2000),
            required("h", 0.1, 2000));
        checkInside(rect, band);
        return rect;
    }

    Band readBand()
    {
        Band band;
        band.line = line();
        checkAttributes({ "kind", "height" });
        // kind matches exactly and is case-sensitive; a missing kind is an empty string, matches
        // nothing and fails.
        static const std::pair<const char*, BandKind> kinds[]
            = { { "title", BandKind::Title }, { "pageHeader", BandKind::PageHeader },
                  { "columnHeader", BandKind::ColumnHeader }, { "groupHeader", BandKind::GroupHeader },
                  { "data", BandKind::Data }, { "groupFooter", BandKind::GroupFooter },
                  { "summary", BandKind::Summary }, { "pageFooter", BandKind::PageFooter } };
        const QString kind = attr("kind");
        bool found = false;
        for (const auto& [name, value] : kinds) {
            if (kind == QLatin1String(name)) {
                band.kind = value;
                found = true;
            }
        }
        if (!found)
            fail(QStringLiteral("tipo di banda sconosciuto \"%1\"").arg(kind));
        // The height is read before the children, because readRect and checkInside test them
        // against it.
        band.height = required("height", 0, 2000);
        // Each object reader consumes its element up to its end tag (readText through
        // readElementText, the others through skipCurrentElement or their own child loop), so the
        // next nextChild continues at band level.
        while (nextChild()) {
            const auto name = m_xml.name();
            if (name == QLatin1String("text"))
                band.objects.emplace_back(readText(band));
            else if (name == QLatin1String("line"))
                band.objects.emplace_back(readLine(band));
            else if (name == QLatin1String("rect"))
                band.objects.emplace_back(readRectObject(band));
            else if (name == QLatin1String("chart"))
                band.objects.emplace_back(readChart(band));
            else
                fail(QStringLiteral("elemento sconosciuto <%1> in una banda").arg(name));
        }
        return band;
    }

    Group readGroup()
    {
        Group group;
        group.line = line();
        checkAttributes({ "expression" });
        if (!has("expression"))
            fail(QStringLiteral("manca l'attributo expression in <group>"));
        // The expression is parsed at once, so a syntax error carries the group's line.
        group.expression = ParseExpression(attr("expression"), m_name, line());
        while (nextChild()) {
            if (m_xml.name() != QLatin1String("band"))
                fail(QStringLiteral("elemento sconosciuto <%1> in <group>").arg(m_xml.name()));
            Band band = readBand();
            // A header goes to the header slot and anything else to the footer slot; kinds other
            // than the two group bands fail before the slot is used.
            auto& slot = band.kind == BandKind::GroupHeader ? group.header : group.footer;
            if (band.kind != BandKind::GroupHeader && band.kind != BandKind::GroupFooter)
                fail(QStringLiteral("in <group> stanno solo groupHeader e groupFooter"), band.line);
            if (slot.has_value())
                fail(QStringLiteral("banda ripetuta"), band.line);
            slot = std::move(band);
        }
        return group;
    }

    TextObject readText(const Band& band)
    {
        TextObject text;
        text.line = line();
        checkAttributes({ "x", "y", "w", "h", "align", "font", "size", "bold", "italic", "color",
            "negativeColor", "fill", "frame", "format", "fit" });
        text.rect = readRect(band);
        const QString align = attr("align");
        // Without align, text is left-aligned.
        if (align.isEmpty() || align == QLatin1String("left"))
            text.align = Qt::AlignLeft;
        else if (align == QLatin1String("right"))
            text.align = Qt::AlignRight;
        else if (align == QLatin1String("center"))
            text.align = Qt::AlignHCenter;
        else
            fail(QStringLiteral("align vuole left, right o center, non \"%1\"").arg(align));
        if (has("font"))
            text.font.family = attr("font");
        // The size defaults to 9 and must lie within 3..96; family, colour and the other style
        // fields keep the TextObject's defaults unless given.
        text.font.size = number("size", 9, 3, 96);
        text.font.bold = flag("bold");
        text.font.italic = flag("italic");
        if (has("color"))
            text.color = color("color");
        // negativeColor, fill and frame are invalid QColors when absent.
        text.negativeColor = color("negativeColor");
        text.fill = color("fill");
        text.frame = color("frame");
        const QString format = attr("format");
        if (!format.isEmpty()) {
            // "0.00" or "#,##0.00": the decimals after the point, grouping when a comma is given.
            static const QRegularExpression shape(QStringLiteral("^(#,##)?0(\\.(0+))?$"));
            const auto match = shape.match(format);
            if (!match.hasMatch())
                fail(QStringLiteral("formato numerico \"%1\" non valido (es. 0.00 o #,##0.00)").arg(format));
            // Examples: "#,##0.00" → grouped, 2 decimals; "0" → ungrouped, 0 decimals; "0." or
            // "0.0#" fail.
            text.grouped = !match.captured(1).isEmpty();
            text.decimals = int(match.captured(3).size());
        }
        const QString fit = attr("fit");
        // Without fit, text that does not fit gets an ellipsis.
        if (fit.isEmpty() || fit == QLatin1String("ellipsis"))
            text.fit = TextFit::Ellipsis;
        else if (fit == QLatin1String("wrap"))
            text.fit = TextFit::Wrap;
        else if (fit == QLatin1String("shrink"))
            text.fit = TextFit::Shrink;
        else
            fail(QStringLiteral("fit vuole ellipsis, wrap o shrink, non \"%1\"").arg(fit));
        // The line is taken before the content is read, because reading moves the reader to the
        // end tag; errors in the text then point at the opening tag.
        const int at = line();
        // An element nested inside <text> makes this an XML error, which hasError catches just
        // below.
        const QString content = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (m_xml.hasError())
            failXml();
        text.pieces = ParseTextTemplate(content, m_name, at);
        // The flag is set when any expression piece uses the page count.
        for (const auto& piece : text.pieces)
            text.usesPageCount = text.usesPageCount || (piece.expression && UsesPageCount(*piece.expression));
        return text;
    }

    LineObject readLine(const Band& band)
    {
        LineObject l;
        checkAttributes({ "x1", "y1", "x2", "y2", "width", "color" });
        l.from = QPointF(required("x1", 0, 2000), required("y1", 0, 2000));
        l.to = QPointF(required("x2", 0, 2000), required("y2", 0, 2000));
        // Endpoints lie within 0..2000 mm; the width defaults to 0.2 and must lie within 0.01..10.
        l.width = number("width", 0.2, 0.01, 10);
        if (has("color"))
            l.color = color("color");
        // Normalizing checks a line drawn right to left or upward by its true extent.
        checkInside(QRectF(l.from, l.to).normalized(), band);
        // Any content of <line> is skipped, which leaves the reader at its end tag for the next
        // nextChild.
        m_xml.skipCurrentElement();
        return l;
    }

    RectObject readRectObject(const Band& band)
    {
        RectObject r;
        checkAttributes({ "x", "y", "w", "h", "fill", "frame", "width" });
        r.rect = readRect(band);
        r.fill = color("fill");
        r.frame = color("frame");
        // fill and frame are invalid QColors when absent; the frame width has the same default and
        // range as a line's width.
        r.width = number("width", 0.2, 0.01, 10);
        m_xml.skipCurrentElement();
        return r;
    }

    ChartObject readChart(const Band& band)
    {
        ChartObject chart;
        chart.line = line();
        checkAttributes({ "x", "y", "w", "h", "dataset", "category", "title" });
        chart.rect = readRect(band);
        chart.dataSet = attr("dataset");
        // A chart needs a non-empty dataset and a category expression. A missing title is parsed
        // as an empty template.
        if (chart.dataSet.isEmpty())
            fail(QStringLiteral("manca l'attributo dataset in <chart>"));
        if (!has("category"))
            fail(QStringLiteral("manca l'attributo category in <chart>"));
        chart.category = ParseExpression(attr("category"), m_name, line());
        chart.title = ParseTextTemplate(attr("title"), m_name, line());
        while (nextChild()) {
            if (m_xml.name() != QLatin1String("series"))
                fail(QStringLiteral("elemento sconosciuto <%1> in <chart>").arg(m_xml.name()));
            // Only label, value and color are allowed on <series>. value is required, label may be
            // empty, and color defaults to dark grey.
            checkAttributes({ "label", "value", "color" });
            ChartSeries s;
            s.label = attr("label");
            if (!has("value"))
                fail(QStringLiteral("manca l'attributo value in <series>"));
            s.value = ParseExpression(attr("value"), m_name, line());
            s.color = has("color") ? color("color") : QColor(Qt::darkGray);
            chart.series.push_back(std::move(s));
            m_xml.skipCurrentElement();
        }
        // A chart with no series is rejected at the chart's own line.
        if (chart.series.empty())
            fail(QStringLiteral("il grafico non ha serie <series>"), chart.line);
        return chart;
    }

    QXmlStreamReader m_xml;
    QString m_path;
    QString m_name;
    // Zero until load() has read the root's page size and margins.
    double m_bandWidth = 0;
};

}

ReportTemplate ParseReportTemplate(const QByteArray& xml, const QString& path)
{
    return Loader(xml, path).load();
}

ReportTemplate LoadReportTemplate(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(path, 0,
            QStringLiteral("impossibile leggere il modello \"%1\": %2").arg(path, file.errorString()));
    return ParseReportTemplate(file.readAll(), path);
}

}
