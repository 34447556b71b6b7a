/*
 * Finds and opens HTML help pages and field hints for windows keyed by their objectName. A
 * window's page is looked up first in the "Help" program subfolder; when it is missing, ShowHelp
 * writes a CP1252 placeholder page instead, in that folder or in a per-user one when the program's
 * folder is not writable. GetFieldHelp reads a control's hint from Helper.ini. EnableHelpKey
 * registers window names with one filter installed on the application that opens help on an
 * unmodified F1 release.
 */
#include "Help.h"

#include "Guard.h"
#include "SystemHelpers.h"

#include "base/AtomicFile.h"
#include "base/Cp1252.h"
#include "config/IniFile.h"
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QWidget>

namespace contivo {

namespace {

bool folderWritable(const QString& folder)
{
    const QFileInfo info(folder);
    // A missing path is not a directory, so it counts as not writable.
    return info.isDir() && info.isWritable();
}

// Where placeholders are written: the application's help folder, or a per-user one when the
// program is installed read-only.
QString placeholderFolder()
{
    const QString appHelp = HelpFolder();
    if (folderWritable(appHelp))
        return appHelp;
    return SottocartellaUtente(QStringLiteral("Help"));
}

}

QString HelpFolder()
{
    return SottocartellaProgramma(QStringLiteral("Help"));
}

QString HelpViewerPath()
{
    return HelpFolder() + QStringLiteral("Guidora");
}

QString FieldHelpFile()
{
    return SottocartellaProgramma(QStringLiteral("Helper")) + QStringLiteral("Helper.ini");
}

QString HelpPagePath(const QWidget* window)
{
    const QString name = window->objectName() + QStringLiteral(".htm");
    const QString shipped = HelpFolder() + name;
    if (QFileInfo::exists(shipped))
        return shipped;
    // The returned path may not exist yet; ShowHelp uses it to decide between opening the page and
    // writing a placeholder.
    return placeholderFolder() + name;
}

QByteArray HelpPlaceholderText(const QString& caption)
{
    const QString c = caption;
    const QStringList frameTop = {
        QStringLiteral("<table bgcolor=#73731E cellpadding=0 cellspacing=1 width=\"100%\">"),
        QStringLiteral("\t<tr>"),
        QStringLiteral("\t\t<td>"),
        QStringLiteral("\t\t<table bgcolor=#FFFFAA cellpadding=0 cellspacing=1  width=\"100%\">"),
        QStringLiteral("\t\t\t<tr>"),
    };
    const QStringList frameBottom = {
        QStringLiteral("\t\t\t\t</td>"),
        QStringLiteral("\t\t\t</tr>"),
        QStringLiteral("\t\t</table>"),
        QStringLiteral("\t\t</td>"),
        QStringLiteral("\t</tr>"),
        QStringLiteral("</table>"),
    };
    // The caption appears three times: in the title, in the top frame and in smaller print in the
    // bottom frame, each frame built from the same opening and closing rows.
    QStringList lines = {
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<title>") + c + QStringLiteral(" </title>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body>"),
    };
    lines += frameTop;
    lines << QStringLiteral("\t\t\t\t<td>");
    lines << QStringLiteral("\t\t\t\t<b><font size=+1> &nbsp ") + c + QStringLiteral(" </font></b>");
    lines += frameBottom;
    lines << QStringLiteral("<p>") << QStringLiteral("Help In Costruzione.") << QStringLiteral("</p>");
    lines += frameTop;
    lines << QStringLiteral("\t\t\t\t<td align=right>");
    lines << QStringLiteral("\t\t\t\t<font size=-1> ") + c + QStringLiteral(" </font>");
    lines += frameBottom;
    lines << QStringLiteral("</body>") << QStringLiteral("</html>");

    QByteArray bytes;
    for (const QString& line : lines)
        bytes += cp1252::encode(line) + "\r\n";
    return bytes;
}

bool WriteHelpPlaceholder(const QWidget* window, const QString& helpFolder)
{
    QString folder = helpFolder;
    // A trailing slash is added so a folder given without one still joins cleanly with the file
    // name.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    try {
        writeFileAtomically(folder + window->objectName() + QStringLiteral(".htm"),
            HelpPlaceholderText(window->windowTitle()));
        return true;
    } catch (const std::exception&) {
        // Any std::exception from the atomic write, such as an unwritable folder, becomes a false
        // result.
        return false;
    }
}

void ShowHelp(const QWidget* window)
{
    if (!window)
        return;
    const QString page = HelpPagePath(window);
    if (QFileInfo::exists(page)) {
        // The viewer's path is quoted only when it holds a blank, so the command line still splits
        // into the program and its one argument.
        QString viewer = HelpViewerPath();
        if (viewer.contains(QLatin1Char(' ')))
            viewer = QLatin1Char('"') + viewer + QLatin1Char('"');
        RunCommand(viewer + QStringLiteral(" \"") + page + QLatin1Char('"'));
        return;
    }
    // The placeholder goes into the folder of the path checked above, so the next request for the
    // same window finds and opens it.
    WriteHelpPlaceholder(window, QFileInfo(page).absolutePath());
}

QString GetFieldHelp(const QWidget* window, const QWidget* control, QLabel* label)
{
    if (!window || !control)
        return {};
    // The section is the window's objectName and the key the control's objectName; an empty text
    // means no hint.
    const IniFile helper(FieldHelpFile());
    const QString text = helper.readString(window->objectName(), control->objectName());
    if (!text.isEmpty() && label) {
        QPalette palette = label->palette();
        // Only a found hint changes the label, shown in blue; otherwise the label is left as it
        // was.
        palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
        label->setPalette(palette);
        label->setText(text);
    }
    return text;
}

namespace {

// One application-wide filter: a key release reaches the focused control first and then its
// parents, so watching the application is the one place that sees F1 wherever the focus is.
class HelpKeyFilter : public QObject {
public:
    static HelpKeyFilter& instance()
    {
        // QPointer turns null if the filter is destroyed, so a later call makes and installs a new
        // one.
        static QPointer<HelpKeyFilter> filter;
        if (!filter) {
            filter = new HelpKeyFilter(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(filter);
        }
        return *filter;
    }

    void add(const QString& windowName) { m_names.insert(windowName); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyRelease || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Held keys and combinations such as Shift+F1 are ignored; only a plain F1 release opens
        // help.
        if (key->key() != Qt::Key_F1 || key->isAutoRepeat() || key->modifiers() != Qt::NoModifier)
            return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        // Only windows registered by name respond; others let the event pass on.
        if (!window || !m_names.contains(window->objectName()))
            return false;
        // ShowHelp runs through guarded so an error is shown rather than leaving the event filter;
        // the event is consumed either way.
        guarded([window] { ShowHelp(window); });
        return true;
    }

private:
    using QObject::QObject;
    QSet<QString> m_names;
};

}

void EnableHelpKey(QWidget* window)
{
    if (window)
        EnableHelpKey(window->objectName());
}

void EnableHelpKey(const QString& windowName)
{
    // Empty names and calls made before the application exists are ignored; the set makes repeated
    // registration harmless.
    if (!windowName.isEmpty() && QCoreApplication::instance())
        HelpKeyFilter::instance().add(windowName);
}

}
