// Month change, add and plain walk over a category year of 50 000 movements per side.
// The goal is a month change to December, once the earlier months' day sums are kept, within half
// of one plain walk over all 100 000 rows. BM_Rapporti times the walk, the cold month change
// (nothing kept) and the warm one in one run and reports their medians and ratios.
#include "base/DateTime.h"
#include "ledger/LedgerComputation.h"
#include "platform/Folders.h"
#include "storage/TDC.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace contivo;
using namespace contivo::ledger;

namespace {

constexpr int kPerLato = 50000;

struct Anno {
    QTemporaryDir dir;
    std::unique_ptr<TDC> dc;
    std::unique_ptr<LedgerComputation> ledger;

    Anno()
    {
        setUserFolder(dir.path());
        dc = std::make_unique<TDC>();
        std::mt19937 caso(2024);
        std::uniform_int_distribution<int> giorno(0, 365);
        std::uniform_int_distribution<int> centesimi(1, 500000);
        const QDate inizio(2024, 1, 1);
        const QString cartella = SottocartellaUtente(QStringLiteral("Tabelle/2024"));
        for (const char* suffisso : { "IN", "OUT" }) {
            RecordTable t(QStringLiteral("Bench"));
            TDC::DeclareMovementFields(t);
            for (int i = 0; i < kPerLato; ++i) {
                const QDate d = inizio.addDays(giorno(caso));
                t.Append();
                t.FieldByName(QStringLiteral("Data")).SetAsDateTime(dt::fromDate(d));
                t.FieldByName(QStringLiteral("Tipologia")).SetAsString(QStringLiteral("Spesa"));
                t.FieldByName(QStringLiteral("Commento")).SetAsString(QStringLiteral("movimento %1").arg(i));
                t.FieldByName(QStringLiteral("Movimento")).SetAsFloat(centesimi(caso) / 100.0);
                t.FieldByName(QStringLiteral("Mese")).SetAsInteger(d.month());
                t.Post();
            }
            dc->SaveFormat.Save(t, cartella + QStringLiteral("Bench.") + QLatin1String(suffisso));
        }
        ledger = std::make_unique<LedgerComputation>(*dc);
        ledger->setAnno(2024);
        ledger->setNomeCategoria(QStringLiteral("Bench"));
        ledger->reloadSides();
    }
};

Anno& anno()
{
    static Anno a;
    return a;
}

double percorso(Anno& a)
{
    double somma = 0;
    for (RecordTable* t : { &a.dc->TabellaEntrate, &a.dc->TabellaUscite }) {
        t->SuspendLink();
        const Field& data = t->FieldByName(QStringLiteral("Data"));
        const Field& movimento = t->FieldByName(QStringLiteral("Movimento"));
        for (t->First(); !t->Eof(); t->Next())
            somma += data.AsDateTime() + movimento.AsFloat();
        t->ResumeLink();
    }
    return somma;
}

void BM_PercorsoSemplice(benchmark::State& state)
{
    Anno& a = anno();
    for (auto _ : state)
        benchmark::DoNotOptimize(percorso(a));
    state.counters["righe"] = 2 * kPerLato;
}

/// From January to December with nothing kept: every earlier month is walked.
void BM_CambioMeseDicembreFreddo(benchmark::State& state)
{
    Anno& a = anno();
    for (auto _ : state) {
        state.PauseTiming();
        a.ledger->forgetMonths();
        a.ledger->selectMonth(1);
        state.ResumeTiming();
        a.ledger->changeMonth(12);
        benchmark::DoNotOptimize(a.ledger->totals().closing);
    }
}

/// From January to December with the earlier months' day sums kept by a previous change.
void BM_CambioMeseDicembreCaldo(benchmark::State& state)
{
    Anno& a = anno();
    a.ledger->changeMonth(12);
    for (auto _ : state) {
        state.PauseTiming();
        a.ledger->selectMonth(1);
        state.ResumeTiming();
        a.ledger->changeMonth(12);
        benchmark::DoNotOptimize(a.ledger->totals().closing);
    }
}

/// From January to December after a movement was added in March: March alone is walked again.
void BM_CambioMeseDopoAggiunta(benchmark::State& state)
{
    Anno& a = anno();
    a.ledger->changeMonth(12);
    RecordTable& entrate = a.ledger->income();
    const TMovimento m { dt::fromDate(QDate(2024, 3, 15)), 7.25, QStringLiteral("marzo"),
        QStringLiteral("Spesa") };
    for (auto _ : state) {
        state.PauseTiming();
        a.ledger->storeMovement(m, entrate, StoreMode::Add);
        a.ledger->selectMonth(1);
        state.ResumeTiming();
        a.ledger->changeMonth(12);
        benchmark::DoNotOptimize(a.ledger->totals().closing);
        state.PauseTiming();
        a.ledger->selectMonth(3);
        entrate.Locate(QStringLiteral("Commento"), QStringLiteral("marzo"));
        a.ledger->deleteMovement(entrate);
        state.ResumeTiming();
    }
}

void BM_AggiungiDicembre(benchmark::State& state)
{
    Anno& a = anno();
    a.ledger->changeMonth(12);
    RecordTable& uscite = a.ledger->expenses();
    const TMovimento m { dt::fromDate(QDate(2024, 12, 15)), 12.5, QStringLiteral("nuovo"),
        QStringLiteral("Spesa") };
    const bool salva = state.range(0) != 0;
    for (auto _ : state) {
        a.ledger->storeMovement(m, uscite, StoreMode::Add);
        if (salva)
            a.ledger->SalvaMovimenti(uscite, QStringLiteral("OUT"));
        a.ledger->AggiornaMese();
        state.PauseTiming();
        // Keep the year at its size: remove the row just added (the last one of 15 December).
        uscite.Locate(QStringLiteral("Commento"), QStringLiteral("nuovo"));
        a.ledger->deleteMovement(uscite);
        state.ResumeTiming();
    }
}

/// The time on the wall and the processor time of this thread, in milliseconds: on a loaded
/// machine the second is the steadier one.
struct Tempi {
    double muro = 0;
    double cpu = 0;
};

double cpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

template <class F> Tempi misura(F&& f)
{
    const auto muro = std::chrono::steady_clock::now();
    const double cpu = cpuMs();
    f();
    return { std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - muro).count(),
        cpuMs() - cpu };
}

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/// The walk, the cold and the warm month change timed in turn, 21 times each: medians in
/// milliseconds (wall and processor time) and the month changes as multiples of the walk.
void BM_Rapporti(benchmark::State& state)
{
    Anno& a = anno();
    for (auto _ : state) {
        std::vector<double> cammino[2], freddo[2], caldo[2];
        const auto annota = [](std::vector<double>* v, Tempi t) {
            v[0].push_back(t.muro);
            v[1].push_back(t.cpu);
        };
        for (int giro = 0; giro < 21; ++giro) {
            annota(cammino, misura([&] { benchmark::DoNotOptimize(percorso(a)); }));
            a.ledger->forgetMonths();
            a.ledger->selectMonth(1);
            annota(freddo, misura([&] { a.ledger->changeMonth(12); }));
            a.ledger->selectMonth(1);
            annota(caldo, misura([&] { a.ledger->changeMonth(12); }));
        }
        const char* tipo[] = { "muro", "cpu" };
        for (int k = 0; k < 2; ++k) {
            const std::string t = tipo[k];
            const double w = mediana(cammino[k]);
            state.counters["cammino_ms_" + t] = w;
            state.counters["freddo_ms_" + t] = mediana(freddo[k]);
            state.counters["caldo_ms_" + t] = mediana(caldo[k]);
            state.counters["freddo/cammino_" + t] = mediana(freddo[k]) / w;
            state.counters["caldo/cammino_" + t] = mediana(caldo[k]) / w;
        }
    }
}

}

BENCHMARK(BM_PercorsoSemplice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CambioMeseDicembreFreddo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CambioMeseDicembreCaldo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CambioMeseDopoAggiunta)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AggiungiDicembre)->Arg(0)->Arg(1)->ArgName("salva")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rapporti)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
