#pragma once
// The run-time objects of a compiled script: symbols and their values, script routines with their call
// protocol, designators (name chains), set constructors, statements, and the symbol table of a script.
//
// Evaluation never looks a name up: the compiler resolves every name to a symbol object once, and the
// trees below hold direct pointers. Hot paths (variable reads and writes, statement dispatch, routine
// calls) allocate nothing on the heap for scalar values.

#include "rtl/Component.h"
#include "rtl/Object.h"
#include "rtl/SysUtils.h"
#include "rtl/Variant.h"
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <any>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace vekora {

class TtlScript;
class TtlStatement;
class TtlCustomExpression;
class TtlExpression;
class TtlDesignator;
class TtlDesignatorItem;
class TtlParamItem;
class TtlXMLItem;
class TtlRTTIModule;
class TStream;

// Value assignments without the general assignment's call when neither value holds a text or an
// array (numbers, Booleans, Null): those are plain bytes.
inline bool tlPlainValue(const Variant& V) {
    // One comparison: texts and arrays are the two kinds after the last plain one.
    static_assert(int(VarKind::Array) == int(VarKind::String) + 1);
    return unsigned(V.Kind()) - unsigned(VarKind::String) > 1u;
}
// The plain value is copied field by field, not as a block: a value the caller has just built is read
// back from the stores that built it, which a wider read would have to wait for.
inline void tlAssignValue(Variant& To, const Variant& From) {
    if (tlPlainValue(To) && tlPlainValue(From))
        new (&To) Variant(From); // the plain value it replaces holds nothing to free
    else
        To = From;
}
inline void tlAssignValue(Variant& To, Variant&& From) {
    if (tlPlainValue(To) && tlPlainValue(From))
        new (&To) Variant(From);
    else
        To = std::move(From);
}

// A script routine nested deeper than the engine allows (runaway recursion).
class EtlStackOverflow : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EStackOverflow"); }
};

// A character position outside its string.
class EtlRangeError : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("ERangeError"); }
};

// How many script routine activations may be nested on one thread before EtlStackOverflow.
constexpr int tlMaxCallDepth = 1000;
// Script routine activations nested on this thread.
inline constinit thread_local int tlCallDepth = 0;
[[noreturn, gnu::noinline]] void tlRaiseStackOverflow();

// The kind of a symbol's value.
enum TtlVarType {
    fvtInt,
    fvtBool,
    fvtFloat,
    fvtChar,
    fvtString,
    fvtClass,
    fvtArray,
    fvtVariant,
    fvtEnum,
    fvtConstructor,
    fvtInt64
};

using TtlGetVariableValueEvent =
    std::function<Variant(const QString& VarName, TtlVarType VarTyp, const Variant& OldValue)>;
using TtlRunLineEvent =
    std::function<void(TtlScript* Sender, const QString& UnitName, const QString& SourcePos)>;
using TtlGetUnitEvent = std::function<void(TtlScript* Sender, const QString& UnitName, QString& UnitText)>;

// An owned list of items: parameters of a symbol, sub-statements of a statement, argument expressions
// of a designator item. Items may be nil (a set constructor marks ranges that way).
class TtlItemList {
public:
    TtlItemList() = default;
    TtlItemList(const TtlItemList&) = delete;
    TtlItemList& operator=(const TtlItemList&) = delete;
    virtual ~TtlItemList();

    // Frees every item.
    virtual void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }
    void Add(TtlItemList* Item) { FItems.push_back(Item); }
    // Takes the item out without freeing it.
    void Remove(TtlItemList* Item);
    // The item at Index; raises EListError outside the list.
    TtlItemList* GetListItem(int Index) const;

    std::vector<TtlItemList*> FItems;
};

// What a symbol object is, so that evaluation tests a bit instead of asking for the dynamic type.
enum TtlSymbolClass : quint16 {
    tlscVariable = 1 << 0,       // TtlVariable and descendants
    tlscStringVariable = 1 << 1, // TtlStringVariable
    tlscParam = 1 << 2,          // TtlParamItem
    tlscProc = 1 << 3,           // TtlProcVariable
    tlscDesignator = 1 << 4,     // TtlDesignator and descendants
    tlscHelper = 1 << 5,         // TtlCustomHelper and descendants
    tlscClass = 1 << 6,          // TtlClassVariable
    tlscType = 1 << 7,           // TtlTypeVariable
    tlscExpression = 1 << 8,     // TtlCustomExpression and descendants
    tlscConstant = 1 << 9,       // TtlOperandNode itself, a constant (not the nodes derived from it)
};

// Base of every symbol and value holder. Its items are its parameters (TtlParamItem).
class TtlCustomVariable : public TtlItemList {
public:
    TtlCustomVariable(const QString& AName, TtlVarType ATyp, const QString& ATypeName);

    virtual void SetValue(const Variant& Value);
    virtual Variant GetValue();
    // Whether the object of the handle is an instance of the class this symbol stands for (or of a
    // descendant). Only class symbols answer yes.
    virtual bool IsClassOf(const Variant& Handle) const;

    TtlParamItem* GetParam(int Index) const;
    TtlParamItem* Params(int Index) const { return GetParam(Index); }
    Variant* GetPValue() { return &FValue; }
    Variant* PValue() { return &FValue; }
    QString GetFullTypeName() const;
    int GetNumberOfRequiredParams() const;

    bool Is(TtlSymbolClass C) const { return (FSymbolClass & C) != 0; }

    const void* AddedBy() const { return FAddedBy; }
    void SetAddedBy(const void* Value) { FAddedBy = Value; }
    bool IsMacro() const { return FIsMacro; }
    bool IsReadOnly() const { return FIsReadOnly; }
    const QString& Name() const { return FName; }
    bool NeedResult() const { return FNeedResult; }
    TtlCustomVariable* RefItem() const { return FRefItem; }
    const QString& SourcePos() const { return FSourcePos; }
    const QString& SourceUnit() const { return FSourceUnit; }
    TtlVarType Typ() const { return FTyp; }
    const QString& TypeName() const { return FTypeName; }
    const QString& UppercaseName() const { return FUppercaseName; }
    Variant Value() { return GetValue(); }

    const void* FAddedBy = nullptr;
    bool FIsMacro = false;
    bool FIsReadOnly = false;
    QString FName;
    bool FNeedResult = true;
    TtlCustomVariable* FRefItem = nullptr;
    QString FSourcePos;
    QString FSourceUnit;
    TtlVarType FTyp;
    QString FTypeName;
    QString FUppercaseName;
    Variant FValue = Variant::Null();
    TtlGetVariableValueEvent FOnGetVarValue;

protected:
    quint16 FSymbolClass = 0;
};

// A script or host variable; constants and enumeration values are read-only variables.
class TtlVariable : public TtlCustomVariable {
public:
    TtlVariable(const QString& AName, TtlVarType ATyp, const QString& ATypeName);
    // Converts the value by the variable's kind; raises the variant conversion errors.
    void SetValue(const Variant& Value) override;
    Variant GetValue() override;
    // The stored value, without the host's value event.
    virtual Variant RawValue() const { return FValue; }
    virtual void SetRawValue(const Variant& Value) { FValue = Value; }
};

// A named type registered by the host; only its kind and type name matter.
class TtlTypeVariable : public TtlCustomVariable {
public:
    TtlTypeVariable(const QString& AName, TtlVarType ATyp, const QString& ATypeName);
};

// A variable of the string or character kind: the text lives in FStr.
class TtlStringVariable : public TtlVariable {
public:
    TtlStringVariable(const QString& AName, TtlVarType ATyp, const QString& ATypeName);
    void SetValue(const Variant& Value) override;
    Variant GetValue() override;
    Variant RawValue() const override { return FStr; }
    void SetRawValue(const Variant& Value) override { FStr = Value.ToString(); }

