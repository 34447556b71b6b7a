/*
 * Routes errors caught by the application to the user without letting them escape further.
 * showException and reportCaught each call a replaceable function held in a function-local static,
 * installed through setExceptionDisplay or setCaughtReporter, and fall back to the plain error box
 * titled with kAppTitle when none is installed or the installed one throws a std::exception.
 * guarded and guardedAt run a command, return false if it threw a std::exception, and send that
 * exception to showException or reportCaught respectively.
 */
#include "support/Guard.h"

#include "base/AppInfo.h"
#include "support/MessageBoxes.h"

namespace contivo {

void showPlainException(const std::exception& error)
{
    ShowMessageBox(QString::fromUtf8(error.what()), QString::fromLatin1(kAppTitle), MB_OK | MB_ICONERROR);
}

namespace {

ExceptionDisplay& installedDisplay()
{
    static ExceptionDisplay display;
    return display;
}

CaughtReporter& installedReporter()
{
    static CaughtReporter reporter;
    return reporter;
}

void showCaught(const std::exception& error, const CatchSite& site)
{
    // A site with empty userText shows the exception's own what() text.
    const QString text = site.userText.isEmpty() ? QString::fromUtf8(error.what()) : site.userText;
    ShowMessageBox(text, QString::fromLatin1(kAppTitle), MB_OK | MB_ICONERROR);
}

}

void showException(const std::exception& error)
{
    try {
        // An empty std::function means no display is installed, so the plain box is shown.
        if (installedDisplay()) {
            installedDisplay()(error);
            return;
        }
    } catch (const std::exception&) {
        // A display that fails itself falls back to the plain box with the original message.
    }
    try {
        // Errors from the plain box itself are swallowed, so showing an error never throws.
        showPlainException(error);
    } catch (...) {
    }
}

void setExceptionDisplay(ExceptionDisplay display)
{
    installedDisplay() = std::move(display);
}

void setCaughtReporter(CaughtReporter reporter)
{
    installedReporter() = std::move(reporter);
}

void reportCaught(const std::exception& error, const CatchSite& site)
{
    try {
        if (installedReporter())
            installedReporter()(error, site);
        else
            showCaught(error, site);
    } catch (const std::exception&) {
        // A report that fails itself falls back to the plain box with the original message.
        try {
            showCaught(error, site);
        } catch (...) {
        }
    }
}

bool guardedAt(const CatchSite& site, const std::function<void()>& command)
{
    try {
        // Only std::exception descendants are caught and reported; the command's side effects up
        // to the throw remain.
        command();
        return true;
    } catch (const std::exception& error) {
        reportCaught(error, site);
        return false;
    }
}

bool guarded(const std::function<void()>& command)
{
    try {
        command();
        return true;
    } catch (const std::exception& error) {
        showException(error);
        return false;
    }
}

}
