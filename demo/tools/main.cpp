// vekora-demo-gen OUTDIR: writes the demo's sample tables (OUTDIR/Data) and sample templates (OUTDIR),
// the files kept in the repository's demo folder. Run it again after changing a table or a template.

#include "demo/tools/vekDemoGen.h"
#include "demo/vekDemoData.h"
#include "init/vekInitialize.h"
#include "rtl/Conversions.h"
#include <QtCore/QDir>
#include <QtWidgets/QApplication>
#include <cstdio>

using namespace vekora;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: vekora-demo-gen OUTDIR\n", stderr);
        return 2;
    }
    // Pictures, text measuring and the dialog samples' controls need an application with widgets, never a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    InitFormatSettings();
    vekInitialize();
    const QString Out = QString::fromLocal8Bit(argv[1]);
    const QString DataDir = QDir(Out).filePath(QStringLiteral("Data"));
    try {
        vekDemoWriteData(DataDir);
        QStringList Errors;
        auto Data = vekDemoRegisterTables(DataDir, Errors);
        if (!Errors.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(Errors.join('\n')));
            return 1;
        }
        vekDemoWriteTemplates(Out, Data.get());
    } catch (const std::exception& E) {
        std::fprintf(stderr, "vekora-demo-gen: %s\n", E.what());
        return 1;
    }
    std::printf("Demo files written to %s\n", qPrintable(QDir(Out).absolutePath()));
    return 0;
}
