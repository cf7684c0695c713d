#pragma once
// The component that stands for the "BasicScript" language on a form; its grammar is registered with the
// built-in languages (script/compiler/tl_ilanguages.h), which also registers this class for streaming.

#include "rtl/Component.h"

namespace vekora {

class TtlBasic : public TComponent {
    VEK_CLASS(TtlBasic, TComponent)
public:
    using TComponent::TComponent;
};

} // namespace vekora
