/*
 * Builds and runs the main categories window: a tool bar, a year strip, a category list with
 * view-style and context menus, a notes panel, a status bar and a tray icon, with most handlers
 * run inside guarded. The current year in m_year drives both the category list, read from the
 * user's Tabelle/<year> folder, and the notes file; ImpostaAnno switches back to the general notes
 * and reloads both. Menu commands start disabled and are enabled only when other code registers a
 * handler through setCommand, which keeps handlers in m_commands keyed by action name. A folder
 * monitor on the Exchange folder starts imports of dropped files, with m_importing and
 * m_importAgain keeping rounds from overlapping; each outcome can refresh the list, show a balloon
 * and reload an open ledger window. The constructor builds the widgets before the menus and calls
 * FormCreate last, which fills the months table, sets today's year, translates the window and
 * applies the button pictures.
 */
#include "app/TFormContivoMain.h"

#include "app/CategoryIcons.h"
#include "app/CategoryListView.h"
#include "app/FolderMonitor.h"
#include "app/LedgerLink.h"
#include "app/NotesFile.h"
#include "app/TFormNuovaCategoria.h"
#include "app/WatchedFolderImport.h"

#include "base/AppInfo.h"
#include "config/Startup.h"
#include "lang/Language.h"
#include "platform/Folders.h"
#include "storage/TDC.h"
#include "support/Appearance.h"
#include "support/Guard.h"
#include "support/Help.h"
#include "support/MessageBoxes.h"
#include "support/Seams.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace contivo {

namespace {

// Bounds of the Anno menu, both included: 25 items from 2002 to 2026. The arrow buttons step
// m_year with no bound check, so they can go past either end.
constexpr int kFirstMenuYear = 2002;
constexpr int kLastMenuYear = 2026;
// Starting width of the notes panel, used both for its resize and as the splitter's second size.
constexpr int kNotesPanelWidth = 240;
// Lengths at which showBalloon cuts the title and the text of a notification.
constexpr int kBalloonTitleLength = 63;
constexpr int kBalloonTextLength = 255;
// Colour of the panel header bars and of the year label's text; the settings command reads the
// label's colour back as the theme it passes on.
const QColor kThemeColor(0x1f, 0x6f, 0x78);

// Captions of the notes switch button; the one on show tells whether the general or the
// per-category notes are loaded.
const QString kGeneralNotes = QStringLiteral("(Generale)");
const QString kCategoryNotes = QStringLiteral("(Categoria)");

// A message of the language in use, the Italian text when the language has none.
QString msg(const char* key, const QString& italian)
{
    return GetLanguageText(QLatin1String(key), italian);
}

QString withoutAccelerator(QString text)
{
    // Removes '&' mnemonic markers, so "&Lista" becomes "Lista"; AnnoClick uses it so a year text
    // holding an '&' still converts to a number.
    return text.remove(QLatin1Char('&'));
}

// Swallows tooltips for the whole application when the user turned hints off.
class HintBlocker : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true for ToolTip events consumes them and lets every other event through; the
    // watched object is ignored because the filter is installed on the whole application.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::ToolTip; }
};

// A coloured title bar; the caption label carries the panel's name so language files translate it.
QWidget* panelHeader(const QString& caption, const QString& name, QWidget* tool)
{
    auto* header = new QWidget;
    // The bar is named after the panel plus "Titolo", e.g. PnlCategorieTitolo, while the caption
    // label takes the bare panel name.
    header->setObjectName(name + QStringLiteral("Titolo"));
    // Without auto-fill the Window colour set below would not be painted as the bar's background.
    header->setAutoFillBackground(true);
    QPalette palette = header->palette();
    palette.setColor(QPalette::Window, kThemeColor);
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::ButtonText, Qt::white);
    header->setPalette(palette);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(4, 2, 4, 2);
    auto* label = new QLabel(caption);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    // The label gets the same palette, so its text is white on the coloured bar.
    label->setPalette(palette);
    layout->addWidget(label);
    // The stretch pushes the optional tool button to the right end of the bar.
    layout->addStretch();
    if (tool) {
        // White on the bar in every state, with a light veil under the mouse and while pressed.
        tool->setStyleSheet(QStringLiteral(
            "QToolButton { color: white; border: none; padding: 1px 6px; background: transparent; }"
            "QToolButton:hover, QToolButton:pressed, QToolButton:open { background: rgba(255, 255, 255, 50);"
            " border-radius: 3px; }"));
        layout->addWidget(tool);
    }
    return header;
}

}

// Order matters: the widgets are built before applyHints and the placement binding, the folder
// monitor before the menus, and FormCreate runs last, once every widget it touches exists.
TFormContivoMain::TFormContivoMain(TDC& dc, QWidget* parent)
    : QMainWindow(parent)
    , m_dc(dc)
{
    setObjectName(QStringLiteral("FormContivoMain"));
    setWindowTitle(QStringLiteral("Contivo - Categorie"));
    EnableHelpKey(this);
    resize(1000, 680);

    buildToolBar();
    buildCentralArea();
    buildStatusBar();
    buildTrayIcon();

    applyHints();
    if (SettingsReady()) {
        TConfigurazione& settings = GetSettings();
        // A stored Width in this window's placement section is read before BindFormPlacement; a
        // window with no stored Width starts maximised, otherwise the bound placement applies.
        const bool placed = settings.ReadInteger(placementSection(objectName()), QStringLiteral("Width"),
                                TConfigurazione::kMissingInteger)
            != TConfigurazione::kMissingInteger;
        BindFormPlacement(settings, *this);
        if (!placed)
            setWindowState(windowState() | Qt::WindowMaximized);
    }

    // Parented to the window, so it is destroyed with it.
    m_monitor = new FolderMonitor(this);
    m_monitor->setObjectName(QStringLiteral("FolderMonitor"));
    // The monitor remembers what each round saw and starts the next one for what came meanwhile.
    connect(m_monitor, &FolderMonitor::changed, this, [this] { guarded([this] { FolderMonitorChange(); }); });
    // Watches the user's Exchange subfolder; each changed signal runs FolderMonitorChange inside
    // guarded.
    m_monitor->setFolder(SottocartellaUtente(QStringLiteral("Exchange")));

    // Menus come after the monitor; handlers registered later through setCommand find their
    // actions by object name in these menus.
    buildMenus();

    // Inside guarded, an error in FormCreate is reported and construction still completes.
    guarded([&] { FormCreate(); });
}

