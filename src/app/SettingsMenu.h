#pragma once

namespace contivo {

class TFormContivoMain;

/// Routes the main window's "Impostazioni" item to the settings window, opened at its "Backup"
/// section with the colour of the window's year label and its language; after "Conferma" the
/// window takes up the new values (ApplicaImpostazioni).
void InstallSettingsCommand(TFormContivoMain& window);

}
