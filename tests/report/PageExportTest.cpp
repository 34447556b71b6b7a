// The page exporter: file names, the bytes of each format read back (and by outside tools), the
// progress window, cancelling, failures and a report without pages.

#include "ReportFixture.h"

#include "ToolCheck.h"
#include "base/AtomicFile.h"
#include "report/PagePictures.h"
#include "report/TExportPagine.h"
#include "report/TFPrgrs.h"
#include "support/Seams.h"
#include "support/TestSeams.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

using namespace contivo;
using namespace contivo::report;
using namespace contivo::testing;

namespace {

/// An A4 report of `pages` pages: a black box in the top-left corner, a grey box in the middle
/// and the page's number, so a picture read back shows where the page went.
PreparedReport boxesReport(int pages)
{
    PreparedReport r;
    r.title = QStringLiteral("Riquadri");
    r.pageSize = QSizeF(210, 297);
    r.printable = QRectF(10, 10, 190, 277);
    for (int p = 1; p <= pages; ++p) {
        PreparedPage page;
        PreparedItem box;
        box.kind = PreparedItem::Kind::Rect;
        box.rect = QRectF(10, 10, 90, 50);
        box.fill = Qt::black;
        page.items.push_back(box);
        PreparedItem grey = box;
        grey.rect = QRectF(60, 120, 90, 40);
        grey.fill = QColor(128, 128, 128);
        page.items.push_back(grey);
        PreparedItem text;
        text.kind = PreparedItem::Kind::Text;
        text.rect = QRectF(20, 200, 170, 10);
        text.text = QStringLiteral("Pagina %1 di %2").arg(p).arg(pages);
        text.lines = { text.text };
        text.font.size = 14;
        page.items.push_back(text);
        r.pages.push_back(page);
    }
    return r;
}

// A4 at 96 dpi: 210 mm and 297 mm are 793.7 and 1122.5 pixels, rounded up.
constexpr int kPageW = 794;
constexpr int kPageH = 1123;

quint16 u16At(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}
quint32 u32At(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
qint32 i32At(const QByteArray& b, qsizetype at)
{
    return qFromLittleEndian<qint32>(b.constData() + at);
}

QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

struct ToolRun {
    int exitCode = -1;
    QString out;
};

ToolRun runTool(const QString& program, const QStringList& args)
{
    ToolRun run;
    run.out = contivo::tests::toolOutput(program, args, &run.exitCode);
    return run;
}

/// Records what the exporter shows instead of a window.
struct RecordingProgress : ExportProgressView {
    struct Log {
        QStringList events;
        int steps = 0;
    };
    explicit RecordingProgress(Log& log)
        : m_log(log)
    {
    }
    void start(const QString& caption, int min, int max) override
    {
        m_log.events << QStringLiteral("start %1 %2..%3").arg(caption).arg(min).arg(max);
    }
    void setRange(int min, int max) override
    {
        m_log.events << QStringLiteral("range %1..%2").arg(min).arg(max);
    }
    void setText(const QString& text) override { m_log.events << text; }
    void step() override { ++m_log.steps; }
    bool cancelled() override { return false; }
    void finish() override { m_log.events << QStringLiteral("finish"); }
    Log& m_log;
};

class PageExport : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString base(const QString& name = QStringLiteral("Report")) const { return m_dir.filePath(name); }
    QString dir() const { return m_dir.path(); }

    FixedClock m_clock { QDateTime(QDate(2024, 4, 2), QTime(9, 5, 7)) };
    QTemporaryDir m_dir;
};

bool runFormat(TExportPagine& e, const QString& format, const QString& base)
{
    const QString ext = PageExportExtension(format);
    EXPECT_FALSE(ext.isEmpty()) << format.toStdString();
    EXPECT_TRUE(ExportPagesByExtension(e, ext, base));
    return e.lastError().isEmpty();
}

}

