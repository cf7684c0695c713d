#include "engine/vekEngineServices.h"
#include "core/report/vekServices.h"

void vekRegisterEngineServices() {
    TvekReportServiceFactories& Services = vekReportServices();
    Q_UNUSED(Services);
    // The engine and the prepared-pages store register here as they land.
}
