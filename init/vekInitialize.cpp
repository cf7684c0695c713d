#include "init/vekInitialize.h"

#include "barcode/vekBarcodeRegister.h"
#include "core/report/vekCoreLibrary.h"
#include "designer/vekDesgn.h"
#include "engine/vekEngineServices.h"
#include "export/pdf/vekExportPDF.h"
#include "export/vekExportLibrary.h"
#include "objects/vekObjectsRegister.h"

namespace vekora {

void vekInitialize() {
    // In the order of the layers: each library's classes may name those of the libraries below.
    vekRegisterCore();
    vekRegisterEngineServices();
    vekRegisterExportLibrary();
    vekRegisterExportPDF();
    vekRegisterObjects();
    vekRegisterBarcodes();
    // The designer stands above every object library: its palette and editors name their classes.
    vekRegisterDesigner();
}

} // namespace vekora
