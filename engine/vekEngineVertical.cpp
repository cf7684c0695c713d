// Vertical bands: columns of data laid across horizontal bands. Their layout comes later; until then
// no horizontal band has any (PreparePage clears HasVBands), and these steps add nothing.

#include "core/objects/vekBands.h"
#include "engine/vekEngine.h"

void TvekEngine::ShowVBands(TvekBand* HBand) {
    Q_UNUSED(HBand);
}

void TvekEngine::AddVBand(TvekBand* VBand) {
    Q_UNUSED(VBand);
}

void TvekEngine::RenderVBand(TvekBand* HBand) {
    // Without cells the band prints as any other.
    PreviewPages->AddObject(HBand);
}
