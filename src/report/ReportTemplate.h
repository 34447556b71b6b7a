#pragma once

#include "report/ReportExpression.h"

#include <QColor>
#include <QRectF>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace contivo::report {

/// A font of a template: family, size in points, bold, italic.
struct TextFont {
    QString family = QStringLiteral("DejaVu Sans");
    double size = 9;
    bool bold = false;
    bool italic = false;
    bool operator==(const TextFont&) const = default;
};

/// What a text does when it does not fit its width: cut with "…", wrap onto more lines (the band
/// grows), or shrink the font (then cut when even the smallest size is too wide).
enum class TextFit { Ellipsis, Wrap, Shrink };

/// A text object: literal text and [expressions], placed in its band (millimetres).
struct TextObject {
    QRectF rect;
    std::vector<TextPiece> pieces;
    Qt::Alignment align = Qt::AlignLeft;
    TextFont font;
    QColor color = Qt::black;
    QColor negativeColor; ///< colour of a negative number (invalid: the text's colour)
    QColor fill; ///< background (invalid: none)
    QColor frame; ///< frame colour (invalid: none)
    int decimals = -1; ///< -1: no number format; else a number is shown with these decimals
    bool grouped = false; ///< thousands separator in the number format
    TextFit fit = TextFit::Ellipsis;
    bool usesPageCount = false;
    int line = 0;
};

struct LineObject {
    QPointF from;
    QPointF to;
    double width = 0.2; ///< millimetres
    QColor color = Qt::black;
};

struct RectObject {
    QRectF rect;
    QColor fill;
    QColor frame;
    double width = 0.2;
};

struct ChartSeries {
    QString label;
    std::unique_ptr<ExprNode> value;
    QColor color;
};

/// A bar chart: one group of bars per row of a data set, one bar per series, a value axis with
/// grid lines, category labels under the groups and a legend.
struct ChartObject {
    QRectF rect;
    QString dataSet;
    std::unique_ptr<ExprNode> category;
    std::vector<ChartSeries> series;
    std::vector<TextPiece> title;
    int line = 0;
};

using ReportObject = std::variant<TextObject, LineObject, RectObject, ChartObject>;

enum class BandKind { Title, PageHeader, ColumnHeader, GroupHeader, Data, GroupFooter, Summary, PageFooter };

struct Band {
    BandKind kind = BandKind::Data;
    double height = 0;
    std::vector<ReportObject> objects;
    int line = 0;
};

struct Group {
    std::unique_ptr<ExprNode> expression;
    std::optional<Band> header;
    std::optional<Band> footer;
    int line = 0;
};

/// A loaded template: the page, the bands and the groups over the master data set.
struct ReportTemplate {
    QString path;
    QString title;
    QString masterDataSet;
    int masterLine = 0;
    QSizeF pageSize { 210, 297 }; ///< millimetres
    double marginLeft = 15, marginTop = 15, marginRight = 15, marginBottom = 15;
    std::optional<Band> titleBand, pageHeader, columnHeader, data, summary, pageFooter;
    std::vector<Group> groups;

    double bandWidth() const { return pageSize.width() - marginLeft - marginRight; }
};

/// Reads a template file. Throws ReportError naming the file, the line and the problem when the
/// file cannot be read, is not well-formed XML, or has an unknown element or attribute, a bad
/// number, colour or expression, or an object outside its band.
ReportTemplate LoadReportTemplate(const QString& path);
/// The same from text (path only names the source in errors).
ReportTemplate ParseReportTemplate(const QByteArray& xml, const QString& path);

}
