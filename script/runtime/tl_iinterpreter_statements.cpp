// Statements: what each kind does when executed, the loop and exit flags, and error positions.

#include "rtl/SysUtils.h"
#include "script/runtime/tl_iexpression.h"
#include "script/runtime/tl_iinterpreter.h"
#include <climits>
#include <new>
#include <typeinfo>

namespace vekora {

namespace {
namespace tl_iinterpreter_statements_cpp {

// A statement whose parts were never filled in raises instead of dereferencing nil.
template <class T> inline T* Part(T* P) {
    if (P == nullptr) [[unlikely]]
        throw Exception(QStringLiteral("Incomplete statement"));
    return P;
}

inline Variant EvalExpr(TtlCustomExpression* E) {
    return E != nullptr ? E->GetValue() : Variant::Null();
}

inline bool EvalCondition(TtlCustomExpression* E) {
    const Variant V = EvalExpr(E);
    return V.IsBool() ? V.RawBool() : V.ToBool();
}

// A statement's line hook. Most statements run with no hook anywhere: the chain of scripts (a routine's
// program and the scripts around it) is looked through here, once any script has been given a hook, and
// the call made only when one has one.
inline void RunLineOf(const TtlStatement* Stmt) {
    if (!tlLineHookGiven.load(std::memory_order_relaxed)) [[likely]]
        return;
    TtlScript* P = Stmt->FProgram;
    for (const TtlScript* S = P; !S->FOnRunLine;) {
        S = S->FParent;
        if (S == nullptr) [[likely]]
            return;
    }
    P->RunLine(Stmt->FUnitName, Stmt->FSourcePos);
}

// Appends a string to a string variable in place when nothing else changed the variable meanwhile, so
// that building a text piece by piece costs linear time. Alone: evaluating Expr writes no variable, so
// the target need not be watched. Returns false when the general rule applies.
bool AppendInPlace(TtlCustomVariable* Target, TtlCustomVariable* Expr, bool Alone, bool Concat) {
    const auto Append = [](QString& Text, const QString& More) {
        vekCheckStringLength(qint64(Text.size()) + More.size());
        Text.append(More);
    };
    // Concatenation appends any value as its text.
    const auto ValueOf = [Expr, Concat] {
        Variant V = Expr->GetValue();
        if (Concat && !V.IsString()) V = Variant(V.ToString());
        return V;
    };
    // A constant text is appended from where it lies: copying it would only count a reference up and
    // down again. Reading it writes nothing.
    const QString* Constant =
        Expr->Is(tlscConstant) && Expr->FValue.IsString() ? &Expr->FValue.RawString() : nullptr;
    // A host routine that can write its text into the target's (IntToStr) makes no text of its own.
    const auto AppendedByTheRoutine = [Expr](QString& Text) {
        return Expr->Is(tlscDesignator) && static_cast<TtlDesignator*>(Expr)->AppendValueText(Text);
    };
    if (Target->Is(tlscStringVariable)) {
        auto* Var = static_cast<TtlStringVariable*>(Target);
        if (Var->FOnGetVarValue) return false;
        if (Constant != nullptr) {
            Append(Var->FStr, *Constant);
            return true;
        }
        if (Alone) {
            if (AppendedByTheRoutine(Var->FStr)) return true;
            const Variant V = ValueOf();
            if (V.IsString())
                Append(Var->FStr, V.RawString());
            else
                Var->SetValue(VarAdd(Variant(Var->FStr), V));
            return true;
        }
        QString Before = Var->FStr; // shares the text: any write meanwhile detaches it
        const Variant V = ValueOf();
        if (!V.IsString() || Before.constData() != Var->FStr.constData() ||
            Before.size() != Var->FStr.size()) {
            Var->SetValue(VarAdd(Variant(std::move(Before)), V));
            return true;
        }
        Before = QString();
        Append(Var->FStr, V.RawString());
        return true;
    }
    // The held value first: a number (a sum being counted up) is refused at once.
    if (Target->FValue.IsString() && Target->Is(tlscVariable) &&
        (Target->FTyp == fvtVariant || Target->FTyp == fvtString) && !Target->FIsReadOnly &&
        !Target->FOnGetVarValue) {
        if (Constant != nullptr) {
            Append(const_cast<QString&>(Target->FValue.RawString()), *Constant);
            return true;
        }
        if (Alone) {
            if (AppendedByTheRoutine(const_cast<QString&>(Target->FValue.RawString()))) return true;
            const Variant V = ValueOf();
            if (V.IsString())
                Append(const_cast<QString&>(Target->FValue.RawString()), V.RawString());
            else
                Target->SetValue(VarAdd(Target->FValue, V));
            return true;
        }
        QString Before = Target->FValue.RawString(); // shares the text: any write meanwhile detaches it
        const Variant V = ValueOf();
        if (!V.IsString() || !Target->FValue.IsString() ||
            Before.constData() != Target->FValue.RawString().constData() ||
            Before.size() != Target->FValue.RawString().size()) {
            Target->SetValue(VarAdd(Variant(std::move(Before)), V));
            return true;
        }
        // Once Before lets go, the variable holds the only reference and the text grows where it lies.
        Before = QString();
        Append(const_cast<QString&>(Target->FValue.RawString()), V.RawString());
        return true;
    }
    return false;
}

// Whether evaluating E can neither run script code nor write a script variable: constants, reads of
// variables and parameters, operators, and host calls by name of routines that compute from their
// arguments alone, on such arguments. The variables read are added to Reads (a value event asks the
// host, which may do anything). Deeply nested values are not looked through.
bool LeavesVariablesAlone(TtlCustomVariable* E, std::vector<TtlCustomVariable*>& Reads, int Depth = 0) {
    if (E == nullptr) return true; // an argument left out takes the parameter's default
    if (Depth > 32) return false;
    const std::type_info& T = typeid(*E);
    if (T == typeid(TtlExpression)) {
        TtlExpressionNode* Node = static_cast<TtlExpression*>(E)->FNode;
        return Node == nullptr || LeavesVariablesAlone(Node, Reads, Depth + 1);
    }
    if (T == typeid(TtlOperandNode)) return true;
    if (T == typeid(TtlDesignatorNode))
        return LeavesVariablesAlone(static_cast<TtlDesignatorNode*>(E)->FVar, Reads, Depth + 1);
    if (auto* Op = dynamic_cast<TtlOperatorNode*>(E))
        return (Op->FLeft == nullptr || LeavesVariablesAlone(Op->FLeft, Reads, Depth + 1)) &&
               (Op->FRight == nullptr || LeavesVariablesAlone(Op->FRight, Reads, Depth + 1));
    if (T == typeid(TtlVariable) || T == typeid(TtlStringVariable)) {
        Reads.push_back(E);
        return true;
    }
    if (T == typeid(TtlParamItem)) return true;
    if (T == typeid(TtlVariableDesignator))
        return LeavesVariablesAlone(static_cast<TtlDesignator*>(E)->FRefItem, Reads, Depth + 1);
    if (T != typeid(TtlHostCallDesignator)) return false;
    auto* D = static_cast<TtlDesignator*>(E);
    if (D->FLateBindingXmlSource || D->FLateBindingFailed || D->FItems.size() != 1) return false;
    auto* Item = static_cast<TtlDesignatorItem*>(D->FItems[0]);
    TtlCustomVariable* Ref = Item->FRef;
    if (Ref == nullptr || typeid(*Ref) != typeid(TtlMethodHelper) ||
        !static_cast<TtlMethodHelper*>(Ref)->FRunsNoScript || Ref->FIsMacro)
        return false;
    for (TtlItemList* Param : Ref->FItems)
        if (!static_cast<TtlCustomVariable*>(Param)->Is(tlscParam) ||
            static_cast<TtlParamItem*>(Param)->FIsVarParam)
            return false;
    for (TtlItemList* Arg : Item->FItems)
        if (!LeavesVariablesAlone(static_cast<TtlCustomVariable*>(Arg), Reads, Depth + 1)) return false;
    return true;
}

// The same type, asked without a call when both name the same type object.
inline bool SameType(const std::type_info& A, const std::type_info& B) {
    return &A == &B || A == B;
}

// Adds Step to a plain variable that holds an integer, where the sum stays one; false when the general
// rule applies (a value event, a read-only or typed variable, another value, an overflow).
inline bool AddInPlace(TtlCustomVariable* Var, int Step) {
    if (Var->FIsReadOnly || Var->FOnGetVarValue || (Var->FTyp != fvtInt && Var->FTyp != fvtVariant) ||
        Var->FValue.Kind() != VarKind::Int)
        return false;
    const qint64 Next = Var->FValue.RawInt64() + Step;
    if (Next < INT_MIN || Next > INT_MAX) return false;
    new (&Var->FValue) Variant(int(Next)); // the integer it replaces holds nothing to free
    return true;
}

// Assigns Value to Var. A Variant variable takes any value as it is, an integer variable an integer
// (TtlVariable::SetValue would copy them unchanged).
inline void Store(TtlCustomVariable* Var, Variant&& Value) {
    if ((Var->FTyp == fvtVariant || (Var->FTyp == fvtInt && Value.Kind() == VarKind::Int)) &&
        !Var->FIsReadOnly && SameType(typeid(*Var), typeid(TtlVariable))) {
        tlAssignValue(Var->FValue, std::move(Value));
        return;
    }
    Var->SetValue(Value);
}

// The variable a designator stands for when it is a plain variable (TtlVariable itself), else nil.
inline TtlCustomVariable* PlainVariableOf(TtlDesignator* Designator) {
    if (!SameType(typeid(*Designator), typeid(TtlVariableDesignator))) return nullptr;
    TtlCustomVariable* Var = Designator->FRefItem;
    return Var != nullptr && SameType(typeid(*Var), typeid(TtlVariable)) ? Var : nullptr;
}

// 1 for "++", -1 for "--", 0 for a plain call or anything else.
inline int StepOf(const QString& Modificator) {
    if (Modificator.size() != 1) return 0;
    const char16_t Op = Modificator.at(0).unicode();
    return Op == u'+' ? 1 : Op == u'-' ? -1 : 0;
}

// What "i++" or "i--" does once its line has run: on a plain variable holding an integer (the loop
// counter of C-like languages) the same result as adding 1 through the designator, without its copies.
void ApplyStep(TtlCallStmt* Stmt, int Step) {
    TtlDesignator* Designator = Part(Stmt->FDesignator);
    if (TtlCustomVariable* Var = PlainVariableOf(Designator); Var != nullptr && AddInPlace(Var, Step)) return;
    Designator->SetValue(Step > 0 ? VarAdd(Designator->GetValue(), Variant(1))
                                  : VarSub(Designator->GetValue(), Variant(1)));
}

// The step of a counting loop: a block of one "i++" or "i--" on a plain variable.
struct TCounterStep {
    TtlCallStmt* Stmt = nullptr;
    TtlCustomVariable* Var = nullptr;
    int Step = 0;
};

TCounterStep CounterStepOf(const TtlStatement* Block) {
    if (Block->FItems.size() != 1) return {};
    auto* Item = static_cast<TtlStatement*>(Block->FItems.front());
    if (!SameType(typeid(*Item), typeid(TtlCallStmt))) return {};
    auto* Call = static_cast<TtlCallStmt*>(Item);
    const int Step = StepOf(Call->FModificator);
    if (Step == 0 || Call->FDesignator == nullptr) return {};
    TtlCustomVariable* Var = PlainVariableOf(Call->FDesignator);
    if (Var == nullptr) return {};
    return {Call, Var, Step};
}

// Runs the counter step as its block and its statement would run it.
inline void RunCounterStep(TtlScript* P, const TCounterStep& C) {
    if (!P->FErrorPos.isEmpty()) P->FErrorPos.clear();
    if (P->FTerminated) return;
    P->FLastStatement = C.Stmt;
    try {
        RunLineOf(C.Stmt);
        if (C.Stmt->FProgram->FTerminated) return;
        if (!AddInPlace(C.Var, C.Step)) ApplyStep(C.Stmt, C.Step);
    } catch (...) {
        if (P->FErrorPos.isEmpty()) P->FErrorPos = C.Stmt->FSourcePos;
        throw;
    }
}

// Whether the counter step can be run by QuickCounterStep: it is the program's own statement and its
// variable is writable and of a type that takes integers (none of which changes while a loop runs).
inline bool QuickCounterStepFits(const TtlScript* P, const TCounterStep& C) {
    return C.Stmt != nullptr && C.Stmt->FProgram == P && !C.Var->FIsReadOnly &&
           (C.Var->FTyp == fvtInt || C.Var->FTyp == fvtVariant);
}

// RunCounterStep of a step that fits, where no line hook is given, the program goes on and the counter
// holds an integer that stays one: the same effects, with the new value in Next. False, with nothing
// done, otherwise.
inline bool QuickCounterStep(TtlScript* P, const TCounterStep& C, qint64& Next) {
    TtlCustomVariable* Var = C.Var;
    if (tlLineHookGiven.load(std::memory_order_relaxed) || P->FTerminated || Var->FOnGetVarValue ||
        Var->FValue.Kind() != VarKind::Int)
        return false;
    Next = Var->FValue.RawInt64() + C.Step;
    if (Next < INT_MIN || Next > INT_MAX) return false;
    if (!P->FErrorPos.isEmpty()) P->FErrorPos.clear();
    P->FLastStatement = C.Stmt;
    new (&Var->FValue) Variant(int(Next)); // the integer it replaces holds nothing to free
    return true;
}

// The answers of a comparison node for less, equal and greater (bits 0, 1, 2); 0 for another node.
unsigned ComparisonAnswers(const TtlExpressionNode* Node) {
    const std::type_info& T = typeid(*Node);
    if (T == typeid(TLessNode)) return 0b001;
    if (T == typeid(TLessEqNode)) return 0b011;
    if (T == typeid(TGreatNode)) return 0b100;
    if (T == typeid(TGreatEqNode)) return 0b110;
    if (T == typeid(TEqNode)) return 0b010;
    if (T == typeid(TNonEqNode)) return 0b101;
    return 0;
}

// An operand that is read without evaluating it: a plain variable (read from its value unless a value
// event answers), a parameter (always read from its value) or a constant. False for anything else.
bool PlainOperand(TtlExpressionNode* Node, const Variant*& Slot, TtlCustomVariable*& Var) {
    if (Node == nullptr) return false;
    if (typeid(*Node) == typeid(TtlDesignatorNode)) {
        TtlCustomVariable* V = static_cast<TtlDesignatorNode*>(Node)->FVar;
        if (V != nullptr && typeid(*V) == typeid(TtlParamItem)) {
            Slot = &V->FValue;
            return true;
        }
        if (V == nullptr || typeid(*V) != typeid(TtlVariable)) return false;
        Var = V;
        Slot = &V->FValue;
        return true;
    }
    if (typeid(*Node) == typeid(TtlOperandNode)) {
        Slot = &Node->FValue;
        return true;
    }
    return false;
}

} // namespace tl_iinterpreter_statements_cpp
} // namespace

using namespace tl_iinterpreter_statements_cpp;

// --- conditions -------------------------------------------------------------------------------------------

void TtlCondition::Recognise(TtlCustomExpression* E) {
    *this = TtlCondition();
    FFor = E;
    if (E == nullptr || typeid(*E) != typeid(TtlExpression)) return;
    TtlExpressionNode* Root = static_cast<TtlExpression*>(E)->FNode;
    // A tree that was never finalised still has its empty top node above the condition.
    if (Root != nullptr && typeid(*Root) == typeid(TNoneNode) && Root->FRight == nullptr) Root = Root->FLeft;
    if (Root == nullptr) return;
    const unsigned Answers = ComparisonAnswers(Root);
    if (Answers == 0 || !PlainOperand(Root->FLeft, FLeft, FLeftVar) ||
        !PlainOperand(Root->FRight, FRight, FRightVar)) {
        *this = TtlCondition();
        FFor = E;
        return;
    }
    FAnswers = Answers;
}

void TtlCondition::Prepare(TtlCustomExpression* E) {
    if (E != FFor) Recognise(E);
}

inline bool TtlCondition::HasOnLeft(const TtlCustomExpression* E, const TtlCustomVariable* Var) const {
    return E == FFor && FAnswers != 0 && FLeftVar == Var;
}

inline bool TtlCondition::TestStepped(qint64 Value, bool& Answer) const {
    if ((FRightVar != nullptr && FRightVar->FOnGetVarValue) || FRight->Kind() != VarKind::Int) return false;
    const qint64 B = FRight->RawInt64();
    const int Order = (Value > B) - (Value < B);
    Answer = (FAnswers >> (Order + 1)) & 1;
    return true;
}

inline bool TtlCondition::Test(TtlCustomExpression* E) {
    if (E != FFor) [[unlikely]]
        Recognise(E);
    // Two 32-bit integers compare as the comparison nodes compare them.
    if (FAnswers != 0 && (FLeftVar == nullptr || !FLeftVar->FOnGetVarValue) &&
        (FRightVar == nullptr || !FRightVar->FOnGetVarValue) && FLeft->Kind() == VarKind::Int &&
        FRight->Kind() == VarKind::Int) {
        const qint64 A = FLeft->RawInt64();
        const qint64 B = FRight->RawInt64();
        const int Order = (A > B) - (A < B);
        return (FAnswers >> (Order + 1)) & 1;
    }
    return EvalCondition(E);
}

// --- blocks -----------------------------------------------------------------------------------------------

TtlStatement::TtlStatement(TtlScript* AProgram, const QString& AUnitName, const QString& ASourcePos)
    : FProgram(AProgram), FSourcePos(ASourcePos), FUnitName(AUnitName) {}

void TtlStatement::Execute() {
    RunBlock();
}

void TtlStatement::RunLine() {
    RunLineOf(this);
}

bool TtlStatement::LoopShouldEnd() const {
    TtlScript* P = FProgram;
    if (P->FBreakCalled || P->FExitCalled) return true;
    P->FContinueCalled = false;
    return false;
}

void TtlStatement::LoopEnded() const {
    FProgram->FBreakCalled = false;
}

// --- assignments ------------------------------------------------------------------------------------------

TtlAssignmentStmt::~TtlAssignmentStmt() {
    delete FDesignator;
    delete FExpression;
}

void TtlAssignmentStmt::Optimize() {
    FVar = FDesignator;
    if (FDesignator != nullptr && FDesignator->FKind == dkVariable && FDesignator->FRefItem != nullptr)
        FVar = FDesignator->FRefItem;
    FExpr = FExpression;
    if (auto* E = dynamic_cast<TtlExpression*>(FExpression))
        if (TtlCustomVariable* Single = E->SingleItem()) FExpr = Single;
}

void TtlAssignmentStmt::Prepare() {
    if (FVar == nullptr || FExpr == nullptr) Optimize();
    Part(FVar);
    Part(FExpr);
}

inline void TtlAssignmentStmt::Assign() {
    RunLineOf(this);
    if (FProgram->FTerminated) return;
    if (FVar == nullptr || FExpr == nullptr) [[unlikely]]
        Prepare();
    // An expression is evaluated through its tree, without its own virtual call; a parameter (a routine
    // returning one of its own) is read where it lies, as its GetValue reads it.
    Variant Value = FExpr->Is(tlscExpression) ? static_cast<TtlExpression*>(FExpr)->TtlExpression::GetValue()
                    : FExpr->Is(tlscParam)    ? Variant(FExpr->FValue)
                                              : FExpr->GetValue();
    Store(FVar, std::move(Value));
}

void TtlAssignmentStmt::Execute() {
    Assign();
}

void TtlReturnStmt::Execute() {
    Assign();
    // What the block would check between the assignment and the exit.
    TtlScript* P = FProgram;
    if (P->FTerminated || P->FBreakCalled || P->FContinueCalled || P->FExitCalled) return;
    P->FLastStatement = this;
    RunLineOf(this);
    P->FExitCalled = true;
}

bool TtlAssignmentStmt::ValueLeavesVariablesAlone() {
    if (FValueFor != FExpr) [[unlikely]] {
        FValueReads.clear();
        FValueAlone = LeavesVariablesAlone(FExpr, FValueReads) ? 1 : 0;
        FValueFor = FExpr;
    }
    if (FValueAlone == 0) return false;
    for (const TtlCustomVariable* Read : FValueReads)
        if (Read->FOnGetVarValue) return false;
    return true;
}

void TtlAssignmentStmt::ExecuteCompound(Variant (*Op)(const Variant&, const Variant&), bool MayAppend,
                                        bool Concat) {
    RunLineOf(this);
    if (FProgram->FTerminated) return;
    if (FVar == nullptr || FExpr == nullptr) [[unlikely]]
        Prepare();
    if (MayAppend && AppendInPlace(FVar, FExpr, ValueLeavesVariablesAlone(), Concat)) return;
    const Variant Target = FVar->GetValue();
    Store(FVar, Op(Target, FExpr->GetValue()));
}

void TtlAssignPlusStmt::Execute() {
    ExecuteCompound(VarAdd, true);
}

void TtlAssignStrCatStmt::Execute() {
    ExecuteCompound(VarStrCat, true, true);
}

void TtlAssignMinusStmt::Execute() {
    ExecuteCompound(VarSub, false);
}

void TtlAssignMulStmt::Execute() {
    ExecuteCompound(VarMul, false);
}

void TtlAssignDivStmt::Execute() {
    ExecuteCompound(VarDivide, false);
}

// --- calls and branches -----------------------------------------------------------------------------------

TtlCallStmt::~TtlCallStmt() {
    delete FDesignator;
}

void TtlCallStmt::Execute() {
    RunLineOf(this);
    if (FProgram->FTerminated) return;
    Part(FDesignator);
    if (FModificator.isEmpty()) {
        FDesignator->FNeedResult = false;
        FDesignator->GetValue();
        return;
    }
    if (const int Step = StepOf(FModificator); Step != 0) ApplyStep(this, Step);
}

TtlIfStmt::TtlIfStmt(TtlScript* AProgram, const QString& AUnitName, const QString& ASourcePos)
    : TtlStatement(AProgram, AUnitName, ASourcePos),
      FElseStmt(new TtlStatement(AProgram, AUnitName, ASourcePos)) {}

TtlIfStmt::~TtlIfStmt() {
    delete FCondition;
    delete FElseStmt;
}

void TtlIfStmt::Execute() {
    RunLineOf(this);
    if (FProgram->FTerminated) return;
    // The else part is the plain block the constructor made.
    if (FTest.Test(FCondition))
        ExecuteBlock();
    else
        FElseStmt->RunBlock();
}

TtlCaseSelector::~TtlCaseSelector() {
    delete FSetExpression;
}

TtlCaseStmt::TtlCaseStmt(TtlScript* AProgram, const QString& AUnitName, const QString& ASourcePos)
    : TtlStatement(AProgram, AUnitName, ASourcePos),
      FElseStmt(new TtlStatement(AProgram, AUnitName, ASourcePos)) {}

TtlCaseStmt::~TtlCaseStmt() {
    delete FCondition;
    delete FElseStmt;
}

void TtlCaseStmt::Execute() {
    const Variant Value = EvalExpr(FCondition);
    RunLineOf(this);
    if (FProgram->FTerminated) return;
    for (TtlItemList* Item : FItems) {
        auto* Selector = static_cast<TtlCaseSelector*>(Item);
        if (Selector->Check(Value)) {
            Selector->Execute();
            return;
        }
    }
    FElseStmt->Execute();
}

// --- loops ------------------------------------------------------------------------------------------------

TtlRepeatStmt::~TtlRepeatStmt() {
    delete FCondition;
}

void TtlRepeatStmt::Execute() {
    RunLineOf(this);
    if (FProgram->FTerminated) return;
    const bool StopValue = !FInverseCondition;
    for (;;) {
        ExecuteBlock();
        if (LoopShouldEnd()) break;
        if (FTest.Test(FCondition) == StopValue) break;
    }
    LoopEnded();
}

TtlWhileStmt::~TtlWhileStmt() {
    delete FCondition;
}

void TtlWhileStmt::Execute() {
    RunLineOf(this);
    if (FProgram->FTerminated) return;
    while (FTest.Test(FCondition)) {
        ExecuteBlock();
        if (LoopShouldEnd()) break;
    }
    LoopEnded();
}

TtlForStmt::~TtlForStmt() {
    delete FBeginValue;
    delete FEndValue;
}

void TtlForStmt::Execute() {
    int BeginValue = 0;
    int EndValue = 0;
    try {
        BeginValue = EvalExpr(FBeginValue).ToInt();
        EndValue = EvalExpr(FEndValue).ToInt();
    } catch (...) {
        RunLineOf(this);
        throw;
    }
    RunLineOf(this);
    if (FProgram->FTerminated) return;
    // The number of runs is fixed before the first one: the body cannot change it through the variable.
    const qint64 Runs = FDown ? qint64(BeginValue) - EndValue + 1 : qint64(EndValue) - BeginValue + 1;
    Variant* Slot = Part(FVariable)->GetPValue();
    qint64 I = BeginValue;
    for (qint64 Run = 0; Run < Runs; ++Run) {
        *Slot = Variant(static_cast<int>(I));
        ExecuteBlock();
        if (LoopShouldEnd()) break;
        I += FDown ? -1 : 1;
    }
    LoopEnded();
}

TtlVbForStmt::~TtlVbForStmt() {
    delete FBeginValue;
    delete FEndValue;
    delete FStep;
}

void TtlVbForStmt::Execute() {
    Variant Counter;
    Variant EndValue;
    Variant Step;
    try {
        Counter = EvalExpr(FBeginValue);
        EndValue = EvalExpr(FEndValue);
        Step = FStep != nullptr ? FStep->GetValue() : Variant(1);
    } catch (...) {
        RunLineOf(this);
        throw;
    }
    const bool Down = Step < Variant(0);
    RunLineOf(this);
    if (FProgram->FTerminated) return;
    Variant* Slot = Part(FVariable)->GetPValue();
    while (Down ? Counter >= EndValue : Counter <= EndValue) {
        *Slot = Counter;
        ExecuteBlock();
        if (LoopShouldEnd()) break;
        Counter = VarAdd(Counter, Step);
    }
    LoopEnded();
}

TtlCppForStmt::TtlCppForStmt(TtlScript* AProgram, const QString& AUnitName, const QString& ASourcePos)
    : TtlStatement(AProgram, AUnitName, ASourcePos),
      FFirstStmt(new TtlStatement(AProgram, AUnitName, ASourcePos)),
      FSecondStmt(new TtlStatement(AProgram, AUnitName, ASourcePos)) {}

TtlCppForStmt::~TtlCppForStmt() {
    delete FFirstStmt;
    delete FExpression;
    delete FSecondStmt;
}

void TtlCppForStmt::Execute() {
    RunLineOf(this);
    if (FProgram->FTerminated) return;
    FFirstStmt->Execute();
    if (FProgram->FTerminated) return;
    // A missing condition loops until break, exit or termination.
    TtlScript* P = FProgram;
    // The step is most often "i++" on a plain variable: counted in place as long as it holds an integer.
    const TCounterStep Counter = CounterStepOf(FSecondStmt);
    // "i <= n; i++": the step gives the recognised condition the counter's new value.
    FTest.Prepare(FExpression);
    const bool Counting = QuickCounterStepFits(P, Counter) && FTest.HasOnLeft(FExpression, Counter.Var);
    bool Stepped = false;
    qint64 Next = 0;
    for (;;) {
        bool Go;
        if (!Stepped || !FTest.TestStepped(Next, Go)) Go = FExpression == nullptr || FTest.Test(FExpression);
        if (!Go) break;
        ExecuteBlock();
        if (LoopShouldEnd()) break;
        Stepped = Counting && QuickCounterStep(P, Counter, Next);
        if (Stepped) continue;
        if (Counter.Stmt != nullptr)
            RunCounterStep(P, Counter);
        else
            FSecondStmt->Execute();
    }
    LoopEnded();
}

// --- try, jumps, with -------------------------------------------------------------------------------------

TtlTryStmt::TtlTryStmt(TtlScript* AProgram, const QString& AUnitName, const QString& ASourcePos)
    : TtlStatement(AProgram, AUnitName, ASourcePos),
      FExceptStmt(new TtlStatement(AProgram, AUnitName, ASourcePos)) {}

TtlTryStmt::~TtlTryStmt() {
    delete FExceptStmt;
}

void TtlTryStmt::Execute() {
    RunLineOf(this);
    if (FProgram->FTerminated) return;
    TtlScript* P = FProgram;
    if (FIsExcept) {
        QString ClassName;
        QString Message;
        try {
            ExecuteBlock();
            return;
        } catch (const Exception& E) {
            ClassName = E.ClassName();
            Message = E.Message();
        }
        P->SetVariables(QStringLiteral("ExceptionClassName"), Variant(ClassName));
        P->SetVariables(QStringLiteral("ExceptionMessage"), Variant(Message));
        if (P->FErrorPos.isEmpty()) P->FErrorPos = P->LastSourcePos();
        FExceptStmt->Execute();
        return;
    }
    // Finally: the finally part runs in full whatever flag the protected part left (break, continue,
    // exit); the flags are back afterwards, together with any the finally part set itself.
    struct RunFinally {
        TtlTryStmt* Self;
        TtlScript* P;
        void operator()() const {
            const bool Break = P->FBreakCalled, Continue = P->FContinueCalled, Exit = P->FExitCalled;
            P->FBreakCalled = P->FContinueCalled = P->FExitCalled = false;
            Self->FExceptStmt->Execute();
            P->FBreakCalled = P->FBreakCalled || Break;
            P->FContinueCalled = P->FContinueCalled || Continue;
            P->FExitCalled = P->FExitCalled || Exit;
        }
    } Finally{this, P};
    try {
        ExecuteBlock();
    } catch (...) {
        // The finally part is a block of its own, which clears the error position: keep the failure's.
        const QString ErrorPos = P->FErrorPos;
        Finally();
        P->FErrorPos = ErrorPos;
        throw;
    }
    Finally();
}

void TtlBreakStmt::Execute() {
    FProgram->FBreakCalled = true;
}

void TtlContinueStmt::Execute() {
    FProgram->FContinueCalled = true;
}

void TtlExitStmt::Execute() {
    RunLineOf(this);
    FProgram->FExitCalled = true;
}

TtlWithStmt::~TtlWithStmt() {
    delete FDesignator;
}

void TtlWithStmt::Execute() {
    ExecuteBlock(); // no items: clears the error position as every block does
    Part(FVariable)->SetValue(Part(FDesignator)->GetValue());
}

} // namespace vekora
