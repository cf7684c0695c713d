/*
 * Keeps a DataMatrix symbol in step with its text and options. Setters that affect the encoding
 * store their value and call Generate, which converts the text to bytes, encodes them and copies
 * the result into the image of the base. Errors end up in FErrorText and do not leave Generate as
 * encoder exceptions.
 */
#include "barcode/vekBarcodeDataMatrix.h"
#include "barcode/vekBarcode2DText.h"

#include <algorithm>

namespace vekora {

TvekBarcodeDataMatrix::TvekBarcodeDataMatrix(TComponent* AOwner) : TvekBarcode2DBase(AOwner) {
    FPixelWidth = 3;
    FPixelHeight = 3;
    Generate();
}

void TvekBarcodeDataMatrix::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekBarcodeDataMatrix;
    P.Prop(QStringLiteral("SymbolSize"), &C::SymbolSize, &C::SetSymbolSize);
    P.Prop(QStringLiteral("Encoding"), &C::Encoding, &C::SetEncoding);
    P.Prop(QStringLiteral("CodePage"), &C::CodePage, &C::SetCodePage);
    P.Prop(QStringLiteral("PixelSize"), &C::PixelSize, &C::SetPixelSize);
}

void TvekBarcodeDataMatrix::Assign(TPersistent* Source) {
    inherited::Assign(Source);
    // A source of another kind supplies just what the base takes; size, encodation and code page
    // then keep their present values.
    if (auto* Src = dynamic_cast<TvekBarcodeDataMatrix*>(Source)) {
        FPixelHeight = Src->FPixelHeight;
        FSymbolSize = Src->FSymbolSize;
        FEncoding = Src->FEncoding;
        FCodePage = Src->FCodePage;
    }
}

void TvekBarcodeDataMatrix::SetText(const QString& Value) {
    if (Value == FText) return;
    FText = Value;
    Generate();
}

void TvekBarcodeDataMatrix::SetSymbolSize(DatamatrixSymbolSize Value) {
    FSymbolSize = Value;
    Generate();
}

void TvekBarcodeDataMatrix::SetEncoding(DatamatrixEncoding Value) {
    FEncoding = Value;
    Generate();
}

void TvekBarcodeDataMatrix::SetCodePage(int Value) {
    FCodePage = Value;
    Generate();
}

void TvekBarcodeDataMatrix::SetPixelSize(int Value) {
    // No new symbol is needed: the module size is not an input of the encoder.
    FPixelWidth = Value;
    FPixelHeight = Value;
}

void TvekBarcodeDataMatrix::Generate() {
    bool Fnc1 = false;
    QByteArray Bytes;
    // Escapes are replaced in a copy, before the conversion. A leading FNC1 travels as a flag
    // because it is a codeword of its own and not a character.
    if (!vekBarcodeTextBytes(TvekDataMatrixEncoder::ReplaceControlCodes(FText, Fnc1), FCodePage, Bytes)) {
        FErrorText = vekUnsupportedCodePage(FCodePage);
        return;
    }
    try {
        TvekDataMatrixSymbol S = TvekDataMatrixEncoder::Encode(Bytes, Fnc1, FSymbolSize, FEncoding);
        FSymbol = std::move(S);
    } catch (const EvekDataMatrixError& E) {
        // Size and image keep the previous symbol; the object shows the message in its place.
        FErrorText = E.Message();
        return;
    }
    // Cleared only after success, which also removes the message of an earlier failure.
    FErrorText.clear();
    // std::copy does not enlarge its target, so ClearImage must leave FImage at least as long as
    // the symbol's image.
    ClearImage(FSymbol.Width, FSymbol.Height);
    std::copy(FSymbol.Image.begin(), FSymbol.Image.end(), FImage.begin());
}

} // namespace vekora
