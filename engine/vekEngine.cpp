/*
 * Builds a report's prepared pages: it runs the dialogs, then goes through report pages and data
 * rows and prints bands into PreviewPages. Control passes from Run to RunReportPages, RunPage and
 * ShowPage, which puts the page body between InitPage and EndPage; AddPage begins a sheet by
 * printing the bands in FHeaderList. The methods share the print position (CurX, CurY, CurColumn),
 * the current page FPage and flags that mark calls made from AddPage or EndPage. Initialize comes
 * first, and Finalize drops the pointers to bands and pages at the end.
 */
#include "engine/vekEngine.h"

#include "core/data/vekAggregate.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekDialogControls.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekFMX.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "rtl/DateUtils.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <algorithm>
#include <cmath>

namespace vekora {

namespace {
namespace vek_engine_run {

// When the build last let the event loop run. Every band asks, and a list of ten thousand rows would
// poll the event loop as often; a hundred times a second keeps a window as responsive.
thread_local QElapsedTimer EventsProcessed;
constexpr qint64 EventsInterval = 10; // ms

// Aggregates evaluate through the report; a report that is no aggregate host of its own is served
// through its calc host and its variables.
class EngineAggregateHost : public TvekAggregateHost {
public:
    // A null report is allowed: values are then Null and no variable is found.
    explicit EngineAggregateHost(TvekReport* AReport) : FReport(AReport) {}
    Variant Calc(const QString& Expression) override {
        IvekCalcHost* Host = FReport != nullptr ? vekCalcHost(FReport) : nullptr;
        return Host != nullptr ? Host->Calc(Expression) : Variant::Null();
    }
    void SetCurObject(const QString& Name) override {
        if (FReport != nullptr) FReport->SetCurObject(Name);
    }
    bool FindVariable(const QString& Name, Variant& Value) override {
        // The name is looked up first, so an unknown one returns false with Value untouched and
        // can be told from a variable that holds Null.
        if (FReport == nullptr || FReport->Variables()->IndexOf(Name) < 0) return false;
        Value = FReport->Variables()->Variables(Name);
        return true;
    }
    bool IsDataSetField(const QString& Text) override {
        Q_UNUSED(Text);
        return false;
    }

private:
    TvekReport* FReport;
};

} // namespace vek_engine_run
} // namespace

// --- header list ----------------------------------------------------------------------------------------

void TvekHeaderList::AddItem(TvekBand* ABand, double ALeft, bool AInKeepList) {
    // ABand may be null, as InitPage passes on whatever FindBand returns. Items are held by
    // unique_ptr, so a pointer to one stays good when the list grows during AddPage's loop.
    auto Item = std::make_unique<TvekHeaderListItem>();
    Item->Band = ABand;
    Item->Left = ALeft;
    Item->IsInKeepList = AInKeepList;
    FList.push_back(std::move(Item));
}

// Takes out only the first entry with this band; a band that is not listed changes nothing.
void TvekHeaderList::RemoveItem(TvekBand* ABand) {
    for (auto It = FList.begin(); It != FList.end(); ++It)
        if ((*It)->Band == ABand) {
            FList.erase(It);
            return;
        }
}

// --- construction ---------------------------------------------------------------------------------------

TvekEngine::TvekEngine(TvekReport* AReport)
    : TvekCustomEngine(AReport), FHeaderList(std::make_unique<TvekHeaderList>()),
      FVHeaderList(std::make_unique<TvekHeaderList>()) {
    // The report is asked at run time whether it is an aggregate host itself. If not, the engine
    // owns an adapter that stands in for it.
    TvekAggregateHost* Host = dynamic_cast<TvekAggregateHost*>(static_cast<TObject*>(AReport));
    if (Host == nullptr) {
        FAggregateHost = std::make_unique<vek_engine_run::EngineAggregateHost>(AReport);
        Host = FAggregateHost.get();
    }
    FAggregates = std::make_unique<TvekAggregateList>(Host);
    // There may be no canvas class; FFastCanvas is then left as it was.
    if (TvekFastCanvasClass CanvasClass = vekCanvasClass()) FFastCanvas = CanvasClass();
}

TvekEngine::~TvekEngine() = default;

bool TvekEngine::DoublePass() const {
    return Report != nullptr && Report->EngineOptions()->DoublePass;
}

bool TvekEngine::Terminated() const {
    return Report->Terminated();
}

// Gives Null when the report has no calc host.
Variant TvekEngine::Calc(const QString& Expression) {
    IvekCalcHost* Host = vekCalcHost(Report);
    return Host != nullptr ? Host->Calc(Expression) : Variant::Null();
}

void TvekEngine::ProcessEvents() {
    // A thread-safe build leaves the event loop alone, and without an application object there is
    // none to run.
    if (Report->EngineOptions()->EnableThreadSafe || QCoreApplication::instance() == nullptr) return;
    using namespace vek_engine_run;
    // The interval has expired only after more than 10 ms: bands printed 1 ms apart poll about
    // once in eleven calls.
    if (EventsProcessed.isValid() && !EventsProcessed.hasExpired(EventsInterval)) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 0);
    // Restarted after the events are handled, so the time they took does not count towards the
    // next interval.
    EventsProcessed.start();
}

