// The cross-tab's matrix: keys in order, subtotals and grand totals, cell functions over both
// directions, and values of mixed kinds, level counts and keys that look like total marks.

#include "core/objects/vekDMPClass.h"
#include "core/report/vekStyles.h"
#include "core/xml/vekXML.h"
#include "objects/vekCross.h"
#include "objects/vekObjectsRegister.h"
#include <QtCore/QDate>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

using Rec = std::tuple<TvekVariantArray, TvekVariantArray, TvekVariantArray>;

std::unique_ptr<TvekCrossView> Cross(int Rows, int Columns, int Cells) {
    vekRegisterObjects();
    auto C = std::make_unique<TvekCrossView>(nullptr);
    C->SetName("Cross1");
    C->SetRowLevels(Rows);
    C->SetColumnLevels(Columns);
    C->SetCellLevels(Cells);
    return C;
}

void Fill(TvekCustomCrossView* C, const std::vector<Rec>& Records) {
    C->BeginMatrix();
    for (const Rec& R : Records) C->AddValue(std::get<0>(R), std::get<1>(R), std::get<2>(R));
    C->EndMatrix();
}

QString Key(TvekCustomCrossView* C, int Row, bool Columns = false) {
    const Variant K = Columns ? C->GetColumnIndexes(Row) : C->GetRowIndexes(Row);
    QStringList Parts;
    for (int I = 0; I <= K.ArrayHighBound(1); ++I) {
        const Variant V = K.GetElement({I});
        Parts << (V.IsNull() ? QStringLiteral("null") : V.ToString());
    }
    return Parts.join(u'/');
}

QString Text(const Variant& V) {
    return V.IsNull() ? QStringLiteral("null") : V.ToString();
}

} // namespace

// Rows by year and month, columns by region: every key, subtotal and grand total in its place.
TEST(CrossMatrix, KeysSubtotalsAndGrandTotals) {
    auto C = Cross(2, 1, 1);
    Fill(C.get(), {{{2023, 1}, {"East"}, {10}},
                   {{2023, 2}, {"West"}, {5}},
                   {{2024, 1}, {"East"}, {7}},
                   {{2023, 1}, {"East"}, {3}}});
    ASSERT_EQ(C->RowCount(), 6);
    const char* Keys[] = {"2023/1", "2023/2", "2023/@@@", "2024/1", "2024/@@@", "@@@/@@@"};
    const bool Totals[] = {false, false, true, false, true, true};
    for (int R = 0; R < 6; ++R) {
        EXPECT_EQ(Key(C.get(), R), QString::fromLatin1(Keys[R])) << R;
        EXPECT_EQ(C->IsTotalRow(R), Totals[R]) << R;
        EXPECT_EQ(C->IsGrandTotalRow(R), R == 5) << R;
    }
    ASSERT_EQ(C->ColCount(), 3);
    EXPECT_EQ(Key(C.get(), 0, true), "East");
    EXPECT_EQ(Key(C.get(), 1, true), "West");
    EXPECT_TRUE(C->IsTotalColumn(2));
    EXPECT_TRUE(C->IsGrandTotalColumn(2));

    // Row by row: East, West, total column.
    const char* Expected[6][3] = {{"13", "null", "13"}, {"null", "5", "5"}, {"13", "5", "18"},
                                  {"7", "null", "7"},   {"7", "0", "7"},    {"20", "5", "25"}};
    for (int R = 0; R < 6; ++R)
        for (int Col = 0; Col < 3; ++Col)
            EXPECT_EQ(Text(C->GetValue(R, Col, 0)), QString::fromLatin1(Expected[R][Col])) << R << "," << Col;

    // The header tree: a subtotal node closes each year, captioned from row total memo 1.
    TvekCrossHeader* Year2023 = C->RowHeader()->Child(0);
    ASSERT_EQ(Year2023->Count(), 3);
    EXPECT_TRUE(Year2023->Child(2)->IsTotal);
    EXPECT_EQ(Year2023->Child(2)->Value.ToString(), "Total");
    EXPECT_EQ(Year2023->Child(2)->TotalIndex, 1);
    TvekCrossHeader* Grand = C->RowHeader()->Child(C->RowHeader()->Count() - 1);
    EXPECT_TRUE(Grand->IsTotal);
    EXPECT_EQ(Grand->Value.ToString(), "Grand Total");
    EXPECT_EQ(Grand->TotalIndex, 2);
    EXPECT_EQ(C->GetValue(99, 0, 0).IsNull(), true);

    // "[VALUE]" in the subtotal caption shows the group's value.
    C->RowTotalMemos(1)->SetText("Sum of [value]");
    Fill(C.get(), {{{2023, 1}, {"East"}, {1}}, {{2024, 1}, {"East"}, {2}}});
    EXPECT_EQ(C->RowHeader()->Child(0)->Child(1)->Value.ToString(), "Sum of 2023");
}

