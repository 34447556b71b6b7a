#include "report/ImagePdfWriter.h"

#include "base/AtomicFile.h"

#include <QFileInfo>
#include <QSaveFile>

#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace contivo::report {

namespace {

// Fixed object numbers; every page then takes three: its image, its contents and itself.
constexpr int kCatalogObject = 1;
constexpr int kPagesObject = 2;
constexpr int kInfoObject = 3;
constexpr int kFirstPageObject = 4;

constexpr int kPageWidth = 612;
constexpr int kPageHeight = 792;
constexpr int kPictureLeft = 52;

[[noreturn]] void fail(const QString& path, const QString& reason)
{
    throw std::runtime_error(QStringLiteral("Cannot write file \"%1\". %2").arg(path, reason).toStdString());
}

QByteArray deflate(const QByteArray& data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()), Z_DEFAULT_COMPRESSION)
        != Z_OK)
        throw std::runtime_error("Cannot compress the page contents.");
    out.truncate(qsizetype(size));
    return out;
}

struct JpegFrame {
    int width = 0;
    int height = 0;
    int components = 0;
};

/// Reads the size and the number of colour components from the first start-of-frame marker;
/// false when the bytes are not a JPEG stream with one.
bool readJpegFrame(const QByteArray& jpeg, JpegFrame& frame)
{
    const auto* p = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const qsizetype n = jpeg.size();
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return false;
    qsizetype i = 2;
    while (i + 4 <= n) {
        if (p[i] != 0xFF)
            return false;
        const unsigned char marker = p[i + 1];
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) // end of image, or scan data before any frame
            return false;
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) { // markers without length
            i += 2;
            continue;
        }
        const int length = (p[i + 2] << 8) | p[i + 3];
        if (length < 2 || i + 2 + length > n)
            return false;
        // SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC).
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (length < 8)
                return false;
            frame.height = (p[i + 5] << 8) | p[i + 6];
            frame.width = (p[i + 7] << 8) | p[i + 8];
            frame.components = p[i + 9];
            return true;
        }
        i += 2 + length;
    }
    return false;
}

}

struct ImagePdfWriter::State {
    QString path;
    QSaveFile file;
    std::vector<qint64> offsets; ///< byte offset of object k at index k - 1 (0 until written)
    int pages = 0;
    bool finished = false;
    bool broken = false; ///< a write failed: the file cannot be completed

    explicit State(const QString& target)
        : path(target)
        , file(target)
    {
    }

    void write(const QByteArray& bytes)
    {
        if (broken)
            fail(path, QStringLiteral("An earlier write failed."));
        if (file.write(bytes) != bytes.size()) {
            broken = true;
            fail(path, file.errorString());
        }
    }

    void beginObject(int number)
    {
        if (offsets.size() < size_t(number))
            offsets.resize(size_t(number), 0);
        offsets[size_t(number - 1)] = file.pos();
        write(QByteArray::number(number) + " 0 obj\n");
    }

    void writeObject(int number, const QByteArray& body)
    {
        beginObject(number);
        write(body);
        write("\nendobj\n");
    }

    void writeStreamObject(int number, const QByteArray& dictionaryEntries, const QByteArray& data)
    {
        beginObject(number);
        write("<< " + dictionaryEntries + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n");
        write(data);
        write("\nendstream\nendobj\n");
    }
};

ImagePdfWriter::ImagePdfWriter(const QString& path, const QDateTime& created)
    : m_state(std::make_unique<State>(path))
{
    State& s = *m_state;
    // A file its owner made read-only is never replaced, whoever runs the program.
    const QFileInfo existing(path);
    if (existing.isFile() && !(existing.permissions() & QFileDevice::WriteOwner))
        fail(path, QStringLiteral("The file is read-only."));
    if (!s.file.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot create file \"%1\". %2").arg(path, s.file.errorString()).toStdString());
    if (!s.file.setPermissions(kPrivateFilePermissions))
        fail(path, s.file.errorString());

    // The binary comment tells transfer programs the file holds binary data.
    s.write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    s.writeObject(kCatalogObject, "<< /Type /Catalog /Pages " + QByteArray::number(kPagesObject) + " 0 R >>");
    const QByteArray date = created.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    s.writeObject(kInfoObject,
        "<< /CreationDate (D:" + date
            + ") /Producer () /Author () /Creator () /Keywords () /Subject () /Title () >>");
}

