#include "cli/render_command.h"

#include "cli/build_command.h"
#include "cli/cli_support.h"
#include "core/platform/Graphics.h"
#include "core/report/vekReport.h"
#include "engine/vekEngineServices.h"
#include "engine/vekExportDriver.h"
#include "rtl/SysUtils.h"
#include <QtCore/QByteArray>
#include <QtCore/QFileInfo>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <set>
#include <unistd.h>
#include <vector>

namespace vek_render_command {

const char kRenderUsage[] =
    "Usage: vekora render SOURCE [--page N | --pages RANGE] [--zoom Z] -o OUT.png\n"
    "                     [--dataset NAME=FILE.xml]... [--var NAME=VALUE]... [--data DIR]\n"
    "\n"
    "Draws the pages of a prepared report into PNG files, one per page: OUT.1.png, OUT.2.png, ...\n"
    "SOURCE is a prepared report (.vkp) or a template, which is built first as by 'vekora build'.\n"
    "\n"
    "Options:\n"
    "  --page N                 draws page N only\n"
    "  --pages RANGE            draws the pages of RANGE, for example 1,3-5 or 2-\n"
    "  --zoom Z                 scale of the drawing; 1 (the default) is 96 pixels an inch\n"
    "  -o, --output OUT.png     the name the files are made from\n"
    "  --dataset, --var, --data as for 'vekora build' (templates only)\n"
    "  -h, --help               shows this help\n";

// Larger drawings would need gigabytes of memory.
constexpr double kMaxZoom = 20;
constexpr qint64 kMaxPixels = 200'000'000;

void PrintErr(const QString& Text) {
    vekCliPrintErr(QStringLiteral("vekora render: ") + Text);
}

struct TRenderOptions {
    QString Source;
    QString Pages;
    double Zoom = 1;
    QString Output;
    // The options of the build, in their order.
    QStringList BuildArgs;
};

// Error text, empty on success; Help set for --help.
QString ParseArguments(int argc, char** argv, TRenderOptions& Options, bool& Help) {
    Help = false;
    bool PageGiven = false;
    for (int I = 1; I < argc; ++I) {
        QString Name = QString::fromLocal8Bit(argv[I]);
        if (Name == u"-h" || Name == u"--help") {
            Help = true;
            return QString();
        }
        QString Value;
        bool HasValue = false;
        if (Name.startsWith(u"--") && Name.contains(u'=')) {
            Value = Name.mid(Name.indexOf(u'=') + 1);
            Name = Name.left(Name.indexOf(u'='));
            HasValue = true;
        }
        static const QStringList Known{"--page",   "--pages",   "--zoom", "-o",
                                       "--output", "--dataset", "--var",  "--data"};
        if (!Known.contains(Name)) {
            if (Name.startsWith(u'-') && Name.size() > 1)
                return QStringLiteral("unknown option '%1'").arg(Name);
            if (!Options.Source.isEmpty()) return QStringLiteral("more than one source: '%1'").arg(Name);
            Options.Source = Name;
            continue;
        }
        if (!HasValue) {
            if (I + 1 >= argc) return QStringLiteral("%1 needs a value").arg(Name);
            Value = QString::fromLocal8Bit(argv[++I]);
        }
        if (Name == u"--page" || Name == u"--pages") {
            if (PageGiven) return QStringLiteral("give either --page or --pages, once");
            PageGiven = true;
            bool Ok = true;
            if (Name == u"--page" && (Value.trimmed().toInt(&Ok) < 1 || !Ok))
                return QStringLiteral("--page wants a page number, not '%1'").arg(Value);
            Options.Pages = Value;
        } else if (Name == u"--zoom") {
            bool Ok = false;
            Options.Zoom = Value.trimmed().toDouble(&Ok);
            if (!Ok || !(Options.Zoom > 0) || Options.Zoom > kMaxZoom)
                return QStringLiteral("--zoom wants a number above 0 and at most %1, not '%2'")
                    .arg(kMaxZoom)
                    .arg(Value);
        } else if (Name == u"-o" || Name == u"--output") {
            Options.Output = Value;
        } else {
            Options.BuildArgs << Name << Value;
        }
    }
    if (Options.Source.isEmpty()) return QStringLiteral("no source given");
    if (Options.Output.isEmpty()) return QStringLiteral("no output given (-o OUT.png)");
    return QString();
}

bool IsPreparedReport(const QString& FileName) {
    return QFileInfo(FileName).suffix().compare(QLatin1String("vkp"), Qt::CaseInsensitive) == 0;
}

// OUT.png gives OUT.3.png for page 3; a name without ".png" gets ".3.png" added.
QString PageFileName(const QString& Output, int PageNo) {
    QString Base = Output;
    if (Base.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) Base.chop(4);
    return Base + u'.' + QString::number(PageNo) + QStringLiteral(".png");
}

// Text objects measure with the GUI font machinery, which needs an application object; nothing is shown.
std::unique_ptr<QApplication> MakeApplication() {
    if (QCoreApplication::instance() != nullptr) return nullptr;
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int RenderArgc = 1;
    static char RenderName[] = "vekora";
    static char* RenderArgv[] = {RenderName, nullptr};
    return std::make_unique<QApplication>(RenderArgc, RenderArgv);
}

// Builds the template into Prepared with the build command, whose page-count line is not ours to show;
// its errors still reach standard error. The build's exit code.
int BuildTemplate(const TRenderOptions& Options, const QString& Prepared) {
    QStringList Args{QStringLiteral("build"), Options.Source};
    Args << Options.BuildArgs << QStringLiteral("-o") << Prepared;
    std::vector<QByteArray> Bytes;
    for (const QString& A : Args) Bytes.push_back(A.toLocal8Bit());
    std::vector<char*> Argv;
    for (QByteArray& B : Bytes) Argv.push_back(B.data());
    Argv.push_back(nullptr);

    std::fflush(stdout);
    const int SavedOut = dup(STDOUT_FILENO);
    const int Null = open("/dev/null", O_WRONLY);
    if (SavedOut >= 0 && Null >= 0) dup2(Null, STDOUT_FILENO);
    const int Code = vekBuildCommand(int(Bytes.size()), Argv.data());
    std::fflush(stdout);
    if (SavedOut >= 0 && Null >= 0) dup2(SavedOut, STDOUT_FILENO);
    if (Null >= 0) close(Null);
    if (SavedOut >= 0) close(SavedOut);
    return Code;
}

int Run(const TRenderOptions& Options) {
    if (!QFileInfo(Options.Source).isFile()) {
        PrintErr(QStringLiteral("cannot open '%1'").arg(Options.Source));
        return 1;
    }
    const bool Prepared = IsPreparedReport(Options.Source);
    if (Prepared && !Options.BuildArgs.isEmpty()) {
        PrintErr(QStringLiteral("--dataset and --var are for templates; '%1' is already built")
                     .arg(Options.Source));
        return 2;
    }
    const auto App = MakeApplication();
    vekRegisterEngineServices();

    QString PreparedFile = Options.Source;
    std::unique_ptr<QTemporaryDir> BuildDir;
    if (!Prepared) {
        BuildDir = std::make_unique<QTemporaryDir>();
        if (!BuildDir->isValid()) {
            PrintErr(QStringLiteral("cannot make a temporary folder"));
            return 1;
        }
        PreparedFile = BuildDir->filePath(QStringLiteral("report.vkp"));
        if (const int Code = BuildTemplate(Options, PreparedFile); Code != 0) return Code;
    }

    TvekReport Report(nullptr);
    Report.EngineOptions()->NewSilentMode = simSilent;
    TvekCustomPreviewPages* Pages = Report.PreviewPages();
    if (Pages == nullptr) {
        PrintErr(QStringLiteral("no prepared-pages store is available"));
        return 1;
    }
    try {
        Pages->LoadFromFile(PreparedFile, true);
    } catch (const Exception& E) {
        PrintErr(QStringLiteral("%1: %2").arg(Options.Source, E.Message()));
        return 1;
    }
    const int Count = Pages->Count();
    if (Count == 0) {
        PrintErr(QStringLiteral("%1 has no pages").arg(Options.Source));
        return 1;
    }
    std::set<int> Indexes;
    try {
        Indexes = vekPageRangeIndexes(Options.Pages, Count);
    } catch (const Exception& E) {
        PrintErr(E.Message());
        return 2;
    }
    if (Indexes.empty())
        for (int I = 0; I < Count; ++I) Indexes.insert(I);

    for (int Index : Indexes) {
        const QPoint Size = Pages->GetPageSize(Index);
        const int Width = std::max(1, int(std::ceil(Size.x() * Options.Zoom)));
        const int Height = std::max(1, int(std::ceil(Size.y() * Options.Zoom)));
        if (qint64(Width) * Height > kMaxPixels) {
            PrintErr(QStringLiteral("page %1 would be %2 x %3 pixels; use a smaller --zoom")
                         .arg(Index + 1)
                         .arg(Width)
                         .arg(Height));
            return 1;
        }
        TBitmapCanvas Canvas(Width, Height);
        Canvas.BeginScene();
        Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
        Pages->DrawPage(Index, &Canvas, Options.Zoom, Options.Zoom, 0, 0);
        Canvas.EndScene();
        const QString FileName = PageFileName(Options.Output, Index + 1);
        if (!Canvas.Image().save(FileName, "PNG")) {
            PrintErr(QStringLiteral("cannot write '%1'").arg(FileName));
            return 1;
        }
        std::printf("%s\n", FileName.toLocal8Bit().constData());
    }
    std::fflush(stdout);
    return 0;
}

} // namespace vek_render_command

int vekRenderCommand(int argc, char** argv) {
    using namespace vek_render_command;
    TRenderOptions Options;
    bool Help = false;
    const QString Error = ParseArguments(argc, argv, Options, Help);
    return vekCliRun("render", kRenderUsage, Help, Error, [&Options] { return Run(Options); });
}
