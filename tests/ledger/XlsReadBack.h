#pragma once

// Reads a spreadsheet file back with Debian's xlrd (python3-xlrd under /usr/bin/python3): every
// row as a list of cell values (texts as strings, numbers as doubles).

#include "ToolCheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>

namespace contivo::ledger::testing {

inline const QString kPython = QStringLiteral("/usr/bin/python3");

inline bool xlrdAvailable()
{
    return contivo::tests::toolRuns(kPython, { QStringLiteral("-c"), QStringLiteral("import xlrd") });
}

/// The sheet's rows; an empty array (and a test failure) when xlrd cannot read the file.
inline QJsonArray readXls(const QString& path)
{
    const char* script = R"(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1], encoding_override='cp1252')
sheet = book.sheet_by_index(0)
print(json.dumps([[sheet.cell_value(r, c) for c in range(sheet.ncols)] for r in range(sheet.nrows)]))
)";
    QProcess py;
    py.start(kPython, { QStringLiteral("-c"), QString::fromLatin1(script), path });
    if (!py.waitForFinished(60000) || py.exitCode() != 0) {
        ADD_FAILURE() << "xlrd could not read " << path.toStdString() << ": "
                      << py.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(py.readAllStandardOutput()).array();
}

}
