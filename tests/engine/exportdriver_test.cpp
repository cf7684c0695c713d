// The export driver: the order of the filter's callbacks, page ranges, the page background object,
// the data-only and header/footer switches, auto-width text, stopping and errors.

#include "engine/vekExportDriver.h"
#include "tests/engine/pagedrawing_support.h"
#include <QtCore/QRegularExpression>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

using namespace vekora;

namespace exportdriver_test {

using namespace pagedrawing_support;

// Writes every callback as a word: "Start", "StartPage:1", object names, "FinishPage:1", "Finish".
class TRecordingExportFilter : public TvekCustomExportFilter {
public:
    explicit TRecordingExportFilter(TComponent* AOwner) : TvekCustomExportFilter(AOwner) {
        ShowDialog = false;
        ShowProgress = false;
    }
    TModalResult ShowModal() override {
        Calls << "ShowModal";
        return DialogResult;
    }
    bool Start() override {
        Calls << "Start";
        return StartResult;
    }
    void StartPage(TvekComponent* Page, int Index) override {
        Calls << QString("StartPage:%1").arg(Index);
        Started[Index] = Page;
    }
    bool LooksAhead() override { return Ahead; }
    void NextPage(TvekComponent* Page, int Index, const std::shared_ptr<void>&) override {
        Calls << QString("NextPage:%1").arg(Index);
        Next[Index] = Page;
    }
    void ExportObject(TvekComponent* Obj) override {
        Calls << Obj->Name();
        if (Obj->Name() == "_pagebackground")
            Background = {Obj->AbsLeft(), Obj->AbsTop(), Obj->AbsLeft() + Obj->Width(),
                          Obj->AbsTop() + Obj->Height()};
        if (auto* Memo = dynamic_cast<TvekCustomMemoView*>(Obj))
            Widths << Memo->Width(), Texts << Memo->Text();
        if (Obj->Name() == FailOn) throw EConvertError("broken object");
        if (Obj->Name() == StopOn) Report->SetTerminated(true);
    }
    void FinishPage(TvekComponent*, int Index) override {
        Calls << QString("FinishPage:%1").arg(Index);
        FailedAtFinishPage = Failed;
    }
    void Finish() override {
        Calls << "Finish";
        FailedAtFinish = Failed;
    }

    // The callbacks of page Index, StartPage to FinishPage.
    QStringList PageCalls(int Index) const {
        const int From = int(Calls.indexOf(QString("StartPage:%1").arg(Index)));
        const int To = int(Calls.indexOf(QString("FinishPage:%1").arg(Index)));
        return From < 0 || To < From ? QStringList() : Calls.mid(From, To - From + 1);
    }
    QStringList StartedPages() const { return Calls.filter("StartPage:"); }

    QStringList Calls;
    bool Ahead = false;
    // The page each StartPage and NextPage got, by index.
    std::map<int, TvekComponent*> Started, Next;
    QList<double> Widths;
    QStringList Texts;
    TvekRect Background{};
    TModalResult DialogResult = mrOk;
    bool StartResult = true;
    QString FailOn, StopOn;
    // What the driver told the last FinishPage and Finish: the run failed, write nothing.
    bool FailedAtFinishPage = false, FailedAtFinish = false;
};

class ExportDriverTest : public testing::Test {
protected:
    ExportDriverTest() {
        Report.EngineOptions()->NewSilentMode = simSilent;
        Filter.reset(TvekCustomExportFilter::CreateNoRegister<TRecordingExportFilter>());
    }
    // Pages with a page header, a master data band with two text objects, and a page footer.
    void MakePages(int Count) {
        for (int I = 0; I < Count; ++I) {
            TvekReportPage* Page = Pages.AddPage();
            AddMemo(AddBand<TvekPageHeader>(Page, "Header", 0, 10), "HeaderText", 0, 0, 50, 10, "Head");
            auto* Data = AddBand<TvekMasterData>(Page, "Data", 12, 20);
            AddMemo(Data, "Name", 0, 0, 50, 10, "N");
            AddMemo(Data, "Amount", 60, 0, 50, 10, "A");
            AddMemo(Page, "OnPage", 0, 40, 50, 10, "loose");
            AddBand<TvekPageFooter>(Page, "Footer", 100, 10);
        }
    }
    bool Export() { return vekExportPreviewPages(Pages, Filter.get()); }
    // Exports pages rebuilt apart with the links' PageThread (-1: as the cores allow), Here whether the
    // drawing thread rebuilds them.
    void RebuildApartInTurn(int PageThread, bool Here);
    // Pins the process to its first Count cores (false when it has fewer) until the test ends.
    bool PinToFirstCores(int Count) {
        CPU_ZERO(&Own);
        if (sched_getaffinity(0, sizeof Own, &Own) != 0 || CPU_COUNT(&Own) < Count) return false;
        cpu_set_t First;
        CPU_ZERO(&First);
        for (int Cpu = 0, Left = Count; Cpu < CPU_SETSIZE && Left > 0; ++Cpu)
            if (CPU_ISSET(Cpu, &Own)) {
                CPU_SET(Cpu, &First);
                --Left;
            }
        Pinned = sched_setaffinity(0, sizeof First, &First) == 0;
        return Pinned;
    }
    ~ExportDriverTest() override {
        if (Pinned) sched_setaffinity(0, sizeof Own, &Own);
    }
    cpu_set_t Own;
    bool Pinned = false;

