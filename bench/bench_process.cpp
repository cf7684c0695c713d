// The whole `vekora` process on the customers list of bench_list.h (title, column header, five fields a
// row with alternating highlights, "Page N of M", two passes) over a data packet of N rows, with the
// command's default memory budget. Each run is a child process: load, build, page rebuilding and the
// export's writing are all in it. The goal is a peak under 200 MB at 1,000,000 rows in every format,
// from the template and from its prepared report alike.
// - ExportProcess/FORMAT/N: the template exported to PDF (fonts embedded as subsets), CSV, HTML and
//   ODS at 10,000 and 100,000 rows.
// - ExportCompany/FORMAT/N: the same exports of the customers list of another shape
//   (CompanyListTemplate: five columns in Arial 9 pt, a coloured header row, "Page N of M").
// - BuildSaveProcess/N: `vekora build -o` writing the prepared report (.vkp).
// - PreparedExport/FORMAT/N and PreparedRender/N: that .vkp exported, and its first page rendered,
//   read page by page from the file.
// - The same at 1,000,000 rows (ExportProcessLarge, ExportCompanyLarge, BuildSaveProcessLarge,
//   PreparedExportLarge, PreparedRenderLarge) only when the environment holds VEKORA_BENCH_LARGE=1
//   (each run takes about a minute), e.g. VEKORA_BENCH_LARGE=1 bench_process --benchmark_filter=Large/pdf
// - HostileExport/CASE: small hostile prepared reports and templates of tests/data/hostile whose sizes
//   no grid lays out (cut to the grid's limits) or whose text export once removed empty columns one at
//   a time. Goal: each within a few seconds and 300 MB, and the text without width within twice the
//   time of the same report with widths.
// Counters: wall_s and cpu_s of the child, peak_MB (its ru_maxrss), out_MB (the file written; the
// 10,000-row PDF's goal is at most 1.1 MB), tmp_MB (the most its temporary files took at once, named
// or open while deleted; the ODS export's goal is at most twice out_MB).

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
    std::string DataSet = "Rows";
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

std::vector<std::string> BuildArgs(ListFiles& F) {
    return {F.Dir.filePath("list.vk3").toStdString(), "--dataset",
            F.DataSet + "=" + F.Dir.filePath("rows.xml").toStdString()};
}

// One child run of `vekora Args`, with a temporary folder of its own; Out is the file it writes.
void MeasureRun(benchmark::State& State, ListFiles& F, const std::vector<std::string>& Args,
                const QString& Out) {
    for (auto _ : State) {
        QTemporaryDir Temp;
        const bench_child::ChildRun Run =
            bench_child::RunVekora(VEKORA_BINARY_DIR "/cli/vekora", Args,
                                   F.Dir.filePath("stdout.txt").toStdString(), Temp.path().toStdString());
        if (Run.ExitCode != 0) {
            State.SkipWithError("vekora failed");
            return;
        }
        State.SetIterationTime(Run.Seconds);
        State.counters["wall_s"] = Run.Seconds;
        State.counters["cpu_s"] = Run.CpuSeconds;
        State.counters["peak_MB"] = Run.PeakMB;
        State.counters["tmp_MB"] = Run.PeakTempMB;
        State.counters["out_MB"] = double(QFileInfo(Out).size()) / (1024.0 * 1024.0);
    }
}

std::vector<std::string> ExportArgs(const std::string& Source, const char* Format, const QString& Out) {
    std::vector<std::string> Args = {"export", Source, "--format", Format, "-o", Out.toStdString()};
    if (std::string(Format) == "pdf") Args.insert(Args.end(), {"--option", "EmbeddedFonts=True"});
    return Args;
}

void ExportList(benchmark::State& State, ListFiles& F, const char* Format) {
    const QString Out = F.Dir.filePath(QStringLiteral("out.") + QString::fromLatin1(Format));
    std::vector<std::string> Args = ExportArgs(BuildArgs(F)[0], Format, Out);
    const std::vector<std::string> Data = BuildArgs(F);
    Args.insert(Args.begin() + 2, Data.begin() + 1, Data.end());
    MeasureRun(State, F, Args, Out);
}

