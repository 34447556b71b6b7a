// Files dropped into the watched folder: the target from the name, the question for the category
// on screen, the category files after the import, the balloons, and the folder monitor itself.
#include "AppFixture.h"

#include "app/CategoryListView.h"
#include "app/FolderMonitor.h"
#include "app/MovementImport.h"
#include "base/AtomicFile.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace contivo;
using namespace contivo::testing;

namespace {

// Asked only when the file names the category and year on screen; with anything else the import
// goes ahead without asking.
const QString kQuestion
    = "E' stata richiesta l'importazione di nuovi movimenti nella categoria corrente. Si desidera "
      "procedere all'importazione?";

class WatchedFolderTest : public AppFixture {
protected:
    QString drop(const QString& name, const QByteArray& csv)
    {
        const QString path = exchange() + name;
        writeText(path, csv);
        return path;
    }
    // The header plus each given line, all ending in CRLF; an empty list gives a file with a
    // header and no rows.
    static QByteArray csv(std::initializer_list<const char*> lines)
    {
        QByteArray bytes = "Data;Tipologia;Commento;Importo\r\n";
        for (const char* line : lines)
            bytes += QByteArray(line) + "\r\n";
        return bytes;
    }
    // Needs at least one balloon; expectBalloon checks that first.
    const RecordingNotifier::Balloon& lastBalloon() const { return m_balloons->balloons().last(); }
    // An index below zero means the last balloon. Every balloon checked must last 136000 ms.
    void expectBalloon(const QString& title, const QString& text, NotifyIcon icon, int index = -1)
    {
        ASSERT_FALSE(m_balloons->balloons().isEmpty());
        const auto& b = index < 0 ? lastBalloon() : m_balloons->balloons().at(index);
        EXPECT_EQ(b.title, title);
        EXPECT_EQ(b.text, text);
        EXPECT_EQ(b.icon, icon);
        EXPECT_EQ(b.msecs, 136000);
    }
    // The dropped file's full path is quoted, and the checks compare only the first 255
    // characters, because the balloon text is compared with failureText(path).left(255); a long
    // temporary path can pass that length.
    QString failureText(const QString& path) const
    {
        return "Il tentativo di importazione dei movimenti nel file '" + path
            + "' è fallito. Il formato potrebbe essere errato. Il file è stato rimosso.";
    }
    const std::vector<Row> earlier { { QDate(2024, 1, 10), "Casa", "affitto", 500, 1 } };
};

}

TEST_F(WatchedFolderTest, CurrentCategoryIsAskedAndYesAppendsTheYearsRows)
{
    writeMovements(yearFolder(2024) + "Casa.OUT", earlier);
    writeMovements(yearFolder(2024) + "Casa.IN", {});
    writeMovements(yearFolder(2024) + "Auto.OUT", {});
    createWindow();
    // Selecting Casa in 2024 makes the dropped file's target the category on screen, so the round
    // asks.
    select("Casa");
    const QString path = drop("Movimenti_Casa_2024_USCITE.csv",
        csv({ "05/03/2024;Cibo;spesa;12,50", "31/12/2023;Cibo;vecchia;1,00",
            "20/11/2024;Luce;bolletta;80" }));

    // The Yes is queued before the round, because the question is shown while the round runs.
    m_dialogs->answerMessage(IDYES);
    runWatchedRound();

    ASSERT_EQ(m_dialogs->messages().size(), 1);
    // The question has an empty title, Yes and No buttons, and the question icon.
    EXPECT_EQ(m_dialogs->messages().first().title, "");
    EXPECT_EQ(m_dialogs->messages().first().text, kQuestion);
    EXPECT_EQ(m_dialogs->messages().first().flags, MB_YESNO | MB_ICONQUESTION);
    // The 31/12/2023 row is left out, and the two 2024 rows follow the earlier one in file order
    // with months 3 and 11, which is why the balloon counts 2.
    const std::vector<Row> expected { earlier[0], { QDate(2024, 3, 5), "Cibo", "spesa", 12.5, 3 },
        { QDate(2024, 11, 20), "Luce", "bolletta", 80, 11 } };
    EXPECT_EQ(readMovements(yearFolder(2024) + "Casa.OUT"), expected);
    EXPECT_TRUE(readMovements(yearFolder(2024) + "Casa.IN").empty());
    EXPECT_FALSE(QFile::exists(path));
    expectBalloon("Importazione movimenti",
        "Sono state importate 2 nuove uscite per la categoria Casa. Il file è stato rimosso.",
        NotifyIcon::Information);
    // The category on screen stays selected after its own import.
    EXPECT_EQ(m_main->ListaCategorie()->selectedCaption(), "Casa");
}

