#include "cli/CliIo.h"
#include "import/ImportCSV.h"
#include "storage/RecordTable.h"
#include "storage/TableFile.h"

#include <QFileInfo>

namespace contivo::cli {

// export --format csv [--interface HDR] TABLEFILE OUT: the table file written as CSV through the
// interface (the export defaults when none is given or the file is missing). "-" reads the table
// from standard input or writes the CSV to standard output.
int cmdExportCsv(const Args& args)
{
    try {
        const StreamFile tableFile(args.positional().at(0), StreamFile::Direction::Input);
        const StreamFile out(
            args.positional().at(1), StreamFile::Direction::Output, QStringLiteral("stdout.csv"));
        if (!QFileInfo(tableFile.path()).isFile())
            throw std::runtime_error(
                QStringLiteral("Cannot open file \"%1\".").arg(args.positional().at(0)).toStdString());
        ProgressLine progress(QStringLiteral("export"));
        progress.update(QStringLiteral("reading %1").arg(args.positional().at(0)));
        RecordTable table(QFileInfo(tableFile.path()).completeBaseName());
        TableFileFormat().Load(table, tableFile.path());
        progress.update(QStringLiteral("writing %1 rows").arg(table.RecordCount()));
        ImportCSV::Export(table, args.value(QStringLiteral("interface")).value_or(QString()), out.path());
        progress.done();
        out.finish();
        return 0;
    } catch (const std::exception& e) {
        printErr(QString::fromUtf8(e.what()));
        return 1;
    }
}

}
