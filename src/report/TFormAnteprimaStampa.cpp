/*
 * Drives the print preview dialog. It loads a template and prepares the report a few pages per
 * event-loop turn under a zero-interval timer, showing the pages already made, and lets the user
 * page, zoom, search, print and export. startReport creates the ReportPreparation and its first
 * page. prepareStep continues until the preparation finishes, fails or is stopped; endPreparation
 * then hides the status-bar progress and enables printing and export again. The report's variables
 * come from a TContesto of name/value pairs read through ReportGetValue. Picture formats go to the
 * page exporter, the others to ExportReport, and ExportDialogState remembers the folder and file
 * between exports.
 */
#include "report/TFormAnteprimaStampa.h"

#include "config/Startup.h"
#include "config/TConfigurazione.h"
#include "export/PrintGrid.h"
#include "lang/Language.h"
#include "platform/Folders.h"
#include "report/ReportOutput.h"
#include "report/ReportPreviewArea.h"
#include "report/TExportPagine.h"
#include "support/Appearance.h"
#include "support/DialogProvider.h"
#include "support/Guard.h"
#include "support/Help.h"
#include "support/MessageBoxes.h"
#include "support/Seams.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace contivo {

using namespace report;

namespace {

// Unit name passed in every CatchSite this file reports.
constexpr char kUnit[] = "Support\\AnteprimaStampa";

/// Pages from which an export shows its progress and can be cancelled.
constexpr int kProgressFromPages = 20;

/// Pages prepared in one turn of the event loop while the preview is open: few enough that the
/// window stays responsive (scrolling, cancel), many enough that the turns cost little.
constexpr int kPagesPerStep = 8;

}

// -----------------------------------------------------------------------------------------------
// Print context

void TContesto::setValue(const QString& name, const QString& value)
{
    // Setting a name that already exists removes its old entry before appending, so names stay
    // unique and a replaced value moves to the end.
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first == name) {
            m_entries.removeAt(i);
            break;
        }
    }
    m_entries.append({ name, value });
}

QString TContesto::value(const QString& name) const
{
    // Linear search by exact name; an unknown name gives a null QString.
    for (const auto& [n, v] : m_entries)
        if (n == name)
            return v;
    return QString();
}

QStringList TContesto::entries() const
{
    // One "name=value" per entry in the stored order, for example "Copie=2".
    QStringList list;
    for (const auto& [n, v] : m_entries)
        list << n + QLatin1Char('=') + v;
    return list;
}

// -----------------------------------------------------------------------------------------------
// Export menu and its save dialog

const QList<ExportMenuEntry>& ExportMenuEntries()
{
    // Each entry holds the object name, the caption, the default extension, the filter as
    // "description|pattern" pairs, and the ExportReport format name. An empty format sends the
    // entry to the page exporter, which picks its operation by the extension.
    static const QList<ExportMenuEntry> entries = {
        { "PopupPdfStandard", "Esporta come PDF (Standard, *.PDF)", ".pdf", "File PDF (*.pdf)|*.PDF", "pdf" },
        { "PopupPdfImmagine", "Esporta come PDF (Immagine, *.PDF)", ".pdf", "File PDF (*.pdf)|*.PDF", "" },
        { "PopupBMP", "Esporta come BMP (*.BMP)", ".bmp", "File BMP (*.bmp)|*.BMP", "" },
        { "PopupJPG", "Esporta come JPEG (*.JPG)", ".jpg", "File JPG (*.jpg)|*.JPG", "" },
        { "PopupTXT", "Esporta come TXT (*.TXT)", ".txt",
            "File TXT (*.txt)|*.TXT|File TXT (Opzioni avanzate) (*.txt)|*.TXT", "txt" },
        { "PopupCSV", "Esporta come CSV (*.CSV)", ".csv",
            "File CSV (*.csv)|*.CSV|File CSV (Opzioni avanzate) (*.csv)|*.CSV", "csv" },
        { "PopupXLS", "Esporta come XLS (*.XLS)", ".xls",
            "File XLS (*.xls)|*.XLS|File XLS (Opzioni avanzate) (*.xls)|*.XLS", "xls" },
        { "PopupRTFTesto", "Esporta come RTF (Solo Testo) (*.RTF)", ".rtf", "File RTF (*.rtf)|*.RTF", "rtf" },
        { "PopupRTF", "Esporta come RTF (*.RTF)", ".rtf", "File RTF (*.rtf)|*.RTF", "rtf-layout" },
        { "PopupHTMLTesto", "Esporta come HTML (Solo Testo) (*.HTM)", ".html",
            "File HTML (*.htm)|*.HTM|File HTML (Opzioni avanzate) (*.html)|*.HTML", "html" },
        { "PopupHTML", "Esporta come HTML (*.HTML)", ".html", "File HTML (*.html)|*.HTML", "html-layout" },
        { "PopupEMF", "Esporta come EMF (*.EMF)", ".emf", "File EMF (*.emf)|*.EMF", "" },
        { "PopupWMF", "Esporta come WMF (*.WMF)", ".wmf", "File WMF (*.wmf)|*.WMF", "" },
    };
    return entries;
}

