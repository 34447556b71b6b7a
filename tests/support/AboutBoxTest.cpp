/*
 * Tests the about box with its scrolling credits panel and help key, and the tips window. The
 * fixture points the application folder at a temporary directory and fixes separators and date and
 * time formats, so the program date compares as a fixed string; TearDown undoes both. The modal
 * box is driven by a ScriptedModalRunner callback that reads the dialog and clicks OK, and help
 * starts are captured by a RecordingProcessStarter. Tips placement is tested as a pure function,
 * and the tips window's lifetime through a QPointer.
 */
#include "support/TFormAboutBox.h"
#include "support/TFormSuggerimenti.h"

#include "base/SystemFormats.h"
#include "platform/Folders.h"
#include "support/Help.h"
#include "support/Seams.h"
#include "support/TestSeams.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace contivo;

namespace {

class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A temporary directory that could not be made stops the test before any folder is
        // redirected.
        ASSERT_TRUE(m_app.isValid());
        setApplicationFolderForTests(m_app.path());
        // Decimal comma, thousands dot, day/month/year and 24-hour time, which yields the expected
        // "07/03/2024 09:05:42".
        SystemFormats::override(
            { QLatin1Char(','), QLatin1Char('.'), QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss") });
    }
    void TearDown() override
    {
        // Restored so later tests see the system formats again.
        SystemFormats::reset();
        setApplicationFolderForTests({});
    }

    QTemporaryDir m_app;
};

TEST_F(AboutBoxTest, CreditsNameTheVersionAndTheProgramFilesDate)
{
    const QString program = m_app.path() + QStringLiteral("/contivo");
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte is enough; only the file's existence and time matter.
    file.write("x");
    file.close();
    // The time is set on the written file, so no later write moves it.
    ASSERT_TRUE(file.open(QIODevice::Append));
    // setFileTime works on an open file, hence the reopen after the write.
    ASSERT_TRUE(
        file.setFileTime(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 42)), QFileDevice::FileModificationTime));
    file.close();

    const QStringList lines = TFormAboutBox::creditLines(program);
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines.mid(0, 6),
        (QStringList { QStringLiteral("Contivo"), QStringLiteral("Versione 2.3.3"), QString(),
            QStringLiteral("Ultima Modifica"), QStringLiteral("07/03/2024 09:05:42"), QString() }));
    EXPECT_FALSE(lines[6].isEmpty());
    EXPECT_FALSE(lines[7].isEmpty());
    EXPECT_TRUE(lines[8].isEmpty());

    // A program file that cannot be read leaves the date line empty.
    const QStringList missing = TFormAboutBox::creditLines(m_app.path() + QStringLiteral("/assente"));
    // An unreadable file still gives nine lines, with only the date empty.
    ASSERT_EQ(missing.size(), 9);
    EXPECT_TRUE(missing[4].isEmpty());
    EXPECT_EQ(missing[3], QStringLiteral("Ultima Modifica"));
}

TEST_F(AboutBoxTest, TheBoxShowsItsTextsAndClosesWithOk)
{
    contivo::testing::ScriptedModalRunner modal;
    QStringList shownCredits;
    QString intro, contact, donation, caption;
    QSize size;
    // The callback runs while the box is shown; it copies what it reads into locals because most
    // checks run after ShowAboutBox returns.
    modal.expect([&](QDialog& dialog) {
        auto& box = static_cast<TFormAboutBox&>(dialog);
        caption = box.windowTitle();
        size = box.size();
        shownCredits = box.credits()->lines();
        intro = box.findChild<QLabel*>(QStringLiteral("MemoInfo"))->text();
        contact = box.findChild<QLabel*>(QStringLiteral("LblContatti"))->text();
        donation = box.findChild<QLabel*>(QStringLiteral("LblDonazione"))->text();
        auto* ok = box.findChild<QPushButton*>(QStringLiteral("BtnOK"));
        EXPECT_TRUE(ok->isDefault());
        // OK is the default button, and clicking it must accept the dialog.
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(box.result(), QDialog::Accepted);
    });
    ShowAboutBox(nullptr);
    // ran() lists the object names of the dialogs run; exactly one, the about box.
    ASSERT_EQ(modal.ran(), QStringList { QStringLiteral("FormAboutBox") });
    EXPECT_EQ(caption, QStringLiteral("Autore"));
    EXPECT_EQ(size, QSize(312, 337));
    // The shown credits are built from the running program's own path.
    EXPECT_EQ(shownCredits, TFormAboutBox::creditLines(QCoreApplication::applicationFilePath()));
    EXPECT_FALSE(shownCredits[4].isEmpty()); // the test program itself has a date
    EXPECT_TRUE(intro.contains(QStringLiteral(
        "Contivo è un programma gratuito, ma ogni contributo al suo sviluppo è bene accetto.")));
    EXPECT_TRUE(
        intro.contains(QStringLiteral("Si può contribuire segnalando errori, o suggerendo migliorie e nuove "
                                      "funzioni, oppure è possibile incentivare il progetto effettuando "
                                      "una donazione.")));
    EXPECT_TRUE(contact.startsWith(QStringLiteral("Per eventuali segnalazioni scrivere a:")));
    // The contact and donation labels must link to kMakerContact and kMakerWebSite.
    EXPECT_TRUE(contact.contains(QStringLiteral("href=\"mailto:") + QLatin1String(kMakerContact)));
    EXPECT_TRUE(donation.contains(QStringLiteral("href=\"") + QLatin1String(kMakerWebSite)));
}

