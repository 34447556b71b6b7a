#include "app/MovementImport.h"

#include "import/ImportUndo.h"
#include "platform/Folders.h"
#include "storage/CategoryFiles.h"
#include "storage/TDC.h"

#include <QFileInfo>

namespace contivo {

namespace {

std::vector<FieldDef> movementFields()
{
    RecordTable model(QStringLiteral("TabellaImport"));
    TDC::DeclareMovementFields(model);
    return model.FieldDefs();
}

// The table holds the movement table's six fields and no row.
void resetToMovementTable(RecordTable& table)
{
    table.ReplaceContent(movementFields(), {}, {});
}

QString sideName(const QString& suffix)
{
    return suffix == QLatin1String("IN") ? QStringLiteral("Entrate") : QStringLiteral("Uscite");
}

}

MovementImport::MovementImport(TDC& dc, ledger::MovementCsvEngine engine)
    : m_dc(dc)
    , m_import(std::move(engine))
{
}

int MovementImport::run(
    const QString& csvFile, const QString& category, const QString& yearText, const QString& suffix)
{
    const QString yearFolder = SottocartellaUtente(QStringLiteral("Tabelle/") + yearText);
    // The category's existing files whatever the case of their names: Movimenti_casa_... goes
    // into the files of Casa.
    const QString sideFile = categoryFilePath(yearFolder, category, suffix);
    RecordTable& table = m_dc.TabellaImport;
    m_wroteFiles = false;

    const bool sideFileExisted = QFileInfo::exists(sideFile);
    if (sideFileExisted) {
        m_dc.SaveFormat.Load(table, sideFile);
        // An older side file without Mese and Saldo: the year filter sets Mese, the ledger
        // derives Saldo when it shows the month.
        TDC::CompleteMovementFields(table);
    } else {
        resetToMovementTable(table);
    }

    const ledger::MovementImportResult result
        = m_import.run(table, csvFile, yearText.toInt(), sideFileExisted);
    if (result.read <= 0)
        return result.read;

    // The files are copied first so the import can be undone (Strumenti > Annulla ultima
    // importazione): the side file and the twin a new category gets.
    ImportUndoTarget target;
    target.sourceFile = csvFile;
    target.category = category;
    target.yearText = yearText;
    target.side = sideName(suffix);
    target.rows = result.kept;
    const QStringList twins = { categoryFilePath(yearFolder, category, QStringLiteral("IN")),
        categoryFilePath(yearFolder, category, QStringLiteral("OUT")) };
    ImportUndo::Snapshot undo = ImportUndo().begin(target, QStringList { sideFile } + twins);

    m_wroteFiles = true;
    m_dc.SaveFormat.Save(table, sideFile);

    for (const QString& twinFile : twins) {
        if (!QFileInfo::exists(twinFile)) {
            resetToMovementTable(table);
            m_dc.SaveFormat.Save(table, twinFile);
        }
    }
    undo.finish();
    return result.kept;
}

}
