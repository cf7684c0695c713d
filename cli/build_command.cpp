#include "cli/build_command.h"

#include "cli/cli_support.h"
#include "core/data/vekDBSet.h"
#include "core/report/vekReport.h"
#include "demo/vekDemoData.h"
#include "rtl/SysUtils.h"
#include "rtl/db/DBClient.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QApplication>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace vekora {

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
    "  --max-memory MB          keeps about MB megabytes of pages in memory, the rest in a\n"
    "                           temporary file\n"
    "  -o, --output OUT.vkp     saves the prepared report to OUT.vkp\n"
    "  -h, --help               shows this help\n";

constexpr auto& PrintErr = vekCliPrintErr;

struct TBuildOptions {
    QString Template;
    // NAME, FILE pairs in command-line order.
    std::vector<std::pair<QString, QString>> DataSets;
    std::vector<std::pair<QString, QString>> Variables;
    QString Output;
    QString DemoDataDir;
    // Megabytes of pages kept in memory; 0 keeps them all.
    int MaxMemory = 0;
};

// Splits "NAME=VALUE"; false when there is no '=' or no name.
bool SplitAssignment(const QString& Text, std::pair<QString, QString>& Result) {
    const qsizetype Equals = Text.indexOf(u'=');
    if (Equals <= 0) return false;
    Result = {Text.left(Equals), Text.mid(Equals + 1)};
    return true;
}

// Every option of the command, with the word that introduces it; an option that takes a value gets
// it as Value. Returns an error text, empty on success.
struct TOptionSpec {
    QStringList Names;
    bool TakesValue;
    std::function<QString(TBuildOptions& Options, const QString& Value)> Apply;
};

const std::vector<TOptionSpec>& OptionSpecs() {
    static const std::vector<TOptionSpec> Specs = {
        {{"--dataset"},
         true,
         [](TBuildOptions& O, const QString& V) {
             std::pair<QString, QString> A;
             if (!SplitAssignment(V, A))
                 return QStringLiteral("--dataset wants NAME=FILE.xml, not '%1'").arg(V);
             O.DataSets.push_back(A);
             return QString();
         }},
        {{"--var"},
         true,
         [](TBuildOptions& O, const QString& V) {
             std::pair<QString, QString> A;
             if (!SplitAssignment(V, A)) return QStringLiteral("--var wants NAME=VALUE, not '%1'").arg(V);
             O.Variables.push_back(A);
             return QString();
         }},
        {{"--data"},
         true,
         [](TBuildOptions& O, const QString& V) {
             O.DemoDataDir = V;
             return QString();
         }},
        {{"--max-memory"},
         true,
         [](TBuildOptions& O, const QString& V) {
             bool Ok = false;
             O.MaxMemory = V.toInt(&Ok);
             if (!Ok || O.MaxMemory < 1)
                 return QStringLiteral("--max-memory wants a number of megabytes, not '%1'").arg(V);
             return QString();
         }},
        {{"-o", "--output"},
         true,
         [](TBuildOptions& O, const QString& V) {
             O.Output = V;
             return QString();
         }},
    };
    return Specs;
}

// Error text, empty on success; Help set for --help.
QString ParseArguments(int argc, char** argv, TBuildOptions& Options, bool& Help) {
    Help = false;
    for (int I = 1; I < argc; ++I) {
        const QString Arg = QString::fromLocal8Bit(argv[I]);
        if (Arg == u"-h" || Arg == u"--help") {
            Help = true;
            return QString();
        }
        // "--name=value" as well as "--name value".
        QString Name = Arg;
        QString Value;
        bool HasValue = false;
        if (Arg.startsWith(u"--") && Arg.contains(u'=')) {
            Name = Arg.left(Arg.indexOf(u'='));
            Value = Arg.mid(Arg.indexOf(u'=') + 1);
            HasValue = true;
        }
        const TOptionSpec* Spec = nullptr;
        for (const TOptionSpec& S : OptionSpecs())
            if (S.Names.contains(Name)) Spec = &S;
        if (Spec != nullptr) {
            if (!HasValue) {
                if (I + 1 >= argc) return QStringLiteral("%1 needs a value").arg(Name);
                Value = QString::fromLocal8Bit(argv[++I]);
            }
            const QString Error = Spec->Apply(Options, Value);
            if (!Error.isEmpty()) return Error;
            continue;
        }
        if (Arg.startsWith(u'-') && Arg.size() > 1) return QStringLiteral("unknown option '%1'").arg(Arg);
        if (!Options.Template.isEmpty()) return QStringLiteral("more than one template: '%1'").arg(Arg);
        Options.Template = Arg;
    }
    if (Options.Template.isEmpty()) return QStringLiteral("no template given");
    return QString();
}

