/*
 * Reads a font's cmap table and maps characters to glyph numbers. Loading walks the encoding
 * records and copies each supported subtable into the member for its platform and format; lookups
 * then use only these copies. Glyph 0 means "not mapped" throughout, which lets GetGlyphIndex try
 * one table after another until one answers. Offsets and lengths are checked through TTFView, so a
 * damaged subtable raises an exception during loading.
 */
#include "export/pdf/vekCmapTableClass.h"

#include <algorithm>

namespace vekora {

uint16_t TMappingTable::Lookup(uint32_t c) const {
    if (c > 0xFFFF) return 0;
    uint32_t first = 0;
    // With ascending ends, halving lands on the first segment that ends at or after c, and the
    // loop below decides on its first pass. Otherwise the loop scans from segment 0.
    if (sorted)
        first = uint32_t(std::lower_bound(EndCount.begin(), EndCount.begin() + segment_count, c) -
                         EndCount.begin());
    for (uint32_t i = first; i < segment_count; ++i) {
        if (EndCount[i] < c) continue;
        // The segment ends at or after c but starts beyond it, so c falls in a gap.
        if (c < StartCount[i]) return 0;
        // The sum wraps at 65536, which is how a negative delta works: character 65 with delta -29
        // gives glyph 36.
        if (idRangeOffset[i] == 0) return uint16_t(c + uint16_t(idDelta[i]));
        // idRangeOffset counts bytes from its own entry, and the glyph array follows the last
        // entry. With 4 segments, segment 2 and an offset of 4, that is 2 words forward less the 2
        // entries left, so the segment's first character reads index 0.
        const int64_t index =
            int64_t(c - StartCount[i]) + idRangeOffset[i] / 2 - (int64_t(segment_count) - int64_t(i));
        if (index < 0 || index >= int64_t(GlyphIndexArray.size())) return 0;
        const uint16_t glyph = GlyphIndexArray[size_t(index)];
        // A stored 0 means no glyph, so the delta must not be added to it.
        return glyph ? uint16_t(glyph + uint16_t(idDelta[i])) : 0;
    }
    return 0;
}

uint16_t TSegmentedCoverage::Lookup(uint32_t c) const {
    auto it = std::lower_bound(Groups.begin(), Groups.end(), c,
                               [](const Group& g, uint32_t value) { return g.endCharCode < value; });
    if (it == Groups.end() || c < it->startCharCode) return 0;
    // Glyphs run in step with characters: in a group starting at 0x1F600 with glyph 500, 0x1F603
    // gives 503. A result above 0xFFFF does not fit the return type and counts as unmapped.
    const uint32_t glyph = it->startGlyphID + (c - it->startCharCode);
    return glyph <= 0xFFFF ? uint16_t(glyph) : 0;
}

void CmapTableClass::ReadFormat4(const TTFView& sub, TMappingTable& table) const {
    const char* what = "a format 4 cmap subtable";
    // The field holds twice the segment count.
    const uint32_t segCount = sub.U16(6, what) / 2;
    // This one check covers the four arrays, at 8 bytes a segment, and the two padding bytes after
    // the ends. For 3 segments the arrays start at 14, 22, 28 and 34, and the glyphs at 40 = 16 +
    // 24.
    sub.Check(16, size_t(segCount) * 8, what);
    TMappingTable t;
    t.segment_count = segCount;
    t.EndCount.resize(segCount);
    t.StartCount.resize(segCount);
    t.idDelta.resize(segCount);
    t.idRangeOffset.resize(segCount);
    const size_t ends = 14, starts = ends + 2 * size_t(segCount) + 2, deltas = starts + 2 * size_t(segCount),
                 ranges = deltas + 2 * size_t(segCount), glyphs = ranges + 2 * size_t(segCount);
    for (size_t i = 0; i < segCount; ++i) {
        t.EndCount[i] = sub.U16(ends + 2 * i, what);
        t.StartCount[i] = sub.U16(starts + 2 * i, what);
        t.idDelta[i] = sub.S16(deltas + 2 * i, what);
        t.idRangeOffset[i] = sub.U16(ranges + 2 * i, what);
    }
    // The glyph array has no count of its own: it takes the rest of the subtable, less an odd last
    // byte.
    for (size_t p = glyphs; p + 2 <= sub.Size(); p += 2) t.GlyphIndexArray.push_back(sub.U16(p, what));
    t.sorted = std::is_sorted(t.EndCount.begin(), t.EndCount.end());
    // The table is replaced only once everything has been read, so an exception leaves it as it
    // was.
    table = std::move(t);
}

void CmapTableClass::ReadFormat12(const TTFView& sub, TSegmentedCoverage& table) const {
    const char* what = "a format 12 cmap subtable";
    const uint32_t groups = sub.U32(12, what);
    // Checked before the resize, so a false count raises an error and does not cause a huge
    // allocation.
    sub.Check(16, size_t(groups) * 12, what);
    TSegmentedCoverage t;
    t.Groups.resize(groups);
    for (size_t i = 0; i < groups; ++i) {
        t.Groups[i] = {sub.U32(16 + 12 * i, what), sub.U32(20 + 12 * i, what), sub.U32(24 + 12 * i, what)};
        if (t.Groups[i].endCharCode < t.Groups[i].startCharCode)
            RaiseDamagedFont(QStringLiteral("a format 12 cmap group runs backwards"));
    }
    // Lookup halves over the group ends; sorting by start puts those in order too when groups do
    // not overlap.
    std::sort(t.Groups.begin(), t.Groups.end(),
              [](const auto& a, const auto& b) { return a.startCharCode < b.startCharCode; });
    table = std::move(t);
}

void CmapTableClass::LoadCmapTable(const TTFView& fileStart) {
    TrueTypeTable::Load(fileStart);
    const TTFView& cmap = FBytes;
    const char* what = "the cmap table";
    const uint16_t numTables = cmap.U16(2, what);
    cmap.Check(4, size_t(numTables) * 8, what);
    for (size_t r = 0; r < numTables; ++r) {
        const uint16_t platform = cmap.U16(4 + 8 * r, what);
        const uint16_t encoding = cmap.U16(6 + 8 * r, what);
        const uint32_t offset = cmap.U32(8 + 8 * r, what);
        // This read also proves that offset lies inside cmap, so the subtraction below cannot
        // wrap.
        const uint16_t format = cmap.U16(offset, "a cmap subtable");
        // A subtable ends where its length says, but never past the end of cmap.
        size_t length = cmap.Size() - offset;
        if (format == 0 || format == 4)
            length = std::min<size_t>(length, cmap.U16(offset + 2, "a cmap subtable"));
        else if (format == 12)
            length = std::min<size_t>(length, cmap.U32(offset + 4, "a cmap subtable"));
        const TTFView sub = cmap.Sub(offset, length, "a cmap subtable");
        const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
        if (format == 12 && unicode) {
            // The first Unicode subtable with content wins, and later records are not parsed
            // again. For the symbol and Macintosh tables below, a later record replaces an earlier
            // one.
            if (FFullCmap.Empty()) ReadFormat12(sub, FFullCmap);
        } else if (format == 4 && unicode) {
            if (FWinCmap.Empty()) ReadFormat4(sub, FWinCmap);
        } else if (format == 4 && platform == 3 && encoding == 0) {
            ReadFormat4(sub, FSymbolCmap);
        } else if (format == 4 && platform == 1 && encoding == 0) {
            ReadFormat4(sub, FMacCmap);
        } else if (format == 0 && platform == 1 && encoding == 0) {
            sub.Check(6, 256, "a format 0 cmap subtable");
            if (!FByteEncodingSubTable) FByteEncodingSubTable = std::make_unique<TCmapByteEncodingSubTable>();
            for (size_t i = 0; i < 256; ++i) (*FByteEncodingSubTable)[i] = sub.U8(6 + i, what);
        }
    }
}

uint16_t CmapTableClass::GetGlyphIndex(uint32_t character) const {
    uint16_t glyph = FFullCmap.Lookup(character);
    if (!glyph) glyph = FWinCmap.Lookup(character);
    if (!glyph) glyph = FSymbolCmap.Lookup(character);
    // Symbol fonts place their characters in the private area at U+F000.
    if (!glyph && character <= 0xFF && !FSymbolCmap.Empty()) glyph = FSymbolCmap.Lookup(0xF000 | character);
    // Besides keeping the Macintosh tables to low characters, this return keeps the index into the
    // 256-entry array in range.
    if (character > 0xFF) return glyph;
    if (!glyph) glyph = FMacCmap.Lookup(character);
    if (!glyph && FByteEncodingSubTable) glyph = (*FByteEncodingSubTable)[character];
    return glyph;
}

} // namespace vekora
