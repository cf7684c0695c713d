// The compiler from intermediate code to a program, seen through the script component: semantic errors
// with their messages and positions, declarations and statements as they run, evaluation in every
// language, routine calls from the host, intermediate code round trips, the executable-line table and
// termination.

#include "rtl/Streams.h"
#include "script/runtime/tl_iinterpreter.h"
#include "tests/script/new_script.h"
#include <QtCore/QStringList>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace compile_test {

using vek_test::NewScript;

// Compiles and runs; fails the test with the compiler's message when it does not compile.
std::unique_ptr<TtlScript> RunScript(const QString& Language, const QString& Source) {
    auto S = NewScript(Language, Source);
    const bool Ok = S->Compile();
    // This records a failure without leaving the function, because ASSERT_TRUE returns without a
    // value and cannot be used in a function that returns one. After a failed compile the caller
    // still gets the script, only never executed.
    EXPECT_TRUE(Ok) << S->ErrorMsg().toStdString() << " at " << S->ErrorPos().toStdString();
    if (Ok) S->Execute();
    return S;
}

QString Str(const Variant& V) {
    return V.ToString();
}

// ------------------------------------------------------------------------------------ compile errors

struct ErrorCase {
    const char* Language;
    // The complete program text. Line breaks are spelled out inside it because the expected
    // position depends on them.
    const char* Source;
    const char* Message;
    const char* Pos;
};

// Each ErrorCase in the list below becomes a test of its own, so one wrong message does not hide
// the results of the others.
class CompileErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(CompileErrors, MessageAndPosition) {
    const ErrorCase& C = GetParam();
    auto S = NewScript(QString::fromLatin1(C.Language), QString::fromUtf8(C.Source));
    // A semantic error is reported by the return value and the error properties, not by an
    // exception.
    EXPECT_FALSE(S->Compile());
    EXPECT_EQ(S->ErrorMsg().toStdString(), C.Message);
    EXPECT_EQ(S->ErrorPos().toStdString(), C.Pos);
    // The unit name stays empty because the error lies in the main text. An error inside a used
    // unit fills it, as ErrorsInsideAUnitNameTheUnit checks.
    EXPECT_TRUE(S->ErrorUnit().isEmpty());
}

// Positions are those the intermediate code gives the element that failed: a name token's position
// is right after the name.
INSTANTIATE_TEST_SUITE_P(
    Semantics, CompileErrors,
    testing::Values(
        ErrorCase{"PascalScript", "var s: String;\nbegin\n  for s := 1 to 3 do ;\nend.",
                  "For loop variable must be numeric variable", "3:8"},
        ErrorCase{"PascalScript", "begin\n  x := 1;\nend.", "Undeclared identifier: 'x'", "2:4"},
        ErrorCase{"C++Script", "{\n  y = 1;\n}", "Undeclared identifier: 'y'", "2:4"},
        ErrorCase{"PascalScript", "var a: Integer;\n    a: String;\nbegin end.", "Identifier redeclared: 'a'",
                  "2:6"},
        ErrorCase{"PascalScript", "var a: TNoSuchType;\nbegin end.", "Unknown type: 'TNoSuchType'", "1:19"},
        ErrorCase{"PascalScript", "var i: Integer;\nbegin\n  i := 'text';\nend.",
                  "Incompatible types: 'Integer', 'String'", "3:14"},
        ErrorCase{"PascalScript", "var i: Integer;\nbegin\n  i := 1.5;\nend.",
                  "Incompatible types: 'Integer', 'Extended'", "3:11"},
        ErrorCase{"PascalScript", "const c = 1;\nbegin\n  c := 2;\nend.", "Left side cannot be assigned to",
                  "3:9"},
        ErrorCase{"PascalScript", "var s: String;\nbegin\n  s.Length;\nend.",
                  "Strings doesn't have properties or methods", "3:11"},
        ErrorCase{"PascalScript", "var i: Integer;\nbegin\n  i[1] := 2;\nend.", "Array type required", "3:5"},
        ErrorCase{"PascalScript", "procedure P(a: Integer; b: Integer = 5);\nbegin end;\nbegin\n  P();\nend.",
                  "Not enough actual parameters", "4:4"},
        ErrorCase{"PascalScript", "procedure P(a: Integer);\nbegin end;\nbegin\n  P(1, 2);\nend.",
                  "Too many actual parameters", "4:4"},
        ErrorCase{"PascalScript", "procedure P(a: Integer);\nbegin end;\nbegin\n  P('x');\nend.",
                  "Incompatible types: 'Integer', 'String'", "4:5"},
        // Operands that do not fit their operator: reported at the operator.
        ErrorCase{"PascalScript", "var i: Integer;\nbegin\n  i := @i + 1;\nend.", "Incompatible types",
                  "3:12"},
        ErrorCase{"BasicScript", "Dim n As Integer\nFor n = \"a\" To 3\nNext\n",
                  "Incompatible types: 'Integer', 'String'", "2:12"},
        // A function's own name as the target of an assignment, with and without parameters, from a
        // routine nested in it, in each language; outside the function the name is merely read-only.
        ErrorCase{
            "PascalScript",
            "function Fib(n: Integer): Integer;\nbegin\n  if n < 2 then Fib := 1 else Result := 2;\nend;\n"
            "begin end.",
            "A function's result is Result, not the function's name: 'Fib'", "3:20"},
        ErrorCase{"PascalScript", "function F: Integer;\nbegin\n  F := 1;\nend;\nbegin end.",
                  "A function's result is Result, not the function's name: 'F'", "3:4"},
        ErrorCase{"PascalScript",
                  "function F: Integer;\n  procedure P;\n  begin\n    F := 1;\n  end;\nbegin\n  P;\nend;\n"
                  "begin end.",
                  "A function's result is Result, not the function's name: 'F'", "4:6"},
        ErrorCase{"PascalScript", "function F: Integer;\nbegin\n  Result := 1;\nend;\nbegin\n  F := 2;\nend.",
                  "Left side cannot be assigned to", "6:9"},
        ErrorCase{"C++Script", "int F(int n)\n{\n  F = n;\n}\n{ }",
                  "A function's result is Result, not the function's name: 'F'", "3:4"},
        ErrorCase{"JScript", "function F(n) {\n  F = n;\n}",
                  "A function's result is Result, not the function's name: 'F'", "2:4"},
        ErrorCase{"BasicScript", "Function F(n)\n  F = n\nEnd Function\n",
                  "A function's result is Result, not the function's name: 'F'", "2:4"},
        // Text no statement begins with, where statements have no closing word.
        ErrorCase{"JScript", "(1 + 2);", "Statement expected", "1:1"},
        ErrorCase{"BasicScript", "x = 1\nEndIf\ny = 2\n", "Statement expected", "2:1"}));

