/*
 * Builds an image-only PDF through PdfObjectFile. The constructor writes the catalog and
 * information objects. Each addPage writes a page's image, contents and page objects under numbers
 * derived from the page count. finish writes the page tree that lists the pages and closes the
 * file. Object 2, the page tree, is referenced from the catalog but written last, once the number
 * of pages is known. After finish, both addPage and a second finish throw logic_error.
 */
#include "report/ImagePdfWriter.h"

#include "report/PdfObjectFile.h"

#include <zlib.h>

#include <cmath>
#include <stdexcept>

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
    // The loop walks the stream segment by segment. Each segment starts with 0xFF and a marker,
    // and every marker except the standalone ones carries a two-byte big-endian length that counts
    // itself but not the marker.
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
            // A segment length of at least 8 keeps the precision byte, the height, the width and
            // the component count read below inside the array.
            if (length < 8)
                return false;
            // The frame stores its height before its width, each as a 16-bit big-endian value.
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
    PdfObjectFile file;
    PdfDeflater deflater { Z_DEFAULT_COMPRESSION };
    int pages = 0;

    explicit State(const QString& target)
        : file(target, "1.4")
    {
    }
};

ImagePdfWriter::ImagePdfWriter(const QString& path, const QDateTime& created)
    : m_state(std::make_unique<State>(path))
{
    State& s = *m_state;
    s.file.writeObject(
        kCatalogObject, "<< /Type /Catalog /Pages " + QByteArray::number(kPagesObject) + " 0 R >>");
    const QByteArray date = created.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    s.file.writeObject(kInfoObject,
        "<< /CreationDate (D:" + date
            + ") /Producer () /Author () /Creator () /Keywords () /Subject () /Title () >>");
}

ImagePdfWriter::~ImagePdfWriter() = default;

void ImagePdfWriter::addPage(const QByteArray& jpeg, int widthPx, int heightPx, double dpiX, double dpiY)
{
    State& s = *m_state;
    if (s.file.finished())
        throw std::logic_error("ImagePdfWriter::addPage after finish");
    JpegFrame frame;
    // Each check hands its message to the file's fail. The JPEG must match the stated size and
    // have three components, because the image object declares DeviceRGB.
    if (!readJpegFrame(jpeg, frame))
        s.file.fail(QStringLiteral("L'immagine della pagina non è un JPEG."));
    if (frame.width != widthPx || frame.height != heightPx)
        s.file.fail(QStringLiteral("L'immagine della pagina è di %1 × %2 pixel, non %3 × %4.")
                        .arg(frame.width)
                        .arg(frame.height)
                        .arg(widthPx)
                        .arg(heightPx));
    if (frame.components != 3)
        s.file.fail(QStringLiteral("L'immagine della pagina non è a colori RGB."));
    if (!(dpiX > 0) || !(dpiY > 0))
        s.file.fail(QStringLiteral("La risoluzione dello schermo non è positiva."));

    // Page n takes objects 4 + 3n to 6 + 3n: page 0 uses 4, 5 and 6, and page 1 uses 7, 8 and 9.
    const int imageObject = kFirstPageObject + 3 * s.pages;
    const int contentsObject = imageObject + 1;
    const int pageObject = imageObject + 2;

    s.file.writeStreamObject(imageObject,
        "/Type /XObject /Subtype /Image /Width " + QByteArray::number(widthPx) + " /Height "
            + QByteArray::number(heightPx) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
        jpeg);

    // Whole points, the fraction dropped; the picture hangs from the top of the page.
    const auto drawnWidth = qint64(std::floor(double(widthPx) * kPageWidth / (10.0 * dpiX)));
    // Example: 1000 × 1200 pixels at 96 dpi give floor(612000 / 960) = 637 points by floor(950400
    // / 1142.4) = 831 points.
    const auto drawnHeight = qint64(std::floor(double(heightPx) * kPageHeight / (11.9 * dpiY)));
    // The cm matrix scales the unit image square to the drawn size and moves its lower-left corner
    // to x 52, y 792 − height, so the image's top edge meets the top of the page. With a height of
    // 831 points, that y is −39.
    const QByteArray contents = "q " + QByteArray::number(drawnWidth) + " 0 0 "
        + QByteArray::number(drawnHeight) + " " + QByteArray::number(kPictureLeft) + " "
        + QByteArray::number(kPageHeight - drawnHeight) + " cm /Im0 Do Q\n";
    s.file.writeStreamObject(contentsObject, "/Filter /FlateDecode", s.deflater.deflate(contents));

    s.file.writeObject(pageObject,
        "<< /Type /Page /Parent " + QByteArray::number(kPagesObject) + " 0 R /MediaBox [0 0 "
            + QByteArray::number(kPageWidth) + " " + QByteArray::number(kPageHeight)
            + "] /Resources << /XObject << /Im0 " + QByteArray::number(imageObject) + " 0 R >> >> /Contents "
            + QByteArray::number(contentsObject) + " 0 R >>");
    ++s.pages;
}

void ImagePdfWriter::finish()
{
    State& s = *m_state;
    if (s.file.finished())
        throw std::logic_error("ImagePdfWriter::finish called twice");

    QByteArray kids;
    for (int i = 0; i < s.pages; ++i) {
        if (i)
            kids += ' ';
        // The page object of page i is its third object, kFirstPageObject + 3i + 2, which matches
        // pageObject in addPage.
        kids += QByteArray::number(kFirstPageObject + 3 * i + 2) + " 0 R";
    }
    s.file.writeObject(
        kPagesObject, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(s.pages) + " >>");

    s.file.finish(kCatalogObject, kInfoObject);
}

int ImagePdfWriter::pageCount() const
{
    return m_state->pages;
}

}
