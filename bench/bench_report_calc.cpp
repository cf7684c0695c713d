// The report's value lookup as a list's text objects ask it for every record: a field of a dataset, a
// system variable and a highlight condition that reads one ("<Line> mod 2 = 0"), each asked for in
// the string the object keeps (Arg 0) or in a string made afresh for each request (Arg 1).
#include "core/data/vekDataSets.h"
#include "core/report/vekReport.h"
#include <benchmark/benchmark.h>
#include <memory>

using namespace vekora;

namespace {

void BM_ReportCalc(benchmark::State& State) {
    TvekReport R;
    auto DS = std::make_unique<TvekUserDataSet>(nullptr);
    DS->SetUserName("Rows");
    DS->OnGetValue = [](const QString&, Variant& V) { V = Variant(7); };
    R.DataSets()->Add(DS.get());
    if (!R.PrepareScript()) {
        State.SkipWithError("the script does not compile");
        return;
    }
    const bool Afresh = State.range(0) != 0;
    const QString Texts[] = {QStringLiteral("Rows.\"Qty\""), QStringLiteral("Line"),
                             QStringLiteral("<Line> mod 2 = 0")};
    for (auto _ : State) {
        for (const QString& Text : Texts) {
            const QString Asked = Afresh ? QString(Text.constData(), Text.size()) : Text;
            benchmark::DoNotOptimize(R.Calc(Asked));
        }
    }
    State.SetItemsProcessed(State.iterations() * 3);
}

} // namespace

BENCHMARK(BM_ReportCalc)->Arg(0)->Arg(1);
