// The engine's run over pages, band trees, groups and columns, checked through the bands it hands to
// a recording prepared-pages store.

#include "core/data/vekAggregate.h"
#include "engine_fixture.h"
#include <gtest/gtest.h>

using namespace vekora;

namespace engine_run_test {

using namespace engine_fixture;

// Joins the report's error list with a bar, in the order the list keeps. No errors give an empty
// string, so a test can compare the result with an empty expectation for a layout that must be
// accepted.
QString Errors(TvekReport* Report) {
    QStringList Result;
    for (int I = 0; I < Report->Errors()->Count(); ++I) Result << Report->Errors()->Strings(I);
    return Result.join('|');
}

// Gives the template page behind each prepared page, in the order the pages were built. Dump shows
// bands alone, so this is what proves which template a page came from.
QStringList SourcePages(const EngineTestPages& Store) {
    QStringList Result;
    for (const RecordedPage& P : Store.Pages) Result << P.SourcePage;
    return Result;
}

// The report's dataset is the outermost loop: all template pages run for one record before the
// next record is taken. Three records over two pages give six prepared pages in the order 1 2 1 2
// 1 2, not 1 1 1 2 2 2.
TEST(EngineRun, ReportDatasetRepeatsEveryReportPagePerRecord) {
    EngineFixture F;
    TvekReportPage* Page2 = F.AddPage("Page2");
    F.AddBand<TvekReportTitle>("Title1", 0, 20);
    F.AddBand<TvekReportTitle>("Title2", 0, 20, Page2);
    EngineTable Customers("Customers", Rows({"a", "b", "c"}));
    F.Report->SetDataSet(Customers.get());

    ASSERT_TRUE(F.Run());
    EXPECT_EQ(engine_run_test::SourcePages(F.Store).join(' '), "Page1 Page2 Page1 Page2 Page1 Page2");
    EXPECT_EQ(F.Dump(), "Title1 | Title2 | Title1 | Title2 | Title1 | Title2");
    // Two entries against six prepared pages: a template page is registered once, however many
    // records repeat it.
    EXPECT_EQ(F.Store.SourcePages.size(), 2u);
    EXPECT_EQ(F.Store.Finishes, 1);
    EXPECT_FALSE(F.Engine->Running);
}

// Ten records of 40 cannot share a page with the headers and the page footer. The break must fall
// before the eighth record, reprint the header there, and leave the data footer for the end of the
// data.
TEST(EngineRun, DataBandFlowsOverPagesWithHeadersReprinted) {
    EngineFixture F;
    F.AddBand<TvekPageHeader>("PageHeader1", 0, 30);
    auto* Header = F.AddBand<TvekHeader>("Header1", 40, 20);
    Header->FReprintOnNewPage = true;
    auto* Master = F.AddBand<TvekMasterData>("MasterData1", 70, 40);
    F.AddBand<TvekFooter>("Footer1", 120, 20);
    F.AddBand<TvekPageFooter>("PageFooter1", 300, 30);
    EngineTable T("T", Rows({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    Master->SetDataSet(T.get());
    F.AddMemo(Master, "Memo1", T.get(), "Name");

    ASSERT_TRUE(F.Run());
    // 377.95 units of page, 30 of page footer: after the headers (50) seven records of 40 fit.
    EXPECT_EQ(
        F.Dump(),
        "PageHeader1 Header1 MasterData1[1] MasterData1[2] MasterData1[3] MasterData1[4] MasterData1[5] "
        "MasterData1[6] MasterData1[7] PageFooter1 | PageHeader1 Header1 MasterData1[8] MasterData1[9] "
        "MasterData1[10] Footer1 PageFooter1");
    // The first four bands of the second page show that the reprinted header takes up room: page
    // header 0 to 30, header 30 to 50, and the eighth record starts at 50.
    EXPECT_EQ(F.Store.Tops(1).section(' ', 0, 3), "PageHeader1@0 Header1@30 MasterData1@50 MasterData1@90");
    // The page footer stands at the bottom edge of the page rather than under the content. The
    // data footer on this page ends at 190, while the page footer starts at about 347.95.
    EXPECT_NEAR(F.Store.Pages[1].Bands.back().Top, 377.953 - 30, 0.001);
}

// The page total is known only once a whole pass has been built, so a single pass prints 0 and a
// double pass prints 3. The dataset's value callback is used as a probe, since it runs while the
// bands are being built.
TEST(EngineRun, DoublePassKnowsThePageTotalAndKeepsOnlyTheSecondPass) {
    for (bool DoublePass : {false, true}) {
        SCOPED_TRACE(DoublePass);
        EngineFixture F;
        F.Report->EngineOptions()->DoublePass = DoublePass;
        auto* Master = F.AddBand<TvekMasterData>("MasterData1", 0, 100);
        EngineTable T("T", Rows({"1", "2", "3", "4", "5", "6", "7"}));
        Master->SetDataSet(T.get());
        // Holds the page total and the final-pass flag as they stood at each read of the dataset,
        // in reading order, so the front belongs to the first pass and the back to the last one.
        std::vector<std::pair<int, bool>> Seen;
        T->OnGetValue = [&](const QString&, Variant& Value) {
            Seen.emplace_back(F.Engine->TotalPages, F.Engine->FinalPass);
            // The memo prints the engine's total instead of a stored field, so the printed text
            // shows which pass a band was built in.
            Value = F.Engine->TotalPages;
        };
        F.AddMemo(Master, "Memo1", T.get(), "Total");

        ASSERT_TRUE(F.Run());
        // The count is three with either setting. Pages of the first pass left in the store would
        // make it six, and their texts would differ from the expected total.
        ASSERT_EQ(F.Store.Pages.size(), 3u); // three records of 100 per page
        const QString Expected = DoublePass ? "3" : "0";
        for (const RecordedPage& P : F.Store.Pages)
            for (const RecordedBand& B : P.Bands) EXPECT_EQ(B.Texts.join(','), Expected);
        EXPECT_EQ(F.Store.Passes, 1);
        ASSERT_FALSE(Seen.empty());
        // With a double pass the first read happens before the final pass. With a single pass the
        // first pass is already the final one.
        EXPECT_EQ(Seen.front().second, !DoublePass);
        EXPECT_TRUE(Seen.back().second);
        EXPECT_EQ(F.Engine->TotalPages, DoublePass ? 3 : 0);
    }
}

// The fourth record changes G1 while G2 stays at y. The inner group must close and open again all
// the same, because a change in the outer group ends every group inside it. Footers print the
// values of the group they close, although its end shows only when the next record is reached.
TEST(EngineRun, NestedGroupsCloseInnerThenOuterAndFootersSeeTheirGroup) {
    EngineFixture F;
    auto* GH1 = F.AddBand<TvekGroupHeader>("GH1", 0, 20);
    auto* GH2 = F.AddBand<TvekGroupHeader>("GH2", 25, 20);
    auto* Master = F.AddBand<TvekMasterData>("MD", 50, 20);
    auto* GF2 = F.AddBand<TvekGroupFooter>("GF2", 75, 20);
    auto* GF1 = F.AddBand<TvekGroupFooter>("GF1", 100, 20);
    EngineTable T("T", {{{"G1", "A"}, {"G2", "x"}, {"N", 1}},
                        {{"G1", "A"}, {"G2", "x"}, {"N", 2}},
                        {{"G1", "A"}, {"G2", "y"}, {"N", 3}},
                        {{"G1", "B"}, {"G2", "y"}, {"N", 4}},
                        {{"G1", "B"}, {"G2", "y"}, {"N", 5}}});
    Master->SetDataSet(T.get());
    F.GroupBy(GH1, T, "G1");
    F.GroupBy(GH2, T, "G2");
    F.AddMemo(GH1, "M1", T.get(), "G1");
    F.AddMemo(GH2, "M2", T.get(), "G2");
    F.AddMemo(Master, "M3", T.get(), "N");
    F.AddMemo(GF2, "M4", T.get(), "G2");
    F.AddMemo(GF1, "M5", T.get(), "G1");

    ASSERT_TRUE(F.Run());
    // The outermost header holds the whole chain of groups, itself included, from outer to inner.
    EXPECT_EQ(GH1->FSubBands, (std::vector<TvekBand*>{GH1, GH2}));
    // Footers pair with headers from the inside out: the one nearest below the data band, GF2 at
    // 75, closes GH2, and GF1 at 100 closes GH1.
    EXPECT_EQ(GH1->FFooter, GF1);
    EXPECT_EQ(GH2->FFooter, GF2);
    EXPECT_EQ(F.Dump(), "GH1[A] GH2[x] MD[1] MD[2] GF2[x] GH2[y] MD[3] GF2[y] GF1[A] "
                        "GH1[B] GH2[y] MD[4] MD[5] GF2[y] GF1[B]");
}

// Group A has one record and loses its footer; group B has two and keeps it. The choice is made
// for each group, not once for the band.
TEST(EngineRun, GroupFooterHiddenForASingleRecordGroup) {
    EngineFixture F;
    auto* GH = F.AddBand<TvekGroupHeader>("GH", 0, 20);
    auto* Master = F.AddBand<TvekMasterData>("MD", 25, 20);
    auto* GF = F.AddBand<TvekGroupFooter>("GF", 50, 20);
    static_cast<TvekGroupFooter*>(GF)->FHideIfSingleDataRecord = true;
    EngineTable T("T", {{{"G", "A"}}, {{"G", "B"}}, {{"G", "B"}}});
    Master->SetDataSet(T.get());
    F.GroupBy(GH, T, "G");
    F.AddMemo(GH, "M1", T.get(), "G");
    ASSERT_TRUE(F.Run());
    EXPECT_EQ(F.Dump(), "GH[A] MD GH[B] MD MD GF");
}

// The group values run 1, 1, a, 2. Comparing a number with a text must count as a change of group
// and not end the run with an error, so three groups are expected from four records.
TEST(EngineRun, GroupValuesOfDifferentTypesStartNewGroups) {
    EngineFixture F;
    auto* GH = F.AddBand<TvekGroupHeader>("GH", 0, 20);
    auto* Master = F.AddBand<TvekMasterData>("MD", 25, 20);
    EngineTable T("T", {{{"G", 1}}, {{"G", 1}}, {{"G", "a"}}, {{"G", 2}}});
    Master->SetDataSet(T.get());
    F.GroupBy(GH, T, "G");
    F.AddMemo(GH, "M", T.get(), "G");
    ASSERT_TRUE(F.Run());
    EXPECT_EQ(F.Dump(), "GH[1] MD MD GH[a] MD GH[2] MD");
}

TEST(EngineRun, MasterDetailAndSubdetailFollowTheirMasters) {
    EngineFixture F;
    auto* Master = F.AddBand<TvekMasterData>("Master", 0, 20);
    auto* Detail = F.AddBand<TvekDetailData>("Detail", 25, 20);
    auto* Sub = F.AddBand<TvekSubdetailData>("Sub", 50, 20);
    EngineTable Customers("Customers", {{{"Id", 1}}, {{"Id", 2}}, {{"Id", 3}}});
    EngineTable Orders("Orders",
                       {{{"Id", 10}, {"Cust", 1}}, {{"Id", 11}, {"Cust", 1}}, {{"Id", 30}, {"Cust", 3}}});
    EngineTable Items(
        "Items", {{{"Id", "a"}, {"Order", 10}}, {{"Id", "b"}, {"Order", 30}}, {{"Id", "c"}, {"Order", 30}}});
    // The filter reads the customer's current record each time it is asked, so the orders that
    // pass change as the master band moves. It captures the table by reference, which is why the
    // tables must live until the runs are over.
    Orders.SetFilter(
        [&](const std::map<QString, Variant>& R) { return R.at("Cust") == Customers.Field("Id"); });
    // Chained on the order's current record in the same way: order 10 lets item a through, order
    // 30 lets b and c through, and order 11 none.
    Items.SetFilter([&](const std::map<QString, Variant>& R) { return R.at("Order") == Orders.Field("Id"); });
    Master->SetDataSet(Customers.get());
    Detail->SetDataSet(Orders.get());
    Sub->SetDataSet(Items.get());
    F.AddMemo(Master, "M1", Customers.get(), "Id");
    F.AddMemo(Detail, "M2", Orders.get(), "Id");
    F.AddMemo(Sub, "M3", Items.get(), "Id");

    // Customer 2 has no orders and order 11 no items: left out while their bands do not print
    // without details.
    ASSERT_TRUE(F.Run());
    EXPECT_EQ(F.Dump(), "Master[1] Detail[10] Sub[a] Master[3] Detail[30] Sub[b] Sub[c]");
    // The tree is nested, not flat: the page lists just the master, and each deeper band hangs
    // under the one above it.
    EXPECT_EQ(F.Page->FSubBands, std::vector<TvekBand*>{Master});
    EXPECT_EQ(Master->FSubBands, std::vector<TvekBand*>{Detail});
    EXPECT_EQ(Detail->FSubBands, std::vector<TvekBand*>{Sub});

    // The same fixture runs twice. The recorded pages and the current page index are reset
    // together, so the second dump holds nothing of the first run and the index does not point at
    // a removed page.
    F.Store.Pages.clear();
    F.Store.CurPage = -1;
    // Each flag works on its own level: the master's brings back customer 2, which has no orders,
    // and the detail's brings back order 11, which has no items.
    Master->FPrintIfDetailEmpty = true;
    Detail->FPrintIfDetailEmpty = true;
    ASSERT_TRUE(F.Run());
    EXPECT_EQ(F.Dump(),
              "Master[1] Detail[10] Sub[a] Detail[11] Master[2] Master[3] Detail[30] Sub[b] Sub[c]");
}

// Records fill a row from left to right before the next row starts. Seven records in three columns
// make rows of 3, 3 and 1, and the footer must wait for the unfinished last row.
TEST(EngineRun, ThreeColumnsOfSevenRecordsMakeThreeRows) {
    EngineFixture F;
    auto* Master = F.AddBand<TvekMasterData>("MD", 0, 30);
    Master->SetColumns(3);
    Master->FColumnWidth = 200;
    Master->FColumnGap = 10;
    F.AddBand<TvekFooter>("Footer", 40, 20);
    EngineTable T("T", Rows({"1", "2", "3", "4", "5", "6", "7"}));
    Master->SetDataSet(T.get());
    F.AddMemo(Master, "M", T.get(), "Name");

    ASSERT_TRUE(F.Run());
    ASSERT_EQ(F.Store.Pages.size(), 1u);
    const auto& Bands = F.Store.Pages[0].Bands;
    ASSERT_EQ(Bands.size(), 8u);
    for (int I = 0; I < 7; ++I) {
        SCOPED_TRACE(I);
        EXPECT_EQ(Bands[size_t(I)].Texts.join(','), QString::number(I + 1));
        // A column's step is its width plus the gap, 200 + 10. The seventh record, I = 6, lands at
        // left 0 and top 60.
        EXPECT_DOUBLE_EQ(Bands[size_t(I)].Left, (I % 3) * 210.0);
        EXPECT_DOUBLE_EQ(Bands[size_t(I)].Top, (I / 3) * 30.0);
    }
    EXPECT_EQ(Bands[7].Name, "Footer");
    // The footer returns to the left edge and starts below the full height of the third row, 3 x
    // 30 = 90, though that row holds a single record.
    EXPECT_DOUBLE_EQ(Bands[7].Left, 0);
    EXPECT_DOUBLE_EQ(Bands[7].Top, 90);
}

TEST(EngineRun, RowCountWithoutDatasetAndEmptyDatasetsByPrintIfEmpty) {
    {
        // Without a dataset the row count alone drives the loop.
        EngineFixture F;
        auto* Master = F.AddBand<TvekMasterData>("MD", 0, 20);
        Master->SetRowCount(3);
        ASSERT_TRUE(F.Run());
        EXPECT_EQ(F.Dump(), "MD MD MD");
    }
    // An empty dataset prints no data band either way. The option decides whether the title and
    // page footer still make a page, or no page is added at all; the run succeeds in both cases.
    for (bool PrintIfEmpty : {true, false}) {
        SCOPED_TRACE(PrintIfEmpty);
        EngineFixture F;
        F.Report->EngineOptions()->PrintIfEmpty = PrintIfEmpty;
        F.AddBand<TvekReportTitle>("Title", 0, 20);
        F.AddBand<TvekPageFooter>("PF", 200, 20);
        auto* Master = F.AddBand<TvekMasterData>("MD", 30, 20);
        EngineTable Empty("Empty", {});
        Master->SetDataSet(Empty.get());
        ASSERT_TRUE(F.Run());
        EXPECT_EQ(F.Dump(), PrintIfEmpty ? "Title PF" : "");
        EXPECT_EQ(F.Store.Pages.size(), PrintIfEmpty ? 1u : 0u);
    }
}

// Bands are ordered by their position to two decimals; of two at one position only the first among the
// page's children takes part, and the other is not an error.
TEST(EngineRun, OfTwoBandsAtOnePositionOnlyTheFirstPrints) {
    // Positions go to two decimals as printed text does: an exact half goes to the even neighbour.
    const struct {
        double First, Second;
    } Cases[] = {{30, 30}, {30, 30.004}, {30.125, 30.12}, {30.375, 30.38}};
    // The case 30.125 against 30.12 tells the rounding rules apart: to the even neighbour both
    // become 30.12 and collide, while rounding halves up would give 30.13 and print both bands.
    // The pair 30.375 and 30.38 is a tie that goes upwards, to the even 8.
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::Message() << C.First << " " << C.Second);
        EngineFixture F;
        F.AddBand<TvekMasterData>("First", C.First, 20)->SetRowCount(1);
        F.AddBand<TvekMasterData>("Second", C.Second, 20)->SetRowCount(1);
        F.AddBand<TvekMasterData>("Third", 60, 20)->SetRowCount(1);
        ASSERT_TRUE(F.Run()) << engine_run_test::Errors(F.Report.get()).toStdString();
        EXPECT_EQ(F.Dump(), "First Third");
    }
}

// Each case lays out bands on a new fixture and names the errors expected, joined by bars. An
// empty text means the layout is valid and the run must succeed.
TEST(EngineRun, LayoutErrorsAreReportedAndNothingIsBuilt) {
    struct Case {
        const char* Name;
        std::function<void(EngineFixture&)> Build;
        QString Errors;
    };
    const std::vector<Case> Cases{
        {"detail above master",
         [](EngineFixture& F) {
             F.AddBand<TvekDetailData>("Detail1", 0, 20);
             F.AddBand<TvekMasterData>("Master1", 30, 20);
         },
         "Incorrect band position: Detail1"},
        {"header not above its band",
         [](EngineFixture& F) {
             // Two faults in one layout: both are reported, so the check goes on after the first
             // one it finds.
             F.AddBand<TvekHeader>("Header1", 0, 20);
             F.AddBand<TvekGroupFooter>("GF1", 30, 20);
         },
         "No group header for GF1|Unconnected header/footer Header1"},
        {"group without data band",
         [](EngineFixture& F) {
             // A group header needs a data band below it. The master lies above, so it does not
             // count.
             F.AddBand<TvekMasterData>("Master1", 0, 20);
             F.AddBand<TvekGroupHeader>("GH1", 30, 20);
         },
         "No data band for the group GH1"},
        {"bands at negative tops sort by number",
         [](EngineFixture& F) {
             // Sorted as numbers, the order is header -30, master -5, detail -2, which is valid.
             // Sorted as text, -2 would come first and put the detail above its master.
             F.AddBand<TvekMasterData>("Master1", -5, 20);
             F.AddBand<TvekHeader>("Header1", -30, 20);
             F.AddBand<TvekDetailData>("Detail1", -2, 20);
         },
         ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        EngineFixture F;
        C.Build(F);
        EXPECT_EQ(F.Run(), C.Errors.isEmpty());
        EXPECT_EQ(engine_run_test::Errors(F.Report.get()), C.Errors);
        if (!C.Errors.isEmpty()) {
            EXPECT_TRUE(F.Store.Pages.empty());
        }
    }
}

// One dataset has one current record, so a loop nested in another cannot step the same dataset.
// The check covers report against page, report against band, and page against band.
TEST(EngineRun, DatasetConflictsStopTheRun) {
    {
        // The page's conflict with the report ends the checking: the second page's is not reported.
        EngineFixture F;
        EngineTable T("T", Rows({"1"}));
        // This band shares the report's dataset as well, a second conflict that would be listed if
        // the checking went on past the first page.
        TvekReportPage* Page2 = F.AddPage("Page2");
        auto* Master = F.AddBand<TvekMasterData>("MD", 0, 20, Page2);
        Master->SetDataSet(T.get());
        F.Report->SetDataSet(T.get());
        F.Page->SetDataSet(T.get());
        EXPECT_FALSE(F.Run());
        EXPECT_EQ(engine_run_test::Errors(F.Report.get()),
                  "Cannot use the same dataset for Report.DataSet and Page.DataSet");
        EXPECT_TRUE(F.Store.Pages.empty());
    }
    {
        EngineFixture F;
        EngineTable T("T", Rows({"1"}));
        EngineTable U("U", Rows({"1"}));
        TvekReportPage* Page2 = F.AddPage("Page2");
        // The first page's band clashes with the report, the second page's band with its own page.
        // Unlike a clash between page and report, a band's clash does not end the checking, so
        // both are listed.
        F.AddBand<TvekMasterData>("MD1", 0, 20)->SetDataSet(T.get());
        F.AddBand<TvekMasterData>("MD2", 0, 20, Page2)->SetDataSet(U.get());
        F.Report->SetDataSet(T.get());
        Page2->SetDataSet(U.get());
        EXPECT_FALSE(F.Run());
        // The report keeps its errors sorted.
        EXPECT_EQ(engine_run_test::Errors(F.Report.get()),
                  "Cannot use the same dataset for Page.DataSet and Band.DataSet|"
                  "Cannot use the same dataset for Report.DataSet and Band.DataSet");
    }
}

// The title prints on the first page alone, so the setting changes the order there and leaves the
// second page as it is.
TEST(EngineRun, TitleAndPageHeaderOrderAndPageFooterOnFirstPage) {
    for (bool TitleFirst : {true, false}) {
        SCOPED_TRACE(TitleFirst);
        EngineFixture F;
        F.Page->FTitleBeforeHeader = TitleFirst;
        F.AddBand<TvekReportTitle>("Title", 0, 20);
        F.AddBand<TvekPageHeader>("PH", 25, 20);
        auto* Footer = F.AddBand<TvekPageFooter>("PF", 300, 20);
        // Keeps the footer off the first page; the second page must still get it.
        static_cast<TvekPageFooter*>(Footer)->FPrintOnFirstPage = false;
        // Two records of 150 fit below the title and page header, 40 + 300 = 340. The third moves
        // on and makes the second page that the test needs.
        auto* Master = F.AddBand<TvekMasterData>("MD", 50, 150);
        Master->SetRowCount(3);
        F.AddBand<TvekReportSummary>("Summary", 250, 20);
        ASSERT_TRUE(F.Run());
        EXPECT_EQ(F.Dump(),
                  TitleFirst ? "Title PH MD MD | PH MD Summary PF" : "PH Title MD MD | PH MD Summary PF");
    }
}

// A page footer kept off the last page is still printed on a page that the report summary pushed into
// existence: that page is finished while the summary prints, and it is not the last.
TEST(EngineRun, PageFooterOffTheLastPageButOnPagesTheSummaryPushed) {
    const struct {
        double Summary; // height of the report summary; 0: none
        const char* Pages;
    } Cases[] = {
        {0, "PH MD MD PF | PH MD"},
        {20, "PH MD MD PF | PH MD Summary"},
        {250, "PH MD MD PF | PH MD PF | PH Summary"},
    };
    // The second page is filled to 20 + 150 = 170. A summary of 20 fits there, so that page stays
    // the last and has no footer. One of 250 would reach 420, beyond the 377.95 of the page, so it
    // moves to a third page and the second gets its footer.
    for (const auto& X : Cases) {
        SCOPED_TRACE(X.Summary);
        EngineFixture F;
        F.AddBand<TvekPageHeader>("PH", 0, 20);
        auto* Footer = F.AddBand<TvekPageFooter>("PF", 300, 20);
        static_cast<TvekPageFooter*>(Footer)->FPrintOnLastPage = false;
        auto* Master = F.AddBand<TvekMasterData>("MD", 50, 150);
        Master->SetRowCount(3);
        if (X.Summary > 0) F.AddBand<TvekReportSummary>("Summary", 250, X.Summary);
        ASSERT_TRUE(F.Run());
        EXPECT_EQ(F.Dump(), X.Pages);
    }
}

// The tree's quieter rules: a header over a group chain belongs to the chain's data band, a row count
// caps a real dataset, a hidden single-record footer's totals start again, and a page without data bands
// is left out when empty reports are not printed.
TEST(EngineRun, TreeRulesAroundGroupsRowCountsAndEmptyPages) {
    {
        EngineFixture F;
        F.AddBand<TvekHeader>("Header", 0, 20);
        auto* GH = F.AddBand<TvekGroupHeader>("GH", 25, 20);
        auto* Master = F.AddBand<TvekMasterData>("MD", 50, 20);
        EngineTable T("T", {{{"G", "A"}}, {{"G", "A"}}});
        Master->SetDataSet(T.get());
        F.GroupBy(GH, T, "G");
        ASSERT_TRUE(F.Run()) << engine_run_test::Errors(F.Report.get()).toStdString();
        // The header is tied to the data band and not to the group header below it, so it prints
        // once above the whole chain instead of once for each group.
        EXPECT_EQ(Master->FHeader, F.Page->FindObject("Header"));
        EXPECT_EQ(F.Dump(), "Header GH MD MD");
    }
    {
        EngineFixture F;
        auto* Master = F.AddBand<TvekMasterData>("MD", 0, 20);
        // The dataset has ten records, but the row count of three ends the loop first.
        Master->SetRowCount(3);
        EngineTable T("T", Rows({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
        Master->SetDataSet(T.get());
        F.AddMemo(Master, "M", T.get(), "Name");
        ASSERT_TRUE(F.Run());
        EXPECT_EQ(F.Dump(), "MD[1] MD[2] MD[3]");
    }
    {
        EngineFixture F;
        auto* GH = F.AddBand<TvekGroupHeader>("GH", 0, 20);
        auto* Master = F.AddBand<TvekMasterData>("MD", 25, 20);
        auto* GF = F.AddBand<TvekGroupFooter>("GF", 50, 20);
        static_cast<TvekGroupFooter*>(GF)->FHideIfSingleDataRecord = true;
        EngineTable T("T", {{{"G", "A"}, {"N", 5}}, {{"G", "B"}, {"N", 1}}, {{"G", "B"}, {"N", 2}}});
        Master->SetDataSet(T.get());
        F.GroupBy(GH, T, "G");
        F.AddMemo(GF, "Total", nullptr, "[SUM(N)]");
        // Both values are functions, so each evaluation follows the current record and the
        // engine's running total instead of a value fixed at setup.
        F.Values["N"] = [&] { return T.Field("N"); };
        F.Values["SUM(N)"] = [&] { return F.Engine->GetAggregateValue("SUM", "N", nullptr, 0); };
        ASSERT_TRUE(F.Run());
        // Group A's footer is hidden, yet its 5 must be dropped from the total. Group B then shows
        // 1 + 2 = 3; a total carried over would show 8.
        EXPECT_EQ(F.Dump(), "GH MD GH MD MD GF[3]");
    }
    // A page header is no data: with the option off, a page holding nothing else is not built, and
    // the run still counts as successful.
    for (bool PrintIfEmpty : {true, false}) {
        SCOPED_TRACE(PrintIfEmpty);
        EngineFixture F;
        F.Report->EngineOptions()->PrintIfEmpty = PrintIfEmpty;
        F.AddBand<TvekPageHeader>("PH", 0, 20);
        ASSERT_TRUE(F.Run());
        EXPECT_EQ(F.Dump(), PrintIfEmpty ? "PH" : "");
    }
}

} // namespace engine_run_test
