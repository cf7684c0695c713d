// Appending to a string variable (s := s + e) grows its text in place; strings stay values all the same:
// a copy taken before, during or after the append, a parameter and an array element keep what they
// held, the appended expression may read or change the target, and a by-reference parameter does
// change it. Each case runs in the four languages; host code that writes the target is watched too.

#include "script/runtime/tl_iinterpreter.h"
#include "tests/script/new_script.h"
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace vekora;

namespace stringappend_test {

using vek_test::NewScript;

// Holds one script and the two texts it must end with. The pointers own nothing: the tables below
// fill them with string literals, which live as long as the program, so a case may be copied
// without care for its texts. Expected values are given as text even where the script leaves a
// number, because the test compares them after ToString.
struct AppendCase {
    // Becomes part of the test's name, so it has to differ from the other cases of the same
    // language and keep to letters, digits and underscores. CaseName replaces nothing but the plus
    // sign.
    const char* Name;
    // Reaches NewScript unchanged, plus signs included; only the copy used in the test's name is
    // altered.
    const char* Language;
    const char* Source; // leaves its results in s and t
    const char* S;
    // Mostly the copy that must not grow along with s. In ValueParameter it receives the parameter
    // after the parameter's own append, "abcx" while s stays "abc", and two of the IntToStr cases
    // use t as a second target of appends.
    const char* T;
};

// Puts the language before the case name, so that the same case can run in several languages under
// different names. GoogleTest accepts only letters, digits and underscores in such a name, hence
// the replacement: "C++Script" with "CopyBefore" gives "CppScript_CopyBefore".
std::string CaseName(const testing::TestParamInfo<AppendCase>& Info) {
    std::string Name = std::string(Info.param.Language) + "_" + Info.param.Name;
    for (char& C : Name)
        if (C == '+') C = 'p';
    return Name;
}

// The compound statements of a block and its nested blocks.
int CompoundAppends(const TtlStatement* Block) {
    // The block passed in is not counted itself, only what hangs below it, and it must not be null
    // because its items are read at once.
    int Count = 0;
    for (TtlItemList* Item : Block->FItems) {
        // The list stores its entries under their base type. The cast is unchecked, so it relies
        // on every entry below a statement being a statement too.
        auto* Stmt = static_cast<TtlStatement*>(Item);
        // Two classes count because an append can be compiled into either one. For any other
        // statement both casts give null and nothing is added.
        if (dynamic_cast<TtlAssignPlusStmt*>(Stmt) != nullptr ||
            dynamic_cast<TtlAssignStrCatStmt*>(Stmt) != nullptr)
            ++Count;
        // Goes down into every statement, counted or not, and ends where FItems is empty.
        // CopyInEveryRound needs this: its only append stands inside the loop, so a look at the
        // top level alone would miss it.
        Count += CompoundAppends(Stmt);
    }
    return Count;
}

class StringAppend : public testing::TestWithParam<AppendCase> {};

// Each case builds a script of its own, so no variable carries over from one case to the next. The
// order matters: the statement tree is there to be counted only after compiling, and s and t hold
// their results only after the run.
TEST_P(StringAppend, CopiesKeepTheirValue) {
    const AppendCase& C = GetParam();
    auto S = NewScript(QString::fromLatin1(C.Language), QString::fromUtf8(C.Source));
    // ASSERT rather than EXPECT, since the steps after it walk the compiled statements and run
    // them. The message and position are put into the output only when compiling fails.
    ASSERT_TRUE(S->Compile()) << S->ErrorMsg().toStdString() << " at " << S->ErrorPos().toStdString();
    // The appends take the in-place way; otherwise the case would prove nothing about it.
    EXPECT_GT(CompoundAppends(S->FStatement), 0);
    S->Execute();
    // The left side is a std::string, so the comparison with the plain pointer is by content, not
    // by address.
    EXPECT_EQ(S->GetVariables("s").ToString().toStdString(), C.S);
    EXPECT_EQ(S->GetVariables("t").ToString().toStdString(), C.T);
}

INSTANTIATE_TEST_SUITE_P(
    PascalScript, StringAppend,
    testing::Values(
        AppendCase{"CopyBefore", "PascalScript",
                   "var s, t: String;\nbegin s := 'ab'; t := s; s := s + 'x'; end.", "abx", "ab"},
        AppendCase{
            "CopyBetweenAppends", "PascalScript",
            "var s, t: String;\nbegin s := 'a'; s := s + 'b'; t := s; s := s + 'c'; s := s + 'd'; end.",
            "abcd", "ab"},
        AppendCase{"CopyInEveryRound", "PascalScript",
                   "var i: Integer; s, t: String;\nbegin s := '';\n"
                   "for i := 1 to 12 do begin t := s; s := s + IntToStr(i); end; end.",
                   "123456789101112", "1234567891011"},
        AppendCase{"CopyMadeByTheAppendedExpression", "PascalScript",
                   "var s, t: String;\nfunction F: String;\nbegin t := s; Result := 'x'; end;\n"
                   "begin s := 'ab'; s := s + F; end.",
                   "abx", "ab"},
        AppendCase{"TargetChangedByTheAppendedExpression", "PascalScript",
                   "var s, t: String;\nfunction F: String;\nbegin s := 'zz'; Result := 'x'; end;\n"
                   "begin s := 'ab'; t := s; s := s + F; end.",
                   "abx", "ab"},
        AppendCase{"TargetChangedInsideAnArgument", "PascalScript",
                   "var s, t: String;\nfunction G: Integer;\nbegin s := 'zz'; Result := 7; end;\n"
                   "begin s := 'ab'; t := s; s := s + IntToStr(G); end.",
                   "ab7", "ab"},
        AppendCase{"AppendsItself", "PascalScript",
                   "var s, t: String;\nbegin s := 'ab'; t := s; s := s + s; s := s + s; end.", "abababab",
                   "ab"},
        AppendCase{"ValueParameter", "PascalScript",
                   "var s, t: String;\nprocedure P(a: String);\nbegin a := a + 'x'; t := a; end;\n"
                   "begin s := 'ab'; s := s + 'c'; P(s); end.",
                   "abc", "abcx"},
        AppendCase{"ReferenceParameter", "PascalScript",
                   "var s, t: String;\nprocedure P(var a: String);\nbegin a := a + 'x'; end;\n"
                   "begin s := 'ab'; t := s; s := s + 'c'; P(s); end.",
                   "abcx", "ab"},
        AppendCase{"ArrayElement", "PascalScript",
                   "var s, t: String; a: array[0..1] of String;\n"
                   "begin s := 'ab'; a[0] := s; s := s + 'x'; t := a[0]; end.",
                   "abx", "ab"},
        AppendCase{"VariantVariable", "PascalScript",
                   "var s, t: Variant;\nbegin s := 'ab'; t := s; s := s + 'x'; end.", "abx", "ab"},
        // An empty text takes the appended constant's own text; the constant must still read 'ab' in
        // the next round.
        AppendCase{"ConstantOntoAnEmptyText", "PascalScript",
                   "var i: Integer; s, t: String;\nbegin s := '';\n"
                   "for i := 1 to 3 do begin s := s + 'ab'; if i = 1 then t := s; end; end.",
                   "ababab", "ab"},
        AppendCase{"ConstantOntoAnEmptyVariant", "PascalScript",
                   "var i: Integer; s, t: Variant;\nbegin s := '';\n"
                   "for i := 1 to 3 do begin s := s + 'ab'; if i = 1 then t := s; end; end.",
                   "ababab", "ab"},
        // IntToStr writes its digits straight onto the target's text: signs, the ends of both integer
        // ranges, a Variant argument rounded as the routine rounds it, and one that raises before the
        // target changes.
        AppendCase{"IntToStrDigitsOntoTheText", "PascalScript",
                   "var i: Integer; s, t: String; f: Variant;\nbegin s := '';\n"
                   "for i := -3 to 2 do s := s + IntToStr(i);\n"
                   "s := s + IntToStr(2147483647); s := s + IntToStr(-2147483648);\n"
                   "f := 2.5; s := s + IntToStr(f); f := 3.5; s := s + IntToStr(f);\n"
                   "t := '12'; t := t + IntToStr(StrToInt(t));\n"
                   "t := t + IntToStr(9223372036854775807); t := t + IntToStr(-9223372036854775807 - 1);\n"
                   "f := 'q'; try t := t + IntToStr(f); except t := t + '!'; end; end.",
                   "-3-2-1012"
                   "2147483647-2147483648"
                   "24",
                   "1212"
                   "9223372036854775807-9223372036854775808!"},
        AppendCase{"IntToStrAtEveryPowerOfTen", "PascalScript",
                   "var i, p: Integer; s, t: String;\nbegin s := ''; t := ''; p := 1;\n"
                   "for i := 1 to 9 do begin s := s + IntToStr(p - 1); p := p * 10; t := t + IntToStr(-p); "
                   "end; end.",
                   "0"
                   "9"
                   "99"
                   "999"
                   "9999"
                   "99999"
                   "999999"
                   "9999999"
                   "99999999",
                   "-10"
                   "-100"
                   "-1000"
                   "-10000"
                   "-100000"
                   "-1000000"
                   "-10000000"
                   "-100000000"
                   "-1000000000"},
        AppendCase{
            "IntToStrDigitsOntoAVariant", "PascalScript",
            "var i: Integer; s, t: Variant;\nbegin s := 'x';\n"
            "for i := 1 to 3 do begin s := s + IntToStr(i * 100000000); if i = 1 then t := s; end; end.",
            "x100000000200000000300000000", "x100000000"}),
    CaseName);

// The variables are declared without a type here, so the target is a string only by the value it
// holds. In ValueParameter, s has already grown to "abc" when it is passed; the append to a then
// makes "abcx" for t, and s must not follow.
INSTANTIATE_TEST_SUITE_P(
    JScript, StringAppend,
    testing::Values(
        AppendCase{"CopyBefore", "JScript", "var s, t; s = \"ab\"; t = s; s = s + \"x\";", "abx", "ab"},
        AppendCase{"CopyBetweenAppends", "JScript",
                   "var s, t; s = \"a\"; s = s + \"b\"; t = s; s = s + \"c\"; s = s + \"d\";", "abcd", "ab"},
        AppendCase{"CopyInEveryRound", "JScript",
                   "var i, s, t; s = \"\";\nfor (i = 1; i <= 12; i++) { t = s; s = s + IntToStr(i); }",
                   "123456789101112", "1234567891011"},
        AppendCase{"CopyMadeByTheAppendedExpression", "JScript",
                   "var s, t;\nfunction F() { t = s; return \"x\"; }\ns = \"ab\"; s = s + F();", "abx", "ab"},
        AppendCase{"TargetChangedByTheAppendedExpression", "JScript",
                   "var s, t;\nfunction F() { s = \"zz\"; return \"x\"; }\ns = \"ab\"; t = s; s = s + F();",
                   "abx", "ab"},
        AppendCase{
            "TargetChangedInsideAnArgument", "JScript",
            "var s, t;\nfunction G() { s = \"zz\"; return 7; }\ns = \"ab\"; t = s; s = s + IntToStr(G());",
            "ab7", "ab"},
        AppendCase{"AppendsItself", "JScript", "var s, t; s = \"ab\"; t = s; s = s + s; s = s + s;",
                   "abababab", "ab"},
        AppendCase{"ValueParameter", "JScript",
                   "var s, t;\nfunction P(a) { a = a + \"x\"; t = a; }\ns = \"ab\"; s = s + \"c\"; P(s);",
                   "abc", "abcx"}),
    CaseName);

// In CopyMadeByTheAppendedExpression, F runs while the append is under way and must still see s as
// "ab", so t becomes "ab" and s "abx". In TargetChangedInsideAnArgument, the write of "zz" happens
// one call deeper, inside the argument of IntToStr, and the result is still "ab7".
INSTANTIATE_TEST_SUITE_P(
    CppScript, StringAppend,
    testing::Values(
        AppendCase{"CopyBefore", "C++Script", "string s, t;\n{ s = \"ab\"; t = s; s = s + \"x\"; }", "abx",
                   "ab"},
        AppendCase{"CopyBetweenAppends", "C++Script",
                   "string s, t;\n{ s = \"a\"; s = s + \"b\"; t = s; s = s + \"c\"; s = s + \"d\"; }", "abcd",
                   "ab"},
        AppendCase{"CopyInEveryRound", "C++Script",
                   "int i; string s, t;\n{ s = \"\";\n"
                   "  for (i = 1; i <= 12; i++) { t = s; s = s + IntToStr(i); } }",
                   "123456789101112", "1234567891011"},
        AppendCase{"CopyMadeByTheAppendedExpression", "C++Script",
                   "string s, t;\nstring F() { t = s; return \"x\"; }\n{ s = \"ab\"; s = s + F(); }", "abx",
                   "ab"},
        AppendCase{
            "TargetChangedByTheAppendedExpression", "C++Script",
            "string s, t;\nstring F() { s = \"zz\"; return \"x\"; }\n{ s = \"ab\"; t = s; s = s + F(); }",
            "abx", "ab"},
        AppendCase{
            "TargetChangedInsideAnArgument", "C++Script",
            "string s, t;\nint G() { s = \"zz\"; return 7; }\n{ s = \"ab\"; t = s; s = s + IntToStr(G()); }",
            "ab7", "ab"},
        AppendCase{"AppendsItself", "C++Script", "string s, t;\n{ s = \"ab\"; t = s; s = s + s; s = s + s; }",
                   "abababab", "ab"},
        AppendCase{"ValueParameter", "C++Script",
                   "string s, t;\nvoid P(string a) { a = a + \"x\"; t = a; }\n"
                   "{ s = \"ab\"; s = s + \"c\"; P(s); }",
                   "abc", "abcx"}),
    CaseName);

// The last two cases declare no variables. With text in s, 1.5 and True join to "ab1.5True"; with
// the number 5 in s, "&" adds and gives 6 rather than "51", while t keeps 5. That case, too, has
// to contain a compound statement, so whether it joins or adds is settled by the value s holds at
// run time.
INSTANTIATE_TEST_SUITE_P(
    BasicScript, StringAppend,
    testing::Values(
        AppendCase{"CopyBefore", "BasicScript", "Dim s, t As String\ns = \"ab\"\nt = s\ns = s + \"x\"\n",
                   "abx", "ab"},
        AppendCase{"CopyBetweenAppends", "BasicScript",
                   "Dim s, t As String\ns = \"a\"\ns = s + \"b\"\nt = s\ns = s + \"c\"\ns = s + \"d\"\n",
                   "abcd", "ab"},
        AppendCase{"CopyInEveryRound", "BasicScript",
                   "Dim i As Integer\nDim s, t As String\ns = \"\"\n"
                   "For i = 1 To 12\n  t = s\n  s = s + IntToStr(i)\nNext\n",
                   "123456789101112", "1234567891011"},
        AppendCase{"CopyMadeByTheAppendedExpression", "BasicScript",
                   "Dim s, t As String\nFunction F As String\n  t = s\n  Return \"x\"\nEnd Function\n"
                   "s = \"ab\"\ns = s + F\n",
                   "abx", "ab"},
        AppendCase{"TargetChangedByTheAppendedExpression", "BasicScript",
                   "Dim s, t As String\nFunction F As String\n  s = \"zz\"\n  Return \"x\"\nEnd Function\n"
                   "s = \"ab\"\nt = s\ns = s + F\n",
                   "abx", "ab"},
        AppendCase{"TargetChangedInsideAnArgument", "BasicScript",
                   "Dim s, t As String\nFunction G As Integer\n  s = \"zz\"\n  Return 7\nEnd Function\n"
                   "s = \"ab\"\nt = s\ns = s + IntToStr(G)\n",
                   "ab7", "ab"},
        AppendCase{"AppendsItself", "BasicScript",
                   "Dim s, t As String\ns = \"ab\"\nt = s\ns = s + s\ns = s + s\n", "abababab", "ab"},
        AppendCase{"ValueParameter", "BasicScript",
                   "Dim s, t As String\nSub P(a As String)\n  a = a + \"x\"\n  t = a\nEnd Sub\n"
                   "s = \"ab\"\ns = s + \"c\"\nP(s)\n",
                   "abc", "abcx"},
        // Concatenation with "&" takes the same way; a value that is not a string joins as its text, a
        // target that holds no string adds as "&" does there.
        AppendCase{"AmpersandCopyInEveryRound", "BasicScript",
                   "Dim i As Integer\nDim s, t As String\ns = \"\"\n"
                   "For i = 1 To 12\n  t = s\n  s = s & i\nNext\n",
                   "123456789101112", "1234567891011"},
        AppendCase{"AmpersandTargetChangedByTheAppendedExpression", "BasicScript",
                   "Dim s, t As String\nFunction F As String\n  s = \"zz\"\n  Return \"x\"\nEnd Function\n"
                   "s = \"ab\"\nt = s\ns = s & F\n",
                   "abx", "ab"},
        AppendCase{"AmpersandVariantHoldingText", "BasicScript",
                   "s = \"ab\"\nt = s\ns = s & 1.5\ns = s & True\n", "ab1.5True", "ab"},
        AppendCase{"AmpersandVariantHoldingANumber", "BasicScript", "s = 5\nt = s\ns = s & 1\n", "6", "5"}),
    CaseName);

// Host code that writes the target while the appended value is computed: a routine that does not say
// it leaves variables alone, and a value event of a variable the value reads.
class StringAppendHost : public testing::Test {
protected:
    // Returns void because ASSERT_TRUE leaves the function with a plain return.
    void Compile(const char* Source) {
        S = NewScript(QStringLiteral("PascalScript"), QString::fromLatin1(Source));
        // Has to come before S->Compile(), since the scripts call Poke by name.
        S->AddMethod(QStringLiteral("function Poke: String"),
                     TtlCallMethodNewEvent([this](TObject*, TClass, const QString&, TtlMethodHelper*) {
                         // Runs in the middle of the append. If the old text were read only after
                         // this call, the result would start with "zz".
                         S->SetVariables(QStringLiteral("s"), Variant("zz"));
                         return Variant("x");
                     }));
        ASSERT_TRUE(S->Compile()) << S->ErrorMsg().toStdString();
    }
    std::string Var(const char* Name) {
        return S->GetVariables(QString::fromLatin1(Name)).ToString().toStdString();
    }

