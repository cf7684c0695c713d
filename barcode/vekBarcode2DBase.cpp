/*
 * Holds a packed module image, measures it and paints it with an optional caption at four
 * rotations. A generator sizes the image with ClearImage and marks modules with SetDark; the
 * drawing reads them back through IsDark. GetWidth and GetHeight work at zoom 1, while
 * Draw2DBarcode multiplies the zoom into the canvas scale. GetHeight and the drawing take the
 * caption band from the same GetFooterHeight, which keeps the text inside the measured size. The
 * drawing does not consult SizeError, so callers ask it themselves.
 */
#include "barcode/vekBarcode2DBase.h"

#include <QtCore/QRectF>
#include <QtCore/QtGlobal>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace vekora {

namespace {

// Halves round to the even neighbour, as everywhere in the library; a size no integer holds is clamped
// first.
int RoundEven(double Value) {
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. Not a number is tested separately
    // because clamp lets it through and its conversion to int is undefined; 1e9 still fits a
    // 32-bit int.
    const double Rounded = std::nearbyint(Value);
    return std::isnan(Rounded) ? 0 : int(std::clamp(Rounded, -1e9, 1e9));
}

// Both colours are opaque and light modules are painted too, so nothing beneath the modules shows
// through.
constexpr TAlphaColor DarkModule = TAlphaColor(0xFF000000u);
constexpr TAlphaColor LightModule = TAlphaColor(0xFFFFFFFFu);

} // namespace

TvekBarcode2DBase::TvekBarcode2DBase(TComponent* AOwner)
    : TComponent(AOwner), FText(QStringLiteral("12345678")) {
    FFont.Family = QStringLiteral("Arial");
    FFont.Size = 9;
}

TvekBarcode2DBase::~TvekBarcode2DBase() = default;

void TvekBarcode2DBase::Assign(TPersistent* Source) {
    // The cast yields null for a null source as well as for another class, and both go to the
    // inherited method.
    auto* Src = dynamic_cast<TvekBarcode2DBase*>(Source);
    if (!Src) {
        inherited::Assign(Source);
        return;
    }
    // The fields are written directly, not through the virtual setters, so no override of a
    // generator runs. The image therefore still shows the old text until the generator encodes
    // again.
    FShowText = Src->FShowText;
    FRotation = Src->FRotation;
    FText = Src->FText;
    FZoom = Src->FZoom;
    FPixelWidth = Src->FPixelWidth;
    FPixelHeight = Src->FPixelHeight;
    FFontScaled = Src->FFontScaled;
    FFont = Src->FFont;
    FColor = Src->FColor;
    FColorBar = Src->FColorBar;
    FErrorText = Src->FErrorText;
    FQuiteZone = Src->FQuiteZone;
}

void TvekBarcode2DBase::SetShowText(bool Value) {
    FShowText = Value;
}
void TvekBarcode2DBase::SetRotation(int Value) {
    FRotation = Value;
}

void TvekBarcode2DBase::SetText(const QString& Value) {
    if (Value != FText) FText = Value;
}

void TvekBarcode2DBase::SetZoom(double Value) {
    FZoom = Value;
}
void TvekBarcode2DBase::SetFontScaled(bool Value) {
    FFontScaled = Value;
}
void TvekBarcode2DBase::SetFont(const TFont& Value) {
    FFont = Value;
}
void TvekBarcode2DBase::SetColor(TAlphaColor Value) {
    FColor = Value;
}
void TvekBarcode2DBase::SetColorBar(TAlphaColor Value) {
    FColorBar = Value;
}
void TvekBarcode2DBase::SetErrorText(const QString& Value) {
    FErrorText = Value;
}

std::uint8_t* TvekBarcode2DBase::ModuleByte(int Row, int Column) {
    if (Row < 0 || Row >= FHeight || Column < 0 || Column >= FWidth) return nullptr;
    // With 21 modules a row takes 3 bytes, so row 2, column 10 lies in byte 2 * 3 + 1 = 7. The
    // check against the image size covers derived classes that set FWidth or FHeight without
    // resizing FImage.
    const std::size_t Index = std::size_t(Row) * std::size_t(BytesPerRow()) + std::size_t(Column / 8);
    return Index < FImage.size() ? &FImage[Index] : nullptr;
}

