/*
 * Drives the report engine end to end through its public calls. A template is parsed from XML with
 * ParseReportTemplate, bound to named data sets and variables in a ReportRequest, and laid out
 * into pages of positioned items by PrepareReport, ReportPreparation or PrepareReportStreamed. The
 * tests then compare each item's text, box and font. The helpers wrap band XML in a report root
 * tied to the ReportGlobale data set and fix the clock at kNow, so date output never depends on
 * the day the tests run. The stepwise and streamed layouts are checked item by item against the
 * one-shot layout by dumping every item to text.
 */
#include "ReportFixture.h"

#include "report/ReportNumber.h"
#include "report/ReportTemplate.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>

using namespace contivo;
using namespace contivo::report;
using namespace contivo::testing;

namespace {

// Every preparation gets this time as "now", so [Today] renders as 15/03/2024 on any run.
const QDateTime kNow(QDate(2024, 3, 15), QTime(10, 30));

/// A one-band template around the given band content (master data set ReportGlobale).
QByteArray withBands(const QString& bands)
{
    // The bands start on the third line of the returned text, after the XML declaration and the
    // report element; the line numbers expected in the error tests count from that.
    return (QStringLiteral("<?xml version=\"1.0\"?>\n<report title=\"Prova\" dataset=\"ReportGlobale\" "
                           "margins=\"10 10 10 10\">\n")
        + bands + QStringLiteral("\n</report>\n"))
        .toUtf8();
}

// The request holds a pointer to table rather than the rows, so the table must stay alive while
// PrepareReport runs.
PreparedReport prepare(const QByteArray& xml, const RecordTable& table,
    ReportRounding rounding = ReportRounding::Normal, QList<QPair<QString, QString>> variables = {})
{
    const ReportTemplate t = ParseReportTemplate(xml, QStringLiteral("prova.xrt"));
    ReportRequest request;
    // The key must equal the dataset attribute written by withBands; otherwise the master data set
    // is unbound and preparing throws.
    request.dataSets = { { QStringLiteral("ReportGlobale"), &table } };
    request.variables = variables;
    request.rounding = rounding;
    return PrepareReport(t, request, kNow);
}

// Incomes are 1500 + 80.25 = 1580.25 and expenses are -65.4 - 700 - 12.35 = -777.75, for a total
// of 802.50; these figures recur in the expected strings below.
std::vector<Movement> sampleMonth()
{
    return {
        { QDate(2024, 3, 1), QStringLiteral("Stipendio"), QStringLiteral("Marzo"), 1500.0,
            QStringLiteral("Entrate") },
        { QDate(2024, 3, 20), QStringLiteral("Rimborso"), QStringLiteral("Dentista"), 80.25,
            QStringLiteral("Entrate") },
        { QDate(2024, 3, 2), QStringLiteral("Spesa"), QStringLiteral("Supermercato"), -65.4,
            QStringLiteral("Uscite") },
        { QDate(2024, 3, 5), QStringLiteral("Casa"), QStringLiteral("Affitto"), -700.0,
            QStringLiteral("Uscite") },
        { QDate(2024, 3, 9), QStringLiteral("Spesa"), QStringLiteral("Mercato"), -12.35,
            QStringLiteral("Uscite") },
    };
}

}