// A statement whose parts did not compile leaves the program; the ones compiled before it stay, so a
// host that runs the program anyway runs those and nothing half built (this used to crash).
TEST(CompileErrorsTest, FailedStatementIsTakenOutOfTheProgram) {
    struct Case {
        const char* Language;
        const char* Source;
        const char* Message;
    };
    // Each program holds one good statement that sets n to 1, followed by one that fails. The
    // checks in the loop are therefore the same for every row: one statement left, and n equal to
    // 1.
    const Case Cases[] = {
        // The declaration's variable is freed; its initial assignment named it.
        {"PascalScript", "var n: Integer = 1;\nvar a: Integer = 'x';\nbegin end.",
         "Incompatible types: 'Integer', 'String'"},
        {"PascalScript", "var n: Integer = 1;\nvar a: Integer = b;\nbegin end.",
         "Undeclared identifier: 'b'"},
        // Statements left without their condition or body.
        {"PascalScript", "var n, a: Integer;\nbegin n := 1; if b then a := 2; end.",
         "Undeclared identifier: 'b'"},
        {"PascalScript", "var n, a: Integer;\nbegin n := 1; while a < 2 do a := b; end.",
         "Undeclared identifier: 'b'"},
        {"PascalScript", "var n, a: Integer;\nbegin n := 1; case n of 1: a := b; end; end.",
         "Undeclared identifier: 'b'"},
        {"C++Script", "int n, a;\n{ n = 1; for (a = 0; a < b; a++) n = 2; }", "Undeclared identifier: 'b'"},
    };
    for (const Case& C : Cases) {
        auto S = NewScript(C.Language, C.Source);
        EXPECT_FALSE(S->Compile()) << C.Source;
        EXPECT_EQ(S->ErrorMsg(), QLatin1String(C.Message)) << C.Source;
        // The assignment to n is the one survivor. In the C++Script row the whole for statement
        // has to go, including its initial a = 0, which did compile; otherwise the count would be
        // above 1.
        EXPECT_EQ(S->Statement()->Count(), 1) << C.Source;
        // Executing after a failed compile is deliberate here: it shows that no remaining
        // statement refers to a freed variable or lacks its condition or body.
        EXPECT_NO_THROW(S->Execute()) << C.Source;
        EXPECT_EQ(S->GetVariables("n").ToInt(), 1) << C.Source;
    }
}

