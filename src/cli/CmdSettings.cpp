/*
 * Implements the settings actions get, set, backup and restore over the user store of a data
 * folder. Exit 2 means a usage error; exit 1 means a missing folder or a thrown error.
 */
#include "cli/CliIo.h"
#include "cli/Commands.h"
#include "config/Cipher.h"
#include "config/SettingValues.h"
#include "config/TConfigurazione.h"

#include <QDir>
#include <QFileInfo>

namespace contivo::cli {

int cmdSettings(const QStringList& args)
{
    const Args parsed(args, { QStringLiteral("data-dir") });
    const std::optional<QString> dataDir = parsed.value(QStringLiteral("data-dir"));
    const QStringList& words = parsed.positional();
    if (!parsed.ok() || !dataDir || dataDir->isEmpty() || words.isEmpty())
        return 2;
    const QString action = words.front();
    // The expected counts include the action word: "get a b" is 3 words and "set a b c" is 4. Any
    // other action gives -1 and so exit 2.
    const qsizetype expected = action == QLatin1String("get")                     ? 3
        : action == QLatin1String("set")                                          ? 4
        : action == QLatin1String("backup") || action == QLatin1String("restore") ? 1
                                                                                  : -1;
    if (expected < 0 || words.size() != expected)
        return 2;
    // Unlike the backup command, every action here, including restore, requires the folder to
    // exist.
    if (!QFileInfo(*dataDir).isDir()) {
        printErr(QStringLiteral("La cartella dei dati \"%1\" non esiste.").arg(*dataDir));
        return 1;
    }

    // The user store of that data folder, with the program's template and key file.
    const QString root = QDir(*dataDir).absolutePath() + QLatin1Char('/');
    TConfigurazione settings(root + QStringLiteral("Config"), QStringLiteral("Stellaro/Contivo"),
        root + QStringLiteral("Support.dat"));
    try {
        if (action == QLatin1String("get")) {
            printOut(SettingText(settings, words[1], words[2]));
        } else if (action == QLatin1String("set")) {
            SetSettingText(settings, words[1], words[2], words[3]);
        } else if (action == QLatin1String("backup")) {
            settings.BackupSettings();
        } else {
            settings.RestoreSettings();
        }
    } catch (const ESecHashException& e) {
        printErr(QString::fromLatin1(e.what()) + QStringLiteral(" (") + settings.GetKeyFileName()
            + QLatin1Char(')'));
        return 1;
    } catch (const std::exception& e) {
        printErr(QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}

}
