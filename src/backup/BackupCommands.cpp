/*
 * Runs the host program's backup menu commands through a TArkivo that each command loads anew and
 * releases when it ends. Export and import ask for a file through DialogProvider and show a wait
 * cursor while the library works. Import and the management window then call the reload callback
 * so the program rereads its data. FormShow may start an export when a reminder is due.
 */
#include "backup/BackupCommands.h"

#include "backup/BackupReminder.h"
#include "support/DialogProvider.h"
#include "support/MessageBoxes.h"
#include "support/Seams.h"

#include <QApplication>

namespace contivo {
namespace {

// Sets the wait cursor for its scope and restores it on every way out. Both steps are skipped when
// there is no QApplication, and copying is forbidden so the cursor is restored only once.
class WaitCursor {
public:
    WaitCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}

BackupCommands::BackupCommands(QWidget* owner, TConfigurazione& settings, std::function<void()> reload,
    ArkivoArguments arguments, QString libraryPath)
    : m_owner(owner)
    , m_settings(settings)
    , m_reload(std::move(reload))
    , m_arguments(std::move(arguments))
    , m_libraryPath(std::move(libraryPath))
{
}

QString BackupCommands::fileFilter()
{
    return QStringLiteral("File di backup (*.bkp *.BKP);;Tutti i file (*)");
}

std::unique_ptr<TArkivo> BackupCommands::open()
{
    // A library that fails to load is reported here, and the command stops.
    auto library = std::make_unique<TArkivo>(m_arguments, m_libraryPath);
    if (!library->Caricata()) {
        ShowError(QStringLiteral("Le funzioni di backup non sono disponibili.\n") + library->UltimoErrore());
        return nullptr;
    }
    return library;
}

QString BackupCommands::initialFolder(TArkivo& library) const
{
    const QString folder = library.CartellaBackup();
    // Without a remembered backup folder the dialog opens in the documents folder.
    return folder.isEmpty() ? m_arguments.documentsFolder : folder;
}

bool BackupCommands::PopEsportaBackupClick()
{
    const std::unique_ptr<TArkivo> library = open();
    if (!library)
        return false;
    FileDialogRequest request;
    request.title = QStringLiteral("Esporta Backup");
    request.filter = fileFilter();
    request.defaultExtension = QStringLiteral("bkp");
    request.initialFolder = initialFolder(*library);
    const QString file = DialogProvider::instance().saveFileName(m_owner, request);
    if (file.isEmpty())
        return false;
    bool made = false;
    {
        // The block closes before any error box, so the cursor is back to normal by then.
        const WaitCursor wait;
        // "./" takes the whole data folder, and Comprimi runs only when adding that path
        // succeeded.
        made = library->AggiungiPercorso(QStringLiteral("./")) && library->Comprimi(&m_settings, file, true);
    }
    if (!made)
        ShowError(QStringLiteral("Il backup non è stato creato.\n") + library->UltimoErrore());
    return made;
}

bool BackupCommands::PopImportaBackupClick()
{
    const std::unique_ptr<TArkivo> library = open();
    if (!library)
        return false;
    FileDialogRequest request;
    request.title = QStringLiteral("Importa Backup");
    request.filter = fileFilter();
    request.defaultExtension = QStringLiteral("bkp");
    request.initialFolder = initialFolder(*library);
    const QString file = DialogProvider::instance().openFileName(m_owner, request);
    if (file.isEmpty())
        return false;
    bool restored = false;
    {
        const WaitCursor wait;
        restored = library->Estrai(file, true);
    }
    // Reloaded in any case: a restore that stopped half-way may still have replaced files.
    if (m_reload)
        m_reload();
    if (!restored)
        ShowError(QStringLiteral("Il backup non è stato ripristinato.\n") + library->UltimoErrore());
    return restored;
}

void BackupCommands::PopGestioneBackupClick()
{
    const std::unique_ptr<TArkivo> library = open();
    if (!library)
        return;
    // The window can restore backups, so the data are reloaded whether or not it could be shown.
    const bool shown = library->AggiungiPercorso(QStringLiteral("./")) && library->MostraGestione();
    if (m_reload)
        m_reload();
    if (!shown)
        ShowError(QStringLiteral("La gestione dei backup non è disponibile.\n") + library->UltimoErrore());
}

void BackupCommands::FormShow()
{
    // An empty question means no reminder is due now.
    const QString question = BackupReminderText(m_settings, Now());
    if (question.isEmpty())
        return;
    // Yes starts the same export as the menu command.
    if (ShowMessageBoxOwned(m_owner, question, QStringLiteral("Backup periodico"), MB_YESNO | MB_ICONQUESTION)
        == IDYES)
        PopEsportaBackupClick();
}

}