namespace {

/// "Desc (*.pdf)|*.PDF|Other (*.txt)|*.TXT" in the dialog's own syntax, each pattern in both
/// cases (file names on this system are case-sensitive).
QString qtFilter(const QString& filter)
{
    // Parts are read two at a time, and a trailing description without a pattern is dropped. For
    // "File PDF (*.pdf)|*.PDF", the description loses its parenthesis and the result is "File PDF
    // (*.pdf *.PDF)", with pairs joined by ";;".
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const QString pattern = parts[i + 1];
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        if (open >= 0)
            description = description.left(open).trimmed();
        out << QStringLiteral("%1 (%2 %3)").arg(description, pattern.toLower(), pattern.toUpper());
    }
    return out.join(QStringLiteral(";;"));
}

}

FileDialogRequest ExportDialogState::request(const ExportMenuEntry& entry)
{
    // The first dialog opens in the program's folder.
    if (m_folder.isEmpty())
        m_folder = CartellaProgramma();
    const QString extension = QString::fromLatin1(entry.extension);
    // A file chosen for another extension is forgotten, so the TXT dialog never offers a .pdf
    // name. The two PDF entries share ".pdf" and therefore keep the name between them.
    if (extension != m_extension)
        m_file.clear();
    m_extension = extension;
    FileDialogRequest request;
    request.title = QStringLiteral("Esporta stampa");
    request.filter = qtFilter(QString::fromLatin1(entry.filter));
    // Without its leading dot: ".pdf" gives "pdf".
    request.defaultExtension = extension.mid(1);
    request.initialFolder = m_folder;
    request.initialFile = m_file;
    return request;
}

void ExportDialogState::chosen(const QString& path)
{
    m_file = path;
    // The next dialog opens in the folder of the last file chosen.
    m_folder = QFileInfo(path).absolutePath();
}

// -----------------------------------------------------------------------------------------------
// The window

TFormAnteprimaStampa::TFormAnteprimaStampa(QWidget* parent, const QString& language)
    : TModalForm(parent)
    , m_context(std::make_unique<TContesto>(QStringLiteral("ContestoStampa")))
    , m_language(language)
    , m_pageExport(std::make_unique<TExportPagine>())
{
    setObjectName(QStringLiteral("FormAnteprimaStampa"));
    EnableHelpKey(this);
    setWindowTitle(QStringLiteral("Anteprima di stampa"));
    resize(695, 480);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowState(Qt::WindowMaximized);
    buildWindow();
    if (SettingsReady())
        BindFormPlacement(GetSettings(), *this);
}

TFormAnteprimaStampa::~TFormAnteprimaStampa() = default;

