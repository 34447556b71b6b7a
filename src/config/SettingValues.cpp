/*
 * Converts settings between text and their stored form, choosing the read or write call by the
 * type that the settings template declares for section.key. Both directions first check that the
 * template exists and declares the key with a type that holds a value. Every failure throws
 * ESettingValueError with an Italian message. Once the key is declared, reading falls back to the
 * defaults passed below and does not fail.
 */
#include "config/SettingValues.h"

#include "base/DateTime.h"
#include "config/SettingsText.h"

#include <QLocale>

namespace contivo {
namespace {

// The same formats serve reading and writing, so a printed date or date-time can be set back as it
// is.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

[[noreturn]] void fail(const QString& message)
{
    throw ESettingValueError(message.toStdString());
}

/// The template type of a declared setting; fails for an undeclared key or a type without value.
SettingFieldType declaredType(const TConfigurazione& store, const QString& section, const QString& key)
{
    // The dotted name is used only in messages.
    const QString name = section + QLatin1Char('.') + key;
    if (!store.HasTemplate())
        fail(QStringLiteral("Il modello delle impostazioni (%1) non esiste.")
                 .arg(store.GetTemplateFileName()));
    // Key names match without regard to case, as they do in the INI file itself.
    if (!store.GetSectionKeys(section).contains(key, Qt::CaseInsensitive))
        fail(QStringLiteral("L'impostazione %1 non \u00E8 dichiarata nel modello delle impostazioni.")
                 .arg(name));
    const SettingFieldType type = store.GetFieldType(section, key);
    if (type == SettingFieldType::Unknown)
        fail(QStringLiteral("L'impostazione %1 ha un tipo sconosciuto nel modello.").arg(name));
    if (type == SettingFieldType::None)
        fail(QStringLiteral("L'impostazione %1 \u00E8 solo un titolo e non ha valore.").arg(name));
    return type;
}

[[noreturn]] void badForm(const QString& section, const QString& key, const QString& text, const char* form)
{
    fail(QStringLiteral("\"%1\" non \u00E8 un valore valido per %2.%3: serve %4.")
             .arg(text, section, key, QString::fromUtf8(form)));
}

}

QString SettingText(const TConfigurazione& store, const QString& section, const QString& key)
{
    switch (declaredType(store, section, key)) {
    // These four types share one integer read, so they print as plain decimal numbers.
    case SettingFieldType::Integer:
    case SettingFieldType::Time:
    case SettingFieldType::ChoiceIndex:
    case SettingFieldType::Color:
        return QString::number(store.ReadInteger(section, key, 0));
    case SettingFieldType::Float:
        // Fifteen significant digits are printed, so 2.5 prints as 2.5 and 1.0/3 as
        // 0.333333333333333.
        return QString::number(store.ReadFloat(section, key, 0), 'g', 15);
    case SettingFieldType::CryptedString:
        return store.ReadCryptedString(section, key, QString());
    case SettingFieldType::Bool:
        return store.ReadBool(section, key, false) ? QStringLiteral("true") : QStringLiteral("false");
    case SettingFieldType::Date:
        return store.ReadDate(section, key, dt::toDate(0)).toString(kDateFormat);
    case SettingFieldType::DateTime:
        return store.ReadDateTime(section, key, dt::toDateTime(0)).toString(kDateTimeFormat);
    default:
        return store.ReadString(section, key, QString());
    }
}

void SetSettingText(TConfigurazione& store, const QString& section, const QString& key, const QString& text)
{
    switch (declaredType(store, section, key)) {
    case SettingFieldType::Integer:
    case SettingFieldType::Time:
    case SettingFieldType::ChoiceIndex:
    case SettingFieldType::Color: {
        const std::optional<int> value = settingstext::toInt(text);
        // Text with leading or trailing blanks, such as " 5", is refused whatever toInt returns.
        if (!value || text.trimmed() != text)
            badForm(section, key, text, "un numero intero");
        store.WriteInteger(section, key, *value);
        return;
    }
    case SettingFieldType::Float: {
        bool ok = false;
        // The C locale is used instead of the system locale, so "2.5" parses the same way on every
        // machine.
        const double value = QLocale::c().toDouble(text, &ok);
        if (!ok)
            badForm(section, key, text, "un numero con il punto decimale (per esempio 2.5)");
        store.WriteFloat(section, key, value);
        return;
    }
    case SettingFieldType::CryptedString:
        store.WriteCryptedString(section, key, text);
        return;
    case SettingFieldType::Bool:
        // Only the exact lower-case words are accepted; "True" or "1" fail.
        if (text != QLatin1String("true") && text != QLatin1String("false"))
            badForm(section, key, text, "true o false");
        store.WriteBool(section, key, text == QLatin1String("true"));
        return;
    case SettingFieldType::Date: {
        const QDate date = QDate::fromString(text, kDateFormat);
        if (!date.isValid())
            badForm(section, key, text, "una data AAAA-MM-GG");
        store.WriteDate(section, key, date);
        return;
    }
    case SettingFieldType::DateTime: {
        QDateTime value = QDateTime::fromString(text, kDateTimeFormat);
        // A text in yyyy-MM-dd form alone is accepted as that day at 00:00:00.
        if (!value.isValid())
            value = QDateTime(QDate::fromString(text, kDateFormat), QTime(0, 0));
        if (!value.isValid())
            badForm(section, key, text, "una data AAAA-MM-GG HH:MM:SS");
        store.WriteDateTime(section, key, value);
        return;
    }
    default:
        // Any other declared type stores the text as it is.
        store.WriteString(section, key, text);
        return;
    }
}

}
