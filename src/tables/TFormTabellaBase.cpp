/*
 * Base window for editing one table: a toolbar strip, a grid, a field panel, an info label and
 * Add/Modify/Delete buttons. The constructor only builds the widgets. FormCreate then binds the
 * data set to a RecordTableModel, sizes the columns and wires field focus to the hint label. Field
 * controls and the data set's current row are exchanged through FieldsToControls and
 * ControlsToFields. Each add, modify or delete goes through ExecuteOperation, which ends by
 * rewriting the table file. The grid's selection and the model's current row follow each other;
 * m_following stops the echo between them. Hooks such as AfterCreate, CanExecuteOperation,
 * RequiredControls and TableName do nothing or the plain thing here.
 */
#include "tables/TFormTabellaBase.h"

#include "base/Cp1252.h"
#include "config/Startup.h"
#include "config/TConfigurazione.h"
#include "export/PrintGrid.h"
#include "export/TableExport.h"
#include "import/ImportCSV.h"
#include "lang/LanguageChecks.h"
#include "platform/Folders.h"
#include "storage/RecordTableModel.h"
#include "storage/TDC.h"
#include "support/Appearance.h"
#include "support/FormHelpers.h"
#include "support/Guard.h"
#include "support/Help.h"
#include "support/MessageBoxes.h"
#include "support/TFormSuggerimenti.h"
#include "support/Widgets.h"
#include "tables/TFormRicercaInTabella.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace contivo {

namespace {

const char kImportQuestion[] = "L'operazione provvederà ad importare tutti i dati presenti nel file CSV.";
const char kNothingImported[]
    = "Il file CSV non ha prodotto alcuna riga da importare: la tabella non è stata modificata.";
const char kNoSearchResult[] = "Nessuna elemento soddisfa il criterio di ricerca.";

// Sets the palette's WindowText colour, which is what a QLabel paints its text with.
void setLabelColour(QLabel* label, const QColor& colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

}

// The data set and model are not bound here; FormCreate does that, and the grid handlers rely on
// it having run.
TFormTabellaBase::TFormTabellaBase(QWidget* parent)
    : QDialog(parent)
{
    buildWindow();
    // Construction step 1: the layout's creation event loads the button pictures.
    guarded([this] { SetupButtonImages(); });
}

TFormTabellaBase::~TFormTabellaBase()
{
    // Removes the application-wide filter that buildWindow installed, so no event reaches this
    // object while it is being destroyed.
    qApp->removeEventFilter(this);
    // The program's search window outlives the table window it was lent to.
    if (TFormRicercaInTabella* search = TFormRicercaInTabella::instance();
        search && search->parentWidget() == this) {
        search->hide();
        search->setParent(nullptr, search->windowFlags());
    }
    // The controls lose the focus while they are destroyed: no hint handler may run by then.
    WireFieldFocusHandlers(this, {}, {});
}

void TFormTabellaBase::buildWindow()
{
    resize(640, 520);
    setSizeGripEnabled(true);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 2, 4, 4);
    main->setSpacing(3);

