/*
 * Turns a prepared report into picture files, one per page, or into a single PDF made of page
 * pictures. Each public operation calls run, which clears the previous result, opens the optional
 * progress view and calls exportPages. exportPages draws every page the page source supplies and
 * writes it before the next page arrives. setReport must come first: without a header or a page
 * source, run fails with a message. A stop travels as an ExportCancelled exception thrown inside
 * the page callback, so it unwinds the page source and the PDF writer alike. Free helpers map a
 * chosen file to its base name and format names to extensions.
 */
#include "report/TExportPagine.h"

#include "base/AtomicFile.h"
#include "report/ImagePdfWriter.h"
#include "support/MessageBoxes.h"
#include "support/Seams.h"

#include <stdexcept>

namespace contivo::report {

namespace {

// Thrown from the page callback when the view reports a stop. run catches it before
// std::exception, so it sets lastCancelled and shows no error message.
class ExportCancelled : public std::runtime_error {
public:
    ExportCancelled()
        : std::runtime_error("Esportazione annullata.")
    {
    }
};

}

// Defaults to the real progress window. run calls the factory once per operation, so each export
// gets a fresh window; setProgressFactory can replace it.
TExportPagine::TExportPagine()
    : m_progressFactory([] { return std::make_unique<TFPrgrs>(); })
{
}

TExportPagine::~TExportPagine() = default;

void TExportPagine::setReport(const PreparedReport& header, PageSource pages)
{
    // Only a pointer is kept, so the report must outlive every export that uses it.
    m_header = &header;
    m_pages = std::move(pages);
}

void TExportPagine::setReport(const PreparedReport& report)
{
    setReport(report, PagesOf(report));
}

void TExportPagine::setScreenDpi(double dpiX, double dpiY)
{
    // Each axis falls back to kPageScreenDpi on its own when it is given a zero or negative
    // resolution.
    m_dpiX = dpiX > 0 ? dpiX : kPageScreenDpi;
    m_dpiY = dpiY > 0 ? dpiY : kPageScreenDpi;
}

bool TExportPagine::ExportPagePDF(const QString& baseName)
{
    return run(Kind::Pdf, baseName);
}

bool TExportPagine::ExportPageBMP(const QString& baseName)
{
    return run(Kind::Bmp, baseName);
}

bool TExportPagine::ExportPageJPG(const QString& baseName)
{
    return run(Kind::Jpg, baseName);
}

bool TExportPagine::ExportPageEMF(const QString& baseName)
{
    return run(Kind::Emf, baseName);
}

bool TExportPagine::ExportPageWMF(const QString& baseName)
{
    return run(Kind::Wmf, baseName);
}

bool TExportPagine::run(Kind kind, const QString& baseName)
{
    // Cleared first so that lastError, lastCancelled and writtenFiles describe only this
    // operation.
    m_lastError.clear();
    m_lastCancelled = false;
    m_written.clear();
    std::unique_ptr<ExportProgressView> progress;
    try {
        if (!m_header || !m_pages)
            throw std::runtime_error("Nessun report da esportare.");
        // In silent mode no view is created, so exportPages receives null and skips every progress
        // call, the cancel check included.
        if (!m_silent && m_progressFactory) {
            progress = m_progressFactory();
            // The page count is known once the first page arrives.
            if (progress)
                progress->start(QStringLiteral("Esportazione in corso..."), 0, 0);
        }
        exportPages(kind, baseName, progress.get());
    } catch (const ExportCancelled& cancelled) {
        m_lastError = QString::fromUtf8(cancelled.what());
        m_lastCancelled = true;
    } catch (const std::exception& error) {
        m_lastError = QString::fromUtf8(error.what());
    }
    // The window is closed on every path, a failure included: a progress window left standing
    // after the export has ended would only be in the way.
    if (progress)
        progress->finish();
    progress.reset();
    // A cancellation, or silent mode, shows no message; the caller reads lastError instead. The
    // result is true only when nothing was caught.
    if (!m_lastError.isEmpty() && !m_lastCancelled && !m_silent)
        ShowError(QString::fromUtf8(kPageExportFailed));
    return m_lastError.isEmpty();
}

// Runs inside run's try block. An exception from the page source, an encoder or a file write ends
// the whole export, and the page files written before it stay on disk.
void TExportPagine::exportPages(Kind kind, const QString& baseName, ExportProgressView* progress)
{
    // The PDF is built under a temporary name beside the target; the writer removes it unless
    // finish() has put the file in place.
    std::unique_ptr<ImagePdfWriter> pdf;
    // The base name plus ".PDF": for example "/tmp/out/report" gives "/tmp/out/report.PDF".
    const QString pdfPath = baseName + QStringLiteral(".PDF");
    if (kind == Kind::Pdf)
        pdf = std::make_unique<ImagePdfWriter>(pdfPath, Now());

    // Called once per page with a zero-based index and the total. For index 0 of 12 pages, the
    // bar's range becomes 0..11 and the label reads "Pagina... 1 di 12".
    m_pages([&](const PreparedPage& page, int index, int count) {
        const int number = index + 1;
        if (progress) {
            if (index == 0)
                progress->setRange(0, count - 1);
            // Checked before drawing, so a stop asked for during the previous page ends the export
            // before any more work is done.
            if (progress->cancelled())
                throw ExportCancelled();
            progress->setText(QStringLiteral("Pagina... %1 di %2").arg(number).arg(count));
        }
        // The page is drawn at m_dpiX only; m_dpiY reaches only the PDF page's placement.
        const QImage picture = PagePicture(*m_header, page, m_dpiX);
        switch (kind) {
        case Kind::Pdf:
            pdf->addPage(
                EncodeJpeg(ReduceTo8Bit(picture)), picture.width(), picture.height(), m_dpiX, m_dpiY);
            break;
        case Kind::Bmp:
        case Kind::Jpg: {
            // Only BMP and JPEG follow the pixel format; PDF, EMF and WMF always reduce the
            // picture to 8 bits.
            const QImage reduced = m_pixelFormat == PixelFormat::pf8bit ? ReduceTo8Bit(picture) : picture;
            const bool bmp = kind == Kind::Bmp;
            const QString path
                = PageFileName(baseName, number, bmp ? QStringLiteral(".BMP") : QStringLiteral(".JPG"));
            writeFileAtomically(path, bmp ? EncodeBmp(reduced) : EncodeJpeg(reduced));
            // A path is recorded only after writeFileAtomically has returned without throwing.
            m_written << path;
            break;
        }
        case Kind::Emf:
        case Kind::Wmf: {
            const bool emf = kind == Kind::Emf;
            const QImage reduced = ReduceTo8Bit(picture);
            const QString path
                = PageFileName(baseName, number, emf ? QStringLiteral(".EMF") : QStringLiteral(".WMF"));
            writeFileAtomically(path, emf ? EncodeEmf(reduced, m_dpiX) : EncodeWmf(reduced, m_dpiX));
            m_written << path;
            break;
        }
        }
        if (progress)
            progress->step();
    });
    // A stop asked for while the last page was being written is seen only here, after the loop, so
    // a cancelled PDF never reaches finish().
    if (progress && progress->cancelled())
        throw ExportCancelled();
    if (pdf) {
        pdf->finish();
        // The PDF path is listed only once finish() has returned.
        m_written << pdfPath;
    }
}

QString PageExportBaseName(const QString& chosenFile)
{
    // Takes the last separator of either kind. The extension is cut only when the dot follows at
    // least one character of the file name: "/a/b.pdf" gives "/a/b", while "/a/.pdf" and "/a.b/c"
    // are kept whole.
    const qsizetype slash
        = std::max(chosenFile.lastIndexOf(QLatin1Char('/')), chosenFile.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = chosenFile.lastIndexOf(QLatin1Char('.'));
    return dot > slash + 1 ? chosenFile.left(dot) : chosenFile;
}

QStringList PageExportFormats()
{
    return { QStringLiteral("pdf-image"), QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("emf"),
        QStringLiteral("wmf") };
}

QString PageExportExtension(const QString& format)
{
    // Compared without regard to case: "BMP" gives ".BMP", "pdf-image" gives ".PDF", and an
    // unknown name gives an empty string.
    const QString f = format.toLower();
    if (f == QLatin1String("pdf-image"))
        return QStringLiteral(".PDF");
    if (PageExportFormats().contains(f))
        return QLatin1Char('.') + f.toUpper();
    return QString();
}

// The result is true whenever the extension matched an operation, whatever that operation's
// outcome; the exporter's lastError tells whether it succeeded.
bool ExportPagesByExtension(TExportPagine& exporter, const QString& extension, const QString& baseName)
{
    const QString ext = extension.toUpper();
    if (ext == QLatin1String(".PDF"))
        exporter.ExportPagePDF(baseName);
    else if (ext == QLatin1String(".BMP"))
        exporter.ExportPageBMP(baseName);
    else if (ext == QLatin1String(".JPG"))
        exporter.ExportPageJPG(baseName);
    else if (ext == QLatin1String(".WMF"))
        exporter.ExportPageWMF(baseName);
    else if (ext == QLatin1String(".EMF"))
        exporter.ExportPageEMF(baseName);
    else
        return false;
    return true;
}

}
