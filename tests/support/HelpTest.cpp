/*
 * Tests the help support: the placeholder page made from a window's caption, F1 either writing
 * that page or starting the viewer on it, page names per window, field help read from a Helper ini
 * file and the error box for a viewer that cannot start. The fixture points the application and
 * user folders at fresh temporary directories, names the window "FormProva" and gives it a caption
 * containing HTML-special characters; TearDown clears the application folder override. One test
 * starts a real shell script as the viewer, others go through RecordingProcessStarter so that no
 * process runs, and ScriptedDialogProvider catches the boxes.
 */
#include "support/Help.h"

#include "platform/Folders.h"
#include "support/MessageBoxes.h"
#include "support/Seams.h"
#include "support/TestSeams.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using namespace contivo;

namespace {

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Creating a temporary directory can fail; nothing after this line would be meaningful
        // without one.
        ASSERT_TRUE(m_app.isValid());
        ASSERT_TRUE(m_user.isValid());
        setApplicationFolderForTests(m_app.path());
        setUserFolder(m_user.path() + QLatin1Char('/'));
        m_window.setObjectName(QStringLiteral("FormProva"));
        // The caption contains <, > and & so the tests can see that it is written into the page as
        // it stands.
        m_window.setWindowTitle(QStringLiteral("Prova <a> & b"));
    }
    // Clearing the override keeps later tests from using a deleted temporary folder.
    void TearDown() override { setApplicationFolderForTests({}); }

    QByteArray readFile(const QString& path)
    {
        QFile file(path);
        // A missing or unreadable file reads as an empty array, which then fails the comparison
        // that uses it.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir m_app;
    QTemporaryDir m_user;
    QWidget m_window;
};

// The page is 36 lines, each ending in CR LF, so splitting on LF gives 37 parts with an empty last
// one.
TEST_F(HelpTest, PlaceholderHasThirtySixLinesWithTheCaptionUnchanged)
{
    const QByteArray text = HelpPlaceholderText(QStringLiteral("Prova <a> & b"));
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_EQ(lines.size(), 37); // 36 lines, each ended by CR LF
    EXPECT_TRUE(lines.last().isEmpty());
    for (int i = 0; i < 36; ++i)
        EXPECT_TRUE(lines[i].endsWith('\r')) << i;
    // line(n) counts from 1 and drops the trailing CR left by the split.
    const auto line = [&](int n) { return lines[n - 1].chopped(1); };
    EXPECT_EQ(line(3), "<title>Prova <a> & b </title>");
    EXPECT_EQ(line(9), "\t\t<table bgcolor=#FFFFAA cellpadding=0 cellspacing=1  width=\"100%\">");
    EXPECT_EQ(line(12), "\t\t\t\t<b><font size=+1> &nbsp Prova <a> & b </font></b>");
    EXPECT_EQ(line(20), "Help In Costruzione.");
    EXPECT_EQ(line(22), "<table bgcolor=#73731E cellpadding=0 cellspacing=1 width=\"100%\">");
    EXPECT_EQ(line(27), "\t\t\t\t<td align=right>");
    EXPECT_EQ(line(28), "\t\t\t\t<font size=-1> Prova <a> & b </font>");
    EXPECT_EQ(line(36), "</html>");
}

// With no page yet, the first ShowHelp only writes the placeholder; the second finds the page and
// starts the Guidora script, which writes its argument count and first argument, so "1|page"
// proves a single argument holding the page path.
TEST_F(HelpTest, FirstF1WritesThePlaceholderSecondStartsTheViewer)
{
    const QString help = m_app.path() + QStringLiteral("/Help/");
    QDir().mkpath(help);
    const QString argsFile = m_app.path() + QStringLiteral("/args.txt");
    QFile viewer(help + QStringLiteral("Guidora"));
    ASSERT_TRUE(viewer.open(QIODevice::WriteOnly));
    viewer.write(QStringLiteral("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '%1'\n").arg(argsFile).toUtf8());
    viewer.close();
    // The script has to be executable for the viewer to start.
    viewer.setPermissions(viewer.permissions() | QFileDevice::ExeOwner);

    ShowHelp(&m_window);
    const QString page = help + QStringLiteral("FormProva.htm");
    EXPECT_EQ(readFile(page), HelpPlaceholderText(m_window.windowTitle()));
    EXPECT_FALSE(QFile::exists(argsFile));

    ShowHelp(&m_window);
    // The viewer runs on its own, so the test polls for up to ten seconds until it has written its
    // output.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(argsFile) && !readFile(argsFile).isEmpty(), 10000);
    EXPECT_EQ(readFile(argsFile), ("1|" + page).toUtf8());
}

// The page file is named after the window's object name.
TEST_F(HelpTest, WindowsWithDifferentNamesUseDifferentPages)
{
    QWidget second;
    second.setObjectName(QStringLiteral("FormProva_1"));
    EXPECT_NE(HelpPagePath(&m_window), HelpPagePath(&second));
    EXPECT_TRUE(HelpPagePath(&second).endsWith(QStringLiteral("/FormProva_1.htm")));
}

