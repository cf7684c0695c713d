/*
 * Edits a private working frame through a dialog whose editing controls all report to one
 * dispatcher. Each passes BClick a tag, BClick changes the working frame, and UpdateControls then
 * reloads the controls from it, so the frame holds the state and the widgets mirror it. FUpdating
 * stops callbacks raised by that reload from being taken as edits. The line combo box picks the
 * line that colour, style and width go to; "all lines" is served by editing the left line and
 * copying it to the others. OK reads both width boxes again before it sets the result.
 */
#include "designer/vekEditFrame.h"
#include "core/objects/vekFrames.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekEditCommon.h"
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <cmath>

namespace vekora {

namespace {
// The box is editable, so the items are suggestions and arbitrary text can come back; ReadWidth
// does the checking.
QComboBox* WidthBox(QWidget* Parent, const QStringList& Items) {
    auto* B = new QComboBox(Parent);
    B->setEditable(true);
    B->addItems(Items);
    B->setFixedWidth(60);
    return B;
}
} // namespace

TvekFrameEditorForm::TvekFrameEditorForm(QWidget* AOwner)
    : TvekForm(AOwner), FFrame(std::make_unique<TvekFrame>()) {
    setWindowTitle(vekGet(5200));
    auto Toggle = [this](int Row, int Col, int Hint) {
        QToolButton* B = vekSheetButton(this, Row, Col, vekGet(Hint));
        B->setCheckable(true);
        return B;
    };
    FrameTopB = Toggle(3, 2, 5204);
    FrameBottomB = Toggle(3, 3, 5205);
    FrameLeftB = Toggle(3, 4, 5206);
    FrameRightB = Toggle(3, 5, 5207);
    FrameAllB = vekSheetButton(this, 3, 6, vekGet(5208));
    FrameNoB = vekSheetButton(this, 3, 7, vekGet(5209));
    FrameColorB = new TvekColorBox(this);
    FrameColorB->setToolTip(vekGet(5210));
    FrameStyleB = vekSheetButton(this, 4, 0, vekGet(5211));
    auto* StyleSelector = new TvekLineSelector(FrameStyleB);
    // The style travels as a quint32 because BClick has one Value parameter for colours and
    // styles; tag 80 casts it back.
    StyleSelector->OnStyleChanged = [this](TvekLineSelector* Sender) { BClick(80, quint32(Sender->Style)); };
    connect(FrameStyleB, &QToolButton::clicked, this,
            [StyleSelector, this] { StyleSelector->Popup(FrameStyleB); });
    FrameWidthCB = WidthBox(this, {"0.1", "0.5", "1", "1.5", "2", "3", "4", "5", "6"});
    FrameWidthCB->setToolTip(vekGet(5212));
    ShadowB = Toggle(7, 1, 5213);
    ShadowColorB = new TvekColorBox(this);
    ShadowColorB->setToolTip(vekGet(5214));
    ShadowWidthCB = WidthBox(this, {"1", "2", "3", "4", "5", "6", "7", "8"});
    ShadowWidthCB->setToolTip(vekGet(5215));
    FrameLineCB = new QComboBox(this);
    // GetFrameLine and UpdateControls go by index, so this order is fixed: 0 all, 1 left, 2 right,
    // 3 top, 4 bottom. Moving an entry would send edits to a different line.
    for (int Id : {5208, 5206, 5207, 5204, 5205}) FrameLineCB->addItem(vekGet(Id));
    // Index 0 would make the FormShow below copy the left line over the other three. The signal is
    // not connected yet, so this call does not reach BClick.
    FrameLineCB->setCurrentIndex(1);
    OkB = new QPushButton(vekGet(1), this);
    CancelB = new QPushButton(vekGet(2), this);
    vekSetDefaultButton(OkB, {CancelB});

    auto* G = new QGridLayout;
    auto Row = [G](int R, const QString& Caption, std::initializer_list<QWidget*> Widgets) {
        G->addWidget(new QLabel(Caption), R, 0);
        auto* H = new QHBoxLayout;
        for (QWidget* W : Widgets) H->addWidget(W);
        H->addStretch();
        G->addLayout(H, R, 1);
    };
    Row(0, vekGet(5201), {FrameTopB, FrameBottomB, FrameLeftB, FrameRightB, FrameAllB, FrameNoB});
    Row(1, vekGet(5202), {FrameLineCB});
    Row(2, vekGet(2321), {FrameColorB, FrameStyleB, FrameWidthCB});
    Row(3, vekGet(5203), {ShadowB, ShadowColorB, ShadowWidthCB});
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(OkB);
    Buttons->addWidget(CancelB);
    auto* Main = new QVBoxLayout(this);
    Main->addLayout(G);
    Main->addLayout(Buttons);

    const std::pair<QToolButton*, int> Buttons1[] = {{FrameTopB, 1},   {FrameBottomB, 2}, {FrameLeftB, 3},
                                                     {FrameRightB, 4}, {FrameAllB, 5},    {FrameNoB, 6},
                                                     {ShadowB, 10}};
    // Tag is captured with an initialiser because C++17 lambdas cannot capture a structured
    // binding by name. The tags must match the cases in BClick.
    for (auto [B, Tag] : Buttons1)
        connect(B, &QToolButton::clicked, this, [this, Tag = Tag] { BClick(Tag); });
    FrameColorB->OnColorChanged = [this](TvekColorBox* B) { BClick(70, B->Color()); };
    ShadowColorB->OnColorChanged = [this](TvekColorBox* B) { BClick(110, B->Color()); };
    // Tag 0 has no case in BClick, so it falls through to UpdateControls, which loads the colour
    // and width of the newly chosen line.
    connect(FrameLineCB, &QComboBox::currentIndexChanged, this, [this] { BClick(0); });
    // Typed text arrives through editingFinished and a pick from the list through activated, so
    // each width box needs both connections.
    connect(FrameWidthCB->lineEdit(), &QLineEdit::editingFinished, this, [this] { BClick(9); });
    connect(FrameWidthCB, &QComboBox::activated, this, [this] { BClick(9); });
    connect(ShadowWidthCB->lineEdit(), &QLineEdit::editingFinished, this, [this] { BClick(12); });
    connect(ShadowWidthCB, &QComboBox::activated, this, [this] { BClick(12); });
    connect(OkB, &QPushButton::clicked, this, [this] { OkBClick(); });
    connect(CancelB, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    FormShow();
}

// Defined here because the header only forward declares TvekFrame, and unique_ptr needs the
// complete type to delete it.
TvekFrameEditorForm::~TvekFrameEditorForm() = default;

TvekFrameLine* TvekFrameEditorForm::GetFrameLine() const {
    switch (FrameLineCB->currentIndex()) {
    case 2: return FFrame->RightLine();
    case 3: return FFrame->TopLine();
    case 4: return FFrame->BottomLine();
    default: return FFrame->LeftLine();
    }
}

bool TvekFrameEditorForm::ReadWidth(QComboBox* Box, double& Value) const {
    QString Error;
    // The tooltip doubles as the name of the box in the error message. On failure Value keeps what
    // the caller put there.
    const double V = vekReadNumber(Box->lineEdit(), Box->toolTip(), true, Error);
    if (!Error.isEmpty()) {
        vekErrorMsg(Error);
        return false;
    }
    Value = V;
    return true;
}

void TvekFrameEditorForm::UpdateControls() {
    FUpdating = true;
    const TvekFrameTypes Typ = FFrame->Typ();
    FrameTopB->setChecked(Typ.Contains(ftTop));
    FrameBottomB->setChecked(Typ.Contains(ftBottom));
    FrameLeftB->setChecked(Typ.Contains(ftLeft));
    FrameRightB->setChecked(Typ.Contains(ftRight));
    ShadowB->setChecked(FFrame->DropShadow());
    TvekFrameLine* Line = GetFrameLine();
    FrameWidthCB->setEditText(vekFloatToStr(Line->Width()));
    ShadowWidthCB->setEditText(vekFloatToStr(FFrame->ShadowWidth()));
    FrameColorB->SetColor(Line->Color());
    ShadowColorB->SetColor(FFrame->ShadowColor());
    // Runs on every refresh while index 0 is selected, so merely choosing "all lines" already
    // overwrites the right, top and bottom lines with the left one's look.
    if (FrameLineCB->currentIndex() == 0) {
        // "All Frame Lines": what was set through the left line goes to every line.
        const TvekFrameStyle Style = Line->Style();
        const TAlphaColor Color = Line->Color();
        const double Width = Line->Width();
        FFrame->SetStyle(Style);
        FFrame->SetColor(Color);
        FFrame->SetWidth(Width);
    }
    FUpdating = false;
}

void TvekFrameEditorForm::BClick(int Tag, quint32 Value) {
    // Setting a control during UpdateControls may call back into here; without this test a
    // half-loaded form would be written to the frame.
    if (FUpdating) return;
    TvekFrameTypes Typ = FFrame->Typ();
    auto Switch = [&Typ](TvekFrameType T, bool On) {
        Typ = On ? Typ + TvekFrameTypes{T} : Typ - TvekFrameTypes{T};
    };
    double Number = 0;
    switch (Tag) {
    // By the time clicked is emitted the button has flipped, so isChecked gives the new state.
    // Switch edits the local set, which is stored once after the switch.
    case 1: Switch(ftTop, FrameTopB->isChecked()); break;
    case 2: Switch(ftBottom, FrameBottomB->isChecked()); break;
    case 3: Switch(ftLeft, FrameLeftB->isChecked()); break;
    case 4: Switch(ftRight, FrameRightB->isChecked()); break;
    case 5: Typ = TvekFrameTypes{ftLeft, ftRight, ftTop, ftBottom}; break;
    case 6: Typ = TvekFrameTypes(); break;
    case 9:
        // A rejected entry leaves the frame alone, and the UpdateControls below puts the old width
        // back in the box.
        if (ReadWidth(FrameWidthCB, Number)) GetFrameLine()->SetWidth(Number);
        break;
    case 10: FFrame->SetDropShadow(ShadowB->isChecked()); break;
    case 12:
        if (ReadWidth(ShadowWidthCB, Number)) FFrame->SetShadowWidth(Number);
        break;
    case 70: GetFrameLine()->SetColor(Value); break;
    case 80: GetFrameLine()->SetStyle(static_cast<TvekFrameStyle>(Value)); break;
    case 110: FFrame->SetShadowColor(Value); break;
    default: break;
    }
    FFrame->SetTyp(Typ);
    UpdateControls();
}

void TvekFrameEditorForm::OkBClick() {
    // Both boxes are read before either applies, so a bad width changes nothing.
    double Width = 0, Shadow = 0;
    if (!ReadWidth(FrameWidthCB, Width) || !ReadWidth(ShadowWidthCB, Shadow)) return;
    GetFrameLine()->SetWidth(Width);
    FFrame->SetShadowWidth(Shadow);
    // Needed before closing: with index 0 selected, this is the step that carries the new width
    // from the left line to the other three.
    UpdateControls();
    SetModalResult(mrOk);
}

} // namespace vekora
