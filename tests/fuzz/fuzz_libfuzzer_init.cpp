// The set-up of the fuzz targets when clang's libFuzzer drives them (VEKORA_LIBFUZZER): what the
// project's own driver does before the first input (a headless application, the C locale, invariant
// number formats) and around each one (an error the library raises is a clean refusal). The target's
// own functions are renamed for this build and called from here.

#include "rtl/SysUtils.h"
#include <QtCore/QLocale>
#include <QtWidgets/QApplication>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vekora;

extern "C" int VekoraFuzzTargetInitialize(int* Argc, char*** Argv) __attribute__((weak));
extern "C" int VekoraFuzzTargetTestOneInput(const uint8_t* Data, size_t Size);

// Qt keeps fontconfig's set-up and the fallback patterns of its font engines for the life of the process,
// and the last pointers to part of them go only as the program ends: memory of the libraries, not of an
// input. fontconfig has no frame pointers, so its allocations show no caller that a narrower pattern
// could match; what the project's own code loses there is still reported by the checked build's runs
// under the project's own driver.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TZ", "UTC", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
    QLocale::setDefault(QLocale::c());
    static int AppArgc = 1;
    // Lives as long as the process: libFuzzer ends with exit(), and an application torn down among the
    // other static objects crashed in Qt's destructors of input devices already gone.
    static QApplication* App = new QApplication(AppArgc, *Argv);
    (void)App;
    FormatSettings = TFormatSettings::Invariant();
    if (VekoraFuzzTargetInitialize) return VekoraFuzzTargetInitialize(Argc, Argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // Anything else escapes and is reported as a crash.
    try {
        VekoraFuzzTargetTestOneInput(Data, Size);
    } catch (const Exception&) {
    }
    return 0;
}
