#pragma once
// The character to glyph mapping table (cmap).

#include "export/pdf/vekTrueTypeTable.h"
#include <array>
#include <memory>
#include <vector>

namespace vekora {

// One format 4 subtable.
struct TMappingTable {
    std::vector<uint16_t> EndCount, StartCount, idRangeOffset, GlyphIndexArray;
    std::vector<int16_t> idDelta;
    uint32_t segment_count = 0;
    // The segments' ends ascend, as fonts write them: the segment is then found by halving.
    bool sorted = false;

    bool Empty() const { return segment_count == 0; }
    uint16_t Lookup(uint32_t c) const;
};

// One format 12 subtable: groups of consecutive characters with consecutive glyphs.
struct TSegmentedCoverage {
    struct Group {
        uint32_t startCharCode, endCharCode, startGlyphID;
    };
    std::vector<Group> Groups;

    bool Empty() const { return Groups.empty(); }
    uint16_t Lookup(uint32_t c) const;
};

using TCmapByteEncodingSubTable = std::array<uint8_t, 256>;

class CmapTableClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;
    void Load(const TTFView& fileStart) override { LoadCmapTable(fileStart); }

    void LoadCmapTable(const TTFView& fileStart);
    // The glyph of the Unicode code point character, 0 when no subtable maps it. Unicode subtables
    // come first (full repertoire, then the basic plane), then a symbol font's table, and the
    // Macintosh tables only for characters up to U+00FF.
    uint16_t GetGlyphIndex(uint32_t character) const;

    TSegmentedCoverage FFullCmap;                                     // platform 0 or 3/10, format 12
    TMappingTable FWinCmap;                                           // platform 0 or 3/1, format 4
    TMappingTable FSymbolCmap;                                        // platform 3/0, format 4
    TMappingTable FMacCmap;                                           // platform 1, format 4
    std::unique_ptr<TCmapByteEncodingSubTable> FByteEncodingSubTable; // platform 1, format 0

private:
    void ReadFormat4(const TTFView& sub, TMappingTable& table) const;
    void ReadFormat12(const TTFView& sub, TSegmentedCoverage& table) const;
};

} // namespace vekora
