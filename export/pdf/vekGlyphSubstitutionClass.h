#pragma once
// The glyph substitution table (GSUB); only its header is read, the table is copied as it stands.

#include "export/pdf/vekTrueTypeTable.h"

namespace vekora {

struct GSUB_Header {
    uint32_t Version = 0;
    uint16_t ScriptList = 0, FeatureList = 0, LookupList = 0;
};

class GlyphSubstitutionClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;
    void Load(const TTFView& fileStart) override;

    GSUB_Header Header;
};

} // namespace vekora
