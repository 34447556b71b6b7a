/*
 * Checks the platform layer against real files, environment variables and child processes. It
 * covers the folder services and application-folder resolution, the key file, listing files by
 * mask, the file-name helpers, the single-instance lock, loading run-time libraries and starting
 * programs. FoldersTest points XDG_DATA_HOME, the application folder and the user folder at a
 * fresh temporary folder in SetUp and puts them back in TearDown, so each of its tests starts with
 * nothing created. Tests that change XDG_DATA_DIRS rely on that TearDown to restore it, while the
 * lock tests save and restore XDG_RUNTIME_DIR themselves. Expected values are built from m_root,
 * so every assertion compares whole absolute paths.
 */
#include "platform/DynamicLibrary.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/SingleInstance.h"
#include "platform/SystemFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace contivo;

namespace {

/// Points the application folder, the XDG folders and the user folder at a fresh temp folder.
class FoldersTest : public ::testing::Test {
protected:
    // The original XDG values are read before anything is overwritten so TearDown can put them
    // back; XDG_DATA_DIRS is saved although SetUp leaves it alone, because tests change it.
    void SetUp() override
    {
        // Without a temporary folder every expected path below would be meaningless, so the test
        // stops here.
        ASSERT_TRUE(m_tmp.isValid());
        // The trailing slash lets expectations append relative names directly, e.g. m_root +
        // "app/".
        m_root = m_tmp.path() + QLatin1Char('/');
        m_savedDataHome = qgetenv("XDG_DATA_HOME");
        m_savedDataDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_HOME", (m_root + "xdg-home").toUtf8());
        setApplicationFolderForTests(m_root + "app");
        // An empty user folder makes CartellaUtente fall back to the per-user application data
        // folder, which the first test checks.
        setUserFolder({});
    }
    void TearDown() override
    {
        // Undoes SetUp so later tests, including those outside this fixture, see the original
        // environment and no leftover folder settings.
        qputenv("XDG_DATA_HOME", m_savedDataHome);
        qputenv("XDG_DATA_DIRS", m_savedDataDirs);
        setApplicationFolderForTests({});
        setUserFolder({});
    }
    // Removed together with its content when the fixture is destroyed, after TearDown has run.
    QTemporaryDir m_tmp;
    QString m_root;
    QByteArray m_savedDataHome, m_savedDataDirs;
};

// Creates an empty file at path, or truncates an existing one; a failed open fails the test and
// reports the path.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

}

TEST_F(FoldersTest, FolderServicesEndWithSeparatorAndCreateTheFolder)
{
    // The per-user data folder is named after the executable's complete base name, so the
    // expectations use it rather than a fixed name.
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    struct Case {
        QString result;
        QString expected;
    };
    // Each service returns its folder with a trailing separator and creates it along the way,
    // which the isDir check in the loop confirms.
    const Case cases[] = {
        { CartellaProgramma(), m_root + "app/" },
        { SottocartellaProgramma("Config"), m_root + "app/Config/" },
        { CartellaDatiApplicazione(), m_root + "xdg-home/" + exe + "/" },
        { CartellaDatiApplicazione("Debug"), m_root + "xdg-home/" + exe + "/Debug/" },
        { CartellaSpeciale(platform::kFolderUserAppData), m_root + "xdg-home/" },
        // Before start-up sets it, the user folder is the per-user application data folder.
        { CartellaUtente(), m_root + "xdg-home/" + exe + "/" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.expected);
        EXPECT_TRUE(QFileInfo(c.expected).isDir()) << c.expected.toStdString();
    }

    setUserFolder(m_root + "data"); // the separator is added
    EXPECT_EQ(CartellaUtente(), m_root + "data/");
    // A nested relative name creates every level under the user folder, not only the last one.
    EXPECT_EQ(SottocartellaUtente("Tabelle/2024"), m_root + "data/Tabelle/2024/");
    EXPECT_TRUE(QFileInfo(m_root + "data/Tabelle/2024").isDir());
}

