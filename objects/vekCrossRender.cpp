// Printing a built cross-tab: the table is cut into slices that fit the page, one band per header
// slice and per table row is filled with copies of the template memos and handed to the engine, and
// the engine moves between prepared pages as the slices require.

#include "core/data/vekVariables.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekDMPClass.h"
#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "objects/vekCross.h"
#include "script/runtime/tl_iinterpreter.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace vekora {

struct TvekCustomCrossView::TRenderState {
    TvekReport* Report = nullptr;
    TvekCustomEngine* Engine = nullptr;
    TvekCustomPreviewPages* Pages = nullptr;
    std::vector<TvekCrossHeader*> RowLeaves;
    std::vector<TvekCrossHeader*> ColumnLeaves;
    int StartPage = 0;
    double StartY = 0;
    double CellsRight = 0;
    double RowHeaderWidth = 0; // measured once: every row's band needs it
};

namespace {

// Pieces of a split memo fit closer than this stay whole.
constexpr double SplitSlack = 5;

// The memo sits in the band Owner but belongs to no component: the report would own it otherwise, and a
// report tells every object it owns of each one made or freed, which for the thousands of cells of a
// large cross-tab is quadratic work. The band frees its memos itself.
TvekCustomMemoView* MakeMemo(TComponent* Owner, bool DMP) {
    TvekCustomMemoView* Memo = DMP ? static_cast<TvekCustomMemoView*>(new TvekDMPMemoView(nullptr))
                                   : static_cast<TvekCustomMemoView*>(new TvekMemoView(nullptr));
    if (Is<TvekComponent>(Owner)) Memo->SetParent(static_cast<TvekComponent*>(Owner));
    return Memo;
}

// The engine prints these bands while it starts or ends a page: a cross-tab in one of them cannot ask
// for a new page (the new page would print the band, and the cross-tab, again without end), so it prints
// what fits where it stands.
bool CanStartPage(const TvekComponent* View) {
    const TvekComponent* Band = View->Parent();
    return !(Is<TvekPageHeader>(Band) || Is<TvekPageFooter>(Band) || Is<TvekOverlay>(Band) ||
             Is<TvekColumnHeader>(Band) || Is<TvekColumnFooter>(Band));
}

std::vector<TvekCrossHeader*> LeavesOf(TvekCrossHeader* Root) {
    std::vector<TvekCrossHeader*> Result;
    if (Root == nullptr) return Result;
    for (TvekCrossHeader* H : Root->TerminalItems())
        if (H != Root) Result.push_back(H);
    return Result;
}

std::vector<TvekCustomMemoView*> MemosOn(TvekBand* Band) {
    std::vector<TvekCustomMemoView*> Result;
    for (TvekComponent* C : Band->Objects())
        if (auto* M = dynamic_cast<TvekCustomMemoView*>(C)) Result.push_back(M);
    return Result;
}

void FitBandToMemos(TvekBand* Band) {
    double W = 0, H = 0;
    for (TvekComponent* C : Band->Objects()) {
        W = std::max(W, C->Left() + C->Width());
        H = std::max(H, C->Top() + C->Height());
    }
    Band->SetWidth(W);
    Band->SetHeight(H);
}

void DropSide(TvekCustomMemoView* M, TvekFrameType Side) {
    TvekFrameTypes T = M->Frame()->Typ();
    T.Exclude(Side);
    M->Frame()->SetTyp(T);
}

void AddSide(TvekCustomMemoView* M, TvekFrameType Side) {
    TvekFrameTypes T = M->Frame()->Typ();
    T.Include(Side);
    M->Frame()->SetTyp(T);
}

// Source's properties, and the objects it holds when it holds any: the copy without a stored form in
// between is for the plain memo, the common case and the one repeated for every header and cell.
void CopyMemo(TvekComponent* Copy, TvekComponent* Source) {
    if (Source->Objects().empty())
        Copy->AssignProperties(Source);
    else
        Copy->AssignAll(Source);
}

// The table runs a printed copy's before-print event itself, while RowIndex, ColumnIndex and the
// value are the copy's own; the band that carries the copies onto the page would run it again, with the
// last cell's, so a handler counted or coloured every cell twice and the second time wrongly.
void BeforePrintOnce(TvekReport* Report, TvekComponent* Obj) {
    Report->DoBeforePrint(Obj);
    if (auto* View = dynamic_cast<TvekView*>(Obj)) View->FOnBeforePrint.clear();
}

bool IsZero(const Variant& V) {
    if (V.IsString() || !V.IsNumeric()) return false;
    return V.ToDouble() == 0;
}

} // namespace