    // The thin strip with the quick hints button at its right.
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("PnlSuggerimenti"));
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    m_barraPulsanti = new QToolBar(strip);
    m_barraPulsanti->setObjectName(QStringLiteral("BarraPulsanti"));
    m_barraPulsanti->setIconSize(QSize(24, 24));
    m_barraPulsanti->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // A button given a menu uses InstantPopup, so a click opens the menu at once instead of
    // needing the arrow.
    auto toolButton = [&](const char* name, const char* hint, QMenu* menu) {
        auto* b = new QToolButton(m_barraPulsanti);
        b->setObjectName(QString::fromUtf8(name));
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoRaise(true);
        b->setMinimumSize(30, 30);
        if (menu) {
            b->setMenu(menu);
            b->setPopupMode(QToolButton::InstantPopup);
        }
        m_barraPulsanti->addWidget(b);
        return b;
    };
    // Every menu action is wired through guardedSlot, like the buttons below, so it is the wrapper
    // that receives anything a handler throws.
    auto menuItem
        = [&](QMenu* menu, const char* name, const char* caption, void (TFormTabellaBase::*handler)()) {
              QAction* a = menu->addAction(QString::fromUtf8(caption));
              a->setObjectName(QString::fromUtf8(name));
              connect(a, &QAction::triggered, this, guardedSlot(this, handler));
          };
    m_popupStampa = new QMenu(this);
    m_popupStampa->setObjectName(QStringLiteral("PopupStampa"));
    menuItem(
        m_popupStampa, "PopInviaStampante", "Invia a stampante", &TFormTabellaBase::PopInviaStampanteClick);
    m_popupStampa->addSeparator();
    menuItem(m_popupStampa, "PopStampaTXT", "Stampa su file di testo", &TFormTabellaBase::PopStampaTXTClick);
    menuItem(m_popupStampa, "PopStampaRTF", "Stampa su file RTF", &TFormTabellaBase::PopStampaRTFClick);
    menuItem(m_popupStampa, "PopStampaCSV", "Stampa su file CSV", &TFormTabellaBase::PopStampaCSVClick);
    menuItem(m_popupStampa, "PopStampaHTML", "Stampa su file HTML", &TFormTabellaBase::PopStampaHTMLClick);
    m_popupImportaTabella = new QMenu(this);
    m_popupImportaTabella->setObjectName(QStringLiteral("PopupImportaTabella"));
    menuItem(m_popupImportaTabella, "PopupImportaDaZero", "Importa da zero",
        &TFormTabellaBase::PopupImportaDaZeroClick);
    menuItem(m_popupImportaTabella, "PopupAggiungiInCoda", "Aggiungi in coda",
        &TFormTabellaBase::PopupAggiungiInCodaClick);
    m_popupEsportaTabella = new QMenu(this);
    m_popupEsportaTabella->setObjectName(QStringLiteral("PopupEsportaTabella"));
    menuItem(m_popupEsportaTabella, "PopEsportaCSV", "Esporta in formato CSV",
        &TFormTabellaBase::PopEsportaCSVClick);
    menuItem(m_popupEsportaTabella, "PopEsportaXLS", "Esporta in formato XLS",
        &TFormTabellaBase::PopEsportaXLSClick);
    menuItem(m_popupEsportaTabella, "PopEsportaHTML", "Esporta in formato HTML",
        &TFormTabellaBase::PopEsportaHTMLClick);

    m_btnRicercaLibera
        = toolButton("BtnRicercaLibera", "Effettua una ricerca all'interno della tabella", nullptr);
    connect(m_btnRicercaLibera, &QToolButton::clicked, this,
        guardedSlot(this, &TFormTabellaBase::BtnRicercaLiberaClick));
    m_btnStampa = toolButton("BtnStampa", "Stampa la tabella", m_popupStampa);
    m_btnImportaTabella = toolButton(
        "BtnImportaTabella", "Consente di importare gli articoli da un file CSV", m_popupImportaTabella);
    m_btnEsportaTabella = toolButton(
        "BtnEsportaTabella", "Consente di esportare gli articoli in un file esterno", m_popupEsportaTabella);
    stripLayout->addWidget(m_barraPulsanti);
    stripLayout->addStretch(1);
    m_btnFastHint = new QToolButton(strip);
    m_btnFastHint->setObjectName(QStringLiteral("BtnFastHint"));
    m_btnFastHint->setText(QStringLiteral("H"));
    m_btnFastHint->setToolTip(QStringLiteral("Suggerimenti rapidi"));
    m_btnFastHint->setAutoRaise(true);
    m_btnFastHint->setFixedSize(20, 20);
    connect(
        m_btnFastHint, &QToolButton::clicked, this, guardedSlot(this, &TFormTabellaBase::BtnFastHintClick));
    stripLayout->addWidget(m_btnFastHint, 0, Qt::AlignTop);
    main->addWidget(strip);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("Grid"));
    // One whole row is selected at a time and cells never edit in place; all changes go through
    // the field controls and the buttons.
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->setDefaultSectionSize(20);
    m_grid->verticalHeader()->setFixedWidth(14);
    m_grid->setAlternatingRowColors(true);
    // Scrolling refreshes the controls, but only once m_created is set (see GridScrollVert).
    connect(m_grid->verticalScrollBar(), &QScrollBar::valueChanged, this,
        guardedSlot(this, &TFormTabellaBase::GridScrollVert));
    main->addWidget(m_grid, 1);

    m_pnlCampi = new QWidget(this);
    m_pnlCampi->setObjectName(QStringLiteral("PnlCampi"));
    main->addWidget(m_pnlCampi);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("PnlPulsanti"));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    // The info panel's bold red label shows the focused field's help and the refusal messages of
    // the commands.
    auto* info = new FlatPanel(bottom);
    info->setObjectName(QStringLiteral("PnlInfo"));
    ColorFlatPanel(info, QColor(245, 245, 240), 30);
    auto* infoLayout = new QHBoxLayout(info);
    infoLayout->setContentsMargins(4, 2, 2, 2);
    m_labelInfo = new QLabel(info);
    m_labelInfo->setObjectName(QStringLiteral("LabelInfo"));
    m_labelInfo->setWordWrap(true);
    QFont bold = m_labelInfo->font();
    bold.setBold(true);
    m_labelInfo->setFont(bold);
    setLabelColour(m_labelInfo, QColor(255, 0, 0));
    infoLayout->addWidget(m_labelInfo, 1);
    // "..." is a panel, not a button, so its click is picked up by eventFilter as a mouse release.
    m_btnEspandiHelper = new FlatPanel(info);
    m_btnEspandiHelper->setObjectName(QStringLiteral("BtnEspandiHelper"));
    m_btnEspandiHelper->setText(QStringLiteral("..."));
    m_btnEspandiHelper->setFixedSize(20, 18);
    m_btnEspandiHelper->setCursor(Qt::PointingHandCursor);
    infoLayout->addWidget(m_btnEspandiHelper, 0, Qt::AlignBottom);
    info->setMinimumHeight(40);
    bottomLayout->addWidget(info, 1);
    auto button
        = [&](const char* name, const char* caption, const char* hint, void (TFormTabellaBase::*handler)()) {
              auto* b = new QPushButton(QString::fromUtf8(caption), bottom);
              b->setObjectName(QString::fromUtf8(name));
              b->setToolTip(QString::fromUtf8(hint));
              // Without auto-default, pressing Enter in a field control does not fire Aggiungi or
              // the other buttons of the dialog.
              b->setAutoDefault(false);
              b->setMinimumSize(96, 30);
              connect(b, &QPushButton::clicked, this, guardedSlot(this, handler));
              bottomLayout->addWidget(b, 0, Qt::AlignBottom);
              return b;
          };
    m_btnAggiungi = button("BtnAggiungi", "Aggiungi", "Aggiunge una nuova riga con i dati specificati sopra.",
        &TFormTabellaBase::BtnAggiungiClick);
    m_btnAggiorna = button("BtnAggiorna", "Modifica",
        "Modifica i dati della riga selezionata, inserendo quelli specificati nei campi sopra.",
        &TFormTabellaBase::BtnAggiornaClick);
    m_btnElimina = button("BtnElimina", "Elimina", "Elimina la riga attualmente selezionata.",
        &TFormTabellaBase::BtnEliminaClick);
    main->addWidget(bottom);

    // The filter sees the grid's keys and clicks and the "..." panel's click.
    qApp->installEventFilter(this);
}

