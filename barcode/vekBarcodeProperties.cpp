/*
 * Forwards the published options of the three 2-D symbologies to the generator that FWhose points
 * to. DeclareProperties ties each name to a getter and setter pair, and most pairs reach the
 * generator through Gen(), which is null while nothing, or a generator of another kind, is bound.
 * Getters then answer a fixed fallback and the setters that use Gen() do nothing, so a value
 * written to an unbound object is lost. Assign copies option by option through the same pairs, so
 * a limit in a setter applies to copies too.
 */
#include "barcode/vekBarcodeProperties.h"
#include "barcode/vekBarcodeDataMatrix.h"
#include "barcode/vekBarcodePDF417.h"
#include "barcode/vekBarcodeQR.h"

#include <algorithm>

namespace vekora {

// --- PDF417 ----------------------------------------------------------------------------------------

void TPDF417UniqueProperties::DeclareProperties(TPropertyBuilder& P) {
    using C = TPDF417UniqueProperties;
    // The inspector and the templates know the options by these strings, so a renamed one no
    // longer matches templates written with the old name.
    P.Prop(QStringLiteral("AspectRatio"), &C::AspectRatio, &C::SetAspectRatio);
    P.Prop(QStringLiteral("Columns"), &C::Columns, &C::SetColumns);
    P.Prop(QStringLiteral("Rows"), &C::Rows, &C::SetRows);
    P.Prop(QStringLiteral("ErrorCorrection"), &C::ErrorCorrection, &C::SetErrorCorrection);
    P.Prop(QStringLiteral("CodePage"), &C::CodePage, &C::SetCodePage);
    P.Prop(QStringLiteral("CompactionMode"), &C::CompactionMode, &C::SetCompactionMode);
    P.Prop(QStringLiteral("PixelWidth"), &C::PixelWidth, &C::SetPixelWidth);
    P.Prop(QStringLiteral("PixelHeight"), &C::PixelHeight, &C::SetPixelHeight);
}

// Looked up on every call and not cached, so after SetWhose binds another generator the next
// getter or setter follows it.
TvekBarcodePDF417* TPDF417UniqueProperties::Gen() const {
    return dynamic_cast<TvekBarcodePDF417*>(FWhose);
}

// A null Src covers both a null source and one of another class. An unbound source would hand over
// its fallbacks, such as aspect ratio 0.5 and code page 437, and overwrite real settings here.
// Without a PDF417 generator on this side, the two pixel setters would still change whatever
// FWhose points to.
void TPDF417UniqueProperties::Assign(TPersistent* Source) {
    auto* Src = dynamic_cast<TPDF417UniqueProperties*>(Source);
    if (Src == nullptr || Src == this || Src->Gen() == nullptr || Gen() == nullptr) return;
    // The generator encodes anew on each option change, so during the copy it can hold symbols
    // made from a mix of old and new options.
    SetAspectRatio(Src->AspectRatio());
    SetColumns(Src->Columns());
    SetRows(Src->Rows());
    SetErrorCorrection(Src->ErrorCorrection());
    SetCodePage(Src->CodePage());
    SetCompactionMode(Src->CompactionMode());
    SetPixelWidth(Src->PixelWidth());
    SetPixelHeight(Src->PixelHeight());
}

// The fallbacks of these getters equal the defaults in TvekPDF417Options and the generator's
// initial code page 437; a change there has to be repeated here.
double TPDF417UniqueProperties::AspectRatio() const {
    return Gen() ? Gen()->AspectRatio() : 0.5;
}
void TPDF417UniqueProperties::SetAspectRatio(double Value) {
    if (Gen()) Gen()->SetAspectRatio(Value);
}
int TPDF417UniqueProperties::Columns() const {
    return Gen() ? Gen()->Columns() : 0;
}
void TPDF417UniqueProperties::SetColumns(int Value) {
    if (Gen()) Gen()->SetColumns(Value);
}
int TPDF417UniqueProperties::Rows() const {
    return Gen() ? Gen()->Rows() : 0;
}
// A fixed shape needs both counts: with Columns 5 and Rows 0 the shape stays automatic, and only a
// nonzero Rows makes the 5 count.
void TPDF417UniqueProperties::SetRows(int Value) {
    if (Gen()) Gen()->SetRows(Value);
}
PDF417ErrorCorrection TPDF417UniqueProperties::ErrorCorrection() const {
    return Gen() ? Gen()->ErrorCorrection() : AutoCorr;
}
void TPDF417UniqueProperties::SetErrorCorrection(PDF417ErrorCorrection Value) {
    if (Gen()) Gen()->SetErrorCorrection(Value);
}
int TPDF417UniqueProperties::CodePage() const {
    return Gen() ? Gen()->CodePage() : 437;
}
void TPDF417UniqueProperties::SetCodePage(int Value) {
    if (Gen()) Gen()->SetCodePage(Value);
}
PDF417CompactionMode TPDF417UniqueProperties::CompactionMode() const {
    return Gen() ? Gen()->CompactionMode() : AutoCompaction;
}
void TPDF417UniqueProperties::SetCompactionMode(PDF417CompactionMode Value) {
    if (Gen()) Gen()->SetCompactionMode(Value);
}
// The module size belongs to the base class, so this pair uses FWhose without the cast and also
// works while a generator of another kind is bound.
int TPDF417UniqueProperties::PixelWidth() const {
    return FWhose ? FWhose->PixelWidth() : 2;
}
void TPDF417UniqueProperties::SetPixelWidth(int Value) {
    if (FWhose) FWhose->SetPixelWidth(Value);
}
int TPDF417UniqueProperties::PixelHeight() const {
    return FWhose ? FWhose->PixelHeight() : 8;
}
void TPDF417UniqueProperties::SetPixelHeight(int Value) {
    if (FWhose) FWhose->SetPixelHeight(Value);
}

// --- DataMatrix ------------------------------------------------------------------------------------

void TDataMatrixUniqueProperties::DeclareProperties(TPropertyBuilder& P) {
    using C = TDataMatrixUniqueProperties;
    P.Prop(QStringLiteral("CodePage"), &C::CodePage, &C::SetCodePage);
    P.Prop(QStringLiteral("PixelSize"), &C::PixelSize, &C::SetPixelSize);
    P.Prop(QStringLiteral("SymbolSize"), &C::SymbolSize, &C::SetSymbolSize);
    P.Prop(QStringLiteral("Encoding"), &C::Encoding, &C::SetEncoding);
}

// dynamic_cast needs the complete class, so vekBarcodeDataMatrix.h has to be included above; the
// forward declaration in the header is not enough.
TvekBarcodeDataMatrix* TDataMatrixUniqueProperties::Gen() const {
    return dynamic_cast<TvekBarcodeDataMatrix*>(FWhose);
}

void TDataMatrixUniqueProperties::Assign(TPersistent* Source) {
    auto* Src = dynamic_cast<TDataMatrixUniqueProperties*>(Source);
    // Without the check of Src->Gen(), a source with no DataMatrix generator would pass on code
    // page 1251 and module size 3 as if they had been chosen.
    if (Src == nullptr || Src == this || Src->Gen() == nullptr || Gen() == nullptr) return;
    SetCodePage(Src->CodePage());
    SetPixelSize(Src->PixelSize());
    SetSymbolSize(Src->SymbolSize());
    SetEncoding(Src->Encoding());
}

int TDataMatrixUniqueProperties::CodePage() const {
    return Gen() ? Gen()->CodePage() : 1251;
}
void TDataMatrixUniqueProperties::SetCodePage(int Value) {
    if (Gen()) Gen()->SetCodePage(Value);
}
int TDataMatrixUniqueProperties::PixelSize() const {
    return Gen() ? Gen()->PixelSize() : 3;
}
// The limit is applied before the generator sees the value: 0 and -3 both arrive as 2, while 5
// passes unchanged.
void TDataMatrixUniqueProperties::SetPixelSize(int Value) {
    if (Gen()) Gen()->SetPixelSize(std::max(Value, 2));
}
DatamatrixSymbolSize TDataMatrixUniqueProperties::SymbolSize() const {
    return Gen() ? Gen()->SymbolSize() : AutoSize;
}
void TDataMatrixUniqueProperties::SetSymbolSize(DatamatrixSymbolSize Value) {
    if (Gen()) Gen()->SetSymbolSize(Value);
}
DatamatrixEncoding TDataMatrixUniqueProperties::Encoding() const {
    return Gen() ? Gen()->Encoding() : Auto;
}
void TDataMatrixUniqueProperties::SetEncoding(DatamatrixEncoding Value) {
    if (Gen()) Gen()->SetEncoding(Value);
}

// --- QR Code ---------------------------------------------------------------------------------------

void TvekQRProperties::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekQRProperties;
    P.Prop(QStringLiteral("Encoding"), &C::Encoding, &C::SetEncoding);
    P.Prop(QStringLiteral("QuietZone"), &C::QuietZone, &C::SetQuietZone);
    P.Prop(QStringLiteral("ErrorLevels"), &C::ErrorLevels, &C::SetErrorLevels);
    P.Prop(QStringLiteral("PixelSize"), &C::PixelSize, &C::SetPixelSize);
    P.Prop(QStringLiteral("CodePage"), &C::CodePage, &C::SetCodePage);
}