void TvekCustomCrossView::SetupOriginalComponent(TvekComponent* Obj, TvekComponent* Template) {
    Obj->FOriginalComponent = Template->FOriginalComponent;
    Obj->FAliasName = Template->FAliasName;
}

void TvekCustomCrossView::CorrectDMPBounds(TvekCustomMemoView* Memo) {
    if (!Is<TvekDMPMemoView>(Memo)) return;
    Memo->SetBounds(Memo->Left() + vk1CharX, Memo->Top() + vk1CharY, Memo->Width() - vk1CharX,
                    Memo->Height() - vk1CharY);
}

TvekCustomMemoView* TvekCustomCrossView::NewPrintMemo(TComponent* Owner) {
    return MakeMemo(Owner, DotMatrix);
}

// --- events ---------------------------------------------------------------------------------------------

void TvekCustomCrossView::DoOnCell(TvekCustomMemoView* Memo, int Row, int Column, int Cell,
                                   const Variant& Value) {
    // The keys are made only for someone to hear of them: a large table has many cells.
    if (FOnPrintCell.isEmpty() && !OnBeforePrintCell) return;
    const Variant RowValues = GetRowIndexes(Row), ColumnValues = GetColumnIndexes(Column);
    if (!FOnPrintCell.isEmpty())
        if (auto* R = dynamic_cast<TvekReport*>(Report())) {
            Variant Params = VarArrayOf({tlObjectToVariant(Memo), Variant(Row), Variant(Column),
                                         Variant(Cell), RowValues, ColumnValues, Value});
            R->DoParamEvent(FOnPrintCell, Params);
        }
    if (OnBeforePrintCell) OnBeforePrintCell(Memo, Row, Column, Cell, RowValues, ColumnValues, Value);
}

namespace {

void HeaderEvent(TvekReport* R, const QString& Event, const TvekOnPrintHeaderEvent& Code,
                 TvekCustomMemoView* Memo, TvekCrossHeader* Header) {
    if ((Event.isEmpty() || R == nullptr) && !Code) return;
    const Variant Indexes = VarArrayOf(Header->GetIndexes()), Values = VarArrayOf(Header->GetValues());
    if (!Event.isEmpty() && R != nullptr) {
        Variant Params = VarArrayOf({tlObjectToVariant(Memo), Indexes, Values, Header->Value});
        R->DoParamEvent(Event, Params);
    }
    if (Code) Code(Memo, Indexes, Values, Header->Value);
}

} // namespace

void TvekCustomCrossView::DoOnColumnHeader(TvekCustomMemoView* Memo, TvekCrossHeader* Header) {
    HeaderEvent(dynamic_cast<TvekReport*>(Report()), FOnPrintColumnHeader, OnBeforePrintColumnHeader, Memo,
                Header);
}

void TvekCustomCrossView::DoOnRowHeader(TvekCustomMemoView* Memo, TvekCrossHeader* Header) {
    HeaderEvent(dynamic_cast<TvekReport*>(Report()), FOnPrintRowHeader, OnBeforePrintRowHeader, Memo, Header);
}

// --- header slices --------------------------------------------------------------------------------------

