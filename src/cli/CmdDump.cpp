/*
 * Implements dump: parses one table file, or standard input for "-", and writes its JSON to
 * stdout.
 */
#include "cli/CliIo.h"
#include "cli/Commands.h"

#include "storage/TableJson.h"

#include <cstdio>

namespace contivo::cli {

// Prints a table file ("-": standard input) as one JSON document (see tableContentToJson).
int cmdDump(const QStringList& args)
{
    // No options are accepted, so any "--" word makes ok() false and gives exit 2.
    const Args parsed(args, {});
    if (!parsed.ok() || parsed.positional().size() != 1)
        return 2;
    try {
        const QByteArray json
            = tableContentToJson(TableFileFormat::Parse(readInput(parsed.positional().front())));
        std::fwrite(json.constData(), 1, static_cast<size_t>(json.size()), stdout);
        std::fflush(stdout);
    } catch (const std::exception& e) {
        printErr(QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}

}
