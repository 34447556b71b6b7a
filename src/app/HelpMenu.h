#pragma once

namespace contivo {

class TFormContivoMain;

/// Routes "Aiuto › Autore" to the about box, and gives F1 to the backup library's management
/// window, which the library builds outside the program's own windows.
void InstallHelpCommands(TFormContivoMain& window);

}
