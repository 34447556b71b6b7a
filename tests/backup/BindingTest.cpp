/*
 * Checks TArkivo, the binding to the backup shared library, against four kinds of library: a path
 * with no file, a library without _ComprimiBackup, one without _InitBackup, and the real one. With
 * the partial libraries, CallLog points the ARKIVOS_CALL_LOG environment variable at a file, and
 * the library appends one line per call received. Comparing those lines shows which entry points
 * ran and in what order, including _DeinitBackup when the TArkivo is destroyed. With the real
 * library, the tests check compression, the day stored in the settings, restore, and error text.
 */
#include "BackupFixture.h"

#include "base/DateTime.h"
#include "support/Seams.h"

#include <QDate>

using namespace contivo;
using namespace contivo::testing;

namespace {

/// Points the stand-in libraries' call log at a file for the test's length.
class CallLog {
public:
    explicit CallLog(const QString& path)
        : m_path(path)
    {
        // The variable is read by the loaded library on each call, so it must be set before the
        // TArkivo is constructed.
        qputenv("ARKIVOS_CALL_LOG", QFile::encodeName(path));
    }
    // Unsetting it keeps later tests in the same process from appending to this file.
    ~CallLog() { qunsetenv("ARKIVOS_CALL_LOG"); }
    // If no call was logged, the file is absent, readBytes returns empty, and the list is empty.
    QStringList lines() const { return QString::fromUtf8(readBytes(m_path)).split('\n', Qt::SkipEmptyParts); }

private:
    QString m_path;
};

}

TEST(ArkivoMasks, EachMaskQuotedAndFollowedByAComma)
{
    // Each mask is wrapped in double quotes and followed by a comma. "*.bkp" becomes 8 characters:
    // 2 quotes, 5 characters and 1 comma.
    EXPECT_EQ(ArkivoMasksText({ "*.bkp" }), "\"*.bkp\",");
    EXPECT_EQ(ArkivoMasksText({ "*.bkp" }).size(), 8);
    // An embedded quote is doubled, so a"b becomes "a""b",; no masks give an empty string.
    EXPECT_EQ(ArkivoMasksText({ "*.bkp", "a\"b" }), "\"*.bkp\",\"a\"\"b\",");
    EXPECT_EQ(ArkivoMasksText({}), "");
}

using ArkivoBinding = BackupFixture;

TEST_F(ArkivoBinding, MissingLibraryDoesNothingAndSaysWhich)
{
    const QString missing = path("Libs/libArkivos.so");
    // With no file at this path, every call below fails without effect: no archive is written and
    // no day is recorded.
    TArkivo library(arguments(), missing);
    EXPECT_FALSE(library.Caricata());
    EXPECT_TRUE(library.UltimoErrore().contains(missing)) << library.UltimoErrore().toStdString();
    EXPECT_FALSE(library.AggiungiPercorso("./"));
    EXPECT_FALSE(library.Comprimi(m_settings.get(), path("x.bkp"), true));
    EXPECT_FALSE(library.Estrai(path("x.bkp"), true));
    EXPECT_FALSE(library.MostraGestione());
    EXPECT_EQ(library.CartellaBackup(), "");
    EXPECT_FALSE(QFileInfo::exists(path("x.bkp")));
    EXPECT_EQ(lastBackupDay(), TConfigurazione::kMissingInteger);
    // With no path given, the library is looked for in the arguments' Libs folder.
    EXPECT_TRUE(TArkivo(arguments()).UltimoErrore().contains(path("Libs/libArkivos.so")));
}

