#include "engine/vekPrintPages.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekForm.h"
#include "core/platform/vekPrinter.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "engine/vekExportDriver.h"
#include "engine/vekPreviewPages.h"
#include "rtl/Conversions.h"
#include "rtl/Dialogs.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace vekora {

namespace {
namespace vekPrintPagesImpl {

constexpr double MmPerInch = 25.4;
constexpr double ReportDpi = 96;
// A page that overflows the sheet by less than this needs no further sheet: the overflow lies in the
// printer's unprintable edge anyway.
constexpr double SplitTolerance = 11.0;

int TrySplit(double Length, double SheetLength) {
    double Q = Length / SheetLength;
    // No page needs more sheets than this; past it (or for no number at all) the count would not fit.
    if (!(Q < 1e6)) Q = 1e6;
    if (std::fabs(std::trunc(Q) * SheetLength - Length) < SplitTolerance)
        return std::max(1, int(std::nearbyint(Q)));
    return int(std::trunc(Q)) + 1;
}

int FitCount(double SheetLength, double PageLength) {
    // A rounding error of the paper sizes must not cost a whole cell.
    const double Fit = std::floor(SheetLength / PageLength + 1e-6);
    return Fit < 1e6 ? std::max(1, int(Fit)) : 1000000;
}

} // namespace vekPrintPagesImpl
} // namespace

TvekSheetSplit vekSplitPage(double Width, double Height, double SheetWidth, double SheetHeight) {
    using namespace vekPrintPagesImpl;
    TvekSheetSplit Result;
    if (!(Width > 0) || !(Height > 0) || !(SheetWidth > 0) || !(SheetHeight > 0)) return Result;
    Result.Across = TrySplit(Width, SheetWidth);
    Result.Down = TrySplit(Height, SheetHeight);
    const int TurnedAcross = TrySplit(Width, SheetHeight);
    const int TurnedDown = TrySplit(Height, SheetWidth);
    if (TurnedAcross * TurnedDown < Result.Across * Result.Down) {
        Result.Across = TurnedAcross;
        Result.Down = TurnedDown;
        Result.Rotated = true;
    }
    return Result;
}

TvekSheetSplit vekJoinGrid(double SheetWidth, double SheetHeight, double PageWidth, double PageHeight) {
    using namespace vekPrintPagesImpl;
    TvekSheetSplit Result;
    if (!(SheetWidth > 0) || !(SheetHeight > 0) || !(PageWidth > 0) || !(PageHeight > 0)) return Result;
    Result.Across = FitCount(SheetWidth, PageWidth);
    Result.Down = FitCount(SheetHeight, PageHeight);
    const int TurnedAcross = FitCount(SheetHeight, PageWidth);
    const int TurnedDown = FitCount(SheetWidth, PageHeight);
    if (TurnedAcross * TurnedDown > Result.Across * Result.Down) {
        Result.Across = TurnedAcross;
        Result.Down = TurnedDown;
        Result.Rotated = true;
    }
    return Result;
}

namespace {
namespace vekPrintPagesImpl {

// One Print call: the options as they stand after the dialog, the printer, and what was last given
// to the printer (paper parameters are sent again only when they change).
class TPrintJob {
public:
    TPrintJob(TvekCustomPreviewPages& Pages, TvekReport* Report, TvekCustomPrinter* Printer)
        : FPages(Pages), FReport(Report), FOptions(Report->PrintOptions()), FPrinter(Printer) {}

    // RangeGiven: a range text was given, so an empty list means no page rather than all pages.
    void SetPageList(TStrings* List, bool RangeGiven) {
        FRangeGiven = RangeGiven;
        FPageList.clear();
        for (int I = 0; I < List->Count(); ++I) FPageList.push_back(StrToInt(List->Strings(I)));
    }

