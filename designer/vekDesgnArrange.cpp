// The designer's edit and arrange commands: delete, select all, grouping, z-order, the alignment,
// spacing, centring and sizing of several objects, set to grid, and the surface's context menu.

#include "core/designer/vekDsgnIntf.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekDialogControls.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekViews.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnSample.h"
#include "designer/vekDesgnWorkspace1.h"
#include "designer/vekEditTabOrder.h"
#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace vekora {

namespace {

// Passed to AlignObjects as a plain int. The kinds fall into three groups with different needs:
// lining up and equal sizes take the first selected object as the model, centring works on each
// object alone, and spacing works on the positions of the whole set.
enum TAlignKind {
    akLefts,
    akRights,
    akHorzCenters,
    akTops,
    akBottoms,
    akVertCenters,
    akSameWidth,
    akSameHeight,
    akCenterHorz,
    akCenterVert,
    akSpaceHorz,
    akSpaceVert
};

// Copies the pointers, so a caller can clear or refill the designer's selection list while it
// still walks the old one. The cast is unchecked: the list must hold nothing but TvekComponent
// objects. Selection order is kept, which matters because AlignObjects takes element 0 as its
// model.
std::vector<TvekComponent*> Selection(const TList* List) {
    std::vector<TvekComponent*> Result;
    Result.reserve(size_t(List->Count()));
    for (int I = 0; I < List->Count(); ++I) Result.push_back(static_cast<TvekComponent*>(List->Items(I)));
    return Result;
}

// Asks for the one flag that forbids moving. Sizing has its own flag, so an object may refuse one
// and allow the other.
bool Moves(const TvekComponent* C) {
    return !C->Restrictions().Contains(rfDontMove);
}

bool Sizes(const TvekComponent* C) {
    return !C->Restrictions().Contains(rfDontSize);
}

// Sets O's absolute top to Top whatever the parents' offsets are.
void SetAbsTop(TvekComponent* O, double Top) {
    // With equal values the parents add no offset and Top can be set directly. Otherwise the
    // object is shifted by the missing distance: Top 20, absolute top 120 and target 150 give 150
    // - 120 + 20 = 50, which puts the absolute top at 150.
    if (std::abs(O->Top() - O->AbsTop()) < 0.0001)
        O->SetTop(Top);
    else
        O->SetTop(Top - O->AbsTop() + O->Top());
}

// Left edges of the first and last object (by position) stay; the others get evenly spaced edges.
void SpaceEvenly(std::vector<TvekComponent*> Objects, bool Horizontal) {
    // The vector is a by-value copy, so sorting it leaves the caller's selection order alone. At
    // least two objects are needed, since the step divides by the count less one.
    const auto Pos = [Horizontal](const TvekComponent* C) { return Horizontal ? C->Left() : C->Top(); };
    // By position, not by the text of the position: 500 comes before 9000 and 12000.
    std::stable_sort(Objects.begin(), Objects.end(),
                     [&](const TvekComponent* A, const TvekComponent* B) { return Pos(A) < Pos(B); });
    // Lefts of 10, 50 and 110 give a step of (110 - 10) / 2 = 50, so the middle object goes to 60.
    const double Step = (Pos(Objects.back()) - Pos(Objects.front())) / double(Objects.size() - 1);
    for (size_t I = 1; I + 1 < Objects.size(); ++I) {
        if (!Moves(Objects[I])) continue;
        // Measured from where the previous object stands now, after its own move. If that one may
        // not move, the next is placed one step from its unchanged position.
        const double P = Pos(Objects[I - 1]) + Step;
        if (Horizontal)
            Objects[I]->SetLeft(P);
        else
            Objects[I]->SetTop(P);
    }
}

} // namespace

// Ties the action of that name to a handler, run inside vekGuard, and records the name in FBuilt.
// A name without an action is skipped silently. Call it once per name: every call adds another
// connection, so a second one would run the handler twice per trigger.
void TvekDesignerForm::BuildCommand(const char* Name, void (TvekDesignerForm::*Handler)()) {
    QAction* A = Action(QLatin1String(Name));
    if (A == nullptr) return;
    FBuilt.insert(QLatin1String(Name), true);
    A->setEnabled(true);
    connect(A, &QAction::triggered, this,
            [this, Handler] { vekGuard([this, Handler] { (this->*Handler)(); }); });
}

