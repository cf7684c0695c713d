/*
 * Sizes, draws and bounds a linear barcode object by handing its settings to an encoder engine.
 * GetData fetches the text and resizes the object; Draw and GetRealBounds first run
 * SizeForDrawing, so the geometry follows the current text, type and zoom. CalcLayout measures
 * with a temporary engine and changes nothing, AutoSize applies its result, and Draw works with
 * the long-lived engine FBarCode. An engine holds copies of the settings, so SetupBarcode has to
 * fill it before it measures or draws. An encoder exception becomes an error string, which Draw
 * prints in place of the symbol.
 */
#include "barcode/vekBarcode.h"
#include "core/data/vekDataSets.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekDrawWarnings.h"
#include "core/platform/vekFMX.h"
#include "core/platform/vekRes.h"
#include "core/xml/vekTextDefaults.h"
#include "rtl/SysUtils.h"
#include "rtl/Variant.h"

#include <QtCore/QRect>
#include <QtGui/QFontMetricsF>
#include <cmath>

namespace vekora {

TvekBarCodeView::TvekBarCodeView(TComponent* AOwner)
    : TvekView(AOwner), FBarCode(std::make_unique<TvekBarcode>(nullptr)) {
    Font()->SetName(QStringLiteral("Arial"));
    Font()->SetSize(9);
    // At rotation 0 AutoSize derives only the width, so the 50 set here stays as the length of the
    // bars.
    SetHeight(50);
    AutoSize();
}

TvekBarCodeView::~TvekBarCodeView() = default;

// Writing BarType, Text, Zoom or Rotation resizes nothing by itself; the next GetData, Draw or
// GetRealBounds does. The defaults stated here repeat the member initialisers of the class, so the
// two must change together.
void TvekBarCodeView::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekBarCodeView;
    P.Prop(QStringLiteral("BarType"), &C::BarType, &C::SetBarType).Default(bcCode39);
    P.Prop(QStringLiteral("BrushStyle"), &C::BrushStyle, &C::SetBrushStyle).Default(bkSolid);
    P.Prop(QStringLiteral("CalcCheckSum"), &C::FCalcCheckSum, &C::FCalcCheckSum).Default(false);
    PublishColor(P);
    PublishCursor(P);
    PublishDataLink(P);
    P.Prop(QStringLiteral("Expression"), &C::FExpression, &C::FExpression);
    PublishFrame(P);
    P.Prop(QStringLiteral("HAlign"), &C::FHAlign, &C::FHAlign).Default(haLeft);
    P.Prop(QStringLiteral("Rotation"), &C::Rotation, &C::SetRotation).Default(0);
    P.Prop(QStringLiteral("ShowText"), &C::FShowText, &C::FShowText).Default(true);
    PublishTagStr(P);
    vekSetDefaultText(P.Prop(QStringLiteral("Text"), &C::FText, &C::FText), QStringLiteral("12345678"));
    PublishURL(P);
    P.Prop(QStringLiteral("WideBarRatio"), &C::FWideBarRatio, &C::FWideBarRatio);
    P.Prop(QStringLiteral("Zoom"), &C::FZoom, &C::FZoom);
    P.Prop(QStringLiteral("Font"), &TvekComponent::Font, &TvekComponent::SetFont)
        .Stored(&TvekComponent::IsFontStored);
}

QString TvekBarCodeView::GetDescription() {
    return vekResources().Get(QStringLiteral("obBarC"));
}

// The value is not reduced modulo 360: 44 gives 0, 45 gives 90, 316 gives 0, and so do -90 and
// 450. The rest of the class relies on FRotation being one of the four right angles.
void TvekBarCodeView::SetRotation(int Value) {
    if (Value >= 45 && Value <= 135)
        FRotation = 90;
    else if (Value >= 136 && Value <= 224)
        FRotation = 180;
    else if (Value >= 225 && Value <= 315)
        FRotation = 270;
    else
        FRotation = 0;
}

void TvekBarCodeView::FontChanged(TObject* Sender) {
    inherited::FontChanged(Sender);
    // Should setting the size notify again, the second pass finds 9 and stops.
    if (Font()->Size() > 9) Font()->SetSize(9);
}

double TvekBarCodeView::EffectiveZoom() const {
    // Not a number counts as too small.
    return FZoom >= 0.0001 && std::isfinite(FZoom) ? FZoom : 1.0;
}

// Both results are in modules at zoom 1, so callers multiply them by the zoom. EAN13 gets 8 and 0,
// UPC_A 8 and 9, the two UPC_E types 0 and 9, other types 0 and 0.
void TvekBarCodeView::DigitMargins(double& Before, double& After) const {
    Before = FBarType == bcCodeEAN13 || FBarType == bcCodeUPC_A ? 8 : 0;
    After = FBarType == bcCodeUPC_A || FBarType == bcCodeUPC_E0 || FBarType == bcCodeUPC_E1 ? 9 : 0;
}

