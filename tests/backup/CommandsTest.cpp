/*
 * Drives BackupCommands, the menu actions for export, import, backup management and the start-up
 * reminder, with every dialog answered from a ScriptedDialogProvider in the order the answers were
 * queued. The fixture fixes the clock at 2026-05-04 09:00 and forces a dd/MM/yyyy short date, so
 * recorded days and reminder text are predictable. The reload callback only counts calls. Each
 * call to commands() builds a new BackupCommands over the same settings, so anything one command
 * remembers must go through those settings.
 */
#include "BackupFixture.h"

#include "backup/BackupCommands.h"
#include "base/DateTime.h"
#include "base/SystemFormats.h"
#include "support/MessageBoxes.h"
#include "support/Seams.h"
#include "support/TestSeams.h"

using namespace contivo;
using namespace contivo::testing;

namespace {

class BackupCommandsTest : public BackupFixture {
protected:
    void SetUp() override
    {
        BackupFixture::SetUp();
        SystemFormats::Formats f = SystemFormats::current();
        f.shortDate = "dd/MM/yyyy";
        // The override changes process-wide formats; TearDown resets them so later tests see the
        // system formats again.
        SystemFormats::override(f);
    }
    void TearDown() override { SystemFormats::reset(); }

    BackupCommands commands(const QString& library = ARKIVOS_FILE)
    {
        // There is no parent widget, and reloading the data only increments m_reloads, so a test
        // can check whether and how often a reload happened.
        return BackupCommands(
            nullptr, *m_settings, [this] { ++m_reloads; }, arguments(), library);
    }

    int m_reloads = 0;
    // As a member, the fixed clock stays in force for every command in the test.
    const FixedClock m_clock { QDateTime(QDate(2026, 5, 4), QTime(9, 0)) };
};

}

TEST_F(BackupCommandsTest, ExportStartsInTheDocumentsThenInTheBackupFolderAndRecordsTheDay)
{
    QDir().mkpath(path("Archivio"));
    ScriptedDialogProvider dialogs;
    // The two answers are consumed in order, one for each export below.
    dialogs.answerSaveFile(path("Archivio/uno.bkp")).answerSaveFile(path("Archivio/due.bkp"));
    EXPECT_TRUE(commands().PopEsportaBackupClick());
    EXPECT_TRUE(commands().PopEsportaBackupClick());
    ASSERT_EQ(dialogs.calls().size(), 2);
    EXPECT_EQ(dialogs.calls()[0].kind, DialogKind::SaveFile);
    // The first export starts in the documents folder. The second starts in the folder of the
    // previous export, Archivio/, even though it runs on a new BackupCommands object.
    EXPECT_EQ(dialogs.calls()[0].file.initialFolder, documents());
    EXPECT_EQ(dialogs.calls()[0].file.defaultExtension, "bkp");
    EXPECT_TRUE(dialogs.calls()[0].file.filter.startsWith("File di backup (*.bkp"));
    EXPECT_EQ(dialogs.calls()[1].file.initialFolder, path("Archivio/"));
    EXPECT_TRUE(QFileInfo::exists(path("Archivio/uno.bkp")));
    EXPECT_EQ(lastBackupDay(), static_cast<int>(dt::fromDate(QDate(2026, 5, 4))));
}

TEST_F(BackupCommandsTest, CancelledExportRecordsNothing)
{
    ScriptedDialogProvider dialogs;
    // An empty answer means the dialog was cancelled: no file is made and no day is recorded.
    dialogs.answerSaveFile(QString());
    EXPECT_FALSE(commands().PopEsportaBackupClick());
    EXPECT_EQ(lastBackupDay(), TConfigurazione::kMissingInteger);
    EXPECT_EQ(QDir(documents()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(BackupCommandsTest, FailuresAreReportedWithTheReason)
{
    struct Case {
        const char* what;
        QString library;
        bool dialogShown;
        const char* expected;
    };
    // A missing library fails before any file dialog appears. The library without _ComprimiBackup
    // and the real library both ask for a file first; the real one then fails because the "manca"
    // folder does not exist. Each case shows exactly one error box containing the reason.
    const Case cases[] = {
        { "missing library", path("Libs/libArkivos.so"), false, "libArkivos.so" },
        { "library lacking _ComprimiBackup", PARTIAL_NO_COMPRESS_FILE, true, "'_ComprimiBackup'" },
        { "backup into a folder that does not exist", ARKIVOS_FILE, true, "non esiste" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDialogProvider dialogs;
        if (c.dialogShown)
            dialogs.answerSaveFile(path("manca/x.bkp"));
        // This answer dismisses the single error box that each case expects.
        dialogs.answerMessage(IDOK);
        EXPECT_FALSE(commands(c.library).PopEsportaBackupClick());
        const QList<DialogCall> boxes = dialogs.messages();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].title, errorTitle());
        EXPECT_TRUE(boxes[0].text.contains(QString::fromUtf8(c.expected))) << boxes[0].text.toStdString();
        EXPECT_EQ(lastBackupDay(), TConfigurazione::kMissingInteger);
    }
}

TEST_F(BackupCommandsTest, ImportRestoresAndReloads)
{
    const QString file = documents() + "copia.bkp";
    {
        ScriptedDialogProvider dialogs;
        dialogs.answerSaveFile(file);
        ASSERT_TRUE(commands().PopEsportaBackupClick());
    }
    const auto before = filesUnder(data() + "Tabelle");
    // Two files are deleted and a third is changed, so the restore must both bring back files and
    // overwrite newer content.
    QFile::remove(data() + "Tabelle/2024/Casa.IN");
    QFile::remove(data() + "Tabelle/2024/Casa.OUT");
    writeBytes(data() + "Tabelle/Tipologie.DAT", "types changed later");

    ScriptedDialogProvider dialogs;
    dialogs.answerOpenFile(file);
    EXPECT_TRUE(commands().PopImportaBackupClick());
    EXPECT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].file.initialFolder, documents());
    EXPECT_EQ(filesUnder(data() + "Tabelle"), before);
    // A successful import triggers exactly one reload.
    EXPECT_EQ(m_reloads, 1);
    // The safety copy of what was replaced lies beside the restored backup.
    EXPECT_EQ(QDir(documents()).entryList({ "Contivo_prima_del_ripristino_*.bkp" }, QDir::Files).size(), 1);
}