// The names of the files: the chosen name without its extension, five-digit page numbers, the
// format's extension in capitals.
TEST(PageExportNames, BaseNamesAndPageNumbers)
{
    const struct {
        const char* chosen;
        const char* base;
    } bases[] = {
        { "/out/Report.pdf", "/out/Report" },
        { "/out/Report.bmp", "/out/Report" },
        { "/out/Report", "/out/Report" }, // no extension: used as it is
        { "/out.d/Report", "/out.d/Report" }, // a dot in a folder is not an extension
        { "/out/Report.2024.jpg", "/out/Report.2024" },
        { "C:\\Out\\Report.wmf", "C:\\Out\\Report" },
    };
    for (const auto& c : bases)
        EXPECT_EQ(PageExportBaseName(QString::fromLatin1(c.chosen)), QString::fromLatin1(c.base)) << c.chosen;

    const struct {
        int page;
        const char* ext;
        const char* name;
    } pages[] = {
        { 1, ".BMP", "/out/Report00001.BMP" },
        { 3, ".JPG", "/out/Report00003.JPG" },
        { 42, ".EMF", "/out/Report00042.EMF" },
        { 99999, ".WMF", "/out/Report99999.WMF" },
        { 100000, ".BMP", "/out/Report100000.BMP" }, // more than five digits: in full
        { 1234567, ".JPG", "/out/Report1234567.JPG" },
    };
    for (const auto& c : pages)
        EXPECT_EQ(PageFileName(QStringLiteral("/out/Report"), c.page, QString::fromLatin1(c.ext)),
            QString::fromLatin1(c.name))
            << c.page;

    const struct {
        const char* format;
        const char* ext;
    } formats[] = { { "pdf-image", ".PDF" }, { "bmp", ".BMP" }, { "JPG", ".JPG" }, { "emf", ".EMF" },
        { "wmf", ".WMF" }, { "pdf", "" }, { "png", "" } };
    for (const auto& c : formats)
        EXPECT_EQ(PageExportExtension(QString::fromLatin1(c.format)), QString::fromLatin1(c.ext)) << c.format;
}

// A three-page report in every format writes exactly the named files, nothing else (no
// temporary page pictures, no temporary PDF), and each holds a picture of its page.
TEST_F(PageExport, EveryFormatWritesTheNamedFilesOnly)
{
    const PreparedReport report = boxesReport(3);
    const struct {
        const char* format;
        QStringList files;
    } cases[] = {
        { "pdf-image", { "Report.PDF" } },
        { "bmp", { "Report00001.BMP", "Report00002.BMP", "Report00003.BMP" } },
        { "jpg", { "Report00001.JPG", "Report00002.JPG", "Report00003.JPG" } },
        { "emf", { "Report00001.EMF", "Report00002.EMF", "Report00003.EMF" } },
        { "wmf", { "Report00001.WMF", "Report00002.WMF", "Report00003.WMF" } },
    };
    for (const auto& c : cases) {
        QTemporaryDir out;
        TExportPagine e;
        e.setSilent(true);
        e.setReport(report);
        ASSERT_TRUE(runFormat(e, QString::fromLatin1(c.format), out.filePath(QStringLiteral("Report"))))
            << c.format << ": " << e.lastError().toStdString();
        EXPECT_EQ(filesIn(out.path()), c.files) << c.format;
        EXPECT_EQ(e.writtenFiles().size(), c.files.size());
    }
}

// BMP: an 8-bit picture with its palette, as large as the page at 96 dpi; the header's sizes and
// offsets agree with the file, and the picture shows the page (the black box top left).
TEST_F(PageExport, BmpIsAnEightBitPalettePictureOfThePage)
{
    const PreparedReport report = boxesReport(3);
    TExportPagine e;
    e.setSilent(true);
    e.setReport(report);
    ASSERT_TRUE(e.ExportPageBMP(base())) << e.lastError().toStdString();
    const QByteArray bmp = readWholeFile(base() + QStringLiteral("00002.BMP"));
    ASSERT_GT(bmp.size(), 54);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    EXPECT_EQ(u32At(bmp, 2), quint32(bmp.size())); // bfSize
    const quint32 colours = u32At(bmp, 46);
    EXPECT_GT(colours, 2u);
    EXPECT_LE(colours, 256u);
    EXPECT_EQ(u32At(bmp, 10), 14 + 40 + 4 * colours); // pixels right after the palette
    EXPECT_EQ(u32At(bmp, 14), 40u); // BITMAPINFOHEADER
    EXPECT_EQ(i32At(bmp, 18), kPageW);
    EXPECT_EQ(i32At(bmp, 22), kPageH);
    EXPECT_EQ(u16At(bmp, 26), 1); // planes
    EXPECT_EQ(u16At(bmp, 28), 8); // bits per pixel
    EXPECT_EQ(u32At(bmp, 30), 0u); // not compressed
    const quint32 stride = (kPageW + 3) & ~3u;
    EXPECT_EQ(bmp.size(), qsizetype(14 + 40 + 4 * colours + stride * kPageH));

    const QImage read = QImage::fromData(bmp, "BMP");
    ASSERT_EQ(read.size(), QSize(kPageW, kPageH));
    EXPECT_EQ(read.format(), QImage::Format_Indexed8);
    EXPECT_EQ(qGray(read.pixel(200, 200)), 0); // inside the black box
    EXPECT_EQ(qGray(read.pixel(700, 1000)), 255); // white paper
    EXPECT_NEAR(qGray(read.pixel(400, 530)), 128, 2); // the grey box

    CONTIVO_REQUIRE_TOOL(contivo::tests::toolOnPath(QStringLiteral("identify")), "identify (imagemagick)");
    const ToolRun id = runTool(QStringLiteral("identify"),
        { QStringLiteral("-format"), QStringLiteral("%m %w %h %z %r"),
            base() + QStringLiteral("00002.BMP") });
    EXPECT_EQ(id.exitCode, 0) << id.out.toStdString();
    EXPECT_TRUE(id.out.startsWith(QStringLiteral("BMP3 794 1123 8 PseudoClass"))) << id.out.toStdString();
}

