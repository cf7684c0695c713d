// Fuzz target: a font file as the PDF export reads it. Every input must end in a result or an
// EInvalidTTFFormat/Exception, never in a read outside the image.

#include "export/pdf/vekTrueTypeCollection.h"
#include "export/pdf/vekTrueTypeFont.h"
#include <QtCore/QByteArray>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace vekora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of its own, so that a read one byte past the input is caught.
    const QByteArray image(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        TrueTypeCollection collection;
        collection.Initialize(reinterpret_cast<const uint8_t*>(image.constData()), size_t(image.size()));
        for (const auto& font : collection.FontCollection()) {
            try {
                font->PrepareFont(TrueTypeCollection::DroppedTags());
                std::vector<uint16_t> glyphs;
                std::vector<uint32_t> widths;
                QList<uint16_t> components;
                font->GetGlyphIndices(QString::fromUtf16(u"Aa \u00e9\u0416\u03a9\u2002\U0001D400"), glyphs,
                                      widths, false, components);
                OUTLINETEXTMETRICW metrics;
                font->GetOutlineTextMetrics(metrics);
                QList<int> keep;
                for (uint16_t g : glyphs) keep.append(g);
                for (uint16_t g : components) keep.append(g);
                keep.append(1);
                font->SetUsedGlyphs(keep);
                QByteArray subset;
                font->PackFont(false, true, nullptr, subset);
            } catch (const Exception&) {
            }
        }
    } catch (const Exception&) {
    }
    return 0;
}
