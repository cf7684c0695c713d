#pragma once
// Scripts see the gradient view's class and its pattern names.

#include "script/runtime/tl_iinterpreter.h"

namespace vekora {

class TvekGradientFunctions : public TtlRTTIModule {
public:
    explicit TvekGradientFunctions(TtlScript* AScript);
};

} // namespace vekora
