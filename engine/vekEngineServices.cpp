#include "engine/vekEngineServices.h"
#include "core/report/vekServices.h"
#include "engine/vekEngine.h"
#include "engine/vekPreviewForm.h"
#include "engine/vekPreviewPages.h"

namespace vekora {

void vekRegisterEngineServices() {
    TvekReportServiceFactories& Services = vekReportServices();
    Services.CreateEngine = [](TvekReport* R) { return new TvekEngine(R); };
    Services.CreatePreviewPages = [](TvekReport* R) { return new TvekPreviewPages(R); };
    vekRegisterPreviewForm();
    // The engine and the prepared-pages store register here as they land.
}

} // namespace vekora
