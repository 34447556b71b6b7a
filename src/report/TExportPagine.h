#pragma once

#include "report/PagePictures.h"
#include "report/ReportOutput.h"
#include "report/TFPrgrs.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace contivo::report {

/// The page exporter: writes a prepared report as pictures of its pages, one BMP, JPEG, EMF or
/// WMF file per page or one PDF whose pages each show the picture of a report page.
///
/// Every operation takes the base name (the chosen file's full path without its extension) and
/// runs the same loop over the pages: the progress window TFPrgrs shows "Pagina... i di N" and
/// can stop the export; each page is drawn at the engine's screen size and written at once, so
/// the pages of a long report are never all held. Any error ends the operation with the message
/// "Errore nell'esportazione della stampa". Page files already written stay; a PDF is written
/// under a temporary name and renamed only when complete, so a failed or cancelled PDF export
/// leaves no PDF behind (and no other temporary file: the pictures go straight into the writer).
/// Silent: no progress window and no message; the result and lastError() tell the caller.
class TExportPagine {
public:
    using ProgressFactory = std::function<std::unique_ptr<ExportProgressView>()>;

    TExportPagine();
    ~TExportPagine();
    TExportPagine(const TExportPagine&) = delete;
    TExportPagine& operator=(const TExportPagine&) = delete;

    /// The report: its header (page size) and its pages in order. The source must stay valid
    /// while an operation runs.
    void setReport(const PreparedReport& header, PageSource pages);
    /// A report whose pages are all prepared (it must outlive the operations).
    void setReport(const PreparedReport& report);

    PixelFormat pixelFormat() const { return m_pixelFormat; }
    void setPixelFormat(PixelFormat format) { m_pixelFormat = format; }
    bool silent() const { return m_silent; }
    void setSilent(bool silent) { m_silent = silent; }
    /// The screen resolution the pages are drawn at and the PDF placement divides by.
    void setScreenDpi(double dpiX, double dpiY);
    /// Replaces the progress window (tests). Not used when silent.
    void setProgressFactory(ProgressFactory factory) { m_progressFactory = std::move(factory); }

    bool ExportPagePDF(const QString& baseName);
    bool ExportPageBMP(const QString& baseName);
    bool ExportPageJPG(const QString& baseName);
    bool ExportPageEMF(const QString& baseName);
    bool ExportPageWMF(const QString& baseName);

    /// What ended the last operation ("" after a success; "Esportazione annullata." when the
    /// user stopped it).
    QString lastError() const { return m_lastError; }
    bool lastCancelled() const { return m_lastCancelled; }
    /// The files the last operation wrote, in order.
    QStringList writtenFiles() const { return m_written; }

private:
    enum class Kind { Pdf, Bmp, Jpg, Emf, Wmf };
    bool run(Kind kind, const QString& baseName);
    void exportPages(Kind kind, const QString& baseName, ExportProgressView* progress);

    const PreparedReport* m_header = nullptr;
    PageSource m_pages;
    PixelFormat m_pixelFormat = PixelFormat::pf8bit;
    bool m_silent = false;
    double m_dpiX = kPageScreenDpi;
    double m_dpiY = kPageScreenDpi;
    ProgressFactory m_progressFactory;
    QString m_lastError;
    bool m_lastCancelled = false;
    QStringList m_written;
};

/// The user-facing message of a failed page export.
inline constexpr char kPageExportFailed[] = "Errore nell'esportazione della stampa";

/// The chosen file's full path without its extension (the text after the last "." of the file
/// name); a name without extension is kept as it is.
QString PageExportBaseName(const QString& chosenFile);

/// The page exporter's formats by their command-line names, and the extension that selects the
/// operation: pdf-image (.PDF), bmp, jpg, emf, wmf.
QStringList PageExportFormats();
QString PageExportExtension(const QString& format);

/// Runs the exporter's operation for an extension (".PDF", ".BMP", ".JPG", ".WMF", ".EMF", any
/// case); false without doing anything for another extension.
bool ExportPagesByExtension(TExportPagine& exporter, const QString& extension, const QString& baseName);

}
