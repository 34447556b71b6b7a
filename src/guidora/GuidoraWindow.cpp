/*
 * Main window of the help viewer: a HelpBrowser page, a navigation toolbar, a find bar hidden
 * under the page, and a status bar with one label. openPage loads the first page and sets the
 * target of the Indice button. After that, anchor clicks go to followLink, where LinkPolicy
 * decides whether the link loads in the browser, goes to the desktop, or is refused with a
 * message. The browser's history signals enable Indietro and Avanti, and each change of source
 * refreshes the window title and clears the status line. findText searches the current page and
 * wraps around once.
 */
#include "guidora/GuidoraWindow.h"

#include "guidora/HelpBrowser.h"
#include "guidora/LinkPolicy.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace guidora {

namespace {

// The index page is looked for in the same folder as the page passed to openPage.
const QString kIndexPage = QStringLiteral("Indice.htm");
const QString kProduct = QStringLiteral("Guida di Contivo");

}

GuidoraWindow::GuidoraWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_browser(new HelpBrowser)
{
    setObjectName(QStringLiteral("FormGuidora"));
    setWindowTitle(kProduct);
    resize(860, 680);

    m_browser->setObjectName(QStringLiteral("Pagina"));
    m_browser->setFrameShape(QFrame::NoFrame);
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_browser, 1);
    setCentralWidget(central);

    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("BarraStato"));
    // Plain text makes link addresses and messages that contain < or & show literally.
    m_status->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(m_status, 1);

    buildActions();
    buildFindBar();
    // The find bar is added after the page, so it sits below it, and stays hidden until
    // showFindBar.
    layout->addWidget(m_findBar);

    connect(m_browser, &QTextBrowser::anchorClicked, this, &GuidoraWindow::followLink);
    // An empty URL arrives when the pointer leaves a link, and it clears the status line.
    connect(m_browser, QOverload<const QUrl&>::of(&QTextBrowser::highlighted), this,
        [this](const QUrl& link) { showStatus(link.isEmpty() ? QString() : link.toDisplayString()); });
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        updateTitle();
        showStatus(QString());
    });
}

void GuidoraWindow::buildActions()
{
    QToolBar* bar = addToolBar(QStringLiteral("Navigazione"));
    bar->setObjectName(QStringLiteral("BarraNavigazione"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    m_back = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("Indietro"));
    m_back->setObjectName(QStringLiteral("BtnIndietro"));
    // Backspace works alongside the platform's own Back key.
    m_back->setShortcuts({ QKeySequence::Back, QKeySequence(Qt::Key_Backspace) });
    // The button stays disabled until backwardAvailable reports that there is history; the same
    // holds for Avanti.
    m_back->setEnabled(false);
    connect(m_back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QAction::setEnabled);

    m_forward = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("Avanti"));
    m_forward->setObjectName(QStringLiteral("BtnAvanti"));
    m_forward->setShortcut(QKeySequence::Forward);
    m_forward->setEnabled(false);
    connect(m_forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QAction::setEnabled);

    QAction* home = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), QStringLiteral("Indice"));
    home->setObjectName(QStringLiteral("BtnIndice"));
    home->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
    home->setToolTip(QStringLiteral("Mostra l'indice della guida"));
    connect(home, &QAction::triggered, this, [this] {
        // m_home is invalid until openPage sets it, and until then the button does nothing.
        if (m_home.isValid())
            m_browser->setSource(m_home);
    });

    bar->addSeparator();
    QAction* find
        = bar->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QStringLiteral("Trova"));
    find->setObjectName(QStringLiteral("BtnTrova"));
    find->setShortcut(QKeySequence::Find);
    find->setToolTip(QStringLiteral("Cerca un testo nella pagina (Ctrl+F)"));
    connect(find, &QAction::triggered, this, &GuidoraWindow::showFindBar);
}

