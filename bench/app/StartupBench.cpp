// The program's start to a shown main window, over an empty data folder and over a year of
// 1 000 categories, in the same run: time and resident memory of each start, and their ratios.
//
// Each start is a fresh process: this executable started again with "--child", which runs the
// program's own start-up (RunContivo) over a prepared application folder and data folder. A probe
// installed when the application object is created waits for the main window's first paint,
// then prints the time since the child's main() and its resident memory and ends the process.
// The parent also times each start from the process launch to that line. Starts alternate between
// the two data folders and the figures are medians of the paired starts.
#include "app/CategoryListView.h"
#include "app/Startup.h"

#include "base/DateTime.h"
#include "platform/Folders.h"
#include "storage/TDC.h"
#include "storage/TableFile.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

using namespace contivo;

namespace {

constexpr int kCategories = 1000;
constexpr int kMovementsPerSide = 60;
// Every category of this step has an icon file (every one with 1).
int g_iconEvery = 10;

std::chrono::steady_clock::time_point g_childStart;

// Resident and peak resident memory of this process in kB, from /proc/self/status.
std::pair<long, long> residentKb()
{
    long rss = -1, hwm = -1;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            std::sscanf(line, "VmRSS: %ld", &rss);
            std::sscanf(line, "VmHWM: %ld", &hwm);
        }
        std::fclose(f);
    }
    return { rss, hwm };
}

// Reports once the main window has painted: the report runs from the event loop after the paint
// event that the whole window's first flush delivers, so the list's visible items are drawn.
class ShownProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_armed && event->type() == QEvent::Paint) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && widget->window()->objectName() == QLatin1String("FormContivoMain")) {
                m_armed = true;
                QTimer::singleShot(0, [widget] { report(widget->window()); });
            }
        }
        return false;
    }

private:
    static void report(QWidget* window)
    {
        const double ms
            = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_childStart)
                  .count();
        const auto [rss, hwm] = residentKb();
        const auto* list = window->findChild<CategoryListView*>(QStringLiteral("ListaCategorie"));
        std::printf("shown %.3f %ld %ld %d\n", ms, rss, hwm, list ? list->count() : -1);
        std::fflush(stdout);
        // No exit question, no clean-up: the start is what is measured.
        ::_exit(0);
    }
    bool m_armed = false;
};

void installProbe()
{
    qApp->installEventFilter(new ShownProbe(qApp));
}

int runChild(int argc, char** argv)
{
    g_childStart = std::chrono::steady_clock::now();
    setApplicationFolderForTests(QString::fromLocal8Bit(argv[2]));
    qAddPreRoutine(installProbe);
    // Only the program name goes on: the program takes no arguments.
    int childArgc = 1;
    (void)argc;
    return RunContivo(childArgc, argv);
}

struct Start {
    double wallMs = 0; // launch to the report line, measured by the parent
    double innerMs = 0; // main() to the shown window, measured by the child
    double rssMb = 0;
    double peakMb = 0;
    int listed = 0;
};

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

QByteArray iconBytes(int i)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv((i * 37) % 360, 200, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "ICO");
    return bytes;
}

