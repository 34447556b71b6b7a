#pragma once

namespace contivo {

class TFormContivoMain;

/// Routes the main window's three backup items and its first showing (the reminder) to the
/// backup commands; a restore reloads what the window holds (RicaricaDati).
void InstallBackupCommands(TFormContivoMain& window);

}
