#pragma once
// The barcode objects of this library: their classes for templates, their palette entries and their
// script bindings. Called once by the program before templates are read or scripts made; later calls
// do nothing.

namespace vekora {

void vekRegisterBarcodes();

} // namespace vekora