    QString FStr;
};

// A formal parameter of a routine or host method.
class TtlParamItem : public TtlCustomVariable {
public:
    TtlParamItem(const QString& AName, TtlVarType ATyp, const QString& ATypeName, bool AIsOptional,
                 bool AIsVarParam);

    const Variant& DefValue() const { return FDefValue; }
    void SetDefValue(const Variant& Value) { FDefValue = Value; }
    bool IsOptional() const { return FIsOptional; }
    bool IsVarParam() const { return FIsVarParam; }

    Variant FDefValue = Variant::Null();
    bool FIsOptional;
    bool FIsVarParam;
};

// A procedure or function declared in a script. Its local program holds "Result", the parameters and
// the local variables; its statement block is the routine body.
//
// The running activation keeps its values in those symbols, where compiled code reads them directly.
// A call into a routine that is active already first saves the active activation's values as a frame
// (one value per slot, in a buffer of the routine that keeps its capacity) and puts them back when the
// call ends, also when it raises. A call written as the routine's name keeps a frame of a few plain
// values on its own stack instead (TtlProcCallDesignator). The slots are resolved once from the local
// program, not per call, and not again while a frame is saved.
class TtlProcVariable : public TtlCustomVariable {
public:
    TtlProcVariable(const QString& AName, TtlVarType ATyp, const QString& ATypeName, TtlScript* AParent,
                    bool AIsFunc);
    ~TtlProcVariable() override;

    // A call: the caller has stored the argument values in the parameters.
    Variant GetValue() override;
    // GetValue without its call, for the designator that calls script routines. Again: the routine
    // is running already (a recursive call), which the activation then need not note or undo.
    template <bool Again = false> [[gnu::always_inline]] inline Variant Run();
    // Saves the active activation's values as a frame; returns the frame's index.
    int SaveLocalVariables();
    // Puts a saved frame back and drops it. With DItem, the values the ending call left in by-reference
    // parameters are then written to the caller's arguments (DItem's expressions); SkipVarParams keeps
    // the by-reference parameters' current values instead of the saved ones.
    void RestoreLocalVariables(int StackIndex, bool SkipVarParams, TtlDesignatorItem* DItem);
    // Appends a parameter and enters it in the local program under its name.
    void AddParam(TtlParamItem* Param);

    bool Executing() const { return FExecuting; }
    bool IsFunc() const { return FIsFunc; }
    TtlScript* Prog() const { return FProgram; }
    // Whether a parameter is passed by reference (its final value is written back to the argument).
    bool HasVarParams() const {
        if (FVarParamsCountedFor != FItems.size()) CountVarParams();
        return FHasVarParams;
    }

    // Whether a recursive call may save the frame as plain values, on the caller's own stack (see
    // TtlProcCallDesignator); then FrameValueSlots are the values to save.
    inline bool PlainFrame();
    Variant* const* FrameValueSlots() const { return FFrameValueSlots.data(); }
    size_t FrameSize() const { return FFrameValueSlots.size(); }
    // Whether the frame's slots were resolved from the local program as it is now.
    inline bool FrameSlotsCurrent() const;

    bool FExecuting = false;
    bool FIsFunc;
    TtlScript* FProgram;
    // Where each saved frame starts in FFrameValues, innermost last.
    std::vector<size_t> FVarsStack;
    // Frames saved on callers' stacks; the slots are not resolved again while one is saved.
    int FStackFrames = 0;

private:
    void ClearLocals();
    // The body of an activation whose marks are set: empties Result, runs the statements, gives Result.
    [[gnu::always_inline]] inline Variant Activate(TtlScript* Main);
    bool FramesSaved() const { return !FVarsStack.empty() || FStackFrames != 0; }
    // The symbols a frame holds: the variables and parameters of the local program.
    void ResolveFrameSlots();
    void CountVarParams() const;
    // Puts the values saved from Begin on back into the slots.
    void PutBack(size_t Begin, size_t End, bool SkipVarParams);
    // Empties Result before the body runs: a plain variable takes the empty value it took before.
    void ResetResult() {
        if (FEmptyResultKnown)
            tlAssignValue(FRefItem->FValue, FEmptyResult);
        else
            ResetResultFirst();
    }
    void ResetResultFirst();

    std::vector<TtlCustomVariable*> FFrameSlots;
    // The frame's value slots, or empty when a slot is not a plain value (a string variable keeps its
    // text apart): saving and restoring then go through FFrameSlots.
    std::vector<Variant*> FFrameValueSlots;
    std::vector<Variant> FFrameValues;
    quint64 FFrameSlotsVersion = ~quint64(0);
    mutable size_t FVarParamsCountedFor = ~size_t(0);
    mutable bool FHasVarParams = false;
    // What an emptied Result holds once converted to its type; found on the first call, and only for a
    // plain writable variable.
    Variant FEmptyResult;
    bool FEmptyResultKnown = false;
};

// Base of the members of host classes and of the array and string helpers: the designator hands it
// the symbol and value it was reached through before asking for a value.
class TtlCustomHelper : public TtlCustomVariable {
public:
    TtlCustomHelper(const QString& AName, TtlVarType ATyp, const QString& ATypeName);

    TtlCustomVariable* ParentRef() const { return FParentRef; }
    const Variant& ParentValue() const { return FParentValue; }
    TtlScript* Prog() const { return FProgram; }

    TtlCustomVariable* FParentRef = nullptr;
    Variant FParentValue;
    TtlScript* FProgram = nullptr;
};

// Element access of a variant array held by a symbol (FParentRef); the parameters are the indexes.
class TtlArrayHelper : public TtlCustomHelper {
public:
    // DimCount -1: three indexes of which the first is required; n >= 0: n required indexes.
    TtlArrayHelper(const QString& AName, int DimCount, TtlVarType ATyp, const QString& ATypeName);
    Variant GetValue() override;
    void SetValue(const Variant& Value) override;
};

// Character access of a string value (FParentValue); parameter 0 is the position, counted from 1.
// A position outside the text raises EtlRangeError.
class TtlStringHelper : public TtlCustomHelper {
public:
    TtlStringHelper();
    Variant GetValue() override;
    void SetValue(const Variant& Value) override;
};

// --- host classes (tl_iinterpreter_classes.cpp) ----------------------------------------------------------
//
// Objects reach scripts as handles of the live-object table (rtl/Handles.h). A member resolves the
// handle it was reached through before calling the host: a freed or unknown handle raises
// EInvalidPointer, an object that is not of the member's class raises EInvalidCast, and nil raises
// EtlNilObject except where nil has a meaning (a published property reads Null and ignores writes;
// members reached through the class name itself receive no instance).

class TtlPropertyHelper;
class TtlMethodHelper;
class TtlCustomEvent;

// A member called on nil.
class EtlNilObject : public Exception {
public:
    using Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EAccessViolation"); }
};

// Host callbacks. Instance is nil for class-level calls; ClassType is the class under which the member
// was registered (for constructors: the class the script named); the name is the member's upper-cased
// name, with ".GET" or ".SET" appended for index properties.
using TtlGetValueEvent = std::function<Variant(TObject* Instance, TClass ClassType, const QString& PropName)>;
using TtlSetValueEvent =
    std::function<void(TObject* Instance, TClass ClassType, const QString& PropName, const Variant& Value)>;
using TtlGetValueNewEvent = std::function<Variant(TObject* Instance, TClass ClassType,
                                                  const QString& PropName, TtlPropertyHelper* Caller)>;
