#pragma once
// The report object that prints a two-dimensional symbol: PDF417, DataMatrix or QR Code. It owns one
// generator of the kind BarType names and one property object that publishes that kind's options under
// BarProperties; changing the kind swaps both and carries the common settings over. The object sizes
// itself to the symbol at every drawing and prints a text it cannot encode as its error text in red.

#include "barcode/vekBarcodeProperties.h"
#include "core/objects/vekViews.h"
#include "core/text/vekTextRenderer.h"
#include "rtl/Component.h"
#include <memory>

namespace vekora {

class TvekBarcode2DBase;

// The kinds of the object; templates and the designer name them so.
enum TvekBarcode2DKind { bc_datamatrix, bc_PDF417, bcCodeQR };
// Named as the scripts' enumeration of the kinds, so that a script assigns its constants to BarType.
inline const TTypeInfo* VekEnumTypeInfo(TvekBarcode2DKind*) {
    static const TTypeInfo* Info = MakeEnumTypeInfo(QStringLiteral("TvekBarcode2DType"),
                                                    QStringLiteral("bc_datamatrix, bc_PDF417, bcCodeQR"));
    return Info;
}

class TvekBarcode2DView : public TvekView {
    VEK_CLASS(TvekBarcode2DView, TvekView)
public:
    explicit TvekBarcode2DView(TComponent* AOwner);
    ~TvekBarcode2DView() override;
    static void DeclareProperties(TPropertyBuilder& P);

    QString GetDescription() override;
    // The data field's or the expression's value becomes the text.
    void GetData() override;
    void Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
              long double OffsetY) override;

    TvekBarcode2DBase* BarCode() const { return FBarCode.get(); }
    TvekBarcode2DKind BarType() const { return FBarType; }
    // Replaces generator and property object; PDF417 and DataMatrix take the text and the common
    // settings along, QR Code starts from its own defaults.
    void SetBarType(TvekBarcode2DKind Value);
    TUniqueProp* Prop() const { return FProp.get(); }
    // Copies the options of a property object of the same kind.
    void SetProp(TUniqueProp* Value);

    const QString& Expression() const { return FExpression; }
    void SetExpression(const QString& Value) { FExpression = Value; }
    TvekHAlign HAlign() const { return FHAlign; }
    void SetHAlign(TvekHAlign Value) { FHAlign = Value; }
    int Rotation() const;
    void SetRotation(int Value);
    bool ShowText() const;
    void SetShowText(bool Value);
    QString Text() const;
    void SetText(const QString& Value);
    double Zoom() const;
    void SetZoom(double Value);
    bool FontScaled() const;
    void SetFontScaled(bool Value);
    QString ErrorText() const;
    void SetErrorText(const QString& Value);
    int QuiteZone() const;
    void SetQuiteZone(int Value);

private:
    // Snaps the rotation to a right angle, takes the font and colours, and sets Width and Height to the
    // symbol's size (text, zoom and drop shadow included).
    void SizeToSymbol();
    // The new generator and its property object, bound together.
    void Install(std::unique_ptr<TvekBarcode2DBase> Generator, std::unique_ptr<TUniqueProp> Prop);

    std::unique_ptr<TvekBarcode2DBase> FBarCode;
    TvekBarcode2DKind FBarType = bc_PDF417;
    TvekHAlign FHAlign = haLeft;
    std::unique_ptr<TUniqueProp> FProp;
    QString FExpression;
};

// Lets applications refer to the 2-D barcode module.
class Tvek2DBarCodeObject : public TComponent {
    VEK_CLASS(Tvek2DBarCodeObject, TComponent)
public:
    explicit Tvek2DBarCodeObject(TComponent* AOwner) : TComponent(AOwner) {}
};

} // namespace vekora
