#pragma once
// Binding module of the ini files, with storing a string list in a section and moving the whole ini text
// to and from a stream.

#include "script/runtime/tl_iinterpreter.h"

namespace vekora {

class TtlIniFunctions : public TtlRTTIModule {
public:
    explicit TtlIniFunctions(TtlScript* AScript);

private:
    Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                       TtlMethodHelper* Caller);
};

} // namespace vekora
