// The set-up of the fuzz targets when clang's libFuzzer drives them (VEKORA_LIBFUZZER): what the
// project's own driver does before the first input (a headless application, the C locale, invariant
// number formats), then the target's own initialisation, which is renamed for this build.

#include "rtl/SysUtils.h"
#include <QtCore/QLocale>
#include <QtWidgets/QApplication>
#include <clocale>
#include <cstdint>
#include <cstdlib>

using namespace vekora;

extern "C" int VekoraFuzzTargetInitialize(int* Argc, char*** Argv) __attribute__((weak));

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TZ", "UTC", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
    QLocale::setDefault(QLocale::c());
    static int AppArgc = 1;
    static QApplication App(AppArgc, *Argv);
    FormatSettings = TFormatSettings::Invariant();
    if (VekoraFuzzTargetInitialize) return VekoraFuzzTargetInitialize(Argc, Argv);
    return 0;
}
