// The demo's samples as built pages: the multi-column list fills three columns, the rows of the
// multi-column band show their descenders whole, so do the 8-point italic memos of the orders at 100 %,
// the striped Unicode rows keep one font, and the charts sample draws its three charts from the table,
// the band and typed-in values.

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/platform/Graphics.h"
#include "core/report/vekReport.h"
#include "demo/vekDemoData.h"
#include "demo/vekDemoMain.h"
#include "objects/chart/vekChart.h"
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>
#include <gtest/gtest.h>
#include <set>
#include <vector>

using namespace vekora;

namespace demosamples_test {

// The module's tables and the window, with one sample built.
struct BuiltSample {
    explicit BuiltSample(int Tag)
        : Data(vekDemoRegisterTables(QStringLiteral(VEKORA_DEMO_DIR "/Data"), Errors)) {
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
        EXPECT_TRUE(Form.SelectSample(Tag));
        Report()->EngineOptions()->NewSilentMode = simSilent;
        EXPECT_TRUE(Report()->PrepareReport(true)) << Report()->Errors()->Text().toStdString();
    }
    TvekReport* Report() { return Form.Report(); }
    int PageCount() { return Report()->PreviewPages()->Count(); }
    TvekReportPage* Page(int Index) { return Report()->PreviewPages()->GetPage(Index); }
    QStringList Errors;
    std::unique_ptr<TDataModule3> Data;
    TForm2 Form{QStringLiteral(VEKORA_DEMO_DIR "/samples")};
};

// The lowest pixel row with ink of a text object drawn alone at 100 %, on a canvas with room below it;
// the object itself keeps its own height when OwnHeight, else gets three times it, so that nothing its
// own rectangle would cut is cut; -1 for no ink.
int InkBottom(TvekMemoView* Memo, bool OwnHeight = false) {
    TvekMemoView Copy(nullptr);
    Copy.Assign(Memo);
    Copy.SetBounds(0, 0, Memo->Width(), (OwnHeight ? 1 : 3) * Memo->Height());
    TBitmapCanvas Canvas(int(Memo->Width()) + 2, int(3 * Memo->Height()) + 2);
    Canvas.BeginScene();
    Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
    Copy.Draw(&Canvas, 1, 1, 0, 0);
    Canvas.EndScene();
    const QImage& Img = Canvas.Image();
    int Bottom = -1;
    for (int Y = 0; Y < Img.height(); ++Y)
        for (int X = 0; X < Img.width(); ++X)
            if (qGray(Img.pixel(X, Y)) < 160) {
                Bottom = Y;
                break;
            }
    return Bottom;
}

TEST(DemoSamples, TheMultiColumnListFillsThreeColumnsBeforeANewPage) {
    BuiltSample S(6);
    ASSERT_GE(S.PageCount(), 2);
    std::set<int> Columns;
    int Rows = 0;
    for (TvekComponent* C : S.Page(0)->AllObjects())
        if (dynamic_cast<TvekMasterData*>(C) != nullptr) {
            Columns.insert(int(C->Left()));
            ++Rows;
        }
    EXPECT_EQ(Columns.size(), 3u);
    // Full columns: each holds a third of the first page's rows.
    EXPECT_GE(Rows, 3 * 10);
}

TEST(DemoSamples, RowsOfTheMultiColumnBandShowTheirDescendersWhole) {
    BuiltSample S(7);
    int Checked = 0;
    for (TvekComponent* C : S.Page(0)->AllObjects()) {
        auto* Memo = dynamic_cast<TvekMemoView*>(C);
        if (Memo == nullptr || dynamic_cast<TvekMasterData*>(Memo->Parent()) == nullptr) continue;
        if (!Memo->Text().contains(QRegularExpression(QStringLiteral("[gjpqy]")))) continue;
        SCOPED_TRACE(Memo->Text().toStdString());
        ASSERT_EQ(Memo->VAlign(), vaTop);
        const int Bottom = InkBottom(Memo);
        ASSERT_GE(Bottom, 0);
        // The text ends inside the text rectangle (its gap and one pixel above the edge).
        EXPECT_LT(Bottom, Memo->Height() - Memo->GapY() - 1) << "height " << Memo->Height();
        ++Checked;
    }
    // Egypt, Germany, Kenya, Japan, Tokyo and more.
    EXPECT_GE(Checked, 5);
}

TEST(DemoSamples, ItalicMemosOfTheOrdersSampleKeepTheirDescendersAt100Percent) {
    BuiltSample S(5);
    int Checked = 0;
    for (TvekComponent* C : S.Page(0)->AllObjects()) {
        auto* Memo = dynamic_cast<TvekMemoView*>(C);
        if (Memo == nullptr || !Memo->Font()->Style().Contains(fsItalic)) continue;
        if (!Memo->Text().contains(QRegularExpression(QStringLiteral("[gjpqy,]")))) continue;
        SCOPED_TRACE(Memo->Text().toStdString());
        // At its own size, as the preview draws it at 100 %, the ink reaches as low as with room to spare.
        EXPECT_EQ(InkBottom(Memo, true), InkBottom(Memo)) << "height " << Memo->Height();
        ++Checked;
    }
    // "Compass Console Mount", "Regulator System", "list price …" and more.
    EXPECT_GE(Checked, 10);
}

TEST(DemoSamples, StripedUnicodeRowsKeepOneFontFamily) {
    BuiltSample S(36);
    int Highlighted = 0, Rows = 0;
    for (int P = 0; P < S.PageCount(); ++P)
        for (TvekComponent* C : S.Page(P)->AllObjects()) {
            auto* Memo = dynamic_cast<TvekMemoView*>(C);
            if (Memo == nullptr || dynamic_cast<TvekMasterData*>(Memo->Parent()) == nullptr) continue;
            ++Rows;
            const bool Striped = Memo->Highlight()->Active();
            Highlighted += Striped;
            const TvekFont* Font = Striped ? Memo->Highlight()->Font() : Memo->Font();
            EXPECT_EQ(Font->Name(), QStringLiteral("DejaVu Sans")) << Memo->Text().toStdString();
            EXPECT_EQ(Font->Size(), Memo->Font()->Size());
        }
    EXPECT_GE(Rows, 12 * 3);
    // Every other row is striped.
    EXPECT_GE(Highlighted, Rows / 2 - 3);
}

TEST(DemoSamples, TheChartsSampleDrawsItsThreeCharts) {
    BuiltSample S(24);
    ASSERT_EQ(S.PageCount(), 1);
    std::vector<TvekChartView*> Charts;
    for (TvekComponent* C : S.Page(0)->AllObjects())
        if (auto* View = dynamic_cast<TvekChartView*>(C)) Charts.push_back(View);
    ASSERT_EQ(Charts.size(), 3u);
    TBitmapCanvas Canvas(800, 1200);
    ASSERT_TRUE(Canvas.BeginScene());
    for (TvekChartView* View : Charts) View->Draw(&Canvas, 1, 1, 0, 0);
    Canvas.EndScene();
    std::vector<std::pair<QString, int>> Seen;
    for (TvekChartView* View : Charts) {
        EXPECT_FALSE(View->NormalSize().isNull());
        TChartSeries* Series = View->Chart()->Series(0);
        Seen.push_back({Series->ClassName(), Series->Count()});
    }
    // The pie: the five most populous countries and the rest; the line: twelve months; the bars: every
    // country of the table, the largest first.
    const std::vector<std::pair<QString, int>> Expected = {
        {"TPieSeries", 6}, {"TLineSeries", 12}, {"TBarSeries", 18}};
    EXPECT_EQ(Seen, Expected);
    EXPECT_EQ(Charts[0]->Chart()->Series(0)->Label(5), "Other countries");
    EXPECT_EQ(Charts[2]->Chart()->Series(0)->Label(0), "Canada");
}

} // namespace demosamples_test
