#pragma once
// The component that stands for the "PascalScript" language on a form; its grammar is registered with the
// built-in languages (script/compiler/tl_ilanguages.h), which also registers this class for streaming.

#include "rtl/Component.h"

namespace vekora {

class TtlPascal : public TComponent {
    VEK_CLASS(TtlPascal, TComponent)
public:
    using TComponent::TComponent;
};

} // namespace vekora
