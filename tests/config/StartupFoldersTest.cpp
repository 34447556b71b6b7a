/*
 * Tests how start-up resolves the user data folder and sets up the start-up and user settings
 * stores. SetUp points XDG_DATA_HOME and XDG_DATA_DIRS into a fresh temporary directory and makes
 * its "app" folder the application folder. Tests that need a start-up ini write one under the
 * application folder's Config tree, then call ResolveUserFolder or InizializzaCartelle and check
 * the resulting paths, files and stored values. TearDown restores both variables and clears the
 * application and user folder overrides, so no test sees another's folders.
 */
#include "ConfigTestUtil.h"
#include "config/Startup.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <ctime>
#include <unistd.h>

using namespace contivo;
using testutil::writeBytes;

namespace {

class StartupFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        // m_root ends in a slash, so every expected path below is plain concatenation, such as
        // m_root + "home".
        m_root = m_tmp.path() + "/";
        m_savedHome = qgetenv("XDG_DATA_HOME");
        m_savedDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_HOME", (m_root + "home").toUtf8());
        // The shared data folder is created here. The home folder is not: the code under test has
        // to create it when it writes there.
        QDir().mkpath(m_root + "shared");
        qputenv("XDG_DATA_DIRS", (m_root + "shared").toUtf8());
        setApplicationFolderForTests(m_root + "app");
        // The per-user and shared folders are expected under a subfolder named after the test
        // executable without its suffix, so expectations use m_exe rather than a fixed name.
        m_exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    }
    void TearDown() override
    {
        // Restores the values saved in SetUp and clears both folder overrides, so the next test
        // starts from the same environment.
        qputenv("XDG_DATA_HOME", m_savedHome);
        qputenv("XDG_DATA_DIRS", m_savedDirs);
        setApplicationFolderForTests({});
        setUserFolder({});
    }
    // Writes the start-up ini with CRLF line ends: the [Avvio] section and the single given line,
    // such as "UserDir=<appdir>".
    void startupFile(const QByteArray& userDirLine)
    {
        QDir().mkpath(m_root + "app/Config/Stellaro");
        writeBytes(m_root + "app/Config/Stellaro/Contivo.ini", "[Avvio]\r\n" + userDirLine + "\r\n");
    }
    QTemporaryDir m_tmp;
    QString m_root;
    QString m_exe;
    QByteArray m_savedHome, m_savedDirs;
};

}

// Each case pairs a UserDir value with the folder expected back. The three placeholders map to
// home/<exe>/, shared/<exe>/ and app/User/ in any letter case. Any other value is taken as a path
// and only gains a trailing slash.
TEST_F(StartupFoldersTest, UserDirPlaceholdersMatchTheWholeValueWithoutRegardToCase)
{
    struct Case {
        QString value;
        QString folder;
    };
    const Case cases[] = {
        { "<UserAppData>", m_root + "home/" + m_exe + "/" },
        { "<userappdata>", m_root + "home/" + m_exe + "/" },
        { "<SHAREDAPPDATA>", m_root + "shared/" + m_exe + "/" },
        { "<appdir>", m_root + "app/User/" },
        { m_root + "dati/", m_root + "dati/" },
        // no trailing separator: one is added so data stays inside the folder
        { m_root + "dati", m_root + "dati/" },
        // no trimming, no search for a part: used as a folder name
        { " <APPDIR>", " <APPDIR>/" },
        { "<APPDIR>x", "<APPDIR>x/" },
    };
    // The value is streamed on failure so the report names the case that failed.
    for (const Case& c : cases)
        EXPECT_EQ(ResolveUserFolder(c.value), c.folder) << c.value.toStdString();
}

TEST_F(StartupFoldersTest, AppDirOfAReadOnlyApplicationFolderIsThePerUserUserFolder)
{
    // Read-only as an installed tree is: a read-only mount for an administrator (whom no mode
    // stops), the folder's mode for anyone else.
    const QString app = m_root + "app";
    QDir().mkpath(app);
    // An effective user id of 0 ignores mode bits, so for root only a read-only tmpfs mounted over
    // the folder makes it unwritable. This needs mount rights and the mount and umount programs.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(QProcess::execute("mount", { "-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", app }), 0);
    } else {
        ASSERT_TRUE(QFile::setPermissions(app, QFile::ReadOwner | QFile::ExeOwner));
    }
    // Resolved while the folder is unwritable. The folder is made writable again before any
    // expectation runs, so a failed check cannot leave it locked for TearDown and the temporary
    // directory's removal.
    const QString folder = ResolveUserFolder("<AppDir>");
    if (root)
        QProcess::execute("umount", { "-l", app });
    else
        QFile::setPermissions(app, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // With the application folder unwritable, <AppDir> falls back to the per-user folder with
    // User/ appended: home/<exe>/User/.
    EXPECT_EQ(folder, m_root + "home/" + m_exe + "/User/");
    // A writable application folder keeps the data inside it.
    EXPECT_EQ(ResolveUserFolder("<AppDir>"), m_root + "app/User/");
}

