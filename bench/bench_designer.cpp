// The designer's steps that run on every change and every paint, against one frame (16 ms): a whole
// snapshot of a template of 2,000 objects, an undo and a redo of it, and one repaint of a page of 500
// objects at zoom 1.
#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/platform/Graphics.h"
#include "core/report/vekReport.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekDesgnWorkspace1.h"
#include "rtl/List.h"

#include <QtWidgets/QApplication>
#include <benchmark/benchmark.h>
#include <memory>

using namespace vekora;

namespace {

// The application is left alive to the end of the process, and Argc and Argv are static because Qt
// keeps referring to them for as long as it exists.
void EnsureApplication() {
    static int Argc = 1;
    static char Name[] = "bench_designer";
    static char* Argv[] = {Name, nullptr};
    if (QApplication::instance() == nullptr) {
        // The platform name has to be set before the constructor, which reads it; "offscreen" lets
        // the benchmark run without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(Argc, Argv);
    }
}

// Pages of five master-data bands of 100 text objects (20 rows of five), as many pages as Objects
// needs, plus a data page.
void FillReport(TvekReport& Report, int Objects) {
    (new TvekDataPage(&Report))->SetName(QStringLiteral("Data"));
    // Made is tested by all three loops, so filling stops at exactly Objects: 2,000 make four
    // report pages, 500 make one, and 0 leaves just the data page.
    int Made = 0;
    for (int P = 0; Made < Objects; ++P) {
        auto* Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page%1").arg(P + 1));
        for (int B = 0; B < 5 && Made < Objects; ++B) {
            auto* Band = new TvekMasterData(Page);
            Band->SetName(QStringLiteral("MasterData%1_%2").arg(P + 1).arg(B + 1));
            Band->SetBounds(0, 20 + B * 220, 718, 200);
            for (int I = 0; I < 100 && Made < Objects; ++I, ++Made) {
                auto* Memo = new TvekMemoView(Band);
                Memo->SetName(QStringLiteral("Memo%1").arg(Made + 1));
                // Item 37 lands in column 2 of row 7, at left 280 and top 70. Item 99 ends at 696
                // across and 199 down, inside its band of 718 by 200.
                Memo->SetBounds((I % 5) * 140, (I / 5) * 10, 136, 9);
                Memo->SetText(QStringLiteral("[Customers.\"Company\"] %1").arg(Made));
            }
        }
    }
}

void BM_Snapshot2000(benchmark::State& State) {
    TvekReport Report;
    FillReport(Report, 2000);
    TvekUndoBuffer Buffer;
    for (auto _ : State) {
        Buffer.AddUndo(&Report);
        State.PauseTiming();
        // Clearing is untimed and done on each pass, so snapshots don't pile up and the figure is
        // for AddUndo alone.
        Buffer.ClearUndo();
        State.ResumeTiming();
    }
}

void BM_Undo2000(benchmark::State& State) {
    TvekReport Report;
    FillReport(Report, 2000);
    TvekUndoBuffer Buffer;
    Buffer.AddUndo(&Report);
    for (auto _ : State) {
        State.PauseTiming();
        // The change the undo takes back: one text object moved.
        Report.FindObject(QStringLiteral("Memo7"))->SetLeft(300);
        // Taken after the move, so this snapshot holds Memo7 at 300. The object is looked up by
        // name on each pass, so no pointer to it is kept across the restore.
        Buffer.AddUndo(&Report);
        State.ResumeTiming();
        Buffer.GetUndo(&Report);
    }
}

void BM_Redo2000(benchmark::State& State) {
    TvekReport Report;
    FillReport(Report, 2000);
    TvekUndoBuffer Buffer;
    for (auto _ : State) {
        State.PauseTiming();
        // The redo entries are emptied first, so GetRedo works from the one snapshot just added.
        Buffer.ClearRedo();
        Buffer.AddRedo(&Report);
        State.ResumeTiming();
        Buffer.GetRedo(&Report);
    }
}

void BM_RepaintPage500(benchmark::State& State) {
    // Qt aborts when a QWidget is made before a QApplication exists, so this must come first.
    EnsureApplication();
    TvekReport Report;
    FillReport(Report, 500);
    // Index 0 is the data page, which FillReport creates first.
    auto* Page = Report.Pages(1);
    TList Objects, Selected;
    for (TvekComponent* C : Page->AllObjects()) Objects.Add(C);
    Objects.Add(&Report);
    Objects.Add(Page);
    Selected.Add(Page);
    QWidget Host;
    auto* W = new TDesignerWorkspace(&Host);
    W->Objects = &Objects;
    W->SelectedObjects = &Selected;
    W->Page = Page;
    W->SetShowBandCaptions(true);
    W->SetScale(1);
    W->SetPageDimensions(794, 1123, QRect(38, 38, 38, 38));
    W->AdjustBands(true);
    // Slightly larger than the 794 by 1123 page, so the page fits whole at scale 1.
    TBitmapCanvas Canvas(800, 1130);
    for (auto _ : State) {
        Canvas.BeginScene();
        W->DoDraw(&Canvas);
        Canvas.EndScene();
    }
    // The workspace holds plain addresses of two local lists, so they are taken away before the
    // lists go out of scope.
    W->Objects = nullptr;
    W->SelectedObjects = nullptr;
    State.SetItemsProcessed(State.iterations() * 500);
}

} // namespace

BENCHMARK(BM_Snapshot2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Undo2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redo2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintPage500)->Unit(benchmark::kMillisecond);
