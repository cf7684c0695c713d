// The cross-tab's layout: sizes from the contents or from the template memos, the width and height
// events, fixed heights, titles wider than the columns, totals spanning levels and a missing side.

#include "objects/vekCross.h"
#include "objects/vekObjectsRegister.h"
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

std::unique_ptr<TvekCrossView> NewCross(int Rows, int Columns) {
    vekRegisterObjects();
    auto C = std::make_unique<TvekCrossView>(nullptr);
    C->SetName("Cross1");
    C->SetRowLevels(Rows);
    C->SetColumnLevels(Columns);
    C->SetCellLevels(1);
    return C;
}

// Two rows by two columns of one-level keys, or the given records.
void FillTable(TvekCustomCrossView* C,
               const std::vector<std::tuple<TvekVariantArray, TvekVariantArray, TvekVariantArray>>& Records =
                   {{{"a"}, {"x"}, {1}}, {{"b"}, {"y"}, {2}}}) {
    C->BeginMatrix();
    for (const auto& R : Records) C->AddValue(std::get<0>(R), std::get<1>(R), std::get<2>(R));
    C->EndMatrix();
}

std::vector<TvekCrossHeader*> LeafNodes(TvekCrossHeader* Root) {
    std::vector<TvekCrossHeader*> Result;
    for (TvekCrossHeader* H : Root->TerminalItems())
        if (H != Root) Result.push_back(H);
    return Result;
}

} // namespace

// Without AutoSize the template memos give the sizes: the cells widen nothing, the width event is never
// asked, the height event still runs once per row. With it, a fixed DefHeight wins over the text.
TEST(CrossLayout, SizesComeFromTheMemosOrTheContents) {
    auto C = NewCross(1, 1);
    C->FAutoSize = false;
    C->ColumnMemos(0)->SetWidth(55);
    C->ColumnMemos(0)->SetHeight(21);
    C->RowMemos(0)->SetWidth(44);
    C->RowMemos(0)->SetHeight(17);
    C->CellMemos(0)->SetText("");
    int WidthCalls = 0;
    std::vector<int> HeightRows;
    C->OnBeforeCalcWidth = [&](int, const Variant&, double&) { ++WidthCalls; };
    C->OnBeforeCalcHeight = [&](int Row, const Variant&, double&) { HeightRows.push_back(Row); };
    FillTable(C.get(), {{{"a"}, {"a very long value that would be wide"}, {123456789}}, {{"b"}, {"y"}, {2}}});
    const std::vector<TvekCrossHeader*> Columns = LeafNodes(C->ColumnHeader());
    ASSERT_EQ(Columns.size(), 3u); // two columns and the grand total
    EXPECT_DOUBLE_EQ(Columns[0]->Bounds.Width, 55);
    EXPECT_DOUBLE_EQ(Columns[1]->Bounds.Width, 55);
    const std::vector<TvekCrossHeader*> Rows = LeafNodes(C->RowHeader());
    ASSERT_EQ(Rows.size(), 3u);
    EXPECT_DOUBLE_EQ(Rows[0]->Bounds.Height, 17);
    EXPECT_DOUBLE_EQ(Rows[0]->Size.x(), 44);
    EXPECT_EQ(WidthCalls, 0);
    EXPECT_EQ(HeightRows, (std::vector<int>{0, 1, 2}));

    C->FAutoSize = true;
    C->FDefHeight = 30;
    C->CellMemos(0)->SetText("");
    C->OnBeforeCalcWidth = nullptr;
    C->OnBeforeCalcHeight = nullptr;
    FillTable(C.get(), {{{"a"}, {"x"}, {"one\r\ntwo\r\nthree\r\nfour"}}});
    for (TvekCrossHeader* R : LeafNodes(C->RowHeader())) EXPECT_DOUBLE_EQ(R->Size.y(), 30);
}

// A width event that makes a column zero wide gives it no width and its cells no height; a header
// value wider than MaxWidth gives a MaxWidth column whose caption wraps to more lines.
TEST(CrossLayout, WidthEventsAndMaxWidth) {
    auto C = NewCross(1, 1);
    C->OnBeforeCalcWidth = [](int Column, const Variant&, double& W) {
        if (Column == 0) W = 0;
    };
    C->FDefHeight = 25; // a zero-wide cell measures 0 high even then
    FillTable(C.get());
    std::vector<TvekCrossHeader*> Columns = LeafNodes(C->ColumnHeader());
    ASSERT_EQ(Columns.size(), 3u);
    EXPECT_DOUBLE_EQ(Columns[0]->Bounds.Width, 0);
    EXPECT_GT(Columns[1]->Bounds.Width, 0);

    auto W = NewCross(1, 1);
    W->FMaxWidth = 60;
    FillTable(W.get(), {{{"a"}, {"short"}, {1}}});
    const double OneLine = LeafNodes(W->ColumnHeader())[0]->Size.y();
    FillTable(W.get(), {{{"a"}, {"a caption of many words that cannot fit in sixty units"}, {1}}});
    Columns = LeafNodes(W->ColumnHeader());
    EXPECT_DOUBLE_EQ(Columns[0]->Bounds.Width, 60);
    EXPECT_GT(Columns[0]->Size.y(), OneLine * 1.5);
}