TEST_F(WatchedFolderTest, AFileNamedInAnotherCaseGoesIntoTheCategorysExistingFiles)
{
    // Lower-case extensions (as a rename writes them, or copied from another system) and the
    // category written in another case in the dropped file's name: one category, one pair of files.
    writeMovements(yearFolder(2024) + "Casa.out", earlier);
    writeMovements(yearFolder(2024) + "Casa.in", {});
    createWindow();
    select("Casa");
    const QString path = drop("Movimenti_casa_2024_USCITE.csv", csv({ "05/03/2024;Cibo;spesa;12,50" }));

    m_dialogs->answerMessage(IDYES);
    runWatchedRound();

    ASSERT_EQ(m_dialogs->messages().size(), 1);
    EXPECT_EQ(m_dialogs->messages().first().text, kQuestion);
    EXPECT_EQ(readMovements(yearFolder(2024) + "Casa.out"),
        (std::vector<Row> { earlier[0], { QDate(2024, 3, 5), "Cibo", "spesa", 12.5, 3 } }));
    // No upper-case pair is created beside the lower-case files: the year folder still holds just
    // Casa.in and Casa.out.
    EXPECT_EQ(
        QDir(yearFolder(2024)).entryList(QDir::Files, QDir::Name), (QStringList { "Casa.in", "Casa.out" }));
    EXPECT_FALSE(QFile::exists(path));
    // There is still a single Casa entry in the list, and it stays selected.
    EXPECT_EQ(listed(), QStringList { "Casa" });
    EXPECT_EQ(m_main->ListaCategorie()->selectedCaption(), "Casa");
}

TEST_F(WatchedFolderTest, AnOlderFourFieldSideFileTakesTheImportInTheSixFieldForm)
{
    // The older files are written with four fields. The earlier row's month is given as 0 and
    // reads back as 1 after the import rewrote the file.
    writeOlderMovements(yearFolder(2024) + "Casa.OUT", { { QDate(2024, 1, 10), "Casa", "affitto", 500, 0 } });
    writeOlderMovements(yearFolder(2024) + "Casa.IN", {});
    const QByteArray income = readWholeFile(yearFolder(2024) + "Casa.IN");
    createWindow();
    drop("Movimenti_Casa_2024_USCITE.csv", csv({ "05/03/2024;Cibo;spesa;12,50" }));

    // Nothing is selected, so no question is asked and no answer is queued.
    runWatchedRound();

    QStringList fields;
    EXPECT_EQ(readMovements(yearFolder(2024) + "Casa.OUT", &fields),
        (std::vector<Row> { { QDate(2024, 1, 10), "Casa", "affitto", 500, 1 },
            { QDate(2024, 3, 5), "Cibo", "spesa", 12.5, 3 } }));
    // The rewritten expense side carries all six movement fields.
    EXPECT_EQ(fields, (QStringList { "Data", "Tipologia", "Commento", "Movimento", "Mese", "Saldo" }));
    EXPECT_EQ(readWholeFile(yearFolder(2024) + "Casa.IN"), income) << "the other side is not touched";
    expectBalloon("Importazione movimenti",
        "Sono state importate 1 nuove uscite per la categoria Casa. Il file è stato rimosso.",
        NotifyIcon::Information);
}