// A text as an expression of the report's script: a quoted string.
QString QuotedText(const QString& Text) {
    QString Result = Text;
    Result.replace(u'\'', QStringLiteral("''"));
    return u'\'' + Result + u'\'';
}

int Run(const TBuildOptions& Options) {
    if (!QFileInfo(Options.Template).isFile()) {
        PrintErr(QStringLiteral("vekora build: cannot open template '%1'").arg(Options.Template));
        return 1;
    }
    const auto App = vekora::vekCliMakeApplication();

    // Datasets first: the template's references to them resolve while it loads. A demo table that
    // fails is reported; the others still serve.
    std::unique_ptr<TDataModule3> DemoData;
    if (!Options.DemoDataDir.isEmpty()) {
        QStringList Errors;
        DemoData = vekDemoRegisterTables(Options.DemoDataDir, Errors);
        for (const QString& Error : Errors) PrintErr(QStringLiteral("vekora build: ") + Error);
    }
    std::vector<std::unique_ptr<TClientDataSet>> Packets;
    std::vector<std::unique_ptr<TvekDBDataset>> DataSets;
    for (const auto& [Name, File] : Options.DataSets) {
        auto Packet = std::make_unique<TClientDataSet>(nullptr);
        try {
            Packet->LoadFromFile(File);
        } catch (const Exception& E) {
            PrintErr(QStringLiteral("vekora build: dataset %1: %2").arg(Name, E.Message()));
            return 1;
        }
        auto DataSet = std::make_unique<TvekDBDataset>(nullptr);
        DataSet->SetUserName(Name);
        DataSet->SetDataSet(Packet.get());
        Packets.push_back(std::move(Packet));
        DataSets.push_back(std::move(DataSet));
    }

    // Made after the datasets, so it goes before them.
    TvekReport Report(nullptr);
    Report.EngineOptions()->NewSilentMode = simSilent;
    try {
        Report.LoadFromFile(Options.Template, true);
    } catch (const Exception& E) {
        PrintErr(QStringLiteral("vekora build: %1: %2").arg(Options.Template, E.Message()));
        return 1;
    }
    // A template that did not load whole (bad XML, a file cut short, no template at all) would build an
    // empty or partial report; the user hears why instead.
    if (Report.Errors()->Count() > 0) {
        for (int I = 0; I < Report.Errors()->Count(); ++I)
            PrintErr(QStringLiteral("vekora build: %1: %2").arg(Options.Template, Report.Errors()->Get(I)));
        return 1;
    }
    Report.EngineOptions()->NewSilentMode = simSilent;
    // The datasets given are the report's: expressions name their fields.
    for (const auto& DataSet : DataSets) {
        TvekReportDataSets* List = Report.DataSets();
        bool Listed = false;
        for (int I = 0; I < List->Count() && !Listed; ++I) {
            TvekDataSetItem* Item = List->Items(I);
            if (Item->DataSet() == nullptr &&
                Item->DataSetName().compare(DataSet->UserName(), Qt::CaseInsensitive) == 0)
                Item->SetDataSet(DataSet.get());
            Listed = Item->DataSet() == DataSet.get();
        }
        if (!Listed) List->Add(DataSet.get());
    }
    // Engine options belong to the program, not to the template. A command-line build has no display to
    // show a progress window on (repainting it took a share of every page); the progress events still fire.
    Report.SetShowProgress(false);
    if (Options.MaxMemory > 0) {
        Report.EngineOptions()->UseFileCache = true;
        Report.EngineOptions()->MaxMemSize = Options.MaxMemory;
    }
    for (const auto& [Name, Value] : Options.Variables)
        Report.Variables()->SetVariable(Name, QuotedText(Value));

    bool Built = false;
    try {
        Built = Report.PrepareReport(true);
    } catch (const Exception& E) {
        Report.Errors()->Add(E.Message());
    }
    if (!Built) {
        PrintErr(QStringLiteral("vekora build: the report was not built"));
        for (int I = 0; I < Report.Errors()->Count(); ++I) PrintErr(Report.Errors()->Get(I));
        return 1;
    }
    TvekCustomPreviewPages* Pages = Report.PreviewPages();
    if (!Options.Output.isEmpty()) {
        try {
            Pages->SaveToFile(Options.Output);
        } catch (const Exception& E) {
            PrintErr(QStringLiteral("vekora build: %1").arg(E.Message()));
            return 1;
        }
    }
    std::printf("%d\n", Pages->Count());
    std::fflush(stdout);
    return 0;
}

} // namespace vek_build_command

int vekBuildCommand(int argc, char** argv) {
    using namespace vek_build_command;
    TBuildOptions Options;
    bool Help = false;
    const QString Error = ParseArguments(argc, argv, Options, Help);
    return vekCliRun("build", kBuildUsage, Help, Error, [&Options] { return Run(Options); });
}

} // namespace vekora