void TvekBarCodeView::SetupBarcode(TvekBarcode* B) const {
    // A module of 1 keeps the measured width free of the zoom, which the callers apply themselves;
    // only the font size is zoomed here, 9 at zoom 2 becoming 18.
    B->FModul = 1;
    B->FAngle = FRotation;
    Font()->AssignToFont(B->FFont);
    B->FFont.Size = float(Font()->Size() * EffectiveZoom());
    B->FFontColor = Font()->Color();
    B->FChecksum = FCalcCheckSum;
    B->FTyp = FBarType;
    B->FRatio = FWideBarRatio;
    // A colour of 0 has no opacity, so the engine gets opaque white instead.
    B->FColor = Color() == 0 ? TAlphaColor(0xFFFFFFFFu) : Color();
    B->FText = FText;
}

namespace {

// The longest symbol drawn, in pixel units at its zoom (about 5 m at 96 dpi): exports draw a symbol
// as a picture a few times this size.
constexpr double MaxBarcodePixels = 20000;

QString vekBarcodeLengthError(double Size) {
    // Twelve digits keep a size just over the limit readable as such: 20000.04 would print as
    // 20000 with the default six.
    return QStringLiteral("The symbol is too long to draw: %1 pixels (at most %2)")
        .arg(Size, 0, 'g', 12)
        .arg(MaxBarcodePixels);
}

// The bars run across the object: at 0 and 180 degrees along its height, turned along its width.
QString vekBarcodeNoRoomError(double Size) {
    return QStringLiteral("The barcode has no room for its bars: they are %1 pixels long; the object must "
                          "give them more than 0")
        .arg(Size, 0, 'g', 12);
}

} // namespace

TvekBarCodeView::TLayout TvekBarCodeView::CalcLayout() const {
    TLayout L{Left(), Top(), Width(), Height(), QString()};
    // An empty text has no symbol, so nothing to size to.
    if (FText.isEmpty()) return L;
    // Measuring may rewrite the engine's text, so a throwaway engine keeps this method free of
    // side effects.
    TvekBarcode B(nullptr);
    SetupBarcode(&B);
    double W;
    try {
        W = B.GetWidth();
    } catch (const Exception& E) {
        L.Error = E.Message();
        return L;
    }
    double Before, After;
    DigitMargins(Before, After);
    // A measured width of 95 for an EAN13 gives (95 + 8 + 0) * 2 = 206 at zoom 2.
    const double Size = (W + Before + After) * EffectiveZoom();
    // Written as a negation so that a size that is not a number also ends in the error.
    if (!(Size <= MaxBarcodePixels)) {
        L.Error = vekBarcodeLengthError(Size);
        return L;
    }
    // Width() is still the old width here. With Left 10, width 100 and a symbol of 80, haRight
    // moves Left to 30 and haCenter to 20.
    if (FRotation == 0 || FRotation == 180) {
        // The anchor of HAlign stays where it was.
        if (FHAlign == haRight)
            L.Left += Width() - Size;
        else if (FHAlign == haCenter)
            L.Left += (Width() - Size) / 2;
        L.Width = Size;
    } else {
        // Turned, the symbol grows downwards from an unchanged Top, and HAlign has no effect.
        L.Height = Size;
    }
    return L;
}

// On an error the object keeps its former bounds. Repeated calls do not make it drift, since the
// HAlign shift is zero once the width equals the symbol's.
void TvekBarCodeView::AutoSize() {
    const TLayout L = CalcLayout();
    if (!L.Error.isEmpty()) return;
    SetLeft(L.Left);
    SetWidth(L.Width);
    SetHeight(L.Height);
}

void TvekBarCodeView::SizeForDrawing() {
    // Unlike EffectiveZoom, this stores the replacement, so the property itself reads 1
    // afterwards.
    if (!(FZoom >= 0.0001) || !std::isfinite(FZoom)) FZoom = 1.0;
    AutoSize();
}

void TvekBarCodeView::GetData() {
    inherited::GetData();
    // A data field takes precedence over the expression; with neither, or without a calculation
    // host, the present text stays.
    if (IsDataField()) {
        FText = DataSet()->GetValue(DataField()).ToString();
    } else if (!FExpression.isEmpty()) {
        if (IvekCalcHost* Host = vekCalcHost(this)) FText = Host->Calc(FExpression).ToString();
    }
    AutoSize();
}

