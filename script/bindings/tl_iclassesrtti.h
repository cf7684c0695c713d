#pragma once
// Binding module of the base classes: the object root, persistent objects, collections, lists, string
// lists, streams and components as scripts use them.

#include "script/runtime/tl_iinterpreter.h"

class TtlClassesFunctions : public TtlRTTIModule {
public:
    explicit TtlClassesFunctions(TtlScript* AScript);

private:
    Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                       TtlMethodHelper* Caller);
    Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
    void SetProp(TObject* Instance, TClass ClassType, const QString& PropName, const Variant& Value);
};

// Adds the base-class, ini-file and dialog modules to tlRTTIModules (once). Programs that give scripts
// these classes call it before their scripts add their modules.
void tlRegisterClassesRTTI();
