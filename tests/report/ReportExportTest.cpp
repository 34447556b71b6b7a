/*
 * Exports a monthly report, prepared from the shipped ReportMese.xrt template over three fixed
 * movements, to each output format and reads the results back. Read-back uses external tools or
 * decodes the bytes directly. The fixture points the application folder at a temporary directory
 * and copies the freshly built spreadsheet library into its Libs folder for the xls export;
 * TearDown clears the folder again. exportTo writes "mese.<format>" in a second temporary
 * directory through ExportReport. Further tests run the four shipped templates over extreme
 * tables, keep a ten-page PDF small, and check that rendered text lands where its box alignment
 * puts it.
 */
#include "ReportFixture.h"

#include "ToolCheck.h"
#include "base/AtomicFile.h"
#include "base/Cp1252.h"
#include "export/XlsBinding.h"
#include "platform/Folders.h"
#include "report/ReportOutput.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

using namespace contivo;
using namespace contivo::report;
using namespace contivo::testing;

namespace {

// The PDF check expects "Stampato il 02/04/2024", which depends on this fixed time.
const QDateTime kNow(QDate(2024, 4, 2), QTime(9, 0));

// The PDF check looks for the category, month and year, and the currency among the texts rendered
// from these values.
QList<QPair<QString, QString>> monthVariables()
{
    return { { QStringLiteral("Categoria"), QStringLiteral("Conto Casa") },
        { QStringLiteral("Mese"), QStringLiteral("Marzo") },
        { QStringLiteral("Anno"), QStringLiteral("2024") },
        { QStringLiteral("Valuta"), QStringLiteral("€.") },
        { QStringLiteral("Data"), QStringLiteral("31/03/2024") } };
}

// The net is 1500 - 700 - 12.35 = 787.65 and the expenses are -712.35. The third comment holds
// quotes, a semicolon and a comma to exercise CSV and HTML escaping.
std::vector<Movement> monthRows()
{
    return {
        { QDate(2024, 3, 1), QStringLiteral("Stipendio"), QStringLiteral("Stipendio di marzo"), 1500.0,
            QStringLiteral("Entrate") },
        { QDate(2024, 3, 5), QStringLiteral("Casa"), QStringLiteral("Affitto"), -700.0,
            QStringLiteral("Uscite") },
        { QDate(2024, 3, 9), QStringLiteral("Spesa"), QStringLiteral("Mercato \"rionale\"; frutta, verdura"),
            -12.35, QStringLiteral("Uscite") },
    };
}

class ReportExports : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both temporary folders must exist before anything is written into them.
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_appDir.isValid());
        // A private application folder whose Libs holds the spreadsheet library just built.
        setApplicationFolderForTests(m_appDir.path());
        QDir().mkpath(m_appDir.filePath(QStringLiteral("Libs")));
        // The library file named by TABULON_FILE is copied under the name XlsLibraryFileName
        // returns, inside the Libs folder created just above.
        ASSERT_TRUE(QFile::copy(
            QStringLiteral(TABULON_FILE), m_appDir.filePath(QStringLiteral("Libs/") + XlsLibraryFileName())));
        m_table = globalTable(monthRows());
        const ReportTemplate t = LoadReportTemplate(shippedTemplate(QStringLiteral("ReportMese.xrt")));
        ReportRequest request;
        request.dataSets = { { QStringLiteral("ReportGlobale"), m_table.get() } };
        request.variables = monthVariables();
        // The report is prepared once per test and reused by every exportTo call.
        m_report = PrepareReport(t, request, kNow);
    }
    // Resets the application folder so it does not keep naming a temporary folder that is deleted
    // with the fixture.
    void TearDown() override { setApplicationFolderForTests(QString()); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString exportTo(const QString& format)
    {
        const QString file = path(QStringLiteral("mese.") + format);
        // ExportReport writes the pages that PagesOf returns for the report.
        ExportReport(m_report, PagesOf(m_report), format, file);
        return file;
    }

    // Lives for the whole test, so every export prints comma decimals and dot grouping, as the
    // expected strings assume.
    ItalianFormats m_italian;
    QTemporaryDir m_dir;
    QTemporaryDir m_appDir;
    std::unique_ptr<RecordTable> m_table;
    PreparedReport m_report;
};

}

