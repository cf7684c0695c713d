// Fuzz target: the layout tables of a face (GSUB, GPOS, kern) as the text-width bound reads them. The
// first four bytes give the sizes of the first two tables, the rest is the third. Every input must end in
// a layout or a refusal, never in a read outside the tables; a layout never lets a glyph shrink.

#include "core/platform/vekFaceBounds.h"
#include <QtCore/QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    using namespace vekora;
    if (Size < 4) return 0;
    const std::size_t GsubSize = std::size_t(Data[0]) << 8 | Data[1];
    const std::size_t GposSize = std::size_t(Data[2]) << 8 | Data[3];
    std::size_t At = 4;
    // Copies of their own, so that a read one byte past a table is caught.
    const auto Take = [&](std::size_t Want) {
        const std::size_t N = std::min(Want, Size - At);
        const QByteArray Table(reinterpret_cast<const char*>(Data + At), qsizetype(N));
        At += N;
        return Table;
    };
    const QByteArray Gsub = Take(GsubSize);
    const QByteArray Gpos = Take(GposSize);
    const QByteArray Kern = Take(Size - At);
    TvekFaceLayout Layout;
    if (vekReadFaceLayout(Gsub, Gpos, Kern, Layout)) {
        if (Layout.GrowthUnits < 0 || Layout.GrowthTerms < 0) std::abort();
        for (const double Extra : Layout.ExtraUnits)
            if (Extra < 0) std::abort();
    }
    return 0;
}
