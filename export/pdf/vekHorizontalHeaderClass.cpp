/*
 * Decodes the 36-byte hhea table into HorizontalHeader, reading big-endian fields at fixed
 * offsets. Its last field, numberOfHMetrics, is the count that the hmtx table needs before it can
 * be loaded, so hhea has to be loaded first.
 */
#include "export/pdf/vekHorizontalHeaderClass.h"

namespace vekora {

void HorizontalHeaderClass::Load(const TTFView& fileStart) {
    TrueTypeTable::Load(fileStart);
    const TTFView& t = FBytes;
    const char* what = "the hhea table";
    // This one check covers the reads below, the last of which ends at byte 36.
    t.Check(0, 36, what);
    HorizontalHeader.Version = t.U32(0, what);
    HorizontalHeader.Ascender = t.S16(4, what);
    HorizontalHeader.Descender = t.S16(6, what);
    HorizontalHeader.LineGap = t.S16(8, what);
    HorizontalHeader.advanceWidthMax = t.U16(10, what);
    HorizontalHeader.minLeftSideBearing = t.S16(12, what);
    HorizontalHeader.minRightSideBearing = t.S16(14, what);
    HorizontalHeader.xMaxExtent = t.S16(16, what);
    HorizontalHeader.caretSlopeRise = t.S16(18, what);
    HorizontalHeader.caretSlopeRun = t.S16(20, what);
    HorizontalHeader.reserved1 = t.S16(22, what);
    HorizontalHeader.reserved2 = t.S16(24, what);
    HorizontalHeader.reserved3 = t.S16(26, what);
    HorizontalHeader.reserved4 = t.S16(28, what);
    HorizontalHeader.reserved5 = t.S16(30, what);
    HorizontalHeader.metricDataFormat = t.S16(32, what);
    HorizontalHeader.numberOfHMetrics = t.U16(34, what);
}

} // namespace vekora
