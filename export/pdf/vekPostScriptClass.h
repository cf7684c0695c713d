#pragma once
// The PostScript table (post); a subset keeps its header only (version 3.0, no glyph names).

#include "export/pdf/vekTrueTypeTable.h"

namespace vekora {

struct PostScript {
    uint32_t Version = 0;
    int32_t ItalicAngle = 0;
    int16_t underlinePosition = 0, underlineThickness = 0;
    uint32_t isFixedPitch = 0;
    uint32_t minMemType42 = 0, maxMemType42 = 0, minMemType1 = 0, maxMemType1 = 0;
};

class PostScriptClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;
    void Load(const TTFView& fileStart) override;
    uint32_t Save(QByteArray& image, uint32_t position) override;

    vekora::PostScript PostScript;
};

} // namespace vekora
