#include "engine/vekExportDriver.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekFMX.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "engine/vekPageDrawing.h"
#include "rtl/DateUtils.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include <QtCore/QRegularExpression>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace vekora {

namespace {
namespace vekexportdriver {

using TPageRebuild = std::function<std::shared_ptr<TvekReportPage>(int, QStringList&)>;
// A page, and what the filter read of it ahead.
struct TAheadPage {
    std::shared_ptr<TvekReportPage> Page;
    std::shared_ptr<void> Read;
};

// Rebuilds the pages a looking-ahead filter is shown next, one at a time, and frees the pages that were
// drawn, on a thread of its own: the drawing thread meanwhile only draws. The store's RebuildApart
// allows that while the store is only counted and its cache cleared elsewhere.
class TPageThread {
public:
    TPageThread(TPageRebuild Rebuild, TvekCustomExportFilter* Filter)
        : FRebuild(std::move(Rebuild)), FFilter(Filter), FThread([this] { Loop(); }) {}
    ~TPageThread() {
        {
            const std::lock_guard<std::mutex> Lock(FMutex);
            FStop = true;
        }
        FWake.notify_all();
        FThread.join();
    }
    TPageThread(const TPageThread&) = delete;
    TPageThread& operator=(const TPageThread&) = delete;

    // Starts rebuilding page Index; one asked for before and not taken is dropped.
    void Ask(int Index) {
        {
            const std::lock_guard<std::mutex> Lock(FMutex);
            FAsk = Index;
            ++FSerial;
            FDone = false;
            if (FPage.Page != nullptr) FFree.push_back(std::move(FPage.Page));
            FPage.Read = nullptr;
            FError = nullptr;
        }
        FAsked = Index;
        FWake.notify_all();
    }
    // Page Index, rebuilt and read ahead there: waits for it when it was asked for, else asks first.
    // What the report should hear of goes to Errors; a failure of the rebuild raises here.
    TAheadPage Take(int Index, QStringList& Errors) {
        if (FAsked != Index) Ask(Index);
        FAsked = -1;
        std::unique_lock<std::mutex> Lock(FMutex);
        FWake.wait(Lock, [this] { return FDone; });
        FDone = false;
        Errors = std::move(FErrors);
        FErrors.clear();
        if (FError != nullptr) std::rethrow_exception(std::exchange(FError, nullptr));
        return std::exchange(FPage, TAheadPage());
    }
    // Frees Page there.
    void Free(std::shared_ptr<TvekReportPage> Page) {
        if (Page == nullptr) return;
        {
            const std::lock_guard<std::mutex> Lock(FMutex);
            FFree.push_back(std::move(Page));
        }
        FWake.notify_all();
    }

private:
    void Loop() {
        std::unique_lock<std::mutex> Lock(FMutex);
        for (;;) {
            FWake.wait(Lock, [this] { return FStop || FAsk >= 0 || !FFree.empty(); });
            if (!FFree.empty()) {
                std::vector<std::shared_ptr<TvekReportPage>> Garbage;
                Garbage.swap(FFree);
                Lock.unlock();
                Garbage.clear();
                Lock.lock();
                continue;
            }
            if (FStop) return;
            const int Index = std::exchange(FAsk, -1);
            const uint64_t Serial = FSerial;
            Lock.unlock();
            QStringList Errors;
            TAheadPage Page;
            std::exception_ptr Error;
            try {
                Page.Page = FRebuild(Index, Errors);
                if (Page.Page != nullptr) Page.Read = FFilter->ReadAhead(Page.Page.get());
            } catch (...) {
                Error = std::current_exception();
            }
            Lock.lock();
            if (Serial != FSerial) {
                // Asked for another page meanwhile: this one goes.
                if (Page.Page != nullptr) FFree.push_back(std::move(Page.Page));
                continue;
            }
            FPage = std::move(Page);
            FErrors = std::move(Errors);
            FError = Error;
            FDone = true;
            FWake.notify_all();
        }
    }

