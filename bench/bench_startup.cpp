// What every run of the vekora command does before it builds: a report and its script with every
// binding module, and a data packet read into a dataset.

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

} // namespace