bool TvekBarcode2DBase::IsDark(int Row, int Column) const {
    const std::uint8_t* Byte = const_cast<TvekBarcode2DBase*>(this)->ModuleByte(Row, Column);
    // Column 10 is tested with 0x80 >> 2 = 0x20. The null test comes first, so a negative column
    // never reaches the shift.
    return Byte && (*Byte & (0x80 >> (Column % 8))) != 0;
}

void TvekBarcode2DBase::ClearImage(int Width, int Height) {
    // The dimensions are set before the allocation because BytesPerRow reads FWidth. Negative
    // values become 0 and give an empty image; 21 x 21 modules take 3 * 21 = 63 bytes.
    FWidth = std::max(0, Width);
    FHeight = std::max(0, Height);
    FImage.assign(std::size_t(BytesPerRow()) * std::size_t(FHeight), 0);
}

// Positions outside the symbol are ignored. A module can only be turned dark here; ClearImage is
// the way back to light.
void TvekBarcode2DBase::SetDark(int Row, int Column) {
    if (std::uint8_t* Byte = ModuleByte(Row, Column)) *Byte |= std::uint8_t(0x80 >> (Column % 8));
}

double TvekBarcode2DBase::TextPixels() const {
    return double(FFont.Size) * 96.0 / 72.0;
}

// Reports the first obstacle found, in the order zoom, module size, quiet zone, total size. The
// caption does not count towards the limit.
QString TvekBarcode2DBase::SizeError() const {
    if (!(FZoom > 0) || !std::isfinite(FZoom))
        return QStringLiteral("The symbol cannot be drawn at zoom %1: the zoom must be above 0").arg(FZoom);
    if (FPixelWidth < 1 || FPixelHeight < 1)
        return QStringLiteral(
                   "The symbol cannot be drawn with modules of %1 x %2 pixels: a module must be at "
                   "least 1 x 1")
            .arg(FPixelWidth)
            .arg(FPixelHeight);
    if (FQuiteZone < 0)
        return QStringLiteral("The symbol cannot be drawn with a quiet zone of %1: the quiet zone must be 0 "
                              "or more")
            .arg(FQuiteZone);
    // Computed in double so that huge settings cannot overflow an int. A side of 177 modules of 2
    // pixels with a quiet zone of 3 is 360: zoom 8 gives 2880 and passes, zoom 10 gives 3600 and
    // fails.
    const double W = double(FWidth) * FPixelWidth + 2.0 * FQuiteZone;
    const double H = double(FHeight) * FPixelHeight + 2.0 * FQuiteZone;
    if (!(W * FZoom <= MaxSymbolPixels) || !(H * FZoom <= MaxSymbolPixels))
        return QStringLiteral("The symbol is too large to draw: %1 x %2 pixels at zoom %3 (quiet zone %4, "
                              "module %5 x %6; at most %7 pixels a side)")
            .arg(W, 0, 'g', 12)
            .arg(H, 0, 'g', 12)
            .arg(FZoom)
            .arg(FQuiteZone)
            .arg(FPixelWidth)
            .arg(FPixelHeight)
            .arg(MaxSymbolPixels);
    return QString();
}

// Measured along the symbol's own axes without regard to FRotation, so swapping the sides for a
// turned symbol is up to the caller. 21 modules of 2 pixels and a quiet zone of 3 give 48.
int TvekBarcode2DBase::GetWidth() const {
    return RoundEven(double(FWidth) * FPixelWidth + 2.0 * FQuiteZone);
}

int TvekBarcode2DBase::GetHeight() const {
    // The same 48 high symbol with a caption in 9 points comes to 64: the font takes 12 pixels and
    // the gap 4.
    const int Symbol = RoundEven(double(FHeight) * FPixelHeight + 2.0 * FQuiteZone);
    return FShowText ? Symbol + GetFooterHeight() : Symbol;
}

