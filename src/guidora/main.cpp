// Guidora: the help viewer of Contivo. Started with one argument, the path of an HTML page.
#include "guidora/GuidoraWindow.h"
#include "guidora/HelpBrowser.h"
#include "guidora/LinkPolicy.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Guidora"));
    // The icon is looked for in a pics folder beside the executable's folder; a missing file gives
    // an empty icon.
    QApplication::setWindowIcon(
        QIcon(QApplication::applicationDirPath() + QStringLiteral("/../pics/Contivo64.png")));

    guidora::GuidoraWindow window;
    const QStringList arguments = QApplication::arguments();
    const QString page
        = arguments.size() > 1 ? guidora::LinkPolicy::pageFromArgument(arguments.at(1)) : QString();
    // With no argument, or one made only of blanks or quotes, the browser is given the
    // unavailable-page message directly and no file is loaded, so Indice has no home page set by
    // openPage.
    if (page.isEmpty())
        window.browser()->setHtml(guidora::LinkPolicy::unavailablePage(QStringLiteral("(nessuna)"),
            QStringLiteral("il visualizzatore va avviato con il percorso di una pagina.")));
    else
        window.openPage(page);
    window.show();
    return QApplication::exec();
}