// Creates FPagePopup, which PagePopupPopup uses without a null check, so this must run first. The
// workspace's popup callback is set only if FWorkspace already exists at this point.
void TvekDesignerForm::BuildArrangeCommands() {
    const auto Build = [this](const char* Name, void (TvekDesignerForm::*Handler)()) {
        BuildCommand(Name, Handler);
    };
    Build("DeleteMI", &TvekDesignerForm::DeleteCmdExecute);
    Build("SelectAllMI", &TvekDesignerForm::SelectAllCmdExecute);
    // Two separate actions lead to the same handler; each is connected on its own, so one may be
    // absent without affecting the other.
    for (const char* Name : {"GroupMI", "GroupB"}) Build(Name, &TvekDesignerForm::GroupCmdExecute);
    for (const char* Name : {"UngroupMI", "UngroupB"}) Build(Name, &TvekDesignerForm::UngroupCmdExecute);
    Build("EditMI", &TvekDesignerForm::EditCmdExecute);
    Build("BringtoFrontMI", &TvekDesignerForm::BringToFrontCmdExecute);
    Build("SendtoBackMI", &TvekDesignerForm::SendToBackCmdExecute);
    Build("AlignLeftsB", &TvekDesignerForm::AlignLeftsBClick);
    Build("AlignRightsB", &TvekDesignerForm::AlignRightsBClick);
    Build("AlignHorzCentersB", &TvekDesignerForm::AlignHorzCentersBClick);
    Build("AlignTopsB", &TvekDesignerForm::AlignTopsBClick);
    Build("AlignBottomsB", &TvekDesignerForm::AlignBottomsBClick);
    Build("AlignVertCentersB", &TvekDesignerForm::AlignVertCentersBClick);
    Build("SameWidthB", &TvekDesignerForm::SameWidthBClick);
    Build("SameHeightB", &TvekDesignerForm::SameHeightBClick);
    Build("CenterHorzB", &TvekDesignerForm::CenterHorzBClick);
    Build("CenterVertB", &TvekDesignerForm::CenterVertBClick);
    Build("SpaceHorzB", &TvekDesignerForm::SpaceHorzBClick);
    Build("SpaceVertB", &TvekDesignerForm::SpaceVertBClick);
    Build("SetToGridB", &TvekDesignerForm::SetToGridBClick);
    FPagePopup = new QMenu(this);
    FPagePopup->setObjectName(QStringLiteral("PagePopup"));
    if (FWorkspace != nullptr)
        FWorkspace->OnPopup = [this](TvekDesignerWorkspace*, double X, double Y) {
            vekGuard([&] { PagePopupPopup(X, Y); });
        };
}

void TvekDesignerForm::DeleteCmdExecute() {
    if (Page() == nullptr || FWorkspace == nullptr) return;
    FWorkspace->DeleteObjects();
}

void TvekDesignerForm::GroupCmdExecute() {
    // An empty selection returns here, before the report is marked as modified.
    if (Page() == nullptr || FWorkspace == nullptr || SelectedObjects()->Count() == 0) return;
    FWorkspace->GroupObjects();
    SetModified(true);
    FWorkspace->SelectionChanged();
}

void TvekDesignerForm::UngroupCmdExecute() {
    if (Page() == nullptr || FWorkspace == nullptr || SelectedObjects()->Count() == 0) return;
    FWorkspace->UngroupObjects();
    SetModified(true);
    FWorkspace->SelectionChanged();
}

void TvekDesignerForm::EditCmdExecute() {
    if (Page() == nullptr || FWorkspace == nullptr) return;
    FWorkspace->EditObject();
}

// Selects the direct children of one container. One selected band gives the band's own objects,
// one selected object on a band gives everything on that band, and any other selection, including
// two objects on the same band, gives the page's direct children.
void TvekDesignerForm::SelectAllCmdExecute() {
    TvekComponent* Container = Page();
    if (Container == nullptr) return;
    const std::vector<TvekComponent*> Sel = Selection(SelectedObjects());
    if (Sel.size() == 1) {
        if (Sel[0]->IsKind(okBand))
            Container = Sel[0];
        else if (Sel[0]->Parent() != nullptr && Sel[0]->Parent()->IsKind(okBand))
            Container = Sel[0]->Parent();
    }
    // The container was chosen from the old selection, so the list can be cleared now. An empty
    // container leaves the selection as it was instead of emptying it.
    if (!Container->Objects().empty()) {
        SelectedObjects()->Clear();
        for (TvekComponent* C : Container->Objects()) SelectedObjects()->Add(C);
    }
    if (FWorkspace != nullptr) FWorkspace->SelectionChanged();
}

