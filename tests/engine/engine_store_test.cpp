// The engine through the report's own build and the real prepared-pages store.

#include "engine/vekEngineServices.h"
#include "engine/vekPreviewPages.h"
#include "engine_fixture.h"
#include <gtest/gtest.h>

using namespace vekora;

namespace engine_store_test {

using namespace engine_fixture;

// Texts of the text objects of every band of a rebuilt prepared page, "band:text" in page order.
QStringList PageTexts(TvekCustomPreviewPages* Pages, int Index) {
    QStringList Result;
    TvekReportPage* Page = Pages->GetPage(Index);
    for (TvekComponent* Band : Page->Objects())
        for (TvekComponent* C : Band->Objects())
            if (auto* M = dynamic_cast<TvekCustomMemoView*>(C)) Result << M->Text().remove('\r').trimmed();
    return Result;
}

struct StoreReport {
    StoreReport() {
        vekRegisterEngineServices();
        Report = std::make_unique<TvekReport>(nullptr);
        Report->SetShowProgress(false);
        Report->EngineOptions()->NewSilentMode = simReThrow;
        Page = AddPage("Page1");
    }
    // A page of 220 x 120 mm with margins of 10.
    TvekReportPage* AddPage(const QString& Name) {
        auto* P = new TvekReportPage(Report.get());
        P->SetName(Name);
        P->SetSizeAndDimensions(vekCustomPaperSize, 220, 120);
        for (auto Setter : {&TvekReportPage::SetLeftMargin, &TvekReportPage::SetRightMargin,
                            &TvekReportPage::SetTopMargin, &TvekReportPage::SetBottomMargin})
            (P->*Setter)(10);
        return P;
    }
    template <class T>
    T* AddBand(const QString& Name, double Top, double Height, TvekReportPage* On = nullptr) {
        auto* B = new T(On != nullptr ? On : Page);
        B->SetName(Name);
        B->SetBounds(0, Top, 700, Height);
        return B;
    }
    TvekMemoView* AddMemo(TvekBand* Band, const QString& Name, const QString& Text) {
        auto* M = new TvekMemoView(Band);
        M->SetName(Name);
        M->SetBounds(0, 0, 200, 20);
        M->SetText(Text);
        return M;
    }
    std::unique_ptr<TvekReport> Report;
    TvekReportPage* Page;
};

TEST(EngineStore, ReportBuildWithPageTotalsOutlineAndKeptFooter) {
    engine_store_test::StoreReport S;
    S.Report->EngineOptions()->DoublePass = true;
    auto* Master = S.AddBand<TvekMasterData>("MasterData1", 0, 40);
    Master->SetRowCount(8);
    Master->FKeepFooter = true;
    Master->FOutlineText = "'Row ' + IntToStr(<Line>)";
    S.AddMemo(Master, "Row", "[Line]");
    S.AddMemo(S.AddBand<TvekFooter>("Footer1", 50, 40), "End", "end");
    S.AddMemo(S.AddBand<TvekPageFooter>("PageFooter1", 300, 30), "Total", "[Page#] of [TotalPages]");

    ASSERT_TRUE(S.Report->PrepareReport());
    TvekCustomPreviewPages* Pages = S.Report->PreviewPages();
    ASSERT_EQ(Pages->Count(), 2);
    EXPECT_EQ(engine_store_test::PageTexts(Pages, 0).join('|'), "1|2|3|4|5|6|7|1 of 2");
    EXPECT_EQ(engine_store_test::PageTexts(Pages, 1).join('|'), "8|end|2 of 2");

    // The outline item of the moved record points to the second page, at its top.
    TvekCustomOutline* Outline = Pages->Outline.get();
    Outline->LevelRoot();
    ASSERT_EQ(Outline->Count(), 8);
    QString Text;
    int Page = -1, Top = -1;
    Outline->GetItem(7, Text, Page, Top);
    EXPECT_EQ(Text, "Row 8");
    EXPECT_EQ(Page, 1);
    EXPECT_EQ(Top, 0);
    Outline->GetItem(6, Text, Page, Top);
    EXPECT_EQ(Page, 0);
    EXPECT_EQ(Top, 240);
}

TEST(EngineStore, PageObjectsAndTotalsThroughTheReportsExpressions) {
    engine_store_test::StoreReport S;
    auto* Free = new TvekMemoView(S.Page);
    Free->SetName("PageText");
    Free->SetBounds(400, 0, 100, 20);
    Free->SetText("on the page");
    // A page object's expressions reach the report as a band's do.
    auto* Computed = new TvekMemoView(S.Page);
    Computed->SetName("PageExpression");
    Computed->SetBounds(400, 20, 100, 20);
    Computed->SetText("[1+2] [Page#]");
    auto* Master = S.AddBand<TvekMasterData>("MasterData1", 0, 40);
    Master->SetRowCount(9);
    S.AddMemo(S.AddBand<TvekFooter>("Footer1", 50, 20), "Count", "[COUNT(MasterData1)] rows");
    S.AddMemo(S.AddBand<TvekPageFooter>("PageFooter1", 300, 30), "Total", "[SUM(<Line>)]");
    const auto Names = [](TvekComponent* Page) {
        QStringList Result;
        for (TvekComponent* C : Page->Objects()) Result << C->Name();
        return Result;
    };
    const QStringList Template = Names(S.Page);

    ASSERT_TRUE(S.Report->PrepareReport());
    TvekCustomPreviewPages* Pages = S.Report->PreviewPages();
    ASSERT_EQ(Pages->Count(), 2);
    // 8 rows of 40 fit above the page footer; the page objects print once, on the first page.
    EXPECT_EQ(engine_store_test::PageTexts(Pages, 0).join('|'), "on the page|3 1|36");
    EXPECT_EQ(engine_store_test::PageTexts(Pages, 1).join('|'), "9 rows|9");
    // The band the page objects printed through is gone, and they stand on the page as they did.
    EXPECT_EQ(Names(S.Report->FindObject("Page1")), Template);
}

TEST(EngineStore, OutputKeptTogetherTakesItsOutlineAndAnchorsToTheNextColumn) {
    engine_store_test::StoreReport S;
    S.Page->SetColumns(2);
    S.AddBand<TvekReportTitle>("ReportTitle1", 0, 20);
    auto* Master = S.AddBand<TvekMasterData>("MasterData1", 30, 50);
    Master->SetRowCount(6);
    Master->FKeepTogether = true;
    Master->FOutlineText = "'Row ' + IntToStr(<Line>)";
    S.AddMemo(Master, "Row", "[Line]");
    S.AddBand<TvekDetailData>("DetailData1", 90, 50)->SetRowCount(1);
    S.Report->OnBeforePrint = [&](TvekComponent* C) {
        if (C == Master)
            static_cast<TvekPreviewPages*>(S.Report->PreviewPages())
                ->AddAnchor("Row" + QString::number(S.Report->Engine()->CurLine));
    };

    ASSERT_TRUE(S.Report->PrepareReport());
    TvekCustomPreviewPages* Pages = S.Report->PreviewPages();
    ASSERT_EQ(Pages->Count(), 1);
    // Under the title (20) three records of 100 fit; the fourth one's detail does not, so the record
    // and its detail move to the top of the second column, below the title.
    EXPECT_EQ(engine_store_test::PageTexts(Pages, 0).join('|'), "1|2|3|4|5|6");
    TvekCustomOutline* Outline = Pages->Outline.get();
    Outline->LevelRoot();
    ASSERT_EQ(Outline->Count(), 6);
    TvekXMLItem* Anchors = static_cast<TvekPreviewPages*>(Pages)->Anchors()->Root();
    ASSERT_EQ(Anchors->Count(), 6);
    struct Expected {
        int Index;
        int Top;
    };
    for (const Expected& E : {Expected{2, 220}, Expected{3, 20}, Expected{4, 120}}) {
        QString Text;
        int Page = -1, Top = -1;
        Outline->GetItem(E.Index, Text, Page, Top);
        EXPECT_EQ(Text, "Row " + QString::number(E.Index + 1));
        EXPECT_EQ(Page, 0) << E.Index;
        EXPECT_EQ(Top, E.Top) << E.Index;
        TvekXMLItem* Anchor = Anchors->Items(E.Index);
        EXPECT_EQ(Anchor->Prop("text"), "Row" + QString::number(E.Index + 1));
        EXPECT_EQ(Anchor->Prop("page"), "0") << E.Index;
        EXPECT_EQ(Anchor->Prop("top"), QString::number(E.Top)) << E.Index;
    }
}

// The first of two passes only counts the pages; what it reads back of a page (where the bands of the
// page before end, the kept bands it moves on) must still be there for the count to be right.
TEST(EngineStore, TheFirstOfTwoPassesCountsPagesThatContinueAndKeepTogether) {
    for (bool DoublePass : {false, true}) {
        SCOPED_TRACE(DoublePass);
        engine_store_test::StoreReport S;
        S.Report->EngineOptions()->DoublePass = DoublePass;
        auto* First = S.AddBand<TvekMasterData>("MasterData1", 0, 40);
        First->SetRowCount(5);
        S.AddMemo(First, "First", "a[Line]");
        TvekReportPage* Page2 = S.AddPage("Page2");
        Page2->FPrintOnPreviousPage = true;
        auto* Master = S.AddBand<TvekMasterData>("MasterData2", 0, 40, Page2);
        Master->SetRowCount(7);
        Master->FKeepTogether = true;
        S.AddMemo(Master, "Second", "b[Line]/[TotalPages]");
        S.AddBand<TvekDetailData>("DetailData2", 50, 40, Page2)->SetRowCount(1);

        ASSERT_TRUE(S.Report->PrepareReport());
        TvekCustomPreviewPages* Pages = S.Report->PreviewPages();
        // 377.95 high: the second page's records go on below the first's five (200), two records with
        // their details (80 each) fit there, four on the next page, the last one on a third.
        ASSERT_EQ(Pages->Count(), 3);
        const QString Total = DoublePass ? "3" : "0";
        const auto Texts = [&](int From, int To) {
            QStringList List;
            for (int I = From; I <= To; ++I) List << "b" + QString::number(I) + "/" + Total;
            return List.join('|');
        };
        EXPECT_EQ(engine_store_test::PageTexts(Pages, 0).join('|'), "a1|a2|a3|a4|a5|" + Texts(1, 2));
        EXPECT_EQ(engine_store_test::PageTexts(Pages, 1).join('|'), Texts(3, 6));
        EXPECT_EQ(engine_store_test::PageTexts(Pages, 2).join('|'), Texts(7, 7));
    }
}

// Output kept together that is the first of its outline level (no item above it on that level yet)
// takes its outline item to the next page as well, not only the later ones.
TEST(EngineStore, KeptOutputTheFirstOfItsOutlineLevelTakesItsItemToTheNextPage) {
    struct Case {
        const char* Name;
        bool KeepMaster; // the level is the outline's root, else the master's item
        const char* Tree;
    };
    const Case Cases[] = {
        // Two records of 200 (master 40, detail 40, three sub-details of 40): the second record's
        // third sub-detail does not fit (377.95), so its detail goes on at the next page's top.
        {"detail", false, "M1:0:0[D1:0:40] M2:0:200[D1:1:0]"},
        // Below a record of 300 of a data band without outline texts the first record does not fit at
        // all: it moves whole, and so does the second one, to the third page.
        {"master", true, "M1:1:0[D1:1:40] M2:2:0[D1:2:40]"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        engine_store_test::StoreReport S;
        // The first record of a run is never kept (there is nothing it could move away from).
        if (C.KeepMaster) S.AddBand<TvekMasterData>("MasterData0", 0, 300)->SetRowCount(1);
        auto* Master = S.AddBand<TvekMasterData>("MasterData1", 310, 40);
        Master->SetRowCount(2);
        Master->FKeepTogether = C.KeepMaster;
        Master->FOutlineText = "'M' + IntToStr(<Line>)";
        auto* Detail = S.AddBand<TvekDetailData>("DetailData1", 360, 40);
        Detail->SetRowCount(1);
        Detail->FKeepTogether = !C.KeepMaster;
        Detail->FOutlineText = "'D' + IntToStr(<Line>)";
        S.AddBand<TvekSubdetailData>("SubdetailData1", 410, 40)->SetRowCount(3);

        ASSERT_TRUE(S.Report->PrepareReport());
        TvekCustomPreviewPages* Pages = S.Report->PreviewPages();
        EXPECT_EQ(OutlineTree(static_cast<TvekOutline*>(Pages->Outline.get())->Root()), C.Tree);
    }
}

// An endless page is stored whole once it has its size; a page that goes on below it finds its last
// band there and does not print a second page footer over the first.
TEST(EngineStore, APageGoingOnBelowAnEndlessPageStartsBelowItsBands) {
    engine_store_test::StoreReport S;
    S.Page->FEndlessHeight = true;
    S.AddMemo(S.AddBand<TvekMasterData>("MasterData1", 0, 100), "First", "first")->SetHeight(20);
    static_cast<TvekMasterData*>(S.Report->FindObject("MasterData1"))->SetRowCount(2);
    S.AddMemo(S.AddBand<TvekPageFooter>("PageFooter1", 300, 20), "Foot1", "foot 1");
    TvekReportPage* Next = S.AddPage("Page2");
    Next->FPrintOnPreviousPage = true;
    S.AddMemo(S.AddBand<TvekMasterData>("MasterData2", 0, 30, Next), "Second", "second");
    static_cast<TvekMasterData*>(S.Report->FindObject("MasterData2"))->SetRowCount(1);
    S.AddMemo(S.AddBand<TvekPageFooter>("PageFooter2", 300, 20, Next), "Foot2", "foot 2");

    ASSERT_TRUE(S.Report->PrepareReport());
    TvekCustomPreviewPages* Pages = S.Report->PreviewPages();
    ASSERT_EQ(Pages->Count(), 1);
    EXPECT_EQ(engine_store_test::PageTexts(Pages, 0).join('|'), "first|first|foot 1|second");
    // Below the two records of 100, as on any page the page footer left out of the measure.
    TvekReportPage* Page = Pages->GetPage(0);
    ASSERT_EQ(Page->Objects().size(), 4u);
    EXPECT_DOUBLE_EQ(Page->Objects()[3]->Top(), 200);
}

} // namespace engine_store_test

// Totals through the report's own build: nulls, groups, a running total, a call written in lower case,
// a call reached through a report variable and one inside a quoted string.
TEST(EngineStore, TotalsOverNullRowsGroupsAndVariables) {
    const std::vector<std::pair<QString, Variant>> Rows = {
        {"A", Variant(5)}, {"A", Variant::Null()}, {"A", Variant(7)}, {"B", Variant(10)}};
    // Made before the report, so that it outlives the report's list of datasets.
    auto DS = std::make_unique<TvekUserDataSet>(nullptr);
    engine_store_test::StoreReport S;
    S.Report->EngineOptions()->ConvertNulls = false;
    DS->SetUserName("Rows");
    DS->SetRangeEnd(reCount);
    DS->SetRangeEndCount(int(Rows.size()));
    DS->OnGetValue = [&](const QString& Name, Variant& V) {
        const auto& Row = Rows[size_t(qBound(0, DS->RecNo(), int(Rows.size()) - 1))];
        if (Name == u"Grp") V = Variant(Row.first);
        if (Name == u"N") V = Row.second;
    };
    S.Report->DataSets()->Add(DS.get());
    S.Report->Variables()->SetVariable("Tot", Variant(QStringLiteral("SUM(<Rows.\"N\">)")));
    auto* Group = S.AddBand<TvekGroupHeader>("GroupHeader1", 0, 20);
    Group->FCondition = QStringLiteral("Rows.\"Grp\"");
    auto* Master = S.AddBand<TvekMasterData>("MasterData1", 30, 20);
    Master->SetDataSet(DS.get());
    auto* Footer = S.AddMemo(S.AddBand<TvekGroupFooter>("GroupFooter1", 60, 20), "GF",
                             "[SUM(<Rows.\"N\">)] [AVG(<Rows.\"N\">)] [count(MasterData1)] "
                             "[SUM(<Rows.\"N\">, MasterData1, 2)] [Tot]");
    Footer->SetWidth(600);
    S.AddMemo(S.AddBand<TvekReportSummary>("ReportSummary1", 90, 20), "RS",
              "[MIN(<Rows.\"N\">)] [MAX(<Rows.\"N\">)] ['SUM(1)']");

    ASSERT_TRUE(S.Report->PrepareReport()) << S.Report->Errors()->Text().toStdString();
    ASSERT_EQ(S.Report->PreviewPages()->Count(), 1);
    // Group A: 5 + 7 over three rows; AVG leaves the null row out; the running total goes on in B.
    EXPECT_EQ(engine_store_test::PageTexts(S.Report->PreviewPages(), 0).join('|'),
              "12 6 3 12 12|10 10 1 22 10|5 10 SUM(1)");
}