TFormContivoMain::~TFormContivoMain()
{
    // The fallback set in buildTrayIcon captures this window, so it is cleared here and later
    // notifications no longer call into a destroyed window.
    TrayNotifier::defaultNotifier().setFallback({});
}

// ---- construction ----------------------------------------------------------------------------

void TFormContivoMain::buildMenus()
{
    m_mnuAnno = menuBar()->addMenu(QStringLiteral("&Anno"));
    m_mnuAnno->setObjectName(QStringLiteral("MnuAnno"));
    // One item per year, named PopAnno_<year>, e.g. PopAnno_2010.
    for (int year = kFirstMenuYear; year <= kLastMenuYear; ++year) {
        QAction* item = m_mnuAnno->addAction(QString::number(year));
        item->setObjectName(QStringLiteral("PopAnno_") + QString::number(year));
        // Each item captures itself so AnnoClick reads the year from the item's own text.
        connect(item, &QAction::triggered, this, [this, item] { guarded([&] { AnnoClick(item); }); });
    }

    // Every command item starts disabled and, when clicked, looks its name up in m_commands at
    // that moment, so a handler set or replaced later through setCommand is used without
    // reconnecting; a missing or empty handler makes the click do nothing.
    const auto addCommand = [this](QMenu* menu, const QString& caption, const QString& name) {
        QAction* item = menu->addAction(caption);
        item->setObjectName(name);
        item->setEnabled(false);
        connect(item, &QAction::triggered, this, [this, name] {
            const auto found = m_commands.find(name);
            if (found == m_commands.end() || !found->second)
                return;
            guarded([&] { found->second(); });
        });
        return item;
    };
    QMenu* tablesMenu = menuBar()->addMenu(QStringLiteral("Tabelle"));
    tablesMenu->setObjectName(QStringLiteral("MnuTabelle"));
    // Handlers for these items are registered by name through setCommand; until then they stay
    // disabled.
    addCommand(tablesMenu, QStringLiteral("Tipologie movimenti"), QStringLiteral("PopTipologie"));
    QMenu* toolsMenu = menuBar()->addMenu(QStringLiteral("Strumenti"));
    toolsMenu->setObjectName(QStringLiteral("MnuStrumenti"));
    addCommand(toolsMenu, QStringLiteral("Esporta Backup"), QStringLiteral("PopEsportaBackup"));
    addCommand(toolsMenu, QStringLiteral("Importa Backup"), QStringLiteral("PopImportaBackup"));
    addCommand(toolsMenu, QStringLiteral("Gestione Backup"), QStringLiteral("PopGestioneBackup"));
    addCommand(
        toolsMenu, QStringLiteral("Annulla ultima importazione"), QStringLiteral("PopAnnullaImportazione"));
    toolsMenu->addSeparator();
    addCommand(toolsMenu, QStringLiteral("Impostazioni"), QStringLiteral("PopImpostazioni"));
    QMenu* helpMenu = menuBar()->addMenu(QStringLiteral("Ai&uto"));
    helpMenu->setObjectName(QStringLiteral("MnuAiuto"));
    // PopupAutore is the name the help commands register the about box under.
    addCommand(helpMenu, QStringLiteral("Au&tore"), QStringLiteral("PopupAutore"));
}

// Stores a handler under an action's object name and enables the action only for a non-empty
// handler, so passing an empty function disables it again. A name with no matching QAction is
// dropped, except FormShow, which has no action and is run once by showEvent.
void TFormContivoMain::setCommand(const QString& actionName, std::function<void()> handler)
{
    QAction* item = findChild<QAction*>(actionName);
    if (!item && actionName != QLatin1String("FormShow"))
        return;
    // Tested before the move below, since the moved-from handler can no longer be checked.
    const bool enabled = static_cast<bool>(handler);
    m_commands[actionName] = std::move(handler);
    if (item)
        item->setEnabled(enabled);
}

void TFormContivoMain::buildToolBar()
{
    m_barraPulsanti = new QToolBar(QStringLiteral("Pulsanti"), this);
    m_barraPulsanti->setObjectName(QStringLiteral("BarraPulsanti"));
    // Docking at the left or right edge is refused: the captions are made for a horizontal bar.
    m_barraPulsanti->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    // Text beside the icon, matching the style each button sets for itself.
    m_barraPulsanti->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_barraPulsanti->setIconSize(QSize(24, 24));
    addToolBar(Qt::TopToolBarArea, m_barraPulsanti);

    // Each button is auto-raised and added to the tool bar as a widget, so it is reachable through
    // its member pointer rather than as a QAction.
    const auto button = [this](const QString& name, const QString& caption, const QString& hint) {
        auto* b = new QToolButton;
        b->setObjectName(name);
        b->setText(caption);
        b->setToolTip(hint);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        m_barraPulsanti->addWidget(b);
        return b;
    };
    m_btnAggiungi = button(QStringLiteral("BtnAggiungi"), QStringLiteral("  Aggiungi Categoria"),
        QStringLiteral("Aggiunge una nuova categoria."));
    m_btnElimina = button(QStringLiteral("BtnElimina"), QStringLiteral("  Elimina Categoria"),
        QStringLiteral("Elimina la categoria attualmente selezionata."));
    m_btnModifica = button(QStringLiteral("BtnModifica"), QStringLiteral("  Visualizza Movimenti"),
        QStringLiteral("Visualizza la finestra di gestione entrate/uscite."));
    connect(m_btnAggiungi, &QToolButton::clicked, this, [this] { guarded([&] { BtnAggiungiClick(); }); });
    connect(m_btnElimina, &QToolButton::clicked, this, [this] { guarded([this] { BtnEliminaClick(); }); });
    // Visualizza Movimenti runs the same handler as a double click or activation on a category.
    connect(m_btnModifica, &QToolButton::clicked, this,
        [this] { guarded([this] { ListaCategorieDblClick(); }); });
}

