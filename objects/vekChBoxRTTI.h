#pragma once
// Scripts see the check-box view's class and its mark styles.

#include "script/runtime/tl_iinterpreter.h"

namespace vekora {

class TvekCheckBoxFunctions : public TtlRTTIModule {
public:
    explicit TvekCheckBoxFunctions(TtlScript* AScript);
};

} // namespace vekora