TEST_F(WatchedFolderTest, AnsweringNoRemovesTheFileAndKeepsTheCategory)
{
    writeMovements(yearFolder(2024) + "Casa.OUT", earlier);
    createWindow();
    select("Casa");
    const QByteArray before = readWholeFile(yearFolder(2024) + "Casa.OUT");
    // The category is compared without regard to case.
    const QString path = drop("Movimenti_CASA_2024_uscite.csv", csv({ "05/03/2024;Cibo;spesa;12,50" }));

    // After No, Casa.OUT is unchanged byte for byte, yet the dropped file is still removed and an
    // information balloon reports the refusal.
    m_dialogs->answerMessage(IDNO);
    runWatchedRound();

    EXPECT_EQ(readWholeFile(yearFolder(2024) + "Casa.OUT"), before);
    EXPECT_FALSE(QFile::exists(path));
    expectBalloon("Importazione movimenti",
        "L'importazione dal file '" + path + "' è stata rifiutata dall'utente. Il file è stato rimosso.",
        NotifyIcon::Information);
}

TEST_F(WatchedFolderTest, OtherCategoryOrYearImportsWithoutAskingAndLeavesTheList)
{
    writeMovements(yearFolder(2024) + "Casa.OUT", earlier);
    writeMovements(yearFolder(2023) + "Auto.OUT", {});
    createWindow();
    // Moving to the previous year and selecting Auto there means neither dropped file names the
    // category and year on screen, so no dialog at all may appear.
    click("BtnAnnoPrecedente");
    select("Auto");
    drop("Movimenti_Casa_2024_USCITE.csv", csv({ "05/03/2024;Cibo;spesa;12,50" }));
    drop("Movimenti_Banca_2023_ENTRATE.csv", csv({ "01/02/2023;Stipendio;febbraio;1500" }));

    runWatchedRound();

    EXPECT_TRUE(m_dialogs->calls().isEmpty());
    // The Casa 2024 import goes through although that year is not on screen: the earlier row plus
    // one new row.
    EXPECT_EQ(readMovements(yearFolder(2024) + "Casa.OUT").size(), 2u);
    EXPECT_EQ(readMovements(yearFolder(2023) + "Banca.IN"),
        (std::vector<Row> { { QDate(2023, 2, 1), "Stipendio", "febbraio", 1500, 2 } }));
    // One balloon per file, and the exchange folder ends empty.
    EXPECT_EQ(m_balloons->balloons().size(), 2);
    EXPECT_TRUE(QDir(exchange()).isEmpty());
    // The 2023 import rebuilt the list and selected the imported category; 2024 left it alone.
    EXPECT_EQ(listed(), (QStringList { "Auto", "Banca" }));
    EXPECT_EQ(m_main->ListaCategorie()->selectedCaption(), "Banca");
}

TEST_F(WatchedFolderTest, ANewCategoryGetsBothFilesWithTheMovementFields)
{
    createWindow();
    drop("Movimenti_Nuova_2024_ENTRATE.csv", csv({ "15/06/2024;Regalo;compleanno;50" }));
    runWatchedRound();

    QStringList inFields, outFields;
    // The new category's empty Uscite side is still written with the full six-field header.
    EXPECT_EQ(readMovements(yearFolder(2024) + "Nuova.IN", &inFields),
        (std::vector<Row> { { QDate(2024, 6, 15), "Regalo", "compleanno", 50, 6 } }));
    EXPECT_TRUE(readMovements(yearFolder(2024) + "Nuova.OUT", &outFields).empty());
    const QStringList movementFields { "Data", "Tipologia", "Commento", "Movimento", "Mese", "Saldo" };
    EXPECT_EQ(inFields, movementFields);
    EXPECT_EQ(outFields, movementFields);
    // The list shows only Nuova, since no other category exists in 2024, and Nuova becomes the
    // selection.
    EXPECT_EQ(listed(), QStringList { "Nuova" });
    EXPECT_EQ(m_main->ListaCategorie()->selectedCaption(), "Nuova");
    expectBalloon("Importazione movimenti",
        "Sono state importate 1 nuove entrate per la categoria Nuova. Il file è stato rimosso.",
        NotifyIcon::Information);
}

