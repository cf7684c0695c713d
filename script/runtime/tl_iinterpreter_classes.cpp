// Host classes made visible to scripts: their members, event bridges, and the registration operations of
// a script (classes, routines, objects, components, binding modules).

#include "rtl/Component.h"
#include "rtl/Handles.h"
#include "rtl/TypInfo.h"
#include "script/bindings/tl_isysrtti.h"
#include "script/compiler/tl_iconst.h"
#include "script/compiler/tl_ilanguages.h"
#include "script/runtime/tl_iinterpreter.h"
#include "script/runtime/tl_itools.h"
#include <QtCore/QHash>
#include <utility>
#include <vector>

namespace vekora {

namespace {
namespace tl_iinterpreter_classes_cpp {

// The installed script bridges by object handle and upper-cased event name, so that a new assignment
// replaces the bridge it supersedes.
using TBridgeKey = QPair<qint64, QString>;
// The map is built on first use and does not own the bridges. TtlEventHelper::SetValue inserts
// them, a script holds them, and the destructor of a bridge takes out its own entry. A pointer
// found here therefore belongs to a bridge that still exists.
QHash<TBridgeKey, TtlCustomEvent*>& InstalledBridges() {
    static QHash<TBridgeKey, TtlCustomEvent*> Bridges;
    return Bridges;
}

[[noreturn]] void RaiseNilMember(const QString& Name) {
    throw EtlNilObject(QStringLiteral("Member %1 used on a nil object").arg(Name));
}

// A nil object or a nil class passes unchecked; callers that need an object must test for nil
// themselves.
void CheckMemberClass(TObject* Obj, TClass ClassRef, const QString& Name) {
    if (Obj != nullptr && ClassRef != nullptr && !Obj->InheritsFrom(ClassRef))
        throw EInvalidCast(QStringLiteral("Invalid class typecast: %1 has no member %2 of %3")
                               .arg(Obj->ClassName(), Name, ClassRef->ClassName()));
}

// Whether a member was reached through the class name itself, without a cast argument.
bool ReachedThroughClass(const TtlCustomHelper* Helper) {
    // The parent must be a class symbol and must carry no value. A cast gives the same kind of
    // parent but leaves its argument in FParentValue, so a cast of an object does not count as
    // class-level access.
    return Helper->FParentRef != nullptr && Helper->FParentRef->Is(tlscClass) &&
           (Helper->FParentValue.IsNull() || Helper->FParentValue.IsEmpty());
}

// The object a callback member works on: nil only for class-level access.
TObject* CallbackInstance(const TtlCustomHelper* Helper, TClass ClassRef) {
    // There are three outcomes. A live object is checked against ClassRef and returned. A nil
    // parent that is not the bare class name raises an error, so callbacks need not expect it. A
    // member without a class or without a parent, such as a global routine, gets nil.
    TObject* Obj = tlObjectOf(Helper->FParentValue);
    if (Obj == nullptr) {
        if (ClassRef != nullptr && Helper->FParentRef != nullptr && !ReachedThroughClass(Helper))
            RaiseNilMember(Helper->FName);
        return nullptr;
    }
    CheckMemberClass(Obj, ClassRef, Helper->FName);
    return Obj;
}

// Maps the run-time type of a property to a script type. TypeName is filled for enumerations, sets
// and classes and is empty for the other kinds. Kinds without a case of their own are treated as
// integers.
TtlVarType PublishedKind(const TPropInfo* P, QString& TypeName) {
    const TTypeInfo* T = P->PropType()->Underlying();
    TypeName.clear();
    switch (T->Kind) {
    case tkInteger: return fvtInt;
    case tkChar:
    case tkWChar: return fvtChar;
    case tkEnumeration:
        // The name is set before the Boolean test, so a Boolean property returns fvtBool together
        // with its type name.
        TypeName = P->TypeName();
        if (T->Name.compare(QLatin1String("Boolean"), Qt::CaseInsensitive) == 0 ||
            T->Name.compare(QLatin1String("bool"), Qt::CaseInsensitive) == 0)
            return fvtBool;
        return fvtEnum;
    // Sets share fvtEnum with enumerations; only the type name tells the two apart.
    case tkSet: TypeName = P->TypeName(); return fvtEnum;
    case tkFloat: return fvtFloat;
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString: return fvtString;
    case tkClass:
        // The name of the actual class is preferred, and the declared type name serves when the
        // type information carries no class.
        TypeName = T->ClassType != nullptr ? T->ClassType->ClassName() : P->TypeName();
        return fvtClass;
    case tkVariant: return fvtVariant;
    case tkInt64: return fvtInt64;
    default: return fvtInt;
    }
}

// The class itself is compared first, then each ancestor up to the root. Comparing names means
// that this code needs no reference to the class it looks for.
bool ClassNameInChain(TClass AClass, const QString& Name) {
    for (TClass C = AClass; C != nullptr; C = C->ClassParent())
        if (C->ClassNameIs(Name)) return true;
    return false;
}

} // namespace tl_iinterpreter_classes_cpp
} // namespace

using namespace tl_iinterpreter_classes_cpp;

// Scripts carry objects as handles inside variants. Null and empty values mean no object; a value
// that is not marked as an object is converted to a number and looked up as a handle.
TObject* tlObjectOf(const Variant& Value) {
    if (Value.IsNull() || Value.IsEmpty()) return nullptr;
    const qint64 Handle = Value.IsObject() ? Value.RawInt64() : Value.ToInt64();
    return HandleToObject(Handle);
}

// The counterpart of tlObjectOf: the variant holds the handle, not the pointer, so reading it back
// goes through the handle table again.
Variant tlObjectToVariant(TObject* Obj) {
    return Variant::FromObject(ObjectToHandle(Obj));
}

// --- event bridges -----------------------------------------------------------------------------------

TtlCustomEvent::TtlCustomEvent(TObject* AInstance, TtlProcVariable* AHandler)
    : TtlCustomVariable(QString(), fvtVariant, QString()), FHandler(AHandler),
      FInstanceHandle(ObjectToHandle(AInstance)) {}

TtlCustomEvent::~TtlCustomEvent() {
    // This comes before the early returns, so that a bridge which was never installed goes dead as
    // well.
    FAlive.reset();
    // Only TtlEventHelper::SetValue fills FEventName, once the handler is on the object. The
    // temporary bridge it makes to clear an event keeps the name empty and leaves here without
    // touching the map or the object.
    if (FEventName.isEmpty()) return;
    auto& Bridges = InstalledBridges();
    const TBridgeKey Key(FInstanceHandle, FEventName);
    // The entry may be gone or may belong to another bridge. Going on in that case would take a
    // handler off the object that this bridge did not put there.
    if (Bridges.value(Key) != this) return;
    Bridges.remove(Key);
    // Take the handler off an object that outlives the bridge.
    if (!TObjectHandles::Instance().IsLive(FInstanceHandle) || !FEmptyMethod.has_value()) return;
    try {
        // The object and its property are looked up afresh, because the bridge keeps only a handle
        // and a name.
        TObject* Obj = HandleToObject(FInstanceHandle);
        if (const TPropInfo* P = GetPropInfo(Obj, FEventName); P != nullptr && P->Kind() == tkMethod)
            P->SetMethod(Obj, FEmptyMethod);
    } catch (const Exception&) {
        // A destructor must not throw; the stale handler does nothing once FAlive is gone.
    }
}

// The handle is tested first, so a bridge that outlives its object returns nil instead of a
// dangling pointer.
TObject* TtlCustomEvent::Instance() const {
    return TObjectHandles::Instance().IsLive(FInstanceHandle) ? HandleToObject(FInstanceHandle) : nullptr;
}

// Runs the script procedure with Args matched by position. Missing arguments take the default of
// the parameter and surplus ones are left as they are: with three Args and two parameters, Args[2]
// is neither read nor changed. A bridge without a handler does nothing.
void TtlCustomEvent::CallHandler(std::vector<Variant>& Args) {
    TtlProcVariable* Proc = FHandler;
    if (Proc == nullptr) return;
    // A guard is used so that the locals are also put back when the handler throws. Index is -1
    // when the procedure was not already running and nothing had to be saved; when an event fires
    // inside its own handler, the values of the outer run are saved first.
    struct Restore {
        TtlProcVariable* P;
        int Index;
        // The results are copied into Args before this runs, so an outer activation of the procedure
        // gets all its values back, by-reference parameters included.
        ~Restore() { P->RestoreLocalVariables(Index, false, nullptr); }
    } Guard{Proc, Proc->FExecuting ? Proc->SaveLocalVariables() : -1};
    const int Count = Proc->Count();
    for (int I = 0; I < Count; ++I) {
        TtlParamItem* Param = Proc->GetParam(I);
        Param->SetValue(static_cast<size_t>(I) < Args.size() ? Args[static_cast<size_t>(I)]
                                                             : Param->FDefValue);
    }
    // Reading the value of the procedure is what runs its body; the result is dropped here.
    Proc->GetValue();
    // Every parameter is copied back, not just the by-reference ones, so the caller has to pick
    // out those it wants to pass on to the event's own arguments.
    for (int I = 0; I < Count && static_cast<size_t>(I) < Args.size(); ++I)
        Args[static_cast<size_t>(I)] = Proc->GetParam(I)->FValue;
}

// The values are copied into a local vector, so whatever the handler writes to its parameters is
// lost. Events with by-reference parameters need the vector overload.
void TtlCustomEvent::CallHandler(std::initializer_list<Variant> Args) {
    std::vector<Variant> Values(Args);
    CallHandler(Values);
}

// --- properties --------------------------------------------------------------------------------------

TtlPropertyHelper::TtlPropertyHelper(const QString& AName, TtlVarType ATyp, const QString& ATypeName)
    : TtlCustomHelper(AName, ATyp, ATypeName) {}

// A published property with an object is read through its type information. Otherwise the host's
// callback is asked, and with neither of them the result is Null.
Variant TtlPropertyHelper::GetValue() {
    Variant Result = Variant::Null();
    TObject* Published = FIsPublished ? tlObjectOf(FParentValue) : nullptr;
    if (Published != nullptr) {
        // A cast object without the property reads Null.
        const TPropInfo* P = GetPropInfo(Published, FName);
        // Event properties are left at Null, since a method pointer has no script value.
        if (P != nullptr && P->Kind() != tkMethod) Result = P->GetValue(Published);
    } else if (FOnGetValue || FOnGetValueNew) {
        // The nil object reaches a host's callbacks of a published property as nil: they were set for it.
        TObject* Obj = FIsPublished ? nullptr : CallbackInstance(this, FClassRef);
        // If both callbacks are set, the one without the helper argument wins.
        Result = FOnGetValue ? FOnGetValue(Obj, FClassRef, FUppercaseName)
                             : FOnGetValueNew(Obj, FClassRef, FUppercaseName, this);
    }
    // Type information and callbacks may deliver a Boolean as a number. Any value but zero becomes
    // True, so 2 reads as True and not as 2.
    if (FTyp == fvtBool && Result.IsNumeric()) Result = Variant(Result.ToInt64() != 0);
    return Result;
}

// Writes follow the same split as GetValue. An assignment to a read-only, missing or event
// property is ignored without an error.
void TtlPropertyHelper::SetValue(const Variant& Value) {
    if (FIsReadOnly) return;
    TObject* Published = FIsPublished ? tlObjectOf(FParentValue) : nullptr;
    if (Published != nullptr) {
        TObject* Obj = Published;
        const TPropInfo* P = GetPropInfo(Obj, FName);
        if (P == nullptr || P->Kind() == tkMethod || P->IsReadOnly()) return;
        // A text given to a character property sets its first character, as a character of a string
        // variable does; a number stays a character code.
        const TTypeKind Kind = P->PropType()->Underlying()->Kind;
        // Assigning 'Hello' stores 'H', while an ordinal such as 65 skips this branch and reaches
        // the property unchanged.
        if ((Kind == tkChar || Kind == tkWChar) && !Value.IsOrdinal()) {
            const QString Text = Value.ToString();
            P->SetValue(Obj, Variant(Text.left(1)));
            return;
        }
        P->SetValue(Obj, Value);
    } else if (FOnSetValue || FOnSetValueNew) {
        TObject* Obj = FIsPublished ? nullptr : CallbackInstance(this, FClassRef);
        if (FOnSetValue)
            FOnSetValue(Obj, FClassRef, FUppercaseName, Value);
        else
            FOnSetValueNew(Obj, FClassRef, FUppercaseName, Value, this);
    }
}

// --- methods -----------------------------------------------------------------------------------------

TtlMethodHelper::TtlMethodHelper(const QString& Syntax, TtlScript* Script)
    : TtlCustomHelper(QString(), fvtVariant, QString()), FSyntax(Syntax) {
    // The declaration is parsed into a temporary symbol whose parts are then taken over. A
    // declaration that gives no symbol or no name is rejected here, before the helper can be added
    // to any list.
    std::unique_ptr<TtlCustomVariable> Parsed(ParseMethodSyntax(Syntax, Script));
    if (!Parsed || Parsed->FName.isEmpty())
        throw EConvertError(QStringLiteral("Invalid routine declaration: %1").arg(Syntax));
    FName = Parsed->FName;
    FUppercaseName = tlUpperName(FName);
    FTyp = Parsed->FTyp;
    FTypeName = Parsed->FTypeName;
    FIsMacro = Parsed->FIsMacro;
    // The swap hands the parameters to this helper, so they outlive the temporary symbol.
    FItems.swap(Parsed->FItems);
    // Routines cannot be assigned to. IndexMethodHelper sets this again for indexed properties,
    // which may be writable.
    FIsReadOnly = true;
}

// One callback serves both directions of an indexed property and tells them apart by name: a
// property Items arrives as ITEMS.GET or ITEMS.SET. A plain method keeps its bare upper-cased
// name.
QString TtlMethodHelper::CallName(bool IsSet) const {
    if (!FIndexMethod) return FUppercaseName;
    return FUppercaseName + (IsSet ? QStringLiteral(".SET") : QStringLiteral(".GET"));
}

// Returns the object to work on and sets ClassType. For a constructor the object is always nil and
// only ClassType matters; it is never nil on return, because that case raises an error.
TObject* TtlMethodHelper::ResolveInstance(TClass& ClassType) const {
    ClassType = FClassRef;
    if (FTyp != fvtConstructor) return CallbackInstance(this, FClassRef);
    // A constructor makes an object of the class the script named (or of the object it was called on).
    TObject* Obj = tlObjectOf(FParentValue);
    // The class of an object comes first, then the class named in the script, and last the class
    // the member was registered on. So a constructor registered on an ancestor but called through
    // a descendant's name makes the descendant.
    if (Obj != nullptr)
        ClassType = Obj->ClassType();
    else if (FParentRef != nullptr && FParentRef->Is(tlscClass))
        ClassType = static_cast<TtlClassVariable*>(FParentRef)->FClassRef;
    if (ClassType == nullptr) RaiseNilMember(FName);
    return nullptr;
}

// A callback has first call, with FOnCall before FOnCallNew. A constructor without a callback
// creates the object itself, and any other routine without one returns 0.
Variant TtlMethodHelper::GetValue() {
    TClass ClassType = nullptr;
    TObject* Obj = ResolveInstance(ClassType);
    const int N = Count();
    if (FOnCall) {
        // One array per call: a callback may run script code that calls this method again.
        Variant Args = VarArrayCreate({0, N - 1}, varVariant);
        // With no parameters the bounds are 0 to -1, which makes an empty array, and the loops do
        // nothing.
        for (int I = 0; I < N; ++I) Args.SetElement({I}, GetParam(I)->FValue);
        Variant Result = FOnCall(Obj, ClassType, CallName(false), Args);
        // The callback changes the array, not the parameters, so by-reference results have to be
        // carried back. Changes to the other elements are dropped.
        for (int I = 0; I < N; ++I)
            if (GetParam(I)->FIsVarParam) GetParam(I)->FValue = Args.GetElement({I});
        return Result;
    }
    if (FOnCallNew) {
        // A plain method's name is handed over as it is kept, without a copy per call.
        QString IndexName;
        // IndexName is declared outside the expression because Name is only a reference: the built
        // name must stay alive until the callback returns.
        const QString& Name = FIndexMethod ? (IndexName = CallName(false)) : FUppercaseName;
        // This callback works on the parameters of the helper directly, through GetVParam and
        // SetVParam, so nothing is copied back afterwards.
        return FOnCallNew(Obj, ClassType, Name, this);
    }
    if (FTyp == fvtConstructor) {
        // ClassType needs no nil test here, since ResolveInstance has already raised an error for
        // a constructor without a class.
        if (!ClassType->CanCreate())
            throw EAbstractError(
                QStringLiteral("Cannot create an instance of %1").arg(ClassType->ClassName()));
        TComponent* Owner = nullptr;
        // The first argument becomes the owner only if it is a component. With no arguments, or
        // with some other object first, the new instance is created without an owner.
        if (N > 0) {
            TObject* First = tlObjectOf(GetParam(0)->FValue);
            if (First != nullptr && First->InheritsFrom(TComponent::StaticClass()))
                Owner = static_cast<TComponent*>(First);
        }
        return tlObjectToVariant(ClassType->Create(Owner));
    }
    return Variant(0);
}

// Only writable indexed properties accept a value; an assignment to anything else is ignored.
void TtlMethodHelper::SetValue(const Variant& Value) {
    if (!FIndexMethod || FIsReadOnly) return;
    TClass ClassType = nullptr;
    TObject* Obj = ResolveInstance(ClassType);
    if (FOnCall) {
        const int N = Count();
        // The bounds 0 to N leave one element more than there are indexes, and the last one holds
        // the assigned value. For Items[3] := X the array is [3, X] and the name is ITEMS.SET.
        Variant Args = VarArrayCreate({0, N}, varVariant);
        for (int I = 0; I < N; ++I) Args.SetElement({I}, GetParam(I)->FValue);
        Args.SetElement({N}, Value);
        FOnCall(Obj, ClassType, CallName(true), Args);
    } else if (FOnCallNew) {
        // The guard clears the assigned value even if the callback throws, so the helper does not
        // hold on to it, or to anything it refers to, after the call.
        struct Reset {
            Variant& V;
            ~Reset() { V = Variant::Null(); }
        } Guard{FSetValue};
        FSetValue = Value;
        FOnCallNew(Obj, ClassType, CallName(true), this);
    }
}

// The index just past the parameters stands for the assigned value, matching the extra array
// element that FOnCall gets. With one index, 0 gives the index and 1 the value being set.
Variant TtlMethodHelper::GetVParam(int Index) const {
    if (Index == Count()) return FSetValue;
    return GetParam(Index)->FValue;
}

// Writes parameters only, so Index must lie between 0 and Count() - 1; the assigned value cannot
// be changed this way.
void TtlMethodHelper::SetVParam(int Index, const Variant& Value) {
    GetParam(Index)->FValue = Value;
}

// --- components and events ---------------------------------------------------------------------------

TtlComponentHelper::TtlComponentHelper(const QString& AName, const QString& AClassName)
    : TtlCustomHelper(AName, fvtClass, AClassName) {}

// The component is searched for by name in the actual parent object at each read. One helper
// therefore serves all instances of the class, and a component that has been freed or renamed
// gives an error and not an old pointer.
Variant TtlComponentHelper::GetValue() {
    TObject* Obj = tlObjectOf(FParentValue);
    TComponent* Found = nullptr;
    if (Obj != nullptr && Obj->InheritsFrom(TComponent::StaticClass()))
        Found = static_cast<TComponent*>(Obj)->FindComponent(FName);
    if (Found == nullptr) throw Exception(tlFormatMessage(SComponentError, FName));
    return tlObjectToVariant(Found);
}

// The name stands for a component that exists, so assigning to it is an error and not silently
// ignored as for a read-only property.
void TtlComponentHelper::SetValue(const Variant&) {
    throw Exception(tlFormatMessage(SComponentAssignError, FName));
}

TtlEventHelper::TtlEventHelper(const QString& AName, TtlEventClass AEvent)
    : TtlCustomHelper(AName, fvtString, QString()), FEvent(AEvent) {}

Variant TtlEventHelper::GetValue() {
    return Variant(QString());
}

// Value is the name of a script procedure, or 0 to clear the event. The object, the property, the
// bridge class and the procedure are all checked before the earlier bridge is removed, so an
// assignment that fails one of these checks leaves the old handler working.
void TtlEventHelper::SetValue(const Variant& Value) {
    TObject* Obj = tlObjectOf(FParentValue);
    if (Obj == nullptr) RaiseNilMember(FName);
    CheckMemberClass(Obj, FClassRef, FName);
    const TPropInfo* P = GetPropInfo(Obj, FName);
    if (P == nullptr || P->Kind() != tkMethod || P->IsReadOnly())
        throw EPropertyError(QStringLiteral("%1 has no event %2").arg(Obj->ClassName(), FName));
    if (FEvent == nullptr || FEvent->Create == nullptr)
        throw Exception(QStringLiteral("Event %1 has no bridge").arg(FName));

    const QString Text = Value.ToString();
    TtlProcVariable* Proc = nullptr;
    TtlScript* Owner = nullptr;
    if (Text != QLatin1String("0")) {
        // The search goes from this script outwards through its parents. The nearest symbol of
        // that name decides: if it is not a procedure the search ends, even if an outer script has
        // a procedure of the same name.
        for (TtlScript* S = FProgram; S != nullptr && Proc == nullptr; S = S->FParent)
            if (TtlCustomVariable* V = S->FindLocal(Text)) {
                if (!V->Is(tlscProc)) break;
                Proc = static_cast<TtlProcVariable*>(V);
                // The script that declares the procedure will hold the bridge, which may be a
                // parent of the script making the assignment.
                Owner = S;
            }
        if (Proc == nullptr) throw Exception(SEventError);
        // Only the number of parameters is compared, not their types. Without this test
        // CallHandler would quietly fill missing arguments with defaults or leave surplus ones
        // out.
        if (Proc->Count() != FEvent->ParamCount)
            throw Exception(QStringLiteral("Event handler %1 must take %2 parameters for %3")
                                .arg(Proc->FName)
                                .arg(FEvent->ParamCount)
                                .arg(FName));
    }

    // The bridge of an earlier assignment goes first (it takes its handler off the object).
    const TBridgeKey Key(ObjectToHandle(Obj), FUppercaseName);
    // The old bridge is taken out of its script before it is deleted, or the script would keep a
    // pointer to freed memory. Its destructor then removes the map entry, which leaves the key
    // free for the new bridge.
    if (TtlCustomEvent* Old = InstalledBridges().value(Key)) {
        if (Old->FOwnerScript != nullptr) Old->FOwnerScript->Remove(Old);
        delete Old;
    }

    // A bridge is made even to clear the event, because only the bridge can supply an empty method
    // of the right type. That one is freed on return and is never entered in the map.
    std::unique_ptr<TtlCustomEvent> Bridge(FEvent->Create(Obj, Proc));
    if (Proc == nullptr) {
        P->SetMethod(Obj, Bridge->GetEmptyMethod());
        return;
    }
    P->SetMethod(Obj, Bridge->GetMethod());
    // Kept so that the destructor can put the empty method back on the object.
    Bridge->FEmptyMethod = Bridge->GetEmptyMethod();
    // From here on the bridge counts as installed, and its destructor will clean up the map and
    // the object.
    Bridge->FEventName = FUppercaseName;
    Bridge->FOwnerScript = Owner;
    InstalledBridges().insert(Key, Bridge.get());
    // The script takes over the bridge; the map keeps only a plain pointer to it.
    Owner->Add(QString(), Bridge.release());
}

// --- class variables ---------------------------------------------------------------------------------

Variant TtlClassVariable::GetValue() {
    // With an argument: a cast, the value unchanged. Alone: no object (constructor members make them).
    TtlParamItem* Cast = GetParam(0);
    Variant Result = Cast->FValue;
    // The argument is cleared after each read, so that a later use of the class name alone does
    // not return the object of the previous cast.
    Cast->FValue = Variant::Null();
    return Result;
}

// Lists the published properties on first need, which spares classes that no script looks into. It
// is const because Find is, hence the casts below.
void TtlClassVariable::EnsurePublished() const {
    if (FUnlistedPublished == nullptr) return;
    // The pending class is cleared before the work starts: AddPublishedProperties calls this
    // method again, and that inner call must return at once instead of recursing without end.
    const TClass AClass = std::exchange(FUnlistedPublished, nullptr);
    auto& Items = const_cast<TtlItemList&>(FMembers).FItems;
    // The members added since the class was made come after its published properties.
    std::vector<TtlItemList*> Added = std::exchange(Items, {});
    try {
        const_cast<TtlClassVariable*>(this)->AddPublishedProperties(AClass);
    } catch (...) {
        // The members set aside are put back before the exception goes on, as they would otherwise
        // be lost to the class.
        Items.insert(Items.end(), Added.begin(), Added.end());
        throw;
    }
    // Find returns the first match, so this order lets a published property win over a member that
    // was added by hand under the same name.
    Items.insert(Items.end(), Added.begin(), Added.end());
}

void TtlClassVariable::AddPublishedProperties(TClass AClass) {
    // The class's own pending properties are listed first, so that they stay ahead of those added
    // here.
    EnsurePublished();
    if (AClass == nullptr) return;
    for (const TPropInfo* P : GetPropList(AClass, {}, true)) {
        // Events are left out because they need a bridge class, which AddEvent supplies.
        if (P->Kind() == tkMethod) continue;
        QString TypeName;
        const TtlVarType Typ = PublishedKind(P, TypeName);
        auto* Helper = new TtlPropertyHelper(P->Name(), Typ, TypeName);
        Helper->FIsPublished = true;
        Helper->FClassRef = AClass;
        Helper->FIsReadOnly = P->IsReadOnly();
        FMembers.Add(Helper);
    }
}

// The shared part of the method, constructor and index registrations. The syntax is parsed with
// FProgram as the script. The helper is in the member list before its callback is set, and
// FMembers holds it, so callers must not delete the returned pointer.
TtlMethodHelper* TtlClassVariable::AddMethodHelper(const QString& Syntax) {
    auto* Helper = new TtlMethodHelper(Syntax, FProgram);
    Helper->FClassRef = FClassRef;
    FMembers.Add(Helper);
    return Helper;
}

TtlMethodHelper* TtlClassVariable::AddMethod(const QString& Syntax, TtlCallMethodEvent CallEvent) {
    TtlMethodHelper* Helper = AddMethodHelper(Syntax);
    Helper->FOnCall = std::move(CallEvent);
    return Helper;
}

TtlMethodHelper* TtlClassVariable::AddMethod(const QString& Syntax, TtlCallMethodNewEvent CallEvent) {
    TtlMethodHelper* Helper = AddMethodHelper(Syntax);
    Helper->FOnCallNew = std::move(CallEvent);
    return Helper;
}

namespace {
namespace tl_iinterpreter_classes_cpp {
// "constructor Create(AOwner: TComponent)" becomes "function Create(AOwner: TComponent): Constructor".
QString ConstructorSyntax(const QString& Syntax) {
    const QString Trimmed = Syntax.trimmed();
    const qsizetype Blank = Trimmed.indexOf(u' ');
    // The first word is dropped, whatever it is. Text without a blank is taken as the bare name,
    // so "Create" becomes "function Create: Constructor".
    return QStringLiteral("function") + (Blank < 0 ? u' ' + Trimmed : Trimmed.mid(Blank)) +
           QStringLiteral(": Constructor");
}
} // namespace tl_iinterpreter_classes_cpp
} // namespace

TtlMethodHelper* TtlClassVariable::AddConstructor(const QString& Syntax, TtlCallMethodEvent CallEvent) {
    TtlMethodHelper* Helper = AddMethod(ConstructorSyntax(Syntax), std::move(CallEvent));
    // The type is set explicitly, because ResolveInstance and GetValue recognise a constructor by
    // this value.
    Helper->FTyp = fvtConstructor;
    return Helper;
}

TtlMethodHelper* TtlClassVariable::AddConstructor(const QString& Syntax, TtlCallMethodNewEvent CallEvent) {
    TtlMethodHelper* Helper = AddMethod(ConstructorSyntax(Syntax), std::move(CallEvent));
    Helper->FTyp = fvtConstructor;
    return Helper;
}

// Without a callback, GetValue creates the instance through the class itself and takes a component
// in the first argument as its owner.
TtlMethodHelper* TtlClassVariable::AddConstructor(const QString& Syntax) {
    TtlMethodHelper* Helper = AddMethodHelper(ConstructorSyntax(Syntax));
    Helper->FTyp = fvtConstructor;
    return Helper;
}

TtlEventHelper* TtlClassVariable::AddEvent(const QString& Name, TtlEventClass Event) {
    auto* Helper = new TtlEventHelper(Name, Event);
    // SetValue uses this class to refuse an object, reached by a cast for instance, that does not
    // descend from it.
    Helper->FClassRef = FClassRef;
    FMembers.Add(Helper);
    return Helper;
}

TtlPropertyHelper* TtlClassVariable::AddProperty(const QString& Name, const QString& TypeName,
                                                 TtlGetValueEvent GetEvent, TtlSetValueEvent SetEvent) {
    auto* Helper = new TtlPropertyHelper(Name, StrToVarType(TypeName, FProgram), TypeName);
    Helper->FClassRef = FClassRef;
    // A property without a setter is read-only. The test must come before SetEvent is moved from
    // below.
    Helper->FIsReadOnly = !SetEvent;
    Helper->FOnGetValue = std::move(GetEvent);
    Helper->FOnSetValue = std::move(SetEvent);
    FMembers.Add(Helper);
    return Helper;
}

TtlPropertyHelper* TtlClassVariable::AddPropertyEx(const QString& Name, const QString& TypeName,
                                                   TtlGetValueNewEvent GetEvent,
                                                   TtlSetValueNewEvent SetEvent) {
    auto* Helper = new TtlPropertyHelper(Name, StrToVarType(TypeName, FProgram), TypeName);
    Helper->FClassRef = FClassRef;
    // As in AddProperty, this is decided before the setter is moved away. The callbacks of this
    // variant also receive the helper itself.
    Helper->FIsReadOnly = !SetEvent;
    Helper->FOnGetValueNew = std::move(GetEvent);
    Helper->FOnSetValueNew = std::move(SetEvent);
    FMembers.Add(Helper);
    return Helper;
}

// Builds a function declaration from the index types, so that an indexed property goes through the
// ordinary method parser. Name Cells with types "Integer, String" and result Variant gives
// "function Cells(p0: Integer; p1: String): Variant". Empty parts between commas are skipped.
TtlMethodHelper* TtlClassVariable::IndexMethodHelper(const QString& Name, const QString& IndexTypes,
                                                     const QString& TypeName, bool AReadOnly) {
    QStringList Params;
    int Position = 0;
    for (const QString& Part : IndexTypes.split(u',', Qt::SkipEmptyParts))
        Params.append(QStringLiteral("p%1: %2").arg(Position++).arg(Part.trimmed()));
    TtlMethodHelper* Helper = AddMethodHelper(
        QStringLiteral("function %1(%2): %3").arg(Name, Params.join(QStringLiteral("; ")), TypeName));
    // Replaces the read-only state that the constructor of the helper sets for all routines.
    Helper->FIsReadOnly = AReadOnly;
    Helper->FIndexMethod = true;
    return Helper;
}

TtlMethodHelper* TtlClassVariable::AddIndexProperty(const QString& Name, const QString& IndexTypes,
                                                    const QString& TypeName, TtlCallMethodEvent CallEvent,
                                                    bool AReadOnly) {
    TtlMethodHelper* Helper = IndexMethodHelper(Name, IndexTypes, TypeName, AReadOnly);
    Helper->FOnCall = std::move(CallEvent);
    return Helper;
}

TtlMethodHelper* TtlClassVariable::AddIndexProperty(const QString& Name, const QString& IndexTypes,
                                                    const QString& TypeName, TtlCallMethodNewEvent CallEvent,
                                                    bool AReadOnly) {
    TtlMethodHelper* Helper = IndexMethodHelper(Name, IndexTypes, TypeName, AReadOnly);
    Helper->FOnCallNew = std::move(CallEvent);
    return Helper;
}

TtlMethodHelper* TtlClassVariable::AddDefaultProperty(const QString& Name, const QString& IndexTypes,
                                                      const QString& TypeName, TtlCallMethodEvent CallEvent,
                                                      bool AReadOnly) {
    TtlMethodHelper* Helper = AddIndexProperty(Name, IndexTypes, TypeName, std::move(CallEvent), AReadOnly);
    // A class has one default property, so a later call replaces the earlier choice, though both
    // stay available by name.
    FDefProperty = Helper;
    return Helper;
}

TtlMethodHelper* TtlClassVariable::AddDefaultProperty(const QString& Name, const QString& IndexTypes,
                                                      const QString& TypeName,
                                                      TtlCallMethodNewEvent CallEvent, bool AReadOnly) {
    TtlMethodHelper* Helper = AddIndexProperty(Name, IndexTypes, TypeName, std::move(CallEvent), AReadOnly);
    FDefProperty = Helper;
    return Helper;
}

void TtlClassVariable::AddComponent(TComponent* Component) {
    // A component without a name could not be addressed from a script, so it gets no member.
    if (Component == nullptr || Component->Name().isEmpty()) return;
    // The search includes the ancestors, so an inherited member of this name is kept and adding
    // the same form twice does no harm.
    if (Find(Component->Name(), true) != nullptr) return;
    FMembers.Add(new TtlComponentHelper(Component->Name(), Component->ClassName()));
}

// Looks through the members of this class, then through its ancestors, ignoring case. The nearest
// class wins, and within a class the member listed first.
TtlCustomVariable* TtlClassVariable::Find(const QString& Name, bool AllowComponents) const {
    const QString Key = tlUpperName(Name);
    const TtlClassVariable* C = this;
    // The ancestor chain is followed by name; a bound keeps a registration cycle from looping.
    for (int Depth = 0; C != nullptr && Depth < 256; ++Depth) {
        // The published properties must be listed before the scan, for each ancestor as well, or
        // they would not be found.
        C->EnsurePublished();
        for (TtlItemList* Item : C->FMembers.FItems) {
            auto* Member = static_cast<TtlCustomVariable*>(Item);
            if (Member->FUppercaseName != Key) continue;
            // A component that is not wanted ends the search with nil; it still hides a member of
            // the same name further up the chain.
            if (!AllowComponents && dynamic_cast<TtlComponentHelper*>(Member) != nullptr) return nullptr;
            return Member;
        }
        if (C->FAncestor.isEmpty() || C->FProgram == nullptr) break;
        // The ancestor is resolved at each lookup, so it may be registered after its descendant.
        // An ancestor name that is not registered ends the search.
        C = C->FProgram->FindClass(C->FAncestor);
    }
    return nullptr;
}

// --- registration in a script ------------------------------------------------------------------------

TtlClassVariable* TtlScript::AddClass(TClass AClass, const QString& Ancestor) {
    // Any symbol of that name blocks the registration, not only a class. Callers must be ready for
    // nil, also when the class was registered before.
    if (AClass == nullptr || Find(AClass->ClassName()) != nullptr) return nullptr;
    auto* Cls = new TtlClassVariable(AClass, Ancestor);
    Cls->FProgram = this;
    Add(Cls->FName, Cls);
    // The default property is copied once, at registration. The ancestor must already be
    // registered and have its default property by then, or the descendant does not get it.
    if (TtlClassVariable* Parent = Ancestor.isEmpty() ? nullptr : FindClass(Ancestor))
        Cls->FDefProperty = Parent->FDefProperty;
    return Cls;
}

TtlMethodHelper* TtlScript::AddMethod(const QString& Syntax, TtlCallMethodNewEvent CallEvent,
                                      const QString& Category, const QString& Description) {
    auto* Helper = new TtlMethodHelper(Syntax, this);
    Helper->FOnCallNew = std::move(CallEvent);
    Helper->FCategory = Category;
    // Without a description the name of the routine is used, so there is always a text to show.
    Helper->FDescription = Description.isEmpty() ? Helper->FName : Description;
    Add(Helper->FName, Helper);
    return Helper;
}

TtlMethodHelper* TtlScript::AddMethod(const QString& Syntax, TtlCallMethodEvent CallEvent,
                                      const QString& Category, const QString& Description) {
    auto* Helper = new TtlMethodHelper(Syntax, this);
    Helper->FOnCall = std::move(CallEvent);
    Helper->FCategory = Category;
    Helper->FDescription = Description.isEmpty() ? Helper->FName : Description;
    Add(Helper->FName, Helper);
    return Helper;
}

// A nil object is still declared, as a TObject variable, so that scripts naming it can find the
// symbol.
void TtlScript::AddObject(const QString& Name, TObject* Obj) {
    AddVariable(Name, Obj != nullptr ? Obj->ClassName() : QStringLiteral("TObject"), tlObjectToVariant(Obj));
}

// Makes a component and the components it owns available by name. The owned ones become members of
// the class, and TtlComponentHelper later finds them in the actual object.
void TtlScript::AddComponent(TComponent* Component) {
    if (Component == nullptr) return;
    TtlClassVariable* Cls = FindClass(Component->ClassName());
    if (Cls == nullptr) {
        // Only descendants of TForm and TDataModule are registered on the fly. Any other class
        // must be registered beforehand, or the component is left out without an error.
        if (ClassNameInChain(Component->ClassType(), QStringLiteral("TForm")))
            AddClass(Component->ClassType(), QStringLiteral("TForm"));
        else if (ClassNameInChain(Component->ClassType(), QStringLiteral("TDataModule")))
            AddClass(Component->ClassType(), QStringLiteral("TDataModule"));
        // The class is looked up again because AddClass may have refused the name, and neither
        // branch may have applied.
        Cls = FindClass(Component->ClassName());
        if (Cls == nullptr) return;
    }
    for (int I = 0; I < Component->ComponentCount(); ++I) Cls->AddComponent(Component->Components(I));
    AddObject(Component->Name(), Component);
}

void TtlScript::AddForm(TComponent* Form) {
    AddComponent(Form);
}

// --- binding modules ---------------------------------------------------------------------------------

std::vector<TtlRTTIModuleClass>& tlRTTIModules() {
    // The list is shared by all scripts and starts with the system functions, so these are always
    // the first module created.
    static std::vector<TtlRTTIModuleClass> Modules{&tlCreateRTTIModule<TtlSysFunctions>};
    return Modules;
}

void tlRegisterRTTIModule(TtlRTTIModuleClass AClass) {
    auto& Modules = tlRTTIModules();
    // Nil and repeated registrations are ignored, since a module listed twice would be created
    // twice in each script. A script that has already run AddRTTI does not see a new module until
    // ClearRTTI and another AddRTTI.
    if (AClass != nullptr && std::find(Modules.begin(), Modules.end(), AClass) == Modules.end())
        Modules.push_back(AClass);
}

void tlRegisterScriptEngine() {
    RegisterClass(TtlScript::StaticClass());
    tlRegisterBuiltInLanguages();
}

// Creates each registered module once for this script. Symbols added meanwhile carry the RTTI mark
// in FAddedBy, by which ClearRTTI can later tell them from the script's own.
void TtlScript::AddRTTI() {
    if (FRTTIAdded) return;
    const void* Saved = FAddedBy;
    FAddedBy = tlAddedByRTTI();
    FBulkAdding = true;
    // The guard also runs when a module throws, so the mark and the bulk mode do not leak into
    // later additions. Bulk mode is switched off before the pending entries are merged.
    struct Restore {
        TtlScript* S;
        const void* Saved;
        ~Restore() {
            S->FAddedBy = Saved;
            S->FBulkAdding = false;
            S->MergePending();
        }
    } Guard{this, Saved};
    // The module is created first, with this script as its argument, and then stored as an entry
    // without a name, so the script keeps it until ClearRTTI or its own end.
    for (TtlRTTIModuleClass Create : tlRTTIModules()) Add(QString(), Create(this));
    // Set last, so it is true only once every module has been created.
    FRTTIAdded = true;
}

void TtlScript::ClearRTTI() {
    if (!FRTTIAdded) return;
    // Entries still waiting to be merged must be in FItems first, or the loop would miss them.
    MergePending();
    // Going backwards keeps the indexes of the entries not yet visited valid while others are
    // erased.
    for (size_t I = FItems.size(); I-- > 0;) {
        // The entry is copied because erasing destroys the element in the list, while FreeEntry
        // still needs its pointers afterwards.
        const TEntry Entry = FItems[I];
        // Modules always go; a symbol goes only if it carries the RTTI mark. What the script or
        // its host added outside AddRTTI stays.
        if (Entry.Module == nullptr && (Entry.Symbol == nullptr || Entry.Symbol->FAddedBy != tlAddedByRTTI()))
            continue;
        FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(I));
        FreeEntry(Entry);
    }
    FRTTIAdded = false;
}

} // namespace vekora
