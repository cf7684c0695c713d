#include "export/pdf/vekGlyphTableClass.h"

namespace vekora {

void GlyphTableClass::Load(const TTFView& fileStart) {
    TrueTypeTable::Load(fileStart);
    glyph_table_ptr = FBytes.Data();
}

void GlyphTableClass::GetGlyphHeader(uint32_t offset, GlyphHeader& header) const {
    const char* what = "a glyph header";
    FBytes.Check(offset, 10, what);
    header.numberOfContours = FBytes.S16(offset, what);
    header.xMin = FBytes.S16(offset + 2, what);
    header.yMin = FBytes.S16(offset + 4, what);
    header.xMax = FBytes.S16(offset + 6, what);
    header.yMax = FBytes.S16(offset + 8, what);
}

QList<uint16_t> GlyphTableClass::CheckGlyph(uint32_t offset, uint32_t length) const {
    QList<uint16_t> result;
    const TTFView glyph = FBytes.Sub(offset, length, "a glyph");
    const char* what = "a composite glyph";
    if (glyph.S16(0, what) >= 0) return result;
    constexpr uint16_t ArgsAreWords = 0x0001, HaveScale = 0x0008, MoreComponents = 0x0020,
                       HaveXYScale = 0x0040, HaveTwoByTwo = 0x0080;
    size_t pos = 10;
    uint16_t flags;
    do {
        flags = glyph.U16(pos, what);
        result.append(glyph.U16(pos + 2, what));
        pos += 4;
        pos += (flags & ArgsAreWords) ? 4 : 2;
        if (flags & HaveScale)
            pos += 2;
        else if (flags & HaveXYScale)
            pos += 4;
        else if (flags & HaveTwoByTwo)
            pos += 8;
    } while (flags & MoreComponents);
    return result;
}

} // namespace vekora