void TFormTabellaBase::FormCreate()
{
    EnableHelpKey(this);
    // The window keeps a pointer to the data set that TableDataSet returns, not a copy of it.
    m_dataSet = &TableDataSet();
    m_model = new RecordTableModel(m_dataSet, this);
    m_model->setObjectName(QStringLiteral("GridSource"));
    m_grid->setModel(m_model);
    // Two-way link: the model's row change moves the grid, and the grid's change moves the model.
    // m_following is set while followTableCursor moves the grid, so the lambda below ignores the
    // selection change that this itself causes.
    connect(m_model, &RecordTableModel::currentRowChanged, this, &TFormTabellaBase::followTableCursor);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current) {
            if (!m_following && current.isValid() && current.row() != m_model->currentRow())
                m_model->setCurrentRow(current.row());
        });
    // A reset (for example after a reload) selects the model's current row again.
    connect(
        m_model, &QAbstractItemModel::modelReset, this, [this] { followTableCursor(m_model->currentRow()); });
    // Default columns: each as wide as its field's display width (the last one stretches).
    const int charWidth = m_grid->fontMetrics().averageCharWidth();
    for (int column = 0; column < m_model->columnCount(); ++column) {
        const int field = m_model->fieldOfColumn(column);
        const int chars
            = std::min(field >= 0 ? m_dataSet->Fields(field).def().effectiveDisplayWidth() : 10, 60);
        m_grid->setColumnWidth(
            column, std::max(m_grid->horizontalHeader()->sectionSizeHint(column), chars * charWidth + 10));
    }
    if (SettingsReady())
        BindFormPlacement(GetSettings(), *this);
    WireFieldFocusHandlers(
        this, [this](QWidget* w) { Edit_Exit(w); }, [this](QWidget* w) { Edit_Enter(w); });
    ApplyFieldLengths(*m_dataSet, this);
    {
        // The list lives only while the controls are marked.
        std::unique_ptr<RequiredList> required = RequiredControls();
        if (required)
            MarkRequiredControls(this, required.get());
    }
    // The subclass hook runs before the first fill of the controls. m_created is set last, so
    // scrolling and cursor moves during creation do not refill the fields.
    AfterCreate();
    ShowCurrentRow();
    followTableCursor(m_model->currentRow());
    m_created = true;
}

