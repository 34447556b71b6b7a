/*
 * Tests ImagePdfWriter, which turns JPEG page images into a PDF with one picture per page, by
 * reading its output back in two ways. The local helpers parse the file only through its
 * cross-reference table and inflate content streams with zlib. That lets offsets, object numbers,
 * dictionaries and the exact drawing operators be compared byte for byte, and when they are
 * installed, qpdf, pdfimages and pdftoppm check the same output from outside. The writer is used
 * as constructor, addPage as often as needed, then finish. The target appears only after finish, a
 * writer destroyed unfinished leaves any older file untouched, and no temporary file remains in
 * the folder in any case.
 */
#include "report/ImagePdfWriter.h"
#include "ToolCheck.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <zlib.h>

#include <map>

using namespace contivo;
using namespace contivo::report;

namespace {

// Adapts a C-string tool name for the shared check on the search path.
bool toolOnPath(const char* name)
{
    return contivo::tests::toolOnPath(QString::fromLatin1(name));
}

// A fixed time, so the creation date in the Info dictionary can be compared exactly.
const QDateTime kCreated(QDate(2024, 4, 2), QTime(9, 5, 7));

// A white picture with a filled rectangle over its middle half, e.g. for 640 × 480 the rectangle
// covers x 160..479 and y 120..359; the rendering check relies on that centre being coloured.
QByteArray jpegOf(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(QRect(width / 4, height / 4, width / 2, height / 2), colour);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded in memory as JPEG, the form of page data the writer is given throughout.
    EXPECT_TRUE(image.save(&buffer, "JPG"));
    return bytes;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

QByteArray inflate(const QByteArray& data)
{
    // Content streams here are one short line, so a 4096-byte output buffer is enough; uncompress
    // sets size to the bytes actually written, which the truncate keeps.
    QByteArray out(4096, Qt::Uninitialized);
    uLongf size = uLongf(out.size());
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                  reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size())),
        Z_OK);
    out.truncate(qsizetype(size));
    return out;
}

/// The objects of a PDF written without object streams, found through its cross-reference table
/// only: the number of each object with the bytes from its "N 0 obj" to the next "endobj".
struct ParsedPdf {
    std::map<int, QByteArray> objects;
    QByteArray trailer;
};

ParsedPdf parseThroughXref(const QByteArray& pdf)
{
    ParsedPdf parsed;
    // The offset after startxref is the last number in the file, so the last occurrence is
    // searched; 10 is the length of "startxref\n".
    const qsizetype sx = pdf.lastIndexOf("startxref\n");
    EXPECT_GE(sx, 0);
    const qsizetype numberEnd = pdf.indexOf('\n', sx + 10);
    const qint64 xrefAt = pdf.mid(sx + 10, numberEnd - sx - 10).toLongLong();
    // The offset must point exactly at the xref keyword, or every entry read after it would be
    // misplaced.
    EXPECT_EQ(pdf.mid(xrefAt, 5), QByteArray("xref\n"));
    const qsizetype headerEnd = pdf.indexOf('\n', xrefAt + 5);
    // The subsection header is "0 count": a single subsection starting at object 0, which is what
    // lets entry n be found at a fixed place.
    const QList<QByteArray> range = pdf.mid(xrefAt + 5, headerEnd - xrefAt - 5).split(' ');
    EXPECT_EQ(range.size(), 2);
    EXPECT_EQ(range[0], QByteArray("0"));
    const int count = range[1].toInt();
    const qsizetype entries = headerEnd + 1;
    // Each entry is exactly 20 bytes, and entry 0 is the head of the free list with generation
    // 65535.
    EXPECT_EQ(pdf.mid(entries, 20), QByteArray("0000000000 65535 f \n"));
    for (int n = 1; n < count; ++n) {
        const QByteArray entry = pdf.mid(entries + 20 * n, 20);
        // Every other entry must be in use with generation 0, and its offset must land on that
        // object's own header, e.g. entry 3 must point at "3 0 obj\n".
        EXPECT_TRUE(entry.endsWith(" 00000 n \n")) << entry.toStdString();
        const qint64 at = entry.left(10).toLongLong();
        const QByteArray head = QByteArray::number(n) + " 0 obj\n";
        EXPECT_EQ(pdf.mid(at, head.size()).toStdString(), head.toStdString())
            << "object " << n << " is not at offset " << at;
        const qsizetype end = pdf.indexOf("endobj", at);
        // Stores the body between the header and the next endobj, keyed by object number.
        parsed.objects[n] = pdf.mid(at + head.size(), end - at - head.size());
    }
    EXPECT_EQ(pdf.mid(entries + 20 * count, 8), QByteArray("trailer\n"));
    // The trailer dictionary runs from just after the last entry up to startxref.
    parsed.trailer = pdf.mid(entries + 20 * count, sx - entries - 20 * count);
    EXPECT_TRUE(pdf.endsWith("%%EOF\n"));
    return parsed;
}

