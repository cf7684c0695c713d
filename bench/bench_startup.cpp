// What every run of the vekora command does before it builds: a report and its script with every
// binding module, and a data packet read into a dataset; and the whole process of a run that does
// almost nothing else (StartScript, StartExport), a child process a run.

#include "bench/bench_child.h"
#include "bench/bench_list.h"
#include "core/report/vekReport.h"
#include "rtl/db/DBClient.h"
#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace vekora;

namespace {

// Every report makes its script with every binding module: 4.5 ms a script when each library symbol was
// inserted into the sorted table on its own, 2.2 ms with the symbols sorted in once and names
// upper-cased by the ASCII fast path (BM_NewReport: 4.6 ms, 2.2 ms).
void BM_ScriptModules(benchmark::State& State) {
    for (auto _ : State) {
        TtlScript Script(nullptr);
        Script.AddRTTI();
        benchmark::DoNotOptimize(Script.Count());
    }
}
BENCHMARK(BM_ScriptModules)->Unit(benchmark::kMillisecond);

void BM_NewReport(benchmark::State& State) {
    for (auto _ : State) {
        auto Report = std::make_unique<TvekReport>(nullptr);
        benchmark::DoNotOptimize(Report.get());
    }
}
BENCHMARK(BM_NewReport)->Unit(benchmark::kMillisecond);

// The customers list's packet: 10,000 rows of five fields, about 800 KB.
void BM_ReadPacket10k(benchmark::State& State) {
    QTemporaryDir Dir;
    const QString Path = Dir.filePath(QStringLiteral("rows.xml"));
    {
        QByteArray Xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
            "<FIELD attrname=\"Id\" fieldtype=\"i4\"/><FIELD attrname=\"Region\" fieldtype=\"string\" "
            "WIDTH=\"20\"/><FIELD attrname=\"Name\" fieldtype=\"string\" WIDTH=\"30\"/><FIELD "
            "attrname=\"Qty\" fieldtype=\"i4\"/><FIELD attrname=\"Amount\" fieldtype=\"r8\"/>"
            "</FIELDS><PARAMS/></METADATA><ROWDATA>\n";
        for (int I = 1; I <= 10000; ++I)
            Xml += "<ROW Id=\"" + QByteArray::number(I) + "\" Region=\"Region " + QByteArray::number(I % 20) +
                   "\" Name=\"Customer " + QByteArray::number(I) + "\" Qty=\"" + QByteArray::number(I % 50) +
                   "\" Amount=\"" + QByteArray::number(I * 0.25, 'f', 2) + "\"/>\n";
        Xml += "</ROWDATA></DATAPACKET>\n";
        QFile F(Path);
        if (!F.open(QIODevice::WriteOnly) || F.write(Xml) != Xml.size()) {
            State.SkipWithError("cannot write the packet");
            return;
        }
    }
    for (auto _ : State) {
        TClientDataSet DS(nullptr);
        DS.LoadPacket(TClientPacket::ReadFile(Path));
        benchmark::DoNotOptimize(DS.RecordCount());
    }
    State.SetItemsProcessed(State.iterations() * 10000);
}
BENCHMARK(BM_ReadPacket10k)->Unit(benchmark::kMillisecond);

// The fixed cost of a run, whole process: `vekora script` of an empty script ("begin end."), and the
// customers list exported to PDF (fonts embedded) over a packet of one row. Paired medians of 20 runs on
// one pinned core, before and after the start and the end were made cheaper (the script command ending
// at once instead of freeing the application, which read the whole font configuration only to free
// it; the built-in text tables read without copies; the grammars' attribute lookups done in place and
// only the grammars used read; the temporary folder listed without a stat of every file):
//   StartScript  cpu 0.027 s -> 0.018 s (0.66; 0.63 in two later runs on a busier machine),
//                peak 28.4 -> 25.9 MiB
//   StartExport  cpu 0.039 s -> 0.035 s (0.90; 0.88 later), peak 33.7 -> 32.9 MiB
// The 10,000-row export of the same list: cpu 0.323 s -> 0.319 s, pairs' median 0.98 (0.98 to 1.00 in
// three runs), peak 49.5 -> 48.7 MiB. Linking the release programs with packed relative relocations
// took 0.6 MiB off every peak; its time was within the noise.
void StartRun(benchmark::State& State, const std::vector<std::string>& Args, const QTemporaryDir& Dir) {
    const std::string Out = Dir.filePath("stdout.txt").toStdString();
    bool Failed = false;
    for (auto _ : State) {
        const auto Run = bench_child::RunVekora(VEKORA_BINARY_DIR "/cli/vekora", Args, Out);
        Failed = Failed || Run.ExitCode != 0;
        State.SetIterationTime(Run.Seconds);
        State.counters["cpu_s"] = Run.CpuSeconds;
        State.counters["peak_MB"] = Run.PeakMB;
    }
    if (Failed) State.SkipWithError("vekora failed");
}

void StartScript(benchmark::State& State) {
    QTemporaryDir Dir;
    bench_list::WriteFile(Dir.filePath("empty.pas"), QStringLiteral("begin end.\n"));
    StartRun(State, {"script", Dir.filePath("empty.pas").toStdString()}, Dir);
}
BENCHMARK(StartScript)->UseManualTime()->Unit(benchmark::kMillisecond);

void StartExport(benchmark::State& State) {
    QTemporaryDir Dir;
    bench_list::WritePacket(Dir.filePath("rows.xml"), 1);
    bench_list::WriteFile(Dir.filePath("list.vk3"), bench_list::PlainListTemplate(true));
    StartRun(State,
             {"export", Dir.filePath("list.vk3").toStdString(), "--dataset",
              "Rows=" + Dir.filePath("rows.xml").toStdString(), "--format", "pdf", "--option",
              "EmbeddedFonts=True", "-o", Dir.filePath("out.pdf").toStdString()},
             Dir);
}
BENCHMARK(StartExport)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