// ---- virtual operations -------------------------------------------------------------------

bool TFormTabellaBase::ExecuteOperation(int kind)
{
    // Delete only asks and deletes. Add and modify open an append or edit, copy the controls into
    // it, and post or cancel it. A refusal from CanExecuteOperation returns before anything is
    // saved. Otherwise the table is saved even when nothing changed, such as a declined delete or
    // refused controls. A throw from Post skips the save.
    if (!CanExecuteOperation(kind))
        return false;
    RecordTable& t = dataSet();
    bool done = false;
    if (kind == OpDelete) {
        done = DeleteCurrentRow();
    } else {
        if (kind == OpAdd)
            t.Append();
        else
            t.Edit();
        // An empty string means every control was accepted; otherwise the pending row is cancelled
        // and false is returned.
        const QString refused = ControlsToFields(t, this, m_labelInfo);
        if (refused.isEmpty()) {
            try {
                t.Post();
            } catch (...) {
                // A row the table refuses (a duplicate name) is dropped and the file not rewritten.
                t.Cancel();
                throw;
            }
            done = true;
        } else {
            t.Cancel();
        }
    }
    SaveTable();
    return done;
}

bool TFormTabellaBase::DeleteCurrentRow()
{
    RecordTable& t = dataSet();
    // With no row there is nothing to ask about.
    if (t.IsEmpty() || t.RecNo() < 0)
        return false;
    if (AskConfirm(QStringLiteral("Eliminare la riga correntemente selezionata?")) != IDYES)
        return false;
    t.Delete();
    return true;
}

bool TFormTabellaBase::CanExecuteOperation(int)
{
    return true;
}

void TFormTabellaBase::ShowCurrentRow()
{
    FieldsToControls(dataSet(), this, true, QString());
}