void TFormContivoMain::buildCentralArea()
{
    auto* central = new QWidget;
    central->setObjectName(QStringLiteral("PnlPrincipale"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    // Year strip.
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("PnlAnno"));
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    m_btnAnnoPrecedente = new QToolButton;
    m_btnAnnoPrecedente->setObjectName(QStringLiteral("BtnAnnoPrecedente"));
    m_btnAnnoPrecedente->setToolTip(QStringLiteral("Anno precedente"));
    m_btnAnnoPrecedente->setAutoRaise(true);
    m_btnAnnoSuccessivo = new QToolButton;
    m_btnAnnoSuccessivo->setObjectName(QStringLiteral("BtnAnnoSuccessivo"));
    m_btnAnnoSuccessivo->setToolTip(QStringLiteral("Anno successivo"));
    m_btnAnnoSuccessivo->setAutoRaise(true);
    m_labelAnno = new QLabel;
    m_labelAnno->setObjectName(QStringLiteral("LabelAnno"));
    QFont yearFont = m_labelAnno->font();
    // The year text is 1.8 times the default point size, bold, in the theme colour.
    yearFont.setPointSizeF(yearFont.pointSizeF() * 1.8);
    yearFont.setBold(true);
    m_labelAnno->setFont(yearFont);
    QPalette yearPalette = m_labelAnno->palette();
    yearPalette.setColor(QPalette::WindowText, kThemeColor);
    m_labelAnno->setPalette(yearPalette);
    m_labelAnno->setMinimumWidth(150);
    m_labelAnno->setAlignment(Qt::AlignCenter);
    stripLayout->addWidget(m_btnAnnoPrecedente);
    stripLayout->addWidget(m_labelAnno);
    stripLayout->addWidget(m_btnAnnoSuccessivo);
    // The stretch keeps the arrows and year label at the left of the strip.
    stripLayout->addStretch();
    connect(m_btnAnnoPrecedente, &QToolButton::clicked, this,
        [this] { guarded([this] { BtnAnnoPrecedenteClick(); }); });
    connect(m_btnAnnoSuccessivo, &QToolButton::clicked, this,
        [this] { guarded([this] { BtnAnnoSuccessivoClick(); }); });
    layout->addWidget(strip);

    // Category panel.
    auto* categories = new QWidget;
    categories->setObjectName(QStringLiteral("PnlListaCategorie"));
    auto* catLayout = new QVBoxLayout(categories);
    catLayout->setContentsMargins(0, 0, 0, 0);
    catLayout->setSpacing(0);
    m_btnVistaCategorie = new QToolButton;
    m_btnVistaCategorie->setObjectName(QStringLiteral("BtnVistaCategorie"));
    // A single click opens the style menu directly, with no separate arrow part.
    m_btnVistaCategorie->setPopupMode(QToolButton::InstantPopup);
    m_btnVistaCategorie->setAutoRaise(true);
    m_popupVistaCategorie = new QMenu(m_btnVistaCategorie);
    m_popupVistaCategorie->setObjectName(QStringLiteral("PopupVistaCategorie"));
    auto* group = new QActionGroup(m_popupVistaCategorie);
    // Exclusive, so checking one style unchecks the one before.
    group->setExclusive(true);
    const auto styleItem
        = [this, group](const QString& caption, const QString& name, void (TFormContivoMain::*slot)()) {
              QAction* item = m_popupVistaCategorie->addAction(caption);
              item->setObjectName(name);
              item->setCheckable(true);
              group->addAction(item);
              // Style items connect straight to their slots, without guarded.
              connect(item, &QAction::triggered, this, slot);
              return item;
          };
    styleItem(QStringLiteral("Icone piccole"), QStringLiteral("PopIconePiccole"),
        &TFormContivoMain::PopIconePiccoleClick);
    styleItem(QStringLiteral("Icone grandi"), QStringLiteral("PopIconeGrandi"),
        &TFormContivoMain::PopIconeGrandiClick);
    QAction* listStyleItem
        = styleItem(QStringLiteral("Lista"), QStringLiteral("PopLista"), &TFormContivoMain::PopListaClick);
    styleItem(QStringLiteral("Dettagli"), QStringLiteral("PopDettagli"), &TFormContivoMain::PopDettagliClick);
    // The check and the button caption are set without calling setListStyle, so the list view
    // keeps whatever style it starts with.
    listStyleItem->setChecked(true);
    m_btnVistaCategorie->setMenu(m_popupVistaCategorie);
    m_btnVistaCategorie->setText(QStringLiteral("Lista"));
    catLayout->addWidget(
        panelHeader(QStringLiteral(" Categorie"), QStringLiteral("PnlCategorie"), m_btnVistaCategorie));

    m_listaCategorie = new CategoryListView;
    m_listaCategorie->setObjectName(QStringLiteral("ListaCategorie"));
    const CategoryIconPair icon = defaultCategoryIcon();
    // The small and large default pictures used for categories without an icon of their own.
    m_listaCategorie->setDefaultImages(icon.small, icon.large);
    catLayout->addWidget(m_listaCategorie, 1);
    connect(m_listaCategorie, &CategoryListView::itemSelected, this,
        [this](int row) { guarded([&] { ListaCategorieChange(row); }); });
    connect(m_listaCategorie, &CategoryListView::itemActivated, this,
        [this] { guarded([this] { ListaCategorieDblClick(); }); });

    m_popupCategoria = new QMenu(this);
    m_popupCategoria->setObjectName(QStringLiteral("PopupCategoria"));
    const auto popupItem
        = [this](const QString& caption, const QString& name, void (TFormContivoMain::*slot)()) {
              QAction* item = m_popupCategoria->addAction(caption);
              item->setObjectName(name);
              // The pointer to member is called inside guarded, so an error in any context item is
              // reported and the menu returns normally.
              connect(item, &QAction::triggered, this, [this, slot] { guarded([&] { (this->*slot)(); }); });
              return item;
          };
    popupItem(QStringLiteral("&Elimina"), QStringLiteral("PopElimina"), &TFormContivoMain::BtnEliminaClick);
    popupItem(QStringLiteral("&Rinomina"), QStringLiteral("PopRinomina"),
        &TFormContivoMain::PopupRinominaCategoriaClick);
    popupItem(QStringLiteral("&Visualizza"), QStringLiteral("PopVisualizza"),
        &TFormContivoMain::ListaCategorieDblClick);
    m_popupCategoria->addSeparator();
    popupItem(QStringLiteral("Cambia icona"), QStringLiteral("PopCambiaIcona"),
        &TFormContivoMain::PopIconaCategoriaClick);
    popupItem(QStringLiteral("Ripristina icona"), QStringLiteral("PopRipristinaIcona"),
        &TFormContivoMain::PopRipristinaIconaClick);
    // Before each showing, PopupCategoriaPopup enables the three selection-dependent items.
    connect(m_popupCategoria, &QMenu::aboutToShow, this, &TFormContivoMain::PopupCategoriaPopup);
    connect(m_listaCategorie, &CategoryListView::contextMenuRequested, this,
        [this](const QPoint& pos) { m_popupCategoria->popup(pos); });

    // Notes panel.
    auto* notesPanel = new QWidget;
    notesPanel->setObjectName(QStringLiteral("PnlNote"));
    auto* notesLayout = new QVBoxLayout(notesPanel);
    notesLayout->setContentsMargins(0, 0, 0, 0);
    notesLayout->setSpacing(4);
    m_btnSceltaAppunti = new QToolButton;
    m_btnSceltaAppunti->setObjectName(QStringLiteral("BtnSceltaAppunti"));
    // Starts on the general notes, matching m_categoryNotes false.
    m_btnSceltaAppunti->setText(kGeneralNotes);
    m_btnSceltaAppunti->setAutoRaise(true);
    connect(m_btnSceltaAppunti, &QToolButton::clicked, this,
        [this] { guarded([&] { BtnSceltaAppuntiClick(); }); });
    notesLayout->addWidget(
        panelHeader(QStringLiteral(" Appunti e note"), QStringLiteral("PnlAppunti"), m_btnSceltaAppunti));
    m_elencoAppunti = new QListWidget;
    m_elencoAppunti->setObjectName(QStringLiteral("ElencoAppunti"));
    m_elencoAppunti->setAlternatingRowColors(true);
    m_elencoAppunti->setSelectionMode(QAbstractItemView::SingleSelection);
    m_elencoAppunti->setWordWrap(true);
    // The window filters the notes list's events so eventFilter sees key releases and passes them
    // to ElencoAppuntiKeyUp.
    m_elencoAppunti->installEventFilter(this);
    // Selection changes, from mouse or keyboard, drive ElencoAppuntiClick, which keeps the delete
    // button and edit field in step.
    connect(m_elencoAppunti, &QListWidget::itemSelectionChanged, this, &TFormContivoMain::ElencoAppuntiClick);
    notesLayout->addWidget(m_elencoAppunti, 1);

    auto* fields = new QWidget;
    fields->setObjectName(QStringLiteral("PnlCampiAppunti"));
    auto* fieldsLayout = new QHBoxLayout(fields);
    fieldsLayout->setContentsMargins(0, 0, 0, 0);
    fieldsLayout->setSpacing(2);
    m_editAppunto = new QLineEdit;
    m_editAppunto->setObjectName(QStringLiteral("EditAppunto"));
    m_btnAggiungiAppunto = new QToolButton;
    m_btnAggiungiAppunto->setObjectName(QStringLiteral("BtnAggiungiAppunto"));
    m_btnAggiungiAppunto->setText(QStringLiteral("+"));
    m_btnAggiungiAppunto->setToolTip(QStringLiteral("Aggiunge una nuova nota alla lista appunti."));
    m_btnEliminaAppunto = new QToolButton;
    m_btnEliminaAppunto->setObjectName(QStringLiteral("BtnEliminaAppunto"));
    m_btnEliminaAppunto->setText(QStringLiteral("-"));
    m_btnEliminaAppunto->setToolTip(
        QStringLiteral("Elimina la nota correntemente selezionata dagli appunti."));
    // Disabled until a note is selected; ElencoAppuntiClick enables it.
    m_btnEliminaAppunto->setEnabled(false);
    fieldsLayout->addWidget(m_editAppunto, 1);
    fieldsLayout->addWidget(m_btnAggiungiAppunto);
    fieldsLayout->addWidget(m_btnEliminaAppunto);
    connect(m_btnAggiungiAppunto, &QToolButton::clicked, this,
        [this] { guarded([&] { BtnAggiungiAppuntoClick(); }); });
    // Enter in the note field clicks the '+' button, running BtnAggiungiAppuntoClick through its
    // guarded handler.
    connect(m_editAppunto, &QLineEdit::returnPressed, m_btnAggiungiAppunto, &QToolButton::click);
    connect(m_btnEliminaAppunto, &QToolButton::clicked, this,
        [this] { guarded([&] { BtnEliminaAppuntoClick(); }); });
    notesLayout->addWidget(fields);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(QStringLiteral("Splitter"));
    splitter->addWidget(categories);
    splitter->addWidget(notesPanel);
    // Only the categories side grows with the window, and it cannot be collapsed; the notes panel
    // keeps its width.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setCollapsible(0, false);
    notesPanel->resize(kNotesPanelWidth, notesPanel->height());
    // Starting split: 760 pixels for the categories and kNotesPanelWidth for the notes.
    splitter->setSizes({ 760, kNotesPanelWidth });
    layout->addWidget(splitter, 1);
    setCentralWidget(central);
}

void TFormContivoMain::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("BarraStato"));
    // Panel 0 shows the year, panel 1 the messages from the notifier fallback.
    m_statusYear = new QLabel;
    m_statusYear->setObjectName(QStringLiteral("BarraStatoPannello0"));
    m_statusYear->setFixedWidth(80);
    m_statusMessage = new QLabel;
    m_statusMessage->setObjectName(QStringLiteral("BarraStatoPannello1"));
    m_statusMessage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Plain text, so a message holding markup characters is shown as written.
    m_statusMessage->setTextFormat(Qt::PlainText);
    bar->addWidget(m_statusYear);
    bar->addWidget(m_statusMessage, 1);
}

