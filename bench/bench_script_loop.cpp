// A script loop of 1,000,000 iterations with integer arithmetic and string building, built as the
// compiler builds it:
//   total := 0; s := '';
//   for i := 1 to 1000000 do begin total := total + i * 3 mod 7; s := s + 'x'; end;
// The goal is to stay at or below the time CPython needs for the same loop.

#include "script/runtime/tl_iexpression.h"
#include "script/runtime/tl_iinterpreter.h"
#include <benchmark/benchmark.h>

using namespace vekora;

namespace {

// Wraps one variable in a designator of a single item. Callers must keep using the returned
// pointer and not D, since tlSpecializeDesignator may answer with another object.
TtlDesignator* VarDesignator(TtlScript* S, TtlCustomVariable* V) {
    auto* D = new TtlDesignator(S);
    D->AddItem(V);
    return tlSpecializeDesignator(D);
}

// Value->Optimize runs against the target before a statement exists, because its answer picks the
// class: "+" gives TtlAssignPlusStmt, anything else the plain assignment. The statement's own
// Optimize comes last, once both fields it holds are set.
TtlAssignmentStmt* FoldedAssign(TtlScript* S, TtlCustomVariable* Target, TtlExpression* Value) {
    TtlDesignator* D = VarDesignator(S, Target);
    const QString Op = Value->Optimize(D);
    TtlAssignmentStmt* Stmt = Op == QLatin1String("+") ? new TtlAssignPlusStmt(S, QString(), "2:1")
                                                       : new TtlAssignmentStmt(S, QString(), "2:1");
    Stmt->FDesignator = D;
    Stmt->FExpression = Value;
    Stmt->Optimize();
    return Stmt;
}

void BM_ScriptLoop(benchmark::State& State) {
    const int Iterations = static_cast<int>(State.range(0));
    TtlScript S;
    auto* I = new TtlVariable("i", fvtInt, "Integer");
    auto* Total = new TtlVariable("total", fvtInt, "Integer");
    auto* Str = new TtlStringVariable("s", fvtString, "String");
    S.Add("i", I);
    S.Add("total", Total);
    S.Add("s", Str);

    auto* Init1 = new TtlExpression(&S);
    Init1->AddConst(Variant(0));
    Init1->Finalize();
    auto* Init2 = new TtlExpression(&S);
    Init2->AddConst(Variant(QString()));
    Init2->Finalize();
    // Both resets stand ahead of the loop in FStatement, so each Execute starts again from 0 and
    // an empty string.
    S.FStatement->Add(FoldedAssign(&S, Total, Init1));
    S.FStatement->Add(FoldedAssign(&S, Str, Init2));

    auto* For = new TtlForStmt(&S, QString(), "1:1");
    For->FVariable = I;
    For->FBeginValue = new TtlExpression(&S);
    static_cast<TtlExpression*>(For->FBeginValue)->AddConst(Variant(1));
    static_cast<TtlExpression*>(For->FBeginValue)->Finalize();
    For->FEndValue = new TtlExpression(&S);
    static_cast<TtlExpression*>(For->FEndValue)->AddConst(Variant(Iterations));
    static_cast<TtlExpression*>(For->FEndValue)->Finalize();

    // Operands and operators go in flat, in source order. With Pascal's precedence i = 5 adds 5 *
    // 3 mod 7 = 1, and the whole run of 1,000,000 ends at a total of 3,000,000, well within 32
    // bits.
    auto* Sum = new TtlExpression(&S);
    Sum->AddDesignator(VarDesignator(&S, Total));
    Sum->AddOperator("+");
    Sum->AddDesignator(VarDesignator(&S, I));
    Sum->AddOperator("*");
    Sum->AddConst(Variant(3));
    Sum->AddOperator("mod");
    Sum->AddConst(Variant(7));
    Sum->Finalize();
    For->Add(FoldedAssign(&S, Total, Sum));

    auto* Append = new TtlExpression(&S);
    Append->AddDesignator(VarDesignator(&S, Str));
    Append->AddOperator("+");
    Append->AddConst(Variant("x"));
    Append->Finalize();
    For->Add(FoldedAssign(&S, Str, Append));
    // The loop joins the script after its body is filled and behind the two resets.
    S.FStatement->Add(For);

    for (auto _ : State) {
        S.Execute();
        benchmark::DoNotOptimize(Total->FValue);
    }
    // One 'x' is added per pass, so the length equals Iterations however often Execute ran;
    // without the reset, two runs would leave 2,000,000 characters.
    if (Str->FStr.size() != Iterations) State.SkipWithError("wrong string length");
    State.SetItemsProcessed(State.iterations() * Iterations);
}
BENCHMARK(BM_ScriptLoop)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace
