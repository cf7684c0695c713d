#pragma once
// Scripts see chart views with their series and bindings, and can add series by kind.

#include "script/runtime/tl_iinterpreter.h"

namespace vekora {

class TvekChartFunctions : public TtlRTTIModule {
public:
    explicit TvekChartFunctions(TtlScript* AScript);

private:
    Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                       TtlMethodHelper* Caller);
    Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
};

} // namespace vekora
