/*
 * Entry point of the command-line tool. It picks the Qt application type, answers help and version
 * requests, then looks up the command by name in a fixed table and runs it. It turns the command's
 * exit code 2 into that command's usage line, and any std::exception that escapes into exit code
 * 1. The same table produces the general usage text, so a command added to it is listed there too.
 */
#include "base/AppInfo.h"
#include "cli/CliIo.h"
#include "cli/Commands.h"

#include "report/ReportRoutes.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace contivo::cli;

namespace {
// The order of entries is the order of the help listing; names must match exactly and the first
// match wins.
const Command kCommands[] = {
    { "encipher", "encipher --key-file FILE TEXT", cmdEncipher },
    { "decipher", "decipher --key-file FILE CIPHER", cmdDecipher },
    { "dump", "dump FILE", cmdDump },
    { "write", "write FILE  (table JSON on standard input)", cmdWrite },
    { "import", "import --interface HDR --csv FILE [--append] [--year YEAR] [--dry-run] TABLEFILE",
        cmdImport },
    { "export", "export --format csv|html|xls [--interface HDR] TABLEFILE OUT", cmdExport },
    { "month", "month --data-dir DIR --year Y --category NAME --month M", cmdMonth },
    { "situation", "situation --data-dir DIR --year Y --category NAME --date YYYY-MM-DD", cmdSituation },
    { "backup", "backup --data-dir DIR create|verify|restore FILE", cmdBackup },
    { "report",
        "report --data-dir DIR --year Y --category NAME --summary mese|situazione|tipologie|riepilogo "
        "[--month M] [--date YYYY-MM-DD] --format "
        "pdf|txt|csv|xls|rtf|html|rtf-layout|html-layout|pdf-image|bmp|jpg|emf|wmf|summary-xls OUT",
        cmdReport },
    { "settings", "settings --data-dir DIR get SECTION KEY | set SECTION KEY VALUE | backup | restore",
        cmdSettings },
    { "suggest-interface", "suggest-interface CSV [--side entrate|uscite]", cmdSuggestInterface },
};

void printUsage(std::FILE* to)
{
    std::fputs("usage: contivo-cli COMMAND [ARGS]\n"
               "       contivo-cli --help | --version\n"
               "commands:\n",
        to);
    for (const Command& c : kCommands)
        std::fprintf(to, "  %s\n", c.usage);
    std::fputs("A file name \"-\" stands for standard input (a table or CSV file read) or standard\n"
               "output (a table or export written). Exit status: 0 done, 1 failed (reason on\n"
               "standard error, no file half written), 2 wrong arguments.\n",
        to);
}

int usageAll()
{
    printUsage(stderr);
    return 2;
}
}

namespace contivo::cli {
int usageError(const char* usage)
{
    std::fprintf(stderr, "usage: contivo-cli %s\n", usage);
    return 2;
}
}

int main(int argc, char** argv)
{
    // Reports measure and draw text, which needs the graphical side of Qt; without a display it
    // runs on the offscreen platform.
    const bool drawsReports = argc > 1 && std::strcmp(argv[1], "report") == 0;
    // The variable is set only when the user has not chosen a platform, and it must be set before
    // the QGuiApplication is built, because the platform is picked then.
    if (drawsReports && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app;
    // Other commands get a plain QCoreApplication and need no display; WaitCursor in Cipher.cpp
    // tells the two apart by casting the instance.
    if (drawsReports)
        app = std::make_unique<QGuiApplication>(argc, argv);
    else
        app = std::make_unique<QCoreApplication>(argc, argv);
    contivo::RegisterReportRoutes();
    // The program name is dropped, so the list starts with the command name.
    QStringList args = app->arguments().mid(1);
    if (args.isEmpty())
        return usageAll();
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        printUsage(stdout);
        return 0;
    }
    if (name == QLatin1String("--version")) {
        std::printf("contivo-cli %s\n", contivo::kAppVersion);
        return 0;
    }
    for (const Command& c : kCommands) {
        if (name == QLatin1String(c.name)) {
            // --help anywhere among a command's arguments prints its usage on stdout and exits 0
            // without running the command; an option value spelled --help is caught here too.
            if (args.contains(QLatin1String("--help"))) {
                std::printf("usage: contivo-cli %s\n", c.usage);
                return 0;
            }
            try {
                const int rc = c.run(args);
                // A command returns 2 for bad arguments; usageError prints its usage line and
                // keeps the code 2.
                return rc == 2 ? usageError(c.usage) : rc;
            } catch (const std::exception& e) {
                printErr(QString::fromLocal8Bit(e.what()));
                return 1;
            }
        }
    }
    // An unknown name prints the error plus the full usage on stderr, with exit code 2.
    printErr(QStringLiteral("contivo-cli: unknown command \"%1\"").arg(name));
    return usageAll();
}