    // Sets the sheet of the modes other than the default one.
    void ChooseSheet() {
        if (FOptions->PrintMode == pmDefault) return;
        double W = 0, H = 0;
        if (vekGetPaperDimensions(FOptions->PrintOnSheet, W, H)) {
            FSheetPaper = FOptions->PrintOnSheet;
            FPrinter->SetViewParams(FSheetPaper, 0, 0, poPortrait);
        } else {
            // Not a paper of the table (0 is the default): the printer's current paper, upright.
            FSheetPaper = vekCustomPaper;
            W = FPrinter->PaperWidth();
            H = FPrinter->PaperHeight();
            FPrinter->SetViewParams(vekCustomPaper, std::min(W, H), std::max(W, H), poPortrait);
        }
        FSheetWidth = FPrinter->PaperWidth();
        FSheetHeight = FPrinter->PaperHeight();
        FSplicing = std::max(0, FOptions->SplicingLine);
    }

    void Run() {
        ClearPageCache();
        FReport->SetTerminated(false);
        FReport->InternalOnProgressStart(ptPrinting);
        try {
            const QString Title = FReport->ReportOptions()->Name;
            FPrinter->SetTitle(Title.isEmpty() ? FReport->FileName() : Title);
            FCopies = std::max(1, FOptions->Copies);
            FEntries = !FPageList.empty() ? int(FPageList.size()) : FRangeGiven ? 0 : FPages.GetCount();
            FStarted = false;
            FLastDuplex = dmNone;
            FBlankPending = false;
            if (FOptions->Collate) {
                for (int Copy = 1; Copy <= FCopies; ++Copy) {
                    FCurrentCopy = Copy;
                    if (!RunMode()) break;
                    if (FBlankPending && FStarted) {
                        // An odd number of two-sided sheets: the next copy starts on a new sheet.
                        FPrinter->BeginPage();
                        FPrinter->EndPage();
                        FBlankPending = false;
                    }
                    if (FReport->Terminated()) break;
                }
            } else {
                FCurrentCopy = 1;
                RunMode();
            }
            if (FStarted) {
                FStarted = false;
                FPrinter->EndDoc();
            }
        } catch (...) {
            if (FPrinter->Printing()) FPrinter->Abort();
            FReport->InternalOnProgressStop(ptPrinting);
            throw;
        }
        FReport->InternalOnProgressStop(ptPrinting);
    }

    bool Aborted() const { return FAborted; }

private:
    // Every page is printed as rebuilt from the store: what a page event changed on the page object
    // of one copy reaches neither the next copy nor the preview. Only call it once the page in hand
    // is no longer used: the cache may hold the only reference to it.
    void ClearPageCache() {
        if (auto* Store = dynamic_cast<TvekPreviewPages*>(&FPages)) Store->ClearPageCache();
    }

    // The page index of the I-th entry to print; -1 when that page does not exist.
    int GetPageIndex(int I) {
        const int Count = FPages.GetCount();
        if (!FPageList.empty()) {
            const int Index = FPageList[size_t(I)] - 1;
            return Index < 0 || Index >= Count ? -1 : Index;
        }
        return I >= 0 && I < Count ? I : -1;
    }

    bool Wanted(int Index) const {
        if (Index < 0) return false;
        const bool Even = (Index + 1) % 2 == 0;
        if (FOptions->PrintPages == ppOdd && Even) return false;
        if (FOptions->PrintPages == ppEven && !Even) return false;
        return true;
    }

    bool RunMode() {
        if (FOptions->PrintMode == pmJoin) return PrintJoinedPages();
        const bool Split = FOptions->PrintMode == pmSplit;
        for (int N = 0; N < FEntries; ++N) {
            const int I = FOptions->Reverse ? FEntries - 1 - N : N;
            if (!(Split ? PrintSplittedPage(I) : PrintPage(I))) return false;
        }
        return true;
    }

    bool StopRequested() {
        if (!FReport->Terminated()) return false;
        if (FStarted || FPrinter->Printing()) FPrinter->Abort();
        FStarted = false;
        FAborted = true;
        return true;
    }

    // The copies the printer makes of each page, and the copy number the page is drawn as.
    int PrepareCopies() {
        FPages.CopyNo = FOptions->Collate ? FCurrentCopy : 1;
        return FOptions->Collate || !FPrinter->MakesCopies() ? 1 : FCopies;
    }
    // How often each page goes out in a row: uncollated copies that the printer cannot make itself (a
    // printer that writes a file) are made here, page by page.
    int OwnCopies() const { return FOptions->Collate || FPrinter->MakesCopies() ? 1 : FCopies; }

