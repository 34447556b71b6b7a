/*
 * Drives the backup library end to end on the fixture's data folder: createBackup writes an
 * archive, verifyBackup and readManifest read it back, restoreBackup unpacks it, and listBackups
 * describes a folder of archives, while BackupSession wraps the same steps with a safety copy and
 * a remembered folder. Most tests snapshot a folder before and after, so a refused restore is
 * shown to leave the data byte for byte as it was. Hand-built archives, whose manifest is
 * otherwise correct, isolate a single bad entry or a mismatch between entries and manifest.
 */
#include "ArchiveFixture.h"

#include "arkivos/BackupArchive.h"
#include "arkivos/BackupSession.h"

#include <zip.h>
#include <zlib.h>

using namespace arkivos;
using namespace arkivos::testing;

namespace {

// Covers the whole data folder through the single path "./"; compress chooses deflated over stored
// entries, and the damaged-archive test needs stored ones to find raw file bytes inside the
// archive.
BackupSource wholeFolder(const QString& data, bool compress = true)
{
    BackupSource s;
    s.dataFolder = data;
    s.paths = { "./" };
    s.program = "Contivo";
    s.compress = compress;
    return s;
}

quint32 crcOf(const QByteArray& bytes)
{
    // zlib CRC-32 of the whole buffer, starting from the initial value crc32(0, Z_NULL, 0) gives;
    // this is the number the manifest's crc32 field must hold for an entry to match.
    return static_cast<quint32>(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.constData()),
        static_cast<uInt>(bytes.size())));
}

/// One entry of a hand-made archive.
struct RawEntry {
    QString name;
    QByteArray bytes;
    // Default is a regular file readable and writable by the owner; cases pass 0120777 or 0020600
    // to mark the entry as a symbolic link or a device instead.
    zip_uint32_t unixMode = 0100600;
};

/// Writes an archive with a manifest that lists every entry with its true size and CRC, so a
/// refusal can only come from the entry itself.
void writeRawArchive(const QString& path, const std::vector<RawEntry>& entries)
{
    Manifest m;
    // Built by hand so each size and CRC is exactly what the test chooses; names go in unescaped,
    // so they must hold no quote or backslash.
    QByteArray json
        = "{\"program\":\"Contivo\",\"version\":\"1.0\",\"created\":\"2026-01-02T10:00:00\",\"files\":[";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i)
            json += ',';
        json += "{\"path\":\"" + entries[i].name.toUtf8()
            + "\",\"size\":" + QByteArray::number(entries[i].bytes.size())
            + ",\"crc32\":" + QByteArray::number(crcOf(entries[i].bytes)) + "}";
    }
    json += "]}";
    int code = 0;
    // ZIP_TRUNCATE replaces the archive a previous loop case left at the same path.
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(z, nullptr);
    // With freep 0 libzip reads these buffers only at zip_close, so json and the entries' bytes
    // must stay alive until then, which they do here.
    zip_file_add(z, ".arkivos-manifest.json", zip_source_buffer(z, json.constData(), json.size(), 0), 0);
    for (const RawEntry& e : entries) {
        const zip_int64_t i = zip_file_add(
            z, e.name.toUtf8().constData(), zip_source_buffer(z, e.bytes.constData(), e.bytes.size(), 0), 0);
        ASSERT_GE(i, 0) << e.name.toStdString();
        // The Unix mode sits in the high 16 bits of the external attributes, which is where a
        // restore can tell a link or device from a plain file.
        zip_file_set_external_attributes(z, i, 0, ZIP_OPSYS_UNIX, e.unixMode << 16);
    }
    ASSERT_EQ(zip_close(z), 0);
}

}

using BackupArchiveTest = ArchiveFixture;

