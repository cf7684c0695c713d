/*
 * Plugs the engine library into the report core through factories and class references, so that
 * reports obtain their engine and prepared pages by calling a stored function.
 */
#include "engine/vekEngineServices.h"

#include "core/platform/vekPrinter.h"
#include "core/report/vekCoreLibrary.h"
#include "core/report/vekServices.h"
#include "engine/vekEngine.h"
#include "engine/vekEngineRTTI.h"
#include "engine/vekPreviewForm.h"
#include "engine/vekPreviewPages.h"
#include "engine/vekQtPrinter.h"
#include "script/runtime/tl_iinterpreter.h"

namespace vekora {

void vekRegisterEngineServices() {
    vekRegisterCore();
    TvekReportServiceFactories& Services = vekReportServices();
    // Each call makes a new object for the given report; nothing here keeps or frees it.
    Services.CreateEngine = [](TvekReport* R) { return new TvekEngine(R); };
    Services.CreatePreviewPages = [](TvekReport* R) { return new TvekPreviewPages(R); };
    vekRegisterPreviewForm();
    vekSetPrinterClass(TvekPrinters::StaticClass());
    tlRegisterRTTIModule(&tlCreateRTTIModule<TvekEngineFunctions>);
}

} // namespace vekora
