#pragma once
// The QR Code generator of the 2-D barcode object: a symbol base that owns the QR facade, publishes the
// QR options and copies the facade's modules into the base's module image. A text it cannot encode (too
// long for version 40 at the level, or holding characters the chosen encoding cannot carry) leaves the
// previous symbol and sets the error text, which the object shows instead.

#include "barcode/ZXingQRCode.h"
#include "barcode/vekBarcode2DBase.h"
#include <memory>

namespace vekora {

class TvekBarcodeQR : public TvekBarcode2DBase {
    VEK_CLASS(TvekBarcodeQR, TvekBarcode2DBase)
public:
    // A version 1 symbol of the base's text "12345678", 4 x 4 pixel modules, no quiet zone of its own.
    explicit TvekBarcodeQR(TComponent* AOwner = nullptr);
    ~TvekBarcodeQR() override;
    static void DeclareProperties(TPropertyBuilder& P);

    // The base's settings, then the QR options and the text, encoded once.
    void Assign(TPersistent* Source) override;
    void SetText(const QString& Value) override;
    // Copies the facade's symbol into the module image.
    void Generate();

    TQRCodeEncoding Encoding() const { return FZXingQRCode->Encoding(); }
    void SetEncoding(TQRCodeEncoding Value);
    // Light modules around the symbol, part of the image (distinct from the base's QuiteZone margin).
    int QuietZone() const { return FZXingQRCode->QuietZone(); }
    void SetQuietZone(int Value);
    TQRErrorLevels ErrorLevels() const { return FZXingQRCode->ErrorLevels(); }
    void SetErrorLevels(TQRErrorLevels Value);
    // The module size in pixel units (width and height alike).
    int PixelSize() const { return FPixelWidth; }
    void SetPixelSize(int Value);
    // The code page that makes the text an ECI segment (0: none).
    int Codepage() const { return FZXingQRCode->CodePage(); }
    void SetCodepage(int Value);

    const TZXingQRCode& QRCode() const { return *FZXingQRCode; }

private:
    std::unique_ptr<TZXingQRCode> FZXingQRCode;
};

} // namespace vekora
