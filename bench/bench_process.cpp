// The whole `vekora export` process on the customers list of bench_list.h (title, column header, five
// fields a row with alternating highlights, "Page N of M", two passes) over a data packet of N rows, to
// PDF (fonts embedded as subsets), CSV, HTML and ODS, with the command's default memory budget. Each run
// is a child process: load, build, page rebuilding and the export's writing are all in it. The goal is a
// peak under 200 MB at 1,000,000 rows in every format.
// - ExportProcess/FORMAT/N: 10,000 and 100,000 rows.
// - ExportProcessLarge/FORMAT/1000000: only when the environment holds VEKORA_BENCH_LARGE=1 (each run
//   takes about a minute), e.g. VEKORA_BENCH_LARGE=1 bench_process --benchmark_filter=Large/pdf
// - HostileExport/CASE: small hostile prepared reports and templates of tests/data/hostile whose sizes
//   no grid lays out (cut to the grid's limits) or whose text export once removed empty columns one at
//   a time. Goal: each within a few seconds and 300 MB, and the text without width within twice the
//   time of the same report with widths.
// Counters: wall_s and cpu_s of the child, peak_MB (its ru_maxrss), out_MB (the file written; the
// 10,000-row PDF's goal is at most 1.1 MB).

#include "bench/bench_child.h"
#include "bench/bench_list.h"

#include <QtCore/QByteArray>
#include <QtCore/QFileInfo>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bench_process {

const char* const kFormats[] = {"pdf", "csv", "html", "ods"};

// One packet and template a row count, shared by the formats.
struct ListFiles {
    QTemporaryDir Dir;
};

ListFiles& Files(int Rows) {
    static std::map<int, std::unique_ptr<ListFiles>> Made;
    auto& Slot = Made[Rows];
    if (!Slot) {
        Slot = std::make_unique<ListFiles>();
        bench_list::WritePacket(Slot->Dir.filePath("rows.xml"), Rows);
        bench_list::WriteFile(Slot->Dir.filePath("list.vk3"), bench_list::PlainListTemplate(true));
    }
    return *Slot;
}

void ExportProcess(benchmark::State& State, const char* Format) {
    const int Rows = int(State.range(0));
    ListFiles& F = Files(Rows);
    const QString Out = F.Dir.filePath(QStringLiteral("out.") + QString::fromLatin1(Format));
    std::vector<std::string> Args = {"export",    F.Dir.filePath("list.vk3").toStdString(),
                                     "--dataset", "Rows=" + F.Dir.filePath("rows.xml").toStdString(),
                                     "--format",  Format,
                                     "-o",        Out.toStdString()};
    if (std::string(Format) == "pdf") {
        Args.emplace_back("--option");
        Args.emplace_back("EmbeddedFonts=True");
    }
    for (auto _ : State) {
        const bench_child::ChildRun Run = bench_child::RunVekora(VEKORA_BINARY_DIR "/cli/vekora", Args,
                                                                 F.Dir.filePath("stdout.txt").toStdString());
        if (Run.ExitCode != 0) {
            State.SkipWithError("vekora export failed");
            return;
        }
        State.SetIterationTime(Run.Seconds);
        State.counters["wall_s"] = Run.Seconds;
        State.counters["cpu_s"] = Run.CpuSeconds;
        State.counters["peak_MB"] = Run.PeakMB;
        State.counters["out_MB"] = double(QFileInfo(Out).size()) / (1024.0 * 1024.0);
    }
}

struct THostileCase {
    const char* Name;
    const char* File;
    const char* Format;
};
const THostileCase kHostile[] = {
    {"sourcepage_height_2^32/xls", "xls_sourcepage_memo_height_4294967295.vkp", "xls"},
    {"top_1e15/xls", "xls_top_1e15.vkp", "xls"},
    {"line_height_100000/ods", "grid_line_height_100000.vkp", "ods"},
    {"picture_width_10^6/html", "grid_picture_width_1000000.vkp", "html"},
    {"gradient_width_2^31/odt", "gradient_width_2147483647.vkp", "odt"},
    {"memo_without_width/txt", "txt_memo_without_width.vk3", "txt"},
};

void HostileExport(benchmark::State& State, const THostileCase* Case) {
    QTemporaryDir Dir;
    const QString Out = Dir.filePath(QStringLiteral("out.") + QString::fromLatin1(Case->Format));
    const std::string Source = std::string(VEKORA_SOURCE_DIR "/tests/data/hostile/") + Case->File;
    std::vector<std::string> Args = {"export", Source, "--format", Case->Format, "-o", Out.toStdString()};
    // A template binds the demo's tables.
    if (Source.ends_with(".vk3")) Args.insert(Args.end(), {"--data", VEKORA_SOURCE_DIR "/demo/Data"});
    for (auto _ : State) {
        const bench_child::ChildRun Run = bench_child::RunVekora(VEKORA_BINARY_DIR "/cli/vekora", Args,
                                                                 Dir.filePath("stdout.txt").toStdString());
        if (Run.ExitCode != 0) {
            State.SkipWithError("vekora export failed");
            return;
        }
        State.SetIterationTime(Run.Seconds);
        State.counters["wall_s"] = Run.Seconds;
        State.counters["peak_MB"] = Run.PeakMB;
        State.counters["out_MB"] = double(QFileInfo(Out).size()) / (1024.0 * 1024.0);
    }
}

bool LargeCases() {
    const char* Value = std::getenv("VEKORA_BENCH_LARGE");
    return Value != nullptr && std::string(Value) == "1";
}

// Registered before main runs, as BENCHMARK does; the large cases only when asked for.
const bool Registered = [] {
    for (const char* Format : kFormats) {
        benchmark::RegisterBenchmark((std::string("ExportProcess/") + Format).c_str(), ExportProcess, Format)
            ->Arg(10000)
            ->Arg(100000)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        if (LargeCases())
            benchmark::RegisterBenchmark((std::string("ExportProcessLarge/") + Format).c_str(), ExportProcess,
                                         Format)
                ->Arg(1000000)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
    }
    for (const THostileCase& Case : kHostile)
        benchmark::RegisterBenchmark((std::string("HostileExport/") + Case.Name).c_str(), HostileExport,
                                     &Case)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    return true;
}();

} // namespace bench_process
