/*
 * Tests the system helpers, with dialogs captured by ScriptedDialogProvider instead of shown, so
 * each test can check the title, text and flags of every warning. ShowSystemError and RunCommand
 * are checked directly. The Desktop fixture points the XDG variables at folders in a temporary
 * tree, so ShellExecuteAndWait resolves file associations only from the .desktop and mimeapps.list
 * files a test writes there. Programs run by the tests are small shell scripts that prove what
 * they received through their exit code or a file they write. Failures are expected to return -1
 * after exactly one warning.
 */
#include "support/SystemHelpers.h"
#include "support/TestSeams.h"

#include "base/AtomicFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>

using namespace contivo;
using contivo::testing::ScriptedDialogProvider;

namespace {

/// Points the XDG folders (the system-wide data folders too, whose mimeinfo.cache may name an
/// editor for plain text) at a temporary tree so only the test's associations exist.
class Desktop : public ::testing::Test {
protected:
    // Each variable's old value is saved before it is overwritten, so TearDown can restore it.
    // Each variable gets its own subfolder named after it, so config and data lookups never share
    // a folder.
    void SetUp() override
    {
        // A failed assertion here stops the test before any variable is changed.
        ASSERT_TRUE(dir.isValid());
        for (const char* name : { "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS" }) {
            saved.append({ name, qgetenv(name) });
            QDir().mkpath(dir.filePath(name));
            qputenv(name, dir.filePath(name).toLocal8Bit());
        }
        // The system's MIME database stays visible: only its application lists are hidden.
        QFile::link(QStringLiteral("/usr/share/mime"), dir.filePath("XDG_DATA_DIRS/mime"));
    }
    void TearDown() override
    {
        // qgetenv gives an empty array both for an unset variable and for one set to empty, so
        // either kind ends up unset afterwards.
        for (const auto& [name, value] : saved)
            if (value.isEmpty())
                qunsetenv(name);
            else
                qputenv(name, value);
    }
    // Writes a /bin/sh script into the temporary folder and returns its full path, ready to be run
    // directly.
    QString makeScript(const QString& name, const QByteArray& body)
    {
        const QString path = dir.filePath(name);
        writeFileAtomically(path, "#!/bin/sh\n" + body + "\n");
        // Without the owner execute bit the script could not be started as a program.
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        return path;
    }
    QTemporaryDir dir;
    QList<QPair<const char*, QByteArray>> saved;
};

TEST(SystemError, WarningBoxWithNameAndSystemText)
{
    ScriptedDialogProvider dialogs;
    dialogs.answerMessage(IDOK);
    // The expected text joins the quoted path and the system's message for the code with a CRLF.
    ShowSystemError(nullptr, "Apertura", "/tmp/dettaglio.txt", ENOENT);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].title, "Apertura");
    EXPECT_EQ(
        dialogs.messages()[0].text, "Trying to open \"/tmp/dettaglio.txt\"\r\n" + SystemErrorMessage(ENOENT));
    EXPECT_EQ(dialogs.messages()[0].flags, 48u);
    // The message must be non-empty and differ between codes, so the comparisons above cannot pass
    // with a blank or constant text.
    EXPECT_FALSE(SystemErrorMessage(ENOENT).isEmpty());
    EXPECT_NE(SystemErrorMessage(ENOENT), SystemErrorMessage(EACCES));
}

TEST_F(Desktop, ExecutableFileRunsWithItsParametersAndReturnsTheExitCode)
{
    const QString script
        = makeScript("prog.sh", "[ \"$1\" = uno ] && [ \"$2\" = 'due tre' ] && exit 3; exit 1");
    ScriptedDialogProvider dialogs;
    EXPECT_EQ(ShellExecuteAndWait(nullptr, "open", script, "uno \"due tre\"", dir.path(), 5, "Errore"), 3);
}

