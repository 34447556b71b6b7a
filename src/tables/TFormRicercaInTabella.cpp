/*
 * A tool window that searches the rows of a table shown in a QTableView and moves the table's
 * current row to the next match. ShowSearch keeps a single window in g_search, reparents it to the
 * window of the grid being searched and calls setGrid, which loads the grid's visible columns into
 * the field lists and into the combo boxes of the four multiple-search panels. The standard page
 * collects global keywords plus an optional restriction to some fields. The multiple page collects
 * up to four per-field conditions, each typed through a key editor chosen by the field's data
 * type. criteria() turns whichever tab is current into a SearchCriteria, which
 * BtnCercaProssimoClick passes to findNextRow from the current row, reporting the outcome in the
 * red info label.
 */
#include "tables/TFormRicercaInTabella.h"

#include "base/DateTime.h"
#include "config/Startup.h"
#include "config/TConfigurazione.h"
#include "storage/RecordTableModel.h"
#include "support/Guard.h"
#include "tables/CalcEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <initializer_list>
#include <limits>

namespace contivo {

namespace {

// Messages for the info label, chosen by BtnCercaProssimoClick: kNoKeys or kNoConditions when the
// criteria are unusable (standard or multiple tab), kNothingFound when no row matches, kWrapped
// when the match carries the wrapped flag.
const char kNoKeys[] = "Specificare le chiavi di ricerca.";
const char kNoConditions[] = "Abilitare almeno una condizione, scegliendo il campo e la chiave di ricerca.";
const char kNothingFound[] = "Nessuna riga soddisfa i criteri di ricerca.";
const char kWrapped[] = "Raggiunta la fine della tabella: la ricerca è ripartita dalla prima riga.";

// The program's single search window. The QPointer turns null once the dialog is deleted, so
// ShowSearch builds a fresh one on its next call.
QPointer<TFormRicercaInTabella> g_search;

}

// Pairs each visible column's header title with the model's field index, in on-screen order. For
// example, if the user dragged logical column 2 to the left edge, its title comes first. The
// result is empty when the grid's model is not a RecordTableModel.
std::vector<ColumnField> ColumnFieldList(const QTableView& grid)
{
    std::vector<ColumnField> result;
    auto* model = qobject_cast<RecordTableModel*>(grid.model());
    if (!model)
        return result;
    const QHeaderView* header = grid.horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        // Walking visual positions and mapping them to logical columns keeps the user's column
        // order. Hidden columns are skipped, so only fields the user can see are offered for
        // searching.
        const int column = header->logicalIndex(visual);
        if (grid.isColumnHidden(column))
            continue;
        result.push_back({ model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
            model->fieldOfColumn(column) });
    }
    return result;
}

// As a Qt::Tool with WindowStaysOnTopHint, the window stays above the table window while the user
// keeps working in the grid.
TFormRicercaInTabella::TFormRicercaInTabella(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("FormRicercaInTabella"));
    setWindowTitle(QStringLiteral("Ricerca"));
    buildWindow();
    // The size is fixed after the pages are built. Saved placement is bound only when the settings
    // are already available.
    setFixedSize(455, 395);
    if (SettingsReady())
        BindFormPlacement(GetSettings(), *this);
}

TFormRicercaInTabella* TFormRicercaInTabella::instance()
{
    return g_search.data();
}

