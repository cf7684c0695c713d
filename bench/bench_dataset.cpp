// Speed of the client dataset over a 100,000-row data packet: reading the file, walking every record
// while reading its fields, sorting by an index, and a detail following its master; and the memory a
// row of each list shape of bench_list.h keeps once read (PacketBytesPerRow/plain and /customers,
// counter bytes_per_row: the heap the open dataset holds over the rows; the goal is a million-row
// export under 150 MB, so a few dozen bytes a row).

#include "bench/bench_list.h"
#include "rtl/db/DBClient.h"
#include <QtCore/QTemporaryDir>
#include <benchmark/benchmark.h>
#include <malloc.h>

using namespace vekora;

namespace {

constexpr int BenchRows = 100000;

// The packet is written once per run into a temporary folder.
const QString& BenchPacketPath() {
    static QTemporaryDir Dir;
    static const QString Path = [] {
        const QString File = Dir.filePath(QStringLiteral("orders100k.xml"));
        TClientDataSet DS(nullptr);
        DS.FieldDefs()->Add(QStringLiteral("OrderNo"), ftInteger);
        DS.FieldDefs()->Add(QStringLiteral("CustNo"), ftInteger);
        DS.FieldDefs()->Add(QStringLiteral("Ship To Contact"), ftString, 30);
        DS.FieldDefs()->Add(QStringLiteral("Sale Date"), ftDateTime);
        DS.FieldDefs()->Add(QStringLiteral("Items Total (USD)"), ftCurrency);
        DS.FieldDefs()->Add(QStringLiteral("Paid"), ftBoolean);
        DS.FieldDefs()->Add(QStringLiteral("Notes"), ftMemo);
        DS.CreateDataSet();
        for (int I = 0; I < BenchRows; ++I)
            DS.AppendRecord({I + 1000, (I * 7919) % 1000, QStringLiteral("Contact %1").arg(I % 977),
                             Variant::FromDate(32000.0 + I / 24.0), (I % 10000) / 4.0, I % 3 == 0,
                             I % 5 == 0 ? Variant(QStringLiteral("Deliver after noon")) : Variant::Null()});
        DS.SaveToFile(File);
        return File;
    }();
    return Path;
}

void BM_LoadPacket100k(benchmark::State& state) {
    const QString Path = BenchPacketPath();
    for (auto _ : state) {
        TClientDataSet DS(nullptr);
        DS.LoadFromFile(Path);
        benchmark::DoNotOptimize(DS.RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * BenchRows);
}
BENCHMARK(BM_LoadPacket100k)->Unit(benchmark::kMillisecond);

// Bytes in use on the heap, every arena and mapped block counted.
double HeapInUse() {
    const struct mallinfo2 Info = mallinfo2();
    return double(Info.uordblks) + double(Info.hblkhd);
}

void BM_PacketBytesPerRow(benchmark::State& state, bool Customers) {
    static QTemporaryDir Dir;
    const QString Path =
        Dir.filePath(Customers ? QStringLiteral("customers.xml") : QStringLiteral("plain.xml"));
    if (Customers)
        bench_list::WriteCompanyPacket(Path, BenchRows);
    else
        bench_list::WritePacket(Path, BenchRows);
    for (auto _ : state) {
        const double Before = HeapInUse();
        TClientDataSet DS(nullptr);
        DS.LoadFromFile(Path);
        state.counters["bytes_per_row"] = (HeapInUse() - Before) / BenchRows;
        benchmark::DoNotOptimize(DS.RecordCount());
    }
    state.SetItemsProcessed(state.iterations() * BenchRows);
}
BENCHMARK_CAPTURE(BM_PacketBytesPerRow, plain, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PacketBytesPerRow, customers, true)->Unit(benchmark::kMillisecond);

void BM_WalkPacket100k(benchmark::State& state) {
    TClientDataSet DS(nullptr);
    DS.LoadFromFile(BenchPacketPath());
    TField* OrderNo = DS.FieldByName(QStringLiteral("OrderNo"));
    TField* Total = DS.FieldByName(QStringLiteral("Items Total (USD)"));
    TField* Contact = DS.FieldByName(QStringLiteral("Ship To Contact"));
    for (auto _ : state) {
        qint64 Sum = 0;
        for (DS.First(); !DS.Eof(); DS.Next()) {
            Sum += OrderNo->AsInteger();
            benchmark::DoNotOptimize(Total->Value());
            benchmark::DoNotOptimize(Contact->DisplayText());
        }
        benchmark::DoNotOptimize(Sum);
    }
    state.SetItemsProcessed(state.iterations() * BenchRows);
}
BENCHMARK(BM_WalkPacket100k)->Unit(benchmark::kMillisecond);

void BM_SortPacket100k(benchmark::State& state) {
    TClientDataSet DS(nullptr);
    DS.LoadFromFile(BenchPacketPath());
    bool ByContact = false;
    for (auto _ : state) {
        ByContact = !ByContact;
        DS.SetIndexFieldNames(ByContact ? QStringLiteral("Ship To Contact;CustNo")
                                        : QStringLiteral("CustNo"));
        benchmark::DoNotOptimize(DS.RecNo());
    }
    state.SetItemsProcessed(state.iterations() * BenchRows);
}
BENCHMARK(BM_SortPacket100k)->Unit(benchmark::kMillisecond);

// A 1,000-record master walked with its 100-record details found among the 100,000.
void BM_MasterDetailWalk(benchmark::State& state) {
    TClientDataSet Master(nullptr);
    Master.FieldDefs()->Add(QStringLiteral("CustNo"), ftInteger);
    Master.CreateDataSet();
    for (int I = 0; I < 1000; ++I) Master.AppendRecord({I});
    TDataSource Source(nullptr);
    Source.SetDataSet(&Master);
    TClientDataSet Detail(nullptr);
    Detail.SetMasterSource(&Source);
    Detail.SetMasterFields(QStringLiteral("CustNo"));
    Detail.SetIndexFieldNames(QStringLiteral("CustNo"));
    Detail.LoadFromFile(BenchPacketPath());
    for (auto _ : state) {
        int Count = 0;
        for (Master.First(); !Master.Eof(); Master.Next())
            for (Detail.First(); !Detail.Eof(); Detail.Next()) ++Count;
        benchmark::DoNotOptimize(Count);
    }
    state.SetItemsProcessed(state.iterations() * BenchRows);
}
BENCHMARK(BM_MasterDetailWalk)->Unit(benchmark::kMillisecond);

} // namespace
