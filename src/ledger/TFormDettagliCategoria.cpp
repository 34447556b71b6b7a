/*
 * A dialog showing one category's income and expense movements month by month: a tab per month,
 * two side panels each with a grid, an edit area and a CSV import button, and a bar of month
 * totals. Each Side bundles one of the ledger's RecordTables with its widgets; the table's current
 * row, the grid selection and the edit fields are kept in step through followGridRow, the model's
 * currentRowChanged signal and AggiornaCampi. Commands (add, update, delete, import) change a
 * side's table through the LedgerComputation, save the side file, recompute the month and redraw
 * the totals. Most handlers run inside guarded, and the type list is rebuilt after a deferred call
 * when the types table changes.
 */
#include "ledger/TFormDettagliCategoria.h"

#include "base/DateTime.h"
#include "base/SystemFormats.h"
#include "config/Startup.h"
#include "import/ImportUndo.h"
#include "import/SuggestedInterfaceWindow.h"
#include "ledger/AmountEdit.h"
#include "ledger/LedgerDates.h"
#include "ledger/LedgerDrawing.h"
#include "ledger/MovementCsvImport.h"
#include "platform/Folders.h"
#include "storage/RecordTableModel.h"
#include "storage/TDC.h"
#include "support/Appearance.h"
#include "support/Guard.h"
#include "support/Help.h"
#include "support/MessageBoxes.h"
#include "support/Widgets.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <optional>

namespace contivo::ledger {

namespace {

const char* const kNoTypesMessage
    = "Non è stata definita alcuna tipologia di movimento. Per aggiungere le tipologie, selezionare nella "
      "schermata principale 'Tabelle->Tipologie movimenti'.";
const char* const kNothingToDeleteMessage = "Nel mese selezionato non ci sono movimenti da eliminare.";
// Shown when a confirmed deletion can no longer find its movement because the side was reloaded
// while the question was open.
const char* const kMovementGoneMessage
    = "Il movimento selezionato non è più presente: i movimenti sono stati ricaricati nel frattempo. "
      "Nessun movimento è stato eliminato.";

/// A side left in the middle of an edit by a failed step gets its edit cancelled and its
/// visual updates resumed.
void cancelPendingEdit(RecordTable& t)
{
    // Cancel is called only in Edit or Insert state; the loop then calls EnableControls until
    // ControlsDisabled is false, so any number of pending disables is undone.
    if (t.State() == TableState::Edit || t.State() == TableState::Insert)
        t.Cancel();
    while (t.ControlsDisabled())
        t.EnableControls();
}

/// Column widths that fit a short date and an amount of the grid's font.
int dateColumnWidth(const QWidget* w)
{
    // Measured in the widget's own font, so the column width follows the font size of the grid.
    return w->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 12;
}
int amountColumnWidth(const QWidget* w)
{
    return w->fontMetrics().horizontalAdvance(QStringLiteral("-00000,00")) + 12;
}

}

/// The grid model of a side: the amount column is titled "Importo".
class SideGridModel : public RecordTableModel {
public:
    using RecordTableModel::RecordTableModel;
    // Only the horizontal display header of the Movimento column is replaced; every other section,
    // orientation and role comes from the base model.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole
            && section == columnOfField(QStringLiteral("Movimento")))
            return QStringLiteral("Importo");
        return RecordTableModel::headerData(section, orientation, role);
    }
};

/// One side of the ledger: its table, file suffix and widgets.
struct TFormDettagliCategoria::Side {
    QString word; ///< "Entrata" / "Uscita": names of the edit fields and buttons
    QString plural; ///< "Entrate" / "Uscite": the side's word
    QString suffix; ///< "IN" / "OUT"
    // Points to the ledger's income or expense table; the table belongs to the ledger, not to the
    // Side.
    RecordTable* table = nullptr;
    FlatPanel* title = nullptr;
    QToolButton* importButton = nullptr;
    QTableView* grid = nullptr;
    SideGridModel* model = nullptr;
    SideGridDelegate* painter = nullptr;
    QWidget* editArea = nullptr;
    // Data, Importo, Tipo and Commento in this order, the order layoutEditArea places them in.
    QLabel* labels[4] = {};
    QDateEdit* date = nullptr;
    AmountEdit* amount = nullptr;
    TypeCombo* type = nullptr;
    QPlainTextEdit* comment = nullptr;
    QPushButton* addButton = nullptr;
    QPushButton* updateButton = nullptr;
    QPushButton* deleteButton = nullptr;
    // Set while follow moves the grid's selection, so the scroll-bar handler does not reload the
    // edit fields during that move.
    bool syncing = false;
};

// m_ledger uses the given data context, or the one from DC() when dc is null; both sides get their
// tables before buildWindow, which builds each grid model over side.table.
TFormDettagliCategoria::TFormDettagliCategoria(QWidget* parent, TDC* dc)
    : QDialog(parent)
    , EsportaFile { QStringLiteral("Esporta XLS"), QStringLiteral("File XLS (*.xls)"), QStringLiteral("xls"),
        {}, {} }
    , ImportaFile { QStringLiteral("Importa da CSV"), QStringLiteral("File CSV (*.csv);;Tutti  i file (*.*)"),
        {}, {}, {} }
    , m_ledger(dc ? *dc : *DC())
    , m_summaries(m_ledger)
    , m_income(std::make_unique<Side>())
    , m_expenses(std::make_unique<Side>())
{
    setObjectName(QStringLiteral("FormDettagliCategoria"));
    setWindowTitle(QStringLiteral("Dettagli categoria"));
    EnableHelpKey(this);
    // The design size 663 x 513 fits a font of about 5 pixels per character; larger fonts widen
    // the window in proportion so the comment column keeps its share.
    const double scale = std::clamp(fontMetrics().averageCharWidth() / 5.0, 1.0, 1.5);
    // For example an average character width of 6 gives scale 1.2 and a 795 x 615 window; at 8 the
    // width stops at 1.5 (994) and the height at 1.2 (615).
    resize(static_cast<int>(663 * scale), static_cast<int>(513 * std::min(scale, 1.2)));
    m_income->word = QStringLiteral("Entrata");
    m_income->plural = QStringLiteral("Entrate");
    m_income->suffix = QStringLiteral("IN");
    m_income->table = &m_ledger.income();
    m_expenses->word = QStringLiteral("Uscita");
    m_expenses->plural = QStringLiteral("Uscite");
    m_expenses->suffix = QStringLiteral("OUT");
    m_expenses->table = &m_ledger.expenses();
    // After an annual summary has walked the months, the window shows its month again.
    m_summaries.setMonthRestorer([this](int) { TabMesiChange(); });
    buildWindow();
    if (SettingsReady())
        BindFormPlacement(GetSettings(), *this);
    // FormCreate comes after buildWindow because it puts pictures on the buttons and signs that
    // buildWindow created.
    FormCreate();
    RecordTable& types = m_ledger.dc().Tipologie;
    // Both a whole-table change and a single-row change of the types table schedule a type-list
    // refresh through typesChanged.
    connect(&types, &RecordTable::dataSetChanged, this, &TFormDettagliCategoria::typesChanged);
    connect(&types, &RecordTable::rowChanged, this, &TFormDettagliCategoria::typesChanged);
}

