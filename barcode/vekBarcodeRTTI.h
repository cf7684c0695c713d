#pragma once
// Scripts see the linear barcode view's class and the names of its symbologies.

#include "script/runtime/tl_iinterpreter.h"

namespace vekora {

class TvekBarcodeFunctions : public TtlRTTIModule {
public:
    explicit TvekBarcodeFunctions(TtlScript* AScript);
};

} // namespace vekora
