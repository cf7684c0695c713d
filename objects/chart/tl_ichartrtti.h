#pragma once
// Scripts see the chart layer's classes and enumerations, and can clear, fill and count a series'
// points themselves.

#include "rtl/Component.h"
#include "script/runtime/tl_iinterpreter.h"

namespace vekora {

class TtlChartFunctions : public TtlRTTIModule {
public:
    explicit TtlChartFunctions(TtlScript* AScript);

private:
    Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                       TtlMethodHelper* Caller);
    Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
    void SetProp(TObject* Instance, TClass ClassType, const QString& PropName, const Variant& Value);
};

// Lets applications refer to the chart binding module.
class TtlChartRTTI : public TComponent {
    VEK_CLASS(TtlChartRTTI, TComponent)
public:
    explicit TtlChartRTTI(TComponent* AOwner) : TComponent(AOwner) {}
};

} // namespace vekora
