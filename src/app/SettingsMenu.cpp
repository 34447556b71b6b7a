/*
 * Registers the PopImpostazioni handler on the main window, which opens the settings window and
 * reapplies the settings after a confirmation.
 */
#include "app/SettingsMenu.h"

#include "app/TFormContivoMain.h"
#include "config/Startup.h"
#include "settings/TFormImpostazioni.h"

#include <QLabel>

namespace contivo {

void InstallSettingsCommand(TFormContivoMain& window)
{
    window.setCommand(QStringLiteral("PopImpostazioni"), [&window] {
        // Stays an invalid colour when no LabelAnno label is found, and is passed on as it is.
        QColor theme;
        if (const auto* label = window.findChild<QLabel*>(QStringLiteral("LabelAnno")))
            theme = label->palette().color(QPalette::WindowText);
        const int result
            = ShowSettingsWindow(GetSettings(), &window, theme, window.language(), QStringLiteral("Backup"));
        if (result == TFormImpostazioni::kConfirmed)
            window.ApplicaImpostazioni();
    });
}

}