// Halves decide on the decimal value the user typed, not on the binary double: 0.135 is stored as
// 0.13500000000000000888 and 2.675 as 2.67499999999999982236.
TEST(ReportNumbers, RoundingModesOnHalves)
{
    // Each case gives the text expected under Normal rounding, which sends a half away from zero,
    // and under Banker rounding, which sends a half to the even digit.
    struct Case {
        double value;
        int decimals;
        const char* normal;
        const char* banker;
    };
    // Worked cases: 0.125 gives 0.13 under Normal but 0.12 under Banker, because 2 is even. For
    // 0.135 both give 0.14, because 4 is even. -0.125 mirrors 0.125. -0.004 prints with no minus
    // sign. 999.995 carries into a fourth integer digit. 1e16 must print as plain digits, not in
    // exponent form.
    const Case cases[] = {
        { 0.125, 2, "0.13", "0.12" },
        { 0.135, 2, "0.14", "0.14" },
        { 2.675, 2, "2.68", "2.68" },
        { 2.665, 2, "2.67", "2.66" },
        { -0.125, 2, "-0.13", "-0.12" },
        { 0.1251, 2, "0.13", "0.13" },
        { 0.1249, 2, "0.12", "0.12" },
        { 999.995, 2, "1000.00", "1000.00" },
        { 2.5, 0, "3", "2" },
        { 3.5, 0, "4", "4" },
        { -0.004, 2, "0.00", "0.00" },
        { 1e16, 2, "10000000000000000.00", "10000000000000000.00" },
        { 7, 2, "7.00", "7.00" },
    };
    // The value is streamed into each failure message so that a failing row names its input.
    for (const Case& c : cases) {
        EXPECT_EQ(RoundedDecimal(c.value, c.decimals, ReportRounding::Normal), QString::fromLatin1(c.normal))
            << c.value;
        EXPECT_EQ(RoundedDecimal(c.value, c.decimals, ReportRounding::Banker), QString::fromLatin1(c.banker))
            << c.value;
    }
}

TEST(ReportNumbers, SystemSeparatorsAndGrouping)
{
    // While this object lives, numbers come out with a comma for decimals and a dot for thousands,
    // as the expected strings show.
    ItalianFormats italian;
    EXPECT_EQ(
        FormatReportNumber(1234567.891, 2, true, ReportRounding::Normal), QStringLiteral("1.234.567,89"));
    EXPECT_EQ(FormatReportNumber(-1234.5, 2, true, ReportRounding::Normal), QStringLiteral("-1.234,50"));
    EXPECT_EQ(FormatReportNumber(-1234.5, 2, false, ReportRounding::Normal), QStringLiteral("-1234,50"));
    // 999.5 at zero decimals rounds up to 1000 before grouping, so the dot appears in "1.000".
    EXPECT_EQ(FormatReportNumber(999.5, 0, true, ReportRounding::Normal), QStringLiteral("1.000"));
    // Banker rounding keeps the even 2, and the local separator still applies.
    EXPECT_EQ(FormatReportNumber(0.125, 2, true, ReportRounding::Banker), QStringLiteral("0,12"));
}