namespace {

// Moves each movable report object of the selection to the end (or the start) of its parent's list.
void Reorder(const std::vector<TvekComponent*>& Sel, bool ToFront) {
    for (TvekComponent* C : Sel) {
        TvekComponent* P = C->Parent();
        // An object without a parent has no list to be reordered in.
        if (P == nullptr || dynamic_cast<TvekReportComponent*>(C) == nullptr || !Moves(C)) continue;
        // Works on a copy of the parent's list and hands it back whole through SetObjectOrder. The
        // object must be in its parent's list, because erase needs a valid position. For a list A
        // B C D with A and C selected, moving to the front gives B D A C; moving to the back puts
        // A first and then C before it, giving C A B D.
        TvekComponent::TObjectList Order = P->Objects();
        Order.erase(std::find(Order.begin(), Order.end(), C));
        if (ToFront)
            Order.push_back(C);
        else
            Order.insert(Order.begin(), C);
        P->SetObjectOrder(Order);
    }
}

// After a z-order change the objects stay selected: the command changes their order, not what the
// user picked. Like the alignment commands it records the change also when every object was skipped.
void ZOrder(TvekDesignerForm& Form, bool ToFront) {
    // Taken before ReloadObjects, so the selection can be refilled from this copy in its old
    // order. The first object therefore stays the model for a later alignment.
    const std::vector<TvekComponent*> Sel = Selection(Form.SelectedObjects());
    if (Form.Page() == nullptr) return;
    Reorder(Sel, ToFront);
    Form.ReloadObjects();
    Form.SelectedObjects()->Clear();
    for (TvekComponent* C : Sel) Form.SelectedObjects()->Add(C);
    Form.SetModified(true);
    if (Form.Workspace() != nullptr) Form.Workspace()->SelectionChanged();
}

} // namespace

void TvekDesignerForm::BringToFrontCmdExecute() {
    ZOrder(*this, true);
}

void TvekDesignerForm::SendToBackCmdExecute() {
    ZOrder(*this, false);
}

// Shared body of all the alignment, sizing, centring and spacing buttons. With too few objects it
// returns without marking a change; past that check the report is marked and the page updated even
// if restrictions left every object where it was.
void TvekDesignerForm::AlignObjects(int Kind) {
    if (Page() == nullptr) return;
    const std::vector<TvekComponent*> Sel = Selection(SelectedObjects());
    // Centring needs one object, lining up and equal sizes need a model and one other, and spacing
    // needs two fixed outer objects with at least one between them.
    const size_t Needs = Kind == akCenterHorz || Kind == akCenterVert ? 1
                         : Kind == akSpaceHorz || Kind == akSpaceVert ? 3
                                                                      : 2;
    if (Sel.size() < Needs) return;
    TvekComponent* R = Sel[0];
    if (Kind == akSpaceHorz || Kind == akSpaceVert)
        SpaceEvenly(Sel, Kind == akSpaceHorz);
    else if (Kind == akCenterHorz || Kind == akCenterVert) {
        // Falls back to 1 so that the divisions below never meet a zero or negative scale.
        const double Scale = FWorkspace != nullptr && FWorkspace->Scale() > 0 ? FWorkspace->Scale() : 1;
        for (TvekComponent* O : Sel) {
            if (!O->IsKind(okView) || !Moves(O)) continue;
            TvekComponent* P = O->Parent();
            const bool InBand = P != nullptr && P->IsKind(okBand);
            if (Kind == akCenterHorz) {
                // On a band the room is the band's width. Elsewhere it is the workspace widget's
                // size divided by the scale: 800 pixels at scale 2 are 400 units, so an object 100
                // wide gets a left of 150.
                const double Room =
                    InBand ? P->Width() : (FWorkspace != nullptr ? FWorkspace->width() : 0) / Scale;
                O->SetLeft((Room - O->Width()) / 2);
            } else {
                const double Room =
                    InBand ? P->Height() : (FWorkspace != nullptr ? FWorkspace->height() : 0) / Scale;
                O->SetTop((Room - O->Height()) / 2);
            }
        }
    } else
        for (size_t I = 1; I < Sel.size(); ++I) {
            TvekComponent* O = Sel[I];
            const bool Sizing = Kind == akSameWidth || Kind == akSameHeight;
            // Each kind checks only the restriction it would break, so an object that may not move
            // can still take the model's width or height.
            if (Sizing ? !Sizes(O) : !Moves(O)) continue;
            switch (Kind) {
            case akLefts: O->SetLeft(R->Left()); break;
            // Right edges are matched by way of the left: a model at 100 with width 50 ends at
            // 150, so an object 30 wide goes to 120.
            case akRights: O->SetLeft(R->Left() + R->Width() - O->Width()); break;
            case akHorzCenters: O->SetLeft(R->Left() + R->Width() / 2 - O->Width() / 2); break;
            // Tops and bottoms are compared as absolute positions, so objects on different bands
            // line up on the page and not just within their own parents.
            case akTops: SetAbsTop(O, R->AbsTop()); break;
            case akBottoms: SetAbsTop(O, R->AbsTop() + R->Height() - O->Height()); break;
            case akVertCenters: O->SetTop(R->Top() + R->Height() / 2 - O->Height() / 2); break;
            case akSameWidth: O->SetWidth(R->Width()); break;
            case akSameHeight: O->SetHeight(R->Height()); break;
            default: break;
            }
        }
    SetModified(true);
    UpdatePage();
}