void GuidoraWindow::buildFindBar()
{
    m_findBar = new QWidget;
    m_findBar->setObjectName(QStringLiteral("PnlTrova"));
    auto* layout = new QHBoxLayout(m_findBar);
    layout->setContentsMargins(6, 4, 6, 4);
    auto* label = new QLabel(QStringLiteral("Trova:"));
    m_findEdit = new QLineEdit;
    m_findEdit->setObjectName(QStringLiteral("EditTrova"));
    m_findEdit->setClearButtonEnabled(true);
    label->setBuddy(m_findEdit);
    // The lambda captures this so that the buttons use the window's style for their icons.
    const auto button = [this](const QString& name, const QString& text, QStyle::StandardPixmap icon) {
        auto* b = new QToolButton;
        b->setObjectName(name);
        b->setText(text);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        return b;
    };
    QToolButton* next
        = button(QStringLiteral("BtnTrovaSuccessivo"), QStringLiteral("Successivo"), QStyle::SP_ArrowDown);
    QToolButton* previous
        = button(QStringLiteral("BtnTrovaPrecedente"), QStringLiteral("Precedente"), QStyle::SP_ArrowUp);
    QToolButton* close = button(QStringLiteral("BtnChiudiTrova"), QString(), QStyle::SP_DialogCloseButton);
    close->setToolButtonStyle(Qt::ToolButtonIconOnly);
    close->setToolTip(QStringLiteral("Chiude la ricerca (Esc)"));
    layout->addWidget(label);
    layout->addWidget(m_findEdit, 1);
    layout->addWidget(next);
    layout->addWidget(previous);
    layout->addWidget(close);
    m_findBar->hide();

    connect(m_findEdit, &QLineEdit::returnPressed, this, [this] { findText(m_findEdit->text()); });
    connect(next, &QToolButton::clicked, this, [this] { findText(m_findEdit->text()); });
    connect(previous, &QToolButton::clicked, this, [this] { findText(m_findEdit->text(), true); });
    connect(close, &QToolButton::clicked, this, [this] {
        m_findBar->hide();
        m_browser->setFocus();
    });
    auto* escape = new QAction(m_findBar);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    // With this context, Escape works only while the focus is inside the find bar. It clicks the
    // close button, which both hides the bar and gives the focus back to the page.
    escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QAction::triggered, close, &QToolButton::click);
    m_findBar->addAction(escape);
}

void GuidoraWindow::showFindBar()
{
    m_findBar->show();
    m_findEdit->setFocus();
    // The old search text is selected, so typing replaces it.
    m_findEdit->selectAll();
}

bool GuidoraWindow::findText(const QString& text, bool backward)
{
    // An empty search does nothing and leaves the status line as it is.
    if (text.isEmpty())
        return false;
    const QTextDocument::FindFlags flags
        = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    // find starts at the current cursor or selection and selects the match, so repeated calls move
    // from one match to the next.
    if (m_browser->find(text, flags)) {
        showStatus(QString());
        return true;
    }
    // From the other end of the page, once.
    QTextCursor cursor = m_browser->textCursor();
    // The cursor jumps to the start when searching forward, or to the end when searching backward,
    // and the search is retried only once. If that retry also fails, the cursor is left at that
    // end.
    cursor.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    m_browser->setTextCursor(cursor);
    if (m_browser->find(text, flags)) {
        showStatus(backward ? QStringLiteral("Ricerca ripresa dalla fine della pagina.")
                            : QStringLiteral("Ricerca ripresa dall'inizio della pagina."));
        return true;
    }
    // The status line quotes the searched text, for example "abc" non si trova in questa pagina.
    showStatus(QStringLiteral("\"%1\" non si trova in questa pagina.").arg(text));
    return false;
}

void GuidoraWindow::openPage(const QString& path)
{
    const QUrl page = QUrl::fromLocalFile(path);
    // Example: opening /guida/Clienti.htm makes /guida/Indice.htm the home page if it exists;
    // otherwise the opened page itself is home.
    const QString index = QFileInfo(path).absolutePath() + QLatin1Char('/') + kIndexPage;
    m_home = QFileInfo::exists(index) ? QUrl::fromLocalFile(index) : page;
    // HtmlResource makes the browser treat the file as HTML.
    m_browser->setSource(page, QTextDocument::HtmlResource);
    updateTitle();
}

void GuidoraWindow::followLink(const QUrl& link)
{
    // The decision is made relative to the current source, so relative links are resolved against
    // the page shown.
    const LinkDecision decision = LinkPolicy::decide(link, m_browser->source());
    switch (decision.kind) {
    case LinkDecision::Kind::OpenPage:
        m_browser->setSource(decision.target, QTextDocument::HtmlResource);
        break;
    case LinkDecision::Kind::OpenExternal:
        // openUrl returns false when no desktop program accepts the target, and the status line
        // says so.
        if (QDesktopServices::openUrl(decision.target))
            showStatus(
                QStringLiteral("Aperto con il programma del sistema: ") + decision.target.toDisplayString());
        else
            showStatus(QStringLiteral("Impossibile aprire ") + decision.target.toDisplayString()
                + QStringLiteral(": nessun programma del sistema lo gestisce."));
        break;
    case LinkDecision::Kind::Refuse:
        // The page stays where it is, and the message given by LinkPolicy is shown.
        showStatus(decision.message);
        break;
    }
}

QString GuidoraWindow::statusText() const
{
    return m_status->text();
}

void GuidoraWindow::showStatus(const QString& text)
{
    m_status->setText(text);
}

void GuidoraWindow::updateTitle()
{
    const QString title = m_browser->documentTitle().trimmed();
    // The document title is trimmed first. An empty title shows the product name alone; otherwise
    // the title is shown as "page title - product name".
    setWindowTitle(title.isEmpty() ? kProduct : title + QStringLiteral(" - ") + kProduct);
}

}