// The standard PDF is a valid file whose texts are real text: the title, the category, every
// amount and the page numbers are found by pdftotext.
TEST_F(ReportExports, PdfPassesQpdfAndHoldsTheTexts)
{
    // Each external tool must be found on the path; the second argument names the package that
    // provides it.
    CONTIVO_REQUIRE_TOOL(contivo::tests::toolOnPath(QStringLiteral("qpdf")), "qpdf (package qpdf)");
    CONTIVO_REQUIRE_TOOL(
        contivo::tests::toolOnPath(QStringLiteral("pdftotext")), "pdftotext (package poppler-utils)");
    const QString pdf = exportTo(QStringLiteral("pdf"));
    int rc = -1;
    // qpdf --check exits with 0 for a structurally valid file; its output is shown if it fails.
    const QString check
        = contivo::tests::toolOutput(QStringLiteral("qpdf"), { QStringLiteral("--check"), pdf }, &rc);
    EXPECT_EQ(rc, 0) << check.toStdString();
    // -layout keeps the visual order of the text, and "-" sends the text to standard output.
    const QString text = contivo::tests::toolOutput(
        QStringLiteral("pdftotext"), { QStringLiteral("-layout"), pdf, QStringLiteral("-") });
    for (const char* wanted : { "Riepilogo mensile", "Conto Casa", "Marzo 2024", "1.500,00", "-700,00",
             "-12,35", "787,65", "-712,35", "Pagina 1 di 1", "Stampato il 02/04/2024", "€." })
        EXPECT_TRUE(text.contains(QString::fromUtf8(wanted))) << wanted << "\n" << text.toStdString();
}

// Text, CSV, HTML and RTF read back with the rows of the report.
TEST_F(ReportExports, TextRenderingsReadBack)
{
    // The text and CSV exports are read as cp1252 and split on CRLF line ends.
    const QString txt = cp1252::decode(readWholeFile(exportTo(QStringLiteral("txt"))));
    const QStringList txtLines = txt.split(QStringLiteral("\r\n"));
    // Returns the first line containing needle, or an empty string when none does.
    const auto lineWith = [](const QStringList& lines, const QString& needle) {
        for (const QString& l : lines)
            if (l.contains(needle))
                return l;
        return QString();
    };
    EXPECT_TRUE(lineWith(txtLines, QStringLiteral("Affitto")).contains(QStringLiteral("-700,00")));
    EXPECT_TRUE(lineWith(txtLines, QStringLiteral("Pagina 1 di 1")).size() > 0);

    const QStringList csv
        = cp1252::decode(readWholeFile(exportTo(QStringLiteral("csv")))).split(QStringLiteral("\r\n"));
    // Fields are separated by semicolons. The comment is quoted, with its inner quotes doubled,
    // because it contains quotes and a semicolon. The amount has a comma decimal and no grouping.
    EXPECT_EQ(lineWith(csv, QStringLiteral("Mercato")),
        QStringLiteral("09/03/2024;Spesa;\"Mercato \"\"rionale\"\"; frutta, verdura\";-12,35"));

    // The HTML is read as UTF-8. Amount cells carry class "n", and quotes in text become &quot;.
    const QString html = QString::fromUtf8(readWholeFile(exportTo(QStringLiteral("html"))));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>Affitto</td><td class=\"n\">-700,00</td>")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("Mercato &quot;rionale&quot;")));
    EXPECT_TRUE(html.contains(QStringLiteral("<meta charset=\"utf-8\">")));

    const QByteArray rtf = readWholeFile(exportTo(QStringLiteral("rtf")));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.contains("Affitto"));
    EXPECT_TRUE(rtf.contains("\\u8364?.")) << "the euro sign is written as a Unicode escape";
    EXPECT_TRUE(rtf.trimmed().endsWith("}"));
}

