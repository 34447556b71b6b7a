// Shows the ledger window over a realistic month of data, for looking at it (screenshots under
// Xvfb). Usage: ledger_preview [OUTPUT.png] — with an output path the window is also grabbed
// into that file; the program closes itself after a few seconds.
#include "PreviewMonth.h"

#include "ledger/TFormDettagliCategoria.h"
#include "platform/Folders.h"

#include <QApplication>
#include <QDate>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace contivo;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    setApplicationFolderForTests(QStringLiteral(CONTIVO_APPDIR));
    setUserFolder(dir.path());
    TDC dc;
    ledger::preview::writePreviewMonth(dc);

    ledger::TFormDettagliCategoria w(nullptr, &dc);
    w.setAnno(2024);
    w.setNomeCategoria(QStringLiteral("Conto corrente"));
    w.show();
    w.findChild<QToolButton*>(QStringLiteral("BtnMostraTipologie"))->click();
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTimer::singleShot(1500, &w, [&] {
        if (!out.isEmpty())
            w.grab().save(out);
    });
    QTimer::singleShot(4000, &app, &QApplication::quit);
    return app.exec();
}
