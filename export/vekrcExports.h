#pragma once
// The export filters' string table (res/vekrcExports.xml, built into the program): dialog texts, file
// masks, default extensions, filter descriptions, progress messages and the HTML navigator's captions.

#include "core/platform/vekRes.h"
#include <QtCore/QByteArray>

namespace vekora {

// The table as stored: 8-bit XML text with root "Resources" and one "StrRes" item per key.
QByteArray vekrcExportsTable();

// Adds the table to Store. The export library's registration does this once for the shared store.
void vekrcExportsAddTable(TvekResources& Store);

} // namespace vekora