// Creates the window on first use, moves it under the grid's top-level window, points it at that
// grid and brings it to the front. A null grid leaves the window with no owner and no table to
// search.
TFormRicercaInTabella* TFormRicercaInTabella::ShowSearch(QTableView* grid)
{
    if (!g_search) {
        // One window for the program, lent to the table window it searches (see below).
        g_search = new TFormRicercaInTabella(nullptr);
        // With delete-on-close off, Conferma only hides the window, so the keys and options
        // survive until the next ShowSearch. Deletion is deferred to application shutdown instead.
        g_search->setAttribute(Qt::WA_DeleteOnClose, false);
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, g_search.data(), &QObject::deleteLater);
    }
    // Owned for now by the table window: a modal table window blocks every window but its own.
    QWidget* owner = grid ? grid->window() : nullptr;
    // The window is reparented only when the owner changes. Passing its own window flags keeps the
    // tool and stay-on-top behaviour across the move.
    if (g_search->parentWidget() != owner) {
        const bool wasVisible = g_search->isVisible();
        g_search->setParent(owner, g_search->windowFlags());
        if (wasVisible)
            g_search->hide();
    }
    // setGrid runs before show, so the lists and panels already describe the new grid when the
    // window appears.
    g_search->setGrid(grid);
    g_search->show();
    g_search->raise();
    g_search->activateWindow();
    return g_search.data();
}

void TFormRicercaInTabella::buildWindow()
{
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 4);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("Tabs"));
    m_tabs->addTab(buildStandardPage(), QStringLiteral("Ricerca standard"));
    m_tabs->addTab(buildMultiplePage(), QStringLiteral("Ricerca multipla"));
    main->addWidget(m_tabs, 1);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("PnlPulsanti"));
    auto* h = new QHBoxLayout(bottom);
    h->setContentsMargins(0, 0, 0, 0);
    auto* info = new QFrame(bottom);
    info->setObjectName(QStringLiteral("PnlInfo"));
    info->setFrameShape(QFrame::StyledPanel);
    auto* ih = new QHBoxLayout(info);
    ih->setContentsMargins(3, 1, 1, 1);
    m_labelInfo = new QLabel(info);
    m_labelInfo->setObjectName(QStringLiteral("LabelInfo"));
    m_labelInfo->setWordWrap(true);
    QFont bold = m_labelInfo->font();
    bold.setBold(true);
    m_labelInfo->setFont(bold);
    QPalette red = m_labelInfo->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    m_labelInfo->setPalette(red);
    ih->addWidget(m_labelInfo, 1);
    auto* expand = new QLabel(QStringLiteral("..."), info);
    expand->setObjectName(QStringLiteral("BtnEspandiHelper"));
    expand->setFrameShape(QFrame::Panel);
    ih->addWidget(expand, 0, Qt::AlignBottom);
    info->setMinimumHeight(38);
    h->addWidget(info, 1);
    auto* prossimo = new QPushButton(QStringLiteral("Prossimo"), bottom);
    prossimo->setObjectName(QStringLiteral("BtnCercaProssimo"));
    prossimo->setToolTip(QStringLiteral("Cerca il prossimo record che soddisfa i criteri di ricerca."));
    // As the default button, Prossimo runs the next search when Enter is pressed in any key
    // editor.
    prossimo->setDefault(true);
    connect(prossimo, &QPushButton::clicked, this,
        guardedSlot(this, &TFormRicercaInTabella::BtnCercaProssimoClick));
    auto* conferma = new QPushButton(QStringLiteral("Conferma"), bottom);
    conferma->setObjectName(QStringLiteral("BtnConferma"));
    conferma->setToolTip(QStringLiteral("Chiude la finestra di ricerca."));
    // Not auto-default, so giving Conferma the focus does not make Enter close the window.
    conferma->setAutoDefault(false);
    connect(
        conferma, &QPushButton::clicked, this, guardedSlot(this, &TFormRicercaInTabella::BtnConfermaClick));
    for (QPushButton* b : { prossimo, conferma }) {
        b->setMinimumSize(84, 28);
        h->addWidget(b, 0, Qt::AlignBottom);
    }
    main->addWidget(bottom);
}

