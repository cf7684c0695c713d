// Report templates: loaded as a program would load a template file, then saved again.

#include "core/report/vekReport.h"
#include "engine/vekEngineServices.h"
#include "objects/vekObjectsRegister.h"
#include "rtl/Streams.h"
#include <QtCore/QByteArray>
#include <cstddef>
#include <cstdint>

using namespace vekora;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vekRegisterEngineServices();
    // The report objects' classes and the converter of the desktop edition's templates read too.
    vekRegisterObjects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream Input(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
    TvekReport Report(nullptr);
    Report.EngineOptions()->NewSilentMode = simSilent;
    Report.LoadFromStream(&Input);
    TMemoryStream Output;
    Report.SaveToStream(&Output, true, false, false);
    return 0;
}
