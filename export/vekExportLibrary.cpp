#include "export/vekExportLibrary.h"

#include "core/platform/vekRes.h"
#include "export/vekrcExports.h"
#include "rtl/TypInfo.h"
#include <algorithm>

namespace vekora {

namespace {

std::vector<TClass>& FilterClasses() {
    static std::vector<TClass> Classes;
    return Classes;
}

} // namespace

void vekRegisterExportFilterClass(TClass FilterClass) {
    std::vector<TClass>& Classes = FilterClasses();
    if (std::find(Classes.begin(), Classes.end(), FilterClass) != Classes.end()) return;
    RegisterClass(FilterClass);
    Classes.push_back(FilterClass);
}

const std::vector<TClass>& vekExportFilterClasses() {
    return FilterClasses();
}

void vekRegisterExportLibrary() {
    static bool Done = false;
    if (Done) return;
    Done = true;
    vekrcExportsAddTable(vekResources());
    // The filter classes of this library register here as they arrive, in the order of the export menu.
}

} // namespace vekora