// JPEG: one baseline JPEG per page at libjpeg's default quality (75), the page's size.
TEST_F(PageExport, JpegFilesAtTheLibraryDefaultQuality)
{
    const PreparedReport report = boxesReport(2);
    TExportPagine e;
    e.setSilent(true);
    e.setReport(report);
    ASSERT_TRUE(e.ExportPageJPG(base())) << e.lastError().toStdString();
    const QByteArray jpg = readWholeFile(base() + QStringLiteral("00001.JPG"));
    EXPECT_TRUE(jpg.startsWith("\xFF\xD8\xFF"));
    EXPECT_TRUE(jpg.endsWith("\xFF\xD9"));
    const QImage read = QImage::fromData(jpg, "JPG");
    ASSERT_EQ(read.size(), QSize(kPageW, kPageH));
    EXPECT_LT(qGray(read.pixel(200, 200)), 20);
    EXPECT_GT(qGray(read.pixel(700, 1000)), 235);

    CONTIVO_REQUIRE_TOOL(contivo::tests::toolOnPath(QStringLiteral("identify")), "identify (imagemagick)");
    const ToolRun id = runTool(QStringLiteral("identify"),
        { QStringLiteral("-format"), QStringLiteral("%m %w %h %Q"), base() + QStringLiteral("00002.JPG") });
    EXPECT_EQ(id.out.trimmed(), QStringLiteral("JPEG 794 1123 75")) << id.out.toStdString();
}

