// Loading a data packet of 50,000 fields and two rows: the field definitions must be found by name in
// constant time, or the load grows with the square of the field count (the goal is well under a second).

#include "rtl/db/DBClient.h"
#include <QtCore/QByteArray>
#include <benchmark/benchmark.h>

using namespace vekora;

namespace {

constexpr int WideFields = 50000;

QByteArray WidePacket() {
    QByteArray Xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (int I = 0; I < WideFields; ++I)
        Xml += "<FIELD attrname=\"Field" + QByteArray::number(I) + "\" fieldtype=\"i4\"/>";
    Xml += "</FIELDS></METADATA><ROWDATA>";
    for (int Row = 0; Row < 2; ++Row) {
        Xml += "<ROW";
        for (int I = 0; I < WideFields; ++I)
            Xml += " Field" + QByteArray::number(I) + "=\"" + QByteArray::number(I + Row) + '"';
        Xml += "/>";
    }
    Xml += "</ROWDATA></DATAPACKET>\n";
    return Xml;
}

void BM_LoadPacket50kFields(benchmark::State& state) {
    const QByteArray Packet = WidePacket();
    for (auto _ : state) {
        TClientDataSet DS(nullptr);
        DS.LoadFromBytes(Packet, QStringLiteral("wide.xml"));
        benchmark::DoNotOptimize(DS.FieldCount());
    }
    state.SetItemsProcessed(state.iterations() * WideFields);
}
BENCHMARK(BM_LoadPacket50kFields)->Unit(benchmark::kMillisecond);

} // namespace
