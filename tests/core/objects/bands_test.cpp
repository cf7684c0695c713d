/*
 * Checks report bands one behaviour at a time: numbering and names, child links, column and
 * dot-matrix placement, defaults and published properties, and difference output. Each test builds
 * its own small set of objects, with bands created either directly or from their class references,
 * so no state passes between tests. Two minimal components play the page and the report where a
 * band needs an owner or parent. Placement tests give a band its parent before moving it, because
 * the parent's kind decides whether coordinates are snapped.
 */
#include "core/objects/vekBands.h"

#include "core/data/vekDataSets.h"
#include "core/objects/vekDMPClass.h"
#include "rtl/TypInfo.h"
#include <gtest/gtest.h>

using namespace vekora;

class TvekBandsTestPage : public TvekComponent {
    VEK_CLASS(TvekBandsTestPage, TvekComponent)
public:
    explicit TvekBandsTestPage(TComponent* AOwner) : TvekComponent(AOwner) {}
    // True for okPage alone; the base class is not consulted, so this page claims no other kind.
    bool IsKind(TvekObjectKind Kind) const override { return Kind == okPage; }
};

class TvekBandsTestReport : public TvekComponent {
    VEK_CLASS(TvekBandsTestReport, TvekComponent)
public:
    explicit TvekBandsTestReport(TComponent* AOwner) : TvekComponent(AOwner) {}
    bool IsKind(TvekObjectKind Kind) const override { return Kind == okReport; }
};

TEST(VekBands, NumbersAndNames) {
    struct Case {
        TClass Class;
        int Number;
        const char* Name;
    };
    // Number 0 is shared by ReportTitle, Null and Data, so a band number alone does not identify a
    // class.
    const Case Cases[] = {
        {TvekReportTitle::StaticClass(), 0, "ReportTitle"},
        {TvekPageFooter::StaticClass(), 3, "PageFooter"},
        {TvekMasterData::StaticClass(), 6, "MasterData"},
        {TvekDataBand4::StaticClass(), 9, "Data4"},
        {TvekGroupFooter::StaticClass(), 13, "GroupFooter"},
        {TvekChild::StaticClass(), 14, "Child"},
        {TvekColumnFooter::StaticClass(), 16, "ColumnFooter"},
        {TvekOverlay::StaticClass(), 17, "Overlay"},
        {TvekNullBand::StaticClass(), 0, "Null"},
        {TvekDataBand::StaticClass(), 0, "Data"},
    };
    for (const Case& C : Cases) {
        std::unique_ptr<TObject> Obj(C.Class->Create(nullptr));
        auto* Band = static_cast<TvekBand*>(Obj.get());
        EXPECT_EQ(Band->BandNumber(), C.Number) << C.Name;
        // A second call must give the same answer as the first.
        EXPECT_EQ(Band->BandNumber(), C.Number) << C.Name << ", asked again";
        EXPECT_EQ(Band->GetBandName(), QString::fromLatin1(C.Name));
        EXPECT_TRUE(Band->IsKind(okBand));
    }
    // ASSERT rather than EXPECT: the loop below indexes up to 17, so a shorter list has to stop
    // the test here.
    ASSERT_EQ(vekBandClasses().size(), 18u);
    for (int I = 0; I < 18; ++I) {
        std::unique_ptr<TObject> Obj(vekBandClasses()[size_t(I)]->Create(nullptr));
        // A class's position in the list is its band number, so inserting or reordering entries
        // changes the numbers of those after it.
        EXPECT_EQ(static_cast<TvekBand*>(Obj.get())->BandNumber(), I);
    }
}

TEST(VekBands, ChildChainRefusesCycles) {
    TvekBandsTestReport Report(nullptr);
    auto& Page = *new TvekBandsTestPage(&Report);
    Page.SetParent(&Report);
    auto* Master = new TvekMasterData(&Page);
    auto* A = new TvekChild(&Page);
    auto* B = new TvekChild(&Page);
    auto* Other = new TvekChild(&Page);
    // The casts give the braced list a single element type; mixed pointer types would not compile.
    for (TvekComponent* C : {static_cast<TvekComponent*>(Master), static_cast<TvekComponent*>(A),
                             static_cast<TvekComponent*>(B), static_cast<TvekComponent*>(Other)})
        C->SetParent(&Page);
    Master->SetChild(A);
    A->SetChild(B);
    EXPECT_THROW(A->SetChild(A), Exception);
    // The chain is already Master, A, B, so linking B back to A would close a loop through two
    // bands, not just a self-reference.
    EXPECT_THROW(B->SetChild(A), Exception);
    try {
        B->SetChild(A);
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Circular child reference is not allowed");
    }
    EXPECT_EQ(B->Child(), nullptr); // the refused value is not kept
    EXPECT_NO_THROW(B->SetChild(Other));
    EXPECT_EQ(B->Child(), Other);
    B->SetChild(nullptr);
    EXPECT_EQ(B->Child(), nullptr);
    // A freed child is forgotten.
    A->SetChild(Other);
    // A still points at Other here, so deleting it has to clear A's link or Child() would return a
    // dangling pointer.
    delete Other;
    EXPECT_EQ(A->Child(), nullptr);
}

