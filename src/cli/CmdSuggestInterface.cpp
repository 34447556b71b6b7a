#include "cli/CliIo.h"
#include "cli/Commands.h"
#include "import/CsvInterfaceSuggester.h"

namespace contivo::cli {

// suggest-interface CSV [--side entrate|uscite]
// Prints the movement interface file worked out from a bank export, with comment lines saying
// what was found and what importing the file with it gives. Redirect it into Interfacce/ to use
// it. Fails when the file cannot be read or holds no dates and amounts.
int cmdSuggestInterface(const QStringList& raw)
{
    const Args args(raw, { QStringLiteral("side") });
    if (!args.ok() || args.positional().size() != 1)
        return 2;
    MovementSide side = MovementSide::Unspecified;
    if (const auto text = args.value(QStringLiteral("side"))) {
        if (text->compare(QLatin1String("entrate"), Qt::CaseInsensitive) == 0)
            side = MovementSide::Income;
        else if (text->compare(QLatin1String("uscite"), Qt::CaseInsensitive) == 0)
            side = MovementSide::Expenses;
        else
            return 2;
    }
    try {
        const CsvSuggestion s = CsvInterfaceSuggester(side).suggest(args.positional().first());
        QString text = s.fileText();
        text.chop(2); // printOut ends the last line
        printOut(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        return 0;
    } catch (const std::exception& e) {
        printErr(QString::fromUtf8(e.what()));
        return 1;
    }
}

}
