/*
 * Builds the settings window's texts by joining "Config.", a section and a key into a language key
 * and looking it up with GetLanguageText, together with the fallback to use when the language file
 * has no text for it.
 */
#include "settings/SettingCaptions.h"

#include "config/TConfigurazione.h"
#include "lang/Language.h"

namespace contivo {

QStringList GetSectionCaptions(const TConfigurazione& store)
{
    QStringList captions;
    for (const QString& section : store.GetSectionNames()) {
        const QString key = QStringLiteral("Config.") + section;
        // The key doubles as its own fallback, so a section with no translation shows the raw key,
        // e.g. "Config.Stampa".
        captions << GetLanguageText(key, key);
    }
    return captions;
}

QString GetSettingCaption(const QString& section, const QString& key)
{
    return GetLanguageText(
        QStringLiteral("Config.%1.%2").arg(section, key), section + QLatin1Char('.') + key);
}

QString GetConfigText(const QString& section, const QString& name, const QString& defaultText)
{
    return GetLanguageText(QStringLiteral("Config.%1.%2").arg(section, name), defaultText);
}

QString GetSettingHint(const QString& section, const QString& key)
{
    return GetLanguageText(QStringLiteral("Config.%1.%2.Hint").arg(section, key), QString());
}

}
