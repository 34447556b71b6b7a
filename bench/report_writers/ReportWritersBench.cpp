// The writers of whole-report files on a long report: the situation of 48 000 days (about 1 000 A4
// pages). Measures the PDF-of-page-pictures writer alone (a ready JPEG page picture added per
// page: what the writer itself costs, the file included) and the RTF and HTML exports that keep
// each page's layout, from prepared pages in memory. Each reports pages per second of CPU time and
// the size of the file.

#include "base/DateTime.h"
#include "report/ImagePdfWriter.h"
#include "report/ReportEngine.h"
#include "report/ReportLayoutExport.h"
#include "report/ReportOutput.h"
#include "storage/RecordTable.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <memory>

using namespace contivo;
using namespace contivo::report;

namespace {

// Builds an in-memory table of kDays rows with a running balance, then the shared fixture prepares
// the situation template against it once. The benchmarks then time only file writing on that
// prepared report. The page-picture PDF benchmark encodes one page picture as JPEG before its loop
// and adds those same bytes kPdfPages times. The layout benchmarks export every prepared page in a
// named format to a temporary file. Each benchmark reports its page count, the file size and pages
// per second.
constexpr int kDays = 48000;
// A fixed page count for the picture writer, independent of how many pages the prepared report
// has.
constexpr int kPdfPages = 1000;

std::unique_ptr<RecordTable> situation()
{
    auto t = std::make_unique<RecordTable>(QStringLiteral("TabellaSituazione"));
    t->AddField(QStringLiteral("Data"), FieldType::Date);
    t->AddField(QStringLiteral("Commento"), FieldType::String, 128);
    t->AddField(QStringLiteral("Entrate"), FieldType::Float);
    t->AddField(QStringLiteral("Uscite"), FieldType::Float);
    t->AddField(QStringLiteral("Saldo"), FieldType::Float);
    t->Open();
    double balance = 0;
    // The dates wrap with d % 366, so the rows repeat the days of 2024 about 131 times; the
    // balance is a running sum, e.g. day 0 gives in 10, out 4.5, balance 5.5.
    for (int d = 0; d < kDays; ++d) {
        const double in = 10 + d % 97;
        const double out = 4.5 + d % 53;
        balance += in - out;
        t->Append();
        t->FieldByName(QStringLiteral("Data"))
            .SetAsDateTime(dt::fromDate(QDate(2024, 1, 1).addDays(d % 366)));
        t->FieldByName(QStringLiteral("Commento")).SetAsString(QStringLiteral("Movimento numero %1").arg(d));
        t->FieldByName(QStringLiteral("Entrate")).SetAsFloat(in);
        t->FieldByName(QStringLiteral("Uscite")).SetAsFloat(out);
        t->FieldByName(QStringLiteral("Saldo")).SetAsFloat(balance);
        t->Post();
    }
    return t;
}

// Built on the first call to instance(), which each benchmark makes before its timed loop, so
// loading the table and preparing the report are never timed.
struct Fixture {
    std::unique_ptr<RecordTable> table = situation();
    PreparedReport report;
    Fixture()
    {
        const ReportTemplate tmpl
            = LoadReportTemplate(QStringLiteral(CONTIVO_SOURCE_DIR "/resources/Moduli/ReportSituazione.xrt"));
        ReportRequest request;
        request.dataSets = { { QStringLiteral("ReportSituazione"), table.get() } };
        request.variables = { { QStringLiteral("Categoria"), QStringLiteral("Casa") },
            { QStringLiteral("Data"), QStringLiteral("31/12/2024") } };
        // A fixed moment is passed as the preparation time, so every run prepares the same report.
        report = PrepareReport(tmpl, request, QDateTime(QDate(2025, 1, 10), QTime(12, 0)));
    }
    static Fixture& instance()
    {
        static Fixture f;
        return f;
    }
};

void BM_ImagePdfWriter(benchmark::State& state)
{
    // One A4 page picture at 96 dpi, as the exporter hands them over.
    Fixture& f = Fixture::instance();
    // Only the first page is drawn, and it is converted to 24-bit RGB before the JPEG is made.
    const QImage page
        = RenderPageImage(f.report, f.report.pages.front(), 96).convertToFormat(QImage::Format_RGB888);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // The JPEG is encoded once, outside the loop, so encoding is not part of the writer's cost.
    page.save(&buffer, "JPG");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pagine.PDF"));
    for (auto _ : state) {
        // A fresh writer in each iteration, so each iteration writes a complete file over the same
        // path.
        ImagePdfWriter writer(path, QDateTime::currentDateTime());
        for (int i = 0; i < kPdfPages; ++i)
            writer.addPage(jpeg, page.width(), page.height(), 96, 96);
        writer.finish();
    }
    state.counters["pages"] = kPdfPages;
    // The size read here is that of the file the last iteration wrote.
    state.counters["pdf_MB"] = double(QFileInfo(path).size()) / 1e6;
    state.counters["pages_per_s"]
        = benchmark::Counter(double(kPdfPages), benchmark::Counter::kIsIterationInvariantRate);
}

void layoutExport(benchmark::State& state, const char* format)
{
    Fixture& f = Fixture::instance();
    QTemporaryDir dir;
    // Both layout formats write to the same path; the format string, not the file extension,
    // chooses the writer.
    const QString path = dir.filePath(QStringLiteral("situazione.out"));
    for (auto _ : state)
        ExportReport(f.report, PagesOf(f.report), QString::fromLatin1(format), path);
    const double pages = double(f.report.pages.size());
    state.counters["pages"] = pages;
    state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
    state.counters["pages_per_s"] = benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RtfLayout(benchmark::State& state)
{
    layoutExport(state, "rtf-layout");
}

void BM_HtmlLayout(benchmark::State& state)
{
    layoutExport(state, "html-layout");
}

}

BENCHMARK(BM_ImagePdfWriter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RtfLayout)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HtmlLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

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