TFormDettagliCategoria::~TFormDettagliCategoria() = default;

TFormDettagliCategoria::Side& TFormDettagliCategoria::side(const QString& name)
{
    // Any name other than the expense side's word maps to the income side.
    return name == m_expenses->word ? *m_expenses : *m_income;
}

// ---- construction -------------------------------------------------------------------------

void TFormDettagliCategoria::buildWindow()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // An inner main window gives the button bar its docking at the top or bottom edge only.
    m_body = new QMainWindow(this);
    m_body->setWindowFlags(Qt::Widget); // QMainWindow makes itself a top-level window otherwise
    outer->addWidget(m_body);

    m_barraPulsanti = new QToolBar(m_body);
    m_barraPulsanti->setObjectName(QStringLiteral("BarraPulsanti"));
    m_barraPulsanti->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    m_barraPulsanti->setFloatable(false);
    m_barraPulsanti->setIconSize(QSize(24, 24));
    m_body->addToolBar(Qt::TopToolBarArea, m_barraPulsanti);

    // Makes an auto-raised tool button with a standard style icon; FormCreate may later replace
    // that icon with a skin picture.
    auto toolButton = [this](const char* name, const char* hint, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(m_barraPulsanti);
        b->setObjectName(QString::fromUtf8(name));
        b->setToolTip(QString::fromUtf8(hint));
        b->setAutoRaise(true);
        b->setIcon(style()->standardIcon(icon));
        m_barraPulsanti->addWidget(b);
        return b;
    };
    m_btnStampa = toolButton("BtnStampa", "Stampa un report", QStyle::SP_FileDialogDetailedView);
    m_btnEsporta = toolButton("BtnEsporta", "Esporta i dati in formato Excel", QStyle::SP_DialogSaveButton);
    m_barraPulsanti->addSeparator();
    m_btnDisabilitaMese = toolButton("BtnDisabilitaMese",
        "Disabilita la limitazione mensile della data. Utile per inserimenti consecutivi",
        QStyle::SP_FileDialogContentsView);
    m_btnMostraTipologie = toolButton("BtnMostraTipologie",
        "Abilita o disabilita la visualizzazione delle tipologie di movimento",
        QStyle::SP_FileDialogListView);
    m_btnDisabilitaMese->setCheckable(true);
    m_btnMostraTipologie->setCheckable(true);
    connect(m_btnStampa, &QToolButton::clicked, this, &TFormDettagliCategoria::BtnStampaClick);
    connect(m_btnEsporta, &QToolButton::clicked, this, &TFormDettagliCategoria::BtnEsportaClick);
    connect(
        m_btnDisabilitaMese, &QToolButton::clicked, this, &TFormDettagliCategoria::BtnDisabilitaMeseClick);
    // Both checkable buttons share one handler, which reads the state of each: the whole-year date
    // range and the type boxes.
    connect(
        m_btnMostraTipologie, &QToolButton::clicked, this, &TFormDettagliCategoria::BtnDisabilitaMeseClick);

    buildReportMenus();

    auto* centre = new QWidget(m_body);
    auto* centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(4, 2, 4, 4);
    centreLayout->setSpacing(4);
    m_body->setCentralWidget(centre);

    m_tabMesi = new QTabBar(centre);
    m_tabMesi->setObjectName(QStringLiteral("TabMesi"));
    m_tabMesi->setExpanding(false);
    m_tabMesi->setDrawBase(false);
    for (const char* m :
        { "Gen", "Feb", "Mar", "Apr", "Mag", "Giu", "Lug", "Ago", "Set", "Ott", "Nov", "Dic" })
        m_tabMesi->addTab(QString::fromUtf8(m));
    // Tab index 0..11 becomes month 1..12 inside TabMesiChange.
    connect(m_tabMesi, &QTabBar::currentChanged, this, [this] { guarded([this] { TabMesiChange(); }); });
    centreLayout->addWidget(m_tabMesi);

    // The tab area: the two side panels, 3 pixels apart, inside an 8-pixel frame each side.
    m_monthArea = new QFrame(centre);
    m_monthArea->setObjectName(QStringLiteral("AreaMesi"));
    static_cast<QFrame*>(m_monthArea)->setFrameShape(QFrame::StyledPanel);
    auto* panelsLayout = new QHBoxLayout(m_monthArea);
    panelsLayout->setContentsMargins(8, 6, 8, 6);
    panelsLayout->setSpacing(3);
    QWidget* pe = buildSidePanel(*m_income, QStringLiteral("Entrate"), colours::kIncomeGreen,
        colours::kIncomeBackground, QStringLiteral("Importa i movimenti di entrata da un file CSV"));
    pe->setObjectName(QStringLiteral("PannelloEntrate"));
    QWidget* pu = buildSidePanel(*m_expenses, QStringLiteral("Uscite"), colours::kExpenseRed,
        colours::kExpenseBackground, QStringLiteral("Importa i movimenti di uscita da un file CSV"));
    pu->setObjectName(QStringLiteral("PannelloUscite"));
    panelsLayout->addWidget(pe);
    panelsLayout->addWidget(pu);
    centreLayout->addWidget(m_monthArea, 1);
    // The filter calls FormResize when the area changes size, because the income panel's fixed
    // width is worked out from the area's width.
    m_monthArea->installEventFilter(this);

    centreLayout->addWidget(buildTotals());

    connect(
        m_income->addButton, &QPushButton::clicked, this, &TFormDettagliCategoria::BtnAggiungiEntrataClick);
    connect(m_income->updateButton, &QPushButton::clicked, this,
        &TFormDettagliCategoria::BtnAggiornaEntrataClick);
    connect(
        m_income->deleteButton, &QPushButton::clicked, this, &TFormDettagliCategoria::BtnEliminaEntrataClick);
    connect(
        m_expenses->addButton, &QPushButton::clicked, this, &TFormDettagliCategoria::BtnAggiungiUscitaClick);
    connect(m_expenses->updateButton, &QPushButton::clicked, this,
        &TFormDettagliCategoria::BtnAggiornaUscitaClick);
    connect(m_expenses->deleteButton, &QPushButton::clicked, this,
        &TFormDettagliCategoria::BtnEliminaUscitaClick);
    connect(
        m_income->importButton, &QToolButton::clicked, this, &TFormDettagliCategoria::BtnImportaEntrateClick);
    connect(m_expenses->importButton, &QToolButton::clicked, this,
        &TFormDettagliCategoria::BtnImportaUsciteClick);
}

