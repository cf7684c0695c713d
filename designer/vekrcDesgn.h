#pragma once
// The designer's string table (res/vekrcDesgn.xml, built into the program): the numbered captions,
// hints and messages of the designer window, its tool windows and dialogs (a block of one hundred per
// window), and the named texts of the inspector tabs, the trees, the context menus, the display
// formats, the palette and the descriptions of the script's standard functions.

#include "core/platform/vekRes.h"
#include <QtCore/QByteArray>

namespace vekora {

// A table of the designer's built into the program ("vekrcDesgn.xml", "vekrcInsp.xml"), as stored.
QByteArray vekrcDesignerResource(const QString& Name);

// The table as stored: 8-bit XML text with root "Resources" and one "StrRes" item per key.
QByteArray vekrcDesgnTable();

// Adds the table to Store. The designer's registration does this once for the shared store.
void vekrcDesgnAddTable(TvekResources& Store);

} // namespace vekora