// Cell functions, each over the rows and columns and in the corner of both totals.
TEST(CrossMatrix, CellFunctionsAndAverages) {
    auto C = Cross(1, 1, 5);
    const TvekCrossFunction F[] = {cfSum, cfAvg, cfMin, cfMax, cfCount};
    for (int I = 0; I < 5; ++I) C->SetCellFunctions(I, F[I]);
    auto Rec5 = [](const char* Row, const char* Col, const Variant& V) -> Rec {
        return {{Row}, {Col}, {V, V, V, V, V}};
    };
    Fill(C.get(), {Rec5("A", "X", 2), Rec5("A", "X", 4), Rec5("A", "X", 9), Rec5("B", "X", 1),
                   Rec5("B", "Y", Variant::Null())});
    // Rows A, B, grand; columns X, Y, grand.
    ASSERT_EQ(C->RowCount(), 3);
    ASSERT_EQ(C->ColCount(), 3);
    struct Case {
        int Row, Col;
        const char *Sum, *Avg, *Min, *Max, *Count;
    } Cases[] = {
        // A cell adds up its values whatever its function; minimum and maximum choose among cells.
        {0, 0, "15", "5", "15", "15", "3"},
        {1, 0, "1", "1", "1", "1", "1"},
        // The average of the total divides all values by their number (16 / 4), not the cells' means.
        {2, 0, "16", "4", "1", "15", "4"},
        // A group of Null cells: zero for sum, average and count, empty for minimum and maximum.
        {1, 1, "null", "null", "null", "null", "0"},
        {2, 1, "0", "0", "null", "null", "0"},
        {2, 2, "16", "4", "1", "15", "4"},
    };
    for (const Case& X : Cases) {
        const char* Want[] = {X.Sum, X.Avg, X.Min, X.Max, X.Count};
        for (int K = 0; K < 5; ++K)
            EXPECT_EQ(Text(C->GetValue(X.Row, X.Col, K)), QString::fromLatin1(Want[K]))
                << X.Row << "," << X.Col << " level " << K;
    }
}

// Orders of keys: Null first ascending and last descending, texts by code unit, first appearance,
// and grouping that puts a new key after the last one of its group.
TEST(CrossMatrix, SortOrders) {
    struct Case {
        TvekCrossSortOrder Order;
        std::vector<TvekVariantArray> Keys;
        QStringList Expected;
    } Cases[] = {
        {soAscending, {{"b"}, {Variant::Null()}, {"B"}, {"a"}}, {"null", "B", "a", "b"}},
        {soDescending, {{"b"}, {Variant::Null()}, {"B"}, {"a"}}, {"b", "a", "B", "null"}},
        {soAscending, {{10}, {2}, {33}}, {"2", "10", "33"}},
        {soNone, {{"b"}, {"c"}, {"a"}, {"c"}}, {"b", "c", "a"}},
    };
    for (const Case& X : Cases) {
        auto C = Cross(1, 1, 1);
        C->SetRowSort(0, X.Order);
        C->FShowRowTotal = false;
        C->BeginMatrix();
        for (const auto& K : X.Keys) C->AddValue(K, {"c"}, {1});
        C->EndMatrix();
        QStringList Got;
        for (int R = 0; R < C->RowCount(); ++R) Got << Key(C.get(), R);
        EXPECT_EQ(Got, X.Expected) << int(X.Order);
    }
    // Grouping on two levels: (x, 3) joins the x group after its last member, not at the end.
    auto C = Cross(2, 1, 1);
    C->SetRowSort(0, soGrouping);
    C->SetRowSort(1, soGrouping);
    C->FShowRowTotal = false;
    C->RowTotalMemos(1)->SetVisible(false);
    Fill(C.get(),
         {{{"x", 1}, {"c"}, {1}}, {{"x", 2}, {"c"}, {1}}, {{"y", 1}, {"c"}, {1}}, {{"x", 3}, {"c"}, {1}}});
    QStringList Got;
    for (int R = 0; R < C->RowCount(); ++R) Got << Key(C.get(), R);
    EXPECT_EQ(Got, QStringList({"x/1", "x/2", "x/3", "y/1"}));
}