QWidget* TFormDettagliCategoria::buildSidePanel(
    Side& l, const QString& title, const QColor& colour, const QColor& background, const QString& importHint)
{
    auto* panel = new QWidget(m_monthArea);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);

    l.title = new FlatPanel(panel);
    l.title->setObjectName(QStringLiteral("PnlTitolo") + l.plural);
    l.title->setColor(colour);
    l.title->setText(title);
    l.title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont f = l.title->font();
    f.setBold(true);
    l.title->setFont(f);
    QPalette pt = l.title->palette();
    pt.setColor(QPalette::WindowText, Qt::white);
    l.title->setPalette(pt);
    l.title->setFixedHeight(22);
    auto* ht = new QHBoxLayout(l.title);
    ht->setContentsMargins(0, 1, 2, 1);
    ht->addStretch(1);
    l.importButton = new QToolButton(l.title);
    l.importButton->setObjectName(QStringLiteral("BtnImporta") + l.plural);
    l.importButton->setToolTip(importHint);
    l.importButton->setAutoRaise(true);
    l.importButton->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    l.importButton->setIconSize(QSize(14, 14));
    l.importButton->setFixedSize(20, 20);
    ht->addWidget(l.importButton);
    v->addWidget(l.title);

    l.grid = new QTableView(panel);
    l.grid->setObjectName(QStringLiteral("Griglia") + l.plural);
    l.grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    l.grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    l.grid->setSelectionMode(QAbstractItemView::SingleSelection);
    l.grid->verticalHeader()->hide();
    l.grid->verticalHeader()->setDefaultSectionSize(l.grid->fontMetrics().height() + 6);
    l.grid->setWordWrap(false);
    l.grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette pg = l.grid->palette();
    pg.setColor(QPalette::Base, background);
    // The selection stays visible when the grid loses the focus.
    pg.setColor(QPalette::Inactive, QPalette::Highlight, pg.color(QPalette::Active, QPalette::Highlight));
    pg.setColor(
        QPalette::Inactive, QPalette::HighlightedText, pg.color(QPalette::Active, QPalette::HighlightedText));
    l.grid->setPalette(pg);
    // The model is built over l.table, so the Side's table must already be set when this runs.
    l.model = new SideGridModel(l.table, l.grid);
    l.grid->setModel(l.model);
    // The delegate looks up the Tipologia column on each call rather than once here, and gives an
    // empty name when the table has no such field. l is captured by reference; it lives in one of
    // the form's unique_ptrs for as long as the form.
    l.painter = new SideGridDelegate(
        m_typeList,
        [&l](const QModelIndex& i) {
            const int c = l.table->FindField(QStringLiteral("Tipologia"))
                ? l.table->FieldByName(QStringLiteral("Tipologia")).Index()
                : -1;
            return c < 0 ? QString() : l.table->VisibleValue(i.row(), c).text();
        },
        l.grid);
    // A table without a Saldo field gives balance 0 for every row.
    l.painter->setBalanceValue([&l](const QModelIndex& i) {
        const Field* balanceField = l.table->FindField(QStringLiteral("Saldo"));
        return balanceField ? l.table->VisibleValue(i.row(), balanceField->Index()).number() : 0.0;
    });
    l.grid->setItemDelegate(l.painter);
    // The viewport and the grid are both filtered; the key-release branch of eventFilter reacts
    // only to the grid itself, and the resize branch matches the grid.
    l.grid->viewport()->installEventFilter(this);
    l.grid->installEventFilter(this);
    // A click first makes the clicked row the table's current row, then fills the edit fields from
    // that row.
    connect(l.grid, &QTableView::clicked, this, [this, &l](const QModelIndex& i) {
        guarded([&] {
            followGridRow(l, i.row());
            AggiornaCampi(l.word);
        });
    });
    // Scrolling reloads the edit fields, except while follow is moving the selection.
    connect(l.grid->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, &l] {
        if (!l.syncing)
            guarded([&] { AggiornaCampi(l.word); });
    });
    // Each model reset lays out the columns again: which are hidden, their order and their widths.
    connect(l.model, &QAbstractItemModel::modelReset, this, [this, &l] { resizeColumns(l); });
    // The grid's selection follows the table's current row.
    auto follow = [&l] {
        const int r = l.model->currentRow();
        l.syncing = true;
        if (r >= 0 && r < l.model->rowCount())
            l.grid->selectRow(r);
        else
            l.grid->clearSelection();
        l.syncing = false;
    };
    connect(l.model, &RecordTableModel::currentRowChanged, this, follow);
    // Connected to both currentRowChanged and modelReset, so a reload also restores the selection;
    // a row outside the model clears it.
    connect(l.model, &QAbstractItemModel::modelReset, this, follow);
    v->addWidget(l.grid, 1);

    l.editArea = new QWidget(panel);
    l.editArea->setObjectName(QStringLiteral("PnlDettaglio") + l.plural);
    // The 178 pixels hold what layoutEditArea places, whose buttons end at 148 + 26 = 174.
    l.editArea->setFixedHeight(178);
    l.editArea->installEventFilter(this);
    const char* labelNames[] = { "Data", "Importo", "Tipo", "Commento" };
    for (int i = 0; i < 4; ++i) {
        l.labels[i] = new QLabel(QString::fromUtf8(labelNames[i]), l.editArea);
        // The labels share 43 pixels left of the fields: a smaller type keeps "Importo" whole.
        QFont labelFont = l.labels[i]->font();
        // The size drops in steps of 0.5 points and never below 6: once it reaches 6 the loop
        // stops even if Importo still does not fit in 42 pixels.
        while (labelFont.pointSizeF() > 6
            && QFontMetrics(labelFont).horizontalAdvance(QStringLiteral("Importo")) > 42)
            labelFont.setPointSizeF(labelFont.pointSizeF() - 0.5);
        l.labels[i]->setFont(labelFont);
        l.labels[i]->setObjectName(QStringLiteral("Lbl") + QString::fromUtf8(labelNames[i]) + l.word);
    }
    l.date = new QDateEdit(l.editArea);
    l.date->setObjectName(QStringLiteral("EditS_Data") + l.word);
    l.date->setCalendarPopup(true);
    l.date->setDisplayFormat(SystemFormats::shortDateFormat());
    l.amount = new AmountEdit(l.editArea);
    l.amount->setObjectName(QStringLiteral("EditS_Movimento") + l.word);
    l.type = new TypeCombo(l.editArea);
    l.type->setObjectName(QStringLiteral("EditS_Tipologia") + l.word);
    l.comment = new QPlainTextEdit(l.editArea);
    l.comment->setObjectName(QStringLiteral("EditS_Commento") + l.word);
    l.comment->setTabChangesFocus(true);
    l.addButton = new QPushButton(QStringLiteral("Aggiungi"), l.editArea);
    l.addButton->setObjectName(QStringLiteral("BtnAggiungi") + l.word);
    l.updateButton = new QPushButton(QStringLiteral("Aggiorna"), l.editArea);
    l.updateButton->setObjectName(QStringLiteral("BtnAggiorna") + l.word);
    l.deleteButton = new QPushButton(QStringLiteral("  Elimina"), l.editArea);
    l.deleteButton->setObjectName(QStringLiteral("BtnElimina") + l.word);
    // Not auto-default, so pressing Enter in the dialog does not press one of these buttons as its
    // default button.
    for (QPushButton* b : { l.addButton, l.updateButton, l.deleteButton })
        b->setAutoDefault(false);
    v->addWidget(l.editArea);
    return panel;
}

