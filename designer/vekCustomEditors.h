#pragma once
// The component editors every printable object shares: the view commands (shift, visible, printable)
// and the commands of text objects. Object modules derive their own editors from TvekViewEditor.

#include "core/designer/vekDsgnIntf.h"

namespace vekora {

// The selected objects of a designer that may be modified (their restrictions lack rfDontModify), of
// class AClass; the first selected object is the editor's component.
std::vector<TvekComponent*> vekModifiableSelection(TvekCustomDesigner* Designer, TClass AClass);
// A menu item of a Boolean property of Obj, checked when the property is true; nothing when Obj has no
// such property.
void vekAddPropItem(TvekComponentEditor* Editor, const QString& ResKey, int Tag, TObject* Obj,
                    const QString& PropName);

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
    // The display format (tag 1) needs the format dialog, which the designer does not have yet: the
    // item is shown disabled and the tag changes nothing.
    bool Execute(int Tag, bool Checked) override;
};

} // namespace vekora