// The spreadsheet export goes through the spreadsheet library and reads back with xlrd: texts as
// texts, amounts as numbers rounded as shown.
TEST_F(ReportExports, XlsReadsBackWithXlrd)
{
    const QString python = QStringLiteral("/usr/bin/python3");
    CONTIVO_REQUIRE_TOOL(
        contivo::tests::toolRuns(python, { QStringLiteral("-c"), QStringLiteral("import xlrd") }),
        "python3-xlrd under /usr/bin/python3");
    const QString xls = exportTo(QStringLiteral("xls"));
    // Opens the workbook with a cp1252 override and prints every cell of the first sheet as a JSON
    // array of rows.
    const char* script = R"(
import json, sys, xlrd
sheet = xlrd.open_workbook(sys.argv[1], encoding_override='cp1252').sheet_by_index(0)
print(json.dumps([[sheet.cell_value(r, c) for c in range(sheet.ncols)] for r in range(sheet.nrows)]))
)";
    int rc = -1;
    QProcess py;
    py.start(python, { QStringLiteral("-c"), QString::fromLatin1(script), xls });
    // Gives the interpreter up to 60 seconds; on failure its standard error is shown.
    ASSERT_TRUE(py.waitForFinished(60000));
    rc = py.exitCode();
    ASSERT_EQ(rc, 0) << py.readAllStandardError().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(py.readAllStandardOutput()).array();
    bool foundRent = false, foundTotal = false;
    // Each row's cells are split into numbers (JSON doubles) and texts. The rent row must hold
    // exactly -700 and the balance row exactly 787.65, so amounts are stored as numbers rounded as
    // displayed.
    for (const auto& rowValue : rows) {
        const QJsonArray row = rowValue.toArray();
        QStringList texts;
        QList<double> numbers;
        for (const auto& cell : row) {
            if (cell.isDouble())
                numbers << cell.toDouble();
            else
                texts << cell.toString();
        }
        if (texts.contains(QStringLiteral("Affitto"))) {
            foundRent = true;
            EXPECT_EQ(numbers, QList<double> { -700.0 });
        }
        if (texts.contains(QStringLiteral("Saldo del mese"))) {
            foundTotal = true;
            EXPECT_EQ(numbers, QList<double> { 787.65 });
        }
    }
    EXPECT_TRUE(foundRent);
    EXPECT_TRUE(foundTotal);
    // No file with the .tmp suffix is left, and the folder, hidden files included, holds only the
    // export.
    EXPECT_FALSE(QFileInfo::exists(xls + QStringLiteral(".tmp")));
    EXPECT_EQ(
        QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { QStringLiteral("mese.xls") });
}

// A cancelled export leaves nothing behind, not even an earlier file of that name; an unknown
// format is a clear error.
TEST_F(ReportExports, CancelLeavesNoFileAndUnknownFormatFails)
{
    // For every format, a file holding "prima" is exported over and the progress callback returns
    // false. The export must throw Cancelled and leave the old bytes untouched.
    for (const QString& format : ExportFormats()) {
        const QString file = path(QStringLiteral("annullato.") + format);
        writeFileAtomically(file, "prima");
        QList<int> reported;
        EXPECT_THROW(ExportReport(m_report, PagesOf(m_report), format, file,
                         [&](int done, int total) {
                             reported << done << total;
                             return false;
                         }),
            Cancelled)
            << format.toStdString();
        EXPECT_EQ(readWholeFile(file), QByteArray("prima")) << format.toStdString();
        // Cancelled at the first page, which was reported with the page count.
        EXPECT_EQ(reported, QList<int>({ 1, int(m_report.pages.size()) })) << format.toStdString();
    }
    // An unknown format must throw an error naming it in quotes and create no file.
    try {
        ExportReport(m_report, PagesOf(m_report), QStringLiteral("odt"), path(QStringLiteral("x.odt")));
        ADD_FAILURE() << "unknown format accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("\"odt\"")));
    }
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("x.odt"))));
}