QWidget* TFormDettagliCategoria::buildTotals()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("BarraTotali"));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    // Each total is a bold white label inside a coloured panel named after the label without its
    // first three letters: LblTotIniziale gives PnlTotIniziale.
    auto totalBox = [&](const char* name, const char* hint, const QColor& colour) {
        auto* p = new FlatPanel(bar);
        p->setObjectName(QStringLiteral("Pnl") + QString::fromUtf8(name).mid(3));
        p->setColor(colour);
        p->setToolTip(QString::fromUtf8(hint));
        p->setFixedHeight(26);
        auto* lay = new QHBoxLayout(p);
        lay->setContentsMargins(2, 2, 2, 2);
        auto* label = new QLabel(QStringLiteral("0,00"), p);
        label->setObjectName(QString::fromUtf8(name));
        label->setAlignment(Qt::AlignCenter);
        label->setToolTip(QString::fromUtf8(hint));
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        QPalette pl = label->palette();
        pl.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(pl);
        lay->addWidget(label);
        h->addWidget(p, 1);
        return label;
    };
    // Each sign keeps its picture name in the "immagine" property; FormCreate replaces the text
    // with that picture when it loads.
    auto sign = [&](const char* name, const char* text) {
        auto* s = new QLabel(QString::fromUtf8(text), bar);
        s->setObjectName(QString::fromUtf8(name));
        QFont f = s->font();
        f.setBold(true);
        f.setPointSize(f.pointSize() + 2);
        s->setFont(f);
        s->setAlignment(Qt::AlignCenter);
        s->setFixedWidth(14);
        s->setProperty("immagine", QString::fromUtf8(name));
        m_signs.append(s);
        h->addWidget(s);
    };
    m_lblTotIniziale = totalBox("LblTotIniziale", "Saldo inizio mese", colours::kOpeningOrange);
    sign("SegnoPiu", "+");
    m_lblTotEntrate = totalBox("LblTotEntrate", "Entrate mese", colours::kIncomeGreen);
    sign("SegnoMeno", "\xe2\x88\x92");
    m_lblTotUscite = totalBox("LblTotUscite", "Uscite mese", colours::kExpenseRed);
    sign("SegnoUguale", "=");
    m_lblTotMovimenti = totalBox("LblTotMovimenti", "Saldo fine mese", colours::kClosingBlue);
    return bar;
}

// ---- events ---------------------------------------------------------------------------------

