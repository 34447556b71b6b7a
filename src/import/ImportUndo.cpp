/*
 * Keeps one undo record for the last import that changed files in the data folder, stored under
 * its Temp/Annulla/ subfolder. begin copies each listed file as it was before the import into a
 * new folder and returns a Snapshot. The Snapshot's finish, which its destructor runs if nobody
 * called it, hashes and copies the files as the import left them, writes the JSON record last and
 * removes every other import folder. last reads that record back and rejects any path that could
 * lead out of the store or the data folder. rowsChangedSince counts the rows edited since the
 * import by comparing the current files with those copies. undo restores the before copies only
 * after all of them have been checked, and then clears the store.
 */
#include "import/ImportUndo.h"

#include "base/AtomicFile.h"
#include "base/SystemFormats.h"
#include "lang/Language.h"
#include "platform/Folders.h"
#include "storage/TableFile.h"
#include "support/MessageBoxes.h"
#include "support/Seams.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

namespace contivo {

namespace {

// recordFromJson rejects a record whose "version" differs from this as damaged.
constexpr int kRecordVersion = 1;

// A single listener for the whole process, kept in a function-local static; setChangedCallback
// swaps it.
std::function<void()>& changedCallback()
{
    static std::function<void()> callback;
    return callback;
}

// Tells the listener that the record was written or removed; its errors are not the store's.
void notifyChanged()
{
    // An empty callback is skipped, and anything the callback throws is swallowed, so clear and
    // finish still return normally after calling it.
    if (const std::function<void()>& callback = changedCallback()) {
        try {
            callback();
        } catch (...) {
        }
    }
}

// Makes the folder absolute and cleaned, with exactly one trailing '/', so paths can be built by
// plain concatenation (m_dataFolder + relative, storeFolder + name). Applying it twice gives the
// same text.
QString withSlash(QString folder)
{
    folder = QDir::cleanPath(QDir(folder).absolutePath());
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The digest as hex text, the form stored as beforeSha256/afterSha256 and compared directly with
// what is read back.
QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

[[noreturn]] void fail(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

// A name inside the store (a copy, a record folder): one plain path element.
bool plainName(const QString& name)
{
    // Rejects both separators and both dot names, so appending the name to a store folder can only
    // reach an entry directly inside that folder.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && name != QLatin1String(".") && name != QLatin1String("..");
}

// The path of a file relative to the data folder; empty when it lies outside.
QString relativeInside(const QString& dataFolder, const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString relative = QDir(dataFolder).relativeFilePath(absolute);
    // Example: with data folder /d/, the path /d/Tabelle/X.DAT gives "Tabelle/X.DAT", while
    // /e/X.DAT gives "../e/X.DAT" and is refused. A path that comes back absolute is refused, and
    // so is the folder itself, which gives ".".
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative == QLatin1String("..")
        || relative.startsWith(QLatin1String("../")) || relative == QLatin1String("."))
        return {};
    return relative;
}

// A relative path read back from a record: no way out of the data folder.
bool safeRelative(const QString& relative)
{
    if (relative.isEmpty() || QDir::isAbsolutePath(relative) || relative.contains(QLatin1Char('\\')))
        return false;
    // Each element is checked, so "a//b", "./a" and "a/../b" fail just as a leading ".." does.
    const QStringList parts = relative.split(QLatin1Char('/'));
    return std::none_of(parts.begin(), parts.end(), [](const QString& part) {
        return part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..");
    });
}

// Example: copyName("before-", 2) is "before-2". begin and finish both pass the file's index in
// the record, so the before and after copies of one file share a number.
QString copyName(const char* prefix, qsizetype index)
{
    return QLatin1String(prefix) + QString::number(index);
}

// Paths are stored relative to the data folder and the record folder by name only, so
// recordFromJson rebuilds both from its own dataFolder and storeFolder. A file absent before or
// after gets a null copy name, which reads back as existedBefore or existsAfter false.
QJsonObject recordToJson(const ImportUndoRecord& record, const QString& dataFolder)
{
    QJsonArray files;
    for (const ImportUndoRecord::File& f : record.files) {
        QJsonObject file;
        file[QStringLiteral("path")] = relativeInside(dataFolder, f.path);
        file[QStringLiteral("before")] = f.existedBefore ? QJsonValue(f.beforeCopy) : QJsonValue();
        file[QStringLiteral("beforeSha256")] = QString::fromLatin1(f.beforeHash);
        file[QStringLiteral("after")] = f.existsAfter ? QJsonValue(f.afterCopy) : QJsonValue();
        file[QStringLiteral("afterSha256")] = QString::fromLatin1(f.afterHash);
        files.append(file);
    }
    QJsonObject json;
    json[QStringLiteral("version")] = kRecordVersion;
    json[QStringLiteral("when")] = record.when.toString(Qt::ISODateWithMs);
    json[QStringLiteral("source")] = record.target.sourceFile;
    json[QStringLiteral("category")] = record.target.category;
    json[QStringLiteral("year")] = record.target.yearText;
    json[QStringLiteral("side")] = record.target.side;
    json[QStringLiteral("rows")] = record.target.rows;
    json[QStringLiteral("folder")] = QDir(record.folder).dirName();
    json[QStringLiteral("files")] = files;
    return json;
}

ImportUndoRecord recordFromJson(
    const QByteArray& bytes, const QString& dataFolder, const QString& storeFolder)
{
    // Every failed check throws this same translated message, whatever was wrong with the record.
    const auto damaged = [] {
        fail(GetLanguageText(QStringLiteral("MsgErr.AnnullaImportazione.Registro"),
            QStringLiteral("Il registro dell'ultima importazione è danneggiato.")));
    };
    QJsonParseError parseError {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        damaged();
    const QJsonObject json = doc.object();
    if (json.value(QStringLiteral("version")).toInt() != kRecordVersion)
        damaged();
    ImportUndoRecord record;
    record.when = QDateTime::fromString(json.value(QStringLiteral("when")).toString(), Qt::ISODateWithMs);
    record.target.sourceFile = json.value(QStringLiteral("source")).toString();
    record.target.category = json.value(QStringLiteral("category")).toString();
    record.target.yearText = json.value(QStringLiteral("year")).toString();
    record.target.side = json.value(QStringLiteral("side")).toString();
    record.target.rows = json.value(QStringLiteral("rows")).toInt();
    const QString folderName = json.value(QStringLiteral("folder")).toString();
    // The date must parse and the folder name must be a single element, so record.folder stays
    // directly inside storeFolder.
    if (!record.when.isValid() || !plainName(folderName))
        damaged();
    record.folder = storeFolder + folderName + QLatin1Char('/');
    for (const QJsonValue& value : json.value(QStringLiteral("files")).toArray()) {
        const QJsonObject file = value.toObject();
        ImportUndoRecord::File f;
        const QString relative = file.value(QStringLiteral("path")).toString();
        if (!safeRelative(relative))
            damaged();
        f.path = dataFolder + relative;
        // A missing or null "before" means the file did not exist. The copy name is checked only
        // when it did.
        f.existedBefore = file.value(QStringLiteral("before")).isString();
        f.beforeCopy = file.value(QStringLiteral("before")).toString();
        f.beforeHash = file.value(QStringLiteral("beforeSha256")).toString().toLatin1();
        f.existsAfter = file.value(QStringLiteral("after")).isString();
        f.afterCopy = file.value(QStringLiteral("after")).toString();
        f.afterHash = file.value(QStringLiteral("afterSha256")).toString().toLatin1();
        if ((f.existedBefore && !plainName(f.beforeCopy)) || (f.existsAfter && !plainName(f.afterCopy)))
            damaged();
        record.files.append(f);
    }
    // A record that lists no files cannot have changed anything, so it is treated as damaged too.
    if (record.files.isEmpty())
        damaged();
    return record;
}

// The rows of a table file as keys for comparing contents: every field's name and value, except
// the month and the balance, which follow from the date and the other rows.
std::optional<QHash<QString, int>> rowKeys(const QByteArray& bytes)
{
    // Any parse failure gives nullopt, which rowsDiffering counts as an unreadable content.
    TableFileContent content;
    try {
        content = TableFileFormat::Parse(bytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // Holds pairs of upper-cased name and column index, sorted by name so the key does not depend
    // on the order of the fields in the file.
    std::vector<std::pair<QString, qsizetype>> compared;
    for (qsizetype i = 0; i < static_cast<qsizetype>(content.fields.size()); ++i) {
        const QString name = content.fields[static_cast<size_t>(i)].name;
        if (name.compare(QLatin1String("Mese"), Qt::CaseInsensitive) != 0
            && name.compare(QLatin1String("Saldo"), Qt::CaseInsensitive) != 0)
            compared.emplace_back(name.toUpper(), i);
    }
    std::sort(compared.begin(), compared.end());
    QHash<QString, int> keys;
    for (const RowData& row : content.rows) {
        QString key;
        for (const auto& [name, index] : compared) {
            // A row with fewer values than there are fields compares as null in the missing
            // fields.
            const FieldValue value = index < static_cast<qsizetype>(row.values.size())
                ? row.values[static_cast<size_t>(index)]
                : FieldValue();
            key += name + QLatin1Char('=');
            if (value.isNull()) {
                key += QStringLiteral("<null>");
            } else {
                switch (value.storage()) {
                case ValueStorage::Integer:
                    key += QString::number(value.integer());
                    break;
                case ValueStorage::Double:
                    // 17 significant digits tell any two distinct doubles apart, so a changed
                    // amount always changes the key.
                    key += QString::number(value.number(), 'g', 17);
                    break;
                case ValueStorage::Boolean:
                    key += value.boolean() ? QStringLiteral("true") : QStringLiteral("false");
                    break;
                default:
                    // Text is quoted, so the text "1" and the integer 1 give different keys.
                    key += QLatin1Char('"') + value.text() + QLatin1Char('"');
                    break;
                }
            }
            key += QLatin1Char('\x1f');
        }
        // Keys are counted rather than kept in a set, so rows are compared as a multiset: two
        // equal rows against one equal row count as one difference.
        ++keys[key];
    }
    return keys;
}

int totalRows(const QHash<QString, int>& keys)
{
    int total = 0;
    for (const int count : keys)
        total += count;
    return total;
}

// The least number of rows added, removed or edited that turns one content into the other; an
// absent file has no rows. A content that cannot be read differs in all its rows, and in at least
// one.
int rowsDiffering(const std::optional<QByteArray>& after, const std::optional<QByteArray>& now)
{
    QHash<QString, int> a;
    QHash<QString, int> b;
    bool unreadable = false;
    // Each side is read into its own map. An absent file (nullopt) leaves its map empty, which
    // means no rows.
    for (const auto& [bytes, keys] : { std::pair { &after, &a }, std::pair { &now, &b } }) {
        if (!*bytes)
            continue;
        if (const std::optional<QHash<QString, int>> read = rowKeys(**bytes))
            *keys = *read;
        else
            unreadable = true;
    }
    // Only the readable side's rows are known here, so the result is that side's total. It is at
    // least 1, so a file known to differ never reports zero.
    if (unreadable)
        return std::max({ totalRows(a), totalRows(b), 1 });
    int onlyAfter = 0;
    int onlyNow = 0;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        onlyAfter += std::max(0, it.value() - b.value(it.key()));
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        onlyNow += std::max(0, it.value() - a.value(it.key()));
    // Rows found on only one side pair up as edits, and the rest are additions or removals.
    // Example: after holds A, B, C and now holds A, B, D, E. onlyAfter is 1 (C) and onlyNow is 2
    // (D, E), so the result is 2: C edited into D, plus E added.
    return std::max(onlyAfter, onlyNow);
}

// A file that cannot be read gives empty bytes, whose hash differs from that of any non-empty
// content, so callers see a missing or damaged copy.
QByteArray readCopy(const QString& path)
{
    try {
        return readWholeFile(path);
    } catch (const std::exception&) {
        return {};
    }
}

}

// ---- the store ----------------------------------------------------------------------------------

ImportUndo::ImportUndo(const QString& dataFolder)
    : m_dataFolder(withSlash(dataFolder.isEmpty() ? CartellaUtente() : dataFolder))
    , m_folder(m_dataFolder + QStringLiteral("Temp/Annulla/"))
{
}

// Copies every listed file that exists now into a new record folder and returns the Snapshot that
// will finish the record. The store's record file is not touched here, so an earlier record stays
// in force until finish replaces it.
ImportUndo::Snapshot ImportUndo::begin(const ImportUndoTarget& target, const QStringList& files) const
{
    if (!ForceDirectories(m_folder))
        fail(QStringLiteral("Impossibile creare la cartella '%1'.").arg(m_folder));
    // The name combines the time to the millisecond with a random 32-bit hex number, so two
    // imports started in the same millisecond still get distinct folders.
    const QString name = QStringLiteral("import-") + Now().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"))
        + QLatin1Char('-') + QString::number(QRandomGenerator::global()->generate(), 16);
    ImportUndoRecord record;
    record.when = Now();
    record.target = target;
    record.folder = m_folder + name + QLatin1Char('/');
    if (!ForceDirectories(record.folder))
        fail(QStringLiteral("Impossibile creare la cartella '%1'.").arg(record.folder));

    // The snapshot owns its folder from here on: an error below removes it.
    Snapshot snapshot(*this, std::move(record));
    try {
        QStringList seen;
        for (const QString& path : files) {
            // Throws before this path is copied; the catch below removes the copies already taken
            // for the earlier paths.
            if (relativeInside(m_dataFolder, path).isEmpty())
                throw std::invalid_argument("ImportUndo: a file outside the data folder");
            const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
            // Two spellings of one file collapse into one entry after cleaning, so each file has
            // one before copy and is restored once.
            if (seen.contains(absolute))
                continue;
            seen.append(absolute);
            ImportUndoRecord::File f;
            f.path = absolute;
            f.existedBefore = QFileInfo(absolute).isFile();
            if (f.existedBefore) {
                const QByteArray bytes = readWholeFile(absolute);
                // The index equals the file's position once it is appended below, which matches
                // the after-<i> name that finish gives it.
                f.beforeCopy = copyName("before-", snapshot.m_record.files.size());
                f.beforeHash = sha256(bytes);
                writeFileAtomically(snapshot.m_record.folder + f.beforeCopy, bytes);
            }
            snapshot.m_record.files.append(f);
        }
    } catch (...) {
        // dropCopies also marks the snapshot done, so its destructor does not run finish and write
        // a record for a half-taken snapshot.
        snapshot.dropCopies();
        throw;
    }
    return snapshot;
}

// Only the presence of the record file is checked; the file is not parsed, so last() can still
// throw for a damaged record.
bool ImportUndo::canUndo() const
{
    return QFileInfo(m_folder + recordFileName()).isFile();
}

std::optional<ImportUndoRecord> ImportUndo::last() const
{
    const QString path = m_folder + recordFileName();
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return recordFromJson(readWholeFile(path), m_dataFolder, m_folder);
}

// Sums the differing rows over all files; returns 0 when every file is as the import left it.
int ImportUndo::rowsChangedSince(const ImportUndoRecord& record) const
{
    int changed = 0;
    for (const ImportUndoRecord::File& f : record.files) {
        std::optional<QByteArray> now;
        if (QFileInfo(f.path).isFile())
            now = readCopy(f.path);
        // A file is unchanged when it is present now exactly when it was present after the import
        // and, if present, has the same hash. Such files are skipped without parsing.
        if (now.has_value() == f.existsAfter && (!now || sha256(*now) == f.afterHash))
            continue;
        // A copy of what the import left that is missing or damaged compares as an absent file:
        // every row there now counts.
        std::optional<QByteArray> after;
        if (f.existsAfter) {
            const QByteArray bytes = readCopy(record.folder + f.afterCopy);
            if (sha256(bytes) == f.afterHash)
                after = bytes;
        }
        changed += rowsDiffering(after, now);
    }
    return changed;
}

void ImportUndo::undo(const ImportUndoRecord& record) const
{
    // Every copy is read and checked before the first file is touched.
    std::vector<QByteArray> contents;
    contents.reserve(static_cast<size_t>(record.files.size()));
    for (const ImportUndoRecord::File& f : record.files) {
        // A file the import created gets an empty placeholder, so contents stays indexed like
        // record.files.
        if (!f.existedBefore) {
            contents.emplace_back();
            continue;
        }
        const QByteArray bytes = readCopy(record.folder + f.beforeCopy);
        if (sha256(bytes) != f.beforeHash)
            fail(FormatMessageArgs(
                GetLanguageText(QStringLiteral("MsgErr.AnnullaImportazione.Copia"),
                    QStringLiteral("La copia del file '{0}' salvata prima dell'importazione "
                                   "è mancante o danneggiata: nessun file è stato modificato.")),
                { f.path }));
        contents.push_back(bytes);
    }
    for (qsizetype i = 0; i < record.files.size(); ++i) {
        const ImportUndoRecord::File& f = record.files[i];
        if (f.existedBefore) {
            ForceDirectories(QFileInfo(f.path).absolutePath());
            writeFileAtomically(f.path, contents[static_cast<size_t>(i)]);
        } else if (QFileInfo::exists(f.path) && !QFile::remove(f.path)) {
            fail(FormatMessageArgs(
                GetLanguageText(QStringLiteral("MsgErr.AnnullaImportazione.Elimina"),
                    QStringLiteral("Impossibile eliminare il file '{0}' creato dall'importazione.")),
                { f.path }));
        }
    }
    // After a successful undo the record and all copies are dropped, so the same import cannot be
    // undone twice.
    clear();
}

void ImportUndo::clear() const
{
    // The record goes first: copies without a record are never offered.
    QFile::remove(m_folder + recordFileName());
    // Every subfolder is removed, including leftovers of snapshots whose record was never written.
    const QDir store(m_folder);
    for (const QString& entry : store.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
        QDir(m_folder + entry).removeRecursively();
    notifyChanged();
}

// Returns the previous callback, so a caller can put it back afterwards.
std::function<void()> ImportUndo::setChangedCallback(std::function<void()> callback)
{
    return std::exchange(changedCallback(), std::move(callback));
}

QString ImportUndo::describe(const ImportUndoRecord& record)
{
    const QString when = SystemFormats::formatDate(record.when.date()) + QLatin1Char(' ')
        + record.when.time().toString(QStringLiteral("HH:mm"));
    const QString file = QFileInfo(record.target.sourceFile).fileName();
    // An empty year marks a table import such as beginTypesTableImport's, described with four
    // arguments. Imports of movements also name the year and the side.
    if (record.target.yearText.isEmpty())
        return FormatMessageArgs(GetLanguageText(QStringLiteral("MsgConf.AnnullaImportazione.Tabella"),
                                     QStringLiteral("Importazione del {0} di {1}: {2} righe in {3}")),
            { when, file, QString::number(record.target.rows), record.target.category });
    return FormatMessageArgs(GetLanguageText(QStringLiteral("MsgConf.AnnullaImportazione"),
                                 QStringLiteral("Importazione del {0} di {1}: {2} movimenti in {3} {4} {5}")),
        { when, file, QString::number(record.target.rows), record.target.category, record.target.yearText,
            record.target.side });
}

// ---- one import in progress -------------------------------------------------------------------

ImportUndo::Snapshot::Snapshot(const ImportUndo& store, ImportUndoRecord record)
    : m_dataFolder(store.m_dataFolder)
    , m_folder(store.m_folder)
    , m_record(std::move(record))
{
}

// The moved-from snapshot is marked done, so only one of the two objects finishes or drops the
// folder; begin's return by value goes through this.
ImportUndo::Snapshot::Snapshot(Snapshot&& other) noexcept
    : m_dataFolder(std::move(other.m_dataFolder))
    , m_folder(std::move(other.m_folder))
    , m_record(std::move(other.m_record))
    , m_done(other.m_done)
{
    other.m_done = true;
}

// A snapshot that was neither finished nor dropped is finished here. Leaving the import's scope,
// normally or during unwinding, therefore records any files it changed.
ImportUndo::Snapshot::~Snapshot()
{
    if (!m_done)
        finish();
}

// Marks the snapshot done before removing anything, so a later finish or the destructor does
// nothing even if the removal fails partway.
void ImportUndo::Snapshot::dropCopies()
{
    m_done = true;
    if (!m_record.folder.isEmpty())
        QDir(m_record.folder).removeRecursively();
}

// Returns true only when some file changed and the record was written.
bool ImportUndo::Snapshot::finish()
{
    if (m_done)
        return false;
    // Set before any work, so a second call, or the destructor after an explicit call, returns
    // false at once.
    m_done = true;
    try {
        bool changed = false;
        std::vector<QByteArray> afterContents;
        for (ImportUndoRecord::File& f : m_record.files) {
            f.existsAfter = QFileInfo(f.path).isFile();
            afterContents.push_back(f.existsAfter ? readWholeFile(f.path) : QByteArray());
            f.afterHash = f.existsAfter ? sha256(afterContents.back()) : QByteArray();
            // Example: a file the import created, or one rewritten with different bytes, marks the
            // import as changing; a file rewritten with identical bytes does not.
            if (f.existsAfter != f.existedBefore || f.afterHash != f.beforeHash)
                changed = true;
        }
        // An import that changed nothing leaves no record, and any earlier record remains the one
        // offered.
        if (!changed) {
            dropCopies();
            return false;
        }
        // All after copies are written before the record, so a written record never names a copy
        // that was not saved.
        for (qsizetype i = 0; i < m_record.files.size(); ++i) {
            ImportUndoRecord::File& f = m_record.files[i];
            if (!f.existsAfter)
                continue;
            f.afterCopy = copyName("after-", i);
            writeFileAtomically(m_record.folder + f.afterCopy, afterContents[static_cast<size_t>(i)]);
        }
        writeFileAtomically(m_folder + recordFileName(),
            QJsonDocument(recordToJson(m_record, m_dataFolder)).toJson(QJsonDocument::Indented));
    } catch (const std::exception&) {
        // The files changed but the import cannot be recorded: an earlier record would now undo
        // more than its own import, so nothing is offered at all.
        QFile::remove(m_folder + recordFileName());
        dropCopies();
        // This also removes every other folder of the store, the previous import's included, and
        // notifies the listener.
        ImportUndo(m_dataFolder).clear();
        return false;
    }
    // Only the last import is kept.
    const QString own = QDir(m_record.folder).dirName();
    const QDir store(m_folder);
    for (const QString& entry : store.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (entry != own)
            QDir(m_folder + entry).removeRecursively();
    }
    notifyChanged();
    return true;
}

// Starts a snapshot of the single types table file. The target has no year, so describe reports it
// as a table import of the given number of rows.
ImportUndo::Snapshot beginTypesTableImport(const QString& csvFile, int rows)
{
    ImportUndoTarget target;
    target.sourceFile = csvFile;
    target.category
        = GetLanguageText(QStringLiteral("MsgInfo.TabellaTipologie"), QStringLiteral("Tipologie movimenti"));
    target.rows = rows;
    return ImportUndo().begin(
        target, { SottocartellaUtente(QStringLiteral("Tabelle")) + QStringLiteral("Tipologie.DAT") });
}

}