TEST_F(BackupCommandsTest, DamagedImportSaysSoAndChangesNothing)
{
    const QString file = documents() + "copia.bkp";
    {
        ScriptedDialogProvider dialogs;
        dialogs.answerSaveFile(file);
        ASSERT_TRUE(commands().PopEsportaBackupClick());
    }
    QByteArray archive = readBytes(file);
    // Cutting the last 30 bytes damages the archive, so the import must be refused.
    writeBytes(file, archive.left(archive.size() - 30));
    writeBytes(data() + "Tabelle/Tipologie.DAT", "types changed later");
    const auto before = filesUnder(data());

    ScriptedDialogProvider dialogs;
    dialogs.answerOpenFile(file).answerMessage(IDOK);
    EXPECT_FALSE(commands().PopImportaBackupClick());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].text.startsWith("Il backup non è stato ripristinato.\n"));
    EXPECT_TRUE(dialogs.messages()[0].text.contains("copia.bkp")) << dialogs.messages()[0].text.toStdString();
    // The whole data folder, including the change made after the backup, is left as it was.
    EXPECT_EQ(filesUnder(data()), before);
}

TEST_F(BackupCommandsTest, ManagementWithoutLibraryIsReported)
{
    ScriptedDialogProvider dialogs;
    dialogs.answerMessage(IDOK);
    commands(path("Libs/libArkivos.so")).PopGestioneBackupClick();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].text.contains("libArkivos.so"));
}

TEST_F(BackupCommandsTest, ReminderAsksAndExportsOnYes)
{
    m_settings->WriteInteger("Backup", "BackupAutomatico", 7);
    // From 2026-04-26 to the fixed day 2026-05-04 is 8 days, one more than the 7-day period, so
    // the reminder asks.
    m_settings->WriteDate("Backup", "UltimoBackup", QDate(2026, 4, 26));
    {
        // Eighth day: asked; No leaves everything as it was.
        ScriptedDialogProvider dialogs;
        dialogs.answerMessage(IDNO);
        commands().FormShow();
        ASSERT_EQ(dialogs.calls().size(), 1);
        EXPECT_EQ(dialogs.calls()[0].title, "Backup periodico");
        EXPECT_EQ(dialogs.calls()[0].text, "L'ultimo backup risale al 26/04/2026. Creare un nuovo backup?");
        // The date in the question uses the dd/MM/yyyy format forced in SetUp.
        EXPECT_EQ(dialogs.calls()[0].flags, MB_YESNO | MB_ICONQUESTION);
    }
    {
        // Yes, then the file dialog cancelled: nothing recorded.
        ScriptedDialogProvider dialogs;
        dialogs.answerMessage(IDYES).answerSaveFile(QString());
        commands().FormShow();
        // Saying Yes and then cancelling the file dialog keeps the old day.
        EXPECT_EQ(m_settings->ReadDate("Backup", "UltimoBackup", QDate()), QDate(2026, 4, 26));
    }
    {
        ScriptedDialogProvider dialogs;
        dialogs.answerMessage(IDYES).answerSaveFile(documents() + "promemoria.bkp");
        commands().FormShow();
        EXPECT_TRUE(QFileInfo::exists(documents() + "promemoria.bkp"));
        // A completed export moves the stored day to today.
        EXPECT_EQ(m_settings->ReadDate("Backup", "UltimoBackup", QDate()), QDate(2026, 5, 4));
    }
    // Today's backup: no question (a scripted provider fails the test on any box).
    ScriptedDialogProvider dialogs;
    // The backup is now 0 days old, so FormShow shows no box at all.
    commands().FormShow();
    EXPECT_TRUE(dialogs.calls().isEmpty());
}
