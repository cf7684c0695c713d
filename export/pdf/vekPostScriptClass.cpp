/*
 * Reads the 32-byte header of the post table into a struct and writes that struct back when a font
 * is packed. Load has to run first, as Save takes its values from the struct; whatever follows the
 * header in the source is not carried over.
 */
#include "export/pdf/vekPostScriptClass.h"

namespace vekora {

void PostScriptClass::Load(const TTFView& fileStart) {
    TrueTypeTable::Load(fileStart);
    const char* what = "the post table";
    FBytes.Check(0, 32, what);
    PostScript.Version = FBytes.U32(0, what);
    PostScript.ItalicAngle = FBytes.S32(4, what);
    PostScript.underlinePosition = FBytes.S16(8, what);
    PostScript.underlineThickness = FBytes.S16(10, what);
    PostScript.isFixedPitch = FBytes.U32(12, what);
    PostScript.minMemType42 = FBytes.U32(16, what);
    PostScript.maxMemType42 = FBytes.U32(20, what);
    PostScript.minMemType1 = FBytes.U32(24, what);
    PostScript.maxMemType1 = FBytes.U32(28, what);
}

uint32_t PostScriptClass::Save(QByteArray& image, uint32_t position) {
    // Format 3.0 declares that no glyph names follow, which fits the 32 bytes stored below.
    // Another source format, such as 2.0, would promise name data that is not written.
    PostScript.Version = 0x00030000;
    uint8_t header[32];
    PutUInt32(header, PostScript.Version);
    PutUInt32(header + 4, uint32_t(PostScript.ItalicAngle));
    PutUInt16(header + 8, uint16_t(PostScript.underlinePosition));
    PutUInt16(header + 10, uint16_t(PostScript.underlineThickness));
    PutUInt32(header + 12, PostScript.isFixedPitch);
    PutUInt32(header + 16, PostScript.minMemType42);
    PutUInt32(header + 20, PostScript.maxMemType42);
    PutUInt32(header + 24, PostScript.minMemType1);
    PutUInt32(header + 28, PostScript.maxMemType1);
    return StoreTable(image, position, header, 32);
}

} // namespace vekora