void TvekCustomCrossView::BuildHeaderMemos(TvekCrossHeader* Header, bool Columns, TvekBand* Temp,
                                           double& LowestBottom) {
    auto* R = dynamic_cast<TvekReport*>(Report());
    LowestBottom = 0;
    const std::vector<TvekCrossHeader*> All = Header->AllItems();
    for (size_t I = 0; I < All.size(); ++I) {
        TvekCrossHeader* Node = All[I];
        if (Columns && Node == Header && !FShowTitle) continue;
        TvekCustomMemoView* M = NewPrintMemo(Temp);
        CopyMemo(M, Node->Memo);
        SetupOriginalComponent(M, Node->Memo);
        M->SetText(M->FormatData(Node->Value));
        M->Highlight()->SetCondition(QString());
        M->SetBounds(Node->Bounds.Left, Node->Bounds.Top, Node->Bounds.Width, Node->Bounds.Height);
        CorrectDMPBounds(M);
        M->SetVisible(M->Width() != 0 && M->Height() != 0);
        if (Columns)
            DoOnColumnHeader(M, Node);
        else
            DoOnRowHeader(M, Node);
        if (R != nullptr) {
            R->SetLocalValue(Node->Value);
            R->SetCurObject(M->Name());
            BeforePrintOnce(R, M);
            for (TvekComponent* C : M->Objects()) {
                R->SetCurObject(C->Name());
                BeforePrintOnce(R, C);
            }
        }
        if (!Columns) LowestBottom = std::max(LowestBottom, Node->Bounds.Bottom());
    }
}

namespace {

// Cuts the memos of a header band into page slices. Along says which axis: false for columns (x), true
// for rows (y). Each Cut moves the memos that start before its limit onto a band, in their order on the
// header band, splitting those that cross the limit: the part that stays waits for the next slice.
// The memos that wait are held apart from the header band, ordered by where they start: a slice
// looks at its own memos only, and a band gives up its memos in any order at once, so a table of
// many rows is cut in time linear in its memos, not in memos times pages.
class TSlicer {
public:
    TSlicer(TvekBand* Temp, bool Rows, bool DMP, TvekCustomMemoView* (*NewMemo)(TComponent*, bool))
        : FTemp(Temp), FRows(Rows), FDMP(DMP), FNewMemo(NewMemo) {
        const std::vector<TvekCustomMemoView*> Memos = MemosOn(Temp);
        // From the back, each leaves the band's list at its end.
        for (auto It = Memos.rbegin(); It != Memos.rend(); ++It) (*It)->SetParent(nullptr);
        FWaiting.reserve(Memos.size());
        for (size_t I = 0; I < Memos.size(); ++I) Wait({Memos[I], I});
    }
    ~TSlicer() {
        // What no slice took goes back to the header band, which frees it.
        std::sort(FWaiting.begin(), FWaiting.end(),
                  [](const TEntry& A, const TEntry& B) { return A.Order < B.Order; });
        for (const TEntry& E : FWaiting) E.Memo->SetParent(FTemp);
    }
    TSlicer(const TSlicer&) = delete;
    TSlicer& operator=(const TSlicer&) = delete;

