// Cross-tabs in built reports: filled from a dataset and from a script, printed in page slices in
// both page orders, their memos stored in the template and read back, and dropped objects adopted.

#include "core/data/vekDBSet.h"
#include "core/data/vekDataSets.h"
#include "core/designer/vekDsgnIntf.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "core/xml/vekXML.h"
#include "engine/vekEngineServices.h"
#include "objects/vekCross.h"
#include "objects/vekObjectsRegister.h"
#include "rtl/db/DBClient.h"
#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace vekora;

namespace {

struct CrossReport {
    explicit CrossReport(TClass CrossClass) {
        vekRegisterEngineServices();
        vekRegisterObjects();
        Report = std::make_unique<TvekReport>(nullptr);
        Report->SetShowProgress(false);
        Report->EngineOptions()->NewSilentMode = simReThrow;
        Report->EngineOptions()->DestroyForms = false;
        Page = new TvekReportPage(Report.get());
        Page->SetName("Page1");
        Page->SetSizeAndDimensions(vekCustomPaperSize, 210, 297);
        Band = new TvekReportTitle(Page);
        Band->SetName("ReportTitle1");
        Band->SetBounds(0, 0, 700, 60);
        Cross = static_cast<TvekCustomCrossView*>(CrossClass->Create(Band));
        Cross->SetName("Cross1");
        Cross->SetBounds(0, 0, 100, 40);
    }
    // Every text printed on a page, trimmed, in the order of the page's objects.
    QStringList Texts(int PageIndex) {
        QStringList Result;
        TvekReportPage* P = Report->PreviewPages()->GetPage(PageIndex);
        for (TvekComponent* C : P->AllObjects())
            if (auto* M = dynamic_cast<TvekCustomMemoView*>(C)) Result << M->Text().trimmed();
        return Result;
    }
    int PageCount() { return Report->PreviewPages()->Count(); }

    std::unique_ptr<TvekReport> Report;
    TvekReportPage* Page;
    TvekReportTitle* Band;
    TvekCustomCrossView* Cross;
};

} // namespace

// A cross-tab over a dataset: year and month down, region across, the amount summed and averaged.
TEST(CrossReport, DatasetGivesKeysSubtotalsTotalsAndAverages) {
    CrossReport R(TvekDBCrossView::StaticClass());
    TClientDataSet Table(nullptr);
    Table.FieldDefs()->Add(QStringLiteral("Year"), ftInteger);
    Table.FieldDefs()->Add(QStringLiteral("Month"), ftInteger);
    Table.FieldDefs()->Add(QStringLiteral("Region"), ftString, 10);
    Table.FieldDefs()->Add(QStringLiteral("Amount"), ftFloat);
    Table.CreateDataSet();
    Table.AppendRecord({2023, 1, "East", 10.0});
    Table.AppendRecord({2023, 1, "East", 20.0});
    Table.AppendRecord({2023, 2, "West", 6.0});
    Table.AppendRecord({2024, 1, "East", 8.0});
    auto* DS = new TvekDBDataset(R.Report.get());
    DS->SetName("Sales");
    DS->SetUserName("Sales");
    DS->SetDataSet(&Table);

    auto* C = static_cast<TvekDBCrossView*>(R.Cross);
    C->SetDataSet(DS);
    C->SetRowLevels(2);
    C->SetCellLevels(2);
    C->RowFields()->SetText("Year\nMonth\n");
    C->ColumnFields()->SetText("Region\n");
    // The second cell level is an expression, not a field: the amount doubled.
    R.Report->DataSets()->Add(DS);
    C->CellFields()->SetText("Amount\n<Sales.\"Amount\"> * 2\n");
    C->SetCellFunctions(0, cfSum);
    C->SetCellFunctions(1, cfAvg);
    ASSERT_TRUE(C->IsCrossValid());
    std::map<std::tuple<int, int, int>, QString> Cells;
    std::map<std::tuple<int, int, int>, std::pair<Variant, Variant>> Values; // given, and the memo's
    C->OnBeforePrintCell = [&](TvekCustomMemoView* M, int Row, int Col, int Level, const Variant&,
                               const Variant&, const Variant& Value) {
        Cells[{Row, Col, Level}] = M->Text().trimmed();
        Values[{Row, Col, Level}] = {Value, M->Value()};
    };
    ASSERT_TRUE(R.Report->PrepareReport());
    // A cell no record reached is handed on as Null, though its memo shows 0.
    const auto& Empty = Values[{0, 1, 0}];
    EXPECT_TRUE(Empty.first.IsNull());
    EXPECT_EQ(Empty.second.ToInt(), 0);
    EXPECT_EQ(Values[std::make_tuple(0, 0, 0)].first.ToInt(), 30);

    ASSERT_EQ(C->RowCount(), 6);
    ASSERT_EQ(C->ColCount(), 3);
    const bool Totals[] = {false, false, true, false, true, true};
    for (int I = 0; I < 6; ++I) EXPECT_EQ(C->IsTotalRow(I), Totals[I]) << I;
    struct Case {
        int Row, Col, Level;
        const char* Text;
    } Cases[] = {
        {0, 0, 0, "30"}, {0, 0, 1, "30"},                  // 2023/1 East: 10 + 20, average of 20 and 40
        {2, 0, 0, "30"}, {2, 1, 0, "6"},  {2, 2, 0, "36"}, // the 2023 subtotal
        {5, 0, 0, "38"}, {5, 2, 0, "44"}, {5, 2, 1, "22"}, {4, 2, 1, "16"}, // grand totals, averages
        {2, 2, 1, "24"}, {1, 1, 1, "12"},
    };
    for (const Case& X : Cases) {
        const std::tuple<int, int, int> At{X.Row, X.Col, X.Level};
        EXPECT_EQ(Cells[At], X.Text) << X.Row << "," << X.Col << "," << X.Level;
    }

    ASSERT_EQ(R.PageCount(), 1);
    const QStringList T = R.Texts(0);
    for (const char* S : {"2023", "2024", "East", "West", "Total", "Grand Total"})
        EXPECT_TRUE(T.contains(QString::fromLatin1(S))) << S << "\n" << T.join(u'|').toStdString();
}

namespace {

// A table of 18 columns of 100 units and 70 rows of 20 units beside a row header of 50: three pages
// wide and two high on A4.
// A table the test fills itself, sized by its memos, without totals.
void StartPlainTable(TvekCustomCrossView* C) {
    C->FAutoSize = false;
    C->FShowColumnTotal = false;
    C->FShowRowTotal = false;
    C->ClearBeforePrint = false;
}

void FillLargeTable(TvekCustomCrossView* C) {
    StartPlainTable(C);
    C->ColumnMemos(0)->SetBounds(0, 0, 100, 20);
    C->RowMemos(0)->SetBounds(0, 0, 50, 20);
    C->CornerMemos(1)->SetBounds(0, 0, 100, 20);
    C->BeginMatrix();
    for (int Row = 1; Row <= 70; ++Row)
        for (int Col = 1; Col <= 18; ++Col)
            C->AddValue({QStringLiteral("R%1").arg(Row, 2, 10, QChar(u'0'))},
                        {QStringLiteral("C%1").arg(Col, 2, 10, QChar(u'0'))}, {Row * 100 + Col});
}

} // namespace

TEST(CrossReport, WideAndTallTablePrintsSlicesInPageOrder) {
    // Per page: its first column caption and its first row caption, in the order the pages were made.
    std::map<bool, std::vector<std::pair<QString, QString>>> Firsts;
    for (const bool DownThenAcross : {false, true}) {
        CrossReport R(TvekCrossView::StaticClass());
        R.Cross->FDownThenAcross = DownThenAcross;
        FillLargeTable(R.Cross);
        ASSERT_TRUE(R.Report->PrepareReport());
        ASSERT_EQ(R.PageCount(), 6) << DownThenAcross;
        for (int P = 0; P < 6; ++P) {
            const QStringList T = R.Texts(P);
            const QStringList Columns = T.filter(QRegularExpression("^C\\d\\d$"));
            const QStringList Rows = T.filter(QRegularExpression("^R\\d\\d$"));
            ASSERT_FALSE(Columns.isEmpty()) << P;
            ASSERT_FALSE(Rows.isEmpty()) << P;
            Firsts[DownThenAcross].push_back({Columns.first(), Rows.first()});
            // The cell of the slice's first row and first column is on the page, with the value of its
            // keys (row number x 100 + column number).
            const int Value = Rows.first().mid(1).toInt() * 100 + Columns.first().mid(1).toInt();
            EXPECT_TRUE(T.contains(QString::number(Value))) << P;
            // Every row of the slice prints once, whole slices of about fifty rows.
            EXPECT_GT(Rows.size(), 15) << P;
            EXPECT_LT(Rows.size(), 60) << P;
        }
    }
    // Across then down: row slice 1 on pages 1-3, row slice 2 on pages 4-6.
    const auto& A = Firsts[false];
    for (int P = 0; P < 6; ++P) {
        EXPECT_EQ(A[size_t(P)].first, A[size_t(P % 3)].first) << P;
        EXPECT_EQ(A[size_t(P)].second, A[size_t(P / 3 * 3)].second) << P;
    }
    EXPECT_EQ(A[0].first, "C01");
    EXPECT_LT(A[0].first, A[1].first);
    EXPECT_LT(A[1].first, A[2].first);
    EXPECT_EQ(A[0].second, "R01");
    EXPECT_LT(A[0].second, A[3].second);
    // Down then across: the same six pieces, column slice 1 on pages 1-2, 2 on 3-4, 3 on 5-6.
    const auto& D = Firsts[true];
    for (int P = 0; P < 6; ++P) {
        const int ColumnSlice = P / 2, RowSlice = P % 2;
        EXPECT_EQ(D[size_t(P)], A[size_t(RowSlice * 3 + ColumnSlice)]) << P;
    }
}