TEST(CompileErrorsTest, UndeclaredNamesBecomeVariablesWhereTheLanguageAllowsIt) {
    // Also when the assignment stands inside a routine: the variable joins the main script.
    auto Basic = RunScript("BasicScript", "Sub SetIt\n  z = 5\nEnd Sub\nSetIt\nw = z + 1\n");
    // SetIt runs first and stores 5 in z, so w is 6. Had z been local to the routine, the main
    // script would not see that value.
    EXPECT_EQ(Basic->GetVariables("w").ToInt(), 6);
    // The lookup is made on the main script, which proves where the variable was added and not
    // just that the sum came out right.
    EXPECT_NE(Basic->FindLocal("z"), nullptr);
    auto JS = RunScript("JScript", "q = 2; r = q * 3;");
    EXPECT_EQ(JS->GetVariables("r").ToInt(), 6);
}

TEST(CompileErrorsTest, OnlyALowerCaseRemIsAComment) {
    // The lower-case word is tried at the start of the text, behind a statement on the same line
    // and as the last line. The middle one must end the expression after 6 * 7, giving 42.
    auto S = RunScript("BasicScript", "rem the answer\nx = 6 * 7 rem, and why\nrem done\n");
    EXPECT_EQ(S->GetVariables("x").ToInt(), 42);
    // In capitals it is the keyword, which no statement begins with: refused, not skipped.
    auto Caps = NewScript("BasicScript", "x = 1\nREM the answer\n");
    EXPECT_FALSE(Caps->Compile());
    EXPECT_EQ(Caps->ErrorMsg(), QStringLiteral("Statement expected"));
    // The position is the start of the REM line, so the parser stopped at the word itself and not
    // somewhere in the text after it.
    EXPECT_EQ(Caps->ErrorPos(), QStringLiteral("2:1"));
}

// An unknown language is a mistake of the host, not of the script text, so it arrives as an
// exception. A host that only checks the return value of Compile and ErrorMsg would not learn of
// it.
TEST(CompileErrorsTest, UnknownLanguageRaisesAndLeavesTheErrorFieldsAlone) {
    auto S = NewScript("NoSuchLanguage", "begin end.");
    EXPECT_THROW(S->Compile(), Exception);
    EXPECT_TRUE(S->ErrorMsg().isEmpty());
}

TEST(CompileErrorsTest, SyntaxErrorsComeFromTheGrammar) {
    auto S = NewScript("PascalScript", "begin\n  x := ;\nend.");
    EXPECT_FALSE(S->Compile());
    EXPECT_FALSE(S->ErrorMsg().isEmpty());
    // Only the part before the colon is compared, so the test fixes the line of the syntax error
    // but leaves its column open, just as the check above leaves the wording open.
    EXPECT_EQ(S->ErrorPos().section(u':', 0, 0), QStringLiteral("2"));
}

// ------------------------------------------------------------------------------------ running programs

TEST(CompiledProgramTest, InitialisedGlobalsAreAssignedBeforeTheMainBlock) {
    auto S = RunScript("PascalScript", "var a: Integer = 5;\n    b: Integer;\nbegin\n  b := a * 2;\nend.");
    // The result 10 needs a to hold 5 already when the main block starts, so the initial value has
    // to be assigned ahead of the block's first statement.
    EXPECT_EQ(S->GetVariables("b").ToInt(), 10);
    // Locals with an initial value are assigned again on every call.
    auto C =
        RunScript("C++Script", "int Next() { int k = 1; k++; return k; }\nint x;\n{ x = Next() + Next(); }");
    // Each call sets k to 1 and returns 2, so the sum is 4. If k kept its value between calls, the
    // second call would return 3 and the sum would be 5.
    EXPECT_EQ(C->GetVariables("x").ToInt(), 4);
}

TEST(CompiledProgramTest, RoutinesMayBeCalledBeforeTheirDeclaration) {
    // First calls Later, which is declared below it, so the name has to be found before its
    // declaration has been passed in the text. The value is 4 * 2 + 1 = 9.
    auto S = RunScript("C++Script",
                       "int r;\nint First(int v) { return Later(v) + 1; }\nint Later(int v) { return v * "
                       "2; }\n{ r = First(4); }");
    EXPECT_EQ(S->GetVariables("r").ToInt(), 9);
}

TEST(CompiledProgramTest, ReturnWithoutValueOnlyExits) {
    auto S = RunScript("C++Script", "int n;\nvoid Stop() { n = 1; return; n = 2; }\n{ Stop(); }");
    // The value 1 shows both halves: the statement before the return ran, and the one after it did
    // not.
    EXPECT_EQ(S->GetVariables("n").ToInt(), 1);
}

