#pragma once
// The report core's registration: the classes templates name (report, pages, bands, views, shapes,
// datasets, dialog and dot-matrix objects) and the script bindings every report script sees. A program
// calls it (through vekInitialize) before it reads its first template or makes its first script;
// calling it again does nothing.

namespace vekora {

void vekRegisterCore();

} // namespace vekora
