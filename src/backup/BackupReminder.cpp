/*
 * Decides whether the start-up reminder asks for a backup. The settings overload reads the period
 * and the last backup date, and the core overload turns the day count into a question or an empty
 * text.
 */
#include "backup/BackupReminder.h"

#include "base/DateTime.h"
#include "base/SystemFormats.h"
#include "config/TConfigurazione.h"

#include <cmath>

namespace contivo {

qint64 BackupAgeInDays(const QDate& last, const QDateTime& now)
{
    if (!last.isValid() || !now.isValid())
        return -1;
    const auto lastDay = static_cast<qint64>(std::trunc(dt::fromDate(last)));
    const auto today = static_cast<qint64>(std::trunc(dt::fromDate(now.date())));
    // The count has no sign, so a last backup dated after today also counts: last 1 March with
    // today 10 March gives 9.
    return std::llabs(today - lastDay);
}

QString BackupReminderText(int period, const QDate& last, const QDateTime& now)
{
    if (period <= 0)
        return {};
    const qint64 days = BackupAgeInDays(last, now);
    // A backup is due only when the days are strictly more than the period: a period of 7 asks at
    // 8 days, not at 7.
    if (days < 0 || days <= period)
        return {};
    if (dt::fromDate(last) == 0)
        return QStringLiteral("Non è ancora stato creato alcun backup. Creare un nuovo backup?");
    return QStringLiteral("L'ultimo backup risale al ") + SystemFormats::formatDate(last)
        + QStringLiteral(". Creare un nuovo backup?");
}

QString BackupReminderText(const TConfigurazione& settings, const QDateTime& now)
{
    const int period = settings.ReadInteger(QStringLiteral("Backup"), QStringLiteral("BackupAutomatico"), 0);
    if (period <= 0)
        return {};
    // An absent UltimoBackup falls back to day 0, which the core overload reports as no backup
    // yet.
    const QDate last
        = settings.ReadDate(QStringLiteral("Backup"), QStringLiteral("UltimoBackup"), dt::toDate(0));
    return BackupReminderText(period, last, now);
}

}