// Text cells, Null records, no row levels and an empty matrix.
TEST(CrossMatrix, TextCellsNullRecordsAndMissingLevels) {
    auto C = Cross(1, 1, 1);
    C->SetCellFunctions(0, cfNone);
    C->FAllowDuplicates = false;
    Fill(C.get(), {{{"r"}, {"c"}, {"a"}}, {{"r"}, {"c"}, {"b"}}, {{"r"}, {"c"}, {"a"}}});
    EXPECT_EQ(C->GetValue(0, 0, 0).ToString(), "a\r\nb");
    C->FAllowDuplicates = true;
    Fill(C.get(), {{{"r"}, {"c"}, {"a"}}, {{"r"}, {"c"}, {"a"}}});
    EXPECT_EQ(C->GetValue(0, 0, 0).ToString(), "a\r\na");

    // A record of Nulls only is dropped while suppressed, and makes a key of Nulls otherwise.
    for (const bool Suppress : {true, false}) {
        auto N = Cross(1, 1, 1);
        N->FSuppressNullRecords = Suppress;
        N->FShowRowTotal = false;
        N->FShowColumnTotal = false;
        Fill(N.get(), {{{"r"}, {"c"}, {1}}, {{Variant::Null()}, {Variant::Null()}, {Variant::Null()}}});
        EXPECT_EQ(N->RowCount(), Suppress ? 1 : 2);
    }

    // No row levels: one row for every record and no grand-total row.
    auto NoRows = Cross(0, 1, 1);
    Fill(NoRows.get(), {{{}, {"a"}, {1}}, {{}, {"b"}, {2}}});
    EXPECT_EQ(NoRows->RowCount(), 1);
    EXPECT_EQ(NoRows->ColCount(), 3);
    EXPECT_EQ(NoRows->GetValue(0, 2, 0).ToInt(), 3);
    EXPECT_EQ(NoRows->RowHeaderWidth(), 0);

    auto Empty = Cross(1, 1, 1);
    Fill(Empty.get(), {});
    EXPECT_EQ(Empty->RowCount(), 0);
    EXPECT_EQ(Empty->ColCount(), 0);
    EXPECT_EQ(Empty->RowHeader()->Count(), 0);

    // Before the first BeginMatrix nothing is kept.
    auto Fresh = Cross(1, 1, 1);
    Fresh->AddValue({"r"}, {"c"}, {1});
    EXPECT_EQ(Fresh->RowCount(), 0);
}

// Keys and cells of different kinds compare and add without a conversion error: numbers as numbers,
// the rest as text.
TEST(CrossMatrix, MixedKindsNeverFail) {
    EXPECT_EQ(vekCrossCompare(Variant(2), Variant(10)), -1);
    EXPECT_EQ(vekCrossCompare(Variant("B"), Variant("a")), -1);
    EXPECT_EQ(vekCrossCompare(Variant("abc"), Variant(5)), 1); // "abc" after "5" as text
    EXPECT_FALSE(vekCrossCompare(Variant::Null(), Variant(1)).has_value());
    EXPECT_TRUE(vekCrossEqual(Variant::Null(), Variant::Null()));
    EXPECT_FALSE(vekCrossEqual(Variant::Null(), Variant(0)));
    EXPECT_EQ(vekCrossAdd(Variant(1), Variant("2")).ToInt(), 3);
    EXPECT_EQ(vekCrossAdd(Variant(1), Variant("x")).ToString(), "1x");
    EXPECT_TRUE(vekCrossAdd(Variant::Null(), Variant(1)).IsNull());

    auto C = Cross(1, 1, 1);
    C->FShowRowTotal = false;
    EXPECT_NO_THROW(Fill(C.get(), {{{10}, {"c"}, {1}},
                                   {{"abc"}, {"c"}, {"x"}},
                                   {{2}, {"c"}, {2}},
                                   {{QDate(2024, 1, 2).toString()}, {"c"}, {3}}}));
    EXPECT_EQ(C->RowCount(), 4);
    EXPECT_EQ(Key(C.get(), 0), "2");
    EXPECT_EQ(Key(C.get(), 1), "10");
}

