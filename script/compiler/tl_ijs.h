#pragma once
// The component that stands for the "JScript" language on a form; its grammar is registered with the
// built-in languages (script/compiler/tl_ilanguages.h), which also registers this class for streaming.

#include "rtl/Component.h"

namespace vekora {

class TtlJScript : public TComponent {
    VEK_CLASS(TtlJScript, TComponent)
public:
    using TComponent::TComponent;
};

} // namespace vekora
