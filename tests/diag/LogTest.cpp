// The daily log: its file name, its lines and how calls append to it.
#include "diag/Log.h"
#include "base/SystemFormats.h"
#include "support/Seams.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>

#include <sys/stat.h>

using namespace contivo;

namespace {

// Only the permission bits (mask 07777) of the path are returned; a failed stat gives 0xFFFF,
// which no mask can equal, so a missing path never matches an expected mode such as 0700.
unsigned modeOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0xFFFFu;
}

// A file that cannot be opened reads as an empty array, so a missing log compares equal to an
// empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class LogTest : public ::testing::Test {
protected:
    // The separators and the date and time patterns are fixed, so the expected timestamps have the
    // same form on any machine; TearDown puts them back for the other tests.
    void SetUp() override
    {
        SystemFormats::override(
            { QLatin1Char(','), QLatin1Char('.'), QStringLiteral("dd/MM/yyyy"), QStringLiteral("HH:mm:ss") });
    }
    void TearDown() override { SystemFormats::reset(); }

    QTemporaryDir m_tmp;
    // The tests move this clock with set() to control both the timestamps of the lines and the day
    // in the file name.
    FixedClock m_clock { QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)) };
};

TEST_F(LogTest, LinesCarryTheTimestampAndAListSharesOne)
{
    const QString folder = m_tmp.path() + QStringLiteral("/a/Debug");
    TLog log(folder);
    // Month and day carry no leading zero in the file name.
    EXPECT_EQ(log.fileName(), folder + QStringLiteral("/Log_2024_3_5.log"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The constructor creates missing parent folders too, here both "a" and "Debug", and the
    // folder comes out owner-only.
    EXPECT_EQ(modeOf(folder), 0700u);

    log.Write(QStringLiteral("Errore è grave"));
    m_clock.set(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 4)));
    // All the lines of one list share one timestamp, and every line ends with CR LF.
    log.WriteList({ QStringLiteral("uno"), QStringLiteral("due"), QStringLiteral("tre") });
    m_clock.set(QDateTime(QDate(2024, 3, 5), QTime(10, 0, 0)));
    // An empty list writes nothing, so the later clock time never appears in the file.
    log.WriteList({});
    EXPECT_EQ(readAll(log.fileName()),
        QByteArray("05/03/2024 09:07:03: Errore \xE8 grave\r\n"
                   "05/03/2024 09:07:04: uno\r\n"
                   "05/03/2024 09:07:04: due\r\n"
                   "05/03/2024 09:07:04: tre\r\n"));
    EXPECT_EQ(modeOf(log.fileName()), 0600u);
}

TEST_F(LogTest, TheDayIsThatOfTheLogsCreationAndLaterLogsAppend)
{
    const QString folder = m_tmp.path();
    m_clock.set(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)));
    // The day is fixed when the object is made: the write after midnight through beforeMidnight
    // still lands in the earlier file, while afterMidnight, made later, opens the new day's file.
    TLog beforeMidnight(folder);
    TLog sameDay(folder);
    beforeMidnight.Write(QStringLiteral("primo"));
    sameDay.Write(QStringLiteral("secondo"));
    m_clock.set(QDateTime(QDate(2025, 1, 1), QTime(0, 0, 1)));
    beforeMidnight.Write(QStringLiteral("dopo mezzanotte, stesso oggetto"));
    TLog afterMidnight(folder);
    afterMidnight.Write(QStringLiteral("nuovo giorno"));

    EXPECT_EQ(readAll(folder + QStringLiteral("/Log_2024_12_31.log")),
        QByteArray("31/12/2024 23:59:59: primo\r\n"
                   "31/12/2024 23:59:59: secondo\r\n"
                   "01/01/2025 00:00:01: dopo mezzanotte, stesso oggetto\r\n"));
    EXPECT_EQ(afterMidnight.fileName(), folder + QStringLiteral("/Log_2025_1_1.log"));
    EXPECT_EQ(readAll(afterMidnight.fileName()), QByteArray("01/01/2025 00:00:01: nuovo giorno\r\n"));
}

TEST_F(LogTest, AFileThatCannotBeOpenedRaisesAndEarlierLinesStay)
{
    TLog log(m_tmp.path());
    log.Write(QStringLiteral("prima"));
    const QByteArray before = readAll(log.fileName());
    // A folder standing where the log of another object would be written.
    const QString blocked = m_tmp.path() + QStringLiteral("/blocked");
    TLog other(blocked);
    // A folder created at the log's own file path makes opening it fail, so both write calls must
    // throw while the first log keeps its content.
    ASSERT_TRUE(QDir().mkpath(other.fileName()));
    EXPECT_THROW(other.Write(QStringLiteral("niente")), std::runtime_error);
    EXPECT_THROW(other.WriteList({ QStringLiteral("niente") }), std::runtime_error);
    EXPECT_EQ(readAll(log.fileName()), before);
}

}
