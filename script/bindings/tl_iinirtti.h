#pragma once
// Binding module of the ini files, with storing a string list in a section and moving the whole ini text
// to and from a stream.

#include "rtl/Component.h"
#include "script/runtime/tl_iinterpreter.h"

namespace vekora {

class TtlIniFunctions : public TtlRTTIModule {
public:
    explicit TtlIniFunctions(TtlScript* AScript);

private:
    Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                       TtlMethodHelper* Caller);
};

// Marker component whose presence links the ini-file module.
class TtlIniRTTI : public TComponent {
    VEK_CLASS(TtlIniRTTI, TComponent)
public:
    using TComponent::TComponent;
};

// Adds the ini-file module to tlRTTIModules (once) and registers its marker class; after the base
// classes, whose TObject the ini files derive from.
void tlRegisterIniRTTI();

} // namespace vekora
