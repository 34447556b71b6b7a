/*
 * Binds the PopupAutore command to the about box and enables the help key for FormGestioneBackup.
 */
#include "app/HelpMenu.h"

#include "app/TFormContivoMain.h"
#include "support/Help.h"
#include "support/TFormAboutBox.h"

namespace contivo {

void InstallHelpCommands(TFormContivoMain& window)
{
    window.setCommand(QStringLiteral("PopupAutore"), [&window] { ShowAboutBox(&window); });
    EnableHelpKey(QStringLiteral("FormGestioneBackup"));
}

}