QToolButton* TFormAnteprimaStampa::addButton(
    const char* name, const char* hint, const char* picture, void (TFormAnteprimaStampa::*handler)())
{
    auto* button = new QToolButton(m_bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    // An empty hint, as for BtnChiudiPagina, leaves the button without a tooltip.
    if (*hint)
        button->setToolTip(QString::fromUtf8(hint));
    try {
        SkinButton(button, QString::fromLatin1(picture));
    } catch (const std::exception&) {
        // A damaged picture leaves the button without its icon.
    }
    // Without an icon, the button shows its name minus the first three letters, so "BtnStampa"
    // reads "Stampa".
    if (button->icon().isNull())
        button->setText(QString::fromLatin1(name).mid(3));
    connect(button, &QToolButton::clicked, this, guardedSlot(this, handler));
    m_bar->addWidget(button);
    return button;
}

void TFormAnteprimaStampa::buildWindow()
{
    // A main window inside the dialog carries the menu and lets the bar be dragged to the top or
    // the bottom of the preview.
    m_frame = new QMainWindow(this);
    m_frame->setWindowFlags(Qt::Widget); // a main window is a top-level window unless told otherwise
    m_frame->setObjectName(QStringLiteral("PnlAnteprima"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);

    QMenu* menu = m_frame->menuBar()->addMenu(QStringLiteral("&Anteprima"));
    menu->setObjectName(QStringLiteral("MenuAnteprima"));
    const auto addItem = [&](const char* name, const char* caption, void (TFormAnteprimaStampa::*handler)()) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, guardedSlot(this, handler));
    };
    addItem("MenuPaginaSuccessiva", "Pagina successiva", &TFormAnteprimaStampa::BtnPageRightClick);
    addItem("MenuPaginaPrecedente", "Pagina precedente", &TFormAnteprimaStampa::BtnPageLeftClick);
    menu->addSeparator();
    addItem("MenuZoomAvanti", "Zoom avanti", &TFormAnteprimaStampa::BtnZoomInClick);
    addItem("MenuZoomIndietro", "Zoom indietro", &TFormAnteprimaStampa::BtnZoomOutClick);
    addItem("MenuLarghezzaMargini", "Larghezza margini", &TFormAnteprimaStampa::BtnNormalZoomClick);
    menu->addSeparator();
    addItem("MenuStampa", "Stampa", &TFormAnteprimaStampa::BtnStampaClick);
    addItem("MenuImpostaStampante", "Imposta stampante", &TFormAnteprimaStampa::BtnImpostaStampaClick);
    menu->addSeparator();
    addItem("MenuEsci", "Esci", &TFormAnteprimaStampa::BtnChiudiPaginaClick);

    m_bar = new QToolBar(m_frame);
    m_bar->setObjectName(QStringLiteral("BarraPulsantiStampa"));
    // The bar can be dragged only between the top and the bottom, and it can never float on its
    // own.
    m_bar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    m_bar->setFloatable(false);
    m_frame->addToolBar(Qt::TopToolBarArea, m_bar);

    m_btnStampa = addButton("BtnStampa", "Stampa il documento correntemente visualizzato.", "BtnStampa",
        &TFormAnteprimaStampa::BtnStampaClick);
    addButton("BtnImpostaStampa", "Visualizza il pannello di impostazione delle stampanti.",
        "BtnImpostaStampa", &TFormAnteprimaStampa::BtnImpostaStampaClick);
    m_bar->addSeparator();
    addButton(
        "BtnZoomIn", "Ingandisce l'anteprima di stampa.", "BtnZoomIn", &TFormAnteprimaStampa::BtnZoomInClick);
    addButton("BtnNormalZoom", "Riporta l'anteprima alle dimensioni standard.", "BtnNormalZoom",
        &TFormAnteprimaStampa::BtnNormalZoomClick);
    addButton(
        "BtnZoomOut", "Riduce l'anteprima di stampa.", "BtnZoomOut", &TFormAnteprimaStampa::BtnZoomOutClick);
    m_bar->addSeparator();
    addButton("BtnPageLeft", "Passa alla pagina precedente.", "BtnPaginaPrecedente",
        &TFormAnteprimaStampa::BtnPageLeftClick);
    m_editPagina = new QLineEdit(m_bar);
    m_editPagina->setObjectName(QStringLiteral("EditPagina"));
    m_editPagina->setToolTip(QStringLiteral("Pagina corrente."));
    // Read-only: it only shows the "current/total" text written by AggiornaNumeroPagina.
    m_editPagina->setReadOnly(true);
    m_editPagina->setAlignment(Qt::AlignCenter);
    m_editPagina->setFixedWidth(80);
    m_bar->addWidget(m_editPagina);
    addButton("BtnPageRight", "Passa alla pagina successiva.", "BtnPaginaSuccessiva",
        &TFormAnteprimaStampa::BtnPageRightClick);
    m_bar->addSeparator();
    m_btnEsporta = addButton("BtnEsporta", "Esporta il documento in formato PDF.", "BtnEsportaStampa",
        &TFormAnteprimaStampa::BtnEsportaClick);
    m_bar->addSeparator();
    m_editRicerca = new QLineEdit(m_bar);
    m_editRicerca->setObjectName(QStringLiteral("EditRicerca"));
    m_editRicerca->setToolTip(QStringLiteral("Testo ricerca."));
    m_editRicerca->setFrame(false);
    m_editRicerca->setFixedWidth(160);
    m_editRicerca->setPlaceholderText(QStringLiteral("Cerca..."));
    // Enter in the search field searches just as the BtnRicerca button does.
    connect(m_editRicerca, &QLineEdit::returnPressed, this,
        guardedSlot(this, &TFormAnteprimaStampa::BtnRicercaClick));
    m_bar->addWidget(m_editRicerca);
    addButton("BtnRicerca", "Cerca il testo indicato a fianco nel documento.", "BtnCercaTesto",
        &TFormAnteprimaStampa::BtnRicercaClick);
    // The expanding spacer pushes the close button to the far end of the bar.
    auto* spacer = new QWidget(m_bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_bar->addWidget(spacer);
    addButton("BtnChiudiPagina", "", "BtnChiudiPagina", &TFormAnteprimaStampa::BtnChiudiPaginaClick);

    m_popupEsporta = new QMenu(this);
    m_popupEsporta->setObjectName(QStringLiteral("PopupEsportaStampa"));
    for (const ExportMenuEntry& entry : ExportMenuEntries()) {
        QAction* action = m_popupEsporta->addAction(QString::fromUtf8(entry.caption));
        action->setObjectName(QString::fromLatin1(entry.objectName));
        // The outer lambda holds its own copy of the entry, so the reference the inner lambda
        // passes to exportItem stays valid after the loop.
        connect(action, &QAction::triggered, this,
            [this, entry] { guarded([this, &entry] { exportItem(entry); }); });
    }

    m_preview = new ReportPreviewArea(m_frame);
    m_frame->setCentralWidget(m_preview);

    // The status bar is empty but while a long report is being prepared: then it shows how far
    // the preparation is and offers to stop it.
    QStatusBar* status = m_frame->statusBar();
    status->setObjectName(QStringLiteral("BarraStato"));
    m_prepareLabel = new QLabel(status);
    m_prepareLabel->setObjectName(QStringLiteral("EtichettaPreparazione"));
    m_prepareBar = new QProgressBar(status);
    m_prepareBar->setObjectName(QStringLiteral("ProgressoPreparazione"));
    // The preparation's progress() is multiplied by 1000 to fill this range.
    m_prepareBar->setRange(0, 1000);
    m_prepareBar->setTextVisible(false);
    m_prepareBar->setMaximumWidth(240);
    m_prepareCancel = new QPushButton(QStringLiteral("Annulla"), status);
    m_prepareCancel->setObjectName(QStringLiteral("BtnAnnullaPreparazione"));
    connect(m_prepareCancel, &QPushButton::clicked, this,
        guardedSlot(this, &TFormAnteprimaStampa::BtnAnnullaPreparazioneClick));
    status->addWidget(m_prepareLabel);
    status->addPermanentWidget(m_prepareBar);
    status->addPermanentWidget(m_prepareCancel);
    m_prepareLabel->hide();
    m_prepareBar->hide();
    m_prepareCancel->hide();
    m_prepareTimer = new QTimer(this);
    // With a zero interval, a step runs each time the event loop has no other events, so painting
    // and input are handled between steps.
    m_prepareTimer->setInterval(0);
    connect(m_prepareTimer, &QTimer::timeout, this, [this] { prepareStep(); });
    // The page counter follows scrolling as well as the paging buttons.
    connect(m_preview, &ReportPreviewArea::currentPageChanged, this, [this](int) { AggiornaNumeroPagina(); });
}

ReportRequest TFormAnteprimaStampa::currentRequest() const
{
    // Built once per startReport, so the context values are those present at that moment.
    ReportRequest request;
    request.dataSets = m_dataSets;
    request.rounding = m_rounding;
    // Every ContestoStampa.<name> the template uses is answered by ReportGetValue.
    for (const auto& [name, value] : m_context->pairs()) {
        QString v;
        ReportGetValue(QStringLiteral("ContestoStampa.") + name, v);
        request.variables.append({ name, v });
    }
    return request;
}

bool TFormAnteprimaStampa::ReportGetValue(const QString& name, QString& value) const
{
    // Answers only names with the prefix: "ContestoStampa.Copie" reads the context entry "Copie".
    // Any other name returns false and leaves value untouched.
    static const QString prefix = QStringLiteral("ContestoStampa.");
    if (!name.startsWith(prefix))
        return false;
    value = m_context->value(name.mid(prefix.size()));
    return true;
}

bool TFormAnteprimaStampa::startReport(const QString& templatePath, ReportRounding rounding)
{
    // Stops any preparation still running, so a pending tick cannot reach the preparation about to
    // be replaced.
    m_prepareTimer->stop();
    try {
        m_rounding = rounding;
        // The preview lets go of the old report before m_preparation, which owns it, is destroyed.
        m_report = nullptr;
        m_preview->setReport(nullptr);
        m_preparation.reset();
        m_template.emplace(LoadReportTemplate(templatePath));
        m_preparation = std::make_unique<ReportPreparation>(*m_template, currentRequest(), Now());
        // One page is prepared at once so the window has something to show; the timer prepares the
        // rest.
        m_preparation->prepareMore(1);
        m_report = &m_preparation->report();
        if (!m_report->title.isEmpty())
            setWindowTitle(QStringLiteral("Anteprima di stampa - ") + m_report->title);
        m_preview->setReport(m_report);
        m_preview->setPageWidth();
        AggiornaNumeroPagina();
    } catch (const std::exception& error) {
        // After a failure m_report stays null, and printing, export and search then return at
        // once.
        m_report = nullptr;
        m_preview->setReport(nullptr);
        m_preparation.reset();
        reportCaught(error,
            CatchSite { QStringLiteral("Errore nella generazione dell'anteprima.\n")
                    + QString::fromUtf8(error.what()),
                kUnit, "BtnStampaClick", 128 });
        return false;
    }
    if (!m_preparation->finished()) {
        // Printing and exporting wait for the whole report (or for the user to stop it).
        setPrintAndExportEnabled(false);
        m_prepareBar->setValue(int(m_preparation->progress() * 1000));
        m_prepareLabel->setText(QStringLiteral("Preparazione della stampa..."));
        m_prepareLabel->show();
        m_prepareBar->show();
        m_prepareCancel->show();
        m_prepareTimer->start();
    }
    return true;
}

bool TFormAnteprimaStampa::loadReport(const QString& templatePath, ReportRounding rounding)
{
    // The blocking variant prepares the whole report before returning. It is false only when the
    // template or the first page failed.
    if (!startReport(templatePath, rounding))
        return false;
    while (preparing())
        prepareStep();
    return m_report != nullptr;
}

bool TFormAnteprimaStampa::preparing() const
{
    // Finishing and stopping both end the preparation; with no preparation at all, nothing is
    // running.
    return m_preparation && !m_preparation->finished() && !m_preparation->stopped();
}

void TFormAnteprimaStampa::prepareStep()
{
    // A tick that arrives after the preparation has ended, by finishing, stopping or failing, only
    // stops the timer.
    if (!preparing()) {
        m_prepareTimer->stop();
        return;
    }
    try {
        // kPagesPerStep pages per tick; the report grows under the preview between ticks.
        m_preparation->prepareMore(kPagesPerStep);
    } catch (const std::exception& error) {
        // What was prepared stays in view; the error says why the rest is missing.
        m_preparation->stop();
        endPreparation();
        reportCaught(error,
            CatchSite { QStringLiteral("Errore nella generazione dell'anteprima.\n")
                    + QString::fromUtf8(error.what()),
                kUnit, "BtnStampaClick", 128 });
        return;
    }
    m_prepareBar->setValue(int(m_preparation->progress() * 1000));
    m_prepareLabel->setText(
        QStringLiteral("Preparazione della stampa: %1 pagine...").arg(m_report->pages.size()));
    // The last step goes through endPreparation, which redraws everything; otherwise the preview
    // is only told that pages were added.
    if (!preparing())
        endPreparation();
    else
        m_preview->pagesAdded();
    AggiornaNumeroPagina();
}

void TFormAnteprimaStampa::BtnAnnullaPreparazioneClick()
{
    if (!preparing())
        return;
    // Stopping keeps the pages prepared so far. Printing and export become available for this
    // partial report, and the status bar states how many pages it holds.
    m_preparation->stop();
    endPreparation();
    AggiornaNumeroPagina();
    m_frame->statusBar()->showMessage(
        QStringLiteral("Preparazione interrotta: l'anteprima contiene le prime %1 pagine.")
            .arg(m_report->pages.size()));
}

void TFormAnteprimaStampa::setPrintAndExportEnabled(bool enabled)
{
    m_btnStampa->setEnabled(enabled);
    m_btnEsporta->setEnabled(enabled);
    // The menu's print item is looked up by its object name. Printer setup stays available, and
    // BtnStampaClick and exportItem also refuse to run while preparing().
    if (auto* print = findChild<QAction*>(QStringLiteral("MenuStampa")))
        print->setEnabled(enabled);
}

void TFormAnteprimaStampa::endPreparation()
{
    m_prepareTimer->stop();
    m_prepareLabel->hide();
    m_prepareBar->hide();
    m_prepareCancel->hide();
    setPrintAndExportEnabled(true);
    // The page counts were filled in (or settled as "…"): draw the pages again.
    m_preview->pagesAdded();
}

bool TFormAnteprimaStampa::showReport(const QString& templatePath, ReportRounding rounding)
{
    if (!startReport(templatePath, rounding))
        return false;
    // The timer started by startReport keeps preparing pages while the window is open.
    RunModal(*this);
    return true;
}

void TFormAnteprimaStampa::showEvent(QShowEvent* event)
{
    TModalForm::showEvent(event);
    AggiornaNumeroPagina();
    // Translated on every show whenever a language was given.
    if (!m_language.isEmpty())
        TranslateForm(this, m_language);
    focusPages();
}

bool TFormAnteprimaStampa::event(QEvent* event)
{
    // The base class handles the event first; only then does an activation move the focus.
    const bool handled = TModalForm::event(event);
    // Coming back to the window puts the keyboard on the pages again.
    if (event->type() == QEvent::WindowActivate)
        focusPages();
    return handled;
}

void TFormAnteprimaStampa::focusPages()
{
    // The keyboard and the wheel scroll the pages at once.
    QScrollBar* bar = m_preview->verticalScrollBar();
    // Focus moves only when there is something to scroll: the window is visible and the vertical
    // bar is shown and enabled.
    if (isVisible() && bar->isVisible() && bar->isEnabled())
        m_preview->setFocus();
}

void TFormAnteprimaStampa::closeEvent(QCloseEvent* event)
{
    // The page exporter reads the prepared pages while its progress window lets events through:
    // the window stays until it has finished.
    if (m_pageExportRunning) {
        event->ignore();
        return;
    }
    TModalForm::closeEvent(event);
    // Preparation stops only once the close has been accepted, so a refused close keeps preparing.
    if (event->isAccepted() && preparing()) {
        m_preparation->stop();
        m_prepareTimer->stop();
    }
}

void TFormAnteprimaStampa::AggiornaNumeroPagina()
{
    // For example "3/12". The count is the preview's, so it grows during preparation.
    m_editPagina->setText(QStringLiteral("%1/%2").arg(m_preview->currentPage()).arg(m_preview->pageCount()));
}

void TFormAnteprimaStampa::BtnZoomInClick()
{
    // Each click moves by kZoomStep; at or above kMaxZoom the click does nothing.
    if (m_preview->zoom() < ReportPreviewArea::kMaxZoom)
        m_preview->setZoom(m_preview->zoom() + ReportPreviewArea::kZoomStep);
}

void TFormAnteprimaStampa::BtnZoomOutClick()
{
    // The same as zooming in, but bounded by kMinZoom.
    if (m_preview->zoom() > ReportPreviewArea::kMinZoom)
        m_preview->setZoom(m_preview->zoom() - ReportPreviewArea::kZoomStep);
}

void TFormAnteprimaStampa::BtnNormalZoomClick()
{
    m_preview->setPageWidth();
}

void TFormAnteprimaStampa::BtnPageRightClick()
{
    // There is no bound check here: goToPage receives currentPage plus one even on the last page.
    m_preview->goToPage(m_preview->currentPage() + 1);
    AggiornaNumeroPagina();
}

void TFormAnteprimaStampa::BtnPageLeftClick()
{
    m_preview->goToPage(m_preview->currentPage() - 1);
    AggiornaNumeroPagina();
}

void TFormAnteprimaStampa::BtnStampaClick()
{
    // Nothing is printed without a report or while pages are still being made.
    if (!m_report || preparing())
        return;
    if (!PrinterInstalled()) {
        ShowError(QStringLiteral("Nessuna stampante installata: impossibile stampare."));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_report->title);
    // The print dialog offers 1 up to the number of pages currently prepared.
    printer.setFromTo(1, int(m_report->pages.size()));
    printer.setPrintRange(QPrinter::AllPages);
    if (!RunPrintDialogFor(printer, this))
        return;
    // from and to stay 0 when all pages were chosen. A page range or the current page narrows
    // them: on page 4, "current page" gives from = to = 4.
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = m_preview->currentPage();
    }
    guardedAt(CatchSite { QStringLiteral("Impossibile stampare il report"), kUnit, "BtnStampaClick", 50 },
        [&] { PrintReport(*m_report, printer, from, to); });
}

