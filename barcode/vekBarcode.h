#pragma once
// The report object that prints a linear barcode: its text comes from a data field, an expression or
// the stored Text; it takes the width its symbol needs (the height when turned by 90 or 270 degrees),
// and prints the encoder's message in red when the text cannot be encoded.

#include "barcode/vekBarcod.h"
#include "core/objects/vekViews.h"
#include "core/text/vekTextRenderer.h"
#include "rtl/Component.h"

#include <memory>

namespace vekora {

class TvekBarCodeView : public TvekView {
    VEK_CLASS(TvekBarCodeView, TvekView)
public:
    explicit TvekBarCodeView(TComponent* AOwner);
    ~TvekBarCodeView() override;
    static void DeclareProperties(TPropertyBuilder& P);

    QString GetDescription() override;
    // Sizes the object to its symbol (AutoSize, a zoom below 0.0001 becoming 1) and draws the symbol.
    void Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
              long double OffsetY) override;
    // The text from the data field or, without one, from the expression; then the object takes the size
    // its symbol needs (AutoSize).
    void GetData() override;
    // The bounds, sized as drawing sizes them, with the room the digits beside the symbol and a text
    // wider than it take.
    TvekRect GetRealBounds() override;
    // Keeps the text's font at 9 points at most.
    void FontChanged(TObject* Sender) override;

    // Where the object would lie with the size its symbol needs, computed from its properties without
    // changing any. Error is the encoder's message when the text cannot be encoded, or says that the
    // symbol is too long to draw; the bounds are then the current ones.
    struct TLayout {
        double Left = 0, Top = 0, Width = 0, Height = 0;
        QString Error;
    };
    TLayout CalcLayout() const;
    // Gives the object the bounds of CalcLayout.
    void AutoSize();
    // The module units left free before and after the symbol for the digits printed beside it.
    void DigitMargins(double& Before, double& After) const;
    // Zoom as drawing uses it: below 0.0001 it counts as 1.
    double EffectiveZoom() const;

    TvekBarcodeType BarType() const { return FBarType; }
    void SetBarType(TvekBarcodeType Value) { FBarType = Value; }
    int Rotation() const { return FRotation; }
    // Snaps to 0, 90, 180 or 270.
    void SetRotation(int Value);

    TvekBarcodeType FBarType = bcCode39;
    bool FCalcCheckSum = false;
    QString FExpression;
    TvekHAlign FHAlign = haLeft;
    bool FShowText = true;
    QString FText = QStringLiteral("12345678");
    double FWideBarRatio = 2.0;
    double FZoom = 1.0;

private:
    // A zoom below 0.0001 becomes 1; then AutoSize.
    void SizeForDrawing();
    // Gives an engine this object's settings and text.
    void SetupBarcode(TvekBarcode* B) const;

    std::unique_ptr<TvekBarcode> FBarCode;
    int FRotation = 0;
};

// Lets applications refer to the barcode module.
class TvekBarCodeObject : public TComponent {
    VEK_CLASS(TvekBarCodeObject, TComponent)
public:
    explicit TvekBarCodeObject(TComponent* AOwner) : TComponent(AOwner) {}
};

} // namespace vekora