void TFormDettagliCategoria::FormCreate()
{
    // Both import buttons use the same picture name, and so do the matching edit buttons of the
    // two sides.
    const std::pair<QAbstractButton*, const char*> buttons[] = {
        { m_btnStampa, "BtnStampaDoc" },
        { m_btnEsporta, "BtnXlsDoc" },
        { m_btnDisabilitaMese, "BtnRangeDate" },
        { m_btnMostraTipologie, "BtnTags" },
        { m_income->importButton, "BtnImportCsv" },
        { m_expenses->importButton, "BtnImportCsv" },
        { m_income->addButton, "BtnAggiungi" },
        { m_income->updateButton, "BtnAggiorna" },
        { m_income->deleteButton, "BtnElimina" },
        { m_expenses->addButton, "BtnAggiungi" },
        { m_expenses->updateButton, "BtnAggiorna" },
        { m_expenses->deleteButton, "BtnElimina" },
    };
    for (const auto& [button, picture] : buttons) {
        // The style icon is kept, so a skin that throws or leaves the button without an icon does
        // not leave it blank.
        const QIcon fallbackIcon = button->icon();
        try {
            SkinButton(button, QString::fromUtf8(picture));
        } catch (const std::exception&) {
            // An unreadable picture leaves the button as it was.
        }
        if (button->icon().isNull())
            button->setIcon(fallbackIcon);
    }
    for (QLabel* sign : m_signs) {
        const QImage img = LoadPngPicture(sign->property("immagine").toString());
        if (!img.isNull()) {
            sign->setPixmap(QPixmap::fromImage(img));
            // The sign becomes as wide as its picture plus 2 pixels; an unreadable picture leaves
            // the text sign at its fixed 14 pixels.
            sign->setFixedWidth(img.width() + 2);
        }
    }
}

void TFormDettagliCategoria::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // FormShow runs on the first show only; later shows after a hide keep the state already
    // loaded.
    if (!m_shown) {
        m_shown = true;
        guarded([this] { FormShow(); });
    }
}

void TFormDettagliCategoria::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

bool TFormDettagliCategoria::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == m_monthArea)
            FormResize();
        else if (watched == m_income->editArea)
            PnlDettaglioEntrateResize();
        else if (watched == m_expenses->editArea)
            PnlDettaglioUsciteResize();
        else if (watched == m_income->grid)
            resizeColumns(*m_income);
        else if (watched == m_expenses->grid)
            resizeColumns(*m_expenses);
    } else if (event->type() == QEvent::KeyRelease) {
        // Arrow keys move the grid's current index without a click; on key release the table
        // follows that index and the side's fields are refreshed.
        for (Side* l : { m_income.get(), m_expenses.get() }) {
            if (watched == l->grid) {
                guarded([&] {
                    const QModelIndex i = l->grid->currentIndex();
                    if (i.isValid())
                        followGridRow(*l, i.row());
                    AggiornaCampi(l->word);
                });
            }
        }
    }
    // The base filter's answer is returned, so no event is consumed here.
    return QDialog::eventFilter(watched, event);
}

// Walks the types table with its own cursor and puts the cursor back on the first row afterwards;
// refreshTypeList reads by row index so that the cursor stays where it is.
void TFormDettagliCategoria::buildTypeList()
{
    m_typeList.clear();
    RecordTable& t = m_ledger.dc().Tipologie;
    const Field* name = t.FindField(QStringLiteral("Tipologia"));
    const Field* colour = t.FindField(QStringLiteral("Colore"));
    if (name) {
        // A type without a colour counts as colour 0.
        for (t.First(); !t.Eof(); t.Next())
            m_typeList.append(
                name->AsString(), colour && !colour->IsNull() ? static_cast<int>(colour->AsInteger()) : 0);
        t.First();
    }
    m_income->type->setTypeList(&m_typeList);
    m_expenses->type->setTypeList(&m_typeList);
}

void TFormDettagliCategoria::refreshTypeList()
{
    // Cleared first, so a types change that arrives during this rebuild schedules another pass.
    m_typeListPending = false;
    if (!m_shown)
        return; // the first showing builds the list
    // The types changed while the window is open (the types window, a restored backup): the list
    // is read again without moving the types table's cursor, and each type field keeps its type.
    RecordTable& t = m_ledger.dc().Tipologie;
    const Field* name = t.FindField(QStringLiteral("Tipologia"));
    const Field* colour = t.FindField(QStringLiteral("Colore"));
    const QString incomeType = m_income->type->typeName();
    const QString expenseType = m_expenses->type->typeName();
    m_typeList.clear();
    // The list is read only while the table is open and browsing; otherwise it stays empty until
    // the next change.
    if (name && t.Active() && t.State() == TableState::Browse) {
        for (int row = 0; row < t.RecordCount(); ++row) {
            const FieldValue c = colour ? t.VisibleValue(row, colour->Index()) : FieldValue();
            m_typeList.append(
                t.VisibleValue(row, name->Index()).text(), c.isNull() ? 0 : static_cast<int>(c.integer()));
        }
    }
    m_income->type->setTypeList(&m_typeList);
    m_expenses->type->setTypeList(&m_typeList);
    m_income->type->setTypeName(incomeType);
    m_expenses->type->setTypeName(expenseType);
    for (Side* l : { m_income.get(), m_expenses.get() })
        l->grid->viewport()->update();
}

void TFormDettagliCategoria::typesChanged()
{
    // A burst of changes gives one refresh: the flag holds until the queued call runs.
    if (m_typeListPending)
        return;
    m_typeListPending = true;
    // The zero-delay timer queues the refresh behind the signal that reported the change, and
    // guarded wraps it there.
    QTimer::singleShot(0, this, [this] { guarded([this] { refreshTypeList(); }); });
}

void TFormDettagliCategoria::FormShow()
{
    // The type box width comes from Interfaccia/LarghezzaTipologie in the settings, with 64 when
    // the key is missing or the settings are not ready.
    m_typeBoxWidth = SettingsReady()
        ? GetSettings().ReadInteger(QStringLiteral("Interfaccia"), QStringLiteral("LarghezzaTipologie"), 64)
        : 64;
    m_income->painter->setTypeBoxWidth(m_typeBoxWidth);
    m_expenses->painter->setTypeBoxWidth(m_typeBoxWidth);
    buildTypeList();
    RicaricaCategoria();
}

