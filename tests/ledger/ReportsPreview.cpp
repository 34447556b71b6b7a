// Shows the ledger window's print or export menu, or the date dialog, over a realistic month of
// data, for screenshots under Xvfb; `anteprima` prints the month's summary to the print preview.
// Usage: ledger_reports_preview stampa|esporta|data|anteprima OUTPUT.png
// — the whole screen is grabbed into the file; the program closes itself after a few seconds.
#include "PreviewMonth.h"

#include "ledger/TFormDettagliCategoria.h"
#include "ledger/TFormSelezioneData.h"
#include "platform/Folders.h"
#include "report/ReportRoutes.h"

#include <QApplication>
#include <QDate>
#include <QMenu>
#include <QScreen>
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
    RegisterReportRoutes();
    TDC dc;
    ledger::preview::writePreviewMonth(dc);

    ledger::TFormDettagliCategoria w(nullptr, &dc);
    w.setAnno(2024);
    w.setNomeCategoria(QStringLiteral("Conto corrente"));
    w.move(10, 10);
    w.show();
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("stampa");
    const QString out = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    ledger::TFormSelezioneData dialog(&w);
    QTimer::singleShot(800, &w, [&] {
        if (mode == QLatin1String("data")) {
            dialog.prepare(QStringLiteral("Seleziona data limite"), 1, 2024, 12, 2024, QDate(2024, 1, 17));
            dialog.show();
            return;
        }
        if (mode == QLatin1String("anteprima")) {
            w.findChild<QAction*>(QStringLiteral("PopStampaRiepilogoMensile"))->trigger();
            return;
        }
        const bool print = mode == QLatin1String("stampa");
        w.findChild<QToolButton*>(print ? QStringLiteral("BtnStampa") : QStringLiteral("BtnEsporta"))
            ->click();
        QMenu* menu
            = w.findChild<QMenu*>(print ? QStringLiteral("MenuStampa") : QStringLiteral("MenuEsporta"));
        QMenu* sub = w.findChild<QMenu*>(
            print ? QStringLiteral("PopStampaSituazioneAl") : QStringLiteral("PopEsportaRiepilogoAnnuale"));
        QTimer::singleShot(300, menu, [menu, sub] {
            QAction* parent = sub->menuAction();
            menu->setActiveAction(parent);
            sub->popup(menu->mapToGlobal(menu->actionGeometry(parent).topRight()));
        });
    });
    QTimer::singleShot(2500, &w, [&] {
        if (!out.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0).save(out);
    });
    QTimer::singleShot(3500, &app, &QApplication::quit);
    return app.exec();
}
