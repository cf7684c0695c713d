/*
 * Decodes the 54-byte head table and writes it back in two steps. Save stores a copy whose
 * checkSumAdjustment is 0, and SaveFontHeader puts the real value into the finished image, once
 * the sum over the whole file can be known. The decoded FontHeader is not written back: Save works
 * from the raw bytes.
 */
#include "export/pdf/vekFontHeaderClass.h"

namespace vekora {

void FontHeaderClass::Load(const TTFView& fileStart) {
    TrueTypeTable::Load(fileStart);
    const TTFView& t = FBytes;
    const char* what = "the head table";
    t.Check(0, 54, what);
    FontHeader.version = t.U32(0, what);
    FontHeader.revision = t.U32(4, what);
    FontHeader.checkSumAdjustment = t.U32(8, what);
    FontHeader.magicNumber = t.U32(12, what);
    FontHeader.flags = t.U16(16, what);
    FontHeader.unitsPerEm = t.U16(18, what);
    FontHeader.CreatedDateTime = t.U64(20, what);
    FontHeader.ModifiedDateTime = t.U64(28, what);
    FontHeader.xMin = t.S16(36, what);
    FontHeader.yMin = t.S16(38, what);
    FontHeader.xMax = t.S16(40, what);
    FontHeader.yMax = t.S16(42, what);
    FontHeader.macStyle = t.U16(44, what);
    FontHeader.lowestRecPPEM = t.U16(46, what);
    FontHeader.fontDirectionHint = t.S16(48, what);
    FontHeader.indexToLocFormat = t.S16(50, what);
    FontHeader.glyphDataFormat = t.S16(52, what);
    // Sizes in font units are scaled by dividing by this value, so a font with 0 is refused at
    // loading.
    if (FontHeader.unitsPerEm == 0) RaiseDamagedFont(QStringLiteral("the head table gives 0 units per em"));
}

uint32_t FontHeaderClass::Save(QByteArray& image, uint32_t position) {
    QByteArray bytes(reinterpret_cast<const char*>(FBytes.Data()), qsizetype(FBytes.Size()));
    // Byte 8 is checkSumAdjustment. The change is made in the copy, so FBytes keeps the source
    // value.
    PutUInt32(reinterpret_cast<uint8_t*>(bytes.data()) + 8, 0);
    return StoreTable(image, position, reinterpret_cast<const uint8_t*>(bytes.constData()),
                      uint32_t(bytes.size()));
}

uint32_t FontHeaderClass::SourceChecksum() const {
    // The field is one aligned 32-bit word of the sum, so subtracting it, with unsigned
    // wrap-around, leaves the sum with 0 in its place.
    return CalcChecksum() - FontHeader.checkSumAdjustment;
}

void FontHeaderClass::SaveFontHeader(QByteArray& image, uint32_t adjustment) const {
    // The field takes bytes 8 to 11 of the table, so the image must reach 12 bytes past its start.
    if (image.size() < qsizetype(entry.offset) + 12)
        RaiseDamagedFont(QStringLiteral("the head table was not written"));
    PutUInt32(reinterpret_cast<uint8_t*>(image.data()) + entry.offset + 8, adjustment);
}

} // namespace vekora
