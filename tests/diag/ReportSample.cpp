// Makes one full exception report on the real screen, to look at the report window by eye (not
// run as a test). The report folder is that of this program under $XDG_DATA_HOME.
#include "diag/ExceptionReport.h"

#include <QApplication>

#include <stdexcept>

namespace {

[[gnu::noinline]] void failingStep()
{
    throw std::runtime_error("Impossibile aprire il file Tipologie.DAT");
}

}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    try {
        failingStep();
    } catch (const std::exception& error) {
        const contivo::CatchSite site { QStringLiteral("Errore nella creazione della finestra."),
            "TblTipologie", "Create", 57 };
        contivo::ReportException(contivo::ArgumentsFor(error, site, 0));
    }
    return 0;
}
