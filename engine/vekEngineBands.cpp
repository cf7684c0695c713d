// The band tree of a report page and the loop over data bands, groups and columns.

#include "core/data/vekAggregate.h"
#include "core/data/vekDataSets.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "engine/vekEngine.h"
#include <cmath>

namespace vekora {

namespace {
namespace vek_engine_bands {

// These numbers are compared as ranges and levels, not just for equality. Data bands run from 6 to
// 11 so that a detail's number is its parent's plus one, and PreparePage takes only 4 to 13 into
// the tree.
constexpr int BandHeader = 4;
constexpr int BandFooter = 5;
constexpr int BandMasterData = 6;
constexpr int BandData6 = 11;
constexpr int BandGroupHeader = 12;
constexpr int BandGroupFooter = 13;

bool IsDataBandNumber(int N) {
    return N >= BandMasterData && N <= BandData6;
}

void AddLayoutError(TStrings* Errors, const char* Key, TvekBand* Band) {
    Errors->Add(vekResources().Get(QLatin1String(Key)) + u' ' + Band->Name());
}

// The connecting steps set taken entries to null instead of erasing them, so indexes stay valid
// while a loop runs; the gaps are closed here afterwards.
void ClearNils(std::vector<TvekBand*>& List) {
    std::erase(List, nullptr);
}

// Group headers start chains; each chain belongs to the next data band below it. Footers pair with the
// nearest open header above them, so nested footers close the inner group first.
void ConnectGroups(std::vector<TvekBand*>& List, TStrings* Errors) {
    size_t I = 0;
    while (I < List.size()) {
        TvekBand* G = List[I];
        if (G->BandNumber() != BandGroupHeader) {
            ++I;
            continue;
        }
        // A chain includes its own first header, so index 0 is the outermost group and the loops
        // over a chain need no special case for it.
        G->FSubBands.push_back(G);
        size_t J = I + 1;
        while (J < List.size() && List[J]->BandNumber() == BandGroupHeader) G->FSubBands.push_back(List[J++]);
        while (J < List.size() && !IsDataBandNumber(List[J]->BandNumber())) ++J;
        if (J >= List.size())
            AddLayoutError(Errors, "enUnconnGroup", G);
        else
            List[J]->FGroup = G;
        I = std::max(J, I + 1);
    }
    // Both partners are set to null once paired, so a later footer passes over a closed group.
    // With G1, G2, data, F2, F1, the footer F2 scans upwards and meets G2 first; F1 then finds
    // that entry null and reaches G1.
    for (size_t F = 0; F < List.size(); ++F) {
        if (List[F] == nullptr || List[F]->BandNumber() != BandGroupFooter) continue;
        for (size_t H = F; H-- > 0;)
            if (List[H] != nullptr && List[H]->BandNumber() == BandGroupHeader) {
                List[H]->FFooter = List[F];
                List[H] = nullptr;
                List[F] = nullptr;
                break;
            }
    }
    // A group header without a footer is dropped quietly, since its data band already reaches it
    // through FGroup; a footer left without a header is a layout error.
    for (TvekBand*& B : List) {
        if (B == nullptr) continue;
        const int N = B->BandNumber();
        if (N == BandGroupFooter) AddLayoutError(Errors, "enUnconnGFooter", B);
        if (N == BandGroupHeader || N == BandGroupFooter) B = nullptr;
    }
    ClearNils(List);
}

// Only direct neighbours in the list are joined: the entry just above a data band as its header,
// the one just below as its footer. Nulls stay in place until the pass is over, so bands do not
// become neighbours halfway through it.
void ConnectHeaders(std::vector<TvekBand*>& List, TStrings* Errors) {
    for (size_t I = 0; I < List.size(); ++I) {
        TvekBand* B = List[I];
        if (B == nullptr || !IsDataBandNumber(B->BandNumber())) continue;
        if (I > 0 && List[I - 1] != nullptr && List[I - 1]->BandNumber() == BandHeader) {
            B->FHeader = List[I - 1];
            List[I - 1] = nullptr;
        }
        if (I + 1 < List.size() && List[I + 1] != nullptr && List[I + 1]->BandNumber() == BandFooter) {
            B->FFooter = List[I + 1];
            List[I + 1] = nullptr;
        }
    }
    ClearNils(List);
    for (TvekBand*& B : List) {
        const int N = B->BandNumber();
        if (N == BandHeader || N == BandFooter) {
            AddLayoutError(Errors, "enUnconnHeader", B);
            B = nullptr;
        }
    }
    ClearNils(List);
}

// Takes the bands one level below Parent until a band of Parent's level or higher ends its
// section. For 6, 7, 8, 7, 6 the first 7 takes the 8 by recursion and stops at the second 7, which
// goes to the first 6 as well; the last 6 ends the scan. A band that skips a level, such as an 8
// directly under a 6, is passed over and stays in List.
void MakeBandTree(TvekBand* Parent, std::vector<TvekBand*>& List, size_t From) {
    const int N = Parent->BandNumber();
    for (size_t I = From; I < List.size(); ++I) {
        TvekBand* B = List[I];
        if (B == nullptr) continue;
        const int BN = B->BandNumber();
        if (BN == N + 1) {
            Parent->FSubBands.push_back(B);
            List[I] = nullptr;
            // Band number 11 is the deepest data level; the next number, 12, is a group header's.
            if (BN != BandData6) MakeBandTree(B, List, I + 1);
        } else if (BN <= N) {
            break;
        }
    }
}

// Values that cannot be compared (a number after a text) belong to different groups.
bool SameGroupValue(const Variant& A, const Variant& B) {
    try {
        return VarCompareValue(A, B) == TVariantRelationship::vrEqual;
    } catch (const std::exception&) {
        return false;
    }
}

// A band's position to two decimals, in hundredths, rounded as its printed text ("%.2f") is: from the
// exact value, an exact half to the even neighbour. The wider type holds the product exactly, so 30.125
// keys as 30.12 and 30.375 as 30.38.
qint64 PositionKey(double Pos) {
    return qint64(std::llrint(static_cast<long double>(Pos) * 100));
}

// Obj must be a report page or a band, as anything else is cast to a band unchecked. For a page
// this gives the horizontal tree, not FVSubBands.
std::vector<TvekBand*>& SubBandsOf(TvekComponent* Obj) {
    // By the class reference: asked for every record shown.
    if (Is<TvekReportPage>(Obj)) return static_cast<TvekReportPage*>(Obj)->FSubBands;
    return static_cast<TvekBand*>(Obj)->FSubBands;
}

} // namespace vek_engine_bands
} // namespace

// Each step takes bands out of one list sorted by position: groups, then headers and footers, then
// the data bands as trees under their master bands. Whatever is left has no valid place and is
// reported.
void TvekEngine::PreparePage(TStrings* Errors, bool IsVertical) {
    FPage->AlignChildren();
    std::vector<TvekBand*>& Target = IsVertical ? FPage->FVSubBands : FPage->FSubBands;
    Target.clear();

    std::vector<TvekBand*> Bands;
    for (TvekComponent* C : FPage->Objects()) {
        auto* B = dynamic_cast<TvekBand*>(C);
        if (B == nullptr || B->Vertical() != IsVertical) continue;
        Bands.push_back(B);
        // The steps below append to FSubBands and set the links only on a match, so entries from
        // an earlier call would otherwise remain and be printed again.
        B->FSubBands.clear();
        B->FHeader = nullptr;
        B->FFooter = nullptr;
        B->FGroup = nullptr;
        B->FHasVBands = false;
        if (!IsVertical) MakeCells(B);
        // The objects may have changed since the last run: the tree is always made afresh, and
        // without the objects that became cells.
        B->FShiftChildren.clear();
        PrepareShiftTree(B);
        // CanShow and ShowBandTree pass over bands without a data set, so a band that has only a
        // row count is given its virtual one.
        if (auto* DB = dynamic_cast<TvekDataBand*>(B);
            DB != nullptr && DB->DataSet() == nullptr && DB->RowCount() > 0) {
            DB->SetDataSet(DB->VirtualDataSet());
            DB->VirtualDataSet()->Initialize();
        }
    }

    // Ordered by position; of two bands at the same position (to two decimals) only the first counts.
    std::map<qint64, TvekBand*> Sorted;
    for (TvekBand* B : Bands) {
        const int N = B->BandNumber();
        if (N < vek_engine_bands::BandHeader || N > vek_engine_bands::BandGroupFooter) continue;
        const double Pos = IsVertical ? B->Left() : B->Top();
        // The map's order gives top to bottom, or left to right for vertical bands. Since emplace
        // keeps an existing entry, bands at 10.001 and 10.004, both keyed 1000, leave just the one
        // that comes first among the page's objects.
        Sorted.emplace(vek_engine_bands::PositionKey(Pos), B);
    }
    std::vector<TvekBand*> List;
    for (const auto& Entry : Sorted) List.push_back(Entry.second);

    // Groups have to go first: in Header, GroupHeader, MasterData the header becomes the data
    // band's direct neighbour only once the group header has left the list.
    vek_engine_bands::ConnectGroups(List, Errors);
    vek_engine_bands::ConnectHeaders(List, Errors);
    for (size_t I = 0; I < List.size(); ++I) {
        TvekBand* B = List[I];
        if (B == nullptr || B->BandNumber() != vek_engine_bands::BandMasterData) continue;
        Target.push_back(B);
        List[I] = nullptr;
        vek_engine_bands::MakeBandTree(B, List, I + 1);
    }
    vek_engine_bands::ClearNils(List);
    for (TvekBand* B : List) vek_engine_bands::AddLayoutError(Errors, "enBandPos", B);
}

// Moves the detail data sets while searching, so callers cannot count on their position;
// ShowBandTree starts each of them again with First. A band without details counts as showable, a
// page without data bands does not. The loop over the details goes on after a hit, so the
// remaining ones still get their event.
bool TvekEngine::CanShow(TvekComponent* Obj, bool PrintIfDetailEmpty) {
    if (PrintIfDetailEmpty) return true;
    const std::vector<TvekBand*>& Subs = vek_engine_bands::SubBandsOf(Obj);
    if (Obj->IsKind(okBand) && Subs.empty()) return true;
    bool Result = false;
    for (TvekBand* Sub : Subs) {
        auto* DB = static_cast<TvekDataBand*>(Sub);
        TvekDataSet* DS = DB->DataSet();
        if (DS == nullptr) continue;
        Report->DoNotifyEvent(DB, DB->FOnMasterDetail);
        DS->First();
        while (!DS->Eof()) {
            if (CanShow(DB, DB->FPrintIfDetailEmpty)) {
                Result = true;
                break;
            }
            DS->Next();
        }
    }
    return Result;
}

// Walks each data band's records and calls itself for the details of every record shown, so one
// call covers one level of the tree. The positions saved in locals belong to that level, while
// CurY, the keep and the header list are shared with the nested calls.
void TvekEngine::ShowBandTree(TvekComponent* Obj) {
    ProcessEvents();
    if (Terminated()) return;
    int FooterKeepPos = 0;
    TvekXMLItem* FooterKeepOutline = nullptr;
    int FooterKeepAnchor = -1;
    int ColumnKeepPos = 0;
    double SaveCurY = CurY;

    // A copy: the loop's events may not change the tree, but a nested run of the same page could.
    const std::vector<TvekBand*> Subs = vek_engine_bands::SubBandsOf(Obj);
    for (TvekBand* Sub : Subs) {
        auto* B = static_cast<TvekDataBand*>(Sub);
        TvekDataSet* DS = B->DataSet();
        if (DS == nullptr) continue;
        DS->First();
        B->FLineN = 1;
        B->FLineThrough = 1;
        B->SetCurColumn(1);
        bool FirstRecord = true;
        bool AnyShown = false;
        ResetSuppressValues(B);

        while (!Terminated() && !DS->Eof()) {
            // A record turned down here gets no line number and leaves FirstRecord set, so the
            // header and the first groups wait for the first record that is really shown.
            if (CanShow(B, B->FPrintIfDetailEmpty)) {
                AnyShown = true;
                const bool KeepsHeader = FirstRecord && B->FKeepHeader && B->FHeader != nullptr;
                if (FirstRecord) {
                    if (KeepsHeader) {
                        // A title already printed counts as output before this band, so
                        // FKeepHeader ends up false only when nothing has come before the header.
                        if (FIsFirstBand) FIsFirstBand = !FTitlePrinted;
                        FKeepHeader = !FIsFirstBand;
                        StartKeep(B);
                    }
                    AddToHeaderList(B->FHeader);
                    ShowBand(B->FHeader);
                    if (B->FKeepTogether) StartKeep(B);
                } else if (B->FGroup == nullptr && B->FKeepTogether) {
                    // Without groups a keep covers one record and its details, and is ended before
                    // DS->Next(). With groups, the single keep opened at the first record lasts
                    // until the group footers and the band's footer are done.
                    StartKeep(B);
                }
                if (B->FGroup != nullptr) {
                    if (FirstRecord)
                        InitGroups(B, B->FGroup, 0, true);
                    else
                        CheckGroups(B, B->FGroup, ColumnKeepPos, SaveCurY);
                }
                // Which record is the last is known only after the loop, so the position is taken
                // before each one shown; the final values mark where the last record begins.
                if (B->FKeepFooter) {
                    FooterKeepPos = PreviewPages->GetCurPosition();
                    FooterKeepOutline =
                        PreviewPages->Outline ? PreviewPages->Outline->GetCurPosition() : nullptr;
                    FooterKeepAnchor = PreviewPages->GetAnchorCurPosition();
                }
                // Marks where a row of columns starts, so that CheckBandColumns can move the whole
                // row and not just its last band.
                if (B->Columns() > 1 && B->CurColumn() == 1) ColumnKeepPos = PreviewPages->GetCurPosition();
                SaveCurY = CurY;
                // Set after the group step, because InitGroups leaves the group's own numbers in
                // these two.
                CurLine = B->FLineN;
                CurLineThrough = B->FLineThrough;
                ShowBand(B);
                FKeepHeader = false;
                NotifyObjects(B);
                if (KeepsHeader) EndKeep(B);
                FirstRecord = false;

                // Pushed before the counters advance, so nested drill-down names carry the number
                // of the record now being shown.
                FHBandNamesTree.emplace_back(B->Name(), B->FLineThrough);
                ++B->FLineN;
                ++B->FLineThrough;
                CheckBandColumns(B, ColumnKeepPos, SaveCurY);
                AddBandOutline(B);
                ShowBandTree(B);
                FHBandNamesTree.pop_back();
                OutlineUp(B);
                FIsFirstBand = false;
                if (B->FFooterAfterEach) ShowBand(B->FFooter);
            }
            if (B->FGroup == nullptr && B->FKeepTogether) EndKeep(B);
            DS->Next();
            // FLineN is already one past the record just shown: with a RowCount of 3 it is 4 after
            // the third, and the loop ends.
            if (B->RowCount() != 0 && B->FLineN > B->RowCount()) break;
        }

        // Closes a row that is only partly filled. With 3 columns and 4 records, the fourth leaves
        // CurY at the top of its row; posing as the last column moves CurY below the tallest band.
        B->SetCurColumn(B->Columns());
        CheckBandColumns(B, ColumnKeepPos, SaveCurY);

        if (AnyShown) {
            if (B->FGroup != nullptr) ShowGroupFooters(B->FGroup, 0, B);
            // With no keep open, the header stays listed until after the footer, so a page started
            // for the footer can still reprint it.
            if (FKeeping) RemoveFromHeaderList(B->FHeader);
            if (!B->FFooterAfterEach) {
                // The last record travels with the footer, and so do its outline items and anchors.
                if (B->FKeepFooter) StartKeepAt(B, FooterKeepPos, FooterKeepOutline, FooterKeepAnchor);
                FKeepFooter = true;
                try {
                    ShowBand(B->FFooter);
                } catch (...) {
                    FKeepFooter = false;
                    throw;
                }
                FKeepFooter = false;
                if (B->FKeepFooter) EndKeep(B);
            }
            RemoveFromHeaderList(B->FHeader);
            if (B->FGroup != nullptr && B->FKeepTogether) EndKeep(B);
        }
        if (Terminated()) break;
        FIsFirstBand = false;
    }
}

// Opens the groups from Index inwards. All numbers are settled first, because CheckDrill builds
// names from them and sets the visibility that the printing loop then depends on.
void TvekEngine::InitGroups(TvekDataBand* Band, TvekBand* Group, int Index, bool ResetLineN) {
    std::vector<TvekBand*>& Chain = Group->FSubBands;
    for (size_t I = size_t(Index); I < Chain.size(); ++I) {
        TvekBand* G = Chain[I];
        if (ResetLineN) {
            G->FLineN = 1;
            G->FLineThrough = 1;
            ResetSuppressValues(G);
        } else {
            // A group that reopens counts on, and the one inside it starts over: its 0 becomes 1
            // on the next pass. If the outer group goes from 1 to 2 while the inner stands at 3,
            // the inner gets 1. FLineThrough keeps counting in both.
            ++G->FLineN;
            if (I + 1 < Chain.size()) Chain[I + 1]->FLineN = 0;
            ++G->FLineThrough;
        }
    }
    CheckDrill(Band, Group);
    for (size_t I = size_t(Index); I < Chain.size(); ++I) {
        auto* G = static_cast<TvekGroupHeader*>(Chain[I]);
        CurLine = G->FLineN;
        CurLineThrough = G->FLineThrough;
        Report->SetCurObject(G->Name());
        G->FLastValue = Calc(G->FCondition);
        if (G->FKeepTogether) StartKeep(G);
        ShowBand(G);
        AddBandOutline(G);
        AddToHeaderList(G);
    }
}

// Compares from the outermost group inwards and acts on the first change only. That closes and
// reopens every group inside it too, even those whose own value is unchanged.
void TvekEngine::CheckGroups(TvekDataBand* Band, TvekBand* Group, int ColumnKeepPos, double SaveCurY) {
    CheckDrill(Band, Group);
    std::vector<TvekBand*>& Chain = Group->FSubBands;
    for (size_t I = 0; I < Chain.size(); ++I) {
        auto* G = static_cast<TvekGroupHeader*>(Chain[I]);
        Report->SetCurObject(G->Name());
        const Variant Value = Calc(G->FCondition);
        if (vek_engine_bands::SameGroupValue(Value, G->FLastValue)) continue;

        Band->SetCurColumn(Band->Columns());
        CheckBandColumns(Band, ColumnKeepPos, SaveCurY);
        // Footers see the last record of the closing group.
        bool MovedBack = true;
        try {
            Band->DataSet()->Prior();
        } catch (const std::exception&) {
            MovedBack = false;
        }
        ShowGroupFooters(Group, int(I), Band);
        // Returns to the new group's first record, from which InitGroups takes the values for
        // later comparisons. If Prior raised, going forward would skip a record.
        if (MovedBack) Band->DataSet()->Next();
        InitGroups(Band, Group, int(I), false);
        Band->FLineN = 1;
        ResetSuppressValues(Band);
        break;
    }
}

// Closes groups from the innermost out to Index, the reverse of InitGroups. Each footer prints
// while its group header is still listed for reprinting and its keep is still open.
void TvekEngine::ShowGroupFooters(TvekBand* Group, int Index, TvekDataBand* Band) {
    std::vector<TvekBand*>& Chain = Group->FSubBands;
    for (int I = int(Chain.size()) - 1; I >= Index; --I) {
        auto* G = static_cast<TvekGroupHeader*>(Chain[size_t(I)]);
        if (auto* Footer = static_cast<TvekGroupFooter*>(G->FFooter)) {
            // After a single record FLineN is 2, as it was advanced once; CheckGroups sets it back
            // to 1 only after the footers. A footer left out this way still has its aggregates
            // reset, so its totals do not run into the next group.
            if (Footer->FHideIfSingleDataRecord && Band->FLineN <= 2)
                FAggregates->Reset(Footer);
            else
                ShowBand(Footer);
        }
        OutlineUp(G);
        RemoveFromHeaderList(G);
        if (G->FKeepTogether) EndKeep(G);
    }
}

void TvekEngine::CheckDrill(TvekDataBand* Band, TvekBand* Group) {
    std::vector<TvekBand*>& Chain = Group->FSubBands;
    for (size_t I = 0; I < Chain.size(); ++I) {
        auto* G = static_cast<TvekGroupHeader*>(Chain[I]);
        if (!G->FDrillDown) continue;
        QString Name;
        // The name is the path of open records plus the group's own number: record 3 of band
        // Master and group G number 2 give Master.3.G.2. FLineThrough is used because FLineN
        // starts over inside an outer group.
        for (const auto& Entry : FHBandNamesTree)
            Name += Entry.first + u'.' + QString::number(Entry.second) + u'.';
        Name += G->Name() + u'.' + QString::number(G->FLineThrough);
        G->FDrillName = Name;
        bool Expanded = Report->DrillState()->IndexOf(Name) >= 0;
        // The state list holds the names that differ from the default, so for a group that starts
        // expanded a listed name means collapsed.
        if (G->FExpandDrillDown) Expanded = !Expanded;
        if (G->Child() != nullptr && !G->FShowChildIfDrillDown) G->Child()->SetVisible(Expanded);
        for (size_t J = I + 1; J < Chain.size(); ++J) {
            Chain[J]->SetVisible(Expanded);
            if (Chain[J]->FFooter != nullptr) Chain[J]->FFooter->SetVisible(Expanded);
        }
        Band->SetVisible(Expanded);
        if (!G->FShowFooterIfDrillDown && G->FFooter != nullptr) G->FFooter->SetVisible(Expanded);
        // A collapsed group decides for everything inside it; going on would let an expanded inner
        // group make the data band visible again.
        if (!Expanded) break;
    }
}

// Runs after each record shown and once more, posing as the last column, when a row must be closed
// early. Before the last column CurY returns to the row's top, so the next band prints beside this
// one; at the last it moves below the row.
void TvekEngine::CheckBandColumns(TvekDataBand* Band, int ColumnKeepPos, double SaveCurY) {
    if (Band->Columns() <= 1) return;
    Band->FMaxY = std::max(Band->FMaxY, CurY);
    if (Band->CurColumn() >= Band->Columns()) {
        if (PageHeight - FooterHeight() - Band->FMaxY <= 0.0001 && !FPage->FEndlessHeight) {
            if (FKeeping) {
                NewColumn();
            } else {
                // The row reaches the page footer, so it is moved as a whole to the next column.
                // CurY then advances by the row's height: a row from 900 to 960 adds 60.
                PreviewPages->CutObjects(ColumnKeepPos);
                NewColumn();
                PreviewPages->PasteObjects(CurX, CurY);
                CurY += Band->FMaxY - SaveCurY;
            }
        } else {
            CurY = Band->FMaxY;
        }
    } else {
        CurY = SaveCurY;
    }
    // A hidden band uses up no column, so the next visible one takes the same place.
    if (Band->Visible()) Band->SetCurColumn(Band->CurColumn() + 1);
}

void TvekEngine::ResetSuppressValues(TvekBand* Band) {
    for (TvekComponent* C : Band->Objects())
        if (auto* Memo = dynamic_cast<TvekCustomMemoView*>(C)) Memo->ResetSuppress();
}

} // namespace vekora
