/*
 * Decodes the pairs of advance width and left side bearing in hmtx, four bytes each, and answers
 * for a glyph by index.
 */
#include "export/pdf/vekHorizontalMetrixClass.h"

namespace vekora {

void HorizontalMetrixClass::Load(const TTFView& fileStart) {
    TrueTypeTable::Load(fileStart);
    if (NumberOfMetrics == 0) RaiseDamagedFont(QStringLiteral("the hhea table gives no horizontal metrics"));
    const char* what = "the hmtx table";
    FBytes.Check(0, size_t(NumberOfMetrics) * 4, what);
    MetrixTable.resize(NumberOfMetrics);
    for (size_t i = 0; i < NumberOfMetrics; ++i) {
        MetrixTable[i].advanceWidth = FBytes.U16(i * 4, what);
        MetrixTable[i].lsb = FBytes.S16(i * 4 + 2, what);
    }
}

longHorMetric HorizontalMetrixClass::GetItem(uint16_t glyph) const {
    if (MetrixTable.empty()) return {};
    // With 3 metrics, glyph 10 gets metric 2: fonts of one width store that width once.
    return glyph < MetrixTable.size() ? MetrixTable[glyph] : MetrixTable.back();
}

} // namespace vekora
