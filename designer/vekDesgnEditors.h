#pragma once
// The designer's editors of the built-in objects: the inspector's property editors (lengths in the
// designer's unit, datasets and fields, event handlers in the script, paper, printer, style, Boolean
// check boxes), the objects' component editors (double click and context-menu commands), and their
// registration with the palette entries (vekRegisterDesignerEditors, run once by the designer's
// registration).
//
// The text, lines, display format, highlight, picture and frame properties open their dialogs from the
// inspector's "..." button; the component editors of texts, system texts, pictures, report pages, data
// bands and group headers open theirs on a double click.

#include "core/designer/vekDsgnIntf.h"
#include "designer/vekCustomEditors.h"

namespace vekora {

class TvekMemoProperty : public TvekClassProperty {
    VEK_CLASS(TvekMemoProperty, TvekClassProperty)
public:
    using TvekClassProperty::TvekClassProperty;
    TvekPropertyAttributes GetAttributes() override { return {paDialog, paReadOnly}; }
    // The text editor; OK gives the object the edited text and keeps its data field.
    bool Edit() override;
};

class TvekFrameProperty : public TvekClassProperty {
    VEK_CLASS(TvekFrameProperty, TvekClassProperty)
public:
    using TvekClassProperty::TvekClassProperty;
    TvekPropertyAttributes GetAttributes() override { return {paMultiSelect, paDialog, paReadOnly}; }
    // The frame dialog on the first object's frame; OK gives it to every edited object.
    bool Edit() override;
};

class TvekPictureProperty : public TvekClassProperty {
    VEK_CLASS(TvekPictureProperty, TvekClassProperty)
public:
    using TvekClassProperty::TvekClassProperty;
    TvekPropertyAttributes GetAttributes() override { return {paDialog, paReadOnly}; }
    QString GetValue() override;
    // The picture editor on a copy of the bitmap; OK gives the bitmap the dialog's picture (a picture
    // object's also goes into the designer's picture cache, which undo relies on).
    bool Edit() override;
};

class TvekStringsProperty : public TvekClassProperty {
    VEK_CLASS(TvekStringsProperty, TvekClassProperty)
public:
    using TvekClassProperty::TvekClassProperty;
    TvekPropertyAttributes GetAttributes() override { return {paDialog, paReadOnly}; }
    // The lines editor on a copy of the list; OK gives the list the edited lines.
    bool Edit() override;
};

class TvekDisplayFormatProperty : public TvekClassProperty {
    VEK_CLASS(TvekDisplayFormatProperty, TvekClassProperty)
public:
    using TvekClassProperty::TvekClassProperty;
    TvekPropertyAttributes GetAttributes() override { return {paMultiSelect, paDialog, paReadOnly}; }
    // The display format editor from the first object's format; OK gives the format to every selected
    // text object of the designer that may be modified.
    bool Edit() override;
};

// A text object's highlight: its parts stay expandable, and "..." opens the highlight editor.
class TvekHighlightProperty : public TvekClassProperty {
    VEK_CLASS(TvekHighlightProperty, TvekClassProperty)
public:
    using TvekClassProperty::TvekClassProperty;
    TvekPropertyAttributes GetAttributes() override {
        return {paMultiSelect, paSubProperties, paDialog, paReadOnly};
    }
    // The editor on the first object's highlight; OK gives that highlight to every edited object.
    bool Edit() override;
};

class TvekDataSetProperty : public TvekPropertyEditor {
    VEK_CLASS(TvekDataSetProperty, TvekPropertyEditor)
public:
    using TvekPropertyEditor::TvekPropertyEditor;
    TvekPropertyAttributes GetAttributes() override { return {paValueList, paMultiSelect}; }
    QString GetValue() override;
    void GetValues() override;
    // Raises "Invalid property value" for an alias the report does not know.
    void SetValue(const QString& Value) override;
};

class TvekDataFieldProperty : public TvekPropertyEditor {
    VEK_CLASS(TvekDataFieldProperty, TvekPropertyEditor)
public:
    using TvekPropertyEditor::TvekPropertyEditor;
    TvekPropertyAttributes GetAttributes() override { return {paValueList, paMultiSelect}; }
    QString GetValue() override;
    void GetValues() override;
    void SetValue(const QString& Value) override;
};

// Positions and sizes stored in pixels of 1/96 inch, shown in the designer's unit.
class TvekLocSizeXProperty : public TvekFloatProperty {
    VEK_CLASS(TvekLocSizeXProperty, TvekFloatProperty)
public:
    explicit TvekLocSizeXProperty(TvekCustomDesigner* Designer) : TvekFloatProperty(Designer) {}
    QString GetValue() override;
    void SetValue(const QString& Value) override;

