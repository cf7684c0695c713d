// Statements: every kind, the loop flags (break, continue, exit), try/except/finally ordering,
// termination, the line hook and the position of a failing statement.

#include "script_builders.h"
#include <gtest/gtest.h>

using namespace vekora;

using namespace sb;

namespace {

// A procedure that raises an exception of the given class name.
class RaiseProc : public TtlCustomVariable {
public:
    RaiseProc() : TtlCustomVariable("Fail", fvtInt, QString()) { FIsReadOnly = true; }
    // The exception comes from reading the value, so a statement that calls this variable can be
    // built without trouble and fails only when it runs. The class and the message are the texts
    // the try/except tests expect in the exception variables.
    Variant GetValue() override { throw EConvertError(QStringLiteral("bad value")); }
};

// Tests build statement trees by hand, with no source text to compile, hang them under Main() and
// execute them in S. What a tree did is read from Log, from the variables' FValue and from the
// error position and flags of the script.
class StatementTest : public ::testing::Test {
protected:
    StatementTest() {
        // Log is a member and therefore already constructed when this body runs, so the procedure
        // can be given it here. The pointer is kept because LogStmt puts the procedure straight
        // into its designators.
        LogP = new LogProc(Log);
        S.Add("Log", LogP);
        FailP = new RaiseProc();
        S.Add("Fail", FailP);
    }
    // The value is set before the variable is added to the script. The returned pointer lets a
    // test put the variable into expressions and read FValue directly, without a lookup by name.
    TtlVariable* AddVar(const QString& Name, TtlVarType Typ, const Variant& Value) {
        auto* Var = new TtlVariable(Name, Typ, QString());
        Var->SetValue(Value);
        S.Add(Name, Var);
        return Var;
    }
    // Log(<expression tokens>)
    TtlCallStmt* LogStmt(TtlScript* P, std::initializer_list<Tok> Toks, const QString& Pos = QString()) {
        // The statement is built for the script passed in. Statements in a routine's body must be
        // given the routine's FProgram, not S. Without a position the statement carries an empty
        // one.
        return Call(P, Dsg(P, {{LogP, {E(P, Toks)}}}), Pos);
    }
    TtlCallStmt* FailStmt(TtlScript* P, const QString& Pos) { return Call(P, Dsg(P, {{FailP}}), Pos); }
    TtlStatement* Main() { return S.FStatement; }
    // Clears the log first, so one tree can be run several times with a separate result each time.
    // Tests that expect an exception call S.Execute() themselves, because no list would be
    // returned.
    QStringList Run() {
        Log.clear();
        S.Execute();
        return Log;
    }
    TtlScript S;
    QStringList Log;
    LogProc* LogP;
    RaiseProc* FailP;
};

TEST_F(StatementTest, PascalForCountsAndLeavesTheLastValue) {
    auto* I = AddVar("i", fvtInt, Variant(-7));
    struct Case {
        int From, To;
        bool Down;
        QStringList Seen;
        // After a Pascal loop the variable holds the last value used, not one past it: 1 to 3
        // leaves 3. A loop without a pass leaves the variable alone, which is why -7 is expected
        // there.
        int After;
    };
    const std::vector<Case> Cases = {{1, 0, false, {}, -7},
                                     {3, 1, true, {"3", "2", "1"}, 1},
                                     {1, 3, false, {"1", "2", "3"}, 3},
                                     {2, 2, false, {"2"}, 2},
                                     {1, 3, true, {}, -7}};
    for (const auto& C : Cases) {
        // Takes out the loop of the previous case; otherwise both would run and their output would
        // mix. The variable is set back to -7 for the same reason.
        Main()->Clear();
        I->FValue = Variant(-7);
        TtlForStmt* Loop = sb::For(&S, I, C.From, C.To, C.Down);
        Loop->Add(LogStmt(&S, {V(&S, I)}));
        Main()->Add(Loop);
        EXPECT_EQ(Run(), C.Seen) << C.From << ".." << C.To;
        EXPECT_EQ(I->FValue.ToInt(), C.After);
    }
}

TEST_F(StatementTest, PascalForIgnoresChangesOfItsVariable) {
    auto* I = AddVar("i", fvtInt, Variant(0));
    auto* N = AddVar("n", fvtInt, Variant(0));
    TtlForStmt* Loop = For(&S, I, 1, 3);
    // Sets i to 11 in the first pass. If the loop read its variable back, 11 would be past the end
    // value 3 and n would stop at 1; three passes show that the loop counts on its own.
    Loop->Add(Assign(&S, Dsg(&S, {{I}}), E(&S, {V(&S, I), O("+"), C(10)})));
    Loop->Add(Assign(&S, Dsg(&S, {{N}}), E(&S, {V(&S, N), O("+"), C(1)})));
    Main()->Add(Loop);
    Run();
    EXPECT_EQ(N->FValue.ToInt(), 3);
}

TEST_F(StatementTest, BasicForWithFractionalAndNegativeSteps) {
    // A variant variable can take the whole number 1 as well as 1.5, which the fractional step
    // needs.
    auto* X = AddVar("x", fvtVariant, Variant(0));
    struct Case {
        Variant From, To, Step;
        QStringList Seen;
    };
    const std::vector<Case> Cases = {
        {Variant(1), Variant(2), Variant(0.5), {"1", "1.5", "2"}},
        {Variant(3), Variant(1), Variant(-1), {"3", "2", "1"}},
        {Variant(1), Variant(3), Variant::Null(), {"1", "2", "3"}},
        {Variant(5), Variant(1), Variant::Null(), {}},
    };
    for (const auto& Cs : Cases) {
        Main()->Clear();
        // This local name hides the builder function For inside the loop body.
        auto* For = new TtlVbForStmt(&S, QString(), "1:1");
        For->FVariable = X;
        For->FBeginValue = E(&S, {C(Cs.From)});
        For->FEndValue = E(&S, {C(Cs.To)});
        // A Null step in the table means that FStep is left unset. The loop then goes up by one: 1
        // to 3 makes three passes, and 5 to 1 makes none since it does not count down by itself.
        if (!Cs.Step.IsNull()) For->FStep = E(&S, {C(Cs.Step)});
        For->Add(LogStmt(&S, {V(&S, X)}));
        Main()->Add(For);
        EXPECT_EQ(Run(), Cs.Seen);
    }
}

TEST_F(StatementTest, CLikeForRunsInitConditionBodyStep) {
    // for (i = 0; i < 3; i++) Log(i)
    auto* I = AddVar("i", fvtInt, Variant(99));
    auto* For = new TtlCppForStmt(&S, QString(), "1:1");
    // The variable starts at 99, so a log that begins with 0 proves that the first statement ran
    // before the condition was tested.
    For->FFirstStmt->Add(Assign(&S, Dsg(&S, {{I}}), E(&S, {C(0)})));
    For->FExpression = E(&S, {V(&S, I), O("<"), C(3)});
    // With "+" as its last argument the call stands for `i++` on the variable the designator
    // names.
    For->FSecondStmt->Add(Call(&S, Dsg(&S, {{I}}), QString(), "+"));
    For->Add(LogStmt(&S, {V(&S, I)}));
    Main()->Add(For);
    EXPECT_EQ(Run(), QStringList({"0", "1", "2"}));
    // The loop ends when the condition fails, so i keeps the value that failed it, one more than
    // the last value logged.
    EXPECT_EQ(I->FValue.ToInt(), 3);
}

TEST_F(StatementTest, ContinueInACLikeForStillRunsTheStepAndBreakLeavesRepeat) {
    // for (i = 0; i < 5; i++) { if (i mod 2 = 0) continue; Log(i); }
    auto* I = AddVar("i", fvtInt, Variant(0));
    auto* Loop = new TtlCppForStmt(&S, QString(), "1:1");
    Loop->FFirstStmt->Add(Assign(&S, Dsg(&S, {{I}}), E(&S, {C(0)})));
    Loop->FExpression = E(&S, {V(&S, I), O("<"), C(5)});
    Loop->FSecondStmt->Add(Call(&S, Dsg(&S, {{I}}), QString(), "+"));
    auto* IfEven = new TtlIfStmt(&S, QString(), "2:1");
    IfEven->FCondition = E(&S, {V(&S, I), O("mod"), C(2), O("="), C(0)});
    // The continue sits in an if inside the loop body. It has to skip the log but not FSecondStmt:
    // without the step i would stay 0 and the loop would not end. For i = 0, 2 and 4 nothing is
    // logged, which leaves 1 and 3.
    IfEven->Add(new TtlContinueStmt(&S, QString(), "2:5"));
    Block(Loop, {IfEven, LogStmt(&S, {V(&S, I)})});
    // repeat Log('r'); break; until False
    auto* Repeat = new TtlRepeatStmt(&S, QString(), "3:1");
    // The condition is constantly false, so only the break can end this loop. A single "r" in the
    // log shows that it did so in the first pass.
    Repeat->FCondition = E(&S, {C(false)});
    Block(Repeat, {LogStmt(&S, {C("r")}), new TtlBreakStmt(&S, QString(), "3:5")});
    Block(Main(), {Loop, Repeat, LogStmt(&S, {C("end")})});
    EXPECT_EQ(Run(), QStringList({"1", "3", "r", "end"}));
}

TEST_F(StatementTest, IncrementAndDecrementThroughTheDesignator) {
    auto* X = AddVar("x", fvtInt, Variant(5));
    // The statements take x through 6, 7 and back to 6.
    Main()->Add(Call(&S, Dsg(&S, {{X}}), QString(), "+"));
    Main()->Add(Call(&S, Dsg(&S, {{X}}), QString(), "+"));
    Main()->Add(Call(&S, Dsg(&S, {{X}}), QString(), "-"));
    Run();
    EXPECT_EQ(X->FValue.ToInt(), 6);
}

TEST_F(StatementTest, RepeatWhileAndDoWhileConditions) {
    auto* N = AddVar("n", fvtInt, Variant(0));
    // repeat Log(n) until True: once.
    auto* Repeat = new TtlRepeatStmt(&S, QString(), "1:1");
    // The condition is tested after the body and ends the loop when it is true.
    Repeat->FCondition = E(&S, {C(true)});
    Repeat->Add(LogStmt(&S, {C("repeat")}));
    // do Log(...) while False: once.
    auto* DoWhile = new TtlRepeatStmt(&S, QString(), "2:1");
    DoWhile->FCondition = E(&S, {C(false)});
    // Turns the meaning of the condition round: the loop goes on while it is true. With False it
    // ends after the first pass, where a plain repeat would run on.
    DoWhile->FInverseCondition = true;
    DoWhile->Add(LogStmt(&S, {C("do")}));
    // while n < 2 do n := n + 1; while False: never.
    auto* While = new TtlWhileStmt(&S, QString(), "3:1");
    While->FCondition = E(&S, {V(&S, N), O("<"), C(2)});
    While->Add(Assign(&S, Dsg(&S, {{N}}), E(&S, {V(&S, N), O("+"), C(1)})));
    // Logged after the assignment, so the passes show 1 and 2; with n = 2 the test before the next
    // pass fails.
    While->Add(LogStmt(&S, {V(&S, N)}));
    auto* Never = new TtlWhileStmt(&S, QString(), "4:1");
    Never->FCondition = E(&S, {C(false)});
    Never->Add(LogStmt(&S, {C("never")}));
    Block(Main(), {Repeat, DoWhile, While, Never});
    EXPECT_EQ(Run(), QStringList({"repeat", "do", "1", "2"}));
}

TEST_F(StatementTest, BreakLeavesOnlyTheInnerLoopAndContinueSkipsTheRest) {
    // for i := 1 to 3 do begin for j := 1 to 3 do begin if j = 2 then continue; if j = 3 then break;
    // Log(i*10+j) end; Log(i) end
    auto* I = AddVar("i", fvtInt, Variant(0));
    auto* J = AddVar("j", fvtInt, Variant(0));
    TtlForStmt* Outer = For(&S, I, 1, 3);
    TtlForStmt* Inner = For(&S, J, 1, 3, false, "2:1");
    auto* IfContinue = new TtlIfStmt(&S, QString(), "3:1");
    IfContinue->FCondition = E(&S, {V(&S, J), O("="), C(2)});
    IfContinue->Add(new TtlContinueStmt(&S, QString(), "3:2"));
    auto* IfBreak = new TtlIfStmt(&S, QString(), "4:1");
    IfBreak->FCondition = E(&S, {V(&S, J), O("="), C(3)});
    IfBreak->Add(new TtlBreakStmt(&S, QString(), "4:2"));
    // For j = 1 neither if applies and i*10+1 is logged; j = 2 is skipped by the continue and j =
    // 3 ends the inner loop. The outer log after it still runs, so each i gives a pair such as 11,
    // 1.
    Block(Inner, {IfContinue, IfBreak, LogStmt(&S, {V(&S, I), O("*"), C(10), O("+"), V(&S, J)})});
    Block(Outer, {Inner, LogStmt(&S, {V(&S, I)})});
    Main()->Add(Outer);
    Main()->Add(LogStmt(&S, {C("after")}));
    EXPECT_EQ(Run(), QStringList({"11", "1", "21", "2", "31", "3", "after"}));
    // The loops must take back the flags they acted on. A flag still set here would be seen by
    // whatever runs next.
    EXPECT_FALSE(S.FBreakCalled);
    EXPECT_FALSE(S.FContinueCalled);
}

TEST_F(StatementTest, ExitInsideALoopRunsTheEnclosingFinallyAndLeavesTheRoutine) {
    // procedure P; begin try while True do begin Log('body'); exit; end; finally Log('f1'); Log('f2');
    // end; Log('not reached'); end;
    auto* P = new TtlProcVariable("P", fvtInt, QString(), &S, false);
    S.Add("P", P);
    // The routine has a script of its own. Its statements are built for that script, so the exit
    // is recorded there and not in S.
    TtlScript* L = P->FProgram;
    auto* Try = new TtlTryStmt(L, QString(), "1:1");
    auto* While = new TtlWhileStmt(L, QString(), "2:1");
    While->FCondition = E(L, {C(true)});
    // The condition is constantly true, so the exit is the only way out of this loop.
    Block(While, {LogStmt(L, {C("body")}), new TtlExitStmt(L, QString(), "2:5")});
    Try->Add(While);
    // FIsExcept is not set, which makes FExceptStmt the finally part. Two statements are used
    // because the exit is still pending while they run: f2 shows that it does not cut the part
    // short after the first.
    Block(Try->FExceptStmt, {LogStmt(L, {C("f1")}), LogStmt(L, {C("f2")})});
    Block(L->FStatement, {Try, LogStmt(L, {C("not reached")})});
    Main()->Add(Call(&S, Dsg(&S, {{P}})));
    Main()->Add(LogStmt(&S, {C("main goes on")}));
    EXPECT_EQ(Run(), QStringList({"body", "f1", "f2", "main goes on"}));
    // The routine resets its exit flag when it returns; left set, the next call would start with
    // an exit already asked for.
    EXPECT_FALSE(L->FExitCalled);
}

TEST_F(StatementTest, BreakInsideTryFinallyStillRunsTheWholeFinallyPart) {
    auto* I = AddVar("i", fvtInt, Variant(0));
    TtlForStmt* Loop = For(&S, I, 1, 3);
    auto* Try = new TtlTryStmt(&S, QString(), "2:1");
    // The break is noted in the first pass but must wait for the finally part. Both f1 and f2 run
    // before the loop is left, so i = 2 is not reached.
    Block(Try, {LogStmt(&S, {V(&S, I)}), new TtlBreakStmt(&S, QString(), "2:3")});
    Block(Try->FExceptStmt, {LogStmt(&S, {C("f1")}), LogStmt(&S, {C("f2")})});
    Loop->Add(Try);
    Main()->Add(Loop);
    Main()->Add(LogStmt(&S, {C("after")}));
    EXPECT_EQ(Run(), QStringList({"1", "f1", "f2", "after"}));
}

TEST_F(StatementTest, TryExceptFillsTheExceptionVariablesAndGoesOn) {
    AddVar("ExceptionClassName", fvtVariant, Variant::Null());
    AddVar("ExceptionMessage", fvtVariant, Variant::Null());
    auto* Try = new TtlTryStmt(&S, QString(), "1:1");
    // Selects the except form: the error is handled here and execution goes on after the
    // statement. Without it FExceptStmt would run as a finally part and the error would continue.
    Try->FIsExcept = true;
    Block(Try, {LogStmt(&S, {C("before")}), FailStmt(&S, "2:3"), LogStmt(&S, {C("skipped")})});
    auto* ClassName = S.FindLocal("ExceptionClassName");
    auto* Message = S.FindLocal("ExceptionMessage");
    // The log expressions are bound to the two variables before the run, so the try statement has
    // to fill these very variables and not create new ones beside them.
    Block(Try->FExceptStmt, {LogStmt(&S, {V(&S, ClassName)}), LogStmt(&S, {V(&S, Message)})});
    Main()->Add(Try);
    Main()->Add(LogStmt(&S, {C("after")}));
    EXPECT_EQ(Run(), QStringList({"before", "EConvertError", "bad value", "after"}));
}

TEST_F(StatementTest, TryExceptCreatesTheExceptionVariablesWhenMissing) {
    auto* Try = new TtlTryStmt(&S, QString(), "1:1");
    Try->FIsExcept = true;
    Try->Add(FailStmt(&S, "2:3"));
    Main()->Add(Try);
    Run();
    // The try statement has added both variables to the script by itself. The lookup ignores case,
    // as the all lower-case name shows.
    EXPECT_EQ(S.GetVariables("exceptionmessage").ToString(), "bad value");
    EXPECT_EQ(S.GetVariables("ExceptionClassName").ToString(), "EConvertError");
}

TEST_F(StatementTest, TryFinallyRunsAndTheErrorContinues) {
    auto* Try = new TtlTryStmt(&S, QString(), "1:1");
    Block(Try, {LogStmt(&S, {C("try")}), FailStmt(&S, "2:3")});
    Try->FExceptStmt->Add(LogStmt(&S, {C("finally")}));
    Main()->Add(Try);
    Main()->Add(LogStmt(&S, {C("not reached")}));
    Log.clear();
    EXPECT_THROW(S.Execute(), EConvertError);
    EXPECT_EQ(Log, QStringList({"try", "finally"}));
    // The position is still that of the failing call, although the finally part ran a statement of
    // its own after it.
    EXPECT_EQ(S.FErrorPos, "2:3");
    // The running flag must be cleared also when Execute is left by an exception.
    EXPECT_FALSE(S.FIsRunning);
}

TEST_F(StatementTest, CaseSelectsByValueAndRange) {
    auto* X = AddVar("x", fvtInt, Variant(0));
    auto* Case = new TtlCaseStmt(&S, QString(), "1:1");
    Case->FCondition = E(&S, {V(&S, X)});
    // Each inner list holds the tokens of one label, and an empty list stands for the range mark
    // between two bounds. {3}, Range(), {5} therefore selects 3 to 5.
    auto MakeSelector = [&](std::vector<std::vector<Tok>> Labels, const char* Text) {
        auto* Sel = new TtlCaseSelector(&S, QString(), "2:1");
        auto* Set = new TtlSetExpression();
        for (const auto& L : Labels) {
            if (L.empty()) {
                Set->AddRange();
                continue;
            }
            auto* Ex = new TtlExpression(&S);
            for (const Tok& T : L) T(Ex);
            // The expression has to be finalized after its last token and before it goes into the
            // set.
            Ex->Finalize();
            Set->Add(Ex);
        }
        Sel->FSetExpression = Set;
        Sel->Add(LogStmt(&S, {C(Text)}));
        return Sel;
    };
    Case->Add(MakeSelector({{C(1)}}, "one"));
    Case->Add(MakeSelector({{C(3)}, Range(), {C(5)}}, "three to five"));
    Case->FElseStmt->Add(LogStmt(&S, {C("else")}));
    Main()->Add(Case);
    // 2 and 6 lie just outside the range 3 to 5, so they check both bounds, while 5 shows that the
    // upper bound belongs to the range.
    const std::vector<std::pair<int, QString>> Cases = {
        {1, "one"}, {4, "three to five"}, {5, "three to five"}, {2, "else"}, {6, "else"}};
    for (const auto& [Value, Expected] : Cases) {
        // The same tree serves all values; the case expression is evaluated again in every run.
        X->FValue = Variant(Value);
        EXPECT_EQ(Run(), QStringList({Expected})) << Value;
    }
}

TEST_F(StatementTest, IfConditionsAndElse) {
    auto* X = AddVar("x", fvtInt, Variant(0));
    auto* If = new TtlIfStmt(&S, QString(), "1:1");
    If->FCondition = E(&S, {V(&S, X), O(">"), C(0)});
    If->Add(LogStmt(&S, {C("then")}));
    If->FElseStmt->Add(LogStmt(&S, {C("else")}));
    Main()->Add(If);
    X->FValue = Variant(1);
    EXPECT_EQ(Run(), QStringList({"then"}));
    X->FValue = Variant(-1);
    EXPECT_EQ(Run(), QStringList({"else"}));
}

TEST_F(StatementTest, FailingStatementPositionIsTheInnermostOne) {
    // 1:1 for i := 1 to 2 do
    // 2:3   if i = 2 then
    // 3:5     begin Log(i); Fail; end   (Fail at 3:15)
    auto* I = AddVar("i", fvtInt, Variant(0));
    TtlForStmt* Loop = For(&S, I, 1, 2);
    auto* If = new TtlIfStmt(&S, QString(), "2:3");
    If->FCondition = E(&S, {V(&S, I), O("="), C(2)});
    // In the second pass three positions are in play: 1:1 for the loop, 2:3 for the if and 3:15
    // for the call. The exception passes through the outer statements, and they must not replace
    // the innermost position with their own.
    Block(If, {LogStmt(&S, {V(&S, I)}, "3:5"), FailStmt(&S, "3:15")});
    Loop->Add(If);
    Block(Main(), {LogStmt(&S, {C("start")}, "0:1"), Loop});
    EXPECT_THROW(S.Execute(), EConvertError);
    EXPECT_EQ(S.FErrorPos, "3:15");
}

TEST_F(StatementTest, ElsePartIsABlockOfItsOwn) {
    // 1:1 for i := 1 to 3 do
    // 2:3   if i < 2 then Log(i)
    // 3:3   else begin Log(i); if i = 3 then Fail; Break; Log('after') end   (Fail at 3:30)
    // The else part stops at the break, and a failure in it is reported at its own statement.
    auto* I = AddVar("i", fvtInt, Variant(0));
    TtlForStmt* Loop = For(&S, I, 1, 3);
    auto* If = new TtlIfStmt(&S, QString(), "2:3");
    If->FCondition = E(&S, {V(&S, I), O("<"), C(2)});
    If->Add(LogStmt(&S, {V(&S, I)}, "2:17"));
    auto* FailAtThree = new TtlIfStmt(&S, QString(), "3:20");
    FailAtThree->FCondition = E(&S, {V(&S, I), O("="), C(3)});
    FailAtThree->Add(FailStmt(&S, "3:30"));
    // With i = 2 the else part logs 2 and breaks. That drops the last log statement and also
    // leaves the for loop, so i = 3 is not reached and the first run ends without an error.
    Block(If->FElseStmt, {LogStmt(&S, {V(&S, I)}, "3:14"), FailAtThree,
                          new TtlBreakStmt(&S, QString(), "3:37"), LogStmt(&S, {C("after")}, "3:44")});
    Loop->Add(If);
    Main()->Add(Loop);
    EXPECT_EQ(Run(), QStringList({"1", "2"}));
    // Assigning the pointer does not free the old expression, so it is deleted first. Starting at
    // 3 takes the loop straight into the failing branch.
    delete Loop->FBeginValue;
    Loop->FBeginValue = E(&S, {C(3)});
    Log.clear();
    EXPECT_THROW(S.Execute(), EConvertError);
    EXPECT_EQ(Log, QStringList({"3"}));
    EXPECT_EQ(S.FErrorPos, "3:30");
}

TEST_F(StatementTest, FailingLoopConditionReportsTheLoopNotItsLastBodyStatement) {
    // while 10 div n > 0 do begin Log(n); n := n - 1 end: fails in the condition once n is 0.
    auto* N = AddVar("n", fvtInt, Variant(2));
    auto* While = new TtlWhileStmt(&S, QString(), "1:1");
    While->FCondition = E(&S, {C(10), O("div"), V(&S, N), O(">"), C(0)});
    Block(While, {LogStmt(&S, {V(&S, N)}, "2:3"),
                  Assign(&S, Dsg(&S, {{N}}), E(&S, {V(&S, N), O("-"), C(1)}), "3:3")});
    Main()->Add(While);
    // With n = 2 and n = 1 the quotients are 5 and 10, so both passes run. Then n is 0 and the
    // condition itself divides by zero.
    EXPECT_THROW(S.Execute(), EDivByZero);
    EXPECT_EQ(Log, QStringList({"2", "1"}));
    // The last statement to run was the assignment at 3:3. The loop must make its own position
    // current again before it tests the condition, or 3:3 would be reported.
    EXPECT_EQ(S.FErrorPos, "1:1");
}

TEST_F(StatementTest, ErrorsInsideARoutineReportTheCallingStatement) {
    auto* P = new TtlProcVariable("P", fvtInt, QString(), &S, false);
    S.Add("P", P);
    TtlScript* L = P->FProgram;
    Block(L->FStatement, {LogStmt(L, {C("in P")}, "10:3"), FailStmt(L, "11:3")});
    Block(Main(), {LogStmt(&S, {C("main")}, "1:1"), Call(&S, Dsg(&S, {{P}}), "2:1")});
    EXPECT_THROW(S.Execute(), EConvertError);
    // Each script records the failure at its own level: S names the statement that called P, while
    // the routine's script names the one that failed inside P.
    EXPECT_EQ(S.FErrorPos, "2:1");
    EXPECT_EQ(L->FErrorPos, "11:3");
    // Both flags must be reset while the exception passes through, or P would still count as
    // executing at the next call.
    EXPECT_FALSE(P->FExecuting);
    EXPECT_FALSE(L->FIsRunning);
}

TEST_F(StatementTest, LineHookSeesEveryLineAndCanTerminate) {
    auto* I = AddVar("i", fvtInt, Variant(0));
    QStringList Lines;
    // The hook is called before a statement runs. At its fourth call for 2:3 the variable already
    // holds 3, so the script is terminated before a fourth assignment; this is why 2:3 appears
    // four times while i stays 3.
    S.SetOnRunLine([&](TtlScript*, const QString&, const QString& Pos) {
        Lines << Pos;
        if (I->FValue.ToInt() == 3) S.Terminate();
    });
    auto* While = new TtlWhileStmt(&S, QString(), "1:1");
    While->FCondition = E(&S, {C(true)});
    While->Add(Assign(&S, Dsg(&S, {{I}}), E(&S, {V(&S, I), O("+"), C(1)}), "2:3"));
    Block(Main(), {While, LogStmt(&S, {C("after")}, "3:1")});
    EXPECT_TRUE(Run().isEmpty());
    EXPECT_EQ(I->FValue.ToInt(), 3);
    EXPECT_EQ(Lines, QStringList({"1:1", "2:3", "2:3", "2:3", "2:3"}));
    EXPECT_FALSE(S.FTerminated); // Execute resets it for the next run
}

TEST_F(StatementTest, TerminateStopsARoutineRunningALoop) {
    auto* P = new TtlProcVariable("P", fvtInt, QString(), &S, false);
    S.Add("P", P);
    TtlScript* L = P->FProgram;
    int Count = 0;
    // The hook set on S is also called for statements of the routine, with the routine's script as
    // Sender. Its first call is for the loop at 1:1 and the next four are for the log at 2:1. The
    // fifth call terminates before that log runs, which leaves three entries.
    S.SetOnRunLine([&](TtlScript* Sender, const QString&, const QString&) {
        if (Sender == L && ++Count == 5) S.Terminate();
    });
    auto* While = new TtlWhileStmt(L, QString(), "1:1");
    While->FCondition = E(L, {C(true)});
    While->Add(LogStmt(L, {C("loop")}, "2:1"));
    L->FStatement->Add(While);
    // Terminating S must stop the routine and also the main block: the statement at 6:1 does not
    // run.
    Block(Main(), {Call(&S, Dsg(&S, {{P}}), "5:1"), LogStmt(&S, {C("after")}, "6:1")});
    EXPECT_EQ(Run(), QStringList({"loop", "loop", "loop"}));
}

TEST_F(StatementTest, WithEvaluatesItsDesignatorIntoTheHiddenVariable) {
    auto* Src = AddVar("o", fvtVariant, Variant(42));
    auto* Hidden = AddVar("_WithList_0", fvtVariant, Variant::Null());
    auto* With = new TtlWithStmt(&S, QString(), "1:1");
    With->FDesignator = Dsg(&S, {{Src}});
    // Hidden starts out Null, so the 42 read after the run can only have been stored by the with
    // statement.
    With->FVariable = Hidden;
    Main()->Add(With);
    Run();
    EXPECT_EQ(Hidden->FValue.ToInt(), 42);
}

TEST_F(StatementTest, CompoundAssignmentsComputeWithTheTarget) {
    auto* X = AddVar("x", fvtInt, Variant(10));
    auto* F = AddVar("f", fvtFloat, Variant(1.0));
    auto* Str = new TtlStringVariable("s", fvtString, QString());
    S.Add("s", Str);
    auto* Var = AddVar("v", fvtVariant, Variant("a"));
    auto* Num = AddVar("n", fvtVariant, Variant(1));
    // Traced per variable: x goes 10, 7, 14; f goes 1 to 0.25; s grows from empty to "ab" and then
    // "abc"; v joins "a" and "b"; n adds 1 and 1.
    Block(Main(), {Assign(&S, Dsg(&S, {{X}}), E(&S, {V(&S, X), O("-"), C(3)})),
                   Assign(&S, Dsg(&S, {{X}}), E(&S, {C(2), O("*"), V(&S, X)})),
                   Assign(&S, Dsg(&S, {{F}}), E(&S, {V(&S, F), O("/"), C(4)})),
                   Assign(&S, Dsg(&S, {{Str}}), E(&S, {V(&S, Str), O("+"), C("ab")})),
                   Assign(&S, Dsg(&S, {{Str}}), E(&S, {V(&S, Str), O("+"), C("c")})),
                   Assign(&S, Dsg(&S, {{Var}}), E(&S, {V(&S, Var), O("+"), C("b")})),
                   Assign(&S, Dsg(&S, {{Num}}), E(&S, {V(&S, Num), O("+"), C(1)}))});
    // Assign picks a special statement class when the expression begins with the target. The
    // results alone would not show that, since a plain assignment computes the same values, so the
    // class is checked before the run.
    ASSERT_NE(dynamic_cast<TtlAssignMinusStmt*>(Main()->Items(0)), nullptr);
    ASSERT_NE(dynamic_cast<TtlAssignPlusStmt*>(Main()->Items(3)), nullptr);
    Run();
    EXPECT_EQ(X->FValue.ToInt(), 14);
    EXPECT_DOUBLE_EQ(F->FValue.ToDouble(), 0.25);
    EXPECT_EQ(Str->FStr, "abc");
    // Both variables are variants, so the same plus joins the texts in one and adds the numbers in
    // the other, depending on the values held at run time.
    EXPECT_TRUE(VarSameValue(Var->FValue, Variant("ab")));
    EXPECT_TRUE(VarSameValue(Num->FValue, Variant(2)));
}

TEST_F(StatementTest, AppendingToAStringSeesChangesMadeByTheAppendedExpression) {
    // s := s + F() where F itself assigns s: the target was read before F ran.
    auto* Str = new TtlStringVariable("s", fvtString, QString());
    Str->FStr = "a";
    S.Add("s", Str);
    struct Changer : TtlCustomVariable {
        Changer(TtlStringVariable* AS) : TtlCustomVariable("F", fvtString, QString()), Target(AS) {}
        // Reading this variable changes the target as a side effect, in the middle of the
        // evaluation of the expression it is part of.
        Variant GetValue() override {
            Target->SetValue(Variant("zzz"));
            return Variant("b");
        }
        TtlStringVariable* Target;
    };
    auto* F = new Changer(Str);
    S.Add("F", F);
    // The target gives "a", then F sets it to "zzz" and returns "b". The result must be "ab";
    // reading the target again after F would give "zzzb".
    Main()->Add(Assign(&S, Dsg(&S, {{Str}}), E(&S, {V(&S, Str), O("+"), V(&S, F)})));
    ASSERT_NE(dynamic_cast<TtlAssignPlusStmt*>(Main()->Items(0)), nullptr);
    Run();
    EXPECT_EQ(Str->FStr, "ab");
}

} // namespace

namespace {

TEST(IncompleteStatements, RaiseInsteadOfCrashing) {
    TtlScript S;
    // None of these gets its variable, designator, condition or value. Executing one must end in
    // an exception from the script library and not in the use of a null pointer.
    std::vector<TtlStatement*> Statements = {
        new TtlAssignmentStmt(&S, QString(), "1:1"), new TtlAssignPlusStmt(&S, QString(), "2:1"),
        new TtlCallStmt(&S, QString(), "3:1"),       new TtlForStmt(&S, QString(), "4:1"),
        new TtlVbForStmt(&S, QString(), "5:1"),      new TtlWithStmt(&S, QString(), "6:1"),
        new TtlIfStmt(&S, QString(), "7:1")};
    for (TtlStatement* St : Statements) {
        // Removes the statement of the previous pass so that each one runs alone. The pointer to
        // the removed statement is not used again.
        S.FStatement->Clear();
        S.FStatement->Add(St);
        EXPECT_THROW(S.Execute(), Exception) << St->FSourcePos.toStdString();
        // The position must be recorded before the statement touches the part it lacks, or the
        // error could not be traced to it.
        EXPECT_EQ(S.FErrorPos, St->FSourcePos);
    }
}

} // namespace