TEST(CompiledProgramTest, DefaultParametersAreFilledInAtCompileTime) {
    auto S = RunScript("PascalScript",
                       "function F(a: Integer; b: Integer = 5): Integer;\nbegin Result := a * 10 + b; "
                       "end;\nvar x, y: Integer;\nbegin\n  x := F(1);\n  y := F(1, 2);\nend.");
    // The missing b is taken as 5, giving 1 * 10 + 5 = 15. An argument that is passed replaces the
    // default: 1 * 10 + 2 = 12.
    EXPECT_EQ(S->GetVariables("x").ToInt(), 15);
    EXPECT_EQ(S->GetVariables("y").ToInt(), 12);
    auto* F = S->FindLocal("F");
    ASSERT_NE(F, nullptr);
    // Of the two parameters only a has no default, so one argument is the least a call may pass.
    EXPECT_EQ(F->GetNumberOfRequiredParams(), 1);
}

TEST(CompiledProgramTest, VarParametersWriteBack) {
    // The var applies to both names in the group "a, b". Were b passed by value, x would become 2
    // but y would keep its 2 as well.
    auto S = RunScript("PascalScript",
                       "procedure Swap(var a, b: Integer);\nvar t: Integer;\nbegin t := a; a := b; b "
                       ":= t; end;\nvar x, y: Integer;\nbegin\n  x := 1; y := 2;\n  Swap(x, y);\nend.");
    EXPECT_EQ(S->GetVariables("x").ToInt(), 2);
    EXPECT_EQ(S->GetVariables("y").ToInt(), 1);
}

TEST(CompiledProgramTest, ArraysAndStringsIndexInEveryForm) {
    // One program covers the different things an index can reach: a two-dimensional array with
    // unequal lower bounds, characters of a String read and written, characters of a text held in
    // a Variant, and elements of a string array.
    auto S = RunScript("PascalScript",
                       "var a: array[1..3, 0..1] of Integer;\n    s: String;\n    v: Variant;\n    "
                       "c1, c2, c3: String;\n    w: array[0..1] of String;\nbegin\n  a[3, 1] := 7;\n  s "
                       ":= 'abc';\n  s[1] := 'X';\n  v := 'xyz';\n  c1 := v[3];\n  c2 := s[1] + s[3];\n  "
                       "w[1] := 'pq';\n  c3 := w[1] + w[0] + 'r';\nend.");
    const Variant A = S->GetVariables("a");
    ASSERT_TRUE(A.IsArray());
    // The argument is the number of the dimension, counted from 1, so these two lines read the
    // bounds of the 1..3 part.
    EXPECT_EQ(A.ArrayLowBound(1), 1);
    EXPECT_EQ(A.ArrayHighBound(1), 3);
    // The indexes are given in the script's own bounds, one for each dimension, so this is a[3, 1]
    // and not an offset counted from 0.
    const int Idx[2] = {3, 1};
    EXPECT_EQ(A.GetElement(Idx, 2).ToInt(), 7);
    EXPECT_EQ(Str(S->GetVariables("s")), QStringLiteral("Xbc"));
    EXPECT_EQ(Str(S->GetVariables("c1")), QStringLiteral("z"));
    // Characters count from 1: after s[1] := 'X' the text is Xbc, so s[1] + s[3] is Xc.
    EXPECT_EQ(Str(S->GetVariables("c2")), QStringLiteral("Xc"));
    // An array of strings indexes its elements, not the characters of a text.
    EXPECT_EQ(Str(S->GetVariables("c3")), QStringLiteral("pqr"));
}

// Elements read and written through every kind of index: nested, 64-bit, computed, a text; a copy taken
// before a write keeps its value; an index outside the bounds fails the statement and writes nothing.
TEST(CompiledProgramTest, ArrayElementsThroughEveryKindOfIndex) {
    // In the second row k is 3, so a[3] is 7, a[2] is 6, and k mod 2 + 1 is 2: 7 * 10 + 6 = 76. In
    // the fifth row k was never set and counts as 0, so m[0, k] and m[0, 0] are the same element
    // and the sum is 3 + 9 = 12.
    const struct {
        const char* Body; // leaves its result in r
        const char* Result;
        // Holds the message for an index out of bounds and the class name for other exceptions,
        // matching what the catch block below stores.
        const char* Error; // empty: none
    } Cases[] = {
        {"a[b[1]] := 5; r := IntToStr(a[2]) + IntToStr(a[b[1]]);", "55", ""},
        {"k := 3; a[k] := 7; a[k - 1] := 6; r := IntToStr(a[k] * 10 + a[k mod 2 + 1]);", "76", ""},
        {"a[0] := 1; v := a; a[0] := 2; r := IntToStr(v[0]) + IntToStr(a[0]);", "12", ""},
        {"v := '2'; a[v] := 4; r := IntToStr(a[2]);", "4", ""},
        {"m[1, 2] := 3; m[0, k] := 9; r := IntToStr(m[1, 2] + m[0, 0]);", "12", ""},
        {"r := 'x'; k := 4; a[k] := 1;", "x", "Variant or safe array index out of bounds"},
        {"r := 'y'; r := IntToStr(a[-1]);", "y", "Variant or safe array index out of bounds"},
        {"r := 'z'; k := 5000000000; a[k] := 1;", "z", "EVariantOverflowError"},
    };
    for (const auto& C : Cases) {
        // The body replaces %1, after b[1] has been set to 2. The nested-index row relies on that:
        // a[b[1]] is a[2].
        auto S =
            NewScript("PascalScript",
                      QStringLiteral("var a, b: array[0..3] of Int64; m: array[0..1, 0..2] of Integer;\n"
                                     "    k: Int64; v: Variant; r: String;\nbegin\n  b[1] := 2;\n  %1\nend.")
                          .arg(QString::fromUtf8(C.Body)));
        ASSERT_TRUE(S->Compile()) << C.Body << ": " << S->ErrorMsg().toStdString();
        QString Error;
        try {
            S->Execute();
        } catch (const Exception& E) {
            // The last row's index of 5000000000 does not fit in 32 bits, so it fails with an
            // overflow error before bounds matter. That case is identified by its class name only.
            Error = E.Message().startsWith(u"Variant or") ? E.Message() : E.ClassName();
        }
        EXPECT_EQ(Error.toStdString(), C.Error) << C.Body;
        // Failing bodies set r to a letter first. It must survive: in the a[-1] row the read
        // fails, so the assignment around it never happens.
        EXPECT_EQ(Str(S->GetVariables("r")).toStdString(), C.Result) << C.Body;
        // The rows that expect an error write nothing to a before they fail, so all four elements
        // must still be 0. A write that landed on a wrong element would show up here.
        if (*C.Error) {
            const Variant A = S->GetVariables("a");
            for (int I = 0; I <= 3; ++I) EXPECT_EQ(A.GetElement(&I, 1).ToInt(), 0) << C.Body;
        }
    }
}

TEST(CompiledProgramTest, UntypedVariablesAreResolvedWhenTheyHoldAValue) {
    // At compile time the variable is still Null: the index is resolved when the statement runs.
    auto S = RunScript("JScript", "var t, c; t = \"hello\"; c = t[2] + t[5];");
    // Characters count from 1 in JScript too: in hello, position 2 is e and position 5 is o.
    EXPECT_EQ(Str(S->GetVariables("c")), QStringLiteral("eo"));
    auto Failing = NewScript("JScript", "var n, c; n = 5; c = n.Foo;");
    // The type of n is unknown at compile time, so the member access is accepted. Only when the
    // statement runs and n holds a number does it fail.
    ASSERT_TRUE(Failing->Compile());
    EXPECT_THROW(Failing->Execute(), Exception);
}

TEST(CompiledProgramTest, AddressOfARoutineIsItsName) {
    auto S = RunScript("PascalScript",
                       "procedure Handler;\nbegin end;\nvar p: String;\nbegin\n  p := @Handler;\nend.");
    // The address is usable as plain text, which is why it can be assigned to a String variable.
    EXPECT_EQ(Str(S->GetVariables("p")), QStringLiteral("Handler"));
}

TEST(CompiledProgramTest, DanglingOperatorIsDropped) {
    auto S = RunScript("PascalScript", "var x: Integer;\nbegin\n  x := 1 + 2 - ;\nend.");
    // The minus has no right operand, yet the program compiles and the expression is evaluated as
    // 1 + 2.
    EXPECT_EQ(S->GetVariables("x").ToInt(), 3);
}

TEST(CompiledProgramTest, RunTimeErrorKeepsTheFailingStatementPosition) {
    auto S = NewScript("PascalScript",
                       "var i: Integer;\nbegin\n  i := 1;\n  RaiseException('stop here');\n  i := 2;\nend.");
    ASSERT_TRUE(S->Compile());
    try {
        S->Execute();
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("stop here"));
    }
    EXPECT_EQ(S->ErrorPos(), QStringLiteral("4:3"));
    // The statement before the error took effect and the one after it did not run.
    EXPECT_EQ(S->GetVariables("i").ToInt(), 1);
}

