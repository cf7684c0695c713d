/*
 * Decodes the GSUB version and the three list offsets that follow it, without following the
 * offsets to the lists.
 */
#include "export/pdf/vekGlyphSubstitutionClass.h"

namespace vekora {

void GlyphSubstitutionClass::Load(const TTFView& fileStart) {
    TrueTypeTable::Load(fileStart);
    const char* what = "the GSUB table";
    Header.Version = FBytes.U32(0, what);
    Header.ScriptList = FBytes.U16(4, what);
    Header.FeatureList = FBytes.U16(6, what);
    Header.LookupList = FBytes.U16(8, what);
}

} // namespace vekora