// EMF: header, one stretch-DIB record with the page's 8-bit picture, end record; every size
// and count in the header agrees with the records.
TEST_F(PageExport, EmfHeaderRecordsAndSizes)
{
    const PreparedReport report = boxesReport(1);
    TExportPagine e;
    e.setSilent(true);
    e.setReport(report);
    ASSERT_TRUE(e.ExportPageEMF(base())) << e.lastError().toStdString();
    const QByteArray emf = readWholeFile(base() + QStringLiteral("00001.EMF"));
    ASSERT_GT(emf.size(), 108);
    EXPECT_EQ(u32At(emf, 0), 1u); // EMR_HEADER
    const quint32 headerSize = u32At(emf, 4);
    EXPECT_EQ(headerSize % 4, 0u);
    EXPECT_GE(headerSize, 88u);
    EXPECT_EQ(emf.mid(40, 4), QByteArray(" EMF"));
    EXPECT_EQ(u32At(emf, 44), 0x10000u);
    EXPECT_EQ(u32At(emf, 48), quint32(emf.size()));
    // Bounds in pixels and frame in 0.01 mm, both inclusive: 794 × 1123 pixels at 96 dpi are
    // 210.08 × 297.13 mm.
    EXPECT_EQ(QList<qint32>({ i32At(emf, 8), i32At(emf, 12), i32At(emf, 16), i32At(emf, 20) }),
        QList<qint32>({ 0, 0, kPageW - 1, kPageH - 1 }));
    EXPECT_EQ(QList<qint32>({ i32At(emf, 24), i32At(emf, 28), i32At(emf, 32), i32At(emf, 36) }),
        QList<qint32>({ 0, 0, 21007, 29712 }));

    QList<quint32> types;
    qsizetype at = 0;
    qsizetype stretch = -1;
    while (at + 8 <= emf.size()) {
        const quint32 type = u32At(emf, at);
        const quint32 size = u32At(emf, at + 4);
        ASSERT_EQ(size % 4, 0u) << "record " << type;
        ASSERT_GE(size, 8u);
        if (type == 81)
            stretch = at;
        types << type;
        at += size;
    }
    EXPECT_EQ(at, emf.size());
    EXPECT_EQ(types, QList<quint32>({ 1, 81, 14 }));
    EXPECT_EQ(u32At(emf, 52), quint32(types.size()));
    ASSERT_GE(stretch, 0);
    EXPECT_EQ(i32At(emf, stretch + 40), kPageW); // cxSrc
    EXPECT_EQ(i32At(emf, stretch + 44), kPageH);
    EXPECT_EQ(u32At(emf, stretch + 68), 0x00CC0020u); // SRCCOPY
    EXPECT_EQ(i32At(emf, stretch + 72), kPageW); // cxDest
    EXPECT_EQ(i32At(emf, stretch + 76), kPageH);
    const quint32 bmi = u32At(emf, stretch + 48);
    EXPECT_EQ(u16At(emf, stretch + bmi + 14), 8); // 8 bits per pixel
    const quint32 bits = u32At(emf, stretch + 56);
    const quint32 bitsSize = u32At(emf, stretch + 60);
    EXPECT_EQ(bitsSize, ((kPageW + 3) & ~3u) * kPageH);
    EXPECT_EQ(stretch + bits + bitsSize, quint32(emf.size() - 20));
    EXPECT_EQ(u32At(emf, emf.size() - 4), 20u); // EMR_EOF's own size at its end
}

// WMF: the placeable header with its checksum, the metafile header whose sizes agree with the
// records, a stretch-DIB record and the end record.
TEST_F(PageExport, WmfPlaceableHeaderRecordsAndSizes)
{
    const PreparedReport report = boxesReport(1);
    TExportPagine e;
    e.setSilent(true);
    e.setReport(report);
    ASSERT_TRUE(e.ExportPageWMF(base())) << e.lastError().toStdString();
    const QByteArray wmf = readWholeFile(base() + QStringLiteral("00001.WMF"));
    ASSERT_GT(wmf.size(), 40);
    EXPECT_EQ(u32At(wmf, 0), 0x9AC6CDD7u);
    EXPECT_EQ(QList<int>({ qint16(u16At(wmf, 6)), qint16(u16At(wmf, 8)), qint16(u16At(wmf, 10)),
                  qint16(u16At(wmf, 12)) }),
        QList<int>({ 0, 0, kPageW, kPageH }));
    EXPECT_EQ(u16At(wmf, 14), 96); // units to the inch
    quint16 checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= u16At(wmf, i * 2);
    EXPECT_EQ(u16At(wmf, 20), checksum);

    const qsizetype h = 22;
    EXPECT_EQ(u16At(wmf, h), 1); // memory metafile
    EXPECT_EQ(u16At(wmf, h + 2), 9); // header words
    EXPECT_EQ(u16At(wmf, h + 4), 0x0300);
    EXPECT_EQ(qsizetype(u32At(wmf, h + 6)) * 2, wmf.size() - 22);
    QList<quint16> functions;
    quint32 largest = 0;
    qsizetype at = h + 18;
    qsizetype stretch = -1;
    while (at + 6 <= wmf.size()) {
        const quint32 words = u32At(wmf, at);
        ASSERT_GE(words, 3u);
        const quint16 function = u16At(wmf, at + 4);
        if (function == 0x0F43)
            stretch = at;
        functions << function;
        largest = std::max(largest, words);
        at += qsizetype(words) * 2;
    }
    EXPECT_EQ(at, wmf.size());
    EXPECT_EQ(functions, QList<quint16>({ 0x020B, 0x020C, 0x0F43, 0x0000 }));
    EXPECT_EQ(u32At(wmf, h + 12), largest);
    ASSERT_GE(stretch, 0);
    EXPECT_EQ(u32At(wmf, stretch + 6), 0x00CC0020u);
    EXPECT_EQ(
        QList<int>({ u16At(wmf, stretch + 20), u16At(wmf, stretch + 22) }), QList<int>({ kPageH, kPageW }));
    EXPECT_EQ(u32At(wmf, stretch + 28), 40u); // the DIB's BITMAPINFOHEADER
    EXPECT_EQ(i32At(wmf, stretch + 32), kPageW);
    EXPECT_EQ(i32At(wmf, stretch + 36), kPageH);
}

