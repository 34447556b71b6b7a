#pragma once

#include "app/CategoryCatalogue.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QSystemTrayIcon;
class QToolBar;
class QToolButton;

namespace contivo {

class CategoryListView;
class FolderMonitor;
class TDC;
class TFormNuovaCategoria;
struct WatchedFileOutcome;

/// The program's main window: the categories of the year in view, the year commands, the notes
/// of the year or of the current category, the watched-folder import and the entry to every other
/// window. Closing it (after the exit question) ends the program.
class TFormContivoMain : public QMainWindow {
    Q_OBJECT
public:
    /// Builds the window: hints from the settings, placement binding, the folder monitor on the
    /// user data folder's "Exchange" and the year menu; then runs FormCreate (an error there is
    /// shown and the construction goes on).
    explicit TFormContivoMain(TDC& dc, QWidget* parent = nullptr);
    ~TFormContivoMain() override;

    /// The category name dialog used by the add and rename commands (not owned).
    void setCategoryDialog(TFormNuovaCategoria* dialog) { m_dialog = dialog; }

    /// Enables a menu item whose window lives in another part of the program and routes its
    /// command there ("PopTipologie", "PopImpostazioni", "PopEsportaBackup", "PopImportaBackup",
    /// "PopGestioneBackup", "PopupAutore"). Items without a handler stay disabled. The name
    /// "FormShow" registers what runs at the window's first showing (the backup reminder).
    void setCommand(const QString& actionName, std::function<void()> handler);

    int year() const { return m_year; }
    QString currentCategory() const { return m_currentCategory; }
    QString language() const { return m_language; }
    /// The year folder of the year in view (created when missing).
    QString yearFolder() const;
    /// The notes file the notes list shows.
    QString notesFile() const;

    /// Reads again what the window and the data module hold from the data folder, after a restore
    /// replaced its files: the movement types, the categories and the general notes of the year in
    /// view.
    void RicaricaDati();

    /// Takes up settings changed while the program runs (after the settings window's "Conferma"):
    /// hints at once, the language for the windows opened from now on, an open ledger redrawn.
    void ApplicaImpostazioni();

    /// The ledger window shown at the moment (nullptr when none).
    QDialog* openLedger() const { return m_ledger; }

    CategoryListView* ListaCategorie() const { return m_listaCategorie; }
    QListWidget* ElencoAppunti() const { return m_elencoAppunti; }
    QLineEdit* EditAppunto() const { return m_editAppunto; }
    FolderMonitor* monitor() const { return m_monitor; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Events and the operations they run; the widgets and the folder monitor reach them.
    void FormCreate();
    void ImpostaAnno(int year);
    void AnnoClick(QAction* item);
    void BtnAnnoPrecedenteClick();
    void BtnAnnoSuccessivoClick();

    void ElencaCategorie(int year);
    void BtnAggiungiClick();
    void PopupRinominaCategoriaClick();
    void BtnEliminaClick();
    void PopIconaCategoriaClick();
    void PopRipristinaIconaClick();
    void PopupCategoriaPopup();
    void ListaCategorieDblClick();
    void ListaCategorieChange(int row);

    void PopIconePiccoleClick();
    void PopIconeGrandiClick();
    void PopListaClick();
    void PopDettagliClick();

    void CaricaAppunti();
    void SalvaAppunti();
    void EliminaAppunto();
    void UpdateEditAppunto();
    void BtnAggiungiAppuntoClick();
    void BtnEliminaAppuntoClick();
    void ElencoAppuntiClick();
    void ElencoAppuntiKeyUp(int key);
    void BtnSceltaAppuntiClick();

    void FolderMonitorChange();
    /// The question before an import into the category and year on screen; true to go on.
    bool ChiediConferma(const QString& category, int year);

    void buildMenus();
    void buildToolBar();
    void buildCentralArea();
    void buildStatusBar();
    void buildTrayIcon();
    void applyHints();
    /// The language of the settings (Interfaccia/Lingua) when its file exists, else fallback.
    QString configuredLanguage(const QString& fallback) const;
    void applyPictures();
    void setListStyle(int style, QAction* item);
    bool requireSelection();
    bool askCategoryName();
    void createCategory(const QString& name);
    /// Shows what became of a dropped file: the rebuilt list, the balloon, the reloaded ledger.
    void showImportOutcome(const WatchedFileOutcome& outcome);
    void showBalloon(const QString& title, const QString& text, bool error);
    void showStatusMessage(const QString& title, const QString& text);
    CategoryCatalogue catalogue() const { return CategoryCatalogue(yearFolder()); }

    TDC& m_dc;
    std::map<QString, std::function<void()>> m_commands;
    TFormNuovaCategoria* m_dialog = nullptr;
    int m_year = 0;
    QString m_currentCategory;
    QString m_language;
    bool m_categoryNotes = false;
    bool m_shownOnce = false;
    bool m_importing = false;
    bool m_importAgain = false;

    FolderMonitor* m_monitor = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
    QPointer<QDialog> m_ledger;
    int m_ledgerYear = 0;
    QString m_ledgerCategory;

    QMenu* m_mnuAnno = nullptr;
    QMenu* m_popupCategoria = nullptr;
    QMenu* m_popupVistaCategorie = nullptr;
    QToolBar* m_barraPulsanti = nullptr;
    QToolButton* m_btnAggiungi = nullptr;
    QToolButton* m_btnElimina = nullptr;
    QToolButton* m_btnModifica = nullptr;
    QToolButton* m_btnAnnoPrecedente = nullptr;
    QToolButton* m_btnAnnoSuccessivo = nullptr;
    QLabel* m_labelAnno = nullptr;
    QToolButton* m_btnVistaCategorie = nullptr;
    CategoryListView* m_listaCategorie = nullptr;
    QToolButton* m_btnSceltaAppunti = nullptr;
    QListWidget* m_elencoAppunti = nullptr;
    QLineEdit* m_editAppunto = nullptr;
    QToolButton* m_btnAggiungiAppunto = nullptr;
    QToolButton* m_btnEliminaAppunto = nullptr;
    QLabel* m_statusYear = nullptr;
    QLabel* m_statusMessage = nullptr;
};

}