    const TPageRebuild FRebuild;
    TvekCustomExportFilter* const FFilter;
    std::mutex FMutex;
    std::condition_variable FWake;
    // Under FMutex: the page asked for (-1 once begun), and what its rebuild gave.
    int FAsk = -1;
    uint64_t FSerial = 0; // counts the pages asked for
    bool FDone = false;
    TAheadPage FPage;
    QStringList FErrors;
    std::exception_ptr FError;
    std::vector<std::shared_ptr<TvekReportPage>> FFree; // under FMutex: to be freed there
    bool FStop = false;                                 // under FMutex
    int FAsked = -1;                                    // the caller's: asked for and not taken
    std::thread FThread;                                // last: it starts when the rest is ready
};

// One export run over one store and filter.
class TRun {
public:
    TRun(TvekCustomPreviewPages& Pages, TvekCustomExportFilter* Filter, const TvekExportStoreLinks& Links,
         std::set<int> PageIndexes)
        : FPages(Pages), FFilter(Filter), FLinks(Links), FPageIndexes(std::move(PageIndexes)),
          FPreview(Pages.Report != nullptr ? Pages.Report->Preview() : nullptr),
          FFastCanvas(dynamic_cast<TvekFastCanvasLayer*>(Links.FastPrintCanvas)), FScratch(1, 1) {}

    // False when the filter did not start.
    bool DoExport();

private:
    void ExportPage(int Index);
    // Page Index for a filter that looks ahead, held, with what the filter read of it: from the page
    // thread when the store rebuilds apart, else from the store's cache.
    TAheadPage AheadPage(int Index);
    // Whether pages rebuilt apart go to a thread of their own.
    bool PageThreadPays() const;
    bool Wanted(int Index) const { return FPageIndexes.empty() || FPageIndexes.count(Index) != 0; }
    // The index of the page exported after Index, or -1.
    int NextWanted(int Index, int Count) const {
        if (FPageIndexes.empty()) return Index + 1 < Count ? Index + 1 : -1;
        const auto It = FPageIndexes.upper_bound(Index);
        return It != FPageIndexes.end() && *It < Count ? *It : -1;
    }
    void ExportObject(TvekComponent* Obj);
    void Progress(void (TvekReport::*Step)(TvekProgressType)) {
        if (FFilter->ShowProgress && FPages.Report != nullptr) (FPages.Report->*Step)(ptExporting);
    }

