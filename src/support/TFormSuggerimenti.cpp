/*
 * Shows tips as bold read-only text in a small tool window. The free functions create it under a
 * guard, fill it from a cp1252 file or from a given text, and then place it. Given a control, it
 * opens non-modal at the control's top-left corner, kept on the screen, and closes itself when it
 * loses activation. Without a control it is centred on the primary screen and run through
 * RunModal. WA_DeleteOnClose destroys it once it is closed.
 */
#include "support/TFormSuggerimenti.h"

#include "base/Cp1252.h"
#include "support/Guard.h"
#include "support/Seams.h"

#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace contivo {

TFormSuggerimenti::TFormSuggerimenti(QWidget* parent)
    : QDialog(parent)
    , m_text(new QPlainTextEdit)
{
    setObjectName(QStringLiteral("FormSuggerimenti"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    m_text->setObjectName(QStringLiteral("MemoSuggerimenti"));
    m_text->setReadOnly(true);
    QFont font = m_text->font();
    font.setBold(true);
    m_text->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
    resize(320, 180);
}

void TFormSuggerimenti::setLines(const QStringList& lines)
{
    m_text->setPlainText(lines.join(QLatin1Char('\n')));
}

QStringList TFormSuggerimenti::lines() const
{
    return m_text->toPlainText().split(QLatin1Char('\n'));
}

// Each axis is checked on its own against the screen's far edge. With the corner at (1800, 1000),
// a 320x180 window and a 1920x1080 screen at the origin, 2120 passes 1920 and 1180 passes 1080.
// The window therefore goes to (1480, 820), with its bottom-right corner at the control's corner.
QPoint TFormSuggerimenti::positionNear(const QPoint& controlCorner, const QSize& window, const QRect& screen)
{
    QPoint at = controlCorner;
    if (at.x() + window.width() > screen.x() + screen.width())
        at.rx() -= window.width();
    if (at.y() + window.height() > screen.y() + screen.height())
        at.ry() -= window.height();
    return at;
}

void TFormSuggerimenti::placeAndShow(QWidget* control)
{
    if (control) {
        const QPoint corner = control->mapToGlobal(QPoint(0, 0));
        // Falls back to the primary screen when the corner lies on no screen; with no screen at
        // all, the rectangle passed is empty.
        const QScreen* screen = QGuiApplication::screenAt(corner);
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        move(positionNear(corner, frameGeometry().size(), screen ? screen->geometry() : QRect()));
        show();
        raise();
        activateWindow();
        return;
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Centres the window's own size, frame excluded: on a 1920x1080 screen a 320x180 window
        // goes to (800, 450).
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    RunModal(*this);
}

void TFormSuggerimenti::showText(const QString& caption, const QString& text, QWidget* control)
{
    setWindowTitle(caption);
    setLines({ text });
    placeAndShow(control);
}

void TFormSuggerimenti::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // FormDeactivate: a click anywhere else closes the window.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        close();
}

TFormSuggerimenti* CreateTipsWindow(QWidget* parent)
{
    // Stays null unless the guarded lambda completes the construction, so a failed creation
    // returns null.
    TFormSuggerimenti* window = nullptr;
    guardedAt(CatchSite { QStringLiteral("Errore nella creazione della finestra."), "Support\\Suggerimenti",
                  "Create", 24 },
        [&] { window = new TFormSuggerimenti(parent); });
    return window;
}

TFormSuggerimenti* ShowTipsFile(const QString& path, QWidget* control)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return nullptr;
    QString text = cp1252::decode(file.readAll());
    // Turns CRLF line ends into LF and drops one final newline, so the split below gives no empty
    // last line: a file holding a, CRLF, b, CRLF becomes the two lines a and b.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // Parented to the control's top-level window. The QPointer lets the returned value become null
    // if the window has been destroyed on close by then.
    QPointer<TFormSuggerimenti> window = CreateTipsWindow(control ? control->window() : nullptr);
    if (!window)
        return nullptr;
    window->setWindowTitle(QStringLiteral("Suggerimenti"));
    window->setLines(text.split(QLatin1Char('\n')));
    window->placeAndShow(control);
    return window;
}

TFormSuggerimenti* ShowTipsText(const QString& caption, const QString& text, QWidget* control)
{
    QPointer<TFormSuggerimenti> window = CreateTipsWindow(control ? control->window() : nullptr);
    if (!window)
        return nullptr;
    window->showText(caption, text, control);
    return window;
}

}