    void NotifyPage(TvekReportPage* Page) {
        if (FReport->OnPrintPage) FReport->OnPrintPage(Page, FPages.CopyNo);
    }

    TvekDuplexMode PageDuplex(TvekReportPage* Page) {
        const TvekDuplexMode Duplex = FOptions->Duplex != dmNone ? FOptions->Duplex : Page->FDuplex;
        if (Duplex != FLastDuplex) FBlankPending = false;
        if (Duplex == dmVertical || Duplex == dmHorizontal) FBlankPending = !FBlankPending;
        return Duplex;
    }

    static int PageBin(TvekReportPage* Page, int Index) {
        return Index == 0 ? Page->FBin : Page->FBinOtherPages;
    }

    // The sheet's size as it lies for AOrientation.
    void SheetFor(TPrinterOrientation AOrientation, double& W, double& H) const {
        W = std::min(FSheetWidth, FSheetHeight);
        H = std::max(FSheetWidth, FSheetHeight);
        if (AOrientation == poLandscape) std::swap(W, H);
    }

    void SendSheet(TPrinterOrientation AOrientation, int Bin, TvekDuplexMode Duplex, int Copies) {
        double W = 0, H = 0;
        SheetFor(AOrientation, W, H);
        FPrinter->SetPrintParams(FSheetPaper, W, H, AOrientation, Bin, int(Duplex), Copies);
    }

    void StartSheet() {
        if (!FStarted) {
            FPrinter->BeginDoc();
            FStarted = true;
        }
        FPrinter->BeginPage();
    }

    void DrawOnSheet(int Index, double ScaleX, double ScaleY, double OffsetX, double OffsetY) {
        // A printer without a surface (the virtual one) lays out only.
        if (TCanvas* Canvas = FPrinter->Canvas())
            FPages.DrawPage(Index, Canvas, ScaleX, ScaleY, OffsetX, OffsetY, QRectF());
    }

    double MarginLeftDots() const { return -FPrinter->LeftMargin() * FPrinter->DPI().x() / MmPerInch; }
    double MarginTopDots() const { return -FPrinter->TopMargin() * FPrinter->DPI().y() / MmPerInch; }

    void Remember(TvekReportPage* Page, int Bin, TvekDuplexMode Duplex) {
        FLastPaper = Page->PaperSize();
        FLastWidth = std::nearbyint(Page->PaperWidth());
        FLastHeight = std::nearbyint(Page->PaperHeight());
        FLastBin = Bin;
        FLastOrientation = Page->Orientation();
        FLastDuplex = Duplex;
    }

    struct TEntry {
        int Index = -1;
        TvekReportPage* Page = nullptr;
        int PrinterCopies = 1;
        int Bin = 0;
        TvekDuplexMode Duplex = dmNone;
    };
    enum TEntryState { esSkip, esStop, esPrint };

    // What every mode does first for the I-th entry: skip pages not wanted, stop when asked, rebuild
    // the page, tell the host, and work out copies, bin and duplex.
    TEntryState StartEntry(int I, TEntry& E) {
        E.Index = GetPageIndex(I);
        if (!Wanted(E.Index)) return esSkip;
        if (StopRequested()) return esStop;
        E.Page = FPages.GetPage(E.Index);
        if (!E.Page) return esSkip;
        E.PrinterCopies = PrepareCopies();
        NotifyPage(E.Page);
        E.Bin = PageBin(E.Page, E.Index);
        E.Duplex = PageDuplex(E.Page);
        return esPrint;
    }

    // A further copy made here rather than by the printer: the page as stored again, and the host
    // hears of this copy, so what the event changed on the last copy does not print on this one.
    TEntryState StartOwnCopy(int Index, int Copy, TvekReportPage*& Page) {
        if (StopRequested()) return esStop;
        ClearPageCache();
        Page = FPages.GetPage(Index);
        if (!Page) return esSkip;
        FPages.CopyNo = Copy;
        NotifyPage(Page);
        return esPrint;
    }

