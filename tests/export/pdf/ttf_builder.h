/*
 * Values are appended big-endian to byte arrays by the small Put functions, and the table builders
 * return such arrays by value, so the parts nest freely. Subtables from the format functions go
 * into Cmap through its records; glyph data, names and a finished cmap go into FontSpec. BuildFont
 * lays the tables out behind a directory and fills in the font-wide checksum last, because that
 * depends on the other bytes. Nothing here checks its input, so a caller can also describe
 * inconsistent fonts.
 */
#pragma once
// Builds small TrueType files for tests: glyph data, cmap subtables, name records and whatever extra
// table a case needs, with a correct directory and checksums.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <array>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ttftest {

// Keeps the low 16 bits, so negative numbers are passed as uint16_t: -200 is stored as FF 38.
inline void Put16(QByteArray& b, uint32_t v) {
    b.append(char(v >> 8));
    b.append(char(v));
}
inline void Put32(QByteArray& b, uint32_t v) {
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}
// Overwrites in place, so the four bytes from at must already exist.
inline void Set32(QByteArray& b, qsizetype at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (24 - 8 * i));
}
inline uint32_t Get32(const QByteArray& b, qsizetype at) {
    uint32_t v = 0;
    // Without the uint8_t cast a byte from 0x80 up could be sign-extended and spoil the higher
    // bits.
    for (int i = 0; i < 4; ++i) v = (v << 8) | uint8_t(b[at + i]);
    return v;
}
inline uint16_t Get16(const QByteArray& b, qsizetype at) {
    return uint16_t((uint8_t(b[at]) << 8) | uint8_t(b[at + 1]));
}

// Adds big-endian 32-bit words modulo 2^32. Bytes missing from the last word count as zero, so
// unpadded data gives the same sum as its padded copy in the font: 00 01 02 adds 0x00010200.
inline uint32_t Checksum(const QByteArray& b, qsizetype from, qsizetype length) {
    uint32_t sum = 0;
    for (qsizetype i = 0; i < length; i += 4) {
        uint32_t w = 0;
        for (int k = 0; k < 4; ++k) w = (w << 8) | (i + k < length ? uint8_t(b[from + i + k]) : 0);
        sum += w;
    }
    return sum;
}

// A one-point simple glyph with the given box (16 bytes).
inline QByteArray SimpleGlyph(int16_t xMax = 100, int16_t yMax = 100) {
    QByteArray g;
    Put16(g, 1);
    Put16(g, 0), Put16(g, 0), Put16(g, uint16_t(xMax)), Put16(g, uint16_t(yMax));
    Put16(g, 0);          // end point of contour 0
    Put16(g, 0);          // no instructions
    g.append(char(0x31)); // on curve, x and y the same as before
    // Pads 15 bytes to 16, since short loca offsets can only express even positions.
    g.append(char(0));
    return g;
}

struct Component {
    uint16_t flags;
    uint16_t glyph;
};

// A composite glyph; each component's argument and scale bytes follow its flags (zeros).
inline QByteArray CompositeGlyph(const std::vector<Component>& components) {
    QByteArray g;
    // A contour count of -1 marks the glyph as composite.
    Put16(g, 0xFFFF);
    Put16(g, 0), Put16(g, 0), Put16(g, 100), Put16(g, 100);
    for (size_t i = 0; i < components.size(); ++i) {
        uint16_t flags = components[i].flags;
        // The "more components" bit follows the position in the list, whatever the caller set, so
        // that a reader stops exactly after the last component.
        if (i + 1 < components.size())
            flags |= 0x0020;
        else
            flags &= ~0x0020;
        Put16(g, flags);
        Put16(g, components[i].glyph);
        // Bit 0x0001 means two 16-bit arguments instead of two bytes. Of the scale bits the first
        // one set decides the size; flags 0x0009 give 2 + 2 + 4 + 2 = 10 bytes for the component.
        g.append(QByteArray((flags & 0x0001) ? 4 : 2, '\0'));
        if (flags & 0x0008)
            g.append(QByteArray(2, '\0'));
        else if (flags & 0x0040)
            g.append(QByteArray(4, '\0'));
        else if (flags & 0x0080)
            g.append(QByteArray(8, '\0'));
    }
    if (g.size() % 2) g.append('\0');
    return g;
}

// Both ends are inclusive. A glyph list needs end - start + 1 entries, and a reader still adds
// delta to its nonzero entries, so delta is 0 when the list holds the final glyphs.
struct Segment {
    uint16_t start, end;
    int16_t delta;
    std::vector<uint16_t> glyphs; // when not empty: mapped through the glyph index array
};