TEST(VekBands, ColumnsAndDotMatrixSnapping) {
    TvekBandsTestPage Page(nullptr);
    auto* Band = new TvekMasterData(&Page);
    Band->SetParent(&Page);
    Band->SetColumns(3);
    Band->FColumnWidth = 100;
    Band->FColumnGap = 10;
    Band->SetCurColumn(3);
    // Columns count from 1: (3 - 1) * (100 + 10) = 220.
    EXPECT_DOUBLE_EQ(Band->Left(), 220);
    Band->FMaxY = 55;
    // Column 4 of 3 wraps to column 1, which also resets FMaxY; it was set to 55 so that the reset
    // shows.
    Band->SetCurColumn(4);
    EXPECT_EQ(Band->CurColumn(), 1);
    EXPECT_DOUBLE_EQ(Band->FMaxY, 0);
    EXPECT_DOUBLE_EQ(Band->Left(), 0);
    Band->SetTop(40);
    EXPECT_DOUBLE_EQ(Band->Top(), 40); // an ordinary page keeps the value

    TvekDMPPage Dmp(nullptr);
    auto* DBand = new TvekReportTitle(&Dmp);
    DBand->SetParent(&Dmp);
    DBand->SetTop(40);
    DBand->SetLeft(20);
    DBand->SetHeight(25);
    // Vertical values land on multiples of 17 and horizontal ones on multiples of 9.6: 40 becomes
    // 2 * 17 = 34, 20 becomes 2 * 9.6 = 19.2, and 25 becomes 17. Each input lies less than half a
    // step above its result, so these numbers do not tell rounding from truncation.
    EXPECT_DOUBLE_EQ(DBand->Top(), 34);
    EXPECT_DOUBLE_EQ(DBand->Left(), 19.2);
    EXPECT_DOUBLE_EQ(DBand->Height(), 17);
}

TEST(VekBands, DefaultsRowCountAndPublishedProperties) {
    TvekPageFooter Footer(nullptr);
    EXPECT_TRUE(Footer.FPrintOnFirstPage);
    EXPECT_TRUE(Footer.FPrintOnLastPage);
    EXPECT_EQ(Footer.FOriginalObjectsCount, -1);
    TvekPageHeader Header(nullptr);
    EXPECT_TRUE(Header.FPrintOnFirstPage);

    TvekDetailData Data(nullptr);
    Data.SetRowCount(5);
    // Setting a row count also switches the range end to reCount, so the dataset stops after 5
    // rows.
    EXPECT_EQ(Data.VirtualDataSet()->RangeEnd(), reCount);
    EXPECT_EQ(Data.VirtualDataSet()->RangeEndCount(), 5);
    // Asked for before the row count is set, the virtual dataset follows it too.
    TvekMasterData Early(nullptr);
    EXPECT_EQ(Early.VirtualDataSet()->RangeEndCount(), 0);
    Early.SetRowCount(3);
    EXPECT_EQ(Early.VirtualDataSet()->RangeEnd(), reCount);
    EXPECT_EQ(Early.VirtualDataSet()->RangeEndCount(), 3);
    // Repeated calls return the same object, not a new dataset each time.
    EXPECT_EQ(Early.VirtualDataSet(), Early.VirtualDataSet());

    // Each kind publishes its own selection, base band properties first.
    const auto Names = [](TClass C) {
        QStringList Result;
        // Names keep the order GetPropInfos returns, which the position comparison below relies
        // on.
        for (const TPropInfo* P : GetPropInfos(C)) Result << P->Name();
        return Result;
    };
    const QStringList Overlay = Names(TvekOverlay::StaticClass());
    EXPECT_TRUE(Overlay.contains("PrintOnTop"));
    EXPECT_FALSE(Overlay.contains("Child"));
    EXPECT_LT(Overlay.indexOf("Vertical"), Overlay.indexOf("PrintOnTop"));
    const QStringList Master = Names(TvekMasterData::StaticClass());
    for (const char* N : {"Columns", "DataSetName", "KeepTogether", "RowCount", "OnMasterDetail", "Child"})
        EXPECT_TRUE(Master.contains(QString::fromLatin1(N))) << N;
    EXPECT_FALSE(Names(TvekColumnFooter::StaticClass()).contains("Child"));
    EXPECT_TRUE(Names(TvekGroupHeader::StaticClass()).contains("Condition"));
}

TEST(VekBands, GroupHeaderDrillNameInDifferences) {
    TvekGroupHeader Source(nullptr);
    TvekGroupHeader Copy(nullptr);
    Copy.FDrillName = QStringLiteral("g&1");
    // The names differ, yet DrillName is left out while FDrillDown is false.
    EXPECT_FALSE(Copy.Diff(&Source).contains("DrillName"));
    Copy.FDrillDown = true;
    // With FDrillDown on, the name is written after a separating space, and its ampersand appears
    // unescaped.
    EXPECT_TRUE(Copy.Diff(&Source).contains(" DrillName=\"g&1\""));
}
