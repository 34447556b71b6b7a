/*
 * Tests the checks TConfigurazione makes before it stores a value. A value the INI reader would
 * not give back unchanged is refused with ESettingRefused, and the settings file stays byte for
 * byte as it was. The fixture builds a store over a temp folder, with a template that declares one
 * key of each field type, a 700-byte key file and Italian formats. Further tests cover values at
 * the limits, and backup and restore of dates and empty texts. They also cover the typed
 * SettingText and SetSettingText pair, which refuses wrong forms with ESettingValueError.
 */
#include "ConfigTestUtil.h"
#include "base/SystemFormats.h"
#include "config/SettingValues.h"
#include "config/TConfigurazione.h"
#include "platform/Folders.h"

#include <QDir>
#include <QTemporaryDir>
#include <optional>

using namespace contivo;
using testutil::readBytes;
using testutil::writeBytes;

namespace {

const QByteArray kTemplate = "[Backup]\r\n"
                             "Stringa=FieldType=STRING\r\n"
                             "Segreto=FieldType=CRYPTEDSTRING\r\n"
                             "Giorno=FieldType=DATE,DefaultValue=45000\r\n"
                             "Momento=FieldType=DATETIME\r\n"
                             "Intero=FieldType=INTEGER,DefaultValue=7\r\n"
                             "Reale=FieldType=FLOAT\r\n"
                             "Vero=FieldType=BOOL\r\n"
                             "Cartella=FieldType=DIRECTORY\r\n"
                             "Indice=FieldType=CHOICEINDEX\r\n"
                             "Colore=FieldType=COLOR\r\n"
                             "Titolo=FieldType=NONE\r\n"
                             "Strano=FieldType=PAROLA\r\n";

/// A user store over a temp folder with the template above, a key file and Italian formats.
class SettingsGuards : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_root = m_tmp.path() + "/";
        // Comma decimal, point thousands and dd/MM/yyyy dates; the override holds for the whole
        // process, so TearDown resets it for the tests that follow.
        SystemFormats::override({ ',', '.', "dd/MM/yyyy", "HH:mm:ss" });
        writeBytes(m_root + "key.dat", QByteArray(700, 'q'));
        writeBytes(m_root + "Settings.tpl", kTemplate);
        // Held in std::optional so the store is built here, after the key file and the template it
        // names have been written.
        m_store.emplace(
            m_root + "user/Config", "Stellaro/Contivo", m_root + "key.dat", m_root + "Settings.tpl");
    }
    void TearDown() override { SystemFormats::reset(); }
    TConfigurazione& store() { return *m_store; }
    // The raw bytes of the user file, used to prove that a refused write changed nothing.
    QByteArray settingsBytes() { return readBytes(store().GetIniFileName()); }

    QTemporaryDir m_tmp;
    QString m_root;
    std::optional<TConfigurazione> m_store;
};

}

// Each case tries one value on Stringa or, for enciphered cases, on Segreto. The message must name
// Section.Key and the reason and say that nothing was written. The file bytes are compared after
// every case.
TEST_F(SettingsGuards, ValuesTheFileWouldChangeAreRefusedAndNothingIsWritten)
{
    store().WriteString("Backup", "Stringa", "prima");
    store().WriteCryptedString("Backup", "Segreto", "chiave");
    const QByteArray before = settingsBytes();

    struct Case {
        const char* what;
        bool crypted;
        QString value;
        const char* because; // a piece of the message
    };
    // Each reason follows a reader rule. A line break would split the line or start a new section,
    // and more than 2047 characters would be cut. A character outside Windows-1252 cannot be
    // stored, and leading or trailing blanks or enclosing quotes would be stripped on reading. An
    // enciphered value turns each character into four letters, so its limit is 511: 511 × 4 = 2044
    // fits in 2047, while 512 × 4 = 2048 does not.
    const Case cases[] = {
        { "line feed", false, "a\nb", "a capo" },
        { "carriage return", false, "a\rb", "a capo" },
        { "new section", false, "x\r\n[Altro]\r\nK=v", "a capo" },
        { "longer than the reader reads", false, QString(2048, 'x'), "al massimo 2047" },
        { "not in code page 1252", false, QString::fromUtf8("/home/ann/Documenti \u2713"), "Windows-1252" },
        { "Polish folder name", false, QString::fromUtf8("/home/\u0141ukasz"), "Linux" },
        { "leading blank", false, " /dati", "spazio" },
        { "trailing blank", false, "/dati ", "spazio" },
        { "enclosing quotes", false, "\"citato\"", "virgolette" },
        { "enclosing single quotes", false, "'citato'", "virgolette" },
        { "enciphered too long", true, QString(512, 'z'), "al massimo 511" },
        { "enciphered line break", true, "riga\nriga", "a capo" },
        { "enciphered outside 1252", true, QString::fromUtf8("\u4E2D"), "Windows-1252" },
    };
    for (const Case& c : cases) {
        // Enciphered cases go to the CRYPTEDSTRING key Segreto and plain ones to the STRING key
        // Stringa, each declared in the template.
        const QString key = c.crypted ? "Segreto" : "Stringa";
        try {
            if (c.crypted)
                store().WriteCryptedString("Backup", key, c.value);
            else
                store().WriteString("Backup", key, c.value);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const ESettingRefused& e) {
            EXPECT_TRUE(e.message().contains("Backup." + key)) << c.what << ": " << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.because))) << c.what << ": " << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8("Nulla \u00E8 stato scritto"))) << c.what;
        }
        EXPECT_EQ(settingsBytes(), before) << c.what;
    }
    // the typed writers go through the same check
    EXPECT_THROW(SetSettingText(store(), "Backup", "Cartella", QString::fromUtf8("/home/\u0141ukasz")),
        ESettingRefused);
    // The typed writer's refusal also leaves the file untouched.
    EXPECT_EQ(settingsBytes(), before);
}