// Every way a template can be wrong names the file, the line and the problem.
TEST(ReportTemplates, LoadingErrorsNameFileLineAndProblem)
{
    // The xml to parse, the line the error must report and a fragment its problem text must
    // contain.
    struct Case {
        const char* xml;
        int line;
        const char* problem;
    };
    const Case cases[] = {
        { "<?xml version=\"1.0\"?>\n<report>\n<band kind=\"data\" height=\"5\">\n</report>", 4,
            "XML non valido" },
        { "<?xml version=\"1.0\"?>\n<rapporto/>", 2, "<report>" },
        { "<report dataset=\"ReportGlobale\">\n<band kind=\"sotto\" height=\"5\"/>\n</report>", 2,
            "tipo di banda sconosciuto" },
        { "<report dataset=\"ReportGlobale\">\n<band kind=\"data\" height=\"5\">\n<text x=\"0\" y=\"0\" "
          "w=\"10\" h=\"5\">[1 +]</text>\n</band>\n</report>",
            3, "manca un valore" },
        { "<report dataset=\"ReportGlobale\">\n<band kind=\"data\" height=\"5\">\n<text x=\"0\" y=\"0\" "
          "w=\"10\" h=\"5\">[SOMMA(1)]</text>\n</band>\n</report>",
            3, "funzione sconosciuta" },
        { "<report dataset=\"ReportGlobale\">\n<band kind=\"data\" height=\"5\">\n<text x=\"0\" y=\"0\" "
          "w=\"10\" h=\"5\">[ReportGlobale.Data</text>\n</band>\n</report>",
            3, "manca \"]\"" },
        { "<report dataset=\"ReportGlobale\">\n\n<band kind=\"data\" height=\"5\">\n<text x=\"170\" y=\"0\" "
          "w=\"20\" h=\"5\">x</text>\n</band>\n</report>",
            4, "esce dalla banda" },
        { "<report dataset=\"ReportGlobale\">\n<band kind=\"data\" height=\"5\">\n<text x=\"0\" y=\"0\" "
          "w=\"10\" h=\"5\" size=\"grande\">x</text>\n</band>\n</report>",
            3, "size=\"grande\"" },
        { "<report dataset=\"ReportGlobale\">\n<band kind=\"data\" height=\"5\">\n<text x=\"0\" y=\"0\" "
          "w=\"10\" h=\"5\" format=\"0,0\">x</text>\n</band>\n</report>",
            3, "formato numerico" },
        { "<report dataset=\"ReportGlobale\">\n<band kind=\"data\" "
          "height=\"5\">\n<cerchio/>\n</band>\n</report>",
            3, "elemento sconosciuto <cerchio>" },
        { "<report dataset=\"ReportGlobale\">\n<band kind=\"data\" height=\"5\" "
          "colore=\"rosso\"/>\n</report>",
            2, "attributo sconosciuto \"colore\"" },
        { "<report>\n<band kind=\"data\" height=\"5\"/>\n</report>", 1, "dataset" },
        { "<report dataset=\"ReportGlobale\">\n<band kind=\"data\" height=\"300\"/>\n</report>", 1,
            "non stanno in una pagina" },
    };
    // Each case must throw ReportError; reaching ADD_FAILURE means the broken XML was accepted.
    for (const Case& c : cases) {
        try {
            ParseReportTemplate(QByteArray(c.xml), QStringLiteral("/moduli/Rotto.xrt"));
            ADD_FAILURE() << "accepted: " << c.xml;
        } catch (const ReportError& e) {
            EXPECT_EQ(e.file(), QStringLiteral("/moduli/Rotto.xrt")) << c.xml;
            EXPECT_EQ(e.line(), c.line) << c.xml << " -> " << e.what();
            EXPECT_TRUE(e.problem().contains(QString::fromUtf8(c.problem))) << e.what();
            // The full message begins with the file path and then ", riga ", so a reader sees
            // where to look before the problem itself.
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(QStringLiteral("/moduli/Rotto.xrt, riga ")));
        }
    }
    // A path that does not exist must also raise ReportError naming the file, this time from
    // LoadReportTemplate rather than from the parser.
    try {
        LoadReportTemplate(QStringLiteral("/nessuna/cartella/Manca.xrt"));
        ADD_FAILURE() << "a missing file was read";
    } catch (const ReportError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Manca.xrt")));
    }
}

// Names are checked against the data sets when preparing, before any row is read, so an empty
// data set does not hide a misspelt field.
TEST(ReportTemplates, UnknownDataSetOrFieldIsAnErrorAtItsLine)
{
    // With zero rows, any error can only come from checking names, not from evaluating a row.
    const auto empty = globalTable({});
    struct Case {
        const char* bands;
        int line;
        const char* problem;
    };
    const Case cases[] = {
        { "<band kind=\"data\" height=\"5\">\n<text x=\"0\" y=\"0\" w=\"20\" "
          "h=\"5\">[ReportGlobale.Importo]</text>\n</band>",
            4, "non ha il campo \"Importo\"" },
        { "<band kind=\"summary\" height=\"5\">\n\n<text x=\"0\" y=\"0\" w=\"20\" "
          "h=\"5\">[SUM(Altro.Movimento)]</text>\n</band>",
            5, "data set sconosciuto \"Altro\"" },
        { "<group expression=\"ReportGlobale.Genere\"/>", 3, "non ha il campo \"Genere\"" },
    };
    for (const Case& c : cases) {
        try {
            prepare(withBands(QString::fromUtf8(c.bands)), *empty);
            ADD_FAILURE() << "prepared: " << c.bands;
        } catch (const ReportError& e) {
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_TRUE(e.problem().contains(QString::fromUtf8(c.problem))) << e.what();
        }
    }
    // An empty band string still parses. Preparing must then fail because the request binds no
    // data set at all, not even the master ReportGlobale.
    const ReportTemplate t = ParseReportTemplate(withBands(QString()), QStringLiteral("prova.xrt"));
    ReportRequest request; // no data sets at all
    EXPECT_THROW(PrepareReport(t, request, kNow), ReportError);
}