TEST_F(WatchedFolderTest, NamesThatGiveNoSideOrNoRowsFailAndRemoveTheFile)
{
    writeMovements(yearFolder(2024) + "Casa.OUT", earlier);
    createWindow();
    const QByteArray before = readWholeFile(yearFolder(2024) + "Casa.OUT");
    // Three failures: a name with no side part, a side that is not recognised, and a file with no
    // data rows.
    const QString noSide = drop("Movimenti_Casa_2024.csv", csv({ "05/03/2024;Cibo;spesa;12,50" }));
    const QString badSide = drop("Movimenti_Casa_2024_SPESE.csv", csv({ "05/03/2024;Cibo;spesa;12,50" }));
    const QString empty = drop("Movimenti_Vuota_2024_ENTRATE.csv", csv({}));

    runWatchedRound();

    EXPECT_TRUE(QDir(exchange()).isEmpty());
    ASSERT_EQ(m_balloons->balloons().size(), 3);
    // The files may be handled in any order, so the balloon texts are compared as a set, each cut
    // to 255 characters.
    QStringList texts;
    for (const auto& b : m_balloons->balloons()) {
        EXPECT_EQ(b.title, "Importazione movimenti fallita");
        EXPECT_EQ(b.icon, NotifyIcon::Error);
        texts.append(b.text.left(255));
    }
    for (const QString& path : { noSide, badSide, empty })
        EXPECT_TRUE(texts.contains(failureText(path).left(255))) << path.toStdString();
    EXPECT_EQ(readWholeFile(yearFolder(2024) + "Casa.OUT"), before);
    // A file with no rows at all creates no files for the new category.
    EXPECT_FALSE(QFile::exists(yearFolder(2024) + "Vuota.IN"));
    EXPECT_FALSE(QFile::exists(yearFolder(2024) + "Vuota.OUT"));
}

TEST_F(WatchedFolderTest, RowsOfOtherYearsOnlyRewriteTheEarlierMovements)
{
    writeMovements(yearFolder(2024) + "Casa.OUT", earlier);
    createWindow();
    const QString path = drop("Movimenti_Casa_2024_USCITE.csv", csv({ "05/03/2023;Cibo;vecchia;12,50" }));
    runWatchedRound();
    // Casa.OUT is rewritten with the same content, Casa.IN is created, and the balloon still
    // reports a failure because no row of 2024 was kept.
    EXPECT_EQ(readMovements(yearFolder(2024) + "Casa.OUT"), earlier);
    EXPECT_TRUE(QFile::exists(yearFolder(2024) + "Casa.IN")) << "the category is given both files";
    EXPECT_FALSE(QFile::exists(path));
    expectBalloon("Importazione movimenti fallita", failureText(path).left(255), NotifyIcon::Error);
}

TEST_F(WatchedFolderTest, AYearThatIsNotANumberLeavesTheFileForTheNextChange)
{
    createWindow();
    // The year part uses the letter O, not a zero.
    const QString path = drop("Movimenti_Casa_2O24_ENTRATE.csv", csv({ "05/03/2024;Cibo;spesa;12,50" }));
    const QString good = drop("Movimenti_Auto_2024_USCITE.csv", csv({ "05/03/2024;Benzina;pieno;60" }));
    m_dialogs->answerMessage(IDOK);
    runWatchedRound();

    ASSERT_EQ(m_dialogs->messages().size(), 1);
    // This error is shown as a message box titled Contivo with the error icon, not as a balloon,
    // and the file is left where it was.
    EXPECT_EQ(m_dialogs->messages().first().title, "Contivo");
    EXPECT_EQ(m_dialogs->messages().first().text, "'2O24' is not a valid integer value");
    EXPECT_EQ(m_dialogs->messages().first().flags, MB_OK | MB_ICONERROR);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(good)) << "the loop goes on with the next entry";
    EXPECT_EQ(readMovements(yearFolder(2024) + "Auto.OUT").size(), 1u);
    // No folder named after the bad year appears under Tabelle.
    EXPECT_FALSE(QFileInfo::exists(userFolder() + "Tabelle/2O24"));
}

