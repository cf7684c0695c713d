// Report templates: loaded as a program would load a template file, then saved again.

#include "tests/fuzz/FuzzTemplate.h"

using namespace vekora;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vekFuzzRegisterTemplateClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TvekReport Report(nullptr);
    vekFuzzLoadTemplate(Report, vekFuzzBytes(Data, Size));
    vekFuzzSaveTemplate(Report);
    return 0;
}