// This handler and those after it only choose the kind; the page, the object count and the
// restrictions are checked in AlignObjects.
void TvekDesignerForm::AlignLeftsBClick() {
    AlignObjects(akLefts);
}
void TvekDesignerForm::AlignRightsBClick() {
    AlignObjects(akRights);
}
void TvekDesignerForm::AlignHorzCentersBClick() {
    AlignObjects(akHorzCenters);
}
void TvekDesignerForm::AlignTopsBClick() {
    AlignObjects(akTops);
}
void TvekDesignerForm::AlignBottomsBClick() {
    AlignObjects(akBottoms);
}
void TvekDesignerForm::AlignVertCentersBClick() {
    AlignObjects(akVertCenters);
}
void TvekDesignerForm::SameWidthBClick() {
    AlignObjects(akSameWidth);
}
void TvekDesignerForm::SameHeightBClick() {
    AlignObjects(akSameHeight);
}
void TvekDesignerForm::CenterHorzBClick() {
    AlignObjects(akCenterHorz);
}
void TvekDesignerForm::CenterVertBClick() {
    AlignObjects(akCenterVert);
}
void TvekDesignerForm::SpaceHorzBClick() {
    AlignObjects(akSpaceHorz);
}
void TvekDesignerForm::SpaceVertBClick() {
    AlignObjects(akSpaceVert);
}

// Snaps position and size of each selected object to the workspace grid. The page itself is passed
// over, and so are objects with rfDontModify, the only restriction tested here.
void TvekDesignerForm::SetToGridBClick() {
    if (Page() == nullptr || FWorkspace == nullptr) return;
    const double GX = FWorkspace->GridX, GY = FWorkspace->GridY;
    // A zero step would divide by zero and put every object at the origin.
    if (!(GX > 0) || !(GY > 0)) return;
    // Set once any object gets through the filter, even if it already lay on the grid.
    bool Changed = false;
    for (TvekComponent* C : Selection(SelectedObjects())) {
        if (C == Page() || C->Restrictions().Contains(rfDontModify)) continue;
        // Rounds to the nearest grid line; in the default rounding mode an exact half goes to the
        // even multiple. With a step of 4, 9 becomes 8, 10 (2.5 steps) becomes 8 and 14 (3.5
        // steps) becomes 16.
        const auto Snap = [](double V, double G) { return std::nearbyint(V / G) * G; };
        double W = Snap(C->Width(), GX), H = Snap(C->Height(), GY);
        // A size under half a step rounds to zero and the object would vanish, so it gets one full
        // step: width 1 on a grid of 4 becomes 4.
        if (W == 0) W = GX;
        if (H == 0) H = GY;
        C->SetBounds(Snap(C->Left(), GX), Snap(C->Top(), GY), W, H);
        // Like every formatting command, a text object it touched is the look new ones take.
        if (auto* Memo = dynamic_cast<TvekCustomMemoView*>(C)) FSampleFormat->SetAsSample(Memo);
        Changed = true;
    }
    if (!Changed) return;
    FModifiedBy = this;
    SetModified(true);
    UpdatePage();
}

