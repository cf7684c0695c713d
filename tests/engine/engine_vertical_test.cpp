// Vertical bands: cells of horizontal bands laid out from left to right, output slice by slice over
// side-by-side pages, with repeated vertical headers, groups and endless page width.

#include "engine_fixture.h"
#include <gtest/gtest.h>

using namespace vekora;

namespace engine_vertical_test {

using namespace engine_fixture;

// Ten numbered records (field "N") and their group (field "G": 1, 1, 2, 2, ...).
std::vector<std::map<QString, Variant>> Numbers(int Count) {
    std::vector<std::map<QString, Variant>> Result;
    for (int I = 1; I <= Count; ++I) Result.push_back({{"N", Variant(I)}, {"G", Variant((I + 1) / 2)}});
    return Result;
}

// A page of the given printable width, 300 units high, without margins.
void SetPageWidth(EngineFixture& F, double Width, double Height = 300) {
    F.Page->SetLeftMargin(0);
    F.Page->SetRightMargin(0);
    F.Page->SetTopMargin(0);
    F.Page->SetBottomMargin(0);
    F.Page->SetSizeAndDimensions(vekCustomPaperSize, Width / vk01cm, Height / vk01cm);
}

template <class T> T* AddVBand(EngineFixture& F, const QString& Name, double Left, double Width) {
    auto* B = new T(F.Page);
    B->SetName(Name);
    B->SetVertical(true);
    B->SetBounds(Left, 0, Width, 300);
    return B;
}

// The texts of the bands of that name, page by page, one slice after the other.
QString Slices(const EngineFixture& F, const QString& Band) {
    QStringList Result;
    for (const RecordedPage& P : F.Store.Pages)
        for (const RecordedBand& B : P.Bands)
            if (B.Name == Band) Result << B.Texts.join(',');
    return Result.join(" | ");
}

// A horizontal band "Row" (one record) crossed by a vertical data band over ten numbers, 100 wide,
// optionally after a vertical header 50 wide.
struct CellsFixture {
    EngineFixture F;
    EngineTable Table{"Numbers", Numbers(10)};
    TvekMasterData* Row = nullptr;
    TvekMasterData* Column = nullptr;
    TvekHeader* Header = nullptr;