// Expressions of a summary band over the sample month (five rows).
TEST(ReportExpressions, EvaluateOverTheDataAndTheContext)
{
    ItalianFormats italian;
    const auto table = globalTable(sampleMonth());
    // An empty format means no format attribute is written.
    struct Case {
        const char* text;
        const char* format;
        const char* expected;
    };
    // Traced values: SUM of all five rows is 802,50, and the IIF keeps only the Uscite rows,
    // giving -777,75. 2 + 3 * 4 - (10 / 4) = 11,50 shows precedence and non-integer division. A
    // variable never set prints as nothing. ReportGlobale.Data gives 01/03/2024, the first sample
    // row's date. 1 / 0 yields an empty text instead of an error.
    const Case cases[] = {
        { "[ContestoStampa.Categoria] [ContestoStampa.Anno]", "", "Casa 2024" },
        { "<[ContestoStampa.MaiImpostata]>", "", "<>" },
        { "[SUM(ReportGlobale.Movimento)]", "0.00", "802,50" },
        { "[SUM(IIF(ReportGlobale.Tipo = \"Uscite\", ReportGlobale.Movimento, 0))]", "#,##0.00", "-777,75" },
        { "[COUNT()] movimenti", "", "5 movimenti" },
        { "[MAX(ReportGlobale.Movimento)] / [MIN(ReportGlobale.Movimento)]", "0.00", "1500,00 / -700,00" },
        { "[2 + 3 * 4 - (10 / 4)]", "0.00", "11,50" },
        { "[-ABS(-2)]", "", "-2" },
        { "[\"a\" & (1 + 1)]", "", "a2" },
        { "[IIF(1 < 2 and not (2 <= 1), 'sì', 'no')]", "", "sì" },
        { "[UPPER(ContestoStampa.Categoria)]", "", "CASA" },
        { "[Today]", "", "15/03/2024" },
        { "[ReportGlobale.Data]", "", "01/03/2024" },
        { "[1 / 0]", "0.00", "" },
    };
    for (const Case& c : cases) {
        // The expression is HTML-escaped so that quotes, < and & inside it stay valid XML content
        // of the text element.
        const QString band = QStringLiteral(
            "<band kind=\"summary\" height=\"8\"><text x=\"0\" y=\"0\" w=\"180\" h=\"8\"%1>%2</text></band>")
                                 .arg(*c.format
                                         ? QStringLiteral(" format=\"%1\"").arg(QString::fromLatin1(c.format))
                                         : QString(),
                                     QString::fromUtf8(c.text).toHtmlEscaped());
        // Each variable becomes a field of ContestoStampa: Categoria gives "Casa" and Anno gives
        // "2024".
        const PreparedReport r = prepare(withBands(band), *table, ReportRounding::Normal,
            { { QStringLiteral("Categoria"), QStringLiteral("Casa") },
                { QStringLiteral("Anno"), QStringLiteral("2024") } });
        // One summary band with one text yields exactly one page holding one item.
        ASSERT_EQ(r.pages.size(), 1u);
        ASSERT_EQ(r.pages[0].items.size(), 1u) << c.text;
        EXPECT_EQ(r.pages[0].items[0].text, QString::fromUtf8(c.expected)) << c.text;
    }
}

