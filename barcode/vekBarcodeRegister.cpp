#include "barcode/vekBarcodeRegister.h"
#include "core/report/vekCoreLibrary.h"

#include <QtCore/QtGlobal>

namespace vekora {

void vekRegisterBarcodes() {
    static const bool Registered = [] {
        // The report's own classes and bindings come first: the barcode objects name TvekView as parent.
        vekRegisterCore();
        return true;
    }();
    Q_UNUSED(Registered);
}

} // namespace vekora