// LibreOffice reads both metafiles as the page: the black box top left, paper bottom right, and
// the page's proportions.
TEST_F(PageExport, MetafilesConvertToThePageWithLibreOffice)
{
    CONTIVO_REQUIRE_TOOL(contivo::tests::toolOnPath(QStringLiteral("soffice")),
        "soffice (libreoffice-core, libreoffice-draw)");
    const PreparedReport report = boxesReport(1);
    TExportPagine e;
    e.setSilent(true);
    e.setReport(report);
    ASSERT_TRUE(e.ExportPageEMF(base())) << e.lastError().toStdString();
    ASSERT_TRUE(e.ExportPageWMF(base())) << e.lastError().toStdString();
    QTemporaryDir profile;
    QTemporaryDir png;
    for (const char* ext : { "EMF", "WMF" }) {
        const QString file = base() + QStringLiteral("00001.") + QString::fromLatin1(ext);
        const ToolRun run = runTool(QStringLiteral("soffice"),
            { QStringLiteral("-env:UserInstallation=file://") + profile.path(), QStringLiteral("--headless"),
                QStringLiteral("--convert-to"), QStringLiteral("png"), QStringLiteral("--outdir"), png.path(),
                file });
        ASSERT_EQ(run.exitCode, 0) << run.out.toStdString();
        const QImage image(png.filePath(QStringLiteral("Report00001.png")));
        ASSERT_FALSE(image.isNull()) << ext << ": " << run.out.toStdString();
        EXPECT_NEAR(double(image.width()) / image.height(), double(kPageW) / kPageH, 0.02) << ext;
        const auto at = [&](double fx, double fy) {
            return qGray(image.pixel(int(fx * image.width()), int(fy * image.height())));
        };
        EXPECT_LT(at(0.25, 0.12), 40) << ext; // the black box
        EXPECT_GT(at(0.85, 0.90), 215) << ext; // paper
        EXPECT_NEAR(at(0.5, 0.47), 128, 30) << ext; // the grey box
        QFile::remove(png.filePath(QStringLiteral("Report00001.png")));
    }
}

namespace {

/// The objects of a PDF by the cross-reference table: each offset must point at "n 0 obj".
void expectXrefPointsAtObjects(const QByteArray& pdf)
{
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    ASSERT_GT(startxref, 0);
    const qsizetype xref = pdf.mid(startxref + 9).trimmed().split('\n').first().trimmed().toLongLong();
    ASSERT_EQ(pdf.mid(xref, 4), QByteArray("xref"));
    const QList<QByteArray> lines = pdf.mid(xref).split('\n');
    const QList<QByteArray> range = lines[1].trimmed().split(' ');
    ASSERT_EQ(range.size(), 2);
    const int first = range[0].toInt();
    const int count = range[1].toInt();
    ASSERT_GT(count, 1);
    for (int i = 0; i < count; ++i) {
        const QByteArray entry = lines[2 + i];
        ASSERT_EQ(entry.size() + 1, 20) << "entry " << i << " is not 20 bytes with its end of line";
        if (entry.at(17) != 'n')
            continue;
        const qsizetype offset = entry.left(10).toLongLong();
        EXPECT_TRUE(pdf.mid(offset).startsWith(QByteArray::number(first + i) + " 0 obj"))
            << "object " << first + i << " at " << offset;
    }
}

}