ImagePdfWriter::~ImagePdfWriter()
{
    // QSaveFile removes its temporary file when it is destroyed without a commit.
    if (m_state && !m_state->finished && m_state->file.isOpen())
        m_state->file.cancelWriting();
}

void ImagePdfWriter::addPage(const QByteArray& jpeg, int widthPx, int heightPx, double dpiX, double dpiY)
{
    State& s = *m_state;
    if (s.finished)
        throw std::logic_error("ImagePdfWriter::addPage after finish");
    JpegFrame frame;
    if (!readJpegFrame(jpeg, frame))
        fail(s.path, QStringLiteral("The page picture is not a JPEG image."));
    if (frame.width != widthPx || frame.height != heightPx)
        fail(s.path,
            QStringLiteral("The page picture is %1 × %2 pixels, not %3 × %4.")
                .arg(frame.width)
                .arg(frame.height)
                .arg(widthPx)
                .arg(heightPx));
    if (frame.components != 3)
        fail(s.path, QStringLiteral("The page picture is not an RGB image."));
    if (!(dpiX > 0) || !(dpiY > 0))
        fail(s.path, QStringLiteral("The screen resolution is not positive."));

    const int imageObject = kFirstPageObject + 3 * s.pages;
    const int contentsObject = imageObject + 1;
    const int pageObject = imageObject + 2;

    s.writeStreamObject(imageObject,
        "/Type /XObject /Subtype /Image /Width " + QByteArray::number(widthPx) + " /Height "
            + QByteArray::number(heightPx) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
        jpeg);

    // Whole points, the fraction dropped; the picture hangs from the top of the page.
    const auto drawnWidth = qint64(std::floor(double(widthPx) * kPageWidth / (10.0 * dpiX)));
    const auto drawnHeight = qint64(std::floor(double(heightPx) * kPageHeight / (11.9 * dpiY)));
    const QByteArray contents = "q " + QByteArray::number(drawnWidth) + " 0 0 "
        + QByteArray::number(drawnHeight) + " " + QByteArray::number(kPictureLeft) + " "
        + QByteArray::number(kPageHeight - drawnHeight) + " cm /Im0 Do Q\n";
    s.writeStreamObject(contentsObject, "/Filter /FlateDecode", deflate(contents));

    s.writeObject(pageObject,
        "<< /Type /Page /Parent " + QByteArray::number(kPagesObject) + " 0 R /MediaBox [0 0 "
            + QByteArray::number(kPageWidth) + " " + QByteArray::number(kPageHeight)
            + "] /Resources << /XObject << /Im0 " + QByteArray::number(imageObject) + " 0 R >> >> /Contents "
            + QByteArray::number(contentsObject) + " 0 R >>");
    ++s.pages;
}

void ImagePdfWriter::finish()
{
    State& s = *m_state;
    if (s.finished)
        throw std::logic_error("ImagePdfWriter::finish called twice");

    QByteArray kids;
    for (int i = 0; i < s.pages; ++i) {
        if (i)
            kids += ' ';
        kids += QByteArray::number(kFirstPageObject + 3 * i + 2) + " 0 R";
    }
    s.writeObject(
        kPagesObject, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(s.pages) + " >>");

    // Every entry is exactly 20 bytes: ten digits of offset, five of generation, the type, and a
    // two-byte end of line.
    const qint64 xrefOffset = s.file.pos();
    const int size = int(s.offsets.size()) + 1;
    QByteArray xref = "xref\n0 " + QByteArray::number(size) + "\n0000000000 65535 f \n";
    for (qint64 offset : s.offsets) {
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(offset));
        xref += QByteArray(entry, 20);
    }
    s.write(xref);
    s.write("trailer\n<< /Size " + QByteArray::number(size) + " /Root " + QByteArray::number(kCatalogObject)
        + " 0 R /Info " + QByteArray::number(kInfoObject) + " 0 R >>\nstartxref\n"
        + QByteArray::number(xrefOffset) + "\n%%EOF\n");

    // The file reaches the disk before it takes the target's name.
    if (!s.file.flush())
        fail(s.path, s.file.errorString());
    if (::fsync(s.file.handle()) != 0 && errno != EINVAL && errno != EROFS)
        fail(s.path, QString::fromLocal8Bit(std::strerror(errno)));
    if (!s.file.commit())
        fail(s.path, s.file.errorString());
    s.finished = true;
}

int ImagePdfWriter::pageCount() const
{
    return m_state->pages;
}

}
