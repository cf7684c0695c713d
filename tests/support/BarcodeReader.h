#pragma once
// Reads a barcode back from a picture with zxing-cpp, a reader written independently of our encoders,
// so a symbol that it decodes to the expected text is one a scanner reads too.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <ZXing/DecodeHints.h>

namespace vek_test {

struct TBarcodeRead {
    bool Found = false;
    QString Format;      // zxing's name of the symbology ("Code128", "QRCode", "EAN-13", ...)
    QString Text;        // the decoded text (UTF-8 from the reader, ECI applied)
    QByteArray Bytes;    // the raw data bytes
    QString SymbologyId; // "]C1" for GS1-128, "]Q1" for QR Code, ...
    QString Error;       // the reader's error when a symbol was found but not decoded
};

// Hints that look hard for the given formats ("Code128", "QRCode|DataMatrix"; empty: any format).
ZXing::DecodeHints BarcodeHints(const char* Formats = "");

// Reads the first barcode of the picture; any format, colour or depth of picture is accepted.
TBarcodeRead ReadBarcode(const QImage& Image, const ZXing::DecodeHints& Hints = BarcodeHints());

} // namespace vek_test