void TFormDettagliCategoria::RicaricaCategoria()
{
    setWindowTitle(QStringLiteral("Dettagli categoria - ") + m_ledger.NomeCategoria());
    // A reload (the watched-folder import) can come while the user works on a movement: each side
    // goes back to the movement it stood on, found again by its values, with the edit fields as
    // the user left them, so Aggiorna and Elimina act on that movement and never on the row that
    // happens to be current after the reload. A movement no longer there leaves the side on the
    // month's last row, its fields showing that row.
    struct SavedPosition {
        Side* side;
        std::optional<TMovimento> movement;
        QDate date;
        QString amountText;
        QString commentText;
        QString typeName;
    };
    // Positions are saved only after a first load, because the first call has no edit state to
    // keep.
    std::vector<SavedPosition> positions;
    if (m_loaded) {
        for (Side* l : { m_income.get(), m_expenses.get() })
            positions.push_back({ l, m_ledger.currentMovement(*l->table), l->date->date(), l->amount->text(),
                l->comment->toPlainText(), l->type->typeName() });
    }
    m_ledger.reloadSides();
    m_loaded = true;
    // TabMesiChange refills the fields from the current rows, so the saved field text is written
    // back only after it.
    TabMesiChange();
    for (const SavedPosition& p : positions) {
        if (!p.movement || !m_ledger.findMovement(*p.side->table, *p.movement))
            continue;
        p.side->date->setDate(p.date);
        p.side->amount->setText(p.amountText);
        p.side->comment->setPlainText(p.commentText);
        p.side->type->setTypeName(p.typeName);
    }
}

void TFormDettagliCategoria::showTotals()
{
    const MonthTotals& t = m_ledger.totals();
    m_lblTotIniziale->setText(formatAmount(t.opening));
    m_lblTotEntrate->setText(formatAmount(t.income));
    m_lblTotUscite->setText(formatAmount(t.expenses));
    m_lblTotMovimenti->setText(formatAmount(t.closing));
}

void TFormDettagliCategoria::TabMesiChange()
{
    // Tab 0 is January.
    const int month = m_tabMesi->currentIndex() + 1;
    m_ledger.changeMonth(month);
    showTotals();

    const int year = m_ledger.Anno();
    const bool wholeYear = m_btnDisabilitaMese->isChecked();
    // With the whole-year button on, the date fields accept any day of the ledger's year;
    // otherwise only the days of the selected month.
    const QDate from = wholeYear ? QDate(year, 1, 1) : dt::firstDayOfMonth(year, month);
    const QDate to = wholeYear ? QDate(year, 12, 31) : dt::lastDayOfMonth(year, month);
    m_ledger.selectMonth(month);

    // Widen first (a year outside 2000..2999 widens to cover itself), refresh, then narrow;
    // maximum before minimum each time.
    const QDate minimum = std::min(QDate(2000, 1, 1), QDate(year, 1, 1));
    // For example year 1998 gives minimum 1998-01-01 and maximum 2999-12-31, so AggiornaCampi can
    // set any date of 1998 before the range narrows again.
    const QDate maximum = std::max(QDate(2999, 12, 31), QDate(year, 12, 31));
    for (Side* l : { m_income.get(), m_expenses.get() }) {
        l->date->setMaximumDate(maximum);
        l->date->setMinimumDate(minimum);
    }
    // The fields are filled while the wide range holds, so setting a row's date is not clamped by
    // the range of the month shown before.
    AggiornaCampi(m_income->word);
    AggiornaCampi(m_expenses->word);
    for (Side* l : { m_income.get(), m_expenses.get() }) {
        l->date->setMaximumDate(to);
        l->date->setMinimumDate(from);
        l->grid->viewport()->update();
    }
}

void TFormDettagliCategoria::AggiornaCampi(const QString& sideName)
{
    Side& l = side(sideName);
    RecordTable& t = *l.table;
    // An empty side or a table with no current row shows the first day of the selected month
    // (January when the month is 0 or less), amount 0, no comment and no type.
    if (t.IsEmpty() || t.RecNo() < 0) {
        l.date->setDate(dt::firstDayOfMonth(m_ledger.Anno(), std::max(1, m_ledger.selectedMonth())));
        l.comment->setPlainText(QString());
        l.amount->setValue(0);
        l.type->setTypeName(QString());
        return;
    }
    l.date->setDate(dt::toDate(t.FieldByName(QStringLiteral("Data")).AsDateTime()));
    l.comment->setPlainText(t.FieldByName(QStringLiteral("Commento")).AsString());
    l.amount->setValue(t.FieldByName(QStringLiteral("Movimento")).AsFloat());
    l.type->setTypeName(t.FieldByName(QStringLiteral("Tipologia")).AsString());
}

void TFormDettagliCategoria::followGridRow(Side& l, int row)
{
    // The table moves only for a valid row different from its current one, so a click on the
    // current row changes nothing.
    if (row >= 0 && row != l.table->RecNo())
        l.model->setCurrentRow(row);
}

// ---- commands -------------------------------------------------------------------------------

void TFormDettagliCategoria::storeFromFields(Side& l, StoreMode mode)
{
    guarded([&] {
        bool ok = false;
        TMovimento m;
        m.Tipologia = l.type->typeName();
        m.Commento = l.comment->toPlainText();
        m.Movimento = l.amount->value(&ok);
        // An amount that does not parse is handed on as NaN; a false answer from storeMovement
        // shows the format message.
        if (!ok)
            m.Movimento = std::nan("");
        // A date the editor holds as invalid is stored as 0.
        m.Data = l.date->date().isValid() ? dt::fromDate(l.date->date()) : 0;
        if (!m_ledger.storeMovement(m, *l.table, mode))
            ShowError(QString::fromUtf8(kMovementFormatMessage));
        // The side is saved, the month recomputed and the fields reloaded whether or not
        // storeMovement accepted the movement.
        m_ledger.SalvaMovimenti(*l.table, l.suffix);
        m_ledger.AggiornaMese();
        showTotals();
        AggiornaCampi(l.word);
    });
}

