#pragma once

#include "ledger/ElencoTipologie.h"
#include "ledger/LedgerComputation.h"
#include "ledger/LedgerSummaries.h"
#include "support/DialogProvider.h"

#include <QDialog>

class QDateEdit;
class QLabel;
class QMainWindow;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabBar;
class QTableView;
class QToolBar;
class QToolButton;
class QAbstractItemModel;

namespace contivo {
class FlatPanel;
class RecordTable;
class TDC;
}

namespace contivo::ledger {

class SideGridDelegate;
class AmountEdit;
class TypeCombo;

/// Widths of the ledger's side panels and grid columns (the sizes rule of the window).
struct LedgerSizes {
    /// Width of the income panel in a tab area of the given width (the expense panel takes the rest).
    static int incomeWidth(int areaWidth, int gap = 3) { return (areaWidth - gap - 16) / 2; }
    /// Width left to the comment column of a grid.
    static int commentWidth(int gridWidth, int otherColumns, int scrollBar)
    {
        return gridWidth - otherColumns - scrollBar - 4;
    }
};

/// The ledger window: one category's movements of one year, a month at a time, income on the
/// left and expenses on the right, each with its grid, edit fields and commands; four totals
/// below. Every command writes the side's year file at once.
class TFormDettagliCategoria : public QDialog {
    Q_OBJECT
public:
    /// Works on the data module's tables (the program's one, DC(), when none is given).
    explicit TFormDettagliCategoria(QWidget* parent = nullptr, TDC* dc = nullptr);
    ~TFormDettagliCategoria() override;

    int Anno() const { return m_ledger.Anno(); }
    void setAnno(int year) { m_ledger.setAnno(year); }
    QString NomeCategoria() const { return m_ledger.NomeCategoria(); }
    void setNomeCategoria(const QString& name) { m_ledger.setNomeCategoria(name); }

    /// Reloads both year files and shows the selected month again (the watched-folder import
    /// calls it on an open ledger).
    void RicaricaCategoria();
    /// Refreshes one side's edit fields from its current row; side is "Entrata" or "Uscita".
    void AggiornaCampi(const QString& side);

    LedgerComputation& ledger() { return m_ledger; }
    const ElencoTipologie& typeList() const { return m_typeList; }
    int typeBoxWidth() const { return m_typeBoxWidth; }

    /// The save dialog of the exports and the open dialog of the side import.
    const FileDialogRequest EsportaFile;
    const FileDialogRequest ImportaFile;

private slots:
    void FormCreate();
    void FormShow();
    void TabMesiChange();
    void BtnAggiungiEntrataClick();
    void BtnAggiornaEntrataClick();
    void BtnEliminaEntrataClick();
    void BtnAggiungiUscitaClick();
    void BtnAggiornaUscitaClick();
    void BtnEliminaUscitaClick();
    void BtnImportaEntrateClick();
    void BtnImportaUsciteClick();
    void BtnDisabilitaMeseClick();
    void BtnStampaClick();
    void BtnEsportaClick();
    // The print menu.
    void PopStampaRiepilogoMensileClick();
    void Situazioneaoggi1Click();
    void Situazioneafineanno1Click();
    void Situazioneadata1Click();
    void PopStampaRiepilogoTipologiaClick();
    void PopStampaRiepilogoAnnualeClick();
    // The export menu.
    void PopEsportaRiepilogoMensileClick();
    void Situazioneaoggi2Click();
    void Situazioneafineanno2Click();
    void Situazionealladata1Click();
    void PopEsportaRiepilogoTipologiaClick();
    void PopEsportaRiepilogoAnnualeClick();
    void FormResize();
    void PnlDettaglioEntrateResize();
    void PnlDettaglioUsciteResize();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Side;
    Side& side(const QString& name);
    void buildWindow();
    QWidget* buildSidePanel(Side& l, const QString& title, const QColor& colour, const QColor& background,
        const QString& importHint);
    QWidget* buildTotals();
    void storeFromFields(Side& l, StoreMode mode);
    void deleteCurrent(Side& l);
    void importSide(Side& l);
    void showTotals();
    void layoutEditArea(Side& l);
    void resizeColumns(Side& l);
    void followGridRow(Side& l, int row);
    void buildTypeList();
    void buildReportMenus();
    /// The limit date of "Situazione alla data", asked with the date dialog (0 when cancelled).
    double askSituationDate(const QString& caption);
    /// Builds the summary, then shows its report through the report engine's preview.
    void printSummary(Summary summary, double situationLimit = 0);
    /// Builds the summary, then writes its table to the spreadsheet file the save dialog gives.
    void exportSummary(Summary summary, double situationLimit = 0);
    /// Reads the types again after they changed; typesChanged schedules it once per burst.
    void refreshTypeList();
    void typesChanged();

    LedgerComputation m_ledger;
    LedgerSummaries m_summaries;
    ElencoTipologie m_typeList;
    int m_typeBoxWidth = 64;
    bool m_shown = false;
    bool m_typeListPending = false;
    bool m_loaded = false; ///< the category's files have been loaded once

    QMainWindow* m_body = nullptr;
    QToolBar* m_barraPulsanti = nullptr;
    QToolButton* m_btnStampa = nullptr;
    QToolButton* m_btnEsporta = nullptr;
    QToolButton* m_btnDisabilitaMese = nullptr;
    QToolButton* m_btnMostraTipologie = nullptr;
    QMenu* m_menuStampa = nullptr;
    QMenu* m_menuEsporta = nullptr;
    QTabBar* m_tabMesi = nullptr;
    QWidget* m_monthArea = nullptr;
    QLabel* m_lblTotIniziale = nullptr;
    QLabel* m_lblTotEntrate = nullptr;
    QLabel* m_lblTotUscite = nullptr;
    QLabel* m_lblTotMovimenti = nullptr;
    QList<QLabel*> m_signs;
    std::unique_ptr<Side> m_income;
    std::unique_ptr<Side> m_expenses;
};

}
