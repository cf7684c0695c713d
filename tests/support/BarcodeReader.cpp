/*
 * Flattens a picture to 8-bit grey, lets zxing decode it under the given hints and fills a
 * TBarcodeRead step by step, so that each early return leaves the later fields at their defaults.
 */
#include "tests/support/BarcodeReader.h"

#include <QtGui/QPainter>

#include <ZXing/BarcodeFormat.h>
#include <ZXing/ImageView.h>
#include <ZXing/ReadBarcode.h>
#include <ZXing/Result.h>

namespace vek_test {

ZXing::DecodeHints BarcodeHints(const char* Formats) {
    ZXing::DecodeHints Hints;
    Hints.setTryHarder(true);
    Hints.setTryRotate(true);
    // Null and an empty text both leave the format filter unset.
    if (Formats && *Formats) Hints.setFormats(ZXing::BarcodeFormatsFromString(Formats));
    return Hints;
}

TBarcodeRead ReadBarcode(const QImage& Image, const ZXing::DecodeHints& Hints) {
    TBarcodeRead Read;
    if (Image.isNull()) return Read;
    // Transparent parts are paper: flatten onto white before the reader sees grey levels.
    QImage Flat(Image.size(), QImage::Format_RGB32);
    Flat.fill(Qt::white);
    {
        QPainter Painter(&Flat);
        Painter.drawImage(0, 0, Image);
    }
    const QImage Grey = Flat.convertToFormat(QImage::Format_Grayscale8);
    // The view only points into the pixels of Grey, which must therefore outlive the decoding. The
    // stride is passed because Qt pads rows to four bytes.
    const ZXing::ImageView View(Grey.constBits(), Grey.width(), Grey.height(), ZXing::ImageFormat::Lum,
                                int(Grey.bytesPerLine()));
    const ZXing::Result Result = ZXing::ReadBarcode(View, Hints);
    if (Result.format() == ZXing::BarcodeFormat::None) return Read;
    Read.Format = QString::fromLatin1(ZXing::ToString(Result.format()));
    Read.SymbologyId = QString::fromStdString(Result.symbologyIdentifier());
    const auto& Bytes = Result.bytes();
    Read.Bytes = QByteArray(reinterpret_cast<const char*>(Bytes.data()), qsizetype(Bytes.size()));
    // A symbol that was located but not decoded keeps its format and bytes, while Found stays
    // false.
    if (Result.error()) {
        Read.Error = QString::fromStdString(Result.error().msg());
        return Read;
    }
    Read.Found = true;
    Read.Text = QString::fromStdString(Result.text());
    return Read;
}

} // namespace vek_test
