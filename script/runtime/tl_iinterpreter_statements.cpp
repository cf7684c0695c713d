// Statements: what each kind does when executed, the loop and exit flags, and error positions.

#include "script/runtime/tl_iexpression.h"
#include "script/runtime/tl_iinterpreter.h"
#include <climits>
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

// Appends a string to a string variable in place when nothing else changed the variable meanwhile, so
// that building a text piece by piece costs linear time. Returns false when the general rule applies.
bool AppendInPlace(TtlCustomVariable* Target, TtlCustomVariable* Expr) {
    if (Target->Is(tlscStringVariable)) {
        auto* Var = static_cast<TtlStringVariable*>(Target);
        if (Var->FOnGetVarValue) return false;
        QString Before = Var->FStr; // shares the text: any write meanwhile detaches it
        const Variant V = Expr->GetValue();
        if (!V.IsString() || Before.constData() != Var->FStr.constData() ||
            Before.size() != Var->FStr.size()) {
            Var->SetValue(VarAdd(Variant(std::move(Before)), V));
            return true;
        }
        Before = QString();
        Var->FStr.append(V.RawString());
        return true;
    }
    if (Target->Is(tlscVariable) && (Target->FTyp == fvtVariant || Target->FTyp == fvtString) &&
        !Target->FIsReadOnly && !Target->FOnGetVarValue && Target->FValue.IsString()) {
        QString Before = Target->FValue.RawString(); // shares the text: any write meanwhile detaches it
        const Variant V = Expr->GetValue();
        if (!V.IsString() || !Target->FValue.IsString() ||
            Before.constData() != Target->FValue.RawString().constData() ||
            Before.size() != Target->FValue.RawString().size()) {
            Target->SetValue(VarAdd(Variant(std::move(Before)), V));
            return true;
        }
        // Once Before lets go, the variable holds the only reference and the text grows where it lies.
        Before = QString();
        const_cast<QString&>(Target->FValue.RawString()).append(V.RawString());
        return true;
    }
    return false;
}

bool StepInPlace(TtlDesignator* Designator, int Step) {
    // "i++" on a plain variable holding an integer (the loop counter of C-like languages): the same
    // result as adding 1 through the designator, without its copies.
    if (typeid(*Designator) != typeid(TtlVariableDesignator)) return false;
    TtlCustomVariable* Var = Designator->FRefItem;
    if (Var == nullptr || typeid(*Var) != typeid(TtlVariable) || Var->FIsReadOnly || Var->FOnGetVarValue ||
        (Var->FTyp != fvtInt && Var->FTyp != fvtVariant) || Var->FValue.Kind() != VarKind::Int)
        return false;
    const qint64 Next = Var->FValue.RawInt64() + Step;
    if (Next < INT_MIN || Next > INT_MAX) return false;
    Var->FValue = Variant(int(Next));
    return true;
}

} // namespace tl_iinterpreter_statements_cpp
} // namespace

using namespace tl_iinterpreter_statements_cpp;

// --- blocks -----------------------------------------------------------------------------------------------

TtlStatement::TtlStatement(TtlScript* AProgram, const QString& AUnitName, const QString& ASourcePos)
    : FProgram(AProgram), FSourcePos(ASourcePos), FUnitName(AUnitName) {}

void TtlStatement::Execute() {
    TtlScript* P = FProgram;
    if (!P->FErrorPos.isEmpty()) P->FErrorPos.clear();
    for (TtlItemList* Item : FItems) {
        if (P->FTerminated) break;
        auto* Stmt = static_cast<TtlStatement*>(Item);
        P->FLastStatement = Stmt;
        try {
            Stmt->Execute();
        } catch (...) {
            // The innermost block that sees the failure records the statement that failed in it.
            if (P->FErrorPos.isEmpty()) P->FErrorPos = Stmt->FSourcePos;
            throw;
        }
        if (P->FBreakCalled || P->FContinueCalled || P->FExitCalled) break;
    }
}

void TtlStatement::RunLine() {
    FProgram->RunLine(FUnitName, FSourcePos);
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

void TtlAssignmentStmt::Execute() {
    RunLine();
    if (FProgram->FTerminated) return;
    if (FVar == nullptr || FExpr == nullptr) [[unlikely]]
        Prepare();
    FVar->SetValue(FExpr->GetValue());
}

void TtlAssignmentStmt::ExecuteCompound(Variant (*Op)(const Variant&, const Variant&), bool MayAppend) {
    RunLine();
    if (FProgram->FTerminated) return;
    if (FVar == nullptr || FExpr == nullptr) [[unlikely]]
        Prepare();
    if (MayAppend && AppendInPlace(FVar, FExpr)) return;
    const Variant Target = FVar->GetValue();
    FVar->SetValue(Op(Target, FExpr->GetValue()));
}

void TtlAssignPlusStmt::Execute() {
    ExecuteCompound(VarAdd, true);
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
    RunLine();
    if (FProgram->FTerminated) return;
    Part(FDesignator);
    if (FModificator.isEmpty()) {
        FDesignator->FNeedResult = false;
        FDesignator->GetValue();
        return;
    }
    if (FModificator.size() != 1) return;
    const char16_t Op = FModificator.front().unicode();
    if (Op != u'+' && Op != u'-') return;
    if (StepInPlace(FDesignator, Op == u'+' ? 1 : -1)) return;
    if (Op == u'+')
        FDesignator->SetValue(VarAdd(FDesignator->GetValue(), Variant(1)));
    else
        FDesignator->SetValue(VarSub(FDesignator->GetValue(), Variant(1)));
}

TtlIfStmt::TtlIfStmt(TtlScript* AProgram, const QString& AUnitName, const QString& ASourcePos)
    : TtlStatement(AProgram, AUnitName, ASourcePos),
      FElseStmt(new TtlStatement(AProgram, AUnitName, ASourcePos)) {}

TtlIfStmt::~TtlIfStmt() {
    delete FCondition;
    delete FElseStmt;
}

void TtlIfStmt::Execute() {
    RunLine();
    if (FProgram->FTerminated) return;
    if (EvalCondition(FCondition))
        ExecuteBlock();
    else
        FElseStmt->Execute();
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
    RunLine();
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
    RunLine();
    if (FProgram->FTerminated) return;
    const bool StopValue = !FInverseCondition;
    for (;;) {
        ExecuteBlock();
        if (LoopShouldEnd()) break;
        if (EvalCondition(FCondition) == StopValue) break;
    }
    LoopEnded();
}

TtlWhileStmt::~TtlWhileStmt() {
    delete FCondition;
}

void TtlWhileStmt::Execute() {
    RunLine();
    if (FProgram->FTerminated) return;
    while (EvalCondition(FCondition)) {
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
        RunLine();
        throw;
    }
    RunLine();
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
        RunLine();
        throw;
    }
    const bool Down = Step < Variant(0);
    RunLine();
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
    RunLine();
    if (FProgram->FTerminated) return;
    FFirstStmt->Execute();
    if (FProgram->FTerminated) return;
    // A missing condition loops until break, exit or termination.
    while (FExpression == nullptr || EvalCondition(FExpression)) {
        ExecuteBlock();
        if (LoopShouldEnd()) break;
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
    RunLine();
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
    RunLine();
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
