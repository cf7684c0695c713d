#pragma once
// The export library's registration: its string table joins the resource store and its filter classes
// become creatable by name, so that a program or the command line can make the filter it needs.

#include "core/report/vekServices.h"
#include "rtl/Object.h"
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <memory>
#include <vector>

namespace vekora {

// Registers everything the export library provides; later calls do nothing.
void vekRegisterExportLibrary();

// Makes an export filter class creatable by name. Libraries of further filters may call it from their
// own registration; registering the class by name alone (RegisterClass) is enough for the filters of
// the export menu.
void vekRegisterExportFilterClass(TClass FilterClass);

// The export filter classes registered now: those of the export menu in its order, then any other class
// given to vekRegisterExportFilterClass, in the order of registration.
std::vector<TClass> vekExportFilterClasses();

// The name a filter goes by on the command line: its default extension without the dot, in lower case
// ("pdf", "html", "ods"); the JPEG filter, whose default extension is ".jpg", is "jpeg".
QString vekExportFilterName(const TvekCustomExportFilter* Filter);

// The other usual names of a filter's format, which the command line takes too: "jpg" for "jpeg", "htm"
// for "html", "tiff" for "tif"; none for most.
QStringList vekExportFilterAliases(const TvekCustomExportFilter* Filter);

// A filter of each class of vekExportFilterClasses, in that order, owned by Owner (which may be nil);
// each is listed in vekExportFilters while it lives.
std::vector<TvekCustomExportFilter*> vekCreateExportFilters(TComponent* Owner);

} // namespace vekora