TEST_F(Desktop, DocumentOpensWithTheAssociatedProgram)
{
    const QString opener
        = makeScript("opener.sh", "printf '%s' \"$1\" > \"$(dirname \"$0\")/opened.txt\"; exit 7");
    QDir().mkpath(dir.filePath("XDG_DATA_HOME/applications"));
    writeFileAtomically(dir.filePath("XDG_DATA_HOME/applications/contivo-test.desktop"),
        "[Desktop Entry]\nType=Application\nName=Test\nExec=" + opener.toLocal8Bit() + " %f\n");
    // This makes the test entry the default for text/csv. The .csv extension is mapped to that
    // type through the linked system MIME database.
    writeFileAtomically(dir.filePath("XDG_CONFIG_HOME/mimeapps.list"),
        "[Default Applications]\ntext/csv=contivo-test.desktop;\n");
    const QString document = dir.filePath("Movimenti.csv");
    writeFileAtomically(document, "a;b\r\n");

    ScriptedDialogProvider dialogs;
    EXPECT_EQ(ShellExecuteAndWait(nullptr, "open", document, "", "", 5, "Errore"), 7);
    EXPECT_EQ(readWholeFile(dir.filePath("opened.txt")), document.toLocal8Bit());
}

TEST_F(Desktop, FailuresShowTheWarningAndReturnMinusOne)
{
    // Binary content of an unknown extension: no program is associated with it, even on a system
    // whose desktop database gives every text file to an editor.
    const QString unknown = dir.filePath("dati.zzq");
    // The NUL bytes keep content sniffing from classing the file as text.
    writeFileAtomically(unknown, QByteArray("\x00\x01\x02\x03", 4));
    struct Row {
        QString file;
        int code;
    };
    const Row rows[] = {
        { unknown, kErrorNoAssociation },
        { dir.filePath("manca.csv"), ENOENT },
    };
    for (const Row& row : rows) {
        // A fresh provider for each row makes the message count apply to that row alone.
        ScriptedDialogProvider dialogs;
        dialogs.answerMessage(IDOK);
        EXPECT_EQ(ShellExecuteAndWait(nullptr, "open", row.file, "", "", 5, "Contivo - Errore"), -1);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages()[0].title, "Contivo - Errore");
        EXPECT_EQ(dialogs.messages()[0].text,
            "Trying to open \"" + row.file + "\"\r\n" + SystemErrorMessage(row.code));
        EXPECT_EQ(dialogs.messages()[0].flags, MB_ICONWARNING);
    }
}

TEST(RunCommand, StartsWithoutWaitingOrReportsTheFailure)
{
    {
        ScriptedDialogProvider dialogs;
        // The extra argument is ignored by /bin/true. Success means no answer needs to be
        // scripted.
        EXPECT_TRUE(RunCommand("/bin/true --ignored"));
    }
    ScriptedDialogProvider dialogs;
    dialogs.answerMessage(IDOK);
    // The program does not exist. The whole command line, inner quotes included, appears quoted in
    // the warning with ENOENT's message.
    EXPECT_FALSE(RunCommand("contivo-nessun-programma \"a b\""));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].title, "Error executing command");
    EXPECT_EQ(dialogs.messages()[0].text,
        "Trying to open \"contivo-nessun-programma \"a b\"\"\r\n" + SystemErrorMessage(ENOENT));
}

TEST_F(Desktop, SpecialFolderPaths)
{
    // Under the fixture, id 26 resolves to the redirected XDG_DATA_HOME. ItemId echoes the id that
    // was asked for, and an id with no mapping, such as 99, gives an empty Path.
    const StructSysPathInfo data = GetSpecialFolder(26);
    // cleanPath on both sides keeps a trailing slash from making the paths differ.
    EXPECT_EQ(QDir::cleanPath(data.Path), QDir::cleanPath(dir.filePath("XDG_DATA_HOME")));
    EXPECT_EQ(data.ItemId, 26);
    EXPECT_TRUE(data.DisplayName.isEmpty());
    EXPECT_TRUE(GetSpecialFolder(99).Path.isEmpty());
}

}