TEST_F(AboutBoxTest, CreditsScrollUpAndStartAgainAfterAFullPass)
{
    CreditsPanel panel;
    panel.resize(180, 120);
    panel.setLines(TFormAboutBox::creditLines(QCoreApplication::applicationFilePath()));
    panel.show();
    // The panel's own timer moves the lines.
    QTRY_VERIFY_WITH_TIMEOUT(panel.position() > 2, 5000);
    // From here the position is moved by hand with step().
    panel.hide();
    const int cycle = panel.cycleLength();
    // One cycle is the panel height plus nine line spacings, e.g. with 15-pixel spacing 120 + 135
    // = 255.
    EXPECT_EQ(cycle, 120 + 9 * panel.fontMetrics().lineSpacing());
    // Steps up to the end of the cycle; one more step wraps the position to 0.
    while (panel.position() != cycle)
        panel.step();
    panel.step();
    EXPECT_EQ(panel.position(), 0);
}

TEST_F(AboutBoxTest, F1InTheBoxStartsTheViewerOnItsPage)
{
    // An empty page named after the box's object name, inside the help folder of the temporary
    // application folder.
    QFile page(HelpFolder() + QStringLiteral("FormAboutBox.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    const std::unique_ptr<TFormAboutBox> box = CreateAboutBox(nullptr);
    ASSERT_TRUE(box);
    RecordingProcessStarter starter;
    // F1 released on the OK button must reach the box and start one process whose only argument is
    // the page's path.
    QTest::keyRelease(box->findChild<QPushButton*>(QStringLiteral("BtnOK")), Qt::Key_F1);
    ASSERT_EQ(starter.starts().size(), 1);
    EXPECT_EQ(starter.starts()[0].arguments, QStringList { page.fileName() });
}

// ---- tips window ---------------------------------------------------------------------------------

TEST(TipsPlacementTest, OpensBesideTheControlAndTurnsBackAtTheScreenEdges)
{
    // The window goes at the corner unless it would cross an edge, then to the other side: x 900 +
    // 300 > 1024 gives 900 - 300 = 600. Ending exactly at the edge, 724 + 300 = 1024, still fits.
    const QRect screen(0, 0, 1024, 768);
    const QSize window(300, 200);
    const struct {
        QPoint corner;
        QPoint expected;
    } cases[] = {
        { { 100, 100 }, { 100, 100 } }, // room on both sides
        { { 900, 100 }, { 600, 100 } }, // near the right edge: to the left of the corner
        { { 100, 700 }, { 100, 500 } }, // near the bottom: above the corner
        { { 900, 700 }, { 600, 500 } }, // both
        { { 724, 568 }, { 724, 568 } }, // exactly fits
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFormSuggerimenti::positionNear(c.corner, window, screen), c.expected)
            << c.corner.x() << "," << c.corner.y();
}

TEST(TipsWindowTest, ATipsFileShowsItsLinesBesideTheControlAndClosesWhenLeft)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A missing tips file opens no window and returns null.
    EXPECT_EQ(ShowTipsFile(dir.path() + QStringLiteral("/assente.hpr"), nullptr), nullptr);

    const QString path = dir.path() + QStringLiteral("/FormTblTipologie.hpr");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // \xE8 must come back as è, so the file is read as an 8-bit text; CRLF ends give two lines and
    // no trailing empty one.
    file.write("Prima riga: perch\xE8\r\nSeconda riga\r\n");
    file.close();

    QWidget owner;
    owner.setObjectName(QStringLiteral("FormProva"));
    owner.resize(300, 200);
    auto* button = new QPushButton(QStringLiteral("H"), &owner);
    button->move(20, 30);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

    // The QPointer turns null once the window is deleted, which is how its closing is detected.
    QPointer<TFormSuggerimenti> tips = ShowTipsFile(path, button);
    ASSERT_TRUE(tips);
    EXPECT_EQ(tips->windowTitle(), QStringLiteral("Suggerimenti"));
    EXPECT_EQ(tips->lines(),
        (QStringList { QStringLiteral("Prima riga: perchè"), QStringLiteral("Seconda riga") }));
    EXPECT_FALSE(tips->isModal());
    EXPECT_TRUE(tips->isVisible());
    // The tips window must be active first, or activating the owner would not deactivate it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(tips));

    // A click elsewhere activates another window: the tips window closes and goes away.
    owner.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(tips.isNull(), 5000);
}

TEST(TipsWindowTest, ATextGetsItsCaptionAsTheOnlyLine)
{
    QWidget owner;
    auto* button = new QPushButton(QStringLiteral("..."), &owner);
    owner.show();
    QPointer<TFormSuggerimenti> tips
        = ShowTipsText(QStringLiteral("Messaggio"), QStringLiteral("Campo obbligatorio"), button);
    ASSERT_TRUE(tips);
    EXPECT_EQ(tips->windowTitle(), QStringLiteral("Messaggio"));
    EXPECT_EQ(tips->lines(), QStringList { QStringLiteral("Campo obbligatorio") });
    tips->close();
    // Closing must delete the window; QTRY_VERIFY allows for a deferred deletion.
    QTRY_VERIFY(tips.isNull());
}

}
