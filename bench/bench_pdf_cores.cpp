// The whole `vekora export` process of the 10,000-row customers list of bench_list.h to PDF (fonts
// embedded as subsets), pinned to one core and to three: the export's threads must buy wall time
// without costing much processor time. Goals: on three cores at most 1.2 times the processor time of
// one core; peak under 45 MB; the file at most 1.1 MB.
// - PdfOneAndThreeCores: the child on the first core this program may run on, then on the first three
//   (sched_setaffinity, which the child inherits, as `taskset -c` pins it), in turn, seven times.
// Counters, the medians of the runs: wall_N_s and cpu_N_s of the child on N cores, peak_N_MB (its
// ru_maxrss), cpu_3_by_1 (the three-core processor time over the one-core one), out_MB (the file).
// The figures measured are in bench/pdf_list_figures.md.

#include "bench/bench_child.h"
#include "bench/bench_list.h"

#include <QtCore/QFileInfo>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <sched.h>
#include <string>
#include <vector>

namespace bench_pdf_cores {

constexpr int kRows = 10000;

struct TPdfCoresFiles {
    QTemporaryDir Dir;
    TPdfCoresFiles() {
        bench_list::WritePacket(Dir.filePath("rows.xml"), kRows);
        bench_list::WriteFile(Dir.filePath("list.vk3"), bench_list::PlainListTemplate(true));
    }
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
    const std::vector<std::string> Args = {
        "export",    Files.Dir.filePath("list.vk3").toStdString(),
        "--dataset", "Rows=" + Files.Dir.filePath("rows.xml").toStdString(),
        "--format",  "pdf",
        "-o",        Out.toStdString(),
        "--option",  "EmbeddedFonts=True"};
    const cpu_set_t Pinned[2] = {FirstCores(Own, 1), FirstCores(Own, 3)};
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
    State.counters["cpu_3_by_1"] = Median(Figures[1][1]) / std::max(1e-9, Median(Figures[0][1]));
    State.counters["out_MB"] = double(QFileInfo(Out).size()) / (1024.0 * 1024.0);
}

BENCHMARK(PdfOneAndThreeCores)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace bench_pdf_cores