// A format 4 subtable of the given segments (the closing 0xFFFF segment is added).
inline QByteArray Format4(std::vector<Segment> segs) {
    // Delta 1 wraps 0xFFFF round to glyph 0. Segments are written in the order given, so the
    // caller passes them ascending.
    segs.push_back({0xFFFF, 0xFFFF, 1, {}});
    const uint16_t n = uint16_t(segs.size());
    QByteArray s;
    Put16(s, 4), Put16(s, 0), Put16(s, 0);
    Put16(s, n * 2), Put16(s, 0), Put16(s, 0), Put16(s, 0);
    for (auto& g : segs) Put16(s, g.end);
    Put16(s, 0);
    for (auto& g : segs) Put16(s, g.start);
    for (auto& g : segs) Put16(s, uint16_t(g.delta));
    // Glyph index array entries follow the idRangeOffset array, in segment order.
    std::vector<uint16_t> array;
    for (uint16_t i = 0; i < n; ++i) {
        if (segs[i].glyphs.empty()) {
            Put16(s, 0);
            continue;
        }
        // The offset counts bytes from this entry itself: over the rest of the offset array, then
        // over the glyphs already collected. With n = 3, i = 1 and two glyphs collected it is (3 -
        // 1 + 2) * 2 = 8.
        Put16(s, uint16_t((n - i + array.size()) * 2));
        array.insert(array.end(), segs[i].glyphs.begin(), segs[i].glyphs.end());
    }
    for (uint16_t g : array) Put16(s, g);
    // The length, written as 0 above, is known only now.
    s[2] = char(s.size() >> 8), s[3] = char(s.size());
    return s;
}

// One segment per mapped character.
inline QByteArray Format4(const std::map<uint16_t, uint16_t>& map) {
    std::vector<Segment> segs;
    // The map's order gives ascending segments. The difference works modulo 65536: character 65 to
    // glyph 3 stores -62.
    for (auto [c, g] : map) segs.push_back({c, c, int16_t(g - c), {}});
    return Format4(segs);
}

// A group is first character, last character and first glyph; {0x1F600, 0x1F602, 5} maps to glyphs
// 5, 6 and 7.
inline QByteArray Format12(const std::vector<std::array<uint32_t, 3>>& groups) {
    QByteArray s;
    Put16(s, 12), Put16(s, 0);
    Put32(s, uint32_t(16 + 12 * groups.size()));
    Put32(s, 0);
    Put32(s, uint32_t(groups.size()));
    for (auto& g : groups) Put32(s, g[0]), Put32(s, g[1]), Put32(s, g[2]);
    return s;
}

inline QByteArray Format0(const std::map<uint8_t, uint8_t>& map) {
    QByteArray s;
    // 262 is the 6-byte header plus one glyph byte for each of 256 codes; unmapped codes stay at
    // glyph 0.
    Put16(s, 0), Put16(s, 262), Put16(s, 0);
    QByteArray ids(256, '\0');
    for (auto [c, g] : map) ids[c] = char(g);
    return s + ids;
}

struct CmapRecord {
    uint16_t platform, encoding;
    QByteArray subtable;
};

inline QByteArray Cmap(const std::vector<CmapRecord>& records) {
    QByteArray t;
    Put16(t, 0), Put16(t, uint16_t(records.size()));
    // Offsets count from the start of the cmap table, so with one record the first subtable is at
    // 12.
    uint32_t offset = uint32_t(4 + 8 * records.size());
    for (auto& r : records) {
        Put16(t, r.platform), Put16(t, r.encoding), Put32(t, offset);
        offset += uint32_t(r.subtable.size());
    }
    for (auto& r : records) t += r.subtable;
    return t;
}

struct NameRecord {
    uint16_t platform, encoding, nameID;
    QString text;
};

inline QByteArray Name(const std::vector<NameRecord>& records) {
    QByteArray strings, t;
    Put16(t, 0), Put16(t, uint16_t(records.size())), Put16(t, uint16_t(6 + 12 * records.size()));
    for (auto& r : records) {
        QByteArray s;
        // Platform 1 gets UTF-8, one byte per character for ASCII text; the others get UTF-16 code
        // units, surrogate pairs included.
        if (r.platform == 1)
            s = r.text.toUtf8();
        else
            for (QChar c : r.text) Put16(s, c.unicode());
        Put16(t, r.platform), Put16(t, r.encoding), Put16(t, 0), Put16(t, r.nameID);
        Put16(t, uint16_t(s.size())), Put16(t, uint16_t(strings.size()));
        strings += s;
    }
    return t + strings;
}

struct FontSpec {
    QString family = QStringLiteral("Test Sans");
    uint16_t fsSelection = 0x40;
    // Short offsets are stored halved, so false needs glyphs of even length and at most 131070
    // bytes in total.
    bool longLoca = true;
    uint16_t unitsPerEm = 1000;
    std::vector<QByteArray> glyphs;          // glyph data; empty for a glyph without outline
    std::vector<uint16_t> advances;          // one per metric
    QByteArray cmap;                         // whole cmap table; a default maps nothing
    std::vector<NameRecord> names;           // default: Windows family and full name
    std::map<std::string, QByteArray> extra; // more tables by tag
    int16_t xAvgCharWidth = 500;
};

