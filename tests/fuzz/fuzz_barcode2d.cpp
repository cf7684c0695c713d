// A barcode text from a template, a data field or a script on its way into PDF417 and DataMatrix: the
// first two bytes pick the options, the rest is the text. Beyond not crashing, a symbol that is made
// must fit its own limits: at most 928 PDF417 codewords and a DataMatrix symbol of a listed size.

#include "barcode/vekBarcodeDataMatrixEncoder.h"
#include "barcode/vekBarcodePDF417.h"
#include <QtCore/QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    using namespace vekora;
    if (Size < 2) return 0;
    const QByteArray Text(reinterpret_cast<const char*>(Data + 2), qsizetype(Size - 2));

    TvekPDF417Options Options;
    Options.CompactionMode = PDF417CompactionMode(Data[0] % 4);
    Options.ErrorCorrection = PDF417ErrorCorrection((Data[0] / 4) % 10);
    Options.Columns = (Data[1] & 1) != 0 ? Data[1] % 40 : 0;
    Options.Rows = (Data[1] & 1) != 0 ? Data[1] / 2 : 0;
    try {
        const TvekPDF417Symbol S = TvekPDF417Encoder::Encode(Text, Options);
        if (S.Codewords.size() > 928 || int(S.Codewords.size()) != S.Columns * S.Rows) std::abort();
        if (S.Image.size() != S.Height * ((S.Width + 7) / 8)) std::abort();
    } catch (const EvekPDF417Error&) {
    }

    const auto Encoding = DatamatrixEncoding(Data[0] % 7);
    const auto SymbolSize = DatamatrixSymbolSize(Data[1] % 31);
    try {
        const TvekDataMatrixSymbol S =
            TvekDataMatrixEncoder::Encode(Text, (Data[0] & 0x80) != 0, SymbolSize, Encoding);
        const TvekDataMatrixSize& Dm = vekDataMatrixSizes[int(S.Size) - 1];
        if (S.Width != Dm.Width || S.Height != Dm.Height) std::abort();
        if (SymbolSize != AutoSize && S.Size != SymbolSize) std::abort();
    } catch (const EvekDataMatrixError&) {
    }
    return 0;
}
