#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <memory>
#include <vector>

struct z_stream_s;

namespace contivo::report {

/// The object layer of a PDF file, written front to back: numbered objects (plain or streams),
/// then the cross-reference table of 20-byte entries and the trailer. The bytes go to a temporary
/// file beside the target, which takes the target's name only in finish() (after reaching the
/// disk); a file dropped before that leaves no temporary file and the target as it was. A target
/// its owner made read-only is never replaced. Every failure throws std::runtime_error naming
/// the file.
class PdfObjectFile {
public:
    /// Opens the temporary file (mode 0600) and writes the header line for version ("1.4") with a
    /// binary comment, which tells transfer programs the file holds binary data.
    PdfObjectFile(const QString& path, const QByteArray& version);
    ~PdfObjectFile();
    PdfObjectFile(const PdfObjectFile&) = delete;
    PdfObjectFile& operator=(const PdfObjectFile&) = delete;

    /// A new object number, for objects referred to before they are written.
    int reserve();
    void writeObject(int number, const QByteArray& body);
    void writeStreamObject(int number, const QByteArray& dictionaryEntries, const QByteArray& data);
    /// The cross-reference table and the trailer (root and information objects), then the file
    /// is synced and renamed into place.
    void finish(int rootObject, int infoObject);

    [[noreturn]] void fail(const QString& reason) const;
    /// Whether finish() has put the file in place; nothing more can be written then.
    bool finished() const { return m_finished; }
    const QString& path() const { return m_path; }

private:
    void write(const QByteArray& bytes);
    void beginObject(int number);

    QString m_path;
    QSaveFile m_file;
    std::vector<qint64> m_offsets; ///< byte offset of object k at index k - 1 (0 until written)
    bool m_finished = false;
    bool m_broken = false; ///< a write failed: the file cannot be completed
};

/// Deflates (the Flate filter) one stream after another through one compressor, reset between them: a fresh
/// one allocates (and the system faults in) a quarter of a megabyte each time, which on a long report costs
/// more than compressing a page.
class PdfDeflater {
public:
    explicit PdfDeflater(int level);
    ~PdfDeflater();
    PdfDeflater(const PdfDeflater&) = delete;
    PdfDeflater& operator=(const PdfDeflater&) = delete;
    /// The compressed bytes, valid until the next call.
    const QByteArray& deflate(const QByteArray& data);

private:
    std::unique_ptr<z_stream_s> m_stream;
    QByteArray m_out;
};

/// Four hexadecimal digits in capitals: a two-byte glyph number or UTF-16 unit in a hexadecimal
/// string.
QByteArray PdfHex4(quint32 value);
/// A text's UTF-16 units in hexadecimal, without brackets or byte-order mark.
QByteArray PdfUtf16Hex(const QString& text);

/// A text as a PDF text string: printable ASCII in parentheses (escaped), anything else as
/// UTF-16BE with its byte-order mark in hexadecimal.
QByteArray PdfTextString(const QString& text);

}