TEST_F(StartupFoldersTest, InizializzaCartelleSettlesTheFoldersAndBothStores)
{
    // The data folder is given without a trailing slash. CartellaUtente still ends in one, and
    // subfolders follow the same rule.
    startupFile("UserDir=" + (m_root + "dati").toUtf8());
    InizializzaCartelle("Stellaro/Contivo");
    EXPECT_EQ(CartellaUtente(), m_root + "dati/");
    EXPECT_EQ(SottocartellaUtente("Tabelle") + "Tipologie.DAT", m_root + "dati/Tabelle/Tipologie.DAT");
    // The start-up store reads the ini under the application folder and has no key file. The user
    // store keeps its ini under the data folder and uses Support.dat there as its key.
    // UserSettings and GetSettings return the same object.
    EXPECT_EQ(StartupSettings().GetIniFileName(), m_root + "app/Config/Stellaro/Contivo.ini");
    EXPECT_EQ(StartupSettings().GetKeyFileName(), "");
    EXPECT_EQ(GetSettings().GetIniFileName(), m_root + "dati/Config/Stellaro/Contivo.ini");
    EXPECT_EQ(GetSettings().GetKeyFileName(), m_root + "dati/Support.dat");
    EXPECT_EQ(&UserSettings(), &GetSettings());
    EXPECT_TRUE(QFileInfo::exists(m_root + "dati/Support.dat"));
    // the user store works, enciphered values included, and its file is private
    GetSettings().WriteCryptedString("Backup", "Segreto", "abc");
    EXPECT_EQ(GetSettings().ReadCryptedString("Backup", "Segreto", ""), "abc");
    // Only the group and other read bits are checked, and after masking neither may remain.
    EXPECT_EQ(QFileInfo(GetSettings().GetIniFileName()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
        QFile::Permissions());
}

TEST_F(StartupFoldersTest, DefaultIsThePerUserDataFolderAndAppDirSelectsUser)
{
    // With no start-up file, the data folder is the per-user one. The start-up ini is never
    // created, since that store is only read.
    InizializzaCartelle("Stellaro/Contivo"); // no start-up file at all
    EXPECT_EQ(CartellaUtente(), m_root + "home/" + m_exe + "/");
    EXPECT_TRUE(QFileInfo::exists(m_root + "home/" + m_exe + "/Support.dat"));
    EXPECT_FALSE(QFileInfo::exists(m_root + "app/Config/Stellaro/Contivo.ini")); // only read

    // A second initialisation in the same process picks up the new start-up file and creates the
    // Config tree inside app/User/.
    startupFile("UserDir=<appdir>");
    InizializzaCartelle("Stellaro/Contivo");
    EXPECT_EQ(CartellaUtente(), m_root + "app/User/");
    EXPECT_TRUE(QFileInfo(m_root + "app/User/Config/Stellaro").isDir());
}

TEST_F(StartupFoldersTest, DeletedKeyFileIsRecreatedAndOldValuesNoLongerDecipher)
{
    startupFile("UserDir=" + (m_root + "dati/").toUtf8());
    InizializzaCartelle("Stellaro/Contivo");
    GetSettings().WriteCryptedString("Backup", "Segreto", "valore segreto");
    const QByteArray firstKey = testutil::readBytes(m_root + "dati/Support.dat");
    // Removing the key file forces the next initialisation to make a new key.
    QFile::remove(m_root + "dati/Support.dat");
    // The generator is seeded with the time in seconds: a restart happens in a later second.
    const std::time_t started = std::time(nullptr);
    // Waits in 20 ms steps until the second changes, so the new key cannot come from the same seed
    // as the first.
    while (std::time(nullptr) == started)
        QThread::msleep(20);
    InizializzaCartelle("Stellaro/Contivo");
    const QByteArray secondKey = testutil::readBytes(m_root + "dati/Support.dat");
    EXPECT_FALSE(secondKey.isEmpty());
    EXPECT_NE(secondKey, firstKey);
    // The value was enciphered with the first key, so with the new key it must not read back as
    // written.
    EXPECT_NE(GetSettings().ReadCryptedString("Backup", "Segreto", ""), "valore segreto");
}

TEST_F(StartupFoldersTest, UnwritableDataFolderLeavesOnlyTheEncipheredSettingsFailing)
{
    // A plain file named blocker makes blocker/dati impossible to create.
    writeBytes(m_root + "blocker", "x"); // a file where the data folder would go
    startupFile("UserDir=" + (m_root + "blocker/dati/").toUtf8());
    EXPECT_NO_THROW(InizializzaCartelle("Stellaro/Contivo"));
    // Plain reads still work and return their default, 64 here. Only reading an enciphered value,
    // which needs the key file, throws std::runtime_error.
    EXPECT_EQ(GetSettings().ReadInteger("Interfaccia", "LarghezzaTipologie", 64), 64);
    EXPECT_THROW(GetSettings().ReadCryptedString("Backup", "Segreto", ""), std::runtime_error);
}