using TtlSetValueNewEvent = std::function<void(TObject* Instance, TClass ClassType, const QString& PropName,
                                               const Variant& Value, TtlPropertyHelper* Caller)>;
// Params is a variant array with one element per parameter (by-reference results are written into it).
using TtlCallMethodEvent =
    std::function<Variant(TObject* Instance, TClass ClassType, const QString& MethodName, Variant& Params)>;
using TtlCallMethodNewEvent = std::function<Variant(TObject* Instance, TClass ClassType,
                                                    const QString& MethodName, TtlMethodHelper* Caller)>;

// The live object a script value holds: nil for Null, Unassigned and 0. Raises EInvalidPointer for a
// freed or unknown handle and the variant conversion error for a value that is no handle.
TObject* tlObjectOf(const Variant& Value);
// The script value of an object: its handle (0 for nil).
Variant tlObjectToVariant(TObject* Obj);

// What an event bridge class is: its name, the number of values its native event passes to the script
// procedure, and how to make one.
struct TtlEventClassInfo {
    QString ClassName;
    int ParamCount = 0;
    TtlCustomEvent* (*Create)(TObject* AInstance, TtlProcVariable* AHandler) = nullptr;
};
using TtlEventClass = const TtlEventClassInfo*;

// The event class of a bridge T, which declares `static constexpr int EventParamCount` and
// `static QString EventClassName()`, and a constructor (TObject*, TtlProcVariable*).
template <class T> TtlEventClass tlEventClassOf() {
    static const TtlEventClassInfo Info{T::EventClassName(), T::EventParamCount,
                                        [](TObject* AInstance, TtlProcVariable* AHandler) -> TtlCustomEvent* {
                                            return new T(AInstance, AHandler);
                                        }};
    return &Info;
}

// Stands in for a native event handler of a host object and calls a script procedure when the event
// fires. The script that holds the procedure owns the bridge (as an unnamed symbol); freeing the bridge
// takes its handler off the object when the object still lives, and a handler that outlives its bridge
// does nothing.
class TtlCustomEvent : public TtlCustomVariable {
public:
    TtlCustomEvent(TObject* AInstance, TtlProcVariable* AHandler);
    ~TtlCustomEvent() override;

    // The native handler to store in the object's event property: a std::function of the property's type.
    virtual std::any GetMethod() = 0;
    // An empty handler of the same type, stored when the bridge goes away.
    virtual std::any GetEmptyMethod() = 0;

    // Stores Args in the procedure's parameters (by position; missing ones take their defaults), runs it,
    // and writes the parameters' final values back into Args (by-reference results). Saves and restores
    // the procedure's locals when it is running already.
    void CallHandler(std::vector<Variant>& Args);
    void CallHandler(std::initializer_list<Variant> Args);

    TtlProcVariable* Handler() const { return FHandler; }
    // The host object, or nil once it has been freed.
    TObject* Instance() const;
    qint64 InstanceHandle() const { return FInstanceHandle; }

    TtlProcVariable* FHandler;
    qint64 FInstanceHandle;
    // Where the bridge is installed; set by the event helper.
    QString FEventName;
    TtlScript* FOwnerScript = nullptr;
    // GetEmptyMethod's result, kept for the destructor (which can no longer call the descendant).
    std::any FEmptyMethod;

protected:
    // Wraps a member of the bridge as a native handler that does nothing once the bridge is gone.
    template <class Self, class... A> std::function<void(A...)> MakeHandler(void (Self::*Member)(A...)) {
        std::weak_ptr<int> Alive = FAlive;
        Self* S = static_cast<Self*>(this);
        return [S, Member, Alive](A... Args) {
            if (Alive.lock()) (S->*Member)(std::forward<A>(Args)...);
        };
    }

private:
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
};

// A host property: published (through the property registry) or served by callbacks.
class TtlPropertyHelper : public TtlCustomHelper {
public:
    TtlPropertyHelper(const QString& AName, TtlVarType ATyp, const QString& ATypeName);
    Variant GetValue() override;
    void SetValue(const Variant& Value) override;

    bool IsPublished() const { return FIsPublished; }

    TClass FClassRef = nullptr;
    bool FIsPublished = false;
    TtlGetValueEvent FOnGetValue;
    TtlSetValueEvent FOnSetValue;
    TtlGetValueNewEvent FOnGetValueNew;
    TtlSetValueNewEvent FOnSetValueNew;
};

// A host method, a constructor, an index property or a routine of a binding module; made from its
// declaration text. Its items are its parameters.
class TtlMethodHelper : public TtlCustomHelper {
public:
    // Raises EConvertError for a declaration text without a name.
    TtlMethodHelper(const QString& Syntax, TtlScript* Script);
    // A call: the designator has stored the arguments in the parameters.
    Variant GetValue() override;
    // Assignment to an index property; ignored for other methods.
    void SetValue(const Variant& Value) override;

    // Parameter Index's current value; Index equal to the parameter count gives the value being assigned
    // in a ".SET" call. Raises EListError for other indexes.
    Variant GetVParam(int Index) const;
    void SetVParam(int Index, const Variant& Value);

    const QString& Category() const { return FCategory; }
    const QString& Description() const { return FDescription; }
    bool IndexMethod() const { return FIndexMethod; }
    const QString& Syntax() const { return FSyntax; }

    QString FCategory;
    TClass FClassRef = nullptr;
    QString FDescription;
    bool FIndexMethod = false;
    TtlCallMethodEvent FOnCall;
    TtlCallMethodNewEvent FOnCallNew;
    Variant FSetValue = Variant::Null();
    QString FSyntax;
    // The callback computes its result from the arguments alone: it runs no script code and writes no
    // script variable (set by the host that registers it; the by-reference parameters still count).
    bool FRunsNoScript = false;
    // Appends to a text what the callback's result gives as text, without making that text first: set
    // with the callback, for an append of the call to a text variable ("s := s + IntToStr(i)").
    using TtlTextAppender = void (*)(TtlMethodHelper* Caller, QString& To);
    TtlTextAppender FTextAppender = nullptr;
    // Gives the appender of the callback set now, which computes from the arguments alone.
    void SetTextAppender(TtlTextAppender Appender) {
        FTextAppender = Appender;
        FRunsNoScript = true;
    }

private:
    // The name the callbacks receive.
    QString CallName(bool IsSet) const;
    // The object the call works on, and the class the callback is told about.
    TObject* ResolveInstance(TClass& ClassType) const;
};

// A component owned by a host object, reached by its name.
class TtlComponentHelper : public TtlCustomHelper {
public:
    TtlComponentHelper(const QString& AName, const QString& AClassName);
    Variant GetValue() override;
    void SetValue(const Variant& Value) override;
};

// An event property of a host object; assigning a script procedure's name installs a bridge.
class TtlEventHelper : public TtlCustomHelper {
public:
    TtlEventHelper(const QString& AName, TtlEventClass AEvent);
    Variant GetValue() override;
    void SetValue(const Variant& Value) override;

    TClass FClassRef = nullptr;
    TtlEventClass FEvent;
};

// A host class registered in a script, with one member object per visible member. Used with an
// argument it is a cast (the value unchanged); objects are made by constructor members.
class TtlClassVariable : public TtlCustomVariable {
public:
    // Registers the published properties and the cast parameter.
    TtlClassVariable(TClass AClass, const QString& AAncestor);
    ~TtlClassVariable() override;
    Variant GetValue() override;
    bool IsClassOf(const Variant& Handle) const override;
    // Whether this class is Target's class or descends from it (by class reference, else by the chain
    // of registered ancestor names).
    bool InheritsFromClass(const TtlClassVariable* Target) const;

