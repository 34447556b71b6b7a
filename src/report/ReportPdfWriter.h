#pragma once

#include "report/ReportEngine.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <stdexcept>

namespace contivo::report {

/// Thrown when a text needs a font that cannot be embedded by ReportPdfWriter (one without
/// TrueType outlines); nothing of the file is left.
class UnsupportedPdfFont : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Writes prepared report pages as a standard PDF: texts as real text (selectable, searchable)
/// in the fonts the report names, embedded as subsets; lines and boxes as vectors. Each line of
/// text is one text-showing operation whose glyphs are those the screen shapes, placed where the
/// page renderer places them (kerning kept as position adjustments). A line's glyphs are worked
/// out once per writer, since a long report repeats its dates, types and amounts.
///
/// Pages are compressed and written as they are added, so memory does not grow with the pages
/// written; the fonts follow in finish(). The file is written beside the target under a temporary
/// name and renamed into place by finish(); a writer dropped before leaves the target as it was.
class ReportPdfWriter {
public:
    /// Opens the temporary file; throws std::runtime_error naming the file when it cannot.
    ReportPdfWriter(const QString& path, const PreparedReport& header, const QDateTime& created);
    ~ReportPdfWriter();
    ReportPdfWriter(const ReportPdfWriter&) = delete;
    ReportPdfWriter& operator=(const ReportPdfWriter&) = delete;

    /// Writes one page. Throws std::runtime_error on a write error, UnsupportedPdfFont for a font
    /// it cannot embed.
    void addPage(const PreparedPage& page);
    /// Writes the fonts and the document's index and puts the file in place. A document without
    /// pages gets one blank page.
    void finish();

private:
    struct State;
    std::unique_ptr<State> m;
};

}