TEST_F(ArkivoBinding, LibraryLackingAFunctionNeverCallsIt)
{
    // The log object outlives the inner block, so the _DeinitBackup that the destructor triggers
    // is still recorded.
    const CallLog log(path("calls.log"));
    {
        // A library missing one function still loads. Only the calls that need that function fail,
        // and their error quotes the missing name.
        TArkivo library(arguments(), PARTIAL_NO_COMPRESS_FILE);
        ASSERT_TRUE(library.Caricata());
        EXPECT_TRUE(library.AggiungiPercorso("./"));
        EXPECT_FALSE(library.Comprimi(m_settings.get(), path("x.bkp"), true));
        EXPECT_TRUE(library.UltimoErrore().contains("'_ComprimiBackup'"))
            << library.UltimoErrore().toStdString();
        EXPECT_FALSE(library.Estrai(path("x.bkp"), true));
        EXPECT_TRUE(library.UltimoErrore().contains("'_EstraiBackup'"));
        EXPECT_FALSE(library.MostraGestione());
        // This value comes from the library's _GetBackupPath, which writes "/backups/".
        EXPECT_EQ(library.CartellaBackup(), "/backups/");
    }
    EXPECT_EQ(lastBackupDay(), TConfigurazione::kMissingInteger);
    const QString masks = "\"*.bkp\",";
    // The expected log shows the arguments passed to _InitBackup in order, then _AddPath and
    // _GetBackupPath. _DeinitBackup comes last, from destruction. The failed calls add no lines.
    EXPECT_EQ(log.lines(),
        (QStringList { "_InitBackup|Contivo|" + path("Libs/") + "|" + documents() + "|" + data()
                + "|Contivo|bkp|" + masks,
            "_AddPath|./", "_GetBackupPath", "_DeinitBackup" }));
}

TEST_F(ArkivoBinding, LibraryWithoutInitIsNotUsedAtAll)
{
    const CallLog log(path("calls.log"));
    {
        // Without _InitBackup the library counts as not loaded, so no other function in it is
        // called, not even _DeinitBackup.
        TArkivo library(arguments(), PARTIAL_NO_INIT_FILE);
        EXPECT_FALSE(library.Caricata());
        EXPECT_TRUE(library.UltimoErrore().contains("'_InitBackup'")) << library.UltimoErrore().toStdString();
        EXPECT_FALSE(library.AggiungiPercorso("./"));
        EXPECT_EQ(library.CartellaBackup(), "");
    }
    // Neither _AddPath nor _GetBackupPath nor _DeinitBackup, present as they are, was called.
    EXPECT_EQ(log.lines(), QStringList());
}

TEST_F(ArkivoBinding, RealLibraryBacksUpRecordsTheDayAndRestores)
{
    // The clock is fixed so the recorded day can be compared with a known date.
    const FixedClock clock(QDateTime(QDate(2026, 5, 4), QTime(18, 30)));
    const QString file = documents() + "copia.bkp";
    {
        TArkivo library(arguments(), ARKIVOS_FILE);
        ASSERT_TRUE(library.Caricata()) << library.UltimoErrore().toStdString();
        // Before any backup the folder is empty; after Comprimi it becomes the folder of the file
        // just written.
        EXPECT_EQ(library.CartellaBackup(), "");
        ASSERT_TRUE(library.AggiungiPercorso("./"));
        ASSERT_TRUE(library.Comprimi(m_settings.get(), file, true)) << library.UltimoErrore().toStdString();
        EXPECT_EQ(library.UltimoErrore(), "");
        EXPECT_EQ(library.CartellaBackup(), documents());
        EXPECT_TRUE(library.Verifica(file));
    }
    EXPECT_EQ(lastBackupDay(), static_cast<int>(dt::fromDate(QDate(2026, 5, 4))));

    // Without a settings store nothing is recorded.
    m_settings->WriteInteger("Backup", "UltimoBackup", 0);
    {
        TArkivo library(arguments(), ARKIVOS_FILE);
        // Passing a null settings store still compresses, but leaves the stored day at 0.
        ASSERT_TRUE(library.AggiungiPercorso("./") && library.Comprimi(nullptr, documents() + "b.bkp", true));
    }
    EXPECT_EQ(lastBackupDay(), 0);

    const auto before = filesUnder(data() + "Tabelle");
    QFile::remove(data() + "Tabelle/2024/Casa.IN");
    {
        TArkivo library(arguments(), ARKIVOS_FILE);
        ASSERT_TRUE(library.Estrai(file, true)) << library.UltimoErrore().toStdString();
    }
    EXPECT_EQ(filesUnder(data() + "Tabelle"), before);

    // A failed call carries the library's reason.
    writeBytes(documents() + "rotto.bkp", "not a backup");
    // This TArkivo is not inside a block, so it lives until the end of the test.
    TArkivo library(arguments(), ARKIVOS_FILE);
    EXPECT_FALSE(library.Estrai(documents() + "rotto.bkp", true));
    // The error text comes from the library and names the damaged file.
    EXPECT_TRUE(library.UltimoErrore().contains("rotto.bkp")) << library.UltimoErrore().toStdString();
    EXPECT_FALSE(library.Verifica(documents() + "rotto.bkp"));
}