TEST(CompiledProgramTest, CaseSelectorWithoutStatementIsLeftOut) {
    auto S = RunScript("PascalScript",
                       "var i, j: Integer;\nbegin\n  i := 2; j := 0;\n  case i of\n    1: ;\n    2: j "
                       ":= 20;\n  else j := 99;\n  end;\nend.");
    // The empty selector 1 must neither swallow the next one nor shift the matching: i is 2, so
    // its own branch sets 20, and the else branch with 99 stays out.
    EXPECT_EQ(S->GetVariables("j").ToInt(), 20);
}

// ------------------------------------------------------------------------------------ units

TEST(CompiledProgramTest, UsedUnitsComeFromTheUnitEventsAndJoinTheMainScript) {
    auto S = NewScript("PascalScript", "uses 'helper.pas';\nvar r: Integer;\nbegin\n  r := Twice(U);\nend.");
    int Asked = 0;
    S->SetOnGetUnit([&](TtlScript*, const QString& Name, QString& Text) {
        ++Asked;
        // The handler delivers the unit by filling Text, which is passed by reference.
        if (Name == u"helper.pas")
            Text = QStringLiteral(
                "var U: Integer;\nfunction Twice(v: Integer): Integer;\nbegin Result := v * 2; "
                "end;\nbegin\n  U := 21;\nend.");
    });
    ASSERT_TRUE(S->Compile()) << S->ErrorMsg().toStdString();
    S->Execute();
    // The unit's text is requested a single time, even though the script uses both a variable and
    // a function from it.
    EXPECT_EQ(Asked, 1);
    // The unit's own block, which sets U to 21, has to run before the main block reads U; then
    // Twice gives 42.
    EXPECT_EQ(S->GetVariables("r").ToInt(), 42);
    auto* Twice = S->FindLocal("Twice");
    ASSERT_NE(Twice, nullptr);
    // The function is found in the main script like one of its own, but still remembers the unit
    // it came from.
    EXPECT_EQ(Twice->SourceUnit(), QStringLiteral("helper.pas"));
}

TEST(CompiledProgramTest, ErrorsInsideAUnitNameTheUnit) {
    auto S = NewScript("PascalScript", "uses 'bad.pas';\nbegin end.");
    S->SetOnGetUnit([](TtlScript*, const QString&, QString& Text) {
        Text = QStringLiteral("begin\n  nope := 1;\nend.");
    });
    EXPECT_FALSE(S->Compile());
    EXPECT_EQ(S->ErrorMsg(), QStringLiteral("Undeclared identifier: 'nope'"));
    EXPECT_EQ(S->ErrorUnit(), QStringLiteral("bad.pas"));
    EXPECT_EQ(S->ErrorPos(), QStringLiteral("2:7"));
}

// ------------------------------------------------------------------------------------ evaluation

TEST(EvaluateTest, OnePlusTwoInEveryLanguage) {
    for (const char* Language : {"PascalScript", "C++Script", "BasicScript", "JScript"}) {
        // A new script each time, with no program set or compiled: Evaluate needs only the
        // language.
        TtlScript S;
        S.SetSyntaxType(QString::fromLatin1(Language));
        const Variant V = S.Evaluate("1 + 2");
        // When an evaluation fails to compile, the returned value is the error message, so it is
        // printed here as the explanation.
        EXPECT_FALSE(S.EvaluteRiseError()) << Language << ": " << Str(V).toStdString();
        EXPECT_EQ(V.ToInt(), 3) << Language;
    }
}

TEST(EvaluateTest, ExpressionThatDoesNotCompileGivesTheMessage) {
    auto S = RunScript("PascalScript", "begin end.");
    const Variant V = S->Evaluate("(1 + 2");
    // The flag is the way to tell an error message from a genuine text result, since both come
    // back as the value. Each evaluation sets it anew: the correct 2 * 3 at the end clears it.
    EXPECT_TRUE(S->EvaluteRiseError());
    EXPECT_FALSE(Str(V).isEmpty());
    EXPECT_EQ(Str(S->Evaluate("missing + 1")), QStringLiteral("Undeclared identifier: 'missing'"));
    EXPECT_TRUE(S->EvaluteRiseError());
    EXPECT_EQ(S->Evaluate("2 * 3").ToInt(), 6);
    EXPECT_FALSE(S->EvaluteRiseError());
}

