// The report engine on a long report: the year by type of a category with 50 000 movements
// (about 1 000 A4 pages). Measures preparing every page, preparing and writing the standard PDF
// page by page (the pages already written are not kept), writing the standard PDF of a report
// already prepared (the preview's export), and what the preview needs before it
// shows its first page. Each reports its pages and the pages made per second of CPU time.
// The page exporter writes the same prepared report as a PDF of page pictures and as one JPEG
// file per page (s_per_page), and the steps of one page picture are measured apart.

#include "base/DateTime.h"
#include "report/ReportEngine.h"
#include "report/ReportOutput.h"
#include "report/TExportPagine.h"
#include "storage/RecordTable.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace contivo;
using namespace contivo::report;

namespace {

constexpr int kMovements = 50000;

std::unique_ptr<RecordTable> yearOfMovements()
{
    auto t = std::make_unique<RecordTable>(QStringLiteral("TabellaGlobale"));
    t->AddField(QStringLiteral("Data"), FieldType::Date);
    t->AddField(QStringLiteral("Tipologia"), FieldType::String, 16);
    t->AddField(QStringLiteral("Commento"), FieldType::String, 128);
    t->AddField(QStringLiteral("Movimento"), FieldType::Float);
    t->AddField(QStringLiteral("Tipo"), FieldType::String, 16);
    t->AddField(QStringLiteral("Mese"), FieldType::Integer);
    t->Open();
    static const char* types[]
        = { "Casa", "Spesa", "Stipendio", "Svago", "Trasporti", "Salute", "Regali", "Varie" };
    // Sorted as the ledger sorts this summary: by type, then date.
    for (int type = 0; type < 8; ++type) {
        const int count = kMovements / 8;
        for (int i = 0; i < count; ++i) {
            const QDate date = QDate(2024, 1, 1).addDays(i * 366 / count);
            const bool income = (i % 5) == 0;
            t->Append();
            t->FieldByName(QStringLiteral("Data")).SetAsDateTime(dt::fromDate(date));
            t->FieldByName(QStringLiteral("Tipologia")).SetAsString(QString::fromLatin1(types[type]));
            t->FieldByName(QStringLiteral("Commento"))
                .SetAsString(QStringLiteral("Movimento numero %1 del giorno").arg(i));
            t->FieldByName(QStringLiteral("Movimento")).SetAsFloat((income ? 1 : -1) * (12.34 + i % 1000));
            t->FieldByName(QStringLiteral("Tipo"))
                .SetAsString(income ? QStringLiteral("Entrate") : QStringLiteral("Uscite"));
            t->FieldByName(QStringLiteral("Mese")).SetAsInteger(date.month());
            t->Post();
        }
    }
    return t;
}

struct Fixture {
    std::unique_ptr<RecordTable> table = yearOfMovements();
    ReportTemplate tmpl
        = LoadReportTemplate(QStringLiteral(CONTIVO_SOURCE_DIR "/resources/Moduli/ReportTipologie.xrt"));
    ReportRequest request;
    Fixture()
    {
        request.dataSets = { { QStringLiteral("ReportGlobale"), table.get() } };
        request.variables = { { QStringLiteral("Categoria"), QStringLiteral("Casa") },
            { QStringLiteral("Anno"), QStringLiteral("2024") },
            { QStringLiteral("Valuta"), QStringLiteral("€.") } };
    }
    static Fixture& instance()
    {
        static Fixture f;
        return f;
    }
};

const QDateTime kNow(QDate(2025, 1, 10), QTime(12, 0));

void BM_Prepare(benchmark::State& state)
{
    Fixture& f = Fixture::instance();
    size_t pages = 0;
    for (auto _ : state) {
        PreparedReport r = PrepareReport(f.tmpl, f.request, kNow);
        pages = r.pages.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["pages"] = double(pages);
    state.counters["pages_per_s"]
        = benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate);
}

/// The resident memory of the process in kB (0 where /proc is missing).
double residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    return 0;
}

/// Bytes the program holds on the heap: unlike the resident size, it does not move when the
/// allocator returns free memory at the heap's top to the system or takes it back.
double heapInUseKb()
{
#if defined(__GLIBC__)
    return double(mallinfo2().uordblks) / 1024.0;
#else
    return 0;
#endif
}

