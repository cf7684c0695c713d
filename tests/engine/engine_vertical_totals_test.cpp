// Totals shown in the cells that vertical bands cut from a horizontal footer.

#include "engine_fixture.h"
#include <gtest/gtest.h>

using namespace vekora;

namespace engine_vertical_totals_test {

using namespace engine_fixture;

TEST(EngineVerticalTotals, FooterCellShowsTheFooterTotalInEveryBuild) {
    EngineFixture F;
    EngineTable Rows{"Rows", {{{"N", 1}}, {{"N", 2}}, {{"N", 3}}}};
    auto* Row = F.AddBand<TvekMasterData>("Row", 0, 20);
    Row->SetDataSet(Rows.get());
    F.AddBand<TvekFooter>("Foot", 30, 20);
    auto* Column = new TvekMasterData(F.Page);
    Column->SetName("Column");
    Column->SetVertical(true);
    Column->SetBounds(300, 0, 100, 300);
    Column->SetRowCount(1);
    F.AddMemo(Row, "N", Rows.get(), "N", 0, 20, 300, 100);
    F.AddMemo(static_cast<TvekBand*>(F.Page->FindObject("Foot")), "Total", nullptr, "[SUM(N, Row)]", 0, 20,
              300, 100);
    F.Values["N"] = [&] { return Rows.Field("N"); };
    F.Values["SUM(N, Row)"] = [&] { return F.Engine->GetAggregateValue("SUM", "N", Row, 0); };

    ASSERT_TRUE(F.Run()) << F.Report->Errors()->Text().toStdString();
    EXPECT_EQ(F.Dump(), "Row[1] Row[2] Row[3] Foot[6]");
    // The second build finds the cells already in the vertical band.
    F.Store.Pages.clear();
    F.Store.CurPage = -1;
    ASSERT_TRUE(F.Run());
    EXPECT_EQ(F.Dump(), "Row[1] Row[2] Row[3] Foot[6]");
}

} // namespace engine_vertical_totals_test
