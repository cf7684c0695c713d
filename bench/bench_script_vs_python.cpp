// A 1,000,000-iteration loop with integer arithmetic and string building, compiled from source text by
// the script engine, next to the same loop run by python3 (script_loop.py beside this file). The goal:
// the script engine is no slower than CPython on this machine. Run a release build:
//   build/release/bench/bench_script_vs_python

#include "script/runtime/tl_iinterpreter.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

using namespace vekora;

namespace {

const int LoopCount = 1000000;

const char* const LoopSource = "var i, total: Integer;\n"
                               "    s: String;\n"
                               "begin\n"
                               "  total := 0;\n"
                               "  s := '';\n"
                               "  for i := 1 to 1000000 do\n"
                               "  begin\n"
                               "    total := total + i * 3 mod 7;\n"
                               "    s := s + 'x';\n"
                               "  end;\n"
                               "end.\n";

void BM_CompiledScriptLoop(benchmark::State& State) {
    TtlScript S;
    S.AddRTTI();
    S.SetSyntaxType(QStringLiteral("PascalScript"));
    S.SetLines(QString::fromLatin1(LoopSource).split(u'\n'));
    if (!S.Compile()) {
        State.SkipWithError(S.ErrorMsg().toStdString().c_str());
        return;
    }
    for (auto _ : State) {
        S.Execute();
        benchmark::DoNotOptimize(S.GetVariables(QStringLiteral("total")));
    }
    if (S.GetVariables(QStringLiteral("s")).ToString().size() != LoopCount)
        State.SkipWithError("wrong string length");
    State.SetItemsProcessed(State.iterations() * LoopCount);
}
BENCHMARK(BM_CompiledScriptLoop)->Unit(benchmark::kMillisecond);

// The time python3 reports for the same loop (its best of three runs inside one process).
void BM_Python3Loop(benchmark::State& State) {
    std::string Script = __FILE__;
    Script = Script.substr(0, Script.find_last_of('/') + 1) + "script_loop.py";
    const std::string Command = "python3 '" + Script + "' " + std::to_string(LoopCount);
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
    State.SetItemsProcessed(State.iterations() * LoopCount);
}
BENCHMARK(BM_Python3Loop)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
