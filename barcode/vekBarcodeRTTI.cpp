/*
 * Makes the linear barcode view and the names of its symbologies known to the script passed to the
 * constructor.
 */
#include "barcode/vekBarcodeRTTI.h"
#include "barcode/vekBarcode.h"

namespace vekora {

TvekBarcodeFunctions::TvekBarcodeFunctions(TtlScript* AScript) : TtlRTTIModule(AScript) {
    // The adjacent literals join into one list; the comma and space ending each piece keep names
    // such as bcCode39 and bcCode39Extended apart.
    AScript->AddEnum(
        QStringLiteral("TvekBarcodeType"),
        QStringLiteral("bcCode_2_5_interleaved, bcCode_2_5_industrial, bcCode_2_5_matrix, bcCode39, "
                       "bcCode39Extended, bcCode128A, bcCode128B, bcCode128C, bcCode93, "
                       "bcCode93Extended, bcCodeMSI, bcCodePostNet, bcCodeCodabar, bcCodeEAN8, "
                       "bcCodeEAN13, bcCodeUPC_A, bcCodeUPC_E0, bcCodeUPC_E1, bcCodeUPC_Supp2, "
                       "bcCodeUPC_Supp5, bcCodeEAN128A, bcCodeEAN128B, bcCodeEAN128C"));
    // The parent is given by name, so the core bindings with TvekView are registered before this
    // module.
    AScript->AddClass(TvekBarCodeView::StaticClass(), QStringLiteral("TvekView"));
}

} // namespace vekora
