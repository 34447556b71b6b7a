#pragma once

#include <QString>
#include <QStringList>

/// The texts of the settings window, looked up in the language file by keys made of "Config.",
/// the section and the key.
namespace contivo {

class TConfigurazione;

/// One caption per template section in file order: the text of "Config." + section, that same
/// key when the language has none. Empty without template.
QStringList GetSectionCaptions(const TConfigurazione& store);
/// The text of "Config." + section + "." + key; section + "." + key when there is none.
QString GetSettingCaption(const QString& section, const QString& key);
/// The text of "Config." + section + "." + name; the default when there is none.
QString GetConfigText(const QString& section, const QString& name, const QString& defaultText);
/// The text of "Config." + section + "." + key + ".Hint"; empty when there is none.
QString GetSettingHint(const QString& section, const QString& key);

}
