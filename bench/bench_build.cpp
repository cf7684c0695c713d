// Building list reports with `vekora build`, each build a child process so that its peak memory is its
// own: a list of five text objects a row with page header and footer and a group with a footer sum.
// - Build10k: 10,000 records from an XML data packet; the goal is under one second.
// - Build10kList: 10,000 records from an XML data packet, load included, as a plain list: a title, a
//   column header, five fields a row with an alternating-row highlight, and "Page N of M" in the page
//   footer (two passes).
// - Build10kCompanies: the customers list of bench_list.h (Arial 9 pt, a coloured header row, "Page N
//   of M") over 10,000 records, saved with -o as a prepared report.
// - BuildLowMemory/N: N rows from a user dataset's row count (no data file to read) with
//   --max-memory 5; the goal is a peak under 500 MB at 1,000,000 rows while the page count grows.
// - BuildPacketLowMemory/N: N five-field rows read from an XML data packet (83 MB at 1,000,000 rows)
//   with --max-memory 5 and one pass; the goal is a peak under 500 MB at 1,000,000 rows, load included.
// - BuildManyObjects/N: one title band holding N small text objects scattered over it, overlapping
//   each other; the goal is near-linear cost: 40,000 at most six times the processor time of 10,000.
// Counters: pages, pages per second, peak resident memory of the build in MB, and the build's processor
// time in seconds.

#include "bench/bench_child.h"
#include "bench/bench_list.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace bench_build {

using namespace bench_list;

struct BuildRun {
    int Pages = -1;
    double Seconds = 0;
    double CpuSeconds = 0; // user and system time of the child: steadier than the wall time on a busy machine
    double PeakMB = 0;
};

// Runs vekora build with Args; its page count line goes to a file of Dir.
BuildRun RunBuild(const QTemporaryDir& Dir, const std::vector<std::string>& Args) {
    const std::string OutFile = Dir.filePath("stdout.txt").toStdString();
    std::vector<std::string> All = {"build"};
    All.insert(All.end(), Args.begin(), Args.end());
    const bench_child::ChildRun Child = bench_child::RunVekora(VEKORA_BINARY_DIR "/cli/vekora", All, OutFile);
    BuildRun Run;
    Run.Seconds = Child.Seconds;
    Run.PeakMB = Child.PeakMB;
    Run.CpuSeconds = Child.CpuSeconds;
    QFile Out(QString::fromStdString(OutFile));
    if (Child.ExitCode == 0 && Out.open(QIODevice::ReadOnly)) Run.Pages = Out.readAll().trimmed().toInt();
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
    State.counters["cpu_s"] = Run.CpuSeconds;
}

// Builds list.vk3 of Dir over rows.xml as the dataset Rows, with Extra options.
std::vector<std::string> PacketBuildArgs(const QTemporaryDir& Dir,
                                         const std::vector<std::string>& Extra = {}) {
    std::vector<std::string> Args = {Dir.filePath("list.vk3").toStdString(), "--dataset",
                                     "Rows=" + Dir.filePath("rows.xml").toStdString()};
    Args.insert(Args.end(), Extra.begin(), Extra.end());
    return Args;
}

void Build10kList(benchmark::State& State) {
    QTemporaryDir Dir;
    WritePacket(Dir.filePath("rows.xml"), 10000);
    WriteFile(Dir.filePath("list.vk3"), PlainListTemplate(true));
    const std::vector<std::string> Args = PacketBuildArgs(Dir);
    for (auto _ : State) Report(State, RunBuild(Dir, Args));
}
BENCHMARK(Build10kList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The customers list, of another make than the plain list, built and saved as a prepared report.
void Build10kCompanies(benchmark::State& State) {
    QTemporaryDir Dir;
    WriteCompanyPacket(Dir.filePath("customers.xml"), 10000);
    WriteFile(Dir.filePath("customers.vk3"), CompanyListTemplate());
    const std::vector<std::string> Args = {Dir.filePath("customers.vk3").toStdString(), "--dataset",
                                           "Customers=" + Dir.filePath("customers.xml").toStdString(), "-o",
                                           Dir.filePath("customers.vkp").toStdString()};
    for (auto _ : State) Report(State, RunBuild(Dir, Args));
}
BENCHMARK(Build10kCompanies)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BuildPacketLowMemory(benchmark::State& State) {
    QTemporaryDir Dir;
    WritePacket(Dir.filePath("rows.xml"), int(State.range(0)));
    // One pass: the pages go to the file cache as they are made.
    WriteFile(Dir.filePath("list.vk3"), PlainListTemplate(false));
    const std::vector<std::string> Args = PacketBuildArgs(Dir, {"--max-memory", "5"});
    for (auto _ : State) Report(State, RunBuild(Dir, Args));
}
BENCHMARK(BuildPacketLowMemory)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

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

void BuildManyObjects(benchmark::State& State) {
    QTemporaryDir Dir;
    const int N = int(State.range(0));
    QString Objects;
    for (int I = 0; I < N; ++I)
        Objects +=
            QString(R"(<TvekMemoView Name="M%1" Left="%2" Top="%3" Width="30" Height="10" Text="%1"/>)")
                .arg(I)
                .arg(I * 7 % 680)
                .arg(I * 3 % 880);
    WriteFile(Dir.filePath("many.vk3"),
              QString(R"(<?xml version="1.0" encoding="utf-8"?>)"
                      R"(<TvekReport ScriptLanguage="PascalScript" ScriptText.Text="begin&#10;end.">)"
                      R"(<TvekReportPage Name="P1" PaperWidth="210" PaperHeight="297" PaperSize="9" )"
                      R"(LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">)"
                      R"(<TvekReportTitle Name="RT" Left="0" Top="0" Width="700" Height="900">%1)"
                      R"(</TvekReportTitle></TvekReportPage></TvekReport>)")
                  .arg(Objects));
    const std::vector<std::string> Args = {Dir.filePath("many.vk3").toStdString()};
    for (auto _ : State) Report(State, RunBuild(Dir, Args));
}
BENCHMARK(BuildManyObjects)
    ->Arg(10000)
    ->Arg(40000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace bench_build