// Without repeated headers only the first row slice shows the column captions and only the first
// column slice the row captions; the other slices' cells start where the headers would have stood.
TEST(CrossReport, HeadersNotRepeatedShowOnTheFirstSlicesOnly) {
    CrossReport R(TvekCrossView::StaticClass());
    R.Cross->FRepeatHeaders = false;
    FillLargeTable(R.Cross);
    ASSERT_TRUE(R.Report->PrepareReport());
    ASSERT_GE(R.PageCount(), 4);
    const QRegularExpression Cell("^\\d{3,4}$");
    double FirstTop = -1, FirstLeft = -1;
    for (int P = 0; P < R.PageCount(); ++P) {
        SCOPED_TRACE(P);
        bool FirstRow = false, FirstColumn = false, ColumnCaptions = false, RowCaptions = false;
        double Top = 1e9, Left = 1e9;
        for (TvekComponent* Obj : R.Report->PreviewPages()->GetPage(P)->AllObjects()) {
            auto* M = dynamic_cast<TvekCustomMemoView*>(Obj);
            if (M == nullptr) continue;
            const QString T = M->Text().trimmed();
            ColumnCaptions = ColumnCaptions || QRegularExpression("^C\\d\\d$").match(T).hasMatch();
            RowCaptions = RowCaptions || QRegularExpression("^R\\d\\d$").match(T).hasMatch();
            if (!Cell.match(T).hasMatch()) continue;
            // A cell's value is its row number x 100 + its column number.
            FirstRow = FirstRow || T.toInt() / 100 == 1;
            FirstColumn = FirstColumn || T.toInt() % 100 == 1;
            Top = std::min(Top, double(M->AbsTop()));
            Left = std::min(Left, double(M->AbsLeft()));
        }
        EXPECT_EQ(ColumnCaptions, FirstRow);
        EXPECT_EQ(RowCaptions, FirstColumn);
        if (P == 0) {
            FirstTop = Top;
            FirstLeft = Left;
            continue;
        }
        if (!FirstRow) EXPECT_LT(Top, FirstTop);
        if (!FirstColumn) EXPECT_LT(Left, FirstLeft);
    }
}

// The corner is printed on a band of the page, as the headers and cells are: an export filter sees a
// page's bands and their objects only.
TEST(CrossReport, CornerIsPrintedOnABandAboveTheRowHeader) {
    CrossReport R(TvekCrossView::StaticClass());
    R.Cross->ClearBeforePrint = false;
    R.Cross->CornerMemos(0)->SetText("Corner");
    R.Cross->BeginMatrix();
    R.Cross->AddValue({QStringLiteral("Anna")}, {QStringLiteral("East")}, {5});
    R.Cross->AddValue({QStringLiteral("Bert")}, {QStringLiteral("West")}, {7});
    ASSERT_TRUE(R.Report->PrepareReport());
    TvekReportPage* P = R.Report->PreviewPages()->GetPage(0);
    const TvekCustomMemoView *Corner = nullptr, *Anna = nullptr, *East = nullptr;
    for (TvekComponent* C : P->AllObjects()) {
        auto* M = dynamic_cast<TvekCustomMemoView*>(C);
        if (M == nullptr) continue;
        EXPECT_TRUE(dynamic_cast<TvekBand*>(M->Parent()) != nullptr && M->Parent()->Parent() == P)
            << M->Text().toStdString();
        const QString Text = M->Text().trimmed();
        if (Text == u"Corner") Corner = M;
        if (Text == u"Anna") Anna = M;
        if (Text == u"East") East = M;
    }
    ASSERT_TRUE(Corner != nullptr && Anna != nullptr && East != nullptr)
        << R.Texts(0).join(u'|').toStdString();
    // Above the row header, left of the column header.
    EXPECT_DOUBLE_EQ(Corner->AbsLeft(), Anna->AbsLeft());
    EXPECT_LE(Corner->AbsTop() + Corner->Height(), Anna->AbsTop() + 0.001);
    EXPECT_LE(Corner->AbsLeft() + Corner->Width(), East->AbsLeft() + 0.001);
}

// Equal neighbouring cells of a row print as one centred memo as wide as they are together; totals
// never join, and a different value starts a new memo.
TEST(CrossReport, EqualNeighbouringCellsJoinButTotalsNever) {
    CrossReport R(TvekCrossView::StaticClass());
    TvekCustomCrossView* C = R.Cross;
    C->FJoinEqualCells = true;
    C->FAutoSize = false;
    C->FShowRowTotal = false;
    C->ClearBeforePrint = false;
    C->ColumnMemos(0)->SetBounds(0, 0, 50, 20);
    C->CellMemos(0)->SetBounds(0, 0, 50, 20);
    C->BeginMatrix();
    const int Values[4] = {5, 5, 5, 7};
    for (int Col = 0; Col < 4; ++Col)
        C->AddValue({QStringLiteral("R1")}, {QStringLiteral("C%1").arg(Col)}, {Values[Col]});
    C->AddValue({QStringLiteral("R2")}, {QStringLiteral("C3")}, {6});
    ASSERT_TRUE(R.Report->PrepareReport());
    std::map<QString, std::vector<const TvekCustomMemoView*>> Cells;
    for (TvekComponent* Obj : R.Report->PreviewPages()->GetPage(0)->AllObjects())
        if (auto* M = dynamic_cast<TvekCustomMemoView*>(Obj)) Cells[M->Text().trimmed()].push_back(M);
    // Row 1: 5 5 5 | 7 | total 22; row 2: three empty cells, 6, and its total 6.
    ASSERT_EQ(Cells["5"].size(), 1u) << R.Texts(0).join(u'|').toStdString();
    EXPECT_DOUBLE_EQ(Cells["5"][0]->Width(), 150);
    EXPECT_EQ(Cells["5"][0]->HAlign(), haCenter);
    ASSERT_EQ(Cells["7"].size(), 1u);
    EXPECT_DOUBLE_EQ(Cells["7"][0]->Width(), 50);
    EXPECT_EQ(Cells["7"][0]->AbsLeft(), Cells["5"][0]->AbsLeft() + 150);
    ASSERT_EQ(Cells["22"].size(), 1u);
    EXPECT_DOUBLE_EQ(Cells["22"][0]->AbsLeft(), Cells["7"][0]->AbsLeft() + 50);
    // The total equal to the cell beside it stays a memo of its own.
    ASSERT_EQ(Cells["6"].size(), 2u);
    EXPECT_DOUBLE_EQ(Cells["6"][0]->Width(), 50);
    EXPECT_DOUBLE_EQ(Cells["6"][1]->AbsLeft() - Cells["6"][0]->AbsLeft(), 50);
    EXPECT_DOUBLE_EQ(Cells["6"][1]->Width(), Cells["22"][0]->Width());
}

// A cross-tab's NextCross prints beside it: from the same height, NextCrossGap to the right of its cells,
// in either page order.
TEST(CrossReport, TheNextCrossPrintsBesideTheCellsAtTheSameHeight) {
    for (const bool DownThenAcross : {false, true}) {
        SCOPED_TRACE(DownThenAcross ? "down then across" : "across then down");
        CrossReport R(TvekCrossView::StaticClass());
        auto* Second = static_cast<TvekCustomCrossView*>(TvekCrossView::StaticClass()->Create(R.Band));
        Second->SetName("Cross2");
        Second->SetBounds(0, 0, 100, 40);
        R.Cross->SetNextCross(Second);
        R.Cross->FNextCrossGap = 20;
        R.Cross->FDownThenAcross = DownThenAcross;
        for (TvekCustomCrossView* C : {R.Cross, Second}) {
            StartPlainTable(C);
            C->BeginMatrix();
        }
        R.Cross->AddValue({QStringLiteral("Anna")}, {QStringLiteral("East")}, {5});
        R.Cross->AddValue({QStringLiteral("Anna")}, {QStringLiteral("West")}, {6});
        Second->AddValue({QStringLiteral("Bert")}, {QStringLiteral("North")}, {7});
        ASSERT_TRUE(R.Report->PrepareReport());
        ASSERT_EQ(R.PageCount(), 1);
        std::map<QString, const TvekCustomMemoView*> Memos;
        for (TvekComponent* Obj : R.Report->PreviewPages()->GetPage(0)->AllObjects())
            if (auto* M = dynamic_cast<TvekCustomMemoView*>(Obj)) Memos[M->Text().trimmed()] = M;
        for (const char* Text : {"East", "West", "6", "Bert", "North", "7"})
            ASSERT_TRUE(Memos.count(Text)) << Text << ": " << R.Texts(0).join(u'|').toStdString();
        const double CellsRight = Memos["6"]->AbsLeft() + Memos["6"]->Width();
        EXPECT_DOUBLE_EQ(Memos["Bert"]->AbsLeft(), CellsRight + 20);
        EXPECT_DOUBLE_EQ(Memos["North"]->AbsTop(), Memos["East"]->AbsTop());
        EXPECT_DOUBLE_EQ(Memos["7"]->AbsTop(), Memos["6"]->AbsTop());
    }
}

// Down then across over six pages, the next cross-tab starts on the first page of the last slice across,
// at the table's starting height, beside that slice's cells.
TEST(CrossReport, ANextCrossAfterASixPageTableDownThenAcrossStartsBesideItsLastSliceAcross) {
    CrossReport R(TvekCrossView::StaticClass());
    auto* Second = static_cast<TvekCustomCrossView*>(TvekCrossView::StaticClass()->Create(R.Band));
    Second->SetName("Cross2");
    Second->SetBounds(0, 0, 100, 40);
    R.Cross->SetNextCross(Second);
    R.Cross->FDownThenAcross = true;
    FillLargeTable(R.Cross);
    // The last slice across is narrow: the second table fits beside it.
    for (int Row = 1; Row <= 70; ++Row)
        R.Cross->AddValue({QStringLiteral("R%1").arg(Row, 2, 10, QChar(u'0'))}, {QStringLiteral("C19")}, {1});
    StartPlainTable(Second);
    Second->BeginMatrix();
    Second->AddValue({QStringLiteral("Bert")}, {QStringLiteral("North")}, {7});
    ASSERT_TRUE(R.Report->PrepareReport());
    int Found = -1;
    for (int P = 0; P < R.PageCount(); ++P) {
        double CellsRight = 0, BertLeft = -1;
        for (TvekComponent* Obj : R.Report->PreviewPages()->GetPage(P)->AllObjects())
            if (auto* M = dynamic_cast<TvekCustomMemoView*>(Obj)) {
                const QString T = M->Text().trimmed();
                static const QRegularExpression FirstTablesCell(QStringLiteral("^\\d+$"));
                if (T == "Bert")
                    BertLeft = M->AbsLeft();
                else if (T != "7" && FirstTablesCell.match(T).hasMatch())
                    CellsRight = std::max(CellsRight, M->AbsLeft() + M->Width());
            }
        if (BertLeft < 0) continue;
        Found = P;
        EXPECT_GE(BertLeft, CellsRight) << "page " << P;
    }
    ASSERT_GE(R.PageCount(), 6);
    EXPECT_EQ(Found, R.PageCount() - 2); // the last slice across spans the last two pages
}

