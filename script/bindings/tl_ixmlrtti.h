#pragma once
// The script engine's XML document and items as scripts see them. Items are objects of the handle
// table, so an item freed by Clear, by loading or with its document leaves a dead handle behind, never a
// dangling pointer; a document's root can be neither moved nor freed on its own.

#include "script/runtime/tl_iinterpreter.h"

namespace vekora {

// Registers TtlXMLItem and TtlXMLDocument (after TObject and TStream are registered).
void tlAddXMLClasses(TtlScript* S);

} // namespace vekora