Variant TvekEngine::GetAggregateValue(const QString& Name, const QString& Expression, TvekComponent* Band,
                                      int Flags) {
    // The engine adds where printing stands, so the result depends on FCurBand and CurVColumn at
    // the moment of the call.
    return FAggregates->GetValue(FCurBand, CurVColumn, Name, Expression, Band, Flags);
}

// Searches only the page being built. Callers must expect null, for a missing page as for a
// missing band.
TvekBand* TvekEngine::FindBand(TClass BandClass) const {
    return FPage != nullptr ? FPage->FindBand(BandClass) : nullptr;
}

void TvekEngine::ShowBand(TClass BandClass) {
    ShowBand(FindBand(BandClass));
}

void TvekEngine::NotifyObjects(TvekBand* Band) {
    // The count is read on each turn, so an object that shortens the list while it is notified
    // cannot push the index past the end.
    for (int I = 0; I < NotifyList->Count(); ++I)
        if (auto* Obj = static_cast<TvekComponent*>(NotifyList->Items(I))) Obj->OnNotify(Band);
}

// --- the run --------------------------------------------------------------------------------------------

bool TvekEngine::Run() {
    // A report always has its prepared pages; an engine without them has nowhere to build.
    if (PreviewPages == nullptr) return false;
    vek_engine_run::EventsProcessed.invalidate(); // the first band of a build lets the event loop run

    // A failed check ends the build before any event fires, but what Initialize set up still has
    // to be undone.
    if (!Initialize()) {
        Finalize();
        return false;
    }
    bool Result = false;
    try {
        // Two guards are nested here. Once OnStartReport has returned, OnStopReport is called
        // however the build ends, a cancelled dialog included. Finalize follows in each case, also
        // when one of the two handlers throws.
        Report->DataSets()->Initialize();
        Report->DoNotifyEvent(Report, Report->OnStartReport);
        try {
            if (RunDialogs()) {
                Result = true;
                // Source pages and their aggregates are registered before anything prints, and
                // only once even if two passes follow. Hidden and subreport pages are included.
                for (int I = 0; I < Report->PagesCount(); ++I) {
                    auto* P = dynamic_cast<TvekReportPage*>(Report->Pages(I));
                    if (P == nullptr) continue;
                    FPage = P;
                    PreviewPages->AddSourcePage(P);
                    FAggregates->AddItems(P);
                }
                // With a double pass the first run finds the number of pages. TotalPages is 0
                // during that run; if it builds 12 pages, the second run starts with TotalPages at
                // 12.
                FinalPass = !DoublePass();
                TotalPages = 0;
                PreviewPages->BeginPass();
                if (!FinalPass) FindUnreadData();
                RunReportPages();
                FUnreadData.clear();
                if (DoublePass()) {
                    TotalPages = PreviewPages->Count();
                    PreviewPages->CurPage = TotalPages - 1;
                    // The second run prints everything again, so the first run's pages and
                    // aggregate values have to go before it starts.
                    PreviewPages->ClearFirstPassPages();
                    FAggregates->ClearValues();
                    FinalPass = true;
                    RunReportPages();
                }
            }
        } catch (...) {
            Report->DoNotifyEvent(Report, Report->OnStopReport);
            throw;
        }
        Report->DoNotifyEvent(Report, Report->OnStopReport);
    } catch (...) {
        Finalize();
        throw;
    }
    Finalize();
    return Result;
}

