// The whole `vekora export` process of a 10,000-row list of bench_list.h to PDF (fonts embedded as
// subsets), pinned to one core and to three: the export's threads must buy wall time without costing
// much processor time, also when other programs keep the same cores busy. Goals: on three cores less
// wall time than on one, idle or busy, at most 1.2 times its processor time; peak at most 40 MB; the
// file at most 1.0 MB.
// - PdfOneAndThreeCores/Shape/Busy: the child on the first core this program may run on, then on the
//   first three (sched_setaffinity, which the child inherits, as `taskset -c` pins it), in turn, seven
//   times. Shape 0 is the plain list (five fields, highlighted rows), 1 the customers list (Arial 9 pt,
//   coloured header). With Busy 1 a spinning thread of this program holds each of the three cores
//   meanwhile, as a loaded machine's other programs would.
// Counters, the medians of the runs: wall_N_s and cpu_N_s of the child on N cores, peak_N_MB (its
// ru_maxrss), wall_3_by_1 and cpu_3_by_1 (three cores over one), out_MB (the file).
// The figures measured are in bench/pdf_list_figures.md.

#include "bench/bench_child.h"
#include "bench/bench_list.h"

#include <QtCore/QFileInfo>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

namespace bench_pdf_cores {

constexpr int kRows = 10000;

struct TPdfCoresFiles {
    QTemporaryDir Dir;
    TPdfCoresFiles() {
        bench_list::WritePacket(Dir.filePath("rows.xml"), kRows);
        bench_list::WriteFile(Dir.filePath("list.vk3"), bench_list::PlainListTemplate(true));
        bench_list::WriteCompanyPacket(Dir.filePath("customers.xml"), kRows);
        bench_list::WriteFile(Dir.filePath("customers.vk3"), bench_list::CompanyListTemplate());
    }
};

// Threads that spin on the given cores until the object goes: each core shared with the child.
class TBusyCores {
public:
    explicit TBusyCores(const cpu_set_t& Cores) {
        for (int Cpu = 0; Cpu < CPU_SETSIZE; ++Cpu) {
            if (!CPU_ISSET(Cpu, &Cores)) continue;
            FThreads.emplace_back([this, Cpu] {
                cpu_set_t One;
                CPU_ZERO(&One);
                CPU_SET(Cpu, &One);
                pthread_setaffinity_np(pthread_self(), sizeof One, &One);
                volatile unsigned Spin = 0;
                while (!FStop.load(std::memory_order_relaxed)) Spin = Spin + 1;
            });
        }
    }
    ~TBusyCores() {
        FStop.store(true);
        for (std::thread& T : FThreads) T.join();
    }
    TBusyCores(const TBusyCores&) = delete;
    TBusyCores& operator=(const TBusyCores&) = delete;

private:
    std::atomic<bool> FStop{false};
    std::vector<std::thread> FThreads;
};

// The first Count cores of Set.
cpu_set_t FirstCores(const cpu_set_t& Set, int Count) {
    cpu_set_t Result;
    CPU_ZERO(&Result);
    for (int Cpu = 0; Cpu < CPU_SETSIZE && Count > 0; ++Cpu)
        if (CPU_ISSET(Cpu, &Set)) {
            CPU_SET(Cpu, &Result);
            --Count;
        }
    return Result;
}

double Median(std::vector<double> Values) {
    if (Values.empty()) return 0;
    std::sort(Values.begin(), Values.end());
    const size_t Mid = Values.size() / 2;
    return Values.size() % 2 == 1 ? Values[Mid] : (Values[Mid - 1] + Values[Mid]) / 2;
}

// Each iteration runs the export on one core, then on three, so that both see the machine alike.
void PdfOneAndThreeCores(benchmark::State& State) {
    static TPdfCoresFiles Files;
    cpu_set_t Own;
    CPU_ZERO(&Own);
    if (sched_getaffinity(0, sizeof Own, &Own) != 0 || CPU_COUNT(&Own) < 3) {
        State.SkipWithError("fewer than three cores to run on");
        return;
    }
    const QString Out = Files.Dir.filePath(QStringLiteral("out.pdf"));
    const bool Customers = State.range(0) == 1;
    const std::vector<std::string> Args = {
        "export",
        Files.Dir.filePath(Customers ? "customers.vk3" : "list.vk3").toStdString(),
        "--dataset",
        Customers ? "Customers=" + Files.Dir.filePath("customers.xml").toStdString()
                  : "Rows=" + Files.Dir.filePath("rows.xml").toStdString(),
        "--format",
        "pdf",
        "-o",
        Out.toStdString(),
        "--option",
        "EmbeddedFonts=True"};
    const cpu_set_t Pinned[2] = {FirstCores(Own, 1), FirstCores(Own, 3)};
    // The spinning threads stay off the core this program waits on.
    sched_setaffinity(0, sizeof Own, &Own);
    std::unique_ptr<TBusyCores> Busy;
    if (State.range(1) == 1) Busy = std::make_unique<TBusyCores>(Pinned[1]);
    // Per core count: wall, processor time, peak.
    std::vector<double> Figures[2][3];
    for (auto _ : State) {
        double Wall = 0;
        for (int K = 0; K < 2; ++K) {
            sched_setaffinity(0, sizeof Pinned[K], &Pinned[K]);
            const bench_child::ChildRun Run = bench_child::RunVekora(
                VEKORA_BINARY_DIR "/cli/vekora", Args, Files.Dir.filePath("stdout.txt").toStdString());
            sched_setaffinity(0, sizeof Own, &Own);
            if (Run.ExitCode != 0) {
                State.SkipWithError("vekora export failed");
                return;
            }
            Figures[K][0].push_back(Run.Seconds);
            Figures[K][1].push_back(Run.CpuSeconds);
            Figures[K][2].push_back(Run.PeakMB);
            Wall += Run.Seconds;
        }
        State.SetIterationTime(Wall);
    }
    const char* const Names[2][3] = {{"wall_1_s", "cpu_1_s", "peak_1_MB"},
                                     {"wall_3_s", "cpu_3_s", "peak_3_MB"}};
    for (int K = 0; K < 2; ++K)
        for (int F = 0; F < 3; ++F) State.counters[Names[K][F]] = Median(Figures[K][F]);
    State.counters["wall_3_by_1"] = Median(Figures[1][0]) / std::max(1e-9, Median(Figures[0][0]));
    State.counters["cpu_3_by_1"] = Median(Figures[1][1]) / std::max(1e-9, Median(Figures[0][1]));
    State.counters["out_MB"] = double(QFileInfo(Out).size()) / (1024.0 * 1024.0);
}

BENCHMARK(PdfOneAndThreeCores)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"Shape", "Busy"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7);

} // namespace bench_pdf_cores
