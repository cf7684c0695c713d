// The demo's cross-tab samples.

#include "demo/tools/vekDemoGen.h"
#include "demo/tools/vekDemoGenSample.h"

namespace vekora {

void vekDemoWriteCrossTabTemplates(const QString& Dir, TDataModule3* Data) {
    Q_UNUSED(Dir);
    Q_UNUSED(Data);
}

} // namespace vekora
