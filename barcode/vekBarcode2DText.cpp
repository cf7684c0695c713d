#include "barcode/vekBarcode2DText.h"
#include "barcode/vekBarcodeCodePage.h"

#include <iconv.h>

namespace vekora {

namespace {

// The OEM pages (437 is PDF417's own) by their iconv names, a character at a time.
bool OemTextBytes(const QString& Text, int CodePage, QByteArray& Bytes) {
    iconv_t Cd =
        iconv_open(QByteArrayLiteral("CP").append(QByteArray::number(CodePage)).constData(), "UTF-8");
    if (Cd == iconv_t(-1)) return false;
    char Out[16];
    for (int I = 0; I < Text.size();) {
        const int Units = Text.at(I).isHighSurrogate() && I + 1 < Text.size() ? 2 : 1;
        QByteArray In = Text.mid(I, Units).toUtf8();
        I += Units;
        char* InPtr = In.data();
        size_t InLeft = size_t(In.size());
        char* OutPtr = Out;
        size_t OutLeft = sizeof(Out);
        if (iconv(Cd, &InPtr, &InLeft, &OutPtr, &OutLeft) == size_t(-1) || InLeft != 0) {
            iconv(Cd, nullptr, nullptr, nullptr, nullptr);
            Bytes.append('?');
            continue;
        }
        Bytes.append(Out, int(sizeof(Out) - OutLeft));
    }
    iconv_close(Cd);
    return true;
}

} // namespace

bool vekBarcodeTextBytes(const QString& Text, int CodePage, QByteArray& Bytes) {
    Bytes.clear();
    if (!vekCodePageCharset(CodePage).isEmpty()) {
        vekTextToCodePage(Text, CodePage, Bytes);
        return true;
    }
    if (CodePage > 0 && CodePage < 1000) return OemTextBytes(Text, CodePage, Bytes);
    return false;
}

QString vekUnsupportedCodePage(int CodePage) {
    return QStringLiteral("Code page %1 is not supported.").arg(CodePage);
}

} // namespace vekora
