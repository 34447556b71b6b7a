// The settings window driven as a user drives it: the tree and the rows from the template, the
// captions from the language file, every editor showing its stored value and writing it back,
// cancel after a page change, and values the settings file cannot hold.
#include "base/AtomicFile.h"
#include "base/Cp1252.h"
#include "base/SystemFormats.h"
#include "config/TConfigurazione.h"
#include "lang/Language.h"
#include "platform/Folders.h"
#include "settings/TFormImpostazioni.h"
#include "support/Appearance.h"
#include "support/TestSeams.h"
#include "support/Widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <optional>

using namespace contivo;
using namespace contivo::testing;

namespace {

// Each line gives a key's editor kind and, for some, a width in pixels, a custom button, a file
// extension or a default value. The section Senza has no caption in the language file, and the
// NONE key gets a row without an editor.
const QByteArray kTemplate = "[Generale]\r\n"
                             "Nome=FieldType=STRING,FieldWidth=150\r\n"
                             "Parola=FieldType=CRYPTEDSTRING\r\n"
                             "Numero=FieldType=INTEGER,FieldWidth=60\r\n"
                             "Reale=FieldType=FLOAT,FieldWidth=80\r\n"
                             "Attivo=FieldType=BOOL\r\n"
                             "Giorno=FieldType=DATE,FieldWidth=100\r\n"
                             "Momento=FieldType=DATETIME,FieldWidth=150\r\n"
                             "Cartella=FieldType=DIRECTORY,Custom=1\r\n"
                             "Archivio=FieldType=FILE,FileExt=csv\r\n"
                             "Scelta=FieldType=CHOICE\r\n"
                             "Fissa=FieldType=FIXEDCHOICE\r\n"
                             "Indice=FieldType=CHOICEINDEX\r\n"
                             "Colore=FieldType=COLOR\r\n"
                             "Titolo=FieldType=NONE\r\n"
                             "[Backup]\r\n"
                             "UltimoBackup=FieldType=DATE\r\n"
                             "BackupAutomatico=FieldType=INTEGER,DefaultValue=0\r\n"
                             "[Senza]\r\n"
                             "Valore=FieldType=STRING\r\n";

// Captions are keyed "*Config.Section[.Key][.Hint]"; the byte \xA7 splits a hint into lines, as
// the HintBox check shows. BackupAutomatico and the section Senza have no entry here, so the
// window falls back to their keys.
const QByteArray kItalian = "*Config.Generale=Generale\r\n"
                            "*Config.Generale.Hint=Prima riga\xA7Seconda riga\r\n"
                            "*Config.Generale.Nome=Nome dell'utente\r\n"
                            "*Config.Generale.Nome.Hint=Il nome mostrato\r\n"
                            "*Config.Backup=Copie\r\n"
                            "*Config.Backup.UltimoBackup=Ultima copia\r\n"
                            "FormImpostazioni.BtnConferma.Caption=Conferma\r\n";

void write(const QString& path, const QByteArray& bytes)
{
    // The parent folders must exist before the atomic write can place the file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeFileAtomically(path, bytes);
}

QStringList linesOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return { "<missing>" };
    // The files are stored in Windows-1252 with CRLF endings; the empty item left by the final
    // CRLF is dropped below.
    QStringList lines = cp1252::decode(f.readAll()).split("\r\n");
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

class SettingsWindowTest : public ::testing::Test {
protected:
    // Order matters: the template and language files, the application folder, the user folder and
    // the number/date formats all have to be in place before the store is built on the 600-byte
    // Support.dat. The store is the third argument, and the crypted strings use that file.
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_root = m_tmp.path() + "/";
        write(m_root + "app/Config/Settings.tpl", kTemplate);
        write(m_root + "app/Langs/Italiano.lng", kItalian);
        write(m_root + "app/Langs/English.lng", "*Config.Generale=General\r\n");
        setApplicationFolderForTests(m_root + "app");
        setUserFolder(m_root + "user");
        // Decimal comma and day/month/year dates, so editors show 2,75 and 01/03/2024 on any host.
        SystemFormats::override({ ',', '.', "dd/MM/yyyy", "HH:mm:ss" });
        write(m_root + "user/Support.dat", QByteArray(600, 's'));
        m_store.emplace(m_root + "user/Config", "Stellaro/Contivo", m_root + "user/Support.dat");
        // Each .lst file in the config folder, named after its key, feeds that key's drop-down
        // list.
        write(m_store->GetConfigFolder() + "Scelta.lst", "uno\r\ndue\r\n");
        write(m_store->GetConfigFolder() + "Fissa.lst", "alfa\r\nbeta\r\n");
        write(m_store->GetConfigFolder() + "Indice.lst", "zero\r\nuno\r\ndue\r\n");
    }
    void TearDown() override
    {
        // The window is destroyed before the global language, formats and application folder are
        // reset, because it can still use them while it shuts down.
        m_window.reset();
        ResetLanguage();
        SystemFormats::reset();
        setApplicationFolderForTests({});
    }
    TConfigurazione& store() { return *m_store; }