// Groups follow the (sorted) data; headers, rows and footers come in order with the sums of their
// own rows; the summary sums everything; a negative amount takes the negative colour.
TEST(ReportLayout, GroupsAndSums)
{
    ItalianFormats italian;
    const auto table = globalTable(sampleMonth());
    // The group breaks on Tipo. Its header shows the key; its footer shows COUNT() and the SUM of
    // only that group's rows. The data text carries a negative colour.
    const QString bands = QStringLiteral(R"(
<group expression="ReportGlobale.Tipo">
  <band kind="groupHeader" height="6"><text x="0" y="0" w="100" h="6">H:[ReportGlobale.Tipo]</text></band>
  <band kind="groupFooter" height="6"><text x="0" y="0" w="50" h="6">F:[COUNT()]</text>
    <text x="50" y="0" w="50" h="6" format="0.00">[SUM(ReportGlobale.Movimento)]</text></band>
</group>
<band kind="data" height="5"><text x="0" y="0" w="100" h="5" format="0.00" negativeColor="#ff0000">D:[ReportGlobale.Commento]:[ReportGlobale.Movimento]</text></band>
<band kind="summary" height="6"><text x="0" y="0" w="100" h="6" format="0.00">S:[SUM(ReportGlobale.Movimento)]</text></band>)");
    const PreparedReport r = prepare(withBands(bands), *table);
    // Entrate comes before Uscite. Each footer gives the group's count and sum: 2 rows and 1500 +
    // 80.25 = 1580,25, then 3 rows and -777,75. The summary repeats the grand total 802,50.
    const QStringList expected = { "H:Entrate", "D:Marzo:1500,00", "D:Dentista:80,25", "F:2", "1580,25",
        "H:Uscite", "D:Supermercato:-65,40", "D:Affitto:-700,00", "D:Mercato:-12,35", "F:3", "-777,75",
        "S:802,50" };
    EXPECT_EQ(allTexts(r), expected);
    // A data text is red exactly when its amount is negative, which shows in the text as ":-";
    // #ff0000 equals Qt::red.
    for (const auto& item : r.pages[0].items)
        if (item.text.startsWith(QLatin1String("D:"))) {
            EXPECT_EQ(item.color == QColor(Qt::red), item.text.contains(QLatin1String(":-")))
                << item.text.toStdString();
        }
    // Bands are stacked from the top margin without overlapping.
    double rowTop = -1, rowBottom = 0;
    // Items sharing the previous top belong to the same band and are skipped. Each new band must
    // start at or below the bottom of the band before it, allowing 1e-9 for floating-point sums.
    for (const auto& item : r.pages[0].items) {
        if (item.rect.top() == rowTop)
            continue;
        EXPECT_GE(item.rect.top(), rowBottom - 1e-9) << item.text.toStdString();
        rowTop = item.rect.top();
        rowBottom = item.rect.bottom();
    }
}

// Many rows run over several pages: every page has its header, column header and footer with
// "Pagina N di M"; the title is on the first page only; every row appears exactly once; a group
// header never stays alone at the foot of a page.
TEST(ReportLayout, PaginationAndPageNumbers)
{
    // There are 230 rows: the first 100 are Entrate and the rest Uscite, so one group break falls
    // inside the report.
    std::vector<Movement> rows;
    for (int i = 0; i < 230; ++i)
        rows.push_back({ QDate(2024, 1, 1).addDays(i), QStringLiteral("T"), QStringLiteral("riga %1").arg(i),
            double(i), i < 100 ? QStringLiteral("Entrate") : QStringLiteral("Uscite") });
    const auto table = globalTable(rows);
    const QString bands = QStringLiteral(R"(
<band kind="pageHeader" height="6"><text x="0" y="0" w="100" h="6">intestazione</text></band>
<band kind="title" height="20"><text x="0" y="0" w="100" h="8">titolo</text></band>
<band kind="columnHeader" height="6"><text x="0" y="0" w="100" h="6">colonne</text></band>
<group expression="ReportGlobale.Tipo">
  <band kind="groupHeader" height="6"><text x="0" y="0" w="100" h="6">gruppo [ReportGlobale.Tipo]</text></band>
</group>
<band kind="data" height="5"><text x="0" y="0" w="100" h="5">[ReportGlobale.Commento]</text></band>
<band kind="pageFooter" height="6"><text x="0" y="0" w="100" h="6">Pagina [Page] di [Pages]</text></band>)");
    const PreparedReport r = prepare(withBands(bands), *table);
    const int pages = int(r.pages.size());
    // At least three pages are needed so that middle pages, with no title and no report edge, are
    // covered too.
    ASSERT_GE(pages, 3);
    int seen = 0;
    for (int p = 0; p < pages; ++p) {
        QStringList texts;
        for (const auto& item : r.pages[size_t(p)].items)
            texts << item.text;
        // The page header comes first among each page's items and the footer last, carrying this
        // page's number and the final count.
        EXPECT_EQ(texts.first(), QStringLiteral("intestazione"));
        EXPECT_EQ(texts.contains(QStringLiteral("titolo")), p == 0);
        EXPECT_TRUE(texts.contains(QStringLiteral("colonne")));
        EXPECT_EQ(texts.last(), QStringLiteral("Pagina %1 di %2").arg(p + 1).arg(pages));
        // The item before the footer is the last body item; a group header there would stand alone
        // without its rows.
        EXPECT_FALSE(texts[texts.size() - 2].startsWith(QLatin1String("gruppo")))
            << "orphan group header on page " << p + 1;
        // Data rows are counted over all pages; a total of 230 means none was lost or printed
        // twice.
        for (const QString& t : texts)
            seen += t.startsWith(QLatin1String("riga ")) ? 1 : 0;
        for (const auto& item : r.pages[size_t(p)].items) {
            EXPECT_GE(item.rect.top(), r.printable.top() - 1e-9);
            EXPECT_LE(item.rect.bottom(), r.printable.bottom() + 1e-9);
        }
    }
    EXPECT_EQ(seen, 230);

    // Streaming gives the same pages, numbered the same, without keeping them.
    PreparedReport header;
    QStringList streamedFooters;
    const ReportTemplate t = ParseReportTemplate(withBands(bands), QStringLiteral("prova.xrt"));
    ReportRequest request;
    request.dataSets = { { QStringLiteral("ReportGlobale"), table.get() } };
    // Each page is moved into the callback and only its footer text is kept. The returned count
    // and the last footer must match the one-shot run.
    const int count = PrepareReportStreamed(
        t, request, kNow, [&](PreparedPage&& page, int, int) { streamedFooters << page.items.back().text; },
        header);
    EXPECT_EQ(count, pages);
    EXPECT_EQ(streamedFooters.last(), QStringLiteral("Pagina %1 di %1").arg(pages));
}

