#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

namespace contivo::report {

/// Writes a PDF 1.4 file whose pages each show one JPEG picture: every page 612 × 792 points,
/// the picture embedded as a DCTDecode DeviceRGB image with 8 bits per component, page contents
/// compressed with Flate, the picture placed 52 points from the left edge with its top at the top
/// of the page, w × 612 / (10 × dpiX) points wide and h × 792 / (11.9 × dpiY) points high, both cut
/// to whole points. The information dictionary holds the creation date as "D:YYYYMMDDHHmmSS" and
/// empty producer, author, creator, keywords, subject and title.
///
/// Pages are streamed into a temporary file beside the target as they are added, so memory does
/// not grow with the pages; finish() writes the cross-reference table and the trailer and renames
/// the file into place. A writer destroyed without finish() (an error, a cancel) removes its
/// temporary file and leaves any existing file of the target's name untouched.
class ImagePdfWriter {
public:
    /// Opens the temporary file; throws std::runtime_error naming the file when it cannot.
    ImagePdfWriter(const QString& path, const QDateTime& created);
    ~ImagePdfWriter();
    ImagePdfWriter(const ImagePdfWriter&) = delete;
    ImagePdfWriter& operator=(const ImagePdfWriter&) = delete;

    /// Adds one page showing the JPEG picture of widthPx × heightPx pixels; dpiX and dpiY are the
    /// screen resolution the placement formula divides by. Throws std::runtime_error on a write
    /// error.
    void addPage(const QByteArray& jpeg, int widthPx, int heightPx, double dpiX, double dpiY);

    /// Completes the document (a document without pages is valid too) and puts the file in
    /// place. Throws std::runtime_error on a write error; the target is then left as it was.
    void finish();

    int pageCount() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}