// The ini section is the window's object name and the key is the field's; a found value is
// returned, written into the label and shown in blue, while an unknown field returns empty and
// leaves the label as it was.
TEST_F(HelpTest, FieldHelpComesFromHelperIniAndTurnsTheLabelBlue)
{
    QDir().mkpath(m_app.path() + QStringLiteral("/Helper"));
    QFile ini(FieldHelpFile());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[FormProva]\r\nEditS_Descrizione=Descrizione del tipo\r\n");
    ini.close();

    QLineEdit field(&m_window);
    field.setObjectName(QStringLiteral("EditS_Descrizione"));
    QLineEdit other(&m_window);
    other.setObjectName(QStringLiteral("EditS_Altro"));
    QLabel label(QStringLiteral("prima"));

    EXPECT_EQ(GetFieldHelp(&m_window, &other, &label), QString());
    EXPECT_EQ(label.text(), QStringLiteral("prima"));

    EXPECT_EQ(GetFieldHelp(&m_window, &field, &label), QStringLiteral("Descrizione del tipo"));
    EXPECT_EQ(label.text(), QStringLiteral("Descrizione del tipo"));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

// With the Help folder made read-only, ShowHelp writes the placeholder under the user folder's
// Help folder instead.
TEST_F(HelpTest, ReadOnlyApplicationFolderPutsPlaceholdersInTheUserFolder)
{
    const QString help = HelpFolder();
    QFile::setPermissions(help, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (QFileInfo(help).isWritable()) // running as root: permissions do not stop writes
        GTEST_SKIP() << "the help folder stays writable for this user";
    ShowHelp(&m_window);
    // Write permission is restored so the temporary directory can be removed.
    QFile::setPermissions(help, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(QFile::exists(m_user.path() + QStringLiteral("/Help/FormProva.htm")));
}

TEST_F(HelpTest, FieldHelpWithoutTheFileIsEmptyAndLeavesTheLabel)
{
    ASSERT_FALSE(QFile::exists(FieldHelpFile()));
    QLineEdit field(&m_window);
    field.setObjectName(QStringLiteral("EditS_Descrizione"));
    QLabel label(QStringLiteral("prima"));
    const QColor before = label.palette().color(QPalette::WindowText);
    EXPECT_EQ(GetFieldHelp(&m_window, &field, &label), QString());
    EXPECT_EQ(label.text(), QStringLiteral("prima"));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), before);
}

// F1 anywhere in an enabled window starts the viewer with the page as its one argument; the start
// goes through the recording starter, so no process runs. An application folder with a blank in
// its path still gives exactly one argument.
TEST_F(HelpTest, F1StartsTheViewerOnThePageThroughTheStarter)
{
    // The second pass uses a folder with a space in its path, which must still reach the viewer as
    // one argument.
    for (const QString& sub : { QStringLiteral("plain"), QStringLiteral("with blank") }) {
        SCOPED_TRACE(sub.toStdString());
        const QString appFolder = m_app.path() + QLatin1Char('/') + sub;
        QDir().mkpath(appFolder + QStringLiteral("/Help"));
        setApplicationFolderForTests(appFolder);
        const QString page = appFolder + QStringLiteral("/Help/FormProva.htm");
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html><body>Prova</body></html>");
        file.close();

        QLineEdit field(&m_window);
        // F1 released on a child field is handled by the window on which EnableHelpKey was called.
        EnableHelpKey(&m_window);
        RecordingProcessStarter starter;
        QTest::keyRelease(&field, Qt::Key_F1);
        ASSERT_EQ(starter.starts().size(), 1);
        EXPECT_EQ(starter.starts()[0].program, appFolder + QStringLiteral("/Help/Guidora"));
        EXPECT_EQ(starter.starts()[0].arguments, QStringList { page });

        // Other keys, and F1 with a modifier, start nothing.
        QTest::keyRelease(&field, Qt::Key_F2);
        QTest::keyRelease(&field, Qt::Key_F1, Qt::ShiftModifier);
        EXPECT_EQ(starter.starts().size(), 1);
    }
}

// Without EnableHelpKey, F1 neither starts the viewer nor writes a placeholder page.
TEST_F(HelpTest, F1InAWindowWithoutHelpKeyStartsNothing)
{
    QWidget other;
    other.setObjectName(QStringLiteral("FormSenzaAiuto"));
    RecordingProcessStarter starter;
    QTest::keyRelease(&other, Qt::Key_F1);
    EXPECT_TRUE(starter.starts().isEmpty());
    EXPECT_FALSE(QFile::exists(HelpFolder() + QStringLiteral("FormSenzaAiuto.htm")));
}

// The page already exists, so ShowHelp goes straight to starting the viewer; the failing starter
// leads to one "Error executing command" box whose text starts with the quoted viewer path
// followed by the page path.
TEST_F(HelpTest, AViewerThatCannotStartIsReportedWithTheCommandLine)
{
    QFile page(HelpFolder() + QStringLiteral("FormProva.htm"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    RecordingProcessStarter starter;
    starter.setFails(true);
    contivo::testing::ScriptedDialogProvider dialogs;
    dialogs.answerMessage(IDOK);
    ShowHelp(&m_window);
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].title, QStringLiteral("Error executing command"));
    EXPECT_TRUE(dialogs.calls()[0].text.startsWith(
        QStringLiteral("Trying to open \"") + HelpViewerPath() + QStringLiteral(" \"") + page.fileName()))
        << dialogs.calls()[0].text.toStdString();
}

}
