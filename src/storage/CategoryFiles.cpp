/*
 * Finds a named file in a folder whatever its letter case, and builds category file paths that
 * reuse an existing differently cased file or otherwise use the name as given.
 */
#include "storage/CategoryFiles.h"

#include <QDir>
#include <QFileInfo>

namespace contivo {

QString findFileIgnoringCase(const QString& folder, const QString& fileName)
{
    // The folder is joined without a separator, so it must already end with one.
    const QString exact = folder + fileName;
    if (QFileInfo(exact).isFile())
        return exact;
    QDir dir(folder);
    if (!dir.exists())
        return {};
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    // Name order makes the choice among several differently cased entries the same every time.
    dir.setSorting(QDir::Name);
    const QStringList names = dir.entryList();
    for (const QString& entry : names) {
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return folder + entry;
    }
    return {};
}

QString categoryFilePath(const QString& yearFolder, const QString& name, const QString& extension)
{
    const QString fileName = name + QLatin1Char('.') + extension;
    const QString existing = findFileIgnoringCase(yearFolder, fileName);
    // For example, "Clienti" and "dat" give "Clienti.dat", but an existing "CLIENTI.DAT" is
    // returned instead.
    return existing.isEmpty() ? yearFolder + fileName : existing;
}

}
