#pragma once
// The highlight editor: condition, font style and colour, and background of a text object's
// highlight, written back only on OK; shown as a dialog or hosted in the text editor.

#include "core/platform/vekForm.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace vekora {

class TvekColorBox;
class TvekCustomMemoView;
class TvekEditWithButton;

class TvekHighlightEditorForm : public TvekForm {
public:
    explicit TvekHighlightEditorForm(QWidget* AOwner);

    TvekCustomMemoView* FMemoView = nullptr;
    void FormShow();
    // Writes the controls into the object's highlight when the modal result is OK.
    void FormClose();
    void HostControls(QWidget* Host);
    void UnhostControls(TModalResult Result);
    void TransparentRBClick();

    TvekEditWithButton* ConditionE;
    TvekColorBox* FontColorB;
    TvekColorBox* BackColorB;
    QCheckBox* BoldCB;
    QCheckBox* ItalicCB;
    QCheckBox* UnderlineCB;
    QRadioButton* TransparentRB;
    QRadioButton* OtherRB;
    QPushButton* OKB;
    QPushButton* CancelB;

private:
    QGroupBox* ConditionL;
    QGroupBox* FontL;
    QGroupBox* BackgroundL;
};

} // namespace vekora
