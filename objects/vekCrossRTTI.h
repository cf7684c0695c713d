#pragma once
// Scripts fill script-driven cross-tabs and query built ones through these registrations.

#include "script/runtime/tl_iinterpreter.h"

namespace vekora {

class TvekCrossFunctions : public TtlRTTIModule {
public:
    explicit TvekCrossFunctions(TtlScript* AScript);

private:
    Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                       TtlMethodHelper* Caller);
    Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
    void SetProp(TObject* Instance, TClass ClassType, const QString& PropName, const Variant& Value);
};

} // namespace vekora
