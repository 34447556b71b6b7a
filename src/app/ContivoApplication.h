#pragma once

#include <QApplication>

namespace contivo {

/// The program's application object. Every event goes through notify, so this is the one place
/// where an error escaping an event handler (a slot, a timer, a paint) is caught: it is shown by
/// the standard exception display and the event loop goes on.
class ContivoApplication : public QApplication {
    Q_OBJECT

public:
    ContivoApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}