    // A constructor: the callback receives no instance and the class the script named, and returns the
    // new object's handle. Without a callback the object is made by the class's registered factory,
    // with the first argument as owner when it is a component.
    TtlMethodHelper* AddConstructor(const QString& Syntax, TtlCallMethodEvent CallEvent);
    TtlMethodHelper* AddConstructor(const QString& Syntax, TtlCallMethodNewEvent CallEvent);
    TtlMethodHelper* AddConstructor(const QString& Syntax);
    TtlMethodHelper* AddMethod(const QString& Syntax, TtlCallMethodEvent CallEvent);
    TtlMethodHelper* AddMethod(const QString& Syntax, TtlCallMethodNewEvent CallEvent);
    TtlEventHelper* AddEvent(const QString& Name, TtlEventClass Event);
    // Read-only when no setter is given.
    TtlPropertyHelper* AddProperty(const QString& Name, const QString& TypeName, TtlGetValueEvent GetEvent,
                                   TtlSetValueEvent SetEvent = nullptr);
    TtlPropertyHelper* AddPropertyEx(const QString& Name, const QString& TypeName,
                                     TtlGetValueNewEvent GetEvent, TtlSetValueNewEvent SetEvent = nullptr);
    // IndexTypes: comma text of the index types.
    TtlMethodHelper* AddIndexProperty(const QString& Name, const QString& IndexTypes, const QString& TypeName,
                                      TtlCallMethodEvent CallEvent, bool AReadOnly = false);
    TtlMethodHelper* AddIndexProperty(const QString& Name, const QString& IndexTypes, const QString& TypeName,
                                      TtlCallMethodNewEvent CallEvent, bool AReadOnly = false);
    TtlMethodHelper* AddDefaultProperty(const QString& Name, const QString& IndexTypes,
                                        const QString& TypeName, TtlCallMethodEvent CallEvent,
                                        bool AReadOnly = false);
    TtlMethodHelper* AddDefaultProperty(const QString& Name, const QString& IndexTypes,
                                        const QString& TypeName, TtlCallMethodNewEvent CallEvent,
                                        bool AReadOnly = false);
    // Adds a member for the component unless a member of its name exists.
    void AddComponent(TComponent* Component);
    void AddPublishedProperties(TClass AClass);
    // The member of that name here or in the registered ancestors, or nil; component members only when
    // AllowComponents.
    TtlCustomVariable* Find(const QString& Name, bool AllowComponents = true) const;

    const QString& Ancestor() const { return FAncestor; }
    TClass ClassRef() const { return FClassRef; }
    TtlCustomHelper* DefProperty() const { return FDefProperty; }
    int MembersCount() const {
        EnsurePublished();
        return FMembers.Count();
    }
    TtlCustomVariable* Members(int Index) const {
        EnsurePublished();
        return static_cast<TtlCustomVariable*>(FMembers.GetListItem(Index));
    }

    QString FAncestor;
    TClass FClassRef;
    TtlCustomHelper* FDefProperty = nullptr;
    TtlItemList FMembers;
    TtlScript* FProgram = nullptr;

private:
    // Lists the published properties of the class first among the members, once: most of the classes
    // a script registers are never looked into, so they are listed on the first look.
    void EnsurePublished() const;
    TtlMethodHelper* AddMethodHelper(const QString& Syntax);
    TtlMethodHelper* IndexMethodHelper(const QString& Name, const QString& IndexTypes,
                                       const QString& TypeName, bool AReadOnly);

    // The class whose published properties EnsurePublished still has to list; nil once listed.
    mutable TClass FUnlistedPublished = nullptr;
};

// --- designators ----------------------------------------------------------------------------------------

enum TtlDesignatorKind { dkOther, dkVariable, dkStringArray, dkArray };

// One link of a name chain: its symbol and the argument (or index) expressions written for it.
class TtlDesignatorItem : public TtlItemList {
public:
    TtlDesignatorItem() = default;
    TtlCustomVariable* Items(int Index) const { return static_cast<TtlCustomVariable*>(GetListItem(Index)); }
    bool Flag() const { return FFlag; }
    TtlCustomVariable* Ref() const { return FRef; }
    const QString& SourcePos() const { return FSourcePos; }

    bool FFlag = false;
    TtlCustomVariable* FRef = nullptr;
    QString FSourcePos;
};

// Resolves a late-bound designator from its saved IL; installed by the compiler. Returns a new
// designator (owned by the caller) or raises the compiler's error.
using TtlLateBindingResolver = TtlDesignator* (*)(TtlScript* Prog, TtlXMLItem* Source);
extern TtlLateBindingResolver tlLateBindingResolver;

// The run-time form of a name chain; its items are TtlDesignatorItem objects in chain order.
class TtlDesignator : public TtlCustomVariable {
public:
    explicit TtlDesignator(TtlScript* AProgram);
    ~TtlDesignator() override;

    Variant GetValue() override;
    void SetValue(const Variant& Value) override;
    // What appending the designator's value to the text To does, where that can be done without making
    // the value first; false, with nothing done, when GetValue must answer.
    virtual bool AppendValueText(QString& To) {
        (void)To;
        return false;
    }

    // Takes over the items and the description of another designator (which keeps the empty list).
    void Borrow(TtlDesignator* Other);
    // Computes type, writability and kind once all items are added.
    void Finalize();
    void CheckLateBinding();
    TtlDesignatorItem* Items(int Index) const { return static_cast<TtlDesignatorItem*>(GetListItem(Index)); }
    TtlDesignatorItem* GetItem(int Index) const { return Items(Index); }
    // Appends a new item for the symbol and returns it.
    TtlDesignatorItem* AddItem(TtlCustomVariable* Ref, const QString& SourcePos = QString());
    TtlDesignatorKind Kind() const { return FKind; }
    TtlXMLItem* LateBindingXmlSource() const { return FLateBindingXmlSource.get(); }
    // Takes ownership of the saved IL of a name chain resolved at its first evaluation.
    void SetLateBindingXmlSource(TtlXMLItem* Source);

    TtlDesignatorKind FKind = dkOther;
    TtlScript* FMainProg = nullptr;
    TtlScript* FProgram;
    TtlCustomVariable* FRef1 = nullptr;
    TtlDesignatorItem* FRef2 = nullptr;
    std::unique_ptr<TtlXMLItem> FLateBindingXmlSource;
    // A failed late binding raises its error again on every later evaluation.
    bool FLateBindingFailed = false;
    QString FLateBindingErrorClass;
    QString FLateBindingError;

private:
    Variant Walk(const Variant* AssignedValue);
};

// Finalizes a designator built item by item and returns it, or, for the simple kinds, the specialised
// designator that took over its items (the general one is then freed).
TtlDesignator* tlSpecializeDesignator(TtlDesignator* Designator);

class TtlVariableDesignator : public TtlDesignator {
public:
    using TtlDesignator::TtlDesignator;
    Variant GetValue() override { return FRefItem->GetValue(); }
    void SetValue(const Variant& Value) override { FRefItem->SetValue(Value); }
};

// A character of a string variable; FRef1 is the position expression. Positions outside the text
// raise EtlRangeError.
class TtlStringDesignator : public TtlDesignator {
public:
    using TtlDesignator::TtlDesignator;
    Variant GetValue() override;
    void SetValue(const Variant& Value) override;
};