// Long comments wrap (the row grows), long texts are cut with "…", large amounts shrink: every
// line fits its box.
TEST(ReportLayout, LongTextsWrapOrAreCutAndAmountsShrink)
{
    ItalianFormats italian;
    const QString longComment = QStringLiteral("Rata mutuo casa al mare con interessi di mora e spese di "
                                               "istruttoria, assicurazione e bolli del trimestre 2024");
    // A single row: a comment too long for one line and a twelve-digit negative amount.
    const auto table = globalTable({ { QDate(2024, 3, 1), QStringLiteral("Casa"), longComment,
        -987654321098.76, QStringLiteral("Uscite") } });
    // The same comment goes into a wrapping box and into a box without fit, where it is cut. The
    // amount goes into a box that shrinks its font. A rule sits at the band's bottom edge.
    const QString bands = QStringLiteral(R"(
<band kind="data" height="5">
  <text x="0" y="0" w="60" h="5" fit="wrap">[ReportGlobale.Commento]</text>
  <text x="60" y="0" w="40" h="5" >[ReportGlobale.Commento]</text>
  <text x="100" y="0" w="22" h="5" align="right" fit="shrink" format="#,##0.00">[ReportGlobale.Movimento]</text>
  <line x1="0" y1="5" x2="122" y2="5"/>
</band>)");
    const PreparedReport r = prepare(withBands(bands), *table);
    const auto& items = r.pages[0].items;
    // The three texts plus the rule make four items.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_GT(items[0].lines.size(), 2);
    // Rejoining the wrapped lines gives back the comment up to whitespace, so wrapping drops no
    // word.
    EXPECT_EQ(items[0].lines.join(QLatin1Char(' ')).simplified(), longComment.simplified());
    EXPECT_EQ(items[1].lines.size(), 1);
    // The unfitted copy keeps one line ending in the ellipsis character U+2026.
    EXPECT_TRUE(items[1].lines[0].endsWith(QChar(0x2026)));
    // The amount keeps every digit on a single line; room is made by lowering the font size
    // instead.
    EXPECT_EQ(items[2].lines, QStringList { QStringLiteral("-987.654.321.098,76") });
    EXPECT_LT(items[2].font.size, 9.0);
    // Each drawn line must fit the box width minus the padding on both sides, and all lines
    // together must fit its height.
    for (const auto& item : items) {
        if (item.kind != PreparedItem::Kind::Text)
            continue;
        for (const QString& line : item.lines)
            EXPECT_LE(TextMeasure::width(item.font, line), item.rect.width() - 2 * kTextPadding)
                << line.toStdString();
        EXPECT_LE(item.lines.size() * TextMeasure::lineHeight(item.font), item.rect.height() + 1e-6);
    }
    // The row grew with the wrapped comment and its rule moved below it.
    EXPECT_NEAR(items[3].rect.top(), items[0].rect.bottom(), 1e-6);
}