// Resets the state of the run, prepares each report page and checks how datasets are used. Returns
// false when the report's error list holds anything, whether it came from PreparePage or from the
// checks below.
bool TvekEngine::Initialize() {
    FPrevFooterHeight = 0;
    PreviewPages->Initialize();
    PreviewPages->AddPageAction = apAdd;
    StartDate = Date();
    StartTime = Now();
    Running = true;
    FKeeping = false;
    FKeepBand = nullptr;
    FKeepHeader = false;
    FKeepFooter = false;
    FKeepCurY = 0;
    CurVColumn = 0;
    FOutputTo = nullptr;
    // A refresh or a drill-down rebuild starts from a report whose title has not printed yet.
    FTitlePrinted = false;
    FOutlineLevels.clear();
    FHBandNamesTree.clear();
    FAggregates->Clear();
    TStrings* Errors = Report->Errors();

    for (int I = 0; I < Report->PagesCount(); ++I) {
        auto* P = dynamic_cast<TvekReportPage*>(Report->Pages(I));
        if (P == nullptr) continue;
        FPage = P;
        PreparePage(Errors, false);
        PreparePage(Errors, true);
    }

    for (int I = 0; I < Report->PagesCount(); ++I) {
        auto* P = dynamic_cast<TvekReportPage*>(Report->Pages(I));
        if (P == nullptr) continue;
        // One dataset cannot drive two nested loops: the inner loop's First and Next would move
        // the row on which the outer loop stands. Such sharing is reported before printing starts.
        if (Report->DataSet() != nullptr && Report->DataSet() == P->DataSet()) {
            Errors->Add(QStringLiteral("Cannot use the same dataset for Report.DataSet and Page.DataSet"));
            break;
        }
        for (TvekBand* B : P->FSubBands) {
            auto* DB = static_cast<TvekDataBand*>(B);
            if (DB->DataSet() == nullptr) continue;
            // The band's dataset is not null here, so a report or page without a dataset cannot
            // match it.
            if (Report->DataSet() == DB->DataSet()) {
                Errors->Add(
                    QStringLiteral("Cannot use the same dataset for Report.DataSet and Band.DataSet"));
                break;
            }
            if (P->DataSet() == DB->DataSet()) {
                Errors->Add(QStringLiteral("Cannot use the same dataset for Page.DataSet and Band.DataSet"));
                break;
            }
        }
    }
    return Errors->Count() == 0;
}

void TvekEngine::Finalize() {
    // The report may put its template back after the build and free the bands and pages: nothing of
    // them may stay behind for a later call.
    auto Done = [this] {
        PreviewPages->Finish();
        Running = false;
        FPage = nullptr;
        FCurBand = nullptr;
        FLastBandOnPage = nullptr;
        FStartNewPageBand = nullptr;
        FVMasterBand = nullptr;
        FVPageList.clear();
        FKeepBand = nullptr;
        FKeepOutline = nullptr;
        FKeeping = false;
        FHeaderList->Clear();
        FVHeaderList->Clear();
        FOutlineLevels.clear();
        FHBandNamesTree.clear();
        FRunningSubPages.clear();
        FUnreadData.clear();
    };
    try {
        // Done runs whether or not this throws, so a dataset failure still leaves no pointers to
        // bands or pages; the exception then goes on to the caller.
        Report->DataSets()->Finalize();
    } catch (...) {
        Done();
        throw;
    }
    Done();
}

// Returns false on a cancel, and Run then builds nothing. A handler in OnRunDialogs takes over the
// whole sequence. Otherwise the visible dialog pages are shown in page order, and the first cancel
// skips the rest.
bool TvekEngine::RunDialogs() {
    // No progress window waits behind the dialog forms; it comes back when they are answered.
    struct TProgressPause {
        TvekReport* Report;
        bool Suspended;
        // Runs on each way out, a cancel or an exception included, and leaves alone a window that
        // was not suspended.
        ~TProgressPause() {
            if (Suspended) Report->ResumeProgressWindow();
        }
    } Pause{Report, Report->SuspendProgressWindow()};
    if (!Report->OnRunDialogs.trimmed().isEmpty()) {
        // The handler answers through element 0. It starts as true, so a handler that doesn't
        // touch it lets the build go on.
        Variant Params = VarArrayOf({Variant(true)});
        Report->DoParamEvent(Report->OnRunDialogs, Params);
        return Params.GetElement({0}).ToBool();
    }
    for (int I = 0; I < Report->PagesCount(); ++I) {
        auto* P = dynamic_cast<TvekDialogPage*>(Report->Pages(I));
        if (P == nullptr || !P->Visible()) continue;
        P->ApplyBorderStyle();
        // A form without controls has nothing to ask, though datasets may sit on its page.
        const auto& Objects = P->Objects();
        if (std::none_of(Objects.begin(), Objects.end(),
                         [](TvekComponent* C) { return Is<TvekDialogControl>(C); }))
            continue;
        // The first way available is used: the engine's own hook, then the registered service,
        // then a plain modal window. The first two leave their answer in ModalResult.
        if (OnRunDialog) {
            OnRunDialog(P);
            if (P->ModalResult() == mrCancel) return false;
        } else if (const auto& Run = vekReportServices().RunDialogPage) {
            Run(P);
            if (P->ModalResult() == mrCancel) return false;
        } else if (P->ShowModal() == mrCancel) {
            return false;
        }
    }
    return true;
}