    // Default and scale modes: one sheet per page.
    bool PrintPage(int I) {
        TEntry E;
        if (const TEntryState State = StartEntry(I, E); State != esPrint) return State == esSkip;
        const int Index = E.Index, Bin = E.Bin, PrinterCopies = E.PrinterCopies;
        TvekReportPage* Page = E.Page;
        const TvekDuplexMode Duplex = E.Duplex;

        double ZoomX = 1, ZoomY = 1;
        if (FOptions->PrintMode == pmScale) {
            if (!FStarted || Bin != FLastBin || Page->Orientation() != FLastOrientation ||
                Duplex != FLastDuplex) {
                SendSheet(Page->Orientation(), Bin, Duplex, PrinterCopies);
                FSheetWidth = FPrinter->PaperWidth();
                FSheetHeight = FPrinter->PaperHeight();
            }
            if (Page->PaperWidth() > 0 && Page->PaperHeight() > 0) {
                ZoomX = FSheetWidth / Page->PaperWidth();
                ZoomY = FSheetHeight / Page->PaperHeight();
            }
            FPages.PrintScale = std::min(ZoomX, ZoomY);
        } else if (!FStarted || Page->PaperSize() != FLastPaper ||
                   std::nearbyint(Page->PaperWidth()) != FLastWidth ||
                   std::nearbyint(Page->PaperHeight()) != FLastHeight || Bin != FLastBin ||
                   Page->Orientation() != FLastOrientation || Duplex != FLastDuplex) {
            FPrinter->SetPrintParams(Page->PaperSize(), Page->PaperWidth(), Page->PaperHeight(),
                                     Page->Orientation(), Bin, int(Duplex), PrinterCopies);
        }

        const QPoint Dpi = FPrinter->DPI();
        for (int Copy = 1, Copies = OwnCopies(); Copy <= Copies; ++Copy) {
            if (Copy > 1) {
                if (const TEntryState State = StartOwnCopy(Index, Copy, Page); State != esPrint)
                    return State == esSkip;
            }
            StartSheet();
            DrawOnSheet(Index, Dpi.x() / ReportDpi * ZoomX, Dpi.y() / ReportDpi * ZoomY, MarginLeftDots(),
                        MarginTopDots());
            FPrinter->EndPage();
            ++FPrintedSheets;
        }
        FReport->InternalOnProgress(ptPrinting, Index + 1);
        Remember(Page, Bin, Duplex);
        ClearPageCache();
        return true;
    }

    // The tiles of a page in the split mode: counted once on the whole sheet, then again on the sheet
    // less the overlaps that more than one tile in a direction costs.
    TvekSheetSplit SplitGrid(double PageW, double PageH) const {
        const TvekSheetSplit First = vekSplitPage(PageW, PageH, FSheetWidth, FSheetHeight);
        double OverlapW = First.Across > 1 ? FSplicing + FPrinter->TopMargin() + FPrinter->BottomMargin() : 0;
        double OverlapH = First.Down > 1 ? FSplicing + FPrinter->LeftMargin() + FPrinter->RightMargin() : 0;
        if (First.Rotated) std::swap(OverlapW, OverlapH);
        const TvekSheetSplit Grid =
            vekSplitPage(PageW, PageH, FSheetWidth - OverlapW, FSheetHeight - OverlapH);
        return Grid.Across > 0 ? Grid : First;
    }

