// Help as a user meets it in the program's windows: F1 starts the viewer on the window's shipped
// page, and "Aiuto › Autore" opens the about box.
#include "AppFixture.h"

#include "app/HelpMenu.h"
#include "app/LedgerLink.h"
#include "support/Help.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>

using namespace contivo;
using namespace contivo::testing;

namespace {

class HelpMenuTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Copies the shipped help pages into the fixture's app folder, so the page paths the
        // viewer receives exist. The Casa files let a ledger window be built.
        copyTree(QStringLiteral(CONTIVO_APPDIR "/Help"), appFolder() + QStringLiteral("Help"));
        QDir().mkpath(yearFolder(2024));
        writeMovements(yearFolder(2024) + QStringLiteral("Casa.IN"), {});
        writeMovements(yearFolder(2024) + QStringLiteral("Casa.OUT"), {});
    }
};

TEST_F(HelpMenuTest, F1InEachWindowStartsTheViewerOnItsShippedPage)
{
    createWindow();
    // The ledger window is created directly, without running it modally, so a key can be sent to
    // it.
    const std::unique_ptr<QDialog> ledger
        = createLedgerWindow(m_main.get(), *m_dc, 2024, QStringLiteral("Casa"));
    ASSERT_TRUE(ledger);
    const struct {
        QWidget* window;
        const char* page;
    } windows[] = {
        { m_main.get(), "FormContivoMain.htm" },
        { m_dialog.get(), "FormNuovaCategoria.htm" },
        { ledger.get(), "FormDettagliCategoria.htm" },
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.page);
        // The key reaches a control of the window, not the window itself.
        QWidget* control = w.window->findChild<QLineEdit*>();
        ASSERT_NE(control, nullptr);
        // Built once per window, so each window's count of started programs begins at zero.
        RecordingProcessStarter starter;
        // A key release, not a press, is what starts the viewer.
        QTest::keyRelease(control, Qt::Key_F1);
        ASSERT_EQ(starter.starts().size(), 1);
        // The viewer is Help/Guidora under the app folder, and it gets one argument: the window's
        // page.
        EXPECT_EQ(starter.starts()[0].program, appFolder() + QStringLiteral("Help/Guidora"));
        const QString page = appFolder() + QStringLiteral("Help/") + QLatin1String(w.page);
        EXPECT_EQ(starter.starts()[0].arguments, QStringList { page });
        EXPECT_TRUE(QFile::exists(page));
    }
}

TEST_F(HelpMenuTest, AuthorOpensTheAboutBox)
{
    createWindow();
    auto* author = m_main->findChild<QAction*>(QStringLiteral("PopupAutore"));
    ASSERT_NE(author, nullptr);
    // The author item stays disabled until InstallHelpCommands gives it a command.
    EXPECT_FALSE(author->isEnabled());
    InstallHelpCommands(*m_main);
    EXPECT_TRUE(author->isEnabled());
    QString caption;
    // The modal runner records the dialog's object name, and this callback reads the caption while
    // the dialog is running.
    m_modal->expect([&](QDialog& box) { caption = box.windowTitle(); });
    author->trigger();
    EXPECT_EQ(m_modal->ran(), QStringList { QStringLiteral("FormAboutBox") });
    EXPECT_EQ(caption, QStringLiteral("Autore"));
}

TEST_F(HelpMenuTest, F1ReachesTheBackupLibrarysWindowByItsName)
{
    createWindow();
    InstallHelpCommands(*m_main);
    // A window the program does not build itself: its page is its object name plus ".htm" in the
    // help folder.
    QDialog backup;
    backup.setObjectName(QStringLiteral("FormGestioneBackup"));
    auto* list = new QLineEdit(&backup);
    RecordingProcessStarter starter;
    QTest::keyRelease(list, Qt::Key_F1);
    ASSERT_EQ(starter.starts().size(), 1);
    EXPECT_EQ(starter.starts()[0].arguments,
        QStringList { appFolder() + QStringLiteral("Help/FormGestioneBackup.htm") });
}

}
