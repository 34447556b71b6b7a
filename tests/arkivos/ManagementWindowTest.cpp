// The management window driven headless: its questions answered by the test.
#include "ArchiveFixture.h"

#include "arkivos/BackupSession.h"
#include "arkivos/TFormGestioneBackup.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using namespace arkivos;
using namespace arkivos::testing;

namespace {

class ManagementWindow : public ArchiveFixture {
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        m_session = std::make_unique<BackupSession>(
            BackupSession::Setup { "Contivo", "/libs/", backups(), data(), "Contivo", "bkp", "\"*.bkp\"," });
        m_session->addPath("./");
    }

    /// A window whose questions are answered from the queue and whose messages are recorded.
    std::unique_ptr<TFormGestioneBackup> window()
    {
        auto w = std::make_unique<TFormGestioneBackup>(*m_session);
        TFormGestioneBackup::Prompts p;
        // Each question is recorded, then answered from the front of m_answers. When the queue is
        // empty the test fails, and the question is answered false, so an unexpected question is
        // refused rather than accepted.
        p.confirm = [this](QWidget*, const QString&, const QString& text) {
            m_asked.append(text);
            EXPECT_FALSE(m_answers.isEmpty()) << "unexpected question: " << text.toStdString();
            return !m_answers.isEmpty() && m_answers.takeFirst();
        };
        p.tell = [this](QWidget*, const QString&, const QString& text, bool error) {
            // Messages are kept with an "E:" prefix for errors and "I:" for information, so tests
            // check the kind with startsWith.
            m_told.append((error ? "E:" : "I:") + text);
        };
        // The folder answer is read when the button is pressed, so a test may set m_folderAnswer
        // after building the window. It is empty until then.
        p.chooseFolder = [this](QWidget*, const QString&) { return m_folderAnswer; };
        w->setPrompts(p);
        return w;
    }
    // Buttons are looked up by object name, so these names must match the window's widgets.
    void click(TFormGestioneBackup& w, const char* name) { w.findChild<QPushButton*>(name)->click(); }

    std::unique_ptr<BackupSession> m_session;
    // The answers for the next questions, consumed front first.
    QList<bool> m_answers;
    // Every question asked, including unexpected ones, so the total can be checked at the end.
    QStringList m_asked;
    QStringList m_told;
    QString m_folderAnswer;
};

}

TEST_F(ManagementWindow, NewVerifyRestoreAndDeleteAskingFirst)
{
    auto w = window();
    // The backups folder starts empty, so the list is empty and Restore is disabled.
    EXPECT_EQ(w->ElencoBackup()->topLevelItemCount(), 0);
    EXPECT_FALSE(w->findChild<QPushButton*>("BtnRipristina")->isEnabled());

    click(*w, "BtnNuovo");
    ASSERT_EQ(w->backups().size(), 1u);
    const QString made = w->backups()[0].path;
    // Column 3 shows how many files the backup holds, which must equal the number of files in
    // backedUpPart().
    EXPECT_EQ(w->ElencoBackup()->topLevelItem(0)->text(3), QString::number(backedUpPart().size()));
    EXPECT_TRUE(m_told.isEmpty());

    // Verifying a sound backup gives exactly one information message.
    click(*w, "BtnVerifica");
    ASSERT_EQ(m_told.size(), 1);
    EXPECT_TRUE(m_told[0].startsWith("I:")) << m_told[0].toStdString();

    // Restore: refused at the question, then confirmed.
    const FolderSnapshot before = backedUpPart();
    QFile::remove(data() + "Tabelle/2024/Casa.IN");
    // Refusing the question leaves the deleted file missing.
    m_answers = { false };
    click(*w, "BtnRipristina");
    EXPECT_FALSE(QFileInfo::exists(data() + "Tabelle/2024/Casa.IN"));
    m_answers = { true };
    click(*w, "BtnRipristina");
    EXPECT_EQ(backedUpPart(), before);
    // A confirmed restore first saves a safety copy, which is listed as the second backup.
    EXPECT_EQ(w->backups().size(), 2u); // the safety copy is listed too

    // Delete the first backup: refused, then confirmed; the safety copy stays.
    for (int row = 0; row < w->ElencoBackup()->topLevelItemCount(); ++row)
        if (w->backups()[static_cast<std::size_t>(row)].path == made)
            w->ElencoBackup()->setCurrentItem(w->ElencoBackup()->topLevelItem(row));
    // The row chosen above is the first backup, "made", not the safety copy.
    m_answers = { false };
    click(*w, "BtnElimina");
    EXPECT_TRUE(QFileInfo::exists(made));
    m_answers = { true };
    click(*w, "BtnElimina");
    EXPECT_FALSE(QFileInfo::exists(made));
    ASSERT_EQ(w->backups().size(), 1u);
    EXPECT_TRUE(w->backups()[0].name.startsWith("Contivo_prima_del_ripristino_"));
    // Four questions were asked: two for Restore and two for Delete. Creating and verifying ask
    // nothing.
    EXPECT_EQ(m_asked.size(), 4);
}

TEST_F(ManagementWindow, DamagedBackupIsShownAndReported)
{
    // A file with the .bkp extension that is not an archive is still listed.
    writeFile(backups() + "rotto.bkp", "not a backup");
    auto w = window();
    ASSERT_EQ(w->backups().size(), 1u);
    // Column 3 shows this text instead of a file count.
    EXPECT_EQ(w->ElencoBackup()->topLevelItem(0)->text(3), "non leggibile");
    click(*w, "BtnVerifica");
    ASSERT_EQ(m_told.size(), 1);
    EXPECT_TRUE(m_told[0].startsWith("E:"));
    const FolderSnapshot before = snapshot(data());
    m_answers = { true };
    click(*w, "BtnRipristina");
    ASSERT_EQ(m_told.size(), 2);
    // The message starts with this text; the whole data folder is then compared to show that
    // nothing was touched.
    EXPECT_TRUE(m_told[1].startsWith("E:Il ripristino non è riuscito.")) << m_told[1].toStdString();
    EXPECT_EQ(snapshot(data()), before);
}

TEST_F(ManagementWindow, ChangingTheFolderListsItsBackupsAndIsRemembered)
{
    QDir().mkpath(scratch("altrove"));
    auto w = window();
    // The folder is given without a trailing "/", and the field below shows it with one.
    m_folderAnswer = scratch("altrove");
    click(*w, "BtnCartella");
    EXPECT_EQ(w->findChild<QLineEdit*>("EditCartella")->text(), scratch("altrove/"));
    click(*w, "BtnNuovo");
    ASSERT_EQ(w->backups().size(), 1u);
    EXPECT_TRUE(w->backups()[0].path.startsWith(scratch("altrove/")));
    // The chosen folder is stored in the session, not only in the window.
    EXPECT_EQ(m_session->backupFolder(), scratch("altrove/"));
}
