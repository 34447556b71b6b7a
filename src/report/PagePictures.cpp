#include "report/PagePictures.h"

#include "report/ReportOutput.h"

#include <QBuffer>
#include <QHash>
#include <QImageWriter>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

namespace contivo::report {

QString PageFileName(const QString& base, int page, const QString& extension)
{
    return base + QStringLiteral("%1").arg(page, 5, 10, QLatin1Char('0')) + extension;
}

QImage PagePicture(const PreparedReport& header, const PreparedPage& page, double dpi)
{
    return RenderPageImage(header, page, dpi);
}

// A report page is mostly paper and a few flat colours, with the shades of antialiased edges in
// between. The palette is the page's own colours when there are at most 256, otherwise its 256
// most used ones (by pixels), every other colour taking its nearest entry. No dithering: it
// would sprinkle dots over flat fills and paper. Pixels are visited in runs of one colour, so
// the long white runs cost one comparison each.
QImage ReduceTo8Bit(const QImage& source)
{
    if (source.format() == QImage::Format_Indexed8)
        return source;
    const QImage picture = source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32
        ? source
        : source.convertToFormat(QImage::Format_RGB32);
    const int w = picture.width();
    const int h = picture.height();

    QHash<QRgb, qint64> counts;
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        int x = 0;
        while (x < w) {
            const QRgb c = in[x] | 0xff000000u;
            int end = x + 1;
            while (end < w && (in[end] | 0xff000000u) == c)
                ++end;
            counts[c] += end - x;
            x = end;
        }
    }
    std::vector<std::pair<qint64, QRgb>> byUse;
    byUse.reserve(size_t(counts.size()));
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        byUse.emplace_back(it.value(), it.key());
    std::sort(byUse.begin(), byUse.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    if (byUse.size() > 256)
        byUse.resize(256);
    QList<QRgb> palette;
    palette.reserve(qsizetype(byUse.size()));
    for (const auto& entry : byUse)
        palette << entry.second;

    QHash<QRgb, uchar> index;
    index.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QRgb c = it.key();
        int best = 0;
        int bestDistance = std::numeric_limits<int>::max();
        for (int i = 0; i < int(palette.size()) && bestDistance > 0; ++i) {
            const int dr = qRed(c) - qRed(palette[i]);
            const int dg = qGreen(c) - qGreen(palette[i]);
            const int db = qBlue(c) - qBlue(palette[i]);
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        index.insert(c, uchar(best));
    }

    QImage reduced(w, h, QImage::Format_Indexed8);
    reduced.setColorTable(palette);
    reduced.setDotsPerMeterX(picture.dotsPerMeterX());
    reduced.setDotsPerMeterY(picture.dotsPerMeterY());
    for (int y = 0; y < h; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        uchar* out = reduced.scanLine(y);
        QRgb last = 0;
        uchar lastIndex = 0;
        bool haveLast = false;
        for (int x = 0; x < w; ++x) {
            const QRgb c = in[x] | 0xff000000u;
            if (!haveLast || c != last) {
                last = c;
                lastIndex = index.value(c);
                haveLast = true;
            }
            out[x] = lastIndex;
        }
    }
    return reduced;
}

// ---------------------------------------------------------------------------------------------
// JPEG through libjpeg. Its errors end in error_exit, which must not return: it jumps back to the
// encoder, which then throws. No C++ object is created between setjmp and the jump.

namespace {

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpegErrorExit(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->message);
    std::longjmp(errors->jump, 1);
}

/// Fills one row of RGB samples from a row of the picture.
void rgbRow(const QImage& picture, const std::array<JSAMPLE, 768>& palette, int y, JSAMPLE* out)
{
    const int w = picture.width();
    if (picture.format() == QImage::Format_Indexed8) {
        const uchar* in = picture.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            const JSAMPLE* rgb = &palette[size_t(in[x]) * 3];
            out[0] = rgb[0];
            out[1] = rgb[1];
            out[2] = rgb[2];
            out += 3;
        }
        return;
    }
    const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    for (int x = 0; x < w; ++x) {
        out[0] = JSAMPLE(qRed(in[x]));
        out[1] = JSAMPLE(qGreen(in[x]));
        out[2] = JSAMPLE(qBlue(in[x]));
        out += 3;
    }
}

/// The encoding itself, kept free of C++ objects with destructors because of the jump.
bool encodeJpegRows(const QImage& picture, const std::array<JSAMPLE, 768>& palette, JSAMPLE* row,
    unsigned char** out, unsigned long* outSize, char* message)
{
    jpeg_compress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegErrorExit;
    if (setjmp(errors.jump)) {
        std::memcpy(message, errors.message, JMSG_LENGTH_MAX);
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, outSize);
    info.image_width = JDIMENSION(picture.width());
    info.image_height = JDIMENSION(picture.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info); // the library's default quality (75)
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        rgbRow(picture, palette, int(info.next_scanline), row);
        JSAMPROW rows[1] = { row };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

}

