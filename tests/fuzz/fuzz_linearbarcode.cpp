// A text from a data field or an expression on its way into a linear barcode: the first byte picks the
// symbology, the second the options, the rest is the text. Every text either encodes to a symbol made
// only of module characters, whose width is positive, or gives a message; nothing else may happen.

#include "barcode/vekBarcod.h"
#include "core/platform/Graphics.h"
#include "rtl/SysUtils.h"
#include <QtCore/QString>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 2) return 0;
    vekora::TvekBarcode B(nullptr);
    B.FTyp = vekora::TvekBarcodeType(Data[0] % vekora::vekBarcodeTypeCount);
    B.FChecksum = Data[1] & 1;
    B.FCheckSumMethod = (Data[1] & 2) ? vekora::csmNone : vekora::csmModulo10;
    B.FRatio = (Data[1] >> 2) / 8.0;
    B.FAngle = (Data[1] >> 6) * 90;
    // Latin-1 and UTF-8 both: texts reach the engine as whatever the data held.
    const QByteArray Bytes(reinterpret_cast<const char*>(Data + 2), qsizetype(Size - 2));
    const QString Text = (Data[1] & 4) ? QString::fromUtf8(Bytes) : QString::fromLatin1(Bytes);
    B.FText = Text;
    QString Modules;
    try {
        Modules = B.MakeData();
    } catch (const vekora::Exception& E) {
        if (E.Message().isEmpty()) std::abort();
        return 0;
    }
    for (QChar C : Modules) {
        const char16_t U = C.unicode();
        if (!((U >= u'0' && U <= u'3') || (U >= u'5' && U <= u'8') || (U >= u'A' && U <= u'D'))) std::abort();
    }
    B.FText = Text;
    const double W = B.GetWidth();
    if (!(W > 0) || !std::isfinite(W)) std::abort();
    B.FText = Text;
    vekora::TBitmapCanvas Canvas(64, 32);
    if (Canvas.BeginScene()) {
        B.DrawBarcode(&Canvas, QRect(2, 2, 60, 28), true, 1, false);
        Canvas.EndScene();
    }
    return 0;
}