TEST_F(SettingsGuards, ValuesAtTheLimitsAreStoredAndReadBackUnchanged)
{
    // 2047 characters, the longest plain value the reader returns whole.
    const QString longest(2047, 'a');
    store().WriteString("Backup", "Stringa", longest);
    EXPECT_EQ(store().ReadString("Backup", "Stringa", ""), longest);
    // Quotes and blanks inside the value, not enclosing it, pass the check and come back
    // unchanged, as does the euro sign.
    const QString inside = QString::fromUtf8("met\u00E0 \"dentro\" 'e' fuori \u20AC");
    store().WriteString("Backup", "Stringa", inside);
    EXPECT_EQ(store().ReadString("Backup", "Stringa", ""), inside);
    // 510 + 1 = 511 characters, the longest enciphered value, with a last character outside ASCII
    // but within Windows-1252.
    const QString secret = QString(510, 'k') + QString::fromUtf8("\u00E8");
    store().WriteCryptedString("Backup", "Segreto", secret);
    EXPECT_EQ(store().ReadCryptedString("Backup", "Segreto", ""), secret);
}

// Backup copies date keys as their stored text and restore writes that text back, so a text date
// survives the round trip. "45291,75" is day 45291, 2023-12-31, plus 0.75 of a day, which is
// 18:00, as ReadDateTime returns after the restore.
TEST_F(SettingsGuards, BackupAndRestoreGiveDatesBackAsTheyWereStored)
{
    // A date text written by an older version, a day number, a date-time with its time.
    IniFile& file = store().iniFile();
    // Written through the IniFile directly, past the store's checks, to seed texts the typed
    // writers would not produce.
    file.writeString("Backup", "Giorno", "31/12/2023");
    file.writeString("Backup", "Momento", "45291,75");
    EXPECT_EQ(store().ReadDate("Backup", "Giorno", QDate()), QDate(2023, 12, 31));
    store().BackupSettings();
    const IniFile bkp(store().GetConfigFolder() + "Settings.bkp");
    EXPECT_EQ(bkp.readString("Backup", "Giorno"), "31/12/2023"); // not 0
    EXPECT_EQ(bkp.readString("Backup", "Momento"), "45291,75");

    store().WriteDate("Backup", "Giorno", QDate(2025, 6, 1));
    store().WriteDateTime("Backup", "Momento", QDateTime(QDate(2025, 6, 1), QTime(8, 0)));
    store().RestoreSettings();
    EXPECT_EQ(file.readString("Backup", "Giorno"), "31/12/2023");
    EXPECT_EQ(store().ReadDate("Backup", "Giorno", QDate()), QDate(2023, 12, 31));
    EXPECT_EQ(
        store().ReadDateTime("Backup", "Momento", QDateTime()), QDateTime(QDate(2023, 12, 31), QTime(18, 0)));

    // the one storage form: whole day numbers; nothing stored backs up the default's number
    store().WriteDate("Backup", "Giorno", QDate(2024, 2, 29));
    // 2024-02-29 is day 45351: 45291 for 2023-12-31, plus 31 days of January and 29 of February.
    EXPECT_EQ(file.readString("Backup", "Giorno"), "45351");
    file.deleteKey("Backup", "Giorno");
    store().BackupSettings();
    // With Giorno absent, the backup holds the template's DefaultValue 45000 rather than an empty
    // text.
    EXPECT_EQ(bkp.readString("Backup", "Giorno"), "45000");
}

