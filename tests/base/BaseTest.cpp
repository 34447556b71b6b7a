/*
 * Tests the base helpers. The cp1252 codec must round-trip all 256 bytes and handle ASCII taken in
 * groups of eight. The checks also cover splitting and joining strings, day numbers with the time
 * as a fraction of a day, and locale formats with an Italian fallback. writeFileAtomically must
 * replace a file whole or not at all: the result is owner-only, no temporary file is left, a full
 * disk fails loudly, and a read-only file is refused. The full-disk test mounts a small tmpfs
 * through FullDisk and so needs root; it is skipped elsewhere and fails under CI.
 */
#include "base/AtomicFile.h"
#include "base/Cp1252.h"
#include "base/DateTime.h"
#include "base/StringUtils.h"
#include "base/SystemFormats.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace contivo;

TEST(Cp1252, RoundTripsEveryByteAndMapsTheEuro)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Every byte from 0 to 255 must decode and encode back unchanged, including 0x80, which maps
    // to the euro sign U+20AC.
    EXPECT_EQ(cp1252::encode(cp1252::decode(all)), all);
    EXPECT_EQ(cp1252::decode(QByteArray("\x80")), QString(QChar(0x20AC)));
    EXPECT_EQ(cp1252::encode(QString::fromUtf8("€. è")), QByteArray("\x80. \xE8"));
    // A character outside the code page encodes as '?', and canEncode reports false for it.
    EXPECT_EQ(cp1252::encode(QString::fromUtf8("日")), QByteArray("?"));
    EXPECT_FALSE(cp1252::canEncode(QString::fromUtf8("日")));
    // ASCII is taken eight characters at a time: a character outside it at every position of the
    // first and second group, after whole groups, and at the very end.
    for (int at = 0; at < 19; ++at) {
        // 19 characters are two full groups of eight plus three more, so position 'at' covers
        // every slot of both groups and the tail after them.
        const QString ascii = QStringLiteral("abcdefghijklmnopqrs");
        QString withEuro = ascii;
        withEuro[at] = QChar(0x20AC);
        QByteArray expected = ascii.toLatin1();
        expected[at] = '\x80';
        EXPECT_EQ(cp1252::encode(withEuro), expected) << at;
        EXPECT_TRUE(cp1252::canEncode(withEuro)) << at;
        QString withForeign = ascii;
        withForeign[at] = QChar(0x65E5);
        expected[at] = '?';
        EXPECT_EQ(cp1252::encode(withForeign), expected) << at;
        EXPECT_FALSE(cp1252::canEncode(withForeign)) << at;
    }
    // A string of exactly one group of eight ASCII characters, with nothing after it.
    EXPECT_TRUE(cp1252::canEncode(QStringLiteral("abcdefgh")));
}