// An element of a script array variable; FRef1 is the array helper, FRef2 the item with the indexes.
class TtlArrayDesignator : public TtlDesignator {
public:
    using TtlDesignator::TtlDesignator;
    Variant GetValue() override;
    void SetValue(const Variant& Value) override;

private:
    void PrepareHelper();
    // With an index expression for each of the helper's dimensions (1 to 3): evaluates them into
    // Indexes and returns their count; 0 when the general way must run.
    int ReadIndexes(int* Indexes);
    // Leaves the indexes read in the helper's parameters, for the helper to do the access.
    void HandIndexesToHelper(const int* Indexes, int Count);
};

// A call of a script routine written as its name alone (with or without arguments): what a recursive
// program does most, without the general walk's tests per link.
class TtlProcCallDesignator : public TtlDesignator {
public:
    using TtlDesignator::TtlDesignator;
    Variant GetValue() override;

private:
    // What a recursive call through an item may skip, found once for the routine's table version and
    // parameter count: whether the frame goes on the stack, and, for a single parameter taking a sum
    // or difference of two values that are always read in place ("n - 1"), where they lie.
    struct TQuickCall {
        const TtlDesignatorItem* For = nullptr;
        quint64 Version = 0;
        size_t ParamCount = 0;
        bool OnStack = false;
        const Variant* ArgLeft = nullptr; // nil: the arguments take the general way
        const Variant* ArgRight = nullptr;
        int ArgSign = 0;
        TtlCustomVariable* Param = nullptr;
    };
    void PlanQuickCall(TtlDesignatorItem* Item, TtlProcVariable* Proc);
    // Stores the planned argument when both values hold 32-bit integers whose sum stays one, into a
    // writable parameter holding a plain value; false when the general way must do it.
    inline bool StoreQuickArgument() const;

    TQuickCall FQuick;
};

// A call of a host routine or property written as its name alone ("IntToStr(i)"): the general walk of
// its one link, without the loop, the guard and the copies of the chain's value.
class TtlHostCallDesignator : public TtlDesignator {
public:
    using TtlDesignator::TtlDesignator;
    Variant GetValue() override;
    // When the routine has a text appender and its one argument is passed by value.
    bool AppendValueText(QString& To) override;

private:
    // Whether the routine takes its one argument by value (and then returns nothing through it).
    static bool TakesOneByValue(const TtlCustomHelper* Helper, const TtlDesignatorItem* Item);
    // Stores the arguments and readies the helper as the walk's first link does.
    void PrepareCall(TtlCustomHelper* Helper, TtlDesignatorItem* Item, bool ByValue);
};

// A set constructor: its items are expressions, a nil item between two of them marks a range.
class TtlSetExpression : public TtlCustomVariable {
public:
    TtlSetExpression();
    // The set as a variant array; a range shows as Null between its bounds.
    Variant GetValue() override;
    bool Check(const Variant& Value);
    TtlCustomVariable* Items(int Index) const { return static_cast<TtlCustomVariable*>(GetListItem(Index)); }
    void AddRange() { Add(nullptr); }
};

// Tests value membership in the variant array a set constructor produced (ranges as Null marks).
bool tlValueInSetArray(const Variant& Value, const Variant& SetArray);

// --- statements ---------------------------------------------------------------------------------------

// The truth of a condition, as a statement tests it. A comparison of two plain variables, parameters or
// constants ("i <= n", the test of a counting loop, "n < 2" in a recursive routine) is made in place while
// both hold 32-bit integers: the same answer as the general evaluation, without its virtual calls and copies.
// Any other form or value, or a variable with a value event, takes the general evaluation. The form is
// recognised at the first test.
class TtlCondition {
public:
    bool Test(TtlCustomExpression* E);
    // Recognises the form of E now, as the first Test would.
    void Prepare(TtlCustomExpression* E);
    // For a counting loop whose step adds to the variable Var in place: whether E is recognised as a
    // comparison with Var, read in place, on its left. Then TestStepped answers Test right after such a
    // step left the integer Value in Var without a value event, when the right side holds an integer
    // (false: Test must answer).
    inline bool HasOnLeft(const TtlCustomExpression* E, const TtlCustomVariable* Var) const;
    inline bool TestStepped(qint64 Value, bool& Answer) const;

private:
    void Recognise(TtlCustomExpression* E);

    TtlCustomExpression* FFor = nullptr; // the expression recognised
    const Variant* FLeft = nullptr;      // where the operands are read: a variable's or a constant's value
    const Variant* FRight = nullptr;
    TtlCustomVariable* FLeftVar = nullptr; // an operand's variable, whose value event would answer instead
    TtlCustomVariable* FRightVar = nullptr;
    unsigned FAnswers = 0; // bits 0, 1, 2: the answer for less, equal, greater; 0 when not recognised
};

// A block: its items are sub-statements, executed in order.
class TtlStatement : public TtlItemList {
public:
    TtlStatement(TtlScript* AProgram, const QString& AUnitName, const QString& ASourcePos);
    virtual void Execute();
    void RunLine();
    TtlStatement* Items(int Index) const { return static_cast<TtlStatement*>(GetListItem(Index)); }
    const QString& SourcePos() const { return FSourcePos; }
    const QString& UnitName() const { return FUnitName; }

    TtlScript* FProgram;
    QString FSourcePos;
    QString FUnitName;

    // Executes the sub-statements as a block (what Execute does for a plain block), without a call:
    // blocks run inside every statement and routine.
    [[gnu::always_inline]] inline void RunBlock();

protected:
    // Executes the sub-statements as a block.
    [[gnu::always_inline]] void ExecuteBlock() { RunBlock(); }
    // After a loop body: whether the loop ends; clears the continue flag otherwise.
    bool LoopShouldEnd() const;
    void LoopEnded() const;
};

class TtlAssignmentStmt : public TtlStatement {
public:
    using TtlStatement::TtlStatement;
    ~TtlAssignmentStmt() override;
    void Execute() override;
    // Chooses what is read and written at run time; called once the statement is complete.
    void Optimize();
    // Optimizes a statement that was executed without it; raises when its parts are missing.
    void Prepare();
    // What Execute does, for the statements that do more.
    [[gnu::always_inline]] inline void Assign();

    TtlDesignator* FDesignator = nullptr;
    TtlCustomExpression* FExpression = nullptr;
    TtlCustomVariable* FVar = nullptr;
    TtlCustomVariable* FExpr = nullptr;

protected:
    // The compound forms: target := target Op value (the target is read first). MayAppend lets a string
    // target grow in place; Concat appends a value that is not a string as its text.
    void ExecuteCompound(Variant (*Op)(const Variant&, const Variant&), bool MayAppend, bool Concat = false);

private:
    // Whether evaluating the value can neither run script code nor write a script variable, so that an
    // append need not watch its target meanwhile.
    bool ValueLeavesVariablesAlone();

    // What ValueLeavesVariablesAlone found for FValueFor: yes, no, or not yet known (-1); and the
    // variables the value reads, whose value events would ask the host instead.
    TtlCustomVariable* FValueFor = nullptr;
    signed char FValueAlone = -1;
    std::vector<TtlCustomVariable*> FValueReads;
};

// "return e" in a plain assignment to Result: it runs as that assignment followed by an exit would run in
// a block (both have its position), the exit's line hook included.
class TtlReturnStmt : public TtlAssignmentStmt {
public:
    using TtlAssignmentStmt::TtlAssignmentStmt;
    void Execute() override;
};

class TtlAssignPlusStmt : public TtlAssignmentStmt {
public:
    using TtlAssignmentStmt::TtlAssignmentStmt;
    void Execute() override;
};

// "s = s & e" (BasicScript's concatenation), folded as "+" is, so that a text grows in place.
class TtlAssignStrCatStmt : public TtlAssignmentStmt {
public:
    using TtlAssignmentStmt::TtlAssignmentStmt;
    void Execute() override;
};