// PDF of page pictures: version 1.4, one 612 × 792 page per report page with one JPEG
// (DCTDecode, RGB) of the page's pixel size placed by whole points, the creation date, a
// cross-reference table whose offsets point at their objects; qpdf finds nothing wrong.
TEST_F(PageExport, PdfOfPagePicturesStructure)
{
    const PreparedReport report = boxesReport(3);
    TExportPagine e;
    e.setSilent(true);
    e.setReport(report);
    ASSERT_TRUE(e.ExportPagePDF(base())) << e.lastError().toStdString();
    EXPECT_EQ(filesIn(dir()), QStringList { QStringLiteral("Report.PDF") });
    const QByteArray pdf = readWholeFile(base() + QStringLiteral(".PDF"));
    EXPECT_TRUE(pdf.startsWith("%PDF-1.4"));
    EXPECT_EQ(pdf.count("/DCTDecode"), 3);
    EXPECT_EQ(pdf.count("/MediaBox [0 0 612 792]"), 3);
    EXPECT_TRUE(pdf.contains("(D:20240402090507)"));
    expectXrefPointsAtObjects(pdf);

    CONTIVO_REQUIRE_TOOL(contivo::tests::toolOnPath(QStringLiteral("qpdf")), "qpdf");
    const ToolRun check
        = runTool(QStringLiteral("qpdf"), { QStringLiteral("--check"), base() + QStringLiteral(".PDF") });
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
    // The page contents uncompressed: the picture 794 × 612 / 960 = 506 points wide, 1123 × 792 /
    // 1142.4 = 778 high, 52 from the left and its top at the top (792 - 778 = 14).
    const QString qdf = m_dir.filePath(QStringLiteral("qdf.pdf"));
    const ToolRun expand = runTool(QStringLiteral("qpdf"),
        { QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"),
            base() + QStringLiteral(".PDF"), qdf });
    ASSERT_EQ(expand.exitCode, 0) << expand.out.toStdString();
    const QString plain = QString::fromLatin1(readWholeFile(qdf));
    EXPECT_EQ(plain.count(QRegularExpression(QStringLiteral("\\b506 0 0 778 52 14 cm\\b"))), 3);

    CONTIVO_REQUIRE_TOOL(
        contivo::tests::toolOnPath(QStringLiteral("pdfimages")), "pdfimages (poppler-utils)");
    const ToolRun list
        = runTool(QStringLiteral("pdfimages"), { QStringLiteral("-list"), base() + QStringLiteral(".PDF") });
    ASSERT_EQ(list.exitCode, 0) << list.out.toStdString();
    const QStringList rows = list.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_EQ(rows.size(), 3) << list.out.toStdString();
    for (int i = 0; i < 3; ++i) {
        const QStringList cols = rows[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_GE(cols.size(), 9);
        EXPECT_EQ(cols[0].toInt(), i + 1); // page
        EXPECT_EQ(cols[2], QStringLiteral("image"));
        EXPECT_EQ(cols[3].toInt(), kPageW);
        EXPECT_EQ(cols[4].toInt(), kPageH);
        EXPECT_EQ(cols[5], QStringLiteral("rgb"));
        EXPECT_EQ(cols[8], QStringLiteral("jpeg"));
    }
}

// A report without pages: no page files; the PDF is a valid document without pages.
TEST_F(PageExport, ReportWithoutPages)
{
    const PreparedReport empty = boxesReport(0);
    RecordingProgress::Log log;
    for (const char* format : { "bmp", "jpg", "emf", "wmf" }) {
        TExportPagine e;
        e.setProgressFactory([&] { return std::make_unique<RecordingProgress>(log); });
        e.setReport(empty);
        EXPECT_TRUE(runFormat(e, QString::fromLatin1(format), base())) << format;
        EXPECT_TRUE(e.writtenFiles().isEmpty());
    }
    EXPECT_TRUE(filesIn(dir()).isEmpty());
    EXPECT_EQ(log.steps, 0);
    TExportPagine e;
    e.setSilent(true);
    e.setReport(empty);
    ASSERT_TRUE(e.ExportPagePDF(base())) << e.lastError().toStdString();
    EXPECT_EQ(filesIn(dir()), QStringList { QStringLiteral("Report.PDF") });
    const QByteArray pdf = readWholeFile(base() + QStringLiteral(".PDF"));
    EXPECT_TRUE(pdf.startsWith("%PDF-1.4"));
    EXPECT_FALSE(pdf.contains("/DCTDecode"));
    expectXrefPointsAtObjects(pdf);
    CONTIVO_REQUIRE_TOOL(contivo::tests::toolOnPath(QStringLiteral("qpdf")), "qpdf");
    const ToolRun pages = runTool(
        QStringLiteral("qpdf"), { QStringLiteral("--show-npages"), base() + QStringLiteral(".PDF") });
    EXPECT_EQ(pages.out.trimmed(), QStringLiteral("0")) << pages.out.toStdString();
}

// The progress texts, in order: the caption, the range once the count is known, "Pagina... i di
// N" before each page, the window closed at the end.
TEST_F(PageExport, ProgressTextsAndSteps)
{
    const PreparedReport report = boxesReport(3);
    RecordingProgress::Log log;
    TExportPagine e;
    e.setProgressFactory([&] { return std::make_unique<RecordingProgress>(log); });
    e.setReport(report);
    ASSERT_TRUE(e.ExportPageJPG(base()));
    EXPECT_EQ(log.events,
        QStringList({ "start Esportazione in corso... 0..0", "range 0..2", "Pagina... 1 di 3",
            "Pagina... 2 di 3", "Pagina... 3 di 3", "finish" }));
    EXPECT_EQ(log.steps, 3);
}

// The real window while a page is written: its texts, its bar, not modal; gone afterwards. Its
// Annulla button stops the export after the page in hand: the files of the earlier pages stay,
// a PDF is not left behind, and no error is shown.
TEST_F(PageExport, ProgressWindowShowsThePagesAndCancels)
{
    const PreparedReport report = boxesReport(4);
    const auto window = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("FPrgrs") && w->isVisible())
                return static_cast<TFPrgrs*>(w);
        return static_cast<TFPrgrs*>(nullptr);
    };
    QStringList seen;
    const auto watch = [&](int cancelAfter) -> PageSource {
        return [&, cancelAfter](const PageVisitor& visit) {
            PagesOf(report)([&](const PreparedPage& page, int i, int n) {
                visit(page, i, n);
                TFPrgrs* w = window();
                ASSERT_NE(w, nullptr);
                EXPECT_FALSE(w->isModal());
                EXPECT_EQ(w->windowTitle(), QStringLiteral("Esportazione in corso..."));
                EXPECT_EQ(w->size(), QSize(265, 84));
                const auto* bar = w->findChild<QProgressBar*>(QStringLiteral("PB"));
                seen << QStringLiteral("%1 %2/%3..%4")
                            .arg(w->findChild<QLabel*>(QStringLiteral("Accion"))->text())
                            .arg(bar->value())
                            .arg(bar->minimum())
                            .arg(bar->maximum());
                if (i + 1 == cancelAfter)
                    w->findChild<QPushButton*>(QStringLiteral("BtnAnnulla"))->click();
            });
        };
    };
    ScriptedDialogProvider dialogs; // nothing queued: a message box would fail the test
    TExportPagine e;
    e.setReport(report, watch(0));
    ASSERT_TRUE(e.ExportPageBMP(base())) << e.lastError().toStdString();
    EXPECT_EQ(seen,
        QStringList({ "Pagina... 1 di 4 1/0..3", "Pagina... 2 di 4 2/0..3", "Pagina... 3 di 4 3/0..3",
            "Pagina... 4 di 4 3/0..3" }));
    EXPECT_EQ(window(), nullptr);

    QTemporaryDir out;
    for (const char* format : { "bmp", "pdf-image" }) {
        seen.clear();
        e.setReport(report, watch(2));
        EXPECT_FALSE(runFormat(e, QString::fromLatin1(format), out.filePath(QStringLiteral("Annullato"))));
        EXPECT_TRUE(e.lastCancelled());
        EXPECT_EQ(seen.size(), 2) << format;
        EXPECT_EQ(window(), nullptr);
    }
    EXPECT_EQ(filesIn(out.path()), QStringList({ "Annullato00001.BMP", "Annullato00002.BMP" }));
}

