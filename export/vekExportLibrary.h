#pragma once
// The export library's registration: its string table joins the resource store and its filter classes
// become creatable by name, so that a program or the command line can make the filter it needs.

#include "rtl/Object.h"
#include <vector>

namespace vekora {

// Registers everything the export library provides; later calls do nothing.
void vekRegisterExportLibrary();

// Makes an export filter class creatable by name and lists it among vekExportFilterClasses (once).
// Libraries of further filters call it from their own registration.
void vekRegisterExportFilterClass(TClass FilterClass);
// The registered filter classes in the order of registration.
const std::vector<TClass>& vekExportFilterClasses();

} // namespace vekora