class TtlAssignMinusStmt : public TtlAssignmentStmt {
public:
    using TtlAssignmentStmt::TtlAssignmentStmt;
    void Execute() override;
};

class TtlAssignMulStmt : public TtlAssignmentStmt {
public:
    using TtlAssignmentStmt::TtlAssignmentStmt;
    void Execute() override;
};

class TtlAssignDivStmt : public TtlAssignmentStmt {
public:
    using TtlAssignmentStmt::TtlAssignmentStmt;
    void Execute() override;
};

class TtlCallStmt : public TtlStatement {
public:
    using TtlStatement::TtlStatement;
    ~TtlCallStmt() override;
    void Execute() override;

    TtlDesignator* FDesignator = nullptr;
    QString FModificator; // empty, "+" or "-"
};

class TtlIfStmt : public TtlStatement {
public:
    TtlIfStmt(TtlScript* AProgram, const QString& AUnitName, const QString& ASourcePos);
    ~TtlIfStmt() override;
    void Execute() override;
    TtlCustomExpression* Condition() const { return FCondition; }
    TtlStatement* ElseStmt() const { return FElseStmt; }

    TtlCustomExpression* FCondition = nullptr;
    TtlStatement* FElseStmt;

private:
    TtlCondition FTest;
};

class TtlCaseSelector : public TtlStatement {
public:
    using TtlStatement::TtlStatement;
    ~TtlCaseSelector() override;
    bool Check(const Variant& Value) { return FSetExpression != nullptr && FSetExpression->Check(Value); }
    TtlSetExpression* SetExpression() const { return FSetExpression; }

    TtlSetExpression* FSetExpression = nullptr;
};

class TtlCaseStmt : public TtlStatement {
public:
    TtlCaseStmt(TtlScript* AProgram, const QString& AUnitName, const QString& ASourcePos);
    ~TtlCaseStmt() override;
    void Execute() override;
    TtlCustomExpression* Condition() const { return FCondition; }
    TtlStatement* ElseStmt() const { return FElseStmt; }

    TtlCustomExpression* FCondition = nullptr;
    TtlStatement* FElseStmt;
};

class TtlRepeatStmt : public TtlStatement {
public:
    using TtlStatement::TtlStatement;
    ~TtlRepeatStmt() override;
    void Execute() override;
    TtlCustomExpression* Condition() const { return FCondition; }
    bool InverseCondition() const { return FInverseCondition; }

    TtlCustomExpression* FCondition = nullptr;
    bool FInverseCondition = false; // do ... while: repeat while the condition holds

private:
    TtlCondition FTest;
};

class TtlWhileStmt : public TtlStatement {
public:
    using TtlStatement::TtlStatement;
    ~TtlWhileStmt() override;
    void Execute() override;
    TtlCustomExpression* Condition() const { return FCondition; }

    TtlCustomExpression* FCondition = nullptr;

private:
    TtlCondition FTest;
};

class TtlForStmt : public TtlStatement {
public:
    using TtlStatement::TtlStatement;
    ~TtlForStmt() override;
    void Execute() override;
    TtlCustomExpression* BeginValue() const { return FBeginValue; }
    bool Down() const { return FDown; }
    TtlCustomExpression* EndValue() const { return FEndValue; }
    TtlCustomVariable* Variable() const { return FVariable; }

    TtlCustomExpression* FBeginValue = nullptr;
    bool FDown = false;
    TtlCustomExpression* FEndValue = nullptr;
    TtlCustomVariable* FVariable = nullptr;
};

class TtlVbForStmt : public TtlStatement {
public:
    using TtlStatement::TtlStatement;
    ~TtlVbForStmt() override;
    void Execute() override;
    TtlCustomExpression* BeginValue() const { return FBeginValue; }
    TtlCustomExpression* EndValue() const { return FEndValue; }
    TtlCustomExpression* Step() const { return FStep; }
    TtlCustomVariable* Variable() const { return FVariable; }

    TtlCustomExpression* FBeginValue = nullptr;
    TtlCustomExpression* FEndValue = nullptr;
    TtlCustomExpression* FStep = nullptr;
    TtlCustomVariable* FVariable = nullptr;
};

class TtlCppForStmt : public TtlStatement {
public:
    TtlCppForStmt(TtlScript* AProgram, const QString& AUnitName, const QString& ASourcePos);
    ~TtlCppForStmt() override;
    void Execute() override;
    TtlStatement* FirstStmt() const { return FFirstStmt; }
    TtlCustomExpression* Expression() const { return FExpression; }
    TtlStatement* SecondStmt() const { return FSecondStmt; }

    TtlStatement* FFirstStmt;
    TtlCustomExpression* FExpression = nullptr;
    TtlStatement* FSecondStmt;

private:
    TtlCondition FTest;
};

class TtlTryStmt : public TtlStatement {
public:
    TtlTryStmt(TtlScript* AProgram, const QString& AUnitName, const QString& ASourcePos);
    ~TtlTryStmt() override;
    void Execute() override;
    bool IsExcept() const { return FIsExcept; }
    TtlStatement* ExceptStmt() const { return FExceptStmt; }

    bool FIsExcept = false;
    TtlStatement* FExceptStmt;
};

class TtlBreakStmt : public TtlStatement {
public:
    using TtlStatement::TtlStatement;
    void Execute() override;
};

class TtlContinueStmt : public TtlStatement {
public:
    using TtlStatement::TtlStatement;
    void Execute() override;
};

class TtlExitStmt : public TtlStatement {
public:
    using TtlStatement::TtlStatement;
    void Execute() override;
};

class TtlWithStmt : public TtlStatement {
public:
    using TtlStatement::TtlStatement;
    ~TtlWithStmt() override;
    void Execute() override;
    TtlDesignator* Designator() const { return FDesignator; }
    TtlCustomVariable* Variable() const { return FVariable; }

    TtlDesignator* FDesignator = nullptr;
    TtlCustomVariable* FVariable = nullptr;
};

// --- the script ----------------------------------------------------------------------------------------

// Base of the binding modules that register host types, classes and functions in a script; the script
// owns the instances it adds.
class TtlRTTIModule {
public:
    explicit TtlRTTIModule(TtlScript* AScript) : FScript(AScript) {}
    TtlRTTIModule(const TtlRTTIModule&) = delete;
    TtlRTTIModule& operator=(const TtlRTTIModule&) = delete;
    virtual ~TtlRTTIModule();
    TtlScript* Script() const { return FScript; }

protected:
    TtlScript* FScript;
};

// A binding module class: makes the module for a script.
using TtlRTTIModuleClass = TtlRTTIModule* (*)(TtlScript* AScript);

template <class T> TtlRTTIModule* tlCreateRTTIModule(TtlScript* AScript) {
    return new T(AScript);
}

// The binding module classes every script adds (TtlScript::AddRTTI), in order; the standard library is
// always the first. Made on first use.
std::vector<TtlRTTIModuleClass>& tlRTTIModules();
// Appends a module class unless it is listed already. Modules in static libraries register from code
// that the program runs (a static initialiser there may be dropped by the linker).
void tlRegisterRTTIModule(TtlRTTIModuleClass AClass);
// The script engine's start-up: registers the script component and the language components for
// component streaming, and the built-in languages. Run by the program's start-up; running it again
// does nothing.
void tlRegisterScriptEngine();

// Name upper-cased as symbol tables compare names. ASCII names (nearly all) skip the full case mapping,
// and one without lower-case letters comes back shared, without a copy: the binding modules upper-case
// every name they register and look up.
QString tlUpperName(const QString& Name);

// The owner stamp of symbols registered by binding modules (not an object).
inline const void* tlAddedByRTTI() {
    return reinterpret_cast<const void*>(quintptr(1));
}