// Of the 13 files the fixture writes, Temp, Exchange and Debug hold 3, so the manifest must list
// 10, and a restore into a new folder must reproduce exactly those, the empty Banca.OUT included.
TEST_F(BackupArchiveTest, RoundTripGivesBackEveryFileByteForByte)
{
    for (const bool compress : { true, false }) {
        SCOPED_TRACE(compress ? "deflated" : "stored");
        // Distinct names keep the stored pass from overwriting the deflated archive.
        const QString file = backups() + (compress ? "a.bkp" : "b.bkp");
        const Outcome made = createBackup(wholeFolder(data(), compress), file);
        ASSERT_TRUE(made.ok) << made.error.toStdString();

        Manifest m;
        ASSERT_TRUE(verifyBackup(file, &m).ok);
        EXPECT_EQ(m.program, "Contivo");
        EXPECT_TRUE(m.created.isValid());
        EXPECT_EQ(m.files.size(), backedUpPart().size());

        // Into an empty folder: exactly the backed-up files, nothing of Temp, Exchange or Debug.
        const QString target = scratch(compress ? "restored-a/" : "restored-b/");
        const Outcome restored = restoreBackup(file, target);
        ASSERT_TRUE(restored.ok) << restored.error.toStdString();
        EXPECT_EQ(snapshot(target), backedUpPart());
    }
}

TEST_F(BackupArchiveTest, RestoreOverChangedDataPutsBackTheBackedUpFiles)
{
    const QString file = backups() + "c.bkp";
    ASSERT_TRUE(createBackup(wholeFolder(data()), file).ok);
    const FolderSnapshot before = backedUpPart();
    // The user deletes a category and changes the types after the backup.
    QFile::remove(data() + "Tabelle/2024/Casa.IN");
    QFile::remove(data() + "Tabelle/2024/Casa.OUT");
    writeFile(data() + "Tabelle/Tipologie.DAT", "changed");
    ASSERT_TRUE(restoreBackup(file, data()).ok);
    // Comparing only the backed-up part lets Temp differ; the two deleted Casa files must come
    // back and Tipologie.DAT must lose its change.
    EXPECT_EQ(backedUpPart(), before);
    // The scratch folder of the restore is gone, and files not in the backup are kept.
    EXPECT_EQ(readFile(data() + "Temp/scratch.tmp"), "scratch");
    // Any top-level entry of the data folder, hidden or not, whose name starts with .arkivos
    // counts as left behind by the restore.
    for (const QString& name : QDir(data()).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot))
        EXPECT_FALSE(name.startsWith(".arkivos")) << name.toStdString();
}

TEST_F(BackupArchiveTest, AFinishedBackupLeavesNoOtherFileAndIsPrivate)
{
    const QString file = backups() + "d.bkp";
    ASSERT_TRUE(createBackup(wholeFolder(data()), file).ok);
    // Only d.bkp may remain, hidden files included, so nothing used while writing may stay next to
    // the archive.
    EXPECT_EQ(QDir(backups()).entryList(QDir::Files | QDir::Hidden), QStringList { "d.bkp" });
    // 0x0077 covers the group and other bits of QFile::Permissions, so none of them may be set.
    EXPECT_EQ(QFileInfo(file).permissions() & 0x0077, 0);
}

TEST_F(BackupArchiveTest, BackupIntoAMissingFolderFailsAndWritesNothing)
{
    const Outcome made = createBackup(wholeFolder(data()), scratch("nowhere/e.bkp"));
    EXPECT_FALSE(made.ok);
    EXPECT_TRUE(made.error.contains("nowhere")) << made.error.toStdString();
    // The missing folder must not be created on the way to failing.
    EXPECT_FALSE(QFileInfo::exists(scratch("nowhere")));
}

TEST_F(BackupArchiveTest, BackupFolderInsideTheDataFolderIsLeftOut)
{
    writeFile(data() + "Archivio/old.bkp", "an older backup");
    BackupSource s = wholeFolder(data());
    // The new archive is written inside the data folder; excluding that folder keeps both old.bkp
    // and new.bkp out of the manifest.
    s.excluded = { data() + "Archivio" };
    const QString file = data() + "Archivio/new.bkp";
    ASSERT_TRUE(createBackup(s, file).ok);
    Manifest m;
    ASSERT_TRUE(readManifest(file, m).ok);
    for (const ManifestEntry& e : m.files)
        EXPECT_FALSE(e.path.startsWith("Archivio/")) << e.path.toStdString();
}