    // Split mode: a page larger than the sheet goes out in tiles, one sheet each, row by row. Next
    // tiles overlap by the splicing width so they can be glued.
    bool PrintSplittedPage(int I) {
        TEntry E;
        if (const TEntryState State = StartEntry(I, E); State != esPrint) return State == esSkip;
        const int Index = E.Index, Bin = E.Bin, PrinterCopies = E.PrinterCopies;
        TvekReportPage* Page = E.Page;
        const TvekDuplexMode Duplex = E.Duplex;
        const double PageW = Page->PaperWidth(), PageH = Page->PaperHeight();

        const TvekSheetSplit Grid = SplitGrid(PageW, PageH);
        const TPrinterOrientation Orientation = Grid.Rotated ? poLandscape : poPortrait;
        if (!FStarted || Orientation != FLastOrientation || Bin != FLastBin || Duplex != FLastDuplex) {
            SendSheet(Orientation, Bin, Duplex, PrinterCopies);
        }
        const int Across = Grid.Across, Down = Grid.Down;
        // Each tile advances by the printable part of the sheet as it now lies, less the splicing, so
        // neighbouring tiles can be glued.
        const QPoint Dpi = FPrinter->DPI();
        const double StepX = std::max(
            1.0, (FPrinter->PaperWidth() - FPrinter->LeftMargin() - FPrinter->RightMargin() - FSplicing) *
                     Dpi.x() / MmPerInch);
        const double StepY = std::max(
            1.0, (FPrinter->PaperHeight() - FPrinter->TopMargin() - FPrinter->BottomMargin() - FSplicing) *
                     Dpi.y() / MmPerInch);
        for (int Copy = 1, Copies = OwnCopies(); Copy <= Copies; ++Copy) {
            if (Copy > 1) {
                if (const TEntryState State = StartOwnCopy(Index, Copy, Page); State != esPrint)
                    return State == esSkip;
            }
            for (int Row = 0; Row < Down; ++Row) {
                for (int Col = 0; Col < Across; ++Col) {
                    if (StopRequested()) return false;
                    // The blank-back count follows the sides printed, the first of which the duplex
                    // check counted.
                    if ((Copy > 1 || Row > 0 || Col > 0) && (Duplex == dmVertical || Duplex == dmHorizontal))
                        FBlankPending = !FBlankPending;
                    StartSheet();
                    DrawOnSheet(Index, Dpi.x() / ReportDpi, Dpi.y() / ReportDpi, -Col * StepX, -Row * StepY);
                    FPrinter->EndPage();
                    ++FPrintedSheets;
                }
            }
        }
        FReport->InternalOnProgress(ptPrinting, Index + 1);
        FLastOrientation = Orientation;
        FLastBin = Bin;
        FLastDuplex = Duplex;
        ClearPageCache();
        return true;
    }

    // Join mode: small pages side by side on sheets; every cell has the size of the first page.
    // Uncollated, each page fills Copies cells in a row; collated, each run of the copy loop places
    // every page once, as copy number FCurrentCopy.
    bool PrintJoinedPages() {
        std::vector<int> Indexes;
        for (int I = 0; I < FEntries; ++I) {
            const int Index = GetPageIndex(I);
            if (Wanted(Index)) Indexes.push_back(Index);
        }
        if (Indexes.empty()) return true;
        TvekReportPage* First = FPages.GetPage(Indexes.front());
        if (!First) return true;
        const double CellMmW = First->PaperWidth(), CellMmH = First->PaperHeight();
        const TvekDuplexMode Duplex = PageDuplex(First);
        const bool TwoSided = Duplex == dmVertical || Duplex == dmHorizontal;
        FLastDuplex = Duplex;
        const TvekSheetSplit Grid = vekJoinGrid(std::min(FSheetWidth, FSheetHeight),
                                                std::max(FSheetWidth, FSheetHeight), CellMmW, CellMmH);
        if (!FStarted) {
            SendSheet(Grid.Rotated ? poLandscape : poPortrait, First->FBin, Duplex, 1);
            FPrinter->BeginDoc();
            FStarted = true;
        }

        const QPoint Dpi = FPrinter->DPI();
        const double CellW = Dpi.x() / MmPerInch * CellMmW;
        const double CellH = Dpi.y() / MmPerInch * CellMmH;
        const size_t PerPage = FOptions->Collate ? 1 : size_t(FCopies);
        const size_t Cells = Indexes.size() * PerPage;
        size_t Next = 0;
        for (bool FirstSheet = true; Next < Cells; FirstSheet = false) {
            // The blank-back count follows the sheets, the first of which the duplex check counted.
            if (!FirstSheet && TwoSided) FBlankPending = !FBlankPending;
            FPrinter->BeginPage();
            double Y = MarginTopDots();
            for (int Row = 0; Row < Grid.Down && Next < Cells; ++Row) {
                double X = MarginLeftDots();
                for (int Col = 0; Col < Grid.Across && Next < Cells; ++Col, ++Next) {
                    const int Index = Indexes[Next / PerPage];
                    FPages.CopyNo = FOptions->Collate ? FCurrentCopy : int(Next % PerPage) + 1;
                    if (TvekReportPage* Page = FPages.GetPage(Index)) NotifyPage(Page);
                    DrawOnSheet(Index, Dpi.x() / ReportDpi, Dpi.y() / ReportDpi, X, Y);
                    ClearPageCache();
                    X += CellW;
                }
                Y += CellH;
            }
            FPrinter->EndPage();
            FReport->InternalOnProgress(ptPrinting, int(Next / PerPage));
            if (StopRequested()) return false;
            ++FPrintedSheets;
        }
        return true;
    }

