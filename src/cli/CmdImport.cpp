#include "base/DateTime.h"
#include "cli/CliIo.h"
#include "cli/Commands.h"
#include "import/ImportCSV.h"
#include "storage/TDC.h"
#include "storage/TableFile.h"

#include <QFileInfo>

#include <cmath>

namespace contivo::cli {
namespace {

// The year filter of the import applied to the rows from position firstNew on (the rows just
// imported, after those loaded from the file): rows of other years are dropped, the others get
// their month. Returns the number of rows kept.
int keepYearOfNewRows(RecordTable& table, int year, int firstNew)
{
    Field& data = table.FieldByName(QStringLiteral("Data"));
    Field& mese = table.FieldByName(QStringLiteral("Mese"));
    int kept = 0;
    for (int row = firstNew; row < table.RecordCount();) {
        table.MoveTo(row);
        const double value = data.AsDateTime();
        // A number no calendar holds belongs to no year.
        const QDate day = std::isfinite(value) && std::fabs(value) < 1e9 ? dt::toDate(value) : QDate();
        if (!day.isValid() || day.year() != year) {
            table.Delete();
            continue;
        }
        table.Edit();
        mese.SetAsInteger(day.month());
        table.Post();
        ++kept;
        ++row;
    }
    return kept;
}

}

// import --interface HDR --csv FILE [--append] [--year YEAR] TABLEFILE
// Reads a CSV file into a movement table and saves it; with --append the existing table file is
// loaded first, with --year only the imported rows of that year are kept (their month set from
// the date; rows already in the file stay as they are). When no row is imported the table file is
// left as it was and the command fails with the row errors.
int cmdImport(const QStringList& raw)
{
    const Args args(raw, { "interface", "csv", "year" }, { "append" });
    if (!args.ok() || args.positional().size() != 1 || !args.value("interface") || !args.value("csv"))
        return 2;
    std::optional<int> year;
    if (const auto text = args.value("year")) {
        bool ok = false;
        year = text->toInt(&ok);
        if (!ok)
            return 2;
    }
    const QString tableFile = args.positional().first();
    const bool append = args.flag("append");

    try {
        RecordTable table(QStringLiteral("TabellaImport"));
        TDC::DeclareMovementFields(table);
        const TableFileFormat format;
        if (append && QFileInfo::exists(tableFile))
            format.Load(table, tableFile);
        const int before = append ? table.RecordCount() : 0;

        ImportCSV engine;
        int count = engine.Import(table, *args.value("interface"), *args.value("csv"), append);
        if (year && count > 0)
            count = keepYearOfNewRows(table, *year, before);
        if (count <= 0) {
            for (const QString& line : engine.DetailLines())
                printErr(line);
            printErr(QStringLiteral("No row imported; \"%1\" left as it was").arg(tableFile));
            return 1;
        }
        format.Save(table, tableFile);

        printOut(QStringLiteral("imported %1").arg(count));
        for (const QString& line : engine.DetailLines())
            printOut(line);
        return 0;
    } catch (const std::exception& e) {
        printErr(QString::fromUtf8(e.what()));
        return 1;
    }
}

}
