#pragma once
// The common base of the two-dimensional symbol generators. A generator turns its text into a packed
// module image held here; the base measures the symbol and draws the image, with the text beside it, at
// four rotations.
//
// Module image: Height rows of Width modules, rows from the top. Each row takes (Width + 7) / 8 bytes;
// module c of a row lies in byte c / 8 at bit 7 - c % 8 (the leftmost module in the most significant
// bit), the unused low bits of a row's last byte stay 0. A set bit is a dark module. Quiet zones a
// symbology needs inside its symbol are light modules of the image; QuiteZone is a margin around it.

#include "core/platform/Graphics.h"
#include "rtl/Component.h"
#include <QtCore/QString>
#include <cstdint>
#include <vector>

namespace vekora {

class TvekBarcode2DBase : public TComponent {
    VEK_CLASS(TvekBarcode2DBase, TComponent)
public:
    // Generators are made without owner; the 2-D object owns its generator itself.
    explicit TvekBarcode2DBase(TComponent* AOwner = nullptr);
    ~TvekBarcode2DBase() override;

    // Copies the common settings of another 2-D generator (text without re-encoding, rotation, zoom,
    // pixel sizes, font, colours, error text, quiet zone); neither the image nor the font colour.
    void Assign(TPersistent* Source) override;

    bool ShowText() const { return FShowText; }
    virtual void SetShowText(bool Value);
    int Rotation() const { return FRotation; }
    virtual void SetRotation(int Value);
    const QString& Text() const { return FText; }
    // Generators override it to encode the new text.
    virtual void SetText(const QString& Value);
    double Zoom() const { return FZoom; }
    virtual void SetZoom(double Value);
    // Whether the text area grows with the zoom.
    bool FontScaled() const { return FFontScaled; }
    virtual void SetFontScaled(bool Value);
    // The text font; its size is in points.
    const TFont& Font() const { return FFont; }
    virtual void SetFont(const TFont& Value);
    TAlphaColor Color() const { return FColor; }
    virtual void SetColor(TAlphaColor Value);
    TAlphaColor ColorBar() const { return FColorBar; }
    virtual void SetColorBar(TAlphaColor Value);
    TAlphaColor FontColor() const { return FFontColor; }
    void SetFontColor(TAlphaColor Value) { FFontColor = Value; }
    // Set by a generator when the text cannot be encoded; the object shows it instead of the symbol.
    const QString& ErrorText() const { return FErrorText; }
    virtual void SetErrorText(const QString& Value);
    // Size of one module in pixel units (1/96 inch at zoom 1).
    int PixelWidth() const { return FPixelWidth; }
    void SetPixelWidth(int Value) { FPixelWidth = Value; }
    int PixelHeight() const { return FPixelHeight; }
    void SetPixelHeight(int Value) { FPixelHeight = Value; }
    // Margin around the symbol in pixel units.
    int QuiteZone() const { return FQuiteZone; }
    void SetQuiteZone(int Value) { FQuiteZone = Value; }

    // The symbol's size in modules and its packed image.
    int SymbolWidth() const { return FWidth; }
    int SymbolHeight() const { return FHeight; }
    int BytesPerRow() const { return (FWidth + 7) / 8; }
    const std::vector<std::uint8_t>& Image() const { return FImage; }
    // Whether the module is dark; false outside the symbol.
    bool IsDark(int Row, int Column) const;

    // The largest symbol drawn, quiet zone included, in pixel units at its zoom (about 80 cm at 96
    // dpi): exports draw a symbol as a picture a few times this size.
    static constexpr double MaxSymbolPixels = 3000;
    // Why the symbol cannot be drawn at its size (a negative or huge quiet zone, module size or zoom);
    // empty when it can.
    QString SizeError() const;

    // Total width and height in pixel units at zoom 1, quiet zone and (for the height) text area included.
    virtual int GetWidth() const;
    virtual int GetHeight() const;
    // Height of the text area in pixel units at zoom 1; the drawing uses exactly this band.
    virtual int GetFooterHeight() const;

    // Draws the symbol with its top-left corner (quiet zone included) at device pixel (X, Y). Below a
    // scale of 1 the modules go through an offscreen bitmap, so that neighbouring modules do not round
    // to gaps or overlaps.
    virtual void Draw2DBarcode(TCanvas* Canvas, double ScaleX, double ScaleY, int X, int Y, bool IsPrinting);

protected:
    // Makes the image Width x Height modules, all light.
    void ClearImage(int Width, int Height);
    void SetDark(int Row, int Column);

    std::vector<std::uint8_t> FImage;
    int FHeight = 0;
    int FWidth = 0;
    int FPixelWidth = 2;
    int FPixelHeight = 2;
    bool FShowText = true;
    int FRotation = 0;
    QString FText;
    double FZoom = 1.0;
    bool FFontScaled = true;
    TFont FFont;
    TAlphaColor FColor = TAlphaColor(0xFFFFFFFFu);
    TAlphaColor FColorBar = TAlphaColor(0xFF000000u);
    TAlphaColor FFontColor = TAlphaColor(0xFF000000u);
    QString FErrorText;
    int FQuiteZone = 3;

private:
    // The image byte that holds a module; nil outside the symbol.
    std::uint8_t* ModuleByte(int Row, int Column);
    // The font's height in pixel units at zoom 1.
    double TextPixels() const;
    void DrawModules(TCanvas* Canvas, double KX, double KY, double X, double Y, double TextBand);
};

} // namespace vekora