// One line of the font and a small gap; sizing and drawing both reserve this band, so the text never
// spills out of the object.
int TvekBarcode2DBase::GetFooterHeight() const {
    return RoundEven(TextPixels()) + 4;
}

// X and Y are the corner inside the quiet zone, and KX and KY already contain the zoom. TextBand
// matters only at 180 and 270 degrees, where the caption stands above or to the left of the symbol
// and pushes it away.
void TvekBarcode2DBase::DrawModules(TCanvas* Canvas, double KX, double KY, double X, double Y,
                                    double TextBand) {
    const double PW = FPixelWidth, PH = FPixelHeight;
    // The symbol's extent along the page's x and y axes at this rotation.
    const bool Turned = FRotation == 90 || FRotation == 270;
    // Rounded just as Draw2DBarcode rounds its extents, so the modules and the caption band meet
    // at the same edge.
    const double Across = Turned ? RoundEven(FHeight * PH * KX) : RoundEven(FWidth * PW * KX);
    const double Down = Turned ? RoundEven(FWidth * PW * KY) : RoundEven(FHeight * PH * KY);
    Canvas->Fill.Kind = bkSolid;
    for (int R = 0; R < FHeight; ++R)
        for (int C = 0; C < FWidth; ++C) {
            double X0, X1, Y0, Y1;
            switch (FRotation) {
            case 90: // rows become columns, the first on the left; the first column at the bottom
                X0 = X + R * PH * KX;
                X1 = X0 + PH * KX;
                Y0 = Y + Down - C * PW * KY;
                Y1 = Y0 - PW * KY;
                break;
            case 180:
                X0 = X + Across - C * PW * KX;
                X1 = X0 - PW * KX;
                Y0 = Y + TextBand + Down - R * PH * KY;
                Y1 = Y0 - PH * KY;
                break;
            case 270: // rows become columns, the first on the right; the first column at the top
                X0 = X + TextBand + Across - R * PH * KX;
                X1 = X0 - PH * KX;
                Y0 = Y + C * PW * KY;
                Y1 = Y0 + PW * KY;
                break;
            default:
                X0 = X + C * PW * KX;
                X1 = X0 + PW * KX;
                Y0 = Y + R * PH * KY;
                Y1 = Y0 + PH * KY;
                break;
            }
            Canvas->Fill.Color = IsDark(R, C) ? DarkModule : LightModule;
            // Edges are rounded, not sizes, so neighbours share an edge: modules of 2.5 pixels
            // from 0 get edges 0, 2, 5, 8 and 10. Turned symbols can yield edges in descending
            // order, which normalized puts right.
            const QRectF Rect =
                QRectF(QPointF(RoundEven(X0), RoundEven(Y0)), QPointF(RoundEven(X1), RoundEven(Y1)))
                    .normalized();
            Canvas->FillRect(Rect, 0, 0, {}, 1);
        }
}

