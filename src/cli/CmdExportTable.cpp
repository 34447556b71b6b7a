#include "cli/CliIo.h"
#include "export/TableExport.h"
#include "storage/RecordTable.h"
#include "storage/TableFile.h"

#include <QFileInfo>

#include <functional>

namespace contivo::cli {

namespace {

// Loads the table file and hands the table to the writer; errors go to stderr with exit code 1.
// "-" reads the table from standard input or writes the file to standard output.
int exportTable(
    const Args& args, const QString& outName, const std::function<void(RecordTable&, const QString&)>& write)
{
    try {
        const StreamFile tableFile(args.positional().at(0), StreamFile::Direction::Input);
        const StreamFile out(args.positional().at(1), StreamFile::Direction::Output, outName);
        if (!QFileInfo(tableFile.path()).isFile())
            throw std::runtime_error(
                QStringLiteral("Cannot open file \"%1\".").arg(args.positional().at(0)).toStdString());
        ProgressLine progress(QStringLiteral("export"));
        progress.update(QStringLiteral("reading %1").arg(args.positional().at(0)));
        RecordTable table(QFileInfo(tableFile.path()).completeBaseName());
        TableFileFormat().Load(table, tableFile.path());
        progress.update(QStringLiteral("writing %1 rows").arg(table.RecordCount()));
        write(table, out.path());
        progress.done();
        out.finish();
        return 0;
    } catch (const std::exception& e) {
        printErr(QString::fromUtf8(e.what()));
        return 1;
    }
}

}

// export --format html TABLEFILE OUT: the table's HTML page, as the table windows write it.
int cmdExportHtml(const Args& args)
{
    return exportTable(args, QStringLiteral("stdout.html"),
        [](RecordTable& table, const QString& out) { WriteHtml(table, out); });
}

// export --format xls TABLEFILE OUT: the spreadsheet written through the library in the
// application folder's Libs, with field names as headings, as the table windows write it.
int cmdExportXls(const Args& args)
{
    return exportTable(args, QStringLiteral("stdout.xls"),
        [](RecordTable& table, const QString& out) { WriteXls(table, out, false); });
}

}
