// The vekora command: builds, renders and checks reports from the command line.

#include "cli/build_command.h"
#include "cli/cli_support.h"
#include "cli/design_command.h"
#include "cli/export_command.h"
#include "cli/render_command.h"
#include "cli/script_command.h"
#include "rtl/Conversions.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QString>
#include <QtCore/QThread>
#include <cstdio>
#include <cstring>
#include <malloc.h>

using namespace vekora;

namespace {

const char kUsage[] =
    "Usage: vekora [--help] [--version]\n"
    "       vekora script FILE [--lang NAME] [--eval EXPR]...\n"
    "       vekora build TEMPLATE [--dataset NAME=FILE.xml]... [--var NAME=VALUE]... [--data DIR]\n"
    "                    [--max-memory MB] [-o OUT.vkp]\n"
    "       vekora render SOURCE [--page N | --pages RANGE] [--zoom Z] -o OUT.png\n"
    "                    [--dataset NAME=FILE.xml]... [--var NAME=VALUE]... [--data DIR]\n"
    "                    [--max-memory MB]\n"
    "       vekora export SOURCE --format NAME -o OUT [--pages RANGE] [--option NAME=VALUE]...\n"
    "                    [--dataset NAME=FILE.xml]... [--var NAME=VALUE]... [--data DIR]\n"
    "                    [--max-memory MB]\n"
    "       vekora export --list [FORMAT]\n"
    "       vekora design TEMPLATE [--dataset NAME=FILE.xml]... [--var NAME=VALUE]... [--data DIR]\n"
    "\n"
    "Options:\n"
    "  --help      show this help and exit\n"
    "  --version   print the version and exit\n"
    "  -o, --output FILE\n"
    "              (build, render, export) the file to write\n"
    "\n"
    "Commands:\n"
    "  script      compile and run a script, print the values of expressions\n"
    "  build       build a report template, print its page count, save it\n"
    "  render      draw the pages of a prepared report or a template into PNG files\n"
    "  export      write a prepared report or a template with an export filter\n"
    "  design      open a template in the report designer (needs a display)\n"
    "\n"
    "'vekora COMMAND --help' tells what each option of a command does.\n";

int usageError(const char* arg) {
    std::fprintf(stderr, "vekora: unknown option or command '%s'\n\n%s", arg, kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // The few helper threads (packet reading, page rebuilding, text layout) allocate from the one heap:
    // an arena each kept a megabyte or more resident beside it for the run's length, and the heap's
    // lock costs them nothing measurable.
    mallopt(M_ARENA_MAX, 1);
    // Qt takes the first thread that asks for its thread data for the main one: this one asks before
    // any other starts.
    QThread::currentThread();
    vekora::vekCliRouteQtMessages();
    InitFormatSettings();
    // No command is a usage error: a script that forgot its arguments must not pass.
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const char* first = argv[1];
    if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (std::strcmp(first, "--version") == 0) {
        std::printf("vekora %s\n", VEKORA_VERSION);
        return 0;
    }
    vekCliHandleStopSignals();
    if (std::strcmp(first, "script") == 0) return vekScriptCommand(argc - 1, argv + 1);
    // The script command runs plain scripts; the others work on reports, which measure text. They
    // register the libraries once their arguments are read.
    vekCliWarmUpFonts();
    if (std::strcmp(first, "build") == 0) return vekBuildCommand(argc - 1, argv + 1);
    if (std::strcmp(first, "render") == 0) return vekRenderCommand(argc - 1, argv + 1);
    if (std::strcmp(first, "export") == 0) return vekora::vekExportCommand(argc - 1, argv + 1);
    if (std::strcmp(first, "design") == 0) return vekDesignCommand(argc - 1, argv + 1);
    return usageError(first);
}