TEST_F(FoldersTest, SharedDataIsTheFirstWritableDataDirElseVarLib)
{
    // Only this entry exists. The missing entry and the relative one come earlier in the list and
    // must be passed over, and /usr/share after it must not be reached.
    QDir().mkpath(m_root + "shared");
    qputenv("XDG_DATA_DIRS", (m_root + "missing:relative/dir:" + m_root + "shared:/usr/share").toUtf8());
    EXPECT_EQ(CartellaSpeciale(platform::kFolderSharedAppData), m_root + "shared/");
    // With no usable entry the result falls back to /var/lib; specialFolderPath gives it without
    // the trailing separator that CartellaSpeciale adds.
    qputenv("XDG_DATA_DIRS", (m_root + "missing").toUtf8());
    EXPECT_EQ(platform::specialFolderPath(platform::kFolderSharedAppData), "/var/lib");
    // An unknown folder identifier yields an empty string rather than a path.
    EXPECT_EQ(CartellaSpeciale(12345), QString());
    // Only non-emptiness is checked, since the documents folder depends on the machine.
    EXPECT_FALSE(platform::specialFolderPath(platform::kFolderDocuments).isEmpty());
}

TEST_F(FoldersTest, KeyFileHasRandomIntegersInRangeAndIsNeverRewritten)
{
    // Set here with a trailing separator, unlike the first test, yet the key path still has a
    // single separator before Support.dat.
    setUserFolder(m_root + "data/");
    const QString path = FileChiave();
    EXPECT_EQ(path, m_root + "data/Support.dat");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // The file is a sequence of 32-bit little-endian integers, so its size must be a multiple of 4
    // and the count follows from it, e.g. 4096 bytes are 1024 values.
    ASSERT_EQ(bytes.size() % 4, 0);
    const qsizetype count = bytes.size() / 4;
    EXPECT_GE(count, 1024);
    EXPECT_LE(count, 1535);
    // Distinct values are collected so that a file filled with one repeated in-range value fails
    // the distinctness check below.
    QSet<qint32> distinct;
    for (qsizetype i = 0; i < count; ++i) {
        const qint32 v = qFromLittleEndian<qint32>(bytes.constData() + i * 4);
        ASSERT_GE(v, 50) << i;
        ASSERT_LE(v, 23703) << i;
        distinct.insert(v);
    }
    EXPECT_GT(distinct.size(), 100); // random content, not a constant
    // Only the owner may read or write the key file: no group or other permission bit may be set.
    EXPECT_EQ(QFileInfo(path).permissions()
            & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
        QFile::Permissions());

    // The second call finds the existing file and must leave it byte for byte as it was.
    FileChiave();
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), bytes);
}