    TvekReport Report;
    TTestPages Pages{&Report};
    std::unique_ptr<TRecordingExportFilter> Filter;
};

TEST_F(ExportDriverTest, RangeTwoAndFourToFiveSendsThosePagesInTheFixedOrder) {
    MakePages(6);
    Filter->PageNumbers = "2, 4-5";
    ASSERT_TRUE(Export());
    EXPECT_EQ(Filter->Calls.first(), "Start");
    EXPECT_EQ(Filter->Calls.last(), "Finish");
    EXPECT_EQ(Filter->StartedPages(), QStringList({"StartPage:1", "StartPage:3", "StartPage:4"}));
    // Bands in child order, each followed by its own objects; objects lying on the page are not sent.
    EXPECT_EQ(Filter->PageCalls(3).join(' '), "StartPage:3 _pagebackground Header HeaderText Data Name "
                                              "Amount Footer FinishPage:3");
    EXPECT_EQ(Filter->Report, &Report);
    EXPECT_GT(Filter->CreationTime, 0);
}

TEST_F(ExportDriverTest, PageRangesAreReadBeforeAnyWork) {
    MakePages(6);
    struct Case {
        const char* Range;
        bool Result;
        QStringList Pages;
    } Cases[] = {
        {"",
         true,
         {"StartPage:0", "StartPage:1", "StartPage:2", "StartPage:3", "StartPage:4", "StartPage:5"}},
        {"5-", true, {"StartPage:4", "StartPage:5"}},
        {"3,1", true, {"StartPage:0", "StartPage:2"}}, // always in page order
        {"4-9", true, {"StartPage:3", "StartPage:4", "StartPage:5"}},
        {"9", false, {}},   // no page of the report
        {"7-9", false, {}}, // neither
        {"2,x", false, {}}, // no range
        {"1-2-3", false, {}},
    };
    for (const Case& C : Cases) {
        Filter->Calls.clear();
        Report.Errors()->Clear();
        Filter->PageNumbers = C.Range;
        EXPECT_EQ(Export(), C.Result) << C.Range;
        EXPECT_EQ(Filter->StartedPages(), C.Pages) << C.Range;
        if (!C.Result) {
            EXPECT_FALSE(Filter->Calls.contains("Start")) << C.Range;
            EXPECT_EQ(Report.Errors()->Count(), 1) << C.Range;
        }
    }
}

TEST_F(ExportDriverTest, PageBackgroundCoversThePrintableAreaAtTheMargins) {
    MakePages(2);
    for (auto& Page : Pages.PageList) Page->FMirrorMargins = true;
    Filter->PageNumbers = "1";
    ASSERT_TRUE(Export());
    TvekReportPage* Page = Pages.PageList[0].get();
    EXPECT_NEAR(Filter->Background.Left, 10 * vk01cm, 1e-9);
    EXPECT_NEAR(Filter->Background.Top, 5 * vk01cm, 1e-9);
    EXPECT_NEAR(Filter->Background.Right - Filter->Background.Left, Page->Width() - 14 * vk01cm, 1e-9);
    EXPECT_NEAR(Filter->Background.Bottom - Filter->Background.Top, Page->Height() - 8 * vk01cm, 1e-9);
    // The page's position goes back to 0 when the export ends.
    EXPECT_EQ(Page->Left(), 0);
    EXPECT_EQ(Page->Top(), 0);

    // The second page of a mirrored report starts at the right margin.
    Filter->PageNumbers = "2";
    ASSERT_TRUE(Export());
    EXPECT_NEAR(Filter->Background.Left, 4 * vk01cm, 1e-9);
}

TEST_F(ExportDriverTest, SuppressedHeadersAndFootersShowOnFirstAndLastPageOnly) {
    MakePages(3);
    Filter->SuppressPageHeadersFooters = true;
    ASSERT_TRUE(Export());
    EXPECT_TRUE(Filter->PageCalls(0).contains("Header"));
    EXPECT_FALSE(Filter->PageCalls(0).contains("Footer"));
    EXPECT_FALSE(Filter->PageCalls(1).contains("Header"));
    EXPECT_FALSE(Filter->PageCalls(1).contains("Footer"));
    EXPECT_FALSE(Filter->PageCalls(2).contains("Header"));
    EXPECT_TRUE(Filter->PageCalls(2).contains("Footer"));
}

TEST_F(ExportDriverTest, DataOnlySendsOnlyObjectsOfDataBands) {
    MakePages(1);
    Filter->DataOnly = true;
    ASSERT_TRUE(Export());
    EXPECT_EQ(Filter->Calls.join(' '), "Start StartPage:0 Name Amount FinishPage:0 Finish");
}

TEST_F(ExportDriverTest, DialogAndStartDecideWhetherAnythingRuns) {
    MakePages(2);
    Filter->ShowDialog = true;
    Filter->DialogResult = mrCancel;
    EXPECT_FALSE(Export());
    EXPECT_EQ(Filter->Calls.join(' '), "ShowModal");

    Filter->Calls.clear();
    Filter->DialogResult = mrOk;
    Filter->StartResult = false;
    EXPECT_FALSE(Export());
    EXPECT_EQ(Filter->Calls.join(' '), "ShowModal Start");

    EXPECT_FALSE(vekExportPreviewPages(Pages, nullptr));
}

TEST_F(ExportDriverTest, AnErrorEndsTheRunWithFinishAndIsReported) {
    MakePages(3);
    Filter->FailOn = "Name";
    EXPECT_FALSE(Export());
    EXPECT_EQ(Filter->Calls.join(' '), "Start StartPage:0 _pagebackground Header HeaderText Data Name "
                                       "FinishPage:0 Finish");
    ASSERT_EQ(Report.Errors()->Count(), 1);
    EXPECT_EQ(Report.Errors()->Strings(0), "broken object");
    // The filter knows, so that it replaces no file with half a document.
    EXPECT_TRUE(Filter->FailedAtFinishPage);
    EXPECT_TRUE(Filter->FailedAtFinish);

    // With the silent mode that raises, the error reaches the caller after Finish.
    Report.EngineOptions()->NewSilentMode = simReThrow;
    Filter->Calls.clear();
    EXPECT_THROW(Export(), Exception);
    EXPECT_EQ(Filter->Calls.last(), "Finish");

    // The next run starts afresh.
    Filter->FailOn.clear();
    EXPECT_TRUE(Export());
    EXPECT_FALSE(Filter->FailedAtFinish);
}

TEST_F(ExportDriverTest, StoppingEndsAfterTheCurrentObjectAndCountsAsDone) {
    MakePages(3);
    Report.SetTerminated(true); // a stop left from before is cleared
    Filter->StopOn = "HeaderText";
    EXPECT_TRUE(Export());
    EXPECT_EQ(Filter->Calls.join(' '),
              "Start StartPage:0 _pagebackground Header HeaderText FinishPage:0 Finish");
    // A stop keeps what was done.
    EXPECT_FALSE(Filter->FailedAtFinish);
}

TEST_F(ExportDriverTest, AReportWithoutPagesIsAnErrorBeforeTheFilterStarts) {
    bool BeginCalled = false;
    Filter->OnBeginExport = [&](TObject*) { BeginCalled = true; };
    EXPECT_FALSE(Export());
    EXPECT_TRUE(Filter->Calls.isEmpty()) << Filter->Calls.join(' ').toStdString();
    EXPECT_FALSE(BeginCalled);
    ASSERT_EQ(Report.Errors()->Count(), 1);
    EXPECT_EQ(Report.Errors()->Strings(0), "the report has no pages");
}

TEST_F(ExportDriverTest, TextObjectsArriveWithMacrosExpandedAndAutoWidthApplied) {
    MakePages(2);
    TvekMemoView* Wide = AddMemo(Pages.PageList[0]->FindBand(TvekMasterData::StaticClass()), "Wide", 0, 0,
                                 500, 10, "Page of [TOTALPAGES#]");
    Wide->SetAutoWidth(true);
    Filter->PageNumbers = "1";
    ASSERT_TRUE(Export());
    const int At = int(Filter->Texts.indexOf(QRegularExpression("Page of 2\\s*")));
    ASSERT_GE(At, 0) << Filter->Texts.join('|').toStdString();
    EXPECT_GT(Filter->Widths[At], 20);
    EXPECT_LT(Filter->Widths[At], 150);
}

TEST_F(ExportDriverTest, CurrentPageWithoutAPreviewIsTheFirst) {
    MakePages(3);
    Filter->CurPage = true;
    Pages.CurPreviewPage = 3;
    ASSERT_TRUE(Export());
    EXPECT_EQ(Filter->StartedPages(), QStringList({"StartPage:0"}));
    // The page number stood for the current page during the export only.
    EXPECT_TRUE(Filter->PageNumbers.isEmpty());
    EXPECT_TRUE(Filter->CurPage);

    TRecordingPreview Preview;
    Report.SetPreview(&Preview);
    Filter->Calls.clear();
    ASSERT_TRUE(Export());
    Report.SetPreview(nullptr);
    EXPECT_EQ(Filter->StartedPages(), QStringList({"StartPage:2"}));
    EXPECT_TRUE(Filter->PageNumbers.isEmpty());
    EXPECT_TRUE(Preview.Calls.contains("Lock"));
}

} // namespace exportdriver_test