    // Moves the memos that start before Limit onto Band; placed memos move back by Origin.
    void Cut(TvekBand* Band, double Limit, double Origin) {
        std::vector<TEntry> Taken;
        while (!FWaiting.empty() && !(Key(FWaiting.front().Memo) >= Limit)) {
            std::pop_heap(FWaiting.begin(), FWaiting.end(), TLater{this});
            Taken.push_back(FWaiting.back());
            FWaiting.pop_back();
        }
        std::sort(Taken.begin(), Taken.end(),
                  [](const TEntry& A, const TEntry& B) { return A.Order < B.Order; });
        std::vector<TEntry> Rest;
        for (const TEntry& E : Taken) {
            TvekCustomMemoView* M = E.Memo;
            const double Start = StartOf(M);
            const double Extent = FRows ? M->Height() : M->Width();
            TvekCustomMemoView* Placed = M;
            if (Start + Extent <= Limit + SplitSlack) {
                M->SetParent(Band);
                M->SetVisible(Extent > 0 && (FRows ? M->Width() : M->Height()) > 0);
            } else {
                const double D = Limit - Start;
                TvekCustomMemoView* Copy = FNewMemo(Band, FDMP);
                // The copy names its references as the memo does on the header band.
                M->SetParent(FTemp);
                CopyMemo(Copy, M);
                M->SetParent(nullptr);
                TvekCustomCrossView::SetupOriginalComponent(Copy, M);
                const double Char = FDMP ? (FRows ? vk1CharY : vk1CharX) : 0;
                if (FRows) {
                    Copy->SetHeight(D);
                    M->SetTop(M->Top() + D + Char);
                    M->SetHeight(M->Height() - D - Char);
                    DropSide(Copy, ftBottom);
                    DropSide(M, ftTop);
                } else {
                    Copy->SetWidth(D);
                    M->SetLeft(M->Left() + D + Char);
                    M->SetWidth(M->Width() - D - Char);
                    DropSide(Copy, ftRight);
                    DropSide(M, ftLeft);
                }
                Placed = Copy;
                Rest.push_back(E);
            }
            if (FRows)
                Placed->SetTop(Placed->Top() - Origin);
            else
                Placed->SetLeft(Placed->Left() - Origin);
        }
        for (const TEntry& E : Rest) Wait(E);
        FitBandToMemos(Band);
    }

private:
    struct TEntry {
        TvekCustomMemoView* Memo;
        size_t Order; // on the header band
    };
    double StartOf(const TvekCustomMemoView* M) const { return FRows ? M->Top() : M->Left(); }
    // Where a memo waits: by its start, one that has no start (NaN) before all, as every slice takes it.
    double Key(const TvekCustomMemoView* M) const {
        const double Start = StartOf(M);
        return std::isnan(Start) ? -std::numeric_limits<double>::infinity() : Start;
    }
    // The heap's order: the memo that starts first on top.
    struct TLater {
        const TSlicer* Slicer;
        bool operator()(const TEntry& A, const TEntry& B) const {
            return Slicer->Key(A.Memo) > Slicer->Key(B.Memo);
        }
    };
    void Wait(const TEntry& E) {
        FWaiting.push_back(E);
        std::push_heap(FWaiting.begin(), FWaiting.end(), TLater{this});
    }

    TvekBand* FTemp;
    bool FRows, FDMP;
    TvekCustomMemoView* (*FNewMemo)(TComponent*, bool);
    std::vector<TEntry> FWaiting; // a heap by TLater
};

bool OnReprintedHeaderBand(const TvekComponent* Obj) {
    auto* Band = dynamic_cast<TvekDataBand*>(Obj->Parent());
    if (Band == nullptr) return false;
    auto* Header = dynamic_cast<TvekHeader*>(Band->FHeader);
    return Header != nullptr && Header->FReprintOnNewPage;
}

} // namespace

void TvekCustomCrossView::BuildColumnBands() {
    FColumnBands.clear();
    auto* R = dynamic_cast<TvekReport*>(Report());
    TvekCustomEngine* E = R != nullptr ? R->Engine() : nullptr;
    if (E == nullptr || !FColumnHeader) return;
    auto Temp = std::make_unique<TvekNullBand>(nullptr);
    Temp->SetParent(this);
    double Unused = 0;
    BuildHeaderMemos(FColumnHeader.get(), true, Temp.get(), Unused);
    TSlicer Slicer(Temp.get(), false, DotMatrix, &MakeMemo);

    const std::vector<TvekCrossHeader*> Leaves = LeavesOf(FColumnHeader.get());
    const int Last = int(Leaves.size()) - 1;
    double W = RowHeaderWidth();
    double Avail = E->PageWidth - W;
    double X0 = -Left();
    double Limit = X0 + Avail;
    int From = 0, To = Last;
    auto Slice = [&] {
        TvekCutBandItem Item;
        Item.Band = std::make_unique<TvekNullBand>(nullptr);
        Item.Band->SetParent(this);
        Item.Band->SetLeft(W);
        Slicer.Cut(Item.Band.get(), Limit, X0);
        Item.FromIndex = From;
        Item.ToIndex = To;
        FColumnBands.push_back(std::move(Item));
    };
    auto* P = dynamic_cast<TvekReportPage*>(Page());
    if (P == nullptr || !P->FEndlessWidth) {
        for (int K = 0; K <= Last; ++K) {
            if (Leaves[size_t(K)]->Bounds.Right() - X0 <= Avail) continue;
            Limit = Leaves[size_t(K)]->Bounds.Left;
            To = K - 1;
            Slice();
            X0 = Limit;
            W = FRepeatHeaders ? RowHeaderWidth() : 0;
            Avail = E->PageWidth - W;
            Limit = X0 + Avail;
            From = K;
            To = Last;
        }
    } else {
        if (Last >= 0) E->PageWidth = std::max(E->PageWidth, Leaves.back()->Bounds.Right() - X0 + W);
        Limit = 1000000;
    }
    Slice();
}