void TFormAnteprimaStampa::BtnImpostaStampaClick()
{
    if (!PrinterInstalled()) {
        ShowError(QStringLiteral("Nessuna stampante installata: impossibile impostare la stampa."));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    QPageSetupDialog dialog(&printer, this);
    RunModal(dialog);
}

void TFormAnteprimaStampa::BtnRicercaClick()
{
    const QString text = m_editRicerca->text().trimmed();
    if (text.isEmpty() || !m_report)
        return;
    // A different text, ignoring case, restarts from the first page. The same text continues after
    // the last match, so pressing Enter again finds the next one.
    if (text.compare(m_findText, Qt::CaseInsensitive) != 0) {
        m_findText = text;
        m_findPage = 0;
        m_findItem = -1;
    }
    const int pages = int(m_report->pages.size());
    // From the item after the last match to the end, then once more from the start.
    const int startPage = std::max(1, m_findPage);
    for (int pass = 0; pass < 2; ++pass) {
        for (int p = pass == 0 ? startPage : 1; p <= pages; ++p) {
            const auto& items = m_report->pages[size_t(p - 1)].items;
            const int firstItem = (pass == 0 && p == m_findPage) ? m_findItem + 1 : 0;
            for (int i = firstItem; i < int(items.size()); ++i) {
                const PreparedItem& item = items[size_t(i)];
                // Only text items count, and they match by substring, ignoring case.
                if (item.kind == PreparedItem::Kind::Text && item.text.contains(text, Qt::CaseInsensitive)) {
                    m_findPage = p;
                    m_findItem = i;
                    m_preview->setHighlight(p, item.rect);
                    AggiornaNumeroPagina();
                    return;
                }
            }
        }
        if (m_findPage == 0)
            break; // nothing anywhere: no second pass
    }
    m_preview->setHighlight(0, QRectF());
    ShowInfo(QStringLiteral("Il testo \"%1\" non si trova nel documento.").arg(text));
}

void TFormAnteprimaStampa::BtnChiudiPaginaClick()
{
    close();
}

void TFormAnteprimaStampa::BtnEsportaClick()
{
    // The popup opens just under the export button.
    m_popupEsporta->popup(m_btnEsporta->mapToGlobal(QPoint(0, m_btnEsporta->height())));
}

void TFormAnteprimaStampa::exportItem(const ExportMenuEntry& entry)
{
    const QString format = QString::fromLatin1(entry.format);
    // Checked here as well as through the disabled button: no export without a report or during
    // preparation.
    if (!m_report || preparing())
        return;
    const QString path = DialogProvider::instance().saveFileName(this, m_exportDialog.request(entry));
    // An empty path ends the export before anything is written.
    if (path.isEmpty())
        return;
    m_exportDialog.chosen(path);
    if (format.isEmpty()) {
        // The page exporter shows its own progress window (not modal) and its own error message.
        // Meanwhile the preview takes no command and does not close: the pages being written
        // are the ones it holds.
        m_pageExport->setReport(*m_report);
        m_pageExportRunning = true;
        // Disabling the whole form blocks every button and menu while the exporter's non-modal
        // window handles events. Closing is refused separately through m_pageExportRunning.
        setEnabled(false);
        // The flag is cleared and the form enabled again however ExportPagesByExtension returns, a
        // thrown exception included.
        const auto restore = qScopeGuard([this] {
            m_pageExportRunning = false;
            setEnabled(true);
        });
        // The result is not checked; the page exporter shows its own error. The operation comes
        // from the entry's extension, and the base name is the path without its extension:
        // "/tmp/stampa.pdf" gives "/tmp/stampa" and writes "/tmp/stampa.PDF".
        ExportPagesByExtension(*m_pageExport, QString::fromLatin1(entry.extension), PageExportBaseName(path));
        return;
    }
    // The pages shown are the pages exported: same data, same variables, same rounding.
    const int pages = int(m_report->pages.size());
    std::unique_ptr<QProgressDialog> progress;
    // Only reports of kProgressFromPages (20) pages or more get a progress dialog, and it appears
    // only after 300 ms.
    if (pages >= kProgressFromPages) {
        progress = std::make_unique<QProgressDialog>(
            QStringLiteral("Esportazione in corso..."), QStringLiteral("Annulla"), 0, pages, this);
        progress->setObjectName(QStringLiteral("ProgressoEsportazione"));
        progress->setWindowTitle(windowTitle());
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(300);
    }
    ExportProgress step;
    if (progress) {
        // Receives the pages done and the total. It returns false once Annulla has been pressed.
        step = [&](int done, int total) {
            progress->setLabelText(QStringLiteral("Pagina... %1 di %2").arg(done).arg(total));
            progress->setValue(done);
            // Lets the window-modal dialog paint and take the click on Annulla between pages.
            QCoreApplication::processEvents();
            return !progress->wasCanceled();
        };
    }
    try {
        // For shorter reports step stays an empty function.
        ExportReport(*m_report, PagesOf(*m_report), format, path, step);
    } catch (const Cancelled&) {
        // Only a cancellation is handled here; any other error leaves this method.
        ShowInfo(QStringLiteral("Esportazione annullata: nessun file è stato scritto."));
    }
}

}
