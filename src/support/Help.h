#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace contivo {

/// The help folder (<application folder>/Help/, created when missing). When the application
/// folder cannot be written (an installed program), placeholders go to Help/ in the user data
/// folder instead; see HelpPagePath.
QString HelpFolder();

/// The page shown for a window: <help folder><component name>.htm. A page in the application
/// folder wins; otherwise the per-user placeholder folder is used when the application folder is
/// not writable.
QString HelpPagePath(const QWidget* window);

/// The viewer started with the page: <application folder>/Help/Guidora.
QString HelpViewerPath();

/// The 36 placeholder lines for a window with caption C, cp1252, each ending CR LF.
QByteArray HelpPlaceholderText(const QString& caption);

/// Writes the placeholder page of the window (named after its object name) into the folder,
/// atomically. False when it cannot be written.
bool WriteHelpPlaceholder(const QWidget* window, const QString& helpFolder);

/// F1: starts the viewer on the window's page without waiting; when the page does not exist yet,
/// writes the placeholder and shows nothing this time.
void ShowHelp(const QWidget* window);

/// The field's help text from Helper/Helper.ini (section = window's object name, key = control's
/// object name); when not empty, the label turns blue and shows it. Empty when there is none.
QString GetFieldHelp(const QWidget* window, const QWidget* control, QLabel* label);

/// Helper/Helper.ini in the application folder.
QString FieldHelpFile();

/// F1 in the window shows its help page (ShowHelp when the key is released). Windows of the program
/// call this once they have their object name.
void EnableHelpKey(QWidget* window);

/// F1 in any window with this object name shows its help page: for windows built outside the
/// program's own code (the backup library's management window).
void EnableHelpKey(const QString& windowName);

}