void TvekCustomCrossView::BuildRowBands() {
    FRowBands.clear();
    auto* R = dynamic_cast<TvekReport*>(Report());
    TvekCustomEngine* E = R != nullptr ? R->Engine() : nullptr;
    if (E == nullptr || !FRowHeader) return;
    auto Temp = std::make_unique<TvekNullBand>(nullptr);
    Temp->SetParent(this);
    double Lowest = 0;
    BuildHeaderMemos(FRowHeader.get(), false, Temp.get(), Lowest);
    TSlicer Slicer(Temp.get(), true, DotMatrix, &MakeMemo);

    const std::vector<TvekCrossHeader*> Leaves = LeavesOf(FRowHeader.get());
    const int Last = int(Leaves.size()) - 1;
    const bool NewPages = CanStartPage(this);
    double H = ColumnHeaderHeight();
    double Avail = NewPages ? E->FreeSpace() - H : std::max(0.0, E->PageHeight - E->CurY - H);
    if (Avail < Lowest && FKeepTogether && NewPages) {
        E->NewPage();
        H = ColumnHeaderHeight();
        Avail = E->FreeSpace() - H;
    }
    double Y0 = 0, Limit = Avail;
    int From = 0, To = Last;
    auto Slice = [&] {
        TvekCutBandItem Item;
        Item.Band = std::make_unique<TvekNullBand>(nullptr);
        Item.Band->SetParent(this);
        Item.Band->SetTop(H);
        Slicer.Cut(Item.Band.get(), Limit, Y0);
        Item.FromIndex = From;
        Item.ToIndex = To;
        FRowBands.push_back(std::move(Item));
    };
    for (int K = 0; K <= Last; ++K) {
        TvekCrossHeader* Leaf = Leaves[size_t(K)];
        bool Break = false;
        if (FKeepRowsTogether) {
            // The top-level group of the leaf: the ancestor just below the root (the root for a leaf of
            // the first level).
            TvekCrossHeader* G = Leaf;
            while (G->Parent != nullptr && G->Parent->Parent != nullptr) G = G->Parent;
            if (Leaf->GetLevel() <= 0) G = Leaf->Root();
            const double GH = G->Bounds.Height;
            Break = Avail > GH && Avail - (G->Bounds.Top - Y0) < GH && K > From;
        }
        if (!Break) Break = Leaf->Bounds.Bottom() - Y0 > Avail;
        if (!Break) continue;
        Limit = Leaf->Bounds.Top;
        To = K - 1;
        if (!NewPages) break; // the rows that fit on this page, and no more
        Slice();
        Y0 = Limit;
        H = FRepeatHeaders ? ColumnHeaderHeight() : 0;
        if (OnReprintedHeaderBand(this))
            Avail = E->PageHeight - E->CurY - E->FooterHeight() - H;
        else
            Avail = E->PageHeight - E->HeaderHeight() - E->FooterHeight() - H;
        Limit = Y0 + Avail;
        From = K;
        To = Last;
    }
    Slice();
}

// --- pages ----------------------------------------------------------------------------------------------

