/*
 * Connects a report object to the generator that builds its symbol. The generator holds the text,
 * zoom, rotation and similar settings, so their accessors forward to it, and Install replaces it
 * together with its property object. GetData fills in the text and calls SizeToSymbol. Draw calls
 * SizeToSymbol again, because settings may have changed in between, and then paints the symbol, an
 * error text, or just background and frame when the text is empty. SizeToSymbol has to run before
 * painting: it hands the snapped rotation, the font and the colours to the generator.
 */
#include "barcode/vekBarcode2DView.h"
#include "barcode/vekBarcode2DBase.h"
#include "barcode/vekBarcodeDataMatrix.h"
#include "barcode/vekBarcodePDF417.h"
#include "barcode/vekBarcodeQR.h"
#include "core/data/vekDataSets.h"
#include "core/objects/vekViews.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekDrawWarnings.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "core/xml/vekTextDefaults.h"

#include <algorithm>
#include <cmath>

namespace vekora {

TvekBarcode2DView::TvekBarcode2DView(TComponent* AOwner) : TvekView(AOwner) {
    auto Generator = std::make_unique<TvekBarcodePDF417>();
    TFont F;
    Font()->AssignToFont(F);
    Generator->SetFont(F);
    // From here on the forwarding accessors may run; they dereference FBarCode without a test, so
    // a view must never be without a generator.
    Install(std::move(Generator), std::make_unique<TPDF417UniqueProperties>());
    FBarType = bc_PDF417;
    SetWidth(0);
    SetHeight(0);
}

// Defined here because the header only forward-declares TvekBarcode2DBase, and unique_ptr needs
// the complete type to delete it. FProp is declared after FBarCode and is therefore destroyed
// first, which keeps the order that Install relies on.
TvekBarcode2DView::~TvekBarcode2DView() = default;

// Rotation, ShowText, Text, Zoom, FontScaled, ErrorText and QuiteZone have no field in the view;
// their values live in the current generator. A text set before BarType changes to bcCodeQR is
// therefore not carried over, so set BarType first.
void TvekBarcode2DView::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekBarcode2DView;
    P.Prop(QStringLiteral("Expression"), &C::Expression, &C::SetExpression);
    P.Prop(QStringLiteral("BarType"), &C::BarType, &C::SetBarType).Default(bc_PDF417);
    P.Prop(QStringLiteral("BarProperties"), &C::Prop, &C::SetProp);
    P.Prop(QStringLiteral("BrushStyle"), &C::BrushStyle, &C::SetBrushStyle).Default(bkSolid);
    PublishColor(P);
    PublishCursor(P);
    PublishDataLink(P);
    PublishFrame(P);
    P.Prop(QStringLiteral("HAlign"), &C::HAlign, &C::SetHAlign).Default(haLeft);
    P.Prop(QStringLiteral("Rotation"), &C::Rotation, &C::SetRotation).Default(0);
    P.Prop(QStringLiteral("ShowText"), &C::ShowText, &C::SetShowText).Default(true);
    PublishTagStr(P);
    vekSetDefaultText(P.Prop(QStringLiteral("Text"), &C::Text, &C::SetText), QStringLiteral("12345678"));
    PublishURL(P);
    P.Prop(QStringLiteral("Zoom"), &C::Zoom, &C::SetZoom);
    P.Prop(QStringLiteral("Font"), &TvekComponent::Font, &TvekComponent::SetFont)
        .Stored(&TvekComponent::IsFontStored);
    P.Prop(QStringLiteral("FontScaled"), &C::FontScaled, &C::SetFontScaled).Default(true);
    P.Prop(QStringLiteral("ErrorText"), &C::ErrorText, &C::SetErrorText);
    P.Prop(QStringLiteral("QuiteZone"), &C::QuiteZone, &C::SetQuiteZone).Default(3);
}

void TvekBarcode2DView::Install(std::unique_ptr<TvekBarcode2DBase> Generator,
                                std::unique_ptr<TUniqueProp> Prop) {
    // Bound while Generator still owns the object; after the move below its get() would return
    // null. Both arguments must be non-null.
    Prop->SetWhose(Generator.get());
    // The property object goes first: it must never point at a freed generator.
    FProp = std::move(Prop);
    FBarCode = std::move(Generator);
}