QWidget* TFormRicercaInTabella::buildStandardPage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabRicercaStandard"));
    auto* v = new QVBoxLayout(page);

    auto* global = new QGroupBox(QStringLiteral("Condizioni ricerca globale"), page);
    auto* g = new QGridLayout(global);
    g->addWidget(new QLabel(QStringLiteral("Chiavi ricerca"), global), 0, 0);
    m_editChiaviRicerca = new QLineEdit(global);
    m_editChiaviRicerca->setObjectName(QStringLiteral("EditChiaviRicerca"));
    g->addWidget(m_editChiaviRicerca, 0, 1, 1, 2);
    m_checkAlmenoUnaParola = new QCheckBox(QStringLiteral("Almeno una parola"), global);
    m_checkAlmenoUnaParola->setObjectName(QStringLiteral("CheckAlmenoUnaParola"));
    m_checkTutteLeParole = new QCheckBox(QStringLiteral("Tutte le parole"), global);
    m_checkTutteLeParole->setObjectName(QStringLiteral("CheckTutteLeParole"));
    // "Tutte le parole" starts checked. The two click handlers keep the pair mutually exclusive,
    // and because they connect to clicked, their programmatic setChecked calls never trigger each
    // other.
    m_checkTutteLeParole->setChecked(true);
    m_checkCaseSensitive = new QCheckBox(QStringLiteral("Differenzia maiuscole/minuscole"), global);
    m_checkCaseSensitive->setObjectName(QStringLiteral("CheckCaseSensitive"));
    g->addWidget(m_checkAlmenoUnaParola, 1, 0);
    g->addWidget(m_checkTutteLeParole, 1, 1);
    g->addWidget(m_checkCaseSensitive, 2, 0, 1, 3);
    connect(
        m_checkAlmenoUnaParola, &QCheckBox::clicked, this, &TFormRicercaInTabella::CheckAlmenoUnaParolaClick);
    connect(m_checkTutteLeParole, &QCheckBox::clicked, this, &TFormRicercaInTabella::CheckTutteLeParoleClick);
    v->addWidget(global);

    auto* fields = new QGroupBox(QStringLiteral("Campi ricerca"), page);
    auto* f = new QGridLayout(fields);
    f->addWidget(new QLabel(QStringLiteral("Campi disponibili"), fields), 0, 0);
    f->addWidget(new QLabel(QStringLiteral("Limita ricerca a questi campi"), fields), 0, 2);
    // m_listaCampi lists every visible column and m_listaCampiRicerca holds the chosen
    // restriction. Items in both carry the field index under Qt::UserRole, which is what
    // criteria() reads.
    m_listaCampi = new QListWidget(fields);
    m_listaCampi->setObjectName(QStringLiteral("ListaCampi"));
    m_listaCampiRicerca = new QListWidget(fields);
    m_listaCampiRicerca->setObjectName(QStringLiteral("ListaCampiRicerca"));
    f->addWidget(m_listaCampi, 1, 0);
    f->addWidget(m_listaCampiRicerca, 1, 2);
    auto* middle = new QVBoxLayout();
    auto* add = new QPushButton(QStringLiteral(">"), fields);
    add->setObjectName(QStringLiteral("BtnAggiungiCampo"));
    add->setToolTip(
        QStringLiteral("Aggiunge il campo selezionat alla lista dei campi su cui effettuare la ricerca."));
    auto* remove = new QPushButton(QStringLiteral("<"), fields);
    remove->setObjectName(QStringLiteral("BtnTogliCampo"));
    remove->setToolTip(
        QStringLiteral("Toglie il campo selezionato dalla lista dei campi su cui effettuare la ricerca."));
    for (QPushButton* b : { add, remove }) {
        b->setFixedSize(32, 26);
        b->setAutoDefault(false);
    }
    middle->addStretch(1);
    middle->addWidget(add);
    middle->addWidget(remove);
    middle->addStretch(1);
    f->addLayout(middle, 1, 1);
    connect(add, &QPushButton::clicked, this, &TFormRicercaInTabella::BtnAggiungiCampoClick);
    connect(remove, &QPushButton::clicked, this, &TFormRicercaInTabella::BtnTogliCampoClick);
    // Double-clicking an item is a shortcut for the ">" and "<" buttons.
    connect(
        m_listaCampi, &QListWidget::itemDoubleClicked, this, &TFormRicercaInTabella::BtnAggiungiCampoClick);
    connect(m_listaCampiRicerca, &QListWidget::itemDoubleClicked, this,
        &TFormRicercaInTabella::BtnTogliCampoClick);
    v->addWidget(fields, 1);
    return page;
}

