// The library as the program sees it: loaded by path, its C functions found by name.
#include "ArchiveFixture.h"

#include "LibrarySymbols.h"
#include "ToolCheck.h"

#include <QLibrary>
#include <QProcess>

#include <zip.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

using namespace arkivos::testing;

namespace {

using InitFn
    = void (*)(const char*, const char*, const char*, const char*, const char*, const char*, const char*);
using VoidFn = void (*)();
using PathFn = void (*)(const char*);
using FileFlagFn = int32_t (*)(const char*, int32_t);
using GetPathFn = void (*)(char*, int32_t*);
using GetErrorFn = void (*)(char*, int32_t);

// Loads the built library from ARKIVOS_FILE and resolves each C entry point by name; SetUp
// initialises it with the fixture's folders, and TearDown deinitialises before unloading.
class LibraryExports : public ArchiveFixture {
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        m_lib.setFileName(ARKIVOS_FILE);
        ASSERT_TRUE(m_lib.load()) << m_lib.errorString().toStdString();
        init = reinterpret_cast<InitFn>(m_lib.resolve("_InitBackup"));
        deinit = reinterpret_cast<VoidFn>(m_lib.resolve("_DeinitBackup"));
        addPath = reinterpret_cast<PathFn>(m_lib.resolve("_AddPath"));
        compress = reinterpret_cast<FileFlagFn>(m_lib.resolve("_ComprimiBackup"));
        extract = reinterpret_cast<FileFlagFn>(m_lib.resolve("_EstraiBackup"));
        getPath = reinterpret_cast<GetPathFn>(m_lib.resolve("_GetBackupPath"));
        getError = reinterpret_cast<GetErrorFn>(m_lib.resolve("_GetBackupError"));
        ASSERT_TRUE(init && deinit && addPath && compress && extract && getPath && getError);
        init("Contivo", "/libs/", backups().toUtf8().constData(), data().toUtf8().constData(), "Contivo",
            "bkp", "\"*.bkp\",");
    }
    void TearDown() override
    {
        // deinit stays null if SetUp stopped before resolving it, and then is not called.
        if (deinit)
            deinit();
        m_lib.unload();
    }

    InitFn init = nullptr;
    VoidFn deinit = nullptr;
    PathFn addPath = nullptr;
    FileFlagFn compress = nullptr;
    FileFlagFn extract = nullptr;
    GetPathFn getPath = nullptr;
    GetErrorFn getError = nullptr;
    QLibrary m_lib;
};

// The compression method of an archive's entry for a data file.
int methodOf(const QString& archive, const char* entry)
{
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, nullptr);
    if (!z)
        return -1;
    zip_stat_t st;
    zip_stat_init(&st);
    // Returns -1 both when the archive cannot be opened and when the entry is missing, so neither
    // can pass as ZIP_CM_STORE.
    const int method = zip_stat(z, entry, 0, &st) == 0 ? st.comp_method : -1;
    zip_discard(z);
    return method;
}

}

TEST_F(LibraryExports, OnlyTheLowByteOfTheFlagCounts)
{
    // A backslash path is accepted as the whole folder, like "./".
    addPath(".\\");
    struct Case {
        int32_t flag;
        int method;
    };
    // 0x101 and 0x100 differ from 1 and 0 only above the low byte, so deflating for 0x101 and
    // storing for 0x100 shows that only the low byte decides.
    const Case cases[]
        = { { 1, ZIP_CM_DEFLATE }, { 0x101, ZIP_CM_DEFLATE }, { 0x100, ZIP_CM_STORE }, { 0, ZIP_CM_STORE } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        const QString file = backups() + QString::number(c.flag) + ".bkp";
        ASSERT_EQ(compress(file.toUtf8().constData(), c.flag), 1);
        EXPECT_EQ(methodOf(file, "Tabelle/2024/Casa.OUT"), c.method);
    }
}

TEST_F(LibraryExports, BackupPathIsTheFolderOfTheLastBackupAndFailuresCarryAReason)
{
    char buffer[260];
    // Filling with 'x' makes a result without a terminator fail the string comparison; reserved
    // must come back unchanged.
    std::memset(buffer, 'x', sizeof buffer);
    int32_t reserved = 12345;
    getPath(buffer, &reserved);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(reserved, 12345);

    addPath("./");
    ASSERT_EQ(compress((backups() + "a.bkp").toUtf8().constData(), 1), 1);
    getPath(buffer, &reserved);
    // The path is the backup's folder with a trailing slash.
    EXPECT_EQ(QString::fromUtf8(buffer), backups());

    char reason[512] = "stale";
    getError(reason, sizeof reason);
    // Before any failure the error text is empty and overwrites the previous content.
    EXPECT_STREQ(reason, "");
    EXPECT_EQ(extract((backups() + "missing.bkp").toUtf8().constData(), 1), 0);
    getError(reason, sizeof reason);
    EXPECT_TRUE(QString::fromUtf8(reason).contains("missing.bkp")) << reason;
    // A small buffer gets a cut, terminated text.
    char small[8];
    getError(small, sizeof small);
    // An 8-byte buffer holds 7 characters and the terminator.
    EXPECT_EQ(std::strlen(small), 7u);
}

TEST(ArkivosLibrary, ExportsExactlyItsFunctions)
{
    // Needs nm; the comparison is of the exact set, so any extra exported symbol fails, as does a
    // missing _ShowModal or _VerificaBackup, which these tests never call.
    CONTIVO_REQUIRE_TOOL(
        contivo::tests::toolOnPath("nm"), "nm (package binutils) to list the library's symbols");
    const std::set<std::string> names = contivo::tests::exportedSymbols(QStringLiteral(ARKIVOS_FILE));
    const std::set<std::string> expected = { "_InitBackup", "_DeinitBackup", "_AddPath", "_ShowModal",
        "_ComprimiBackup", "_EstraiBackup", "_GetBackupPath", "_VerificaBackup", "_GetBackupError" };
    EXPECT_EQ(names, expected);
}