    TvekCustomPreviewPages& FPages;
    TvekReport* FReport;
    TvekPrintOptions* FOptions;
    TvekCustomPrinter* FPrinter;
    std::vector<int> FPageList;
    bool FRangeGiven = false;
    int FEntries = 0;
    int FCopies = 1;
    int FCurrentCopy = 1;
    bool FStarted = false;
    bool FAborted = false;
    int FSheetPaper = vekCustomPaper;
    double FSheetWidth = 0;
    double FSheetHeight = 0;
    int FSplicing = 0;
    int FLastPaper = -1;
    double FLastWidth = -1;
    double FLastHeight = -1;
    int FLastBin = -1;
    TPrinterOrientation FLastOrientation = poPortrait;
    TvekDuplexMode FLastDuplex = dmNone;
    bool FBlankPending = false;
    int FPrintedSheets = 0;
};

// Puts back what a print run changes only for itself: the options the dialog changed, the printer's
// output file, the print scale and the copy number.
class TPrintRunGuard {
public:
    TPrintRunGuard(TvekCustomPreviewPages& Pages, TvekReport* Report)
        : FPages(Pages), FReport(Report), FDuplex(Report->PrintOptions()->Duplex),
          FPrnOutFileName(Report->PrintOptions()->PrnOutFileName) {
        FSaved.Assign(Report->PrintOptions());
    }
    ~TPrintRunGuard() {
        if (FPrinter) FPrinter->SetFileName(FPrinterFileName);
        FPages.CopyNo = 0;
        FPages.PrintScale = 1;
        TvekPrintOptions* Options = FReport->PrintOptions();
        Options->Assign(&FSaved);
        Options->Duplex = FDuplex;
        Options->PrnOutFileName = FPrnOutFileName;
    }
    void SetPrinter(TvekCustomPrinter* Printer) {
        FPrinter = Printer;
        FPrinterFileName = Printer->FileName();
    }
    TPrintRunGuard(const TPrintRunGuard&) = delete;
    TPrintRunGuard& operator=(const TPrintRunGuard&) = delete;

private:
    TvekCustomPreviewPages& FPages;
    TvekReport* FReport;
    TvekPrintOptions FSaved;
    TvekDuplexMode FDuplex;
    QString FPrnOutFileName;
    TvekCustomPrinter* FPrinter = nullptr;
    QString FPrinterFileName;
};

// Shows the print dialog; false when cancelled. The printer chosen there becomes the current one.
bool RunPrintDialog(TvekCustomPreviewPages& Pages, TvekReport* Report) {
    TvekPrintOptions* Options = Report->PrintOptions();
    TvekCustomPrinters* Printers = vekPrinters();
    TPrintDialogParams Params;
    if (TvekCustomPrinter* Current = Printers->GetCurrentPrinter()) Params.PrinterName = Current->Name();
    Params.Copies = std::max(1, Options->Copies);
    Params.Collate = Options->Collate;
    Params.MinPage = 1;
    Params.MaxPage = std::max(1, Pages.GetCount());
    Params.Reverse = Options->Reverse;
    // The dialog opens on the report's own range, so what it shows is what prints.
    if (!QString(Options->PageNumbers).remove(u' ').isEmpty()) {
        Params.PrintRange = prPageNums;
        Params.PageNumbers = Options->PageNumbers;
    }
    if (Report->Preview() != nullptr) Params.CurrentPage = Pages.CurPreviewPage;
    if (!DialogService().PrintDialog(Params)) return false;
    if (!Params.PrinterName.isEmpty()) {
        const int Index = Printers->IndexOf(Params.PrinterName);
        if (Index >= 0 && Index != Printers->PrinterIndex()) Printers->SetPrinterIndex(Index);
    }
    Options->Copies = std::max(1, Params.Copies);
    Options->Collate = Params.Collate;
    Options->Reverse = Params.Reverse;
    if (Params.PrintRange == prPageNums) Options->PageNumbers = Params.PageNumbers;
    // "All pages" confirmed in the dialog prints them all, though the report named a range.
    if (Params.PrintRange == prAllPages) Options->PageNumbers.clear();
    return true;
}

} // namespace vekPrintPagesImpl
} // namespace

