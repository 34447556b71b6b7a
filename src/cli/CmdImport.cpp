#include "base/DateTime.h"
#include "cli/CliIo.h"
#include "cli/Commands.h"
#include "import/ImportCSV.h"
#include "storage/TDC.h"
#include "storage/TableFile.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace contivo::cli {

namespace {

QJsonValue fieldJson(const Field& field)
{
    if (field.IsNull())
        return QJsonValue();
    switch (field.DataType()) {
    case FieldType::Date:
        return dt::toDate(field.AsFloat()).toString(Qt::ISODate);
    case FieldType::DateTime:
        return dt::toDateTime(field.AsFloat()).toString(Qt::ISODate);
    case FieldType::Time:
        return dt::toDateTime(field.AsFloat()).time().toString(Qt::ISODate);
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::BCD:
        return field.AsFloat();
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
        return static_cast<double>(field.AsInteger());
    case FieldType::Boolean:
        return field.AsBoolean();
    default:
        return field.AsString();
    }
}

// The rows from position first on, each an object of its fields, and the engine's errors and
// warnings: {"rows": [{"Data": "2024-03-15", ...}], "errors": [...], "warnings": [...]}.
QByteArray dryRunJson(RecordTable& table, int first, const ImportCSV& engine)
{
    QJsonArray rows;
    int position = 0;
    for (table.First(); !table.Eof(); table.Next(), ++position) {
        if (position < first)
            continue;
        QJsonObject row;
        for (int i = 0; i < table.FieldCount(); ++i)
            row[table.Fields(i).FieldName()] = fieldJson(table.Fields(i));
        rows.append(row);
    }
    QJsonObject out;
    out[QStringLiteral("rows")] = rows;
    out[QStringLiteral("errors")] = QJsonArray::fromStringList(engine.Errors());
    out[QStringLiteral("warnings")] = QJsonArray::fromStringList(engine.Warnings());
    return QJsonDocument(out).toJson(QJsonDocument::Indented);
}

}

// import --interface HDR --csv FILE [--append] [--year YEAR] [--dry-run] TABLEFILE
// Reads a CSV file into a movement table and saves it; with --append the existing table file is
// loaded first, with --year only the imported rows of that year are kept (their month set from
// the date; rows already in the file stay as they are). When no row is imported the table file is
// left as it was and the command fails with the row errors. The CSV file "-" is standard input.
// With --dry-run nothing is written: the rows that would be imported and the errors are printed as
// JSON (exit 1 when no row would be).
int cmdImport(const QStringList& raw)
{
    const Args args(raw, { QStringLiteral("interface"), QStringLiteral("csv"), QStringLiteral("year") },
        { QStringLiteral("append"), QStringLiteral("dry-run") });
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
    const bool dryRun = args.flag(QStringLiteral("dry-run"));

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
        if (dryRun) {
            progress.done();
            const QByteArray json = dryRunJson(table, before, engine);
            std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
            if (count <= 0) {
                printErr(QStringLiteral("No row would be imported"));
                return 1;
            }
            return 0;
        }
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
