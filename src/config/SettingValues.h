#pragma once

#include "config/TConfigurazione.h"

#include <QString>
#include <stdexcept>

/// A template-declared setting read and written as one portable text, the way the command line
/// shows it: integers in decimal, floating-point numbers with a point, booleans as true/false,
/// dates as YYYY-MM-DD, date-times as YYYY-MM-DD HH:MM:SS, enciphered values deciphered.
namespace contivo {

/// A setting the template does not declare, a type without a value, or a text that is not a value
/// of the setting's type. The message names the setting.
class ESettingValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The setting's value read by the typed reader of its template type (default 0, false, the empty
/// text or 30 December 1899, as the template's own default does not give one).
QString SettingText(const TConfigurazione& store, const QString& section, const QString& key);

/// Writes the text, in the form SettingText gives, with the typed writer of the setting's type.
/// Throws ESettingValueError for a text of the wrong form and ESettingRefused for a value the file
/// cannot hold; the file is untouched in both cases.
void SetSettingText(TConfigurazione& store, const QString& section, const QString& key, const QString& text);

}
