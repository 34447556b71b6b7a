/*
 * Writes, checks, restores and lists zip backups of a data folder, each carrying a JSON manifest
 * of every file's relative path, size and CRC-32. createBackup collects the files, computes their
 * sums, writes a hidden partial archive beside the target, verifies it with verifyBackup, syncs it
 * and renames it into place. verifyBackup reads the manifest, refuses unsafe or unlisted entries,
 * and reads every entry through to compare sums. restoreBackup first verifies, then checks that
 * targets are free, writes every file into a staging folder inside the data folder, and only then
 * renames each into place. listBackups uses readManifest to date and count the archives it finds.
 */
#include "arkivos/BackupArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <zip.h>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

namespace arkivos {
namespace {

// Read buffer for CRC and entry reads, 1 MiB per pass, so large files are handled in pieces rather
// than loaded whole.
constexpr qint64 kChunk = 1 << 20;
// The manifest of the largest data folder stays far below this; a bigger one is not ours.
constexpr zip_uint64_t kMaxManifest = 64u << 20;
// Written into the version field of each manifest by createBackup.
constexpr const char* kArchiveVersion = "1.0";
// Unix file types in the high half of a zip entry's external attributes.
constexpr zip_uint32_t kTypeMask = 0170000;
constexpr zip_uint32_t kRegular = 0100000;
constexpr zip_uint32_t kDirectory = 0040000;
constexpr zip_uint32_t kSymlink = 0120000;

// Normalises separators and appends a single '/', so a relative path can be concatenated directly:
// "/home/u/data" becomes "/home/u/data/", while "/home/u/data/" is left as it is.
QString withSlash(const QString& folder)
{
    QString f = QDir::fromNativeSeparators(folder);
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

// Converts a path to the file system's 8-bit encoding for libzip and the POSIX calls.
QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// zip_discard drops the archive without writing pending changes, so any return before a successful
// zip_close leaves nothing written by libzip; after a failed zip_close the handle still owns the
// archive and is discarded here.
struct ZipCloser {
    void operator()(zip_t* z) const
    {
        if (z)
            zip_discard(z);
    }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

// Where the close result matters (readManifestFrom, readEntry), the handle is released and
// zip_fclose is called directly, so its status is checked instead of being lost here.
struct ZipFileCloser {
    void operator()(zip_file_t* f) const
    {
        if (f)
            zip_fclose(f);
    }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileCloser>;

// Text of the last error recorded on the open archive z.
QString zipError(zip_t* z)
{
    return QString::fromLocal8Bit(zip_error_strerror(zip_get_error(z)));
}

// A failed zip_open yields only an integer code and no archive, so a temporary zip_error_t is
// built from that code to obtain its text, then freed.
QString openErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// ZIP_CHECKCONS asks libzip to check the archive's consistency while opening; on failure the
// handle is empty and error tells a missing file apart from an unreadable one, so callers must
// test the handle.
ZipHandle openForReading(const QString& archivePath, QString& error)
{
    int code = 0;
    zip_t* z = zip_open(encoded(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!z) {
        if (!QFileInfo::exists(archivePath))
            error = QStringLiteral("Il file di backup \"%1\" non esiste.").arg(archivePath);
        else
            error = QStringLiteral(
                "Il file \"%1\" non è un backup leggibile (archivio danneggiato o incompleto): %2.")
                        .arg(archivePath, openErrorText(code));
    }
    return ZipHandle(z);
}

// The reason an entry name may not be written into the data folder, or empty when it may.
QString entryNameRefusal(const QString& name)
{
    // The checks run in order, and the first that matches gives the reason returned.
    if (name.isEmpty())
        return QStringLiteral("nome vuoto");
    // A leading '/', any backslash or a drive letter such as "C:x" counts as absolute, so "a\\b"
    // is refused even though it would be relative on Windows.
    if (name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || (name.size() >= 2 && name.at(1) == QLatin1Char(':')))
        return QStringLiteral("percorso assoluto");
    QStringList parts = name.split(QLatin1Char('/'));
    // A trailing '/' marks a folder entry: its empty last part is dropped, so "docs/" passes while
    // "docs//x" fails below on its empty middle part.
    if (name.endsWith(QLatin1Char('/')))
        parts.removeLast();
    for (const QString& part : parts) {
        if (part == QLatin1String(".."))
            return QStringLiteral("uscirebbe dalla cartella dei dati");
        if (part.isEmpty() || part == QLatin1String("."))
            return QStringLiteral("nome non valido");
        // Control characters (code below 32) are refused in every part of the name.
        for (const QChar c : part)
            if (c.unicode() < 32)
                return QStringLiteral("nome non valido");
    }
    // Temp, Exchange and Debug are refused only as a folder with something below them: "Temp/x" is
    // refused, but a top-level file "Temp" and the folder entry "Temp/" both pass.
    if (parts.size() > 1 && isLeftOutTopFolder(parts.first()))
        return QStringLiteral("cartella esclusa dai backup");
    // Both the manifest and the restore staging folder use this prefix, so no archive entry can
    // land on either; callers skip the manifest name before asking.
    if (parts.first().startsWith(QLatin1String(".arkivos-")))
        return QStringLiteral("nome riservato");
    return {};
}

QString refusedEntry(const QString& name, const QString& reason)
{
    return QStringLiteral(
        "Il backup contiene una voce rifiutata: \"%1\" (%2). Nessun file è stato modificato.")
        .arg(name, reason);
}

// The CRC goes through qint64 so JSON stores it as a non-negative number in the range 0 to
// 4294967295, which parseManifest accepts back.
QByteArray manifestBytes(const Manifest& m)
{
    QJsonArray files;
    for (const ManifestEntry& e : m.files)
        files.append(QJsonObject { { QStringLiteral("path"), e.path }, { QStringLiteral("size"), e.size },
            { QStringLiteral("crc32"), static_cast<qint64>(e.crc) } });
    const QJsonObject root { { QStringLiteral("program"), m.program },
        { QStringLiteral("version"), m.version },
        { QStringLiteral("created"), m.created.toString(Qt::ISODate) }, { QStringLiteral("files"), files } };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// Fails on a JSON error, a non-object root, a missing files array, or any entry without a string
// path and numeric crc32 and size. program, version and created are taken as they stand, and an
// unparsable date leaves created invalid. On failure m may be partly filled.
bool parseManifest(const QByteArray& bytes, Manifest& m)
{
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    m.program = root.value(QStringLiteral("program")).toString();
    m.version = root.value(QStringLiteral("version")).toString();
    m.created = QDateTime::fromString(root.value(QStringLiteral("created")).toString(), Qt::ISODate);
    // Cleared first so a Manifest that is reused does not merge old entries with new ones.
    m.files.clear();
    const QJsonValue files = root.value(QStringLiteral("files"));
    if (!files.isArray())
        return false;
    for (const QJsonValue& v : files.toArray()) {
        const QJsonObject o = v.toObject();
        const QJsonValue crc = o.value(QStringLiteral("crc32"));
        const QJsonValue size = o.value(QStringLiteral("size"));
        if (!o.value(QStringLiteral("path")).isString() || !crc.isDouble() || !size.isDouble())
            return false;
        const double crcValue = crc.toDouble();
        // The CRC must fit an unsigned 32-bit value and the size must not be negative.
        if (crcValue < 0 || crcValue > 4294967295.0 || size.toDouble() < 0)
            return false;
        m.files.push_back({ o.value(QStringLiteral("path")).toString(), size.toInteger(),
            static_cast<quint32>(crc.toInteger()) });
    }
    return true;
}

bool readManifestFrom(zip_t* z, Manifest& m, QString& error)
{
    // The manifest is located by its exact name; it is refused when absent, when its size is
    // unknown, or when it exceeds kMaxManifest (64 MiB), all before a buffer of that size is
    // allocated.
    const zip_int64_t index = zip_name_locate(z, manifestEntryName().toUtf8().constData(), 0);
    zip_stat_t st;
    zip_stat_init(&st);
    if (index < 0 || zip_stat_index(z, static_cast<zip_uint64_t>(index), 0, &st) != 0
        || !(st.valid & ZIP_STAT_SIZE) || st.size > kMaxManifest) {
        error = QStringLiteral("Il file non è un backup di questo programma: manca l'elenco dei file.");
        return false;
    }
    ZipFileHandle f(zip_fopen_index(z, static_cast<zip_uint64_t>(index), 0));
    QByteArray bytes(static_cast<qsizetype>(st.size), Qt::Uninitialized);
    // The whole manifest is read in a single zip_fread, so a short read counts as damage, and the
    // result of closing the entry is checked as well.
    if (!f || zip_fread(f.get(), bytes.data(), st.size) != static_cast<zip_int64_t>(st.size)
        || zip_fclose(f.release()) != 0) {
        error = QStringLiteral("L'elenco dei file del backup è danneggiato: %1.").arg(zipError(z));
        return false;
    }
    if (!parseManifest(bytes, m)) {
        error = QStringLiteral("L'elenco dei file del backup non è leggibile.");
        return false;
    }
    return true;
}

// Reads an entry to its end, handing each piece to the sink; the CRC-32 and size read are
// returned through the arguments. False on a read error (libzip also checks its own CRC).
template <typename Sink> bool readEntry(zip_t* z, zip_uint64_t index, quint32& crc, qint64& size, Sink&& sink)
{
    ZipFileHandle f(zip_fopen_index(z, index, 0));
    if (!f)
        return false;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    // crc32 with a null buffer returns zlib's starting value; extending it chunk by chunk gives
    // the CRC of the whole entry, the same value fileCrc computes for a file on disk.
    uLong c = crc32(0L, Z_NULL, 0);
    size = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(f.get(), buffer.data(), static_cast<zip_uint64_t>(buffer.size()));
        if (n < 0)
            return false;
        if (n == 0)
            break;
        c = crc32(c, reinterpret_cast<const Bytef*>(buffer.constData()), static_cast<uInt>(n));
        size += n;
        // A sink returning false stops the read: during restore this happens when writing the
        // staged file fails.
        if (!sink(buffer.constData(), n))
            return false;
    }
    crc = static_cast<quint32>(c);
    return zip_fclose(f.release()) == 0;
}

// Computes the same chunked CRC-32 and byte count for a file on disk, filling a manifest entry
// before the archive is written; the size is the count actually read.
bool fileCrc(const QString& path, quint32& crc, qint64& size)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    uLong c = crc32(0L, Z_NULL, 0);
    size = 0;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        c = crc32(c, reinterpret_cast<const Bytef*>(buffer.constData()), static_cast<uInt>(n));
        size += n;
    }
    crc = static_cast<quint32>(c);
    return true;
}

// Matches the excluded path itself or anything below it; appending '/' keeps "/d/Out" from
// excluding "/d/Output". The comparison is case-sensitive on cleaned paths.
bool isExcluded(const QString& absolutePath, const QStringList& excluded)
{
    for (const QString& e : excluded) {
        const QString clean = QDir::cleanPath(e);
        if (absolutePath == clean || absolutePath.startsWith(clean + QLatin1Char('/')))
            return true;
    }
    return false;
}

// The data files a backup takes, relative to the data folder, sorted.
bool collectFiles(const BackupSource& source, QStringList& files, QString& error)
{
    const QString root = QDir::cleanPath(source.dataFolder);
    const QDir rootDir(root);
    QSet<QString> seen;
    for (QString path : source.paths) {
        // The program may name the folder the Windows way (".\\").
        path = path.trimmed().replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Leading "./" is stripped repeatedly: ".\\" becomes "./", then empty, which means the
        // whole data folder, and "././a" becomes "a".
        while (path.startsWith(QLatin1String("./")))
            path.remove(0, 2);
        if (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        if (path == QLatin1String("."))
            path.clear();
        // A named path that escapes the folder or hits a reserved or left-out name (for example
        // "../x" or "Temp/a") fails the whole backup, whereas files found by the walk are merely
        // skipped at the check further down.
        if (!path.isEmpty() && !entryNameRefusal(path).isEmpty()) {
            error = QStringLiteral("Il percorso \"%1\" non è dentro la cartella dei dati.").arg(path);
            return false;
        }
        const QString start = path.isEmpty() ? root : root + QLatin1Char('/') + path;
        QStringList candidates;
        const QFileInfo startInfo(start);
        // A symbolic link named directly is skipped without error, and a path that is neither file
        // nor folder contributes nothing.
        if (startInfo.isSymLink())
            continue;
        if (startInfo.isFile()) {
            candidates.append(start);
        } else if (startInfo.isDir()) {
            // Hidden and system files are included; NoSymLinks keeps links out of the walk.
            QDirIterator it(start, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                QDirIterator::Subdirectories);
            while (it.hasNext())
                candidates.append(it.next());
        }
        for (const QString& file : candidates) {
            const QFileInfo info(file);
            if (info.isSymLink() || !info.isFile() || isExcluded(QDir::cleanPath(file), source.excluded))
                continue;
            const QString rel = rootDir.relativeFilePath(file);
            // The manifest name and files whose names would be refused on restore are left out
            // silently, so every collected path passes verifyBackup.
            if (rel == manifestEntryName() || !entryNameRefusal(rel).isEmpty())
                continue;
            // The set removes overlaps, for example when both "." and "docs" are named.
            seen.insert(rel);
        }
    }
    // Sorting fixes the order of the manifest and of the archive entries.
    files = QStringList(seen.begin(), seen.end());
    files.sort();
    return true;
}

// A hidden name beside the target that no listing of backups takes for a finished backup.
QString temporaryNameBeside(const QString& target)
{
    // For the target "/b/copia.zip" this gives "/b/.copia.zip.<hex>.parziale": hidden, and no
    // longer ending in the target's extension, so a mask such as "*.zip" does not match it.
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".")
        + QString::number(QRandomGenerator::system()->generate(), 16) + QStringLiteral(".parziale");
}

// Opens read-only and fsyncs so the archive's contents reach the disk before the rename publishes
// it; false when open or fsync fails.
bool syncFile(const QString& path)
{
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Creates the missing folders of a path, each new level owner-only.
bool makeFolders(const QString& folder)
{
    // Recurses to the first existing ancestor: with only "/d" present, "/d/a/b" creates "/d/a" and
    // then "/d/a/b" with mode 0700 as filtered by the umask. A failed mkdir still succeeds when
    // the folder exists by then, and existing folders keep their modes.
    const QString clean = QDir::cleanPath(folder);
    if (QFileInfo(clean).isDir())
        return true;
    const int cut = clean.lastIndexOf(QLatin1Char('/'));
    if (cut > 0 && !makeFolders(clean.left(cut)))
        return false;
    return ::mkdir(encoded(clean).constData(), 0700) == 0 || QFileInfo(clean).isDir();
}

}

QString manifestEntryName()
{
    return QStringLiteral(".arkivos-manifest.json");
}

bool isLeftOutTopFolder(const QString& name)
{
    return name.compare(QLatin1String("Temp"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("Exchange"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("Debug"), Qt::CaseInsensitive) == 0;
}

Outcome createBackup(const BackupSource& source, const QString& archivePath)
{
    if (source.dataFolder.isEmpty() || !QFileInfo(source.dataFolder).isDir())
        return Outcome::failure(
            QStringLiteral("La cartella dei dati \"%1\" non esiste.").arg(source.dataFolder));
    const QString target = QFileInfo(archivePath).absoluteFilePath();
    if (!QFileInfo(QFileInfo(target).absolutePath()).isDir())
        return Outcome::failure(QStringLiteral("La cartella \"%1\" del backup non esiste.")
                                    .arg(QFileInfo(target).absolutePath()));
    // A target that is an existing folder could not be replaced by the final rename.
    if (QFileInfo(target).isDir())
        return Outcome::failure(QStringLiteral("\"%1\" è una cartella, non un file.").arg(target));

    BackupSource what = source;
    // Excluding the target keeps a backup written inside the data folder from taking an earlier
    // backup of the same name.
    what.excluded.append(target);
    QStringList files;
    QString error;
    if (!collectFiles(what, files, error))
        return Outcome::failure(error);

    Manifest manifest;
    manifest.program = source.program;
    manifest.version = QString::fromLatin1(kArchiveVersion);
    manifest.created = QDateTime::currentDateTime();
    const QString root = withSlash(source.dataFolder);
    // The sums are computed before the archive is written; a file that changes afterwards shows up
    // as a mismatch when the archive is verified.
    for (const QString& rel : files) {
        ManifestEntry e;
        e.path = rel;
        if (!fileCrc(root + rel, e.crc, e.size))
            return Outcome::failure(QStringLiteral("Impossibile leggere il file \"%1\".").arg(root + rel));
        manifest.files.push_back(e);
    }
    const QByteArray manifestData = manifestBytes(manifest);

    const QString partial = temporaryNameBeside(target);
    int code = 0;
    // ZIP_EXCL makes creation fail if the random partial name already exists, rather than
    // overwrite it.
    ZipHandle z(zip_open(encoded(partial).constData(), ZIP_CREATE | ZIP_EXCL, &code));
    if (!z)
        return Outcome::failure(QStringLiteral("Impossibile creare il file di backup \"%1\": %2.")
                                    .arg(target, openErrorText(code)));
    // Used for every failure after the partial archive exists: discarding the handle first stops
    // libzip from writing, then the partial file is deleted.
    const auto fail = [&](const QString& reason) {
        z.reset();
        QFile::remove(partial);
        return Outcome::failure(reason);
    };
    // libzip owns a source only after a successful zip_file_add, so a failed add frees it here.
    // Each entry is deflated or stored according to compress and marked as a Unix regular file
    // with mode 0600 in the upper 16 bits, the type verifyBackup accepts.
    const auto addEntry = [&](const QString& name, zip_source_t* src) {
        if (!src)
            return false;
        const zip_int64_t index = zip_file_add(z.get(), name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(src);
            return false;
        }
        const auto i = static_cast<zip_uint64_t>(index);
        return zip_set_file_compression(z.get(), i, source.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0) == 0
            && zip_file_set_external_attributes(z.get(), i, 0, ZIP_OPSYS_UNIX, (kRegular | 0600u) << 16) == 0;
    };
    // The manifest is added first, from a buffer that libzip does not free; manifestData stays
    // alive until after zip_close, which is when the buffer is read.
    if (!addEntry(manifestEntryName(),
            zip_source_buffer(
                z.get(), manifestData.constData(), static_cast<zip_uint64_t>(manifestData.size()), 0)))
        return fail(QStringLiteral("Impossibile scrivere il backup: %1.").arg(zipError(z.get())));
    for (const QString& rel : files) {
        // zip_source_file reads the file when zip_close runs, not at this call; a length of -1
        // means up to the end of the file.
        if (!addEntry(rel, zip_source_file(z.get(), encoded(root + rel).constData(), 0, -1)))
            return fail(
                QStringLiteral("Impossibile aggiungere \"%1\" al backup: %2.").arg(rel, zipError(z.get())));
    }
    // zip_close writes the archive and frees it on success, so the handle is then released to
    // avoid freeing it twice; on failure the handle is still valid and fail() discards it.
    if (zip_close(z.get()) != 0)
        return fail(QStringLiteral("Impossibile scrivere il file di backup \"%1\": %2.")
                        .arg(target, zipError(z.get())));
    (void)z.release();

    // Read back what was written before calling it a backup: a file changed while it was being
    // read, or a disk that lost bytes, shows here and not on the day of the restore.
    const Outcome check = verifyBackup(partial);
    if (!check.ok) {
        QFile::remove(partial);
        return Outcome::failure(
            QStringLiteral("Il backup scritto non è risultato integro e non è stato tenuto: %1")
                .arg(check.error));
    }
    ::chmod(encoded(partial).constData(), 0600);
    // The partial file sits in the target's folder, so the rename stays on one file system and
    // replaces any existing backup of that name in a single step, only after the new one has been
    // verified and synced.
    if (!syncFile(partial) || std::rename(encoded(partial).constData(), encoded(target).constData()) != 0) {
        QFile::remove(partial);
        return Outcome::failure(
            QStringLiteral("Impossibile completare il file di backup \"%1\".").arg(target));
    }
    return Outcome::success();
}

// Reads only the manifest, checking no entries; listBackups relies on this to stay cheap.
Outcome readManifest(const QString& archivePath, Manifest& manifest)
{
    QString error;
    ZipHandle z = openForReading(archivePath, error);
    if (!z || !readManifestFrom(z.get(), manifest, error))
        return Outcome::failure(error);
    return Outcome::success();
}

Outcome verifyBackup(const QString& archivePath, Manifest* manifestOut)
{
    QString error;
    ZipHandle z = openForReading(archivePath, error);
    Manifest manifest;
    if (!z || !readManifestFrom(z.get(), manifest, error))
        return Outcome::failure(error);

    // Maps each path to its manifest entry; the pointers remain valid because manifest.files is
    // not modified until the move at the end, after the last lookup.
    std::map<QString, const ManifestEntry*> listed;
    for (const ManifestEntry& e : manifest.files) {
        const QString refusal = entryNameRefusal(e.path);
        // Listed paths must be names that restore can accept, and must be files rather than folder
        // entries.
        if (!refusal.isEmpty() || e.path.endsWith(QLatin1Char('/')))
            return Outcome::failure(
                refusedEntry(e.path, refusal.isEmpty() ? QStringLiteral("nome non valido") : refusal));
        if (!listed.emplace(e.path, &e).second)
            return Outcome::failure(refusedEntry(e.path, QStringLiteral("elencato due volte")));
    }

    QSet<QString> found;
    const zip_int64_t count = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* raw = zip_get_name(z.get(), index, 0);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        // The manifest is skipped here because its own reserved name would otherwise be refused.
        if (name == manifestEntryName())
            continue;
        const QString refusal = entryNameRefusal(name);
        if (!refusal.isEmpty())
            return Outcome::failure(refusedEntry(name, refusal));
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // Only entries with Unix attributes have their type checked; type 0 means no type was
        // recorded and is accepted, and entries made on other systems skip this check.
        if (zip_file_get_external_attributes(z.get(), index, 0, &opsys, &attributes) == 0
            && opsys == ZIP_OPSYS_UNIX) {
            const zip_uint32_t type = (attributes >> 16) & kTypeMask;
            if (type == kSymlink)
                return Outcome::failure(refusedEntry(name, QStringLiteral("collegamento simbolico")));
            if (type != 0 && type != kRegular && type != kDirectory)
                return Outcome::failure(refusedEntry(name, QStringLiteral("non è un file")));
        }
        // Folder entries are allowed without being listed and have no contents to check.
        if (name.endsWith(QLatin1Char('/')))
            continue;
        const auto entry = listed.find(name);
        if (entry == listed.end())
            return Outcome::failure(refusedEntry(name, QStringLiteral("non elencato nel backup")));
        if (found.contains(name))
            return Outcome::failure(refusedEntry(name, QStringLiteral("presente due volte")));
        found.insert(name);
        quint32 crc = 0;
        qint64 size = 0;
        // Every file entry is read through to its end, so a corrupted or truncated entry shows up
        // here rather than during a restore.
        if (!readEntry(z.get(), index, crc, size, [](const char*, zip_int64_t) { return true; }))
            return Outcome::failure(
                QStringLiteral("Il backup è danneggiato: il file \"%1\" non si legge (%2).")
                    .arg(name, zipError(z.get())));
        if (crc != entry->second->crc || size != entry->second->size)
            return Outcome::failure(
                QStringLiteral("Il backup è danneggiato: il file \"%1\" non corrisponde al suo controllo.")
                    .arg(name));
    }
    // The reverse check: a listed file with no entry in the archive makes the backup incomplete.
    for (const ManifestEntry& e : manifest.files)
        if (!found.contains(e.path))
            return Outcome::failure(
                QStringLiteral("Il backup è incompleto: manca il file \"%1\".").arg(e.path));
    // manifestOut is filled only on success.
    if (manifestOut)
        *manifestOut = std::move(manifest);
    return Outcome::success();
}

Outcome restoreBackup(const QString& archivePath, const QString& dataFolder)
{
    Manifest manifest;
    // The whole archive is verified before anything in the data folder is touched.
    const Outcome verified = verifyBackup(archivePath, &manifest);
    if (!verified.ok)
        return verified;
    const QString root = withSlash(dataFolder);
    if (!makeFolders(root))
        return Outcome::failure(QStringLiteral("Impossibile creare la cartella dei dati \"%1\".").arg(root));

    // Every target must be a file or nothing, and every folder on its way a folder.
    for (const ManifestEntry& e : manifest.files) {
        const QFileInfo target(root + e.path);
        if (target.exists() && !target.isFile())
            return Outcome::failure(QStringLiteral("Impossibile ripristinare \"%1\": al suo posto c'è una "
                                                   "cartella. Nessun file è stato modificato.")
                                        .arg(e.path));
        // Walks the parent folders: "a/b/c.txt" checks "a/b" and then "a", stopping at "."; a file
        // standing where a folder is needed fails before anything is written.
        QString parent = QFileInfo(e.path).path();
        while (parent != QLatin1String(".") && !parent.isEmpty()) {
            const QFileInfo p(root + parent);
            if (p.exists() && !p.isDir())
                return Outcome::failure(QStringLiteral("Impossibile ripristinare \"%1\": \"%2\" non è una "
                                                       "cartella. Nessun file è stato modificato.")
                                            .arg(e.path, parent));
            parent = QFileInfo(parent).path();
        }
    }

    // The staging folder lies inside the data folder so the final renames stay on one file system;
    // its ".arkivos-" prefix is reserved, so no entry can collide with it, and QTemporaryDir
    // removes it along with its leftovers on every return.
    QTemporaryDir staging(root + QStringLiteral(".arkivos-ripristino-XXXXXX"));
    if (!staging.isValid())
        return Outcome::failure(QStringLiteral(
            "Impossibile scrivere nella cartella dei dati \"%1\". Nessun file è stato modificato.")
                                    .arg(root));

    QString error;
    // The archive is opened again and re-read, so a change made since verification is caught by
    // the CRC and size check below.
    ZipHandle z = openForReading(archivePath, error);
    if (!z)
        return Outcome::failure(error);
    std::vector<QString> staged;
    for (std::size_t n = 0; n < manifest.files.size(); ++n) {
        const ManifestEntry& e = manifest.files[n];
        const zip_int64_t index = zip_name_locate(z.get(), e.path.toUtf8().constData(), 0);
        // Staged files are named by index ("f0", "f1", …), so staged[n] corresponds to
        // manifest.files[n] in the rename loop.
        const QString part = staging.path() + QStringLiteral("/f") + QString::number(n);
        QFile out(part);
        if (index < 0 || !out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return Outcome::failure(QStringLiteral(
                "Impossibile scrivere nella cartella dei dati \"%1\". Nessun file è stato modificato.")
                                        .arg(root));
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        quint32 crc = 0;
        qint64 size = 0;
        const bool read = readEntry(z.get(), static_cast<zip_uint64_t>(index), crc, size,
            [&out](const char* data, zip_int64_t length) { return out.write(data, length) == length; });
        // Flushing and fsync put the staged contents on disk before any target is replaced.
        const bool written = out.flush() && ::fsync(out.handle()) == 0;
        out.close();
        if (!read || !written || crc != e.crc || size != e.size)
            return Outcome::failure(QStringLiteral("Il ripristino di \"%1\" non è riuscito (archivio "
                                                   "cambiato o disco pieno). Nessun file è stato modificato.")
                                        .arg(e.path));
        staged.push_back(part);
    }

    // Now each file replaces its target in one rename.
    int replaced = 0;
    // Only this phase changes targets: a failure partway leaves earlier files already replaced and
    // reports how far it got, for example "dopo 3 file su 10". Files present on disk but absent
    // from the manifest are left as they are.
    for (std::size_t n = 0; n < manifest.files.size(); ++n) {
        const QString target = root + manifest.files[n].path;
        if (!makeFolders(QFileInfo(target).path())
            || std::rename(encoded(staged[n]).constData(), encoded(target).constData()) != 0)
            return Outcome::failure(
                QStringLiteral("Il ripristino si è interrotto su \"%1\" dopo %2 file su %3.")
                    .arg(manifest.files[n].path)
                    .arg(replaced)
                    .arg(manifest.files.size()));
        ++replaced;
    }
    return Outcome::success();
}

}

namespace arkivos {

std::vector<BackupListing> listBackups(const QString& folder, const QStringList& masks)
{
    std::vector<BackupListing> list;
    // An empty folder yields an empty list, instead of QDir treating the empty text as the current
    // folder.
    if (folder.isEmpty())
        return list;
    const QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList(masks, QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& info : files) {
        BackupListing item;
        item.path = info.absoluteFilePath();
        item.name = info.fileName();
        item.size = info.size();
        Manifest m;
        // An unreadable manifest does not drop the file: it is still listed, files keeps its
        // default and the date falls back to the modification time.
        if (readManifest(item.path, m).ok) {
            item.created = m.created;
            item.files = static_cast<int>(m.files.size());
        }
        if (!item.created.isValid())
            item.created = info.lastModified();
        list.push_back(item);
    }
    // Newest first; the stable sort keeps name order among equal dates.
    std::stable_sort(list.begin(), list.end(),
        [](const BackupListing& a, const BackupListing& b) { return a.created > b.created; });
    return list;
}

}
