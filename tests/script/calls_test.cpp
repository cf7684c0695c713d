// Script routine calls as compiled programs make them, in every language: each activation of a
// recursive routine keeps its own locals and parameters, by-reference parameters reach the caller
// through recursion, a routine may call itself inside a loop, an exception raised deep inside nested
// calls leaves every activation it passes through as it was, nested routines read the locals of the
// routine around them, and a routine entered again from a host callback (an event) while it runs
// gets its values back afterwards.

#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

using namespace vekora;

namespace calls_test {

struct TCallCase {
    const char* Name;
    const char* Language;
    const char* Source;
    // Global variable and the text of its expected value.
    std::vector<std::pair<const char*, const char*>> Expected;
};

void PrintTo(const TCallCase& Case, std::ostream* Out) {
    *Out << Case.Name << "/" << Case.Language;
}

// Fire(k) is a host routine that calls the script procedure OnEvent(k), as a report event would.
void AddFire(TtlScript& S) {
    TtlScript* Script = &S;
    S.AddMethod("procedure Fire(k: Integer)",
                [Script](TObject*, TClass, const QString&, TtlMethodHelper* Caller) -> Variant {
                    Script->CallFunction(QStringLiteral("OnEvent"), VarArrayOf({Caller->GetVParam(0)}));
                    return Variant::Null();
                });
}

std::unique_ptr<TtlScript> RunProgram(const TCallCase& Case) {
    auto S = std::make_unique<TtlScript>();
    S->AddRTTI();
    AddFire(*S);
    S->SetSyntaxType(QString::fromLatin1(Case.Language));
    S->SetLines(QString::fromLatin1(Case.Source).split(u'\n'));
    const bool Ok = S->Compile();
    EXPECT_TRUE(Ok) << S->ErrorMsg().toStdString() << " at " << S->ErrorPos().toStdString();
    if (Ok) S->Execute();
    return S;
}

class ScriptCalls : public testing::TestWithParam<TCallCase> {};

TEST_P(ScriptCalls, EveryActivationKeepsItsOwnValues) {
    const TCallCase& Case = GetParam();
    const auto S = RunProgram(Case);
    for (const auto& [Name, Value] : Case.Expected)
        EXPECT_EQ(S->GetVariables(QString::fromLatin1(Name)).ToString().toStdString(), Value) << Name;
    // Every activation was undone: the routines can run again from the host with the same results.
    if (TtlCustomVariable* Again = S->FindLocal(QStringLiteral("Again"))) {
        ASSERT_TRUE(Again->Is(tlscProc));
        EXPECT_FALSE(static_cast<TtlProcVariable*>(Again)->FExecuting);
        EXPECT_TRUE(static_cast<TtlProcVariable*>(Again)->FVarsStack.empty());
        EXPECT_EQ(S->CallFunction(QStringLiteral("Again"), VarArrayOf({Variant(4)})).ToString().toStdString(),
                  Case.Expected.back().second);
    }
}

// Walk(n, total): a local set before the recursive call is read after it; the by-reference total
// goes down through every level and comes back with each level's share.
// Again(n) = n + Again(1) + ... + Again(n - 1): the loop counter and the sum are locals that each
// inner call overwrites, read again after the call.
const TCallCase RecursionCases[] = {
    {"LocalsAndVarParams",
     "PascalScript",
     "var acc: Integer; trail: String;\n"
     "procedure Walk(n: Integer; var total: Integer);\n"
     "var mine: Integer;\n"
     "begin\n"
     "  mine := n * 10;\n"
     "  if n > 0 then Walk(n - 1, total);\n"
     "  total := total + mine;\n"
     "  trail := trail + IntToStr(mine) + ';';\n"
     "end;\n"
     "begin\n"
     "  acc := 5;\n"
     "  trail := '';\n"
     "  Walk(3, acc);\n"
     "end.",
     {{"acc", "65"}, {"trail", "0;10;20;30;"}}},
    {"LocalsAndVarParams",
     "C++Script",
     "int acc; string trail;\n"
     "void Walk(int n, int& total)\n"
     "{\n"
     "  int mine;\n"
     "  mine = n * 10;\n"
     "  if (n > 0) Walk(n - 1, total);\n"
     "  total = total + mine;\n"
     "  trail = trail + IntToStr(mine) + \";\";\n"
     "}\n"
     "{\n"
     "  acc = 5;\n"
     "  trail = \"\";\n"
     "  Walk(3, acc);\n"
     "}",
     {{"acc", "65"}, {"trail", "0;10;20;30;"}}},
    {"LocalsAndVarParams",
     "BasicScript",
     "Dim acc As Integer\n"
     "Dim trail As String\n"
     "Sub Walk(n As Integer, ByRef total As Integer)\n"
     "  Dim mine As Integer\n"
     "  mine = n * 10\n"
     "  If n > 0 Then\n"
     "    Walk(n - 1, total)\n"
     "  End If\n"
     "  total = total + mine\n"
     "  trail = trail & IntToStr(mine) & \";\"\n"
     "End Sub\n"
     "acc = 5\n"
     "trail = \"\"\n"
     "Walk(3, acc)\n",
     {{"acc", "65"}, {"trail", "0;10;20;30;"}}},
    {"LocalsAndVarParams",
     "JScript",
     "var acc, trail;\n"
     "function Walk(n, &total) {\n"
     "  var mine;\n"
     "  mine = n * 10;\n"
     "  if (n > 0) Walk(n - 1, total);\n"
     "  total = total + mine;\n"
     "  trail = trail + IntToStr(mine) + \";\";\n"
     "}\n"
     "acc = 5;\n"
     "trail = \"\";\n"
     "Walk(3, acc);\n",
     {{"acc", "65"}, {"trail", "0;10;20;30;"}}},
    {"CallsItselfInALoop",
     "PascalScript",
     "var c: Integer;\n"
     "function Again(n: Integer): Integer;\n"
     "var i, s, t: Integer;\n"
     "begin\n"
     "  s := n;\n"
     "  for i := 1 to n - 1 do\n"
     "  begin\n"
     "    t := Again(i);\n"
     "    s := s + t;\n"
     "  end;\n"
     "  Result := s;\n"
     "end;\n"
     "begin\n"
     "  c := Again(4);\n"
     "end.",
     {{"c", "15"}}},
    {"CallsItselfInALoop",
     "C++Script",
     "int c;\n"
     "int Again(int n)\n"
     "{\n"
     "  int i, s, t;\n"
     "  s = n;\n"
     "  for (i = 1; i < n; i++) {\n"
     "    t = Again(i);\n"
     "    s = s + t;\n"
     "  }\n"
     "  return s;\n"
     "}\n"
     "{\n"
     "  c = Again(4);\n"
     "}",
     {{"c", "15"}}},
    {"CallsItselfInALoop",
     "BasicScript",
     "Dim c As Integer\n"
     "Function Again(n As Integer) As Integer\n"
     "  Dim i, s, t As Integer\n"
     "  s = n\n"
     "  For i = 1 To n - 1\n"
     "    t = Again(i)\n"
     "    s = s + t\n"
     "  Next\n"
     "  Return s\n"
     "End Function\n"
     "c = Again(4)\n",
     {{"c", "15"}}},
    {"CallsItselfInALoop",
     "JScript",
     "var c;\n"
     "function Again(n) {\n"
     "  var i, s, t;\n"
     "  s = n;\n"
     "  for (i = 1; i < n; i++) {\n"
     "    t = Again(i);\n"
     "    s = s + t;\n"
     "  }\n"
     "  return s;\n"
     "}\n"
     "c = Again(4);\n",
     {{"c", "15"}}},
};

INSTANTIATE_TEST_SUITE_P(Recursion, ScriptCalls, testing::ValuesIn(RecursionCases));

// Guarded(0) raises; Guarded(3) catches what comes up through Guarded(2) and Guarded(1) and reads its
// own local afterwards, while Guarded(4) and Guarded(5) wait for their result to add theirs:
// Guarded(5) = (300 + 1) + 400 + 500. Again runs afterwards to show that the unwound levels left
// nothing behind (and the test repeats it from the host).
const TCallCase ExceptionCases[] = {
    {"RaisedDeepCaughtOutside",
     "PascalScript",
     "var g, f: Integer; msg: String;\n"
     "function Guarded(n: Integer): Integer;\n"
     "var mine: Integer;\n"
     "begin\n"
     "  mine := n * 100;\n"
     "  if n = 0 then RaiseException('bottom');\n"
     "  if n = 3 then\n"
     "  begin\n"
     "    try\n"
     "      Result := Guarded(n - 1);\n"
     "    except\n"
     "      Result := mine + 1;\n"
     "      msg := ExceptionMessage;\n"
     "    end;\n"
     "  end\n"
     "  else\n"
     "    Result := Guarded(n - 1) + mine;\n"
     "end;\n"
     "function Again(n: Integer): Integer;\n"
     "begin\n"
     "  if n <= 1 then Result := 1 else Result := n * Again(n - 1);\n"
     "end;\n"
     "begin\n"
     "  g := Guarded(5);\n"
     "  f := Again(4);\n"
     "end.",
     {{"g", "1201"}, {"msg", "bottom"}, {"f", "24"}}},
    {"RaisedDeepCaughtOutside",
     "C++Script",
     "int g, f; string msg;\n"
     "int Guarded(int n)\n"
     "{\n"
     "  int mine, r;\n"
     "  mine = n * 100;\n"
     "  if (n == 0) RaiseException(\"bottom\");\n"
     "  if (n == 3)\n"
     "  {\n"
     "    try\n"
     "    {\n"
     "      r = Guarded(n - 1);\n"
     "    }\n"
     "    except\n"
     "    {\n"
     "      r = mine + 1;\n"
     "      msg = ExceptionMessage;\n"
     "    }\n"
     "    return r;\n"
     "  }\n"
     "  return Guarded(n - 1) + mine;\n"
     "}\n"
     "int Again(int n)\n"
     "{\n"
     "  if (n <= 1) return 1;\n"
     "  return n * Again(n - 1);\n"
     "}\n"
     "{\n"
     "  g = Guarded(5);\n"
     "  f = Again(4);\n"
     "}",
     {{"g", "1201"}, {"msg", "bottom"}, {"f", "24"}}},
    {"RaisedDeepCaughtOutside",
     "BasicScript",
     "Dim g, f As Integer\n"
     "Dim msg As String\n"
     "Function Guarded(n As Integer) As Integer\n"
     "  Dim mine, r As Integer\n"
     "  mine = n * 100\n"
     "  If n = 0 Then\n"
     "    RaiseException(\"bottom\")\n"
     "  End If\n"
     "  If n = 3 Then\n"
     "    Try\n"
     "      r = Guarded(n - 1)\n"
     "    Catch\n"
     "      r = mine + 1\n"
     "      msg = ExceptionMessage\n"
     "    End Try\n"
     "    Return r\n"
     "  End If\n"
     "  Return Guarded(n - 1) + mine\n"
     "End Function\n"
     "Function Again(n As Integer) As Integer\n"
     "  If n <= 1 Then\n"
     "    Return 1\n"
     "  End If\n"
     "  Return n * Again(n - 1)\n"
     "End Function\n"
     "g = Guarded(5)\n"
     "f = Again(4)\n",
     {{"g", "1201"}, {"msg", "bottom"}, {"f", "24"}}},
    {"RaisedDeepCaughtOutside",
     "JScript",
     "var g, f, msg;\n"
     "function Guarded(n) {\n"
     "  var mine, r;\n"
     "  mine = n * 100;\n"
     "  if (n == 0) RaiseException(\"bottom\");\n"
     "  if (n == 3) {\n"
     "    try {\n"
     "      r = Guarded(n - 1);\n"
     "    } except {\n"
     "      r = mine + 1;\n"
     "      msg = ExceptionMessage;\n"
     "    }\n"
     "    return r;\n"
     "  }\n"
     "  return Guarded(n - 1) + mine;\n"
     "}\n"
     "function Again(n) {\n"
     "  if (n <= 1) return 1;\n"
     "  return n * Again(n - 1);\n"
     "}\n"
     "g = Guarded(5);\n"
     "f = Again(4);\n",
     {{"g", "1201"}, {"msg", "bottom"}, {"f", "24"}}},
};

INSTANTIATE_TEST_SUITE_P(Exceptions, ScriptCalls, testing::ValuesIn(ExceptionCases));

// Work(n) fires an event whose handler calls Work again, one level lower, while the outer Work runs;
// each level's local is read after its handler returned: Work(3) logs "0123" and gives 3.
const TCallCase EventCases[] = {
    {"ReenteredFromAnEvent",
     "PascalScript",
     "var w: Integer; steps: String;\n"
     "function Work(n: Integer): Integer;\n"
     "var mine: Integer;\n"
     "begin\n"
     "  mine := n;\n"
     "  if n > 0 then Fire(n - 1);\n"
     "  steps := steps + IntToStr(mine);\n"
     "  Result := mine;\n"
     "end;\n"
     "procedure OnEvent(k: Integer);\n"
     "var got: Integer;\n"
     "begin\n"
     "  got := Work(k);\n"
     "  if got <> k then steps := steps + '!';\n"
     "end;\n"
     "begin\n"
     "  steps := '';\n"
     "  w := Work(3);\n"
     "end.",
     {{"steps", "0123"}, {"w", "3"}}},
    {"ReenteredFromAnEvent",
     "C++Script",
     "int w; string steps;\n"
     "int Work(int n)\n"
     "{\n"
     "  int mine;\n"
     "  mine = n;\n"
     "  if (n > 0) Fire(n - 1);\n"
     "  steps = steps + IntToStr(mine);\n"
     "  return mine;\n"
     "}\n"
     "void OnEvent(int k)\n"
     "{\n"
     "  int got;\n"
     "  got = Work(k);\n"
     "  if (got != k) steps = steps + \"!\";\n"
     "}\n"
     "{\n"
     "  steps = \"\";\n"
     "  w = Work(3);\n"
     "}",
     {{"steps", "0123"}, {"w", "3"}}},
    {"ReenteredFromAnEvent",
     "BasicScript",
     "Dim w As Integer\n"
     "Dim steps As String\n"
     "Function Work(n As Integer) As Integer\n"
     "  Dim mine As Integer\n"
     "  mine = n\n"
     "  If n > 0 Then\n"
     "    Fire(n - 1)\n"
     "  End If\n"
     "  steps = steps & IntToStr(mine)\n"
     "  Return mine\n"
     "End Function\n"
     "Sub OnEvent(k As Integer)\n"
     "  Dim got As Integer\n"
     "  got = Work(k)\n"
     "  If got <> k Then\n"
     "    steps = steps & \"!\"\n"
     "  End If\n"
     "End Sub\n"
     "steps = \"\"\n"
     "w = Work(3)\n",
     {{"steps", "0123"}, {"w", "3"}}},
    {"ReenteredFromAnEvent",
     "JScript",
     "var w, steps;\n"
     "function Work(n) {\n"
     "  var mine;\n"
     "  mine = n;\n"
     "  if (n > 0) Fire(n - 1);\n"
     "  steps = steps + IntToStr(mine);\n"
     "  return mine;\n"
     "}\n"
     "function OnEvent(k) {\n"
     "  var got;\n"
     "  got = Work(k);\n"
     "  if (got != k) steps = steps + \"!\";\n"
     "}\n"
     "steps = \"\";\n"
     "w = Work(3);\n",
     {{"steps", "0123"}, {"w", "3"}}},
};

INSTANTIATE_TEST_SUITE_P(Events, ScriptCalls, testing::ValuesIn(EventCases));

// Nested routines (PascalScript and JScript have them) read and change the locals of the activation
// of the routine around them that is running, also after a recursive call of that routine:
// Outer(n) = 2 * 10n + Outer(n - 1), Outer(1) = 20, and the nested Add itself recurses.
const TCallCase NestedCases[] = {
    {"NestedReadsTheOuterLocals",
     "PascalScript",
     "var o: Integer;\n"
     "function Outer(n: Integer): Integer;\n"
     "var base, sum: Integer;\n"
     "  procedure Add(times: Integer);\n"
     "  begin\n"
     "    sum := sum + base;\n"
     "    if times > 1 then Add(times - 1);\n"
     "  end;\n"
     "begin\n"
     "  base := n * 10;\n"
     "  sum := 0;\n"
     "  Add(1);\n"
     "  if n > 1 then sum := sum + Outer(n - 1);\n"
     "  Add(2);\n"
     "  Result := sum - base;\n"
     "end;\n"
     "begin\n"
     "  o := Outer(3);\n"
     "end.",
     {{"o", "120"}}},
    {"NestedReadsTheOuterLocals",
     "JScript",
     "var o;\n"
     "function Outer(n) {\n"
     "  var base, sum;\n"
     "  function Add(times) {\n"
     "    sum = sum + base;\n"
     "    if (times > 1) Add(times - 1);\n"
     "  }\n"
     "  base = n * 10;\n"
     "  sum = 0;\n"
     "  Add(1);\n"
     "  if (n > 1) sum = sum + Outer(n - 1);\n"
     "  Add(2);\n"
     "  return sum - base;\n"
     "}\n"
     "o = Outer(3);\n",
     {{"o", "120"}}},
};

INSTANTIATE_TEST_SUITE_P(Nested, ScriptCalls, testing::ValuesIn(NestedCases));

// Recursive calls save the caller's values in a quick form when they are a few plain values, and
// compare or assign integers in place; every other frame and value takes the general way:
// - Nine keeps eleven values (more than the quick form holds) and reads its nine locals after the call;
// - Tag keeps a text local; Conv a Variant local holding a text across the call and a float after it,
//   and an Integer Result assigned from that text;
// - Down recurses until the engine refuses the next level (depth 1000): the deepest level catches the
//   error and answers with its own parameter, which every level above passes on;
// - Small compares parameters holding integers and floats with 2; Grow doubles an integer past 32 bits
//   and a float.
const TCallCase ValueCases[] = {
    {"FramesAndValuesOfEveryKind",
     "PascalScript",
     "var s9, converted, deep: Integer; t, kinds, msg: String;\n"
     "function Nine(n: Integer): Integer;\n"
     "var a, b, c, d, e, f, g, h, i: Integer;\n"
     "begin\n"
     "  a := n; b := n; c := n; d := n; e := n; f := n; g := n; h := n; i := n;\n"
     "  if n > 0 then Result := Nine(n - 1) + a + b + c + d + e + f + g + h + i\n"
     "  else Result := 0;\n"
     "end;\n"
     "function Tag(n: Integer): String;\n"
     "var s: String;\n"
     "begin\n"
     "  s := IntToStr(n);\n"
     "  if n > 0 then Result := Tag(n - 1) + s else Result := s;\n"
     "end;\n"
     "function Conv(n: Integer): Integer;\n"
     "var v: Variant;\n"
     "begin\n"
     "  v := IntToStr(n);\n"
     "  Result := v;\n"
     "  if n > 0 then\n"
     "  begin\n"
     "    Result := Result + Conv(n - 1);\n"
     "    kinds := kinds + v + ';';\n"
     "    v := n * 1.5;\n"
     "    kinds := kinds + FloatToStr(v) + ';';\n"
     "  end;\n"
     "end;\n"
     "function Down(n: Integer): Integer;\n"
     "begin\n"
     "  try\n"
     "    Result := Down(n + 1);\n"
     "  except\n"
     "    msg := ExceptionMessage;\n"
     "    Result := n * 1000;\n"
     "  end;\n"
     "end;\n"
     "begin\n"
     "  kinds := '';\n"
     "  s9 := Nine(3);\n"
     "  t := Tag(3);\n"
     "  converted := Conv(3);\n"
     "  deep := Down(0);\n"
     "end.",
     {{"s9", "54"},
      {"t", "0123"},
      {"converted", "6"},
      {"kinds", "1;1.5;2;3;3;4.5;"},
      {"msg", "Stack overflow"},
      {"deep", "999000"}}},
    {"FramesAndValuesOfEveryKind",
     "JScript",
     "var a, b, c, d, big, half;\n"
     "function Small(n) {\n"
     "  if (n < 2) return \"small\";\n"
     "  return \"big\";\n"
     "}\n"
     "function Grow(n, k) {\n"
     "  if (k == 0) return n;\n"
     "  return Grow(n + n, k - 1);\n"
     "}\n"
     "a = Small(1);\n"
     "b = Small(1.5);\n"
     "c = Small(2.5);\n"
     "d = Small(-3);\n"
     "big = Grow(1, 40);\n"
     "half = Grow(0.75, 2);\n",
     {{"a", "small"}, {"b", "small"}, {"c", "big"}, {"d", "small"}, {"big", "1099511627776"}, {"half", "3"}}},
    // A recursive call with one argument of the form "x - y" or "x + y" over a parameter and a constant
    // writes the integer sum straight into the parameter: the constant may come first (10 - n), a
    // parameter holding a float or a sum past 32 bits takes the general way.
    {"OneArgumentSums",
     "PascalScript",
     "var sumDown, mirrored: Integer;\n"
     "function Down(n: Integer): Integer;\n"
     "begin\n"
     "  if n <= 0 then Result := 0 else Result := Down(n - 1) + n;\n"
     "end;\n"
     "function Mirror(n: Integer): Integer;\n"
     "begin\n"
     "  if n >= 5 then Result := n * 100 else Result := Mirror(10 - n);\n"
     "end;\n"
     "begin\n"
     "  sumDown := Down(4);\n"
     "  mirrored := Mirror(3);\n"
     "end.",
     {{"sumDown", "10"}, {"mirrored", "700"}}},
    {"OneArgumentSums",
     "JScript",
     "var fl, upTo, steps;\n"
     "function Half(n) {\n"
     "  if (n < 1) return n;\n"
     "  return Half(n - 1);\n"
     "}\n"
     "function Up(n) {\n"
     "  if (n > 3000000000) return n;\n"
     "  return Up(n + 1000000000);\n"
     "}\n"
     "function Count(n) {\n"
     "  steps = steps + 1;\n"
     "  if (n == 0) return steps;\n"
     "  return Count(n - 1);\n"
     "}\n"
     "steps = 0;\n"
     "fl = Half(2.5);\n"
     "upTo = Up(1);\n"
     "steps = Count(3);\n",
     {{"fl", "0.5"}, {"upTo", "3000000001"}, {"steps", "4"}}},
};

INSTANTIATE_TEST_SUITE_P(Values, ScriptCalls, testing::ValuesIn(ValueCases));

// A host routine's text parameter passed the same string again keeps it without being assigned anew:
// whatever the argument reads must still arrive, when it is a constant, a variable given another text
// or changed in place, or a string the routine itself gave back.
TEST(ScriptHostCalls, TextArgumentsArriveAsTheyAreNow) {
    TtlScript S;
    S.AddRTTI();
    QStringList Seen;
    S.AddMethod("function Echo(Name: String): String",
                [&Seen](TObject*, TClass, const QString&, TtlMethodHelper* Caller) -> Variant {
                    Seen << Caller->GetVParam(0).ToString();
                    return Caller->GetVParam(0);
                });
    S.SetSyntaxType("PascalScript");
    S.SetLines(
        QStringList{"var s, r: String; v: Variant; i: Integer;", "begin", "  s := 'Line';", "  v := 'Line';",
                    "  for i := 1 to 2 do begin r := Echo('Line'); r := Echo('Page'); r := Echo(s); end;",
                    "  r := Echo(v);", "  v := 'Lime';", "  r := Echo(v);", "  s[1] := 'P';",
                    "  r := Echo(s);", "  s := 'Page#';", "  r := Echo(s);", "  r := Echo(r);", "  s := r;",
                    "  s[5] := '!';", "  r := Echo(s);", "end."});
    ASSERT_TRUE(S.Compile()) << S.ErrorMsg().toStdString();
    S.Execute();
    EXPECT_EQ(Seen, QStringList({"Line", "Page", "Line", "Line", "Page", "Line", "Line", "Lime", "Pine",
                                 "Page#", "Page#", "Page!"}));
}

// A stop asked for deep inside a recursion (the line hook's Terminate, as the debugger's stop does) ends
// every activation at once, none runs the rest of its body, and each undoes its marks: the routine is
// idle afterwards and runs again in full.
TEST(ScriptCallStops, AStopDeepInARecursionEndsEveryActivation) {
    TtlScript S;
    S.AddRTTI();
    S.SetSyntaxType("PascalScript");
    S.SetLines(QStringList{"var depth, after: Integer;", "procedure Down(n: Integer);", "begin",
                           "  depth := n;", "  if n < 10 then Down(n + 1);", "  after := after + 1;", "end;",
                           "begin", "  after := 0;", "  Down(1);", "  after := after + 100;", "end."});
    ASSERT_TRUE(S.Compile()) << S.ErrorMsg().toStdString();
    TtlCustomVariable* Depth = S.FindLocal(QStringLiteral("depth"));
    S.SetOnRunLine([&S, Depth](TtlScript*, const QString&, const QString&) {
        if (Depth->FValue.ToInt() == 7) S.Terminate();
    });
    S.Execute();
    EXPECT_EQ(S.GetVariables("depth").ToInt(), 7);
    EXPECT_EQ(S.GetVariables("after").ToInt(), 0);
    auto* Down = static_cast<TtlProcVariable*>(S.FindLocal(QStringLiteral("Down")));
    EXPECT_FALSE(Down->FExecuting);
    EXPECT_EQ(Down->FStackFrames, 0);
    TtlScript* L = Down->FProgram;
    EXPECT_FALSE(L->FIsRunning);
    EXPECT_FALSE(L->FTerminated);
    EXPECT_FALSE(L->FExitCalled);
    EXPECT_EQ(L->GetProgName(), "");
    EXPECT_EQ(S.FProgRunning, nullptr);

    S.SetOnRunLine(nullptr);
    S.SetVariables("after", Variant(0));
    S.CallFunction(QStringLiteral("Down"), VarArrayOf({Variant(8)}));
    EXPECT_EQ(S.GetVariables("after").ToInt(), 3);
    EXPECT_EQ(S.GetVariables("depth").ToInt(), 10);
    EXPECT_FALSE(Down->FExecuting);
}

} // namespace calls_test