// Two-level rows: with KeepRowsTogether a top-level group that would straddle a page break starts on
// the next page, so each group's caption prints once; without it some group is cut in two.
TEST(CrossReport, KeptRowGroupsStartOnTheNextPageWhole) {
    for (const bool Keep : {false, true}) {
        SCOPED_TRACE(Keep);
        CrossReport R(TvekCrossView::StaticClass());
        TvekCustomCrossView* C = R.Cross;
        C->FKeepRowsTogether = Keep;
        StartPlainTable(C);
        C->SetRowLevels(2);
        C->BeginMatrix();
        for (int G = 1; G <= 20; ++G)
            for (int Sub = 1; Sub <= 7; ++Sub)
                C->AddValue(
                    {QStringLiteral("G%1").arg(G, 2, 10, QChar(u'0')), QStringLiteral("S%1").arg(Sub)},
                    {QStringLiteral("C1")}, {G * 10 + Sub});
        for (int I = 0; I < 2; ++I) C->RowMemos(I)->SetBounds(0, 0, 50, 20);
        ASSERT_TRUE(R.Report->PrepareReport());
        ASSERT_GE(R.PageCount(), 3);
        int GroupCaptions = 0;
        bool PagesStartWithAGroup = true;
        for (int P = 0; P < R.PageCount(); ++P) {
            const TvekCustomMemoView* Topmost = nullptr;
            for (TvekComponent* Obj : R.Report->PreviewPages()->GetPage(P)->AllObjects()) {
                auto* M = dynamic_cast<TvekCustomMemoView*>(Obj);
                if (M == nullptr) continue;
                const QString T = M->Text().trimmed();
                GroupCaptions += QRegularExpression("^G\\d\\d$").match(T).hasMatch();
                if (QRegularExpression("^S\\d$").match(T).hasMatch() &&
                    (Topmost == nullptr || M->AbsTop() < Topmost->AbsTop()))
                    Topmost = M;
            }
            ASSERT_NE(Topmost, nullptr) << P;
            PagesStartWithAGroup = PagesStartWithAGroup && Topmost->Text().trimmed() == u"S1";
        }
        EXPECT_EQ(GroupCaptions == 20, Keep) << GroupCaptions;
        EXPECT_EQ(PagesStartWithAGroup, Keep);
    }
}

// In a band the engine prints while it starts or ends a page, a cross-tab cannot start a page (that page
// would print the band and the cross-tab again, without end): it prints the rows and columns that fit.
TEST(CrossReport, InAPageBandPrintsWhatFitsWithoutNewPages) {
    for (const TClass BandClass : {TvekPageFooter::StaticClass(), TvekPageHeader::StaticClass()}) {
        CrossReport R(TvekCrossView::StaticClass());
        auto* Edge = static_cast<TvekBand*>(BandClass->Create(R.Page));
        Edge->SetName("Edge");
        Edge->SetBounds(0, 0, 700, 200);
        R.Cross->SetParent(Edge);
        FillLargeTable(R.Cross);
        ASSERT_TRUE(R.Report->PrepareReport()) << BandClass->ClassName().toStdString();
        EXPECT_EQ(R.PageCount(), 1) << BandClass->ClassName().toStdString();
        const QStringList T = R.Texts(0);
        EXPECT_TRUE(T.contains("R01")) << BandClass->ClassName().toStdString();
        EXPECT_TRUE(T.contains("C01")) << BandClass->ClassName().toStdString();
        // The first slice across only, and no more rows than the page holds.
        EXPECT_FALSE(T.contains("C18")) << BandClass->ClassName().toStdString();
        EXPECT_LT(T.filter(QRegularExpression("^R\\d\\d$")).size(), 60);
    }
}

// A report script fills a script-driven cross-tab and reads what was built.
TEST(CrossReport, ScriptFillsAndQueriesTheTable) {
    CrossReport R(TvekCrossView::StaticClass());
    R.Cross->FOnBeforePrint = "CrossBeforePrint";
    R.Cross->FOnAfterPrint = "CrossAfterPrint";
    R.Report->ScriptText()->SetText(
        "var Rows, Cols, TotalRows, GrandRows, Fn: Integer;\n"
        "procedure CrossBeforePrint(Sender: TvekComponent);\n"
        "var i: Integer;\n"
        "begin\n"
        "  Cross1.CellFunctions[0] := cfMax;\n"
        "  for i := 1 to 5 do Cross1.AddValue([2020 + i mod 2], ['Q' + IntToStr(i mod 3)], [i]);\n"
        "end;\n"
        "procedure CrossAfterPrint(Sender: TvekComponent);\n"
        "var i: Integer;\n"
        "begin\n"
        "  Rows := Cross1.RowCount;\n"
        "  Cols := Cross1.ColCount;\n"
        "  Fn := Cross1.CellFunctions[0];\n"
        "  for i := 0 to Cross1.RowCount - 1 do begin\n"
        "    if Cross1.IsTotalRow(i) then TotalRows := TotalRows + 1;\n"
        "    if Cross1.IsGrandTotalRow(i) then GrandRows := GrandRows + 1;\n"
        "  end;\n"
        "end;\n"
        "begin\n  TotalRows := 0;\n  GrandRows := 0;\nend.");
    ASSERT_TRUE(R.Report->PrepareReport());
    TtlScript* S = R.Report->Script();
    EXPECT_EQ(S->GetVariables("Rows").ToInt(), 3);
    EXPECT_EQ(S->GetVariables("Cols").ToInt(), 4); // Q0, Q1, Q2 and the grand total
    EXPECT_EQ(S->GetVariables("TotalRows").ToInt(), 1);
    EXPECT_EQ(S->GetVariables("GrandRows").ToInt(), 1);
    EXPECT_EQ(S->GetVariables("Fn").ToInt(), int(cfMax));
    const QStringList T = R.Texts(0);
    EXPECT_TRUE(T.contains("2020")) << T.join(u'|').toStdString();
    EXPECT_TRUE(T.contains("Q2"));
    EXPECT_TRUE(T.contains("5")); // the largest value in the grand total
}

// The five script events run under their routine names with their arguments in order; the width and
// height a routine hands back size the column and the row.
TEST(CrossReport, ScriptEventsGetTheirArgumentsAndSizeTheTable) {
    CrossReport R(TvekCrossView::StaticClass());
    R.Cross->FOnBeforePrint = "Fill";
    R.Cross->FOnCalcWidth = "W";
    R.Cross->FOnCalcHeight = "H";
    R.Cross->FOnPrintCell = "Cell";
    R.Cross->FOnPrintRowHeader = "RH";
    R.Cross->FOnPrintColumnHeader = "CH";
    R.Report->ScriptText()->SetText(
        "var Seen: String;\n"
        "procedure Fill(Sender: TvekComponent);\n"
        "begin\n"
        "  Cross1.AddValue(['North'], ['Q1'], [5]);\n"
        "  Cross1.AddValue(['South'], ['Q1'], [7]);\n"
        "end;\n"
        "procedure W(ColumnIndex: Integer; ColumnValues: Variant; var Width: Extended);\n"
        "begin\n  if ColumnIndex = 0 then Width := 300;\nend;\n"
        "procedure H(RowIndex: Integer; RowValues: Variant; var Height: Extended);\n"
        "begin\n  if RowValues[0] = 'South' then Height := 80;\nend;\n"
        "procedure Cell(Memo: TvekMemoView; RowIndex, ColumnIndex, CellIndex: Integer; RowValues, "
        "ColumnValues, Value: Variant);\n"
        "begin\n"
        "  if (Value = 7) and not Cross1.IsTotalColumn(ColumnIndex) then begin\n"
        "    Memo.Text := 'seven';\n"
        "    Seen := IntToStr(RowIndex) + '/' + IntToStr(ColumnIndex) + '/' + IntToStr(CellIndex) + '/' +\n"
        "      RowValues[0] + '/' + ColumnValues[0];\n"
        "  end;\n"
        "end;\n"
        "procedure RH(Memo: TvekMemoView; HeaderIndexes, HeaderValues, Value: Variant);\n"
        "begin\n  Memo.Text := 'R:' + VarToStr(Value);\nend;\n"
        "procedure CH(Memo: TvekMemoView; HeaderIndexes, HeaderValues, Value: Variant);\n"
        "begin\n  Memo.Text := 'C:' + VarToStr(Value);\nend;\n"
        "begin\nend.");
    ASSERT_TRUE(R.Report->PrepareReport());
    EXPECT_EQ(R.Report->Script()->GetVariables("Seen").ToString(), "1/0/0/South/Q1");
    std::map<QString, QRectF> Printed;
    for (TvekComponent* C : R.Report->PreviewPages()->GetPage(0)->AllObjects())
        if (auto* M = dynamic_cast<TvekCustomMemoView*>(C))
            Printed[M->Text().trimmed()] = QRectF(M->Left(), M->Top(), M->Width(), M->Height());
    ASSERT_TRUE(Printed.count("C:Q1") && Printed.count("R:North") && Printed.count("R:South"));
    EXPECT_TRUE(Printed.count("seven"));
    EXPECT_DOUBLE_EQ(Printed["C:Q1"].width(), 300);
    EXPECT_DOUBLE_EQ(Printed["R:South"].height(), 80);
    EXPECT_LT(Printed["R:North"].height(), 80);
}