void TFormTabellaBase::SetupButtonImages()
{
    SkinButton(m_btnAggiungi, QStringLiteral("BtnAggiungi"), 2);
    SkinButton(m_btnAggiorna, QStringLiteral("BtnAggiorna"), 2);
    SkinButton(m_btnElimina, QStringLiteral("BtnElimina"), 2);
    SkinButton(m_btnRicercaLibera, QStringLiteral("BtnCercaRiga"), 2);
    SkinButton(m_btnStampa, QStringLiteral("BtnStampaDoc"), 2);
    SkinButton(m_btnImportaTabella, QStringLiteral("BtnImportaCSV"), 2);
    SkinButton(m_btnEsportaTabella, QStringLiteral("BtnEsportaTabella"), 2);
}

void TFormTabellaBase::AfterCreate() { }
void TFormTabellaBase::WindowShown() { }
void TFormTabellaBase::WindowClosing() { }

void TFormTabellaBase::PrintToPrinter()
{
    // Sends the grid straight to the printer; the menu's file kinds go through printTo.
    PrintGrid(*m_grid, WindowTitle(), QStringLiteral("PRINTER"), this);
}

QString TFormTabellaBase::tableFilePath()
{
    // The table's file is its name plus ".DAT" in the user's "Tabelle" subfolder.
    return SottocartellaUtente(QStringLiteral("Tabelle")) + TableName(dataSet()) + QStringLiteral(".DAT");
}

// The user's own interface file wins over the one shipped with the program. If neither exists, the
// user path is returned anyway, so later checks name a path in the user folder.
QString TFormTabellaBase::interfaceFilePath()
{
    const QString name = TableName(dataSet()) + QStringLiteral(".hdr");
    const QString own = SottocartellaUtente(QStringLiteral("Interfacce")) + name;
    if (QFile::exists(own))
        return own;
    const QString shipped = SottocartellaProgramma(QStringLiteral("Interfacce")) + name;
    return QFile::exists(shipped) ? shipped : own;
}

void TFormTabellaBase::SaveTable()
{
    SalvaTabella(dataSet(), QStringLiteral("Tabelle"), TableName(dataSet()), 1);
}

// The file name and row count are not used here; by default the import is saved like any other
// change.
void TFormTabellaBase::SaveImportedTable(const QString& csvFile, int rows)
{
    Q_UNUSED(csvFile);
    Q_UNUSED(rows);
    SaveTable();
}

void TFormTabellaBase::ReloadTable()
{
    CaricaTabella(dataSet(), QStringLiteral("Tabelle"), TableName(dataSet()));
}

QString TFormTabellaBase::TableName(RecordTable& table)
{
    return table.Name();
}

std::unique_ptr<RequiredList> TFormTabellaBase::RequiredControls()
{
    return nullptr;
}

// ---- showing and closing -------------------------------------------------------------------

void TFormTabellaBase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only shows the program asks for run FormShow; shows from the window system, such as
    // restoring the window, do not re-run it.
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}

void TFormTabellaBase::FormShow()
{
    setWindowTitle(WindowTitle());
    WindowShown();
}

void TFormTabellaBase::closeEvent(QCloseEvent* event)
{
    // The hook runs before the base handler, which accepts the close.
    guarded([this] { WindowClosing(); });
    QDialog::closeEvent(event);
}

// ---- keys, grid and hints --------------------------------------------------------------------

bool TFormTabellaBase::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Auto-repeat releases are skipped, so a held Delete key asks only once.
        if (watched == m_grid && !key->isAutoRepeat()) {
            guarded([this, k = key->key()] { GridKeyUp(k); });
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // Mouse events land on the grid's viewport, not on the QTableView itself.
        if (watched == m_grid->viewport())
            guarded([this] { GridCellClick(); });
        else if (watched == m_btnEspandiHelper)
            guarded([this] { BtnEspandiHelperClick(); });
    }
    // Returning the base result lets every event go on to its target.
    return QDialog::eventFilter(watched, event);
}

void TFormTabellaBase::GridKeyUp(int key)
{
    // Tab and Backtab only move the focus, so they leave the controls alone; any other key, such
    // as an arrow, refreshes them from the new row.
    if (key == Qt::Key_Delete)
        BtnEliminaClick();
    else if (key != Qt::Key_Tab && key != Qt::Key_Backtab)
        ShowCurrentRow();
}

