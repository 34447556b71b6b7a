// Writing a 65 000 x 4 sheet through Tabulon's exported functions, and the same sheet with
// Python's xlwt (Debian's /usr/bin/python3) in the same run, for comparison.
#include "tabulon/Tabulon.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Builds the strings of a 65 000-row sheet once and writes the sheet through Tabulon's functions
// in their required order: _XlsInit, the cell additions, _SaveToFile, then _XlsDeinit. The
// comparison benchmark runs an xlwt script under python3 in a child process and takes the time the
// script prints as the manual iteration time. It then times Tabulon in process and reports medians
// of both times and of their ratio.
constexpr int kRows = 65000;

// The row texts are made ahead of time, so neither writer's timed part includes building them.
struct Sheet {
    std::vector<std::string> types, comments;
    Sheet()
    {
        for (int r = 0; r < kRows; ++r) {
            types.push_back("Tipologia " + std::to_string(r % 40));
            comments.push_back("Commento del movimento numero " + std::to_string(r));
        }
    }
};

// A function-local static built on the first call; each benchmark calls sheet() before its loop,
// so building it is not timed.
const Sheet& sheet()
{
    static const Sheet s;
    return s;
}

// The same border and font arguments are passed to every cell.
const char kData[] = "BorderLeft,BorderRight,BorderTop,BorderBottom";
const char kFont[] = "MS Sans Serif,8,";

void writeWithTabulon(const std::string& path)
{
    const Sheet& s = sheet();
    _XlsInit(path.c_str());
    // Tabulon rows and columns start at 1 here, while the xlwt script writes from row 0, column 0;
    // r % 65536 keeps the integer below 65536 on both sides.
    for (int r = 0; r < kRows; ++r) {
        _AddStringCell(r + 1, 1, kData, kFont, 0, s.types[std::size_t(r)].c_str());
        _AddDoubleCell(r + 1, 2, kData, kFont, -1, r * 1.25);
        _AddIntegerCell(r + 1, 3, kData, kFont, 0, r % 65536);
        _AddStringCell(r + 1, 4, kData, kFont, 0, s.comments[std::size_t(r)].c_str());
    }
    // A failed save throws out of the benchmark.
    if (!_SaveToFile(path.c_str()))
        throw std::runtime_error("cannot write " + path);
    _XlsDeinit();
}

// Wall-clock time on the steady clock, covering initialisation, all cells, the save and
// _XlsDeinit.
double tabulonSeconds(const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    writeWithTabulon(path);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The Python side times itself, so the interpreter's start-up is not counted against it.
const char kXlwtScript[] = R"(
import sys, time, xlwt
path, n = sys.argv[1], int(sys.argv[2])
types = ['Tipologia %d' % (r % 40) for r in range(n)]
comments = ['Commento del movimento numero %d' % r for r in range(n)]
start = time.perf_counter()
book = xlwt.Workbook(encoding='cp1252')
ws = book.add_sheet('Foglio1')
for r in range(n):
    ws.write(r, 0, types[r])
    ws.write(r, 1, r * 1.25)
    ws.write(r, 2, r % 65536)
    ws.write(r, 3, comments[r])
book.save(path)
print(time.perf_counter() - start)
)";

// Waits up to 600 000 ms; on a timeout or a nonzero exit it returns -1 and sets error to python's
// stderr, or to a fixed message when stderr is empty.
double xlwtSeconds(const QString& path, QString* error)
{
    QProcess py;
    py.start("/usr/bin/python3", { "-c", kXlwtScript, path, QString::number(kRows) });
    if (!py.waitForFinished(600000) || py.exitCode() != 0) {
        *error = QString::fromLocal8Bit(py.readAllStandardError()).trimmed();
        if (error->isEmpty())
            *error = "python3 did not run";
        return -1;
    }
    return py.readAllStandardOutput().trimmed().toDouble();
}

void BM_Tabulon_65000x4(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("bench.xls").toStdString();
    sheet();
    for (auto _ : state)
        writeWithTabulon(path);
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_Tabulon_65000x4)->Unit(benchmark::kMillisecond);

// Takes a copy so it can sort it; for example {1, 2, 3, 9} gives (2 + 3) / 2 = 2.5, and an empty
// vector gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Each iteration is a pair: the sheet written by xlwt, then by Tabulon. Reports xlwt's time per
// iteration and, as "times_faster", the median over the pairs of xlwt's time over Tabulon's, with
// the median times of both.
void BM_Xlwt_65000x4_vs_Tabulon(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string tabulonPath = dir.filePath("tabulon.xls").toStdString();
    sheet();
    std::vector<double> xlwtTimes, tabulonTimes, ratios;
    for (auto _ : state) {
        QString error;
        const double x = xlwtSeconds(dir.filePath("xlwt.xls"), &error);
        // The first xlwt failure ends the whole benchmark.
        if (x < 0) {
            state.SkipWithError(("xlwt under /usr/bin/python3: " + error).toStdString().c_str());
            return;
        }
        // With UseManualTime, the reported iteration time is xlwt's alone; Tabulon's time appears
        // only in the counters.
        state.SetIterationTime(x);
        const double t = tabulonSeconds(tabulonPath);
        xlwtTimes.push_back(x);
        tabulonTimes.push_back(t);
        // For example, 2.0 s for xlwt over 0.5 s for Tabulon adds a ratio of 4.
        ratios.push_back(x / t);
    }
    state.counters["xlwt_ms"] = median(xlwtTimes) * 1000;
    state.counters["tabulon_ms"] = median(tabulonTimes) * 1000;
    state.counters["times_faster"] = median(ratios);
}
// Nine iterations, an odd count, so each median is the middle value of the nine pairs.
BENCHMARK(BM_Xlwt_65000x4_vs_Tabulon)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
