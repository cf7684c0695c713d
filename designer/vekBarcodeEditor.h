#pragma once
// The designer's editor of linear barcode objects: its context-menu commands (checksum, text under the
// bars) and its dialog (expression, symbology, options, zoom and rotation, with a preview).

#include "core/platform/vekForm.h"
#include "designer/vekCustomEditors.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QPushButton;

namespace vekora {

class TvekBarCodeView;
class TvekEditWithButton;

class TvekBarcodeEditor : public TvekViewEditor {
    VEK_CLASS(TvekBarcodeEditor, TvekViewEditor)
public:
    using TvekViewEditor::TvekViewEditor;
    bool Edit() override;
    bool HasEditor() override { return true; }
    void GetMenuItems(const TNotifyEvent& OnClickEvent) override;
    bool Execute(int Tag, bool Checked) override;
};

class TvekBarcodeEditorForm : public TvekForm {
public:
    explicit TvekBarcodeEditorForm(QWidget* AOwner);

    // Fills the controls from Barcode.
    void FormShow();
    // OK: a zoom that is not a number is reported and keeps the dialog open with the object unchanged;
    // otherwise every field goes into the object, which takes its new size.
    void OkClick();

    TvekBarCodeView* Barcode = nullptr;
    // The expression; its button opens the designer's expression editor on it.
    TvekEditWithButton* CodeE;
    QComboBox* TypeCB;
    QCheckBox* CalcCheckSumCB;
    QCheckBox* ViewTextCB;
    QLineEdit* ZoomE;
    QRadioButton* Rotation0RB;
    QRadioButton* Rotation90RB;
    QRadioButton* Rotation180RB;
    QRadioButton* Rotation270RB;
    QPushButton* OkB;
    QPushButton* CancelB;
    QWidget* ExamplePB;

    // The preview's rotation from the radio buttons.
    int CheckedRotation() const;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
};

// Registers the editor for TvekBarCodeView; once per run.
void vekRegisterBarcodeEditor();

} // namespace vekora