TEST_F(FoldersTest, FreshKeyFilesDifferAndKeepTheirSizeAndValueRanges)
{
    // Key files written one after the other (within the same second) share nothing.
    QList<QByteArray> keys;
    for (int i = 0; i < 3; ++i) {
        const QString path = m_root + QStringLiteral("key%1.dat").arg(i);
        CreaFileChiave(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        keys.append(f.readAll());
    }
    for (const QByteArray& key : keys) {
        ASSERT_EQ(key.size() % 4, 0);
        EXPECT_GE(key.size() / 4, 1024);
        EXPECT_LE(key.size() / 4, 1535);
        // low starts above and high below every allowed value, so the first value read replaces
        // both.
        qint32 low = 1 << 30, high = -1;
        for (qsizetype i = 0; i < key.size() / 4; ++i) {
            const qint32 v = qFromLittleEndian<qint32>(key.constData() + i * 4);
            low = qMin(low, v);
            high = qMax(high, v);
        }
        // Beyond the range checks, each end must be reached within 500: the chance that 1024 draws
        // all miss a band of 500 out of 23654 values is about (1 − 500/23654)^1024, roughly e^-21.
        EXPECT_GE(low, 50);
        EXPECT_LE(high, 23703);
        // Over a thousand draws from 50..23703 reach close to both ends.
        EXPECT_LT(low, 50 + 500);
        EXPECT_GT(high, 23703 - 500);
    }
    for (int i = 0; i < keys.size(); ++i)
        for (int j = i + 1; j < keys.size(); ++j) {
            // Keys can differ in length, so only the shorter length is compared; equal prefixes
            // would mean shared content even when the sizes differ.
            const qsizetype common = qMin(keys[i].size(), keys[j].size());
            EXPECT_NE(keys[i].left(common), keys[j].left(common)) << i << " and " << j;
        }
}

TEST_F(FoldersTest, FoldersTheServicesCreateAreOwnerOnly)
{
    // With umask 022 a plain mkdir would give 0755, so expecting 0700 shows that the services set
    // owner-only modes themselves; the old mask is restored before the checks.
    const mode_t saved = ::umask(022);
    setUserFolder(m_root + "data/");
    SottocartellaUtente("Tabelle/2024");
    CartellaDatiApplicazione("Debug");
    SottocartellaProgramma("Langs");
    ::umask(saved);
    // Every level the services created, the user folder and its parents included.
    for (const QString& folder :
        { m_root + "data", m_root + "data/Tabelle", m_root + "data/Tabelle/2024", m_root + "xdg-home",
            m_root + "xdg-home/" + executableBaseName(), m_root + "app", m_root + "app/Langs" }) {
        struct stat st { };
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0) << folder.toStdString();
        // Masking with 07777 keeps the permission bits plus setuid, setgid and sticky, so any of
        // those would also fail the comparison.
        EXPECT_EQ(st.st_mode & 07777, 0700u) << folder.toStdString();
    }
}

