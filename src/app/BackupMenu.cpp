/*
 * Maps four named main-window commands to methods of a BackupCommands object built afresh on each
 * call, with the settings store and a callback that reloads the window's data.
 */
#include "app/BackupMenu.h"

#include "app/TFormContivoMain.h"
#include "backup/BackupCommands.h"
#include "config/Startup.h"

#include <QDialog>

namespace contivo {

void InstallBackupCommands(TFormContivoMain& window)
{
    // Built per command: the user store exists only once the data module's start-up has run.
    const auto commands
        = [&window] { return BackupCommands(&window, GetSettings(), [&window] { window.RicaricaDati(); }); };
    // Each handler holds its own copy of the builder, which refers to the window, so a handler is
    // only valid while the window exists.
    window.setCommand(QStringLiteral("PopEsportaBackup"), [commands] { commands().PopEsportaBackupClick(); });
    window.setCommand(QStringLiteral("PopImportaBackup"), [commands] { commands().PopImportaBackupClick(); });
    window.setCommand(
        QStringLiteral("PopGestioneBackup"), [commands] { commands().PopGestioneBackupClick(); });
    window.setCommand(QStringLiteral("FormShow"), [commands] { commands().FormShow(); });
}

}
