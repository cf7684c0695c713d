/*
 * Turns the arguments of the build command into options, builds the template, and then saves the
 * prepared pages, prints their number, or does both. The arguments are read first, and vekCliRun
 * decides from the outcome whether to show the help, report a usage error or do the work. The
 * building itself is left to TvekCliBuild, whose report must stay alive until its pages are saved
 * and counted. Saving goes through TvekCliOutput, so a file and standard output take the same
 * path, and success is reported only after its Finish.
 */
#include "cli/build_command.h"

#include "cli/cli_output.h"
#include "cli/cli_support.h"
#include "core/report/vekReport.h"
#include "rtl/SysUtils.h"
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdio>

namespace vekora {

namespace {
namespace vek_build_command {

const char kBuildUsage[] =
    "Usage: vekora build TEMPLATE [--dataset NAME=FILE.xml]... [--var NAME=VALUE]...\n"
    "                    [--data DIR] [--max-memory MB] [-o OUT.vkp]\n"
    "\n"
    "Loads TEMPLATE, builds the report and prints the number of its pages.\n"
    "\n"
    "Options:\n"
    "  --dataset NAME=FILE.xml  an XML data packet the report reads as the dataset NAME\n"
    "  --var NAME=VALUE         sets the report variable NAME to the text VALUE\n"
    "  --data DIR               the demo's nine sample tables from DIR, under their user names\n"
    "  --max-memory MB          keeps about MB megabytes of built pages in memory (2 by\n"
    "                           default), the rest in a temporary file removed at the end\n"
    "  -o, --output OUT.vkp     saves the prepared report to OUT.vkp; '-' writes it to standard\n"
    "                           output\n"
    "  -h, --help               shows this help\n";

// An empty Output means that nothing is saved and only the page count is printed.
struct TBuildOptions {
    QString Template;
    vekora::TvekCliBuildOptions Build;
    QString Output;
};

// Error text, empty on success; Help set for --help.
QString ParseArguments(int argc, char** argv, TBuildOptions& Options, bool& Help) {
    static const QStringList WithValue = vekora::vekCliBuildOptionNames() + QStringList{"-o", "--output"};
    // The empty list says that this command has no switches without a value. The callback keeps
    // the output name and passes the other options on to the shared reader.
    const QString Error = vekora::vekCliReadArguments(
        argc, argv, WithValue, {}, Options.Template, Help, [&](const QString& Name, const QString& Value) {
            if (Name == u"-o" || Name == u"--output") {
                Options.Output = Value;
                return QString();
            }
            return vekora::vekCliTakeBuildOption(Options.Build, Name, Value);
        });
    // Help comes before the check for a template, so that --help alone is not a usage error.
    if (!Error.isEmpty() || Help) return Error;
    if (Options.Template.isEmpty()) return QStringLiteral("no template given");
    return QString();
}

int Run(const TBuildOptions& Options) {
    vekora::TvekCliBuild Build;
    // The build has already printed its reasons, so only the code is passed on.
    if (const int Code = Build.Run("build", Options.Template, Options.Build); Code != 0) return Code;
    TvekCustomPreviewPages* Pages = Build.Report().PreviewPages();
    if (!Options.Output.isEmpty()) {
        TvekCliOutput Output(Options.Output, QStringLiteral("vkp"));
        QString Error;
        try {
            Pages->SaveToFile(Output.FileName());
        } catch (const Exception& E) {
            Error = E.Message();
        }
        // Finish runs only after a good save; otherwise its "nothing was written" could hide the
        // real reason. After a failed save the private folder goes with Output's destructor.
        if (Error.isEmpty()) Error = Output.Finish();
        if (!Error.isEmpty()) {
            vekCliPrintErr(QStringLiteral("vekora build: %1").arg(Error));
            return 1;
        }
        // Standard output holds the prepared report alone.
        if (Output.ToStream()) {
            // Ends the process at once, except in the sanitizer builds, where the call returns and
            // the return below is needed.
            vekCliEndNow(0);
            return 0;
        }
    }
    std::printf("%d\n", Pages->Count());
    std::fflush(stdout);
    vekCliEndNow(0);
    return 0;
}

} // namespace vek_build_command
} // namespace

int vekBuildCommand(int argc, char** argv) {
    using namespace vek_build_command;
    TBuildOptions Options;
    bool Help = false;
    const QString Error = ParseArguments(argc, argv, Options, Help);
    // The options are captured by reference, which holds because vekCliRun calls the function
    // before it returns.
    return vekCliRun("build", kBuildUsage, Help, Error, [&Options] { return Run(Options); });
}

} // namespace vekora
