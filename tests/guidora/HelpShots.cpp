// Draws the pictures of the help pages from the program's real windows over a small sample data
// folder. Run it on a real display (tools/help/screenshots.sh runs it under Xvfb):
//   help_shots HELP_IMG_FOLDER [REVIEW_FOLDER]
// The help pictures go to the first folder; the viewer on the main window's page goes to the
// second one when it is given.
#include "CopyTree.h"
#include "app/LedgerLink.h"
#include "app/TFormContivoMain.h"
#include "app/TFormNuovaCategoria.h"
#include "base/AtomicFile.h"
#include "base/DateTime.h"
#include "guidora/GuidoraWindow.h"
#include "platform/Folders.h"
#include "storage/TDC.h"
#include "support/Seams.h"
#include "support/TFormAboutBox.h"

#include "app/CategoryListView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>

using namespace contivo;
using contivo::tests::copyTree;

namespace {

struct Movement {
    int month;
    int day;
    const char* type;
    const char* comment;
    double amount;
};

// Builds a table with the fields that TDC::DeclareMovementFields declares and adds one record per
// row, each dated in 2024. It then creates the parent folder and saves. An empty rows vector still
// reaches Save with a table that has no records, as for Carta.IN and Risparmi.OUT.
void writeSide(const QString& path, const std::vector<Movement>& rows)
{
    RecordTable table(QStringLiteral("Movimenti"));
    TDC::DeclareMovementFields(table);
    for (const Movement& m : rows) {
        table.Append();
        table.FieldByName(QStringLiteral("Data")).SetAsDateTime(dt::fromDate(QDate(2024, m.month, m.day)));
        table.FieldByName(QStringLiteral("Tipologia")).SetAsString(QString::fromUtf8(m.type));
        table.FieldByName(QStringLiteral("Commento")).SetAsString(QString::fromUtf8(m.comment));
        table.FieldByName(QStringLiteral("Movimento")).SetAsFloat(m.amount);
        // Mese gets the same month as the date, so the two fields always agree in the sample data.
        table.FieldByName(QStringLiteral("Mese")).SetAsInteger(m.month);
        table.Post();
    }
    // The year folder does not exist yet in the fresh temporary user folder, so it is created
    // before the first save into it.
    QDir().mkpath(QFileInfo(path).path());
    TableFileFormat().Save(table, path);
}

void writeTypes(const QString& path)
{
    RecordTable table(QStringLiteral("Tipologie"));
    table.AddField(QStringLiteral("Tipologia"), FieldType::String, 32);
    table.AddField(QStringLiteral("Colore"), FieldType::Integer);
    const struct {
        const char* name;
        int r, g, b;
    } types[] = {
        { "Stipendio", 0, 121, 61 },
        { "Spesa", 214, 110, 20 },
        { "Bollette", 142, 35, 32 },
        { "Auto", 0, 123, 183 },
        { "Svago", 120, 60, 160 },
    };
    // Each colour is packed into one integer. For example, Stipendio (0, 121, 61) gives 0 | 121<<8
    // | 61<<16 = 30976 + 3997696 = 4028672.
    for (const auto& t : types) {
        table.Append();
        table.FieldByName(QStringLiteral("Tipologia")).SetAsString(QString::fromUtf8(t.name));
        // Colours are stored red in the low byte.
        table.FieldByName(QStringLiteral("Colore")).SetAsInteger(t.r | (t.g << 8) | (t.b << 16));
        table.Post();
    }
    QDir().mkpath(QFileInfo(path).path());
    TableFileFormat().Save(table, path);
}

// Pumps the event loop until at least ms milliseconds have passed. Each call handles events for up
// to 50 ms, with a 20 ms sleep in between, so pending layouts, paints and timers run before a
// grab.
void settle(int ms = 300)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

// Raises and activates the window, then lets it settle for 300 ms before grabbing. It logs "wrote"
// or "FAILED" with the path on stderr and returns only whether the PNG was saved.
bool save(QWidget& window, const QString& path)
{
    window.raise();
    window.activateWindow();
    settle();
    // The window with its frame as the window manager draws it, else the window alone.
    QPixmap shot;
    // Window id 0 grabs from the whole screen, cropped to frameGeometry, so the frame drawn by the
    // window manager is included.
    if (QScreen* screen = window.screen())
        shot = screen->grabWindow(0, window.frameGeometry().x(), window.frameGeometry().y(),
            window.frameGeometry().width(), window.frameGeometry().height());
    if (shot.isNull())
        shot = window.grab();
    const bool ok = shot.save(path, "PNG");
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

}

// Exits with 2 when the folder argument is missing, with 1 if any picture failed to save, and with
// 0 otherwise.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: help_shots HELP_IMG_FOLDER [REVIEW_FOLDER]\n", stderr);
        return 2;
    }
    // Both folders are made absolute and end in '/', so file names are appended directly. An empty
    // review means the viewer picture is skipped.
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    const QString review
        = argc > 2 ? QDir(QString::fromLocal8Bit(argv[2])).absolutePath() + QLatin1Char('/') : QString();
    QDir().mkpath(out);
    if (!review.isEmpty())
        QDir().mkpath(review);

    QTemporaryDir tmp;
    const QString appFolder = tmp.path() + QStringLiteral("/app/");
    const QString userFolder = tmp.path() + QStringLiteral("/user/");
    // The windows are drawn from fresh copies of these resource folders under the temporary
    // folder, which is removed when tmp goes out of scope at the end of main.
    for (const char* sub : { "Langs", "pics", "Config", "Help", "Interfacce" })
        copyTree(QStringLiteral(CONTIVO_APPDIR "/") + QLatin1String(sub), appFolder + QLatin1String(sub));
    QDir().mkpath(appFolder + QStringLiteral("Config/Stellaro"));
    // The ini file is written with CRLF line ends and points UserDir at the temporary user folder.
    // It is written before setApplicationFolderForTests and before any TDC or window is created.
    writeFileAtomically(appFolder + QStringLiteral("Config/Stellaro/Contivo.ini"),
        QStringLiteral("[Avvio]\r\nUserDir=%1\r\n").arg(userFolder).toLocal8Bit());
    setApplicationFolderForTests(appFolder);
    QFile::copy(QStringLiteral(CONTIVO_APPDIR "/contivo"), appFolder + QStringLiteral("contivo"));

    const QString year = userFolder + QStringLiteral("Tabelle/2024/");
    writeTypes(userFolder + QStringLiteral("Tabelle/Tipologie.DAT"));
    writeSide(year + QStringLiteral("Casa.IN"),
        { { 1, 10, "Stipendio", "Stipendio di gennaio", 1850.00 },
            { 1, 22, "Svago", "Rimborso biglietti concerto", 45.00 } });
    writeSide(year + QStringLiteral("Casa.OUT"),
        { { 1, 3, "Spesa", "Supermercato", 86.40 }, { 1, 8, "Bollette", "Luce dicembre", 71.25 },
            { 1, 12, "Auto", "Carburante", 60.00 }, { 1, 15, "Spesa", "Mercato rionale", 32.10 },
            { 1, 19, "Bollette", "Gas", 128.90 }, { 1, 27, "Svago", "Cinema", 18.00 } });
    // Rows with an empty type string, unlike the Casa rows.
    writeSide(year + QStringLiteral("Banca.IN"), { { 1, 31, "", "Interessi", 3.12 } });
    writeSide(year + QStringLiteral("Banca.OUT"), { { 1, 2, "", "Canone conto", 4.00 } });
    writeSide(year + QStringLiteral("Carta.IN"), {});
    writeSide(year + QStringLiteral("Carta.OUT"), { { 1, 5, "Svago", "Libri", 24.90 } });
    writeSide(year + QStringLiteral("Risparmi.IN"), { { 1, 10, "", "Accantonamento", 200.00 } });
    writeSide(year + QStringLiteral("Risparmi.OUT"), {});
    writeFileAtomically(year + QStringLiteral("Appunti.lst"),
        "Pagare bollo auto entro marzo\r\nRinnovo assicurazione casa: 15/04\r\nControllare estratto conto "
        "carta\r\n");

    FixedClock clock(QDateTime(QDate(2024, 1, 28), QTime(18, 30)));
    // Each save is combined with &=, so a failed picture does not stop the later ones but still
    // makes the exit code 1.
    bool ok = true;
    {
        // The block ends the life of dc and every window in it before the viewer is opened.
        TDC dc;
        dc.DCCreate();
        TFormContivoMain main(dc);
        TFormNuovaCategoria dialog(&main);
        main.setCategoryDialog(&dialog);
        // Clears any maximized or minimized state so the fixed size and position below take
        // effect.
        main.setWindowState(Qt::WindowNoState);
        main.resize(720, 470);
        main.move(20, 20);
        main.show();
        settle(600);
        CategoryListView* list = main.ListaCategorie();
        // Selects the row captioned Casa. If there is none, nothing is selected; if there are
        // several, the last one stays selected.
        for (int row = 0; row < list->count(); ++row)
            if (list->caption(row) == QStringLiteral("Casa"))
                list->selectRow(row);
        ok &= save(main, out + QStringLiteral("FormContivoMain.png"));

        // Fills in the name field so the picture shows a completed dialog.
        dialog.findChild<QLineEdit*>(QStringLiteral("NomeCategoria"))->setText(QStringLiteral("Vacanze"));
        dialog.move(120, 120);
        dialog.show();
        ok &= save(dialog, out + QStringLiteral("FormNuovaCategoria.png"));
        dialog.hide();

        // The ledger window is owned by the unique_ptr and destroyed when the block ends.
        std::unique_ptr<QDialog> ledger = createLedgerWindow(&main, dc, 2024, QStringLiteral("Casa"));
        ledger->resize(760, 560);
        ledger->move(40, 40);
        ledger->show();
        settle(400);
        // The button is clicked only when a child with that object name exists; otherwise the
        // picture is taken as the window opened.
        if (auto* tags = ledger->findChild<QAbstractButton*>(QStringLiteral("BtnMostraTipologie")))
            tags->click();
        ok &= save(*ledger, out + QStringLiteral("FormDettagliCategoria.png"));
        ledger->hide();

        TFormAboutBox about(&main);
        about.show();
        // Let the credits scroll into the middle of the panel.
        settle(2500);
        ok &= save(about, out + QStringLiteral("FormAboutBox.png"));
        about.hide();
        main.hide();
    }
    // The viewer picture is drawn only when a review folder was given. It opens the help page from
    // the copied app folder.
    if (!review.isEmpty()) {
        guidora::GuidoraWindow viewer;
        viewer.resize(900, 700);
        viewer.move(30, 30);
        viewer.openPage(appFolder + QStringLiteral("Help/FormContivoMain.htm"));
        viewer.show();
        ok &= save(viewer, review + QStringLiteral("Guidora.png"));
    }
    // Clears the application folder before tmp's destructor removes the folder it points to.
    setApplicationFolderForTests({});
    return ok ? 0 : 1;
}