    long double FCharSize = 9.6; // the character cell of the duChars unit
};

class TvekLocSizeYProperty : public TvekLocSizeXProperty {
    VEK_CLASS(TvekLocSizeYProperty, TvekLocSizeXProperty)
public:
    explicit TvekLocSizeYProperty(TvekCustomDesigner* Designer) : TvekLocSizeXProperty(Designer) {
        FCharSize = 17;
    }
};

// Paper sizes and margins stored in millimetres, shown in the designer's unit.
class TvekPaperXProperty : public TvekFloatProperty {
    VEK_CLASS(TvekPaperXProperty, TvekFloatProperty)
public:
    explicit TvekPaperXProperty(TvekCustomDesigner* Designer) : TvekFloatProperty(Designer) {}
    QString GetValue() override;
    void SetValue(const QString& Value) override;

    long double FCharSize = 9.6;
};

class TvekPaperYProperty : public TvekPaperXProperty {
    VEK_CLASS(TvekPaperYProperty, TvekPaperXProperty)
public:
    explicit TvekPaperYProperty(TvekCustomDesigner* Designer) : TvekPaperXProperty(Designer) {
        FCharSize = 17;
    }
};

// The name of the script procedure handling an event.
class TvekEventProperty : public TvekStringProperty {
    VEK_CLASS(TvekEventProperty, TvekStringProperty)
public:
    using TvekStringProperty::TvekStringProperty;
    TvekPropertyAttributes GetAttributes() override { return {paValueList, paMultiSelect}; }
    // Names a handler when none is named (component name and property name), adds it to the script
    // when the script lacks it, and puts the designer's caret in its body. When the handler can be
    // neither found nor added, nothing changes and "Could not locate the main proc" is raised.
    bool Edit() override;
    void GetValues() override;
};

class TvekBrushProperty : public TvekEnumProperty {
    VEK_CLASS(TvekBrushProperty, TvekEnumProperty)
public:
    using TvekEnumProperty::TvekEnumProperty;
    TvekPropertyAttributes GetAttributes() override { return {paValueList, paMultiSelect, paOwnerDraw}; }
};

class TvekFrameStyleProperty : public TvekEnumProperty {
    VEK_CLASS(TvekFrameStyleProperty, TvekEnumProperty)
public:
    using TvekEnumProperty::TvekEnumProperty;
    TvekPropertyAttributes GetAttributes() override { return {paValueList, paMultiSelect, paOwnerDraw}; }
    int GetExtraLBSize() override { return 36; }
    // The names only: the width kept beside them stays empty.
    void OnDrawLBItem(const QString& ItemText, TCanvas* Canvas, const QRectF& ARect) override;
    void OnDrawItem(TCanvas* Canvas, const QRectF& ARect) override;
};

class TvekBooleanProperty : public TvekEnumProperty {
    VEK_CLASS(TvekBooleanProperty, TvekEnumProperty)
public:
    using TvekEnumProperty::TvekEnumProperty;
    TvekPropertyAttributes GetAttributes() override { return {paValueList, paMultiSelect, paOwnerDraw}; }
    void OnDrawLBItem(const QString& ItemText, TCanvas* Canvas, const QRectF& ARect) override;
    void OnDrawItem(TCanvas* Canvas, const QRectF& ARect) override;
};

class TvekPrinterProperty : public TvekStringProperty {
    VEK_CLASS(TvekPrinterProperty, TvekStringProperty)
public:
    using TvekStringProperty::TvekStringProperty;
    TvekPropertyAttributes GetAttributes() override { return {paValueList}; }
    void GetValues() override;
};

class TvekPaperProperty : public TvekIntegerProperty {
    VEK_CLASS(TvekPaperProperty, TvekIntegerProperty)
public:
    using TvekIntegerProperty::TvekIntegerProperty;
    TvekPropertyAttributes GetAttributes() override { return {paValueList}; }
    QString GetValue() override;
    void GetValues() override;
    // Raises "Invalid property value" for a name the current printer does not list.
    void SetValue(const QString& Value) override;
};

class TvekStyleProperty : public TvekStringProperty {
    VEK_CLASS(TvekStyleProperty, TvekStringProperty)
public:
    using TvekStringProperty::TvekStringProperty;
    TvekPropertyAttributes GetAttributes() override { return {paValueList, paMultiSelect}; }
    void GetValues() override;
};

// --- component editors ---------------------------------------------------------------------------------

// A double click opens the dialog of a text, a system text, a picture, a report page, a data band or a
// group header.
class TvekMemoEditor : public TvekCustomMemoEditor {
    VEK_CLASS(TvekMemoEditor, TvekCustomMemoEditor)
public:
    using TvekCustomMemoEditor::TvekCustomMemoEditor;
    bool HasEditor() override { return true; }
    // The text editor; OK gives the object the edited text.
    bool Edit() override;
};

class TvekSysMemoEditor : public TvekCustomMemoEditor {
    VEK_CLASS(TvekSysMemoEditor, TvekCustomMemoEditor)
public:
    using TvekCustomMemoEditor::TvekCustomMemoEditor;
    bool HasEditor() override { return true; }
    bool Edit() override;
};

class TvekPageEditor : public TvekComponentEditor {
    VEK_CLASS(TvekPageEditor, TvekComponentEditor)
public:
    using TvekComponentEditor::TvekComponentEditor;
    bool HasEditor() override { return true; }
    // The page options; a subreport's page has none of its own.
    bool Edit() override;
};

class TvekLineEditor : public TvekViewEditor {
    VEK_CLASS(TvekLineEditor, TvekViewEditor)
public:
    using TvekViewEditor::TvekViewEditor;
    void GetMenuItems(const TNotifyEvent& OnClickEvent) override;
    bool Execute(int Tag, bool Checked) override;
};

class TvekPictureEditor : public TvekViewEditor {
    VEK_CLASS(TvekPictureEditor, TvekViewEditor)
public:
    using TvekViewEditor::TvekViewEditor;
    bool HasEditor() override { return true; }
    // The picture editor on a copy of the object's picture; OK gives the object the picture and a new
    // number in the designer's picture cache.
    bool Edit() override;
    void GetMenuItems(const TNotifyEvent& OnClickEvent) override;
    bool Execute(int Tag, bool Checked) override;
};

// The band editors act on the first selected object only, and offer their items only when at most one
// object is selected.
class TvekBandEditor : public TvekComponentEditor {
    VEK_CLASS(TvekBandEditor, TvekComponentEditor)
public:
    using TvekComponentEditor::TvekComponentEditor;
    void GetMenuItems(const TNotifyEvent& OnClickEvent) override;
    bool Execute(int Tag, bool Checked) override;

protected:
    // The first selected object when it may be modified, else nil.
    TvekComponent* Target() const;
    bool Single() const;
    // Sets the Boolean property of the first selected object; false when there is none to set.
    bool SetFlag(const QString& PropName, bool Checked) const;
};

class TvekDataBandEditor : public TvekBandEditor {
    VEK_CLASS(TvekDataBandEditor, TvekBandEditor)
public:
    using TvekBandEditor::TvekBandEditor;
    bool HasEditor() override { return true; }
    bool Edit() override;
    void GetMenuItems(const TNotifyEvent& OnClickEvent) override;
    bool Execute(int Tag, bool Checked) override;
};

class TvekHeaderEditor : public TvekBandEditor {
    VEK_CLASS(TvekHeaderEditor, TvekBandEditor)
public:
    using TvekBandEditor::TvekBandEditor;
    void GetMenuItems(const TNotifyEvent& OnClickEvent) override;
    bool Execute(int Tag, bool Checked) override;
};

class TvekPageHeaderEditor : public TvekBandEditor {
    VEK_CLASS(TvekPageHeaderEditor, TvekBandEditor)
public:
    using TvekBandEditor::TvekBandEditor;
    void GetMenuItems(const TNotifyEvent& OnClickEvent) override;
    bool Execute(int Tag, bool Checked) override;
};

class TvekPageFooterEditor : public TvekBandEditor {
    VEK_CLASS(TvekPageFooterEditor, TvekBandEditor)
public:
    using TvekBandEditor::TvekBandEditor;
    void GetMenuItems(const TNotifyEvent& OnClickEvent) override;
    bool Execute(int Tag, bool Checked) override;
};

class TvekGroupHeaderEditor : public TvekBandEditor {
    VEK_CLASS(TvekGroupHeaderEditor, TvekBandEditor)
public:
    using TvekBandEditor::TvekBandEditor;
    bool HasEditor() override { return true; }
    bool Edit() override;
    void GetMenuItems(const TNotifyEvent& OnClickEvent) override;
    // Checking Reset Page Numbers also starts a new page.
    bool Execute(int Tag, bool Checked) override;
};

class TvekColumnHeaderEditor : public TvekBandEditor {
    VEK_CLASS(TvekColumnHeaderEditor, TvekBandEditor)
public:
    using TvekBandEditor::TvekBandEditor;
    void GetMenuItems(const TNotifyEvent& OnClickEvent) override;
    bool Execute(int Tag, bool Checked) override;
};

class TvekColumnFooterEditor : public TvekBandEditor {
    VEK_CLASS(TvekColumnFooterEditor, TvekBandEditor)
public:
    using TvekBandEditor::TvekBandEditor;
    void GetMenuItems(const TNotifyEvent& OnClickEvent) override { Q_UNUSED(OnClickEvent); }
    bool Execute(int Tag, bool Checked) override {
        Q_UNUSED(Tag);
        Q_UNUSED(Checked);
        return false;
    }
};

class TvekOverlayEditor : public TvekColumnFooterEditor {
    VEK_CLASS(TvekOverlayEditor, TvekColumnFooterEditor)
public:
    using TvekColumnFooterEditor::TvekColumnFooterEditor;
};

// A dialog control's double click opens its click handler in the script, naming and adding it first
// when the control has none.
class TvekDialogControlEditor : public TvekComponentEditor {
    VEK_CLASS(TvekDialogControlEditor, TvekComponentEditor)
public:
    using TvekComponentEditor::TvekComponentEditor;
    bool HasEditor() override { return true; }
    bool Edit() override;
};

class TvekSubreportEditor : public TvekComponentEditor {
    VEK_CLASS(TvekSubreportEditor, TvekComponentEditor)
public:
    using TvekComponentEditor::TvekComponentEditor;
    bool HasEditor() override { return true; }
    // Shows the subreport's page; changes nothing.
    bool Edit() override;
    void GetMenuItems(const TNotifyEvent& OnClickEvent) override;
    bool Execute(int Tag, bool Checked) override;
};

// Looks handler ProcName up in the designer's script, adds an empty one of EventType when it is missing,
// switches to the script and puts the caret into the body: at column 1 for a handler the object already
// named (Named) and found, else at column 3, where a new statement goes. False (nothing changed) when
// the script editing is forbidden or the handler can be neither found nor added.
bool vekOpenEventHandler(TvekCustomDesigner* Designer, const QString& ProcName, const TTypeInfo* EventType,
                         bool Named, bool& Added);

// Registers the editors, hidden properties and palette entries; once per run.
void vekRegisterDesignerEditors();

} // namespace vekora
