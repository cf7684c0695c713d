#pragma once

namespace vekora {

// Fills vekReportServices with the engine and prepared-pages classes of this folder. Reports call it
// when nothing was registered, so tests that register doubles first keep them.

void vekRegisterEngineServices();

} // namespace vekora
