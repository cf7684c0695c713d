/*
 * Keeps the base's module image in step with the QR facade. A setter that affects the modules
 * hands its value to the facade and then calls Generate, which copies the modules and the error
 * text into the base. Nothing is deferred, so several changes in a row mean as many copies.
 */
#include "barcode/vekBarcodeQR.h"

namespace vekora {

TvekBarcodeQR::TvekBarcodeQR(TComponent* AOwner)
    : TvekBarcode2DBase(AOwner), FZXingQRCode(std::make_unique<TZXingQRCode>()) {
    // The facade is set directly and not through the setters, so Generate runs once, after text
    // and quiet zone are in place.
    FZXingQRCode->SetData(FText);
    FPixelWidth = 4;
    FPixelHeight = 4;
    FZXingQRCode->SetQuietZone(0);
    Generate();
}

TvekBarcodeQR::~TvekBarcodeQR() = default;

void TvekBarcodeQR::DeclareProperties(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("Encoding"), &TvekBarcodeQR::Encoding, &TvekBarcodeQR::SetEncoding);
    P.Prop(QStringLiteral("QuietZone"), &TvekBarcodeQR::QuietZone, &TvekBarcodeQR::SetQuietZone);
    P.Prop(QStringLiteral("ErrorLevels"), &TvekBarcodeQR::ErrorLevels, &TvekBarcodeQR::SetErrorLevels);
    P.Prop(QStringLiteral("PixelSize"), &TvekBarcodeQR::PixelSize, &TvekBarcodeQR::SetPixelSize);
    P.Prop(QStringLiteral("Codepage"), &TvekBarcodeQR::Codepage, &TvekBarcodeQR::SetCodepage);
}

void TvekBarcodeQR::Assign(TPersistent* Source) {
    inherited::Assign(Source);
    // A source of another class passes on only what the base copies; the QR options here stay as
    // they were.
    if (auto* Src = dynamic_cast<TvekBarcodeQR*>(Source)) {
        SetEncoding(Src->Encoding());
        SetQuietZone(Src->QuietZone());
        SetErrorLevels(Src->ErrorLevels());
        SetCodepage(Src->Codepage());
    }
    // The symbol shows the text just copied, not the one this generator had before.
    FZXingQRCode->SetData(FText);
    Generate();
}

void TvekBarcodeQR::SetText(const QString& Value) {
    inherited::SetText(Value);
    FZXingQRCode->SetData(Value);
    Generate();
}

void TvekBarcodeQR::SetEncoding(TQRCodeEncoding Value) {
    FZXingQRCode->SetEncoding(Value);
    Generate();
}

void TvekBarcodeQR::SetQuietZone(int Value) {
    FZXingQRCode->SetQuietZone(Value);
    Generate();
}

void TvekBarcodeQR::SetErrorLevels(TQRErrorLevels Value) {
    FZXingQRCode->SetErrorLevels(Value);
    Generate();
}

// No Generate here: the size changes how large a module is drawn, not which modules are dark.
void TvekBarcodeQR::SetPixelSize(int Value) {
    FPixelWidth = Value;
    FPixelHeight = Value;
}

void TvekBarcodeQR::SetCodepage(int Value) {
    FZXingQRCode->SetCodePage(Value);
    Generate();
}

void TvekBarcodeQR::Generate() {
    const int Side = FZXingQRCode->Rows();
    // Clearing comes first because the loop only marks dark modules. A version 1 symbol without a
    // quiet zone gives 21 by 21.
    ClearImage(Side, Side);
    for (int R = 0; R < Side; ++R)
        for (int K = 0; K < Side; ++K)
            if (FZXingQRCode->GetIsBlack(R, K)) SetDark(R, K);
    FErrorText = FZXingQRCode->Error();
}

} // namespace vekora
