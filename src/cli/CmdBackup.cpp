/*
 * Implements "backup --data-dir DIR create|verify|restore FILE". Exit 2 means bad usage, 1 means
 * failure (with the library's last error), 0 means success. It binds the user folder to the data
 * folder, builds the archive library from its default arguments and runs one operation on the
 * archive path.
 */
#include "backup/TArkivo.h"
#include "cli/CliIo.h"
#include "cli/Commands.h"
#include "config/TConfigurazione.h"
#include "platform/Folders.h"

#include <QFileInfo>

namespace contivo::cli {

int cmdBackup(const QStringList& args)
{
    const Args parsed(args, { QStringLiteral("data-dir") });
    const std::optional<QString> dataDir = parsed.value(QStringLiteral("data-dir"));
    if (!parsed.ok() || !dataDir || dataDir->isEmpty() || parsed.positional().size() != 2)
        return 2;
    const QString action = parsed.positional().at(0);
    // The archive path is resolved against the current directory while the arguments are parsed.
    const QString file = QFileInfo(parsed.positional().at(1)).absoluteFilePath();
    if (action != QLatin1String("create") && action != QLatin1String("verify")
        && action != QLatin1String("restore"))
        return 2;
    // Only restore may target a folder that does not exist yet.
    if (action != QLatin1String("restore") && !QFileInfo(*dataDir).isDir()) {
        printErr(QStringLiteral("La cartella dei dati \"%1\" non esiste.").arg(*dataDir));
        return 1;
    }

    // The same binding and library functions as the program's menu, over the given data folder.
    setUserFolder(QFileInfo(*dataDir).absoluteFilePath());
    ArkivoArguments arguments = DefaultArkivoArguments();
    TArkivo library(arguments);
    if (!library.Caricata()) {
        printErr(library.UltimoErrore());
        return 1;
    }
    bool ok = false;
    if (action == QLatin1String("create")) {
        // A scheduled backup is a backup made by the program: the reminder counts from it.
        TConfigurazione settings(
            SottocartellaUtente(QStringLiteral("Config")), QStringLiteral("Stellaro/Contivo"), {});
        // If adding "./" fails, Comprimi is not called, and the error printed is the one from
        // AggiungiPercorso.
        ok = library.AggiungiPercorso(QStringLiteral("./")) && library.Comprimi(&settings, file, true);
    } else if (action == QLatin1String("verify")) {
        ok = library.Verifica(file);
    } else {
        ok = library.Estrai(file, true);
    }
    if (!ok) {
        printErr(library.UltimoErrore());
        return 1;
    }
    return 0;
}

}
