#pragma once
// The font header table (head).

#include "export/pdf/vekTrueTypeTable.h"

namespace vekora {

struct FontHeader {
    uint32_t version = 0;
    uint32_t revision = 0;
    uint32_t checkSumAdjustment = 0;
    uint32_t magicNumber = 0;
    uint16_t flags = 0;
    uint16_t unitsPerEm = 0;
    uint64_t CreatedDateTime = 0;
    uint64_t ModifiedDateTime = 0;
    int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    uint16_t macStyle = 0;
    uint16_t lowestRecPPEM = 0;
    int16_t fontDirectionHint = 0;
    int16_t indexToLocFormat = 0;
    int16_t glyphDataFormat = 0;
};

class FontHeaderClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;

    void Load(const TTFView& fileStart) override;
    // Written with checkSumAdjustment 0, so that its checksum is the one the whole-file sum needs.
    uint32_t Save(QByteArray& image, uint32_t position) override;
    // The checksum of the source table with its checkSumAdjustment taken as 0.
    uint32_t SourceChecksum() const;

    // 0 short offsets, 1 long offsets.
    int indexToLocFormat() const { return FontHeader.indexToLocFormat & 0xFF; }
    // Writes adjustment as checkSumAdjustment of the table at its current place in image.
    void SaveFontHeader(QByteArray& image, uint32_t adjustment) const;

    vekora::FontHeader FontHeader;
};

} // namespace vekora