// Script errors: a level outside the cell-function table and AddValue on an invalid cross-tab end the
// script call with an error instead of writing anywhere.
TEST(CrossReport, ScriptErrorsAreReported) {
    const char* Bodies[] = {"Cross1.CellFunctions[32] := cfSum;", "Cross1.CellFunctions[0] := 9;",
                            "Cross1.AddValue([1], [1], [1]);"};
    for (const char* Body : Bodies) {
        CrossReport R(TvekCrossView::StaticClass());
        if (QByteArray(Body).contains("AddValue")) R.Cross->SetCellLevels(0);
        R.Cross->FOnBeforePrint = "CrossBeforePrint";
        R.Report->ScriptText()->SetText(QStringLiteral("procedure CrossBeforePrint(Sender: TvekComponent);\n"
                                                       "begin\n  %1\nend;\nbegin\nend.")
                                            .arg(QString::fromLatin1(Body)));
        bool Built = true;
        try {
            Built = R.Report->PrepareReport();
        } catch (const Exception&) {
            Built = false;
        }
        EXPECT_FALSE(Built) << Body;
    }
}

// A script starts the table and switches ClearBeforePrint off: every print of the cross-tab adds to what
// the earlier ones left, and shows one set of totals, sums and averages over every value so far; left on,
// each print shows its own values only. The script reads the switch back, and an AddValue on a table that
// cannot be filled ends the routine that called it, with its message.
TEST(CrossReport, ScriptKeepsTheValuesOfEarlierPrintsWhenAskedTo) {
    for (bool Keep : {false, true}) {
        TvekUserDataSet Records(nullptr);
        CrossReport R(TvekCrossView::StaticClass());
        Records.SetUserName("Records");
        Records.SetRangeEnd(reCount);
        Records.SetRangeEndCount(3);
        R.Report->DataSets()->Add(&Records);
        auto* Data = new TvekMasterData(R.Page);
        Data->SetName("MasterData1");
        Data->SetBounds(0, 100, 700, 60);
        Data->SetDataSet(&Records);
        R.Cross->SetParent(Data);
        R.Cross->SetCellLevels(2);
        R.Cross->SetCellFunctions(1, cfAvg);
        R.Cross->FOnBeforePrint = "Fill";
        // Per print: the sum and the average of the one data cell, and the grand total's sum.
        QStringList Cells;
        R.Cross->OnBeforePrintCell = [&](TvekCustomMemoView*, int Row, int Col, int Level, const Variant&,
                                         const Variant&, const Variant& Value) {
            if (Row == 0 && Col == 0)
                Cells << (Level == 0 ? QStringLiteral("sum ") : QStringLiteral("avg ")) + Value.ToString();
            if (R.Cross->IsGrandTotalRow(Row) && R.Cross->IsGrandTotalColumn(Col) && Level == 0)
                Cells << QStringLiteral("total ") + Value.ToString();
        };
        R.Report->ScriptText()->SetText(
            QStringLiteral("var Seen: Boolean; N: Integer;\n"
                           "procedure Fill(Sender: TvekComponent);\n"
                           "begin\n  N := N + 1;\n  Cross1.AddValue(['r'], ['c'], [1, N]);\nend;\n"
                           "begin\n  N := 0;\n%1  Seen := Cross1.ClearBeforePrint;\nend.")
                .arg(Keep ? QStringLiteral("  Cross1.BeginMatrix;\n  Cross1.ClearBeforePrint := False;\n")
                          : QString()));
        ASSERT_TRUE(R.Report->PrepareReport());
        EXPECT_EQ(R.Report->Script()->GetVariables("Seen").ToBool(), !Keep);
        const QString Expected =
            Keep ? QStringLiteral("sum 1|avg 1|total 1|sum 2|avg 1.5|total 2|sum 3|avg 2|total 3")
                 : QStringLiteral("sum 1|avg 1|total 1|sum 1|avg 2|total 1|sum 1|avg 3|total 1");
        EXPECT_EQ(Cells.join(u'|').toStdString(), Expected.toStdString());
        // One row and one column of data, each with its grand total, in every print.
        EXPECT_EQ(R.Cross->RowCount(), 2);
        EXPECT_EQ(R.Cross->ColCount(), 2);
        EXPECT_EQ(R.Texts(0).count("Grand Total"), 6);
        R.Report->DataSets()->Clear();
    }

    CrossReport R(TvekCrossView::StaticClass());
    R.Cross->SetCellLevels(0);
    R.Cross->FOnBeforePrint = "Fill";
    R.Report->ScriptText()->SetText("var Steps: Integer;\n"
                                    "procedure Fill(Sender: TvekComponent);\n"
                                    "begin\n  Steps := 1;\n  Cross1.AddValue([1], [1], [1]);\n"
                                    "  Steps := 2;\nend;\n"
                                    "begin\n  Steps := 0;\nend.");
    QString Message;
    try {
        if (!R.Report->PrepareReport()) Message = R.Report->Errors()->Text();
    } catch (const Exception& E) {
        Message = E.Message();
    }
    EXPECT_TRUE(Message.contains("Cross-tab is not valid")) << Message.toStdString();
    EXPECT_EQ(R.Report->Script()->GetVariables("Steps").ToInt(), 1);
}

// The memos and per-level settings travel inside the template as the "Memos" XML document.
TEST(CrossReport, MemosXmlRoundTrips) {
    CrossReport R(TvekDBCrossView::StaticClass());
    auto* C = static_cast<TvekDBCrossView*>(R.Cross);
    C->SetRowLevels(2);
    C->SetCellLevels(2);
    C->RowFields()->SetText("A\nB\n");
    C->SetCellFunctions(1, cfAvg);
    C->SetRowSort(1, soDescending);
    C->SetColumnSort(0, soNone);
    C->CellMemos(3)->SetText("cell three");
    C->CellMemos(3)->SetColor(TAlphaColor(0xFF112233u));
    C->RowTotalMemos(1)->SetText("Subtotal [VALUE]");
    C->CornerMemos(4)->SetText("Second level");
    C->FPlainCells = true;

    // The document has its sections in their order; an "item" carries the bare ordinal as its text
    // ("<item 4/>", the library's own form that its reader reads back).
    TvekXMLDocument Doc;
    C->WriteMemos(&Doc);
    TMemoryStream Saved;
    Doc.SaveToStream(&Saved);
    Saved.SetPosition(0);
    EXPECT_TRUE(Saved.ReadRemaining().contains("<cellfunctions><item 1/><item 4/></cellfunctions>"));
    QStringList Sections;
    for (int I = 0; I < Doc.Root()->Count(); ++I) Sections << Doc.Root()->Items(I)->Name();
    EXPECT_EQ(Sections.join(u','),
              "cellmemos,cellheadermemos,columnmemos,columntotalmemos,cornermemos,rowmemos,"
              "rowtotalmemos,cellfunctions,columnsort,rowsort");
    TvekXMLItem* Functions = Doc.Root()->FindItem("cellfunctions");
    ASSERT_EQ(Functions->Count(), 2);
    EXPECT_EQ(Functions->Items(1)->Text(), "4");

    TMemoryStream Stream;
    R.Report->SaveToStream(&Stream);
    TvekReport Loaded(nullptr);
    Stream.SetPosition(0);
    Loaded.LoadFromStream(&Stream);
    auto* L = dynamic_cast<TvekDBCrossView*>(Loaded.FindObject("Cross1"));
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(L->RowLevels(), 2);
    EXPECT_EQ(L->CellLevels(), 2);
    EXPECT_TRUE(L->FPlainCells);
    EXPECT_EQ(L->RowFields()->Count(), 2);
    EXPECT_EQ(L->CellFunctions(0), cfSum);
    EXPECT_EQ(L->CellFunctions(1), cfAvg);
    EXPECT_EQ(L->RowSort(0), soAscending);
    EXPECT_EQ(L->RowSort(1), soDescending);
    EXPECT_EQ(L->ColumnSort(0), soNone);
    EXPECT_EQ(L->CellMemos(3)->Text(), "cell three\r\n");
    EXPECT_EQ(quint32(L->CellMemos(3)->Color()), 0xFF112233u);
    EXPECT_EQ(L->RowTotalMemos(1)->Text(), "Subtotal [VALUE]\r\n");
    EXPECT_TRUE(L->RowTotalMemos(1)->Font()->Style().Contains(fsBold));
    EXPECT_EQ(L->CornerMemos(4)->Text(), "Second level\r\n");
    EXPECT_EQ(L->CellMemos(0)->HAlign(), haRight);
    EXPECT_TRUE(L->CellMemos(0)->Frame()->Typ().Contains(ftLeft));
    EXPECT_EQ(L->ColumnMemos(0)->HAlign(), haCenter);
    EXPECT_TRUE(Loaded.Errors()->Text().isEmpty()) << Loaded.Errors()->Text().toStdString();

    // A template whose level count overruns the tables loads with the tables' size.
    QByteArray Xml = [&] {
        TMemoryStream S;
        R.Report->SaveToStream(&S);
        S.SetPosition(0);
        return S.ReadRemaining();
    }();
    Xml.replace("RowLevels=\"2\"", "RowLevels=\"400\"");
    TMemoryStream Big;
    Big.WriteBuffer(Xml);
    Big.SetPosition(0);
    TvekReport Overrun(nullptr);
    Overrun.LoadFromStream(&Big);
    auto* O = dynamic_cast<TvekDBCrossView*>(Overrun.FindObject("Cross1"));
    ASSERT_NE(O, nullptr);
    EXPECT_EQ(O->RowLevels(), CROSS_DIM_SIZE);
    EXPECT_EQ(O->RowSort(1), soDescending);
}