// A title wider than every column together widens the last column; with AutoSize it is measured
// before it is hidden, so a hidden title widens it too.
TEST(CrossLayout, AWideTitleWidensTheLastColumn) {
    for (const bool ShowTitle : {true, false}) {
        auto C = NewCross(1, 1);
        C->FShowColumnTotal = false;
        C->FShowTitle = ShowTitle;
        C->CornerMemos(1)->SetText("A title that is much wider than the one narrow column");
        FillTable(C.get(), {{{"a"}, {"x"}, {1}}});
        const std::vector<TvekCrossHeader*> Columns = LeafNodes(C->ColumnHeader());
        ASSERT_EQ(Columns.size(), 1u);
        EXPECT_DOUBLE_EQ(Columns[0]->Bounds.Width, C->ColumnHeader()->Size.x()) << ShowTitle;
        EXPECT_GT(Columns[0]->Bounds.Width, 150) << ShowTitle;
        // The title row has height only when it shows.
        EXPECT_EQ(C->ColumnHeader()->Bounds.Height > 0, ShowTitle);
        EXPECT_DOUBLE_EQ(Columns[0]->Bounds.Top, C->ColumnHeader()->Bounds.Height) << ShowTitle;
    }
}

// A total at an upper level spans the levels below it; a taller caption makes the last level taller.
TEST(CrossLayout, UpperTotalsSpanTheLevelsBelow) {
    for (const bool TallCaption : {false, true}) {
        auto C = NewCross(1, 2);
        if (TallCaption) C->ColumnTotalMemos(0)->SetText("Grand\r\nTotal\r\nof\r\nall\r\ncolumns");
        FillTable(C.get(), {{{"a"}, {"x", "1"}, {1}}, {{"a"}, {"x", "2"}, {2}}});
        TvekCrossHeader* Grand = C->ColumnHeader()->Child(C->ColumnHeader()->Count() - 1);
        ASSERT_TRUE(Grand->IsTotal);
        ASSERT_EQ(Grand->GetLevel(), 0);
        TvekCrossHeader* X = C->ColumnHeader()->Child(0);
        TvekCrossHeader* One = X->Child(0);
        // The grand total reaches from the first level row down to the bottom of the last.
        EXPECT_DOUBLE_EQ(Grand->Bounds.Top, X->Bounds.Top) << TallCaption;
        EXPECT_DOUBLE_EQ(Grand->Bounds.Bottom(), One->Bounds.Bottom()) << TallCaption;
        EXPECT_GE(Grand->Bounds.Height, Grand->Size.y()) << TallCaption;
        if (TallCaption) EXPECT_GT(One->Bounds.Height, X->Bounds.Height) << TallCaption;
    }
}

// No row levels: one row, no row header width and no grand-total row.
TEST(CrossLayout, NoRowLevelsGiveNoRowHeader) {
    auto C = NewCross(0, 1);
    FillTable(C.get(), {{{}, {"x"}, {1}}, {{}, {"y"}, {2}}});
    EXPECT_EQ(C->RowCount(), 1);
    EXPECT_DOUBLE_EQ(C->RowHeaderWidth(), 0);
    EXPECT_GT(C->ColumnHeaderHeight(), 0);
    EXPECT_EQ(C->GetValue(0, 2, 0).ToInt(), 3);
}

// Row captions beside the column levels: a caption taller than the level rows shares its extra height
// evenly among them, so the captions end where the column header ends; a caption wider than its row
// level widens that level's column of the row header.
TEST(CrossLayout, RowCaptionsLineUpWithTheColumnLevels) {
    const auto Build = [](const QString& Caption) {
        auto C = NewCross(1, 2);
        C->FShowColumnTotal = false;
        C->FShowRowTotal = false;
        C->CornerMemos(3)->SetText(Caption);
        FillTable(C.get(), {{{"a"}, {"x", "1"}, {1}}, {{"b"}, {"x", "2"}, {2}}});
        return C;
    };
    auto Plain = Build("Region");
    auto Tall = Build("A\r\nrow\r\ncaption\r\nof\r\nsix\r\nlines");
    auto Wide = Build("A row caption much wider than any of its keys");
    for (TvekCustomCrossView* C : {Plain.get(), Tall.get(), Wide.get()}) {
        ASSERT_EQ(C->Corner()->Count(), 1);
        EXPECT_DOUBLE_EQ(C->Corner()->Child(0)->Bounds.Bottom(), C->ColumnHeaderHeight());
        EXPECT_DOUBLE_EQ(C->Corner()->Child(0)->Bounds.Width, C->RowHeaderWidth());
    }
    const auto Heights = [](TvekCustomCrossView* C) {
        TvekCrossHeader* X = C->ColumnHeader()->Child(0);
        return std::make_pair(X->Bounds.Height, X->Child(0)->Bounds.Height);
    };
    const auto [PlainTop, PlainBottom] = Heights(Plain.get());
    const auto [TallTop, TallBottom] = Heights(Tall.get());
    EXPECT_GT(TallTop, PlainTop);
    EXPECT_NEAR(TallTop - PlainTop, TallBottom - PlainBottom, 1e-9);
    EXPECT_DOUBLE_EQ(Tall->Corner()->Child(0)->Bounds.Height, Tall->Corner()->Child(0)->Size.y());
    EXPECT_GT(Wide->RowHeaderWidth(), Plain->RowHeaderWidth() * 2);
    EXPECT_DOUBLE_EQ(LeafNodes(Wide->RowHeader())[0]->Bounds.Width, Wide->RowHeaderWidth());
}