// Set when any script is first given a line hook, and never cleared: until then a statement has no hook
// to look for in its chain of scripts.
inline std::atomic<bool> tlLineHookGiven{false};

// A script: its symbol table (sorted, names compared without regard to case, equal names allowed, the
// entry added last hiding earlier ones), its main block and the flags that statements read and write.
// Scripts nest: a routine's local program has the enclosing script as parent.
class TtlScript : public TComponent {
    VEK_CLASS(TtlScript, TComponent)
public:
    explicit TtlScript(TComponent* AOwner = nullptr);
    // Published: Lines (as text), SyntaxType and the four events, for component streams.
    static void DeclareProperties(TPropertyBuilder& P);
    TtlScript(const TtlScript&) = delete;
    TtlScript& operator=(const TtlScript&) = delete;
    virtual ~TtlScript();

    // Symbol table.
    void Add(const QString& Name, TtlCustomVariable* Symbol);
    void Add(const QString& Name, TtlRTTIModule* Module);
    void Remove(const void* Object);
    int Count() const { return static_cast<int>(FItems.size() + FPending.size()); }
    // The symbol at a table position (nil for a binding module); raises EListError outside the table.
    TtlCustomVariable* GetItem(int Index) const;
    TtlCustomVariable* Items(int Index) const { return GetItem(Index); }
    TtlCustomVariable* Find(const QString& Name) const;
    TtlCustomVariable* FindLocal(const QString& Name) const;
    TtlClassVariable* FindClass(const QString& Name) const;
    void Clear();
    void ClearItems(const void* Owner);
    void RemoveItems(const void* Owner);

    Variant GetVariables(const QString& Name) const;
    void SetVariables(const QString& Name, const Variant& Value);
    QString GetProgName() const;
    void SetProgName(const QString& Name);

    // Registration. Each is virtual so that a host's own script class can replace any of them; the
    // registrations that build on others (AddObject on AddVariable, AddForm on AddComponent, a new name
    // given to SetVariables) go through the replacement too. Classes, routines, objects and components
    // are in tl_iinterpreter_classes.cpp.
    // The new class variable, or nil when a symbol of the class's name exists already.
    virtual TtlClassVariable* AddClass(TClass AClass, const QString& Ancestor);
    virtual void AddConst(const QString& Name, const QString& TypeName, const Variant& Value);
    virtual void AddEnum(const QString& TypeName, const QString& Names);
    virtual void AddEnumSet(const QString& TypeName, const QString& Names);
    // The component under its name, its owned components as members of its class (forms and data
    // modules of unregistered classes get their class registered first).
    virtual void AddComponent(TComponent* Component);
    virtual void AddForm(TComponent* Form);
    // A routine served by a host callback; the description defaults to the routine's name.
    virtual TtlMethodHelper* AddMethod(const QString& Syntax, TtlCallMethodNewEvent CallEvent,
                                       const QString& Category = QString(),
                                       const QString& Description = QString());
    virtual TtlMethodHelper* AddMethod(const QString& Syntax, TtlCallMethodEvent CallEvent,
                                       const QString& Category = QString(),
                                       const QString& Description = QString());
    // A variable of the object's class holding its handle.
    virtual void AddObject(const QString& Name, TObject* Obj);
    virtual void AddVariable(const QString& Name, const QString& TypeName, const Variant& Value);
    virtual void AddType(const QString& TypeName, TtlVarType Typ);
    // Creates the binding modules of tlRTTIModules for this script (once); ClearRTTI frees them and
    // everything they registered.
    void AddRTTI();
    void ClearRTTI();

    // --- compilation (tl_iinterpreter_il.cpp) ---
    // Compiles Lines in the language SyntaxType (a first line "#language Name" overrides it). False
    // with ErrorMsg, ErrorPos and ErrorUnit set when the text does not compile; raises for a language
    // that is not registered and for a used unit that cannot be read.
    bool Compile();
    // Compile, then Execute when that succeeded; the compile result.
    bool Run();
    // The value of an expression in this script's language, evaluated where the script stands (inside
    // the running routine, if any). A text that does not compile gives its error message and sets
    // EvaluteRiseError; run-time errors propagate.
    Variant Evaluate(const QString& Expression);
    bool EvaluteRiseError() const { return FEvaluteRiseError; }
    // The intermediate code of Lines written into the stream (nothing when it does not compile), and a
    // program built from intermediate code read from a stream.
    void GetILCode(TStream* Stream);
    bool SetILCode(TStream* Stream);
    QStringList& Lines() { return FLines; }
    void SetLines(const QStringList& Value) { FLines = Value; }
    // The source as one text, a line feed after every line (as the grammars expect of a last line);
    // set, it is split at CR LF, LF or CR.
    QString LinesText() const;
    void SetLinesText(const QString& Value);
    QStringList& Macros() { return FMacros; }
    QStringList& IncludePath() { return FIncludePath; }
    bool ExtendedCharset() const { return FExtendedCharset; }
    void SetExtendedCharset(bool Value) { FExtendedCharset = Value; }
    void SetOnGetILUnit(TtlGetUnitEvent Value) { FOnGetILUnit = std::move(Value); }
    void SetOnGetUnit(TtlGetUnitEvent Value) { FOnGetUnit = std::move(Value); }
    // --- end of compilation ---

    // Execution.
    void Execute();
    void Terminate();
    Variant CallFunction(const QString& Name, const Variant& Params, bool NeedSearchParents = false);
    Variant CallFunction1(const QString& Name, Variant& Params, bool NeedSearchParents = false);
    Variant CallFunction2(TtlProcVariable* Func, const Variant& Params);
    void RunLine(const QString& UnitName, const QString& Index);
    void AddCodeLine(const QString& UnitName, const QString& APos);
    bool IsExecutableLine(int LineN, const QString& UnitName = QString()) const;

    // The position of the statement executed last.
    QString LastSourcePos() const;

    const void* AddedBy() const { return FAddedBy; }
    void SetAddedBy(const void* Value) { FAddedBy = Value; }
    bool ClearLocalVars() const { return FClearLocalVars; }
    void SetClearLocalVars(bool Value) { FClearLocalVars = Value; }
    const QString& ErrorMsg() const { return FErrorMsg; }
    const QString& ErrorPos() const { return FErrorPos; }
    const QString& ErrorUnit() const { return FErrorUnit; }
    bool IsRunning() const { return FIsRunning; }
    bool MainProg() const { return FMainProg; }
    void SetMainProg(bool Value) { FMainProg = Value; }
    TtlScript* Parent() const { return FParent; }
    void SetParent(TtlScript* Value) { FParent = Value; }
    TtlScript* ProgRunning() const { return FProgRunning; }
    TtlStatement* Statement() const { return FStatement; }
    bool UseClassLateBinding() const { return FUseClassLateBinding; }
    void SetUseClassLateBinding(bool Value) { FUseClassLateBinding = Value; }
    const QString& SyntaxType() const { return FSyntaxType; }
    void SetSyntaxType(const QString& Value) { FSyntaxType = Value; }
    const TtlRunLineEvent& OnRunLine() const { return FOnRunLine; }
    void SetOnRunLine(TtlRunLineEvent Value) {
        if (Value) tlLineHookGiven.store(true, std::memory_order_relaxed);
        FOnRunLine = std::move(Value);
    }
    void SetOnGetVarValue(TtlGetVariableValueEvent Value) { FOnGetVarValue = std::move(Value); }

