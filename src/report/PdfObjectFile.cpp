/*
 * Writes a PDF object by object through a save file, recording each object's byte offset so that
 * finish can emit the cross-reference table and trailer, then flush, sync and commit the file
 * under its target name. Object numbers are 1-based: reserve hands out a number ahead of writing,
 * and beginObject grows the offset list when a higher number is written directly. A failed write
 * marks the file broken so that every later write throws too. PdfDeflater reuses one zlib stream
 * and output buffer across calls, and the hex and text-string helpers build PDF string syntax.
 */
#include "report/PdfObjectFile.h"

#include "base/AtomicFile.h"

#include <QFileInfo>

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace contivo::report {

PdfObjectFile::PdfObjectFile(const QString& path, const QByteArray& version)
    : m_path(path)
    , m_file(path)
{
    const QFileInfo existing(path);
    // A target that exists without owner write permission is refused before anything is opened.
    if (existing.isFile() && !(existing.permissions() & QFileDevice::WriteOwner))
        fail(QStringLiteral("Il file è di sola lettura."));
    if (!m_file.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("Impossibile creare il file \"%1\". %2")
                                     .arg(path, m_file.errorString())
                                     .toStdString());
    if (!m_file.setPermissions(kPrivateFilePermissions))
        fail(m_file.errorString());
    write("%PDF-" + version + "\n%\xE2\xE3\xCF\xD3\n");
}

PdfObjectFile::~PdfObjectFile()
{
    // QSaveFile removes its temporary file when it is destroyed without a commit.
    if (!m_finished && m_file.isOpen())
        m_file.cancelWriting();
}

void PdfObjectFile::fail(const QString& reason) const
{
    throw std::runtime_error(
        QStringLiteral("Impossibile scrivere il file \"%1\". %2").arg(m_path, reason).toStdString());
}

void PdfObjectFile::write(const QByteArray& bytes)
{
    if (m_broken)
        fail(QStringLiteral("Una scrittura precedente non è riuscita."));
    // A short write sets m_broken, so every later write throws at once instead of producing a file
    // with wrong offsets.
    if (m_file.write(bytes) != bytes.size()) {
        m_broken = true;
        fail(m_file.errorString());
    }
}

int PdfObjectFile::reserve()
{
    // The number returned is the new size, so numbers run 1, 2, 3, … and map to index number - 1.
    // Offset 0 stays until the object is written.
    m_offsets.push_back(0);
    return int(m_offsets.size());
}

void PdfObjectFile::beginObject(int number)
{
    // Writing a number that was not reserved extends the list; any skipped slots keep offset 0.
    if (m_offsets.size() < size_t(number))
        m_offsets.resize(size_t(number), 0);
    m_offsets[size_t(number - 1)] = m_file.pos();
    write(QByteArray::number(number) + " 0 obj\n");
}

void PdfObjectFile::writeObject(int number, const QByteArray& body)
{
    beginObject(number);
    write(body);
    write("\nendobj\n");
}

void PdfObjectFile::writeStreamObject(int number, const QByteArray& dictionaryEntries, const QByteArray& data)
{
    beginObject(number);
    write("<< " + dictionaryEntries + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n");
    write(data);
    write("\nendstream\nendobj\n");
}

void PdfObjectFile::finish(int rootObject, int infoObject)
{
    if (m_finished)
        throw std::logic_error("PdfObjectFile::finish called twice");
    // Every entry is exactly 20 bytes: ten digits of offset, five of generation, the type, and a
    // two-byte end of line.
    const qint64 xrefOffset = m_file.pos();
    // The size counts the free entry for object 0 plus one entry per object.
    const int size = int(m_offsets.size()) + 1;
    QByteArray xref = "xref\n0 " + QByteArray::number(size) + "\n0000000000 65535 f \n";
    for (qint64 offset : m_offsets) {
        char entry[21];
        // Offset 1234 gives "0000001234 00000 n \n"; copying 20 bytes leaves out snprintf's
        // terminating zero.
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(offset));
        xref += QByteArray(entry, 20);
    }
    write(xref);
    write("trailer\n<< /Size " + QByteArray::number(size) + " /Root " + QByteArray::number(rootObject)
        + " 0 R /Info " + QByteArray::number(infoObject) + " 0 R >>\nstartxref\n"
        + QByteArray::number(xrefOffset) + "\n%%EOF\n");

    // The file reaches the disk before it takes the target's name.
    if (!m_file.flush())
        fail(m_file.errorString());
    // fsync's EINVAL and EROFS, which POSIX returns for files that cannot be synced, do not fail
    // the save.
    if (::fsync(m_file.handle()) != 0 && errno != EINVAL && errno != EROFS)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!m_file.commit())
        fail(m_file.errorString());
    // The flag is set only after commit, so the destructor no longer cancels.
    m_finished = true;
}

PdfDeflater::PdfDeflater(int level)
    : m_stream(std::make_unique<z_stream>())
{
    if (deflateInit(m_stream.get(), level) != Z_OK)
        throw std::runtime_error("Impossibile preparare la compressione.");
}

PdfDeflater::~PdfDeflater()
{
    deflateEnd(m_stream.get());
}

const QByteArray& PdfDeflater::deflate(const QByteArray& data)
{
    z_stream& z = *m_stream;
    // The buffer is sized to deflateBound, so a single Z_FINISH call can complete; it is kept and
    // only grown across calls.
    const auto bound = qsizetype(deflateBound(&z, uLong(data.size())));
    if (m_out.size() < bound)
        m_out.resize(bound);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(m_out.data());
    z.avail_out = uInt(m_out.size());
    const int result = ::deflate(&z, Z_FINISH);
    const auto written = qsizetype(z.total_out);
    // total_out is read before the reset clears it. The reset runs before the check, so the stream
    // stays usable after a failure.
    deflateReset(&z);
    if (result != Z_STREAM_END)
        throw std::runtime_error("Impossibile comprimere il contenuto della pagina.");
    // The returned reference is to the internal buffer, which the next deflate call overwrites.
    m_out.resize(written);
    return m_out;
}

QByteArray PdfHex4(quint32 value)
{
    static const char digits[] = "0123456789ABCDEF";
    // Only the low 16 bits are written, as four uppercase digits: 0x1F600 gives "F600".
    QByteArray out(4, '0');
    for (int i = 3; i >= 0; --i) {
        out[i] = digits[value & 0xf];
        value >>= 4;
    }
    return out;
}

QByteArray PdfUtf16Hex(const QString& text)
{
    QByteArray out;
    out.reserve(4 * text.size());
    // Each UTF-16 code unit becomes four digits, so a surrogate pair gives eight.
    for (QChar c : text)
        out += PdfHex4(c.unicode());
    return out;
}

QByteArray PdfTextString(const QString& text)
{
    bool plain = true;
    // The literal form is used only when every character is printable ASCII, with parentheses and
    // backslashes escaped; an empty text gives "()". Anything else becomes UTF-16BE hex after the
    // FEFF byte order mark.
    for (QChar c : text)
        plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7f;
    if (plain) {
        QByteArray out = "(";
        for (QChar c : text) {
            const char ch = char(c.unicode());
            if (ch == '(' || ch == ')' || ch == '\\')
                out += '\\';
            out += ch;
        }
        return out + ')';
    }
    return "<FEFF" + PdfUtf16Hex(text) + '>';
}

}
