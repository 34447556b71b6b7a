/*
 * Turns the JSON form of a table, read whole from standard input, into table file bytes and writes
 * them to the single positional target: atomically to a file, or straight to standard output when
 * isStdStream accepts the target.
 */
#include "cli/CliIo.h"
#include "cli/Commands.h"

#include "base/AtomicFile.h"
#include "storage/TableJson.h"

#include <QFile>

#include <cstdio>

namespace contivo::cli {

// Reads the JSON document of "dump" from standard input and writes it as a table file ("-":
// standard output).
int cmdWrite(const QStringList& args)
{
    // No options are accepted and there must be exactly one positional target; anything else
    // returns 2, so main prints this command's usage.
    const Args parsed(args, {});
    if (!parsed.ok() || parsed.positional().size() != 1)
        return 2;
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly)) {
        printErr(QStringLiteral("write: cannot read standard input"));
        return 1;
    }
    // The file is written only after parsing and Serialize have succeeded, so when they throw, the
    // target is left untouched and the message goes to stderr with exit code 1.
    try {
        const TableFileContent content = tableContentFromJson(in.readAll());
        const QByteArray bytes = TableFileFormat::Serialize(content);
        const QString target = parsed.positional().front();
        if (!isStdStream(target)) {
            writeFileAtomically(target, bytes);
        } else if (std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout)
                != static_cast<size_t>(bytes.size())
            || std::fflush(stdout) != 0) {
            printErr(QStringLiteral("write: cannot write standard output"));
            return 1;
        }
    } catch (const std::exception& e) {
        printErr(QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}

}
