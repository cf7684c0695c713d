#pragma once
// The engine for scripts: the engine and outline classes with the members report scripts call
// (Engine.NewPage, Engine.ShowBand, Engine.AddAnchor, Outline.AddItem, ...).

#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QString>

namespace vekora {

class TvekEngineFunctions : public TtlRTTIModule {
public:
    explicit TvekEngineFunctions(TtlScript* AScript);

private:
    Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                       TtlMethodHelper* Caller);
};

} // namespace vekora
