// The user data folder is private: after the program's ordinary operations every folder in it is
// readable only by its owner (0700) and every file 0600, whatever the process's umask allows.
#include "AppFixture.h"

#include "app/CategoryListView.h"
#include "app/MovementImport.h"
#include "config/Startup.h"
#include "config/TConfigurazione.h"
#include "import/ImportCSV.h"

#include <QAction>
#include <QDirIterator>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <sys/stat.h>

using namespace contivo;
using namespace contivo::testing;

namespace {

// Restores the process's file creation mask however the test ends.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask)
        : m_saved(::umask(mask))
    {
    }
    ~UmaskScope() { ::umask(m_saved); }
    UmaskScope(const UmaskScope&) = delete;
    UmaskScope& operator=(const UmaskScope&) = delete;

private:
    mode_t m_saved;
};

mode_t modeOf(const QString& path)
{
    struct stat st { };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 07777;
    return st.st_mode & 07777;
}

class PrivateFilesTest : public AppFixture { };

}

TEST_F(PrivateFilesTest, EveryFolderAndFileTheProgramWritesInTheUserFolderIsOwnerOnly)
{
    // The common default mask, under which a folder would come out 0755 and a file 0644.
    const UmaskScope mask(022);

    createWindow(); // start-up: the user folder, the settings store, Support.dat, the watched folder

    // A category, with an icon, and both kinds of notes.
    m_modal->expect([](QDialog& dialog) {
        dialog.findChild<QLineEdit*>(QStringLiteral("NomeCategoria"))->setText(QStringLiteral("Casa"));
        dialog.findChild<QPushButton*>(QStringLiteral("BtnConferma"))->click();
    });
    click("BtnAggiungi");
    select("Casa");
    m_dialogs->answerOpenFile(appFolder() + "pics/IconaCategoria.ico");
    m_main->findChild<QAction*>(QStringLiteral("PopCambiaIcona"))->trigger();
    m_main->EditAppunto()->setText(QStringLiteral("nota dell'anno"));
    click("BtnAggiungiAppunto");
    select("Casa");
    click("BtnSceltaAppunti");
    m_main->EditAppunto()->setText(QStringLiteral("nota della categoria"));
    click("BtnAggiungiAppunto");

    // A movement added through the data helpers, and the movement types table.
    RecordTable& uscite = m_dc->TabellaUscite;
    CaricaTabella(uscite, QStringLiteral("Tabelle/2024"), QStringLiteral("Casa"), {}, QStringLiteral("OUT"));
    uscite.Append();
    uscite.FieldByName(QStringLiteral("Data")).SetAsDateTime(dt::fromDate(QDate(2024, 6, 1)));
    uscite.FieldByName(QStringLiteral("Movimento")).SetAsFloat(42);
    uscite.Post();
    SalvaTabella(uscite, QStringLiteral("Tabelle/2024"), QStringLiteral("Casa"), 1, QStringLiteral("OUT"));
    SalvaTabella(m_dc->Tipologie, QStringLiteral("Tabelle"), QStringLiteral("Tipologie"), 1);

    // Settings and their backup.
    GetSettings().WriteString(QStringLiteral("Prova"), QStringLiteral("Valore"), QStringLiteral("segreto"));
    GetSettings().BackupSettings();

    // A watched import into a new category of another year, and a CSV export into the folder.
    writeText(exchange() + "Movimenti_Banca_2023_ENTRATE.csv",
        "Data;Tipologia;Commento;Importo\r\n01/02/2023;Stipendio;febbraio;1500\r\n");
    runWatchedRound();
    ImportCSV::Export(uscite, MovementImport::interfaceFile(),
        SottocartellaUtente(QStringLiteral("Esportazioni")) + "Casa.csv");
    SottocartellaUtente(QStringLiteral("Temp"));

    // What the operations above must have left; the walk below checks these and everything else.
    const QStringList expected { "Support.dat", "Config", "Config/Stellaro/Contivo.ini",
        "Config/Settings.bkp", "Tabelle/Tipologie.DAT", "Tabelle/2024/Casa.IN", "Tabelle/2024/Casa.OUT",
        "Tabelle/2024/Casa.ICO", "Tabelle/2024/Appunti.lst", "Tabelle/2024/Casa.lst", "Tabelle/2023/Banca.IN",
        "Tabelle/2023/Banca.OUT", "Exchange", "Esportazioni/Casa.csv", "Temp" };
    for (const QString& entry : expected)
        EXPECT_TRUE(QFileInfo::exists(userFolder() + entry)) << entry.toStdString();
    EXPECT_EQ(readMovements(userFolder() + "Tabelle/2024/Casa.OUT").size(), 1u);

    QStringList wrong;
    if (modeOf(userFolder()) != 0700)
        wrong << QStringLiteral(". %1").arg(modeOf(userFolder()), 4, 8, QLatin1Char('0'));
    int files = 0;
    QDirIterator it(userFolder(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const bool folder = it.fileInfo().isDir();
        files += folder ? 0 : 1;
        const mode_t mode = modeOf(path);
        if (mode != (folder ? 0700 : 0600))
            wrong << QStringLiteral("%1 %2")
                         .arg(QDir(userFolder()).relativeFilePath(path))
                         .arg(mode, 4, 8, QLatin1Char('0'));
    }
    EXPECT_GE(files, 12);
    EXPECT_TRUE(wrong.isEmpty()) << "entries open to others:\n" << wrong.join('\n').toStdString();
}