void TvekCustomCrossView::RenderMatrix() {
    TRenderState S;
    S.Report = dynamic_cast<TvekReport*>(Report());
    S.Engine = S.Report != nullptr ? S.Report->Engine() : nullptr;
    S.Pages = S.Report != nullptr ? S.Report->PreviewPages() : nullptr;
    if (S.Engine == nullptr || S.Pages == nullptr || !FColumnHeader || !FRowHeader) return;
    struct TCleanup {
        TvekCustomCrossView* View;
        ~TCleanup() {
            View->FColumnBands.clear();
            View->FRowBands.clear();
        }
    } Cleanup{this};

    TvekCustomEngine* E = S.Engine;
    const bool NewPages = CanStartPage(this);
    if (NewPages && ColumnHeaderHeight() >= E->FreeSpace()) E->NewPage();
    BuildColumnBands();
    BuildRowBands();
    // Where no page can start, only the first slice across prints (the rows were cut to what fits).
    if (!NewPages && FColumnBands.size() > 1) FColumnBands.resize(1);
    S.RowLeaves = LeavesOf(FRowHeader.get());
    S.ColumnLeaves = LeavesOf(FColumnHeader.get());
    S.RowHeaderWidth = RowHeaderWidth();
    const int FirstPage = S.Pages->CurPage;
    S.StartPage = FirstPage;
    S.StartY = E->CurY;
    const double InitialY = E->CurY;
    GlobalVariables()->SetVariable(QStringLiteral("RowIndex"), Variant(0));
    GlobalVariables()->SetVariable(QStringLiteral("ColumnIndex"), Variant(0));
    const int ColumnSlices = int(FColumnBands.size()), RowSlices = int(FRowBands.size());
    int EndPageOfFirstSlice = -1;
    double EndOfFirstSlice = 0;

    if (!FDownThenAcross) {
        for (int I = 0; I < RowSlices; ++I) {
            for (int J = 0; J < ColumnSlices; ++J) {
                S.Pages->CurPage = S.StartPage + J;
                S.CellsRight = 0;
                DoPagination(S, I, J);
                if (J != ColumnSlices - 1) {
                    S.Pages->AddPageAction = apWriteOver;
                    E->NewPage();
                } else if (FNextCross != nullptr) {
                    FNextCross->SetLeft(S.CellsRight + FNextCrossGap);
                }
            }
            if (I != RowSlices - 1) {
                S.Pages->AddPageAction = apAdd;
                E->BreakAllKeep();
                E->NewPage();
                S.StartPage = S.Pages->CurPage;
            } else {
                S.StartPage += ColumnSlices;
            }
            S.StartY = E->CurY;
            // A large table takes long: a stop the user asks for is heard between slice rows.
            S.Report->AppHandleMessage();
            if (S.Report->Terminated()) break;
        }
    } else {
        const double Y0 = E->CurY;
        for (int I = 0; I < ColumnSlices; ++I) {
            S.CellsRight = 0;
            for (int J = 0; J < RowSlices; ++J) {
                S.Pages->CurPage = S.StartPage + J;
                DoPagination(S, J, I);
                // What follows the table goes below its first slice across, as it goes below the first
                // slice of the last row in the other order: Y0 on the table's first page would print it
                // over the table.
                if (I == 0 && J == RowSlices - 1) {
                    EndPageOfFirstSlice = S.Pages->CurPage;
                    EndOfFirstSlice = E->CurY;
                }
                if (J != RowSlices - 1) {
                    E->BreakAllKeep();
                    E->NewPage();
                    S.StartY = E->CurY;
                }
            }
            // The next cross-tab starts beside the last slice across, as in the other order.
            if (I == ColumnSlices - 1 && FNextCross != nullptr)
                FNextCross->SetLeft(S.CellsRight + FNextCrossGap);
            if (I != ColumnSlices - 1) E->NewPage();
            S.StartY = Y0;
            S.StartPage += RowSlices;
            S.Report->AppHandleMessage();
            if (S.Report->Terminated()) break;
        }
    }
    const bool OnBand = dynamic_cast<TvekBand*>(Parent()) != nullptr;
    if (OnBand) S.StartY -= Height();
    if (ColumnSlices > 1) E->EndPage();
    if (FNextCross != nullptr) {
        // The first page of the last slice across: down then across, each slice across has a page
        // for every slice down.
        S.Pages->CurPage = FirstPage + (ColumnSlices - 1) * (FDownThenAcross ? RowSlices : 1);
        S.Pages->AddPageAction = apAdd;
        E->CurY = InitialY;
    } else if (FDownThenAcross && EndPageOfFirstSlice >= 0) {
        S.Pages->CurPage = EndPageOfFirstSlice;
        S.Pages->AddPageAction = apAdd;
        E->CurY = OnBand ? EndOfFirstSlice - Height() : EndOfFirstSlice;
    } else {
        S.Pages->CurPage = S.StartPage - ColumnSlices;
        S.Pages->AddPageAction = apAdd;
        E->CurY = S.StartY;
    }
}

