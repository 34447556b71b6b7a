#pragma once

#include <exception>
#include <functional>

namespace contivo {

/// The application's standard display of an error that reached the top of an event handler or of
/// a start-up step: the error box titled with the application title, showing the error's text.
/// Every window reports such errors through this one function, so a later exception report takes
/// its place here and nowhere else.
void showException(const std::exception& error);

/// Runs an event handler's command; what it raises is shown by showException and goes no further
/// (nothing may leave an event handler). Returns false when the command raised.
bool guarded(const std::function<void()>& command);

/// A slot that runs a member handler through guarded.
template <class Window> auto guardedSlot(Window* window, void (Window::*handler)())
{
    return [window, handler] { guarded([window, handler] { (window->*handler)(); }); };
}

}