// A year folder of kCategories categories: both movement files with kMovementsPerSide movements
// each, notes for every fifth category, an icon for every g_iconEvery-th, and the general notes.
void fillYear(const QString& folder, int year)
{
    QDir().mkpath(folder);
    RecordTable table(QStringLiteral("Movimenti"));
    TDC::DeclareMovementFields(table);
    for (int m = 0; m < kMovementsPerSide; ++m) {
        const QDate date(year, m % 12 + 1, m % 28 + 1);
        table.Append();
        table.FieldByName(QStringLiteral("Data")).SetAsDateTime(dt::fromDate(date));
        table.FieldByName(QStringLiteral("Tipologia")).SetAsString(QStringLiteral("Spesa %1").arg(m % 9));
        table.FieldByName(QStringLiteral("Commento"))
            .SetAsString(QStringLiteral("Movimento numero %1").arg(m));
        table.FieldByName(QStringLiteral("Movimento")).SetAsFloat(12.5 + m);
        table.FieldByName(QStringLiteral("Mese")).SetAsInteger(date.month());
        table.Post();
    }
    const QString sample = folder + QStringLiteral("campione.tmp");
    TableFileFormat().Save(table, sample);
    QFile sampleFile(sample);
    if (!sampleFile.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray movements = sampleFile.readAll();
    sampleFile.close();
    QFile::remove(sample);
    for (int i = 0; i < kCategories; ++i) {
        const QString name = folder + QStringLiteral("Conto %1").arg(i, 4, 10, QLatin1Char('0'));
        writeBytes(name + QStringLiteral(".OUT"), movements);
        writeBytes(name + QStringLiteral(".IN"), movements);
        if (i % 5 == 0)
            writeBytes(name + QStringLiteral(".lst"), "Nota della categoria\r\nSeconda nota\r\n");
        if (g_iconEvery > 0 && i % g_iconEvery == 0)
            writeBytes(name + QStringLiteral(".ICO"), iconBytes(i));
    }
    writeBytes(folder + QStringLiteral("Appunti.lst"), "Nota generale\r\n");
}

// An application folder that reads the program's resources and points UserDir at dataFolder.
void makeAppFolder(const QString& app, const QString& dataFolder)
{
    const QString resources = QStringLiteral(CONTIVO_APPDIR "/");
    QDir().mkpath(app + QStringLiteral("Config/Stellaro"));
    QFile::copy(
        resources + QStringLiteral("Config/Settings.tpl"), app + QStringLiteral("Config/Settings.tpl"));
    writeBytes(app + QStringLiteral("Config/Stellaro/Contivo.ini"),
        "[Avvio]\r\nUserDir=" + dataFolder.toLocal8Bit() + "\r\n");
    for (const char* sub : { "Langs", "Libs", "Interfacce", "Moduli", "pics", "Help", "Helper" })
        QFile::link(resources + QLatin1String(sub), app + QLatin1String(sub));
}

Start startOnce(const QString& root, const QString& app)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("home"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("run"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("cache"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CONTIVO_DIALOGS"), QStringLiteral("auto"));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(root);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--child"), app });
    Start s;
    if (!child.waitForFinished(120000) || child.exitCode() != 0) {
        std::fprintf(stderr, "start failed: %s\n", child.readAllStandardError().constData());
        return s;
    }
    s.wallMs = double(timer.nsecsElapsed()) / 1e6;
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines) {
        if (!line.startsWith("shown "))
            continue;
        const QList<QByteArray> f = line.split(' ');
        s.innerMs = f.value(1).toDouble();
        s.rssMb = f.value(2).toDouble() / 1024.0;
        s.peakMb = f.value(3).toDouble() / 1024.0;
        s.listed = f.value(4).toInt();
    }
    return s;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Setup {
    QTemporaryDir tmp;
    QString root, emptyApp, fullApp;
    Setup()
    {
        root = tmp.path() + QLatin1Char('/');
        for (const char* d : { "home", "run", "config", "cache", "vuoto", "pieno" })
            QDir().mkpath(root + QLatin1String(d));
        QFile::setPermissions(
            root + QStringLiteral("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        emptyApp = root + QStringLiteral("app-vuoto/");
        fullApp = root + QStringLiteral("app-pieno/");
        makeAppFolder(emptyApp, root + QStringLiteral("vuoto/"));
        makeAppFolder(fullApp, root + QStringLiteral("pieno/"));
        const int year = QDate::currentDate().year();
        fillYear(root + QStringLiteral("pieno/Tabelle/%1/").arg(year), year);
        // A first start over each folder creates its key file and settings, so the measured
        // starts compare the year's contents and not a first start's set-up.
        startOnce(root, emptyApp);
        startOnce(root, fullApp);
    }
};

// Iterations are pairs of starts (empty, full). Reported: medians of the two start times (as
// measured by the child, from its main() to the painted window, and by the parent, from the
// launch), of the time ratio of each pair, of the resident memory at the shown window and its
// difference; "listed" is the number of categories the full start showed.
void BM_Startup_Empty_vs_1000Categories(benchmark::State& state)
{
    Setup setup;
    std::vector<double> emptyMs, fullMs, emptyWall, fullWall, ratio, wallRatio, emptyRss, fullRss, rssDiff;
    int listed = 0;
    for (auto _ : state) {
        const Start e = startOnce(setup.root, setup.emptyApp);
        const Start f = startOnce(setup.root, setup.fullApp);
        if (e.innerMs <= 0 || f.innerMs <= 0) {
            state.SkipWithError("a start did not report a shown window");
            return;
        }
        state.SetIterationTime(f.innerMs / 1000.0);
        emptyMs.push_back(e.innerMs);
        fullMs.push_back(f.innerMs);
        emptyWall.push_back(e.wallMs);
        fullWall.push_back(f.wallMs);
        ratio.push_back(f.innerMs / e.innerMs);
        wallRatio.push_back(f.wallMs / e.wallMs);
        emptyRss.push_back(e.rssMb);
        fullRss.push_back(f.rssMb);
        rssDiff.push_back(f.rssMb - e.rssMb);
        listed = f.listed;
    }
    state.counters["empty_ms"] = median(emptyMs);
    state.counters["full_ms"] = median(fullMs);
    state.counters["time_ratio"] = median(ratio);
    state.counters["empty_launch_ms"] = median(emptyWall);
    state.counters["full_launch_ms"] = median(fullWall);
    state.counters["launch_ratio"] = median(wallRatio);
    state.counters["empty_rss_MB"] = median(emptyRss);
    state.counters["full_rss_MB"] = median(fullRss);
    state.counters["rss_diff_MB"] = median(rssDiff);
    state.counters["listed"] = listed;
}
BENCHMARK(BM_Startup_Empty_vs_1000Categories)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string_view(argv[1]) == "--child")
        return runChild(argc, argv);
    if (const char* every = std::getenv("CONTIVO_BENCH_ICON_EVERY"))
        g_iconEvery = std::atoi(every);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
