#pragma once
// The run-time objects of a compiled script: symbols and their values, script routines with their call
// protocol, designators (name chains), set constructors, statements, and the symbol table of a script.
//
// Evaluation never looks a name up: the compiler resolves every name to a symbol object once, and the
// trees below hold direct pointers. Hot paths (variable reads and writes, statement dispatch, routine
// calls) allocate nothing on the heap for scalar values.

#include "rtl/Object.h"
#include "rtl/SysUtils.h"
#include "rtl/Variant.h"
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>
#include <memory>
#include <vector>

class TtlScript;
class TtlStatement;
class TtlCustomExpression;
class TtlExpression;
class TtlDesignator;
class TtlDesignatorItem;
class TtlParamItem;
class TtlXMLItem;
class TtlRTTIModule;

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

// One saved local value of a routine activation.
struct TtlLocalVariablesHelper {
    Variant FValue;
    TtlCustomVariable* FVariableLink = nullptr;
};

// A procedure or function declared in a script. Its local program holds "Result", the parameters and
// the local variables; its statement block is the routine body.
class TtlProcVariable : public TtlCustomVariable {
public:
    TtlProcVariable(const QString& AName, TtlVarType ATyp, const QString& ATypeName, TtlScript* AParent,
                    bool AIsFunc);
    ~TtlProcVariable() override;

    // A call: the caller has stored the argument values in the parameters.
    Variant GetValue() override;
    // Saves every local value; returns the index of the saved set.
    int SaveLocalVariables();
    void RestoreLocalVariables(int StackIndex, bool SkipVarParams, TtlDesignatorItem* DItem);
    // Appends a parameter and enters it in the local program under its name.
    void AddParam(TtlParamItem* Param);

    bool Executing() const { return FExecuting; }
    bool IsFunc() const { return FIsFunc; }
    TtlScript* Prog() const { return FProgram; }

    bool FExecuting = false;
    bool FIsFunc;
    TtlScript* FProgram;
    std::vector<std::vector<TtlLocalVariablesHelper>> FVarsStack;

private:
    void ClearLocals();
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

// A host class registered in a script. Its members and casts are added by the host-class layer; this
// part carries what type checks and the "is" operator need.
class TtlClassVariable : public TtlCustomVariable {
public:
    TtlClassVariable(TClass AClass, const QString& AAncestor);
    ~TtlClassVariable() override;
    bool IsClassOf(const Variant& Handle) const override;
    // Whether this class is Target's class or descends from it (by class reference, else by the chain
    // of registered ancestor names).
    bool InheritsFromClass(const TtlClassVariable* Target) const;

    const QString& Ancestor() const { return FAncestor; }
    TClass ClassRef() const { return FClassRef; }
    TtlCustomHelper* DefProperty() const { return FDefProperty; }

    QString FAncestor;
    TClass FClassRef;
    TtlCustomHelper* FDefProperty = nullptr;
    TtlItemList FMembers;
    TtlScript* FProgram = nullptr;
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

protected:
    // Executes the sub-statements as a block.
    void ExecuteBlock() { TtlStatement::Execute(); }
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

    TtlDesignator* FDesignator = nullptr;
    TtlCustomExpression* FExpression = nullptr;
    TtlCustomVariable* FVar = nullptr;
    TtlCustomVariable* FExpr = nullptr;

protected:
    // The compound forms: target := target Op value (the target is read first). MayAppend lets a string
    // target grow in place.
    void ExecuteCompound(Variant (*Op)(const Variant&, const Variant&), bool MayAppend);
};

class TtlAssignPlusStmt : public TtlAssignmentStmt {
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
};

class TtlWhileStmt : public TtlStatement {
public:
    using TtlStatement::TtlStatement;
    ~TtlWhileStmt() override;
    void Execute() override;
    TtlCustomExpression* Condition() const { return FCondition; }

    TtlCustomExpression* FCondition = nullptr;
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

// The owner stamp of symbols registered by binding modules (not an object).
inline const void* tlAddedByRTTI() {
    return reinterpret_cast<const void*>(quintptr(1));
}

// A script: its symbol table (sorted, names compared without regard to case, equal names allowed, the
// entry added last hiding earlier ones), its main block and the flags that statements read and write.
// Scripts nest: a routine's local program has the enclosing script as parent.
class TtlScript {
public:
    explicit TtlScript(TComponent* AOwner = nullptr);
    TtlScript(const TtlScript&) = delete;
    TtlScript& operator=(const TtlScript&) = delete;
    virtual ~TtlScript();

    // Symbol table.
    void Add(const QString& Name, TtlCustomVariable* Symbol);
    void Add(const QString& Name, TtlRTTIModule* Module);
    void Remove(const void* Object);
    int Count() const { return static_cast<int>(FItems.size()); }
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

    // Registration.
    void AddType(const QString& TypeName, TtlVarType Typ);
    void AddConst(const QString& Name, const QString& TypeName, const Variant& Value);
    void AddEnum(const QString& TypeName, const QString& Names);
    void AddEnumSet(const QString& TypeName, const QString& Names);
    void AddVariable(const QString& Name, const QString& TypeName, const Variant& Value);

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
    void SetOnRunLine(TtlRunLineEvent Value) { FOnRunLine = std::move(Value); }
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

private:
    struct TEntry {
        QString Key; // the name upper-cased
        QString Name;
        TtlCustomVariable* Symbol;
        TtlRTTIModule* Module;
    };
    void Insert(const QString& Name, TtlCustomVariable* Symbol, TtlRTTIModule* Module);
    // The type symbol and one read-only constant per name: positions 0, 1, 2... or, for sets, 1, 2, 4...
    void AddEnumValues(const QString& TypeName, const QString& Names, bool AsSet);
    void FreeEntry(const TEntry& Entry);
    void ClearStatements();
    Variant CallProc(TtlProcVariable* Func, Variant* Params, bool WriteBack);

    std::vector<TEntry> FItems;
};
