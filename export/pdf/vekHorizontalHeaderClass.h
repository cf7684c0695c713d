/*
 * Holds the decoded hhea table, which gives the font's line metrics and the number of entries in
 * hmtx.
 */
#pragma once
// The horizontal header table (hhea).

#include "export/pdf/vekTrueTypeTable.h"

namespace vekora {

struct HorizontalHeader {
    uint32_t Version = 0;
    int16_t Ascender = 0, Descender = 0, LineGap = 0;
    uint16_t advanceWidthMax = 0;
    int16_t minLeftSideBearing = 0, minRightSideBearing = 0, xMaxExtent = 0, caretSlopeRise = 0,
            caretSlopeRun = 0;
    int16_t reserved1 = 0, reserved2 = 0, reserved3 = 0, reserved4 = 0, reserved5 = 0;
    int16_t metricDataFormat = 0;
    // Counts the width and bearing pairs in hmtx; it can be smaller than the number of glyphs.
    uint16_t numberOfHMetrics = 0;
};

class HorizontalHeaderClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;
    void Load(const TTFView& fileStart) override;

    vekora::HorizontalHeader HorizontalHeader;
};

} // namespace vekora