TEST_F(WatchedFolderTest, AYearWithLeadingZerosNamesItsOwnFolderButComparesAsANumber)
{
    writeMovements(yearFolder(2024) + "Casa.OUT", earlier);
    createWindow();
    select("Casa");
    // The year 02024 equals 2024 as a number, so it matches the year on screen and the question is
    // asked.
    drop("Movimenti_Casa_02024_ENTRATE.csv", csv({ "05/03/2024;Regalo;nonna;20" }));
    m_dialogs->answerMessage(IDYES);
    runWatchedRound();

    ASSERT_EQ(m_dialogs->messages().size(), 1);
    EXPECT_EQ(m_dialogs->messages().first().text, kQuestion);
    // The files go into a folder named 02024, as written in the file name, and nothing is added to
    // the 2024 folder.
    EXPECT_EQ(readMovements(yearFolder("02024") + "Casa.IN"),
        (std::vector<Row> { { QDate(2024, 3, 5), "Regalo", "nonna", 20, 3 } }));
    EXPECT_TRUE(QFile::exists(yearFolder("02024") + "Casa.OUT"));
    EXPECT_FALSE(QFile::exists(yearFolder(2024) + "Casa.IN"));
}

TEST_F(WatchedFolderTest, AMissingInterfaceIsShownAndTheFileStays)
{
    writeMovements(yearFolder(2024) + "Casa.OUT", earlier);
    createWindow();
    // Removing the interface file makes the import fail before any data is written.
    QFile::remove(MovementImport::interfaceFile());
    const QByteArray before = readWholeFile(yearFolder(2024) + "Casa.OUT");
    const QString path = drop("Movimenti_Casa_2024_USCITE.csv", csv({ "05/03/2024;Cibo;spesa;12,50" }));
    m_dialogs->answerMessage(IDOK);
    runWatchedRound();
    ASSERT_EQ(m_dialogs->messages().size(), 1);
    EXPECT_EQ(m_dialogs->messages().first().title, "Contivo");
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(readWholeFile(yearFolder(2024) + "Casa.OUT"), before);
    // This failure is reported only by the message box: no balloon, and Casa.OUT is unchanged.
    EXPECT_TRUE(m_balloons->balloons().isEmpty());
}

TEST(FolderMonitorTest, ReportsOnceAfterTheFolderHasBeenQuiet)
{
    QTemporaryDir tmp;
    FolderMonitor monitor;
    // A 200 ms delay keeps the waits short; two writes made close together must give a single
    // changed signal.
    monitor.setDelay(200);
    monitor.setFolder(tmp.path());
    QSignalSpy spy(&monitor, &FolderMonitor::changed);
    writeFileAtomically(tmp.path() + "/Movimenti_A_2024_ENTRATE.csv", "a");
    writeFileAtomically(tmp.path() + "/Movimenti_B_2024_ENTRATE.csv", "b");
    ASSERT_TRUE(spy.wait(10000));
    EXPECT_EQ(spy.count(), 1);

    // A round that leaves the folder as it found it causes no further report.
    monitor.markHandled();
    monitor.retrigger();
    EXPECT_FALSE(spy.wait(1000));
    EXPECT_EQ(spy.count(), 1);

    // A write into an existing file is a change too.
    QFile file(tmp.path() + "/Movimenti_A_2024_ENTRATE.csv");
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("more");
    file.close();
    ASSERT_TRUE(spy.wait(10000));
    EXPECT_EQ(spy.count(), 2);
}

