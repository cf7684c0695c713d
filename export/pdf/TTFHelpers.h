#pragma once
// Byte-order routines and the bounds-checked view over a TrueType file image that every table reader
// uses: a font file comes from the user, so no offset, length or count in it is trusted.

#include "rtl/SysUtils.h"
#include <QtCore/QString>
#include <cstddef>
#include <cstdint>

namespace vekora {

// Raised for an image that is not a TrueType font or collection, and for one that is damaged
// (a table, record or glyph that lies outside the file, a count that does not fit).
VEK_DECLARE_EXCEPTION(EInvalidTTFFormat, Exception)

// A table tag: its four bytes read as a big-endian number, so "glyf" is g, l, y, f and tags sort in
// the byte order of their characters.
using TablesID = uint32_t;

constexpr TablesID TTFTag(const char (&tag)[5]) {
    return (TablesID(uint8_t(tag[0])) << 24) | (TablesID(uint8_t(tag[1])) << 16) |
           (TablesID(uint8_t(tag[2])) << 8) | TablesID(uint8_t(tag[3]));
}

QString TTFTagText(TablesID tag);

// Raises EInvalidTTFFormat with a text that says the font file is damaged and where.
[[noreturn]] void RaiseDamagedFont(const QString& detail);

class TTF_Helpers {
public:
    static uint16_t SwapUInt16(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }
    static int16_t SwapInt16(int16_t v) { return int16_t(SwapUInt16(uint16_t(v))); }
    static uint32_t SwapUInt32(uint32_t v) {
        return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
    }
    static int32_t SwapInt32(int32_t v) { return int32_t(SwapUInt32(uint32_t(v))); }
    static const uint8_t* Increment(const uint8_t* p, size_t count) { return p + count; }

    // Big-endian stores into a buffer the caller has sized.
    static void PutUInt16(uint8_t* p, uint16_t v) {
        p[0] = uint8_t(v >> 8);
        p[1] = uint8_t(v);
    }
    static void PutUInt32(uint8_t* p, uint32_t v) {
        p[0] = uint8_t(v >> 24);
        p[1] = uint8_t(v >> 16);
        p[2] = uint8_t(v >> 8);
        p[3] = uint8_t(v);
    }
};

// A read-only window of a file image. Every read names the place it reads and raises
// EInvalidTTFFormat when that place is not wholly inside the window.
class TTFView {
public:
    TTFView() = default;
    TTFView(const uint8_t* data, size_t size) : FData(data), FSize(size) {}

    const uint8_t* Data() const { return FData; }
    size_t Size() const { return FSize; }
    bool Contains(size_t offset, size_t length) const { return offset <= FSize && length <= FSize - offset; }

    uint8_t U8(size_t offset, const char* what) const {
        Check(offset, 1, what);
        return FData[offset];
    }
    uint16_t U16(size_t offset, const char* what) const {
        Check(offset, 2, what);
        return uint16_t((FData[offset] << 8) | FData[offset + 1]);
    }
    int16_t S16(size_t offset, const char* what) const { return int16_t(U16(offset, what)); }
    uint32_t U32(size_t offset, const char* what) const {
        Check(offset, 4, what);
        return (uint32_t(FData[offset]) << 24) | (uint32_t(FData[offset + 1]) << 16) |
               (uint32_t(FData[offset + 2]) << 8) | uint32_t(FData[offset + 3]);
    }
    int32_t S32(size_t offset, const char* what) const { return int32_t(U32(offset, what)); }
    uint64_t U64(size_t offset, const char* what) const {
        return (uint64_t(U32(offset, what)) << 32) | U32(offset + 4, what);
    }
    // The window [offset, offset + length).
    TTFView Sub(size_t offset, size_t length, const char* what) const {
        Check(offset, length, what);
        return TTFView(FData + offset, length);
    }

    void Check(size_t offset, size_t length, const char* what) const {
        if (!Contains(offset, length)) RaiseOutside(what);
    }

private:
    [[noreturn]] static void RaiseOutside(const char* what);

    const uint8_t* FData = nullptr;
    size_t FSize = 0;
};

// The wrap-around sum of big-endian 32-bit words; a last partial word counts its missing low-order
// bytes as zero.
uint32_t TTFChecksum(const uint8_t* data, size_t length);

} // namespace vekora
