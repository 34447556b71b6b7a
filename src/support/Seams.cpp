/*
 * Gives the program replaceable global services: the runner for modal windows, the notification
 * balloon, the clock and the starter of detached programs. Each service keeps a file-level pointer
 * that is null by default, and then instance() hands out a built-in default held in a
 * function-local static. setInstance swaps the pointer and returns the old one. The recording and
 * fixed variants call it in their constructor and restore the saved pointer in their destructor.
 * The default notifier tries, in order, the tray balloon, a registered fallback and a line on
 * stderr.
 */
#include "support/Seams.h"

#include <QDialog>
#include <QProcess>
#include <QSystemTrayIcon>

#include <cstdio>

namespace contivo {

namespace {

// Default runner: exec() runs a local event loop until the dialog is closed and returns its result
// code.
class ExecRunner : public ModalRunner {
public:
    int run(QDialog& dialog) override { return dialog.exec(); }
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// Installed services, not owned and not locked; null selects the default built into the matching
// instance().
ModalRunner* currentRunner = nullptr;
Notifier* currentNotifier = nullptr;
Clock* currentClock = nullptr;

}

ModalRunner& ModalRunner::instance()
{
    // Built on first use and kept until the process exits; it is returned only while no runner is
    // installed.
    static ExecRunner runner;
    return currentRunner ? *currentRunner : runner;
}

ModalRunner* ModalRunner::setInstance(ModalRunner* runner)
{
    // The old pointer is handed back so the caller can reinstall it. Recorders rely on this, so
    // nested ones must be destroyed in reverse order of creation.
    ModalRunner* previous = currentRunner;
    currentRunner = runner;
    return previous;
}

int RunModal(QDialog& dialog)
{
    return ModalRunner::instance().run(dialog);
}

Notifier& Notifier::instance()
{
    return currentNotifier ? *currentNotifier : TrayNotifier::defaultNotifier();
}

Notifier* Notifier::setInstance(Notifier* notifier)
{
    Notifier* previous = currentNotifier;
    currentNotifier = notifier;
    return previous;
}

void ShowBalloon(const QString& title, const QString& text, NotifyIcon icon, int msecs)
{
    Notifier::instance().notify(title, text, icon, msecs);
}

TrayNotifier& TrayNotifier::defaultNotifier()
{
    static TrayNotifier notifier;
    return notifier;
}

void TrayNotifier::notify(const QString& title, const QString& text, NotifyIcon icon, int msecs)
{
    // The balloon is used only when an icon was registered and still exists (QPointer becomes null
    // once the icon is deleted), when it is visible, and when the platform has a tray that
    // supports messages.
    if (m_tray && m_tray->isVisible() && QSystemTrayIcon::isSystemTrayAvailable()
        && QSystemTrayIcon::supportsMessages()) {
        QSystemTrayIcon::MessageIcon kind = QSystemTrayIcon::NoIcon;
        switch (icon) {
        case NotifyIcon::Information:
            kind = QSystemTrayIcon::Information;
            break;
        case NotifyIcon::Warning:
            kind = QSystemTrayIcon::Warning;
            break;
        case NotifyIcon::Error:
            kind = QSystemTrayIcon::Critical;
            break;
        case NotifyIcon::None:
            break;
        }
        m_tray->showMessage(title, text, kind, msecs);
        return;
    }
    if (m_fallback) {
        m_fallback(title, text, icon);
        return;
    }
    // Last resort, with no tray and no fallback: one line "title: text" in the local 8-bit
    // encoding, ending in a newline.
    const QByteArray line = (title + QStringLiteral(": ") + text).toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
}

// The recorder installs itself while it is being constructed and keeps the notifier it replaced.
RecordingNotifier::RecordingNotifier()
    : m_previous(Notifier::setInstance(this))
{
}

RecordingNotifier::~RecordingNotifier()
{
    Notifier::setInstance(m_previous);
}

void RecordingNotifier::notify(const QString& title, const QString& text, NotifyIcon icon, int msecs)
{
    // Only stored: nothing is shown, and msecs is kept so tests can check it.
    m_balloons.append({ title, text, icon, msecs });
}

Clock& Clock::instance()
{
    static SystemClock clock;
    return currentClock ? *currentClock : clock;
}

Clock* Clock::setInstance(Clock* clock)
{
    Clock* previous = currentClock;
    currentClock = clock;
    return previous;
}

QDateTime Now()
{
    return Clock::instance().now();
}
QDate Today()
{
    return Clock::instance().today();
}

// m_moment is declared before m_previous, so the moment is set before the clock installs itself.
FixedClock::FixedClock(const QDateTime& moment)
    : m_moment(moment)
    , m_previous(Clock::setInstance(this))
{
}

FixedClock::~FixedClock()
{
    Clock::setInstance(m_previous);
}

namespace {

class DetachedStarter : public ProcessStarter {
public:
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        return QProcess::startDetached(program, arguments);
    }
};

ProcessStarter* currentStarter = nullptr;

}

ProcessStarter& ProcessStarter::instance()
{
    static DetachedStarter starter;
    return currentStarter ? *currentStarter : starter;
}

ProcessStarter* ProcessStarter::setInstance(ProcessStarter* starter)
{
    ProcessStarter* previous = currentStarter;
    currentStarter = starter;
    return previous;
}

RecordingProcessStarter::RecordingProcessStarter()
    : m_previous(ProcessStarter::setInstance(this))
{
}

RecordingProcessStarter::~RecordingProcessStarter()
{
    ProcessStarter::setInstance(m_previous);
}

bool RecordingProcessStarter::startDetached(const QString& program, const QStringList& arguments)
{
    // The call is recorded even when it is told to fail.
    m_starts.append({ program, arguments });
    return !m_fails;
}

}
