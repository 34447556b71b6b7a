/*
 * Packs the report text, and the screenshot when asked, into the zip file Excp.exc in the given
 * folder. The archive is built under a .part name, closed, narrowed to owner-only mode and only
 * then renamed onto the target, so a failure never leaves a half-written Excp.exc. Every failure
 * throws std::runtime_error, naming the target and the reason given by libzip or the system.
 */
#include "diag/ReportArchive.h"

#include "base/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include <sys/stat.h>

namespace contivo {
namespace {

[[noreturn]] void fail(const QString& path, const std::string& reason)
{
    throw std::runtime_error(
        "Cannot create file \"" + QFile::encodeName(path).toStdString() + "\". " + reason);
}

std::string zipReason(zip_t* archive)
{
    return zip_error_strerror(zip_get_error(archive));
}

}

QString BuildReportArchive(const QString& folder, const QString& picturePath, bool attachPicture)
{
    QString base = folder;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString target = base + QStringLiteral("Excp.exc");

    QList<QString> members;
    // The picture is included only when asked for and when its file exists. The text file is
    // always tried, and with neither file the call throws.
    if (attachPicture && !picturePath.isEmpty() && QFileInfo(picturePath).isFile())
        members << picturePath;
    if (QFileInfo(base + QStringLiteral("ExcpText.txt")).isFile())
        members << base + QStringLiteral("ExcpText.txt");
    if (members.isEmpty())
        fail(target, "Nothing to archive");

    const QString temporary = target + QStringLiteral(".part");
    // A .part file left by an earlier failed run is removed; ZIP_TRUNCATE also starts the archive
    // empty.
    QFile::remove(temporary);
    const QByteArray temporaryName = QFile::encodeName(temporary);
    int code = 0;
    zip_t* archive = zip_open(temporaryName.constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) {
        // zip_open reports failure through a code, not an archive, so the code is turned into text
        // through a temporary zip_error_t.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const std::string reason = zip_error_strerror(&error);
        zip_error_fini(&error);
        fail(target, reason);
    }
    for (const QString& member : members) {
        const QByteArray path = QFile::encodeName(member);
        zip_source_t* source = zip_source_file(archive, path.constData(), 0, -1 /* to the end */);
        const QByteArray name = QFileInfo(member).fileName().toUtf8();
        const zip_int64_t index = source == nullptr
            ? -1
            : zip_file_add(archive, name.constData(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            const std::string reason = zipReason(archive);
            // A source not yet added to the archive still belongs to the caller and must be freed.
            // zip_discard then drops the unfinished archive.
            if (source != nullptr)
                zip_source_free(source);
            zip_discard(archive);
            fail(target, reason);
        }
        // Each member is compressed with deflate at level 9.
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
    }
    if (zip_close(archive) != 0) {
        // After a failed close the handle is still open, so it is discarded and the partial file
        // is removed.
        const std::string reason = zipReason(archive);
        zip_discard(archive);
        QFile::remove(temporary);
        fail(target, reason);
    }
    // libzip gives a new file the mode of the umask; the report holds private facts.
    if (::chmod(temporaryName.constData(), 0600) != 0
        || std::rename(temporaryName.constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        QFile::remove(temporary);
        fail(target, std::strerror(error));
    }
    return target;
}

}