    TvekCustomPreviewPages& FPages;
    TvekCustomExportFilter* FFilter;
    const TvekExportStoreLinks& FLinks;
    // 0-based; empty means every page.
    std::set<int> FPageIndexes;
    TvekCustomPreview* FPreview;
    TvekFastCanvasLayer* FFastCanvas;
    // The page count of the page being exported, which each of its text objects is given.
    int FPageCount = 0;
    // Auto-width text objects measure themselves by drawing once on it.
    TBitmapCanvas FScratch;
    // For a filter that looks ahead: the page exported next, already shown to it, and its index; or
    // what its rebuild raised, which ends the export when that page's turn comes, as it would have.
    TAheadPage FNext;
    int FNextIndex = -1;
    std::exception_ptr FNextError;
    // Made at the first page when the store rebuilds apart; last, so that it ends before the pages go.
    std::unique_ptr<TPageThread> FPageThread;
    bool FRebuildHere = false; // no page thread: pages are rebuilt apart on the drawing thread
};

// Marks the run failed unless the exception being handled is a user's stop, which keeps what was done.
void MarkFailed(TvekCustomExportFilter* Filter) {
    try {
        throw;
    } catch (const EExportTerminated&) {
    } catch (...) {
        Filter->Failed = true;
    }
}

bool TRun::DoExport() {
    FFilter->Failed = false;
    // Nothing to write is a failure, found before the filter makes any file.
    if (FPages.GetCount() == 0) throw Exception(QStringLiteral("the report has no pages"));
    if (FFilter->OnBeginExport) FFilter->OnBeginExport(FFilter);
    if (!FFilter->Start()) return false;
    if (FPreview != nullptr) {
        FPreview->Lock();
        FPreview->update();
    }
    Progress(&TvekReport::InternalOnProgressStart);
    try {
        const int Count = FPages.GetCount();
        for (int I = 0; I < Count; ++I) ExportPage(I);
    } catch (...) {
        MarkFailed(FFilter);
        // A page asked for ahead is done with first: the filter's end may read the store.
        FPageThread.reset();
        Progress(&TvekReport::InternalOnProgressStop);
        FFilter->Finish();
        throw;
    }
    Progress(&TvekReport::InternalOnProgressStop);
    FFilter->Finish();
    return true;
}

void TRun::ExportPage(int Index) {
    if (Index >= FPages.GetCount()) return;
    if (!Wanted(Index)) return;
    // A filter that looks ahead sees the next page before this one is drawn: both are held, as the
    // store's cache may drop either when the other is rebuilt.
    const bool Ahead = FLinks.PageRef && FFilter->LooksAhead();
    std::shared_ptr<TvekReportPage> Held;
    if (Ahead && FNextIndex == Index) {
        Held = std::move(FNext.Page);
        FNextIndex = -1;
        if (FNextError != nullptr) std::rethrow_exception(std::exchange(FNextError, nullptr));
    } else if (Ahead) {
        Held = AheadPage(Index).Page;
    }
    FNext = TAheadPage();
    FNextIndex = -1;
    TvekReportPage* Page = Ahead ? Held.get() : FPages.GetPage(Index);
    if (Page == nullptr) return;
    // Rebuilt before StartPage, which may wait for work the filter does on the page before; the page
    // thread starts on the one after it.
    if (const int Next = Ahead ? NextWanted(Index, FPages.GetCount()) : -1; Next >= 0) {
        FNextIndex = Next;
        try {
            FNext = AheadPage(Next);
        } catch (...) {
            FNextError = std::current_exception();
        }
        if (FPageThread != nullptr && FNextError == nullptr)
            if (const int After = NextWanted(Next, FPages.GetCount()); After >= 0) FPageThread->Ask(After);
    }
    if (FFilter->ShowProgress && FPages.Report != nullptr)
        FPages.Report->InternalOnProgress(ptExporting, Index + 1);
    FFilter->StartPage(Page, Index);
    FPageCount = FPages.GetCount();
    if (FNext.Page != nullptr) FFilter->NextPage(FNext.Page.get(), FNextIndex, FNext.Read);
    const int Last = FPageCount - 1;
    try {
        const bool Mirrored = Page->FMirrorMargins && Index % 2 == 1;
        Page->SetLeft((Mirrored ? Page->RightMargin() : Page->LeftMargin()) * vk01cm);
        Page->SetTop(Page->TopMargin() * vk01cm);
        {
            std::unique_ptr<TvekPictureView> Back = vekMakePageBackground(Page, Page->Left(), Page->Top());
            ExportObject(Back.get());
        }
        const TvekComponent::TObjectList Children = Page->Objects();
        for (TvekComponent* Child : Children) {
            if (dynamic_cast<TvekBand*>(Child) == nullptr) continue;
            if (FFilter->SuppressPageHeadersFooters) {
                if (dynamic_cast<TvekPageHeader*>(Child) != nullptr && Index != 0) continue;
                if (dynamic_cast<TvekPageFooter*>(Child) != nullptr && Index != Last) continue;
            }
            ExportObject(Child);
            const TvekComponent::TObjectList Objects = Child->Objects();
            for (TvekComponent* Obj : Objects) ExportObject(Obj);
        }
    } catch (...) {
        MarkFailed(FFilter);
        FFilter->FinishPage(Page, Index);
        Page->SetLeft(0);
        Page->SetTop(0);
        throw;
    }
    FFilter->FinishPage(Page, Index);
    if (FLinks.PageExported) FLinks.PageExported(Index);
    if (FPreview == nullptr && FLinks.ClearPageCache) {
        FLinks.ClearPageCache();
    } else {
        Page->SetLeft(0);
        Page->SetTop(0);
    }
    if (FPageThread != nullptr) FPageThread->Free(std::move(Held));
}

bool TRun::PageThreadPays() const {
    if (FLinks.PageThread >= 0) return FLinks.PageThread > 0;
    // A page rebuilt on a thread of its own while the one before is drawn takes about a fifth of the
    // export's wall time off on three cores. The thread sleeps while it waits, so on cores that other
    // programs keep busy it takes only the share of a core the scheduler gives it. The machine's load
    // average says nothing of the cores this process may run on: a loaded machine with free cores
    // kept every document on one. With fewer than three pages there is no page to rebuild ahead.
    const size_t Pages = FPageIndexes.empty() ? size_t(FPages.GetCount()) : FPageIndexes.size();
    return vekUsableCores() >= 2 && Pages >= 3;
}

TAheadPage TRun::AheadPage(int Index) {
    if (!FLinks.RebuildApart) {
        TAheadPage Page{FLinks.PageRef(Index), nullptr};
        if (Page.Page != nullptr) Page.Read = FFilter->ReadAhead(Page.Page.get());
        return Page;
    }
    if (FPageThread == nullptr && !FRebuildHere) {
        if (PageThreadPays()) {
            try {
                FPageThread = std::make_unique<TPageThread>(FLinks.RebuildApart, FFilter);
            } catch (const std::system_error&) {
                // No thread to be had: the pages are rebuilt here.
            }
        }
        FRebuildHere = FPageThread == nullptr;
    }
    QStringList Errors;
    TAheadPage Page;
    if (FRebuildHere) {
        // As the page thread would: apart from the store's cache, read ahead for the filter.
        Page.Page = FLinks.RebuildApart(Index, Errors);
        if (Page.Page != nullptr) Page.Read = FFilter->ReadAhead(Page.Page.get());
    } else {
        Page = FPageThread->Take(Index, Errors);
    }
    if (FPages.Report != nullptr)
        for (const QString& Error : Errors) FPages.Report->Errors()->Add(Error);
    return Page;
}

void TRun::ExportObject(TvekComponent* Obj) {
    // Every object of every page comes here: class tests are cheaper than casts.
    if (FFilter->DataOnly && !Is<TvekDataBand>(Obj->Parent())) return;
    auto* Memo = Is<TvekCustomMemoView>(Obj) ? static_cast<TvekCustomMemoView*>(Obj) : nullptr;
    if (Memo != nullptr) {
        if (Memo->Highlight()->Active()) Memo->SetFont(Memo->Highlight()->Font());
        Memo->FTotalPages = FPageCount;
        Memo->FCopyNo = 1;
        Memo->ExtractMacros();
        if (Memo->AutoWidth()) {
            // Drawing lays the text out; the object then takes the width its text needs.
            FScratch.BeginScene();
            Memo->Draw(&FScratch, 1, 1, 0, 0);
            FScratch.EndScene();
            const double Width = Memo->CalcWidth();
            if (Width > 0) Memo->SetWidth(Width);
        }
    }
    // A text object is a view; only other objects need the second look at their class.
    if (TvekView* View = Memo != nullptr ? Memo : Is<TvekView>(Obj) ? static_cast<TvekView*>(Obj) : nullptr) {
        View->SetFastCanvas(FFastCanvas);
        try {
            FFilter->ExportObject(View);
        } catch (...) {
            View->SetFastCanvas(nullptr);
            throw;
        }
        View->SetFastCanvas(nullptr);
    } else {
        FFilter->ExportObject(Obj);
    }
    if (FPages.Report != nullptr && FPages.Report->Terminated()) throw EExportTerminated();
}

void ReportError(TvekReport* Report, const QString& Message) {
    if (Report == nullptr) return;
    Report->Errors()->Clear();
    Report->Errors()->Add(Message);
    vekCommonErrorHandler(Report, vekResources().Get(QStringLiteral("clErrors")) + QStringLiteral("\r\n") +
                                      Report->Errors()->Text());
}

// Runs the report's event when Filter is the installed dot-matrix filter.
void DotMatrixEvent(TvekCustomExportFilter* Filter, TvekReport* Report,
                    TvekReportNotifyEvent TvekReport::*Event) {
    if (Report != nullptr && Filter == vekDotMatrixExportFilter() && Report->*Event) (Report->*Event)(Report);
}

// The closing event runs however the export ends, also when the error handler raises again. Run at
// the end (Done) an error of its own reaches the caller; while another one is on its way it cannot.
struct TAfterPrintGuard {
    TvekCustomExportFilter* Filter;
    TvekReport* Report;
    bool Done = false;
    void Run() {
        Done = true;
        DotMatrixEvent(Filter, Report, &TvekReport::OnAfterPrintReport);
    }
    ~TAfterPrintGuard() {
        if (Done) return;
        try {
            DotMatrixEvent(Filter, Report, &TvekReport::OnAfterPrintReport);
        } catch (...) {
        }
    }
};

} // namespace vekexportdriver
} // namespace

