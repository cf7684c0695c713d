#pragma once
// Scripts see the dialog controls' classes with their published properties, and a list box's ItemIndex.

#include "script/runtime/tl_iinterpreter.h"

namespace vekora {

class TvekDialogControlsFunctions : public TtlRTTIModule {
public:
    explicit TvekDialogControlsFunctions(TtlScript* AScript);
};

} // namespace vekora
