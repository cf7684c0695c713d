/*
 * Edits the highlight of a text object, either as a dialog of its own or with its three group
 * boxes moved into another window. FMemoView must be set before FormShow or HostControls, as both
 * read the highlight through it. Changes stay in the controls until FormClose finds an OK result;
 * a hosting window triggers that step through UnhostControls. A background colour of 0 means
 * transparent throughout, and the radio buttons are kept in step with that value.
 */
#include "designer/vekEditHighlight.h"
#include "core/objects/vekFrames.h"
#include "core/objects/vekMemoView.h"
#include "core/platform/vekCtrls.h"
#include "core/platform/vekRes.h"
#include "designer/vekEditCommon.h"
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace vekora {

TvekHighlightEditorForm::TvekHighlightEditorForm(QWidget* AOwner) : TvekForm(AOwner) {
    setWindowTitle(vekGet(4600));
    ConditionL = new QGroupBox(vekGet(4603), this);
    ConditionE = new TvekEditWithButton(ConditionL);
    (new QVBoxLayout(ConditionL))->addWidget(ConditionE);
    FontL = new QGroupBox(vekGet(4604), this);
    auto* FL = new QVBoxLayout(FontL);
    FontColorB = new TvekColorBox(FontL);
    BoldCB = new QCheckBox(vekGet(4606), FontL);
    ItalicCB = new QCheckBox(vekGet(4607), FontL);
    UnderlineCB = new QCheckBox(vekGet(4608), FontL);
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (QWidget* W : {static_cast<QWidget*>(FontColorB), static_cast<QWidget*>(BoldCB),
                       static_cast<QWidget*>(ItalicCB), static_cast<QWidget*>(UnderlineCB)})
        FL->addWidget(W);
    BackgroundL = new QGroupBox(vekGet(4605), this);
    auto* BL = new QVBoxLayout(BackgroundL);
    BackColorB = new TvekColorBox(BackgroundL);
    TransparentRB = new QRadioButton(vekGet(4609), BackgroundL);
    OtherRB = new QRadioButton(vekGet(4610), BackgroundL);
    BL->addWidget(BackColorB);
    BL->addWidget(TransparentRB);
    BL->addWidget(OtherRB);
    BL->addStretch();
    OKB = new QPushButton(vekGet(1), this);
    CancelB = new QPushButton(vekGet(2), this);
    vekSetDefaultButton(OKB, {CancelB});

    auto* Boxes = new QHBoxLayout;
    Boxes->addWidget(FontL);
    Boxes->addWidget(BackgroundL);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(OKB);
    Buttons->addWidget(CancelB);
    auto* Main = new QVBoxLayout(this);
    Main->addWidget(ConditionL);
    Main->addLayout(Boxes);
    Main->addLayout(Buttons);

    ConditionE->OnButtonClick = [this](TvekEditWithButton*) {
        const QString S = vekAskExpression(this, ConditionE->text());
        if (!S.isEmpty()) ConditionE->setText(S);
    };
    connect(TransparentRB, &QRadioButton::toggled, this, [this] { TransparentRBClick(); });
    connect(OKB, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(CancelB, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    OnClose = [this](TvekForm*) { FormClose(); };
}

void TvekHighlightEditorForm::FormShow() {
    TvekHighlight* H = FMemoView->Highlight();
    ConditionE->setText(H->Condition());
    const TFontStyles Style = H->Font()->Style();
    BoldCB->setChecked(Style.Contains(fsBold));
    ItalicCB->setChecked(Style.Contains(fsItalic));
    UnderlineCB->setChecked(Style.Contains(fsUnderline));
    FontColorB->SetColor(H->Font()->Color());
    (H->Color() == 0 ? TransparentRB : OtherRB)->setChecked(true);
    BackColorB->SetColor(H->Color());
    // Called directly because toggled is not emitted when the radio button was already in the
    // right state.
    TransparentRBClick();
}

void TvekHighlightEditorForm::FormClose() {
    if (ModalResult() != mrOk || FMemoView == nullptr) return;
    TvekHighlight* H = FMemoView->Highlight();
    H->SetCondition(ConditionE->text());
    // The font is first copied from the text object, so the highlight takes over its name and
    // size; style and colour are then replaced from the controls. Assigning later would undo both.
    H->Font()->Assign(FMemoView->Font());
    TFontStyles Style;
    if (BoldCB->isChecked()) Style = Style + TFontStyles{fsBold};
    if (ItalicCB->isChecked()) Style = Style + TFontStyles{fsItalic};
    if (UnderlineCB->isChecked()) Style = Style + TFontStyles{fsUnderline};
    H->Font()->SetStyle(Style);
    H->Font()->SetColor(FontColorB->Color());
    // No test for transparent is needed: choosing it has already set the box to 0.
    H->SetColor(BackColorB->Color());
}

void TvekHighlightEditorForm::HostControls(QWidget* Host) {
    // Host must not have a layout yet, because a widget accepts just one.
    auto* L = new QVBoxLayout(Host);
    for (QGroupBox* Box : {ConditionL, FontL, BackgroundL}) {
        Box->setParent(Host);
        L->addWidget(Box);
        // setParent hides a widget, so each box has to be shown again.
        Box->show();
    }
    L->addStretch();
    // Hosting takes the place of showing the dialog, so the controls are loaded here.
    FormShow();
}

void TvekHighlightEditorForm::UnhostControls(TModalResult Result) {
    // Set without closing: the dialog was never shown.
    SetModalResult(Result);
    FormClose();
}

// Switching to transparent discards the chosen colour; switching back enables the box, which then
// starts from 0.
void TvekHighlightEditorForm::TransparentRBClick() {
    BackColorB->setEnabled(OtherRB->isChecked());
    if (TransparentRB->isChecked()) BackColorB->SetColor(0);
}

} // namespace vekora