TEST_F(FoldersTest, KeyFileThatCannotBeCreatedLeavesThePathAndNoError)
{
    // A regular file in place of a folder makes creating the user folder, and so the key file,
    // fail.
    touch(m_root + "blocker"); // a file where the user folder should be
    setUserFolder(m_root + "blocker/data");
    QString path;
    // The failure is silent: no exception, and the path is returned just as if the file had been
    // created.
    EXPECT_NO_THROW(path = FileChiave());
    EXPECT_EQ(path, m_root + "blocker/data/Support.dat");
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(FoldersTest, ElencaFileListsOneFolderByMask)
{
    const QString dir = m_root + "list/";
    // Sub.IN is a folder whose name matches *.IN; Deep.IN sits one level down and shows that the
    // listing does not descend.
    QDir().mkpath(dir + "Sub.IN");
    QDir().mkpath(dir + "Other");
    QDir().mkpath(dir + "Other/Deep.IN");
    touch(dir + "Casa.IN");
    touch(dir + "Casa.OUT");
    // A hidden name with a leading dot, which the listing is expected to include.
    touch(dir + ".Nascosta.IN");
    touch(dir + "Note");

    struct Case {
        QString mask;
        bool foldersOnly;
        QStringList expected;
    };
    // Masks match regardless of case, *.* also matches names without a dot such as Note and Other,
    // and foldersOnly keeps folders only; a mask in a missing folder yields an empty list rather
    // than an error.
    const Case cases[] = {
        { dir + "*.IN", false, { ".Nascosta.IN", "Casa.IN", "Sub.IN" } },
        { dir + "*.in", false, { ".Nascosta.IN", "Casa.IN", "Sub.IN" } },
        { dir + "*.IN", true, { "Sub.IN" } },
        { dir + "*.*", false, { ".Nascosta.IN", "Casa.IN", "Casa.OUT", "Note", "Other", "Sub.IN" } },
        { dir + "*", true, { "Other", "Sub.IN" } },
        { dir + "Cas?.*", false, { "Casa.IN", "Casa.OUT" } },
        { dir + "*.XLS", false, {} },
        { m_root + "missing/*.IN", false, {} },
    };
    for (const Case& c : cases) {
        QStringList got = ElencaFile(c.mask, c.foldersOnly, false);
        // Sorted because the order of the listing is not part of what is checked.
        got.sort();
        EXPECT_EQ(got, c.expected) << c.mask.toStdString();
    }
    // With the third argument true, each result is a full path: the mask's folder followed by the
    // name.
    QStringList full = ElencaFile(dir + "*.OUT", false, true);
    EXPECT_EQ(full, QStringList { dir + "Casa.OUT" });
}

TEST(FileNames, NomeSenzaEstensione)
{
    // Only the last extension goes and the folder part is dropped. A dot in a folder name is not
    // taken as an extension, and a name made only of an extension, like .lst, leaves an empty
    // string.
    const std::pair<QString, QString> cases[] = {
        { "/x/Casa.OUT", "Casa" },
        { "Casa.tar.gz", "Casa.tar" },
        { "/x.y/Casa", "Casa" },
        { "/x/.lst", "" },
        { "", "" },
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(NomeSenzaEstensione(path), name) << path.toStdString();
}

TEST(FileNames, NomeNonValidoGivesThePositionOfTheFirstListedCharacter)
{
    // The result is a 1-based position, 0 when no listed character occurs; | is not in the list,
    // so a|b gives 0.
    const std::pair<QString, int> cases[] = {
        { "Casa", 0 },
        { "a|b", 0 },
        { "", 0 },
        { "a\\b", 2 },
        { "ab/", 3 },
        { "x:y", 2 },
        { "*", 1 },
        { "a?", 2 },
        { "\"q\"", 1 },
        { "a<b", 2 },
        { "a>b", 2 },
        // list order wins over position in the name: the backslash is listed before the slash
        { "a/b\\c", 4 },
        { "<a:b", 3 },
    };
    // In <a:b the colon at position 3 is reported although < comes first in the name, so the colon
    // is listed ahead of <.
    for (const auto& [name, pos] : cases)
        EXPECT_EQ(NomeNonValido(name), pos) << name.toStdString();
}

TEST(SingleInstanceLock, SecondHolderGets183UntilTheFirstGoes)
{
    // The lock file lives in XDG_RUNTIME_DIR, so pointing it at a temporary folder keeps this
    // test's locks apart from any other.
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    {
        // Held through a unique_ptr so it can be destroyed in mid-scope, releasing its lock before
        // the second acquire.
        auto first = std::make_unique<platform::SingleInstance>("Stellaro.test");
        EXPECT_EQ(first->acquire(), 0);
        EXPECT_EQ(first->lockFilePath(), runtime.path() + "/Stellaro.test.lock");
        platform::SingleInstance second("Stellaro.test");
        // Same name, second holder: it is refused with kAlreadyRunning while the first one holds
        // the lock.
        EXPECT_EQ(second.acquire(), platform::SingleInstance::kAlreadyRunning);
        platform::SingleInstance other("Stellaro.other");
        // Locks are per name: a different name gets its own lock file and succeeds.
        EXPECT_EQ(other.acquire(), 0);
        first.reset();
        // The same object that was refused can try again, and it succeeds once the first holder is
        // gone.
        EXPECT_EQ(second.acquire(), 0);
    }
    // The default name is the prefix followed by the executable's full file name, extension
    // included.
    EXPECT_EQ(platform::SingleInstance::defaultName(),
        "Stellaro." + QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    qputenv("XDG_RUNTIME_DIR", saved);
}

TEST(SingleInstanceLock, LockOfADeadProcessIsReleased)
{
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    platform::SingleInstance probe("Stellaro.proc");
    QProcess holder;
    // flock takes an exclusive lock on the same file path; --no-fork makes sleep run as the flock
    // process itself, so killing that process ends the holder.
    holder.start("flock", { "--exclusive", "--no-fork", probe.lockFilePath(), "sleep", "60" });
    ASSERT_TRUE(holder.waitForStarted());
    // flock takes the lock shortly after starting; wait until it holds it.
    int code = 0;
    // Polls up to 200 times at 10 ms, about 2 seconds, each time with a fresh SingleInstance so
    // that no lock taken by an earlier attempt lingers.
    for (int i = 0; i < 200; ++i) {
        platform::SingleInstance attempt("Stellaro.proc");
        code = attempt.acquire();
        if (code == platform::SingleInstance::kAlreadyRunning)
            break;
        QThread::msleep(10);
    }
    EXPECT_EQ(code, platform::SingleInstance::kAlreadyRunning);
    // Killing the process closes its descriptors, and the lock goes with them, so probe can then
    // acquire it.
    holder.kill();
    holder.waitForFinished();
    EXPECT_EQ(probe.acquire(), 0);
    qputenv("XDG_RUNTIME_DIR", saved);
}

TEST(RunTimeLibrary, LoadsResolvesAndReportsMissingFiles)
{
    platform::DynamicLibrary lib;
    // A failed load leaves an error text and no library, so resolving any name gives nullptr.
    EXPECT_FALSE(lib.load("/nonexistent/libTabulon.so"));
    EXPECT_FALSE(lib.errorString().isEmpty());
    EXPECT_EQ(lib.resolve("zlibVersion"), nullptr);

    ASSERT_TRUE(lib.load("libz.so.1")) << lib.errorString().toStdString();
    using VersionFn = const char* (*)();
    // resolveAs casts the resolved address to the given function-pointer type.
    auto version = lib.resolveAs<VersionFn>("zlibVersion");
    ASSERT_NE(version, nullptr);
    // Calling through the pointer shows that the symbol resolved to working code, not just to a
    // non-null address.
    EXPECT_EQ(version()[0], '1');
    EXPECT_EQ(lib.resolve("noSuchFunction"), nullptr);
    lib.unload();
    EXPECT_FALSE(lib.isLoaded());
    // platformFileName only maps the name, adding the lib prefix and the .so suffix whether or not
    // such a file exists.
    EXPECT_EQ(platform::DynamicLibrary::platformFileName("Tabulon"), "libTabulon.so");
}

TEST(StartingPrograms, WaitsAndGivesTheExitCode)
{
    QTemporaryDir dir;
    // The third argument is the working folder: out.txt appears there because the shell writes it
    // under a relative name, and the shell's exit status 3 comes back unchanged.
    EXPECT_EQ(platform::runProgramAndWait("sh", { "-c", "echo x > out.txt; exit 3" }, dir.path()), 3);
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/out.txt"));
    // A program that cannot be started yields -1.
    EXPECT_EQ(platform::runProgramAndWait("/nonexistent/program", {}), -1);
}

TEST_F(FoldersTest, ApplicationFolderOfABuildTreeACopyAndAnInstalledPrefix)
{
    // A build tree or a copied folder keeps its resources beside the executable; an installed
    // program runs from <prefix>/bin with its resources in <prefix>/share/contivo.
    for (const char* d : { "build/Contivo/Langs", "copy/Config", "usr/bin", "usr/share/contivo/Langs",
             "bare/bin", "odd/tools", "odd/share/contivo" })
        ASSERT_TRUE(QDir().mkpath(m_root + d));
    struct Case {
        const char* exeFolder;
        const char* expected;
    };
    const Case cases[] = {
        { "build/Contivo", "build/Contivo/" }, { "copy/", "copy/" }, { "usr/bin", "usr/share/contivo/" },
        { "usr/bin/", "usr/share/contivo/" },
        { "bare/bin", "bare/bin/" }, // no shared folder: the executable's own
        { "odd/tools", "odd/tools/" }, // only a bin folder leads to share
    };
    // These run before usr/bin/Langs exists; creating it earlier would change both usr/bin cases,
    // with and without the trailing slash.
    for (const Case& c : cases)
        EXPECT_EQ(applicationFolderFor(m_root + c.exeFolder), m_root + c.expected) << c.exeFolder;
    // Resources beside an executable in a bin folder win over an installed tree next to it.
    ASSERT_TRUE(QDir().mkpath(m_root + "usr/bin/Langs"));
    EXPECT_EQ(applicationFolderFor(m_root + "usr/bin"), m_root + "usr/bin/");
}
