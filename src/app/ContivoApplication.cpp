/*
 * Application object whose notify wraps every event delivery, showing any exception that escapes
 * it.
 */
#include "app/ContivoApplication.h"

#include "support/Guard.h"

#include <stdexcept>

namespace contivo {

ContivoApplication::ContivoApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool ContivoApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showException(error);
    } catch (...) {
        showException(std::runtime_error("Unknown exception"));
    }
    // Reached only after an exception: the event counts as not handled.
    return false;
}

}