    /// Shows the window at the opening section.
    TFormImpostazioni& open(const QString& section)
    {
        m_window = std::make_unique<TFormImpostazioni>(store());
        m_window->setLanguage("Italiano");
        m_window->setOpeningSection(section);
        m_window->show();
        return *m_window;
    }
    template <class T = QWidget> T* find(const QString& name)
    {
        T* widget = m_window->findChild<T*>(name);
        // When the widget is missing, a failure naming it is recorded and null is returned.
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    QLineEdit* edit(const char* key) { return find<QLineEdit>(QStringLiteral("Edit_") + key); }
    QTreeWidget* tree() { return find<QTreeWidget>("AlberoImpostazioni"); }
    // Selecting another tree node is a page change, which saves the page being left.
    void selectPage(int index) { tree()->setCurrentItem(tree()->topLevelItem(index)); }
    void click(const char* name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }
    QByteArray settingsBytes() const
    {
        QFile f(m_store->GetIniFileName());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_tmp;
    QString m_root;
    // Kept in an optional so a test can rebuild the store in place, as the no-template test does.
    std::optional<TConfigurazione> m_store;
    std::unique_ptr<TFormImpostazioni> m_window;
    // Answers the folder, file and colour dialogs with values queued in advance.
    ScriptedDialogProvider m_dialogs;
};

}

TEST_F(SettingsWindowTest, TreeRowsAndCaptionsComeFromTheTemplateAndTheLanguageFile)
{
    TFormImpostazioni& w = open("Backup");

    // The tree, one node per section; the untranslated section shows its key.
    const QStringList captions = { "Generale", "Copie", "Config.Senza" };
    // One node per template section, in template order: Generale, Backup, Senza.
    ASSERT_EQ(tree()->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tree()->topLevelItem(i)->text(0), captions[i]);
    // The window also writes the tree captions, one per line, to Temp/SettingsTree.ini under the
    // user folder.
    EXPECT_EQ(linesOf(m_root + "user/Temp/SettingsTree.ini"), captions);
    // The window fills Lingua.lst from the .lng file names without extension; it is sorted here
    // because listing order is not fixed.
    QStringList languages = linesOf(store().GetConfigFolder() + "Lingua.lst");
    languages.sort();
    EXPECT_EQ(languages, (QStringList { "English", "Italiano" }));

    // Opened at "Backup": its page, its title, no description.
    EXPECT_EQ(w.currentSection(), "Backup");
    EXPECT_EQ(tree()->currentItem(), tree()->topLevelItem(1));
    EXPECT_EQ(find<QLabel>("LblSezione")->text(), "Copie");
    EXPECT_FALSE(find<QWidget>("PnlHint")->isVisible());
    EXPECT_EQ(find<QLabel>("Lbl_UltimoBackup")->text(), "Ultima copia");
    // UltimoBackup has no stored value, so it holds day 0, which the editor shows as "(nessuna)".
    EXPECT_EQ(find<QDateTimeEdit>("Edit_UltimoBackup")->text(), "(nessuna)"); // day 0: no date yet
    // With no caption in the language file, the row label is "Section.Key".
    EXPECT_EQ(find<QLabel>("Lbl_BackupAutomatico")->text(), "Backup.BackupAutomatico");
    EXPECT_EQ(find<FlatPanel>("PnlColSezione")->color(),
        DarkenColor(TFormImpostazioni::colorFromValue(12299908), 20));

    selectPage(0);
    EXPECT_EQ(w.currentSection(), "Generale");
    EXPECT_TRUE(find<QWidget>("PnlHint")->isVisible());
    EXPECT_EQ(find<HintBox>("HintBox")->lines(), (QStringList { "Prima riga", "Seconda riga" }));
    EXPECT_EQ(find<QLabel>("Lbl_Nome")->toolTip(), "Il nome mostrato");
    EXPECT_EQ(edit("Nome")->toolTip(), "Il nome mostrato");

    // Layout: editors after the widest caption, template widths, rows of 28 in template order.
    const QStringList keys = store().GetSectionKeys("Generale");
    // The caption column is as wide as the longest label in the current font, so the expected
    // position is computed here, not fixed.
    int widest = 0;
    for (const QString& key : keys)
        widest = std::max(widest, w.fontMetrics().horizontalAdvance(find<QLabel>("Lbl_" + key)->text()));
    EXPECT_EQ(edit("Nome")->x(), widest + 17);
    EXPECT_EQ(edit("Nome")->width(), 150);
    // Parola has no FieldWidth in the template and gets 121 pixels.
    EXPECT_EQ(edit("Parola")->width(), 121);
    // Every row, the NONE row included, is 28 pixels high and placed in template order, so row i
    // starts at 28 * i.
    for (int i = 0; i < keys.size(); ++i)
        EXPECT_EQ(find<QWidget>("Riga_" + keys[i])->y(), 28 * i) << keys[i].toStdString();
    // Panel height is the rows plus 11 pixels: 14 rows give 403.
    EXPECT_EQ(find<QWidget>("PnlImpostazioni")->height(), 28 * keys.size() + 11);
    const QWidget* arrows = find<QWidget>("UpDown_Numero");
    EXPECT_EQ(arrows->x(), edit("Numero")->geometry().right() + 1);
    const QWidget* custom = find<QWidget>("BtnCustom_Cartella");
    EXPECT_EQ(custom->size(), QSize(21, 21));
    // Custom=1 adds a 21x21 button 6 pixels past the editor's right edge.
    EXPECT_EQ(custom->x(), edit("Cartella")->geometry().right() + 1 + 6);
    EXPECT_EQ(find<QWidget>("Riga_Titolo")->findChildren<QWidget*>(QRegularExpression("^Edit_")).size(), 0);
}

TEST_F(SettingsWindowTest, EveryEditorShowsItsStoredValueAndWritesItBack)
{
    // The euro sign is in Windows-1252, so this name can be stored and shown back unchanged.
    store().WriteString("Generale", "Nome", QString::fromUtf8("Anna Bianchi \u20AC"));
    store().WriteCryptedString("Generale", "Parola", "segreta");
    store().WriteInteger("Generale", "Numero", 42);
    store().WriteFloat("Generale", "Reale", 2.75);
    store().WriteBool("Generale", "Attivo", true);
    store().WriteDate("Generale", "Giorno", QDate(2024, 3, 1));
    store().WriteDateTime("Generale", "Momento", QDateTime(QDate(2024, 3, 1), QTime(18, 0)));
    store().WriteString("Generale", "Cartella", "/dati/contivo");
    store().WriteString("Generale", "Archivio", "/dati/uno.csv");
    store().WriteString("Generale", "Scelta", "libero");
    store().WriteString("Generale", "Fissa", "beta");
    store().WriteInteger("Generale", "Indice", 2);
    // The stored integer keeps red in the low byte, so 0x0000FF shows as QColor(255, 0, 0).
    store().WriteInteger("Generale", "Colore", 0x0000FF); // red
    open("Generale");

    EXPECT_EQ(edit("Nome")->text(), QString::fromUtf8("Anna Bianchi \u20AC"));
    EXPECT_EQ(edit("Parola")->text(), "segreta");
    EXPECT_EQ(edit("Parola")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit("Numero")->text(), "42");
    // Shown with the overridden decimal comma.
    EXPECT_EQ(edit("Reale")->text(), "2,75");
    EXPECT_TRUE(find<QCheckBox>("Edit_Attivo")->isChecked());
    EXPECT_EQ(find<QDateTimeEdit>("Edit_Giorno")->date(), QDate(2024, 3, 1));
    EXPECT_EQ(find<QDateTimeEdit>("Edit_Giorno")->text(), "01/03/2024");
    EXPECT_EQ(find<QDateTimeEdit>("Edit_Momento")->dateTime(), QDateTime(QDate(2024, 3, 1), QTime(18, 0)));
    EXPECT_EQ(edit("Cartella")->text(), "/dati/contivo");
    EXPECT_EQ(edit("Archivio")->text(), "/dati/uno.csv");
    auto* scelta = find<QComboBox>("Edit_Scelta");
    // CHOICE editors accept free text; FIXEDCHOICE ones only offer the list.
    EXPECT_TRUE(scelta->isEditable());
    EXPECT_EQ(scelta->currentText(), "libero");
    auto* fissa = find<QComboBox>("Edit_Fissa");
    EXPECT_FALSE(fissa->isEditable());
    EXPECT_EQ(fissa->currentText(), "beta");
    auto* indice = find<QComboBox>("Edit_Indice");
    // CHOICEINDEX stores the position: 2 selects the third item of Indice.lst, "due".
    EXPECT_EQ(indice->currentIndex(), 2);
    EXPECT_EQ(edit("Colore")->palette().color(QPalette::Base), QColor(255, 0, 0));

    // New values, through the editors and the dialogs their buttons open.
    edit("Nome")->setText("Carlo");
    edit("Parola")->setText("nuova");
    edit("Numero")->setText("7");
    edit("Reale")->setText("0,5");
    find<QCheckBox>("Edit_Attivo")->setChecked(false);
    find<QDateTimeEdit>("Edit_Giorno")->setDate(QDate(2025, 1, 31));
    find<QDateTimeEdit>("Edit_Momento")->setDateTime(QDateTime(QDate(2025, 1, 31), QTime(6, 0)));
    // Each answer is queued before its action fires, because the dialog is answered when the
    // button opens it.
    m_dialogs.answerFolder("/archivio");
    find<QAction>("Sfoglia_Cartella")->trigger();
    m_dialogs.answerOpenFile("/dati/due.csv");
    find<QAction>("Sfoglia_Archivio")->trigger();
    // The filter is built from the template's FileExt=csv.
    EXPECT_EQ(m_dialogs.calls().back().file.filter, "File CSV(*.CSV) (*.csv)");
    scelta->setCurrentText("scritto a mano");
    fissa->setCurrentIndex(0);
    indice->setCurrentIndex(1);
    m_dialogs.answerColor(QColor(0, 0, 255));
    find<QAction>("Colore_Colore")->trigger();
    // Confirm writes every editor of the page back to the store, then closes with kConfirmed.
    click("BtnConferma");

    EXPECT_EQ(m_window->result(), TFormImpostazioni::kConfirmed);
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(store().ReadString("Generale", "Nome", ""), "Carlo");
    EXPECT_EQ(store().ReadCryptedString("Generale", "Parola", ""), "nuova");
    EXPECT_EQ(store().ReadInteger("Generale", "Numero", 0), 7);
    // Floats are kept as text in the overridden format, so 0,5 is stored with its comma.
    EXPECT_EQ(store().ReadString("Generale", "Reale", ""), "0,5");
    EXPECT_EQ(store().ReadString("Generale", "Attivo", ""), "False");
    EXPECT_EQ(store().ReadString("Generale", "Giorno", ""), "45688"); // whole days, as WriteDate
    // 2025-01-31 is day 45688, and 06:00 is a quarter day, so the stored value is 45688 plus ,25.
    EXPECT_EQ(store().ReadString("Generale", "Momento", ""), "45688,25");
    EXPECT_EQ(store().ReadString("Generale", "Cartella", ""), "/archivio");
    EXPECT_EQ(store().ReadString("Generale", "Archivio", ""), "/dati/due.csv");
    EXPECT_EQ(store().ReadString("Generale", "Scelta", ""), "scritto a mano");
    EXPECT_EQ(store().ReadString("Generale", "Fissa", ""), "alfa");
    EXPECT_EQ(store().ReadInteger("Generale", "Indice", -9), 1);
    EXPECT_EQ(store().ReadInteger("Generale", "Colore", 0), 0xFF0000); // blue in the high byte
}

TEST_F(SettingsWindowTest, NumbersChoicesAndConfirmingAtOnce)
{
    // One third has no short decimal form; reading the stored text back gives the exact string to
    // expect after confirming.
    store().WriteFloat("Generale", "Reale", 1.0 / 3);
    const QString third = store().ReadString("Generale", "Reale", "");
    store().WriteString("Generale", "Fissa", "gamma"); // not in the list
    store().WriteInteger("Generale", "Indice", 9); // past the list
    open("Generale");
    // A value missing from the list, or an index past it, leaves the drop-down without a
    // selection.
    EXPECT_EQ(find<QComboBox>("Edit_Fissa")->currentIndex(), -1);
    EXPECT_EQ(find<QComboBox>("Edit_Indice")->currentIndex(), -1);

    // A text that is not a number is cleared as typed; the arrows step by 1 within 0 to 100.
    QLineEdit* numero = edit("Numero");
    numero->clear();
    // The whole text is cleared as soon as a non-digit is typed, so "12x" leaves nothing, not
    // "12".
    QTest::keyClicks(numero, "12x");
    EXPECT_EQ(numero->text(), "");
    // Each step sets a start text and clicks an arrow: the value moves by one but stays within 0
    // to 100, and an empty text counts as 0.
    const struct {
        const char* before;
        const char* arrow;
        const char* after;
    } steps[] = {
        { "5", "Su_Numero", "6" },
        { "5", "Giu_Numero", "4" },
        { "100", "Su_Numero", "100" },
        { "0", "Giu_Numero", "0" },
        { "", "Su_Numero", "1" },
    };
    for (const auto& s : steps) {
        numero->setText(s.before);
        QTest::mouseClick(find<QToolButton>(s.arrow), Qt::LeftButton);
        EXPECT_EQ(numero->text(), s.after) << s.before << " " << s.arrow;
    }
    numero->setText("2,5"); // a number, but not an integer: stored as 0
    click("BtnConferma");
    EXPECT_EQ(store().ReadString("Generale", "Numero", ""), "0");
    // Confirming the untouched float editor rewrites the same text, so no digits are lost on the
    // way through the editor.
    EXPECT_EQ(store().ReadString("Generale", "Reale", ""), third); // rewritten unchanged
    EXPECT_EQ(store().ReadString("Generale", "Fissa", "<none>"), "<none>"); // empty: no selection
    // An Indice without a selection is written as index -1, replacing the stored 9.
    EXPECT_EQ(store().ReadInteger("Generale", "Indice", 5), -1);
}

TEST_F(SettingsWindowTest, CancelAfterAPageChangeRestoresEveryValueADateIncluded)
{
    // A date stored as text by an older version, and values of the other kinds.
    store().iniFile().writeString("Generale", "Giorno", "31/12/2023");
    store().WriteString("Generale", "Nome", "prima");
    store().WriteString("Generale", "Cartella", "/prima");
    store().WriteString("Generale", "Fissa", "alfa");
    store().WriteInteger("Generale", "Numero", 3);
    store().WriteCryptedString("Generale", "Parola", "prima");
    store().WriteInteger("Backup", "BackupAutomatico", 10);
    open("Generale");
    EXPECT_EQ(find<QDateTimeEdit>("Edit_Giorno")->date(), QDate(2023, 12, 31));
    // Snapshot taken after the window opened, so the window's own writes at start-up are part of
    // the baseline.
    const QByteArray before = settingsBytes();

    find<QDateTimeEdit>("Edit_Giorno")->setDate(QDate(2025, 5, 5));
    edit("Nome")->setText("dopo");
    edit("Cartella")->setText("/dopo");
    find<QComboBox>("Edit_Fissa")->setCurrentIndex(1);
    edit("Numero")->setText("99");
    edit("Parola")->setText("dopo");
    // The page change saves Generale at once; the next two checks show the new values are already
    // in the store.
    selectPage(1); // saves the first page
    EXPECT_EQ(store().ReadDate("Generale", "Giorno", QDate()), QDate(2025, 5, 5));
    EXPECT_EQ(store().ReadString("Generale", "Nome", ""), "dopo");
    edit("BackupAutomatico")->setText("30");
    // Cancel returns both pages to their values at opening, through Settings.bkp in the config
    // folder, which the check below finds.
    click("BtnAnnulla");

    EXPECT_EQ(m_window->result(), TFormImpostazioni::kCancelled);
    // The restored date keeps its original text form instead of being rewritten as a day number.
    EXPECT_EQ(store().iniFile().readString("Generale", "Giorno"), "31/12/2023");
    EXPECT_EQ(store().ReadDate("Generale", "Giorno", QDate()), QDate(2023, 12, 31));
    EXPECT_EQ(store().ReadString("Generale", "Nome", ""), "prima");
    EXPECT_EQ(store().ReadString("Generale", "Cartella", ""), "/prima");
    EXPECT_EQ(store().ReadString("Generale", "Fissa", ""), "alfa");
    EXPECT_EQ(store().ReadInteger("Generale", "Numero", 0), 3);
    EXPECT_EQ(store().ReadCryptedString("Generale", "Parola", ""), "prima");
    EXPECT_EQ(store().ReadInteger("Backup", "BackupAutomatico", 0), 10);
    EXPECT_TRUE(QFileInfo::exists(store().GetConfigFolder() + "Settings.bkp"));
    // Every setting line as it was (the window adds only its placement section).
    for (const QByteArray& line : before.split('\n'))
        EXPECT_TRUE(settingsBytes().contains(line)) << line.toStdString();
}

TEST_F(SettingsWindowTest, RefusedValuesShowOnTheRowAndNothingOfThePageIsWritten)
{
    store().WriteString("Generale", "Nome", "prima");
    open("Generale");
    const QByteArray before = settingsBytes();

    const struct {
        const char* key;
        QString value;
        const char* because;
    } cases[] = {
        { "Nome", QString::fromUtf8("Anna \u2713"), "Windows-1252" },
        { "Cartella", QString::fromUtf8("/home/\u0141ukasz/dati"), "Linux" },
        { "Archivio", QString(2100, 'x'), "2047" },
        { "Parola", " segreta", "spazio" },
    };
    for (const auto& c : cases)
        edit(c.key)->setText(c.value);
    // A valid value on the same page, checked below not to be written: one refusal stops the whole
    // page from being saved.
    edit("Numero")->setText("5");
    click("BtnConferma");

    EXPECT_TRUE(m_window->isVisible()); // still open, nothing saved
    EXPECT_EQ(settingsBytes(), before);
    // Each of the four refused rows adds one refusal; the valid Numero row adds none.
    EXPECT_EQ(m_window->refusals().size(), 4);
    for (const auto& c : cases) {
        auto* label = find<QLabel>(QStringLiteral("Errore_") + c.key);
        EXPECT_TRUE(label->isVisible()) << c.key;
        EXPECT_TRUE(label->text().contains(QString::fromUtf8(c.because)))
            << c.key << ": " << label->text().toStdString();
        // A row showing an error grows past the normal 28 pixels to make room for the message.
        EXPECT_GT(find<QWidget>(QStringLiteral("Riga_") + c.key)->height(), 28) << c.key;
    }
    EXPECT_FALSE(find<QLabel>("Errore_Numero")->isVisible());

    // Moving to another page is refused too: the page stays in view.
    selectPage(1);
    EXPECT_EQ(m_window->currentSection(), "Generale");
    EXPECT_EQ(settingsBytes(), before);

    // Mended values are saved and the window closes.
    edit("Nome")->setText("Anna");
    edit("Cartella")->setText("/home/lukasz/dati");
    edit("Archivio")->setText("/dati/a.csv");
    edit("Parola")->setText("segreta");
    click("BtnConferma");
    EXPECT_EQ(m_window->result(), TFormImpostazioni::kConfirmed);
    EXPECT_EQ(store().ReadString("Generale", "Cartella", ""), "/home/lukasz/dati");
    EXPECT_EQ(store().ReadInteger("Generale", "Numero", 0), 5);
}

TEST_F(SettingsWindowTest, CustomButtonsReachTheHookWithTheirRowsEditor)
{
    // Overrides the two hooks: choiceItems adds list items for a key, and customButton gets the
    // row's editor and key.
    struct Probe : TFormImpostazioni {
        using TFormImpostazioni::TFormImpostazioni;
        QStringList choiceItems(const QString& key) override
        {
            return key == "Scelta" ? QStringList { "dal codice" } : QStringList();
        }
        void customButton(QWidget* editor, const QString& key) override
        {
            editorName = editor ? editor->objectName() : QString();
            keyName = key;
        }
        QString editorName;
        QString keyName;
    };
    Probe probe(store());
    probe.setLanguage("Italiano");
    probe.setOpeningSection("Generale");
    probe.show();
    auto* scelta = probe.findChild<QComboBox*>("Edit_Scelta");
    ASSERT_NE(scelta, nullptr);
    // Items from the hook come first, ahead of those in Scelta.lst.
    EXPECT_EQ(scelta->itemText(0), "dal codice");
    EXPECT_EQ(scelta->itemText(1), "uno");
    QTest::mouseClick(probe.findChild<QToolButton*>("BtnCustom_Cartella"), Qt::LeftButton);
    EXPECT_EQ(probe.keyName, "Cartella");
    EXPECT_EQ(probe.editorName, "Edit_Cartella");
    probe.close();
}

TEST_F(SettingsWindowTest, WithoutTemplateTheTreeIsEmptyAndConfirmSavesNothing)
{
    QFile::remove(m_root + "app/Config/Settings.tpl");
    // The store is rebuilt after the template is removed, so the window gets no sections to show.
    m_store.emplace(m_root + "user/Config", "Stellaro/Contivo", m_root + "user/Support.dat");
    TFormImpostazioni& w = open("Backup");
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
    // With no sections, the opening section "Backup" is not found and no page is current.
    EXPECT_EQ(w.currentSection(), "");
    click("BtnConferma");
    EXPECT_EQ(w.result(), TFormImpostazioni::kConfirmed);
    // Confirming with no pages must not create the Backup section in the settings file.
    EXPECT_FALSE(IniFile(store().GetIniFileName()).sections().contains("Backup"));
}

TEST_F(SettingsWindowTest, TheCloseBoxNeitherSavesNorRestoresAndF1WritesTheHelpPage)
{
    store().WriteString("Generale", "Nome", "prima");
    open("Generale");
    edit("Nome")->setText("dopo");
    selectPage(1); // saved by the page change
    edit("BackupAutomatico")->setText("44");
    // F1 writes the help page into the application's Help folder.
    QTest::keyClick(m_window.get(), Qt::Key_F1);
    EXPECT_TRUE(QFileInfo::exists(m_root + "app/Help/FormImpostazioni.htm"));
    m_window->close();
    EXPECT_FALSE(m_window->isVisible());
    // Closing with the close box returns 0, neither kConfirmed nor kCancelled, so no restore runs.
    EXPECT_EQ(m_window->result(), 0);
    EXPECT_EQ(store().ReadString("Generale", "Nome", ""), "dopo");
    // The page change kept "dopo" for Nome, but the 44 typed on the second page was never saved.
    EXPECT_EQ(store().ReadInteger("Backup", "BackupAutomatico", -1), 0);
}
