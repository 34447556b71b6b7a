#pragma once

#include "support/DialogProvider.h"
#include "tables/ControlBinding.h"

#include <QDialog>

#include <memory>

class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QToolBar;
class QToolButton;

namespace contivo {

class FlatPanel;
class RecordTable;
class RecordTableModel;

/// The window of one small record table kept by hand: a grid of the rows, the derived window's
/// field controls (bound by name) below it, Aggiungi / Modifica / Elimina, and a toolbar for free
/// search, printing, CSV import and export. Every change is written to the table's file at once.
///
/// A derived window supplies TableDataSet and WindowTitle, puts its field controls on PnlCampi()
/// in its constructor and then calls FormCreate(), which completes the construction (the data
/// set cannot be asked for before the derived object exists).
class TFormTabellaBase : public QDialog {
    Q_OBJECT
public:
    explicit TFormTabellaBase(QWidget* parent = nullptr);
    ~TFormTabellaBase() override;

    /// Operation kinds of ExecuteOperation.
    enum Operation { OpAdd = 0, OpModify = 1, OpDelete = 2 };

    // The window's operations, in the order a derived window overrides them.
    virtual bool ExecuteOperation(int kind);
    virtual bool DeleteCurrentRow();
    virtual bool CanExecuteOperation(int kind);
    virtual void ShowCurrentRow();
    virtual void SetupButtonImages();
    virtual void AfterCreate();
    virtual void WindowShown();
    virtual void WindowClosing();
    virtual void PrintToPrinter();
    virtual void SaveTable();
    /// Saves the table after an import of csvFile that brought in rows (SaveTable by default; a
    /// window whose imports can be undone records the copies around the save).
    virtual void SaveImportedTable(const QString& csvFile, int rows);
    virtual void ReloadTable();
    virtual QString TableName(RecordTable& dataSet);
    /// The required controls (none in the base window); the caller frees the list.
    virtual std::unique_ptr<RequiredList> RequiredControls();
    virtual RecordTable& TableDataSet() = 0;
    virtual QString WindowTitle() = 0;

    RecordTable& dataSet() const { return *m_dataSet; }
    QWidget* PnlCampi() const { return m_pnlCampi; }
    QTableView* grid() const { return m_grid; }
    QLabel* labelInfo() const { return m_labelInfo; }

    /// The table file: Tabelle/<table name>.DAT of the user folder.
    QString tableFilePath();
    /// The CSV interface: Interfacce/<table name>.hdr of the user folder; when the user has none,
    /// the one shipped in Interfacce of the application folder.
    QString interfaceFilePath();

    /// The file dialog of the CSV import.
    static FileDialogRequest csvOpenRequest();

public slots:
    void FormShow();
    void BtnAggiungiClick();
    void BtnAggiornaClick();
    void BtnEliminaClick();
    void BtnEspandiHelperClick();
    void BtnFastHintClick();
    void BtnRicercaLiberaClick();
    void BtnRicercaCampoClick();
    void PopupImportaDaZeroClick();
    void PopupAggiungiInCodaClick();
    void PopEsportaCSVClick();
    void PopEsportaXLSClick();
    void PopEsportaHTMLClick();
    void PopInviaStampanteClick();
    void PopStampaTXTClick();
    void PopStampaRTFClick();
    void PopStampaCSVClick();
    void PopStampaHTMLClick();
    void GridCellClick();
    void GridScrollVert();

protected:
    /// The construction steps after the layout: data set, placement, field hooks, lengths,
    /// required colours, AfterCreate and ShowCurrentRow. Called by the derived constructor.
    void FormCreate();

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    void Edit_Enter(QWidget* control);
    void Edit_Exit(QWidget* control);

private:
    void buildWindow();
    void addOrModify(int kind);
    void importCsv(bool append);
    void printTo(const QString& kind);
    void followTableCursor(int row);
    void GridKeyUp(int key);

    RecordTable* m_dataSet = nullptr;
    RecordTableModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QWidget* m_pnlCampi = nullptr;
    QLabel* m_labelInfo = nullptr;
    FlatPanel* m_btnEspandiHelper = nullptr;
    QToolButton* m_btnFastHint = nullptr;
    QToolBar* m_barraPulsanti = nullptr;
    QToolButton* m_btnRicercaLibera = nullptr;
    QToolButton* m_btnStampa = nullptr;
    QToolButton* m_btnImportaTabella = nullptr;
    QToolButton* m_btnEsportaTabella = nullptr;
    QMenu* m_popupStampa = nullptr;
    QMenu* m_popupImportaTabella = nullptr;
    QMenu* m_popupEsportaTabella = nullptr;
    QPushButton* m_btnAggiungi = nullptr;
    QPushButton* m_btnAggiorna = nullptr;
    QPushButton* m_btnElimina = nullptr;
    bool m_created = false;
    bool m_following = false;
};

}