QByteArray EncodeJpeg(const QImage& source)
{
    if (source.isNull() || source.width() <= 0 || source.height() <= 0)
        throw std::runtime_error("Immagine vuota: impossibile scrivere il JPEG.");
    QImage picture = source;
    if (picture.format() != QImage::Format_Indexed8 && picture.format() != QImage::Format_RGB32)
        picture = picture.convertToFormat(QImage::Format_RGB32);
    std::array<JSAMPLE, 768> palette {};
    if (picture.format() == QImage::Format_Indexed8) {
        const QList<QRgb> table = picture.colorTable();
        for (qsizetype i = 0; i < table.size() && i < 256; ++i) {
            palette[size_t(i) * 3] = JSAMPLE(qRed(table[i]));
            palette[size_t(i) * 3 + 1] = JSAMPLE(qGreen(table[i]));
            palette[size_t(i) * 3 + 2] = JSAMPLE(qBlue(table[i]));
        }
    }
    std::vector<JSAMPLE> row(size_t(picture.width()) * 3);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = encodeJpegRows(picture, palette, row.data(), &out, &outSize, message);
    QByteArray bytes;
    if (ok)
        bytes = QByteArray(reinterpret_cast<const char*>(out), qsizetype(outSize));
    std::free(out);
    if (!ok)
        throw std::runtime_error(std::string("Errore della libreria JPEG: ") + message);
    return bytes;
}

QByteArray EncodeBmp(const QImage& picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(picture))
        throw std::runtime_error(
            (QStringLiteral("Impossibile scrivere il BMP: ") + writer.errorString()).toStdString());
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// Metafiles. Both hold the page as a device-independent bitmap (DIB): a BITMAPINFOHEADER, the
// palette of an 8-bit picture, then the rows bottom-up, each padded to a multiple of 4 bytes.

namespace {

/// Little-endian fields appended to a byte array.
class LeWriter {
public:
    explicit LeWriter(QByteArray& bytes)
        : m_bytes(bytes)
    {
    }
    void u16(quint32 v)
    {
        const char b[2] = { char(v & 0xff), char((v >> 8) & 0xff) };
        m_bytes.append(b, 2);
    }
    void u32(quint32 v)
    {
        const char b[4]
            = { char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff) };
        m_bytes.append(b, 4);
    }
    void i16(qint32 v) { u16(quint32(v) & 0xffff); }
    void i32(qint32 v) { u32(quint32(v)); }

private:
    QByteArray& m_bytes;
};

struct Dib {
    QByteArray info; ///< BITMAPINFOHEADER and palette
    QByteArray bits;
};

Dib makeDib(const QImage& source, double dpi)
{
    const bool paletted = source.format() == QImage::Format_Indexed8;
    const QImage picture = paletted || source.format() == QImage::Format_RGB32
        ? source
        : source.convertToFormat(QImage::Format_RGB32);
    const int w = picture.width();
    const int h = picture.height();
    const int bitCount = paletted ? 8 : 24;
    const qsizetype stride = ((qsizetype(w) * bitCount / 8) + 3) & ~qsizetype(3);
    const QList<QRgb> table = paletted ? picture.colorTable() : QList<QRgb>();
    const quint32 pelsPerMeter = quint32(std::lround(dpi / 0.0254));

    Dib dib;
    dib.bits = QByteArray(stride * h, '\0');
    for (int y = 0; y < h; ++y) {
        char* out = dib.bits.data() + stride * (h - 1 - y);
        if (paletted) {
            std::memcpy(out, picture.constScanLine(y), size_t(w));
        } else {
            const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                out[3 * x] = char(qBlue(in[x]));
                out[3 * x + 1] = char(qGreen(in[x]));
                out[3 * x + 2] = char(qRed(in[x]));
            }
        }
    }
    LeWriter info(dib.info);
    info.u32(40); // biSize
    info.i32(w);
    info.i32(h); // positive: rows bottom-up
    info.u16(1); // planes
    info.u16(quint32(bitCount));
    info.u32(0); // BI_RGB
    info.u32(quint32(dib.bits.size()));
    info.u32(pelsPerMeter);
    info.u32(pelsPerMeter);
    info.u32(quint32(table.size())); // colours used
    info.u32(0); // all important
    for (const QRgb c : table) {
        const char entry[4] = { char(qBlue(c)), char(qGreen(c)), char(qRed(c)), 0 };
        dib.info.append(entry, 4);
    }
    return dib;
}

constexpr quint32 kSrcCopy = 0x00CC0020;

}