// An object dropped onto the sample's second cell memo moves into it and is named after the table;
// other cross-tabs and subreports are refused.
TEST(CrossReport, ContainerAddAdoptsObjectsDroppedOnMemos) {
    CrossReport R(TvekCrossView::StaticClass());
    R.Cross->SetBounds(10, 10, 100, 40);
    QPointF Size;
    R.Cross->DrawCross(nullptr, Size, R.Cross->AbsLeft() + 20, R.Cross->AbsTop() + 20);
    ASSERT_GT(Size.x(), 0);
    const auto Memos = R.Cross->GetContainerObjects();
    ASSERT_FALSE(Memos.empty());
    TvekComponent* Target = R.Cross->CellMemos(0);
    ASSERT_TRUE(std::find(Memos.begin(), Memos.end(), Target) != Memos.end());

    auto* Line = new TvekLineView(R.Band);
    Line->SetBounds(Target->AbsLeft() + 2, Target->AbsTop() + 1, 5, 0);
    EXPECT_TRUE(R.Cross->ContainerAdd(Line));
    EXPECT_EQ(Line->Parent(), Target);
    EXPECT_EQ(Line->Name(), "Cross1Object1");
    EXPECT_DOUBLE_EQ(Line->Left(), 2);
    auto* Second = new TvekLineView(R.Band);
    Second->SetBounds(Target->AbsLeft() + 1, Target->AbsTop() + 1, 5, 0);
    EXPECT_TRUE(R.Cross->ContainerAdd(Second));
    EXPECT_EQ(Second->Name(), "Cross1Object2");

    auto* Other = new TvekCrossView(R.Band);
    Other->SetBounds(Target->AbsLeft() + 1, Target->AbsTop() + 1, 5, 5);
    EXPECT_FALSE(R.Cross->ContainerAdd(Other));
    auto* Sub = new TvekSubreport(R.Band);
    Sub->SetBounds(Target->AbsLeft() + 1, Target->AbsTop() + 1, 5, 5);
    EXPECT_FALSE(R.Cross->ContainerAdd(Sub));
    auto* Far = new TvekLineView(R.Band);
    Far->SetBounds(5000, 5000, 5, 0);
    EXPECT_FALSE(R.Cross->ContainerAdd(Far));

    // The adopted object is stored with its memo and prints in every cell of that memo.
    TMemoryStream Stream;
    R.Report->SaveToStream(&Stream);
    TvekReport Loaded(nullptr);
    Stream.SetPosition(0);
    Loaded.LoadFromStream(&Stream);
    auto* L = dynamic_cast<TvekCrossView*>(Loaded.FindObject("Cross1"));
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(L->GetNestedObjects().size(), 2u);
    // Objects in a cross-tab's memos are the cross-tab's to draw: no object inside a view is refused.
    EXPECT_EQ(Loaded.Errors()->Count(), 0) << Loaded.Errors()->Text().toStdString();
}

// An object dropped where only an object nested in a memo lies (it sticks out of its memo) goes into
// that memo, the one it prints with.
TEST(CrossReport, ContainerAddTakesADropOnANestedObjectIntoItsMemo) {
    CrossReport R(TvekCrossView::StaticClass());
    R.Cross->SetBounds(100, 10, 100, 40);
    QPointF Size;
    const auto Measure = [&] {
        R.Cross->DrawCross(nullptr, Size, R.Cross->AbsLeft() + 20, R.Cross->AbsTop() + 20);
    };
    Measure();
    TvekComponent* First = nullptr;
    for (TvekComponent* M : R.Cross->GetContainerObjects())
        if (First == nullptr || M->AbsLeft() + M->AbsTop() < First->AbsLeft() + First->AbsTop()) First = M;
    ASSERT_NE(First, nullptr);
    auto* Wide = new TvekShapeView(R.Band);
    Wide->SetBounds(First->AbsLeft() + 1, First->AbsTop() + 1, 5, 5);
    ASSERT_TRUE(R.Cross->ContainerAdd(Wide));
    ASSERT_EQ(Wide->Parent(), First);
    Wide->SetWidth(First->Width() + 15); // held inside: it sticks out to the left and up
    Wide->SetHeight(First->Height() + 15);
    Measure();
    ASSERT_LT(Wide->AbsLeft(), First->AbsLeft() - 10);
    auto* Dropped = new TvekShapeView(R.Band);
    Dropped->SetBounds(Wide->AbsLeft() + 2, Wide->AbsTop() + 2, 3, 3);
    const double X = Dropped->Left() - First->AbsLeft();
    EXPECT_TRUE(R.Cross->ContainerAdd(Dropped));
    EXPECT_EQ(Dropped->Parent(), First);
    EXPECT_DOUBLE_EQ(Dropped->Left(), X);
    EXPECT_EQ(Dropped->Name(), "Cross1Object2");
}

// A sample memo with a script before printing carries the red mark at its top-left corner, as the
// design surface marks objects with scripts; the others have none.
TEST(CrossReport, SampleMemosWithAScriptShowTheRedMark) {
    CrossReport R(TvekCrossView::StaticClass());
    R.Cross->SetBounds(10, 10, 100, 40);
    TvekCustomMemoView* Cell = R.Cross->CellMemos(0);
    Cell->FOnBeforePrint = QStringLiteral("CellOnBeforePrint");
    const auto IsRed = [](QRgb P) { return qRed(P) > 200 && qGreen(P) < 60 && qBlue(P) < 60; };
    for (const double Scale : {1.0, 2.0}) {
        SCOPED_TRACE(Scale);
        TBitmapCanvas C(int(400 * Scale), int(200 * Scale));
        ASSERT_TRUE(C.BeginScene());
        R.Cross->Draw(&C, Scale, Scale, 0, 0);
        C.EndScene();
        const QImage& Image = C.Image();
        const auto RedIn = [&](TvekComponent* M) {
            int Red = 0;
            const int X0 = int(M->AbsLeft() * Scale), Y0 = int(M->AbsTop() * Scale);
            for (int Y = Y0; Y < Y0 + int(6 * Scale); ++Y)
                for (int X = X0; X < X0 + int(10 * Scale); ++X) Red += IsRed(Image.pixel(X, Y)) ? 1 : 0;
            return Red;
        };
        // Four rows of 7, 5, 3 and 1 pixels at zoom 1: a triangle pointing down.
        const int X0 = int(std::round((Cell->AbsLeft() + 2) * Scale)),
                  Y = int(std::round((Cell->AbsTop() + 1) * Scale));
        EXPECT_TRUE(IsRed(Image.pixel(X0 + 1, Y)));
        EXPECT_GE(RedIn(Cell), 12 * int(Scale));
        for (TvekComponent* M : R.Cross->GetContainerObjects()) {
            if (M != Cell) EXPECT_EQ(RedIn(M), 0) << M->Name().toStdString();
        }
    }
}

// A group of rows taller than a page is cut at each page's end: its caption prints on every page it
// spans, ahead of that page's rows as it stands ahead of them in the header, and every row prints once,
// in order.
TEST(CrossReport, AGroupTallerThanAPagePrintsOnEveryPageItSpans) {
    CrossReport R(TvekCrossView::StaticClass());
    TvekCustomCrossView* C = R.Cross;
    C->SetRowLevels(2);
    C->FAutoSize = false;
    C->FShowColumnTotal = false;
    C->FShowRowTotal = false;
    C->ClearBeforePrint = false;
    C->ColumnMemos(0)->SetBounds(0, 0, 100, 20);
    C->RowMemos(0)->SetBounds(0, 0, 50, 20);
    C->RowMemos(1)->SetBounds(0, 0, 50, 20);
    C->BeginMatrix();
    for (int Row = 1; Row <= 130; ++Row)
        C->AddValue({QStringLiteral("G%1").arg(Row <= 120 ? 1 : 2),
                     QStringLiteral("R%1").arg(Row, 3, 10, QChar(u'0'))},
                    {QStringLiteral("C1")}, {Row});
    ASSERT_TRUE(R.Report->PrepareReport());
    ASSERT_EQ(R.PageCount(), 3);
    QStringList Rows;
    for (int P = 0; P < R.PageCount(); ++P) {
        const QStringList Headers = R.Texts(P).filter(QRegularExpression("^[GR]\\d+$"));
        ASSERT_FALSE(Headers.isEmpty()) << P;
        EXPECT_EQ(Headers.first(), "G1") << P;
        EXPECT_EQ(Headers.count("G1"), 1) << P;
        Rows << Headers.filter(QRegularExpression("^R"));
    }
    EXPECT_TRUE(R.Texts(2).contains("G2"));
    ASSERT_EQ(Rows.size(), 130);
    for (int Row = 1; Row <= 130; ++Row)
        EXPECT_EQ(Rows[Row - 1], QStringLiteral("R%1").arg(Row, 3, 10, QChar(u'0')));
}

// Cells measure a text once for all cell memos that look alike: a memo that looks otherwise (here the
// total column's cell of the ordinary rows) measures its own, though its text is the one the cell beside
// it has just measured, and its row or column takes its size.
TEST(CrossReport, ACellOfAnotherLookMeasuresItsOwnText) {
    const struct {
        const char* Case;
        std::function<void(TvekCustomMemoView*)> Change;
        bool Height; // what the change makes larger: the row's height, else the column's width
    } Cases[] = {
        {"a larger font", [](TvekCustomMemoView* M) { M->Font()->SetSize(30); }, true},
        {"wider gaps", [](TvekCustomMemoView* M) { M->SetGapX(60); }, false},
    };
    for (const auto& X : Cases) {
        SCOPED_TRACE(X.Case);
        CrossReport R(TvekCrossView::StaticClass());
        TvekCustomCrossView* C = R.Cross;
        TvekCustomMemoView* Other = C->CellMemos(2); // the total column, an ordinary row
        X.Change(Other);
        C->BeginMatrix();
        C->AddValue({QStringLiteral("R1")}, {QStringLiteral("A")}, {5});
        C->AddValue({QStringLiteral("R2")}, {QStringLiteral("A")}, {7});
        C->EndMatrix();

        // What the memo gives for the first row's text on its own.
        TvekMemoView Alone(nullptr);
        Alone.AssignProperties(Other);
        Alone.SetText(QStringLiteral("5"));
        Alone.SetWidth(C->FMaxWidth);
        const QPointF Want = TvekCustomCrossView::CalcSize(&Alone);
        std::vector<TvekCrossHeader*> Rows, Columns;
        for (TvekCrossHeader* H : C->RowHeader()->TerminalItems())
            if (H != C->RowHeader()) Rows.push_back(H);
        for (TvekCrossHeader* H : C->ColumnHeader()->TerminalItems())
            if (H != C->ColumnHeader()) Columns.push_back(H);
        ASSERT_EQ(Rows.size(), 3u);
        ASSERT_EQ(Columns.size(), 2u);
        if (X.Height) {
            EXPECT_DOUBLE_EQ(Rows[0]->Size.y(), Want.y());
            EXPECT_GT(Rows[0]->Size.y(), Rows[2]->Size.y() + 10); // the grand total row keeps its look
        } else {
            EXPECT_DOUBLE_EQ(Columns[1]->Size.x(), Want.x());
            EXPECT_GT(Columns[1]->Size.x(), Columns[0]->Size.x() + 60);
        }
    }
}

