#include "cli/design_command.h"

#include "cli/cli_support.h"
#include "core/data/vekDBSet.h"
#include "core/platform/vekQtDialogs.h"
#include "core/report/vekReport.h"
#include "demo/vekDemoData.h"
#include "engine/vekTemplateBuild.h"
#include "export/vekExportLibrary.h"
#include "rtl/SysUtils.h"
#include "rtl/db/DBClient.h"
#include <QtCore/QByteArray>
#include <QtCore/QFileInfo>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QApplication>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace vekora {

namespace {

const char kDesignUsage[] =
    "Usage: vekora design TEMPLATE [--dataset NAME=FILE.xml]... [--var NAME=VALUE]... [--data DIR]\n"
    "\n"
    "Opens TEMPLATE in the report designer and waits until the designer is closed.\n"
    "The designer needs a display (X11 or Wayland). The data given show in its data tree\n"
    "and its preview reads them; saving keeps the template's own references to its data.\n"
    "\n"
    "Options:\n"
    "  --dataset NAME=FILE.xml  an XML data packet the report reads as the dataset NAME\n"
    "  --var NAME=VALUE         sets the report variable NAME to the text VALUE\n"
    "  --data DIR               the demo's nine sample tables from DIR, under their user names\n"
    "  -h, --help               shows this help\n";

// The data a designed report reads, made before the template loads so that the template's references
// to them resolve as they were written, and freed after the report.
class TDesignData {
public:
    ~TDesignData() {
        // The links leave the global list and their packets before those go.
        FLinks.reset();
        FPackets.clear();
        FDemo.reset();
    }

    // Reads the packets and the demo tables; a packet that cannot be read stops the command.
    void Load(const TvekCliBuildOptions& Options) {
        if (!Options.DemoDataDir.isEmpty()) {
            QStringList Errors;
            FDemo = vekDemoRegisterTables(Options.DemoDataDir, Errors);
            // A table that fails is told; the others still serve.
            for (const QString& Error : Errors) vekCliPrintErr(QStringLiteral("vekora design: ") + Error);
        }
        FLinks = std::make_unique<TComponent>(nullptr);
        for (const auto& [Name, File] : Options.DataSets) {
            auto Packet = std::make_unique<TClientDataSet>(nullptr);
            try {
                Packet->LoadPacket(TClientPacket::ReadFile(File));
            } catch (const Exception& E) {
                throw Exception(QStringLiteral("dataset %1: %2").arg(Name, E.Message()));
            }
            auto* Link = new TvekDBDataset(FLinks.get());
            Link->SetUserName(Name);
            // Named as the user name reads when that is a name, so a template's reference finds it.
            if (IsValidIdent(Name)) Link->SetName(Name);
            Link->SetDataSet(Packet.get());
            FByName.emplace_back(Name, Link);
            FPackets.push_back(std::move(Packet));
        }
    }

    // Gives the report's datasets that did not resolve the given ones of their names, and the
    // variables their texts. Datasets the template does not list stay out of its list (Report > Data
    // offers them), so a save lists what the template listed.
    void Bind(TvekReport& Report, const TvekCliBuildOptions& Options) const {
        TvekReportDataSets* List = Report.DataSets();
        for (int I = 0; I < List->Count(); ++I) {
            TvekDataSetItem* Item = List->Items(I);
            if (Item->DataSet() != nullptr) continue;
            for (const auto& [Name, Link] : FByName)
                if (Item->DataSetName().compare(Name, Qt::CaseInsensitive) == 0) Item->SetDataSet(Link);
            if (Item->DataSet() == nullptr && FDemo)
                if (TvekDBDataset* Table = FDemo->ReportDataSet(Item->DataSetName())) Item->SetDataSet(Table);
        }
        for (const auto& [Name, Text] : Options.Variables)
            Report.Variables()->SetVariable(Name, vekVariableOfText(Text));
    }

private:
    std::unique_ptr<TDataModule3> FDemo;
    std::vector<std::unique_ptr<TClientDataSet>> FPackets;
    std::unique_ptr<TComponent> FLinks;
    std::vector<std::pair<QString, TvekDBDataset*>> FByName;
};

// The platform the application will use: the one asked for, or the one the session offers.
bool HasDisplay() {
    const QByteArray Platform = qgetenv("QT_QPA_PLATFORM");
    if (Platform.startsWith("offscreen") || Platform.startsWith("minimal")) return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int vekDesignCommand(int argc, char** argv) {
    QString Template;
    bool Help = false;
    TvekCliBuildOptions Options;
    static const QStringList WithValue = {QStringLiteral("--dataset"), QStringLiteral("--var"),
                                          QStringLiteral("--data")};
    const QString Error = vekCliReadArguments(argc, argv, WithValue, {}, Template, Help,
                                              [&Options](const QString& Name, const QString& Value) {
                                                  return vekCliTakeBuildOption(Options, Name, Value);
                                              });
    const QString ArgumentError =
        Error.isEmpty() && !Help && Template.isEmpty() ? QStringLiteral("no template given") : Error;
    return vekCliRun("design", kDesignUsage, Help, ArgumentError, [&Template, &Options]() -> int {
        if (!QFileInfo(Template).isFile())
            throw Exception(QStringLiteral("cannot open template '%1'").arg(Template));
        // A dialog page makes its widgets as it loads, so the application comes first: the display's,
        // or without one an offscreen one that only reads the template, so that a broken template is
        // told with or without a display.
        const bool Display = HasDisplay();
        if (!Display) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int Argc = 1;
        static char Name[] = "vekora";
        static char* Argv[] = {Name, nullptr};
        auto App = std::make_unique<QApplication>(Argc, Argv);
        TDesignData Data;
        Data.Load(Options);
        auto Report = std::make_unique<TvekReport>();
        Report->EngineOptions()->NewSilentMode = simSilent;
        try {
            Report->LoadFromFile(Template, true);
        } catch (const Exception& E) {
            throw Exception(Template + QStringLiteral(": ") + E.Message());
        }
        // A template that did not load whole would be saved back without what it lost.
        if (Report->Errors()->Count() > 0) {
            for (int I = 1; I < Report->Errors()->Count(); ++I)
                vekCliPrintErr(QStringLiteral("vekora design: ") + Template + QStringLiteral(": ") +
                               Report->Errors()->Get(I - 1));
            throw Exception(Template + QStringLiteral(": ") +
                            Report->Errors()->Get(Report->Errors()->Count() - 1));
        }
        Report->EngineOptions()->NewSilentMode = simMessageBoxes;
        Data.Bind(*Report, Options);
        Report->MissingDataSetHint = [](const QString& Name) {
            return vekCliMissingDataSetHint("design", Name);
        };
        if (!Display)
            throw Exception(QStringLiteral("the designer needs a display (DISPLAY or WAYLAND_DISPLAY)"));
        vekInstallQtDialogService();
        // The preview's export button and menu list the filters that exist.
        std::vector<std::unique_ptr<TvekCustomExportFilter>> Filters;
        for (TvekCustomExportFilter* Filter : vekCreateExportFilters(nullptr)) Filters.emplace_back(Filter);
        Report->DesignReport(true, false);
        // The report goes before the application it drew with.
        Report.reset();
        return 0;
    });
}

} // namespace vekora