    const void* FAddedBy = nullptr;
    bool FBreakCalled = false;
    bool FContinueCalled = false;
    bool FExitCalled = false;
    QString FErrorMsg;
    QString FErrorPos;
    QString FErrorUnit;
    bool FExtendedCharset = false;
    bool FIsRunning = false;
    QStringList FLines;
    QStringList FMacros;
    bool FMainProg = false;
    TtlGetUnitEvent FOnGetILUnit;
    TtlGetUnitEvent FOnGetUnit;
    // Given through SetOnRunLine only (see tlLineHookGiven).
    TtlRunLineEvent FOnRunLine;
    TtlGetVariableValueEvent FOnGetVarValue;
    TtlScript* FParent = nullptr;
    TtlScript* FProgRunning = nullptr;
    bool FRTTIAdded = false;
    TtlStatement* FStatement;
    QString FSyntaxType = QStringLiteral("PascalScript");
    bool FTerminated = false;
    QHash<QString, QSet<int>> FUnitLines;
    QStringList FIncludePath{QString()};
    bool FUseClassLateBinding = false;
    bool FEvaluteRiseError = false;
    bool FClearLocalVars = false;
    // The statement executed last (its position is FLastSourcePos); kept as a pointer so that a block
    // does not copy a text per statement.
    const TtlStatement* FLastStatement = nullptr;
    QString FProgName;
    // Changes whenever a symbol enters or leaves the table, so that what was resolved from it (a
    // routine's frame slots) is known to be stale.
    quint64 FTableVersion = 0;

private:
    struct TEntry {
        QString Key; // the name upper-cased
        QString Name;
        TtlCustomVariable* Symbol;
        TtlRTTIModule* Module;
    };
    void Insert(const QString& Name, TtlCustomVariable* Symbol, TtlRTTIModule* Module);
    // Sorts the entries added in bulk into the table.
    void MergePending() const;
    // The type symbol and one read-only constant per name: positions 0, 1, 2... or, for sets, 1, 2, 4...
    void AddEnumValues(const QString& TypeName, const QString& Names, bool AsSet);
    void FreeEntry(const TEntry& Entry);
    void ClearStatements();
    Variant CallProc(TtlProcVariable* Func, Variant* Params, bool WriteBack);

    std::vector<TEntry> FItems;
    // While the binding modules register (thousands of symbols), entries go here unsorted, newest last,
    // and are sorted into FItems once at the end: inserting each into the sorted table moved half of it
    // every time. FPendingIndex gives the newest pending symbol of a key, as look-ups go on meanwhile.
    bool FBulkAdding = false;
    mutable std::vector<TEntry> FPending;
    mutable QHash<QString, TtlCustomVariable*> FPendingIndex;
};

inline void TtlStatement::RunBlock() {
    TtlScript* P = FProgram;
    if (!P->FErrorPos.isEmpty()) P->FErrorPos.clear();
    // The jump flags are read only between statements: after the last one the block ends either way.
    const auto End = FItems.end();
    for (auto It = FItems.begin(); It != End;) {
        if (P->FTerminated) break;
        auto* Stmt = static_cast<TtlStatement*>(*It);
        P->FLastStatement = Stmt;
        try {
            Stmt->Execute();
        } catch (...) {
            // The innermost block that sees the failure records the statement that failed in it.
            if (P->FErrorPos.isEmpty()) P->FErrorPos = Stmt->FSourcePos;
            throw;
        }
        if (++It == End || P->FBreakCalled || P->FContinueCalled || P->FExitCalled) break;
    }
}

template <bool Again> inline Variant TtlProcVariable::Run() {
    if constexpr (Again)
        if (!FExecuting || !FProgram->FProgName.isSharedWith(FName)) [[unlikely]]
            return Run<false>();
    struct DepthGuard {
        DepthGuard() {
            if (tlCallDepth >= tlMaxCallDepth) [[unlikely]]
                tlRaiseStackOverflow();
            ++tlCallDepth;
        }
        ~DepthGuard() { --tlCallDepth; }
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;
    } Depth;
    TtlScript* const P = FProgram;
    TtlScript* Main = nullptr;
    for (TtlScript* S = P; S != nullptr; S = S->FParent)
        if (S->FMainProg) {
            Main = S;
            break;
        }

    // Undoes the activation's marks on the way out, also when the body raises.
    struct RestoreCommon {
        TtlProcVariable* Self;
        TtlScript* Main;
        TtlScript* SavedRunning;
        bool WasRunning;
        // What every activation puts back; an outer activation of the same routine goes on running,
        // and a termination that happened in the inner one must stop it too.
        [[gnu::always_inline]] void Undo(bool OuterRuns) const {
            TtlScript* Prog = Self->FProgram;
            const bool KeepStopped = OuterRuns && Prog->FTerminated;
            Prog->FExitCalled = KeepStopped;
            Prog->FTerminated = KeepStopped;
            Prog->FIsRunning = WasRunning;
        }
        [[gnu::always_inline]] void UndoMain() const {
            if (Main == nullptr) return;
            Main->FProgRunning = SavedRunning;
            if (Main->FClearLocalVars) Self->ClearLocals();
        }
    };
    const RestoreCommon Common{this, Main, Main != nullptr ? Main->FProgRunning : nullptr, P->FIsRunning};
    if constexpr (Again) {
        // A recursive call finds the routine running under its own name, which it leaves so.
        struct Restore {
            const RestoreCommon& C;
            [[gnu::always_inline]] ~Restore() {
                C.Undo(true);
                TtlScript* Prog = C.Self->FProgram;
                if (!Prog->FProgName.isSharedWith(C.Self->FName)) [[unlikely]]
                    Prog->FProgName = C.Self->FName;
                C.UndoMain();
            }
        } Guard{Common};
        return Activate(Main);
    } else {
        // The program name is copied only when it is not this routine's own.
        struct Restore {
            const RestoreCommon& C;
            bool WasExecuting;
            bool OwnName;
            QString SavedProgName;
            ~Restore() {
                C.Undo(WasExecuting);
                TtlScript* Prog = C.Self->FProgram;
                if (!OwnName)
                    Prog->FProgName = std::move(SavedProgName);
                else if (!Prog->FProgName.isSharedWith(C.Self->FName))
                    Prog->FProgName = C.Self->FName;
                C.Self->FExecuting = WasExecuting;
                C.UndoMain();
            }
        };
        const bool OwnName = P->FProgName.isSharedWith(FName);
        Restore Guard{Common, FExecuting, OwnName, OwnName ? QString() : std::exchange(P->FProgName, FName)};
        FExecuting = true;
        return Activate(Main);
    }
}

inline Variant TtlProcVariable::Activate(TtlScript* Main) {
    TtlScript* const P = FProgram;
    if (FIsFunc && FRefItem != nullptr) ResetResult();
    if (Main != nullptr) Main->FProgRunning = P;
    P->FExitCalled = false;
    P->FTerminated = false;
    P->FIsRunning = true;
    P->FStatement->RunBlock(); // the plain block every script makes
    if (!FIsFunc || FRefItem == nullptr) return Variant::Null();
    // TtlVariable::GetValue without its virtual call when the host gave Result no value event.
    if (FRefItem->Is(tlscVariable) && !FRefItem->Is(tlscStringVariable) && !FRefItem->FOnGetVarValue)
        return FRefItem->FValue;
    return FRefItem->GetValue();
}

inline bool TtlProcVariable::FrameSlotsCurrent() const {
    return FFrameSlotsVersion == FProgram->FTableVersion;
}

inline bool TtlProcVariable::PlainFrame() {
    if (FFrameSlotsVersion != FProgram->FTableVersion && !FramesSaved()) ResolveFrameSlots();
    return FFrameValueSlots.size() == FFrameSlots.size();
}

} // namespace vekora