QByteArray streamData(const QByteArray& object)
{
    // 7 is the length of "stream\n"; the data starts right after it.
    const qsizetype start = object.indexOf("stream\n") + 7;
    const QRegularExpression lengthRe(QStringLiteral("/Length (\\d+)"));
    const auto m = lengthRe.match(QString::fromLatin1(object.left(start)));
    EXPECT_TRUE(m.hasMatch());
    // The length comes from /Length in the dictionary, and the endstream check that follows
    // confirms it is exact: one byte too many or too few would misalign the "\nendstream\n" match.
    const QByteArray data = object.mid(start, m.captured(1).toInt());
    EXPECT_EQ(object.mid(start + data.size(), 11), QByteArray("\nendstream\n"));
    return data;
}

QStringList leftovers(const QString& dir)
{
    // Hidden files are included, so a leftover temporary file whose name starts with a dot would
    // also be reported.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

struct PageCase {
    int width;
    int height;
    double dpiX;
    double dpiY;
    const char* contents; ///< the page's drawing operators after inflating
};

// The third case traces the same way: 40 × 612 / 960 = 25.5 → 25 and 30 × 792 / 1142.4 = 20.8 →
// 20, so its bottom is at 792 − 20 = 772; every picture sits 52 points from the left edge with its
// top at the top of the 612 × 792 page.
TEST(ImagePdfWriter, StructureOffsetsPlacementAndInformation)
{
    // Placement: 794 × 612 / 960 = 506.2 → 506; 1123 × 792 / (11.9 × 96) = 778.6 → 778, so the
    // picture's bottom is at 792 − 778 = 14. At 120 dpi: 1000 × 612 / 1200 = 510; 1400 × 792 /
    // 1428 = 776.47 → 776.
    const PageCase cases[] = {
        { 794, 1123, 96, 96, "q 506 0 0 778 52 14 cm /Im0 Do Q\n" },
        { 1000, 1400, 120, 120, "q 510 0 0 776 52 16 cm /Im0 Do Q\n" },
        { 40, 30, 96, 96, "q 25 0 0 20 52 772 cm /Im0 Do Q\n" },
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Report.PDF"));
    std::vector<QByteArray> jpegs;
    {
        // Scoped so the writer is destroyed before the folder is inspected.
        ImagePdfWriter writer(path, kCreated);
        for (const PageCase& c : cases) {
            jpegs.push_back(jpegOf(c.width, c.height, Qt::blue));
            writer.addPage(jpegs.back(), c.width, c.height, c.dpiX, c.dpiY);
        }
        EXPECT_EQ(writer.pageCount(), 3);
        EXPECT_FALSE(QFile::exists(path)) << "the file takes its name only when finished";
        writer.finish();
    }
    // Only the finished file remains in the folder; whatever was written while the pages were
    // being added is gone.
    EXPECT_EQ(leftovers(dir.path()), QStringList { QStringLiteral("Report.PDF") });
    const QByteArray pdf = readAll(path);
    ASSERT_TRUE(pdf.startsWith("%PDF-1.4\n"));
    const ParsedPdf parsed = parseThroughXref(pdf);
    // /Size counts entry 0 as well, so it is one more than the number of objects, e.g. 10 objects
    // give /Size 11.
    EXPECT_TRUE(parsed.trailer.contains("/Size " + QByteArray::number(int(parsed.objects.size()) + 1)));

    // Follow the document from the trailer: root, pages, each page's image and contents.
    const QRegularExpression ref(QStringLiteral("/%1 (\\d+) 0 R"));
    // Builds the pattern "/Key N 0 R" for the given key and returns N, failing the test when the
    // reference is missing.
    auto refOf = [&](const QByteArray& dict, const QString& key) {
        const auto m = QRegularExpression(ref.pattern().arg(key)).match(QString::fromLatin1(dict));
        EXPECT_TRUE(m.hasMatch()) << key.toStdString() << " in " << dict.toStdString();
        return m.captured(1).toInt();
    };
    const QByteArray info = parsed.objects.at(refOf(parsed.trailer, QStringLiteral("Info")));
    // The unset text fields are written as empty strings, and the creation date is in the D: form
    // built from kCreated's fields.
    EXPECT_EQ(info.trimmed().toStdString(),
        std::string("<< /CreationDate (D:20240402090507) /Producer () /Author () /Creator () /Keywords () "
                    "/Subject () /Title () >>"));
    const QByteArray root = parsed.objects.at(refOf(parsed.trailer, QStringLiteral("Root")));
    EXPECT_TRUE(root.contains("/Type /Catalog"));
    const QByteArray pages = parsed.objects.at(refOf(root, QStringLiteral("Pages")));
    EXPECT_TRUE(pages.contains("/Count 3"));
    // Every indirect reference in the Pages dictionary is taken as a kid, in order, so the i-th
    // kid must match the i-th case.
    const auto kids
        = QRegularExpression(QStringLiteral("(\\d+) 0 R")).globalMatch(QString::fromLatin1(pages));
    int i = 0;
    for (auto it = kids; it.hasNext(); ++i) {
        ASSERT_LT(i, 3);
        const PageCase& c = cases[i];
        const QByteArray page = parsed.objects.at(it.next().captured(1).toInt());
        EXPECT_TRUE(page.contains("/Type /Page ")) << page.toStdString();
        EXPECT_TRUE(page.contains("/MediaBox [0 0 612 792]"));
        const QByteArray image = parsed.objects.at(refOf(page, QStringLiteral("Im0")));
        for (const QByteArray& entry :
            { QByteArray("/Subtype /Image"), "/Width " + QByteArray::number(c.width),
                "/Height " + QByteArray::number(c.height), QByteArray("/ColorSpace /DeviceRGB"),
                QByteArray("/BitsPerComponent 8"), QByteArray("/Filter /DCTDecode") })
            EXPECT_TRUE(image.contains(entry)) << entry.toStdString();
        // The JPEG is embedded unchanged, which is why the filter is DCTDecode and the declared
        // width and height must equal the source's.
        EXPECT_EQ(streamData(image), jpegs[size_t(i)]) << "the JPEG goes in byte for byte";
        const QByteArray contents = parsed.objects.at(refOf(page, QStringLiteral("Contents")));
        EXPECT_TRUE(contents.contains("/Filter /FlateDecode"));
        EXPECT_EQ(inflate(streamData(contents)).toStdString(), std::string(c.contents)) << "page " << i + 1;
    }
    EXPECT_EQ(i, 3);
}

TEST(ImagePdfWriter, ZeroPagesIsAValidDocument)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Empty.PDF"));
    ImagePdfWriter writer(path, kCreated);
    writer.finish();
    const QByteArray pdf = readAll(path);
    const ParsedPdf parsed = parseThroughXref(pdf);
    bool sawPages = false;
    for (const auto& [n, body] : parsed.objects)
        if (body.contains("/Type /Pages")) {
            sawPages = true;
            // With no pages the tree still has a Pages node, with an empty Kids array and a zero
            // Count.
            EXPECT_TRUE(body.contains("/Kids [] /Count 0")) << body.toStdString();
        }
    EXPECT_TRUE(sawPages);
    // The parsing checks above run first; the external check that follows needs qpdf.
    CONTIVO_REQUIRE_TOOL(toolOnPath("qpdf"), "qpdf (package qpdf)");
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), { QStringLiteral("--check"), path });
    ASSERT_TRUE(qpdf.waitForFinished(60000));
    EXPECT_EQ(qpdf.exitCode(), 0) << qpdf.readAllStandardOutput().toStdString();
}

