// Entry point of every test program: a headless application, and pinned locale and number settings so
// that results never depend on the machine.

#include "rtl/SysUtils.h"
#include <QtCore/QLocale>
#include <QtWidgets/QApplication>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#ifdef VEKORA_TEST_INITIALIZE
#include "init/vekInitialize.h"
#endif

using namespace vekora;

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TZ", "UTC", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
    QLocale::setDefault(QLocale::c());
    QApplication app(argc, argv);
    FormatSettings = TFormatSettings::Invariant();
#ifdef VEKORA_TEST_INITIALIZE
    vekInitialize();
#endif
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
