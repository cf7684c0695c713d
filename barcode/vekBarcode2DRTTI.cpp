/*
 * Makes the two-dimensional barcode object, its property classes and their enumeration constants
 * known to a script engine, all while the module is being constructed.
 */
#include "barcode/vekBarcode2DRTTI.h"
#include "barcode/vekBarcode2DView.h"
#include "barcode/vekBarcodeProperties.h"

namespace vekora {

TvekBarcode2DFunctions::TvekBarcode2DFunctions(TtlScript* AScript) : TtlRTTIModule(AScript) {
    // In the order of the object's own kinds, so that each constant selects the kind it names.
    AScript->AddEnum(QStringLiteral("TvekBarcode2DType"),
                     QStringLiteral("bcCodeDataMatrix, bcCodePDF417, bcCodeQR"));
    // The lists written out by hand do not follow the C++ enums by themselves: a new member has to
    // be added here too, at the same position.
    AScript->AddEnum(
        QStringLiteral("TQRCodeEncoding"),
        QStringLiteral("qrAuto, qrNumeric, qrAlphanumeric, qrISO88591, qrUTF8NoBOM, qrUTF8BOM, qrShift_JIS"));
    AScript->AddEnum(QStringLiteral("TQRErrorLevels"), QStringLiteral("ecL, ecM, ecQ, ecH"));
    AScript->AddEnum(QStringLiteral("DatamatrixEncoding"),
                     QStringLiteral("Auto, Ascii, C40, Txt, Base256, X12, Edifact"));
    // These names come from the enum's type information, joined with commas into the form of the
    // other lists; the null pointer serves to select the enum by its type.
    AScript->AddEnum(QStringLiteral("DatamatrixSymbolSize"),
                     VekEnumTypeInfo((DatamatrixSymbolSize*)nullptr)->EnumNames.join(u','));
    AScript->AddEnum(
        QStringLiteral("PDF417ErrorCorrection"),
        QStringLiteral("AutoCorr, Level0, Level1, Level2, Level3, Level4, Level5, Level6, Level7, Level8"));
    AScript->AddEnum(QStringLiteral("PDF417CompactionMode"),
                     QStringLiteral("AutoCompaction, TextComp, Numeric, Binary"));
    // Parents go first: TUniqueProp is registered before the three classes that name it as their
    // base.
    AScript->AddClass(TUniqueProp::StaticClass(), QStringLiteral("TPersistent"));
    AScript->AddClass(TPDF417UniqueProperties::StaticClass(), QStringLiteral("TUniqueProp"));
    AScript->AddClass(TDataMatrixUniqueProperties::StaticClass(), QStringLiteral("TUniqueProp"));
    AScript->AddClass(TvekQRProperties::StaticClass(), QStringLiteral("TUniqueProp"));
    AScript->AddClass(TvekBarcode2DView::StaticClass(), QStringLiteral("TvekView"));
}

} // namespace vekora
