// Prepared reports exported: loaded as the command loads a saved report, then written by every export
// filter into a scratch folder, its first pages only, as `vekora export` writes them.

#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "export/vekExportImage.h"
#include "export/vekExportLibrary.h"
#include "init/vekInitialize.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include <QtCore/QByteArray>
#include <QtCore/QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using namespace vekora;

namespace {

// Removed with what the filters wrote when the program ends.
QTemporaryDir& Scratch() {
    static QTemporaryDir Dir;
    return Dir;
}
// Lives as long as the process, as the application the filters measure with does.
std::vector<std::unique_ptr<TvekCustomExportFilter>>* Filters = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vekInitialize();
    Scratch();
    Filters = new std::vector<std::unique_ptr<TvekCustomExportFilter>>();
    for (TvekCustomExportFilter* Filter : vekCreateExportFilters(nullptr)) Filters->emplace_back(Filter);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TMemoryStream Input(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
    TvekReport Report(nullptr);
    Report.EngineOptions()->NewSilentMode = simSilent;
    try {
        Report.PreviewPages()->LoadFromStream(&Input);
    } catch (const Exception&) {
        return 0;
    }
    if (Report.PreviewPages()->Count() == 0) return 0;
    for (const auto& Filter : *Filters) {
        Filter->ShowDialog = false;
        Filter->ShowProgress = false;
        Filter->OverwritePrompt = false;
        Filter->FileName = Scratch().filePath(QStringLiteral("out") + Filter->DefaultExt);
        Filter->PageNumbers = QStringLiteral("1-2");
        if (auto* Image = dynamic_cast<TvekCustomImageExport*>(Filter.get())) Image->NumberFilesByPage = true;
        Filter->SetFiles(new TStringList());
        // As the command runs a filter: what stops it raises, what a page meets joins the error list.
        Report.EngineOptions()->NewSilentMode = simReThrow;
        try {
            Report.PreviewPages()->Export(Filter.get());
        } catch (const Exception&) {
            // Refused input: the next filter is tried all the same.
        }
        Report.EngineOptions()->NewSilentMode = simSilent;
        Report.Errors()->Clear();
    }
    return 0;
}
