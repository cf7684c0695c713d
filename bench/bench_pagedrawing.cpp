// Redrawing one prepared A4 page of 280 text objects while the preview scrolls: straight from the page
// objects every time, and through the cache of page bitmaps.
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "engine/vekPageDrawing.h"

#include <QtWidgets/QApplication>
#include <benchmark/benchmark.h>
#include <memory>

using namespace vekora;

namespace {

// Hands out one page.
class TvekBenchPages : public TvekCustomPreviewPages {
public:
    explicit TvekBenchPages(TvekReport* AReport) : TvekCustomPreviewPages(AReport), FPage(nullptr) {
        FPage.SetSizeAndDimensions(9, 210, 297);
        auto* Band = new TvekMasterData(&FPage);
        Band->SetBounds(0, 0, 718, 1000);
        // Gives 40 * 7 = 280 objects. The last column ends at 6 * 100 + 98 = 698 and the last row
        // at 39 * 24 + 22 = 958, so all lie inside the 718 by 1000 band.
        for (int Row = 0; Row < 40; ++Row)
            for (int Col = 0; Col < 7; ++Col) {
                auto* Memo = new TvekMemoView(Band);
                Memo->SetBounds(Col * 100, Row * 24, 98, 22);
                Memo->SetText(QStringLiteral("Row %1, column %2").arg(Row).arg(Col));
            }
    }
    int GetCount() override { return 1; }
    TvekReportPage* GetPage(int Index) override { return Index == 0 ? &FPage : nullptr; }

private:
    TvekReportPage FPage;
};

void BM_DrawPage(benchmark::State& State) {
    static int Argc = 1;
    static char Name[] = "bench_pagedrawing";
    static char* Argv[] = {Name, nullptr};
    // Qt allows one application object per process and keeps references to Argc and Argv, hence
    // the statics. The platform is read at construction, so it must be set first.
    if (QApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(Argc, Argv);
    }
    TvekReport Report;
    Report.PreviewOptions()->PagesInPictureCache = State.range(0) != 0;
    TvekBenchPages Pages(&Report);
    // Declared outside the loop so that it lasts from one redraw to the next.
    TvekPageBitmapCache Cache;
    TBitmapCanvas Canvas(900, 1200);
    Canvas.BeginScene();
    int Offset = 0;
    for (auto _ : State) {
        vekDrawPreviewPage(Pages, Cache, 0, &Canvas, 1, 1, 10, 10 - Offset, QRectF());
        // Offset runs 0, 20, ... 380 and wraps, so the page's top moves from 10 to -370 in 20
        // steps.
        Offset = (Offset + 20) % 400;
    }
    Canvas.EndScene();
    State.SetItemsProcessed(State.iterations());
}

} // namespace

BENCHMARK(BM_DrawPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