QString TvekBarcode2DView::GetDescription() {
    return vekResources().Get(QStringLiteral("2D Barcode"));
}

// The same kind returns early, since rebuilding would throw away the kind's own options. Otherwise
// the settings pass through a plain base object, which holds nothing specific to either kind.
void TvekBarcode2DView::SetBarType(TvekBarcode2DKind Value) {
    if (Value == FBarType) return;
    // The common settings of the old generator: text, zoom, rotation, module sizes, font, colours.
    TvekBarcode2DBase Common;
    Common.Assign(FBarCode.get());
    switch (Value) {
    case bc_PDF417: {
        auto Generator = std::make_unique<TvekBarcodePDF417>();
        Generator->Assign(&Common);
        // A PDF417 module is a quarter as wide as high, but at least 1: height 12 gives width 3,
        // while height 3 would divide to 0 and is raised to 1.
        Generator->SetPixelWidth(std::max(1, Generator->PixelHeight() / 4));
        Generator->Initialize();
        Install(std::move(Generator), std::make_unique<TPDF417UniqueProperties>());
        break;
    }
    case bc_datamatrix: {
        auto Generator = std::make_unique<TvekBarcodeDataMatrix>();
        Generator->Assign(&Common);
        Generator->SetPixelWidth(Generator->PixelHeight());
        // Assign copies settings without encoding, so the carried text reaches the symbol only
        // here. A text that fails to encode sets the error text and the change of kind still
        // completes.
        Generator->Generate();
        Install(std::move(Generator), std::make_unique<TDataMatrixUniqueProperties>());
        break;
    }
    case bcCodeQR:
        // QR Code starts from its own defaults; nothing is carried over.
        Install(std::make_unique<TvekBarcodeQR>(), std::make_unique<TvekQRProperties>());
        break;
    }
    // Set after Install, so that an exception while building the new generator leaves the old
    // kind, generator and properties together.
    FBarType = Value;
    // Prop() now returns another object, so an open designer has to refresh. Without a report or a
    // designer there is nothing to tell.
    if (auto* R = dynamic_cast<TvekReport*>(Report()); R != nullptr && R->Designer() != nullptr)
        R->Designer()->UpdateInspector();
}

// Copies into the existing property object, which stays bound to the current generator; the caller
// keeps Value. Null and the view's own object change nothing.
void TvekBarcode2DView::SetProp(TUniqueProp* Value) {
    if (Value != nullptr && Value != FProp.get()) FProp->Assign(Value);
}

int TvekBarcode2DView::Rotation() const {
    return FBarCode->Rotation();
}
void TvekBarcode2DView::SetRotation(int Value) {
    FBarCode->SetRotation(Value);
}
bool TvekBarcode2DView::ShowText() const {
    return FBarCode->ShowText();
}
void TvekBarcode2DView::SetShowText(bool Value) {
    FBarCode->SetShowText(Value);
}
QString TvekBarcode2DView::Text() const {
    return FBarCode->Text();
}
void TvekBarcode2DView::SetText(const QString& Value) {
    FBarCode->SetText(Value);
}
double TvekBarcode2DView::Zoom() const {
    return FBarCode->Zoom();
}
void TvekBarcode2DView::SetZoom(double Value) {
    FBarCode->SetZoom(Value);
}
bool TvekBarcode2DView::FontScaled() const {
    return FBarCode->FontScaled();
}
void TvekBarcode2DView::SetFontScaled(bool Value) {
    FBarCode->SetFontScaled(Value);
}
QString TvekBarcode2DView::ErrorText() const {
    return FBarCode->ErrorText();
}
void TvekBarcode2DView::SetErrorText(const QString& Value) {
    FBarCode->SetErrorText(Value);
}
int TvekBarcode2DView::QuiteZone() const {
    return FBarCode->QuiteZone();
}
void TvekBarcode2DView::SetQuiteZone(int Value) {
    FBarCode->SetQuiteZone(Value);
}

// A data field takes precedence over the expression. With neither, or with an expression but no
// calculation host, the text stays as it was.
void TvekBarcode2DView::GetData() {
    inherited::GetData();
    if (IsDataField()) {
        SetText(DataSet()->GetValue(DataField()).ToString());
    } else if (!FExpression.isEmpty()) {
        if (IvekCalcHost* Host = vekCalcHost(this)) SetText(Host->Calc(FExpression).ToString());
    }
    // The printed copy carries the size of its own symbol: exports that skip an empty object (and do
    // not draw it first) see it at its size.
    SizeToSymbol();
}