TEST(FolderMonitorTest, AFileStillGrowingPutsTheReportOff)
{
    QTemporaryDir tmp;
    FolderMonitor monitor;
    monitor.setDelay(300);
    monitor.setFolder(tmp.path());
    QSignalSpy spy(&monitor, &FolderMonitor::changed);
    QFile file(tmp.path() + "/Movimenti_A_2024_ENTRATE.csv");
    // The file is kept open and grows eight times, 150 ms apart: 1200 ms in all, four times the
    // 300 ms delay.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Keep writing for several delays: no report may arrive while the file grows.
    for (int i = 0; i < 8; ++i) {
        file.write("riga;riga;riga\r\n");
        file.flush();
        EXPECT_FALSE(spy.wait(150)) << "reported while still being written, step " << i;
    }
    file.close();
    // Only after the file is closed does exactly one report arrive.
    ASSERT_TRUE(spy.wait(10000));
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(WatchedFolderTest, AChangeReportedWhileTheQuestionIsOpenDoesNotImportTwice)
{
    writeMovements(yearFolder(2024) + "Casa.OUT", earlier);
    createWindow();
    select("Casa");
    drop("Movimenti_Casa_2024_USCITE.csv", csv({ "05/03/2024;Cibo;spesa;12,50" }));

    // While the question is on screen the event loop runs and the monitor may report again.
    struct ReenteringDialogs : DialogProvider {
        TFormContivoMain* window = nullptr;
        int questions = 0;
        int messageBox(QWidget*, const QString&, const QString&, unsigned) override
        {
            ++questions;
            Q_EMIT window->monitor()->changed();
            return IDYES;
        }
        QString openFileName(QWidget*, const FileDialogRequest&) override { return {}; }
        QString saveFileName(QWidget*, const FileDialogRequest&) override { return {}; }
        QColor chooseColor(QWidget*, const QString&, const QColor&) override { return {}; }
        QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
    } dialogs;
    dialogs.window = m_main.get();
    // setInstance returns the provider it replaces, which is put back right after the round so
    // later code uses the fixture's.
    DialogProvider* previous = DialogProvider::setInstance(&dialogs);
    runWatchedRound();
    DialogProvider::setInstance(previous);

    // The report that arrives during the question starts no second round: one question, one
    // imported row, one balloon.
    EXPECT_EQ(dialogs.questions, 1);
    EXPECT_EQ(readMovements(yearFolder(2024) + "Casa.OUT").size(), 2u);
    EXPECT_EQ(m_balloons->balloons().size(), 1);
    // The report that arrived during the question is not lost; it leaves the monitor pending.
    EXPECT_TRUE(m_main->monitor()->pending()) << "the folder is looked at again once the round is over";
}

namespace {

// Answers every import question with Yes; the first question drops another file into the folder
// and then either keeps the event loop running for several monitor delays (a question on screen)
// or returns at once without running it (a round busy importing).
struct DroppingDialogs : DialogProvider {
    std::function<void()> dropWhileAsked;
    bool runEventLoop = false;
    int loopMsecs = 0;
    QStringList questions;
    int messageBox(QWidget*, const QString&, const QString& text, unsigned) override
    {
        questions.append(text);
        // Only the first question drops the second file and optionally runs the loop; every later
        // question just answers Yes.
        if (questions.size() == 1) {
            dropWhileAsked();
            if (runEventLoop) {
                QEventLoop loop;
                // The local loop lets the monitor's timers and notifications fire for loopMsecs,
                // then quits.
                QTimer::singleShot(loopMsecs, &loop, &QEventLoop::quit);
                loop.exec();
            }
        }
        return IDYES;
    }
    QString openFileName(QWidget*, const FileDialogRequest&) override { return {}; }
    QString saveFileName(QWidget*, const FileDialogRequest&) override { return {}; }
    QColor chooseColor(QWidget*, const QString&, const QColor&) override { return {}; }
    QString chooseFolder(QWidget*, const QString&, const QString&) override { return {}; }
};

}

TEST_F(WatchedFolderTest, AFileDroppedDuringARoundIsImportedByALaterRound)
{
    struct Case {
        const char* what;
        bool questionRunsTheEventLoop;
    };
    const Case cases[] = {
        { "dropped while the question is on screen", true },
        { "dropped while the round is busy and the event loop does not run", false },
    };
    writeMovements(yearFolder(2024) + "Casa.OUT", earlier);
    writeMovements(yearFolder(2024) + "Casa.IN", {});
    createWindow();
    select("Casa");
    FolderMonitor& monitor = *m_main->monitor();
    // With a 200 ms delay, loopMsecs is 6 × 200 = 1200 ms, several monitor delays while the
    // question stays open.
    monitor.setDelay(200);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DroppingDialogs dialogs;
        dialogs.runEventLoop = c.questionRunsTheEventLoop;
        dialogs.loopMsecs = 6 * monitor.delay();
        // The second file is an Entrate file, so it goes to Casa.IN while the first goes to
        // Casa.OUT, and the two imports can be counted apart.
        const QString second = exchange() + "Movimenti_Casa_2024_ENTRATE.csv";
        dialogs.dropWhileAsked = [&] { writeText(second, csv({ "07/03/2024;Regalo;nonna;20" })); };
        DialogProvider* previous = DialogProvider::setInstance(&dialogs);
        const int balloonsBefore = int(m_balloons->balloons().size());
        const std::size_t outBefore = readMovements(yearFolder(2024) + "Casa.OUT").size();
        const std::size_t inBefore = readMovements(yearFolder(2024) + "Casa.IN").size();

        // Only the monitor's own notification and timer start the rounds from here on.
        const QString first = drop("Movimenti_Casa_2024_USCITE.csv", csv({ "05/03/2024;Cibo;spesa;12,50" }));
        // Polls for up to 20 s, and qWait processes events so the monitor's timer can start
        // rounds. The loop ends once both files are gone, the monitor is idle and two questions
        // have been asked.
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()
            && (QFile::exists(first) || QFile::exists(second) || monitor.pending()
                || dialogs.questions.size() < 2))
            QTest::qWait(50);
        // The provider is restored before the checks, so a failure does not leave this case's
        // provider installed.
        DialogProvider::setInstance(previous);

        EXPECT_FALSE(QFile::exists(first));
        EXPECT_FALSE(QFile::exists(second)) << "the file dropped during the round was never imported";
        EXPECT_EQ(dialogs.questions, QStringList({ kQuestion, kQuestion }));
        // Each side gained exactly one row, and two balloons were added: each file was imported
        // once.
        EXPECT_EQ(readMovements(yearFolder(2024) + "Casa.OUT").size(), outBefore + 1);
        EXPECT_EQ(readMovements(yearFolder(2024) + "Casa.IN").size(), inBefore + 1);
        EXPECT_EQ(m_balloons->balloons().size(), balloonsBefore + 2);

        // A file left behind would be imported with the next case's first file.
        if (QFile::remove(second)) {
            // Waiting until the monitor is idle keeps the removal from being reported during the
            // next case.
            while (monitor.pending())
                QTest::qWait(50);
        }
    }
}

