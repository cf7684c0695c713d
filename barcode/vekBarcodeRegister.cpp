/*
 * Registers the linear and then the 2-D barcode: for each, the view class, the object class and
 * the module with its script bindings.
 */
#include "barcode/vekBarcodeRegister.h"
#include "barcode/vekBarcode.h"
#include "barcode/vekBarcode2DRTTI.h"
#include "barcode/vekBarcode2DView.h"
#include "barcode/vekBarcodeRTTI.h"
#include "core/bindings/vekClassRTTI.h"
#include "core/designer/vekDsgnIntf.h"
#include "core/report/vekCoreLibrary.h"

#include <QtCore/QtGlobal>

namespace vekora {

void vekRegisterBarcodes() {
    // The initialiser of a function-local static runs once, even when threads call together; if it
    // throws, the next call runs it again from the start.
    static const bool Registered = [] {
        // The report's own classes and bindings come first: the barcode objects name TvekView as parent.
        vekRegisterCore();
        vekObjects()->RegisterObject1(TvekBarCodeView::StaticClass(), nullptr, QString(), QString(), 0, 123,
                                      {});
        RegisterClasses({TvekBarCodeObject::StaticClass()});
        tlRegisterRTTIModule(&tlCreateRTTIModule<TvekBarcodeFunctions>);
        vekObjects()->RegisterObject1(TvekBarcode2DView::StaticClass(), nullptr, QString(), QString(), 0, 123,
                                      {});
        RegisterClasses({Tvek2DBarCodeObject::StaticClass()});
        tlRegisterRTTIModule(&tlCreateRTTIModule<TvekBarcode2DFunctions>);
        return true;
    }();
    // The variable exists only for its initialiser, so this keeps compilers from warning that it
    // is unused.
    Q_UNUSED(Registered);
}

} // namespace vekora
