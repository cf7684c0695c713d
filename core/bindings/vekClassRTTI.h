#pragma once
// The report object model for scripts: the length units, the enumerations of the report classes, the
// classes from the object root through views, bands, pages, dialog objects and datasets to the report,
// the variables and style collections, the global variables, the date functions
// and the declarations of the conditional and aggregate functions (the report registers its own working
// aggregates before each run, and the last registration of a name is the one scripts find).
//
// Object arguments are checked: nil, a freed object or an object of another class is a script error.

#include "core/text/vekUnicodeUtils.h"
#include "rtl/Handles.h"
#include "script/bindings/tl_iclassesrtti.h"
#include "script/runtime/tl_iinterpreter.h"
#include <map>
#include <memory>

namespace vekora {

class TList;
class TvekComponent;

// The string list scripts create as TWideStrings; the lists of text objects are its base class.
class TtlWideStrings : public TvekWideStrings {
public:
    using inherited = TvekWideStrings;
    static TClass StaticClass() {
        static const TClassInfo VekClassInfo =
            TClassInfo::Make<TtlWideStrings>(QStringLiteral("TWideStrings"), TvekWideStrings::StaticClass());
        return &VekClassInfo;
    }
    TClass ClassType() const override { return StaticClass(); }
};

class TvekClassFunctions : public TtlRTTIModule {
public:
    explicit TvekClassFunctions(TtlScript* AScript);
    ~TvekClassFunctions() override;

private:
    Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                       TtlMethodHelper* Caller);
    Variant GetProp(TObject* Instance, TClass ClassType, const QString& PropName);
    void SetProp(TObject* Instance, TClass ClassType, const QString& PropName, const Variant& Value);
    // The list of a component's children (or of all its descendants), refreshed on every read; one list
    // per component and kind, freed with the module.
    Variant ObjectList(TvekComponent* Component, bool All);
    std::map<std::pair<TObjectHandle, bool>, std::unique_ptr<TList>> FLists;
};

// Adds the report classes module to the scripts made after the call (once; later calls do nothing).
void vekRegisterReportBindings();

// An object argument a script member cannot do without: nil, a freed object (tlObjectOf raises for it)
// and an object of another class are script errors.
template <class T> T* vekRttiObject(const Variant& Value) {
    TObject* Obj = tlObjectOf(Value);
    if (Obj == nullptr)
        throw EtlNilObject(QStringLiteral("A %1 is needed, not nil").arg(T::StaticClass()->ClassName()));
    if (!Obj->InheritsFrom(T::StaticClass()))
        throw EInvalidCast(QStringLiteral("Invalid class typecast: %1 is not a %2")
                               .arg(Obj->ClassName(), T::StaticClass()->ClassName()));
    return static_cast<T*>(Obj);
}

// Adds Class to the script under Ancestor; a class the script already has is returned as it is.
TtlClassVariable* vekRttiClass(TtlScript* S, TClass Class, const QString& Ancestor);

} // namespace vekora
