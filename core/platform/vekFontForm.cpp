/*
 * Builds a dialog that edits one font object it owns, and repaints a sample text after an edit.
 * Controls write straight into that font as the user works, so Cancel undoes nothing: it only
 * closes with another result, and the caller decides whether to take the font. The edits and their
 * lists are paired: typing a family selects a row, and selecting a row fills the edit. Showing the
 * form reloads the edits, the colour box and the style buttons from the font, so a font assigned
 * after construction but before the show appears correctly.
 */
#include "core/platform/vekFontForm.h"

#include "core/platform/AlphaColors.h"
#include "core/platform/vekFMX.h"
#include "core/platform/vekFMXControls.h"
#include "core/platform/vekRes.h"
#include "rtl/Conversions.h"
#include <QtCore/QSignalBlocker>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <algorithm>

namespace vekora {

namespace {
namespace vekfontform {
// Seven significant digits hide the noise of widening a float: 9.1f becomes "9.1" rather than a
// longer tail, and 10 becomes "10" without a decimal point.
QString SizeText(float Size) {
    return QString::number(double(Size), 'g', 7);
}

// The picture of a style button: its letter drawn in that style.
QImage StyleGlyph(const QString& Letter, TFontStyle Style, const QFont& Base) {
    // The image has an alpha channel and starts transparent, so only the strokes of the letter
    // cover the button's own background.
    QImage Glyph(16, 16, QImage::Format_ARGB32_Premultiplied);
    Glyph.fill(Qt::transparent);
    QFont F = Base;
    F.setPixelSize(13);
    F.setBold(Style == fsBold);
    F.setItalic(Style == fsItalic);
    F.setUnderline(Style == fsUnderline);
    F.setStrikeOut(Style == fsStrikeout);
    QPainter P(&Glyph);
    P.setRenderHint(QPainter::TextAntialiasing);
    P.setFont(F);
    P.setPen(Qt::black);
    P.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, Letter);
    return Glyph;
}
} // namespace vekfontform
} // namespace

