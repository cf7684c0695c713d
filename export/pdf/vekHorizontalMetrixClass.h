#pragma once
// The horizontal metrics table (hmtx): advance widths and left side bearings.

#include "export/pdf/vekTrueTypeTable.h"
#include <vector>

namespace vekora {

struct longHorMetric {
    uint16_t advanceWidth = 0;
    int16_t lsb = 0;
};

class HorizontalMetrixClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;
    // NumberOfMetrics must be set (from hhea) before loading.
    void Load(const TTFView& fileStart) override;
    // The metric of glyph, or the last one for a glyph past the last metric.
    longHorMetric GetItem(uint16_t glyph) const;

    uint16_t NumberOfMetrics = 0;
    std::vector<longHorMetric> MetrixTable;
};

} // namespace vekora
