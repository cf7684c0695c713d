#include "cli/export_command.h"

#include "cli/cli_support.h"
#include "core/report/vekReport.h"
#include "engine/vekExportDriver.h"
#include "export/vekExportLibrary.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdio>
#include <memory>
#include <vector>

namespace vekora {

namespace {

const char kExportUsage[] =
    "Usage: vekora export SOURCE --format NAME -o OUT [--pages RANGE]\n"
    "                     [--dataset NAME=FILE.xml]... [--var NAME=VALUE]... [--data DIR]\n"
    "       vekora export --list\n"
    "\n"
    "Exports the pages of a prepared report with an export filter, without its options dialog.\n"
    "SOURCE is a prepared report (.vkp) or a template, which is built first as by 'vekora build'.\n"
    "\n"
    "Options:\n"
    "  --format NAME            the filter: its default extension without the dot (see --list)\n"
    "  -o, --output OUT         the file to write\n"
    "  --pages RANGE            exports the pages of RANGE, for example 1,3-5 or 2-\n"
    "  --list                   lists the names and descriptions of the filters\n"
    "  --dataset, --var, --data as for 'vekora build' (templates only)\n"
    "  -h, --help               shows this help\n";

struct TExportOptions {
    bool List = false;
    QString Source;
    QString Format;
    QString Output;
    QString Pages;
    TvekCliBuildOptions Build;
};

void PrintErr(const QString& Text) {
    vekCliPrintErr(QStringLiteral("vekora export: ") + Text);
}

// Error text, empty on success; Help set for --help.
QString ParseArguments(int argc, char** argv, TExportOptions& Options, bool& Help) {
    static const QStringList WithValue =
        QStringList{"--format", "-o", "--output", "--pages"} + vekCliBuildOptionNames();
    const QString Error =
        vekCliReadArguments(argc, argv, WithValue, {QStringLiteral("--list")}, Options.Source, Help,
                            [&](const QString& Name, const QString& Value) {
                                if (Name == u"--list")
                                    Options.List = true;
                                else if (Name == u"--format")
                                    Options.Format = Value.trimmed().toLower();
                                else if (Name == u"-o" || Name == u"--output")
                                    Options.Output = Value;
                                else if (Name == u"--pages")
                                    Options.Pages = Value;
                                else
                                    return vekCliTakeBuildOption(Options.Build, Name, Value);
                                return QString();
                            });
    if (!Error.isEmpty() || Help) return Error;
    if (Options.List) {
        if (!Options.Source.isEmpty() || !Options.Format.isEmpty() || !Options.Output.isEmpty())
            return QStringLiteral("--list takes no source, format or output");
        return QString();
    }
    if (Options.Source.isEmpty()) return QStringLiteral("no source given");
    if (Options.Format.isEmpty()) return QStringLiteral("no format given (--format NAME; --list shows them)");
    if (Options.Output.isEmpty()) return QStringLiteral("no output given (-o OUT)");
    return QString();
}

// A filter of every registered class; they stay in the filter registry while they live.
std::vector<std::unique_ptr<TvekCustomExportFilter>> CreateFilters() {
    std::vector<std::unique_ptr<TvekCustomExportFilter>> Filters;
    for (TvekCustomExportFilter* Filter : vekCreateExportFilters(nullptr)) Filters.emplace_back(Filter);
    return Filters;
}

int List() {
    for (const auto& Filter : CreateFilters()) {
        const QByteArray Line = QStringLiteral("%1\t%2\n")
                                    .arg(vekExportFilterName(Filter.get()), Filter->FilterDescription())
                                    .toUtf8();
        std::fputs(Line.constData(), stdout);
    }
    std::fflush(stdout);
    return 0;
}

int Run(const TExportOptions& Options) {
    if (Options.List) return List();
    TvekCliSource Source;
    if (const int Code = Source.Load("export", Options.Source, Options.Build); Code != 0) return Code;
    TvekReport& Report = Source.Report();

    const auto Filters = CreateFilters();
    TvekCustomExportFilter* Filter = nullptr;
    QStringList Names;
    for (const auto& F : Filters) {
        Names << vekExportFilterName(F.get());
        if (Names.last() == Options.Format && Filter == nullptr) Filter = F.get();
    }
    if (Filter == nullptr) {
        PrintErr(QStringLiteral("no export filter is named '%1'; the filters are: %2")
                     .arg(Options.Format,
                          Names.isEmpty() ? QStringLiteral("none") : Names.join(QStringLiteral(", "))));
        return 2;
    }
    // A bad range is a usage error, found before anything is written.
    try {
        vekPageRangeIndexes(Options.Pages, Report.PreviewPages()->Count());
    } catch (const Exception& E) {
        PrintErr(E.Message());
        return 2;
    }

    Filter->ShowDialog = false;
    Filter->ShowProgress = false;
    Filter->OverwritePrompt = false;
    Filter->FileName = QFileInfo(Options.Output).absoluteFilePath();
    Filter->PageNumbers = Options.Pages;
    // The filter lists the files it writes (the picture filters write one per page).
    Filter->SetFiles(new TStringList());
    const bool Done = Report.PreviewPages()->Export(Filter);
    if (!Done || Report.Errors()->Count() > 0) {
        for (int I = 0; I < Report.Errors()->Count(); ++I) PrintErr(Report.Errors()->Get(I));
        if (Report.Errors()->Count() == 0) PrintErr(QStringLiteral("the export did not finish"));
        return 1;
    }
    TStringList* Files = Filter->Files();
    if (Files != nullptr && Files->Count() > 0) {
        for (int I = 0; I < Files->Count(); ++I) std::printf("%s\n", Files->Get(I).toLocal8Bit().constData());
    } else {
        std::printf("%s\n", Filter->FileName.toLocal8Bit().constData());
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

int vekExportCommand(int argc, char** argv) {
    TExportOptions Options;
    bool Help = false;
    const QString Error = ParseArguments(argc, argv, Options, Help);
    return vekCliRun("export", kExportUsage, Help, Error, [&Options] { return Run(Options); });
}

} // namespace vekora