// The four shipped templates with extreme data (very long comments, huge and negative amounts,
// a year of days): no item leaves the printable area and every drawn line fits its box.
TEST(ShippedTemplates, NothingIsClippedWithExtremeData)
{
    ItalianFormats italian;
    const QString longComment
        = QStringLiteral("Bonifico ricorrente per rata del mutuo ipotecario con spese accessorie, bolli, "
                         "commissioni e assicurazione sulla casa al mare di Sperlonga");
    // There are 120 rows. Days stay within 1 to 28, so every month date is valid. Every seventh
    // row has an empty type, two rows in three carry the long comment, and amounts alternate sign
    // around 987654321012.35 divided by 1 to 4.
    std::vector<Movement> rows;
    for (int i = 0; i < 120; ++i)
        rows.push_back({ QDate(2024, 1 + i % 12, 1 + i % 28),
            i % 7 ? QStringLiteral("TipologiaLunga%1").arg(i % 5) : QString(),
            i % 3 ? longComment : QStringLiteral("x"), (i % 2 ? -1 : 1) * 987654321012.35 / double(1 + i % 4),
            i % 2 ? QStringLiteral("Uscite") : QStringLiteral("Entrate") });
    const auto global = globalTable(rows);
    const auto situation = situationTable(366, 12345678901.23, 98765432109.87, longComment);
    std::vector<std::pair<double, double>> months;
    // Twelve months of amounts in the hundreds of billions for the summary table.
    for (int m = 0; m < 12; ++m)
        months.push_back({ 99999999999.99 * (m + 1), 45678901234.5 * (12 - m) });
    const auto summary = summaryTable(months);
    const QList<QPair<QString, QString>> variables
        = { { QStringLiteral("Categoria"), QStringLiteral("Una categoria dal nome davvero molto lungo") },
              { QStringLiteral("Mese"), QStringLiteral("Settembre") },
              { QStringLiteral("Anno"), QStringLiteral("2024") },
              { QStringLiteral("Valuta"), QStringLiteral("€.") },
              { QStringLiteral("Data"), QStringLiteral("31/12/2024") } };

    for (const char* name :
        { "ReportMese.xrt", "ReportSituazione.xrt", "ReportRiepilogo.xrt", "ReportTipologie.xrt" }) {
        SCOPED_TRACE(name);
        const ReportTemplate t = LoadReportTemplate(shippedTemplate(QString::fromLatin1(name)));
        ReportRequest request;
        request.variables = variables;
        request.dataSets = { { QStringLiteral("ReportGlobale"), global.get() },
            { QStringLiteral("ReportSituazione"), situation.get() },
            { QStringLiteral("ReportRiepilogo"), summary.get() } };
        const PreparedReport r = PrepareReport(t, request, kNow);
        ASSERT_FALSE(r.pages.empty());
        // The printable area is widened by 1e-6 on each side so rounding on an edge is not counted
        // as leaving it.
        const QRectF area = r.printable.adjusted(-1e-6, -1e-6, 1e-6, 1e-6);
        for (size_t p = 0; p < r.pages.size(); ++p) {
            for (const PreparedItem& item : r.pages[p].items) {
                // normalized gives positive width and height even for items whose box is stored in
                // reverse.
                const QRectF box = item.rect.normalized();
                EXPECT_TRUE(box.left() >= area.left() && box.right() <= area.right()
                    && box.top() >= area.top() && box.bottom() <= area.bottom())
                    << "page " << p + 1 << ": " << item.text.toStdString();
                if (item.kind != PreparedItem::Kind::Text)
                    continue;
                for (const QString& line : item.lines)
                    EXPECT_LE(TextMeasure::width(item.font, line), item.rect.width() - 2 * kTextPadding)
                        << "page " << p + 1 << ": " << line.toStdString();
                EXPECT_LE(
                    double(item.lines.size()) * TextMeasure::lineHeight(item.font), item.rect.height() + 1e-6)
                    << item.text.toStdString();
                // Every text is shown whole unless it was cut visibly.
                if (item.fit != TextFit::Wrap && !item.text.isEmpty()) {
                    EXPECT_TRUE(item.lines.join(QString()) == item.text
                        || item.lines.join(QString()).endsWith(QChar(0x2026)))
                        << item.text.toStdString();
                }
            }
        }
    }
}

