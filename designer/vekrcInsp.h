#pragma once
// The object inspector's hint table (res/vekrcInsp.xml, built into the program): one sentence per
// property, under "prop" and the property's name, or "prop", the name, "." and a class name for a hint
// that belongs to that class only.

#include "core/platform/vekRes.h"
#include <QtCore/QByteArray>

namespace vekora {

// The table as stored: 8-bit XML text with root "Resources" and one "StrRes" item per key.
QByteArray vekrcInspTable();

// Adds the table to Store. The designer's registration does this once for the shared store.
void vekrcInspAddTable(TvekResources& Store);

} // namespace vekora