namespace exportdriver_test {

// The installed dot-matrix filter runs the report's print events around its export, also when the
// export fails, though not when its page range stops it first; other filters do not.
TEST_F(ExportDriverTest, DotMatrixFilterRunsThePrintEvents) {
    MakePages(2);
    QStringList Events;
    Report.OnPrintReport = [&](TObject*) { Events << "Print"; };
    Report.OnAfterPrintReport = [&](TObject*) { Events << "AfterPrint"; };
    ASSERT_TRUE(Export());
    EXPECT_TRUE(Events.isEmpty());

    vekDotMatrixExportFilter() = Filter.get();
    ASSERT_TRUE(Export());
    Filter->FailOn = "Name";
    EXPECT_FALSE(Export());
    // A page range that is wrong or names no page ends the export before its print events.
    Filter->FailOn.clear();
    for (const char* Range : {"2,x", "9"}) {
        Filter->PageNumbers = Range;
        EXPECT_FALSE(Export()) << Range;
    }
    EXPECT_EQ(Events.join(' '), "Print AfterPrint Print AfterPrint");

    // An error of the closing event is not dropped: it reaches the caller, after the export is done.
    Filter->PageNumbers.clear();
    Filter->Calls.clear();
    Report.OnAfterPrintReport = [&](TObject*) { throw EConvertError("after print failed"); };
    EXPECT_THROW(Export(), EConvertError);
    EXPECT_EQ(Filter->Calls.last(), "Finish");
    vekDotMatrixExportFilter() = nullptr;
}

// A filter that looks ahead is shown each page it will export next, once, right after StartPage of the
// page in hand and before any of its objects; StartPage of that page then gets the same page. The
// store is asked for every page once, and only a store that hands out held pages is looked ahead in.
TEST_F(ExportDriverTest, AFilterThatLooksAheadSeesEachNextPageBeforeThePageInHandIsDrawn) {
    MakePages(5);
    Filter->Ahead = true;
    std::map<int, int> Asked;
    TvekExportStoreLinks Links;
    Links.PageRef = [&](int Index) {
        ++Asked[Index];
        return std::shared_ptr<TvekReportPage>(std::shared_ptr<void>(), Pages.GetPage(Index));
    };
    struct Case {
        const char* Range;
        const char* Pages;
    } Cases[] = {
        {"", "S0 N1 F0 S1 N2 F1 S2 N3 F2 S3 N4 F3 S4 F4"},
        {"1,3-4", "S0 N2 F0 S2 N3 F2 S3 F3"},
        {"5", "S4 F4"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Range);
        Filter->Calls.clear();
        Filter->Started.clear();
        Filter->Next.clear();
        Asked.clear();
        Filter->PageNumbers = C.Range;
        ASSERT_TRUE(vekExportPreviewPages(Pages, Filter.get(), Links));
        QStringList Shown;
        for (const QString& Call : Filter->Calls)
            if (Call.startsWith("StartPage:") || Call.startsWith("NextPage:") ||
                Call.startsWith("FinishPage:"))
                Shown << Call.left(1) + Call.section(u':', 1);
        EXPECT_EQ(Shown.join(' ').toStdString(), C.Pages);
        for (const auto& [Index, Page] : Filter->Next) {
            EXPECT_EQ(Filter->Started[Index], Page) << Index;
            const qsizetype At = Filter->Calls.indexOf(QString("NextPage:%1").arg(Index));
            ASSERT_GT(At, 0);
            EXPECT_TRUE(Filter->Calls[At - 1].startsWith("StartPage:")) << Index;
        }
        for (const auto& [Index, Count] : Asked) EXPECT_EQ(Count, 1) << Index;
        EXPECT_EQ(Asked.size(), Filter->Started.size());
    }
    // Without held pages the filter is not looked ahead for.
    Filter->Calls.clear();
    Filter->PageNumbers.clear();
    ASSERT_TRUE(Export());
    EXPECT_TRUE(Filter->Calls.filter("NextPage:").isEmpty());
}

// A store that rebuilds apart has the pages of a looking-ahead filter rebuilt on a thread of its own,
// each once and in page order; what a rebuild reports reaches the report, and a rebuild that fails
// ends the export when that page's turn comes, the pages before it exported.
TEST_F(ExportDriverTest, PagesRebuiltApartComeFromAnotherThreadAndTheirErrorsInTurn) {
    RebuildApartInTurn(1, false);
}

// Without cores to spare for a page thread, the drawing thread rebuilds the pages apart itself, with
// the same pages, reports and failures; on a single core it always does.
TEST_F(ExportDriverTest, WithoutCoresToSpareTheDrawingThreadRebuildsThePagesApart) {
    RebuildApartInTurn(0, true);
}

TEST_F(ExportDriverTest, OnOneCoreTheDrawingThreadRebuildsThePagesApart) {
    ASSERT_TRUE(PinToFirstCores(1));
    RebuildApartInTurn(-1, true);
}

// Two cores the process may run on are enough for the page thread, however busy the rest of the
// machine is (its load average once kept every export on one core).
TEST_F(ExportDriverTest, OnTwoCoresAPageThreadRebuildsThePagesApart) {
    if (!PinToFirstCores(2)) GTEST_SKIP() << "fewer than two cores to run on";
    RebuildApartInTurn(-1, false);
}

void ExportDriverTest::RebuildApartInTurn(int PageThread, bool Here) {
    MakePages(6);
    Filter->Ahead = true;
    const std::thread::id Drawing = std::this_thread::get_id();
    std::mutex Lock;
    std::vector<int> Rebuilt;
    bool Elsewhere = true;
    int FailAt = -1;
    TvekExportStoreLinks Links;
    Links.PageThread = PageThread;
    Links.PageRef = [&](int Index) {
        return std::shared_ptr<TvekReportPage>(std::shared_ptr<void>(), Pages.GetPage(Index));
    };
    Links.RebuildApart = [&](int Index, QStringList& Errors) {
        const std::lock_guard<std::mutex> Locked(Lock);
        Rebuilt.push_back(Index);
        Elsewhere = Elsewhere && std::this_thread::get_id() != Drawing;
        if (Index == FailAt) throw EConvertError("damaged page");
        if (Index == 1) Errors << "page 2 has a picture that does not decode";
        return std::shared_ptr<TvekReportPage>(std::shared_ptr<void>(), Pages.PageList[size_t(Index)].get());
    };
    ASSERT_TRUE(vekExportPreviewPages(Pages, Filter.get(), Links));
    EXPECT_EQ(Rebuilt, std::vector<int>({0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Elsewhere, !Here);
    EXPECT_EQ(Filter->StartedPages().size(), 6);
    EXPECT_EQ(Report.Errors()->Text().trimmed(), "page 2 has a picture that does not decode");
    for (const auto& [Index, Page] : Filter->Started)
        EXPECT_EQ(Page, Pages.PageList[size_t(Index)].get()) << Index;

    Filter->Calls.clear();
    Report.Errors()->Clear();
    Rebuilt.clear();
    FailAt = 3;
    EXPECT_FALSE(vekExportPreviewPages(Pages, Filter.get(), Links));
    EXPECT_EQ(Filter->StartedPages(), QStringList({"StartPage:0", "StartPage:1", "StartPage:2"}));
    EXPECT_TRUE(Filter->Calls.contains("FinishPage:2"));
    EXPECT_TRUE(Report.Errors()->Text().contains("damaged page"));
}

} // namespace exportdriver_test
