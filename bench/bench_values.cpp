// Speed of the script value type: the loops an interpreter runs, and Format.

#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "rtl/Variant.h"
#include <benchmark/benchmark.h>

using namespace vekora;

namespace {

void BM_VariantIntegerLoop(benchmark::State& state) {
    for (auto _ : state) {
        Variant sum = 0;
        // The counter is a Variant too, so the comparison, the increment, the remainder and the
        // sum all go through the type. The 142 full cycles of 0 to 6 add 2982 and the last six
        // numbers 15, so the sum is 2997.
        for (Variant i = 0; (i < Variant(1000)); i += 1) sum = VarAdd(sum, VarMod(i, 7));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_VariantIntegerLoop);

void BM_VariantDoubleArithmetic(benchmark::State& state) {
    for (auto _ : state) {
        Variant x = 0.5;
        // The factors hold x near 0.5: the first step gives (0.50005 + 0.25) / 1.5, about 0.50003.
        // Repetition therefore never drives it to overflow or towards zero.
        for (int i = 0; i < 1000; ++i) x = VarDivide(VarAdd(VarMul(x, 1.0001), 0.25), 1.5);
        benchmark::DoNotOptimize(x);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_VariantDoubleArithmetic);

void BM_VariantMixedCompare(benchmark::State& state) {
    const Variant a = 12, b = 12.5, c = QStringLiteral("12");
    for (auto _ : state) {
        benchmark::DoNotOptimize(a < b);
        benchmark::DoNotOptimize(a == c);
    }
}
BENCHMARK(BM_VariantMixedCompare);

void BM_VariantStringConcat(benchmark::State& state) {
    for (auto _ : state) {
        // Started afresh in each pass, or the text would grow with the number of iterations and
        // the time with it.
        Variant s = QString();
        for (int i = 0; i < 100; ++i) s = VarAdd(s, QStringLiteral("ab"));
        benchmark::DoNotOptimize(s);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_VariantStringConcat);

void BM_VariantArrayWrite(benchmark::State& state) {
    // Both bounds are inclusive, so this holds 1000 elements. It is made once, and the passes
    // overwrite it.
    Variant a = VarArrayCreate({0, 999}, varVariant);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) a.SetElement(&i, 1, Variant(i));
        benchmark::DoNotOptimize(a);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_VariantArrayWrite);

void BM_FormatMixed(benchmark::State& state) {
    // Built outside the loop, so that the timing leaves out making the arguments.
    const std::vector<Variant> args = {QStringLiteral("total"), 1234567.891, 42};
    for (auto _ : state) benchmark::DoNotOptimize(Format(QStringLiteral("%-10s %12.2n %5d"), args));
}
BENCHMARK(BM_FormatMixed);

void BM_FormatFloatFixed(benchmark::State& state) {
    const std::vector<Variant> args = {3.14159265};
    for (auto _ : state) benchmark::DoNotOptimize(Format(QStringLiteral("%.4f"), args));
}
BENCHMARK(BM_FormatFloatFixed);

} // namespace
