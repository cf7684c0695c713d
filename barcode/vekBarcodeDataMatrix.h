#pragma once
// The DataMatrix ECC200 generator of the 2-D barcode object. The escape "&1;" stands for FNC1 at the
// start of the text (a GS1 symbol) and for the group separator elsewhere; the text itself is kept as
// written. A text that does not fit sets the error text and keeps the previous symbol.

#include "barcode/vekBarcode2DBase.h"
#include "barcode/vekBarcodeDataMatrixEncoder.h"

namespace vekora {

class TvekBarcodeDataMatrix : public TvekBarcode2DBase {
    VEK_CLASS(TvekBarcodeDataMatrix, TvekBarcode2DBase)
public:
    // Modules 3 x 3 pixel units, automatic size and encodation, code page 1251, the base's text encoded.
    explicit TvekBarcodeDataMatrix(TComponent* AOwner = nullptr);
    static void DeclareProperties(TPropertyBuilder& P);

    // The base's settings and the DataMatrix options, without a new symbol (the caller generates).
    void Assign(TPersistent* Source) override;
    void SetText(const QString& Value) override;
    // Encodes the text with the current options.
    void Generate();

    // Each setter generates anew, also for an unchanged value.
    DatamatrixSymbolSize SymbolSize() const { return FSymbolSize; }
    void SetSymbolSize(DatamatrixSymbolSize Value);
    DatamatrixEncoding Encoding() const { return FEncoding; }
    void SetEncoding(DatamatrixEncoding Value);
    int CodePage() const { return FCodePage; }
    void SetCodePage(int Value);
    // Square modules: width and height alike.
    int PixelSize() const { return FPixelWidth; }
    void SetPixelSize(int Value);

    // The last symbol made.
    const TvekDataMatrixSymbol& Symbol() const { return FSymbol; }

private:
    DatamatrixSymbolSize FSymbolSize = AutoSize;
    DatamatrixEncoding FEncoding = Auto;
    int FCodePage = 1251;
    TvekDataMatrixSymbol FSymbol;
};

} // namespace vekora
