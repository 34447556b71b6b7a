/*
 * Checks the reminder logic with a fixed Italian short date, dd/MM/yyyy. BackupReminderText
 * returns an empty string when nothing should be asked, or the question text when the period is
 * positive and the last backup is more than the period away in whole days. The gap is counted
 * either way, so a clock set back also counts. Day 0, which is dt::toDate(0), means no backup was
 * ever made; an invalid date asks nothing. BackupAgeInDays gives the unsigned whole-day gap, or -1
 * for an invalid date.
 */
#include "backup/BackupReminder.h"

#include "base/DateTime.h"
#include "base/SystemFormats.h"
#include "support/TestSeams.h"

#include <gtest/gtest.h>

using namespace contivo;

namespace {

class ItalianFormats : public ::testing::Test {
protected:
    void SetUp() override
    {
        SystemFormats::Formats f = SystemFormats::current();
        f.shortDate = "dd/MM/yyyy";
        SystemFormats::override(f);
    }
    void TearDown() override { SystemFormats::reset(); }
};

}

using BackupReminder = ItalianFormats;

TEST_F(BackupReminder, DayArithmetic)
{
    // The time is just before midnight, so the cases check that days are counted as calendar
    // dates, not as 24-hour spans.
    const QDateTime now(QDate(2026, 3, 10), QTime(23, 59, 30));
    const QString none;
    const QString firstRun = "Non è ancora stato creato alcun backup. Creare un nuovo backup?";
    struct Case {
        const char* what;
        int period;
        QDate last;
        QString expected;
    };
    const Case cases[] = {
        { "period 0 disables the reminder", 0, dt::toDate(0), none },
        { "a negative period disables it too", -3, QDate(2020, 1, 1), none },
        { "first run with period 1", 1, dt::toDate(0), firstRun },
        { "first run with a long period", 3650, dt::toDate(0), firstRun },
        { "the 7th day with period 7: not yet", 7, QDate(2026, 3, 3), none },
        { "the 8th day with period 7", 7, QDate(2026, 3, 2),
            "L'ultimo backup risale al 02/03/2026. Creare un nuovo backup?" },
        { "a backup made today", 1, QDate(2026, 3, 10), none },
        { "a clock set back: the last backup 8 days ahead", 7, QDate(2026, 3, 18),
            "L'ultimo backup risale al 18/03/2026. Creare un nuovo backup?" },
        { "a clock set back by 7 days only", 7, QDate(2026, 3, 17), none },
        { "a date that is not valid", 1, QDate(), none },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(BackupReminderText(c.period, c.last, now), c.expected);
    }
}

TEST_F(BackupReminder, DaysCountWholeDaysWithoutSign)
{
    EXPECT_EQ(BackupAgeInDays(QDate(2026, 3, 9), QDateTime(QDate(2026, 3, 10), QTime(0, 0, 1))), 1);
    // The date lies a day ahead of now, and the result is still 1 rather than -1.
    EXPECT_EQ(BackupAgeInDays(QDate(2026, 3, 11), QDateTime(QDate(2026, 3, 10), QTime(23, 0))), 1);
    // 2025 is not a leap year, so one calendar year here is 365 days.
    EXPECT_EQ(BackupAgeInDays(QDate(2025, 3, 10), QDateTime(QDate(2026, 3, 10), QTime(12, 0))), 365);
    EXPECT_EQ(BackupAgeInDays(QDate(), QDateTime(QDate(2026, 3, 10), QTime(12, 0))), -1);
}
