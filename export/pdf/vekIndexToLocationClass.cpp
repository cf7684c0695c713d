/*
 * Turns the loca table into offsets of glyph data in glyf and writes a changed set of offsets
 * back. The format read from head decides between 16-bit and 32-bit entries, and LongFormat keeps
 * that choice for later lookups and for SetEntries, so loading must come first.
 */
#include "export/pdf/vekIndexToLocationClass.h"

#include "export/pdf/vekFontHeaderClass.h"

namespace vekora {

void IndexToLocationClass::LoadIndexToLocation(const TTFView& fileStart, const FontHeaderClass& head) {
    TrueTypeTable::Load(fileStart);
    const char* what = "the loca table";
    LongIndexToLocation.clear();
    ShortIndexToLocation.clear();
    switch (head.indexToLocFormat()) {
    case 0:
        LongFormat = false;
        ShortIndexToLocation.resize(FBytes.Size() / 2);
        for (size_t i = 0; i < ShortIndexToLocation.size(); ++i)
            ShortIndexToLocation[i] = FBytes.U16(i * 2, what);
        break;
    case 1:
        LongFormat = true;
        LongIndexToLocation.resize(FBytes.Size() / 4);
        for (size_t i = 0; i < LongIndexToLocation.size(); ++i)
            LongIndexToLocation[i] = FBytes.U32(i * 4, what);
        break;
    default: throw Exception(QStringLiteral("Unsupported Index to Location format"));
    }
}

uint32_t IndexToLocationClass::GlyphCount() const {
    const size_t entries = LongFormat ? LongIndexToLocation.size() : ShortIndexToLocation.size();
    // The extra entry marks the end of the last glyph's data.
    return entries ? uint32_t(entries - 1) : 0;
}

uint32_t IndexToLocationClass::GetGlyph(uint32_t glyph, uint32_t& offset) const {
    offset = 0;
    if (glyph >= GlyphCount()) return 0;
    uint32_t start, end;
    if (LongFormat) {
        start = LongIndexToLocation[glyph];
        end = LongIndexToLocation[glyph + 1];
    } else {
        // Short entries hold half the offset: 150 stands for byte 300. Two equal neighbours give
        // length 0, a glyph without an outline.
        start = uint32_t(ShortIndexToLocation[glyph]) * 2;
        end = uint32_t(ShortIndexToLocation[glyph + 1]) * 2;
    }
    if (end < start)
        RaiseDamagedFont(QStringLiteral("the loca entries of glyph %1 run backwards").arg(glyph));
    offset = start;
    return end - start;
}

void IndexToLocationClass::SetEntries(const std::vector<uint32_t>& offsets) {
    const size_t width = LongFormat ? 4 : 2;
    QByteArray bytes(qsizetype(FBytes.Size()), '\0');
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    // The table keeps its size: entries beyond it are dropped, and places without an entry stay 0.
    for (size_t i = 0; i < offsets.size() && (i + 1) * width <= FBytes.Size(); ++i) {
        if (LongFormat)
            PutUInt32(p + i * 4, offsets[i]);
        else {
            // The highest short entry, 65535, stands for byte 131070. Halving drops an odd bit, so
            // the offsets given for this format must be even.
            if (offsets[i] / 2 > 0xFFFF)
                RaiseDamagedFont(QStringLiteral("the glyph data outgrows short loca offsets"));
            PutUInt16(p + i * 2, uint16_t(offsets[i] / 2));
        }
    }
    SetNewBytes(bytes);
}

} // namespace vekora
