// Page and column breaks, keeping output together, and the headers printed again after a break.

#include "core/data/vekAggregate.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "engine/vekEngine.h"
#include <cmath>

namespace vekora {

// Breaks output between pages and columns and carries kept output across a break. StartKeep marks
// a place in the prepared output; if NewPage or NewColumn runs before the keep ends, it cuts what
// was printed since that mark, closes the old page or column, opens the next and pastes the cut
// output there. NewColumn hands over to NewPage after the last column. Bands registered through
// AddToHeaderList are printed again by AddColumn at the top of a new column.
void TvekEngine::AddToHeaderList(TvekBand* Band) {
    const bool Reprinted =
        (Is<TvekHeader>(Band) && static_cast<TvekHeader*>(Band)->FReprintOnNewPage) ||
        (Is<TvekGroupHeader>(Band) && static_cast<TvekGroupHeader*>(Band)->FReprintOnNewPage);
    if (!Reprinted) return;
    TvekHeaderList* List = Band->Vertical() ? FVHeaderList.get() : FHeaderList.get();
    List->AddItem(Band, FPageCurX, FKeeping && !Is<TvekHeader>(Band));
}

void TvekEngine::RemoveFromHeaderList(TvekBand* Band) {
    if (Band == nullptr) return;
    (Band->Vertical() ? FVHeaderList : FHeaderList)->RemoveItem(Band);
}

// Position 0 stands for the current output position, so a caller passes a nonzero value only to
// keep output that is already printed.
void TvekEngine::StartKeep(TvekBand* Band, int Position) {
    StartKeepAt(Band, Position != 0 ? Position : PreviewPages->GetCurPosition(),
                PreviewPages->Outline ? PreviewPages->Outline->GetCurPosition() : nullptr,
                PreviewPages->GetAnchorCurPosition());
}

// A keep that is already running wins: a nested start is ignored and the outer band, position and
// CurY stay in force.
void TvekEngine::StartKeepAt(TvekBand* Band, int Position, TvekXMLItem* OutlinePosition, int AnchorPosition) {
    // Vertical bands only add cells to a horizontal band: there is no output of theirs to keep.
    if (FKeeping || FIsFirstBand || (Band != nullptr && Band->Vertical())) return;
    FKeepCurY = CurY;
    FKeeping = true;
    FKeepBand = Band;
    FKeepPosition = Position;
    FKeepOutline = OutlinePosition;
    FKeepAnchor = AnchorPosition;
    FAggregates->StartKeep();
}

void TvekEngine::EndKeep(TvekBand* Band) {
    // A nested band whose start was ignored does not match here, so it cannot end the outer keep.
    if (Band != FKeepBand) return;
    BreakAllKeep();
}

void TvekEngine::BreakAllKeep() {
    // NewPage and NewColumn clear FKeeping but leave FKeepBand set, so a later EndKeep still gets
    // here. The aggregates' keep has ended by then and must not be ended twice.
    const bool WasKeeping = FKeeping;
    FKeepCurY = 0;
    FKeeping = false;
    FKeepBand = nullptr;
    if (WasKeeping) FAggregates->EndKeep();
    FKeepHeader = false;
}

bool TvekEngine::CutKeptOutput() {
    if (!FKeeping) return false;
    // PasteKeptOutput adds this value again, so it is counted after the break instead of before
    // it.
    if (FKeepFooter) FAggregates->DeleteValue(FKeepBand);
    PreviewPages->CutObjects(FKeepPosition);
    return true;
}

// Expects CurY at the top of the new page or column; it leaves CurY below the pasted output.
void TvekEngine::PasteKeptOutput(double X, int PageShift) {
    FAggregates->EndKeep();
    PreviewPages->PasteObjects(X, CurY);
    const int NewTop = int(std::nearbyint(CurY));
    if (PreviewPages->Outline) PreviewPages->Outline->ShiftItems(FKeepOutline, NewTop, PageShift);
    PreviewPages->ShiftAnchors(FKeepAnchor, NewTop, PageShift);
    CurY = PreviewPages->GetLastY(X);
    if (FKeepFooter) FAggregates->AddValue(FKeepBand, 0);
}

void TvekEngine::NewPage() {
    if (FPage == nullptr) return; // only while a build runs
    // With 900 units free between page top and footer, a keep begun at 100, CurY at 700 and a band
    // 400 high need 1000, so the keep is dropped and nothing moves.
    if (FKeepBand != nullptr && FKeeping &&
        CurY - FKeepCurY + FKeepBand->Height() > PageHeight - FooterHeight()) {
        // The kept output would not fit on an empty page either: give up and break here.
        FKeeping = false;
        FAggregates->EndKeep();
    }
    const bool Moving = CutKeptOutput();
    TvekBand* RemovedHeader = nullptr;
    // A difference means the cut changed where the page's output ends. The data band's header then
    // stays off the list while AddPage runs, and is registered again after the paste.
    if (Moving && std::fabs(PreviewPages->GetLastY(0) - CurY) >= 0.0001) {
        if (auto* DB = dynamic_cast<TvekDataBand*>(FCurBand); DB != nullptr && DB->FHeader != nullptr) {
            RemovedHeader = DB->FHeader;
            RemoveFromHeaderList(RemovedHeader);
        }
    }
    FLastBandOnPage = FCurBand;
    const double BreakY = CurY;
    EndPage();
    // A page endless in width only is as wide as its rows too, not just the last page of the instance.
    if (FPage->FEndlessHeight || FPage->FEndlessWidth)
        ResizeLastPage(FPage->FEndlessWidth
                           ? PageWidth + (FPage->LeftMargin() + FPage->RightMargin()) * vk01cm
                           : FPage->PaperWidth() * vk01cm,
                       FPage->FEndlessHeight
                           ? FooterHeight() + BreakY + (FPage->TopMargin() + FPage->BottomMargin()) * vk01cm
                           : FPage->PaperHeight() * vk01cm);
    AddPage();
    FLastBandOnPage = nullptr;
    if (Moving) {
        PasteKeptOutput(0, 1);
        if (RemovedHeader != nullptr) AddToHeaderList(RemovedHeader);
    }
    FKeeping = false;
    FKeepHeader = false;
    FKeepCurY = 0;
    AddPageOutline();
}

void TvekEngine::NewColumn() {
    if (FPage == nullptr) return;
    const int Columns = std::max(1, FPage->Columns());
    // CurColumn counts from 1: with three columns, the third one leads to a new page.
    if (CurColumn >= Columns) {
        NewPage();
        return;
    }
    const bool Moving = CutKeptOutput();
    // The column footer prints at CurY, so CurY first returns to the end of the output that stays.
    if (Moving) CurY = PreviewPages->GetLastY(0);
    // AddColumn skips this band, so a header that causes the break itself is not printed twice.
    FLastBandOnPage = FCurBand;
    EndColumn();
    AddColumn();
    FLastBandOnPage = nullptr;
    // The output stays on this page: outline items and anchors keep their page and take its new top.
    if (Moving) PasteKeptOutput(CurX, 0);
    FKeeping = false;
    FKeepHeader = false;
}

void TvekEngine::AddColumn() {
    ++CurColumn;
    double X = 0;
    // Column 2 reads entry 1; a column without an entry gets offset 0.
    if (CurColumn - 1 < FPage->ColumnPositions()->Count())
        X = vekStrToFloat(FPage->ColumnPositions()->Strings(CurColumn - 1)) * vk01cm;
    CurY = FFirstColumnY;
    for (int I = 0; I < FHeaderList->Count(); ++I) {
        TvekHeaderListItem* Item = FHeaderList->Items(I);
        CurX = Item->Left + X;
        TvekBand* Band = Item->Band;
        if (Band == nullptr || Is<TvekPageHeader>(Band) || Band == FLastBandOnPage || Item->IsInKeepList ||
            FKeepHeader)
            continue;
        // Directly, with its children: no fit test, keep or total reset at the top of a column.
        for (TvekBand* B = Band; B != nullptr;) {
            B->FOverflow = true;
            StretchedPrint(B, [&] {
                // Tested inside the body because Stretch has run the before-print step by then,
                // which can change visibility.
                if (!B->Visible()) return;
                B->SetLeft(CurX);
                B->SetTop(CurY);
                PreviewPages->AddObject(B);
                CurY += B->Height();
            });
            B->FOverflow = false;
            B = B->Visible() || B->FPrintChildIfInvisible ? B->Child() : nullptr;
        }
    }
    CurX = FPageCurX + X;
}

void TvekEngine::EndColumn() {
    TvekBand* Footer = FindBand(TvekColumnFooter::StaticClass());
    if (Footer == nullptr) return;
    StretchedPrint(Footer, [&] {
        if (!Footer->Visible()) return;
        // Taking off FPageCurX leaves only the column's own offset.
        Footer->SetLeft(CurX - FPageCurX);
        Footer->SetTop(CurY);
        PreviewPages->AddObject(Footer);
        CurY += Footer->Height();
    });
    // Runs even when the footer is invisible, so its totals start afresh in each column.
    FAggregates->Reset(Footer);
}

} // namespace vekora