// A height event may change a cell memo between rows: the rows after it measure their texts anew, though
// the texts are the ones measured before.
TEST(CrossReport, AHeightEventThatChangesACellMemoIsMeasuredAfter) {
    CrossReport R(TvekCrossView::StaticClass());
    TvekCustomCrossView* C = R.Cross;
    C->OnBeforeCalcHeight = [C](int Row, const Variant&, double&) {
        if (Row == 0) C->CellMemos(0)->Font()->SetSize(30);
    };
    C->BeginMatrix();
    for (const char* Row : {"R1", "R2"}) C->AddValue({QString::fromLatin1(Row)}, {QStringLiteral("A")}, {5});
    C->EndMatrix();
    std::vector<TvekCrossHeader*> Rows;
    for (TvekCrossHeader* H : C->RowHeader()->TerminalItems())
        if (H != C->RowHeader()) Rows.push_back(H);
    ASSERT_EQ(Rows.size(), 3u);
    EXPECT_GT(Rows[1]->Size.y(), Rows[0]->Size.y() + 10);
}

// Cells and totals of memos that hide zeros print empty where their value is the number 0, an empty
// cell (whose value is 0) included; a text "0" is not a zero and prints.
TEST(CrossReport, MemosThatHideZerosPrintNumericZerosEmpty) {
    struct Value {
        const char *Row, *Column;
        Variant V;
    };
    const struct {
        const char* Case;
        TvekCrossFunction Function;
        bool Hide;
        std::vector<Value> Values;
        // Row by row, the total column last, the grand total row last.
        QStringList Cells;
    } Cases[] = {
        {"a zero total",
         cfSum,
         true,
         {{"R1", "A", 3}, {"R1", "B", -3}, {"R2", "B", 2}},
         {"3", "-3", "", "", "2", "2", "3", "-1", "2"}},
        {"shown when not hidden",
         cfSum,
         false,
         {{"R1", "A", 3}, {"R1", "B", -3}, {"R2", "B", 2}},
         {"3", "-3", "0", "0", "2", "2", "3", "-1", "2"}},
        {"a zero cell", cfMax, true, {{"R1", "A", 0}}, {"", "", "", ""}},
        {"a text zero", cfMax, true, {{"R1", "A", Variant(QStringLiteral("0"))}}, {"0", "0", "0", "0"}},
    };
    for (const auto& X : Cases) {
        SCOPED_TRACE(X.Case);
        CrossReport R(TvekCrossView::StaticClass());
        TvekCustomCrossView* C = R.Cross;
        C->FAutoSize = false;
        C->ClearBeforePrint = false;
        C->SetCellFunctions(0, X.Function);
        for (int I = 0; I < C->CellMemoCount(); ++I) C->CellMemos(I)->SetHideZeros(X.Hide);
        C->BeginMatrix();
        for (const Value& V : X.Values)
            C->AddValue({QString::fromLatin1(V.Row)}, {QString::fromLatin1(V.Column)}, {V.V});
        ASSERT_TRUE(R.Report->PrepareReport());
        // The cell bands print last, after the headers and the corner.
        const QStringList T = R.Texts(0);
        ASSERT_GE(T.size(), X.Cells.size());
        EXPECT_EQ(T.mid(T.size() - X.Cells.size()), X.Cells) << T.join(u'|').toStdString();
    }
}

// A first column wider than the page, or a first row taller than it, cannot share a slice with the row
// (or column) header: the header prints alone on the first slice, the wide leaf fills the second one
// whole, unclipped, and the next leaf starts the third.
TEST(CrossReport, AFirstLeafLargerThanThePageHasASliceOfItsOwn) {
    constexpr double Huge = 3000;
    for (const bool Rows : {false, true}) {
        SCOPED_TRACE(Rows ? "a tall first row" : "a wide first column");
        CrossReport R(TvekCrossView::StaticClass());
        TvekCustomCrossView* C = R.Cross;
        StartPlainTable(C);
        C->FAutoSize = true; // the width event is asked of a table that sizes itself
        if (Rows)
            C->OnBeforeCalcHeight = [](int Row, const Variant&, double& H) {
                if (Row == 0) H = Huge;
            };
        else
            C->OnBeforeCalcWidth = [](int Column, const Variant&, double& W) {
                if (Column == 0) W = Huge;
            };
        C->BeginMatrix();
        for (const char* Row : {"R1", "R2"})
            for (const char* Column : {"C1", "C2"})
                C->AddValue({QString::fromLatin1(Row)}, {QString::fromLatin1(Column)},
                            {QString::fromLatin1(Row) + QString::fromLatin1(Column).mid(1)});
        ASSERT_TRUE(R.Report->PrepareReport());
        ASSERT_EQ(R.PageCount(), 3);
        // The leaf across the slices: the column captions and the cells of one column, or of one row.
        const QString Leaf = Rows ? QStringLiteral("R%1") : QStringLiteral("C%1");
        const QString Other = Rows ? QStringLiteral("C%1") : QStringLiteral("R%1");
        // A cell's text is its row caption followed by its column number.
        const auto Cell = [Rows](int L, int O) {
            return Rows ? QStringLiteral("R%1%2").arg(L).arg(O) : QStringLiteral("R%1%2").arg(O).arg(L);
        };
        const QStringList First = R.Texts(0);
        EXPECT_TRUE(First.contains(Other.arg(1)) && First.contains(Other.arg(2)))
            << First.join(u'|').toStdString();
        for (int I = 1; I <= 2; ++I) {
            EXPECT_FALSE(First.contains(Leaf.arg(I))) << First.join(u'|').toStdString();
            EXPECT_FALSE(First.contains(Cell(I, 1))) << First.join(u'|').toStdString();
            const QStringList T = R.Texts(I);
            SCOPED_TRACE(T.join(u'|').toStdString());
            EXPECT_TRUE(T.contains(Leaf.arg(I)));
            EXPECT_FALSE(T.contains(Leaf.arg(3 - I)));
            for (int J = 1; J <= 2; ++J) EXPECT_TRUE(T.contains(Cell(I, J)));
        }
        for (TvekComponent* Obj : R.Report->PreviewPages()->GetPage(1)->AllObjects())
            if (auto* M = dynamic_cast<TvekCustomMemoView*>(Obj);
                M != nullptr && M->Text().trimmed() == Leaf.arg(1))
                EXPECT_DOUBLE_EQ(Rows ? M->Height() : M->Width(), Huge);
    }
}

// A stop the user asks for while a large table prints (an event waiting in the queue) is heard between
// slice rows: the table ends after the slice row it was printing, across all its pages.
TEST(CrossReport, AStopWaitingInTheQueueEndsTheTableAfterItsSliceRow) {
    CrossReport R(TvekCrossView::StaticClass());
    FillLargeTable(R.Cross);
    bool Asked = false;
    R.Cross->OnBeforePrintCell = [&](TvekCustomMemoView*, int, int, int, const Variant&, const Variant&,
                                     const Variant&) {
        if (Asked) return;
        Asked = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&R] { R.Report->SetTerminated(true); }, Qt::QueuedConnection);
    };
    R.Report->PrepareReport();
    ASSERT_TRUE(R.Report->Terminated());
    // The first slice row prints whole, three pages across; no page shows a row of the second.
    ASSERT_GE(R.PageCount(), 3);
    const QRegularExpression RowCaption("^R\\d\\d$");
    const QStringList FirstRows = R.Texts(0).filter(RowCaption);
    ASSERT_FALSE(FirstRows.isEmpty());
    for (int P = 0; P < R.PageCount(); ++P) {
        const QStringList Rows = R.Texts(P).filter(RowCaption);
        if (P < 3)
            EXPECT_EQ(Rows, FirstRows) << P;
        else
            EXPECT_TRUE(Rows.isEmpty()) << P << ": " << Rows.join(u'|').toStdString();
    }
}

// A data-bound table whose field lists do not match its levels is invalid and fills nothing; the
// cross-tab named beside another one is forgotten by it when it is freed.
TEST(CrossReport, MismatchedFieldListsFillNothingAndAFreedNextCrossIsForgotten) {
    CrossReport R(TvekDBCrossView::StaticClass());
    TClientDataSet Table(nullptr);
    Table.FieldDefs()->Add(QStringLiteral("Name"), ftString, 10);
    Table.FieldDefs()->Add(QStringLiteral("Amount"), ftFloat);
    Table.CreateDataSet();
    Table.AppendRecord({"Anna", 5.0});
    auto* DS = new TvekDBDataset(R.Report.get());
    DS->SetName("T");
    DS->SetUserName("T");
    DS->SetDataSet(&Table);
    R.Report->DataSets()->Add(DS);
    auto* C = static_cast<TvekDBCrossView*>(R.Cross);
    C->SetDataSet(DS);
    C->RowFields()->SetText("Name\nName\n");
    C->ColumnFields()->SetText("Name\n");
    C->CellFields()->SetText("Amount\n");
    EXPECT_FALSE(C->IsCrossValid());
    ASSERT_TRUE(R.Report->PrepareReport());
    EXPECT_EQ(C->RowCount(), 0);
    EXPECT_FALSE(R.Texts(0).contains("Anna"));
    C->RowFields()->SetText("Name\n");
    EXPECT_TRUE(C->IsCrossValid());

    auto* Second = static_cast<TvekCustomCrossView*>(TvekCrossView::StaticClass()->Create(R.Band));
    Second->SetName("Cross2");
    C->SetNextCross(Second);
    delete Second;
    EXPECT_EQ(C->NextCross(), nullptr);
}

