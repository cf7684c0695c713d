#include "barcode/vekBarcode2DText.h"
#include "barcode/vekBarcodeCodePage.h"

namespace vekora {

bool vekBarcodeTextBytes(const QString& Text, int CodePage, QByteArray& Bytes) {
    Bytes.clear();
    if (vekCodePageCharset(CodePage).isEmpty()) return false;
    // A character the page lacks is already "?" in the bytes: the symbol carries what can be carried.
    vekTextToCodePage(Text, CodePage, Bytes);
    return true;
}

QString vekUnsupportedCodePage(int CodePage) {
    return QStringLiteral("Code page %1 is not supported.").arg(CodePage);
}

} // namespace vekora
