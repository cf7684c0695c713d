#pragma once
// One call readies every library of Vekora: the report core, the engine, the exports (PDF among
// them), the extra report objects and the barcodes register their classes, script bindings, services and
// filters. A program calls it once before it makes its first report (calling it again does nothing).

namespace vekora {

void vekInitialize();

} // namespace vekora