void TvekCustomCrossView::DoPagination(TRenderState& S, int RowSlice, int ColumnSlice) {
    TvekCustomEngine* E = S.Engine;
    const bool ColumnHeaderShown = FShowColumnHeader && (FRepeatHeaders || RowSlice == 0);
    if (ColumnHeaderShown && ColumnSlice < int(FColumnBands.size())) {
        TvekBand* Band = FColumnBands[size_t(ColumnSlice)].Band.get();
        Band->SetTop(S.StartY);
        E->ShowBand(Band);
    }
    if (FShowRowHeader && FRowLevels > 0 && (FRepeatHeaders || ColumnSlice == 0) &&
        RowSlice < int(FRowBands.size())) {
        TvekBand* Band = FRowBands[size_t(RowSlice)].Band.get();
        Band->SetLeft(ColumnSlice == 0 ? Left() : 0);
        const double SavedTop = Band->Top();
        Band->SetTop(SavedTop + S.StartY);
        E->ShowBand(Band);
        Band->SetTop(SavedTop);
        if (ColumnHeaderShown) DrawCorner(Band->Left(), S.StartY + Band->Top() - ColumnHeaderHeight());
    }
    E->CurY = S.StartY + (FRepeatHeaders || RowSlice == 0 ? ColumnHeaderHeight() : 0);
    if (RowSlice >= int(FRowBands.size())) return;
    const TvekCutBandItem& Rows = FRowBands[size_t(RowSlice)];
    for (int R = Rows.FromIndex; R <= Rows.ToIndex; ++R) ShowCellBand(S, R, ColumnSlice);
}

