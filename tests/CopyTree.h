// Copies a folder tree, for tests and sample programs that lay out an application folder of their
// own from the build's.
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>

namespace contivo::tests {

/// Copies every file and folder below from into to (created when missing); files already there
/// are kept.
inline void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(source, target);
    }
}

}
