#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QWidget;

namespace contivo {

class RecordTable;

/// How the report's number formats round halves: away from zero, or to the even neighbour.
enum class ReportRounding { Normal, Banker };

/// What a window or a command asks of the report engine: a template, the print context's
/// variables (read by the template as ContestoStampa.<name>), the report data sets by name
/// (ReportGlobale, ReportSituazione, ReportRiepilogo) and the rounding mode.
struct ReportRequest {
    QString templatePath;
    QList<QPair<QString, QString>> variables;
    QList<QPair<QString, const RecordTable*>> dataSets;
    ReportRounding rounding = ReportRounding::Normal;
};

/// Told of a page of a report being written: (pages so far, pages in all).
using ReportPageProgress = std::function<void(int done, int total)>;

/// The routes from the callers (the ledger window, the command line) into the report engine.
/// The engine registers them at start-up; callers use them and treat an empty route as "printing
/// is not available". Tests replace them to see the request a command makes.
struct ReportRoutes {
    /// Loads, prepares and shows the report modally in the print preview window.
    std::function<void(QWidget* owner, const ReportRequest&)> preview;
    /// Loads, prepares and writes the report to a file: format is one of the preview's export
    /// routes by its command-line name (pdf, txt, csv, xls, rtf, html, ...). progress, when set,
    /// is told of each page as it is prepared for the file (some formats read the pages twice).
    /// Throws std::runtime_error with a readable message on failure.
    std::function<void(
        const ReportRequest&, const QString& format, const QString& path, const ReportPageProgress& progress)>
        exportTo;
};

inline ReportRoutes& reportRoutes()
{
    static ReportRoutes routes;
    return routes;
}

}