void TFormDettagliCategoria::deleteCurrent(Side& l)
{
    guarded([&] {
        // The movement under the cursor is taken before the question, as the values to match once
        // the user has answered.
        const std::optional<TMovimento> chosen = m_ledger.currentMovement(*l.table);
        if (!chosen) {
            ShowInfo(QString::fromUtf8(kNothingToDeleteMessage));
            return;
        }
        if (AskConfirm(QStringLiteral("Eliminare il movimento selezionato?")) != IDYES)
            return;
        // While the question was open the side may have been reloaded and its current row moved:
        // the confirmed movement is found again by its values, or nothing is deleted.
        if (!m_ledger.findMovement(*l.table, *chosen)) {
            ShowInfo(QString::fromUtf8(kMovementGoneMessage));
            AggiornaCampi(l.word);
            return;
        }
        // deleteMovement works on the row the table stands on after findMovement.
        m_ledger.deleteMovement(*l.table);
        m_ledger.SalvaMovimenti(*l.table, l.suffix);
        AggiornaCampi(l.word);
        m_ledger.AggiornaMese();
        showTotals();
        AggiornaCampi(l.word);
    });
}

void TFormDettagliCategoria::importSide(Side& l)
{
    guarded([&] {
        const QString file = DialogProvider::instance().openFileName(this, ImportaFile);
        // An empty file name ends the import with nothing changed.
        if (file.isEmpty())
            return;
        const QString sideWord
            = l.suffix == QStringLiteral("IN") ? QStringLiteral("Entrate") : QStringLiteral("Uscite");
        if (AskConfirm(QStringLiteral("Importare i movimenti del file '") + file
                + QStringLiteral("' nella tabella delle ") + sideWord + QStringLiteral("?"))
            != IDYES)
            return;
        RecordTable& t = *l.table;
        MovementImportResult importResult;
        // The import replaces the side's rows behind the ledger: the kept month sums go, whatever
        // way the import ends.
        struct ForgetMonths {
            // ForgetMonths clears the ledger's kept month sums on every way out, a throw or an
            // early return included, on top of the clear before the run.
            LedgerComputation& ledger;
            ~ForgetMonths() { ledger.forgetMonths(); }
        } forget { m_ledger };
        m_ledger.forgetMonths();
        try {
            // A fresh MovementCsvImport with the default engine replaces the side's rows, since
            // append is false, and filters them by the ledger's year.
            importResult = MovementCsvImport().run(t, file, m_ledger.Anno(), false);
        } catch (const CsvEngineError& e) {
            // The engine may have emptied the side already: the stored movements come back from
            // the file and nothing is saved.
            const QString reason = QString::fromUtf8(e.what());
            m_ledger.reloadSides();
            TabMesiChange();
            ShowError(reason);
            return;
        } catch (...) {
            // Any other failure leaves the side out of a pending edit and is rethrown to guarded.
            cancelPendingEdit(t);
            throw;
        }
        try {
            if (!importResult.imported()) {
                // An import that yields no movement replaces nothing: the side comes back from its
                // file as it was, nothing is saved, and the user is told why.
                m_ledger.reloadSides();
                TabMesiChange();
                // Every row refused: the interface does not fit the file. Offer one worked out
                // from the file, and import with it when the user saves it.
                if (importResult.read <= 0 && importResult.refusedRows > 0) {
                    const auto saved = offerSuggestedInterface(this, file,
                        l.suffix == QStringLiteral("IN") ? MovementSide::Income : MovementSide::Expenses,
                        SottocartellaProgramma(QStringLiteral("Interfacce")));
                    if (saved) {
                        // The month sums are cleared again before the second run changes the
                        // table.
                        m_ledger.forgetMonths();
                        try {
                            importResult = MovementCsvImport().withInterface(*saved).run(
                                t, file, m_ledger.Anno(), false);
                        } catch (const CsvEngineError& e) {
                            m_ledger.reloadSides();
                            TabMesiChange();
                            ShowError(QString::fromUtf8(e.what()));
                            return;
                        }
                    }
                }
            }
            // Checked again because the run with the saved interface can also end without a
            // movement of the year.
            if (!importResult.imported()) {
                m_ledger.reloadSides();
                TabMesiChange();
                ShowWarning(noMovementText(file, importResult, m_ledger.Anno()));
                return;
            }
            // The side file is copied first so the import can be undone from the main window.
            ImportUndoTarget target;
            target.sourceFile = file;
            target.category = m_ledger.NomeCategoria();
            target.yearText = QString::number(m_ledger.Anno());
            target.side = sideWord;
            // rows is the count kept after the year filter, not the count read.
            target.rows = importResult.kept;
            std::optional<ImportUndo::Snapshot> undo;
            try {
                // The snapshot covers only this side's file.
                undo.emplace(ImportUndo().begin(target, { m_ledger.sideFilePath(l.suffix) }));
            } catch (...) {
                // Without the copies nothing is saved: the side comes back from its file.
                m_ledger.reloadSides();
                TabMesiChange();
                throw;
            }
            // The summary comes before the save; finish is called only after SalvaMovimenti
            // returns, so a failed save leaves the snapshot unfinished.
            ShowInfo(QStringLiteral("Importazione conclusa. Importati ") + QString::number(importResult.kept)
                + QStringLiteral(" movimenti.") + importDetailText(importResult.details)
                + importSkippedText(importResult.skipped));
            m_ledger.SalvaMovimenti(t, l.suffix);
            undo->finish();
            // Redraws the month over the saved rows and updates the totals.
            TabMesiChange();
        } catch (...) {
            cancelPendingEdit(t);
            throw;
        }
    });
}

// Each edit button and each import button passes its own side to a shared routine.
void TFormDettagliCategoria::BtnAggiungiEntrataClick()
{
    storeFromFields(*m_income, StoreMode::Add);
}
void TFormDettagliCategoria::BtnAggiornaEntrataClick()
{
    storeFromFields(*m_income, StoreMode::Update);
}
void TFormDettagliCategoria::BtnEliminaEntrataClick()
{
    deleteCurrent(*m_income);
}
void TFormDettagliCategoria::BtnAggiungiUscitaClick()
{
    storeFromFields(*m_expenses, StoreMode::Add);
}
void TFormDettagliCategoria::BtnAggiornaUscitaClick()
{
    storeFromFields(*m_expenses, StoreMode::Update);
}
void TFormDettagliCategoria::BtnEliminaUscitaClick()
{
    deleteCurrent(*m_expenses);
}
void TFormDettagliCategoria::BtnImportaEntrateClick()
{
    importSide(*m_income);
}
void TFormDettagliCategoria::BtnImportaUsciteClick()
{
    importSide(*m_expenses);
}