TvekBarcodeQR* TvekQRProperties::Gen() const {
    return dynamic_cast<TvekBarcodeQR*>(FWhose);
}

// Copies the options but not the text. Four of these setters make the generator rebuild its image
// at once, while SetPixelSize only stores the size. SetCodePage comes last, so its run is the
// first to see all the new options and leaves the final symbol.
void TvekQRProperties::Assign(TPersistent* Source) {
    auto* Src = dynamic_cast<TvekQRProperties*>(Source);
    if (Src == nullptr || Src == this || Src->Gen() == nullptr || Gen() == nullptr) return;
    SetEncoding(Src->Encoding());
    SetQuietZone(Src->QuietZone());
    SetErrorLevels(Src->ErrorLevels());
    SetPixelSize(Src->PixelSize());
    SetCodePage(Src->CodePage());
}

TQRCodeEncoding TvekQRProperties::Encoding() const {
    return Gen() ? Gen()->Encoding() : qrAuto;
}
void TvekQRProperties::SetEncoding(TQRCodeEncoding Value) {
    if (Gen()) Gen()->SetEncoding(Value);
}
int TvekQRProperties::QuietZone() const {
    return Gen() ? Gen()->QuietZone() : 0;
}
void TvekQRProperties::SetQuietZone(int Value) {
    if (Gen()) Gen()->SetQuietZone(Value);
}
TQRErrorLevels TvekQRProperties::ErrorLevels() const {
    return Gen() ? Gen()->ErrorLevels() : ecL;
}
void TvekQRProperties::SetErrorLevels(TQRErrorLevels Value) {
    if (Gen()) Gen()->SetErrorLevels(Value);
}
int TvekQRProperties::PixelSize() const {
    return Gen() ? Gen()->PixelSize() : 4;
}
// The generator's own SetPixelSize has no lower limit, so the limit holds just for values that
// come through this object. If the source's generator was set directly to 1, Assign reads 1 and
// the target gets 2.
void TvekQRProperties::SetPixelSize(int Value) {
    if (Gen()) Gen()->SetPixelSize(std::max(Value, 2));
}
int TvekQRProperties::CodePage() const {
    return Gen() ? Gen()->Codepage() : 0;
}
void TvekQRProperties::SetCodePage(int Value) {
    if (Gen()) Gen()->SetCodepage(Value);
}

} // namespace vekora