TvekFontForm::TvekFontForm(QWidget* Owner)
    : TvekForm(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FFontS(std::make_unique<TvekFont>()) {
    setWindowTitle(QStringLiteral("Font selector"));
    // Laid out by the controls' own sizes, which grow with the system font.
    FontL = new QLabel(QStringLiteral("Font:"), this);
    SizeL = new QLabel(QStringLiteral("Size:"), this);
    ColorL = new QLabel(QStringLiteral("Color:"), this);
    FontE = new QLineEdit(this);
    FontLB = new QListWidget(this);
    FontLB->setMinimumSize(153, 145);
    SizeE = new QLineEdit(this);
    SizeLB = new QListWidget(this);
    SizeLB->setMinimumSize(57, 145);
    // The column is at least 57 pixels wide and widens with the font: if "0000" measures 28
    // pixels, the limit is max(57, 68) = 68. The size edit below takes the same limit to stay
    // aligned with its list.
    SizeLB->setMaximumWidth(
        std::max(57, SizeLB->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 40));
    SizeE->setMaximumWidth(SizeLB->maximumWidth());
    ComboColorBox1 = new QComboBox(this);
    ComboColorBox1->setMinimumWidth(89);
    for (const TvekNamedColor& C : vekNamedColors())
        if (C.Color != 0) ComboColorBox1->addItem(C.Name, C.Color);
    GroupBox1 = new QGroupBox(QStringLiteral("Font Type"), this);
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
        const char* Tip;
    } Buttons[] = {{BoldB, {16, 24}, fsBold, 0, "B", "Bold"},
                   {ItalicB, {48, 24}, fsItalic, 1, "I", "Italic"},
                   {UnderlineB, {16, 56}, fsUnderline, 2, "U", "Underline"},
                   {StrikeoutB, {48, 56}, fsStrikeout, -1, "S", "Strikeout"}};
    // The strip's text-style pictures: its row of bold, italic and underline, from column 0.
    constexpr int StyleRow = 9;
    auto* Styles = new QGridLayout(GroupBox1);
    for (const auto& B : Buttons) {
        B.Button->setFixedSize(25, 22);
        // Dividing the pixel positions by 32 gives grid cells: {48, 24} becomes row 0, column 1,
        // and {16, 56} becomes row 1, column 0.
        Styles->addWidget(B.Button, B.At.y() / 32, B.At.x() / 32);
        B.Button->setCheckable(true);
        B.Button->setText(QString::fromLatin1(B.Caption));
        B.Button->SetHint(QString::fromLatin1(B.Tip));
        // The strip has no strikeout picture: that button shows its letter struck out.
        QImage Picture;
        // A column of -1 skips the load and leaves Picture null, which selects the drawn letter
        // below. A load that leaves the picture null ends the same way.
        if (B.Column >= 0) vekResources().LoadImageFromResouce(Picture, StyleRow, B.Column);
        B.Button->SetBitmap(Picture.isNull() ? vekfontform::StyleGlyph(B.Button->text(), B.Style, font())
                                             : Picture);
        // The handler outlives the local Buttons array, so it captures copies of the style and the
        // button pointer rather than a reference to the entry.
        const TFontStyle Style = B.Style;
        TvekToolButton* Button = B.Button;
        // The clicked signal comes from the user's click and not from setChecked, so FormActivate
        // can set the buttons without writing back into the font.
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
    PaintBox1 = new QWidget(Sample);
    PaintBox1->setMinimumSize(201, 50);
    // PaintBox1 is a plain widget without a paint method of its own here; eventFilter catches its
    // paint events and draws the sample.
    PaintBox1->installEventFilter(this);
    (new QVBoxLayout(Sample))->addWidget(PaintBox1);
    OkBtn = new QPushButton(QStringLiteral("Ok"), this);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    auto* Grid = new QGridLayout(this);
    Grid->addWidget(FontL, 0, 0);
    Grid->addWidget(SizeL, 0, 1);
    Grid->addWidget(ColorL, 0, 2);
    Grid->addWidget(FontE, 1, 0);
    Grid->addWidget(SizeE, 1, 1);
    Grid->addWidget(ComboColorBox1, 1, 2);
    Grid->addWidget(FontLB, 2, 0);
    Grid->addWidget(SizeLB, 2, 1);
    Grid->addWidget(GroupBox1, 2, 2, Qt::AlignTop);
    Grid->addWidget(Sample, 3, 0, 1, 2);
    auto* Buttons2 = new QVBoxLayout;
    Buttons2->addStretch(1);
    Buttons2->addWidget(OkBtn);
    Buttons2->addWidget(CancelBtn);
    Grid->addLayout(Buttons2, 3, 2);
    Grid->setColumnStretch(0, 1);
    // The window follows the layout's size hint and cannot be resized by the user.
    Grid->setSizeConstraint(QLayout::SetFixedSize);
    connect(OkBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

    for (int Size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        SizeLB->addItem(QString::number(Size));
    TStringList Families;
    FillFontsList(&Families);
    for (int I = 0; I < Families.GetCount(); ++I) FontLB->addItem(Families.Get(I));
    FontE->setText(FFontS->Name());
    SizeE->setText(vekfontform::SizeText(FFontS->Size()));

    // textEdited reports typing but not setText, so the handlers may rewrite the edits without
    // calling themselves again.
    connect(FontE, &QLineEdit::textEdited, this, &TvekFontForm::FontEChanged);
    connect(SizeE, &QLineEdit::textEdited, this, &TvekFontForm::SizeEChanged);
    connect(FontLB, &QListWidget::currentRowChanged, this, [this](int) { FontLBChanged(); });
    connect(SizeLB, &QListWidget::currentRowChanged, this, [this](int Row) {
        if (Row < 0) return;
        SizeE->setText(SizeLB->item(Row)->text());
        // Called by hand because the setText above emits no textEdited; this is what puts the
        // chosen size into the font.
        SizeEChanged(SizeE->text());
    });
    connect(ComboColorBox1, &QComboBox::currentIndexChanged, this, [this](int Index) {
        if (Index < 0) return;
        FFontS->SetColor(TAlphaColor(ComboColorBox1->itemData(Index).toInt()));
        PaintBox1->update();
    });
}

// Defined here because the header only forward-declares TvekFont, and unique_ptr needs the
// complete type to delete it.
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
    {
        // The box shows the font's own colour; a colour without a name gets an entry of its own.
        const QSignalBlocker Block(ComboColorBox1);
        const TAlphaColor Color = FFontS->Color();
        int Index = -1;
        // Compares the full value, alpha included, and stops at the first match, so of two names
        // for one colour the earlier is shown.
        for (int I = 0; I < ComboColorBox1->count() && Index < 0; ++I)
            if (ComboColorBox1->itemData(I).toInt() == Color) Index = I;
        if (Index < 0) {
            // The label drops the alpha byte and pads to six digits: 0xFF01A2B3 reads "#01A2B3".
            // The item's data keeps the whole value, so choosing the entry later restores the
            // alpha too.
            const QString Hex = QStringLiteral("%1").arg(quint32(Color) & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
            ComboColorBox1->addItem(u'#' + Hex.toUpper(), Color);
            Index = ComboColorBox1->count() - 1;
        }
        // With the box's signals blocked, selecting the entry does not run the handler that writes
        // the colour into the font.
        ComboColorBox1->setCurrentIndex(Index);
    }
    FormActivate();
    TvekForm::showEvent(Event);
}

void TvekFontForm::resizeEvent(QResizeEvent* Event) {
    FormActivate();
    TvekForm::resizeEvent(Event);
}

// Selects the first family that starts with the typed text, ignoring case. With no match, or with
// an empty edit, the font keeps its family.
void TvekFontForm::FontEChanged(const QString& Text) {
    if (Text.isEmpty()) return;
    const QString Upper = Text.toUpper();
    for (int I = 0; I < FontLB->count(); ++I)
        if (FontLB->item(I)->text().toUpper().startsWith(Upper)) {
            // setCurrentRow calls FontLBChanged before it returns, so the flag is up just for that
            // call. Without it, typing "Ar" would at once be replaced by the full family name.
            FIsCallFromEdit = true;
            FontLB->setCurrentRow(I);
            FIsCallFromEdit = false;
            return;
        }
}

void TvekFontForm::FontLBChanged() {
    QListWidgetItem* Item = FontLB->currentItem();
    // The list can have no current row, and then the font stays as it is.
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
    // When no scene can be started, nothing is drawn and EndScene is not called.
    if (!Canvas.BeginScene()) return;
    Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
    // The font must reach the canvas before FillText, which takes no font argument.
    FFontS->AssignToCanvas(&Canvas);
    Canvas.FillText(QRectF(PaintBox1->rect()), QStringLiteral("Sample Text"), false, 1, {},
                    TTextAlign::Center, TTextAlign::Center);
    Canvas.EndScene();
}

bool TvekFontForm::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == PaintBox1 && Event->type() == QEvent::Paint) {
        PaintSample();
        // Returning true ends the event here, so PaintBox1's own paint handling does not run after
        // the sample is drawn. Qt allows painting on a widget during its paint event, which is why
        // PaintSample is called from here and the other handlers only call update().
        return true;
    }
    return TvekForm::eventFilter(Watched, Event);
}

} // namespace vekora
