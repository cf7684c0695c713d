// CalcHeight of 10,000 text objects of mixed length (a word to several paragraphs), on the plain path
// and with block alignment through the advanced renderer.
// BM_MemoPrintCopy/N: one copy of a text object printed (before-print, data, after-print) as a list's
// row does it, for template N: 0 "[A]", 1 "Id [A] of [B #n%2.2f]", 2 two lines with an expression each.
// The report answers from a table, so the figure is the object's own work, not the expressions'.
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

// A report that answers every expression at once.
class TvekBenchHost : public TvekComponent, public IvekCalcHost {
    VEK_CLASS(TvekBenchHost, TvekComponent)
public:
    explicit TvekBenchHost(TComponent* AOwner) : TvekComponent(AOwner) {}
    bool IsKind(TvekObjectKind Kind) const override { return Kind == okReport; }
    Variant Calc(const QString& Expression) override { return Expression == QLatin1String("A") ? FA : FB; }
    Variant FA = QStringLiteral("Customer 1");
    Variant FB = 1234.5;
};

void BM_MemoPrintCopy(benchmark::State& State) {
    static const char16_t* const Templates[] = {u"[A]", u"Id [A] of [B #n%2.2f]", u"Name: [A]\r\nSum: [B]"};
    TvekBenchHost Report(nullptr);
    auto* M = new TvekMemoView(&Report);
    M->SetText(QString::fromUtf16(Templates[State.range(0)]));
    for (auto _ : State) {
        M->BeforePrint();
        M->GetData();
        benchmark::DoNotOptimize(M->Memo()->Count());
        M->AfterPrint();
    }
    State.SetItemsProcessed(State.iterations());
}

} // namespace

BENCHMARK(BM_MemoPrintCopy)->DenseRange(0, 2);
BENCHMARK(BM_MemoCalcHeight)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