QWidget* TFormRicercaInTabella::buildMultiplePage()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("TabRicercaMultipla"));
    // Four panels of three rows share the fixed window: a slightly smaller type keeps them whole.
    QFont compact = page->font();
    // The font shrinks by 10% only when it is above 8 points. For example, 10 pt becomes 9 pt,
    // while 8 pt stays as it is.
    if (compact.pointSizeF() > 8)
        compact.setPointSizeF(compact.pointSizeF() * 0.9);
    page->setFont(compact);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(3, 3, 3, 3);
    auto* group = new QGroupBox(QStringLiteral("Condizioni ricerca globale"), page);
    auto* gv = new QVBoxLayout(group);
    gv->setContentsMargins(3, 2, 3, 2);
    gv->setSpacing(2);
    // Builds four identical panels whose object names end in 1 to 4. Each panel's lambdas capture
    // its index i, so the shared handlers know which m_panels entry to act on.
    for (int i = 0; i < 4; ++i) {
        const QString n = QString::number(i + 1);
        Panel& p = m_panels[static_cast<size_t>(i)];
        p.panel = new QFrame(group);
        static_cast<QFrame*>(p.panel)->setFrameShape(QFrame::StyledPanel);
        p.panel->setObjectName(QStringLiteral("PannelloRicerca") + n);
        auto* g = new QGridLayout(p.panel);
        g->setContentsMargins(4, 1, 4, 1);
        g->setVerticalSpacing(0);
        g->addWidget(new QLabel(QStringLiteral("Campo ricerca"), p.panel), 0, 0);
        p.campo = new QComboBox(p.panel);
        p.campo->setObjectName(QStringLiteral("EditCampo") + n);
        p.campo->setMinimumWidth(110);
        g->addWidget(p.campo, 0, 1);
        g->addWidget(new QLabel(QStringLiteral("Chiavi ricerca"), p.panel), 0, 2);
        auto* keys = new QWidget(p.panel);
        auto* kh = new QHBoxLayout(keys);
        kh->setContentsMargins(0, 0, 0, 0);
        p.chiaveStr = new QLineEdit(keys);
        p.chiaveStr->setObjectName(QStringLiteral("EditChiaveStr") + n);
        p.chiaveBool = new QComboBox(keys);
        p.chiaveBool->setObjectName(QStringLiteral("EditChiaveBool") + n);
        // Index 0 is "True": conditionOf maps index 0 to true and index 1 to false.
        p.chiaveBool->addItems({ QStringLiteral("True"), QStringLiteral("False") });
        p.chiaveFloat = new CalcEdit(keys);
        p.chiaveFloat->setObjectName(QStringLiteral("EditChiaveFloat") + n);
        p.chiaveFloat->setDecimals(2);
        p.chiaveInt = new QSpinBox(keys);
        p.chiaveInt->setObjectName(QStringLiteral("EditChiaveInt") + n);
        // The full int range lets any integer key be typed; QSpinBox's default range would clamp
        // it to 0–99.
        p.chiaveInt->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        p.chiaveDate = new QDateEdit(keys);
        p.chiaveDate->setObjectName(QStringLiteral("EditChiaveDate") + n);
        p.chiaveDate->setCalendarPopup(true);
        p.chiaveDate->setDate(QDate::currentDate());
        // All five key editors share one row and start hidden. EditCampoChange shows only the one
        // that matches the chosen field's type.
        for (QWidget* k : std::initializer_list<QWidget*> {
                 p.chiaveStr, p.chiaveBool, p.chiaveFloat, p.chiaveInt, p.chiaveDate }) {
            kh->addWidget(k);
            k->hide();
        }
        keys->setMinimumHeight(24);
        g->addWidget(keys, 0, 3);
        g->setColumnStretch(3, 1);
        p.oneWord = new QCheckBox(QStringLiteral("Almeno una parola"), p.panel);
        p.oneWord->setObjectName(QStringLiteral("CheckOneWord") + n);
        p.allWords = new QCheckBox(QStringLiteral("Tutte le parole"), p.panel);
        p.allWords->setObjectName(QStringLiteral("CheckAllWords") + n);
        p.allWords->setChecked(true);
        p.caseSensitive = new QCheckBox(QStringLiteral("Differenzia maiuscole/minuscole"), p.panel);
        p.caseSensitive->setObjectName(QStringLiteral("CheckCaseSensitive") + n);
        // Two rows of options under the field and key: the word rules, then the case option with
        // the panel's toggle at its right.
        auto* words = new QHBoxLayout();
        words->addWidget(p.oneWord);
        words->addWidget(p.allWords);
        words->addStretch(1);
        g->addLayout(words, 1, 0, 1, 4);
        g->addWidget(p.caseSensitive, 2, 0, 1, 3);
        // Only panel 1 starts enabled. The checked state of this checkable button is the panel's
        // enable flag, which conditionOf reads.
        p.abilita
            = new QPushButton(i == 0 ? QStringLiteral("Abilitata") : QStringLiteral("Disabilitata"), p.panel);
        p.abilita->setObjectName(QStringLiteral("BtnAbilitaRicerca") + n);
        p.abilita->setCheckable(true);
        p.abilita->setChecked(i == 0);
        p.abilita->setAutoDefault(false);
        g->addWidget(p.abilita, 2, 3, Qt::AlignRight);
        connect(p.abilita, &QPushButton::clicked, this, [this, i] { BtnAbilitaRicercaClick(i); });
        connect(p.campo, &QComboBox::currentIndexChanged, this, [this, i] { EditCampoChange(i); });
        connect(p.oneWord, &QCheckBox::clicked, this, [this, i] { CheckOneWordClick(i); });
        connect(p.allWords, &QCheckBox::clicked, this, [this, i] { CheckAllWordsClick(i); });
        gv->addWidget(p.panel);
        // Applies the initial checked state, so panels 2 to 4 start with all their controls
        // disabled.
        BtnAbilitaRicercaClick(i);
    }
    v->addWidget(group);
    return page;
}