// Prints the report pages once or, with a report dataset, once per row: 3 rows and 2 visible main
// pages give 6 calls of RunPage. An empty dataset prints nothing.
void TvekEngine::RunReportPages() {
    FFirstReportPage = true;
    auto RunPages = [this] {
        for (int I = 0; I < Report->PagesCount(); ++I) {
            auto* P = dynamic_cast<TvekReportPage*>(Report->Pages(I));
            if (P == nullptr) continue;
            FPage = P;
            if (!P->IsSubReport() && P->Visible()) RunPage(P);
            if (Terminated()) break;
            // Not set again for later rows of the report's dataset, so InitPage no longer moves
            // FirstPage then.
            FFirstReportPage = false;
        }
    };
    TvekDataSet* DS = Report->DataSet();
    if (DS == nullptr) {
        RunPages();
        return;
    }
    DS->First();
    while (!DS->Eof()) {
        if (Terminated()) break;
        RunPages();
        DS->Next();
    }
}

// A subreport page prints only its band tree at the current position: InitPage and EndPage are not
// called for it, and its own print events don't fire. A main page runs ShowPage once per row of
// its dataset. Without a dataset it runs PageCount times.
void TvekEngine::RunPage(TvekReportPage* APage) {
    if (APage->IsSubReport()) {
        // A subreport that reaches its own page again (directly or through others) would print
        // without end: the inner one prints nothing.
        if (std::find(FRunningSubPages.begin(), FRunningSubPages.end(), APage) != FRunningSubPages.end())
            return;
        // Stops long chains of different subreport pages, which the test for a repeated page lets
        // through.
        if (int(FRunningSubPages.size()) >= MaxSubreportDepth)
            throw Exception(QStringLiteral("The subreport page %1 lies more than %2 subreports deep: the "
                                           "subreports are nested too deeply to print")
                                .arg(APage->Name())
                                .arg(MaxSubreportDepth));
        // FRunningSubPages works as a stack. The page is popped on both ways out, so the same
        // subreport can print again later; a page left on it would be skipped from then on.
        FRunningSubPages.push_back(APage);
        try {
            ShowBandTree(APage);
        } catch (...) {
            FRunningSubPages.pop_back();
            throw;
        }
        FRunningSubPages.pop_back();
        return;
    }
    FIsFirstBand = true;
    Report->DoNotifyEvent(APage, APage->FOnBeforePrint);
    if (TvekDataSet* DS = APage->DataSet()) {
        DS->First();
        while (!DS->Eof() && !Terminated()) {
            ShowPage();
            DS->Next();
        }
    } else {
        for (int I = 0; I < APage->PageCount(); ++I) {
            if (Terminated()) break;
            ShowPage();
        }
    }
    Report->DoNotifyEvent(APage, APage->FOnAfterPrint);
}

