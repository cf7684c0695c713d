#include "cli/design_command.h"

#include "cli/cli_support.h"
#include "core/platform/vekQtDialogs.h"
#include "core/report/vekReport.h"
#include "rtl/SysUtils.h"
#include <QtCore/QByteArray>
#include <QtCore/QFileInfo>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QApplication>
#include <cstdlib>
#include <memory>

namespace vekora {

namespace {

const char kDesignUsage[] = "Usage: vekora design TEMPLATE\n"
                            "\n"
                            "Opens TEMPLATE in the report designer and waits until the designer is closed.\n"
                            "The designer needs a display (X11 or Wayland).\n"
                            "\n"
                            "Options:\n"
                            "  -h, --help   shows this help\n";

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
    const QString Error =
        vekCliReadArguments(argc, argv, {}, {}, Template, Help, [](const QString& Name, const QString&) {
            return QStringLiteral("unknown option '%1'").arg(Name);
        });
    const QString ArgumentError =
        Error.isEmpty() && !Help && Template.isEmpty() ? QStringLiteral("no template given") : Error;
    return vekCliRun("design", kDesignUsage, Help, ArgumentError, [&Template]() -> int {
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
        if (!Display)
            throw Exception(QStringLiteral("the designer needs a display (DISPLAY or WAYLAND_DISPLAY)"));
        vekInstallQtDialogService();
        Report->DesignReport(true, false);
        // The report goes before the application it drew with.
        Report.reset();
        return 0;
    });
}

} // namespace vekora
