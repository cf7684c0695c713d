/*
 * Edits linear barcode objects in two ways: through a modal dialog and through two check items in
 * the context menu. Edit hands the object to the form, calls FormShow to fill the controls and
 * then shows the form; the controls hold the pending values until OkClick writes them back, so
 * Cancel leaves the object as it was. The preview reads the controls when it paints and builds a
 * barcode of its own, so it does not touch the edited object. The menu commands skip the dialog:
 * Execute changes the flags of the selected barcodes directly.
 */
#include "designer/vekBarcodeEditor.h"

#include "barcode/vekBarcode.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekCtrls.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekServices.h"
#include "designer/vekEditCommon.h"
#include "rtl/Conversions.h"
#include "rtl/SysUtils.h"
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <cmath>

namespace vekora {

namespace {

// The preview: the chosen symbology of "12345678" at zoom 1.5; a symbology that cannot encode it shows
// the encoder's message.
class TvekBarcodePreview : public QWidget {
public:
    TvekBarcodePreview(TvekBarcodeEditorForm* Form, QWidget* Parent) : QWidget(Parent), FForm(Form) {}

protected:
    // The sample text and the scale are constants, so of the dialog's fields only the type, the
    // rotation and the two check boxes change the picture; the expression and the zoom do not show
    // here.
    void paintEvent(QPaintEvent*) override {
        QPainter P(this);
        vekGuard([&] {
            TCanvas C(&P);
            C.BeginScene();
            C.Clear(TAlphaColor(0xFFFFFFFFu));
            TvekBarcode B(nullptr);
            // The index is -1 while the list is empty, before FormShow has filled it; max turns
            // that into the first type.
            B.FTyp = TvekBarcodeType(std::max(0, FForm->TypeCB->currentIndex()));
            B.FText = QStringLiteral("12345678");
            B.FModul = 1;
            B.FRatio = 1.0;
            B.FAngle = FForm->CheckedRotation();
            B.FChecksum = FForm->CalcCheckSumCB->isChecked();
            B.FColor = TAlphaColor(0xFFFFFFFFu);
            try {
                const double W = B.GetWidth();
                // The code's length is scaled by the preview's 1.5 and shifted by the margin of
                // 40: a width of 100 gives 190, so the code runs from 40 to 190.
                const int Wide = int(std::nearbyint(W * 1.5)) + 40;
                const int A = int(B.FAngle);
                // At 90 and 270 degrees the code runs down the widget, so the two axes change
                // places: the length goes on Y and the fixed span of 20 to 200 on X.
                const QRect R = A == 0 || A == 180 ? QRect(QPoint(40, 20), QPoint(Wide, 200))
                                                   : QRect(QPoint(20, 40), QPoint(200, Wide));
                B.DrawBarcode(&C, R, FForm->ViewTextCB->isChecked(), 1.5f, false);
            } catch (const std::exception& E) {
                C.Fill.Color = TAlphaColor(0xFFFF0000u);
                C.Font.Family = QStringLiteral("Arial");
                // 8 points at 96 pixels per inch make about 10.67 pixels; the float divisor keeps
                // the fraction.
                C.Font.Size = 8 * 96 / 72.f;
                C.FillText(QRectF(4, 4, width() - 8, height() - 8), QString::fromUtf8(E.what()), true, 1, {},
                           TTextAlign::Leading, TTextAlign::Leading);
            }
        });
    }

private:
    TvekBarcodeEditorForm* FForm;
};

template <class T> T* BcNamed(T* W, const QString& Name) {
    W->setObjectName(Name);
    return W;
}

} // namespace

TvekBarcodeEditorForm::TvekBarcodeEditorForm(QWidget* AOwner) : TvekForm(AOwner) {
    setObjectName(QStringLiteral("vekBarcodeEditorForm"));
    setWindowTitle(vekGet(3500));
    // Laid out by the texts: the fixed places of a narrower font cut the captions ("90'").
    auto* CodeLbl = BcNamed(new QLabel(vekGet(3501), this), QStringLiteral("CodeLbl"));
    CodeE = BcNamed(new TvekEditWithButton(this), QStringLiteral("CodeE"));
    auto* TypeLbl = BcNamed(new QLabel(vekGet(3502), this), QStringLiteral("TypeLbl"));
    TypeCB = BcNamed(new QComboBox(this), QStringLiteral("TypeCB"));
    auto* Options = BcNamed(new QGroupBox(vekGet(3504), this), QStringLiteral("OptionsLbl"));
    CalcCheckSumCB = BcNamed(new QCheckBox(vekGet(3506), Options), QStringLiteral("CalcCheckSumCB"));
    ViewTextCB = BcNamed(new QCheckBox(vekGet(3507), Options), QStringLiteral("ViewTextCB"));
    auto* ZoomLbl = BcNamed(new QLabel(vekGet(3503), Options), QStringLiteral("ZoomLbl"));
    ZoomE = BcNamed(new QLineEdit(Options), QStringLiteral("ZoomE"));
    ZoomE->setMinimumWidth(40);
    auto* OptionsL = new QGridLayout(Options);
    OptionsL->addWidget(CalcCheckSumCB, 0, 0);
    OptionsL->addWidget(ZoomLbl, 0, 1);
    OptionsL->addWidget(ZoomE, 0, 2);
    OptionsL->addWidget(ViewTextCB, 1, 0, 1, 3);
    OptionsL->setColumnStretch(0, 1);
    auto* Rotation = BcNamed(new QGroupBox(vekGet(3505), this), QStringLiteral("RotationLbl"));
    Rotation0RB = BcNamed(new QRadioButton(vekGet(3508), Rotation), QStringLiteral("Rotation0RB"));
    Rotation90RB = BcNamed(new QRadioButton(vekGet(3509), Rotation), QStringLiteral("Rotation90RB"));
    Rotation180RB = BcNamed(new QRadioButton(vekGet(3510), Rotation), QStringLiteral("Rotation180RB"));
    Rotation270RB = BcNamed(new QRadioButton(vekGet(3511), Rotation), QStringLiteral("Rotation270RB"));
    auto* RotationL = new QHBoxLayout(Rotation);
    for (QRadioButton* R : {Rotation0RB, Rotation90RB, Rotation180RB, Rotation270RB}) RotationL->addWidget(R);
    OkB = BcNamed(new QPushButton(vekGet(1), this), QStringLiteral("OkB"));
    OkB->setDefault(true);
    CancelB = BcNamed(new QPushButton(vekGet(2), this), QStringLiteral("CancelB"));
    ExamplePB = BcNamed(new TvekBarcodePreview(this, this), QStringLiteral("ExamplePB"));
    ExamplePB->setMinimumSize(253, 233);

    auto* Left = new QVBoxLayout;
    Left->addWidget(CodeLbl);
    Left->addWidget(CodeE);
    Left->addWidget(TypeLbl);
    Left->addWidget(TypeCB);
    Left->addWidget(Options);
    Left->addWidget(Rotation);
    Left->addStretch(1);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    Buttons->addWidget(OkB);
    Buttons->addWidget(CancelB);
    Left->addLayout(Buttons);
    auto* Main = new QHBoxLayout(this);
    Main->addLayout(Left);
    Main->addWidget(ExamplePB, 1);
    // The window follows the layout's size hint and cannot be resized by hand, so longer captions
    // widen it.
    Main->setSizeConstraint(QLayout::SetFixedSize);

    // update() only asks for a paint, so several changes in a row, such as the two toggles when
    // one radio button replaces another, can end in a single one.
    const auto Repaint = [this] { ExamplePB->update(); };
    connect(CodeE, &QLineEdit::textChanged, this, Repaint);
    // A cancelled expression editor answers nothing and leaves the code as it was.
    CodeE->OnButtonClick = [this](TvekEditWithButton*) {
        const QString S = vekAskExpression(this, CodeE->text());
        if (!S.isEmpty()) CodeE->setText(S);
    };
    connect(TypeCB, &QComboBox::currentIndexChanged, this, Repaint);
    connect(CalcCheckSumCB, &QCheckBox::toggled, this, Repaint);
    connect(ViewTextCB, &QCheckBox::toggled, this, Repaint);
    connect(ZoomE, &QLineEdit::textChanged, this, Repaint);
    for (QRadioButton* R : {Rotation0RB, Rotation90RB, Rotation180RB, Rotation270RB})
        connect(R, &QRadioButton::toggled, this, Repaint);
    connect(OkB, &QPushButton::clicked, this, [this] { vekGuard([this] { OkClick(); }); });
    connect(CancelB, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

// Needs Barcode to be set. The types are added in the order of BCdata, and the list index is cast
// to and from TvekBarcodeType, so the table and the enum have to keep the same order.
void TvekBarcodeEditorForm::FormShow() {
    TypeCB->clear();
    for (int I = 0; I < vekBarcodeTypeCount; ++I)
        TypeCB->addItem(vekResources().Get(QLatin1String(BCdata[I].Name)));
    CodeE->setText(Barcode->FExpression);
    TypeCB->setCurrentIndex(int(Barcode->BarType()));
    CalcCheckSumCB->setChecked(Barcode->FCalcCheckSum);
    ViewTextCB->setChecked(Barcode->FShowText);
    ZoomE->setText(FloatToStr(Barcode->FZoom));
    // An angle other than 90, 180 or 270 shows as 0, and OK then writes 0 back.
    switch (Barcode->Rotation()) {
    case 90: Rotation90RB->setChecked(true); break;
    case 180: Rotation180RB->setChecked(true); break;
    case 270: Rotation270RB->setChecked(true); break;
    default: Rotation0RB->setChecked(true); break;
    }
    ExamplePB->update();
}

int TvekBarcodeEditorForm::CheckedRotation() const {
    if (Rotation90RB->isChecked()) return 90;
    if (Rotation180RB->isChecked()) return 180;
    if (Rotation270RB->isChecked()) return 270;
    return 0;
}

void TvekBarcodeEditorForm::OkClick() {
    double Zoom = 0;
    try {
        // The number is read before the first assignment to the object; moving it further down
        // would leave the object half changed when the text does not convert.
        Zoom = double(vkStrToFloat(ZoomE->text()));
    } catch (const std::exception&) {
        vekErrorMsg(vekResources().Get(QStringLiteral("prInvProp")));
        ZoomE->setFocus();
        return;
    }
    Barcode->FExpression = CodeE->text();
    Barcode->SetBarType(TvekBarcodeType(std::max(0, TypeCB->currentIndex())));
    Barcode->FCalcCheckSum = CalcCheckSumCB->isChecked();
    Barcode->FShowText = ViewTextCB->isChecked();
    Barcode->FZoom = Zoom;
    Barcode->SetRotation(CheckedRotation());
    Barcode->AutoSize();
    SetModalResult(mrOk);
}

void TvekBarcodeEditorForm::keyPressEvent(QKeyEvent* Event) {
    if (Event->key() == Qt::Key_F1) {
        vekResources().Help(nullptr);
        return;
    }
    TvekForm::keyPressEvent(Event);
}

bool TvekBarcodeEditor::Edit() {
    auto* B = dynamic_cast<TvekBarCodeView*>(FComponent);
    if (B == nullptr) return false;
    TvekBarcodeEditorForm Form(FDesigner);
    Form.Barcode = B;
    Form.FormShow();
    return Form.ShowModal() == mrOk;
}

// The check marks come from the component the editor was opened on, while Execute works on the
// whole selection; tags 1 and 2 tie the items to their branches there.
void TvekBarcodeEditor::GetMenuItems(const TNotifyEvent& OnClickEvent) {
    TvekComponentEditor::GetMenuItems(OnClickEvent);
    if (auto* B = dynamic_cast<TvekBarCodeView*>(FComponent)) {
        AddItem(vekResources().Get(QStringLiteral("bcCalcChecksum")), 1, B->FCalcCheckSum);
        AddItem(vekResources().Get(QStringLiteral("bcShowText")), 2, B->FShowText);
    }
    // The view items follow without a separator of their own.
    const int Before = FMenu != nullptr ? int(FMenu->actions().size()) : 0;
    TvekViewEditor::GetMenuItems(OnClickEvent);
    // With three actions in the menu before the call, the view's first one lands at index 3, and
    // that is the one taken out. The size check covers a view editor that added nothing, where the
    // index would be past the end.
    if (FMenu != nullptr && FMenu->actions().size() > Before)
        FMenu->removeAction(FMenu->actions().at(Before));
}

bool TvekBarcodeEditor::Execute(int Tag, bool Checked) {
    bool Result = TvekViewEditor::Execute(Tag, Checked);
    for (TvekComponent* C : vekModifiableSelection(FDesigner, TvekBarCodeView::StaticClass())) {
        auto* B = static_cast<TvekBarCodeView*>(C);
        if (Tag == 1) B->FCalcCheckSum = Checked;
        if (Tag == 2) B->FShowText = Checked;
        // The checksum and the text line both bear on the object's size, so it is worked out again
        // for each changed barcode.
        if (Tag == 1 || Tag == 2) B->AutoSize();
        Result = true;
    }
    return Result;
}

void vekRegisterBarcodeEditor() {
    // The registration is the initialiser of a local static, which C++ runs on the first call
    // only; later calls do nothing.
    static const bool Registered = [] {
        vekComponentEditors()->Register(TvekBarCodeView::StaticClass(),
                                        vekComponentEditorClassOf<TvekBarcodeEditor>());
        return true;
    }();
    Q_UNUSED(Registered);
}

} // namespace vekora
