#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace contivo {

/// Where a window caught an error, as the exception report names it: the text the user is told,
/// the catching source unit (for instance "TblTipologie"), the routine and its line.
struct CatchSite {
    QString userText;
    const char* unit = "";
    const char* routine = "";
    int line = 0;
};

/// Receives an error caught at a known site. The diagnostics install the exception report here at
/// start-up; until then (and in programs without it) the user's text is shown in the standard
/// error box, the error's own text when the site gives none.
using CaughtReporter = std::function<void(const std::exception& error, const CatchSite& site)>;
void setCaughtReporter(CaughtReporter reporter);

/// Reports an error caught at a known site through the installed reporter. Never throws.
void reportCaught(const std::exception& error, const CatchSite& site);

/// Runs a guarded step (a window's creation, a print) and reports what it raises at its site.
/// Returns false when the step raised.
bool guardedAt(const CatchSite& site, const std::function<void()>& command);

/// The application's standard display of an error that reached the top of an event handler or of
/// a start-up step: the error box titled with the application title, showing the error's text.
/// Every window reports such errors through this one function, so a later exception report takes
/// its place here and nowhere else.
void showException(const std::exception& error);

/// Replaces the standard display behind showException (the diagnostics install the exception
/// report here at start-up); an empty display restores the plain error box.
using ExceptionDisplay = std::function<void(const std::exception& error)>;
void setExceptionDisplay(ExceptionDisplay display);

/// The plain standard display: the error box titled with the application title, the error's text.
void showPlainException(const std::exception& error);

/// Runs an event handler's command; what it raises is shown by showException and goes no further
/// (nothing may leave an event handler). Returns false when the command raised.
bool guarded(const std::function<void()>& command);

/// A slot that runs a member handler through guarded.
template <class Window> auto guardedSlot(Window* window, void (Window::*handler)())
{
    return [window, handler] { guarded([window, handler] { (window->*handler)(); }); };
}

}
