// The backup items of the main window as a user meets them: a backup, a category deleted, the
// backup restored, and the category, the notes and the movement types back on screen and in memory.
#include "AppFixture.h"

#include "app/BackupMenu.h"
#include "base/DateTime.h"
#include "config/Startup.h"
#include "config/TConfigurazione.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

using namespace contivo;
using namespace contivo::testing;

namespace {

class BackupMenuTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        QDir().mkpath(appFolder() + "Libs");
        ASSERT_TRUE(QFile::copy(ARKIVOS_FILE, appFolder() + "Libs/libArkivos.so"));
        for (const char* name : { "Casa", "Banca" }) {
            QDir().mkpath(yearFolder(2024));
            writeMovements(yearFolder(2024) + name + ".OUT", {});
            writeMovements(yearFolder(2024) + name + ".IN", {});
        }
    }
    void trigger(const char* name) { m_main->findChild<QAction*>(QLatin1String(name))->trigger(); }
    void addType(const QString& name)
    {
        RecordTable& types = m_dc->Tipologie;
        if (!types.Active())
            types.Open();
        types.Append();
        types.FieldByName("Tipologia").SetValue(FieldValue::fromText(name));
        types.FieldByName("Colore").SetValue(FieldValue::fromInteger(255));
        types.Post();
        SalvaTabella(types, "Tabelle", "Tipologie", 1);
    }
    void addNote(const QString& text)
    {
        m_main->EditAppunto()->setText(text);
        m_main->findChild<QToolButton*>("BtnAggiungiAppunto")->click();
    }
    QStringList notes() const
    {
        QStringList lines;
        for (int i = 0; i < m_main->ElencoAppunti()->count(); ++i)
            lines.append(m_main->ElencoAppunti()->item(i)->text());
        return lines;
    }
};

}

TEST_F(BackupMenuTest, BackupDeleteACategoryRestoreAndSeeItBack)
{
    createWindow();
    InstallBackupCommands(*m_main);
    for (const char* name : { "PopEsportaBackup", "PopImportaBackup", "PopGestioneBackup" })
        EXPECT_TRUE(m_main->findChild<QAction*>(QLatin1String(name))->isEnabled()) << name;
    addType("Spesa");
    addNote("prima del backup");

    const QString file = m_tmp.path() + "/copia.bkp";
    m_dialogs->answerSaveFile(file);
    trigger("PopEsportaBackup");
    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(GetSettings().ReadInteger("Backup", "UltimoBackup", 0),
        static_cast<int>(dt::fromDate(QDate(2024, 6, 15))));

    // After the backup: a category deleted, a type and a note added.
    select("Casa");
    m_dialogs->answerMessage(IDYES);
    m_main->findChild<QToolButton*>("BtnElimina")->click();
    EXPECT_EQ(listed(), QStringList { "Banca" });
    addType("Svago");
    addNote("dopo il backup");

    m_dialogs->answerOpenFile(file);
    trigger("PopImportaBackup");
    EXPECT_EQ(m_dialogs->messages().size(), 1); // only the delete question
    QStringList shown = listed();
    shown.sort();
    EXPECT_EQ(shown, (QStringList { "Banca", "Casa" }));
    EXPECT_EQ(notes(), QStringList { "prima del backup" });
    // The types in memory are those of the backup, so the next save keeps the restored table.
    EXPECT_EQ(m_dc->Tipologie.RecordCount(), 1);
}

TEST_F(BackupMenuTest, ReminderAtFirstShowing)
{
    createWindow();
    GetSettings().WriteInteger("Backup", "BackupAutomatico", 1);
    InstallBackupCommands(*m_main);
    m_dialogs->answerMessage(IDNO);
    m_main->show();
    ASSERT_EQ(m_dialogs->messages().size(), 1);
    EXPECT_EQ(m_dialogs->messages()[0].title, "Backup periodico");
    EXPECT_EQ(
        m_dialogs->messages()[0].text, "Non è ancora stato creato alcun backup. Creare un nuovo backup?");
}