// A data value that begins with the total mark stays an ordinary row.
TEST(CrossMatrix, DataLookingLikeATotalIsNoTotal) {
    auto C = Cross(1, 1, 1);
    Fill(C.get(), {{{"@@@"}, {"c"}, {1}}, {{"@@@x"}, {"c"}, {2}}, {{"b"}, {"c"}, {4}}});
    ASSERT_EQ(C->RowCount(), 4);
    for (int R = 0; R < 3; ++R) EXPECT_FALSE(C->IsTotalRow(R)) << R;
    EXPECT_TRUE(C->IsTotalRow(3));
    EXPECT_EQ(C->GetValue(3, 0, 0).ToInt(), 7);
    ASSERT_EQ(C->RowHeader()->Count(), 4);
    for (int R = 0; R < 3; ++R) EXPECT_FALSE(C->RowHeader()->Child(R)->IsTotal) << R;
    EXPECT_EQ(C->RowHeader()->Child(1)->Value.ToString(), "@@@x");
}

// Level counts and per-level settings beyond the 32-entry tables are refused, never written past.
TEST(CrossMatrix, LevelsStayWithinTheTables) {
    auto C = Cross(40, 1, 1);
    EXPECT_EQ(C->RowLevels(), CROSS_DIM_SIZE);
    EXPECT_EQ(C->RowMemoCount(), CROSS_DIM_SIZE);
    EXPECT_EQ(C->CornerMemoCount(), CROSS_DIM_SIZE + 3);
    C->SetCellLevels(-3);
    EXPECT_EQ(C->CellLevels(), 0);
    EXPECT_FALSE(C->IsCrossValid());
    EXPECT_THROW(C->AddValue({1}, {1}, {1}), Exception);
    C->SetCellFunctions(CROSS_DIM_SIZE, cfMax);
    C->SetCellFunctions(-1, cfMax);
    C->SetRowSort(1000, soNone);
    EXPECT_EQ(C->CellFunctions(CROSS_DIM_SIZE), cfSum);
    EXPECT_EQ(C->CellFunctions(-1), cfSum);
    EXPECT_EQ(C->RowSort(1000), soAscending);

    // 32 row levels with a key of 32 values work end to end; the single group still gets its 31
    // subtotals.
    C->SetCellLevels(1);
    TvekVariantArray Key;
    for (int I = 0; I < CROSS_DIM_SIZE; ++I) Key.push_back(I);
    C->FShowRowTotal = false;
    EXPECT_NO_THROW(Fill(C.get(), {{Key, {"c"}, {1}}}));
    EXPECT_EQ(C->RowCount(), CROSS_DIM_SIZE);
}

// A new object's lists, and lists that grow with the levels and never shrink.
TEST(CrossObject, MemoListsFollowTheLevels) {
    auto C = Cross(1, 1, 1);
    EXPECT_EQ(C->CornerMemoCount(), 4);
    EXPECT_EQ(C->CellMemoCount(), 4);
    EXPECT_EQ(C->CellHeaderMemoCount(), 2);
    EXPECT_EQ(C->RowMemoCount(), 1);
    EXPECT_EQ(C->ColumnMemoCount(), 1);
    EXPECT_EQ(C->ColumnTotalMemos(0)->Text(), "Grand Total\r\n");
    EXPECT_TRUE(C->RowTotalMemos(0)->Font()->Style().Contains(fsBold));
    // The first corner memos, made before the levels, start centred as the later ones do.
    for (int I = 0; I < C->CornerMemoCount(); ++I) EXPECT_EQ(C->CornerMemos(I)->HAlign(), haCenter) << I;
    C->SetRowLevels(3);
    C->SetRowLevels(1);
    EXPECT_EQ(C->CornerMemoCount(), 6);
    EXPECT_EQ(C->RowMemoCount(), 3);
    C->SetCellLevels(2);
    EXPECT_EQ(C->CellFields()->Count(), 2);
    EXPECT_EQ(C->CellFields()->Get(0), "Cell1");
    EXPECT_EQ(C->CellFields()->Get(1), "Cell2");
    C->SetCellLevels(1);
    ASSERT_EQ(C->CellFields()->Count(), 1);
    EXPECT_EQ(C->CellFields()->Get(0), "Cell");
    EXPECT_EQ(C->GetDescription(), "Cross-tab object");
    TvekDBCrossView DB(nullptr);
    EXPECT_EQ(DB.GetDescription(), "DB Cross-tab object");
    EXPECT_FALSE(DB.IsCrossValid()); // no dataset
}