void ExportProcess(benchmark::State& State, const char* Format) {
    ExportList(State, Files(int(State.range(0))), Format);
}

// The customers list of the other shape (CompanyListTemplate), under the same names of files.
ListFiles& CompanyFiles(int Rows) {
    static std::map<int, std::unique_ptr<ListFiles>> Made;
    auto& Slot = Made[Rows];
    if (!Slot) {
        Slot = std::make_unique<ListFiles>();
        Slot->DataSet = "Customers";
        bench_list::WriteCompanyPacket(Slot->Dir.filePath("rows.xml"), Rows);
        bench_list::WriteFile(Slot->Dir.filePath("list.vk3"), bench_list::CompanyListTemplate());
    }
    return *Slot;
}

void ExportCompanyProcess(benchmark::State& State, const char* Format) {
    ExportList(State, CompanyFiles(int(State.range(0))), Format);
}

QString PreparedFile(ListFiles& F) {
    return F.Dir.filePath("list.vkp");
}

void BuildSaveProcess(benchmark::State& State) {
    ListFiles& F = Files(int(State.range(0)));
    std::vector<std::string> Args = {"build"};
    for (const std::string& A : BuildArgs(F)) Args.push_back(A);
    Args.insert(Args.end(), {"-o", PreparedFile(F).toStdString()});
    MeasureRun(State, F, Args, PreparedFile(F));
}

// The prepared report of the rows, made once by `vekora build -o`.
bool HavePrepared(benchmark::State& State, ListFiles& F) {
    if (QFileInfo::exists(PreparedFile(F))) return true;
    std::vector<std::string> Args = {"build"};
    for (const std::string& A : BuildArgs(F)) Args.push_back(A);
    Args.insert(Args.end(), {"-o", PreparedFile(F).toStdString()});
    if (bench_child::RunVekora(VEKORA_BINARY_DIR "/cli/vekora", Args,
                               F.Dir.filePath("stdout.txt").toStdString())
            .ExitCode == 0)
        return true;
    State.SkipWithError("vekora build -o failed");
    return false;
}

void PreparedExport(benchmark::State& State, const char* Format) {
    ListFiles& F = Files(int(State.range(0)));
    if (!HavePrepared(State, F)) return;
    const QString Out = F.Dir.filePath(QStringLiteral("prepared.") + QString::fromLatin1(Format));
    MeasureRun(State, F, ExportArgs(PreparedFile(F).toStdString(), Format, Out), Out);
}

void PreparedRender(benchmark::State& State) {
    ListFiles& F = Files(int(State.range(0)));
    if (!HavePrepared(State, F)) return;
    const QString Out = F.Dir.filePath(QStringLiteral("page.png"));
    MeasureRun(State, F, {"render", PreparedFile(F).toStdString(), "--page", "1", "-o", Out.toStdString()},
               F.Dir.filePath(QStringLiteral("page.1.png")));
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
    const auto Register = [](const std::string& Name, auto Function, auto... Extra) {
        const auto Add = [&](const std::string& Full, int Rows) {
            return benchmark::RegisterBenchmark(Full.c_str(), Function, Extra...)
                ->Arg(Rows)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        };
        Add(Name, 10000)->Arg(100000);
        if (LargeCases()) {
            // "ExportProcess/pdf" becomes "ExportProcessLarge/pdf".
            const size_t Slash = Name.find('/');
            Add(Name.substr(0, Slash) + "Large" + (Slash == std::string::npos ? "" : Name.substr(Slash)),
                1000000);
        }
    };
    for (const char* Format : kFormats)
        Register(std::string("ExportProcess/") + Format, ExportProcess, Format);
    for (const char* Format : kFormats)
        Register(std::string("ExportCompany/") + Format, ExportCompanyProcess, Format);
    Register("BuildSaveProcess", BuildSaveProcess);
    for (const char* Format : kFormats)
        Register(std::string("PreparedExport/") + Format, PreparedExport, Format);
    Register("PreparedRender", PreparedRender);
    for (const THostileCase& Case : kHostile)
        benchmark::RegisterBenchmark((std::string("HostileExport/") + Case.Name).c_str(), HostileExport,
                                     &Case)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    return true;
}();

} // namespace bench_process
