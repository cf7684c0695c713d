// Loading and building templates of many objects that share one name, as a damaged or generated
// template may hold: each object after the first gets a name of its own while the template loads.
// - SameNamedMemos/N: N text objects named "Memo1" in a title band.
// - DistinctMemos/N: the same with N distinct names, for comparison.
// - SameNamedCrossTabs/N: N empty cross-tabs named "Cross1" in a title band.
// The time per object must stay about the same as N grows (linear, not quadratic): compare the
// "time_per_object" counter across the arguments.

#include "engine/vekTemplateBuild.h"
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <benchmark/benchmark.h>

namespace bench_same_names {

using namespace vekora;

// Text measuring needs the fonts of a GUI application.
void EnsureApplication() {
    static int Argc = 1;
    static char Name[] = "bench_same_names";
    static char* Argv[] = {Name, nullptr};
    if (QGuiApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(Argc, Argv);
    }
}

// A template whose title band holds Count copies of Element, %1 in it replaced by the copy's number.
QString WriteTemplate(const QTemporaryDir& Dir, int Count, const QString& Element) {
    const QString Path = Dir.filePath(QStringLiteral("t%1.vk3").arg(Count));
    QFile File(Path);
    if (!File.open(QIODevice::WriteOnly)) return QString();
    File.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TvekReport><TvekReportPage Name=\"Page1\">"
               "<TvekReportTitle Name=\"ReportTitle1\" Height=\"24\" Left=\"0\" Top=\"20\" Width=\"718\">\n");
    for (int I = 0; I < Count; ++I) File.write(Element.arg(I + 1).toUtf8());
    File.write("</TvekReportTitle></TvekReportPage></TvekReport>\n");
    return Path;
}

void BuildTemplate(benchmark::State& State, const QString& Element) {
    EnsureApplication();
    const int Count = int(State.range(0));
    QTemporaryDir Dir;
    const QString Template = WriteTemplate(Dir, Count, Element);
    for (auto _ : State) {
        TvekTemplateBuild Build;
        TvekBuildInput Input;
        Input.Template = Template;
        Input.ShowProgress = false;
        if (Build.Build(Input) != TvekTemplateBuild::boBuilt) {
            State.SkipWithError(Build.Errors().join(u' ').toStdString().c_str());
            return;
        }
    }
    State.counters["time_per_object"] = benchmark::Counter(
        double(Count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void SameNamedMemos(benchmark::State& State) {
    BuildTemplate(State, QStringLiteral("<TvekMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"100\" "
                                        "Height=\"18\" Text=\"[Page#] %1\"/>\n"));
}

void DistinctMemos(benchmark::State& State) {
    BuildTemplate(State, QStringLiteral("<TvekMemoView Name=\"Text%1\" Left=\"0\" Top=\"0\" Width=\"100\" "
                                        "Height=\"18\" Text=\"[Page#] %1\"/>\n"));
}

void SameNamedCrossTabs(benchmark::State& State) {
    BuildTemplate(State, QStringLiteral("<TvekCrossView Name=\"Cross1\" Left=\"0\" Top=\"4\" Width=\"300\" "
                                        "Height=\"18\" Tag=\"%1\"/>\n"));
}

BENCHMARK(SameNamedMemos)
    ->RangeMultiplier(2)
    ->Range(1250, 10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(DistinctMemos)
    ->RangeMultiplier(2)
    ->Range(1250, 10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(SameNamedCrossTabs)
    ->RangeMultiplier(2)
    ->Range(50, 400)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace bench_same_names
