// Building list reports with `vekora build`, each build a child process so that its peak memory is its
// own: a list of five text objects a row with page header and footer and a group with a footer sum.
// - Build10k: 10,000 records from an XML data packet; the goal is under one second.
// - BuildLowMemory/N: N rows from a user dataset's row count (no data file to read) with
//   --max-memory 5; the goal is a peak under 500 MB at 1,000,000 rows while the page count grows.
// Counters: pages, pages per second, peak resident memory of the build in MB.

#include "bench/bench_list.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench_build {

using namespace bench_list;

struct BuildRun {
    int Pages = -1;
    double Seconds = 0;
    double PeakMB = 0;
};

// Runs vekora build with Args; its page count line goes to a file of Dir.
BuildRun RunBuild(const QTemporaryDir& Dir, const std::vector<std::string>& Args) {
    const std::string Program = VEKORA_BINARY_DIR "/cli/vekora";
    const std::string OutFile = Dir.filePath("stdout.txt").toStdString();
    std::vector<std::string> All = {Program, "build"};
    All.insert(All.end(), Args.begin(), Args.end());
    std::vector<char*> Argv;
    for (std::string& A : All) Argv.push_back(A.data());
    Argv.push_back(nullptr);

    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, OutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    BuildRun Run;
    const auto Start = std::chrono::steady_clock::now();
    pid_t Pid = 0;
    if (posix_spawn(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&Actions);
        return Run;
    }
    posix_spawn_file_actions_destroy(&Actions);
    int Status = 0;
    rusage Usage{};
    wait4(Pid, &Status, 0, &Usage);
    Run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    Run.PeakMB = double(Usage.ru_maxrss) / 1024.0;
    QFile Out(QString::fromStdString(OutFile));
    if (WIFEXITED(Status) && WEXITSTATUS(Status) == 0 && Out.open(QIODevice::ReadOnly))
        Run.Pages = Out.readAll().trimmed().toInt();
    return Run;
}

void Report(benchmark::State& State, const BuildRun& Run) {
    if (Run.Pages < 0) {
        State.SkipWithError("vekora build failed");
        return;
    }
    State.SetIterationTime(Run.Seconds);
    State.counters["pages"] = Run.Pages;
    State.counters["pages_per_s"] = Run.Pages / Run.Seconds;
    State.counters["peak_MB"] = Run.PeakMB;
}

void Build10k(benchmark::State& State) {
    QTemporaryDir Dir;
    const std::vector<std::string> Args = WritePacketList(Dir, 10000);
    for (auto _ : State) Report(State, RunBuild(Dir, Args));
}
BENCHMARK(Build10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BuildLowMemory(benchmark::State& State) {
    QTemporaryDir Dir;
    const QString DataPage =
        QString(
            R"(  <TvekDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000"><TvekUserDataSet Name="UserRows" UserName="Rows" RangeEnd="reCount" RangeEndCount="%1"/></TvekDataPage>)")
            .arg(State.range(0));
    const QString Line = "&#60;Line#&#62;";
    WriteFile(Dir.filePath("rows.vk3"),
              ListTemplate({Line, Line + " mod 20", "'Customer ' + IntToStr(" + Line + ")", Line + " mod 7",
                            Line + " mod 100"},
                           "&#60;Page#&#62; div 20", Line + " mod 100", DataPage, "Rows"));
    const std::vector<std::string> Args = {Dir.filePath("rows.vk3").toStdString(), "--max-memory", "5"};
    for (auto _ : State) Report(State, RunBuild(Dir, Args));
}
BENCHMARK(BuildLowMemory)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace bench_build
