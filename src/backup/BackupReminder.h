#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace contivo {

class TConfigurazione;

/// The whole days between the day of the last backup and today, without sign; -1 when either
/// date is not a valid date.
qint64 BackupAgeInDays(const QDate& last, const QDateTime& now);

/// The reminder's question when a backup is due, or an empty text: period 0 or less disables it;
/// otherwise it is due when the days since the last backup are more than the period. The day
/// number 0 (30/12/1899) means no backup yet.
QString BackupReminderText(int period, const QDate& last, const QDateTime& now);

/// The question for the settings store: Backup/BackupAutomatico and Backup/UltimoBackup.
QString BackupReminderText(const TConfigurazione& settings, const QDateTime& now);

}
