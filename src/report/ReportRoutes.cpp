/*
 * Binds the preview and export entry points of reportRoutes() to concrete implementations. Preview
 * builds the print-preview window under guardedAt, copies the request's variables and data sets
 * into it and shows the template. Export checks the format, loads the template and hands a page
 * source either to the document exporter or to the page-picture exporter. Each call of that source
 * runs the streamed preparation again and calls back once per page. Every failure in export
 * surfaces as std::runtime_error.
 */
#include "report/ReportRoutes.h"

#include "report/ReportApi.h"
#include "report/ReportOutput.h"
#include "report/TExportPagine.h"
#include "report/TFormAnteprimaStampa.h"
#include "support/Guard.h"
#include "support/Seams.h"

#include <QGuiApplication>

namespace contivo {

using namespace report;

namespace {

void previewRoute(QWidget* owner, const ReportRequest& request)
{
    std::unique_ptr<TFormAnteprimaStampa> window;
    // When guardedAt returns false the window was not made, and the route stops there.
    if (!guardedAt(CatchSite { QStringLiteral("Errore nella creazione della finestra."),
                       "Support\\AnteprimaStampa", "Create", 183 },
            [&] { window = std::make_unique<TFormAnteprimaStampa>(owner); }))
        return;
    // Variables and data sets go in before showReport, the last step, so they are in place when
    // the template is shown.
    for (const auto& [name, value] : request.variables)
        window->context().setValue(name, value);
    window->setDataSets(request.dataSets);
    window->showReport(request.templatePath, request.rounding);
}

void exportRoute(const ReportRequest& request, const QString& format, const QString& path,
    const ReportPageProgress& progress)
{
    const QString pageExtension = PageExportExtension(format);
    // A format is accepted when it is a document format (compared in lower case) or has a
    // page-picture extension; the error message lists both sets.
    if (!ExportFormats().contains(format.toLower()) && pageExtension.isEmpty())
        throw std::runtime_error(
            QStringLiteral("Formato di esportazione sconosciuto \"%1\" (si può usare: %2).")
                .arg(format, (ExportFormats() + PageExportFormats()).join(QStringLiteral(", ")))
                .toStdString());
    // This is checked before anything is loaded, so an application without a GUI fails without
    // reading the template.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("La stampa ha bisogno dei caratteri del sistema grafico (QGuiApplication).");
    const ReportTemplate tmpl = LoadReportTemplate(request.templatePath);
    const QDateTime now = Now();
    // Pages are prepared and written one by one: a long report never sits whole in memory.
    const PreparedReport header = ReportHeader(tmpl);
    // The lambda captures tmpl, request, now and progress by reference, so it is only valid inside
    // this call; both exporters use it before the function returns. ignored receives the report
    // object that PrepareReportStreamed fills, and nothing reads it. progress gets 1-based page
    // numbers.
    const PageSource pages = [&](const PageVisitor& visit) {
        PreparedReport ignored;
        PrepareReportStreamed(
            tmpl, request, now,
            [&](PreparedPage&& page, int index, int count) {
                visit(page, index, count);
                if (progress)
                    progress(index + 1, count);
            },
            ignored);
    };
    // No page extension means one of the document formats.
    if (pageExtension.isEmpty()) {
        ExportReport(header, pages, format, path);
        return;
    }
    // Pictures of the pages: path is the chosen file; page files get their numbers after its
    // name without the extension.
    TExportPagine exporter;
    exporter.setSilent(true);
    exporter.setReport(header, pages);
    ExportPagesByExtension(exporter, pageExtension, PageExportBaseName(path));
    // The page exporter's failure is read from lastError after the run and thrown as
    // std::runtime_error, prefixed with kPageExportFailed.
    if (!exporter.lastError().isEmpty())
        throw std::runtime_error(
            (QString::fromUtf8(kPageExportFailed) + QStringLiteral(": ") + exporter.lastError())
                .toStdString());
}

}

void RegisterReportRoutes()
{
    // Both routes are plain assignments, so a second call only replaces them with the same
    // functions.
    reportRoutes().preview = previewRoute;
    reportRoutes().exportTo = exportRoute;
}

}