void TFormContivoMain::buildTrayIcon()
{
    // Falls back to the default category pictures, both sizes, when the application has no icon.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) {
        const CategoryIconPair pair = defaultCategoryIcon();
        icon.addPixmap(pair.small);
        icon.addPixmap(pair.large);
    }
    // The window icon is replaced only when it is empty or is the application's own icon, compared
    // by cache key; an icon given to this window alone is kept.
    if (windowIcon().isNull() || windowIcon().cacheKey() == QApplication::windowIcon().cacheKey())
        setWindowIcon(icon);
    TrayNotifier& notifier = TrayNotifier::defaultNotifier();
    // The fallback writes a notification into the status bar: the text as the message and the
    // title as its tooltip.
    notifier.setFallback(
        [this](const QString& title, const QString& text, NotifyIcon) { showStatusMessage(title, text); });
    // With no system tray the notifier keeps only the fallback and no tray icon is created.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_tray = new QSystemTrayIcon(icon, this);
    m_tray->setObjectName(QStringLiteral("TrayIcon"));
    m_tray->setToolTip(QString::fromLatin1(kAppTitle));
    m_tray->show();
    notifier.setTrayIcon(m_tray);
    // Activating the tray icon restores the window from minimised and brings it to the front.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this] {
        showNormal();
        raise();
        activateWindow();
    });
}