void TFormTabellaBase::GridCellClick()
{
    // A click first moves the model's row to the clicked one, then fills the controls from it.
    const QModelIndex i = m_grid->currentIndex();
    if (i.isValid() && i.row() != m_model->currentRow())
        m_model->setCurrentRow(i.row());
    ShowCurrentRow();
}

void TFormTabellaBase::GridScrollVert()
{
    if (m_created)
        ShowCurrentRow();
}

void TFormTabellaBase::followTableCursor(int row)
{
    // There is no selection model until FormCreate sets the grid's model.
    if (!m_grid->selectionModel())
        return;
    m_following = true;
    if (row >= 0 && row < m_model->rowCount()) {
        // The current column is kept and falls back to 0 when there is no current index (column
        // −1). Example: cursor to row 5 with column 2 current selects (5,2) and scrolls to it; a
        // row outside 0..rowCount−1 only clears the selection.
        const int column = std::max(0, m_grid->currentIndex().column());
        m_grid->selectionModel()->setCurrentIndex(
            m_model->index(row, column), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_grid->scrollTo(m_model->index(row, column));
    } else {
        m_grid->selectionModel()->clearSelection();
    }
    m_following = false;
    // The cursor moved by something other than the grid (the search window): the fields follow.
    // Never while a row is being added or changed, whose fields the controls are filling.
    if (m_created && dataSet().State() == TableState::Browse)
        ShowCurrentRow();
}

void TFormTabellaBase::Edit_Enter(QWidget* control)
{
    GetFieldHelp(this, control, m_labelInfo);
}

void TFormTabellaBase::Edit_Exit(QWidget*)
{
    m_labelInfo->clear();
}

void TFormTabellaBase::BtnEspandiHelperClick()
{
    // With no message there is nothing to enlarge, so no window opens.
    if (m_labelInfo->text().isEmpty())
        return;
    ShowTipsText(QStringLiteral("Messaggio"), m_labelInfo->text(), m_btnEspandiHelper);
}

void TFormTabellaBase::BtnFastHintClick()
{
    // Looks for the window's own hint file, named after objectName plus ".hpr" in the program's
    // "Helper" folder. If it is missing, ShowTipsFile shows nothing.
    ShowTipsFile(SottocartellaProgramma(QStringLiteral("Helper")) + objectName() + QStringLiteral(".hpr"),
        m_btnFastHint);
}

// ---- commands --------------------------------------------------------------------------------

void TFormTabellaBase::addOrModify(int kind)
{
    // The required fields are checked before any change; a message stops the command and no
    // operation runs.
    std::unique_ptr<RequiredList> required = RequiredControls();
    const QString message = CheckRequiredControls(required.get());
    required.reset();
    if (!message.isEmpty()) {
        ShowFieldMessage(m_labelInfo, message);
        return;
    }
    ExecuteOperation(kind);
    ShowCurrentRow();
}

void TFormTabellaBase::BtnAggiungiClick()
{
    addOrModify(OpAdd);
}

void TFormTabellaBase::BtnAggiornaClick()
{
    addOrModify(OpModify);
}

void TFormTabellaBase::BtnEliminaClick()
{
    ExecuteOperation(OpDelete);
    ShowCurrentRow();
}

void TFormTabellaBase::BtnRicercaLiberaClick()
{
    TFormRicercaInTabella::ShowSearch(m_grid);
}

void TFormTabellaBase::BtnRicercaCampoClick()
{
    // The field name is whatever follows the first '_' in the sender's object name. For example
    // "Btn_Codice" gives "Codice", then "EditS_Codice" is looked up, then "EditKS_Codice". A name
    // without '_' is used whole, since indexOf gives −1.
    const QObject* button = sender();
    if (!button)
        return;
    const QString name = button->objectName();
    const QString field = name.mid(name.indexOf(QLatin1Char('_')) + 1);
    QWidget* control = findChild<QWidget*>(QStringLiteral("EditS_") + field);
    if (!control)
        control = findChild<QWidget*>(QStringLiteral("EditKS_") + field);
    if (!control)
        return;
    const QString text = GetControlText(control);
    // A false result shows the no-match error; the controls are refreshed either way.
    if (!CercaInizio(dataSet(), field, text))
        ShowError(QString::fromUtf8(kNoSearchResult));
    ShowCurrentRow();
}

FileDialogRequest TFormTabellaBase::csvOpenRequest()
{
    FileDialogRequest request;
    request.title = QStringLiteral("Apri");
    request.filter = QStringLiteral("File CSV (*.CSV *.csv);;All files (*)");
    return request;
}

void TFormTabellaBase::importCsv(bool append)
{
    // Order: the interface file must pass, a CSV must be picked and the import confirmed. Import
    // changes the data set in memory before the final question, so each "no", zero-row result or
    // exception is undone by reloading the table from its file.
    const QString interfacePath = interfaceFilePath();
    if (!CheckCsvInterface(interfacePath))
        return;
    const QString csv = DialogProvider::instance().openFileName(this, csvOpenRequest());
    if (csv.isEmpty())
        return;
    if (AskConfirm(QString::fromUtf8(kImportQuestion)) != IDYES)
        return;
    try {
        ImportCSV engine;
        const int added = engine.Import(dataSet(), interfacePath, csv, append);
        // The error count is offered as detail first, then repeated in the final confirmation.
        const auto errors = engine.Errors().size();
        if (errors > 0
            && AskConfirm(QStringLiteral("Sono stati rilevati errori su ") + QString::number(errors)
                   + QStringLiteral(
                       " righe. Si desidera visualizzare il dettaglio degli errori in importazione?"))
                == IDYES)
            ImportCSV::ShowErrorDetail(engine.DetailLines());
        if (added == 0) {
            // Nothing came in: the table goes back to its file, never emptied by a failed import.
            ReloadTable();
            ShowInfo(QString::fromUtf8(kNothingImported));
        } else if (AskConfirm(QStringLiteral("Sono state importate ") + QString::number(added)
                       + QStringLiteral(" righe. Sono stati rilevati errori su ") + QString::number(errors)
                       + QStringLiteral(" righe. Vuoi confermare l'importazione?"))
            == IDYES) {
            SaveImportedTable(csv, added);
        } else {
            ReloadTable();
        }
    } catch (const std::exception& error) {
        showException(error);
        ReloadTable();
    }
    ShowCurrentRow();
}

void TFormTabellaBase::PopupImportaDaZeroClick()
{
    importCsv(false);
}

void TFormTabellaBase::PopupAggiungiInCodaClick()
{
    importCsv(true);
}

void TFormTabellaBase::PopEsportaCSVClick()
{
    // CSV export uses the same interface file as the import, chosen as in interfaceFilePath.
    ExportCsv(dataSet(), interfaceFilePath(), this);
    ShowCurrentRow();
}

void TFormTabellaBase::PopEsportaXLSClick()
{
    ExportXls(dataSet(), this);
    ShowCurrentRow();
}

void TFormTabellaBase::PopEsportaHTMLClick()
{
    ExportHtml(dataSet(), this);
    ShowCurrentRow();
}

void TFormTabellaBase::PopInviaStampanteClick()
{
    PrintToPrinter();
}

void TFormTabellaBase::printTo(const QString& kind)
{
    // The kind string ("TXT", "RTF", "CSV", "HTML" from the menu) is passed on to PrintGrid
    // together with the window's title.
    PrintGrid(*m_grid, WindowTitle(), kind, this);
}

void TFormTabellaBase::PopStampaTXTClick()
{
    printTo(QStringLiteral("TXT"));
}

void TFormTabellaBase::PopStampaRTFClick()
{
    printTo(QStringLiteral("RTF"));
}

void TFormTabellaBase::PopStampaCSVClick()
{
    printTo(QStringLiteral("CSV"));
}

void TFormTabellaBase::PopStampaHTMLClick()
{
    printTo(QStringLiteral("HTML"));
}

}
