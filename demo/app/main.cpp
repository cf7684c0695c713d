// The demo program: the data module first, so that its datasets exist before any template loads, then
// the main window.

#include "demo/vekDemoMain.h"
#include "init/vekInitialize.h"
#include <QtWidgets/QApplication>

using namespace vekora;

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    vekInitialize();
    return vekDemoRun(App);
}