TEST_F(WatchedFolderTest, TheListIsRebuiltWhenTheImportWroteFilesEvenWithNoRowKept)
{
    writeMovements(yearFolder(2024) + "Casa.OUT", earlier);
    writeMovements(yearFolder(2024) + "Auto.OUT", {});
    createWindow();
    struct Case {
        const char* file;
        QByteArray csv;
        QStringList listedAfter;
        QString selectedAfter;
    };
    const Case cases[] = {
        // Only rows of another year: the new category's two files are written, so it is listed
        // and selected although the import reports a failure.
        { "Movimenti_Nuova_2024_ENTRATE.csv", csv({ "05/03/2023;Regalo;vecchio;20" }),
            { "Auto", "Casa", "Nuova" }, "Nuova" },
        // The engine added nothing: no file is touched and the list is left as it was.
        { "Movimenti_Casa_2024_USCITE.csv", csv({}), { "Auto", "Casa", "Nuova" }, "Auto" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case starts with Auto selected, so a change of selection can only come from the
        // import.
        select("Auto");
        const QString path = drop(c.file, c.csv);
        runWatchedRound();
        EXPECT_FALSE(QFile::exists(path));
        expectBalloon("Importazione movimenti fallita", failureText(path).left(255), NotifyIcon::Error);
        EXPECT_EQ(listed(), c.listedAfter);
        EXPECT_EQ(m_main->ListaCategorie()->selectedCaption(), c.selectedAfter);
    }
    // Nuova's files exist but hold no rows: the 2023 row was not kept.
    EXPECT_TRUE(readMovements(yearFolder(2024) + "Nuova.IN").empty());
    EXPECT_TRUE(readMovements(yearFolder(2024) + "Nuova.OUT").empty());
}