TEST_F(BackupArchiveTest, DamagedArchiveRestoresNothingAndSaysWhy)
{
    const QString good = backups() + "good.bkp";
    ASSERT_TRUE(createBackup(wholeFolder(data(), false), good).ok);
    const QByteArray archive = readFile(good);
    // A stored entry's bytes stand in the archive as they are: flip one inside Casa.OUT.
    const QByteArray casaOut = readFile(data() + "Tabelle/2024/Casa.OUT");
    // 64 bytes from offset 30000 of the 70000-byte Casa.OUT serve as a pattern found only where
    // that file's data sits; the position is above 0 because a zip starts with a header.
    const qsizetype at = archive.indexOf(casaOut.mid(30000, 64));
    ASSERT_GT(at, 0);

    struct Case {
        const char* what;
        QByteArray bytes;
    };
    QByteArray flipped = archive;
    // Flipping a data byte keeps sizes and structure intact, so only the CRC check can catch it.
    flipped[at + 10] = static_cast<char>(flipped[at + 10] ^ 0x01);
    const Case cases[] = {
        { "a flipped byte in a file's data", flipped },
        { "cut in the middle", archive.left(archive.size() / 2) },
        { "the last bytes missing", archive.left(archive.size() - 10) },
        { "not an archive at all", QByteArray("PK not really") },
    };
    // The data folder has moved on since the backup; a refused restore must leave it so.
    writeFile(data() + "Tabelle/Tipologie.DAT", "newer types");
    // Changing the data after the backup makes any restore that went ahead show up in the
    // snapshot.
    QFile::remove(data() + "Tabelle/2025/Banca.IN");
    const FolderSnapshot before = snapshot(data());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString bad = backups() + "bad.bkp";
        writeFile(bad, c.bytes);
        // Each case must also fail plain verification, not only the restore.
        EXPECT_FALSE(verifyBackup(bad).ok);
        const Outcome restored = restoreBackup(bad, data());
        EXPECT_FALSE(restored.ok);
        EXPECT_FALSE(restored.error.isEmpty());
        EXPECT_EQ(snapshot(data()), before);
    }
}