void TvekBarcode2DBase::Draw2DBarcode(TCanvas* Canvas, double ScaleX, double ScaleY, int X, int Y,
                                      bool IsPrinting) {
    // Screen and paper alike draw the text at the size its band was measured for.
    Q_UNUSED(IsPrinting);
    if (!Canvas) return;
    const double KX = ScaleX * FZoom, KY = ScaleY * FZoom;
    const bool Turned = FRotation == 90 || FRotation == 270;
    // Extents of the symbol along the page's axes.
    const double W = Turned ? RoundEven(FHeight * double(FPixelHeight) * KX)
                            : RoundEven(FWidth * double(FPixelWidth) * KX);
    const double H = Turned ? RoundEven(FWidth * double(FPixelWidth) * KY)
                            : RoundEven(FHeight * double(FPixelHeight) * KY);
    const double QX = RoundEven(FQuiteZone * KX), QY = RoundEven(FQuiteZone * KY);
    double TextBand = 0;

    if (FShowText) {
        // Without font scaling both the band and the letters keep their size at zoom 1 and follow
        // only the canvas scale.
        const double TextZoom = FFontScaled ? FZoom : 1.0;
        // On a turned symbol the band's thickness runs along the page's x axis, hence ScaleX.
        TextBand = GetFooterHeight() * TextZoom * (Turned ? ScaleX : ScaleY);
        QRectF Rect;
        switch (FRotation) {
        case 90: Rect = QRectF(X + W, Y, TextBand, H); break;
        case 180: Rect = QRectF(X, Y, W, TextBand); break;
        case 270: Rect = QRectF(X, Y, TextBand, H); break;
        default: Rect = QRectF(X, Y + H, W, TextBand); break;
        }
        Rect.translate(QX, QY);
        const int State = Canvas->SaveState();
        Canvas->Font = FFont;
        // The font's size in canvas units, scaled with the canvas on paper too (a printer's canvas
        // counts its own dots).
        Canvas->Font.Size = float(double(FFont.Size) * TextZoom * (Turned ? ScaleX : ScaleY));
        // The text is laid out horizontally around the origin, then turned counter-clockwise and
        // moved to the band's centre. Turn is multiplied before the saved matrix, so a
        // transformation already on the canvas still applies. At 90 degrees a band 16 wide and 48
        // high becomes a rectangle 48 wide and 16 high.
        if (FRotation > 0) {
            const TMatrix Saved = Canvas->Matrix();
            const QPointF Centre = Rect.center();
            const TMatrix Turn =
                MatrixMultiply(CreateRotationMatrix(float(-FRotation * std::numbers::pi / 180)),
                               CreateTranslateMatrix(float(Centre.x()), float(Centre.y())));
            Canvas->SetMatrix(MatrixMultiply(Turn, Saved));
            double RW = Rect.width(), RH = Rect.height();
            if ((FRotation >= 90 && FRotation < 180) || (FRotation >= 270 && FRotation < 360))
                std::swap(RW, RH);
            Rect = QRectF(-RW / 2, -RH / 2, RW, RH);
        }
        // A caption wider than the symbol stands centred on it rather than cut at its edges.
        const double TextWidth = Canvas->TextWidth(FText);
        if (TextWidth > Rect.width())
            Rect.adjust(-(TextWidth - Rect.width()) / 2 - 1, 0, (TextWidth - Rect.width()) / 2 + 1, 0);
        Canvas->Fill.Kind = bkSolid;
        Canvas->Fill.Color = FFontColor;
        Canvas->FillText(Rect, FText, false, 1, {}, TTextAlign::Center, TTextAlign::Leading);
        Canvas->RestoreState(State);
    }

    const double OX = X + QX, OY = Y + QY;
    if (KX >= 1 && KY >= 1) {
        const int State = Canvas->SaveState();
        DrawModules(Canvas, KX, KY, OX, OY, TextBand);
        Canvas->RestoreState(State);
        return;
    }

    // Below scale 1 the modules are painted at scale 1 and the picture is scaled down in one piece.
    const int SymbolW = FWidth * FPixelWidth, SymbolH = FHeight * FPixelHeight;
    if (SymbolW <= 0 || SymbolH <= 0) return;
    // The bitmap takes the rotated shape. Scale 1 and zero offsets are passed because position,
    // caption band and scaling are applied to the target rectangle below.
    TBitmapCanvas Bitmap(Turned ? SymbolH : SymbolW, Turned ? SymbolW : SymbolH);
    if (!Bitmap.BeginScene()) return;
    DrawModules(&Bitmap, 1, 1, 0, 0, 0);
    Bitmap.EndScene();
    double DX = OX, DY = OY;
    // The same shift that DrawModules makes when it draws directly.
    if (FRotation == 180) DY += TextBand;
    if (FRotation == 270) DX += TextBand;
    const QImage& Picture = Bitmap.Image();
    Canvas->DrawBitmap(Picture, QRectF(0, 0, Picture.width(), Picture.height()), QRectF(DX, DY, W, H), 1);
}

} // namespace vekora
