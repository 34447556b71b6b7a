/*
 * Keeps typed settings in one INI file, with defaults and field types taken from an optional
 * template whose lines are comma-separated Name=Value attributes. Readers take the stored text
 * first, then the line's DefaultValue, then the caller's default. Every writer ends in
 * WriteString, which checks the text with SettingValueRefusal and throws before the file is
 * touched. Dates go through dt as day numbers, and enciphered values use a key derived from the
 * key file. BackupSettings and RestoreSettings follow each template FieldType to copy values to
 * and from Settings.bkp.
 */
#include "config/TConfigurazione.h"

#include "base/Cp1252.h"
#include "base/DateTime.h"
#include "base/StringUtils.h"
#include "base/SystemFormats.h"
#include "config/Cipher.h"
#include "config/SettingsText.h"
#include "platform/Folders.h"

#include <QFileInfo>
#include <cmath>
#include <stdexcept>

namespace contivo {
namespace {

// Returns the text after the first '=' of the first item whose name matches without regard to
// case. An item without '=' matches with an empty value, and no match also gives an empty text, so
// a missing attribute and an empty one look alike.
QString attributeOf(const QString& line, const QString& attribute)
{
    for (const QString& item : settingstext::parseCommaText(line)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? item : item.left(eq);
        if (name.compare(attribute, Qt::CaseInsensitive) == 0)
            return eq < 0 ? QString() : item.mid(eq + 1);
    }
    return {};
}

int wholeDays(const QDate& date)
{
    // An invalid date becomes day 0, so it reads back as the date dt::toDate gives for 0, not as
    // an invalid date.
    return date.isValid() ? static_cast<int>(dt::fromDate(date)) : 0;
}

QString settingName(const QString& section, const QString& key)
{
    return section + QLatin1Char('.') + key;
}

/// The first character of the text that code page 1252 cannot hold, or a null character.
QChar firstUnencodable(const QString& text)
{
    for (const QChar c : text)
        if (!cp1252::canEncode(QStringView(&c, 1)))
            return c;
    return {};
}

QString unencodableRefusal(const QString& section, const QString& key, QChar c)
{
    // The code point is shown as four upper-case hex digits, e.g. U+0142 gives 0142.
    return QStringLiteral("Il valore di %1 contiene il carattere \u00AB%2\u00BB (U+%3), che il file delle "
                          "impostazioni (codifica Windows-1252) non pu\u00F2 contenere: verrebbe salvato "
                          "come \"?\". I nomi di cartelle e file su Linux contengono spesso caratteri "
                          "simili: sceglierne uno che non ne abbia. Nulla \u00E8 stato scritto.")
        .arg(settingName(section, key), QString(c),
            QStringLiteral("%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0')).toUpper());
}

/// A stored Date or DateTime text with its time, in the system's short date format.
QDateTime dateTimeFromText(const QString& text)
{
    // A date-only text is tried first, then the long time format, then HH:mm. A text matching none
    // gives an invalid QDateTime for the caller to test.
    const QString format = SystemFormats::shortDateFormat();
    const QDate date = QDate::fromString(text, format);
    if (date.isValid())
        return QDateTime(date, QTime(0, 0));
    for (const QString& time : { SystemFormats::longTimeFormat(), QStringLiteral("HH:mm") }) {
        const QDateTime value = QDateTime::fromString(text, format + QLatin1Char(' ') + time);
        if (value.isValid())
            return value;
    }
    return {};
}

}

QString SettingValueRefusal(const QString& section, const QString& key, const QString& value)
{
    const QString name = settingName(section, key);
    // The checks run in a fixed order and only the first failure is reported, so a value with both
    // a line break and a leading blank is refused for the line break. An empty value passes every
    // check.
    if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r')))
        return QStringLiteral("Il valore di %1 contiene un a capo: nel file delle impostazioni creerebbe "
                              "nuove chiavi o sezioni. Nulla \u00E8 stato scritto.")
            .arg(name);
    if (value.size() > IniFile::kMaxValueLength)
        return QStringLiteral("Il valore di %1 \u00E8 lungo %2 caratteri: il file delle impostazioni ne "
                              "rilegge al massimo %3. Nulla \u00E8 stato scritto.")
            .arg(name)
            .arg(value.size())
            .arg(IniFile::kMaxValueLength);
    if (const QChar c = firstUnencodable(value); !c.isNull())
        return unencodableRefusal(section, key, c);
    // trimmed() strips tabs and other whitespace as well, so a value ending in a tab is refused
    // here.
    if (value != value.trimmed())
        return QStringLiteral("Il valore di %1 inizia o finisce con uno spazio, che il file delle "
                              "impostazioni non conserva. Nulla \u00E8 stato scritto.")
            .arg(name);
    // Only a matching pair is refused: 'abc' and "abc" are, but "abc' and a lone quote are not.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
        && value.back() == value.front())
        return QStringLiteral("Il valore di %1 \u00E8 racchiuso tra virgolette, che il file delle "
                              "impostazioni toglie alla rilettura. Nulla \u00E8 stato scritto.")
            .arg(name);
    return {};
}

QString CryptedValueRefusal(const QString& section, const QString& key, const QString& plain)
{
    // The backup holds the plain text in the same file format, so the same rules apply to it.
    if (QString refusal = SettingValueRefusal(section, key, plain); !refusal.isEmpty())
        return refusal;
    // Four cipher letters per character, and the reader returns at most 2047 of them.
    constexpr int kMaxPlain = IniFile::kMaxValueLength / 4;
    if (plain.size() > kMaxPlain)
        return QStringLiteral("Il valore cifrato di %1 \u00E8 lungo %2 caratteri: ne possono essere "
                              "conservati al massimo %3. Nulla \u00E8 stato scritto.")
            .arg(settingName(section, key))
            .arg(plain.size())
            .arg(kMaxPlain);
    if (plain.contains(QChar(0)))
        return QStringLiteral("Il valore cifrato di %1 contiene un carattere nullo, che lo troncherebbe. "
                              "Nulla \u00E8 stato scritto.")
            .arg(settingName(section, key));
    return {};
}

// The match is exact and case-sensitive, so callers must pass an upper-cased word. Synonyms share
// a type (INT and INTEGER, FLOAT and DOUBLE, BOOL and BOOLEAN), and an empty or unlisted word
// gives Unknown.
SettingFieldType settingFieldTypeFromWord(const QString& w)
{
    struct Word {
        const char* word;
        SettingFieldType type;
    };
    static const Word kWords[] = {
        { "INT", SettingFieldType::Integer },
        { "INTEGER", SettingFieldType::Integer },
        { "FLOAT", SettingFieldType::Float },
        { "DOUBLE", SettingFieldType::Float },
        { "STRING", SettingFieldType::String },
        { "CRYPTEDSTRING", SettingFieldType::CryptedString },
        { "BOOL", SettingFieldType::Bool },
        { "BOOLEAN", SettingFieldType::Bool },
        { "TIME", SettingFieldType::Time },
        { "DATE", SettingFieldType::Date },
        { "DATETIME", SettingFieldType::DateTime },
        { "DIRECTORY", SettingFieldType::Directory },
        { "FILE", SettingFieldType::File },
        { "CHOICE", SettingFieldType::Choice },
        { "FIXEDCHOICE", SettingFieldType::FixedChoice },
        { "CHOICEINDEX", SettingFieldType::ChoiceIndex },
        { "COLOR", SettingFieldType::Color },
        { "NONE", SettingFieldType::None },
    };
    for (const Word& k : kWords)
        if (w == QLatin1String(k.word))
            return k.type;
    return SettingFieldType::Unknown;
}

TConfigurazione::TConfigurazione(
    const QString& folder, const QString& name, const QString& keyFile, const QString& templatePath)
    : m_folder(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'))
    , m_name(QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')))
    , m_keyFile(keyFile)
    , m_file(m_folder + m_name + QStringLiteral(".ini"))
{
    // Creates the file's folder, including subfolders given in the name, so the first write has
    // somewhere to go.
    ForceDirectories(QFileInfo(m_file.fileName()).absolutePath());
    const QString tpl = templatePath.isEmpty()
        ? SottocartellaProgramma(QStringLiteral("Config")) + QStringLiteral("Settings.tpl")
        : templatePath;
    // A template path that does not exist leaves m_template empty. Every template query then
    // answers empty, -1 or Unknown, and backup and restore do nothing.
    if (QFileInfo::exists(tpl))
        m_template.emplace(tpl);
}

QString TConfigurazione::stored(const QString& section, const QString& key) const
{
    return m_file.readString(section, key);
}

QString TConfigurazione::templateDefault(const QString& section, const QString& key) const
{
    if (!m_template)
        return {};
    return attributeOf(m_template->readString(section, key), QStringLiteral("DefaultValue"));
}

QString TConfigurazione::ReadString(const QString& section, const QString& key, const QString& def) const
{
    const QString value = stored(section, key);
    // An empty stored text counts as absent. A setting written as empty over a non-empty template
    // default therefore reads back as that default.
    if (!value.isEmpty())
        return value;
    const QString tdef = templateDefault(section, key);
    return tdef.isEmpty() ? def : tdef;
}

bool TConfigurazione::WriteString(const QString& section, const QString& key, const QString& value)
{
    if (const QString refusal = SettingValueRefusal(section, key, value); !refusal.isEmpty())
        throw ESettingRefused(refusal.toStdString());
    m_file.writeString(section, key, value);
    return true;
}

int TConfigurazione::ReadInteger(const QString& section, const QString& key, int def) const
{
    // An unparsable or missing text becomes the sentinel, and so does a stored 969696, which
    // therefore reads as a default. Example: stored "abc" with template DefaultValue=$10 gives 16.
    int value = settingstext::toInt(stored(section, key)).value_or(kMissingInteger);
    if (value == kMissingInteger) {
        const QString tdef = templateDefault(section, key);
        if (!tdef.isEmpty())
            value = settingstext::toInt(tdef).value_or(def);
    }
    return value == kMissingInteger ? def : value;
}

bool TConfigurazione::WriteInteger(const QString& section, const QString& key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TConfigurazione::ReadBool(const QString& section, const QString& key, bool def) const
{
    QString value = stored(section, key).toUpper();
    if (value.isEmpty())
        value = templateDefault(section, key).toUpper();
    if (value.isEmpty())
        return def;
    // Only TRUE, in any case, is true. Any other non-empty text, such as 1 or yes, reads false
    // rather than the default.
    return value == QLatin1String("TRUE");
}

bool TConfigurazione::WriteBool(const QString& section, const QString& key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("True") : QStringLiteral("False"));
}

double TConfigurazione::ReadFloat(const QString& section, const QString& key, double def) const
{
    QString value = stored(section, key);
    if (value.isEmpty())
        value = templateDefault(section, key);
    if (value.isEmpty())
        return def;
    return str::toDoubleDef(value, def);
}

bool TConfigurazione::WriteFloat(const QString& section, const QString& key, double value)
{
    return WriteString(section, key, SystemFormats::formatGeneral(value));
}

QDate TConfigurazione::ReadDate(const QString& section, const QString& key, const QDate& def) const
{
    // The settings window may have stored a date as date text: both forms read back.
    const QString text = stored(section, key);
    // An integer text skips the date parse and goes to ReadInteger as a day number. A text that is
    // neither integer nor date makes ReadInteger fall back to the template default and then to
    // def's day number.
    if (!text.isEmpty() && !settingstext::toInt(text)) {
        const QDate date = QDate::fromString(text, SystemFormats::shortDateFormat());
        if (date.isValid())
            return date;
    }
    return dt::toDate(ReadInteger(section, key, wholeDays(def)));
}

bool TConfigurazione::WriteDate(const QString& section, const QString& key, const QDate& value)
{
    return WriteInteger(section, key, wholeDays(value));
}

bool TConfigurazione::WriteDate(const QString& section, const QString& key, const QDateTime& value)
{
    // std::trunc drops the fraction, so the time of day is lost, and an invalid date-time stores
    // 0.
    return WriteInteger(
        section, key, value.isValid() ? static_cast<int>(std::trunc(dt::fromDateTime(value))) : 0);
}

QDateTime TConfigurazione::ReadDateTime(
    const QString& section, const QString& key, const QDateTime& def) const
{
    const QString text = stored(section, key);
    if (!text.isEmpty()) {
        double days = 0;
        // A stored number is tried first. A text that is neither a number nor a date gives def at
        // once, without the template default the other readers try.
        if (SystemFormats::parseDouble(text, days))
            return dt::toDateTime(days);
        if (const QDateTime value = dateTimeFromText(text); value.isValid())
            return value;
        return def;
    }
    // With nothing stored and a template default that is not a number, def's own day number is
    // converted back, and an invalid def then gives day 0.
    const double fallback = def.isValid() ? dt::fromDateTime(def) : 0;
    const QString tdef = templateDefault(section, key);
    if (tdef.isEmpty())
        return def;
    return dt::toDateTime(str::toDoubleDef(tdef, fallback));
}

bool TConfigurazione::WriteDateTime(const QString& section, const QString& key, const QDateTime& value)
{
    return WriteFloat(section, key, value.isValid() ? dt::fromDateTime(value) : 0);
}

QString TConfigurazione::derivedKey() const
{
    // The key is derived from the key file on every call, so each enciphered read or write needs
    // that file readable at that moment.
    return DeriveSettingsKey(m_keyFile);
}

QString TConfigurazione::ReadCryptedString(
    const QString& section, const QString& key, const QString& def) const
{
    // The caller's default passes through ReadString and is deciphered too, so it must be given as
    // cipher text.
    const QString cipher = ReadString(section, key, def);
    return DecipherText(cipher, derivedKey());
}

bool TConfigurazione::WriteCryptedString(const QString& section, const QString& key, const QString& plain)
{
    if (const QString refusal = CryptedValueRefusal(section, key, plain); !refusal.isEmpty())
        throw ESettingRefused(refusal.toStdString());
    // The plain text was checked above, and the cipher text then meets WriteString's own check as
    // well.
    return WriteString(section, key, EncipherText(plain, derivedKey()));
}

SettingFieldType TConfigurazione::GetFieldType(const QString& section, const QString& key) const
{
    if (!m_template)
        return SettingFieldType::Unknown;
    // The whole line is upper-cased, so the FieldType word matches the upper-case table in any
    // case: datetime gives DateTime.
    const QString line = m_template->readString(section, key).toUpper();
    return settingFieldTypeFromWord(attributeOf(line, QStringLiteral("FIELDTYPE")));
}

int TConfigurazione::GetFieldWidth(const QString& section, const QString& key) const
{
    if (!m_template)
        return -1;
    // A missing attribute gives an empty text, which toInt rejects, so it also yields -1. A width
    // of $10 reads as 16.
    return settingstext::toInt(GetFieldAttribute(section, key, QStringLiteral("FieldWidth"))).value_or(-1);
}

QString TConfigurazione::GetCustom(const QString& section, const QString& key) const
{
    return m_template ? GetFieldAttribute(section, key, QStringLiteral("Custom")) : QString();
}

QString TConfigurazione::GetFieldAttribute(
    const QString& section, const QString& key, const QString& attribute) const
{
    if (!m_template)
        return {};
    return attributeOf(m_template->readString(section, key), attribute);
}

QStringList TConfigurazione::GetSectionNames() const
{
    QStringList names;
    if (!m_template)
        return names;
    // A section written twice is one section: only its first occurrence is ever read.
    for (const QString& name : m_template->sections())
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    return names;
}

QString TConfigurazione::GetSectionName(int index) const
{
    // The list is rebuilt on every call, so a loop over indexes rebuilds it once per index.
    const QStringList names = GetSectionNames();
    if (index < 0 || index >= names.size())
        throw std::out_of_range(QStringLiteral("List index out of bounds (%1)").arg(index).toStdString());
    return names[index];
}

int TConfigurazione::IndexOfSection(const QString& name) const
{
    const QStringList names = GetSectionNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList TConfigurazione::GetSectionKeys(const QString& section) const
{
    return m_template ? m_template->keys(section) : QStringList();
}

void TConfigurazione::BackupSettings()
{
    if (!m_template)
        return;
    QList<IniFile::Entry> entries;
    for (const QString& section : GetSectionNames()) {
        for (const QString& key : GetSectionKeys(section)) {
            QString text;
            switch (GetFieldType(section, key)) {
            case SettingFieldType::String:
            case SettingFieldType::Directory:
            case SettingFieldType::File:
            case SettingFieldType::Choice:
            case SettingFieldType::FixedChoice:
                // Defaults are copied too: a key with nothing stored is backed up with its
                // template or caller default.
                text = ReadString(section, key, QString());
                break;
            case SettingFieldType::CryptedString:
                // The backup holds the deciphered plain text, so the key file is needed here and
                // again at restore.
                text = ReadCryptedString(section, key, QString());
                break;
            case SettingFieldType::Integer:
            case SettingFieldType::Time:
            case SettingFieldType::Color:
            case SettingFieldType::ChoiceIndex:
                // A stored text that is not an integer is backed up as its fall-back value, so
                // these entries hold only decimal numbers.
                text = QString::number(ReadInteger(section, key, 0));
                break;
            case SettingFieldType::Date:
                // A date text of an older version is no integer: copied as it is, not as 0.
                text = stored(section, key);
                if (text.isEmpty())
                    text = QString::number(ReadInteger(section, key, 0));
                break;
            case SettingFieldType::Bool:
                text = ReadBool(section, key, false) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                break;
            case SettingFieldType::Float:
                text = SystemFormats::formatGeneral(ReadFloat(section, key, 0));
                break;
            case SettingFieldType::DateTime:
                text = stored(section, key);
                if (text.isEmpty())
                    text = SystemFormats::formatGeneral(ReadFloat(section, key, 0));
                break;
            // Unknown, None and any other type land here and are backed up as an empty text, which
            // RestoreSettings skips.
            default:
                break;
            }
            entries.append({ section, key, text });
        }
    }
    // Entries are written in one call only after every value has been read. A key-file error while
    // reading therefore leaves any existing backup untouched.
    IniFile(m_folder + QStringLiteral("Settings.bkp")).writeStrings(entries);
}

void TConfigurazione::RestoreSettings()
{
    if (!m_template)
        return;
    const IniFile backup(m_folder + QStringLiteral("Settings.bkp"));
    // Keys come from the backup, but types come from the template, so a key without a FieldType
    // there is Unknown and is skipped.
    for (const QString& section : backup.sections()) {
        for (const QString& key : backup.keys(section)) {
            const QString text = backup.readString(section, key);
            const SettingFieldType type = GetFieldType(section, key);
            // An empty text is the empty value of a text setting, which a later write may have
            // filled; the other types always have a text, so an empty one holds nothing to restore.
            const bool textType = type == SettingFieldType::String || type == SettingFieldType::CryptedString
                || type == SettingFieldType::Directory || type == SettingFieldType::File
                || type == SettingFieldType::Choice || type == SettingFieldType::FixedChoice;
            if (text.isEmpty() && !textType)
                continue;
            switch (type) {
            case SettingFieldType::String:
            case SettingFieldType::Directory:
            case SettingFieldType::File:
            case SettingFieldType::Choice:
            case SettingFieldType::FixedChoice:
                // Each write reaches the file at once. A refused value or a key-file error stops
                // the loop, with the keys before it already restored.
                WriteString(section, key, text);
                break;
            case SettingFieldType::CryptedString:
                WriteCryptedString(section, key, text);
                break;
            case SettingFieldType::Integer:
            case SettingFieldType::Time:
            case SettingFieldType::Color:
            case SettingFieldType::ChoiceIndex:
                // A text that is not an integer is restored as 0.
                WriteInteger(section, key, settingstext::toInt(text).value_or(0));
                break;
            case SettingFieldType::Date:
            case SettingFieldType::DateTime:
                // Back exactly as it was stored when the backup was taken.
                WriteString(section, key, text);
                break;
            case SettingFieldType::Bool:
                WriteBool(section, key, text.toUpper() == QLatin1String("TRUE"));
                break;
            case SettingFieldType::Float:
                WriteFloat(section, key, str::toDoubleDef(text, 0));
                break;
            default:
                break;
            }
        }
    }
}

}
