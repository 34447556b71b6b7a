#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

/// Output and argument helpers shared by the command files.
namespace contivo::cli {

/// Writes text and a newline as UTF-8 to stdout / stderr.
void printOut(const QString& text);
void printErr(const QString& text);

/// The name that stands for standard input or standard output where a file is read or written.
inline bool isStdStream(const QString& path)
{
    return path == QLatin1String("-");
}

/// Reads a whole file, or standard input for "-"; throws std::runtime_error when it cannot.
QByteArray readInput(const QString& path);

/// A file argument of a command that reads or writes through a path: "-" becomes a file in a
/// private temporary folder, filled from standard input first (input) or copied to standard
/// output by finish() (output); any other name is used as it is.
class StreamFile {
public:
    enum class Direction { Input, Output };
    /// fileName names the temporary file (its base name is the table name some writers show).
    StreamFile(
        const QString& argument, Direction direction, const QString& fileName = QStringLiteral("stdin"));
    /// The path the command works on.
    const QString& path() const { return m_path; }
    /// For an output "-": writes the temporary file to standard output. Throws when it cannot.
    void finish() const;

private:
    bool m_stream = false;
    QTemporaryDir m_dir;
    QString m_path;
};

/// A progress line on standard error, shown only when standard error is a terminal: each update
/// rewrites the line, done() ends it. Silent under redirection, so scripts see only results.
class ProgressLine {
public:
    explicit ProgressLine(QString label);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    bool shown() const { return m_shown; }
    void update(const QString& state);
    void done();

private:
    QString m_label;
    bool m_shown = false;
    bool m_open = false;
};

/// Simple option parser: "--name value" options and flags, the rest positional.
class Args {
public:
    /// Parses args; options listed in valueOptions take a value, those in flags take none.
    /// Any other "--" word makes ok() false.
    Args(const QStringList& args, const QStringList& valueOptions, const QStringList& flags = {});
    bool ok() const { return m_ok; }
    std::optional<QString> value(const QString& name) const;
    bool flag(const QString& name) const { return m_flags.contains(name); }
    const QStringList& positional() const { return m_positional; }

private:
    bool m_ok = true;
    QStringList m_flags;
    QList<QPair<QString, QString>> m_values;
    QStringList m_positional;
};

}