// Prints one instance of FPage: the opening bands, objects lying directly on the page, the body
// and the closing bands, in that order. A manual build handler, the report's before the page's,
// replaces the band tree as the body.
void TvekEngine::ShowPage() {
    if (!CanShow(FPage, Report->EngineOptions()->PrintIfEmpty)) return;
    InitPage();

    // Objects placed on the page itself print once per page instance, through a band of their own.
    std::vector<TvekComponent*> FreeObjects;
    // Collected first, because giving a child another parent changes the list this loop walks.
    for (TvekComponent* C : FPage->Objects())
        if (!C->IsKind(okBand)) FreeObjects.push_back(C);
    if (!FreeObjects.empty()) {
        // A copy of the full child order, bands included. Restore takes all the children off and
        // puts them back in this order, so the template page is as before and its next instance
        // prints the same.
        const std::vector<TvekComponent*> PageOrder = FPage->Objects();
        auto FreeBand = std::make_unique<TvekNullBand>(nullptr);
        FreeBand->SetName(QStringLiteral("_PageObjects"));
        FreeBand->SetFont(FPage->Font());
        FreeBand->SetBounds(0, 0, PageWidth, PageHeight);
        const double SaveCurY = CurY;
        auto Restore = [&] {
            for (TvekComponent* C : PageOrder) C->SetParent(nullptr);
            FreeBand->SetParent(nullptr);
            for (TvekComponent* C : PageOrder) C->SetParent(FPage);
        };
        // The band stands on the page while it prints, so that its objects still reach their page and
        // report: their expressions, page numbers and data are computed as on any band.
        FreeBand->SetParent(FPage);
        for (TvekComponent* C : FreeObjects) C->SetParent(FreeBand.get());
        try {
            FreeBand->AlignChildren();
            ShowBand(FreeBand.get());
        } catch (...) {
            Restore();
            throw;
        }
        Restore();
        // The page's own objects take up no space: the bands start where they would have started
        // without them.
        CurY = SaveCurY;
    }

    if (Report->OnManualBuild)
        Report->OnManualBuild(FPage);
    else if (!FPage->FOnManualBuild.trimmed().isEmpty())
        Report->DoNotifyEvent(FPage, FPage->FOnManualBuild);
    else
        ShowBandTree(FPage);

    // Tells EndPage that this is the closing sheet, with the summary and the footer's last-page
    // setting. It is cleared on failure too, so it cannot leak into another page.
    FIsLastPage = true;
    FEndlessResize = FPage->FEndlessHeight || FPage->FEndlessWidth;
    if (FEndlessResize) {
        // Margins and paper sizes are in millimetres, and vk01cm converts them to the engine's
        // units. PageWidth is already in those units and leaves the margins out.
        FEndlessWidth = FPage->FEndlessWidth
                            ? (FPage->LeftMargin() + FPage->RightMargin()) * vk01cm + PageWidth
                            : FPage->PaperWidth() * vk01cm;
        if (FPage->FEndlessHeight) {
            // The page ends right under its content. With CurY at 500, a page footer of 40 and no
            // column footer, PageHeight becomes 540; without a summary, EndPage then puts the
            // footer at 500.
            PageHeight = FooterHeight() + CurY;
            FEndlessHeight = GetPageHeight() + (FPage->TopMargin() + FPage->BottomMargin()) * vk01cm;
        } else {
            FEndlessHeight = FPage->PaperHeight() * vk01cm;
        }
    }
    try {
        EndPage();
    } catch (...) {
        FIsLastPage = false;
        throw;
    }
    FIsLastPage = false;
    // Comes after EndPage, because a summary may have changed both sizes there.
    if (FEndlessResize) ResizeLastPage(FEndlessWidth, FEndlessHeight);
    FEndlessResize = false;
}

// Takes the size in the engine's units, margins included, and divides it back to millimetres. Does
// nothing when there is no prepared page.
void TvekEngine::ResizeLastPage(double AWidth, double AHeight) {
    const int Index = PreviewPages->Count() - 1;
    if (Index < 0) return;
    TvekReportPage* Prepared = PreviewPages->GetPage(Index);
    if (Prepared == nullptr) return;
    Prepared->SetSizeAndDimensions(vekCustomPaperSize, AWidth / vk01cm, AHeight / vk01cm);
    PreviewPages->ModifyPage(Index, Prepared);
}