// A column whose width event made it 0 wide prints nothing: its cells are invisible, the others print.
TEST(CrossReport, ACellOfAColumnMadeZeroWideIsNotPrinted) {
    CrossReport R(TvekCrossView::StaticClass());
    TvekCustomCrossView* C = R.Cross;
    StartPlainTable(C);
    C->FAutoSize = true;
    C->OnBeforeCalcWidth = [](int Column, const Variant&, double& W) {
        if (Column == 1) W = 0;
    };
    C->BeginMatrix();
    C->AddValue({QStringLiteral("R1")}, {QStringLiteral("A")}, {11});
    C->AddValue({QStringLiteral("R1")}, {QStringLiteral("B")}, {22});
    ASSERT_TRUE(R.Report->PrepareReport());
    std::map<QString, bool> Shown;
    for (TvekComponent* Obj : R.Report->PreviewPages()->GetPage(0)->AllObjects())
        if (auto* M = dynamic_cast<TvekCustomMemoView*>(Obj)) Shown[M->Text().trimmed()] = M->Visible();
    ASSERT_TRUE(Shown.count("11")) << R.Texts(0).join(u'|').toStdString();
    EXPECT_TRUE(Shown["11"]);
    EXPECT_FALSE(Shown.count("22") && Shown["22"]) << R.Texts(0).join(u'|').toStdString();
}

// The column-header event runs for every header memo that prints, the title over the headers
// included (it carries the title's text and keys of Nulls only); with the title hidden it runs for the
// column headers alone. The printed title shows what the event wrote into it.
TEST(CrossReport, TheColumnHeaderEventRunsForTheTitleOnlyWhenItPrints) {
    for (const bool ShowTitle : {true, false}) {
        SCOPED_TRACE(ShowTitle ? "title shown" : "title hidden");
        CrossReport R(TvekCrossView::StaticClass());
        TvekCustomCrossView* C = R.Cross;
        StartPlainTable(C);
        C->FShowTitle = ShowTitle;
        C->CornerMemos(1)->SetText(QStringLiteral("Quarters"));
        struct TCall {
            QString Value;
            bool Keyless; // every level of its keys Null
        };
        std::vector<TCall> Calls;
        C->OnBeforePrintColumnHeader = [&Calls](TvekCustomMemoView* Memo, const Variant& Indexes,
                                                const Variant&, const Variant& Value) {
            bool Keyless = true;
            for (int I = 0; Indexes.IsArray() && I <= Indexes.ArrayHighBound(1); ++I)
                Keyless = Keyless && Indexes.GetElement({I}).IsNull();
            Calls.push_back({Value.ToString().trimmed(), Keyless});
            Memo->SetText(QStringLiteral("C:") + Value.ToString().trimmed());
        };
        C->BeginMatrix();
        C->AddValue({QStringLiteral("North")}, {QStringLiteral("Q1")}, {5});
        C->AddValue({QStringLiteral("North")}, {QStringLiteral("Q2")}, {7});
        ASSERT_TRUE(R.Report->PrepareReport());
        std::vector<QString> Values;
        for (const TCall& Call : Calls) Values.push_back(Call.Value);
        const std::vector<QString> Expected =
            ShowTitle ? std::vector<QString>{"Quarters", "Q1", "Q2"} : std::vector<QString>{"Q1", "Q2"};
        EXPECT_EQ(Values, Expected);
        if (ShowTitle && !Calls.empty()) EXPECT_TRUE(Calls.front().Keyless);
        if (Calls.size() > 1) EXPECT_FALSE(Calls.back().Keyless);
        const QStringList Printed = R.Texts(0);
        EXPECT_EQ(Printed.contains("C:Quarters"), ShowTitle) << Printed.join(u'|').toStdString();
        EXPECT_TRUE(Printed.contains("C:Q1") && Printed.contains("C:Q2")) << Printed.join(u'|').toStdString();
    }
}

// A band after the cross-tab prints below the table, not over it: in either page order it goes below
// the first slice across of the table's last rows, whether the table spans six pages or one.
TEST(CrossReport, WhatFollowsATableStartsBelowItInEitherPageOrder) {
    const struct {
        bool Large, DownThenAcross;
        int Pages, Page; // the document's pages; the page the band lands on
    } Cases[] = {{true, false, 6, 3}, {true, true, 6, 1}, {false, false, 1, 0}, {false, true, 1, 0}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Large ? "six pages, " : "one page, ") +
                     (C.DownThenAcross ? "down then across" : "across then down"));
        CrossReport R(TvekCrossView::StaticClass());
        R.Cross->FDownThenAcross = C.DownThenAcross;
        if (C.Large) {
            FillLargeTable(R.Cross);
        } else {
            StartPlainTable(R.Cross);
            R.Cross->BeginMatrix();
            R.Cross->AddValue({QStringLiteral("A")}, {QStringLiteral("X")}, {1});
            R.Cross->AddValue({QStringLiteral("B")}, {QStringLiteral("Y")}, {2});
        }
        auto* Summary = new TvekReportSummary(R.Page);
        Summary->SetName("ReportSummary1");
        Summary->SetBounds(0, 200, 700, 30);
        auto* After = new TvekMemoView(Summary);
        After->SetName("After1");
        After->SetBounds(0, 0, 200, 20);
        After->SetText("AFTER");
        ASSERT_TRUE(R.Report->PrepareReport());
        ASSERT_EQ(R.PageCount(), C.Pages);
        for (int P = 0; P < R.PageCount(); ++P) {
            double TableBottom = 0, AfterTop = -1;
            for (TvekComponent* Obj : R.Report->PreviewPages()->GetPage(P)->AllObjects())
                if (auto* M = dynamic_cast<TvekCustomMemoView*>(Obj)) {
                    if (M->Text().trimmed() == "AFTER")
                        AfterTop = M->AbsTop();
                    else
                        TableBottom = std::max(TableBottom, M->AbsTop() + M->Height());
                }
            EXPECT_EQ(AfterTop >= 0, P == C.Page) << "page " << P;
            if (AfterTop >= 0) EXPECT_GE(AfterTop, TableBottom) << "page " << P;
        }
    }
}

// A column caption wider than a page slice is printed in parts, one on each page it reaches, without
// the frame line at the cuts; the parts together are as wide as the caption.
TEST(CrossReport, ACaptionSpanningPageSlicesPrintsInPartsWithoutLinesAtTheCuts) {
    CrossReport R(TvekCrossView::StaticClass());
    TvekCustomCrossView* C = R.Cross;
    StartPlainTable(C);
    C->SetColumnLevels(2);
    for (int Level : {0, 1}) C->ColumnMemos(Level)->SetBounds(0, 0, 100, 20);
    C->ColumnTotalMemos(1)->SetVisible(false); // no subtotal column: the caption spans the 18 columns alone
    C->RowMemos(0)->SetBounds(0, 0, 50, 20);
    C->BeginMatrix();
    for (int Col = 1; Col <= 18; ++Col)
        C->AddValue({QStringLiteral("R1")},
                    {QStringLiteral("Year"), QStringLiteral("C%1").arg(Col, 2, 10, QChar(u'0'))}, {Col});
    ASSERT_TRUE(R.Report->PrepareReport());
    ASSERT_EQ(R.PageCount(), 3);
    double Total = 0;
    for (int P = 0; P < 3; ++P) {
        const TvekCustomMemoView* Part = nullptr;
        for (TvekComponent* Obj : R.Report->PreviewPages()->GetPage(P)->AllObjects())
            if (auto* M = dynamic_cast<TvekCustomMemoView*>(Obj);
                M != nullptr && M->Text().trimmed() == "Year")
                Part = M;
        ASSERT_NE(Part, nullptr) << "page " << P;
        const TvekFrameTypes Sides = Part->Frame()->Typ();
        EXPECT_EQ(Sides.Contains(ftLeft), P == 0) << "page " << P;
        EXPECT_EQ(Sides.Contains(ftRight), P == 2) << "page " << P;
        EXPECT_TRUE(Sides.Contains(ftTop) && Sides.Contains(ftBottom)) << "page " << P;
        Total += Part->Width();
    }
    EXPECT_DOUBLE_EQ(Total, 18 * 100);
}

// From a script: the grand-total row is the last row even when no grand total is built, and a
// ClearBeforePrint switched off keeps the values of the print before, so the next print adds to them.
TEST(CrossReport, ScriptSeesTheLastRowAsGrandTotalAndCanKeepValuesBetweenPrints) {
    CrossReport R(TvekCrossView::StaticClass());
    R.Cross->FShowRowTotal = false;
    R.Cross->FOnBeforePrint = "Fill";
    R.Cross->FOnAfterPrint = "Ask";
    R.Cross->BeginMatrix(); // a matrix to keep: the script switches the clearing off before the first print
    R.Report->ScriptText()->SetText(
        "var LastIsGrand, Clears: Boolean; Rows: Integer;\n"
        "procedure Fill(Sender: TvekComponent);\n"
        "begin\n"
        "  Cross1.AddValue(['North'], ['Q1'], [5]);\n"
        "  Cross1.AddValue(['South'], ['Q1'], [7]);\n"
        "end;\n"
        "procedure Ask(Sender: TvekComponent);\n"
        "begin\n"
        "  Rows := Cross1.RowCount;\n"
        "  LastIsGrand := Cross1.IsGrandTotalRow(Cross1.RowCount - 1) and not Cross1.IsTotalRow(0);\n"
        "  Clears := Cross1.ClearBeforePrint;\n"
        "end;\n"
        "begin\n  Cross1.ClearBeforePrint := False;\nend.");
    TtlScript* S = R.Report->Script();
    const auto CellTexts = [&R] {
        QStringList T = R.Texts(0);
        T.removeIf(
            [](const QString& Text) { return Text != "5" && Text != "7" && Text != "10" && Text != "14"; });
        return T.join(u',');
    };
    ASSERT_TRUE(R.Report->PrepareReport());
    EXPECT_EQ(S->GetVariables("Rows").ToInt(), 2); // North and South, no grand-total row
    EXPECT_TRUE(S->GetVariables("LastIsGrand").ToBool());
    EXPECT_FALSE(S->GetVariables("Clears").ToBool());
    EXPECT_FALSE(R.Cross->ClearBeforePrint);
    const QString First = CellTexts();
    EXPECT_TRUE(First.startsWith("5,")) << First.toStdString();
    ASSERT_TRUE(R.Report->PrepareReport());
    const QString Second = CellTexts();
    EXPECT_TRUE(Second.startsWith("10,")) << Second.toStdString();
    EXPECT_TRUE(Second.contains("14")) << Second.toStdString();
    EXPECT_FALSE(Second.contains("5,")) << Second.toStdString();
}

