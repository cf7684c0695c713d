#pragma once
// The maximum profile table (maxp).

#include "export/pdf/vekTrueTypeTable.h"

namespace vekora {

struct MaximumProfile {
    uint32_t Version = 0;
    uint16_t numGlyphs = 0, maxPoints = 0, maxContours = 0, maxCompositePoints = 0, maxCompositeContours = 0,
             maxZones = 0, maxTwilightPoints = 0, maxStorage = 0, maxFunctionDefs = 0, maxInstructionDefs = 0,
             maxStackElements = 0, maxSizeOfInstructions = 0, maxComponentElements = 0, maxComponentDepth = 0;
};

class MaximumProfileClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;
    // Version 0.5 tables (6 bytes, only numGlyphs) read the rest as 0.
    void Load(const TTFView& fileStart) override;

    vekora::MaximumProfile MaximumProfile;
};

} // namespace vekora
