#pragma once

namespace vekora {

// The report core's own string table (res/vekrcClass.xml, built into the program).

class TvekResources;

// Adds the table to Store; the store does this once when it is created, before any other table.
void vekrcClassAddTable(TvekResources& Store);
// Makes the library's built-in resources (string table, button strip) reachable; safe to call often.
void vekrcClassInitResources();

} // namespace vekora