TEST(StringHelpers, BeforeAfterSplitJoin)
{
    EXPECT_EQ(str::before("a_b_c", "_"), "a");
    EXPECT_EQ(str::before("abc", "_"), "abc");
    // By default, before() returns the whole text when the separator is missing; passing false
    // makes it return an empty string instead.
    EXPECT_EQ(str::before("abc", "_", false), "");
    EXPECT_EQ(str::after("a_b_c", "_"), "b_c");
    EXPECT_EQ(str::after("abc", "_"), "");

    struct Case {
        QString text;
        bool trim;
        QStringList items;
    };
    // A trailing separator adds no empty last item, a lone ";" yields one empty item, and an empty
    // text yields no items.
    const Case cases[] = {
        { "a;b;c", false, { "a", "b", "c" } },
        { "a;;c", false, { "a", "", "c" } },
        { "a;b;", false, { "a", "b" } },
        { ";", false, { "" } },
        { "", false, {} },
        { " a ; b ", true, { "a", "b" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(str::split(c.text, ';', c.trim), c.items) << c.text.toStdString();
    EXPECT_EQ(str::joinCrLf({ "a", "b" }), "a\r\nb");
    // Surrounding spaces are trimmed and exactly one trailing "/" is kept.
    EXPECT_EQ(str::withTrailingSeparator(" /x/y "), "/x/y/");
    EXPECT_EQ(str::withTrailingSeparator("/x/"), "/x/");
}

TEST(DateNumbers, ConvertBothWays)
{
    // Day 0 is 1899-12-30, and the fraction is the time of day: 14:30 adds 14.5/24. toDate drops
    // the fraction, so 45291.6 is still 2023-12-31.
    EXPECT_EQ(dt::fromDate(QDate(1899, 12, 30)), 0);
    EXPECT_EQ(dt::fromDate(QDate(2023, 12, 31)), 45291);
    EXPECT_EQ(dt::toDate(45291.6), QDate(2023, 12, 31));
    const QDateTime t(QDate(2023, 12, 31), QTime(14, 30));
    EXPECT_DOUBLE_EQ(dt::fromDateTime(t), 45291 + 14.5 / 24);
    EXPECT_EQ(dt::toDateTime(dt::fromDateTime(t)), t);
    EXPECT_EQ(dt::lastDayOfMonth(2024, 2), QDate(2024, 2, 29));
    EXPECT_EQ(dt::firstDayOfMonth(2024, 7), QDate(2024, 7, 1));
    // Values out of range and NaN give an invalid date rather than a wrapped one.
    EXPECT_FALSE(dt::toDate(1e300).isValid());
    EXPECT_FALSE(dt::toDate(std::nan("")).isValid());
    EXPECT_FALSE(dt::toDateTime(-1e300).isValid());
    EXPECT_EQ(dt::monthName(1), "Gennaio");
    EXPECT_EQ(dt::monthName(12), "Dicembre");
    EXPECT_EQ(dt::monthName(13), "");
}

TEST(SystemFormatsTest, ItalianFallbackFourDigitYearsAndNumbers)
{
    const auto c = SystemFormats::fromLocale(QLocale::c());
    // The C locale has no Italian settings, so the Italian comma and dd/MM/yyyy are used.
    EXPECT_EQ(c.decimalSeparator, ',');
    EXPECT_EQ(c.shortDate, "dd/MM/yyyy");
    const auto us = SystemFormats::fromLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_FALSE(us.shortDate.contains("yyyyy"));
    EXPECT_TRUE(us.shortDate.contains("yyyy")) << us.shortDate.toStdString();

    SystemFormats::override(c);
    EXPECT_EQ(SystemFormats::formatFixed(1234.5, 2), "1234,50");
    // -0.001 rounds to zero and prints without a minus sign.
    EXPECT_EQ(SystemFormats::formatFixed(-0.001, 2), "0,00");
    EXPECT_EQ(SystemFormats::formatGeneral(0.1), "0,1");
    EXPECT_EQ(str::toDoubleDef("12,5", -1), 12.5);
    // With a comma as the decimal separator, "12.5" is rejected and the default is returned.
    EXPECT_EQ(str::toDoubleDef("12.5", -1), -1);
    EXPECT_EQ(str::toDoubleDef("abc", -1), -1);
    EXPECT_EQ(SystemFormats::formatDate(QDate(2024, 3, 5)), "05/03/2024");
    SystemFormats::reset();
}

TEST(AtomicFileTest, ReplacesContentAndReportsFailure)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.bin");
    writeFileAtomically(path, "one");
    writeFileAtomically(path, "two");
    EXPECT_EQ(readWholeFile(path), "two");
    // Both a missing target folder and a missing file to read raise std::runtime_error.
    EXPECT_THROW(writeFileAtomically(dir.filePath("missing/f.bin"), "x"), std::runtime_error);
    EXPECT_THROW(readWholeFile(dir.filePath("nothing")), std::runtime_error);
}

TEST(AtomicFileTest, WrittenFilesAreOwnerOnlyWhetherNewOrReplaced)
{
    QTemporaryDir dir;
    // With this umask a plain new file would come out 0644, so a 0600 result must come from the
    // writer itself.
    const mode_t saved = ::umask(022); // under which a plain new file comes out 0644
    const QString fresh = dir.filePath("new.bin");
    const QString replaced = dir.filePath("old.bin");
    {
        QFile old(replaced);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ::chmod(QFile::encodeName(replaced).constData(), 0644);
    writeFileAtomically(fresh, "fresh");
    writeFileAtomically(replaced, "replaced");
    ::umask(saved);
    for (const QString& path : { fresh, replaced }) {
        struct stat st { };
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << path.toStdString();
    }
    EXPECT_EQ(readWholeFile(replaced), "replaced");
    // No temporary file is left beside them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

namespace {

/// A small tmpfs mounted for one test, filled to the last byte; unmounted at the end.
class FullDisk {
public:
    FullDisk()
    {
        m_path = m_dir.filePath("disco");
        QDir().mkpath(m_path);
        // Mounting needs root; otherwise the folder is a plain directory and mounted() stays
        // false.
        if (::geteuid() != 0)
            return;
        QProcess mount;
        // 256 KiB is small enough to fill quickly.
        mount.start("mount", { "-t", "tmpfs", "-o", "size=256k", "tmpfs", m_path });
        m_mounted = mount.waitForFinished(30000) && mount.exitStatus() == QProcess::NormalExit
            && mount.exitCode() == 0;
    }
    ~FullDisk()
    {
        // The lazy unmount (-l) detaches the mount even if something still holds it open.
        if (m_mounted)
            QProcess::execute("umount", { "-l", m_path });
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_path; }
    void fill()
    {
        // Big pieces first, then single bytes, until the file system refuses.
        for (qint64 piece : { 65536, 4096, 1 }) {
            QFile filler(m_path + QStringLiteral("/riempimento%1").arg(piece));
            if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                return;
            const QByteArray bytes(piece, '\0');
            while (filler.write(bytes) == piece) { }
        }
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
};

}

TEST(AtomicFileTest, FullDiskLeavesTheOldFileAndSaysSo)
{
    FullDisk disk;
    // Under CI the mount must work, so failing to mount fails the test; on other machines the test
    // is skipped.
    if (!disk.mounted()) {
        if (qEnvironmentVariableIsSet("CI"))
            FAIL() << "CI runs as root and must mount a tmpfs for this test";
        GTEST_SKIP() << "needs root to mount a small tmpfs";
    }
    // Sizes below and above Qt's write buffer: a small file reaches the disk only when flushed.
    for (const int size : { 40, 2000, 60000 }) {
        SCOPED_TRACE(size);
        const QString path = disk.path() + QStringLiteral("/Casa%1.OUT").arg(size);
        // The old content is half the new size, so the replacement needs space the full disk no
        // longer has.
        writeFileAtomically(path, QByteArray(size / 2, 'o'));
        const QByteArray old = readWholeFile(path);
        disk.fill();
        try {
            writeFileAtomically(path, QByteArray(size, 'n'));
            FAIL() << "a write on a full disk reported success";
        } catch (const std::runtime_error& e) {
            // The error message must name the file that was being written.
            EXPECT_NE(std::string(e.what()).find(path.toStdString()), std::string::npos) << e.what();
        }
        EXPECT_EQ(readWholeFile(path), old);
        // No temporary file is left beside it.
        for (const QString& name : QDir(disk.path()).entryList(QDir::Files | QDir::Hidden))
            EXPECT_TRUE(name.startsWith("riempimento")
                || QRegularExpression("^Casa\\d+\\.OUT$").match(name).hasMatch())
                << "left behind: " << name.toStdString();
        // The fillers are removed so the next size starts on a disk with free space.
        for (const QString& name : QDir(disk.path()).entryList({ "riempimento*" }, QDir::Files))
            QFile::remove(disk.path() + "/" + name);
    }
}

TEST(AtomicFileTest, ReadOnlyFileIsNeverReplacedEvenByAnAdministrator)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Casa.OUT");
    writeFileAtomically(path, "old rows");
    // Read-only for its owner; the folder stays writable, so only the file's mode can refuse.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    try {
        writeFileAtomically(path, "new rows");
        FAIL() << "a read-only file was replaced";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("read-only"), std::string::npos) << e.what();
    }
    EXPECT_EQ(readWholeFile(path), "old rows");
    // Only the original file remains; no temporary file was created or left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "Casa.OUT" });
}
