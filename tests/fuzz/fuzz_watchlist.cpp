// The watch list as the designer's settings give it back and as a user types it: whatever the text,
// every watch is evaluated without escaping the window, each line shows its watch, and the list read
// back is the list given.

#include "core/platform/vekFMXControls.h"
#include "designer/vekWatchForm.h"
#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    using namespace vekora;
    // Long texts only make the script engine slower, not different.
    if (Size > 4096) return 0;
    static TtlScript* Script = [] {
        auto* S = new TtlScript;
        S->AddRTTI();
        return S;
    }();
    TvekWatchForm Form(nullptr);
    Form.FScript = Script;
    Form.FScriptRunning = true;
    Form.SetWatchText(QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size)));
    if (Form.WatchLB->count() != Form.Watches().size()) std::abort();
    for (int I = 0; I < Form.Watches().size(); ++I) {
        if (!Form.WatchEnabled(I)) std::abort();
        if (!Form.WatchLB->item(I)->text().startsWith(Form.Watches()[I] + QStringLiteral(": "))) std::abort();
    }
    const QStringList Before = Form.Watches();
    Form.SetWatchText(Form.WatchText());
    if (Form.Watches() != Before) std::abort();
    return 0;
}