// The table is taken from the grid's model. When there is no grid or the model is not a
// RecordTableModel, m_table is null and searches do nothing. Both field lists are rebuilt, so any
// previous restriction is dropped.
void TFormRicercaInTabella::setGrid(QTableView* grid)
{
    m_grid = grid;
    auto* model = grid ? qobject_cast<RecordTableModel*>(grid->model()) : nullptr;
    m_table = model ? model->table() : nullptr;
    m_fields = grid ? ColumnFieldList(*grid) : std::vector<ColumnField> {};
    m_listaCampiRicerca->clear();
    m_listaCampi->clear();
    for (const ColumnField& f : m_fields) {
        auto* item = new QListWidgetItem(f.title, m_listaCampi);
        item->setData(Qt::UserRole, f.field);
    }
    for (Panel& p : m_panels) {
        // The blocker stops the clear and refill from calling EditCampoChange for every change.
        // Index -1 leaves no field selected, and the loop below then hides every key editor once.
        const QSignalBlocker block(p.campo);
        p.campo->clear();
        for (const ColumnField& f : m_fields)
            p.campo->addItem(f.title, f.field);
        p.campo->setCurrentIndex(-1);
    }
    for (int i = 0; i < 4; ++i)
        EditCampoChange(i);
    // Clears any message left over from the previous grid.
    m_labelInfo->clear();
}

void TFormRicercaInTabella::CheckAlmenoUnaParolaClick()
{
    // The other box always takes the opposite state, so exactly one of the pair stays checked.
    m_checkTutteLeParole->setChecked(!m_checkAlmenoUnaParola->isChecked());
}

