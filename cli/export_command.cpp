#include "cli/export_command.h"

#include "cli/cli_output.h"
#include "cli/cli_support.h"
#include "core/report/vekReport.h"
#include "engine/vekExportDriver.h"
#include "engine/vekPreviewPages.h"
#include "export/vekExportImage.h"
#include "export/vekExportLibrary.h"
#include "export/vekExportOptions.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace vekora {

namespace {
namespace vek_export_command {

const char kExportUsage[] =
    "Usage: vekora export SOURCE --format NAME -o OUT [--pages RANGE] [--option NAME=VALUE]...\n"
    "                     [--dataset NAME=FILE.xml]... [--var NAME=VALUE]... [--data DIR]\n"
    "                     [--max-memory MB]\n"
    "       vekora export --list [FORMAT]\n"
    "\n"
    "Exports the pages of a prepared report with an export filter, without its options dialog.\n"
    "SOURCE is a prepared report (.vkp) or a template, which is built first as by 'vekora build'.\n"
    "\n"
    "Options:\n"
    "  --format NAME            the filter: its default extension without the dot (see --list), or\n"
    "                           another usual name of its format: jpg, htm, tiff\n"
    "  -o, --output OUT         the file to write; the picture formats write one file a page,\n"
    "                           OUT.N.EXT for page N as 'vekora render' does (one file with the\n"
    "                           option SeparateFiles=False); '-' writes to standard output a\n"
    "                           format that makes one file\n"
    "  --pages RANGE            exports the pages of RANGE, for example 1,3-5 or 2-\n"
    "  --option NAME=VALUE      sets the filter's option NAME as its options dialog would, for\n"
    "                           example UserPassword=secret, EmbeddedFonts=True, Separator=; or\n"
    "                           Resolution=300; may be given again for further options\n"
    "  --list [FORMAT]          lists the filters; with FORMAT, that filter's options, what each\n"
    "                           takes and its default\n"
    "  --dataset, --var, --data as for 'vekora build' (templates only)\n"
    "  --max-memory MB          as for 'vekora build'; for a .vkp too, whose pages are read\n"
    "                           from the file as they are drawn\n"
    "  -h, --help               shows this help\n";

struct TExportOptions {
    bool List = false;
    QString Source;
    QString Format;
    QString Output;
    QString Pages;
    // NAME, VALUE pairs of --option in command-line order.
    std::vector<std::pair<QString, QString>> FilterOptions;
    TvekCliBuildOptions Build;
};

void PrintErr(const QString& Text) {
    vekCliPrintErr(QStringLiteral("vekora export: ") + Text);
}

void PrintOut(const QString& Text) {
    const QByteArray Line = (Text + u'\n').toUtf8();
    std::fputs(Line.constData(), stdout);
}

// Error text, empty on success; Help set for --help.
QString ParseArguments(int argc, char** argv, TExportOptions& Options, bool& Help) {
    static const QStringList WithValue =
        QStringList{"--format", "-o", "--output", "--pages", "--option"} + vekCliBuildOptionNames();
    const QString Error = vekCliReadArguments(
        argc, argv, WithValue, {QStringLiteral("--list")}, Options.Source, Help,
        [&](const QString& Name, const QString& Value) {
            if (Name == u"--list")
                Options.List = true;
            else if (Name == u"--format")
                Options.Format = Value.trimmed().toLower();
            else if (Name == u"-o" || Name == u"--output")
                Options.Output = Value;
            else if (Name == u"--pages")
                Options.Pages = Value;
            else if (Name == u"--option") {
                const qsizetype Equals = Value.indexOf(u'=');
                if (Equals <= 0) return QStringLiteral("--option wants NAME=VALUE, not '%1'").arg(Value);
                Options.FilterOptions.emplace_back(Value.left(Equals).trimmed(), Value.mid(Equals + 1));
            } else
                return vekCliTakeBuildOption(Options.Build, Name, Value);
            return QString();
        });
    if (!Error.isEmpty() || Help) return Error;
    if (Options.List) {
        // "--list FORMAT": the one word is the format.
        if (!Options.Source.isEmpty() && !Options.Format.isEmpty())
            return QStringLiteral("--list takes one format");
        if (Options.Format.isEmpty()) Options.Format = Options.Source.trimmed().toLower();
        Options.Source.clear();
        if (!Options.Output.isEmpty() || !Options.FilterOptions.empty() || !Options.Pages.isEmpty() ||
            !Options.Build.IsEmpty())
            return QStringLiteral("--list takes no output, option, page range or build option");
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

// What a filter's description leaves unsaid about the file it writes.
QString FormatNote(const QString& Name) {
    if (Name == u"xls")
        return QStringLiteral("writes an Excel 2003 XML Spreadsheet (SpreadsheetML), not the binary Excel "
                              "format");
    return QString();
}

QString Description(TvekCustomExportFilter* Filter) {
    const QString Note = FormatNote(vekExportFilterName(Filter));
    return Note.isEmpty() ? Filter->FilterDescription()
                          : QStringLiteral("%1; %2").arg(Filter->FilterDescription(), Note);
}

// The filter a command-line name chooses (nil when none), and in Names every name there is.
TvekCustomExportFilter* FindFilter(const std::vector<std::unique_ptr<TvekCustomExportFilter>>& Filters,
                                   const QString& Format, QStringList& Names) {
    TvekCustomExportFilter* Found = nullptr;
    for (const auto& F : Filters) {
        Names << vekExportFilterName(F.get());
        if (Found == nullptr && (Names.last() == Format || vekExportFilterAliases(F.get()).contains(Format)))
            Found = F.get();
    }
    return Found;
}

int NoSuchFilter(const QString& Format, const QStringList& Names) {
    PrintErr(QStringLiteral("no export filter is named '%1'; the filters are: %2")
                 .arg(Format, Names.isEmpty() ? QStringLiteral("none") : Names.join(QStringLiteral(", "))));
    return 2;
}

int List(const QString& Format) {
    const auto Filters = CreateFilters();
    if (Format.isEmpty()) {
        for (const auto& Filter : Filters)
            PrintOut(
                QStringLiteral("%1\t%2").arg(vekExportFilterName(Filter.get()), Description(Filter.get())));
        std::fflush(stdout);
        return 0;
    }
    QStringList Names;
    TvekCustomExportFilter* Filter = FindFilter(Filters, Format, Names);
    if (Filter == nullptr) return NoSuchFilter(Format, Names);
    // One line a filter option: NAME, what it takes, its default, and why the command does not set it.
    PrintOut(QStringLiteral("# %1: %2").arg(vekExportFilterName(Filter), Description(Filter)));
    PrintOut(QStringLiteral("# option\tkind\tdefault"));
    for (const TvekExportOption& Option : vekExportOptions(Filter)) {
        QString Line =
            QStringLiteral("%1\t%2\t%3")
                .arg(Option.Name, Option.Kind, Option.Value.isEmpty() ? QStringLiteral("''") : Option.Value);
        if (!Option.Refused.isEmpty())
            Line += QStringLiteral("\tnot from the command line: ") + Option.Refused;
        PrintOut(Line);
    }
    std::fflush(stdout);
    return 0;
}

// The report's error list as warnings: what the report met that did not stop it (a picture that does
// not decode, drawn empty; a symbol that shows an error in its place). Each entry names its object.
void PrintWarnings(TStrings* Errors, const QString& Source) {
    for (int I = 0; I < Errors->Count(); ++I)
        PrintErr(QStringLiteral("warning: %1: %2").arg(Source, Errors->Get(I)));
}

int Run(const TExportOptions& Options) {
    if (Options.List) return List(Options.Format);
    // Filters measure with the GUI font machinery too.
    const auto App = vekCliMakeApplication();
    const auto Filters = CreateFilters();
    QStringList Names;
    TvekCustomExportFilter* Filter = FindFilter(Filters, Options.Format, Names);
    if (Filter == nullptr) return NoSuchFilter(Options.Format, Names);
    // Options are usage errors, found before the report is built or anything written.
    for (const auto& [Name, Value] : Options.FilterOptions) {
        try {
            vekSetExportOption(Filter, Name, Value);
        } catch (const Exception& E) {
            PrintErr(QStringLiteral("--option %1=%2: %3 (vekora export --list %4 shows the options)")
                         .arg(Name, Value, E.Message(), vekExportFilterName(Filter)));
            std::fputs(kExportUsage, stderr);
            return 2;
        }
    }

    TvekCliSource Source;
    if (const int Code = Source.Load("export", Options.Source, Options.Build); Code != 0) return Code;
    TvekReport& Report = Source.Report();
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
    TvekCliOutput Output(Options.Output, vekExportFilterName(Filter));
    Filter->FileName = QFileInfo(Output.FileName()).absoluteFilePath();
    Filter->PageNumbers = Options.Pages;
    if (auto* Image = dynamic_cast<TvekCustomImageExport*>(Filter)) Image->NumberFilesByPage = true;
    // The filter lists the files it writes (the picture filters write one per page).
    Filter->SetFiles(new TStringList());
    // What stops a filter (a file it cannot write) raises and ends the export as failed; what the
    // pages meet while they are drawn joins the report's error list and is a warning.
    Report.Errors()->Clear();
    const TvekSilentMode Mode = Report.EngineOptions()->NewSilentMode;
    Report.EngineOptions()->NewSilentMode = simReThrow;
    // The command ends after this one reading of the pages: their space in the page file goes back as
    // they are exported, which keeps a long report's temporary files near the document's size.
    if (auto* Store = dynamic_cast<TvekPreviewPages*>(Report.PreviewPages())) Store->SetPagesReadOnce(true);
    bool Done = false;
    try {
        Done = Report.PreviewPages()->Export(Filter);
    } catch (const Exception&) {
        Done = false;
    }
    Report.EngineOptions()->NewSilentMode = Mode;
    if (!Done) {
        for (int I = 0; I < Report.Errors()->Count(); ++I) PrintErr(Report.Errors()->Get(I));
        if (Report.Errors()->Count() == 0) PrintErr(QStringLiteral("the export did not finish"));
        return 1;
    }
    if (Output.ToStream()) {
        if (const QString Error = Output.Finish(); !Error.isEmpty()) {
            PrintErr(Error);
            return 1;
        }
        PrintWarnings(Report.Errors(), Options.Source);
        vekCliEndNow(0);
        return 0;
    }
    TStringList* Files = Filter->Files();
    if (Files != nullptr && Files->Count() > 0) {
        for (int I = 0; I < Files->Count(); ++I) std::printf("%s\n", Files->Get(I).toLocal8Bit().constData());
    } else {
        std::printf("%s\n", Filter->FileName.toLocal8Bit().constData());
    }
    std::fflush(stdout);
    PrintWarnings(Report.Errors(), Options.Source);
    vekCliEndNow(0);
    return 0;
}

} // namespace vek_export_command
} // namespace

int vekExportCommand(int argc, char** argv) {
    using namespace vek_export_command;
    TExportOptions Options;
    bool Help = false;
    const QString Error = ParseArguments(argc, argv, Options, Help);
    return vekCliRun("export", kExportUsage, Help, Error, [&Options] { return Run(Options); });
}

} // namespace vekora
