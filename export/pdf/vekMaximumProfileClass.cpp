/*
 * Decodes the maxp table: the version, the glyph count and the limits that follow it. A table that
 * ends early still loads, provided that it holds the glyph count.
 */
#include "export/pdf/vekMaximumProfileClass.h"

namespace vekora {

void MaximumProfileClass::Load(const TTFView& fileStart) {
    TrueTypeTable::Load(fileStart);
    const char* what = "the maxp table";
    MaximumProfile.Version = FBytes.U32(0, what);
    // The order of the pointers is the order in the table: entry i is read from byte 4 + 2 * i, so
    // the last of them ends at byte 32.
    uint16_t* fields[] = {&MaximumProfile.numGlyphs,
                          &MaximumProfile.maxPoints,
                          &MaximumProfile.maxContours,
                          &MaximumProfile.maxCompositePoints,
                          &MaximumProfile.maxCompositeContours,
                          &MaximumProfile.maxZones,
                          &MaximumProfile.maxTwilightPoints,
                          &MaximumProfile.maxStorage,
                          &MaximumProfile.maxFunctionDefs,
                          &MaximumProfile.maxInstructionDefs,
                          &MaximumProfile.maxStackElements,
                          &MaximumProfile.maxSizeOfInstructions,
                          &MaximumProfile.maxComponentElements,
                          &MaximumProfile.maxComponentDepth};
    // numGlyphs is required, so its absence raises here instead of reading as 0 below.
    FBytes.Check(4, 2, what);
    for (size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = FBytes.Contains(4 + 2 * i, 2) ? FBytes.U16(4 + 2 * i, what) : 0;
}

} // namespace vekora
