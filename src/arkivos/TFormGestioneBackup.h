#pragma once

#include "arkivos/BackupArchive.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace arkivos {

class BackupSession;

/// The library's backup management window: the backups of the backup folder with their date,
/// size and number of files; it makes a new backup, verifies, restores and deletes one (asking
/// first), and changes the backup folder.
class TFormGestioneBackup : public QDialog {
    Q_OBJECT
public:
    /// Questions and messages of the window; the default shows Qt message boxes.
    struct Prompts {
        std::function<bool(QWidget*, const QString& title, const QString& text)> confirm;
        std::function<void(QWidget*, const QString& title, const QString& text, bool error)> tell;
        std::function<QString(QWidget*, const QString& initial)> chooseFolder;
    };

    explicit TFormGestioneBackup(BackupSession& session, QWidget* parent = nullptr);
    void setPrompts(const Prompts& prompts) { m_prompts = prompts; }

    /// Reads the backup folder again and fills the list.
    void Aggiorna();
    const std::vector<BackupListing>& backups() const { return m_backups; }
    QTreeWidget* ElencoBackup() const { return m_list; }

    void BtnNuovoClick();
    void BtnVerificaClick();
    void BtnRipristinaClick();
    void BtnEliminaClick();
    void BtnCartellaClick();

private:
    const BackupListing* selected() const;
    void updateButtons();
    void setStatus(const QString& text);

    BackupSession& m_session;
    Prompts m_prompts;
    std::vector<BackupListing> m_backups;
    QLineEdit* m_folder = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_btnNuovo = nullptr;
    QPushButton* m_btnVerifica = nullptr;
    QPushButton* m_btnRipristina = nullptr;
    QPushButton* m_btnElimina = nullptr;
    QLabel* m_status = nullptr;
};

}