// Rebuilds the one shared menu for the current page and selection. With Show false the menu is
// filled and returned without being opened.
QMenu* TvekDesignerForm::PagePopupPopup(double X, double Y, bool Show) {
    QMenu* Menu = FPagePopup;
    // Clearing also deletes the actions the menu owns, and their connections with them, so nothing
    // piles up from one opening to the next.
    Menu->clear();
    // Adds an entry that stands in for an existing command: icon and enabled state are copied as
    // they are now, and a click triggers the real action. A command without an action gives a
    // greyed entry.
    const auto Add = [this, Menu](const QString& Caption, const char* Command) {
        QAction* A = Menu->addAction(Caption);
        if (QAction* Target = Action(QLatin1String(Command))) {
            A->setIcon(Target->icon());
            A->setEnabled(Target->isEnabled());
            connect(A, &QAction::triggered, Target, &QAction::trigger);
        } else
            A->setEnabled(false);
        return A;
    };
    QAction* Edit = Add(vekGet(2415), "EditMI");
    Edit->setIcon(QIcon());
    TvekComponent* First =
        SelectedObjects()->Count() > 0 ? static_cast<TvekComponent*>(SelectedObjects()->Items(0)) : nullptr;
    if (First != nullptr && First->IsKind(okBand) && dynamic_cast<TvekColumnFooter*>(First) == nullptr &&
        dynamic_cast<TvekOverlay*>(First) == nullptr) {
        QAction* Child = Menu->addAction(vekGet(2478));
        connect(Child, &QAction::triggered, this, [this] { vekGuard([this] { AddChildMIClick(); }); });
    }
    // This editor lives only until the function returns, whereas a click comes later.
    // OnComponentMenuClick therefore makes an editor of its own.
    std::unique_ptr<TvekComponentEditor> Editor(
        First != nullptr ? vekComponentEditors()->GetComponentEditor(First, this, Menu) : nullptr);
    if (Editor != nullptr) {
        // Both must agree: the edit command is enabled and the object's editor has something to
        // open.
        Edit->setEnabled(Edit->isEnabled() && Editor->HasEditor());
        Editor->GetMenuItems([this](TObject* Sender) { vekGuard([&] { OnComponentMenuClick(Sender); }); });
        // A separator with a caption is drawn as a labelled section: the editor's "-" is a plain line.
        for (QAction* A : Menu->actions())
            if (A->isSeparator()) A->setText(QString());
    } else
        Edit->setEnabled(false);
    Menu->addSeparator();
    Add(vekGet(2407), "CutMI");
    Add(vekGet(2408), "CopyMI");
    Add(vekGet(2409), "PasteMI");
    Add(vekGet(2412), "DeleteMI");
    Add(vekGet(2414), "SelectAllMI")->setIcon(QIcon());
    Add(vekGet(2416), "BringtoFrontMI");
    Add(vekGet(2417), "SendtoBackMI");
    if (dynamic_cast<TvekDialogPage*>(Page()) != nullptr) {
        QAction* Tab = Menu->addAction(vekGet(2404));
        connect(Tab, &QAction::triggered, this, [this] { vekGuard([this] { TabOrderMIClick(); }); });
    }
    if (Show && FWorkspace != nullptr)
        Menu->popup(FWorkspace->mapToGlobal(QPoint(int(std::nearbyint(X)), int(std::nearbyint(Y)))));
    return Menu;
}

// Puts a new child band directly below the first selected band in its chain: A followed by B
// becomes A, new band, B.
void TvekDesignerForm::AddChildMIClick() {
    if (SelectedObjects()->Count() == 0) return;
    auto* Band = dynamic_cast<TvekBand*>(static_cast<TvekComponent*>(SelectedObjects()->Items(0)));
    if (Band == nullptr) return;
    // Read before SetChild replaces the link; without it the rest of the chain would be lost. It
    // may be null, and the new band then ends the chain.
    TvekChild* OldChild = Band->Child();
    // If the insertion does not yield a TvekChild, the existing links stay untouched.
    auto* NewBand = dynamic_cast<TvekChild*>(InsertBand(14));
    if (NewBand == nullptr) return;
    Band->SetChild(NewBand);
    NewBand->SetChild(OldChild);
    SetModified(true);
}

void TvekDesignerForm::TabOrderMIClick() {
    TvekTabOrderEditorForm Form(this);
    if (Form.ShowModal() == mrOk) SetModified(true);
    // Runs after a cancelled dialog too; only mrOk marks the report as modified.
    ReloadObjects();
}

// Handles a click on an entry supplied by a component editor. The object is the first one selected
// at the time of the click, and the entry's Tag tells the editor which command to run. The report
// is marked as modified only when Execute returns true.
void TvekDesignerForm::OnComponentMenuClick(TObject* Sender) {
    auto* Item = dynamic_cast<TvekMenuItem*>(Sender);
    if (Item == nullptr || SelectedObjects()->Count() == 0) return;
    std::unique_ptr<TvekComponentEditor> Editor(vekComponentEditors()->GetComponentEditor(
        static_cast<TvekComponent*>(SelectedObjects()->Items(0)), this, nullptr));
    if (Editor != nullptr && Editor->Execute(Item->Tag(), !Item->isChecked())) SetModified(true);
}

} // namespace vekora
