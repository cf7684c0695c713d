#pragma once
// The component editors every printable object shares: the view commands (shift, visible, printable)
// and the commands of text objects. Object modules derive their own editors from TvekViewEditor.

#include "core/designer/vekDsgnIntf.h"

namespace vekora {

class TvekFormat;

// The selected objects of a designer that may be modified (their restrictions lack rfDontModify), of
// class AClass; the first selected object is the editor's component.
std::vector<TvekComponent*> vekModifiableSelection(TvekCustomDesigner* Designer, TClass AClass);
// A menu item of a Boolean property of Obj, checked when the property is true; nothing when Obj has no
// such property.
void vekAddPropItem(TvekComponentEditor* Editor, const QString& ResKey, int Tag, TObject* Obj,
                    const QString& PropName);
// The display format dialog, starting from a copy of Start; on OK every selected text object of the
// designer that may be modified takes the chosen format. False when cancelled or none took it.
bool vekApplyDisplayFormat(TvekCustomDesigner* Designer, TvekFormat* Start);

class TvekViewEditor : public TvekComponentEditor {
    VEK_CLASS(TvekViewEditor, TvekComponentEditor)
public:
    using TvekComponentEditor::TvekComponentEditor;
    void GetMenuItems(const TNotifyEvent& OnClickEvent) override;
    bool Execute(int Tag, bool Checked) override;
};

class TvekCustomMemoEditor : public TvekViewEditor {
    VEK_CLASS(TvekCustomMemoEditor, TvekViewEditor)
public:
    using TvekViewEditor::TvekViewEditor;
    void GetMenuItems(const TNotifyEvent& OnClickEvent) override;
    // Tag 1 asks for the display format of every selected text object (vekApplyDisplayFormat).
    bool Execute(int Tag, bool Checked) override;
};

} // namespace vekora