// Each role of a style set colours its own memos: the grand-total memo apart from the subtotal ones, a
// role the set lacks leaves its memos alone, and reading the looks back makes one item per role that
// has a memo.
TEST(CrossObject, StyleRolesReachTheirOwnMemos) {
    auto C = Cross(2, 2, 1);
    const TAlphaColor Untouched(0xFF0000FFu);
    C->ColumnTotalMemos(1)->SetColor(Untouched);
    struct Role {
        const char* Name;
        TvekCustomMemoView* Memo;
    };
    const std::vector<Role> Roles = {
        {"cellheader", C->CellHeaderMemos(1)},
        {"cell", C->CellMemos(5)},
        {"column", C->ColumnMemos(1)},
        {"colgrand", C->ColumnTotalMemos(0)},
        {"row", C->RowMemos(1)},
        {"rowgrand", C->RowTotalMemos(0)},
        {"rowtotal", C->RowTotalMemos(1)},
        {"corner", C->CornerMemos(4)},
    };
    TvekStyles Styles;
    for (size_t I = 0; I < Roles.size(); ++I) {
        TvekStyleItem* S = Styles.Add();
        S->SetName(Roles[I].Name);
        S->SetColor(TAlphaColor(0xFF000000u + quint32(I + 1)));
        S->Font()->SetSize(int(20 + I));
    }
    C->ApplyStyle(&Styles);
    for (size_t I = 0; I < Roles.size(); ++I) {
        EXPECT_EQ(quint32(Roles[I].Memo->Color()), 0xFF000000u + quint32(I + 1)) << Roles[I].Name;
        EXPECT_EQ(Roles[I].Memo->Font()->Size(), int(20 + I)) << Roles[I].Name;
    }
    EXPECT_EQ(C->ColumnTotalMemos(1)->Color(), Untouched); // no "coltotal" item

    TvekStyles Back;
    C->GetStyle(&Back);
    EXPECT_EQ(Back.Count(), 9);
    ASSERT_NE(Back.Find("coltotal"), nullptr);
    EXPECT_EQ(Back.Find("coltotal")->Color(), Untouched);
    EXPECT_EQ(quint32(Back.Find("rowgrand")->Color()), 0xFF000006u);
    // A table of one level per side has no subtotal memos to read.
    TvekStyles Single;
    Cross(1, 1, 1)->GetStyle(&Single);
    EXPECT_EQ(Single.Count(), 7);
    EXPECT_EQ(Single.Find("rowtotal"), nullptr);
}

// On a dot-matrix page every memo is a dot-matrix memo without text gaps; stored memo data that lacks
// a section leaves those memos as they are, while missing functions read as none and sorts as
// ascending.
TEST(CrossObject, DotMatrixMemosAndMemoDataWithMissingSections) {
    vekRegisterObjects();
    TvekDMPPage Page(nullptr);
    TvekCrossView Dot(&Page);
    Dot.SetRowLevels(2);
    EXPECT_EQ(Dot.FGapX, 0);
    EXPECT_EQ(Dot.FGapY, 0);
    for (TvekCustomMemoView* M : Dot.AllMemos()) {
        EXPECT_NE(dynamic_cast<TvekDMPMemoView*>(M), nullptr);
        EXPECT_EQ(M->GapX(), 0);
    }

    auto C = Cross(1, 1, 1);
    C->SetCellFunctions(0, cfMax);
    C->SetRowSort(0, soDescending);
    C->CellMemos(0)->SetText("kept");
    TvekXMLDocument Doc;
    C->WriteMemos(&Doc);
    for (const char* Gone : {"cellmemos", "cellfunctions", "rowsort"}) delete Doc.Root()->FindItem(Gone);
    C->ReadMemos(&Doc);
    EXPECT_EQ(C->CellMemos(0)->Text(), "kept\r\n");
    EXPECT_EQ(C->CellMemos(0)->HAlign(), haRight);
    EXPECT_EQ(C->CellFunctions(0), cfNone);
    EXPECT_EQ(C->RowSort(0), soAscending);
    EXPECT_EQ(C->ColumnMemos(0)->HAlign(), haCenter); // read back from its own element
}