void TvekBarcode2DView::SizeToSymbol() {
    // Only the four right angles are drawn; others snap to the nearest (and read back so).
    const int R = vekViewRound(double(FBarCode->Rotation()));
    // 44 gives 0, 45 and 135 give 90, 136 and 224 give 180, 225 and 315 give 270, and 316 gives 0.
    // Negative angles also end at 0, so -90 does not become 270.
    FBarCode->SetRotation(R < 45 ? 0 : R <= 135 ? 90 : R <= 224 ? 180 : R <= 315 ? 270 : 0);
    const int Rot = FBarCode->Rotation();

    // Font and colours are passed on before the early return and before measuring, so an empty or
    // oversized symbol has them too. A colour of 0 is replaced by opaque white.
    TFont F;
    Font()->AssignToFont(F);
    FBarCode->SetFont(F);
    FBarCode->SetFontColor(Font()->Color());
    FBarCode->SetColor(Color() == 0 ? TAlphaColor(0xFFFFFFFFu) : Color());
    // A symbol too large to draw keeps the object's size, which shows the error text instead; an empty
    // text has no symbol to size to.
    if (FBarCode->Text().isEmpty() || !FBarCode->SizeError().isEmpty()) return;

    // Sizes are those of the unrotated symbol, footer included. A text that does not scale is
    // taken out before the zoom and added back after it: with width 100, height 60, footer 10 and
    // zoom 2, rotation 0 gives 200 by 110 and rotation 90 gives 110 by 200.
    double W = FBarCode->GetWidth(), H = FBarCode->GetHeight();
    double FootH = 0, FootW = 0;
    if (!FBarCode->FontScaled() && FBarCode->ShowText()) {
        const int Footer = FBarCode->GetFooterHeight();
        if (Rot == 0 || Rot == 180)
            FootH = Footer;
        else
            FootW = Footer;
    }
    if (Rot == 90 || Rot == 270) std::swap(W, H);
    double NewHeight = (H - FootH) * FBarCode->Zoom() + FootH;
    double NewWidth = (W - FootW) * FBarCode->Zoom() + FootW;
    // The shadow is added after the zoom, so its width does not grow with the symbol.
    if (Frame()->DropShadow()) {
        const double Shadow = std::nearbyint(Frame()->ShadowWidth());
        NewHeight += Shadow;
        NewWidth += Shadow;
    }
    SetHeight(NewHeight);
    SetWidth(NewWidth);
}

void TvekBarcode2DView::Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                             long double OffsetY) {
    // Comes before BeginDraw so that drawing starts from the final width and height.
    SizeToSymbol();
    BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    // No data, no symbol: the generators' forms of an empty text (an empty QR Code, the pads of a
    // DataMatrix, the PDF417 message) would all print something that is not in the data.
    if (FBarCode->Text().isEmpty()) {
        DrawBackground();
        DrawFrame();
        return;
    }
    // The generator's own error wins; the size error is looked at only when there is none.
    const QString Error = !FBarCode->ErrorText().isEmpty() ? FBarCode->ErrorText() : FBarCode->SizeError();
    if (!Error.isEmpty()) {
        vekDrawWarning(Name(), Error);
        Canvas->Font.Family = QStringLiteral("Arial");
        // The message size follows the vertical scale: 8 at scale 1, 16 at scale 2.
        Canvas->Font.Size = float(std::nearbyint(8 * double(ScaleY)));
        Canvas->Font.Style = {};
        Canvas->Fill.Kind = bkSolid;
        Canvas->Fill.Color = TAlphaColor(0xFFFF0000u);
        Canvas->Stroke.Color = TAlphaColor(0xFF000000u);
        Canvas->FillText(QRectF(QPointF(FX + 2, FY + 2), QPointF(FX1, FY1)), Error, true, 1, {},
                         TTextAlign::Leading, TTextAlign::Leading);
        return;
    }
    DrawBackground();
    // Painted between background and frame, so the background cannot cover the symbol and the
    // frame lies on top.
    FBarCode->Draw2DBarcode(Canvas, double(ScaleX), double(ScaleY), FX, FY, IsPrinting());
    DrawFrame();
}

} // namespace vekora
