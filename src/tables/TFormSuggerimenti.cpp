/*
 * Shows a read-only, bold, multi-line text in a small tool window that frees itself when closed.
 * ShowTipsFile and ShowTipsText create the window inside guardedAt, so a failed creation only
 * returns null, then fill its lines and hand it to placeAndShow. With a control, placeAndShow puts
 * the window at the control's corner and shows it without blocking. Without one, it centres the
 * window and runs it modally. Once shown, changeEvent closes the window as soon as it stops being
 * the active one.
 */
#include "tables/TFormSuggerimenti.h"

#include "base/Cp1252.h"
#include "support/Guard.h"
#include "support/Seams.h"

#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace contivo {

TFormSuggerimenti::TFormSuggerimenti(QWidget* parent)
    : QDialog(parent, Qt::Tool)
    , m_text(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("FormSuggerimenti"));
    // Freeing on close matters because changeEvent closes the window on deactivation; after that,
    // any pointer the callers kept is no longer valid.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(320, 160);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_text->setObjectName(QStringLiteral("Testo"));
    m_text->setReadOnly(true);
    QFont bold = m_text->font();
    bold.setBold(true);
    m_text->setFont(bold);
    layout->addWidget(m_text);
}

void TFormSuggerimenti::setLines(const QStringList& lines)
{
    m_text->setPlainText(lines.join(QLatin1Char('\n')));
}

QStringList TFormSuggerimenti::lines() const
{
    return m_text->toPlainText().split(QLatin1Char('\n'));
}

// Each axis moves back by the window's own size only if it would cross the screen's edge. Example:
// corner (900,700), window 320×160, screen 1024×768 gives x 900+320=1220>1024 → 580 and y
// 700+160=860>768 → 540.
QPoint TFormSuggerimenti::placement(QPoint corner, QSize window, QSize screen)
{
    QPoint at = corner;
    if (at.x() + window.width() > screen.width())
        at.rx() -= window.width();
    if (at.y() + window.height() > screen.height())
        at.ry() -= window.height();
    return at;
}

void TFormSuggerimenti::placeAndShow(QWidget* control)
{
    const QScreen* screen = control ? control->screen() : QGuiApplication::primaryScreen();
    // Falls back to a fixed 1024×768 when no screen is found.
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1024, 768);
    if (control) {
        move(placement(control->mapToGlobal(QPoint(0, 0)), size(), screenSize));
        show();
        activateWindow();
        return;
    }
    move((screenSize.width() - width()) / 2, (screenSize.height() - height()) / 2);
    // Turned off for the modal run so closing inside RunModal does not destroy the object while
    // RunModal is still using it; deleteLater frees it once the loop has returned.
    setAttribute(Qt::WA_DeleteOnClose, false);
    RunModal(*this);
    deleteLater();
}

void TFormSuggerimenti::changeEvent(QEvent* event)
{
    // The isVisible test keeps a hidden or not yet shown window from closing itself on an
    // activation change.
    QDialog::changeEvent(event);
    // FormDeactivate: losing the focus closes the window.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        close();
}

TFormSuggerimenti* ShowTipsFile(const QString& path, QWidget* control)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return nullptr;
    QString text = cp1252::decode(file.readAll());
    // Line ends are normalised and one trailing newline is dropped, so "a\r\nb\r\n" becomes the
    // two lines "a" and "b", with no empty last line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // Stays null if the constructor throws inside guardedAt; the caller then gets null and nothing
    // is shown.
    TFormSuggerimenti* tips = nullptr;
    guardedAt(CatchSite { QStringLiteral("Errore nella creazione della finestra."), "Support\\Suggerimenti",
                  "Create", 24 },
        [&] { tips = new TFormSuggerimenti(control ? control->window() : nullptr); });
    if (!tips)
        return nullptr;
    tips->setWindowTitle(QStringLiteral("Suggerimenti"));
    tips->setLines(text.split(QLatin1Char('\n')));
    tips->placeAndShow(control);
    return tips;
}

TFormSuggerimenti* ShowTipsText(const QString& caption, const QString& text, QWidget* control)
{
    TFormSuggerimenti* tips = nullptr;
    guardedAt(CatchSite { QStringLiteral("Errore nella creazione della finestra."), "Support\\Suggerimenti",
                  "Create", 24 },
        [&] { tips = new TFormSuggerimenti(control ? control->window() : nullptr); });
    if (!tips)
        return nullptr;
    tips->setWindowTitle(caption);
    // The text goes in as a single entry, so any newlines it holds are shown as they stand.
    tips->setLines({ text });
    tips->placeAndShow(control);
    return tips;
}

}