// Sets up the print position and opens the sheet. The header list and the page size must be ready
// before AddPage, which prints from them.
void TvekEngine::InitPage() {
    CheckMargins(FPage);
    FHeaderList->Clear();
    const bool TitleFirst = FPage->FTitleBeforeHeader;
    TvekBand* Title = FindBand(TvekReportTitle::StaticClass());
    TvekBand* Header = FindBand(TvekPageHeader::StaticClass());
    // AddPage prints in list order, so this alone decides whether the title or the page header
    // comes first.
    FHeaderList->AddItem(TitleFirst ? Title : Header, 0, false);
    FHeaderList->AddItem(TitleFirst ? Header : Title, 0, false);

    PageHeight = FPage->PrintableHeight();
    PageWidth = FPage->PrintableWidth();
    CurX = 0;
    CurY = 0;
    CurColumn = 1;
    FPageCurX = 0;
    FVMasterBand = nullptr;
    FIsFirstPage = true;
    FIsLastPage = false;
    if (PreviewPages->Outline) PreviewPages->Outline->LevelRoot();
    if (FPage->FResetPageNumbers) PreviewPages->ResetLogicalPageNumber();

    // A page that continues on the previous sheet starts below what is already there and gets no
    // page header. Its title is shown directly and taken off the list, so that a later sheet
    // doesn't print it. With no sheet yet, there is nothing to continue and a new one is added.
    if (PreviewPages->Count() == 0 || !FPage->FPrintOnPreviousPage) {
        AddPage();
    } else {
        PreviewPages->CurPage = PreviewPages->Count() - 1;
        CurY = PreviewPages->GetLastY(0);
        FHeaderList->RemoveItem(Title);
        ShowBand(Title);
    }
    if (FFirstReportPage) PreviewPages->FirstPage = PreviewPages->CurPage;

    // Columns start above the column header. That band is shown directly on this sheet and listed
    // only afterwards, so AddPage repeats it on the following sheets without printing it twice
    // here.
    FFirstColumnY = CurY;
    TvekBand* ColumnHeader = FindBand(TvekColumnHeader::StaticClass());
    ShowBand(ColumnHeader);
    FHeaderList->AddItem(ColumnHeader, 0, false);
    // Keeps the title off later sheets even if AddPage passed it over.
    FHeaderList->RemoveItem(Title);
    AddPageOutline();
}

// The page settings dialog refuses these margins too. Printed anyway, the page's objects would lie off
// the paper, and each export would keep a different part of them.
void TvekEngine::CheckMargins(const TvekReportPage* APage) {
    const struct {
        const char* Side;
        double Value;
    } Margins[] = {{"left", APage->LeftMargin()},
                   {"top", APage->TopMargin()},
                   {"right", APage->RightMargin()},
                   {"bottom", APage->BottomMargin()}};
    // The comparisons are negated so that a NaN, which compares false, is refused too; a margin of
    // 0 passes.
    for (const auto& M : Margins)
        if (!(M.Value >= 0))
            throw Exception(QStringLiteral("%1: the %2 margin is %3 mm; a margin cannot be negative")
                                .arg(APage->Name(), QLatin1String(M.Side))
                                .arg(M.Value));
    // Margins that use up the paper exactly are refused as well: 105 and 105 on a width of 210
    // leave nothing to print on.
    if (!(APage->LeftMargin() + APage->RightMargin() < APage->PaperWidth()))
        throw Exception(QStringLiteral("%1: the margins are wider than the paper").arg(APage->Name()));
    if (!(APage->TopMargin() + APage->BottomMargin() < APage->PaperHeight()))
        throw Exception(QStringLiteral("%1: the margins are higher than the paper").arg(APage->Name()));
}

