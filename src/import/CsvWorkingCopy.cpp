#include "import/CsvWorkingCopy.h"

#include "base/Cp1252.h"
#include "base/LargeBlock.h"
#include "import/CsvNormalise.h"

#include <QBuffer>
#include <QByteArrayView>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace contivo {
namespace {

QString executableName()
{
    if (QCoreApplication::instance()) {
        const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        if (!name.isEmpty())
            return name;
    }
    return QStringLiteral("contivo");
}

std::runtime_error fileError(const QString& path, const QIODevice& file)
{
    return std::runtime_error(QStringLiteral("Cannot open file \"%1\". %2")
                                  .arg(QDir::toNativeSeparators(path), file.errorString())
                                  .toStdString());
}

// UTF-8 decoding of the source and of the copy, a piece at a time, giving exactly the text that
// QString::fromUtf8 gives for the whole: every piece ends at a line break (an ASCII byte), where a
// UTF-8 sequence can neither continue nor be left open, so the decoder needs no state between
// pieces. Like fromUtf8, a byte-order mark is dropped at the very start of the input only; one at
// the start of a later piece is text (a line that starts with it) and is kept.
class Utf8Pieces {
public:
    /// Decodes into text from position `at` on; what stands before stays.
    void decode(QByteArrayView bytes, QString& text, qsizetype at = 0)
    {
        QStringDecoder& decoder = m_first ? m_start : m_rest;
        m_first = false;
        text.resize(at + decoder.requiredSpace(bytes.size()));
        const QChar* const end = decoder.appendToBuffer(text.data() + at, bytes);
        text.resize(end - text.constData());
    }

private:
    bool m_first = true;
    QStringDecoder m_start { QStringDecoder::Utf8, QStringDecoder::Flag::Stateless };
    QStringDecoder m_rest { QStringDecoder::Utf8,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom };
};

// UTF-16 to UTF-8 as QString::toUtf8 does it, a surrogate without its partner becoming '?' (the
// normalisation may cut a pair when it drops a line's last character). out needs room for three
// bytes per character. Returns the end of the bytes written.
char* encodeUtf8(QStringView text, char* out)
{
    const char16_t* const s = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // Four ASCII characters at a time, the common case.
        while (n - i >= 4) {
            quint64 word;
            std::memcpy(&word, s + i, 8);
            if (word & 0xFF80FF80FF80FF80ULL)
                break;
            for (int k = 0; k < 4; ++k)
                out[k] = static_cast<char>(s[i + k]);
            out += 4;
            i += 4;
        }
        if (i == n)
            break;
        const char16_t c = s[i++];
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i < n && QChar::isLowSurrogate(s[i])) {
            const char32_t u = QChar::surrogateToUcs4(c, s[i++]);
            *out++ = static_cast<char>(0xF0 | (u >> 18));
            *out++ = static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            *out++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (u & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            *out++ = '?';
        } else {
            *out++ = static_cast<char>(0xE0 | (c >> 12));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The end of the source piece starting at pos: just after the last line break within pieceBytes,
// so a piece holds whole lines and a CR LF is never cut apart. A line longer than a piece makes
// its piece run on to the line's own break.
qsizetype pieceEnd(const char* data, qsizetype size, qsizetype pos, qsizetype pieceBytes)
{
    const qsizetype limit = std::min(size, pos + pieceBytes);
    if (limit == size)
        return size;
    const auto afterBreak = [&](qsizetype k) { // k is the index of a '\r' or '\n'
        return data[k] == '\r' && k + 1 < size && data[k + 1] == '\n' ? k + 2 : k + 1;
    };
    for (qsizetype k = limit - 1; k >= pos; --k)
        if (data[k] == '\n' || data[k] == '\r')
            return afterBreak(k);
    for (qsizetype k = limit; k < size; ++k)
        if (data[k] == '\n' || data[k] == '\r')
            return afterBreak(k);
    return size;
}

// Normalised text on its way to the copy: characters gather in text and go to the file as UTF-8
// once a piece's worth has gathered, through buffers reused for the whole copy.
class CopyWriter {
public:
    CopyWriter(QTemporaryFile& file, qsizetype pieceChars)
        : m_file(file)
        , m_pieceChars(pieceChars)
    {
        m_text.reserve(pieceChars + 4096);
    }

    QString& text() { return m_text; }

    void lineDone()
    {
        m_text.append(QLatin1Char('\n'));
        if (m_text.size() >= m_pieceChars)
            write();
    }

    void write()
    {
        m_bytes.resize(3 * m_text.size());
        const char* const end = encodeUtf8(m_text, m_bytes.data());
        const qsizetype size = end - m_bytes.constData();
        if (m_file.write(m_bytes.constData(), size) != size)
            throw fileError(m_file.fileName(), m_file);
        m_text.resize(0);
    }

private:
    QTemporaryFile& m_file;
    qsizetype m_pieceChars;
    QString m_text;
    QByteArray m_bytes;
};

// The copy's UTF-8 bytes built straight from the source bytes, for sources whose marks (delimiter
// and separator) are ASCII: such a byte stands for its character in cp1252 and in valid UTF-8
// alike, and never occurs inside another character, so lines can be split and normalised on the
// bytes as they are, without a round trip through UTF-16. cp1252 text is turned into UTF-8 on the
// way; UTF-8 text is copied, and so is ASCII while the encoding is still open.
enum class SourceEncoding { Undecided, Cp1252, Utf8 };

class Utf8Out {
public:
    Utf8Out(QTemporaryFile& file, qsizetype pieceBytes, SourceEncoding encoding)
        : m_file(file)
        , m_pieceBytes(pieceBytes)
        , m_fromCp1252(encoding == SourceEncoding::Cp1252)
    {
    }

    void setEncoding(SourceEncoding encoding) { m_fromCp1252 = encoding == SourceEncoding::Cp1252; }

    /// Makes room for a line of lineBytes source bytes, normalised or not.
    void reserveLine(qsizetype lineBytes)
    {
        const qsizetype used = m_w - m_buffer.data();
        const qsizetype need = used + 9 * lineBytes + 16;
        if (need > static_cast<qsizetype>(m_buffer.size())) {
            m_buffer.resize(static_cast<size_t>(std::max(need, m_pieceBytes + 4096)));
            m_w = m_buffer.data() + used;
        }
    }
    void put(char c) { *m_w++ = c; }
    void append(const char* s, qsizetype n)
    {
        if (m_fromCp1252) {
            m_w = cp1252::toUtf8Into(s, n, m_w);
        } else {
            // Fields are short: an inline copy beats a library call per field.
            for (; n >= 8; n -= 8, s += 8, m_w += 8)
                std::memcpy(m_w, s, 8);
            for (; n > 0; --n)
                *m_w++ = *s++;
        }
    }
    /// Drops the last character written, as QString::chop(1) drops the last UTF-16 unit: of a
    /// character beyond the 16-bit range the first half of its surrogate pair stays, and that lone
    /// half becomes '?' in UTF-8.
    void chopLast()
    {
        char* p = m_w - 1;
        while ((static_cast<unsigned char>(*p) & 0xC0) == 0x80)
            --p;
        const bool pair = m_w - p == 4;
        m_w = p;
        if (pair)
            *m_w++ = '?';
    }
    void lineDone()
    {
        put('\n');
        if (m_w - m_buffer.data() >= m_pieceBytes)
            write();
    }
    /// Where the next byte goes, to come back to with rewind.
    qsizetype offset() const { return m_w - m_buffer.data(); }
    void rewind(qsizetype offset) { m_w = m_buffer.data() + offset; }
    /// Writes each CR and LF from offset on as csv::kCopiedCr and csv::kCopiedLf (three bytes each
    /// in UTF-8).
    void encodeBreaksFrom(qsizetype offset)
    {
        const qsizetype end = this->offset();
        qsizetype breaks = 0;
        for (qsizetype i = offset; i < end; ++i)
            breaks += m_buffer[static_cast<size_t>(i)] == '\r' || m_buffer[static_cast<size_t>(i)] == '\n';
        if (breaks == 0)
            return;
        if (static_cast<size_t>(end + 2 * breaks) > m_buffer.size()) {
            m_buffer.resize(static_cast<size_t>(end + 2 * breaks));
        }
        char* const base = m_buffer.data();
        qsizetype w = end + 2 * breaks;
        for (qsizetype r = end; r-- > offset;) {
            const char c = base[r];
            if (c != '\r' && c != '\n') {
                base[--w] = c;
                continue;
            }
            const char16_t mark = c == '\r' ? csv::kCopiedCr : csv::kCopiedLf;
            base[--w] = static_cast<char>(0x80 | (mark & 0x3F));
            base[--w] = static_cast<char>(0x80 | ((mark >> 6) & 0x3F));
            base[--w] = static_cast<char>(0xE0 | (mark >> 12));
        }
        m_w = base + end + 2 * breaks;
    }
    void write()
    {
        const qsizetype size = m_w - m_buffer.data();
        if (m_file.write(m_buffer.data(), size) != size)
            throw fileError(m_file.fileName(), m_file);
        m_w = m_buffer.data();
    }

private:
    QTemporaryFile& m_file;
    qsizetype m_pieceBytes;
    bool m_fromCp1252;
    std::vector<char> m_buffer;
    char* m_w = nullptr;
};

constexpr quint64 kOnes = 0x0101010101010101ULL;
constexpr quint64 kHighBits = 0x8080808080808080ULL;

// Non-zero when a byte of v is zero.
constexpr quint64 hasZeroByte(quint64 v)
{
    return (v - kOnes) & ~v & kHighBits;
}

// csv::normaliseLine on bytes, for an ASCII delimiter and separator.
bool normaliseBytes(const char* s, qsizetype n, char d, char separator, Utf8Out& out)
{
    // Fields are short: an inline search beats a library call per field. Eight bytes at a time
    // as in nextBreak.
    const quint64 spread = kOnes * static_cast<unsigned char>(d);
    return csv::detail::normaliseFields(s, n, d, separator, out, [&](qsizetype from) {
        while (n - from >= 8) {
            quint64 word;
            std::memcpy(&word, s + from, 8);
            if (hasZeroByte(word ^ spread))
                break;
            from += 8;
        }
        while (from < n && s[from] != d)
            ++from;
        return from;
    });
}

// The index of the first CR or LF at or after from, size when none; nonAscii tells whether a byte
// before it has the top bit. Eight bytes at a time: a byte equal to a break makes its lane of
// (word ^ break) zero, which the usual zero-byte test finds.
qsizetype nextBreak(const char* data, qsizetype size, qsizetype from, bool& nonAscii)
{
    quint64 seen = 0;
    while (size - from >= 8) {
        quint64 word;
        std::memcpy(&word, data + from, 8);
        if (hasZeroByte(word ^ (kOnes * '\n')) | hasZeroByte(word ^ (kOnes * '\r')))
            break;
        seen |= word;
        from += 8;
    }
    while (from < size && data[from] != '\n' && data[from] != '\r')
        seen |= static_cast<unsigned char>(data[from++]);
    nonAscii = (seen & kHighBits) != 0;
    return from;
}

// The source read a window at a time into one reused buffer, so a file of any size costs the
// memory of a few pieces rather than its own size. Positions are relative to the window; advance
// drops what was handled and reads on.
class SourceWindow {
public:
    SourceWindow(QIODevice& file, const QString& path, qsizetype pieceBytes)
        : m_file(file)
        , m_path(path)
        , m_buffer(static_cast<size_t>(std::max<qsizetype>(2 * pieceBytes, 64)))
    {
        fill();
    }

    const char* data() const { return m_buffer.data(); }
    qsizetype size() const { return m_size; }
    /// True once the window reaches the end of the file.
    bool complete() const { return m_complete; }

    /// Drops the bytes before `from` and reads more after the rest; the buffer doubles when the
    /// rest fills half of it, so a line of any length fits in the end.
    void advance(qsizetype from)
    {
        m_size -= from;
        std::memmove(m_buffer.data(), m_buffer.data() + from, static_cast<size_t>(m_size));
        if (2 * m_size >= static_cast<qsizetype>(m_buffer.size()))
            m_buffer.resize(2 * m_buffer.size());
        fill();
    }

    /// True when the bytes from `from` in the window to the end of the file are valid UTF-8. The
    /// file is read ahead in pieces cut just after an ASCII byte (never inside a sequence of a
    /// valid text), and then set back where the window stopped.
    bool restIsValidUtf8(qsizetype from)
    {
        std::vector<char> carry(m_buffer.begin() + from, m_buffer.begin() + m_size);
        if (m_complete)
            return csv::isValidUtf8(carry.data(), static_cast<qsizetype>(carry.size()));
        const qint64 resume = m_file.pos();
        std::vector<char> piece(m_buffer.size());
        bool valid = true;
        for (;;) {
            const qint64 n = m_file.read(piece.data(), static_cast<qint64>(piece.size()));
            if (n < 0)
                throw fileError(m_path, m_file);
            if (n == 0)
                break;
            carry.insert(carry.end(), piece.begin(), piece.begin() + n);
            qsizetype cut = static_cast<qsizetype>(carry.size());
            while (cut > 0 && static_cast<unsigned char>(carry[static_cast<size_t>(cut - 1)]) >= 0x80)
                --cut;
            if (!csv::isValidUtf8(carry.data(), cut)) {
                valid = false;
                break;
            }
            carry.erase(carry.begin(), carry.begin() + cut);
        }
        valid = valid && csv::isValidUtf8(carry.data(), static_cast<qsizetype>(carry.size()));
        if (!m_file.seek(resume))
            throw fileError(m_path, m_file);
        return valid;
    }

private:
    void fill()
    {
        while (!m_complete && m_size < static_cast<qsizetype>(m_buffer.size())) {
            const qint64 n
                = m_file.read(m_buffer.data() + m_size, static_cast<qint64>(m_buffer.size()) - m_size);
            if (n < 0)
                throw fileError(m_path, m_file);
            if (n == 0)
                m_complete = true;
            m_size += n;
        }
    }

    QIODevice& m_file;
    const QString& m_path;
    std::vector<char> m_buffer;
    qsizetype m_size = 0;
    bool m_complete = false;
};

// The copy made on the bytes (see Utf8Out), a window of the source at a time. Lines split at
// CR LF, LF or CR as csv::forEachLine splits them; a line is handled once the window holds its
// break and the byte after it (a CR may be the first half of a CR LF), or the end of the file. An
// undecided encoding (a file without byte-order mark) is settled at the first line holding a
// non-ASCII byte: everything before is ASCII, which reads the same in both encodings, so the file
// is UTF-8 exactly when the rest is valid UTF-8. A file of ASCII alone is never checked
// separately. A value left open at the end of its line is looked for on the following lines and
// its lines become one row (see CsvWorkingCopy); when the window ends before that is decided, the
// line is done again with more of the source. Returns the encoding the source was read in.
SourceEncoding copyBytes(QTemporaryFile& file, SourceWindow& source, SourceEncoding encoding,
    const CsvInterface& layout, qsizetype pieceBytes, std::vector<qsizetype>& joinedLines)
{
    Utf8Out out(file, pieceBytes, encoding);
    const bool normalise = layout.delimiter.has_value();
    const char d = normalise ? static_cast<char>(layout.delimiter->unicode()) : '\0';
    const char separator = static_cast<char>(layout.separator.unicode());
    const auto settle = [&](qsizetype from) {
        encoding = source.restIsValidUtf8(from) ? SourceEncoding::Utf8 : SourceEncoding::Cp1252;
        out.setEncoding(encoding);
    };
    qsizetype lineIndex = 0;
    qsizetype pos = 0;
    for (;;) {
        const char* const data = source.data();
        const qsizetype size = source.size();
        const bool last = source.complete();
        // Whether the window ends too soon for a line ending at `end`.
        const auto cutShort
            = [&](qsizetype end) { return !last && (end >= size || (data[end] == '\r' && end + 1 >= size)); };
        if (pos >= size) {
            if (last)
                break;
            source.advance(pos);
            pos = 0;
            continue;
        }
        bool nonAscii = false;
        qsizetype lineEnd = nextBreak(data, size, pos, nonAscii);
        if (cutShort(lineEnd)) {
            source.advance(pos);
            pos = 0;
            continue;
        }
        if (nonAscii && encoding == SourceEncoding::Undecided)
            settle(pos);
        out.reserveLine(lineEnd - pos);
        if (normalise && lineIndex >= layout.headerRows) {
            const qsizetype start = out.offset();
            if (normaliseBytes(data + pos, lineEnd - pos, d, separator, out)) {
                const auto value
                    = csv::detail::findValueEnd(data, size, lineEnd, d, csv::kMaxExtraValueLines);
                if ((value.outcome == csv::detail::ValueContinuation::OutOfText && !last)
                    || (value.outcome == csv::detail::ValueContinuation::Closed && cutShort(value.end))) {
                    out.rewind(start);
                    source.advance(pos);
                    pos = 0;
                    continue;
                }
                if (value.outcome == csv::detail::ValueContinuation::Closed) {
                    // The lines of the value again, as one: its breaks lie inside the value.
                    out.rewind(start);
                    if (encoding == SourceEncoding::Undecided
                        && std::any_of(data + pos, data + value.end, [](char c) { return c & 0x80; }))
                        settle(pos);
                    out.reserveLine(value.end - pos);
                    normaliseBytes(data + pos, value.end - pos, d, separator, out);
                    out.encodeBreaksFrom(start);
                    joinedLines.push_back(lineIndex);
                    for (int k = 0; k < value.extraLines; ++k)
                        out.lineDone();
                    lineIndex += value.extraLines;
                    lineEnd = value.end;
                }
            }
        } else {
            out.append(data + pos, lineEnd - pos);
        }
        out.lineDone();
        ++lineIndex;
        if (lineEnd == size)
            break;
        pos = lineEnd + 1;
        if (data[lineEnd] == '\r' && pos < size && data[pos] == '\n')
            ++pos;
    }
    out.write();
    return encoding;
}

// The copy made through UTF-16, for marks outside ASCII and for marked UTF-8 that is not valid
// (its broken sequences become replacement characters exactly as QString::fromUtf8 makes them).
// A value left open at the end of its line is looked for in the text decoded so far; when that
// text ends first, the line waits for the next piece.
void copyText(QTemporaryFile& file, const char* data, qsizetype size, bool utf8, const CsvInterface& layout,
    qsizetype pieceBytes, std::vector<qsizetype>& joinedLines)
{
    Utf8Pieces decoder;
    QString text;
    text.reserve(pieceBytes + 4096);
    CopyWriter writer(file, pieceBytes);
    qsizetype lineIndex = 0;
    qsizetype kept = 0; // characters of lines waiting from the previous piece, at the start of text
    for (qsizetype pos = 0; pos < size;) {
        const qsizetype end = pieceEnd(data, size, pos, pieceBytes);
        if (utf8) {
            decoder.decode(QByteArrayView(data + pos, end - pos), text, kept);
        } else {
            text.resize(kept + end - pos);
            cp1252::decodeInto(data + pos, end - pos, text.data() + kept);
        }
        pos = end;
        const bool last = pos == size;
        const QChar* const s = text.constData();
        const qsizetype n = text.size();
        qsizetype p = 0; // start of the next line
        while (p < n) {
            qsizetype e = p;
            while (e < n && s[e] != QLatin1Char('\n') && s[e] != QLatin1Char('\r'))
                ++e;
            QString& out = writer.text();
            if (layout.delimiter && lineIndex >= layout.headerRows) {
                const qsizetype start = out.size();
                if (csv::normaliseLine(QStringView(s + p, e - p), *layout.delimiter, layout.separator, out)) {
                    const auto value
                        = csv::detail::findValueEnd(s, n, e, *layout.delimiter, csv::kMaxExtraValueLines);
                    if (value.outcome == csv::detail::ValueContinuation::OutOfText && !last) {
                        out.truncate(start);
                        break; // decided with the next piece
                    }
                    if (value.outcome == csv::detail::ValueContinuation::Closed) {
                        out.truncate(start);
                        csv::normaliseLine(
                            QStringView(s + p, value.end - p), *layout.delimiter, layout.separator, out);
                        csv::encodeLineBreaks(out, start);
                        joinedLines.push_back(lineIndex);
                        for (int k = 0; k < value.extraLines; ++k)
                            writer.lineDone();
                        lineIndex += value.extraLines;
                        e = value.end;
                    }
                }
            } else {
                out.append(QStringView(s + p, e - p));
            }
            writer.lineDone();
            ++lineIndex;
            p = e < n && s[e] == QLatin1Char('\r') && e + 1 < n && s[e + 1] == QLatin1Char('\n') ? e + 2
                                                                                                 : e + 1;
        }
        kept = p < n ? n - p : 0;
        if (kept > 0)
            text.remove(0, p);
        else
            text.resize(0);
    }
    writer.write();
}

// A file's bytes as they were when read: `size` bytes at the start of `block`.
struct SourceBytes {
    LargeBlock block;
    qsizetype size = 0;
};

SourceBytes readWholeSource(QFile& source, const QString& path)
{
    SourceBytes out;
    const qint64 expected = std::max<qint64>(source.size(), 0);
    out.block = LargeBlock(static_cast<std::size_t>(expected));
    while (out.size < expected) {
        const qint64 n
            = source.read(reinterpret_cast<char*>(out.block.data()) + out.size, expected - out.size);
        if (n < 0)
            throw fileError(path, source);
        if (n == 0)
            return out; // cut short meanwhile: what was there
        out.size += n;
    }
    // A file that grew meanwhile (or reports no size, as some special files do): the rest too.
    const QByteArray rest = source.readAll();
    if (source.error() != QFileDevice::NoError)
        throw fileError(path, source);
    if (!rest.isEmpty()) {
        LargeBlock bigger(static_cast<std::size_t>(out.size + rest.size()));
        if (out.size > 0) // a source that reported no size has no block yet
            std::memcpy(bigger.data(), out.block.data(), static_cast<std::size_t>(out.size));
        std::memcpy(bigger.data() + out.size, rest.constData(), static_cast<std::size_t>(rest.size()));
        out.block = std::move(bigger);
        out.size += rest.size();
    }
    return out;
}

}

CsvWorkingCopy::CsvWorkingCopy(const QString& csvPath, const CsvInterface& layout, qsizetype pieceBytes)
    : m_file(QDir::tempPath() + QLatin1Char('/') + executableName() + QStringLiteral(".XXXXXX.temp.csv"))
    , m_pieceBytes(std::max<qsizetype>(pieceBytes, 1))
{
    if (QDir::tempPath().isEmpty())
        throw std::runtime_error("Cannot create the working copy: no temporary folder");
    QFile source(csvPath);
    if (!source.open(QIODevice::ReadOnly))
        throw fileError(csvPath, source);
    // The source is read, never mapped: another program cutting the file short while it is mapped
    // would kill the process. A file that changes size meanwhile is read as far as it goes.
    const bool asciiMarks
        = layout.separator.unicode() < 0x80 && (!layout.delimiter || layout.delimiter->unicode() < 0x80);
    SourceBytes whole;
    if (asciiMarks) {
        // With ASCII marks the copy is made a window at a time (see copyBytes). A source that
        // cannot seek back (a pipe, a special file) is read whole first and windowed from memory.
        QBuffer held;
        QIODevice* in = &source;
        if (source.isSequential()) {
            whole = readWholeSource(source, csvPath);
            held.setData(
                QByteArray::fromRawData(reinterpret_cast<const char*>(whole.block.data()), whole.size));
            held.open(QIODevice::ReadOnly);
            in = &held;
        }
        SourceWindow window(*in, csvPath, m_pieceBytes);
        // Same rule as csv::decodeCsvBytes: a byte-order mark, or valid UTF-8 with non-ASCII
        // bytes, means UTF-8 (the mark itself dropped); anything else is cp1252.
        const auto startsWithBom
            = [&] { return QByteArrayView(window.data(), window.size()).startsWith("\xEF\xBB\xBF"); };
        const bool bom = startsWithBom();
        if (!bom || window.restIsValidUtf8(3)) {
            if (bom) {
                window.advance(3);
                // QString::fromUtf8 drops a byte-order mark at the start of what it decodes: a
                // second one right after the first goes too.
                if (startsWithBom())
                    window.advance(3);
            }
            // QTemporaryFile creates the file exclusively, readable and writable by the owner only.
            if (!m_file.open())
                throw fileError(m_file.fileTemplate(), m_file);
            const SourceEncoding read = copyBytes(m_file, window,
                bom ? SourceEncoding::Utf8 : SourceEncoding::Undecided, layout, m_pieceBytes, m_joinedLines);
            m_utf8Text = read == SourceEncoding::Utf8;
            if (!m_file.flush())
                throw fileError(m_file.fileName(), m_file);
            return;
        }
        // Marked UTF-8 that is not valid: through UTF-16 below, as a whole.
        if (!source.isSequential() && !source.seek(0))
            throw fileError(csvPath, source);
    }
    if (!whole.block.data() && whole.size == 0)
        whole = readWholeSource(source, csvPath);
    const char* data = reinterpret_cast<const char*>(whole.block.data());
    qsizetype size = whole.size;

    const QByteArray bytes = QByteArray::fromRawData(data, size);
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (bom) {
        data += 3;
        size -= 3;
    }

    // QTemporaryFile creates the file exclusively, readable and writable by the owner only.
    if (!m_file.open())
        throw fileError(m_file.fileTemplate(), m_file);

    m_utf8Text = bom || csv::looksLikeUtf8(bytes);
    copyText(m_file, data, size, m_utf8Text, layout, m_pieceBytes, m_joinedLines);
    if (!m_file.flush())
        throw fileError(m_file.fileName(), m_file);
}

void CsvWorkingCopy::forEachPiece(const std::function<bool(QStringView)>& fn)
{
    if (!m_file.seek(0))
        throw fileError(m_file.fileName(), m_file);
    Utf8Pieces decoder;
    QByteArray bytes;
    QString text;
    qsizetype kept = 0; // bytes of a line begun in the previous piece, at the start of bytes
    for (;;) {
        bytes.resize(kept + m_pieceBytes);
        const qint64 got = m_file.read(bytes.data() + kept, m_pieceBytes);
        if (got < 0)
            throw fileError(m_file.fileName(), m_file);
        const qsizetype filled = kept + got;
        qsizetype cut = filled; // at the end of the file, whatever is left is the last line
        if (got > 0) {
            // The copy's lines end with '\n': decode up to the last one and keep the rest.
            const auto lastBreak = std::string_view(bytes.constData() + kept, got).rfind('\n');
            if (lastBreak == std::string_view::npos) {
                kept = filled;
                continue;
            }
            cut = kept + static_cast<qsizetype>(lastBreak) + 1;
        }
        if (cut > 0) {
            decoder.decode(QByteArrayView(bytes.constData(), cut), text);
            if (!fn(text))
                return;
        }
        if (got == 0)
            return;
        kept = filled - cut;
        std::memmove(bytes.data(), bytes.constData() + cut, kept);
    }
}

}