    // Empty until Compile has run, so a test calls that first. It is a member because the
    // callbacks reach the script through the fixture while it executes.
    std::unique_ptr<TtlScript> S;
};

// The first append gives "abx" although Poke has just set s to "zz". The second starts from "abx",
// Poke writes "zz" again from inside two nested calls, and Length("x") adds the digit 1.
TEST_F(StringAppendHost, ARoutineThatWritesTheTargetSeesItGrowFromTheOldText) {
    Compile(
        "var s, t: String;\nbegin s := 'ab'; t := s; s := s + Poke; s := s + IntToStr(Length(Poke)); end.");
    S->Execute();
    EXPECT_EQ(Var("s"), "abx1");
    EXPECT_EQ(Var("t"), "ab");
}

TEST_F(StringAppendHost, AValueEventThatWritesTheTargetSeesItGrowFromTheOldText) {
    Compile("var i: Integer; s, t: String;\nbegin i := 5; s := 'ab'; t := s; s := s + IntToStr(i); end.");
    // Set between compiling and running: Find needs the variable the script declares, and the
    // handler must be in place before i is read.
    S->Find(QStringLiteral("i"))->FOnGetVarValue = [this](const QString&, TtlVarType, const Variant&) {
        S->SetVariables(QStringLiteral("s"), Variant("zz"));
        // Differs from the 5 the script stores in i, so the result tells the cases apart: "ab7"
        // shows that the handler ran and the old text was kept, "ab5" would mean it never ran,
        // "zz7" that its write got into the append.
        return Variant(7);
    };
    S->Execute();
    EXPECT_EQ(Var("s"), "ab7");
    EXPECT_EQ(Var("t"), "ab");
}

} // namespace stringappend_test