TEST(ImagePdfWriter, QpdfAcceptsItAndPdfimagesListsOneJpegPerPage)
{
    CONTIVO_REQUIRE_TOOL(toolOnPath("qpdf"), "qpdf (package qpdf)");
    CONTIVO_REQUIRE_TOOL(
        toolOnPath("pdfimages") && toolOnPath("pdftoppm"), "pdfimages, pdftoppm (poppler-utils)");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Three.PDF"));
    const QSize sizes[] = { { 794, 1123 }, { 640, 480 }, { 794, 1123 } };
    {
        ImagePdfWriter writer(path, kCreated);
        for (const QSize& s : sizes)
            writer.addPage(jpegOf(s.width(), s.height(), Qt::red), s.width(), s.height(), 96, 96);
        writer.finish();
    }
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), { QStringLiteral("--check"), path });
    ASSERT_TRUE(qpdf.waitForFinished(60000));
    // Both outputs are joined so that a failure shows qpdf's full report.
    const QString check = QString::fromUtf8(qpdf.readAllStandardOutput() + qpdf.readAllStandardError());
    EXPECT_EQ(qpdf.exitCode(), 0) << check.toStdString();
    EXPECT_TRUE(check.contains(QStringLiteral("No syntax or stream encoding errors"))) << check.toStdString();

    QProcess list;
    list.start(QStringLiteral("pdfimages"), { QStringLiteral("-list"), path });
    ASSERT_TRUE(list.waitForFinished(60000));
    const QStringList lines
        = QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // pdfimages prints two heading lines and then one line per image, so three pages with one
    // picture each give five lines.
    ASSERT_EQ(lines.size(), 2 + 3) << lines.join(QLatin1Char('\n')).toStdString(); // two heading lines
    for (int i = 0; i < 3; ++i) {
        // simplified collapses the column padding so the fields split on single spaces.
        const QStringList f = lines[2 + i].simplified().split(QLatin1Char(' '));
        // page num type width height color comp bpc enc
        ASSERT_GE(f.size(), 9);
        EXPECT_EQ(f[0].toInt(), i + 1);
        EXPECT_EQ(f[2], QStringLiteral("image"));
        EXPECT_EQ(f[3].toInt(), sizes[i].width());
        EXPECT_EQ(f[4].toInt(), sizes[i].height());
        EXPECT_EQ(f[5], QStringLiteral("rgb"));
        EXPECT_EQ(f[7].toInt(), 8);
        EXPECT_EQ(f[8], QStringLiteral("jpeg"));
    }

    // Page two rendered: the red square shows in the picture's area near the top left, and the
    // page right of the picture (506 + 52 points onward) stays white.
    QProcess render;
    // Only page two is rendered, at 72 dpi, so one pixel is one point and the page becomes a 612 ×
    // 792 picture.
    render.start(QStringLiteral("pdftoppm"),
        { QStringLiteral("-f"), QStringLiteral("2"), QStringLiteral("-l"), QStringLiteral("2"),
            QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), path,
            dir.filePath(QStringLiteral("p")) });
    ASSERT_TRUE(render.waitForFinished(60000));
    QImage rendered;
    // pdftoppm numbers the output after the prefix p, so the file is found by pattern rather than
    // by a built name.
    for (const QString& name : QDir(dir.path()).entryList({ QStringLiteral("p*.png") }))
        rendered.load(dir.filePath(name));
    ASSERT_FALSE(rendered.isNull());
    EXPECT_EQ(rendered.size(), QSize(612, 792));
    // 640 × 480 at 96 dpi: 408 × 332 points from (52, 0); the square is the middle half.
    const QColor centre = rendered.pixelColor(52 + 204, 166);
    EXPECT_GT(centre.red(), 200);
    EXPECT_LT(centre.green(), 60);
    // 20 points right of the picture's right edge and, in the next check, 20 below its bottom:
    // both stay white.
    EXPECT_EQ(rendered.pixelColor(52 + 408 + 20, 166), QColor(Qt::white));
    EXPECT_EQ(rendered.pixelColor(256, 332 + 20), QColor(Qt::white));
}