    CellsFixture(double PageWidth, bool WithHeader, bool Reprint) {
        SetPageWidth(F, PageWidth);
        Row = F.AddBand<TvekMasterData>("Row", 0, 20);
        Row->SetRowCount(1);
        const double DataLeft = WithHeader ? 50 : 0;
        if (WithHeader) {
            Header = AddVBand<TvekHeader>(F, "VHeader", 0, 50);
            Header->FReprintOnNewPage = Reprint;
            F.AddMemo(Row, "HeadCell", nullptr, "H", 0, 20, 0, 50);
        }
        Column = AddVBand<TvekMasterData>(F, "Column", DataLeft, 100);
        Column->SetDataSet(Table.get());
        F.AddMemo(Row, "Cell", Table.get(), "N", 0, 20, DataLeft, 100);
    }
};

TEST(EngineVertical, CellsFillSideBySidePagesSliceBySlice) {
    struct Case {
        double PageWidth;
        bool WithHeader, Reprint;
        QString Slices;
        std::vector<double> SecondSliceLefts;
    };
    const Case Cases[] = {
        // Without a header: four cells of 100 on a page of 450, then four, then two.
        {450, false, false, "1,2,3,4 | 5,6,7,8 | 9,10", {0, 100, 200, 300}},
        // A header of 50 leaves room for four cells on the first page in either case; repeated, it
        // takes the same room on the later pages.
        {450, true, true, "H,1,2,3,4 | H,5,6,7,8 | H,9,10", {0, 50, 150, 250, 350}},
        {450, true, false, "H,1,2,3,4 | 5,6,7,8 | 9,10", {0, 100, 200, 300}},
        // On a page of 500 the header's room decides: five cells on a later page without it.
        {500, true, true, "H,1,2,3,4 | H,5,6,7,8 | H,9,10", {0, 50, 150, 250, 350}},
        {500, true, false, "H,1,2,3,4 | 5,6,7,8,9 | 10", {0, 100, 200, 300, 400}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message()
                     << C.PageWidth << (C.WithHeader ? " header" : "") << (C.Reprint ? " reprinted" : ""));
        CellsFixture V(C.PageWidth, C.WithHeader, C.Reprint);
        ASSERT_TRUE(V.F.Run()) << V.F.Report->Errors()->Text().toStdString();
        EXPECT_EQ(Slices(V.F, "Row"), C.Slices);
        ASSERT_EQ(V.F.Store.Pages.size(), 3u);
        // One slice per page, each at the row's place.
        for (const RecordedPage& P : V.F.Store.Pages) {
            ASSERT_EQ(P.Bands.size(), 1u);
            EXPECT_DOUBLE_EQ(P.Bands[0].Top, 0);
            EXPECT_DOUBLE_EQ(P.Bands[0].Left, 0);
        }
        EXPECT_EQ(V.F.Store.Pages[1].Bands[0].ObjectLefts, C.SecondSliceLefts);
        // The template is as it was: the copies are gone, the cells back in their vertical bands.
        EXPECT_TRUE(V.Row->Objects().empty());
        EXPECT_EQ(V.Column->Objects().size(), 1u);
    }
}

TEST(EngineVertical, RowsFillTheSameSideBySidePagesAndMoveOnTogether) {
    CellsFixture V(450, true, true);
    V.F.Page->SetSizeAndDimensions(vekCustomPaperSize, 450 / vk01cm, 130 / vk01cm);
    V.Row->SetRowCount(3);
    V.Row->SetHeight(40);
    auto* PH = V.F.AddBand<TvekPageHeader>("PH", 200, 20);
    // An object of the page header within the vertical band's width stays in the page header.
    V.F.AddMemo(PH, "PHText", nullptr, "Page", 0, 20, 60, 80);
    V.F.AddBand<TvekPageFooter>("PF", 260, 20);
    ASSERT_TRUE(V.F.Run()) << V.F.Report->Errors()->Text().toStdString();

    // Two rows fit below the page header (20 + 2 x 40 = 100, with 20 for the footer); the third
    // starts a new set of three pages after the first set. Every page has its header and footer
    // once; a page is finished as soon as the first row has left it for the page beside it.
    ASSERT_EQ(V.F.Store.Pages.size(), 6u);
    for (int P = 0; P < 6; ++P) {
        SCOPED_TRACE(P);
        const QString Rows = P < 3 ? "PH@0 Row@20 PF@110 Row@60" : "PH@0 Row@20 PF@110";
        EXPECT_EQ(V.F.Store.Tops(P), Rows);
    }
    EXPECT_EQ(V.F.Store.Pages[0].Bands[0].Texts.join(','), "Page");
    EXPECT_EQ(
        Slices(V.F, "Row"),
        "H,1,2,3,4 | H,1,2,3,4 | H,5,6,7,8 | H,5,6,7,8 | H,9,10 | H,9,10 | H,1,2,3,4 | H,5,6,7,8 | H,9,10");
}

TEST(EngineVertical, MasterRowsCrossedWithVerticalRecordsShowBothValues) {
    EngineFixture F;
    EngineTable Rows{"Rows", {{{"Name", "A"}}, {{"Name", "B"}}, {{"Name", "C"}}}};
    EngineTable Cols{"Cols", Numbers(3)};
    auto* Row = F.AddBand<TvekMasterData>("Row", 0, 20);
    Row->SetDataSet(Rows.get());
    auto* Column = AddVBand<TvekMasterData>(F, "Column", 300, 100);
    Column->SetDataSet(Cols.get());
    // The row's own object lies outside the vertical band; the cells combine both records, once
    // through an expression and once through a data field.
    F.AddMemo(Row, "Label", Rows.get(), "Name", 0, 20, 0, 150);
    F.AddMemo(Row, "Both", nullptr, "[Both]", 0, 20, 300, 50);
    F.AddMemo(Row, "N", Cols.get(), "N", 0, 20, 350, 50);
    F.Values["Both"] = [&] { return Variant(Rows.Field("Name").ToString() + Cols.Field("N").ToString()); };
    ASSERT_TRUE(F.Run()) << F.Report->Errors()->Text().toStdString();

    EXPECT_EQ(F.Dump(), "Row[A,A1,1,A2,2,A3,3] Row[B,B1,1,B2,2,B3,3] Row[C,C1,1,C2,2,C3,3]");
    const RecordedBand& First = F.Store.Pages.at(0).Bands.at(0);
    EXPECT_EQ(First.ObjectLefts, (std::vector<double>{0, 0, 50, 100, 150, 200, 250}));
    EXPECT_EQ(F.Store.Tops(0), "Row@0 Row@20 Row@40");
    // A second build of the same template (nothing put back in between) gives the same pages.
    F.Store.Pages.clear();
    F.Store.CurPage = -1;
    ASSERT_TRUE(F.Run());
    EXPECT_EQ(F.Dump(), "Row[A,A1,1,A2,2,A3,3] Row[B,B1,1,B2,2,B3,3] Row[C,C1,1,C2,2,C3,3]");
}

TEST(EngineVertical, VerticalGroupsHeadersAndFooters) {
    EngineFixture F;
    EngineTable Cols{"Cols", Numbers(3)};
    EngineTable Empty{"Empty", {}};
    auto* Row = F.AddBand<TvekMasterData>("Row", 0, 20);
    Row->SetRowCount(1);
    auto* GH = AddVBand<TvekGroupHeader>(F, "GH", 0, 30);
    F.GroupBy(GH, Cols, "G");
    auto* Column = AddVBand<TvekMasterData>(F, "Column", 30, 40);
    Column->SetDataSet(Cols.get());
    AddVBand<TvekGroupFooter>(F, "GF", 70, 20);
    AddVBand<TvekFooter>(F, "Foot", 90, 20);
    // A second vertical data band without records adds nothing, not even its footer.
    auto* None = AddVBand<TvekMasterData>(F, "None", 200, 40);
    None->SetDataSet(Empty.get());
    AddVBand<TvekFooter>(F, "NoneFoot", 240, 20);
    F.AddMemo(Row, "G", Cols.get(), "G", 0, 20, 0, 30);
    F.AddMemo(Row, "N", Cols.get(), "N", 0, 20, 30, 40);
    F.AddMemo(Row, "End", nullptr, "end", 0, 20, 70, 20);
    F.AddMemo(Row, "Total", nullptr, "total", 0, 20, 90, 20);
    F.AddMemo(Row, "Nothing", Empty.get(), "N", 0, 20, 200, 40);
    F.AddMemo(Row, "NothingEnd", nullptr, "none", 0, 20, 240, 20);
    ASSERT_TRUE(F.Run()) << F.Report->Errors()->Text().toStdString();
    // The footer of a group sees the group's last record.
    EXPECT_EQ(F.Dump(), "Row[1,1,2,end,2,3,end,total]");
}

TEST(EngineVertical, EndlessWidthGrowsThePageInsteadOfSlicing) {
    CellsFixture V(450, false, false);
    V.F.Page->FEndlessWidth = true;
    ASSERT_TRUE(V.F.Run()) << V.F.Report->Errors()->Text().toStdString();
    ASSERT_EQ(V.F.Store.Pages.size(), 1u);
    EXPECT_EQ(Slices(V.F, "Row"), "1,2,3,4,5,6,7,8,9,10");
    const RecordedPage& P = V.F.Store.Pages[0];
    ASSERT_TRUE(P.Resized);
    // Ten cells of 100 on a page that started 450 wide: it grew by a cell at a time to 1050.
    EXPECT_NEAR(P.PaperWidth, 1050 / vk01cm, 1e-6);
    EXPECT_NEAR(P.PaperHeight, 300 / vk01cm, 1e-6);
}

TEST(EngineVertical, EndlessWidthAppliesToEveryPageOfTheInstance) {
    // Only the width is endless: rows that run out of height go on on a new page, and the page they
    // leave is as wide as its rows too.
    CellsFixture V(450, false, false);
    V.F.Page->FEndlessWidth = true;
    V.F.Page->SetSizeAndDimensions(vekCustomPaperSize, 450 / vk01cm, 70 / vk01cm);
    V.Row->SetRowCount(2);
    V.Row->SetHeight(40);
    ASSERT_TRUE(V.F.Run()) << V.F.Report->Errors()->Text().toStdString();
    ASSERT_EQ(V.F.Store.Pages.size(), 2u);
    for (const RecordedPage& P : V.F.Store.Pages) {
        EXPECT_EQ(P.Bands.size(), 1u);
        ASSERT_TRUE(P.Resized);
        EXPECT_NEAR(P.PaperWidth, 1050 / vk01cm, 1e-6);
        EXPECT_NEAR(P.PaperHeight, 70 / vk01cm, 1e-6);
    }
}

TEST(EngineVertical, RowsOfOneSliceLeaveThePageToItsOwnEnd) {
    // Cells that fit on the page: the page ends once, after its last row, so its column footer prints
    // once below the rows and a page footer kept off the first page stays off.
    CellsFixture V(1200, false, false);
    V.Row->SetRowCount(2);
    V.F.AddBand<TvekColumnFooter>("CF", 100, 20);
    auto* PF = V.F.AddBand<TvekPageFooter>("PF", 200, 20);
    PF->FPrintOnFirstPage = false;
    ASSERT_TRUE(V.F.Run()) << V.F.Report->Errors()->Text().toStdString();
    EXPECT_EQ(V.F.Dump(false), "Row Row CF");
    EXPECT_EQ(V.F.Store.Tops(0), "Row@0 Row@20 CF@40");
}

TEST(EngineVertical, HeaderWiderThanThePageTakesAPageOfItsOwn) {
    CellsFixture V(450, true, true);
    V.Header->SetWidth(500);
    V.F.Page->FindObject("HeadCell")->SetWidth(500);
    V.Column->SetLeft(500);
    V.F.Page->FindObject("Cell")->SetLeft(500);
    V.Table.Rows.resize(2);
    V.Table->SetRangeEndCount(2);
    ASSERT_TRUE(V.F.Run()) << V.F.Report->Errors()->Text().toStdString();
    // The header alone on each page; each cell goes to a page of its own after it.
    EXPECT_EQ(Slices(V.F, "Row"), "H | H,1 | H,2");
}

TEST(EngineVertical, AnObjectOutsideTheVerticalBandsPrintsInTheFirstSliceOnly) {
    CellsFixture V(450, false, false);
    V.Column->SetLeft(100);
    V.F.Page->FindObject("Cell")->SetLeft(100);
    V.F.AddMemo(V.Row, "Label", nullptr, "L", 0, 20, 0, 80);
    ASSERT_TRUE(V.F.Run()) << V.F.Report->Errors()->Text().toStdString();
    EXPECT_EQ(Slices(V.F, "Row"), "L,1,2,3,4 | 5,6,7,8 | 9,10");
    // The label stays where it stands; the cells start at the band's left, slice after slice.
    EXPECT_EQ(V.F.Store.Pages.at(0).Bands.at(0).ObjectLefts, (std::vector<double>{0, 0, 100, 200, 300}));
    EXPECT_EQ(V.F.Store.Pages.at(2).Bands.at(0).ObjectLefts, (std::vector<double>{0, 100}));
    EXPECT_EQ(V.F.Page->FindObject("Label")->Parent(), V.Row);
}

} // namespace engine_vertical_test