void TFormDettagliCategoria::BtnDisabilitaMeseClick()
{
    guarded([this] {
        // The user is told there are no types, but both toggles are still applied.
        if (m_ledger.dc().Tipologie.TotalRowCount() == 0)
            ShowInfo(QString::fromUtf8(kNoTypesMessage));
        // The type boxes follow the Mostra Tipologie button, and TabMesiChange applies the
        // whole-year range of the other button.
        const bool showTypes = m_btnMostraTipologie->isChecked();
        m_income->painter->setShowTypes(showTypes);
        m_expenses->painter->setShowTypes(showTypes);
        TabMesiChange();
    });
}

void TFormDettagliCategoria::BtnStampaClick()
{
    // The menu opens under the bottom-left corner of the button.
    m_menuStampa->popup(m_btnStampa->mapToGlobal(m_btnStampa->rect().bottomLeft()));
}

void TFormDettagliCategoria::BtnEsportaClick()
{
    m_menuEsporta->popup(m_btnEsporta->mapToGlobal(m_btnEsporta->rect().bottomLeft()));
}

// ---- sizes ----------------------------------------------------------------------------------

void TFormDettagliCategoria::FormResize()
{
    // Returns when called before buildWindow has created the month area.
    if (!m_monthArea)
        return;
    const int areaWidth = m_monthArea->width();
    // LedgerSizes works out the income panel's fixed width from the area's width; the expense
    // panel is laid out in the space that is left.
    const int incomePanelWidth = LedgerSizes::incomeWidth(areaWidth);
    QWidget* pe = m_income->grid->parentWidget();
    pe->setFixedWidth(std::max(0, incomePanelWidth));
    resizeColumns(*m_income);
    resizeColumns(*m_expenses);
}

void TFormDettagliCategoria::PnlDettaglioEntrateResize()
{
    layoutEditArea(*m_income);
}
void TFormDettagliCategoria::PnlDettaglioUsciteResize()
{
    layoutEditArea(*m_expenses);
}

void TFormDettagliCategoria::layoutEditArea(Side& l)
{
    const int w = l.editArea->width();
    // The fields start at x 46, right of the 42-pixel labels at x 3, and leave 3 pixels on the
    // right, hence w - 49.
    const int fieldWidth = std::max(0, w - 49);
    const int rowHeight = 22;
    int y = 2;
    for (int i = 0; i < 3; ++i) {
        l.labels[i]->setGeometry(3, y, 42, rowHeight);
        y += rowHeight + 2;
    }
    l.date->setGeometry(46, 2, fieldWidth, rowHeight);
    l.amount->setGeometry(46, 26, fieldWidth, rowHeight);
    l.type->setGeometry(46, 50, fieldWidth, rowHeight);
    l.labels[3]->setGeometry(3, 74, 80, 16);
    l.comment->setGeometry(3, 90, std::max(0, w - 6), 54);
    // The three buttons share the width less 6 pixels of margin and two 4-pixel gaps, 60 pixels at
    // least: at w 300, bw is (300 - 14) / 3 = 95.
    const int bw = std::max(60, (w - 6 - 8) / 3);
    l.addButton->setGeometry(3, 148, bw, 26);
    l.updateButton->setGeometry(3 + bw + 4, 148, bw, 26);
    l.deleteButton->setGeometry(3 + 2 * (bw + 4), 148, bw, 26);
}

void TFormDettagliCategoria::resizeColumns(Side& l)
{
    // Reached from model resets and resize events, which can come before the model is set.
    if (!l.model)
        return;
    QHeaderView* h = l.grid->horizontalHeader();
    const int columnCount = l.model->columnCount();
    const int dateColumn = l.model->columnOfField(QStringLiteral("Data"));
    const int commentColumn = l.model->columnOfField(QStringLiteral("Commento"));
    const int amountColumn = l.model->columnOfField(QStringLiteral("Movimento"));
    const int balanceColumn = l.model->columnOfField(QStringLiteral("Saldo"));
    // Only the four ledger columns stay visible; a field the table lacks gives -1 and is skipped
    // below.
    for (int c = 0; c < columnCount; ++c)
        l.grid->setColumnHidden(
            c, c != dateColumn && c != commentColumn && c != amountColumn && c != balanceColumn);
    // The grid shows Data, Commento, Movimento (as "Importo") and Saldo in this order.
    const int order[] = { dateColumn, commentColumn, amountColumn, balanceColumn };
    int pos = 0;
    for (int c : order) {
        if (c < 0)
            continue;
        l.grid->setColumnHidden(c, false);
        const int visual = h->visualIndex(c);
        // Each column found takes the next visual slot, so a missing column leaves no gap.
        if (visual != pos)
            h->moveSection(visual, pos);
        ++pos;
    }
    // The delegate gets the comment and balance column numbers, -1 for a column that is absent.
    l.painter->setColumns({ commentColumn, balanceColumn });
    const int dateWidth = dateColumnWidth(l.grid);
    const int amountWidth = amountColumnWidth(l.grid);
    if (dateColumn >= 0)
        l.grid->setColumnWidth(dateColumn, dateWidth);
    if (amountColumn >= 0)
        l.grid->setColumnWidth(amountColumn, amountWidth);
    if (balanceColumn >= 0)
        l.grid->setColumnWidth(balanceColumn, amountWidth);
    if (commentColumn >= 0) {
        // The comment column gets what LedgerSizes leaves after the date column, the two amount
        // columns and the scroll bar, 40 pixels at least.
        const int scrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, l.grid);
        l.grid->setColumnWidth(commentColumn,
            std::max(
                40, LedgerSizes::commentWidth(l.grid->width(), dateWidth + 2 * amountWidth, scrollBarWidth)));
    }
}

}
