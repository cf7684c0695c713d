// Script programs compiled from source text by the script engine, next to the same programs run by
// python3 in the same run (script_loop.py beside this file):
// - Loop/<language>: a 1,000,000-iteration loop with integer arithmetic and string building, in each of
//   the four languages; the goals: no slower than CPython, and JScript within 10% of PascalScript.
// - Fib30/<language>: a recursive fib(30) (2,692,537 calls); the goal: no slower than CPython.
// - StrBuild/<language>: s := s + IntToStr(i) for i from 1 to 1,000,000 (a text of 5,888,896
//   characters built piece by piece); the goal: no slower than CPython.
// - StrBuildAmp/BasicScript: the same text built with BasicScript's concatenation, s = s & IntToStr(i);
//   the goal: what "+" costs.
// - DigitPower/PascalScript: every number below 10^8 that is the sum of its digits' powers (digit count
//   as the power), found by a recursive procedure of four Int64 parameters over the digits' counts, with
//   global Int64 arrays read and written on every call; the goal: no slower than CPython.
// Every time reported is processor time (the script engine's and python3's alike), steadier than the
// wall clock on a busy machine. Run a release build: build/release/bench/bench_script_vs_python

#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

using namespace vekora;

namespace {

const int LoopCount = 1000000;
const int FibArgument = 30;
const int FibResult = 832040;
// The length of the decimal numbers 1 to 1,000,000 written one after another.
const int StrBuildLength = 5888896;

struct TLanguageSource {
    const char* Language;
    const char* Loop;
    const char* Fib;
    const char* StrBuild;
};

// The same three programs in each language; each leaves its result in global variables.
const TLanguageSource Sources[] = {
    {"PascalScript",
     "var i, total: Integer;\n"
     "    s: String;\n"
     "begin\n"
     "  total := 0;\n"
     "  s := '';\n"
     "  for i := 1 to 1000000 do\n"
     "  begin\n"
     "    total := total + i * 3 mod 7;\n"
     "    s := s + 'x';\n"
     "  end;\n"
     "end.\n",
     "var result: Integer;\n"
     "function Fib(n: Integer): Integer;\n"
     "begin\n"
     "  if n < 2 then Result := n\n"
     "  else Result := Fib(n - 1) + Fib(n - 2);\n"
     "end;\n"
     "begin\n"
     "  result := Fib(30);\n"
     "end.\n",
     "var i: Integer;\n"
     "    s: String;\n"
     "begin\n"
     "  s := '';\n"
     "  for i := 1 to 1000000 do\n"
     "    s := s + IntToStr(i);\n"
     "end.\n"},
    {"JScript",
     "var i, total, s;\n"
     "total = 0;\n"
     "s = \"\";\n"
     "for (i = 1; i <= 1000000; i++) {\n"
     "  total = total + i * 3 % 7;\n"
     "  s = s + \"x\";\n"
     "}\n",
     "var result;\n"
     "function Fib(n) {\n"
     "  if (n < 2) return n;\n"
     "  return Fib(n - 1) + Fib(n - 2);\n"
     "}\n"
     "result = Fib(30);\n",
     "var i, s;\n"
     "s = \"\";\n"
     "for (i = 1; i <= 1000000; i++)\n"
     "  s = s + IntToStr(i);\n"},
    {"C++Script",
     "int i, total;\n"
     "string s;\n"
     "{\n"
     "  total = 0;\n"
     "  s = \"\";\n"
     "  for (i = 1; i <= 1000000; i++) {\n"
     "    total = total + i * 3 % 7;\n"
     "    s = s + \"x\";\n"
     "  }\n"
     "}\n",
     "int result;\n"
     "int Fib(int n)\n"
     "{\n"
     "  if (n < 2) return n;\n"
     "  return Fib(n - 1) + Fib(n - 2);\n"
     "}\n"
     "{\n"
     "  result = Fib(30);\n"
     "}\n",
     "int i;\n"
     "string s;\n"
     "{\n"
     "  s = \"\";\n"
     "  for (i = 1; i <= 1000000; i++)\n"
     "    s = s + IntToStr(i);\n"
     "}\n"},
    {"BasicScript",
     "Dim i, total As Integer\n"
     "Dim s As String\n"
     "total = 0\n"
     "s = \"\"\n"
     "For i = 1 To 1000000\n"
     "  total = total + i * 3 Mod 7\n"
     "  s = s + \"x\"\n"
     "Next\n",
     "Dim result As Integer\n"
     "Function Fib(n As Integer) As Integer\n"
     "  If n < 2 Then\n"
     "    Return n\n"
     "  End If\n"
     "  Return Fib(n - 1) + Fib(n - 2)\n"
     "End Function\n"
     "result = Fib(30)\n",
     "Dim i As Integer\n"
     "Dim s As String\n"
     "s = \"\"\n"
     "For i = 1 To 1000000\n"
     "  s = s + IntToStr(i)\n"
     "Next\n"},
};

const char* const StrBuildAmpSource = "Dim i As Integer\n"
                                      "Dim s As String\n"
                                      "s = \"\"\n"
                                      "For i = 1 To 1000000\n"
                                      "  s = s & IntToStr(i)\n"
                                      "Next\n";

// The 27 numbers below 10^8 that equal the sum of their digits' powers, and their sum.
const int DigitPowerFound = 27;
const qint64 DigitPowerTotal = 164439308;

const char* const DigitPowerSource = "var\n"
                                     "  Pow, Cnt, Seen: array[0..9] of Int64;\n"
                                     "  Found, Total, L, D, P, K: Int64;\n"
                                     "\n"
                                     "procedure Search(Digit, Left, Sum, Len: Int64);\n"
                                     "var K, S, D, N: Int64;\n"
                                     "begin\n"
                                     "  if Digit = 0 then\n"
                                     "  begin\n"
                                     "    Cnt[0] := Left;\n"
                                     "    for D := 0 to 9 do Seen[D] := 0;\n"
                                     "    N := 0;\n"
                                     "    S := Sum;\n"
                                     "    while S > 0 do\n"
                                     "    begin\n"
                                     "      Seen[S mod 10] := Seen[S mod 10] + 1;\n"
                                     "      S := S div 10;\n"
                                     "      N := N + 1;\n"
                                     "    end;\n"
                                     "    if N = Len then\n"
                                     "    begin\n"
                                     "      K := 0;\n"
                                     "      for D := 0 to 9 do\n"
                                     "        if Seen[D] = Cnt[D] then K := K + 1;\n"
                                     "      if K = 10 then\n"
                                     "      begin\n"
                                     "        Found := Found + 1;\n"
                                     "        Total := Total + Sum;\n"
                                     "      end;\n"
                                     "    end;\n"
                                     "  end\n"
                                     "  else\n"
                                     "    for K := 0 to Left do\n"
                                     "    begin\n"
                                     "      Cnt[Digit] := K;\n"
                                     "      Search(Digit - 1, Left - K, Sum + K * Pow[Digit], Len);\n"
                                     "    end;\n"
                                     "end;\n"
                                     "\n"
                                     "begin\n"
                                     "  Found := 0;\n"
                                     "  Total := 0;\n"
                                     "  for L := 1 to 8 do\n"
                                     "  begin\n"
                                     "    for D := 0 to 9 do\n"
                                     "    begin\n"
                                     "      P := 1;\n"
                                     "      for K := 1 to L do P := P * D;\n"
                                     "      Pow[D] := P;\n"
                                     "    end;\n"
                                     "    Search(9, L, 0, L);\n"
                                     "  end;\n"
                                     "end.\n";

double ProcessSeconds() {
    timespec T{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) / 1e9;
}

// Runs S once per iteration, timed by processor time.
void RunTimed(benchmark::State& State, TtlScript& S) {
    for (auto _ : State) {
        const double Start = ProcessSeconds();
        S.Execute();
        State.SetIterationTime(ProcessSeconds() - Start);
    }
}

// Compiles Text in Language; false with the error reported to State.
bool Compile(TtlScript& S, benchmark::State& State, const char* Language, const char* Text) {
    S.AddRTTI();
    S.SetSyntaxType(QString::fromLatin1(Language));
    S.SetLines(QString::fromLatin1(Text).split(u'\n'));
    if (S.Compile()) return true;
    State.SkipWithError((S.ErrorMsg() + " at " + S.ErrorPos()).toStdString().c_str());
    return false;
}

enum TProgram { pgLoop, pgFib, pgStrBuild };

// Runs the program of the language numbered by the benchmark's argument, and checks its result.
void RunProgram(benchmark::State& State, TProgram Program) {
    const TLanguageSource& Source = Sources[State.range(0)];
    State.SetLabel(Source.Language);
    const char* Text = Program == pgLoop ? Source.Loop : Program == pgFib ? Source.Fib : Source.StrBuild;
    TtlScript S;
    if (!Compile(S, State, Source.Language, Text)) return;
    RunTimed(State, S);
    const Variant Result = S.GetVariables(QString::fromLatin1(Program == pgFib ? "result" : "s"));
    const qsizetype Expected = Program == pgLoop ? LoopCount : StrBuildLength;
    if (Program == pgFib ? Result.ToInt() != FibResult : Result.ToString().size() != Expected)
        State.SkipWithError("wrong result");
    if (Program != pgFib) State.SetItemsProcessed(State.iterations() * LoopCount);
}

void BM_Loop(benchmark::State& State) {
    RunProgram(State, pgLoop);
}
BENCHMARK(BM_Loop)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Fib30(benchmark::State& State) {
    RunProgram(State, pgFib);
}
BENCHMARK(BM_Fib30)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StrBuild(benchmark::State& State) {
    RunProgram(State, pgStrBuild);
}
BENCHMARK(BM_StrBuild)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StrBuildAmp(benchmark::State& State) {
    State.SetLabel("BasicScript");
    TtlScript S;
    if (!Compile(S, State, "BasicScript", StrBuildAmpSource)) return;
    RunTimed(State, S);
    if (S.GetVariables(QStringLiteral("s")).ToString().size() != StrBuildLength)
        State.SkipWithError("wrong result");
    State.SetItemsProcessed(State.iterations() * LoopCount);
}
BENCHMARK(BM_StrBuildAmp)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DigitPower(benchmark::State& State) {
    State.SetLabel("PascalScript");
    TtlScript S;
    if (!Compile(S, State, "PascalScript", DigitPowerSource)) return;
    RunTimed(State, S);
    if (S.GetVariables(QStringLiteral("Found")).ToInt64() != DigitPowerFound ||
        S.GetVariables(QStringLiteral("Total")).ToInt64() != DigitPowerTotal)
        State.SkipWithError("wrong result");
}
BENCHMARK(BM_DigitPower)->UseManualTime()->Unit(benchmark::kMillisecond);

// The time python3 reports for the same program (its best of three runs inside one process).
void RunPython(benchmark::State& State, const char* Mode, int Argument) {
    std::string Script = __FILE__;
    Script = Script.substr(0, Script.find_last_of('/') + 1) + "script_loop.py";
    const std::string Command = "python3 '" + Script + "' " + Mode + " " + std::to_string(Argument);
    for (auto _ : State) {
        FILE* Pipe = popen(Command.c_str(), "r");
        if (Pipe == nullptr) {
            State.SkipWithError("python3 cannot be started");
            return;
        }
        char Buffer[64] = {};
        const bool Read = std::fgets(Buffer, sizeof Buffer, Pipe) != nullptr;
        if (pclose(Pipe) != 0 || !Read) {
            State.SkipWithError("python3 failed");
            return;
        }
        State.SetIterationTime(std::strtod(Buffer, nullptr));
    }
}

void BM_Python3Loop(benchmark::State& State) {
    RunPython(State, "loop", LoopCount);
    State.SetItemsProcessed(State.iterations() * LoopCount);
}
BENCHMARK(BM_Python3Loop)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Python3Fib30(benchmark::State& State) {
    RunPython(State, "fib", FibArgument);
}
BENCHMARK(BM_Python3Fib30)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Python3StrBuild(benchmark::State& State) {
    RunPython(State, "strbuild", LoopCount);
    State.SetItemsProcessed(State.iterations() * LoopCount);
}
BENCHMARK(BM_Python3StrBuild)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Python3DigitPower(benchmark::State& State) {
    RunPython(State, "digitpower", 8);
}
BENCHMARK(BM_Python3DigitPower)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
