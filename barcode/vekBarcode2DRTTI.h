#pragma once
// Scripts see the 2-D barcode object, its property objects and the enumerations of their options.

#include "script/runtime/tl_iinterpreter.h"

namespace vekora {

class TvekBarcode2DFunctions : public TtlRTTIModule {
public:
    explicit TvekBarcode2DFunctions(TtlScript* AScript);
};

} // namespace vekora