// Any error ends the export with the one message (unless silent) and closes the progress window.
// Files of the pages before stay; the PDF being built is removed with its temporary file.
TEST_F(PageExport, FailureMidwayKeepsEarlierPagesAndLeavesNoPdf)
{
    const PreparedReport report = boxesReport(3);
    // The engine fails while making the second page.
    const PageSource failingSource = [&](const PageVisitor& visit) {
        PagesOf(report)([&](const PreparedPage& page, int i, int n) {
            if (i == 1)
                throw std::runtime_error("pagina rotta");
            visit(page, i, n);
        });
    };
    const struct {
        const char* format;
        QStringList left;
    } cases[] = {
        { "pdf-image", {} },
        { "bmp", { "Report00001.BMP" } },
        { "jpg", { "Report00001.JPG" } },
        { "emf", { "Report00001.EMF" } },
        { "wmf", { "Report00001.WMF" } },
    };
    for (const auto& c : cases) {
        QTemporaryDir out;
        RecordingProgress::Log log;
        ScriptedDialogProvider dialogs;
        dialogs.answerMessage(IDOK);
        TExportPagine e;
        e.setProgressFactory([&] { return std::make_unique<RecordingProgress>(log); });
        e.setReport(report, failingSource);
        EXPECT_FALSE(runFormat(e, QString::fromLatin1(c.format), out.filePath(QStringLiteral("Report"))));
        EXPECT_EQ(e.lastError(), QStringLiteral("pagina rotta"));
        EXPECT_EQ(filesIn(out.path()), c.left) << c.format;
        ASSERT_EQ(dialogs.calls().size(), 1);
        EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("Errore nell'esportazione della stampa"));
        EXPECT_TRUE(dialogs.calls()[0].title.endsWith(QStringLiteral(" - Errore")));
        EXPECT_EQ(log.events.last(), QStringLiteral("finish")) << c.format;
    }
}

