// Building the demo's cross-tab sample (63) over N distinct row keys: each key is one row of the table,
// and each row one band of cell memos made and freed while the pages are laid out.
// - CrossTabRowKeys/N: N rows of a data packet, each with a key of its own and one of four regions as
//   the column; the goal is under 10 seconds at 100,000 keys (the time grows with N, not with N^2).
// Counters: pages, and keys per second.

#include "engine/vekTemplateBuild.h"
#include "rtl/db/DBClient.h"
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <benchmark/benchmark.h>

namespace bench_crosstab {

using namespace vekora;

// A data packet of Rows rows with the fields sample 63 reads.
QString WritePacket(const QTemporaryDir& Dir, int Rows) {
    const QString Path = Dir.filePath(QStringLiteral("rows%1.xml").arg(Rows));
    QFile File(Path);
    if (!File.open(QIODevice::WriteOnly)) return QString();
    File.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
               "<FIELD attrname=\"Name\" fieldtype=\"string\" WIDTH=\"40\"/>"
               "<FIELD attrname=\"Region\" fieldtype=\"string\" WIDTH=\"40\"/>"
               "<FIELD attrname=\"Year\" fieldtype=\"i4\"/><FIELD attrname=\"Month\" fieldtype=\"i4\"/>"
               "<FIELD attrname=\"Items\" fieldtype=\"i4\"/>"
               "<FIELD attrname=\"Amount\" fieldtype=\"r8\" SUBTYPE=\"Money\"/></FIELDS><PARAMS/></METADATA>"
               "<ROWDATA>\n");
    for (int K = 0; K < Rows; ++K)
        File.write(QStringLiteral("<ROW Name=\"N%1\" Region=\"R%2\" Year=\"2023\" Month=\"%3\" Items=\"%4\" "
                                  "Amount=\"%5\"/>\n")
                       .arg(K, 6, 10, QLatin1Char('0'))
                       .arg(K % 4)
                       .arg(K % 12 + 1)
                       .arg(K % 50)
                       .arg(K)
                       .toUtf8());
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

void CrossTabRowKeys(benchmark::State& State) {
    EnsureApplication();
    const int Rows = int(State.range(0));
    QTemporaryDir Dir;
    const QString Packet = WritePacket(Dir, Rows);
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

BENCHMARK(CrossTabRowKeys)->Arg(5000)->Arg(20000)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace bench_crosstab
