// Text measuring speed: 100,000 short texts through the canvas and through the fast text canvas with its
// font cache, wrapped and unwrapped.

#include "core/platform/vekFMX.h"
#include <QtGui/QGuiApplication>
#include <benchmark/benchmark.h>

using namespace vekora;

namespace {

// Qt allows one application object per process, so an existing one is reused and both benchmarks
// can call this in either order.
void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    // The platform plugin is chosen while the application is constructed, so this must be set
    // before it. With "offscreen" the run needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps a reference to the argument count and pointers into the argument array, so these
    // must live as long as the application.
    static int Argc = 1;
    static char Name[] = "bench_text";
    static char* Argv[] = {Name, nullptr};
    // Never destroyed: destroying it from an exit handler, after Qt's own globals, crashes.
    new QGuiApplication(Argc, Argv);
}

QStringList ShortTexts() {
    QStringList Texts;
    Texts.reserve(100000);
    // The running number makes every text different. Item 30 gives 30 * 37 = 1110, so the text is
    // "Item 30 total 110".
    for (int I = 0; I < 100000; ++I)
        Texts.append(QStringLiteral("Item %1 total %2").arg(I).arg(I * 37 % 1000));
    return Texts;
}

void BM_CanvasMeasure100k(benchmark::State& State) {
    EnsureApplication();
    const QStringList Texts = ShortTexts();
    TBitmapCanvas Canvas(1, 1);
    TvekFont Font;
    Font.AssignToCanvas(&Canvas);
    const bool WordWrap = State.range(0) != 0;
    for (auto _ : State) {
        double Total = 0;
        for (const QString& Text : Texts) {
            // MeasureText writes its result into the rectangle, so each text needs a fresh one.
            QRectF Rect(0, 0, 80, 10000);
            Canvas.MeasureText(Rect, Text, WordWrap, {}, TTextAlign::Leading, TTextAlign::Leading);
            Total += Rect.height();
        }
        benchmark::DoNotOptimize(Total);
    }
    State.SetItemsProcessed(State.iterations() * Texts.size());
}
BENCHMARK(BM_CanvasMeasure100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FastCanvasMeasure100k(benchmark::State& State) {
    EnsureApplication();
    const QStringList Texts = ShortTexts();
    TBitmapCanvas Canvas(1, 1);
    TvekFastCanvas Fast;
    Fast.SetCanvas(&Canvas);
    TvekFont Font;
    Font.AssignToCanvas(&Fast);
    for (auto _ : State) {
        double Total = 0;
        for (const QString& Text : Texts) {
            QRectF Rect(0, 0, 80, 10000);
            // Wrapping is fixed on here, so the matching figure of the plain canvas is the run
            // with Arg(1).
            Fast.MeasureText(Rect, Text, true, {}, TTextAlign::Leading, TTextAlign::Leading);
            Total += Rect.height();
        }
        benchmark::DoNotOptimize(Total);
    }
    State.SetItemsProcessed(State.iterations() * Texts.size());
}
BENCHMARK(BM_FastCanvasMeasure100k)->Unit(benchmark::kMillisecond);

} // namespace