// The font: tables in tag order, each 4-byte aligned, with checksums and checkSumAdjustment.
inline QByteArray BuildFont(const FontSpec& spec) {
    // Tags in extra must have four characters. The tables built below replace extra ones of the
    // same tag, except cmap and name, where the extra one wins.
    std::map<std::string, QByteArray> tables = spec.extra;
    const size_t n = spec.glyphs.size();
    QByteArray glyf, loca;
    // One entry more than there are glyphs, to give the last one its end. Glyph sizes 16 and 0
    // give 0, 16, 16; equal neighbours mean no outline.
    for (size_t i = 0; i <= n; ++i) {
        if (spec.longLoca)
            Put32(loca, uint32_t(glyf.size()));
        else
            Put16(loca, uint32_t(glyf.size() / 2));
        if (i < n) glyf += spec.glyphs[i];
    }
    tables["glyf"] = glyf;
    tables["loca"] = loca;
    QByteArray head;
    // The third value, checkSumAdjustment, has to stay 0 until the whole font is summed.
    Put32(head, 0x00010000), Put32(head, 0x00010000), Put32(head, 0), Put32(head, 0x5F0F3CF5);
    Put16(head, 0), Put16(head, spec.unitsPerEm);
    Put32(head, 0), Put32(head, 0), Put32(head, 0), Put32(head, 0);
    Put16(head, 0), Put16(head, uint16_t(-200)), Put16(head, 1000), Put16(head, 900);
    Put16(head, 0), Put16(head, 8), Put16(head, 2), Put16(head, spec.longLoca ? 1 : 0), Put16(head, 0);
    tables["head"] = head;
    QByteArray hhea;
    Put32(hhea, 0x00010000), Put16(hhea, 800), Put16(hhea, uint16_t(-200)), Put16(hhea, 90);
    Put16(hhea, 1000);
    for (int i = 0; i < 11; ++i) Put16(hhea, 0);
    Put16(hhea, uint16_t(spec.advances.size()));
    tables["hhea"] = hhea;
    QByteArray hmtx;
    for (uint16_t a : spec.advances) Put16(hmtx, a), Put16(hmtx, 0);
    // Glyphs beyond the advances get a side bearing only and share the last advance.
    for (size_t i = spec.advances.size(); i < n; ++i) Put16(hmtx, 0);
    tables["hmtx"] = hmtx;
    QByteArray maxp;
    Put32(maxp, 0x00010000), Put16(maxp, uint16_t(n));
    for (int i = 0; i < 13; ++i) Put16(maxp, 0);
    tables["maxp"] = maxp;
    QByteArray os2(96, '\0');
    // Fields are set at their fixed offsets, high byte first: 1 * 256 + 144 = 400.
    os2[0] = 0, os2[1] = 4;
    os2[2] = char(spec.xAvgCharWidth >> 8), os2[3] = char(spec.xAvgCharWidth);
    os2[4] = 1, os2[5] = char(144); // weight 400
    os2[62] = char(spec.fsSelection >> 8), os2[63] = char(spec.fsSelection);
    os2[74] = 3, os2[75] = char(0x20); // usWinAscent 800
    os2[76] = 0, os2[77] = char(200);  // usWinDescent 200
    tables["OS/2"] = os2;
    QByteArray post;
    // Version 3 carries no glyph names; the italic angle is -12 degrees in 16.16 fixed point.
    Put32(post, 0x00030000), Put32(post, uint32_t(-12 << 16));
    for (int i = 0; i < 6; ++i) Put32(post, 0);
    tables["post"] = post;
    if (!tables.count("cmap"))
        tables["cmap"] =
            spec.cmap.isEmpty() ? Cmap({{3, 1, Format4(std::map<uint16_t, uint16_t>{})}}) : spec.cmap;
    if (!tables.count("name"))
        tables["name"] = Name(spec.names.empty() ? std::vector<NameRecord>{{3, 1, 1, spec.family},
                                                                           {3, 1, 4, spec.family + " Full"}}
                                                 : spec.names);

    QByteArray font;
    Put32(font, 0x00010000), Put16(font, uint16_t(tables.size()));
    Put16(font, 0), Put16(font, 0), Put16(font, 0);
    uint32_t offset = uint32_t(12 + 16 * tables.size());
    QByteArray body;
    // The map sorts tags by byte value, capitals first, as a binary search of the directory
    // expects. The recorded length leaves out the padding, which only keeps the next offset a
    // multiple of 4.
    for (auto& [tag, data] : tables) {
        font.append(tag.c_str(), 4);
        Put32(font, Checksum(data, 0, data.size()));
        Put32(font, offset + uint32_t(body.size()));
        Put32(font, uint32_t(data.size()));
        body += data;
        while (body.size() % 4) body.append('\0');
    }
    font += body;
    // Finds the head entry by its rank and reads the offset field 8 bytes into it; by default head
    // is fourth, so 12 + 16 * 3 + 8 = 68.
    const qsizetype headAt =
        qsizetype(Get32(font, 12 + 16 * qsizetype(std::distance(tables.begin(), tables.find("head"))) + 8));
    // Makes the whole file sum to 0xB1B0AFBA. The head checksum in the directory was taken with
    // this field at 0 and stays that way.
    Set32(font, headAt + 8, 0xB1B0AFBAu - Checksum(font, 0, font.size()));
    return font;
}

} // namespace ttftest
