#pragma once

#include <QString>

namespace contivo {

/// The one lookup of a category's files in a year folder. A category is one name whatever the case
/// of its files: data folders copied from a case-insensitive system, files renamed by other tools
/// or written with lower-case extensions all belong to the category of the same name. Every
/// reader and writer of category files (the catalogue, the ledger, the watched-folder import, the
/// command line) goes through these functions.

/// The path of the entry of folder (ending with '/') named fileName, the name compared without
/// regard to case; an entry of exactly that name wins over differently cased ones, otherwise the
/// first in name order. Empty when there is none.
QString findFileIgnoringCase(const QString& folder, const QString& fileName);

/// The path of the category's file name + "." + extension in the year folder: the existing file
/// whatever the case of its name, else the path with the name and the extension as given (where
/// a new file is written).
QString categoryFilePath(const QString& yearFolder, const QString& name, const QString& extension);

}
