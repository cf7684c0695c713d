#include "core/platform/vekFontForm.h"

#include "core/platform/AlphaColors.h"
#include "core/platform/vekFMX.h"
#include "core/platform/vekFMXControls.h"
#include "core/platform/vekRes.h"
#include "rtl/Conversions.h"
#include <QtGui/QPainter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

namespace vekora {

namespace {
namespace vekfontform {
QString SizeText(float Size) {
    return QString::number(double(Size), 'g', 7);
}
} // namespace vekfontform
} // namespace

TvekFontForm::TvekFontForm(QWidget* Owner)
    : TvekForm(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FFontS(std::make_unique<TvekFont>()) {
    setWindowTitle(QStringLiteral("Font selector"));
    setFixedSize(328, 293);
    FontL = new QLabel(QStringLiteral("Font:"), this);
    FontL->move(8, 8);
    SizeL = new QLabel(QStringLiteral("Size:"), this);
    SizeL->move(168, 8);
    ColorL = new QLabel(QStringLiteral("Color:"), this);
    ColorL->move(232, 8);
    FontE = new QLineEdit(this);
    FontE->setGeometry(8, 24, 153, 22);
    FontLB = new QListWidget(this);
    FontLB->setGeometry(8, 48, 153, 145);
    SizeE = new QLineEdit(this);
    SizeE->setGeometry(168, 24, 57, 22);
    SizeLB = new QListWidget(this);
    SizeLB->setGeometry(168, 48, 57, 145);
    ComboColorBox1 = new QComboBox(this);
    ComboColorBox1->setGeometry(232, 24, 89, 22);
    for (const TvekNamedColor& C : vekNamedColors())
        if (C.Color != 0) ComboColorBox1->addItem(C.Name, C.Color);
    GroupBox1 = new QGroupBox(QStringLiteral("Font Type"), this);
    GroupBox1->setGeometry(232, 48, 89, 97);
    BoldB = new TvekToolButton(GroupBox1);
    ItalicB = new TvekToolButton(GroupBox1);
    UnderlineB = new TvekToolButton(GroupBox1);
    StrikeoutB = new TvekToolButton(GroupBox1);
    const struct {
        TvekToolButton* Button;
        QPoint At;
        TFontStyle Style;
        int Column;
        const char* Caption;
    } Buttons[] = {{BoldB, {16, 24}, fsBold, 0, "B"},
                   {ItalicB, {48, 24}, fsItalic, 1, "I"},
                   {UnderlineB, {16, 56}, fsUnderline, 2, "U"},
                   {StrikeoutB, {48, 56}, fsStrikeout, -1, "S"}};
    for (const auto& B : Buttons) {
        B.Button->setGeometry(QRect(B.At, QSize(25, 22)));
        B.Button->setCheckable(true);
        B.Button->setText(QString::fromLatin1(B.Caption));
        if (B.Column >= 0) {
            QImage Glyph;
            vekResources().LoadImageFromResouce(Glyph, 2, B.Column);
            B.Button->SetBitmap(Glyph);
        }
        const TFontStyle Style = B.Style;
        TvekToolButton* Button = B.Button;
        connect(Button, &QToolButton::clicked, this, [this, Button, Style] {
            TFontStyles NewStyle = FFontS->Style();
            if (Button->isChecked())
                NewStyle.Include(Style);
            else
                NewStyle.Exclude(Style);
            FFontS->SetStyle(NewStyle);
            PaintBox1->update();
        });
    }
    Sample = new QGroupBox(QStringLiteral("Sample"), this);
    Sample->setGeometry(8, 200, 217, 89);
    PaintBox1 = new QWidget(this);
    PaintBox1->setGeometry(16, 224, 201, 50);
    PaintBox1->installEventFilter(this);
    OkBtn = new QPushButton(QStringLiteral("Ok"), this);
    OkBtn->setGeometry(236, 216, 80, 22);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setGeometry(236, 258, 80, 22);
    connect(OkBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

    for (int Size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        SizeLB->addItem(QString::number(Size));
    TStringList Families;
    FillFontsList(&Families);
    for (int I = 0; I < Families.GetCount(); ++I) FontLB->addItem(Families.Get(I));
    FontE->setText(FFontS->Name());
    SizeE->setText(vekfontform::SizeText(FFontS->Size()));

    connect(FontE, &QLineEdit::textEdited, this, &TvekFontForm::FontEChanged);
    connect(SizeE, &QLineEdit::textEdited, this, &TvekFontForm::SizeEChanged);
    connect(FontLB, &QListWidget::currentRowChanged, this, [this](int) { FontLBChanged(); });
    connect(SizeLB, &QListWidget::currentRowChanged, this, [this](int Row) {
        if (Row < 0) return;
        SizeE->setText(SizeLB->item(Row)->text());
        SizeEChanged(SizeE->text());
    });
    connect(ComboColorBox1, &QComboBox::currentIndexChanged, this, [this](int Index) {
        if (Index < 0) return;
        FFontS->SetColor(TAlphaColor(ComboColorBox1->itemData(Index).toInt()));
        PaintBox1->update();
    });
}

TvekFontForm::~TvekFontForm() = default;

void TvekFontForm::FormActivate() {
    const TFontStyles Style = FFontS->Style();
    BoldB->setChecked(Style.Contains(fsBold));
    ItalicB->setChecked(Style.Contains(fsItalic));
    UnderlineB->setChecked(Style.Contains(fsUnderline));
    StrikeoutB->setChecked(Style.Contains(fsStrikeout));
}

void TvekFontForm::showEvent(QShowEvent* Event) {
    FontE->setText(FFontS->Name());
    SizeE->setText(vekfontform::SizeText(FFontS->Size()));
    FormActivate();
    TvekForm::showEvent(Event);
}

void TvekFontForm::resizeEvent(QResizeEvent* Event) {
    FormActivate();
    TvekForm::resizeEvent(Event);
}

void TvekFontForm::FontEChanged(const QString& Text) {
    if (Text.isEmpty()) return;
    const QString Upper = Text.toUpper();
    for (int I = 0; I < FontLB->count(); ++I)
        if (FontLB->item(I)->text().toUpper().startsWith(Upper)) {
            FIsCallFromEdit = true;
            FontLB->setCurrentRow(I);
            FIsCallFromEdit = false;
            return;
        }
}

void TvekFontForm::FontLBChanged() {
    QListWidgetItem* Item = FontLB->currentItem();
    if (!Item) return;
    FFontS->SetName(Item->text());
    if (!FIsCallFromEdit) FontE->setText(Item->text());
    PaintBox1->update();
}

void TvekFontForm::SizeEChanged(const QString& Text) {
    double Size = 0;
    // A size must be a positive number; anything else puts the current size back.
    if (TryStrToFloat(Text, Size) && Size > 0 && Size <= 1638) {
        FFontS->SetSize(float(Size));
        PaintBox1->update();
    } else {
        SizeE->setText(vekfontform::SizeText(FFontS->Size()));
    }
}

void TvekFontForm::PaintSample() {
    TCanvas Canvas(PaintBox1);
    if (!Canvas.BeginScene()) return;
    Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
    FFontS->AssignToCanvas(&Canvas);
    Canvas.FillText(QRectF(PaintBox1->rect()), QStringLiteral("Sample Text"), false, 1, {},
                    TTextAlign::Center, TTextAlign::Center);
    Canvas.EndScene();
}

bool TvekFontForm::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == PaintBox1 && Event->type() == QEvent::Paint) {
        PaintSample();
        return true;
    }
    return TvekForm::eventFilter(Watched, Event);
}

} // namespace vekora