// A backup taken while these keys are unset restores them as empty, undoing the edits, so reads
// fall to the caller's default.
TEST_F(SettingsGuards, RestoreEmptiesATextThatWasEmptyAtTheBackup)
{
    store().BackupSettings();
    store().WriteString("Backup", "Stringa", "nuovo");
    store().WriteString("Backup", "Cartella", "/altrove");
    store().WriteCryptedString("Backup", "Segreto", "nuovo");
    store().RestoreSettings();
    for (const char* key : { "Stringa", "Cartella" })
        EXPECT_EQ(store().ReadString("Backup", key, "<default>"), "<default>") << key;
    EXPECT_EQ(store().ReadCryptedString("Backup", "Segreto", ""), "");
}

TEST_F(SettingsGuards, SettingTextsReadAndWriteEveryTypeInOneForm)
{
    struct Case {
        const char* key;
        QString text; // as set, and as read back
        QByteArray stored; // the settings file's own form
    };
    // The stored column holds the file's own forms: Windows-1252 bytes, comma decimal, True and
    // False, and day numbers with a fraction of a day for times. The text column holds the form
    // SettingText uses in both directions: point decimal, ISO dates and lower-case booleans.
    const Case cases[] = {
        { "Stringa", QString::fromUtf8("\u20AC."), "\x80." },
        { "Intero", "-12", "-12" },
        { "Reale", "2.5", "2,5" },
        { "Vero", "true", "True" },
        { "Vero", "false", "False" },
        { "Giorno", "2023-12-31", "45291" },
        { "Momento", "2023-12-31 18:00:00", "45291,75" },
        { "Cartella", "/dati/contivo", "/dati/contivo" },
        { "Indice", "2", "2" },
        { "Colore", "16711680", "16711680" },
    };
    for (const Case& c : cases) {
        SetSettingText(store(), "Backup", c.key, c.text);
        EXPECT_EQ(SettingText(store(), "Backup", c.key), c.text) << c.key;
        EXPECT_TRUE(settingsBytes().contains(QByteArray(c.key) + "=" + c.stored + "\r\n")) << c.key;
    }
    SetSettingText(store(), "Backup", "Segreto", "parola");
    EXPECT_EQ(SettingText(store(), "Backup", "Segreto"), "parola");
    // ReadString returns the stored letters unchanged, so they differ from the plain text.
    EXPECT_NE(store().ReadString("Backup", "Segreto", ""), "parola"); // stored enciphered
    // defaults: the template's, else the type's own
    store().iniFile().deleteKey("Backup", "Intero");
    EXPECT_EQ(SettingText(store(), "Backup", "Intero"), "7");
    store().iniFile().deleteKey("Backup", "Giorno");
    // The template default 45000 appears as 2023-03-15. Vero has no template default, so the bool
    // type's own value, false, is used.
    EXPECT_EQ(SettingText(store(), "Backup", "Giorno"), "2023-03-15");
    store().iniFile().deleteKey("Backup", "Vero");
    EXPECT_EQ(SettingText(store(), "Backup", "Vero"), "false");
}

TEST_F(SettingsGuards, SettingTextsRefuseWrongFormsAndUndeclaredKeys)
{
    store().WriteInteger("Backup", "Intero", 3);
    const QByteArray before = settingsBytes();
    struct Case {
        const char* key;
        const char* text;
        const char* because;
    };
    // The text form is strict, so "True", "1", a comma decimal, a local date and an impossible
    // date are all refused. So are a key the template does not declare, a NONE title row and an
    // unknown type word. Nothing is written in any of these cases.
    const Case cases[] = {
        { "Intero", "12abc", "numero intero" },
        { "Intero", "", "numero intero" },
        { "Reale", "2,5", "punto decimale" },
        { "Vero", "True", "true o false" },
        { "Vero", "1", "true o false" },
        { "Giorno", "31/12/2023", "AAAA-MM-GG" },
        { "Giorno", "2023-02-30", "AAAA-MM-GG" },
        { "Momento", "ieri", "AAAA-MM-GG" },
        { "Manca", "1", "non \u00E8 dichiarata" },
        { "Titolo", "1", "solo un titolo" },
        { "Strano", "1", "tipo sconosciuto" },
    };
    for (const Case& c : cases) {
        try {
            SetSettingText(store(), "Backup", c.key, c.text);
            ADD_FAILURE() << c.key << "=" << c.text << " accepted";
        } catch (const ESettingValueError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.because)))
                << c.key << ": " << e.what();
        }
        EXPECT_EQ(settingsBytes(), before) << c.key;
    }
    // The read side also refuses a section the template does not declare.
    EXPECT_THROW(SettingText(store(), "Altrove", "Intero"), ESettingValueError);
}
