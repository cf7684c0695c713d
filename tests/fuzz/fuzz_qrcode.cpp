// Barcode texts from templates and data on their way into a QR Code symbol: escapes, code pages and
// encodings in any mix. The first byte picks the encoding and the level, the second the code page, the
// rest is the text. Beyond not crashing, every encoding either fails with a message and leaves no
// symbol, or yields a complete symbol of a real version.

#include "barcode/ZXingQRCode.h"
#include <QtCore/QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    using namespace vekora;
    if (Size < 2 || Size > 600) return 0; // longer texts only repeat what these reach, more slowly
    static const int CodePages[] = {0, 932, 936, 949, 950, 1200, 1201, 1251, 65001, 28591, 874, 20127, 12345};
    const auto Encoding = TQRCodeEncoding(Data[0] % 7);
    const auto Level = TQRErrorLevels(Data[0] / 7 % 4);
    const int CodePage = CodePages[Data[1] % (sizeof(CodePages) / sizeof(CodePages[0]))];
    const QString Text = QString::fromUtf8(reinterpret_cast<const char*>(Data + 2), qsizetype(Size - 2));

    TEncoder Encoder;
    Encoder.SetCodepage(CodePage);
    TQRCode QRCode;
    Encoder.Encode(Text, Encoding, TErrorCorrectionLevel::ForLevel(Level), QRCode);
    if (Encoder.EncoderError()) {
        if (Encoder.ErrorMessage().isEmpty() || QRCode.FMatrix) std::abort();
        return 0;
    }
    if (!QRCode.FMatrix || QRCode.FVersion < 1 || QRCode.FVersion > 40) std::abort();
    if (QRCode.FMaskPattern < 0 || QRCode.FMaskPattern > 7) std::abort();
    const TByteMatrix& M = *QRCode.FMatrix;
    if (M.Width() != 17 + 4 * QRCode.FVersion || M.Height() != M.Width()) std::abort();
    for (int Y = 0; Y < M.Height(); ++Y)
        for (int X = 0; X < M.Width(); ++X)
            if (M.Get(X, Y) < 0) std::abort();
    return 0;
}