bool vekPrintPreviewPages(TvekCustomPreviewPages& Pages) {
    using namespace vekPrintPagesImpl;
    TvekReport* Report = Pages.Report;
    if (!Report) throw Exception(QStringLiteral("The prepared pages belong to no report"));
    TvekCustomPrinters* Printers = vekPrinters();
    if (!Printers->HasPhysicalPrinters()) {
        vekCommonErrorHandler(Report, vekResources().Get(QStringLiteral("clNoPrinters")));
        return false;
    }
    Pages.PrintScale = 1;

    // A dot-matrix report goes to the installed dot-matrix filter, which speaks the printer's own
    // language; the filter asks for the dialog and the range itself.
    if (Report->DotMatrixReport()) {
        if (TvekCustomExportFilter* Filter = vekDotMatrixExportFilter()) {
            Report->SelectPrinter();
            Filter->ShowDialog = Report->PrintOptions()->ShowDialog;
            Filter->PageNumbers = Report->PrintOptions()->PageNumbers;
            return Pages.Export(Filter);
        }
    }

    TPrintRunGuard Guard(Pages, Report);
    TvekPrintOptions* Options = Report->PrintOptions();
    Report->SelectPrinter();
    // A preview window shown modally lets the print dialog finish closing (and repaints what it
    // covered) before anything is printed.
    const auto PeekPreviewWindow = [Report] {
        if (TvekCustomPreview* Preview = Report->Preview())
            if (auto* Form = dynamic_cast<TvekForm*>(Preview->window())) Form->PeekLastModalResult();
    };
    if (Options->ShowDialog && !RunPrintDialog(Pages, Report)) {
        PeekPreviewWindow();
        return false;
    }
    PeekPreviewWindow();

    TvekCustomPrinter* Printer = Printers->GetCurrentPrinter();
    const bool Valid = Printer && Printer->Initialized();
    std::unique_ptr<TPrintJob> Job;
    if (Valid) {
        Guard.SetPrinter(Printer);
        if (!Options->PrnOutFileName.isEmpty()) Printer->SetFileName(Options->PrnOutFileName);
        Job = std::make_unique<TPrintJob>(Pages, Report, Printer);
        // The sheet is the printer's before the report's print events run, so they can read it.
        try {
            Job->ChooseSheet();
        } catch (const Exception& E) {
            vekCommonErrorHandler(Report, E.Message());
            return false;
        }
    }

    // Whatever happens, the host hears that printing ended once it heard that it began.
    struct AfterPrint {
        TvekReport* Report;
        ~AfterPrint() {
            if (Report->OnAfterPrintReport) Report->OnAfterPrintReport(Report);
        }
    };
    if (Report->OnPrintReport) Report->OnPrintReport(Report);
    AfterPrint After{Report};
    Report->DoNotifyEvent(Report, Report->OnReportPrint, !Report->EngineOptions()->DestroyForms);

    // Nothing went to a printer that is not valid, so the caller hears False rather than success.
    if (!Valid) {
        vekCommonErrorHandler(Report, QStringLiteral("Printer selected is not valid"));
        return false;
    }

    TStringList PageList;
    vekParsePageNumbers(Options->PageNumbers, &PageList, Pages.GetCount());
    Job->SetPageList(&PageList, !QString(Options->PageNumbers).remove(u' ').isEmpty());
    bool Result = true;
    try {
        Job->Run();
        if (Job->Aborted()) Result = false;
    } catch (const Exception& E) {
        vekCommonErrorHandler(Report, E.Message());
        Result = false;
    }
    return Result;
}

} // namespace vekora
