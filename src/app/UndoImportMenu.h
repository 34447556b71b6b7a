#pragma once

#include <functional>

namespace contivo {

class ImportUndo;
class TFormContivoMain;

/// Offers to undo the last import: names it, warns when its files were changed afterwards (and
/// how many rows differ), and on "Sì" puts the saved files back and runs reload. Nothing to undo
/// gives an information box. A damaged record or copy raises its error and changes nothing.
void UndoLastImport(const ImportUndo& store, const std::function<void()>& reload);

/// Routes the main window's item "Strumenti > Annulla ultima importazione" (PopAnnullaImportazione)
/// to UndoLastImport with the window's RicaricaDati as the reload. The item is enabled only while
/// there is an import to undo: the state follows every record written or removed in the program
/// (ImportUndo's changed callback) and is checked again when the menu opens.
void InstallUndoImportCommand(TFormContivoMain& window);

/// Enables the item exactly when there is an import to undo.
void RefreshUndoImportItem(TFormContivoMain& window);

}