// Before a run every template memo is named after the cross-tab and its list and handed to the script,
// takes the object's text gaps, and total memos stop reading expressions: a script's changes to them
// by name reach the printed table (the title's before the matrix is begun, the total caption's before
// it is built).
TEST(CrossReport, TemplateMemosAreNamedGappedAndReachableFromTheScript) {
    CrossReport R(TvekCrossView::StaticClass());
    R.Cross->FGapX = 7;
    R.Cross->FGapY = 5;
    R.Cross->FOnBeforePrint = "Fill";
    R.Report->ScriptText()->SetText("procedure Fill(Sender: TvekComponent);\n"
                                    "begin\n"
                                    "  Cross1ColumnTotal0.Text := 'All quarters';\n"
                                    "  Cross1.AddValue(['North'], ['Q1'], [5]);\n"
                                    "end;\n"
                                    "begin\n  Cross1Corner1.Text := 'Scripted title';\nend.");
    ASSERT_TRUE(R.Report->PrepareReport());
    TvekCustomCrossView* C = R.Cross;
    const std::pair<TvekCustomMemoView*, const char*> Names[] = {
        {C->CellMemos(0), "Cross1Cell0"},
        {C->CellMemos(3), "Cross1Cell3"},
        {C->CellHeaderMemos(1), "Cross1CellHeader1"},
        {C->ColumnMemos(0), "Cross1Column0"},
        {C->ColumnTotalMemos(0), "Cross1ColumnTotal0"},
        {C->RowMemos(0), "Cross1Row0"},
        {C->RowTotalMemos(0), "Cross1RowTotal0"},
        {C->CornerMemos(3), "Cross1Corner3"}};
    for (const auto& [Memo, Name] : Names) {
        ASSERT_NE(Memo, nullptr) << Name;
        EXPECT_EQ(Memo->Name(), QLatin1String(Name));
        EXPECT_EQ(Memo->GapX(), 7) << Name;
        EXPECT_EQ(Memo->GapY(), 5) << Name;
    }
    EXPECT_FALSE(C->ColumnTotalMemos(0)->AllowExpressions());
    EXPECT_FALSE(C->RowTotalMemos(0)->AllowExpressions());
    const QStringList T = R.Texts(0);
    EXPECT_TRUE(T.contains("Scripted title")) << T.join(u'|').toStdString();
    EXPECT_TRUE(T.contains("All quarters")) << T.join(u'|').toStdString();
}

// The five events are of their own handler types, so the designer writes a new handler with the
// parameter list of that type; a handler written with those lists runs with the event's arguments.
TEST(CrossReport, EventsHaveTheirOwnHandlerTypesWhoseParameterListsRun) {
    CrossReport R(TvekCrossView::StaticClass());
    const std::pair<const char*, const char*> Events[] = {{"OnCalcWidth", "TvekCalcWidthEvent"},
                                                          {"OnCalcHeight", "TvekCalcHeightEvent"},
                                                          {"OnPrintCell", "TvekPrintCellEvent"},
                                                          {"OnPrintColumnHeader", "TvekPrintHeaderEvent"},
                                                          {"OnPrintRowHeader", "TvekPrintHeaderEvent"}};
    QString Script = QStringLiteral("var Seen: String;\n");
    for (const auto& [Event, Type] : Events) {
        const TPropInfo* Prop = GetPropInfo(TvekCrossView::StaticClass(), QLatin1String(Event));
        ASSERT_NE(Prop, nullptr) << Event;
        EXPECT_EQ(vekEventTypeOf(Prop)->Name.toStdString(), Type) << Event;
        QString Params;
        for (const QString& Line : vekResources().GetRaw(QLatin1String(Type)).split(QStringLiteral("\r\n")))
            if (Line.startsWith(QLatin1String("PascalScript="))) Params = Line.mid(13);
        ASSERT_TRUE(Params.endsWith(u';')) << Type;
        Params.chop(1);
        Script +=
            QStringLiteral(
                "procedure Cross1%1%2;\nbegin\n  if Pos('%1', Seen) = 0 then Seen := Seen + '%1 ';\nend;\n")
                .arg(QLatin1String(Event), Params);
        SetStrProp(R.Cross, QLatin1String(Event), QStringLiteral("Cross1") + QLatin1String(Event));
    }
    R.Cross->FOnBeforePrint = "Fill";
    R.Report->ScriptText()->SetText(Script + "procedure Fill(Sender: TvekComponent);\n"
                                             "begin\n  Cross1.AddValue(['North'], ['Q1'], [5]);\nend;\n"
                                             "begin\nend.");
    ASSERT_TRUE(R.Report->PrepareReport()) << R.Report->Errors()->Text().toStdString();
    EXPECT_EQ(R.Report->Script()->GetVariables("Seen").ToString().split(u' ', Qt::SkipEmptyParts).size(), 5)
        << R.Report->Script()->GetVariables("Seen").ToString().toStdString();
}

// While a cell is made, the global variables RowIndex and ColumnIndex hold the positions of its row and
// column when its memo's before-print event runs. Each printed cell and header runs its event once: the
// band carrying them onto the page ran it again, with the last cell's indexes.
TEST(CrossReport, CellEventsSeeTheRowAndColumnIndexOfTheCellPrinting) {
    CrossReport R(TvekCrossView::StaticClass());
    StartPlainTable(R.Cross);
    R.Cross->CellMemos(0)->FOnBeforePrint = "CellPrints";
    R.Cross->RowMemos(0)->FOnBeforePrint = "HeaderPrints";
    R.Report->ScriptText()->SetText("var Seen, Heads: String;\n"
                                    "procedure CellPrints(Sender: TvekComponent);\n"
                                    "begin\n"
                                    "  Seen := Seen + VarToStr(Report.Calc('RowIndex')) + '/' + "
                                    "VarToStr(Report.Calc('ColumnIndex')) + ' ';\n"
                                    "end;\n"
                                    "procedure HeaderPrints(Sender: TvekComponent);\n"
                                    "begin\n"
                                    "  Heads := Heads + Trim(TvekMemoView(Sender).Text) + ' ';\n"
                                    "end;\n"
                                    "begin\nend.");
    R.Cross->BeginMatrix();
    for (const char* Row : {"North", "South"})
        for (const char* Column : {"Q1", "Q2", "Q3"})
            R.Cross->AddValue({QString::fromLatin1(Row)}, {QString::fromLatin1(Column)}, {1});
    ASSERT_TRUE(R.Report->PrepareReport()) << R.Report->Errors()->Text().toStdString();
    EXPECT_EQ(R.Report->Script()->GetVariables("Seen").ToString().trimmed().toStdString(),
              "0/0 0/1 0/2 1/0 1/1 1/2");
    EXPECT_EQ(R.Report->Script()->GetVariables("Heads").ToString().trimmed().toStdString(), "North South");
}

// A built cross-tab saved with the prepared pages and read back shows the same texts in the same
// places with its templates' looks: every printed copy is kept as a difference to its template.
TEST(CrossReport, PreparedPagesOfATableReadBackAsPrinted) {
    CrossReport R(TvekCrossView::StaticClass());
    StartPlainTable(R.Cross);
    R.Cross->FShowColumnTotal = true;
    R.Cross->CellMemos(0)->SetColor(TAlphaColor(0xFF112233u));
    R.Cross->ColumnTotalMemos(0)->Font()->SetStyle({fsBold, fsItalic});
    R.Cross->BeginMatrix();
    for (int Row = 1; Row <= 3; ++Row)
        for (int Col = 1; Col <= 2; ++Col)
            R.Cross->AddValue({QStringLiteral("R%1").arg(Row)}, {QStringLiteral("C%1").arg(Col)},
                              {Row * 10 + Col});
    ASSERT_TRUE(R.Report->PrepareReport());
    struct TShown {
        QString Text;
        QRectF Box;
        quint32 Color;
        bool Italic;
        bool operator==(const TShown&) const = default;
    };
    const auto Shown = [](TvekReport* Report) {
        std::vector<TShown> Result;
        for (TvekComponent* C : Report->PreviewPages()->GetPage(0)->AllObjects())
            if (auto* M = dynamic_cast<TvekCustomMemoView*>(C))
                Result.push_back({M->Text().trimmed(),
                                  QRectF(M->AbsLeft(), M->AbsTop(), M->Width(), M->Height()),
                                  quint32(M->Color()), M->Font()->Style().Contains(fsItalic)});
        return Result;
    };
    const std::vector<TShown> Printed = Shown(R.Report.get());
    ASSERT_GE(Printed.size(), 12u);
    const auto Cell =
        std::find_if(Printed.begin(), Printed.end(), [](const TShown& S) { return S.Text == "21"; });
    ASSERT_NE(Cell, Printed.end());
    EXPECT_EQ(Cell->Color, 0xFF112233u);
    EXPECT_TRUE(std::any_of(Printed.begin(), Printed.end(), [](const TShown& S) { return S.Italic; }));

    TMemoryStream Saved;
    R.Report->PreviewPages()->SaveToStream(&Saved);
    TvekReport Loaded(nullptr);
    Saved.SetPosition(0);
    Loaded.PreviewPages()->LoadFromStream(&Saved);
    ASSERT_EQ(Loaded.PreviewPages()->Count(), R.PageCount());
    const std::vector<TShown> Read = Shown(&Loaded);
    ASSERT_EQ(Read.size(), Printed.size());
    for (size_t I = 0; I < Read.size(); ++I) {
        EXPECT_EQ(Read[I].Text, Printed[I].Text) << I;
        EXPECT_EQ(Read[I].Box, Printed[I].Box) << I << " " << Printed[I].Text.toStdString();
        EXPECT_EQ(Read[I].Color, Printed[I].Color) << I << " " << Printed[I].Text.toStdString();
        EXPECT_EQ(Read[I].Italic, Printed[I].Italic) << I << " " << Printed[I].Text.toStdString();
    }
}
