#include "app/Startup.h"

#include "app/BackupMenu.h"
#include "app/ContivoApplication.h"
#include "app/HelpMenu.h"
#include "app/SettingsMenu.h"
#include "app/TFormContivoMain.h"
#include "app/TFormNuovaCategoria.h"
#include "app/TablesMenu.h"
#include "app/TerminationSignals.h"
#include "app/UndoImportMenu.h"
#include "base/AppInfo.h"
#include "diag/ExceptionReport.h"
#include "platform/SingleInstance.h"
#include "report/ReportRoutes.h"
#include "storage/TDC.h"
#include "support/Guard.h"
#include "support/MessageBoxes.h"

#include <QApplication>
#include <exception>
#include <memory>

namespace contivo {
namespace {

/// The data module's creation handler (folders, settings stores, key file, movement types). Its
/// errors are shown and start-up goes on.
void CreateDataModule(TDC& dc)
{
    guarded([&dc] { dc.DCCreate(); });
}

}

QString SingleInstanceMessage(int code)
{
    return QStringLiteral("L'applicativo risulta già in uso (%1)").arg(code);
}

int RunContivo(int argc, char** argv)
{
    ContivoApplication app(argc, argv);
    // Held until the process ends; the kernel frees it however the process ends.
    static platform::SingleInstance instance(platform::SingleInstance::defaultName());
    const int code = instance.acquire();
    if (code != 0) {
        ShowMessageBox(
            SingleInstanceMessage(code), QStringLiteral("Verifica singola istanza"), MB_OK | MB_ICONWARNING);
        return 0;
    }
    // Errors caught at a named site and errors escaping a handler go through the exception report.
    InstallExceptionReport();
    // Any other error ends the run after the standard error box.
    guarded([] {
        QApplication::setApplicationName(QString::fromLatin1(kAppTitle));
        InstallTerminationHandler();
        // The report engine answers the print and export commands of the windows.
        RegisterReportRoutes();
        // Created in this order and destroyed in the reverse order when the loop ends.
        TDC dataModule;
        CreateDataModule(dataModule);
        TFormContivoMain mainWindow(dataModule);
        TFormNuovaCategoria categoryDialog(&mainWindow);
        mainWindow.setCategoryDialog(&categoryDialog);
        InstallBackupCommands(mainWindow);
        InstallSettingsCommand(mainWindow);
        InstallHelpCommands(mainWindow);
        InstallTableCommands(mainWindow, dataModule);
        InstallUndoImportCommand(mainWindow);
        mainWindow.show();
        QApplication::exec();
    });
    return 0;
}

}