// Each case adds one bad entry to an archive whose good entry would overwrite Tipologie.DAT; the
// restore must fail with the expected word in its error and write nothing, not even the good
// entry.
TEST_F(BackupArchiveTest, HostileEntriesRestoreNothing)
{
    const FolderSnapshot before = snapshot(data());
    const std::vector<RawEntry> fine = { { "Tabelle/Tipologie.DAT", "from the archive" } };
    struct Case {
        const char* what;
        RawEntry entry;
        const char* reason;
    };
    const Case cases[] = {
        { "an entry leaving the folder", { "../x", "escape" }, "uscirebbe" },
        { "a deeper escape", { "Tabelle/../../x", "escape" }, "uscirebbe" },
        { "an absolute path", { "/tmp/arkivos-absolute-x", "absolute" }, "assoluto" },
        { "a symbolic link", { "Tabelle/link", "/etc/passwd", 0120777 }, "collegamento" },
        { "a device", { "Tabelle/dev", "", 0020600 }, "non è un file" },
        { "an entry into the exchange folder", { "Exchange/Movimenti_Casa_2024_USCITE.csv", "again" },
            "esclusa" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = scratch("hostile.bkp");
        std::vector<RawEntry> entries = fine;
        entries.push_back(c.entry);
        writeRawArchive(file, entries);
        const Outcome restored = restoreBackup(file, data());
        EXPECT_FALSE(restored.ok);
        EXPECT_TRUE(restored.error.contains(QString::fromUtf8(c.reason))) << restored.error.toStdString();
        EXPECT_EQ(snapshot(data()), before);
        // Both escape cases resolve to m_tmp/x: from m_tmp/dati/, "../x" and "Tabelle/../../x"
        // each climb one level above the data folder.
        EXPECT_FALSE(QFileInfo::exists(m_tmp.path() + "/x"));
        EXPECT_FALSE(QFileInfo::exists("/tmp/arkivos-absolute-x"));
    }
    // The same archive without the hostile entry is restored: the refusal came from that entry.
    writeRawArchive(scratch("fine.bkp"), fine);
    // The lone good entry restores, proving each refusal came from the added entry.
    ASSERT_TRUE(restoreBackup(scratch("fine.bkp"), data()).ok);
    EXPECT_EQ(readFile(data() + "Tabelle/Tipologie.DAT"), "from the archive");
}

TEST_F(BackupArchiveTest, EntriesAndManifestMustAgree)
{
    const FolderSnapshot before = snapshot(data());
    // An entry the manifest does not list.
    {
        const QString file = scratch("unlisted.bkp");
        writeRawArchive(file, { { "Tabelle/a.lst", "a" } });
        zip_t* z = zip_open(QFile::encodeName(file).constData(), 0, nullptr);
        ASSERT_NE(z, nullptr);
        // Added after the manifest was written, so this entry is in the archive but not listed.
        zip_file_add(z, "Tabelle/b.lst", zip_source_buffer(z, "b", 1, 0), 0);
        ASSERT_EQ(zip_close(z), 0);
        EXPECT_FALSE(restoreBackup(file, data()).ok);
    }
    // A listed file missing from the archive.
    {
        const QString file = scratch("missing.bkp");
        writeRawArchive(file, { { "Tabelle/a.lst", "a" } });
        zip_t* z = zip_open(QFile::encodeName(file).constData(), 0, nullptr);
        ASSERT_NE(z, nullptr);
        // Removing the entry leaves the manifest listing a file that is absent; the error must
        // name it.
        zip_delete(z, static_cast<zip_uint64_t>(zip_name_locate(z, "Tabelle/a.lst", 0)));
        ASSERT_EQ(zip_close(z), 0);
        const Outcome restored = restoreBackup(file, data());
        EXPECT_FALSE(restored.ok);
        EXPECT_TRUE(restored.error.contains("Tabelle/a.lst"));
    }
    EXPECT_EQ(snapshot(data()), before);
}

TEST_F(BackupArchiveTest, AFolderWhereTheBackupHasAFileRefusesTheWholeRestore)
{
    const QString file = backups() + "f.bkp";
    ASSERT_TRUE(createBackup(wholeFolder(data()), file).ok);
    QFile::remove(data() + "Tabelle/2025/Banca.IN");
    // A folder now stands where the archive has a file, so that entry cannot be written;
    // Tipologie.DAT must keep its newer content too, meaning nothing is applied before the
    // conflict is found.
    QDir().mkpath(data() + "Tabelle/2025/Banca.IN");
    writeFile(data() + "Tabelle/Tipologie.DAT", "newer");
    const FolderSnapshot before = snapshot(data());
    EXPECT_FALSE(restoreBackup(file, data()).ok);
    EXPECT_EQ(snapshot(data()), before);
}

TEST_F(BackupArchiveTest, ListingShowsDateSizeAndFilesNewestFirst)
{
    ASSERT_TRUE(createBackup(wholeFolder(data()), backups() + "one.bkp").ok);
    writeFile(backups() + "broken.bkp", "not a backup");
    writeFile(backups() + "other.txt", "not listed");
    // Only names matching the mask are listed, so other.txt is left out while the unreadable
    // broken.bkp still appears.
    const auto list = listBackups(backups(), { "*.bkp" });
    ASSERT_EQ(list.size(), 2u);
    const auto one
        = std::find_if(list.begin(), list.end(), [](const BackupListing& b) { return b.name == "one.bkp"; });
    ASSERT_NE(one, list.end());
    EXPECT_EQ(one->files, static_cast<int>(backedUpPart().size()));
    EXPECT_EQ(one->size, QFileInfo(backups() + "one.bkp").size());
    const auto broken = std::find_if(
        list.begin(), list.end(), [](const BackupListing& b) { return b.name == "broken.bkp"; });
    ASSERT_NE(broken, list.end());
    // A file count of -1 marks an archive whose contents could not be read.
    EXPECT_EQ(broken->files, -1);
}

using BackupSessionTest = ArchiveFixture;

BackupSession::Setup setupFor(const QString& data, const QString& documents)
{
    // The seven values match, in order, those the export tests pass to _InitBackup; the last is a
    // mask list in the form parseMasks reads.
    return { "Contivo", "/libs/", documents, data, "Contivo", "bkp", "\"*.bkp\"," };
}

TEST_F(BackupSessionTest, RestoreKeepsASafetyCopyOfTheDataItReplaces)
{
    BackupSession session(setupFor(data(), backups()));
    session.addPath("./");
    const QString file = backups() + "g.bkp";
    // With true the session restores with a safety copy; the data then change after the backup,
    // including a new 2026 category.
    ASSERT_TRUE(session.compress(file, true)) << session.lastError().toStdString();
    writeFile(data() + "Tabelle/Tipologie.DAT", "types after the backup");
    writeFile(data() + "Tabelle/2026/Nuova.IN", "a category made after the backup");
    const FolderSnapshot current = backedUpPart();

    ASSERT_TRUE(session.extract(file, true)) << session.lastError().toStdString();
    const QString copy = session.lastSafetyCopy();
    ASSERT_FALSE(copy.isEmpty());
    // The safety copy must sit directly in the documents folder given to the session.
    EXPECT_EQ(QFileInfo(copy).absolutePath() + "/", QFileInfo(backups()).absoluteFilePath());
    EXPECT_NE(readFile(data() + "Tabelle/Tipologie.DAT"), "types after the backup");
    // The safety copy gives back the data as they were just before the restore.
    ASSERT_TRUE(restoreBackup(copy, scratch("before/")).ok);
    FolderSnapshot fromCopy = snapshot(scratch("before/"));
    // Config/Arkivos entries are dropped because backedUpPart leaves them out as well.
    std::erase_if(fromCopy, [](const auto& e) { return e.first.startsWith("Config/Arkivos"); });
    EXPECT_EQ(fromCopy, current);
}

TEST_F(BackupSessionTest, RefusedArchiveMakesNoSafetyCopy)
{
    BackupSession session(setupFor(data(), backups()));
    writeFile(backups() + "bad.bkp", "not a backup");
    EXPECT_FALSE(session.extract(backups() + "bad.bkp", true));
    EXPECT_FALSE(session.lastError().isEmpty());
    // The archive is refused before any copy is made, so no safety copy exists and the folder
    // still holds only bad.bkp.
    EXPECT_TRUE(session.lastSafetyCopy().isEmpty());
    EXPECT_EQ(QDir(backups()).entryList(QDir::Files), QStringList { "bad.bkp" });
}

TEST_F(BackupSessionTest, RemembersTheFolderOfTheLastBackupAndParsesMasks)
{
    BackupSession session(setupFor(data(), backups()));
    EXPECT_TRUE(session.backupFolder().isEmpty());
    // With no backup made yet, listing falls back to the documents folder.
    EXPECT_EQ(session.listingFolder(), backups());
    QDir().mkpath(scratch("elsewhere"));
    ASSERT_TRUE(session.compress(scratch("elsewhere/h.bkp"), true));
    // A fresh session reports elsewhere/, so the folder of the last backup outlives the session
    // that made it.
    EXPECT_EQ(BackupSession(setupFor(data(), backups())).backupFolder(), scratch("elsewhere/"));

    EXPECT_EQ(BackupSession::parseMasks("\"*.bkp\","), QStringList { "*.bkp" });
    // Masks are quoted and comma-terminated; a doubled quote inside a mask becomes one quote.
    EXPECT_EQ(BackupSession::parseMasks("\"*.bkp\",\"a\"\"b\",\"*.zip\","),
        (QStringList { "*.bkp", "a\"b", "*.zip" }));
}
