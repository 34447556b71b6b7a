#include "cli/CliIo.h"
#include "cli/Commands.h"
#include "import/ImportCSV.h"
#include "storage/TDC.h"
#include "storage/TableFile.h"

#include <QFileInfo>

namespace contivo::cli {

// import --interface HDR --csv FILE [--append] [--year YEAR] TABLEFILE
// Reads a CSV file into a movement table and saves it; with --append the existing table file is
// loaded first, with --year only the imported rows of that year are kept (their month set from
// the date; rows already in the file stay as they are). When no row is imported the table file is
// left as it was and the command fails with the row errors. The CSV file "-" is standard input.
int cmdImport(const QStringList& raw)
{
    const Args args(raw, { QStringLiteral("interface"), QStringLiteral("csv"), QStringLiteral("year") },
        { QStringLiteral("append") });
    if (!args.ok() || args.positional().size() != 1 || !args.value(QStringLiteral("interface"))
        || !args.value(QStringLiteral("csv")))
        return 2;
    std::optional<int> year;
    if (const auto text = args.value(QStringLiteral("year"))) {
        bool ok = false;
        year = text->toInt(&ok);
        if (!ok)
            return 2;
    }
    const QString tableFile = args.positional().first();
    if (isStdStream(tableFile))
        return 2; // read and replaced in place: a real file only
    const bool append = args.flag(QStringLiteral("append"));

    try {
        RecordTable table(QStringLiteral("TabellaImport"));
        TDC::DeclareMovementFields(table);
        const TableFileFormat format;
        if (append && QFileInfo::exists(tableFile))
            format.Load(table, tableFile);
        const int before = append ? table.RecordCount() : 0;

        const StreamFile csv(
            *args.value(QStringLiteral("csv")), StreamFile::Direction::Input, QStringLiteral("stdin.csv"));
        ProgressLine progress(QStringLiteral("import"));
        progress.update(QStringLiteral("reading %1").arg(*args.value(QStringLiteral("csv"))));
        ImportCSV engine;
        if (progress.shown())
            engine.setProgress(
                [&progress](qint64 lines) { progress.update(QStringLiteral("reading line %1").arg(lines)); });
        int count = engine.Import(table, *args.value(QStringLiteral("interface")), csv.path(), append);
        if (year && count > 0)
            count -= filterYearFrom(table, *year, before);
        progress.update(QStringLiteral("%1 rows read, saving %2").arg(count).arg(tableFile));
        if (count <= 0) {
            progress.done();
            for (const QString& line : engine.DetailLines())
                printErr(line);
            printErr(QStringLiteral("No row imported; \"%1\" left as it was").arg(tableFile));
            return 1;
        }
        format.Save(table, tableFile);
        progress.done();

        printOut(QStringLiteral("imported %1").arg(count));
        if (engine.Skipped() > 0)
            printOut(QStringLiteral("skipped %1 (amount blank or of the other side)").arg(engine.Skipped()));
        for (const QString& line : engine.DetailLines())
            printOut(line);
        return 0;
    } catch (const std::exception& e) {
        printErr(QString::fromUtf8(e.what()));
        return 1;
    }
}

}
