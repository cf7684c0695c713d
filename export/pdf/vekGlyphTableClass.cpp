/*
 * Reads glyph headers from the glyf table and checks that a glyph's data holds what it declares.
 * CheckGlyph cuts the glyph out of the table by offset and length, then goes by the sign of its
 * contour count: a simple outline is walked by CheckSimpleGlyph, and a composite one has its
 * component records walked to collect their glyph indices.
 */
#include "export/pdf/vekGlyphTableClass.h"

#include <algorithm>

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

void GlyphTableClass::CheckSimpleGlyph(const TTFView& glyph, uint16_t contours) {
    // The outline's points must all lie in the glyph's bytes: a reader stops at the first that does
    // not and draws nothing of the glyph.
    const char* what = "a glyph outline";
    uint32_t points = 0;
    for (uint16_t i = 0; i < contours; ++i) {
        // The table gives the index of a contour's last point, so one more is the number of points
        // so far: ends 3 and 7 give 4, then 8.
        const uint32_t end = uint32_t(glyph.U16(10 + size_t(i) * 2, what)) + 1;
        if (end < points) RaiseDamagedFont(QStringLiteral("the contours of a glyph end out of order"));
        points = end;
    }
    size_t pos = 10 + size_t(contours) * 2;
    // The length word and the instructions are skipped together. If this runs past the glyph, the
    // first Byte call below raises.
    pos += 2 + glyph.U16(pos, what); // the instructions
    const auto Fail = [points] {
        RaiseDamagedFont(QStringLiteral("a glyph has %1 points, more than its outline holds").arg(points));
    };
    const auto Byte = [&glyph, &pos, &Fail] {
        if (!glyph.Contains(pos, 1)) Fail();
        return glyph.U8(pos++, "a glyph outline");
    };
    size_t coordinates = 0;
    constexpr uint8_t XShort = 0x02, YShort = 0x04, Repeat = 0x08, XSame = 0x10, YSame = 0x20;
    // The flags come before the coordinates, so their pass adds up the coordinate bytes to expect.
    // Flag 0x0A followed by 3 stands for 4 points with a one-byte x and a two-byte y, 12 bytes in
    // all. A repeat count is cut to the points that are left.
    for (uint32_t point = 0; point < points;) {
        const uint8_t flags = Byte();
        uint32_t count = 1;
        if (flags & Repeat) count = std::min<uint32_t>(count + Byte(), points - point);
        const size_t x = (flags & XShort) ? 1 : (flags & XSame) ? 0 : 2;
        const size_t y = (flags & YShort) ? 1 : (flags & YSame) ? 0 : 2;
        coordinates += (x + y) * count;
        point += count;
    }
    if (!glyph.Contains(pos, coordinates)) Fail();
}

QList<uint16_t> GlyphTableClass::CheckGlyph(uint32_t offset, uint32_t length) const {
    QList<uint16_t> result;
    const TTFView glyph = FBytes.Sub(offset, length, "a glyph");
    const int16_t contours = glyph.S16(0, "a glyph header");
    if (contours >= 0) {
        // A glyph with 0 contours has no points to check.
        if (contours > 0) CheckSimpleGlyph(glyph, uint16_t(contours));
        return result;
    }
    const char* what = "a composite glyph";
    constexpr uint16_t ArgsAreWords = 0x0001, HaveScale = 0x0008, MoreComponents = 0x0020,
                       HaveXYScale = 0x0040, HaveTwoByTwo = 0x0080;
    // Component records follow the 10-byte header. Flags 0x0029 mean word arguments, one scale and
    // a further record: 4 + 4 + 2 bytes, so the next record starts at 20.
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
