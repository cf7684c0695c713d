#pragma once
// A TrueType file image in memory, a single font or a 'ttcf' collection: finding the font that matches
// a platform font and packing its subset.

#include "core/platform/Graphics.h"
#include "export/pdf/TTFHelpers.h"
#include "export/pdf/vekTrueTypeFont.h"
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <memory>
#include <vector>

namespace vekora {

class TStream;

class TrueTypeCollection : public TTF_Helpers {
public:
    TrueTypeCollection() = default;
    ~TrueTypeCollection();
    TrueTypeCollection(const TrueTypeCollection&) = delete;
    TrueTypeCollection& operator=(const TrueTypeCollection&) = delete;

    // Reads the image (which must stay valid and unchanged while the collection is used) and creates
    // one font per font of the file, none loaded yet. Raises EInvalidTTFFormat for an image that is
    // neither a TrueType font nor a collection, or whose collection header is damaged.
    void Initialize(const uint8_t* data, size_t size);
    // The first font with the family of font whose bold and italic flags are those of font's style;
    // nil (or, with raiseIfMissing, an exception) when none matches.
    TrueTypeFont* GetTrueTypeFont(const TFont& font, bool raiseIfMissing);
    // The subset of the font that matches font's family and style (any face of the family when the
    // style is regular, the last font when none matches) with the given glyphs; empty for an empty
    // collection. stream is not used.
    void PackFont(const TFont& font, const QList<uint16_t>& glyphs, QByteArray& result, TStream* stream);
    // The first loaded font whose family name (FamilyItem) or full name (Item) is name.
    TrueTypeFont* FamilyItem(const QString& name) const;
    TrueTypeFont* Item(const QString& name) const;
    const std::vector<std::unique_ptr<TrueTypeFont>>& FontCollection() const { return fonts_collection; }

    // The tables a loaded font leaves out.
    static const std::vector<TablesID>& DroppedTags();
    // The English family name searched in place of a localised Japanese one; other names unchanged.
    static QString SubstituteFamilyName(const QString& family);

private:
    static uint16_t StyleMask(const TFont& font);
    TrueTypeFont* Loaded(size_t index);

    std::vector<std::unique_ptr<TrueTypeFont>> fonts_collection;
};

} // namespace vekora
