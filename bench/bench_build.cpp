// Building list reports with `vekora build`, each build a child process so that its peak memory is its
// own: a list of five text objects a row with page header and footer and a group with a footer sum.
// - Build10k: 10,000 records from an XML data packet; the goal is under one second.
// - Build10kList: 10,000 records from an XML data packet, load included, as a plain list: a title, a
//   column header, five fields a row with an alternating-row highlight, and "Page N of M" in the page
//   footer (two passes).
// - BuildLowMemory/N: N rows from a user dataset's row count (no data file to read) with
//   --max-memory 5; the goal is a peak under 500 MB at 1,000,000 rows while the page count grows.
// - BuildPacketLowMemory/N: N five-field rows read from an XML data packet (83 MB at 1,000,000 rows)
//   with --max-memory 5 and one pass; the goal is a peak under 500 MB at 1,000,000 rows, load included.
// Counters: pages, pages per second, peak resident memory of the build in MB, and the build's processor
// time in seconds.

#include "bench/bench_list.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QStringList>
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
    double CpuSeconds = 0; // user and system time of the child: steadier than the wall time on a busy machine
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
    Run.CpuSeconds = double(Usage.ru_utime.tv_sec + Usage.ru_stime.tv_sec) +
                     double(Usage.ru_utime.tv_usec + Usage.ru_stime.tv_usec) / 1e6;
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
    State.counters["cpu_s"] = Run.CpuSeconds;
}

// An XML data packet of Rows five-field rows, written straight to Name (a million rows make 111 MB).
void WritePacket(const QString& Name, int Rows) {
    QFile F(Name);
    if (!F.open(QIODevice::WriteOnly)) return;
    F.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="Id" fieldtype="i4"/><FIELD attrname="Region" fieldtype="string" WIDTH="20"/><FIELD attrname="Name" fieldtype="string" WIDTH="30"/><FIELD attrname="Qty" fieldtype="i4"/><FIELD attrname="Amount" fieldtype="r8"/></FIELDS><PARAMS/></METADATA><ROWDATA>
)");
    QByteArray Chunk;
    for (int I = 0; I < Rows; ++I) {
        const QByteArray Id = QByteArray::number(I + 1);
        const QByteArray Region = QByteArray::number(qint64(I) * 20 / Rows).rightJustified(2, '0');
        Chunk += "<ROW Id=\"" + Id + "\" Region=\"Region " + Region + "\" Name=\"Customer " + Id +
                 "\" Qty=\"" + QByteArray::number(I % 7 + 1) + "\" Amount=\"" + QByteArray::number(I % 100) +
                 ".25\"/>\n";
        if (Chunk.size() > (1 << 20)) {
            F.write(Chunk);
            Chunk.clear();
        }
    }
    Chunk += "</ROWDATA></DATAPACKET>\n";
    F.write(Chunk);
}

// A plain list over the dataset Rows: title, column header, five highlighted fields, "Page N of M".
QString PlainListTemplate(bool TotalPages) {
    const QStringList Names = {"Id", "Region", "Name", "Qty", "Amount"};
    QString Header;
    QString Row;
    for (int I = 0; I < Names.size(); ++I) {
        Header += Memo(QString("C%1").arg(I), I * 140, 140, Names[I]);
        Row +=
            QString(
                R"(<TvekMemoView Name="F%1" Left="%2" Top="0" Width="140" Height="18" Highlight.Color="-1511176" Highlight.Condition="&#60;Line&#62; mod 2 = 0" Text="[%3]"/>)")
                .arg(I)
                .arg(I * 140)
                .arg(Field(Names[I]));
    }
    return QString(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TvekReport Version="2022.1.2" EngineOptions.DoublePass="%5" ReportOptions.Name="Bench" ScriptLanguage="PascalScript" ScriptText.Text="begin&#10;end.">
  <TvekReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TvekReportTitle Name="ReportTitle1" Height="30" Left="0" Top="10" Width="718.1107">%1</TvekReportTitle>
    <TvekHeader Name="Header1" Height="20" Left="0" Top="50" Width="718.1107" ReprintOnNewPage="True">%2</TvekHeader>
    <TvekMasterData Name="MasterData1" Height="18" Left="0" Top="90" Width="718.1107" DataSetName="Rows">%3</TvekMasterData>
    <TvekPageFooter Name="PageFooter1" Height="20" Left="0" Top="200" Width="718.1107">%4</TvekPageFooter>
  </TvekReportPage>
</TvekReport>
)")
        .arg(Memo("T1", 0, 400, "List of customers"), Header, Row,
             Memo("P1", 0, 200, TotalPages ? "Page [Page#] of [TotalPages#]" : "Page [Page#]"),
             TotalPages ? "True" : "False");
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

} // namespace bench_build