void TFormContivoMain::applyHints()
{
    // Without settings the hint state stays as it was.
    if (!SettingsReady())
        return;
    const bool hints
        = GetSettings().ReadBool(QStringLiteral("Interfaccia"), QStringLiteral("MostraHint"), true);
    // One blocker for the whole process, kept across calls: created and installed when hints are
    // off, removed and deleted when they are on again; calling again with the same setting changes
    // nothing.
    static HintBlocker* blocker = nullptr;
    if (!hints && !blocker) {
        blocker = new HintBlocker(qApp);
        qApp->installEventFilter(blocker);
    } else if (hints && blocker) {
        qApp->removeEventFilter(blocker);
        delete blocker;
        blocker = nullptr;
    }
}

QString TFormContivoMain::configuredLanguage(const QString& fallback) const
{
    if (!SettingsReady())
        return fallback;
    // The stored language name, e.g. "Italiano", is used only when its .lng file exists in the
    // language folder.
    const QString language
        = GetSettings().ReadString(QStringLiteral("Interfaccia"), QStringLiteral("Lingua"), fallback);
    // A language whose file is gone keeps the one in use.
    return QFileInfo::exists(LanguageFolder() + language + QStringLiteral(".lng")) ? language : fallback;
}

void TFormContivoMain::ApplicaImpostazioni()
{
    applyHints();
    // Compared ignoring case, so a change of case alone does not retranslate.
    const QString language = configuredLanguage(m_language);
    if (language.compare(m_language, Qt::CaseInsensitive) != 0) {
        m_language = language;
        // Messages and the windows opened from now on use it; this window keeps its texts.
        TranslateForm(nullptr, m_language);
    }
    // Every widget of an open ledger window is asked to repaint.
    if (m_ledger) {
        for (QWidget* widget : m_ledger->findChildren<QWidget*>())
            widget->update();
    }
}

