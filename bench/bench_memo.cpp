// CalcHeight of 10,000 text objects of mixed length (a word to several paragraphs), on the plain path
// and with block alignment through the advanced renderer.
#include "core/objects/vekMemoView.h"

#include <QtGui/QGuiApplication>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace vekora;

namespace {

std::vector<std::unique_ptr<TvekMemoView>> vekBenchMemos(bool Block) {
    static int Argc = 1;
    static char Name[] = "bench_memo";
    static char* Argv[] = {Name, nullptr};
    if (QGuiApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(Argc, Argv);
    }
    std::vector<std::unique_ptr<TvekMemoView>> Memos;
    for (int I = 0; I < 10000; ++I) {
        auto M = std::make_unique<TvekMemoView>(nullptr);
        M->SetBounds(0, 0, 150 + I % 200, 20);
        QString Text;
        const int Words = 1 + (I * 7919) % 120;
        for (int W = 0; W < Words; ++W)
            Text += QStringLiteral("word%1 ").arg(W * 31 % 997) +
                    (W % 25 == 24 ? QStringLiteral("\n") : QString());
        M->SetText(Text);
        if (Block) M->SetHAlign(haBlock);
        Memos.push_back(std::move(M));
    }
    return Memos;
}

void BM_MemoCalcHeight(benchmark::State& State) {
    auto Memos = vekBenchMemos(State.range(0) != 0);
    for (auto _ : State) {
        double Sum = 0;
        for (auto& M : Memos) Sum += M->CalcHeight();
        benchmark::DoNotOptimize(Sum);
    }
    State.SetItemsProcessed(State.iterations() * int64_t(Memos.size()));
}

} // namespace

BENCHMARK(BM_MemoCalcHeight)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
