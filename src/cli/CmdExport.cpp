/*
 * Parses the export options once and hands the parsed Args to the per-format function chosen by
 * --format. Usage errors give exit 2.
 */
#include "cli/CliIo.h"
#include "cli/Commands.h"

namespace contivo::cli {

// Each format has its own file; this only routes by --format.
int cmdExportCsv(const Args& args);
int cmdExportHtml(const Args& args);
int cmdExportXls(const Args& args);

int cmdExport(const QStringList& raw)
{
    const Args args(raw, { QStringLiteral("format"), QStringLiteral("interface") });
    if (!args.ok() || args.positional().size() != 2)
        return 2;
    // A missing --format becomes an empty string, which matches no format and returns 2.
    const QString format = args.value(QStringLiteral("format")).value_or(QString());
    if (format == QLatin1String("csv"))
        return cmdExportCsv(args);
    if (format == QLatin1String("html"))
        return cmdExportHtml(args);
    if (format == QLatin1String("xls"))
        return cmdExportXls(args);
    return 2;
}

}