void TFormContivoMain::applyPictures()
{
    // Pairs of button and picture name given to SkinButton; the four caption-less buttons are then
    // set by whether a picture was found.
    const struct {
        QToolButton* button;
        const char* picture;
    } pictures[] = {
        { m_btnAggiungi, "BtnAggiungiCategoria" },
        { m_btnElimina, "BtnEliminaCategoria" },
        { m_btnModifica, "BtnModificaCategoria" },
        { m_btnAggiungiAppunto, "BtnSomma" },
        { m_btnEliminaAppunto, "BtnSottrai" },
        { m_btnAnnoPrecedente, "BtnIndietro" },
        { m_btnAnnoSuccessivo, "BtnAvanti" },
    };
    for (const auto& p : pictures)
        SkinButton(p.button, QLatin1String(p.picture));
    // Buttons without a caption show just their picture; with no picture file they keep a sign.
    for (QToolButton* b :
        { m_btnAggiungiAppunto, m_btnEliminaAppunto, m_btnAnnoPrecedente, m_btnAnnoSuccessivo })
        b->setToolButtonStyle(b->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    // The year buttons get arrows when no picture file gave them an icon.
    if (m_btnAnnoPrecedente->icon().isNull())
        m_btnAnnoPrecedente->setArrowType(Qt::LeftArrow);
    if (m_btnAnnoSuccessivo->icon().isNull())
        m_btnAnnoSuccessivo->setArrowType(Qt::RightArrow);
}

void TFormContivoMain::FormCreate()
{
    // Emptied first so a second call does not duplicate rows; the table ends with one row per
    // month, Mese 1 to 12.
    RecordTable& months = m_dc.TabellaMesi;
    months.EmptyTable();
    for (int month = 1; month <= 12; ++month) {
        months.Append();
        months.FieldByName(QStringLiteral("Mese")).SetAsInteger(month);
        months.Post();
    }
    // The current year comes from Today(), which also loads the general notes and the year's
    // categories.
    ImpostaAnno(Today().year());
    // Italiano when settings are missing or the stored language has no file; this is the only
    // place this window itself is translated.
    m_language = configuredLanguage(QStringLiteral("Italiano"));
    TranslateForm(this, m_language);
    applyPictures();
}

// ---- years -----------------------------------------------------------------------------------

QString TFormContivoMain::yearFolder() const
{
    // The year's folder under the user folder, e.g. Tabelle/2024 for m_year 2024.
    return SottocartellaUtente(QStringLiteral("Tabelle/") + QString::number(m_year));
}

// Switching year always goes back to the general notes, then reloads the notes and the category
// list for the new year. The current category is not cleared here.
void TFormContivoMain::ImpostaAnno(int year)
{
    m_year = year;
    m_statusYear->setText(QStringLiteral("Anno: ") + QString::number(year));
    m_labelAnno->setText(QStringLiteral("Anno ") + QString::number(year));
    m_btnSceltaAppunti->setText(kGeneralNotes);
    m_categoryNotes = false;
    CaricaAppunti();
    ElencaCategorie(year);
}

void TFormContivoMain::RicaricaDati()
{
    // Reloads the Tipologie table from the Tabelle section, then reapplies the current year to
    // refresh notes and categories.
    CaricaTabella(m_dc.Tipologie, QStringLiteral("Tabelle"), QStringLiteral("Tipologie"));
    ImpostaAnno(m_year);
}

void TFormContivoMain::AnnoClick(QAction* item)
{
    // An item text of "2010" gives year 2010; a text that is not a number gives 0.
    ImpostaAnno(withoutAccelerator(item->text()).toInt());
}

void TFormContivoMain::BtnAnnoPrecedenteClick()
{
    ImpostaAnno(m_year - 1);
}

void TFormContivoMain::BtnAnnoSuccessivoClick()
{
    ImpostaAnno(m_year + 1);
}

// ---- categories ------------------------------------------------------------------------------

void TFormContivoMain::ElencaCategorie(int year)
{
    // The icon files are read as their items are drawn: a crowded year reads only those on screen.
    const CategoryCatalogue list(SottocartellaUtente(QStringLiteral("Tabelle/") + QString::number(year)));
    // The list gets the catalogue's entries for the year; the selection is rebuilt from scratch.
    m_listaCategorie->setCategories(list.list());
}

bool TFormContivoMain::requireSelection()
{
    // selectedRow is negative when no category is selected.
    if (m_listaCategorie->selectedRow() >= 0)
        return true;
    ShowWarning(msg("MsgWarn.SelezionaCategoria", QStringLiteral("E' necessario selezionare una categoria")));
    return false;
}

bool TFormContivoMain::askCategoryName()
{
    // Without a dialog set through setCategoryDialog the request counts as cancelled.
    if (!m_dialog)
        return false;
    return RunModal(*m_dialog) == QDialog::Accepted;
}

void TFormContivoMain::BtnAggiungiClick()
{
    if (!askCategoryName())
        return;
    // The list is refreshed whether creation succeeds or throws, and the error is then rethrown to
    // the guarded caller.
    try {
        createCategory(m_dialog->categoryName());
    } catch (...) {
        ElencaCategorie(m_year);
        throw;
    }
    ElencaCategorie(m_year);
}

void TFormContivoMain::createCategory(const QString& name)
{
    const CategoryCatalogue list = catalogue();
    // A refused name is reported and nothing is written.
    if (categoryNameRefused(name)) {
        ShowError(msg("MsgErr.NomeCategoria",
            QStringLiteral("Il nome categoria specificato non sembra essere un nome valido. I caratteri '' "
                           "non sono ammessi")));
        return;
    }
    // Empty files over a category's stored movements would lose them.
    if (list.hasFile(name, QStringLiteral("OUT")) || list.hasFile(name, QStringLiteral("IN"))) {
        ShowError(msg(
            "MsgErr.CategoriaEsistente", QStringLiteral("Esiste già una categoria con il nome specificato")));
        return;
    }
    // Each file is written from an emptied data-module table, giving the new category its two
    // files with no rows.
    m_dc.TabellaEntrate.EmptyTable();
    m_dc.SaveFormat.Save(m_dc.TabellaEntrate, list.filePath(name, QStringLiteral("OUT")));
    m_dc.TabellaUscite.EmptyTable();
    m_dc.SaveFormat.Save(m_dc.TabellaUscite, list.filePath(name, QStringLiteral("IN")));
}

void TFormContivoMain::PopupRinominaCategoriaClick()
{
    if (!requireSelection())
        return;
    // The old caption is read before the dialog runs, since the rename needs the name the category
    // has now.
    const QString oldName = m_listaCategorie->selectedCaption();
    if (!askCategoryName())
        return;
    // A failed rename is reported; the list is refreshed either way.
    if (!catalogue().rename(oldName, m_dialog->categoryName()))
        ShowError(msg(
            "MsgErr.RinominaCategoria", QStringLiteral("Impossibile rinominare la categoria selezionata")));
    ElencaCategorie(m_year);
}

void TFormContivoMain::BtnEliminaClick()
{
    if (!requireSelection())
        return;
    // Nothing is removed unless the user answers Yes.
    if (ShowMessageBox(msg("MsgConf.EliminaCategoria", QStringLiteral("Eliminare la categoria selezionata?")),
            msg("MsgConf.EliminaCategoria.Titolo", QStringLiteral("Conferma eliminazione")),
            MB_ICONQUESTION | MB_YESNO)
        != IDYES)
        return;
    // A remove that returns false is reported as an incomplete deletion; the list is refreshed
    // either way so it shows what is left.
    if (!catalogue().remove(m_listaCategorie->selectedCaption()))
        ShowError(msg("MsgErr.EliminaCategoria",
            QStringLiteral("Impossibile eliminare completamente la categoria selezionata")));
    ElencaCategorie(m_year);
}

void TFormContivoMain::PopIconaCategoriaClick()
{
    if (!requireSelection())
        return;
    FileDialogRequest request;
    request.title = msg("MsgDlg.SelezionaIcona", QStringLiteral("Seleziona icona"));
    request.filter = QStringLiteral("Icons (*.ico)");
    request.defaultExtension = QStringLiteral("ico");
    const QString chosen = DialogProvider::instance().openFileName(this, request);
    // An empty name means the user cancelled the dialog.
    if (chosen.isEmpty())
        return;
    // A failed copy of the chosen icon is reported; the list is refreshed either way to show the
    // icon in force.
    if (!catalogue().setIcon(m_listaCategorie->selectedCaption(), chosen))
        ShowError(msg("MsgErr.CopiaIcona",
            QStringLiteral(
                "Non è stato possibile copiare il file indicato. Potrebbe essere in uso o protetto.")));
    ElencaCategorie(m_year);
}

void TFormContivoMain::PopRipristinaIconaClick()
{
    if (!requireSelection())
        return;
    if (ShowMessageBox(msg("MsgConf.RipristinaIcona", QStringLiteral("Ripristinare l'icona predefinita?")),
            msg("MsgConf.RipristinaIcona.Titolo", QStringLiteral("Conferma operazione")),
            MB_ICONQUESTION | MB_YESNO)
        != IDYES)
        return;
    // A failed restore is reported; the list is refreshed either way.
    if (!catalogue().restoreIcon(m_listaCategorie->selectedCaption()))
        ShowError(msg("MsgErr.RipristinaIcona",
            QStringLiteral("Non è stato possibile ripriostinare l'icona predefinita")));
    ElencaCategorie(m_year);
}

void TFormContivoMain::PopupCategoriaPopup()
{
    // Items not found by name are skipped; the two icon items stay enabled, since their handlers
    // check the selection themselves.
    const bool selected = m_listaCategorie->selectedRow() >= 0;
    for (const char* name : { "PopElimina", "PopRinomina", "PopVisualizza" }) {
        if (QAction* item = m_popupCategoria->findChild<QAction*>(QLatin1String(name)))
            item->setEnabled(selected);
    }
}

void TFormContivoMain::ListaCategorieChange(int row)
{
    // The current category drives the category notes and the question in ChiediConferma.
    m_currentCategory = m_listaCategorie->caption(row);
    CaricaAppunti();
    // Refreshes the edit field from the reloaded notes list.
    UpdateEditAppunto();
}

void TFormContivoMain::ListaCategorieDblClick()
{
    const int row = m_listaCategorie->selectedRow();
    if (row < 0) {
        ShowMessageBox(msg("MsgErr.NessunaCategoria",
                           QStringLiteral("Nessuna categoria selezionata. Selezionare una categoria.")),
            QStringLiteral("Errore"), MB_OK | MB_ICONERROR);
        return;
    }
    // The ledger is built under its own guarded, so an error there is reported and the method
    // returns; a null window is skipped as well.
    std::unique_ptr<QDialog> ledger;
    if (!guarded([&] { ledger = createLedgerWindow(this, m_dc, m_year, m_listaCategorie->caption(row)); }))
        return;
    if (!ledger)
        return;
    // Year, category and window are recorded while the modal window runs, so imports and
    // ApplicaImpostazioni can reach it; m_ledger is cleared once it closes.
    m_ledger = ledger.get();
    m_ledgerYear = m_year;
    m_ledgerCategory = m_listaCategorie->caption(row);
    RunModal(*ledger);
    m_ledger = nullptr;
}

// ---- view styles -----------------------------------------------------------------------------

void TFormContivoMain::setListStyle(int style, QAction* item)
{
    // The int is turned back into CategoryListView::Style; the four style slots pass the enum's
    // own values.
    m_listaCategorie->setStyle(static_cast<CategoryListView::Style>(style));
    if (item) {
        item->setChecked(true);
        // The view button's caption follows the chosen style, without its '&' marker.
        m_btnVistaCategorie->setText(withoutAccelerator(item->text()));
    }
}

void TFormContivoMain::PopIconePiccoleClick()
{
    setListStyle(static_cast<int>(CategoryListView::Style::SmallIcons),
        m_popupVistaCategorie->findChild<QAction*>(QStringLiteral("PopIconePiccole")));
}

void TFormContivoMain::PopIconeGrandiClick()
{
    setListStyle(static_cast<int>(CategoryListView::Style::LargeIcons),
        m_popupVistaCategorie->findChild<QAction*>(QStringLiteral("PopIconeGrandi")));
}

void TFormContivoMain::PopListaClick()
{
    setListStyle(static_cast<int>(CategoryListView::Style::List),
        m_popupVistaCategorie->findChild<QAction*>(QStringLiteral("PopLista")));
}

void TFormContivoMain::PopDettagliClick()
{
    setListStyle(static_cast<int>(CategoryListView::Style::Details),
        m_popupVistaCategorie->findChild<QAction*>(QStringLiteral("PopDettagli")));
}

// ---- notes -----------------------------------------------------------------------------------

QString TFormContivoMain::notesFile() const
{
    // The notes file depends on the year folder, whether category notes are chosen and the current
    // category.
    return notes::path(yearFolder(), m_categoryNotes, m_currentCategory);
}

void TFormContivoMain::CaricaAppunti()
{
    const QStringList lines = notes::load(notesFile());
    // Cleared first, so the list holds exactly the lines of the file.
    m_elencoAppunti->clear();
    m_elencoAppunti->addItems(lines);
}

void TFormContivoMain::SalvaAppunti()
{
    QStringList lines;
    // Every note is saved in list order, replacing the file's contents with what the list shows.
    for (int i = 0; i < m_elencoAppunti->count(); ++i)
        lines.append(m_elencoAppunti->item(i)->text());
    notes::save(notesFile(), lines);
}

void TFormContivoMain::EliminaAppunto()
{
    // With single selection at most one item is selected; it is taken out and deleted, and the
    // list is saved even when nothing was selected.
    const QList<QListWidgetItem*> selected = m_elencoAppunti->selectedItems();
    if (!selected.isEmpty()) {
        delete m_elencoAppunti->takeItem(m_elencoAppunti->row(selected.first()));
        m_elencoAppunti->clearSelection();
    }
    SalvaAppunti();
}

void TFormContivoMain::UpdateEditAppunto()
{
    const QList<QListWidgetItem*> selected = m_elencoAppunti->selectedItems();
    // Copies the selected note into the edit field, or empties the field when none is selected.
    m_editAppunto->setText(selected.isEmpty() ? QString() : selected.first()->text());
}

void TFormContivoMain::BtnAggiungiAppuntoClick()
{
    const QString text = m_editAppunto->text();
    // An empty field adds nothing; a note equal to one already listed is added again.
    if (text.isEmpty())
        return;
    m_elencoAppunti->addItem(text);
    SalvaAppunti();
    // The field is cleared only after the new note has been saved.
    m_editAppunto->clear();
}

void TFormContivoMain::BtnEliminaAppuntoClick()
{
    EliminaAppunto();
}

void TFormContivoMain::ElencoAppuntiClick()
{
    // The delete button is enabled only while a note is selected.
    m_btnEliminaAppunto->setEnabled(!m_elencoAppunti->selectedItems().isEmpty());
    UpdateEditAppunto();
}

void TFormContivoMain::ElencoAppuntiKeyUp(int key)
{
    // Delete removes the selected note; any other released key only refreshes the edit field.
    if (key == Qt::Key_Delete)
        EliminaAppunto();
    UpdateEditAppunto();
}

void TFormContivoMain::BtnSceltaAppuntiClick()
{
    // Toggles between the general and the category notes of the year without touching the category
    // selection.
    m_categoryNotes = !m_categoryNotes;
    m_btnSceltaAppunti->setText(m_categoryNotes ? kCategoryNotes : kGeneralNotes);
    CaricaAppunti();
}

// ---- watched folder --------------------------------------------------------------------------

void TFormContivoMain::FolderMonitorChange()
{
    // A question box keeps the event loop running; a round asked for meanwhile (the monitor
    // itself never asks during its own round) is left to the monitor's next round instead of
    // processing the same files twice.
    if (m_importing) {
        m_importAgain = true;
        return;
    }
    // Set before the loop, so a call arriving through a question box takes the early return above.
    m_importing = true;
    // One importer for the whole round; each dropped file runs under its own guarded, so a failing
    // file is reported and the rest are still imported.
    WatchedFolderImport import(m_dc);
    const auto confirm = [this](const QString& category, int year) { return ChiediConferma(category, year); };
    for (const QString& path : WatchedFolderImport::droppedFiles())
        guarded([&] { showImportOutcome(import.importFile(path, confirm)); });
    m_importing = false;
    // A round asked for during this one is started again once through retrigger, after the flag is
    // cleared.
    if (m_importAgain) {
        m_importAgain = false;
        m_monitor->retrigger();
    }
}

bool TFormContivoMain::ChiediConferma(const QString& category, int year)
{
    // Only an import into the year and category on screen, compared ignoring case, asks the user;
    // any other import goes ahead. E.g. "casa" for 2024 while "Casa" of 2024 is shown asks.
    if (year != m_year || category.toUpper() != m_currentCategory.toUpper())
        return true;
    return ShowMessageBox(
               msg("MsgConf.ImportazioneCorrente",
                   QStringLiteral(
                       "E' stata richiesta l'importazione di nuovi movimenti nella categoria corrente. "
                       "Si desidera procedere all'importazione?")),
               QString(), MB_ICONQUESTION | MB_YESNO)
        == IDYES;
}

void TFormContivoMain::showImportOutcome(const WatchedFileOutcome& outcome)
{
    // A Gone outcome shows nothing at all.
    if (outcome.kind == WatchedFileOutcome::Kind::Gone)
        return;
    // Files written with no row of the year kept (a new category gets its two empty files) are
    // listed all the same; when the engine added nothing no file changed and the list stays.
    if (outcome.wroteFiles && outcome.year() == m_year) {
        ElencaCategorie(m_year);
        for (int row = 0; row < m_listaCategorie->count(); ++row) {
            // Selects the first caption starting with the outcome's category, ignoring case; e.g.
            // "Casa" selects "Casalinga" if that comes before "Casa".
            if (m_listaCategorie->caption(row).startsWith(outcome.category, Qt::CaseInsensitive)) {
                m_listaCategorie->selectRow(row);
                break;
            }
        }
    }
    const WatchedFileBalloon balloon = WatchedFolderImport::balloon(outcome);
    showBalloon(balloon.title, balloon.text, balloon.error);
    // An open ledger reloads only for an outcome that was not refused and whose year and category,
    // ignoring case, match those it shows.
    if (outcome.kind != WatchedFileOutcome::Kind::Refused && m_ledger && m_ledgerYear == outcome.year()
        && m_ledgerCategory.toUpper() == outcome.category.toUpper())
        reloadLedgerWindow(*m_ledger);
}

// ---- messages and events ---------------------------------------------------------------------

void TFormContivoMain::showBalloon(const QString& title, const QString& text, bool error)
{
    // Title and text are cut to 63 and 255 characters; an error outcome gets the error icon, any
    // other the information icon.
    ShowBalloon(title.left(kBalloonTitleLength), text.left(kBalloonTextLength),
        error ? NotifyIcon::Error : NotifyIcon::Information, 136000);
}

void TFormContivoMain::showStatusMessage(const QString& title, const QString& text)
{
    // The text is the visible message and the title becomes its tooltip.
    m_statusMessage->setText(text);
    m_statusMessage->setToolTip(title);
}

void TFormContivoMain::closeEvent(QCloseEvent* event)
{
    // Closing asks first; on Yes the tray icon is hidden as the window closes.
    if (ShowMessageBox(msg("MsgConf.Uscita", QStringLiteral("Uscire da Contivo?")),
            msg("MsgConf.Uscita.Titolo", QStringLiteral("Conferma chiusura")), MB_ICONQUESTION | MB_YESNO)
        == IDYES) {
        event->accept();
        if (m_tray)
            m_tray->hide();
    } else {
        // Ignoring the event keeps the window open.
        event->ignore();
    }
}

void TFormContivoMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Later shows, after minimising or a tray restore, skip the FormShow command.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // FormShow: the backup reminder, when the backup part registered it.
    const auto found = m_commands.find(QStringLiteral("FormShow"));
    if (found != m_commands.end() && found->second) {
        guarded([&] { found->second(); });
    }
}

bool TFormContivoMain::eventFilter(QObject* watched, QEvent* event)
{
    // Only key releases on the notes list are handled; the event still goes on to the base class,
    // so it is not consumed.
    if (watched == m_elencoAppunti && event->type() == QEvent::KeyRelease) {
        guarded([&] { ElencoAppuntiKeyUp(static_cast<QKeyEvent*>(event)->key()); });
    }
    return QMainWindow::eventFilter(watched, event);
}

}
