// Loops and conditions as compiled programs run them: C-like for loops whose test and step are read in
// place while the counter is a plain integer, and every way a program can leave that form (a body that
// changes the counter or the bound, floats, strings, the ends of the integer range, break and continue,
// a test with side effects, a value event, the line hook, a failing step, locals of recursive calls).

#include "script/runtime/tl_iinterpreter.h"
#include "tests/script/new_script.h"
#include <QtCore/QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace vekora;

namespace loops_test {

using vek_test::NewScript;

// ------------------------------------------------------------------------------------ results

struct LoopCase {
    const char* Name;
    const char* Language;
    const char* Source; // leaves what it saw in r and its counter in i
    const char* Seen;
    const char* Counter;
};

std::string CaseName(const testing::TestParamInfo<LoopCase>& Info) {
    return Info.param.Name;
}

class LoopResults : public testing::TestWithParam<LoopCase> {};

TEST_P(LoopResults, SeenAndCounterAfterwards) {
    const LoopCase& C = GetParam();
    auto S = NewScript(QString::fromLatin1(C.Language), QString::fromUtf8(C.Source));
    ASSERT_TRUE(S->Compile()) << S->ErrorMsg().toStdString() << " at " << S->ErrorPos().toStdString();
    S->Execute();
    EXPECT_EQ(S->GetVariables("r").ToString().toStdString(), C.Seen);
    EXPECT_EQ(S->GetVariables("i").ToString().toStdString(), C.Counter);
}

INSTANTIATE_TEST_SUITE_P(
    JScript, LoopResults,
    testing::Values(
        LoopCase{"CountsUp", "JScript",
                 "var i, r; r = \"\"; for (i = 0; i < 5; i++) r = r + VarToStr(i) + \",\";", "0,1,2,3,4,",
                 "5"},
        LoopCase{"RunsNever", "JScript", "var i, r; r = \"\"; for (i = 5; i < 3; i++) r = r + \"x\";", "",
                 "5"},
        LoopCase{"CountsDown", "JScript", "var i, r; r = \"\"; for (i = 3; i > 0; i--) r = r + VarToStr(i);",
                 "321", "0"},
        LoopCase{"ConstantOnTheLeft", "JScript",
                 "var i, r; r = \"\"; for (i = 0; 3 >= i; i++) r = r + VarToStr(i);", "0123", "4"},
        LoopCase{"EqualityTest", "JScript",
                 "var i, r; r = \"\"; for (i = 0; i == 0; i++) r = r + VarToStr(i);", "0", "1"},
        LoopCase{"InequalityTestAndCompoundStep", "JScript",
                 "var i, r; r = \"\"; for (i = 0; i != 6; i += 2) r = r + VarToStr(i);", "024", "6"},
        LoopCase{"BodyMovesTheCounter", "JScript",
                 "var i, r; r = \"\";\nfor (i = 0; i < 10; i++) { r = r + VarToStr(i) + \",\"; if (i == 2) i "
                 "= 5; }",
                 "0,1,2,6,7,8,9,", "10"},
        LoopCase{"BodyMovesTheBound", "JScript",
                 "var i, n, r; r = \"\"; n = 3;\nfor (i = 0; i < n; i++) { r = r + VarToStr(i); if (i == 1) "
                 "n = 5; }",
                 "01234", "5"},
        LoopCase{"ContinueRunsTheStepAndBreakLeavesTheCounter", "JScript",
                 "var i, r; r = \"\";\n"
                 "for (i = 0; i < 10; i++) { if (i == 2) continue; if (i == 5) break; r = r + VarToStr(i); }",
                 "0134", "5"},
        LoopCase{"FloatCounter", "JScript",
                 "var i, r; r = \"\"; for (i = 0.5; i < 3; i++) r = r + VarToStr(i) + \";\";", "0.5;1.5;2.5;",
                 "3.5"},
        LoopCase{"FloatBound", "JScript",
                 "var i, r; r = \"\"; for (i = 0; i <= 2.5; i++) r = r + VarToStr(i) + \";\";", "0;1;2;",
                 "3"},
        LoopCase{"StringCounterBecomesANumber", "JScript",
                 "var i, r; r = \"\"; for (i = \"1\"; i < 4; i++) r = r + VarToStr(i) + \";\";", "1;2;3;",
                 "4"},
        LoopCase{"BodyMakesTheCounterAString", "JScript",
                 "var i, r; r = \"\";\nfor (i = 0; i < 3; i++) { if (i == 1) i = \"1\"; r = r + VarToStr(i) "
                 "+ \";\"; }",
                 "0;1;2;", "3"},
        LoopCase{"StringCounterAndStringTest", "JScript",
                 "var i, r; r = \"\"; for (i = \"a\"; i != \"aaaa\"; i = i + \"a\") r = r + i + \";\";",
                 "a;aa;aaa;", "aaaa"},
        LoopCase{
            "CounterPassesTheTopOfTheIntegerRange", "JScript",
            "var i, r; r = \"\";\nfor (i = 2147483646; i <= 2147483647; i++) r = r + VarToStr(i) + \";\";",
            "2147483646;2147483647;", "2147483648"},
        LoopCase{
            "CounterPassesTheBottomOfTheIntegerRange", "JScript",
            "var i, r; r = \"\";\nfor (i = -2147483647; i >= -2147483648; i--) r = r + VarToStr(i) + \";\";",
            "-2147483647;-2147483648;", "-2147483649"},
        // The test reads the bound after every step: a parameter, and a bound turned into a float.
        LoopCase{"BoundIsAParameter", "JScript",
                 "var i, r;\nfunction F(n) { var t; t = \"\"; for (i = 0; i < n; i++) t = t + VarToStr(i); "
                 "return t; }\nr = F(3) + \"/\" + F(0);",
                 "012/", "0"},
        LoopCase{"BodyMakesTheBoundAFloat", "JScript",
                 "var i, n, r; r = \"\"; n = 5;\nfor (i = 0; i < n; i++) { r = r + VarToStr(i); if (i == 1) "
                 "n = 2.5; }",
                 "012", "3"},
        LoopCase{"TestIsEvaluatedBeforeEveryRound", "JScript",
                 "var i, n, r; r = \"\"; n = 0;\nfunction Test() { n++; return i < 3; }\n"
                 "for (i = 0; Test(); i++) r = r + VarToStr(i);\nr = r + \"/\" + VarToStr(n);",
                 "012/4", "3"},
        LoopCase{"NestedLoopsBreakTheInnerOne", "JScript",
                 "var i, j, r; r = \"\";\nfor (i = 0; i < 3; i++) for (j = 0; j < 3; j++) {\n"
                 "  if (j == 1) break; r = r + VarToStr(i) + VarToStr(j) + \";\"; }",
                 "00;10;20;", "3"},
        LoopCase{
            "CountersOfRecursiveCallsAreTheirOwn", "JScript",
            "var i, r;\nfunction F(d) { var k, t; t = \"\";\n"
            "  for (k = 0; k < 2; k++) { t = t + VarToStr(d) + VarToStr(k); if (d > 0) t = t + F(d - 1); }\n"
            "  return t; }\nr = F(1); i = 0;",
            "100001110001", "0"}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    CppScript, LoopResults,
    testing::Values(
        LoopCase{"TypedCounter", "C++Script",
                 "int i; string r; { for (i = 0; i < 3; i++) r = r + IntToStr(i) + \";\"; }", "0;1;2;", "3"},
        LoopCase{"TypedCounterAtTheTopOfTheIntegerRange", "C++Script",
                 "int i; string r; { r = \"\"; try { for (i = 2147483646; i <= 2147483647; i++) r = r + "
                 "IntToStr(i) + \";\"; } except { r = r + ExceptionClassName; } }",
                 "2147483646;2147483647;EVariantOverflowError", "2147483647"},
        LoopCase{"FloatCounterWithIncrement", "C++Script",
                 "float i; string r; { for (i = 0; i < 3; i++) r = r + FloatToStr(i) + \";\"; }", "0;1;2;",
                 "3"},
        LoopCase{"FloatCounterWithFractionalStep", "C++Script",
                 "float i; string r; { for (i = 0; i < 1; i = i + 0.25) r = r + FloatToStr(i) + \";\"; }",
                 "0;0.25;0.5;0.75;", "1"},
        LoopCase{"BodyLowersTheBound", "C++Script",
                 "int i, n; string r; { n = 4; for (i = 0; i < n; i++) { r = r + IntToStr(i); n = n - 1; } }",
                 "01", "2"},
        LoopCase{"CompoundStepDown", "C++Script",
                 "int i; string r; { for (i = 10; i > 0; i -= 3) r = r + IntToStr(i) + \";\"; }", "10;7;4;1;",
                 "-2"},
        LoopCase{
            "StepWithTwoStatements", "C++Script",
            "int i, n; string r; { n = 0; for (i = 0; i < 3; i++, n++) r = r + IntToStr(i) + IntToStr(n); }",
            "001122", "3"},
        LoopCase{"WhileLoop", "C++Script",
                 "int i; string r; { i = 0; while (i < 3) { r = r + IntToStr(i); i++; } }", "012", "3"}),
    CaseName);

// The same kind of test in the other statements that test a condition.
INSTANTIATE_TEST_SUITE_P(
    Conditions, LoopResults,
    testing::Values(
        // A jump in the middle of a block stops the rest of it, one in its last statement ends it as well.
        LoopCase{"PascalJumpsMidBlockAndAtItsEnd", "PascalScript",
                 "var i: Integer; r: String;\nbegin r := ''; for i := 1 to 5 do begin r := r + 'a'; if i = 2 "
                 "then continue; r := r + 'b'; if i = 4 then break end; end.",
                 "abaabab", "4"},
        LoopCase{"PascalExitMidBlock", "PascalScript",
                 "var i: Integer; r: String;\nprocedure P;\nbegin r := r + 'p'; if i = 1 then exit; r := r + "
                 "'q' end;\nbegin r := ''; i := 1; P; i := 2; P; end.",
                 "ppq", "2"},
        LoopCase{"PascalWhile", "PascalScript",
                 "var i: Integer; r: String;\nbegin i := 0; while i < 3 do begin r := r + IntToStr(i); i := "
                 "i + 1; "
                 "end; end.",
                 "012", "3"},
        LoopCase{"PascalRepeat", "PascalScript",
                 "var i: Integer; r: String;\nbegin i := 0; repeat r := r + IntToStr(i); i := i + 1; until i "
                 ">= 3; "
                 "end.",
                 "012", "3"},
        LoopCase{
            "PascalIfWithIntegerAndFloat", "PascalScript",
            "var i: Integer; r: String;\nbegin i := 2; if i = 2.0 then r := 'eq'; if i < 2.5 then r := r + "
            "'lt'; if i <> 2 then r := r + 'ne'; end.",
            "eqlt", "2"},
        LoopCase{"BasicWhile", "BasicScript",
                 "Dim i, r\nr = \"\"\ni = 0\nWhile i < 3\nr = r & i\ni = i + 1\nWend\n", "012", "3"},
        LoopCase{"BasicFor", "BasicScript", "Dim i, r\nr = \"\"\nFor i = 1 To 3\nr = r & i\nNext\n", "123",
                 "3"}),
    CaseName);

// Assignments store an integer into an Integer variable and any value into a Variant variable as it
// is; every other value is converted by the variable's type: a float rounded into an Integer, a sum past
// 32 bits refused, a Variant changing from an integer to a float and a text.
INSTANTIATE_TEST_SUITE_P(
    Assignments, LoopResults,
    testing::Values(LoopCase{"IntegerFromFloatAndPast32Bits", "PascalScript",
                             "var i: Integer; r: String; v: Variant;\nbegin v := 2.75; i := v; r := "
                             "IntToStr(i); i := 2147483647;\n"
                             "try i := i + 1; except r := r + ' ' + ExceptionClassName; end; end.",
                             "3 EVariantOverflowError", "2147483647"},
                    LoopCase{
                        "VariantChangesType", "JScript",
                        "var i, r; i = 1; r = i; r = r + 0.5; r = VarToStr(r) + \";\"; i = \"a\"; r = r + i; "
                        "i = i + \"1\";",
                        "1.5;a", "a1"}),
    CaseName);

const TtlCppForStmt* FindCppFor(const TtlStatement* Block) {
    for (TtlItemList* Item : Block->FItems) {
        if (const auto* F = dynamic_cast<const TtlCppForStmt*>(Item)) return F;
        if (const auto* Found = FindCppFor(static_cast<const TtlStatement*>(Item))) return Found;
    }
    return nullptr;
}

// Several declarators in the first place of a JScript for loop are one initialisation, as a C++Script
// list is: the condition stays the condition and the body runs.
TEST(LoopDeclarators, SeveralDeclaratorsInitialiseTogether) {
    const struct {
        const char* Language;
        const char* Source;
        const char* Seen;
    } Cases[] = {
        {"JScript", "var r; r = \"\"; for (var i = 0, g; i < 1; i++) r = r + \"b\";", "b"},
        {"JScript", "var r; r = \"\"; for (var i = 0, g = 5, h = 1; i < 3; i++) r = r + VarToStr(i + g + h);",
         "678"},
        {"C++Script", "string r; { r = \"\"; for (int i = 0, g = 5; i < 3; i++) r = r + IntToStr(i + g); }",
         "567"},
    };
    for (const auto& C : Cases) {
        auto S = NewScript(QString::fromLatin1(C.Language), QString::fromUtf8(C.Source));
        ASSERT_TRUE(S->Compile()) << C.Source << ": " << S->ErrorMsg().toStdString();
        // A loop without its condition would never end: the shape is checked before it runs.
        const TtlCppForStmt* Loop = FindCppFor(S->FStatement);
        ASSERT_NE(Loop, nullptr) << C.Source;
        ASSERT_NE(Loop->Expression(), nullptr) << C.Source;
        S->Execute();
        EXPECT_EQ(S->GetVariables("r").ToString().toStdString(), C.Seen) << C.Source;
    }
}

// ------------------------------------------------------------------------------------ the host's view

TEST(LoopHostTest, AValueEventAnswersTheTestEveryRound) {
    // The stored bound is 100; the event says 3, then 2 once the counter reached 2.
    auto S =
        NewScript("JScript", "var i, n, r; r = \"\"; n = 100; for (i = 0; i < n; i++) r = r + VarToStr(i);");
    TtlScript* Main = S.get();
    int Asked = 0;
    S->SetOnGetVarValue([&](const QString& Name, TtlVarType, const Variant&) {
        if (Name.compare(QLatin1String("n"), Qt::CaseInsensitive) != 0) return Variant::Null();
        ++Asked;
        return Variant(Main->FindLocal("i")->FValue.ToInt() >= 2 ? 2 : 3);
    });
    ASSERT_TRUE(S->Compile());
    S->Execute();
    EXPECT_EQ(S->GetVariables("r").ToString().toStdString(), "01");
    EXPECT_EQ(Asked, 3);
}

TEST(LoopHostTest, TheLineHookSeesTheStepEveryRound) {
    auto S =
        NewScript("JScript", "var i, r;\nr = \"\";\nfor (i = 0;\n     i < 3;\n     i++)\n  r = r + \"x\";\n");
    QStringList Lines;
    S->SetOnRunLine(
        [&](TtlScript*, const QString&, const QString& Pos) { Lines << Pos.section(u':', 0, 0); });
    ASSERT_TRUE(S->Compile());
    S->Execute();
    EXPECT_EQ(Lines.join(u',').toStdString(), "2,3,3,6,5,6,5,6,5");
}

// Statements look for a hook only once one has been given: a hook given after a run without any, on
// the main script, still sees the next run's lines, those of a routine included.
TEST(LoopHostTest, AHookGivenAfterARunWithoutOneSeesTheNextRun) {
    auto S = NewScript("PascalScript", "var r: String;\nprocedure P;\nbegin\n  r := r + 'x';\nend;\n"
                                       "begin\n  r := '';\n  P;\n  P;\nend.\n");
    ASSERT_TRUE(S->Compile());
    S->Execute();
    EXPECT_EQ(S->GetVariables("r").ToString().toStdString(), "xx");
    QStringList Lines;
    S->SetOnRunLine(
        [&](TtlScript*, const QString&, const QString& Pos) { Lines << Pos.section(u':', 0, 0); });
    S->Execute();
    EXPECT_EQ(S->GetVariables("r").ToString().toStdString(), "xx");
    EXPECT_EQ(Lines.join(u',').toStdString(), "7,8,4,9,4");
}

TEST(LoopHostTest, TerminatingFromTheStepsLineStopsTheLoopBeforeTheStep) {
    auto S = NewScript("JScript", "var i, r;\nr = \"\";\nfor (i = 0; i < 10;\n     i++)\n  r = r + \"x\";\n");
    TtlScript* Main = S.get();
    int Steps = 0;
    S->SetOnRunLine([&](TtlScript*, const QString&, const QString& Pos) {
        if (Pos.startsWith(QLatin1String("4:")) && ++Steps == 3) Main->Terminate();
    });
    ASSERT_TRUE(S->Compile());
    S->Execute();
    EXPECT_EQ(S->GetVariables("r").ToString().toStdString(), "xxx");
    EXPECT_EQ(S->GetVariables("i").ToInt(), 2);
}

TEST(LoopHostTest, AFailingStepIsTheErrorPosition) {
    // A typed counter cannot hold the next value: the step fails, where it stands.
    auto S =
        NewScript("C++Script", "int i;\n{\n  for (i = 2147483646; i <= 2147483647;\n       i++) {}\n}\n");
    ASSERT_TRUE(S->Compile());
    EXPECT_THROW(S->Execute(), Exception);
    EXPECT_EQ(S->ErrorPos().section(u':', 0, 0).toStdString(), "4");
    EXPECT_EQ(S->GetVariables("i").ToInt(), 2147483647);
}

// "return e" assigns and exits as one statement: it still leaves loops and routines, lets a finally part
// run, ends its routine when its value's call terminated (only that call is stopped), and shows its line
// to the hook twice, as the assignment and the exit did.
INSTANTIATE_TEST_SUITE_P(
    Returns, LoopResults,
    testing::Values(
        LoopCase{
            "ReturnLeavesTheLoopAndTheRoutine", "JScript",
            "var i, r;\nfunction F() { for (i = 0; i < 5; i++) { if (i == 2) return i * 10; } return -1; "
            "}\nr = F();",
            "20", "2"},
        LoopCase{"ReturnRunsTheFinallyPart", "JScript",
                 "var i, r; r = \"\";\nfunction F() { try { return 1; r = r + \"x\"; } finally { r = r + "
                 "\"f\"; } return 2; }\ni = F(); r = r + VarToStr(i);",
                 "f1", "1"},
        LoopCase{"ReturnOfATerminatingCall", "JScript",
                 "var i, r; r = \"a\";\nfunction Stop() { Terminate; return 5; }\n"
                 "function F() { i = 1; return Stop(); i = 2; }\nF(); r = \"b\";",
                 "b", "1"},
        LoopCase{"BasicReturnInALoop", "BasicScript",
                 "Dim i, r\nFunction F(n) As String\n  For i = 1 To 10\n    If i = n Then\n      Return "
                 "\"at\" & i\n    End "
                 "If\n  Next\n  Return \"none\"\nEnd Function\nr = F(3) & F(20)",
                 "at3none", "10"}),
    CaseName);

TEST(LoopHostTest, AReturnShowsItsLineTwiceAndItsFailureStopsTheCaller) {
    auto S =
        NewScript("JScript", "var r;\nfunction F(n) {\n  if (n < 1)\n    return n;\n  return F(n - 1) + "
                             "1;\n}\nfunction G() {\n  return StrToInt(\"x\");\n}\nr = F(1);\nr = G();\n");
    QStringList Lines;
    S->SetOnRunLine(
        [&](TtlScript*, const QString&, const QString& Pos) { Lines << Pos.section(u':', 0, 0); });
    ASSERT_TRUE(S->Compile());
    EXPECT_THROW(S->Execute(), Exception);
    // The assignment's line, the call's, and the exit's line once the sum is stored.
    EXPECT_EQ(Lines.join(u',').toStdString(), "10,3,5,3,4,4,5,11,8");
    EXPECT_EQ(S->ErrorPos().section(u':', 0, 0).toStdString(), "11");
    EXPECT_EQ(S->GetVariables("r").ToInt(), 1);
}

} // namespace loops_test
