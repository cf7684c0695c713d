// Drawing, links and export through the real store, on a report built by the engine from a template.

#include "engine/vekExportDriver.h"
#include "engine/vekPageDrawing.h"
#include "engine/vekPreviewPages.h"
#include "tests/engine/pagedrawing_support.h"
#include <gtest/gtest.h>

using namespace vekora;

namespace pagedrawing_store_test {

using namespace pagedrawing_support;

// Twelve rows of 40 pixels, three to a page of 100 x 60 mm with 5 mm margins, under a page header with
// a red box, a page number linked to "@3"; each row links to "#Target".
class PageDrawingStoreTest : public testing::Test {
protected:
    void SetUp() override {
        Report.EngineOptions()->NewSilentMode = simSilent;
        ASSERT_TRUE(Report.LoadFromFile(VEKORA_TEST_DATA "/engine/render_rows.vk3", true));
        ASSERT_TRUE(Report.PrepareReport(true)) << Report.Errors()->Text().toStdString();
        Store = dynamic_cast<TvekPreviewPages*>(Report.PreviewPages());
        ASSERT_NE(Store, nullptr);
        ASSERT_EQ(Store->Count(), 4);
    }
    TvekReport Report;
    TvekPreviewPages* Store = nullptr;
};

TEST_F(PageDrawingStoreTest, BuiltPagesDrawAtTheirMargins) {
    Sheet S(400, 240);
    Store->DrawPage(1, &S.Canvas, 1, 1, 0, 0);
    EXPECT_TRUE(IsRed(S.At(28, 28))) << "the header's box sits at the 5 mm margins";
    EXPECT_TRUE(IsWhite(S.At(10, 10)));
    // "Page 2 of 4" in the header, the rows below it.
    EXPECT_FALSE(S.DarkBox(QRect(60, 19, 200, 20)).isEmpty());
    EXPECT_FALSE(S.DarkBox(QRect(19, 49, 200, 20)).isEmpty());
    EXPECT_TRUE(S.DarkBox(QRect(19, 180, 200, 40)).isEmpty()) << "only three rows fit a page";
}

TEST_F(PageDrawingStoreTest, PageAndAnchorLinksMoveThePreview) {
    Store->CurPage = 2;
    Store->Anchors()->AddAnchor("target", 77);
    TRecordingPreview Preview;
    Report.SetPreview(&Preview);
    TCursor Cursor = crDefault;
    Store->ObjectOver(0, 70, 25, mbLeft, {}, 1, 0, 0, true, Cursor);
    EXPECT_EQ(Cursor, crHandPoint);
    Store->ObjectOver(0, 30, 55, mbLeft, {}, 1, 0, 0, true, Cursor);
    Report.SetPreview(nullptr);
    EXPECT_EQ(Preview.Calls.join(' '), "SetPageNo:3 SetPosition:3:77");
}

// Writes the names of the objects per page.
class TNamesExportFilter : public TvekCustomExportFilter {
public:
    explicit TNamesExportFilter(TComponent* AOwner) : TvekCustomExportFilter(AOwner) { ShowDialog = false; }
    void StartPage(TvekComponent*, int Index) override { Calls << QString("StartPage:%1").arg(Index); }
    void ExportObject(TvekComponent* Obj) override { Calls << Obj->Name(); }
    void FinishPage(TvekComponent*, int Index) override { Calls << QString("FinishPage:%1").arg(Index); }
    QStringList Calls;
};

TEST_F(PageDrawingStoreTest, ExportThroughTheStoreSendsTheChosenPages) {
    std::unique_ptr<TNamesExportFilter> Filter(
        TvekCustomExportFilter::CreateNoRegister<TNamesExportFilter>());
    Filter->PageNumbers = "4";
    ASSERT_TRUE(Store->Export(Filter.get()));
    EXPECT_EQ(Filter->Calls.join(' '),
              "StartPage:3 _pagebackground PageHeader1 RedBox PageNo Rows RowText Rows "
              "RowText Rows RowText FinishPage:3");
}

} // namespace pagedrawing_store_test
