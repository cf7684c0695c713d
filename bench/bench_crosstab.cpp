// Building the demo's cross-tab sample (63) over N distinct keys, each a row or a column of the table;
// the other side has four values. The table is laid out, cut into pages and its cell memos made and
// freed as the pages fill.
// - CrossTabRowKeys/N: N distinct row keys (one band of cells each).
// - CrossTabColumnKeys/N: N distinct column keys (the table is cut across into many page slices).
// The goal is under 10 seconds at 100,000 keys (the time grows with N, not with N^2).
// Counters: pages, and keys per second.

#include "engine/vekTemplateBuild.h"
#include "rtl/db/DBClient.h"
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <benchmark/benchmark.h>

namespace bench_crosstab {

using namespace vekora;

// A data packet of Rows rows with the fields sample 63 reads: each row has a key of its own, as its
// name (the table's rows) or as its region (the table's columns), and one of four values on the other.
QString WritePacket(const QTemporaryDir& Dir, int Rows, bool ColumnKeys) {
    const QString Path = Dir.filePath(QStringLiteral("%1%2.xml").arg(ColumnKeys ? "cols" : "rows").arg(Rows));
    QFile File(Path);
    if (!File.open(QIODevice::WriteOnly)) return QString();
    File.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
               "<FIELD attrname=\"Name\" fieldtype=\"string\" WIDTH=\"40\"/>"
               "<FIELD attrname=\"Region\" fieldtype=\"string\" WIDTH=\"40\"/>"
               "<FIELD attrname=\"Year\" fieldtype=\"i4\"/><FIELD attrname=\"Month\" fieldtype=\"i4\"/>"
               "<FIELD attrname=\"Items\" fieldtype=\"i4\"/>"
               "<FIELD attrname=\"Amount\" fieldtype=\"r8\" SUBTYPE=\"Money\"/></FIELDS><PARAMS/></METADATA>"
               "<ROWDATA>\n");
    for (int K = 0; K < Rows; ++K) {
        const QString Key = QStringLiteral("%1").arg(K, 6, 10, QLatin1Char('0'));
        const QString Few = QString::number(K % 4);
        File.write(QStringLiteral("<ROW Name=\"N%1\" Region=\"R%2\" Year=\"2023\" Month=\"%3\" Items=\"%4\" "
                                  "Amount=\"%5\"/>\n")
                       .arg(ColumnKeys ? Few : Key, ColumnKeys ? Key : Few)
                       .arg(K % 12 + 1)
                       .arg(K % 50)
                       .arg(K)
                       .toUtf8());
    }
    File.write("</ROWDATA></DATAPACKET>\n");
    return Path;
}

// Text measuring needs the fonts of a GUI application.
void EnsureApplication() {
    static int Argc = 1;
    static char Name[] = "bench_crosstab";
    static char* Argv[] = {Name, nullptr};
    if (QGuiApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(Argc, Argv);
    }
}

void CrossTabKeys(benchmark::State& State, bool ColumnKeys) {
    EnsureApplication();
    const int Rows = int(State.range(0));
    QTemporaryDir Dir;
    const QString Packet = WritePacket(Dir, Rows, ColumnKeys);
    int Pages = 0;
    for (auto _ : State) {
        State.PauseTiming();
        TClientDataSet Data(nullptr);
        Data.LoadFromFile(Packet);
        TvekTemplateBuild Build;
        TvekBuildInput Input;
        Input.Template = QStringLiteral(VEKORA_SOURCE_DIR "/demo/samples/63.vk3");
        Input.DataSets.push_back({QStringLiteral("Cross"), &Data});
        Input.ShowProgress = false;
        State.ResumeTiming();
        if (Build.Build(Input) != TvekTemplateBuild::boBuilt) {
            State.SkipWithError(Build.Errors().join(u' ').toStdString().c_str());
            return;
        }
        Pages = Build.Report().PreviewPages()->Count();
    }
    State.counters["pages"] = Pages;
    State.counters["keys/s"] =
        benchmark::Counter(double(Rows), benchmark::Counter::kIsIterationInvariantRate);
}

void CrossTabRowKeys(benchmark::State& State) {
    CrossTabKeys(State, false);
}

void CrossTabColumnKeys(benchmark::State& State) {
    CrossTabKeys(State, true);
}

BENCHMARK(CrossTabRowKeys)->Arg(5000)->Arg(20000)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(CrossTabColumnKeys)->Arg(5000)->Arg(20000)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace bench_crosstab
