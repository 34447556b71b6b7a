#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace contivo {

/// A daily log: timestamped lines appended to <folder>/Log_<year>_<month>_<day>.log (no leading
/// zeros), the date being that of the log's creation. The file is cp1252 text with CR LF line
/// ends; each line is the short date and long time of the system, ": " and the text. The file is
/// open only during a call. Each call appends all its lines with one write on a descriptor opened
/// for appending, so a crash in the middle of a call cannot damage the lines already there, and
/// two writers never interleave inside a call's lines.
class TLog {
public:
    /// Builds the file name for today (through the clock) and creates the folder (0700) with its
    /// missing parents.
    explicit TLog(const QString& folder);

    /// Appends one line with the current timestamp. Throws std::runtime_error when the file
    /// cannot be opened or written. A new file is created owner-only (0600).
    void Write(const QString& text);
    /// Appends one line per string, all with one timestamp taken before the first.
    void WriteList(const QStringList& lines);

    /// The full path of the log file.
    const QString& fileName() const { return m_fileName; }

private:
    void append(const QStringList& lines);
    QString m_fileName;
};

/// The timestamp of a log line for a moment: short date, a blank, long time.
QString LogTimestamp(const QDateTime& moment);

}
