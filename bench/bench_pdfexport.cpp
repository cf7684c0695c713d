// Exporting the 10,000-record list report (see bench_list.h) to PDF with its fonts embedded: loading the
// prepared report and writing the document, against building it with `vekora build` (a child process,
// the mean of three runs). The goal is an export no slower than the build, and a file smaller than the one
// Qt's PDF printer makes of the same pages (which always embeds its fonts). Counters: pages, build_s,
// export_per_build (goal <= 1), pdf_KB, qt_pdf_KB, size_per_qt (goal < 1). The loading and rebuilding
// of the pages is measured on its own as well.
// ExportPDF/ROWS/EMBEDDED/THREADS exports the list of ROWS records with embedded subsets or without, its
// texts laid out ahead by THREADS worker threads (-1: as many as the filter chooses, 0: none). Goals:
// the 10,000 records with embedded subsets take no longer than without embedding (embedded_per_plain
// <= 1), and 100,000 records no more than ten times the 10,000 (per_10k_ms against the 10,000's time).
#include "bench/bench_list.h"

#include "core/platform/vekPrinter.h"
#include "core/report/vekReport.h"
#include "engine/vekEngineServices.h"
#include "engine/vekPreviewPages.h"
#include "engine/vekQtPrinter.h"
#include "export/pdf/vekExportPDF.h"
#include "objects/vekObjectsRegister.h"
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtWidgets/QApplication>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <memory>

using namespace vekora;

