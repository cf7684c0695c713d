// Page instances, breaks and the engine's smaller duties: new pages per record, page counts,
// continuing on the previous page, endless pages, page columns, repeated values, drill-down, the
// notify list, dialogs and stopping.

#include "core/data/vekDataSets.h"
#include "core/objects/vekDialogControls.h"
#include "engine_fixture.h"
#include "rtl/SysUtils.h"
#include <cmath>
#include <gtest/gtest.h>

using namespace vekora;

namespace engine_pages_test {

using namespace engine_fixture;

// Hears of every printed data-band record.
class NotifyProbe : public TvekMemoView {
public:
    NotifyProbe() : TvekMemoView(nullptr) {}
    void OnNotify(TObject* Sender) override { Heard << static_cast<TvekComponent*>(Sender)->Name(); }
    QStringList Heard;
};

TEST(EnginePages, StartNewPageBreaksBeforeEveryRecordButTheFirst) {
    EngineFixture F;
    auto* Master = F.AddBand<TvekMasterData>("MD", 0, 20);
    Master->SetRowCount(3);
    Master->FStartNewPage = true;
    ASSERT_TRUE(F.Run());
    EXPECT_EQ(F.Dump(), "MD | MD | MD");
}

// A band that is not a data band breaks the page each time it prints, the first time too, but not
// when a new page reprints it from the header list: that page is already new.
TEST(EnginePages, AReprintedHeaderThatStartsANewPageBreaksOnlyWhereItPrintsItself) {
    EngineFixture F;
    F.AddBand<TvekReportTitle>("Title", 0, 20);
    auto* Header = F.AddBand<TvekHeader>("H", 30, 20);
    Header->FStartNewPage = true;
    static_cast<TvekHeader*>(Header)->FReprintOnNewPage = true;
    auto* Master = F.AddBand<TvekMasterData>("MD", 60, 150);
    Master->SetRowCount(3);
    ASSERT_TRUE(F.Run());
    EXPECT_EQ(F.Dump(), "Title | H MD MD | H MD");
}

TEST(EnginePages, GroupStartingANewPageRestartsPageNumbers) {
    EngineFixture F;
    auto* GH = F.AddBand<TvekGroupHeader>("GH", 0, 20);
    GH->FStartNewPage = true;
    GH->FResetPageNumbers = true;
    auto* Master = F.AddBand<TvekMasterData>("MD", 30, 20);
    EngineTable T("T", {{{"G", "A"}}, {{"G", "A"}}, {{"G", "B"}}, {{"G", "C"}}});
    Master->SetDataSet(T.get());
    F.GroupBy(GH, T, "G");
    ASSERT_TRUE(F.Run());
    EXPECT_EQ(F.Dump(), "GH MD MD | GH MD | GH MD");
    // Each group after the first closes the numbering before its page is added.
    EXPECT_EQ(F.Store.ResetPageNumberAt, (std::vector<int>{1, 2}));
}

TEST(EnginePages, PageCountAndContinuingOnThePreviousPage) {
    EngineFixture F;
    F.AddBand<TvekReportTitle>("Title1", 0, 20);
    F.Page->SetPageCount(3);
    TvekReportPage* Page2 = F.AddPage("Page2");
    Page2->FPrintOnPreviousPage = true;
    F.AddBand<TvekReportTitle>("Title2", 0, 30, Page2);
    F.AddBand<TvekPageHeader>("PH2", 40, 20, Page2);
    ASSERT_TRUE(F.Run());
    // The title repeats per instance; the second page continues below it, without its page header.
    EXPECT_EQ(F.Dump(), "Title1 | Title1 | Title1 Title2");
    EXPECT_EQ(F.Store.Tops(2), "Title1@0 Title2@20");

    // A page going on below one that printed its footer leaves that footer's room free, though it has
    // no footer of its own: the third row would have printed over it.
    EngineFixture G;
    G.AddBand<TvekMasterData>("MD1", 0, 100)->SetRowCount(1);
    G.AddBand<TvekPageFooter>("PF1", 200, 50);
    TvekReportPage* Next = G.AddPage("Page2");
    Next->FPrintOnPreviousPage = true;
    G.AddBand<TvekMasterData>("MD2", 0, 90, Next)->SetRowCount(3);
    ASSERT_TRUE(G.Run());
    EXPECT_EQ(G.Dump(), "MD1 PF1 MD2 MD2 | MD2");
    EXPECT_EQ(G.Store.Tops(0), QStringLiteral("MD1@0 PF1@%1 MD2@100 MD2@190").arg(100 * vk01cm - 50));
}

TEST(EnginePages, EndlessPageNeverBreaksAndEndsBelowItsContent) {
    EngineFixture F;
    F.Page->FEndlessHeight = true;
    auto* Master = F.AddBand<TvekMasterData>("MD", 0, 100);
    Master->SetRowCount(10);
    F.AddBand<TvekPageFooter>("PF", 300, 30);
    ASSERT_TRUE(F.Run());
    ASSERT_EQ(F.Store.Pages.size(), 1u);
    const RecordedPage& P = F.Store.Pages[0];
    EXPECT_EQ(P.Bands.size(), 11u);
    EXPECT_DOUBLE_EQ(P.Bands.back().Top, 1000);
    ASSERT_TRUE(P.Resized);
    EXPECT_NEAR(P.PaperHeight, (1000 + 30) / vk01cm + 20, 1e-6);
    EXPECT_NEAR(P.PaperWidth, 220, 1e-6);
}

TEST(EnginePages, PageColumnsContinueInTheNextColumnWithTheirHeaders) {
    EngineFixture F;
    F.Page->SetColumns(2);
    F.AddBand<TvekPageHeader>("PH", 0, 40);
    F.AddBand<TvekColumnHeader>("CH", 50, 20);
    auto* Master = F.AddBand<TvekMasterData>("MD", 80, 100);
    Master->SetRowCount(7);
    ASSERT_TRUE(F.Run());
    // 377.95 - 60 of headers leaves room for three records per column.
    EXPECT_EQ(F.Dump(), "PH CH MD MD MD CH MD MD MD | PH CH MD");
    const double Column2 = F.Page->ColumnPositions()->Strings(1).toDouble() * vk01cm;
    ASSERT_GT(Column2, 300);
    EXPECT_EQ(F.Store.Pages[0].Bands[5].Top, 40);
    EXPECT_NEAR(F.Store.Pages[0].Bands[5].Left, Column2, 1e-9);
    EXPECT_NEAR(F.Store.Pages[0].Bands[6].Left, Column2, 1e-9);
    EXPECT_EQ(F.Store.Pages[0].Bands[6].Top, 60);
    EXPECT_EQ(F.Store.Pages[1].Bands[2].Left, 0);
}

TEST(EnginePages, SuppressedRepeatedValueShowsAgainAtTheTopOfANewPage) {
    EngineFixture F;
    auto* Master = F.AddBand<TvekMasterData>("MD", 0, 100);
    EngineTable T("T", {{{"G", "A"}}, {{"G", "A"}}, {{"G", "A"}}, {{"G", "A"}}, {{"G", "A"}}});
    Master->SetDataSet(T.get());
    F.AddMemo(Master, "M", T.get(), "G")->SetSuppressRepeated(true);
    std::vector<bool> SecondCalls;
    T->OnGetValue = [&](const QString& Name, Variant& Value) {
        SecondCalls.push_back(F.Engine->SecondScriptCall);
        Value = T.Field(Name);
    };
    ASSERT_TRUE(F.Run());
    EXPECT_EQ(F.Dump(), "MD[A] MD[] MD[] | MD[A] MD[]");
    EXPECT_NE(std::find(SecondCalls.begin(), SecondCalls.end(), true), SecondCalls.end());
    EXPECT_FALSE(F.Engine->SecondScriptCall);
}

TEST(EnginePages, KeptGroupHigherThanAPageMovesOnceThenFlows) {
    EngineFixture F;
    F.AddBand<TvekReportTitle>("Title", 0, 20);
    auto* GH = F.AddBand<TvekGroupHeader>("GH", 30, 20);
    GH->FKeepTogether = true;
    auto* Master = F.AddBand<TvekMasterData>("MD", 60, 100);
    std::vector<std::map<QString, Variant>> Data;
    for (int I = 0; I < 3; ++I) Data.push_back({{"G", "A"}});
    for (int I = 0; I < 5; ++I) Data.push_back({{"G", "B"}});
    EngineTable T("T", Data);
    Master->SetDataSet(T.get());
    F.GroupBy(GH, T, "G");
    ASSERT_TRUE(F.Run());
    // Group B (20 + 5 x 100) cannot fit any page: its header moves with its first record, and the
    // rest flows over the pages.
    EXPECT_EQ(F.Dump(), "Title GH MD MD MD | GH MD MD MD | MD MD");
}

TEST(EnginePages, DrillDownNamesAndCollapsedGroups) {
    EngineFixture F;
    auto* Master = F.AddBand<TvekMasterData>("MasterData1", 0, 20);
    auto* GH = F.AddBand<TvekGroupHeader>("GroupHeader1", 30, 20);
    auto* Detail = F.AddBand<TvekDetailData>("DetailData1", 60, 20);
    F.AddBand<TvekGroupFooter>("GroupFooter1", 90, 20);
    GH->FDrillDown = true;
    Master->SetRowCount(3);
    EngineTable T("T", {{{"G", "a"}}, {{"G", "b"}}});
    Detail->SetDataSet(T.get());
    F.GroupBy(GH, T, "G");
    QStringList Names;
    F.Report->OnBeforePrint = [&](TvekComponent* C) {
        if (C == GH) Names << GH->FDrillName;
    };
    F.Report->DrillState()->Add("MasterData1.3.GroupHeader1.2");

    ASSERT_TRUE(F.Run());
    EXPECT_EQ(Names.join(' '), "MasterData1.1.GroupHeader1.1 MasterData1.1.GroupHeader1.2 "
                               "MasterData1.2.GroupHeader1.1 MasterData1.2.GroupHeader1.2 "
                               "MasterData1.3.GroupHeader1.1 MasterData1.3.GroupHeader1.2");
    // Only the group named in the drill state shows its records and footer.
    EXPECT_EQ(F.Dump(), "MasterData1 GroupHeader1 GroupHeader1 MasterData1 GroupHeader1 GroupHeader1 "
                        "MasterData1 GroupHeader1 GroupHeader1 DetailData1 GroupFooter1");
}

TEST(EnginePages, NotifyListHearsEveryRecord) {
    EngineFixture F;
    auto* Master = F.AddBand<TvekMasterData>("MD", 0, 20);
    Master->SetRowCount(2);
    auto* Detail = F.AddBand<TvekDetailData>("DD", 30, 20);
    Detail->SetRowCount(2);
    NotifyProbe Probe;
    F.Engine->NotifyList->Add(nullptr);
    F.Engine->NotifyList->Add(&Probe);
    ASSERT_TRUE(F.Run());
    EXPECT_EQ(Probe.Heard.join(' '), "MD DD DD MD DD DD");
}

TEST(EnginePages, StopReportEndsTheLoopsAndKeepsWhatWasBuilt) {
    EngineFixture F;
    auto* Master = F.AddBand<TvekMasterData>("MD", 0, 100);
    Master->SetRowCount(100);
    int Printed = 0;
    F.Report->OnBeforePrint = [&](TvekComponent* C) {
        if (C == Master && ++Printed == 5) F.Engine->StopReport();
    };
    EXPECT_TRUE(F.Run());
    EXPECT_EQ(F.Dump(), "MD MD MD | MD MD");
    EXPECT_FALSE(F.Engine->Running);
    F.Report->SetTerminated(false);
}

TEST(EnginePages, SubreportOnParentPrintsIntoItsBand) {
    EngineFixture F;
    auto* Master = F.AddBand<TvekMasterData>("MD", 0, 30);
    Master->SetRowCount(1);
    Master->FStretched = true;
    TvekReportPage* SubPage = F.AddPage("SubPage");
    auto* Sub = new TvekSubreport(Master);
    Sub->SetName("Sub");
    Sub->SetBounds(100, 10, 300, 20);
    Sub->SetPage(SubPage);
    Sub->FPrintOnParent = true;
    auto* Inner = F.AddBand<TvekMasterData>("Inner", 0, 25, SubPage);
    Inner->SetRowCount(3);
    F.AddMemo(Inner, "InnerText", nullptr, "x", 0, 25, 5, 50);
    F.AddBand<TvekFooter>("Footer", 40, 20);

    ASSERT_TRUE(F.Run());
    ASSERT_EQ(F.Store.Pages.size(), 1u);
    const RecordedBand& Band = F.Store.Pages[0].Bands[0];
    EXPECT_EQ(Band.Name, "MD");
    EXPECT_EQ(Band.Texts.join(','), "x,x,x");
    // The three copied texts sit inside the band, one below the other, at the subreport's place.
    ASSERT_EQ(Band.ObjectTops.size(), 4u);
    EXPECT_EQ(Band.ObjectTops[1], 10);
    EXPECT_EQ(Band.ObjectTops[3], 60);
    EXPECT_EQ(Band.Height, 85);
    EXPECT_EQ(F.Store.Tops(0), "MD@0 Footer@85");
    // The copies are gone after the print.
    EXPECT_EQ(Master->Objects().size(), 1u);
}

TEST(EnginePages, CancelledDialogStopsTheRunBeforeAnythingIsBuilt) {
    for (int Result : {mrOk, mrCancel}) {
        SCOPED_TRACE(Result);
        EngineFixture F;
        F.AddBand<TvekReportTitle>("Title", 0, 20);
        // A hidden page is not shown, though it has controls.
        auto* Hidden = new TvekDialogPage(F.Report.get());
        Hidden->SetName("HiddenPage");
        Hidden->SetVisible(false);
        (new TvekDialogControl(Hidden))->SetName("HiddenButton");
        auto* Dialog = new TvekDialogPage(F.Report.get());
        Dialog->SetName("DialogPage1");
        Dialog->SetBorderStyle(bsToolWindow);
        auto* Empty = new TvekDialogPage(F.Report.get());
        Empty->SetName("DialogPage2");
        // A dataset on a dialog page is no control of its form.
        (new TvekUserDataSet(Empty))->SetName("DialogData");
        auto* Button = new TvekDialogControl(Dialog);
        Button->SetName("Button1");
        QStringList Shown;
        F.Engine->OnRunDialog = [&](TvekDialogPage* Page) {
            Shown << Page->Name();
            // A host showing the page itself gets the form framed as the page asks.
            EXPECT_EQ(Page->Form()->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
            Page->SetModalResult(Result);
        };
        EXPECT_EQ(F.Run(), Result == mrOk);
        EXPECT_EQ(Shown.join(' '), "DialogPage1"); // a page without controls is not shown
        EXPECT_EQ(F.Dump(), Result == mrOk ? "Title" : "");
        EXPECT_EQ(F.Store.Finishes, 1);
        EXPECT_FALSE(F.Engine->Running);
    }
}

TEST(EnginePages, BreaksAndBandsOutsideABuildDoNothing) {
    EngineFixture F;
    auto* Band = F.AddBand<TvekMasterData>("MD", 0, 20);
    Band->SetRowCount(1);
    ASSERT_TRUE(F.Run());
    // A script may still call the engine after the build, when the template's bands may be gone.
    F.Engine->NewPage();
    F.Engine->NewColumn();
    F.Engine->EndPage();
    F.Engine->ShowBand(Band);
    EXPECT_EQ(F.Dump(), "MD");
    EXPECT_EQ(F.Engine->Page(), nullptr);
}

TEST(EnginePages, ManualBuildPrintsWhatTheHostAsksFor) {
    EngineFixture F;
    auto* Band = F.AddBand<TvekChild>("Manual", 0, 20);
    F.AddBand<TvekPageFooter>("PF", 300, 20);
    // The host reaches the engine as the report gives it: through the engine interface.
    F.Report->OnManualBuild = [&](TvekComponent* Page) {
        EXPECT_EQ(Page, F.Page);
        TvekCustomEngine* Engine = F.Engine.get();
        Engine->ShowBand(Band);
        Engine->NewPage();
        Engine->ShowBandByName("Manual");
        Engine->ShowBand(TvekPageFooter::StaticClass());
    };
    ASSERT_TRUE(F.Run());
    EXPECT_EQ(F.Dump(), "Manual PF | Manual PF");
}

TEST(EnginePages, SubreportReachingItsOwnPagePrintsOnce) {
    EngineFixture F;
    auto* Master = F.AddBand<TvekMasterData>("MD", 0, 30);
    Master->SetRowCount(1);
    TvekReportPage* SubPage = F.AddPage("SubPage");
    F.AddSubreport(Master, "Outer", SubPage);
    auto* Inner = F.AddBand<TvekMasterData>("Inner", 0, 20, SubPage);
    Inner->SetRowCount(1);
    auto* Again = new TvekSubreport(Inner);
    Again->SetName("Again");
    Again->SetBounds(0, 0, 100, 20);
    Again->SetPage(SubPage);
    ASSERT_TRUE(F.Run());
    EXPECT_EQ(F.Dump(), "MD Inner");
}

// A title's chain of children longer than the page goes on to the next page, each child once, as the
// same chain under a data band does; the page header prints once a page in both orders of the two.
TEST(EnginePages, TitleChildChainLongerThanThePageContinuesOnTheNextPage) {
    const struct {
        bool TitleFirst;
        const char* Pages;
    } Cases[] = {
        // 377.95 units a page: the header and title take 40, sixteen children of 20 fit below them.
        {false, "PH T C0 C1 C2 C3 C4 C5 C6 C7 C8 C9 C10 C11 C12 C13 C14 C15 | "
                "PH C16 C17 C18 C19 C20 C21 C22 C23 C24 C25 C26 C27 C28 C29"},
        // The title first: its children fill the first page, and the header opens the second.
        {true, "T C0 C1 C2 C3 C4 C5 C6 C7 C8 C9 C10 C11 C12 C13 C14 C15 C16 | "
               "PH C17 C18 C19 C20 C21 C22 C23 C24 C25 C26 C27 C28 C29"},
    };
    for (const auto& C : Cases) {
        EngineFixture F;
        F.Page->FTitleBeforeHeader = C.TitleFirst;
        F.AddBand<TvekPageHeader>("PH", 0, 20);
        TvekBand* Parent = F.AddBand<TvekReportTitle>("T", 30, 20);
        for (int I = 0; I < 30; ++I) {
            auto* Child = F.AddBand<TvekChild>(QStringLiteral("C%1").arg(I), 60 + 30 * I, 20);
            Parent->SetChild(Child);
            Parent = Child;
        }
        ASSERT_TRUE(F.Run());
        EXPECT_EQ(F.Dump(), C.Pages) << "title first: " << C.TitleFirst;
    }
}

// Subreports nest as deep as the engine allows; one level more ends the build with an error that
// names the page, long before the stack would.
TEST(EnginePages, SubreportsNestedTooDeeplyEndTheBuildWithAnError) {
    for (const int Depth : {TvekEngine::MaxSubreportDepth, TvekEngine::MaxSubreportDepth + 1}) {
        EngineFixture F;
        auto* Master = F.AddBand<TvekMasterData>("MD", 0, 30);
        Master->SetRowCount(1);
        TvekBand* Host = Master;
        for (int I = 1; I <= Depth; ++I) {
            TvekReportPage* SubPage = F.AddPage(QStringLiteral("Sub%1").arg(I));
            F.AddSubreport(Host, QStringLiteral("S%1").arg(I), SubPage);
            Host = F.AddBand<TvekMasterData>(QStringLiteral("MD%1").arg(I), 0, 20, SubPage);
            static_cast<TvekMasterData*>(Host)->SetRowCount(1);
        }
        if (Depth == TvekEngine::MaxSubreportDepth) {
            ASSERT_TRUE(F.Run());
            EXPECT_TRUE(F.Dump().endsWith(QStringLiteral("MD%1").arg(Depth)));
            continue;
        }
        try {
            F.Run();
            FAIL() << "no error";
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(),
                      QStringLiteral("The subreport page Sub%1 lies more than %2 subreports deep: "
                                     "the subreports are nested too deeply to print")
                          .arg(Depth)
                          .arg(TvekEngine::MaxSubreportDepth));
        }
        EXPECT_FALSE(F.Engine->Running);
    }
}

// Margins that leave no paper, or lie beyond its edge, are refused before anything is printed, as the
// page settings refuse them: no export can then keep a part of the page that another drops.
TEST(EnginePages, MarginsOffThePaperAreRefused) {
    const struct {
        double Left, Top, Right, Bottom;
        const char* Error; // empty: the page prints
    } Cases[] = {
        {10, 10, 10, 10, ""},
        {0, 0, 0, 0, ""},
        {-100, -100, -100, -100, "Page1: the left margin is -100 mm; a margin cannot be negative"},
        {10, 10, 10, -0.5, "Page1: the bottom margin is -0.5 mm; a margin cannot be negative"},
        {110, 10, 110, 10, "Page1: the margins are wider than the paper"},
        {10, 60, 10, 60, "Page1: the margins are higher than the paper"},
        {std::nan(""), 10, 10, 10, "Page1: the left margin is nan mm; a margin cannot be negative"},
    };
    for (const auto& C : Cases) {
        EngineFixture F;
        F.Page->SetLeftMargin(C.Left);
        F.Page->SetTopMargin(C.Top);
        F.Page->SetRightMargin(C.Right);
        F.Page->SetBottomMargin(C.Bottom);
        F.AddBand<TvekReportTitle>("T", 0, 20);
        if (*C.Error == 0) {
            EXPECT_TRUE(F.Run());
            EXPECT_EQ(F.Dump(), "T");
            continue;
        }
        try {
            F.Run();
            ADD_FAILURE() << "no error for " << C.Error;
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), C.Error);
        }
        EXPECT_TRUE(F.Store.Pages.empty()) << C.Error;
    }
}

} // namespace engine_pages_test
