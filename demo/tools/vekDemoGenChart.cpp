// The demo's chart samples.

#include "demo/tools/vekDemoGen.h"
#include "demo/tools/vekDemoGenSample.h"

namespace vekora {

void vekDemoWriteChartTemplates(const QString& Dir, TDataModule3* Data) {
    Q_UNUSED(Dir);
    Q_UNUSED(Data);
}

} // namespace vekora