void TvekCustomCrossView::ShowCellBand(TRenderState& S, int RowLeaf, int ColumnSlice) {
    if (RowLeaf < 0 || RowLeaf >= int(S.RowLeaves.size()) || ColumnSlice >= int(FColumnBands.size())) return;
    const TvekCutBandItem& Slice = FColumnBands[size_t(ColumnSlice)];
    TvekCrossHeader* Row = S.RowLeaves[size_t(RowLeaf)];
    auto Band = std::make_unique<TvekNullBand>(nullptr);
    Band->SetParent(this);
    Band->SetHeight(Row->Bounds.Height);
    const double X0 =
        FRepeatHeaders || ColumnSlice == 0 ? S.RowHeaderWidth + (ColumnSlice == 0 ? Left() : 0) : 0;
    const int L = FCellLevels;
    const int LastColumn = int(S.ColumnLeaves.size()) - 1, LastRow = int(S.RowLeaves.size()) - 1;
    double X1 = 0;
    if (Slice.FromIndex >= 0 && Slice.FromIndex <= LastColumn)
        X1 = S.ColumnLeaves[size_t(Slice.FromIndex)]->Bounds.Left;
    std::vector<TvekCustomMemoView*> Previous(size_t(std::max(L, 1)), nullptr);

    for (int Q = Slice.FromIndex; Q <= Slice.ToIndex && Q <= LastColumn; ++Q) {
        TvekCrossHeader* Column = S.ColumnLeaves[size_t(Q)];
        int K = 0;
        if (L > 1 && FPlainCells)
            K = Column->CellIndex;
        else if (L > 1)
            K = Row->CellIndex;
        const Variant Raw = GetValue(Row->Index, Column->Index, K);
        TvekCustomMemoView* Template = CellMemo(Column->TotalIndex, Row->TotalIndex, K);
        TvekCustomMemoView* Format = CellMemos(K);
        if (Template == nullptr || Format == nullptr) continue;
        TvekCustomMemoView* M = NewPrintMemo(Band.get());
        M->AssignProperties(Template);
        SetupOriginalComponent(M, Template);
        const Variant Value = Raw.IsNull() ? Variant(0) : Raw;
        M->SetValue(Value);
        if (M->HideZeros() && IsZero(Value))
            M->SetText(QString());
        else
            M->SetText(M->FormatData(Value, Format->DisplayFormat()));
        M->SetRotation(0);
        M->SetBounds(X0 + Column->Bounds.Left - X1, 0, Column->Bounds.Width, Row->Bounds.Height);
        CorrectDMPBounds(M);
        S.CellsRight = std::max(S.CellsRight, M->Left() + M->Width());
        M->SetVisible(M->Width() != 0 && M->Height() != 0);
        // The handler tells a cell no record reached (Null) from one that sums to 0.
        DoOnCell(M, Row->Index, Column->Index, K, Raw);
        if (FBorder) {
            if (RowLeaf == 0) AddSide(M, ftTop);
            if (Q == 0) AddSide(M, ftLeft);
            if (Q == LastColumn) AddSide(M, ftRight);
            if (RowLeaf == LastRow) AddSide(M, ftBottom);
        }
        if (FJoinEqualCells && size_t(K) < Previous.size()) {
            TvekCustomMemoView*& Prev = Previous[size_t(K)];
            if (Row->IsTotal || Column->IsTotal) {
                Prev = nullptr;
            } else if (Prev != nullptr && vekCrossEqual(Prev->Value(), M->Value())) {
                Prev->SetWidth(Prev->Width() + M->Width());
                Prev->SetHAlign(haCenter);
                if (M->Frame()->Typ().Contains(ftRight)) AddSide(Prev, ftRight);
                delete M;
                M = Prev;
            } else {
                Prev = M;
            }
        }
        GlobalVariables()->SetVariable(QStringLiteral("RowIndex"), Variant(RowLeaf));
        GlobalVariables()->SetVariable(QStringLiteral("ColumnIndex"), Variant(Q));
        if (S.Report != nullptr) {
            S.Report->SetLocalValue(M->Value());
            S.Report->SetCurObject(M->Name());
            BeforePrintOnce(S.Report, M);
        }
        for (TvekComponent* Nested : Template->Objects()) {
            auto* Copy = static_cast<TvekComponent*>(Nested->ClassType()->Create(nullptr));
            Copy->SetParent(Band.get()); // owned by no component, as the cell memos
            Copy->AssignProperties(Nested);
            Copy->SetLeft(Copy->Left() + M->Left());
            Copy->SetTop(Copy->Top() + M->Top());
            SetupOriginalComponent(Copy, Nested);
            if (S.Report != nullptr) {
                S.Report->SetCurObject(Nested->Name());
                BeforePrintOnce(S.Report, Copy);
            }
        }
    }
    FitBandToMemos(Band.get());
    Band->SetHeight(Row->Bounds.Height);
    Band->SetTop(S.Engine->CurY);
    S.Engine->ShowBand(Band.get());
}

void TvekCustomCrossView::DrawCorner(double X, double Y) {
    if (!(FShowRowHeader && FShowColumnHeader && FRowLevels > 0 && FShowCorner) || !FCorner) return;
    auto* R = dynamic_cast<TvekReport*>(Report());
    if (R == nullptr || R->Engine() == nullptr) return;
    // The corner goes out on a band of its own, as the headers do: export filters see only the bands
    // of a page and their objects, so memos written straight onto the page would reach no export.
    auto Band = std::make_unique<TvekNullBand>(nullptr);
    Band->SetParent(this);
    for (TvekCrossHeader* Node : FCorner->AllItems()) {
        TvekCustomMemoView* M = NewPrintMemo(Band.get());
        CopyMemo(M, Node->Memo);
        SetupOriginalComponent(M, Node->Memo);
        M->SetText(Node->Value.ToString());
        M->SetBounds(Node->Bounds.Left, Node->Bounds.Top, Node->Bounds.Width, Node->Bounds.Height);
        CorrectDMPBounds(M);
        M->SetVisible(M->Width() != 0 && M->Height() != 0);
    }
    FitBandToMemos(Band.get());
    Band->SetLeft(X);
    Band->SetTop(Y);
    const double SavedY = R->Engine()->CurY;
    R->Engine()->ShowBand(Band.get());
    R->Engine()->CurY = SavedY;
}

} // namespace vekora