// Starts a sheet and prints what belongs at its top: an overlay that lies under the rest, then the
// listed bands, each at its own left position. CurX is put back at the end, while CurY stays below
// the printed bands.
void TvekEngine::AddPage() {
    FPrevFooterHeight = 0;
    PreviewPages->AddPage(FPage);
    CurY = 0;
    auto* Overlay = static_cast<TvekOverlay*>(FindBand(TvekOverlay::StaticClass()));
    // This overlay prints first so that the other bands lie over it, and CurY goes back to 0
    // because it takes up no space.
    if (Overlay != nullptr && !Overlay->FPrintOnTop) {
        ShowBand(Overlay);
        CurY = 0;
    }
    FFirstColumnY = 0;
    const double SaveCurX = CurX;

    // Printing a header may add to the list (a group header that starts there); index, not iterate.
    for (int I = 0; I < FHeaderList->Count(); ++I) {
        TvekHeaderListItem* Item = FHeaderList->Items(I);
        CurX = Item->Left;
        TvekBand* Band = Item->Band;
        // A null band stands for one that the page doesn't have, or for a title that has already
        // had its turn.
        if (Band == nullptr || Band == FStartNewPageBand) continue;
        if (auto* PH = dynamic_cast<TvekPageHeader*>(Band);
            PH != nullptr && FIsFirstPage && !PH->FPrintOnFirstPage) {
            // A header barred from the first page can still let its child band print in its place.
            if (!PH->FPrintChildIfInvisible) continue;
            Band = PH->Child();
            if (Band == nullptr) continue;
        }
        const bool IsHeader = Is<TvekHeader>(Band);
        // Headers held in a block that is being kept together are passed over, unless FKeepFooter
        // is set.
        if (((IsHeader && FKeepHeader) || Item->IsInKeepList) && !FKeepFooter) continue;
        if (IsHeader && (FDontShowHeaders || Band == FLastBandOnPage)) continue;
        if (Is<TvekGroupHeader>(Band) && FDontShowHeaders) continue;

        Band->FOverflow = true;
        const int SaveLine = CurLine;
        const int SaveLineThrough = CurLineThrough;
        // While the band prints, the line counters show the band's own numbers and not those
        // current when the sheet began. Reset brings the current ones back, also after an
        // exception.
        CurLine = Band->FLineN;
        CurLineThrough = Band->FLineThrough;
        FCallFromAddPage = true;
        FCallFromPHeader = Is<TvekPageHeader>(Band);
        // Cleared before the title prints: if that starts another sheet, the nested AddPage walks
        // the same list and must not meet the title again.
        if (Is<TvekReportTitle>(Band)) Item->Band = nullptr;
        auto Reset = [&] {
            Band->FOverflow = false;
            FCallFromAddPage = false;
            FCallFromPHeader = false;
            CurLine = SaveLine;
            CurLineThrough = SaveLineThrough;
        };
        const int PageBefore = PreviewPages->CurPage;
        try {
            ShowBand(Band);
        } catch (...) {
            Reset();
            throw;
        }
        // Columns start below the page header at its printed height, stretching included.
        if (Is<TvekPageHeader>(Band)) FFirstColumnY = Band->FStretchedHeight;
        if (FIsFirstBand && Is<TvekReportTitle>(Band)) FTitlePrinted = true;
        Reset();
        // A title's children went on to the next page, and that page printed the rest of the list.
        if (PreviewPages->CurPage != PageBefore) break;
    }
    CurX = SaveCurX;
}

// Closes a sheet: the column, the summary on the last sheet, the page footer, then an overlay that
// lies on top. If printing the summary leads back here, FCallFromEndPage keeps the nested call
// from ending the column or printing the summary a second time.
void TvekEngine::EndPage() {
    if (FPage == nullptr) return;
    if (!FCallFromEndPage) EndColumn();
    if (!FIsLastPage) {
        CurX = FPageCurX;
        CurColumn = 1;
    }
    if (FIsLastPage && !FCallFromEndPage) {
        FCallFromEndPage = true;
        try {
            TvekBand* Summary = FindBand(TvekReportSummary::StaticClass());
            const double Before = CurY;
            ShowBand(Summary);
            if (Summary != nullptr && FPage->FEndlessHeight) {
                // An endless page grows by what the summary took, so that the footer stays below
                // it: a height of 540 and a summary of 60 give 600.
                PageHeight += CurY - Before;
                FEndlessWidth = (FPage->LeftMargin() + FPage->RightMargin()) * vk01cm + PageWidth;
                FEndlessHeight = PageHeight + (FPage->TopMargin() + FPage->BottomMargin()) * vk01cm;
                FEndlessResize = true;
            }
        } catch (...) {
            FCallFromEndPage = false;
            throw;
        }
        FCallFromEndPage = false;
    }
    if (auto* Footer = static_cast<TvekPageFooter*>(FindBand(TvekPageFooter::StaticClass()))) {
        // The footer is placed from the bottom of the page, wherever the bands above it ended.
        CurY = PageHeight - Footer->Height();
        // Remembered for a following report page that prints on this same sheet, where FreeSpace
        // must leave room for the footer already there. AddPage sets it back to 0.
        FPrevFooterHeight =
            FIsLastPage && Footer->FPrintOnLastPage && !FCallFromEndPage ? Footer->Height() : 0;
        ShowPageBand(Footer);
    }
    auto* Overlay = static_cast<TvekOverlay*>(FindBand(TvekOverlay::StaticClass()));
    if (Overlay != nullptr && Overlay->FPrintOnTop) {
        // Drawn from the top of the sheet, over everything already printed on it.
        CurY = 0;
        ShowPageBand(Overlay);
    }
    FIsFirstPage = false;
}

