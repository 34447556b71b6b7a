// Not a test: writes the month's report of a sample category in every picture format of the page
// exporter, and the four summaries (the year's with its chart) as standard PDFs, into the folder
// given, to look at the files (or convert them) by eye.
//   page_export_sample OUTDIR

#include "ReportFixture.h"

#include "report/ReportOutput.h"
#include "report/TExportPagine.h"

#include <QApplication>
#include <QDir>

#include <algorithm>
#include <cstdio>

using namespace contivo;
using namespace contivo::report;
using namespace contivo::testing;

// Exit codes: 2 for wrong usage, 1 when a page format fails, 0 once every file is written.
int main(int argc, char** argv)
{
    // QApplication takes its own options (such as -platform) out of argc and argv, so it is made
    // before the argument count is checked.
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: page_export_sample OUTDIR\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    ItalianFormats italian;
    std::vector<Movement> rows;
    static const char* types[] = { "Stipendio", "Casa", "Spesa", "Svago", "Trasporti" };
    // Sixty March movements: every sixth (i = 0, 6, …, 54) is a 1500 income under "Stipendio"; the
    // rest cycle through the four expense types with growing amounts, e.g. i = 1 gives -(12.5 +
    // 3.25) = -15.75. Days wrap with i % 31, so i = 31 falls on the 1st again.
    for (int i = 0; i < 60; ++i) {
        const bool income = i % 6 == 0;
        rows.push_back({ QDate(2024, 3, 1 + i % 31), QString::fromLatin1(types[income ? 0 : 1 + i % 4]),
            QStringLiteral("Movimento di marzo n. %1").arg(i + 1), income ? 1500.0 : -(12.5 + i * 3.25),
            income ? QStringLiteral("Entrate") : QStringLiteral("Uscite") });
    }
    const auto table = globalTable(rows);
    ReportRequest request;
    request.dataSets = { { QStringLiteral("ReportGlobale"), table.get() } };
    request.variables = { { QStringLiteral("Categoria"), QStringLiteral("Conto Casa") },
        { QStringLiteral("Mese"), QStringLiteral("Marzo") },
        { QStringLiteral("Anno"), QStringLiteral("2024") },
        { QStringLiteral("Valuta"), QStringLiteral("€.") },
        { QStringLiteral("Data"), QStringLiteral("31/03/2024") } };
    const PreparedReport report
        = PrepareReport(LoadReportTemplate(shippedTemplate(QStringLiteral("ReportMese.xrt"))), request);
    TExportPagine exporter;
    exporter.setSilent(true);
    // setSilent keeps failures out of message boxes; they are read from lastError below.
    exporter.setReport(report);
    for (const QString& format : PageExportFormats()) {
        // Every format writes under the base name "Marzo" in OUTDIR, one file per page or a single
        // PDF.
        ExportPagesByExtension(exporter, PageExportExtension(format), out.filePath(QStringLiteral("Marzo")));
        // lastError is read after each format, so the first failing format stops the run.
        if (!exporter.lastError().isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(format), qPrintable(exporter.lastError()));
            return 1;
        }
        for (const QString& file : exporter.writtenFiles())
            std::printf("%s\n", qPrintable(file));
    }

    std::vector<std::pair<double, double>> months;
    for (int m = 0; m < 12; ++m)
        months.push_back({ 1500.0 + 40.0 * m, 900.0 + 35.5 * ((m * 7) % 12) });
    const auto summary = summaryTable(months);
    // Copying the request keeps the template variables; only the data set is replaced.
    ReportRequest yearRequest = request;
    yearRequest.dataSets = { { QStringLiteral("ReportRiepilogo"), summary.get() } };
    const PreparedReport year = PrepareReport(
        LoadReportTemplate(shippedTemplate(QStringLiteral("ReportRiepilogo.xrt"))), yearRequest);
    const auto situation = situationTable(90, 52.5, 31.25, QStringLiteral("Spesa giornaliera"));
    ReportRequest situationRequest = request;
    situationRequest.dataSets = { { QStringLiteral("ReportSituazione"), situation.get() } };
    const PreparedReport situationReport = PrepareReport(
        LoadReportTemplate(shippedTemplate(QStringLiteral("ReportSituazione.xrt"))), situationRequest);
    // The year by type reads the movements sorted by type, then date, as the ledger sorts them.
    std::vector<Movement> sortedByType = rows;
    // A stable sort keeps the rows of each type in the order they were generated.
    std::stable_sort(sortedByType.begin(), sortedByType.end(),
        [](const Movement& a, const Movement& b) { return a.type < b.type; });
    const auto typeTable = globalTable(sortedByType);
    ReportRequest typeRequest = request;
    typeRequest.dataSets = { { QStringLiteral("ReportGlobale"), typeTable.get() } };
    const PreparedReport byType = PrepareReport(
        LoadReportTemplate(shippedTemplate(QStringLiteral("ReportTipologie.xrt"))), typeRequest);
    // The list holds pointers, so the prepared reports are not copied into it.
    for (const auto& [name, prepared] :
        { std::pair { "Marzo-standard.pdf", &report }, std::pair { "Anno-standard.pdf", &year },
            std::pair { "Situazione-standard.pdf", &situationReport },
            std::pair { "Tipologie-standard.pdf", &byType } }) {
        const QString file = out.filePath(QString::fromLatin1(name));
        // "pdf" is not a page-picture format (its page extension is empty), so these go through
        // the general report export.
        ExportReport(*prepared, PagesOf(*prepared), QStringLiteral("pdf"), file);
        std::printf("%s\n", qPrintable(file));
    }
    return 0;
}
