#pragma once

#include "backup/TArkivo.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace contivo {

class TConfigurazione;

/// The backup commands of the main window ("Esporta Backup", "Importa Backup", "Gestione
/// Backup") and the start-up reminder. Each command binds the backup library for its own length.
/// A library that cannot be loaded or lacks a function, a backup that fails and a restore that
/// fails or is refused are each reported with an error box; after a restore (also one that may
/// have happened in the management window) the reload callback brings everything the program
/// holds in memory from the data folder up to date.
class BackupCommands {
public:
    /// owner: the window that owns the dialogs; settings: the user store (UltimoBackup,
    /// BackupAutomatico); reload: after a restore; arguments: what the library is told;
    /// libraryPath empty: the library of the arguments' Libs folder.
    BackupCommands(QWidget* owner, TConfigurazione& settings, std::function<void()> reload,
        ArkivoArguments arguments = DefaultArkivoArguments(), QString libraryPath = {});

    /// Export: the save dialog (starting in the backup folder, or in the documents folder), then
    /// the backup of the whole data folder. True when a backup was made.
    bool PopEsportaBackupClick();
    /// Import: the open dialog, then the restore and the reload. True when a backup was restored.
    bool PopImportaBackupClick();
    /// Management: the library's window, then the reload.
    void PopGestioneBackupClick();
    /// The start-up reminder: asks when a backup is due and runs the export on Yes.
    void FormShow();

    static QString fileFilter();

private:
    std::unique_ptr<TArkivo> open();
    QString initialFolder(TArkivo& library) const;

    QWidget* m_owner;
    TConfigurazione& m_settings;
    std::function<void()> m_reload;
    ArkivoArguments m_arguments;
    QString m_libraryPath;
};

}
