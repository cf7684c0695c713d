// The designer window's pages and tabs, its units and zoom, and its undo history: one whole-report
// snapshot per change.

#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "designer/tl_synmemo.h"
#include "designer/vekDataTree.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekDesgnWorkspace1.h"
#include "engine/vekSearchDialog.h"
#include "rtl/Dialogs.h"
#include "rtl/Format.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include <QtCore/QLocale>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabBar>
#include <algorithm>
#include <cmath>
#include <vector>

namespace vekora {

// --- tabs
// ---------------------------------------------------------------------------------------------------

void TvekDesignerForm::CreatePageTabs() {
    FReloadingTabs = true;
    while (FTabs->count() > 0) FTabs->removeTab(0);
    FTabs->addTab(vekResources().Get(QStringLiteral("dsCode")));
    TvekReport* R = Report();
    for (int I = 0; I < R->PagesCount(); ++I) {
        TvekComponent* P = R->Pages(I);
        P->SetIsDesigning(true);
        QString Caption;
        auto* RP = dynamic_cast<TvekReportPage*>(P);
        if (RP != nullptr && RP->IsSubReport())
            Caption = RP->FSubReport->Name();
        else if (dynamic_cast<TvekDataPage*>(P) != nullptr)
            Caption = vekResources().Get(QStringLiteral("dsData"));
        else if (P->Name().isEmpty())
            Caption = vekResources().Get(QStringLiteral("dsPage")) + QString::number(I + 1);
        else
            Caption = P->Name();
        const int Tab = FTabs->addTab(Caption);
        FTabs->setTabData(Tab, I);
    }
    FReloadingTabs = false;
}

void TvekDesignerForm::TabChanged(int Index) {
    if (FReloadingTabs || Index < 0) return;
    // A refused tab gives way to the next one, once each; a tab that is not there leaves the shown page.
    if (Index == 0 && !CheckOp(drDontEditReportScript)) Index = 1;
    if (Index == 1 && !CheckOp(drDontEditInternalDatasets)) Index = 2;
    TvekReport* R = Report();
    if (Index > R->PagesCount() || Index == GetPageIndex() + 1) {
        const QSignalBlocker Block(FTabs);
        FTabs->setCurrentIndex(GetPageIndex() + 1);
        return;
    }
    // The tab bar already marks the new tab; the place kept is the one of the page being left.
    SavePagePosition();
    SetPage(Index == 0 ? nullptr : R->Pages(Index - 1));
}

int TvekDesignerForm::GetPageIndex() const {
    TvekComponent* P = Page();
    if (P == nullptr) return -1;
    const auto& Pages = Report()->Objects();
    for (size_t I = 0; I < Pages.size(); ++I)
        if (Pages[I] == P) return int(I);
    return -1;
}

void TvekDesignerForm::ReloadPages(int Index) {
    CreatePageTabs();
    TvekReport* R = Report();
    TvekComponent* Chosen = nullptr;
    if (Index == -2) {
        for (int I = 0; I < R->PagesCount() && Chosen == nullptr; ++I)
            if (dynamic_cast<TvekDataPage*>(R->Pages(I)) == nullptr) Chosen = R->Pages(I);
        // With no other page the data page shows: a page left selected could be one that was freed.
        if (Chosen == nullptr && R->PagesCount() > 0) Chosen = R->Pages(0);
    } else if (Index >= 0 && R->PagesCount() > 0)
        Chosen = R->Pages(Index < R->PagesCount() ? Index : 0);
    SetPage(Chosen);
    UpdateReportTree();
}

void TvekDesignerForm::SavePagePosition() {
    // The shown page's tab: while a tab switch is told, the tab bar marks the next one already.
    const int Tab = GetPageIndex() + 1;
    if (Tab < 1 || Tab > 254) return;
    FPagePositions->SetStrings(Tab, QString::number(FScrollBox->horizontalScrollBar()->value()) +
                                        QStringLiteral(":") +
                                        QString::number(FScrollBox->verticalScrollBar()->value()));
}

void TvekDesignerForm::RestorePagePosition() {
    const int Tab = FTabs->currentIndex();
    if (Tab < 1 || Tab > 254) return;
    const QStringList Parts = FPagePositions->Strings(Tab).split(u':');
    const int X = Parts.value(0).toInt(), Y = Parts.size() > 1 ? Parts[1].toInt() : 0;
    FScrollBox->horizontalScrollBar()->setValue(X);
    FScrollBox->verticalScrollBar()->setValue(Y);
}

// --- units and zoom
// -----------------------------------------------------------------------------------------

QPointF TvekDesignerForm::GetDefaultObjectSize() const {
    switch (FUnits) {
    case duCM: return {2.5 * vekDesign1cm, 0.5 * vekDesign1cm};
    case duInches: return {96, 0.2 * 96};
    case duPixels: return {80, 16};
    case duChars: return {10 * vekDesign1CharX, vekDesign1CharY};
    }
    return {};
}

void TvekDesignerForm::SetScale(double Value) {
    // No zoom, or one that is no zoom at all (below zero, not a number), is the full size.
    if (!(Value > 0)) Value = 1;
    if (Value > 20) Value = 20;
    if (Value < vekDesignMinScale) Value = vekDesignMinScale;
    FScale = Value;
    if (FWorkspace != nullptr && dynamic_cast<TvekReportPage*>(Page()) != nullptr) {
        FWorkspace->SetScale(FScale);
        FTopRuler->SetScale(FScale);
        FLeftRuler->SetScale(FScale);
    }
    {
        const QSignalBlocker Block(FScaleCB);
        FScaleCB->setEditText(vekFloatToStr(std::nearbyint(FScale * 100)) + QStringLiteral("%"));
    }
    UpdatePageDimensions();
}

QString TvekDesignerForm::StatusText(int Index) const {
    return Index >= 0 && Index < 3 && FCoord[Index] != nullptr ? FCoord[Index]->text() : QString();
}

void TvekDesignerForm::NotifyPosition(const TvekRect& ARect, bool Scaling) {
    using M = TvekDesignMode1;
    const M Mode = Scaling ? M::dmScale : FWorkspace != nullptr ? FWorkspace->Mode() : M::dmNone;
    const bool Down = Scaling || (FWorkspace != nullptr && FWorkspace->IsMouseDown());
    double FX = 1, FY = 1;
    switch (FUnits) {
    case duCM: FX = FY = 2.54 / 96; break;
    case duInches: FX = FY = 1.0 / 96; break;
    case duPixels: break;
    case duChars:
        FX = 1 / vekDesign1CharX;
        FY = 1 / vekDesign1CharY;
        break;
    }
    double X = ARect.Left * FX, Y = ARect.Top * FY, W = ARect.Right, H = ARect.Bottom;
    // While scaling, width and height are the two factors.
    if (Mode != M::dmScale) {
        W *= FX;
        H *= FY;
    }
    if (FUnits == duChars)
        for (double* V : {&X, &Y, &W, &H}) *V = std::trunc(*V);
    // Fixed notation with two decimals and the user's decimal separator, as every number the window shows.
    const auto Pair = [](double A, double B) { return Format(QStringLiteral("%f; %f"), {A, B}); };
    const auto Percent = [](double Factor) {
        return QStringLiteral("%") + Format(QStringLiteral("%f"), {Factor * 100});
    };
    QString Texts[3];
    if (!Down && Mode != M::dmInsertObject) {
        const bool PageOnly = SelectedObjects()->Count() == 1 && SelectedObjects()->Items(0) == Page();
        Texts[0] = Pair(X, Y);
        // The page itself has no size worth telling.
        if (!PageOnly) Texts[1] = Pair(W, H);
    } else if (Mode == M::dmMove || Mode == M::dmSize || Mode == M::dmSizeBand || Mode == M::dmInsertObject ||
               Mode == M::dmInsertLine) {
        Texts[0] = Pair(X, Y);
        Texts[1] = Pair(W, H);
    } else if (Mode == M::dmScale) {
        Texts[0] = Pair(X, Y);
        Texts[2] = Percent(W) + QStringLiteral("; ") + Percent(H);
    }
    for (int I = 0; I < 3; ++I) FCoord[I]->setText(Texts[I]);
    if (FTopRuler != nullptr) FTopRuler->SetRulePosition(ARect.Left);
    if (FLeftRuler != nullptr) FLeftRuler->SetRulePosition(ARect.Top);
}

// --- script page and search --------------------------------------------------------------------------------

void TvekDesignerForm::CodeChanged() {
    Report()->SetScriptText(FCodeMemo->Lines());
    TvekCustomDesigner::SetModified(true);
    // Typing undone back to the recorded script is no change of its own.
    FCodeTyped = FCodeMemo->Lines()->Text() != FRecordedScript;
    UpdateCaption();
    UpdateSaveCommands();
    UpdateUndoButtons();
}

bool TvekDesignerForm::CodeDropAccepted(const QObject* Source) const {
    return FDataTree != nullptr && FDataTree->IsOwnTree(Source) && !FDataTree->GetFieldName().isEmpty();
}

void TvekDesignerForm::CodeDrop(QPointF Point) {
    FCodeMemo->DropText(Point, FDataTree->GetFieldName());
    FCodeMemo->setFocus();
}

void TvekDesignerForm::ShowScriptLanguage() {
    {
        // The report's own language, or no entry for one the box does not list.
        const QSignalBlocker Block(FLangCB);
        FLangCB->setCurrentIndex(FLangCB->findText(Report()->ScriptLanguage(), Qt::MatchFixedString));
    }
    UpdateSyntaxType();
}

void TvekDesignerForm::UpdateSyntaxType() {
    const QString Language = Report()->ScriptLanguage().toLower();
    struct TLanguage {
        const char* Name;
        TSyntaxType Syntax;
        const char* Ext;
    };
    static const TLanguage Languages[] = {{"pascalscript", stPascal, "pas"},
                                          {"c++script", stCpp, "cpp"},
                                          {"jscript", stJs, "js"},
                                          {"basicscript", stVB, "vb"}};
    // Another language keeps the colouring and offers all files.
    FScriptFilterIndex = 5;
    FScriptDefaultExt.clear();
    for (int I = 0; I < 4; ++I)
        if (Language == QLatin1String(Languages[I].Name)) {
            FCodeMemo->SetSyntaxType(Languages[I].Syntax);
            FScriptFilterIndex = I + 1;
            FScriptDefaultExt = QLatin1String(Languages[I].Ext);
        }
}

void TvekDesignerForm::SetSearch(const QString& Text, const QString& ReplaceText, bool CaseSensitive,
                                 bool Replace) {
    FSearchText = Text;
    FSearchReplaceText = ReplaceText;
    FSearchCase = CaseSensitive;
    FSearchReplace = Replace;
    FSearchIndex = 0;
}

void TvekDesignerForm::FindOrReplace(bool Replace) {
    TvekSearchParams Params;
    Params.Replace = Replace;
    Params.AllowFromTop = Page() == nullptr;
    if (!vekShowSearchDialog(Params, this)) return;
    SetSearch(Params.Text, Params.ReplaceText, Params.CaseSensitive, Replace);
    if (QAction* A = Action(QStringLiteral("FindNextMI"))) A->setEnabled(true);
    FindText();
}

bool TvekDesignerForm::AskReplace(bool& ReplaceAll) {
    if (ReplaceAll) return true;
    const TModalResult Answer = vekConfirmMsg(
        vekResources().Get(QStringLiteral("dsReplace")).replace(QStringLiteral("%s"), FSearchText),
        mbYesNoCancel | mbAll);
    ReplaceAll = Answer == mrAll;
    return Answer == mrYes || Answer == mrAll;
}

bool TvekDesignerForm::FindText() {
    bool ReplaceAll = false, FoundAny = false, Found = false;
    const Qt::CaseSensitivity Case = FSearchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Without match case both texts are compared in capitals, by the user's own language.
    const QLocale Locale;
    const QString Wanted = FSearchCase ? FSearchText : Locale.toUpper(FSearchText);
    const auto Holds = [&](const QString& Text) {
        return (FSearchCase ? Text : Locale.toUpper(Text)).contains(Wanted);
    };
    do {
        Found = false;
        if (Page() != nullptr) {
            for (int I = FSearchIndex; I < Objects()->Count() && !Found; ++I) {
                auto* Memo =
                    dynamic_cast<TvekCustomMemoView*>(static_cast<TvekComponent*>(Objects()->Items(I)));
                if (Memo == nullptr || !Holds(Memo->Text())) continue;
                Found = true;
                FSearchIndex = I + 1;
                // The hit alone, also when it belongs to a group: the surface's selection would take
                // the whole group.
                SelectedObjects()->Clear();
                SelectedObjects()->Add(Memo);
                OnSelectionChanged(this);
                if (FSearchReplace && AskReplace(ReplaceAll)) {
                    QString Text = Memo->Text();
                    Memo->SetText(Text.replace(FSearchText, FSearchReplaceText, Case));
                    SetModified(true);
                }
            }
        } else {
            Found = FCodeMemo->Find(FSearchText);
            if (FSearchReplace && Found && AskReplace(ReplaceAll)) {
                FCodeMemo->SetSelText(FSearchReplaceText);
                SetModified(true);
            }
        }
        FoundAny = FoundAny || Found;
    } while (ReplaceAll && Found);
    if (!FoundAny)
        vekInfoMsg(
            vekResources().Get(QStringLiteral("dsTextNotFound")).replace(QStringLiteral("%s"), FSearchText));
    return FoundAny;
}

// --- band insertion
// -----------------------------------------------------------------------------------------

double TvekDesignerForm::FindFreeSpace() const {
    double Y = 0;
    for (TvekComponent* C : Page()->Objects())
        if (auto* Band = dynamic_cast<TvekBand*>(C); Band != nullptr && !Band->Vertical())
            Y = std::max(Y, Band->Top() + Band->Height());
    Y += FWorkspace->BandHeader() + 4;
    const double G = FWorkspace->GridY;
    if (G > 0) Y = std::nearbyint(Y / G) * G;
    return std::nearbyint(Y * 100000000) / 100000000;
}

namespace {

bool IsGroupBand(const TvekBand* B) {
    return dynamic_cast<const TvekGroupHeader*>(B) != nullptr ||
           dynamic_cast<const TvekGroupFooter*>(B) != nullptr;
}

// A data header prints with the data band right below it and a data footer with the one right above
// it, group bands between them counting for nothing. A new one therefore goes where it connects: a
// header above the first data band from the top that has none (and above that band's group headers),
// a footer below the first from the bottom that has none (and below its group footers); the bands
// from there down make room. False, and nothing moved, when no data band wants it there.
bool PlaceBesideDataBand(TvekBand* Band, TvekComponent* Page, double Room) {
    const bool Header = dynamic_cast<TvekHeader*>(Band) != nullptr;
    if (Band->Vertical() || (!Header && dynamic_cast<TvekFooter*>(Band) == nullptr)) return false;
    std::vector<TvekBand*> Bands; // every horizontal band of the page, top down
    for (TvekComponent* C : Page->Objects())
        if (auto* B = dynamic_cast<TvekBand*>(C); B != nullptr && B != Band && !B->Vertical())
            Bands.push_back(B);
    std::stable_sort(Bands.begin(), Bands.end(),
                     [](const TvekBand* A, const TvekBand* B) { return A->Top() < B->Top(); });
    // The bands that connect, as the engine sees them once the groups are taken out.
    std::vector<TvekBand*> Chain;
    for (TvekBand* B : Bands)
        if (dynamic_cast<TvekHeader*>(B) != nullptr || dynamic_cast<TvekFooter*>(B) != nullptr ||
            dynamic_cast<TvekDataBand*>(B) != nullptr)
            Chain.push_back(B);
    const auto IndexIn = [](const std::vector<TvekBand*>& List, const TvekBand* B) {
        return int(std::find(List.begin(), List.end(), B) - List.begin());
    };
    const int N = int(Chain.size());
    TvekBand* Target = nullptr;
    for (int K = 0; K < N && Target == nullptr; ++K) {
        const int I = Header ? K : N - 1 - K;
        if (dynamic_cast<TvekDataBand*>(Chain[size_t(I)]) == nullptr) continue;
        const int Next = Header ? I - 1 : I + 1;
        const bool Taken = Next >= 0 && Next < N &&
                           (Header ? dynamic_cast<TvekHeader*>(Chain[size_t(Next)]) != nullptr
                                   : dynamic_cast<TvekFooter*>(Chain[size_t(Next)]) != nullptr);
        if (!Taken) Target = Chain[size_t(I)];
    }
    if (Target == nullptr) return false;
    int Pos = IndexIn(Bands, Target); // the new band goes in before Bands[Pos]
    if (Header) {
        for (int I = Pos - 1; I >= 0; --I) {
            if (dynamic_cast<TvekGroupHeader*>(Bands[size_t(I)]) != nullptr)
                Pos = I;
            else if (dynamic_cast<TvekChild*>(Bands[size_t(I)]) == nullptr)
                break;
        }
    } else {
        ++Pos;
        while (Pos < int(Bands.size()) &&
               (IsGroupBand(Bands[size_t(Pos)]) || dynamic_cast<TvekChild*>(Bands[size_t(Pos)]) != nullptr))
            ++Pos;
        // Nothing below: the usual place under the last band connects already.
        if (Pos == int(Bands.size())) return false;
    }
    const double Y = Bands[size_t(Pos)]->Top(), Shift = Band->Height() + Room;
    for (size_t I = size_t(Pos); I < Bands.size(); ++I)
        Bands[I]->SetTop(std::nearbyint((Bands[I]->Top() + Shift) * 100000000) / 100000000);
    Band->SetTop(Y);
    return true;
}

} // namespace

double TvekDesignerForm::NewBandSize(TvekDesignerUnits Units) {
    switch (Units) {
    case duCM: return 6 * vekDesign01cm;
    case duInches: return 3 * vekDesign01in;
    case duPixels: break;
    case duChars: return vekDesign1CharY;
    }
    return 20;
}

TvekComponent* TvekDesignerForm::InsertBand(int Tag) {
    TvekComponent* P = Page();
    if (P == nullptr || Tag < 0 || Tag % 100 >= int(vekBandClasses().size())) return nullptr;
    auto* Band =
        dynamic_cast<TvekBand*>(TvekComponent::DesignCreate(vekBandClasses()[size_t(Tag % 100)], P, 0));
    if (Band == nullptr) return nullptr;
    Band->SetParent(P);
    Band->CreateUniqueName();
    const bool Vertical = Tag >= 100;
    Band->SetVertical(Vertical);
    const double Size = NewBandSize(FUnits);
    if (Vertical) {
        Band->SetLeft(Size);
        Band->SetWidth(Size);
    } else {
        Band->SetTop(FWorkspace->FreeBandsPlacement ? FindFreeSpace() : 10000);
        Band->SetHeight(Size);
        // Room for the caption strip as below the last band, in whole grid steps.
        const double G = FWorkspace->GridY;
        double Room = FWorkspace->BandHeader() + 4;
        if (G > 0) Room = std::ceil((Size + Room) / G) * G - Size;
        PlaceBesideDataBand(Band, P, Room);
    }
    Objects()->Add(Band);
    SelectedObjects()->Clear();
    SelectedObjects()->Add(Band);
    // Laid out first, so the snapshot and the report tree hold the band where it shows.
    FWorkspace->AdjustBands(true);
    SetModified(true);
    FWorkspace->SelectionChanged();
    // Back to the selection tool, pressed, so the palette shows nothing armed.
    SelectToolBClick();
    if (EditAfterInsert) ObjectEdit();
    return Band;
}

// --- modification and undo
// ----------------------------------------------------------------------------------

TvekComponent* TvekDesignerForm::UndoTarget() const {
    // The preview designer edits one page; a report designer the whole report.
    if (IsPreviewDesigner() && Page() != nullptr) return Page();
    return Report();
}

void TvekDesignerForm::SetModified(bool Value) {
    TvekCustomDesigner::SetModified(Value);
    Report()->SetScriptText(FCodeMemo->Lines());
    if (FUndoBuffer != nullptr) {
        FUndoBuffer->AddUndo(UndoTarget());
        FUndoBuffer->ClearRedo();
        ScriptRecorded();
    }
    UpdateCaption();
    UpdateUndoButtons();
    SyncModified();
    // After the surface has put new and moved objects into the bands under them.
    UpdateReportTree();
}

void TvekDesignerForm::ScriptRecorded() {
    FCodeTyped = false;
    FRecordedScript = Report()->ScriptText()->Text();
}

bool TvekDesignerForm::CanUndo() const {
    if (Page() == nullptr) return FCodeMemo != nullptr && FCodeMemo->UndoCount() > 0;
    return FUndoBuffer != nullptr && FUndoBuffer->UndoCount() > 1;
}

void TvekDesignerForm::UpdateUndoButtons() {
    if (FUndoBuffer == nullptr) return;
    const bool CanRedo = FUndoBuffer->RedoCount() > 0;
    for (const char* Name : {"UndoMI", "UndoB"})
        if (QAction* A = Action(QLatin1String(Name))) A->setEnabled(CanUndo());
    for (const char* Name : {"RedoMI", "RedoB"})
        if (QAction* A = Action(QLatin1String(Name))) A->setEnabled(CanRedo);
}

void TvekDesignerForm::MarkSaved() {
    TvekCustomDesigner::SetModified(false);
    UpdateCaption();
    UpdateSaveCommands();
}

bool TvekDesignerForm::Undo() {
    if (FUndoBuffer == nullptr) return false;
    // On the script page the typing is undone, step by step, and nothing of the report.
    if (Page() == nullptr) {
        if (FCodeMemo->UndoCount() == 0) return false;
        FCodeMemo->Undo();
        UpdateUndoButtons();
        return true;
    }
    // Script typed since the last snapshot becomes a change of its own, so undo does not lose it.
    if (FCodeTyped) SetModified(true);
    if (FUndoBuffer->UndoCount() < 2) return false;
    const int Index = GetPageIndex();
    const QPoint Viewport = ViewportPosition();
    FUndoBuffer->AddRedo(UndoTarget());
    Lock();
    try {
        FUndoBuffer->GetUndo(UndoTarget());
    } catch (...) {
        ReloadPages(Index);
        throw;
    }
    FCodeMemo->SetLines(Report()->ScriptText());
    // The state brought back may have another script language.
    ShowScriptLanguage();
    ScriptRecorded();
    TvekCustomDesigner::SetModified(true);
    ReloadPages(Index < 0 ? -1 : Index);
    SetViewportPosition(Viewport);
    UpdateCaption();
    UpdateSaveCommands();
    UpdateUndoButtons();
    return true;
}

QPoint TvekDesignerForm::ViewportPosition() const {
    return QPoint(FScrollBox->horizontalScrollBar()->value(), FScrollBox->verticalScrollBar()->value());
}

void TvekDesignerForm::SetViewportPosition(const QPoint& Value) {
    // The page shown again is laid out already, so its scroll range takes the old place.
    if (Page() == nullptr) return;
    FScrollBox->horizontalScrollBar()->setValue(Value.x());
    FScrollBox->verticalScrollBar()->setValue(Value.y());
}

bool TvekDesignerForm::Redo() {
    // Typed script would be overwritten by the redone state: it is recorded first, which leaves
    // nothing to redo.
    if (FCodeTyped) SetModified(true);
    if (FUndoBuffer == nullptr || FUndoBuffer->RedoCount() < 1) return false;
    const int Index = GetPageIndex();
    const QPoint Viewport = ViewportPosition();
    Lock();
    try {
        FUndoBuffer->GetRedo(UndoTarget());
    } catch (...) {
        ReloadPages(Index);
        throw;
    }
    FUndoBuffer->AddUndo(UndoTarget());
    FCodeMemo->SetLines(Report()->ScriptText());
    // The state brought back may have another script language.
    ShowScriptLanguage();
    ScriptRecorded();
    TvekCustomDesigner::SetModified(true);
    ReloadPages(Index < 0 ? -1 : Index);
    SetViewportPosition(Viewport);
    UpdateCaption();
    UpdateSaveCommands();
    UpdateUndoButtons();
    return true;
}

} // namespace vekora
