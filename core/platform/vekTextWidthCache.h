#pragma once
// The canvas keeps the widths it has measured, per font and text, since a report measures the same words
// again and again. A font added to the font database may change what a family name resolves to: whoever
// adds one calls vekFontsChanged() so that no width measured before is used again.

namespace vekora {

void vekFontsChanged();

} // namespace vekora
