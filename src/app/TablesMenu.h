#pragma once

namespace contivo {

class TFormContivoMain;
class TDC;

/// Routes "Tabelle › Tipologie movimenti" (PopTipologie) to the movement types window: created for
/// the command, shown modally, destroyed when closed. A ledger open meanwhile, and every ledger
/// opened later, list the types as the window left them.
void InstallTableCommands(TFormContivoMain& window, TDC& dc);

}
