#pragma once

namespace vekora {

// The engine library's registration: the report core's first, then the engine and prepared-pages
// classes as the report's services, the preview window, the system's printer list and the engine's
// script bindings. A program calls it once (through vekInitialize); a test that puts doubles into the
// report services afterwards puts the saved services back when it is done.
void vekRegisterEngineServices();

} // namespace vekora
