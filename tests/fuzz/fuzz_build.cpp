// Report templates built: loaded as the command loads a template, then run by the engine into prepared
// pages, which are saved as a prepared report. The template's script is dropped, since any script may
// loop for ever, and a build stops after a few pages, since a data band may ask for any number of rows.

#include "core/report/vekServices.h"
#include "init/vekInitialize.h"
#include "tests/fuzz/FuzzTemplate.h"

using namespace vekora;

namespace {
constexpr int kMaxPages = 12;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vekInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TvekReport Report(nullptr);
    vekFuzzLoadTemplate(Report, vekFuzzBytes(Data, Size));
    Report.ScriptText()->Clear();
    Report.OnProgress = [](TvekReport* Sender, TvekProgressType Type, int Progress) {
        if (Type == ptRunning && Progress > kMaxPages) Sender->SetTerminated(true);
    };
    try {
        Report.PrepareReport();
    } catch (const Exception&) {
        // A build that stops with an error is a clean refusal; its pages are still saved below.
    }
    TMemoryStream Output;
    Report.PreviewPages()->SaveToStream(&Output);
    return 0;
}