void TFormRicercaInTabella::CheckTutteLeParoleClick()
{
    m_checkAlmenoUnaParola->setChecked(!m_checkTutteLeParole->isChecked());
}

void TFormRicercaInTabella::CheckOneWordClick(int n)
{
    Panel& p = m_panels[static_cast<size_t>(n)];
    // Same exclusive-pair rule as the global checkboxes, applied to panel n.
    p.allWords->setChecked(!p.oneWord->isChecked());
}

void TFormRicercaInTabella::CheckAllWordsClick(int n)
{
    Panel& p = m_panels[static_cast<size_t>(n)];
    p.oneWord->setChecked(!p.allWords->isChecked());
}

// Copies the selected available field into the restriction list. It does nothing when no item is
// current or when an item with the same field index (UserRole) is already there.
void TFormRicercaInTabella::BtnAggiungiCampoClick()
{
    QListWidgetItem* item = m_listaCampi->currentItem();
    if (!item)
        return;
    for (int i = 0; i < m_listaCampiRicerca->count(); ++i)
        if (m_listaCampiRicerca->item(i)->data(Qt::UserRole) == item->data(Qt::UserRole))
            return;
    auto* copy = new QListWidgetItem(item->text(), m_listaCampiRicerca);
    copy->setData(Qt::UserRole, item->data(Qt::UserRole));
}

void TFormRicercaInTabella::BtnTogliCampoClick()
{
    // Deleting a QListWidgetItem removes it from its list. When nothing is current the pointer is
    // null and the delete is a no-op.
    delete m_listaCampiRicerca->currentItem();
}

// Relabels the toggle and enables or disables every descendant of the panel except the toggle
// itself, so a disabled panel can still be switched back on. findChildren is recursive, so this
// also reaches the key editors inside their row widget.
void TFormRicercaInTabella::BtnAbilitaRicercaClick(int n)
{
    Panel& p = m_panels[static_cast<size_t>(n)];
    const bool on = p.abilita->isChecked();
    p.abilita->setText(on ? QStringLiteral("Abilitata") : QStringLiteral("Disabilitata"));
    for (QWidget* w : p.panel->findChildren<QWidget*>())
        if (w != p.abilita)
            w->setEnabled(on);
}

void TFormRicercaInTabella::EditCampoChange(int n)
{
    Panel& p = m_panels[static_cast<size_t>(n)];
    for (QWidget* k : std::initializer_list<QWidget*> {
             p.chiaveStr, p.chiaveBool, p.chiaveFloat, p.chiaveInt, p.chiaveDate })
        k->hide();
    // With no selection the field is -1, which makes the function return below with every key
    // editor hidden.
    const int field = p.campo->currentIndex() < 0 ? -1 : p.campo->currentData().toInt();
    // With no table or an out-of-range field, every key editor stays hidden and the word options
    // keep their current visibility.
    if (!m_table || field < 0 || field >= m_table->FieldCount())
        return;
    const ConditionKind kind = conditionKindOf(m_table->Fields(field).DataType());
    const bool text = kind == ConditionKind::Text;
    // The word-matching and case options mean something only for text fields, so they are hidden
    // for the other kinds.
    p.oneWord->setVisible(text);
    p.allWords->setVisible(text);
    p.caseSensitive->setVisible(text);
    switch (kind) {
    case ConditionKind::Text:
        p.chiaveStr->show();
        break;
    case ConditionKind::Boolean:
        p.chiaveBool->show();
        break;
    case ConditionKind::Number:
        p.chiaveFloat->show();
        break;
    case ConditionKind::Integer:
        p.chiaveInt->show();
        break;
    case ConditionKind::Date:
        p.chiaveDate->show();
        break;
    }
}