QByteArray EncodeEmf(const QImage& picture, double dpi)
{
    if (picture.isNull())
        throw std::runtime_error("Immagine vuota: impossibile scrivere l'EMF.");
    const int w = picture.width();
    const int h = picture.height();
    const Dib dib = makeDib(picture, dpi);
    constexpr quint32 headerSize = 108;
    constexpr quint32 stretchFixed = 80;
    constexpr quint32 eofSize = 20;
    const quint32 stretchSize = stretchFixed + quint32(dib.info.size() + dib.bits.size());
    const quint32 total = headerSize + stretchSize + eofSize;

    QByteArray bytes;
    bytes.reserve(qsizetype(total));
    LeWriter out(bytes);
    // EMR_HEADER with both extensions (pixel format fields and the size in micrometres).
    out.u32(1);
    out.u32(headerSize);
    out.i32(0); // bounds, device pixels, inclusive
    out.i32(0);
    out.i32(w - 1);
    out.i32(h - 1);
    const auto hundredthsMm = [dpi](int px) { return qint32(std::lround(px * 2540.0 / dpi)); };
    out.i32(0); // frame, 0.01 mm, inclusive
    out.i32(0);
    out.i32(hundredthsMm(w) - 1);
    out.i32(hundredthsMm(h) - 1);
    out.u32(0x464D4520); // " EMF"
    out.u32(0x00010000);
    out.u32(total);
    out.u32(3); // records
    out.u16(1); // handles: only the reserved index 0
    out.u16(0);
    out.u32(0); // no description
    out.u32(0);
    out.u32(0); // no palette entries in the end record
    // The reference device is the page itself at dpi.
    out.i32(w);
    out.i32(h);
    out.i32(qint32(std::lround(w * 25.4 / dpi)));
    out.i32(qint32(std::lround(h * 25.4 / dpi)));
    out.u32(0); // no pixel format
    out.u32(0);
    out.u32(0); // not OpenGL
    out.i32(qint32(std::lround(w * 25400.0 / dpi)));
    out.i32(qint32(std::lround(h * 25400.0 / dpi)));

    // EMR_STRETCHDIBITS: the whole picture onto (0, 0, w, h).
    out.u32(81);
    out.u32(stretchSize);
    out.i32(0);
    out.i32(0);
    out.i32(w - 1);
    out.i32(h - 1);
    out.i32(0); // xDest, yDest, xSrc, ySrc
    out.i32(0);
    out.i32(0);
    out.i32(0);
    out.i32(w); // cxSrc, cySrc
    out.i32(h);
    out.u32(stretchFixed); // offBmiSrc
    out.u32(quint32(dib.info.size()));
    out.u32(stretchFixed + quint32(dib.info.size())); // offBitsSrc
    out.u32(quint32(dib.bits.size()));
    out.u32(0); // DIB_RGB_COLORS
    out.u32(kSrcCopy);
    out.i32(w); // cxDest, cyDest
    out.i32(h);
    bytes.append(dib.info);
    bytes.append(dib.bits);

    // EMR_EOF
    out.u32(14);
    out.u32(eofSize);
    out.u32(0);
    out.u32(16);
    out.u32(eofSize);
    return bytes;
}

QByteArray EncodeWmf(const QImage& picture, double dpi)
{
    if (picture.isNull())
        throw std::runtime_error("Immagine vuota: impossibile scrivere il WMF.");
    const int w = picture.width();
    const int h = picture.height();
    if (w > 32767 || h > 32767)
        throw std::runtime_error("Pagina troppo grande per un WMF.");
    const Dib dib = makeDib(picture, dpi);
    constexpr quint32 headerWords = 9;
    constexpr quint32 windowRecordWords = 5;
    constexpr quint32 stretchFixedWords = 14;
    constexpr quint32 eofWords = 3;
    const quint32 stretchWords = stretchFixedWords + quint32((dib.info.size() + dib.bits.size()) / 2);
    const quint32 totalWords = headerWords + 2 * windowRecordWords + stretchWords + eofWords;

    QByteArray bytes;
    bytes.reserve(22 + qsizetype(totalWords) * 2);
    LeWriter out(bytes);
    // Placeable header: bounding box in logical units, dpi units to the inch, XOR checksum of
    // its first ten 16-bit words.
    const quint16 inch = quint16(std::lround(dpi));
    const quint16 words[10] = { 0xCDD7, 0x9AC6, 0, 0, 0, quint16(w), quint16(h), inch, 0, 0 };
    quint16 checksum = 0;
    for (const quint16 word : words) {
        out.u16(word);
        checksum ^= word;
    }
    out.u16(checksum);

    // META_HEADER: a memory metafile of version 3.0.
    out.u16(1);
    out.u16(headerWords);
    out.u16(0x0300);
    out.u32(totalWords);
    out.u16(0); // no objects
    out.u32(stretchWords); // the largest record
    out.u16(0);

    out.u32(windowRecordWords); // META_SETWINDOWORG (y, x)
    out.u16(0x020B);
    out.i16(0);
    out.i16(0);
    out.u32(windowRecordWords); // META_SETWINDOWEXT (height, width)
    out.u16(0x020C);
    out.i16(h);
    out.i16(w);

    out.u32(stretchWords); // META_STRETCHDIB
    out.u16(0x0F43);
    out.u32(kSrcCopy);
    out.u16(0); // DIB_RGB_COLORS
    out.i16(h); // source height, width, y, x
    out.i16(w);
    out.i16(0);
    out.i16(0);
    out.i16(h); // destination height, width, y, x
    out.i16(w);
    out.i16(0);
    out.i16(0);
    bytes.append(dib.info);
    bytes.append(dib.bits);

    out.u32(eofWords); // META_EOF
    out.u16(0);
    return bytes;
}

}
