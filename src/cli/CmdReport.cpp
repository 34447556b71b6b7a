#include "cli/CliIo.h"
#include "cli/Commands.h"
#include "cli/LedgerCommand.h"

#include "base/DateTime.h"
#include "config/IniFile.h"
#include "export/TableExport.h"
#include "ledger/LedgerComputation.h"
#include "ledger/LedgerSummaries.h"
#include "report/ReportApi.h"
#include "storage/TDC.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace contivo::cli {

namespace {

/// The report formats that go through the report engine's export routes: the engine's filters and
/// the page exporter's pictures of the pages (one file per page, numbered after OUT's name).
const QStringList kEngineFormats { QStringLiteral("pdf"), QStringLiteral("txt"), QStringLiteral("csv"),
    QStringLiteral("xls"), QStringLiteral("rtf"), QStringLiteral("html"), QStringLiteral("rtf-layout"),
    QStringLiteral("html-layout"), QStringLiteral("pdf-image"), QStringLiteral("bmp"), QStringLiteral("jpg"),
    QStringLiteral("emf"), QStringLiteral("wmf") };

std::optional<ledger::Summary> summaryByName(const QString& name)
{
    if (name == QLatin1String("mese"))
        return ledger::Summary::Mese;
    if (name == QLatin1String("situazione"))
        return ledger::Summary::Situazione;
    if (name == QLatin1String("tipologie"))
        return ledger::Summary::Tipologie;
    if (name == QLatin1String("riepilogo"))
        return ledger::Summary::Riepilogo;
    return std::nullopt;
}

/// The currency the reports print: the user settings of the data folder when they set one.
QString currencyOf(const QString& dataDir)
{
    const IniFile settings(QDir(dataDir).filePath(QStringLiteral("Config/Stellaro/Contivo.ini")));
    if (!settings.exists())
        return ledger::defaultCurrency();
    return settings.readString(
        QStringLiteral("OpzioniInternazionali"), QStringLiteral("Valuta"), ledger::defaultCurrency());
}

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error((QStringLiteral("report: ") + message).toStdString());
}

}

// Builds a summary of a category's year as the ledger's print and export menus do and writes it:
// summary-xls writes the summary table itself, the other formats go through the report engine.
// Reads the category's files only.
int cmdReport(const QStringList& argv)
{
    const Args args(argv,
        { QStringLiteral("data-dir"), QStringLiteral("year"), QStringLiteral("category"),
            QStringLiteral("summary"), QStringLiteral("month"), QStringLiteral("date"),
            QStringLiteral("format") });
    const auto dir = args.value(QStringLiteral("data-dir"));
    const auto year = args.value(QStringLiteral("year"));
    const auto category = args.value(QStringLiteral("category"));
    const auto summaryName = args.value(QStringLiteral("summary"));
    const auto month = args.value(QStringLiteral("month"));
    const auto date = args.value(QStringLiteral("date"));
    const auto format = args.value(QStringLiteral("format"));
    if (!args.ok() || args.positional().size() != 1 || !dir || !year || !category || !summaryName || !format)
        return 2;
    const QString out = args.positional().first();
    bool yearOk = false;
    const int y = year->toInt(&yearOk);
    const std::optional<ledger::Summary> summary = summaryByName(*summaryName);
    const bool summaryXls = *format == QLatin1String("summary-xls");
    if (!yearOk || y < 1 || y > 9999 || category->isEmpty() || out.isEmpty() || !summary
        || (!summaryXls && !kEngineFormats.contains(*format)))
        return 2;

    // The month of the monthly summary, which needs one; the limit of the situation, by default
    // the end of the year, else a day of the year.
    int m = 0;
    if (month) {
        bool monthOk = false;
        m = month->toInt(&monthOk);
        if (!monthOk || m < 1 || m > 12)
            return 2;
    }
    if (*summary == ledger::Summary::Mese && m == 0)
        return 2;
    double limit = ledger::situationYearEnd(y);
    if (date) {
        const QDate d = QDate::fromString(*date, QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid() || d.year() != y)
            return 2;
        limit = dt::fromDate(d);
    }

    // The engine's route is looked at before any work, so a missing engine costs nothing.
    const ReportRoutes& routes = reportRoutes();
    if (!summaryXls && !routes.exportTo) {
        printErr(QStringLiteral("report: the format ") + *format
            + QStringLiteral(" needs the report engine, which this build does not provide; use --format "
                             "summary-xls for the summary table"));
        return 1;
    }

    const QString currency = currencyOf(*dir);
    return withCategoryYear("report", *dir, y, *category, [&](TDC&, ledger::LedgerComputation& ledger) {
        if (!QFileInfo::exists(ledger.sideFilePath(QStringLiteral("IN")))
            && !QFileInfo::exists(ledger.sideFilePath(QStringLiteral("OUT"))))
            fail(QStringLiteral("unknown category \"") + *category + QStringLiteral("\" in ")
                + QString::number(y) + QStringLiteral(": no ") + *category + QStringLiteral(".IN or .OUT in ")
                + QDir::toNativeSeparators(
                    QDir(*dir).filePath(QStringLiteral("Tabelle/") + QString::number(y))));
        ledger.changeMonth(m > 0 ? m : 1);
        ledger::LedgerSummaries summaries(ledger);
        summaries.prepare(*summary, limit);
        if (summaryXls) {
            WriteXls(summaries.table(*summary), out, false);
            return;
        }
        ProgressLine progress(QStringLiteral("report"));
        ReportPageProgress onPage;
        if (progress.shown())
            onPage = [&progress](int done, int total) {
                progress.update(QStringLiteral("page %1 of %2").arg(done).arg(total));
            };
        routes.exportTo(summaries.request(*summary, limit, currency), *format, out, onPage);
        progress.done();
    });
}

}