// Fills c from panel p and returns whether it forms a usable condition. It returns false for a
// disabled panel, no selected field, no table, an out-of-range field, or a key that is empty or
// invalid for the field's kind.
bool TFormRicercaInTabella::conditionOf(const Panel& p, FieldCondition& c) const
{
    if (!p.abilita->isChecked() || p.campo->currentIndex() < 0 || !m_table)
        return false;
    c.field = p.campo->currentData().toInt();
    if (c.field < 0 || c.field >= m_table->FieldCount())
        return false;
    c.kind = conditionKindOf(m_table->Fields(c.field).DataType());
    switch (c.kind) {
    case ConditionKind::Text:
        c.words = { searchWords(p.chiaveStr->text()), p.allWords->isChecked(), p.caseSensitive->isChecked() };
        // A text condition counts only when searchWords yields at least one word from the key
        // text.
        return !c.words.words.isEmpty();
    case ConditionKind::Number: {
        bool ok = false;
        c.number = p.chiaveFloat->value(&ok);
        // The calculator edit must both parse and be non-blank. A blank edit is rejected even if
        // value() reports success.
        return ok && !p.chiaveFloat->text().trimmed().isEmpty();
    }
    case ConditionKind::Integer:
        c.integer = p.chiaveInt->value();
        // A spin box always holds a value, so an integer condition is always usable.
        return true;
    case ConditionKind::Date:
        c.date = dt::fromDate(p.chiaveDate->date());
        return p.chiaveDate->date().isValid();
    case ConditionKind::Boolean:
        c.boolean = p.chiaveBool->currentIndex() == 0;
        return p.chiaveBool->currentIndex() >= 0;
    }
    return false;
}

// Tab index 1 is the multiple page. There, only panels that yield a usable condition are
// collected, in panel order. On the standard page the matching mode comes from "Tutte le parole"
// alone, since its exclusive partner is simply its opposite.
SearchCriteria TFormRicercaInTabella::criteria() const
{
    SearchCriteria c;
    c.multiple = m_tabs->currentIndex() == 1;
    if (c.multiple) {
        for (const Panel& p : m_panels) {
            FieldCondition condition;
            if (conditionOf(p, condition))
                c.conditions.push_back(condition);
        }
        return c;
    }
    c.words = { searchWords(m_editChiaviRicerca->text()), m_checkTutteLeParole->isChecked(),
        m_checkCaseSensitive->isChecked() };
    // A non-empty restriction list limits the search to those fields. Otherwise every visible
    // column is searched, in m_fields order.
    if (m_listaCampiRicerca->count() > 0) {
        for (int i = 0; i < m_listaCampiRicerca->count(); ++i)
            c.fields.push_back(m_listaCampiRicerca->item(i)->data(Qt::UserRole).toInt());
    } else {
        for (const ColumnField& f : m_fields)
            c.fields.push_back(f.field);
    }
    return c;
}

void TFormRicercaInTabella::showInfo(const QString& text)
{
    m_labelInfo->setText(text);
}

void TFormRicercaInTabella::BtnCercaProssimoClick()
{
    // Without a table, nothing happens and no message is shown.
    if (!m_table)
        return;
    const SearchCriteria c = criteria();
    if (!c.usable()) {
        showInfo(QString::fromUtf8(c.multiple ? kNoConditions : kNoKeys));
        return;
    }
    // The search starts from the table's current row, RecNo. A negative row in the result means no
    // row matched.
    const SearchResult found = findNextRow(*m_table, m_table->RecNo(), c);
    if (found.row < 0) {
        showInfo(QString::fromUtf8(kNothingFound));
        return;
    }
    // Moving the table to the found row selects the match in the grid. The label is then cleared,
    // or shows the wrap notice.
    m_table->MoveTo(found.row);
    showInfo(found.wrapped ? QString::fromUtf8(kWrapped) : QString());
}

void TFormRicercaInTabella::BtnConfermaClick()
{
    // Since delete-on-close is off, closing only hides the window and keeps its state for the next
    // ShowSearch.
    close();
}

}
