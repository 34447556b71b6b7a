/*
 * Implements the command-line helpers: reading a path or standard input, staging "-" file
 * arguments through a private temporary file, a progress line on stderr that appears only on a
 * terminal, UTF-8 printing, and a small option parser. A StreamFile for input is filled from stdin
 * in its constructor. For output, finish() must be called after the command has written the file,
 * so that its bytes reach stdout. ProgressLine tracks in m_open whether a line is still
 * unterminated, so the newline is written at most once.
 */
#include "cli/CliIo.h"

#include "base/AtomicFile.h"

#include <QFile>

#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace contivo::cli {

QByteArray readInput(const QString& path)
{
    if (!isStdStream(path))
        return readWholeFile(path);
    QFile in;
    // Wraps the already open stdin; readAll collects everything up to end of input.
    if (!in.open(stdin, QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read standard input");
    return in.readAll();
}

StreamFile::StreamFile(const QString& argument, Direction direction, const QString& fileName)
    : m_stream(isStdStream(argument))
    , m_path(argument)
{
    if (!m_stream)
        return;
    if (!m_dir.isValid())
        throw std::runtime_error("Cannot create a temporary folder");
    m_path = m_dir.filePath(fileName);
    // All of stdin is copied into the temporary file before the command sees the path. An output
    // file is not created here.
    if (direction == Direction::Input)
        writeFileAtomically(m_path, readInput(argument));
}

void StreamFile::finish() const
{
    if (!m_stream)
        return;
    const QByteArray bytes = readWholeFile(m_path);
    // A short write or a failed flush throws, so truncated output ends in an error rather than
    // exit 0.
    if (std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout)
            != static_cast<size_t>(bytes.size())
        || std::fflush(stdout) != 0)
        throw std::runtime_error("Cannot write standard output");
}

ProgressLine::ProgressLine(QString label)
    : m_label(std::move(label))
    , m_shown(::isatty(STDERR_FILENO) == 1)
{
}

ProgressLine::~ProgressLine()
{
    done();
}

void ProgressLine::update(const QString& state)
{
    if (!m_shown)
        return;
    // Carriage return and erase-to-end: the line is rewritten in place.
    const QByteArray bytes
        = (QStringLiteral("\r") + m_label + QStringLiteral(": ") + state).toUtf8() + "\033[K";
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
    m_open = true;
}

void ProgressLine::done()
{
    // m_open is reset, so a second done() (for example the destructor after an explicit call) adds
    // no extra newline.
    if (m_open)
        std::fputc('\n', stderr);
    m_open = false;
}

void printOut(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, bytes.size(), stdout);
    std::fputc('\n', stdout);
}

void printErr(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, bytes.size(), stderr);
    std::fputc('\n', stderr);
}

Args::Args(const QStringList& args, const QStringList& valueOptions, const QStringList& flags)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a.startsWith(QLatin1String("--"))) {
            const QString name = a.mid(2);
            // A value option needs a following word. A trailing "--year" with nothing after it
            // falls through to the flags check and makes ok() false. The following word is taken
            // as the value even if it starts with "--".
            if (valueOptions.contains(name) && i + 1 < args.size())
                m_values.append({ name, args[++i] });
            else if (flags.contains(name))
                m_flags << name;
            else
                m_ok = false;
        } else {
            m_positional << a;
        }
    }
}

std::optional<QString> Args::value(const QString& name) const
{
    // The first occurrence wins: "--year 1 --year 2" gives "1".
    for (const auto& [n, v] : m_values)
        if (n == name)
            return v;
    return std::nullopt;
}

}