// Ten pages of the situation make a small PDF: fonts are embedded as subsets, not whole.
TEST(ShippedTemplates, TenPagePdfStaysSmall)
{
    ItalianFormats italian;
    // There are 400 rows, so the situation report runs past ten pages; Banker rounding is
    // requested.
    const auto situation = situationTable(400, 10.5, 3.25, QStringLiteral("Spesa giornaliera"));
    const ReportTemplate t = LoadReportTemplate(shippedTemplate(QStringLiteral("ReportSituazione.xrt")));
    ReportRequest request;
    request.dataSets = { { QStringLiteral("ReportSituazione"), situation.get() } };
    request.rounding = ReportRounding::Banker;
    PreparedReport r = PrepareReport(t, request, kNow);
    ASSERT_GE(r.pages.size(), 10u);
    // Only the first ten pages are exported.
    r.pages.resize(10);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("dieci.pdf"));
    ExportReport(r, PagesOf(r), QStringLiteral("pdf"), file);
    // The file must stay under 200 KiB yet hold real content, more than 1000 bytes.
    EXPECT_LE(QFileInfo(file).size(), 200 * 1024);
    EXPECT_GT(QFileInfo(file).size(), 1000);
}

// Texts are drawn at their baseline from the measured widths: a left text starts at its box's
// left padding, a right one ends at its right padding, a centred one is centred, and each line
// of a wrapped text lies inside its box, in the colour given.
TEST(ReportDrawing, TextsLandWhereTheirBoxesAlignThem)
{
    struct Case {
        Qt::Alignment align;
        QStringList lines;
    };
    const QList<Case> cases = {
        { Qt::AlignLeft, { QStringLiteral("Affitto di marzo") } },
        { Qt::AlignRight, { QStringLiteral("-1.234,56") } },
        { Qt::AlignHCenter, { QStringLiteral("Totale") } },
        { Qt::AlignLeft, { QStringLiteral("prima riga"), QStringLiteral("seconda riga") } },
    };
    // 300 dpi gives 300 / 25.4, about 11.81 pixels per box unit, to convert pixel positions back
    // to box coordinates.
    const double dpi = 300, pxPerMm = dpi / 25.4;
    for (const Case& c : cases) {
        PreparedReport report;
        PreparedPage page;
        PreparedItem item;
        item.kind = PreparedItem::Kind::Text;
        // A box 70 wide at x 40, 6 high for each line.
        item.rect = QRectF(40, 50, 70, 6.0 * c.lines.size());
        item.lines = c.lines;
        item.text = c.lines.join(QLatin1Char(' '));
        item.align = c.align;
        item.color = QColor(200, 0, 0);
        page.items.push_back(item);
        // The page is rendered alone with an empty report.
        const QImage image = RenderPageImage(report, page, dpi);
        // The ink: pixels clearly darker than the white page.
        int left = image.width(), right = -1, top = image.height(), bottom = -1;
        bool onlyRed = true;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor px = image.pixelColor(x, y);
                // Pixels whose green is above 160 count as background. The red text has zero
                // green, so its anti-aliased edges still count as ink.
                if (px.green() > 160)
                    continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                onlyRed = onlyRed && px.red() > px.green() + 60;
            }
        ASSERT_GE(right, 0) << item.text.toStdString();
        // right + 1 and bottom + 1 take the far edge of the last ink pixel.
        const double inkLeft = left / pxPerMm, inkRight = (right + 1) / pxPerMm;
        const double boxLeft = item.rect.left() + kTextPadding, boxRight = item.rect.right() - kTextPadding;
        const std::string what = item.text.toStdString();
        EXPECT_TRUE(onlyRed) << what;
        // The ink may cross the padded box edges by at most 0.3.
        EXPECT_GE(inkLeft, boxLeft - 0.3) << what;
        EXPECT_LE(inkRight, boxRight + 0.3) << what;
        EXPECT_GE(top / pxPerMm, item.rect.top()) << what;
        EXPECT_LE((bottom + 1) / pxPerMm, item.rect.bottom()) << what;
        // Left text compares the ink's left edge with the padded left edge, right text its right
        // edge with the padded right edge, and centred text the ink's middle with the box centre;
        // each must agree within 0.5.
        double expected = inkLeft, got = boxLeft;
        if (c.align & Qt::AlignRight) {
            expected = boxRight;
            got = inkRight;
        } else if (c.align & Qt::AlignHCenter) {
            expected = item.rect.center().x();
            got = (inkLeft + inkRight) / 2;
        }
        EXPECT_NEAR(got, expected, 0.5) << what;
        if (c.lines.size() > 1) { // two lines: the ink spans more than half the box's height
            EXPECT_GT(bottom / pxPerMm - top / pxPerMm, item.rect.height() / 2) << what;
        }
    }
}