TEST(EvaluateTest, SeesTheScriptsSymbolsAndTheRunningRoutinesLocals) {
    auto S = NewScript("PascalScript",
                       "var g: Integer;\nfunction F(n: Integer): Integer;\nvar local: Integer;\nbegin\n  "
                       "local := n + 100;\n  Result := local;\nend;\nbegin\n  g := 7;\n  F(5);\nend.");
    ASSERT_TRUE(S->Compile());
    QStringList Seen;
    TtlScript* Main = S.get();
    S->SetOnRunLine([&](TtlScript*, const QString&, const QString& Pos) {
        if (Pos.startsWith(QLatin1String("6:"))) Seen << Str(Main->Evaluate("local + g"));
    });
    S->Execute();
    EXPECT_EQ(Seen, QStringList{QStringLiteral("112")});
    // Once the program has ended, its globals keep their values and can still be evaluated: 7 * 2
    // is 14.
    EXPECT_EQ(S->Evaluate("g * 2").ToInt(), 14);
}

// The expression is compiled inside a program of Evaluate's own; no name of that program may hide the
// evaluated script's, least of all the Result every routine holds.
TEST(EvaluateTest, ScriptNamedResultIsNotHiddenByTheEvaluation) {
    const struct {
        const char* Language;
        const char* Source;
        const char* Expression;
        int Expected;
    } Cases[] = {
        {"PascalScript", "var result: Integer;\nbegin\n  result := 5;\nend.", "result", 5},
        {"PascalScript", "var result: Integer;\nbegin\n  result := 5;\nend.", "result + 1", 6},
        {"PascalScript", "var Result: Integer;\nbegin\n  Result := 5;\nend.", "RESULT * 3", 15},
        {"PascalScript", "var total: Integer;\nbegin\n  total := 5;\nend.", "total", 5},
        {"C++Script", "int result;\n{\n  result = 5;\n}", "result + 1", 6},
        {"BasicScript", "dim result\nresult = 5", "result + 1", 6},
        {"JScript", "var result = 5;", "result + 1", 6},
        {"JScript", "var total = 5;", "total * 2", 10},
    };
    for (const auto& C : Cases) {
        auto S = RunScript(QString::fromLatin1(C.Language), QString::fromLatin1(C.Source));
        const Variant V = S->Evaluate(QString::fromLatin1(C.Expression));
        EXPECT_FALSE(S->EvaluteRiseError())
            << C.Language << " " << C.Expression << ": " << Str(V).toStdString();
        EXPECT_EQ(V.ToInt(), C.Expected) << C.Language << " " << C.Expression;
    }
}

// A watch on Result while a function is paused shows that function's Result, in every language.
TEST(EvaluateTest, WatchOfResultInAPausedFunctionSeesThatFunctionsResult) {
    const struct {
        const char* Language;
        const char* Source;
        const char* PauseLine; // the line whose start is reached after Result holds 10
    } Cases[] = {
        {"PascalScript",
         "function F(n: Integer): Integer;\nbegin\n  Result := n * 2;\n  Result := Result + "
         "1;\nend;\nbegin\n  "
         "F(5);\nend.",
         "4:"},
        {"C++Script",
         "int F(int n) {\n  Result = n * 2;\n  Result = Result + 1;\n  return Result;\n}\n{\n  F(5);\n}",
         "3:"},
        {"BasicScript", "function F(n)\n  Result = n * 2\n  Result = Result + 1\nend function\nF(5)", "3:"},
        {"JScript", "function F(n) {\n  Result = n * 2;\n  Result = Result + 1;\n  return Result;\n}\nF(5);",
         "3:"},
    };
    for (const auto& C : Cases) {
        auto S = NewScript(QString::fromLatin1(C.Language), QString::fromLatin1(C.Source));
        ASSERT_TRUE(S->Compile()) << C.Language << ": " << S->ErrorMsg().toStdString();
        QStringList Seen;
        TtlScript* Main = S.get();
        S->SetOnRunLine([&](TtlScript*, const QString&, const QString& Pos) {
            if (Pos.startsWith(QLatin1String(C.PauseLine)))
                Seen << Str(Main->Evaluate(QStringLiteral("Result")))
                     << Str(Main->Evaluate(QStringLiteral("n")));
        });
        S->Execute();
        // With n = 5 the first assignment leaves 10, and the hook comes before the line that adds
        // 1, so 11 would mean it was called too late. Exactly two entries also show that the line
        // was reported once.
        EXPECT_EQ(Seen, (QStringList{QStringLiteral("10"), QStringLiteral("5")})) << C.Language;
    }
}

TEST(EvaluateTest, RunTimeErrorsPropagate) {
    auto S = RunScript("PascalScript", "begin end.");
    // The expression compiles and fails only while running, so the exception reaches the caller
    // instead of being turned into a returned message.
    EXPECT_THROW(S->Evaluate("StrToInt('abc')"), Exception);
}

