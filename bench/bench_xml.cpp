// Speed of templates and prepared-page differences: a report of 5,000 objects saved and loaded, and
// 10,000 difference records written to a document and applied back to objects.

#include "core/report/vekClass.h"
#include "core/xml/vekXML.h"
#include "core/xml/vekXMLSerializer.h"
#include "tests/core/report/vekTestObjects.h"
#include <benchmark/benchmark.h>
#include <memory>

using namespace vekora;

namespace {

constexpr int TemplateObjects = 5000;
constexpr int DiffRecords = 10000;

// 50 pages of 99 objects each, a few with fonts, lines and links.
std::unique_ptr<TvekTestReport> MakeReport() {
    vekRegisterTestObjects();
    auto Report = std::make_unique<TvekTestReport>(nullptr);
    TvekTestBoxView* Previous = nullptr;
    int Made = 0;
    // Pages count towards the total as well: 50 pages with 99 objects each make 50 * 100 = 5000.
    // The inner loop tests the total too, so a TemplateObjects that is no multiple of 100 just
    // leaves the last page shorter.
    for (int P = 0; Made < TemplateObjects; ++P) {
        auto* Page = new TvekTestPage(Report.get());
        Page->SetName(QStringLiteral("Page%1").arg(P + 1));
        ++Made;
        for (int I = 0; I < 99 && Made < TemplateObjects; ++I, ++Made) {
            TvekTestBoxView* Box = I % 3 == 0 ? new TvekTestMemoView(Page) : new TvekTestBoxView(Page);
            Box->SetName(QStringLiteral("Obj%1").arg(Made));
            Box->SetBounds(I * 7.5, I * 18.9, 120.25, 18.9);
            // The quotes and the ampersand have to be escaped in XML, so every caption exercises
            // that path in both directions.
            Box->FCaption = QStringLiteral("Caption \"%1\" & more").arg(I);
            Box->FCount = I;
            if (I % 5 == 0) Box->Font()->SetSize(12);
            if (I % 7 == 0) Box->FLines.SetText("one\ntwo\nthree");
            // The cast relies on the condition being the same as the one that chose the memo class
            // above; change both together.
            if (I % 3 == 0) static_cast<TvekTestMemoView*>(Box)->FText = "[Customer.\"Name\"]\r\nline two";
            // The links form one chain over the whole report: the first box of a page points to
            // the last box of the page before, and the very first box to nothing.
            Box->FLink = Previous;
            Previous = Box;
        }
    }
    return Report;
}

void BM_SaveTemplate(benchmark::State& state) {
    auto Report = MakeReport();
    for (auto _ : state) {
        TMemoryStream Stream;
        Report->SaveToStream(&Stream);
        benchmark::DoNotOptimize(Stream.Size());
    }
    state.SetItemsProcessed(state.iterations() * TemplateObjects);
}
BENCHMARK(BM_SaveTemplate)->Unit(benchmark::kMillisecond);

void BM_LoadTemplate(benchmark::State& state) {
    // Only the saved bytes outlive the block below. The report they came from is destroyed before
    // the timing starts.
    QByteArray Bytes;
    {
        auto Report = MakeReport();
        TMemoryStream Stream;
        Report->SaveToStream(&Stream);
        Bytes = Stream.Bytes();
    }
    for (auto _ : state) {
        // A new report for each pass, so its construction and the destruction of all loaded
        // objects are part of the measured time.
        TvekTestReport Report(nullptr);
        TMemoryStream Stream(Bytes);
        Report.LoadFromStream(&Stream);
        benchmark::DoNotOptimize(Report.Objects().size());
    }
    state.SetItemsProcessed(state.iterations() * TemplateObjects);
    state.SetBytesProcessed(state.iterations() * Bytes.size());
}
BENCHMARK(BM_LoadTemplate)->Unit(benchmark::kMillisecond);

// The engine's way with printed objects: each instance stored as its differences to the template
// object, in a document of prepared pages; the records as saved.
QByteArray WriteDiffRecords(TvekTestMemoView* Printed, TvekTestMemoView* Original) {
    TvekXMLDocument Doc;
    Doc.Root()->SetName("preparedreport");
    for (int I = 0; I < DiffRecords; ++I) {
        // Varies the top over 40 rows and the width over three values, while the left and the
        // height stay fixed. Record 41 gets top 18.9, width 102 and tag 41. The tag differs in
        // every record, so no two objects compared with the original are alike.
        Printed->SetBounds(10, I % 40 * 18.9, 100 + I % 3, 18.9);
        Printed->SetTag(I);
        Doc.Root()->Add("TvekTestMemoView")->SetText(Printed->AllDiff(Original));
    }
    TMemoryStream Stream;
    Doc.SaveToStream(&Stream);
    return Stream.Bytes();
}

// One printed object is changed and compared again for every record, so the time covers the
// comparing, the document and its saving, but no creation of report objects.
void BM_WriteDiffRecords(benchmark::State& state) {
    vekRegisterTestObjects();
    TvekTestReport Report(nullptr);
    auto* Page = new TvekTestPage(&Report);
    auto* Original = new TvekTestMemoView(Page);
    auto* Printed = new TvekTestMemoView(Page);
    for (auto _ : state) benchmark::DoNotOptimize(WriteDiffRecords(Printed, Original).size());
    state.SetItemsProcessed(state.iterations() * DiffRecords);
}
BENCHMARK(BM_WriteDiffRecords)->Unit(benchmark::kMillisecond);

void BM_ReadDiffRecords(benchmark::State& state) {
    vekRegisterTestObjects();
    TvekTestReport Report(nullptr);
    auto* Page = new TvekTestPage(&Report);
    auto* Original = new TvekTestMemoView(Page);
    auto* Printed = new TvekTestMemoView(Page);
    // Uses Printed as its working object, which therefore enters the loop with the values of the
    // last record, not with fresh ones.
    const QByteArray Bytes = WriteDiffRecords(Printed, Original);
    for (auto _ : state) {
        // The document is parsed again in each pass, so the figure covers reading the XML as well
        // as applying the records.
        TvekXMLDocument Doc;
        TMemoryStream Stream(Bytes);
        Doc.LoadFromStream(&Stream);
        TvekXMLSerializer Serializer(nullptr);
        Serializer.SetOwner(&Report);
        // All records go onto the same object in turn, in document order.
        for (int I = 0; I < Doc.Root()->Count(); ++I)
            Serializer.XMLToObj(Doc.Root()->Items(I)->Text(), Printed);
        benchmark::DoNotOptimize(Printed->Tag());
    }
    state.SetItemsProcessed(state.iterations() * DiffRecords);
}
BENCHMARK(BM_ReadDiffRecords)->Unit(benchmark::kMillisecond);

} // namespace
