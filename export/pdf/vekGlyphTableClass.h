#pragma once
// The glyph data table (glyf): glyph headers and the components of composite glyphs.

#include "export/pdf/vekTrueTypeTable.h"
#include <QtCore/QList>

namespace vekora {

struct GlyphHeader {
    int16_t numberOfContours = 0;
    int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

class GlyphTableClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;
    void Load(const TTFView& fileStart) override;

    // The header of the glyph whose data starts at offset of the table.
    void GetGlyphHeader(uint32_t offset, GlyphHeader& header) const;
    // The direct components of the glyph at offset (empty for a simple glyph). Raises for a glyph
    // whose outline does not fit in its bytes.
    QList<uint16_t> CheckGlyph(uint32_t offset, uint32_t length) const;

    const uint8_t* glyph_table_ptr = nullptr;

private:
    static void CheckSimpleGlyph(const TTFView& glyph, uint16_t contours);
};

} // namespace vekora