// ------------------------------------------------------------------------------------ host calls

TEST(CallFunctionTest, CallsScriptRoutinesWithArgumentArrays) {
    auto S = RunScript("PascalScript",
                       "function Add(a, b: Integer): Integer;\nbegin Result := a + b; end;\nprocedure "
                       "Bump(var x: Integer);\nbegin x := x + 1; end;\nvar v: Integer;\nbegin end.");
    EXPECT_EQ(S->CallFunction("Add", VarArrayOf({Variant(2), Variant(3)})).ToInt(), 5);
    // v is a variable, not a routine, so there is nothing to call and the result is Null, without
    // an exception.
    EXPECT_TRUE(S->CallFunction("v", VarArrayOf({})).IsNull());
    // CallFunction1 writes var parameters back into the array it is given, so the array has to be
    // a named variable here: Bump turns its 41 into 42.
    Variant Args = VarArrayOf({Variant(41)});
    S->CallFunction1("Bump", Args);
    const int Idx[1] = {0};
    EXPECT_EQ(Args.GetElement(Idx, 1).ToInt(), 42);
}

// ------------------------------------------------------------------------------------ intermediate code

TEST(ILCodeTest, ProgramBuiltFromSavedIntermediateCodeRunsTheSame) {
    auto Source = NewScript("BasicScript", "Dim t As Integer\nFor i = 1 To 4\n  t = t + i\nNext\n");
    TMemoryStream IL;
    // No Compile call comes first: GetILCode works from the source text by itself and reports
    // problems through ErrorMsg.
    Source->GetILCode(&IL);
    ASSERT_TRUE(Source->ErrorMsg().isEmpty());
    ASSERT_GT(IL.Size(), 0);
    // Writing left the position at the end of the stream, so it goes back to the first byte before
    // the code is read.
    IL.SetPosition(0);
    TtlScript Target;
    Target.AddRTTI();
    Target.SetSyntaxType("BasicScript");
    ASSERT_TRUE(Target.SetILCode(&IL)) << Target.ErrorMsg().toStdString();
    Target.Execute();
    // The target never received the source text, so the sum 1 + 2 + 3 + 4 = 10 comes from the
    // saved code alone.
    EXPECT_EQ(Target.GetVariables("t").ToInt(), 10);
}

TEST(ILCodeTest, NothingIsWrittenForTextThatDoesNotCompile) {
    auto S = NewScript("PascalScript", "begin x := ; end.");
    TMemoryStream IL;
    S->GetILCode(&IL);
    // An empty stream tells the host that there is no code to save, and ErrorMsg says why.
    EXPECT_EQ(IL.Size(), 0);
    EXPECT_FALSE(S->ErrorMsg().isEmpty());
}

// ------------------------------------------------------------------------------------ lines, termination

TEST(ExecutableLinesTest, StatementLinesAreExecutableAndBlankLinesAreNot) {
    auto S =
        NewScript("PascalScript", "var i: Integer;\nbegin\n\n  i := 1;\n  if i > 0 then\n    i := 2;\nend.");
    ASSERT_TRUE(S->Compile());
    EXPECT_FALSE(S->IsExecutableLine(3));
    EXPECT_TRUE(S->IsExecutableLine(4));
    EXPECT_TRUE(S->IsExecutableLine(5));
    EXPECT_TRUE(S->IsExecutableLine(6));
    EXPECT_FALSE(S->IsExecutableLine(4, "other.pas"));
}

TEST(TerminateTest, StopsAnEndlessLoopFromTheLineHook) {
    auto S = NewScript("PascalScript",
                       "var n: Integer;\nprocedure Spin;\nbegin\n  while True do n := n + 1;\nend;\nbegin\n  "
                       "Spin;\n  n := -1;\nend.");
    ASSERT_TRUE(S->Compile());
    int Lines = 0;
    TtlScript* Main = S.get();
    S->SetOnRunLine([&](TtlScript*, const QString&, const QString&) {
        // Comparing for equality makes the request once, at the fiftieth line reported, when the
        // loop in Spin is already turning.
        if (++Lines == 50) Main->Terminate();
    });
    // Terminate ends the run without an exception, so Execute simply returns.
    S->Execute();
    // A value of at least 1 shows that the loop ran, and also that the whole program stopped and
    // not just Spin: the main block would otherwise have gone on to set n to -1.
    EXPECT_GE(S->GetVariables("n").ToInt(), 1);
    EXPECT_FALSE(S->IsRunning());
}

} // namespace compile_test