// A folder that cannot be written: the message, nothing written and nothing left behind. Silent:
// no message, the reason kept for the caller.
TEST_F(PageExport, UnwritableFolder)
{
    const PreparedReport report = boxesReport(2);
    // A folder below a plain file cannot be created or written, by root either.
    writeFileAtomically(m_dir.filePath(QStringLiteral("file")), "x");
    const QString unwritable = m_dir.filePath(QStringLiteral("file/Report"));
    // The second page's name is taken by a folder: page 1 is written, page 2 fails.
    QDir(dir()).mkdir(QStringLiteral("Report00002.BMP"));
    for (const char* format : { "pdf-image", "bmp", "jpg", "emf", "wmf" }) {
        ScriptedDialogProvider dialogs;
        dialogs.answerMessage(IDOK);
        TExportPagine e;
        e.setProgressFactory([] { return std::unique_ptr<ExportProgressView>(); });
        e.setReport(report);
        EXPECT_FALSE(runFormat(e, QString::fromLatin1(format), unwritable)) << format;
        EXPECT_FALSE(e.lastError().isEmpty());
        ASSERT_EQ(dialogs.calls().size(), 1) << format;
        EXPECT_EQ(dialogs.calls()[0].text, QStringLiteral("Errore nell'esportazione della stampa"));
    }
    {
        ScriptedDialogProvider dialogs; // nothing queued: silent shows nothing
        TExportPagine e;
        e.setSilent(true);
        e.setReport(report);
        EXPECT_FALSE(e.ExportPageBMP(base()));
        EXPECT_FALSE(e.lastError().isEmpty());
        EXPECT_FALSE(e.lastCancelled());
    }
    EXPECT_EQ(filesIn(dir()), QStringList({ "Report00001.BMP", "file" }));
}

// The reduction to 8 bits keeps the flat colours of a page exactly, also when the page has more
// than 256 colours (the shades of antialiased edges), and never dots the paper with dithering.
TEST(PageExportPictures, ReductionKeepsFlatColoursExactly)
{
    QImage picture(600, 400, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QColor fill(220, 230, 242); // a light header fill, not on any fixed palette
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 600; ++x)
            picture.setPixel(x, y, fill.rgb());
    for (int y = 200; y < 220; ++y) // 600 shades: more than a palette holds
        for (int x = 0; x < 600; ++x)
            picture.setPixel(x, y, qRgb(x % 256, (x * 7) % 256, y));
    const QImage reduced = ReduceTo8Bit(picture);
    ASSERT_EQ(reduced.format(), QImage::Format_Indexed8);
    EXPECT_EQ(reduced.colorCount(), 256);
    for (int y : { 0, 50, 99 })
        for (int x : { 0, 1, 2, 300, 599 })
            EXPECT_EQ(reduced.pixel(x, y), fill.rgb()) << x << "," << y;
    for (int y = 100; y < 200; ++y)
        for (int x = 0; x < 600; ++x)
            ASSERT_EQ(reduced.pixel(x, y), qRgb(255, 255, 255)) << x << "," << y;
    // A page of few colours keeps every one of them.
    QImage few(50, 50, QImage::Format_RGB32);
    few.fill(Qt::white);
    few.setPixel(3, 4, qRgb(200, 0, 30));
    const QImage exact = ReduceTo8Bit(few);
    EXPECT_EQ(exact.colorCount(), 2);
    EXPECT_EQ(exact.pixel(3, 4), qRgb(200, 0, 30));
}