std::set<int> vekPageRangeIndexes(const QString& PageNumbers, int Total) {
    std::set<int> Result;
    QString Text = PageNumbers;
    Text.remove(u' ');
    if (Text.isEmpty()) return Result;
    static const QRegularExpression Form(QStringLiteral("^(\\d+(-\\d+)?,)*\\d+(-\\d+|-)?$"));
    if (!Form.match(Text).hasMatch())
        throw EConvertError(QStringLiteral("\"%1\" is not a page range").arg(PageNumbers));
    TStringList List;
    vekParsePageNumbers(Text, &List, Total);
    for (int I = 0; I < List.Count(); ++I) Result.insert(List.Strings(I).toInt() - 1);
    if (Result.empty())
        throw EConvertError(
            QStringLiteral("The page range \"%1\" names no page of the report").arg(PageNumbers));
    return Result;
}

TvekCustomExportFilter*& vekDotMatrixExportFilter() {
    static TvekCustomExportFilter* Filter = nullptr;
    return Filter;
}

bool vekExportPreviewPages(TvekCustomPreviewPages& Pages, TvekCustomExportFilter* Filter,
                           const TvekExportStoreLinks& Links) {
    Pages.CopyNo = 0;
    if (Filter == nullptr) return false;
    TvekReport* Report = Pages.Report;
    Filter->CreationTime = Now();
    Filter->Report = Report;
    Filter->ForgetOtherReportChoices(Report);
    if (Filter->ShowDialog && Filter->ShowModal() != mrOk) return false;
    Filter->NoteReportChoices(Report);
    // The current page stands for a page number during this export only: the next one asks for the
    // page on view again, not for the number this one used.
    struct TPageNumbersBack {
        TvekCustomExportFilter* Filter;
        QString Chosen;
        ~TPageNumbersBack() { Filter->PageNumbers = Chosen; }
    } PageNumbersBack{Filter, Filter->PageNumbers};
    if (Filter->CurPage)
        Filter->PageNumbers = Report != nullptr && Report->Preview() != nullptr
                                  ? QString::number(Pages.CurPreviewPage)
                                  : QStringLiteral("1");
    if (Report != nullptr) Report->SetTerminated(false);

    // The range is read before the print events: a range of no pages prints nothing to announce.
    std::set<int> PageIndexes;
    try {
        PageIndexes = vekPageRangeIndexes(Filter->PageNumbers, Pages.GetCount());
    } catch (const Exception& E) {
        vekexportdriver::ReportError(Report, E.Message());
        return false;
    }

    bool Result = true;
    vekexportdriver::TAfterPrintGuard AfterPrint{Filter, Report};
    vekexportdriver::DotMatrixEvent(Filter, Report, &TvekReport::OnPrintReport);
    try {
        vekexportdriver::TRun Run(Pages, Filter, Links, std::move(PageIndexes));
        Result = Run.DoExport();
    } catch (const EExportTerminated&) {
    } catch (const Exception& E) {
        Result = false;
        vekexportdriver::ReportError(Report, E.Message());
    } catch (const std::exception& E) {
        Result = false;
        vekexportdriver::ReportError(Report, QString::fromUtf8(E.what()));
    }
    AfterPrint.Run();
    return Result;
}

} // namespace vekora
