#pragma once

#include "report/ReportEngine.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace contivo::report {

/// The resolution of the engine's screen: a page drawn at 100 % in the preview has one pixel per
/// 1/96 inch. Page pictures are drawn at this size.
inline constexpr double kPageScreenDpi = 96.0;

/// The colour depth of the BMP and JPEG page pictures: 8 bits per pixel with a palette (the
/// default), or the full 24 bits.
enum class PixelFormat { pf8bit, pf24bit };

/// The name of one page file: base + the 1-based page number padded with "0" to five digits (a
/// longer number in full) + extension ("C:/out/Report", 3, ".BMP" → "C:/out/Report00003.BMP").
QString PageFileName(const QString& base, int page, const QString& extension);

/// The page drawn onto a white 24-bit picture as large as the page in screen pixels at dpi
/// (Format_RGB32: 24 bits of colour in 32-bit words, the layout Qt paints fastest).
QImage PagePicture(const PreparedReport& header, const PreparedPage& page, double dpi = kPageScreenDpi);

/// The picture reduced to 8 bits per pixel with a palette (Format_Indexed8): the exact colours
/// when the page has at most 256 of them, otherwise its 256 most used colours, every other pixel
/// taking the nearest of them (no dithering).
QImage ReduceTo8Bit(const QImage& picture);

/// The picture as a JPEG file (baseline, YCbCr) encoded by libjpeg at the library's default
/// quality. A paletted picture is expanded to RGB first. Throws std::runtime_error on failure.
QByteArray EncodeJpeg(const QImage& picture);

/// The picture as a BMP file (8-bit pictures with their palette). Throws on failure.
QByteArray EncodeBmp(const QImage& picture);

/// An enhanced metafile (EMF) of w × h device pixels holding the picture in one EMR_STRETCHDIBITS
/// record: header (with the frame in 0.01 mm at dpi), the record, and the end record. An 8-bit
/// picture is stored with its palette, any other as 24 bits per pixel.
QByteArray EncodeEmf(const QImage& picture, double dpi = kPageScreenDpi);

/// A placeable Windows metafile (WMF) holding the picture in one META_STRETCHDIB record: the
/// placeable header (bounding box in pixels, dpi units to the inch, checksum), the metafile
/// header, the window origin and extent, the record and META_EOF. Throws std::runtime_error when
/// the picture is larger than the format's 16-bit coordinates allow.
QByteArray EncodeWmf(const QImage& picture, double dpi = kPageScreenDpi);

}
