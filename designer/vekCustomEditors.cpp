/*
 * Builds the menu entries that view and text objects share and carries out the chosen one. Check
 * marks are read from the editor's own component alone, while Execute writes to every selected
 * object of the fitting class that may be modified. An entry and its action are tied only by the
 * Tag number, so the two methods of a class must change together. The text editor calls the view
 * editor first in both, so its own tags must stay clear of 50 to 53.
 */
#include "designer/vekCustomEditors.h"

#include "core/objects/vekDMPClass.h"
#include "core/objects/vekMemoView.h"
#include "core/platform/vekRes.h"
#include "core/report/vekServices.h"
#include "designer/vekEditFormat.h"
#include "rtl/List.h"
#include <QtWidgets/QMenu>

namespace vekora {

// The result is a separate list in selection order that owns nothing. A null designer gives an
// empty list, so callers can loop without a check.
std::vector<TvekComponent*> vekModifiableSelection(TvekCustomDesigner* Designer, TClass AClass) {
    std::vector<TvekComponent*> Result;
    if (Designer == nullptr) return Result;
    TList* Sel = Designer->SelectedObjects();
    for (int I = 0; I < Sel->Count(); ++I) {
        auto* C = static_cast<TvekComponent*>(Sel->Items(I));
        if (C != nullptr && C->InheritsFrom(AClass) && !C->Restrictions().Contains(rfDontModify))
            Result.push_back(C);
    }
    return Result;
}

void vekAddPropItem(TvekComponentEditor* Editor, const QString& ResKey, int Tag, TObject* Obj,
                    const QString& PropName) {
    // The property is looked up first, because GetOrdProp may only be asked for one that the
    // object's class has.
    if (Obj == nullptr || GetPropInfo(Obj, PropName) == nullptr) return;
    Editor->AddItem(vekResources().Get(ResKey), Tag, GetOrdProp(Obj, PropName) != 0);
}

bool vekApplyDisplayFormat(TvekCustomDesigner* Designer, TvekFormat* Start) {
    TvekFormatEditorForm Form(Designer);
    // The dialog edits the form's own format, so a cancelled dialog leaves Start as it was.
    Form.Format()->Assign(Start);
    Form.FormShow();
    if (Form.ShowModal() != mrOk) return false;
    bool Result = false;
    for (TvekComponent* C : vekModifiableSelection(Designer, TvekCustomMemoView::StaticClass())) {
        static_cast<TvekCustomMemoView*>(C)->SetDisplayFormat(Form.Format());
        Result = true;
    }
    return Result;
}

void TvekViewEditor::GetMenuItems(const TNotifyEvent& OnClickEvent) {
    TvekComponentEditor::GetMenuItems(OnClickEvent);
    auto* V = dynamic_cast<TvekView*>(FComponent);
    if (V == nullptr) return;
    AddItem(vekResources().Get(QStringLiteral("mvShift")), 50, V->ShiftMode() == smAlways);
    AddItem(vekResources().Get(QStringLiteral("mvShiftOver")), 51, V->ShiftMode() == smWhenOverlapped);
    AddItem(vekResources().Get(QStringLiteral("mvVisible")), 52, V->Visible());
    AddItem(vekResources().Get(QStringLiteral("mvPrintable")), 53, V->Printable());
}

bool TvekViewEditor::Execute(int Tag, bool Checked) {
    bool Result = false;
    for (TvekComponent* C : vekModifiableSelection(FDesigner, TvekView::StaticClass())) {
        auto* V = static_cast<TvekView*>(C);
        switch (Tag) {
        // Tags 50 and 51 show two values of one ShiftMode. Checking one therefore replaces the
        // other, and clearing either gives smDontShift.
        case 50: V->SetShiftMode(Checked ? smAlways : smDontShift); break;
        case 51: V->SetShiftMode(Checked ? smWhenOverlapped : smDontShift); break;
        case 52: V->SetVisible(Checked); break;
        case 53: V->SetPrintable(Checked); break;
        default: break;
        }
        // Set for each object visited, whatever the tag. A derived editor must deal with a command
        // that may change nothing before it calls this method.
        Result = true;
    }
    return Result;
}

void TvekCustomMemoEditor::GetMenuItems(const TNotifyEvent& OnClickEvent) {
    TvekViewEditor::GetMenuItems(OnClickEvent);
    auto* M = dynamic_cast<TvekCustomMemoView*>(FComponent);
    if (M == nullptr) return;
    // Format and clear are commands rather than switches, so they are added unchecked.
    AddItem(vekResources().Get(QStringLiteral("mvFormat")), 1, false);
    AddItem(vekResources().Get(QStringLiteral("mvClear")), 2, false);
    AddItem(QStringLiteral("-"), -1, false)->setSeparator(true);
    AddItem(vekResources().Get(QStringLiteral("mvAutoWidth")), 3, M->AutoWidth());
    AddItem(vekResources().Get(QStringLiteral("mvWWrap")), 4, M->WordWrap());
    AddItem(vekResources().Get(QStringLiteral("mvSuppress")), 5, M->SuppressRepeated());
    AddItem(vekResources().Get(QStringLiteral("mvHideZ")), 6, M->HideZeros());
    AddItem(vekResources().Get(QStringLiteral("mvExpr")), 7, M->AllowExpressions());
    if (!Is<TvekDMPMemoView>(M)) AddItem(vekResources().Get(QStringLiteral("mvHTML")), 8, M->AllowHTMLTags());
    AddItem(QStringLiteral("-"), -1, false)->setSeparator(true);
    AddItem(vekResources().Get(QStringLiteral("mvStretch")), 40, M->StretchMode() == smActualHeight);
    AddItem(vekResources().Get(QStringLiteral("mvStretchToMax")), 41, M->StretchMode() == smMaxHeight);
}

bool TvekCustomMemoEditor::Execute(int Tag, bool Checked) {
    if (Tag == 1) {
        // The view commands do nothing for this tag: a cancelled dialog is no change.
        auto* M = dynamic_cast<TvekCustomMemoView*>(FComponent);
        return M != nullptr && vekApplyDisplayFormat(FDesigner, M->DisplayFormat());
    }
    // Tags 50 to 53 are done by this call and fall to the default case in the loop below; the
    // other tags do nothing in the base and are handled below.
    bool Result = TvekViewEditor::Execute(Tag, Checked);
    for (TvekComponent* C : vekModifiableSelection(FDesigner, TvekCustomMemoView::StaticClass())) {
        auto* M = static_cast<TvekCustomMemoView*>(C);
        switch (Tag) {
        case 2: M->Memo()->Clear(); break;
        case 3: M->SetAutoWidth(Checked); break;
        case 4: M->SetWordWrap(Checked); break;
        case 5: M->SetSuppressRepeated(Checked); break;
        case 6: M->SetHideZeros(Checked); break;
        case 7: M->SetAllowExpressions(Checked); break;
        case 8: M->SetAllowHTMLTags(Checked); break;
        // As with the shift mode, 40 and 41 share one StretchMode: with 40 checked, choosing 41
        // turns smActualHeight into smMaxHeight, and clearing 41 gives smDontStretch.
        case 40: M->SetStretchMode(Checked ? smActualHeight : smDontStretch); break;
        case 41: M->SetStretchMode(Checked ? smMaxHeight : smDontStretch); break;
        default: break;
        }
        Result = true;
    }
    return Result;
}

} // namespace vekora
