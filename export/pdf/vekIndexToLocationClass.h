#pragma once
// The index-to-location table (loca): where each glyph's data lies in glyf.

#include "export/pdf/vekTrueTypeTable.h"
#include <vector>

namespace vekora {

class FontHeaderClass;

class IndexToLocationClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;

    // Reads the offsets in the format head gives; loca is loaded through this, not Load.
    void LoadIndexToLocation(const TTFView& fileStart, const FontHeaderClass& head);
    // The length of glyph's data, with its offset in offset; a glyph past the table gives 0 and 0.
    uint32_t GetGlyph(uint32_t glyph, uint32_t& offset) const;
    // The number of glyphs the table describes (one less than its entries).
    uint32_t GlyphCount() const;
    // Replaces the table's bytes with entries, written in the table's own format.
    void SetEntries(const std::vector<uint32_t>& offsets);

    bool LongFormat = false;
    std::vector<uint32_t> LongIndexToLocation;
    std::vector<uint16_t> ShortIndexToLocation;
};

} // namespace vekora