namespace {

/// Every item of every page as a line of text: kind, box, font size and lines as drawn.
QStringList pageDump(const std::vector<PreparedPage>& pages)
{
    // Each line holds the page index, the kind as a number, the box to three decimals, the font
    // size, the raw text and the drawn lines joined by '/'. Comparing these lists compares two
    // layouts item by item.
    QStringList dump;
    for (size_t p = 0; p < pages.size(); ++p)
        for (const PreparedItem& item : pages[p].items)
            dump << QStringLiteral("%1 %2 %3,%4 %5x%6 %7 %8|%9")
                        .arg(p)
                        .arg(int(item.kind))
                        .arg(item.rect.left(), 0, 'f', 3)
                        .arg(item.rect.top(), 0, 'f', 3)
                        .arg(item.rect.width(), 0, 'f', 3)
                        .arg(item.rect.height(), 0, 'f', 3)
                        .arg(item.font.size)
                        .arg(item.text, item.lines.join(QLatin1Char('/')));
    return dump;
}

/// Rows whose comments wrap onto one, two or more lines, a text in a box lower than its font and
/// a page count in the footer: what the counting pass must lay out exactly as the real one.
struct GrowingRows {
    // Owns the rows; request() hands out a pointer to them, so the object must outlive every
    // preparation using it.
    std::unique_ptr<RecordTable> table;
    ReportTemplate tmpl;
    GrowingRows()
    {
        // Comments repeat "parola " 0 to 16 times (i % 17), so rows wrap onto varying numbers of
        // lines. Amounts alternate sign. One row in four (i % 4 == 0) is Entrate.
        std::vector<Movement> rows;
        for (int i = 0; i < 400; ++i)
            rows.push_back({ QDate(2024, 1, 1).addDays(i % 366),
                i % 3 ? QStringLiteral("Casa") : QStringLiteral("Spesa"),
                QStringLiteral("commento %1 ").arg(i) + QString(QStringLiteral("parola ")).repeated(i % 17),
                (i % 2 ? -1 : 1) * (1000.5 + i),
                i % 4 ? QStringLiteral("Uscite") : QStringLiteral("Entrate") });
        table = globalTable(rows);
        tmpl = ParseReportTemplate(withBands(QStringLiteral(R"(
<band kind="title" height="12"><text x="0" y="0" w="120" h="12" fit="wrap">Titolo [ContestoStampa.Categoria]</text></band>
<group expression="ReportGlobale.Tipo">
  <band kind="groupHeader" height="7"><text x="0" y="0" w="100" h="7">[ReportGlobale.Tipo]</text></band>
  <band kind="groupFooter" height="6"><text x="60" y="0" w="40" h="6" align="right" format="#,##0.00">[SUM(ReportGlobale.Movimento)]</text></band>
</group>
<band kind="data" height="4">
  <text x="0" y="0" w="20" h="4">[ReportGlobale.Data]</text>
  <text x="20" y="0" w="50" h="4" fit="wrap">[ReportGlobale.Commento]</text>
  <text x="70" y="0" w="10" h="2" fit="shrink">[ReportGlobale.Tipologia]</text>
  <text x="80" y="0" w="20" h="4" align="right" fit="shrink" format="#,##0.00">[ReportGlobale.Movimento]</text>
</band>
<band kind="pageFooter" height="6"><text x="0" y="0" w="100" h="6" align="center">Pagina [Page] di [Pages]</text></band>)")),
            QStringLiteral("prova.xrt"));
    }
    // Builds a fresh request each call and binds the Categoria variable the title reads.
    ReportRequest request() const
    {
        ReportRequest r;
        r.dataSets = { { QStringLiteral("ReportGlobale"), table.get() } };
        r.variables = { { QStringLiteral("Categoria"), QStringLiteral("Casa") } };
        return r;
    }
};

}

// Preparing a few pages at a time gives the very pages of preparing at once; before the end the
// pages made so far are there with "…" for the page count, and stopping keeps them with "…"
// in their texts too (what find and the exports read).
TEST(ReportLayout, PreparingInStepsGivesTheSamePagesAndCanStop)
{
    ItalianFormats italian;
    const GrowingRows data;
    // The one-shot run is the reference for the page count, the final footer and every item.
    const PreparedReport whole = PrepareReport(data.tmpl, data.request(), kNow);
    const int pages = int(whole.pages.size());
    ASSERT_GE(pages, 8);
    const QString lastFooter = QStringLiteral("Pagina %1 di %1").arg(pages);
    EXPECT_EQ(whole.pages.back().items.back().text, lastFooter);

    // ReportPreparation keeps its position between calls to prepareMore, each call asking for a
    // number of further pages.
    ReportPreparation steps(data.tmpl, data.request(), kNow);
    // prepareMore returns false while pages remain. After one page the total is unknown, so the
    // footer's [Pages] shows the ellipsis.
    EXPECT_FALSE(steps.prepareMore(1));
    ASSERT_EQ(steps.report().pages.size(), 1u);
    const PreparedItem& footer = steps.report().pages[0].items.back();
    EXPECT_EQ(footer.lines, QStringList { QStringLiteral("Pagina 1 di \u2026") });
    // Partial work reports progress strictly between 0 and 1.
    EXPECT_GT(steps.progress(), 0.0);
    EXPECT_LT(steps.progress(), 1.0);
    double before = steps.progress();
    int turns = 1;
    // Three pages per call until prepareMore returns true. Progress must never go back, the number
    // of calls must reach at least pages / 3, and the result must equal the one-shot dump.
    while (!steps.prepareMore(3)) {
        EXPECT_GE(steps.progress(), before);
        before = steps.progress();
        ++turns;
    }
    EXPECT_GE(turns, pages / 3);
    EXPECT_EQ(steps.progress(), 1.0);
    EXPECT_EQ(pageDump(steps.report().pages), pageDump(whole.pages));

    // Stopping after three pages marks the preparation as stopped, not finished. Later calls to
    // prepareMore return false and add no page.
    ReportPreparation stopped(data.tmpl, data.request(), kNow);
    stopped.prepareMore(3);
    stopped.stop();
    EXPECT_TRUE(stopped.stopped());
    EXPECT_FALSE(stopped.finished());
    EXPECT_FALSE(stopped.prepareMore(5));
    ASSERT_EQ(stopped.report().pages.size(), 3u);
    // After stopping, no item text may keep QChar(1), and the last footer reads with the ellipsis
    // in place of the count.
    for (const PreparedPage& page : stopped.report().pages)
        for (const PreparedItem& item : page.items)
            EXPECT_FALSE(item.text.contains(QChar(1))) << item.text.toStdString();
    EXPECT_EQ(stopped.report().pages[2].items.back().text, QStringLiteral("Pagina 3 di \u2026"));
}

// The streamed preparation counts its pages with a cheaper layout first (texts that do not wrap
// are not fitted): the count and the pages must be exactly those of preparing at once.
TEST(ReportLayout, StreamedPagesEqualThePreparedOnes)
{
    ItalianFormats italian;
    const GrowingRows data;
    const PreparedReport whole = PrepareReport(data.tmpl, data.request(), kNow);
    std::vector<PreparedPage> streamed;
    QList<int> counts;
    PreparedReport header;
    // The index must follow the order of delivery. The page count must be the same final number on
    // every call, so it is known before the first page arrives.
    const int count = PrepareReportStreamed(
        data.tmpl, data.request(), kNow,
        [&](PreparedPage&& page, int index, int pageCount) {
            EXPECT_EQ(index, int(streamed.size()));
            counts << pageCount;
            streamed.push_back(std::move(page));
        },
        header);
    EXPECT_EQ(count, int(whole.pages.size()));
    // A list of count entries, each equal to count.
    EXPECT_EQ(counts, QList<int>(count, count));
    EXPECT_EQ(pageDump(streamed), pageDump(whole.pages));
}