// Prints a page footer or an overlay at CurY. A footer that its first-page or last-page setting
// rules out adds no object and keeps its aggregates, which then run on into the next footer; CurY
// moves on all the same.
void TvekEngine::ShowPageBand(TvekBand* Band) {
    bool Skipped = false;
    StretchedPrint(Band, [&] {
        if (!Band->Visible()) return;
        Band->SetLeft(0);
        Band->SetTop(CurY);
        if (auto* Footer = dynamic_cast<TvekPageFooter*>(Band)) {
            if ((FIsFirstPage && !Footer->FPrintOnFirstPage) ||
                (FIsLastPage && !Footer->FPrintOnLastPage && !FCallFromEndPage))
                Skipped = true;
        }
        if (!Skipped && !PreviewPages->BandExists(Band)) PreviewPages->AddObject(Band);
        CurY += Band->Height();
    });
    if (!Skipped) FAggregates->Reset(Band);
}

// --- geometry -------------------------------------------------------------------------------------------

double TvekEngine::GetPageHeight() {
    // An endless page is as high as what has been printed so far plus its footers.
    if (FPage != nullptr && FPage->FEndlessHeight) return FooterHeight() + CurY;
    return PageHeight;
}

double TvekEngine::FreeSpace() {
    // An endless page has no bottom to run into, so the answer is a height that ordinary bands
    // don't reach.
    if (FPage != nullptr && FPage->FEndlessHeight) return 1000000;
    // The sheet already carries the footer of the page before, which counts in place of this
    // page's footers: a height of 1000, a footer of 50 and CurY at 700 leave 250.
    if (FPrevFooterHeight != 0) return GetPageHeight() - FPrevFooterHeight - CurY;
    return GetPageHeight() - FooterHeight() - CurY;
}

namespace {
namespace vek_engine_run {
// Follows the chain of child bands: a band of 30 with a child of 12 gives 42, and a null band
// gives 0.
double BandChainHeight(TvekBand* Band) {
    double Result = 0;
    for (TvekBand* B = Band; B != nullptr; B = B->Child()) Result += B->Height();
    return Result;
}
} // namespace vek_engine_run
} // namespace

double TvekEngine::HeaderHeight() {
    return vek_engine_run::BandChainHeight(FindBand(TvekColumnHeader::StaticClass())) +
           vek_engine_run::BandChainHeight(FindBand(TvekPageHeader::StaticClass()));
}

// A missing footer counts as 0. FreeSpace subtracts this sum, while the height of an endless page
// adds it.
double TvekEngine::FooterHeight() {
    double Result = 0;
    if (TvekBand* B = FindBand(TvekColumnFooter::StaticClass())) Result += B->Height();
    if (TvekBand* B = FindBand(TvekPageFooter::StaticClass())) Result += B->Height();
    return Result;
}

// --- outline --------------------------------------------------------------------------------------------

void TvekEngine::AddPageOutline() {
    TvekCustomOutline* Outline = PreviewPages->Outline.get();
    if (Outline == nullptr || FPage->FOutlineText.isEmpty()) return;
    // Page entries belong at the top level, whatever level the bands before them had reached.
    Outline->LevelRoot();
    // The page becomes the current object before its outline text is calculated, as AddBandOutline
    // does for a band.
    Report->SetCurObject(FPage->Name());
    Outline->AddItem(VarToStr(Calc(FPage->FOutlineText)), 0);
}

// Must be called after the band has printed, when CurY is at its bottom edge. Going back by the
// printed height gives the top: CurY at 130.6 and a height of 30 give 101.
void TvekEngine::AddBandOutline(TvekBand* Band) {
    TvekCustomOutline* Outline = PreviewPages->Outline.get();
    // Vertical bands (their group headers) have no place of their own on the page to point to.
    if (Outline == nullptr || Band->FOutlineText.isEmpty() || Band->Vertical()) return;
    Report->SetCurObject(Band->Name());
    const double H = Band->FStretched ? Band->FStretchedHeight : Band->Height();
    const int Top = int(std::nearbyint(CurY - H));
    if (!Band->Visible()) return;
    Outline->AddItem(VarToStr(Calc(Band->FOutlineText)), Top);
    // Counts the entries added for this band, so that OutlineUp can take back just as many levels.
    ++FOutlineLevels[Band];
}

// Takes back one level opened for this band. A band that added no entry has no count, so calling
// this for it cannot close a level that belongs to another band.
void TvekEngine::OutlineUp(TvekBand* Band) {
    auto It = FOutlineLevels.find(Band);
    if (It == FOutlineLevels.end() || It->second == 0) return;
    --It->second;
    if (PreviewPages->Outline) PreviewPages->Outline->LevelUp();
}

} // namespace vekora
