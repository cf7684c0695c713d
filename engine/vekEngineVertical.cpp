// Vertical bands: data bands, headers, footers and groups that run from left to right. Where one
// crosses a horizontal band, the horizontal band's objects within its width become its cells; every
// instance of the vertical band places a copy of them to the right of the previous one. A horizontal
// band whose cells need more than the page width is output in slices on side-by-side pages, which
// successive horizontal bands fill from top to bottom (the store writes over existing pages).

#include "core/data/vekAggregate.h"
#include "core/data/vekDataSets.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "engine/vekEngine.h"
#include <algorithm>
#include <vector>

namespace vekora {

namespace {

constexpr double Tolerance = 0.0001;

// Bands whose output never takes cells: their objects stay where they are.
bool PrintsWithoutCells(const TvekBand* Band) {
    return Is<TvekOverlay>(Band) || Is<TvekPageHeader>(Band) || Is<TvekPageFooter>(Band) ||
           Is<TvekColumnFooter>(Band);
}

bool IsFooterBand(const TvekBand* Band) {
    return Is<TvekFooter>(Band) || Is<TvekGroupFooter>(Band);
}

// Makes a band's child list hold exactly these objects, in this order.
void SetObjects(TvekBand* Band, const std::vector<TvekComponent*>& Objects) {
    const std::vector<TvekComponent*> Current = Band->Objects();
    for (TvekComponent* C : Current) C->SetParent(nullptr);
    for (TvekComponent* C : Objects) C->SetParent(Band);
}

} // namespace

void TvekEngine::MakeCells(TvekBand* HBand) {
    if (vekora::PrintsWithoutCells(HBand)) return;
    for (TvekComponent* C : FPage->Objects()) {
        auto* V = dynamic_cast<TvekBand*>(C);
        if (V == nullptr || !V->Vertical()) continue;
        const double VLeft = V->Left(), VRight = V->Left() + V->Width();
        const std::vector<TvekComponent*> Objects = HBand->Objects();
        for (TvekComponent* O : Objects) {
            if (O->Left() < VLeft - vekora::Tolerance || O->Left() + O->Width() > VRight + vekora::Tolerance)
                continue;
            O->SetParent(V);
            O->FOriginalBand = HBand;
            O->SetLeft(O->Left() - VLeft);
        }
        // Cells made by an earlier build whose template was kept count as well.
        for (TvekComponent* O : V->Objects())
            if (O->FOriginalBand == HBand) HBand->FHasVBands = true;
    }
}

bool TvekEngine::IsVMasterPrint(const TvekBand* Band) const {
    return Band != nullptr && Band == FVMasterBand && Band->FOriginalObjectsCount >= 0;
}

void TvekEngine::ShowVBands(TvekBand* HBand) {
    FVMasterBand = HBand;
    HBand->FOriginalObjectsCount = int(HBand->Objects().size());
    const int SavePage = PreviewPages->CurPage;
    FVHeaderList->Clear();
    FVPageList = {0};
    CurVColumn = 0;
    try {
        ShowVBandTree(FPage->FVSubBands);
    } catch (...) {
        PreviewPages->CurPage = SavePage;
        throw;
    }
    FVPageList.push_back(int(HBand->Objects().size()));
    PreviewPages->CurPage = SavePage;
}

void TvekEngine::ShowVBandTree(const std::vector<TvekBand*>& Bands) {
    if (Terminated()) return;
    // A copy: the bands' events may not change the tree, but a nested run of the same page could.
    const std::vector<TvekBand*> Subs = Bands;
    for (TvekBand* Sub : Subs) {
        auto* B = static_cast<TvekDataBand*>(Sub);
        TvekDataSet* DS = B->DataSet();
        if (DS == nullptr) continue;
        DS->First();
        B->FLineN = 1;
        B->FLineThrough = 1;
        // Column 1 without moving the band: its position is the template's.
        B->FCurColumn = 1;
        B->FMaxY = 0;
        CurLine = B->FLineN;
        CurLineThrough = B->FLineThrough;
        bool FirstRecord = true;
        bool AnyShown = false;
        ResetSuppressValues(B);

        while (!Terminated() && !DS->Eof()) {
            if (FirstRecord) {
                ShowBand(B->FHeader);
                AddToHeaderList(B->FHeader);
            }
            if (B->FGroup != nullptr) {
                if (FirstRecord)
                    InitGroups(B, B->FGroup, 0, true);
                else
                    CheckGroups(B, B->FGroup, 0, 0);
            }
            FirstRecord = false;
            AnyShown = true;
            CurLine = B->FLineN;
            CurLineThrough = B->FLineThrough;
            ShowBand(B);
            NotifyObjects(B);
            ++B->FLineN;
            ++B->FLineThrough;
            ShowVBandTree(B->FSubBands);
            if (B->FFooterAfterEach) ShowBand(B->FFooter);
            DS->Next();
            if (B->RowCount() != 0 && B->FLineN > B->RowCount()) break;
        }

        if (AnyShown) {
            if (B->FGroup != nullptr) ShowGroupFooters(B->FGroup, 0, B);
            RemoveFromHeaderList(B->FHeader);
            if (!B->FFooterAfterEach) ShowBand(B->FFooter);
        }
        if (Terminated()) break;
    }
}

void TvekEngine::AddVBand(TvekBand* VBand) {
    const bool IsData = Is<TvekDataBand>(VBand);
    if (IsData) ++CurVColumn;
    FCurBand = vekora::IsFooterBand(VBand) ? VBand : FVMasterBand;
    Report->SetCurObject(VBand->Name());
    VBand->BeforePrint();
    Report->DoBeforePrint(VBand);

    // Outside the layout of a horizontal band a vertical band has nothing to add to.
    if (VBand->Visible() && FVMasterBand != nullptr) {
        // A band that starts a horizontal page stays there even when it is wider than the page: moving
        // it on would only start another page for it.
        if (CurX + VBand->Width() > PageWidth + vekora::Tolerance && CurX > vekora::Tolerance) {
            if (FPage->FEndlessWidth) {
                PageWidth += VBand->Width();
            } else {
                if (PreviewPages->CurPage < PreviewPages->Count() - 1)
                    ++PreviewPages->CurPage;
                else
                    PreviewPages->AddPage(FPage);
                CurX = 0;
                FVPageList.push_back(int(FVMasterBand->Objects().size()));
                // Showing a header may not add to the list, but index all the same.
                for (int I = 0; I < FVHeaderList->Count(); ++I) ShowBand(FVHeaderList->Items(I)->Band);
            }
        }

        const std::vector<TvekComponent*> Objects = VBand->Objects();
        for (TvekComponent* C : Objects) {
            auto* O = dynamic_cast<TvekReportComponent*>(C);
            if (O == nullptr || O->FOriginalBand != FVMasterBand) continue;
            Report->SetCurObject(O->Name());
            O->BeforePrint();
            Report->DoBeforePrint(O);
            O->GetData();
            Report->DoNotifyEvent(O, O->FOnAfterData);
            auto* Copy = static_cast<TvekComponent*>(O->ClassType()->Create(FVMasterBand));
            Copy->Assign(O);
            Copy->SetParent(FVMasterBand);
            Copy->FAliasName = O->FAliasName;
            Copy->FOriginalComponent = O->FOriginalComponent;
            Copy->SetLeft(Copy->Left() + CurX);
            O->AfterPrint();
        }
        CurX += VBand->Width();
    }

    Report->SetCurObject(VBand->Name());
    Report->DoAfterPrint(VBand);
    VBand->AfterPrint();
    if (IsData && FVMasterBand != nullptr) FAggregates->AddValue(FVMasterBand, CurVColumn);
    if (vekora::IsFooterBand(VBand)) FAggregates->Reset(VBand);
}

void TvekEngine::RenderVBand(TvekBand* HBand) {
    const std::vector<TvekComponent*> Work = HBand->Objects();
    const int SavePage = PreviewPages->CurPage;
    const double SaveCurY = CurY;
    PreviewPages->AddPageAction = apWriteOver;
    const int Slices = int(FVPageList.size()) - 1;

    auto Restore = [&] {
        vekora::SetObjects(HBand, Work);
        PreviewPages->CurPage = SavePage;
        CurY = SaveCurY;
        PreviewPages->AddPageAction = apAdd;
    };
    try {
        for (int I = 0; I < Slices; ++I) {
            const int From = std::clamp(FVPageList[size_t(I)], 0, int(Work.size()));
            const int To = std::clamp(FVPageList[size_t(I) + 1], From, int(Work.size()));
            vekora::SetObjects(HBand, std::vector<TvekComponent*>(Work.begin() + From, Work.begin() + To));
            PreviewPages->AddObject(HBand);
            if (I < Slices - 1) {
                // The next slice goes to the next side-by-side page, which is only a place to write:
                // kept output stays where it is, and data headers are not printed again there.
                const bool SaveKeeping = FKeeping, SaveKeepHeader = FKeepHeader;
                const double SaveKeepCurY = FKeepCurY;
                FKeeping = false;
                FDontShowHeaders = true;
                try {
                    NewPage();
                } catch (...) {
                    FDontShowHeaders = false;
                    FKeeping = SaveKeeping;
                    throw;
                }
                FDontShowHeaders = false;
                FKeeping = SaveKeeping;
                FKeepHeader = SaveKeepHeader;
                FKeepCurY = SaveKeepCurY;
            } else if (Slices > 1) {
                // The last side-by-side page is finished here; a band of one slice is on the page
                // being filled, which ends when its report page or a break ends it.
                EndPage();
            }
        }
    } catch (...) {
        Restore();
        throw;
    }
    Restore();
}

} // namespace vekora