void TvekBarCodeView::Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                           long double OffsetY) {
    // Sized again at every drawing: a script may have changed the text after the data were read.
    SizeForDrawing();
    BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    DrawBackground();
    // No data, no symbol: an empty text draws no bars and no digits (EAN and UPC would otherwise pad
    // it to a valid number of zeros).
    if (FText.isEmpty()) {
        DrawFrame();
        return;
    }

    TvekBarcode* B = FBarCode.get();
    SetupBarcode(B);
    QString Error;
    // Encoder, length and room failures are all collected in Error, so one block below paints
    // whichever occurred.
    try {
        double Before, After;
        DigitMargins(Before, After);
        const double Size = (B->GetWidth() + Before + After) * EffectiveZoom();
        if (!(Size <= MaxBarcodePixels)) Error = vekBarcodeLengthError(Size);
    } catch (const Exception& E) {
        Error = E.Message();
    }
    B->FText = FText; // measuring may have rewritten it

    if (Error.isEmpty()) {
        double Before, After;
        DigitMargins(Before, After);
        const double Zoom = EffectiveZoom();
        // Margins turn from modules into device pixels for each axis: 8 modules at zoom 2 and
        // scale 1.5 give 24.
        const int BX = vekViewRound(Before * Zoom * ScaleX), AX = vekViewRound(After * Zoom * ScaleX);
        const int BY = vekViewRound(Before * Zoom * ScaleY), AY = vekViewRound(After * Zoom * ScaleY);
        // The digits before the symbol stand at its start: left at 0 degrees, bottom at 90 (turned
        // counter-clockwise), right at 180, top at 270.
        QRect R;
        switch (FRotation) {
        case 90: R = QRect(QPoint(FX, FY + AY), QPoint(FX1, FY1 - BY)); break;
        case 180: R = QRect(QPoint(FX + AX, FY), QPoint(FX1 - BX, FY1)); break;
        case 270: R = QRect(QPoint(FX, FY + BY), QPoint(FX1, FY1 - AY)); break;
        default: R = QRect(QPoint(FX + BX, FY), QPoint(FX1 - AX, FY1)); break;
        }
        // QRect's right and bottom are inclusive: make the width FX1 - FX exactly.
        R.setRight(R.right() - 1);
        R.setBottom(R.bottom() - 1);
        // Tested on the object's own size, not the device rectangle: an object without bar length
        // gets the message, while one merely scaled down to nothing is skipped silently.
        const double BarLength = FRotation == 90 || FRotation == 270 ? Width() : Height();
        if (!(BarLength > 0))
            Error = vekBarcodeNoRoomError(BarLength);
        else if (R.width() > 0 && R.height() > 0) {
            // The device width of one module, taken from the page axis along which the bars follow
            // each other.
            B->FUnitWidth = Zoom * double(FRotation == 90 || FRotation == 270 ? ScaleY : ScaleX);
            B->DrawBarcode(Canvas, R, FShowText, float(ScaleY), IsPrinting());
        }
    }
    if (!Error.isEmpty()) {
        vekDrawWarning(Name(), Error);
        Canvas->Font.Family = QStringLiteral("Arial");
        Canvas->Font.Size = float(std::nearbyint(8 * double(ScaleY)));
        Canvas->Font.Style = {};
        Canvas->Fill.Kind = bkSolid;
        Canvas->Fill.Color = TAlphaColor(0xFFFF0000u);
        Canvas->FillText(QRectF(QPointF(FX + 2, FY + 2), QPointF(FX1, FY1)), Error, true, 1, {},
                         TTextAlign::Leading, TTextAlign::Leading);
    }
    DrawFrame();
}

TvekRect TvekBarCodeView::GetRealBounds() {
    SizeForDrawing();
    TvekRect R = inherited::GetRealBounds();
    // Dx1 is the extra room at the symbol's start and Dx2 at its end; the last switch maps them to
    // page sides.
    double Dx1 = 0, Dx2 = 0;
    // A symbol that cannot be drawn shows its message inside the bounds: its text widens nothing.
    if ((FRotation == 0 || FRotation == 180) && CalcLayout().Error.isEmpty()) {
        TvekBarcode B(nullptr);
        SetupBarcode(&B);
        try {
            // Encoding may rewrite the engine's text, so the caption is measured from B.FText
            // rather than from the object's text.
            B.MakeData();
        } catch (const Exception&) {
            // Measured as CalcLayout did: not reached.
        }
        QString Shown = B.FText;
        Shown.remove(QLatin1String(vekFNC1Marker));
        const QFontMetricsF Metrics(
            vekMakeQFont(Font()->Name(), Font()->GetHeight() * EffectiveZoom(), Font()->Style()),
            vekTextDevice());
        const double TextWidth = Metrics.horizontalAdvance(Shown);
        // A text of 120 over a symbol of 100 gets 10 + 2 = 12 on each side.
        if (TextWidth > Width()) Dx1 = Dx2 = std::nearbyint((TextWidth - Width()) / 2) + 2;
    }
    // These replace the overhang instead of adding to it: EAN13 takes 8 at its start and keeps the
    // text's overhang at its end.
    if (FBarType == bcCodeEAN13 || FBarType == bcCodeUPC_A) Dx1 = 8;
    if (FBarType == bcCodeUPC_A || FBarType == bcCodeUPC_E0 || FBarType == bcCodeUPC_E1) Dx2 = 8;
    switch (FRotation) {
    case 90:
        R.Bottom += Dx1;
        R.Top -= Dx2;
        break;
    case 180:
        R.Left -= Dx2;
        R.Right += Dx1;
        break;
    case 270:
        R.Bottom += Dx2;
        R.Top -= Dx1;
        break;
    default:
        R.Left -= Dx1;
        R.Right += Dx2;
        break;
    }
    return R;
}

} // namespace vekora