void BM_ExportPdfStreamed(benchmark::State& state)
{
    Fixture& f = Fixture::instance();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("anno.pdf"));
    int pages = 0;
    double rssAt100 = 0, rssAtEnd = 0, heapAtHalf = 0, heapAtEnd = 0;
    for (auto _ : state) {
        const PreparedReport header = ReportHeader(f.tmpl);
        const PageSource source = [&](const PageVisitor& visit) {
            PreparedReport ignored;
            pages = PrepareReportStreamed(
                f.tmpl, f.request, kNow, [&](PreparedPage&& page, int i, int n) { visit(page, i, n); },
                ignored);
        };
        // Memory after 100 pages and after the last: what the pages already written still hold.
        ExportReport(header, source, QStringLiteral("pdf"), path, [&](int done, int total) {
            if (done == 100)
                rssAt100 = residentKb();
            if (done == total / 2)
                heapAtHalf = heapInUseKb();
            if (done == total) {
                rssAtEnd = residentKb();
                heapAtEnd = heapInUseKb();
            }
            return true;
        });
    }
    state.counters["pages"] = pages;
    state.counters["rss_growth_kB_after_page_100"] = rssAtEnd - rssAt100;
    state.counters["heap_growth_kB_second_half"] = heapAtEnd - heapAtHalf;
    state.counters["pdf_kB"] = double(QFileInfo(path).size()) / 1024.0;
    state.counters["pages_per_s"]
        = benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate);
}

// The preview's export: the report is already prepared (the preview prepared it to show it), so
// only writing the standard PDF is timed.
void BM_ExportPdfOfPreparedReport(benchmark::State& state)
{
    Fixture& f = Fixture::instance();
    static const PreparedReport report = PrepareReport(f.tmpl, f.request, kNow);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("anno.pdf"));
    for (auto _ : state)
        ExportReport(report, PagesOf(report), QStringLiteral("pdf"), path);
    state.counters["pages"] = double(report.pages.size());
    state.counters["pages_per_s"]
        = benchmark::Counter(double(report.pages.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// What the preview waits for before its first page appears: the first page prepared (the rest
// is prepared while the window is open) and drawn at page width on a screen.
void BM_PreviewFirstPage(benchmark::State& state)
{
    Fixture& f = Fixture::instance();
    for (auto _ : state) {
        ReportPreparation preparation(f.tmpl, f.request, kNow);
        preparation.prepareMore(1);
        QImage image = RenderPageImage(preparation.report(), preparation.report().pages.front(), 110);
        benchmark::DoNotOptimize(image);
    }
}

/// The report prepared once, for the exporter benchmarks (they measure writing, not preparing).
const PreparedReport& preparedOnce()
{
    static const PreparedReport report = [] {
        Fixture& f = Fixture::instance();
        return PrepareReport(f.tmpl, f.request, kNow);
    }();
    return report;
}

void exportPages(benchmark::State& state, bool pdf)
{
    const PreparedReport& report = preparedOnce();
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("anno"));
    TExportPagine exporter;
    exporter.setSilent(true);
    exporter.setReport(report);
    for (auto _ : state) {
        const bool ok = pdf ? exporter.ExportPagePDF(base) : exporter.ExportPageJPG(base);
        if (!ok)
            state.SkipWithError(exporter.lastError().toStdString().c_str());
    }
    const double pages = double(report.pages.size());
    state.counters["pages"] = pages;
    // Seconds of CPU time per page (shown with an SI prefix: "8.4m" is 8.4 ms).
    state.counters["s_per_page"] = benchmark::Counter(
        pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    qint64 bytes = 0;
    for (const QString& file : exporter.writtenFiles())
        bytes += QFileInfo(file).size();
    state.counters["kB_per_page"] = double(bytes) / 1024.0 / pages;
}

void BM_PageExportPdfOfPictures(benchmark::State& state)
{
    exportPages(state, true);
}

void BM_PageExportJpegFiles(benchmark::State& state)
{
    exportPages(state, false);
}

// One page's steps: 0 drawing the 24-bit picture, 1 reducing it to 8 bits, 2 the JPEG.
void BM_PagePictureStep(benchmark::State& state)
{
    const PreparedReport& report = preparedOnce();
    const PreparedPage& page = report.pages[report.pages.size() / 2];
    const QImage picture = PagePicture(report, page);
    const QImage reduced = ReduceTo8Bit(picture);
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0:
            benchmark::DoNotOptimize(PagePicture(report, page));
            break;
        case 1:
            benchmark::DoNotOptimize(ReduceTo8Bit(picture));
            break;
        default:
            benchmark::DoNotOptimize(EncodeJpeg(reduced));
        }
    }
}

// The preview preparing the whole report in the steps its window takes (8 pages a turn).
void BM_PreviewAllPagesInSteps(benchmark::State& state)
{
    Fixture& f = Fixture::instance();
    size_t pages = 0;
    for (auto _ : state) {
        ReportPreparation preparation(f.tmpl, f.request, kNow);
        while (!preparation.prepareMore(8)) { }
        pages = preparation.report().pages.size();
    }
    state.counters["pages_per_s"]
        = benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate);
}

}

BENCHMARK(BM_Prepare)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportPdfStreamed)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ExportPdfOfPreparedReport)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PreviewFirstPage)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PageExportPdfOfPictures)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PageExportJpegFiles)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PagePictureStep)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewAllPagesInSteps)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