namespace bench_pdfexport {

struct TPrepared {
    QTemporaryDir Dir;
    QString File; // the prepared report
    double BuildSeconds = -1;
    double QtPdfKB = -1;
};

void EnsureApplication() {
    static int Argc = 1;
    static char Name[] = "bench_pdfexport";
    static char* Argv[] = {Name, nullptr};
    if (QApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(Argc, Argv);
    }
    vekRegisterEngineServices();
    vekRegisterObjects();
    vekRegisterExportPDF();
}

std::unique_ptr<TvekReport> LoadPrepared(const QString& File) {
    auto Report = std::make_unique<TvekReport>(nullptr);
    Report->EngineOptions()->NewSilentMode = simSilent;
    Report->SetShowProgress(false);
    Report->PreviewPages()->LoadFromFile(File, true);
    return Report;
}

// Prints the prepared pages to a PDF file through Qt's PDF printer; the file's size in KB.
double QtPrintedKB(const QString& Prepared, const QString& Pdf) {
    auto Service = std::make_shared<TvekPdfPrintService>();
    Service->AddPrinter({.Name = "Pdf", .FileName = Pdf});
    TvekPrintServiceScope Scope(Service);
    vekFreePrinters();
    auto Report = LoadPrepared(Prepared);
    Report->PrintOptions()->ShowDialog = false;
    Report->PrintOptions()->Printer = "Pdf";
    const bool Printed = Report->PreviewPages()->Print();
    Report.reset();
    vekFreePrinters();
    return Printed ? double(QFileInfo(Pdf).size()) / 1024 : -1;
}

// Built once for every benchmark of the program, for each number of records.
TPrepared& Prepared(int Rows = 10000) {
    static std::map<int, std::unique_ptr<TPrepared>> Built;
    std::unique_ptr<TPrepared>& Slot = Built[Rows];
    if (Slot != nullptr) return *Slot;
    Slot = std::make_unique<TPrepared>();
    TPrepared& R = *Slot;
    {
        std::vector<std::string> Args = bench_list::WritePacketList(R.Dir, Rows);
        R.File = R.Dir.filePath("list.vkp");
        QStringList BuildArgs{"build"};
        for (const std::string& A : Args) BuildArgs << QString::fromStdString(A);
        BuildArgs << "-o" << R.File;
        // The mean of three builds, as the export's time is the mean of its iterations.
        double Total = 0;
        for (int I = 0; I < 3; ++I) {
            QProcess Build;
            QElapsedTimer Timer;
            Timer.start();
            Build.start(QStringLiteral(VEKORA_BINARY_DIR "/cli/vekora"), BuildArgs);
            if (!Build.waitForFinished(600000) || Build.exitStatus() != QProcess::NormalExit ||
                Build.exitCode() != 0)
                return R;
            Total += double(Timer.nsecsElapsed()) / 1e9;
        }
        R.BuildSeconds = Total / 3;
    }
    return R;
}

// The prepared report with the application ready; nil (the benchmark skipped) when the build failed.
TPrepared* PreparedOrSkip(benchmark::State& State, int Rows = 10000) {
    EnsureApplication();
    TPrepared& P = Prepared(Rows);
    if (P.BuildSeconds >= 0) return &P;
    State.SkipWithError("vekora build failed");
    return nullptr;
}

void ExportPDF10k(benchmark::State& State) {
    TPrepared* Found = PreparedOrSkip(State);
    if (Found == nullptr) return;
    TPrepared& P = *Found;
    if (P.QtPdfKB < 0) P.QtPdfKB = QtPrintedKB(P.File, P.Dir.filePath("qt.pdf"));
    const QString Out = P.Dir.filePath("list.pdf");
    int Pages = 0;
    double Seconds = 0;
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        auto Report = LoadPrepared(P.File);
        std::unique_ptr<TvekPDFExport> Filter(TvekCustomExportFilter::CreateNoRegister<TvekPDFExport>());
        Filter->ShowDialog = false;
        Filter->ShowProgress = false;
        Filter->EmbeddedFonts = true;
        Filter->FileName = Out;
        const bool Done = Report->PreviewPages()->Export(Filter.get());
        const double S = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        if (!Done) {
            State.SkipWithError("the export failed");
            return;
        }
        State.SetIterationTime(S);
        Seconds += S;
        Pages = Report->PreviewPages()->Count();
    }
    const double PdfKB = double(QFileInfo(Out).size()) / 1024;
    State.counters["pages"] = Pages;
    State.counters["build_s"] = P.BuildSeconds;
    State.counters["export_per_build"] = Seconds / double(State.iterations()) / P.BuildSeconds;
    State.counters["pdf_KB"] = PdfKB;
    State.counters["qt_pdf_KB"] = P.QtPdfKB;
    State.counters["size_per_qt"] = P.QtPdfKB > 0 ? PdfKB / P.QtPdfKB : 0;
}
BENCHMARK(ExportPDF10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One export of the prepared report to Out; its seconds, or -1 when it failed.
double ExportOnce(const QString& File, const QString& Out, bool Embedded, int Threads, int* Pages = nullptr) {
    const auto Start = std::chrono::steady_clock::now();
    auto Report = LoadPrepared(File);
    std::unique_ptr<TvekPDFExport> Filter(TvekCustomExportFilter::CreateNoRegister<TvekPDFExport>());
    Filter->ShowDialog = false;
    Filter->ShowProgress = false;
    Filter->EmbeddedFonts = Embedded;
    Filter->LayoutThreads = Threads;
    Filter->FileName = Out;
    const bool Done = Report->PreviewPages()->Export(Filter.get());
    const double S = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    if (Pages != nullptr) *Pages = Report->PreviewPages()->Count();
    return Done ? S : -1;
}

// The mean seconds of the 10,000-record export without embedding and with the filter's own threads,
// measured once for the counters of the other cases.
double PlainSeconds10k(const QString& File, const QString& Out) {
    static const double Seconds = [&] {
        double Total = 0;
        for (int I = 0; I < 3; ++I) {
            const double S = ExportOnce(File, Out, false, -1);
            if (S < 0) return -1.0;
            Total += S;
        }
        return Total / 3;
    }();
    return Seconds;
}

void ExportPDF(benchmark::State& State) {
    const int Rows = int(State.range(0));
    const bool Embedded = State.range(1) != 0;
    const int Threads = int(State.range(2));
    TPrepared* Found = PreparedOrSkip(State, Rows);
    if (Found == nullptr) return;
    const QString Out = Found->Dir.filePath(QStringLiteral("case.pdf"));
    int Pages = 0;
    double Seconds = 0;
    for (auto _ : State) {
        const double S = ExportOnce(Found->File, Out, Embedded, Threads, &Pages);
        if (S < 0) {
            State.SkipWithError("the export failed");
            return;
        }
        State.SetIterationTime(S);
        Seconds += S;
    }
    const double Mean = Seconds / double(State.iterations());
    State.counters["pages"] = Pages;
    State.counters["pdf_KB"] = double(QFileInfo(Out).size()) / 1024;
    State.counters["per_10k_ms"] = Mean * 1000 * 10000 / Rows;
    if (Rows == 10000 && Embedded) {
        TPrepared* Plain = PreparedOrSkip(State, 10000);
        const double PlainS =
            Plain != nullptr ? PlainSeconds10k(Plain->File, Plain->Dir.filePath("plain.pdf")) : -1;
        if (PlainS > 0) State.counters["embedded_per_plain"] = Mean / PlainS;
    }
}
BENCHMARK(ExportPDF)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Args({10000, 1, -1})
    ->Args({10000, 1, 0})
    ->Args({10000, 0, -1})
    ->Args({10000, 0, 0})
    ->Args({10000, 1, 1})
    ->Args({10000, 1, 2})
    ->Args({10000, 1, 3})
    ->Args({10000, 1, 4});
BENCHMARK(ExportPDF)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Args({100000, 1, -1});

// The export's part before any drawing: loading the prepared report and rebuilding each page into its
// objects, one page at a time as the export does. Counter: pages.
void LoadAndRebuild10k(benchmark::State& State) {
    TPrepared* P = PreparedOrSkip(State);
    if (P == nullptr) return;
    int Pages = 0;
    for (auto _ : State) {
        auto Report = LoadPrepared(P->File);
        auto* Store = static_cast<TvekPreviewPages*>(Report->PreviewPages());
        Pages = Store->Count();
        for (int I = 0; I < Pages; ++I) {
            benchmark::DoNotOptimize(Store->GetPage(I));
            Store->ClearPageCache();
        }
        State.PauseTiming();
        Report.reset();
        State.ResumeTiming();
    }
    State.counters["pages"] = Pages;
}
BENCHMARK(LoadAndRebuild10k)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace bench_pdfexport