TEST(ImagePdfWriter, FailuresLeaveTheTargetAsItWasAndNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Report.PDF"));
    const QByteArray before("the user's own file");

    // Abandoned after pages (an error or a cancel further up): the old file stays.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    {
        ImagePdfWriter writer(path, kCreated);
        writer.addPage(jpegOf(50, 40, Qt::green), 50, 40, 96, 96);
    }
    // A writer destroyed without finish leaves the existing target untouched and leaves nothing
    // else behind.
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(leftovers(dir.path()), QStringList { QStringLiteral("Report.PDF") });

    // Pictures the page cannot hold as declared: refused, and the file is not completed.
    struct BadPage {
        const char* what;
        QByteArray jpeg;
        int width;
        int height;
    };
    // A greyscale JPEG must be refused, since pages are written with a DeviceRGB colour space.
    QImage grey(50, 40, QImage::Format_Grayscale8);
    grey.fill(128);
    QByteArray greyJpeg;
    {
        QBuffer b(&greyJpeg);
        b.open(QIODevice::WriteOnly);
        grey.save(&b, "JPG");
    }
    const BadPage bad[] = {
        { "not a JPEG", QByteArray("\x89PNG\r\n\x1a\n...."), 50, 40 },
        { "empty", QByteArray(), 50, 40 },
        { "size differs", jpegOf(50, 40, Qt::green), 40, 50 },
        { "grey, not RGB", greyJpeg, 50, 40 },
    };
    for (const BadPage& b : bad) {
        // Each case gets a fresh writer, which is destroyed unfinished after the throw.
        ImagePdfWriter writer(path, kCreated);
        EXPECT_THROW(writer.addPage(b.jpeg, b.width, b.height, 96, 96), std::runtime_error) << b.what;
    }
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(leftovers(dir.path()), QStringList { QStringLiteral("Report.PDF") });

    // Places that cannot take the file: the error names it, nothing is created.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    const QString missingFolder = dir.filePath(QStringLiteral("no such folder/Report.PDF"));
    const QString aFolder = dir.filePath(QStringLiteral("folder.PDF"));
    ASSERT_TRUE(QDir().mkpath(aFolder + QStringLiteral("/inside")));
    // Three targets that cannot be written: the now read-only existing file, a path in a folder
    // that does not exist, and a name taken by a non-empty folder.
    for (const QString& target : { path, missingFolder, aFolder }) {
        try {
            ImagePdfWriter writer(target, kCreated);
            writer.finish();
            ADD_FAILURE() << "written: " << target.toStdString();
        } catch (const std::runtime_error& e) {
            // The exception text must contain the full target path.
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(target)) << e.what();
        }
    }
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(leftovers(dir.path()), QStringList { QStringLiteral("Report.PDF") });
    // The folder standing in the way survives with its content.
    EXPECT_TRUE(QFileInfo(aFolder).isDir());
}

TEST(ImagePdfWriter, ReplacesAnOlderFileWithAPrivateOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Report.PDF"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
        // Read and write for owner and user, read for group and others, so the check below shows
        // that the new file's permissions do not come from the old file.
        f.setPermissions(QFileDevice::Permissions(0x6644)); // rw-r--r--
    }
    ImagePdfWriter writer(path, kCreated);
    writer.addPage(jpegOf(20, 20, Qt::black), 20, 20, 96, 96);
    writer.finish();
    EXPECT_TRUE(readAll(path).startsWith("%PDF-1.4\n"));
    // 0x0777 keeps the user, group and other bits, and 0x0600 is ReadUser plus WriteUser, so group
    // and others get nothing.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x0777, QFileDevice::Permissions(0x0600));
    // Once finished, the writer refuses more pages with logic_error, a misuse, and not with the
    // runtime_error used for bad page data.
    EXPECT_THROW(writer.addPage(jpegOf(20, 20, Qt::black), 20, 20, 96, 96), std::logic_error);
}

}
