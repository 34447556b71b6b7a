/*
 * Registers PopTipologie on the main window; each run builds a fresh types window, runs it modally
 * through RunModal, then destroys it.
 */
#include "app/TablesMenu.h"

#include "app/TFormContivoMain.h"
#include "support/Seams.h"
#include "tables/TFormTblTipologie.h"

#include <memory>

namespace contivo {

void InstallTableCommands(TFormContivoMain& window, TDC& dc)
{
    window.setCommand(QStringLiteral("PopTipologie"), [&window, &dc] {
        auto types = std::make_unique<TFormTblTipologie>(&window, &dc);
        RunModal(*types);
    });
}

}
