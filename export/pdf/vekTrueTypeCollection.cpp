/*
 * Splits a font file image into font objects, finds one by family and style, and has it packed.
 * Initialize only notes where each font starts; the tables are parsed when a lookup first reaches
 * that font. Both style lookups translate the family name, walk the fonts in file order and stop
 * at the first match, so later fonts can stay unparsed. FamilyItem and Item skip fonts that are
 * not loaded yet. Initialize empties the list first, which ends the life of font pointers handed
 * out earlier.
 */
#include "export/pdf/vekTrueTypeCollection.h"

#include <array>
#include <utility>

namespace vekora {

namespace {

// Bits 5 and 0 of fsSelection in the OS/2 table, so a mask from StyleMask compares directly with
// SelectionFlags.
constexpr uint16_t BoldFlag = 0x20, ItalicFlag = 0x01;

} // namespace

TrueTypeCollection::~TrueTypeCollection() = default;

const std::vector<TablesID>& TrueTypeCollection::DroppedTags() {
    static const std::vector<TablesID> tags{TTFTag("EBLC"), TTFTag("EBDT"), TTFTag("hdmx"), TTFTag("VDMX"),
                                            TTFTag("DSIG")};
    return tags;
}

QString TrueTypeCollection::SubstituteFamilyName(const QString& family) {
    static const std::array<std::pair<const char16_t*, const char*>, 5> map{{
        {u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF", "MS Gothic"},
        {u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF", "MS PGothic"},
        {u"\uFF2D\uFF33 \u660E\u671D", "MS Mincho"},
        {u"\uFF2D\uFF33 \uFF30\u660E\u671D", "MS PMincho"},
        {u"\u30E1\u30A4\u30EA\u30AA", "Meiryo"},
    }};
    for (const auto& [localised, english] : map)
        if (family == QString::fromUtf16(localised)) return QString::fromLatin1(english);
    return family;
}

uint16_t TrueTypeCollection::StyleMask(const TFont& font) {
    return (font.Style.Contains(fsBold) ? BoldFlag : 0) | (font.Style.Contains(fsItalic) ? ItalicFlag : 0);
}

void TrueTypeCollection::Initialize(const uint8_t* data, size_t size) {
    fonts_collection.clear();
    const TTFView image(data, size);
    if (!image.Contains(0, 4)) throw EInvalidTTFFormat(QStringLiteral("TrueType font format error"));
    const uint32_t kind = image.U32(0, "the file header");
    if (kind == 0x00010000) {
        // A plain font becomes a collection of one, with its table directory at offset 0.
        fonts_collection.push_back(std::make_unique<TrueTypeFont>(image, ChecksumFaultAction::Warn, 0));
        return;
    }
    if (kind != TTFTag("ttcf")) throw EInvalidTTFFormat(QStringLiteral("TrueType font format error"));
    const char* what = "the collection header";
    const uint32_t version = image.U32(4, what);
    if (version != 0x00010000 && version != 0x00020000)
        throw Exception(QStringLiteral("Unknown font collection version"));
    const uint32_t count = image.U32(8, what);
    image.Check(12, size_t(count) * 4, what);
    for (size_t i = 0; i < count; ++i) {
        // Offsets in a collection count from the start of the file, so each font gets the whole
        // image plus the place of its own directory, whose fixed part takes 12 bytes.
        const uint32_t offset = image.U32(12 + 4 * i, what);
        image.Check(offset, 12, "a font of the collection");
        fonts_collection.push_back(std::make_unique<TrueTypeFont>(image, ChecksumFaultAction::Warn, offset));
    }
}

TrueTypeFont* TrueTypeCollection::Loaded(size_t index) {
    // index must be below the size of the list; it is not tested here.
    TrueTypeFont* font = fonts_collection[index].get();
    if (!font->IsLoaded()) font->PrepareFont(DroppedTags());
    return font;
}

TrueTypeFont* TrueTypeCollection::GetTrueTypeFont(const TFont& font, bool raiseIfMissing) {
    const QString family = SubstituteFamilyName(font.Family);
    const uint16_t mask = StyleMask(font);
    for (size_t i = 0; i < fonts_collection.size(); ++i) {
        TrueTypeFont* candidate = Loaded(i);
        // Both style bits must agree: a bold italic face (0x21) does not answer a request for bold
        // (0x20).
        if (candidate->FamilyName() == family &&
            (candidate->SelectionFlags() & (BoldFlag | ItalicFlag)) == mask)
            return candidate;
    }
    if (raiseIfMissing) throw Exception(QStringLiteral("Font not found in collection."));
    return nullptr;
}

void TrueTypeCollection::PackFont(const TFont& font, const QList<uint16_t>& glyphs, QByteArray& result,
                                  TStream* stream) {
    if (fonts_collection.empty()) return;
    const QString family = SubstituteFamilyName(font.Family);
    const uint16_t mask = StyleMask(font);
    TrueTypeFont* chosen = nullptr;
    for (size_t i = 0; i < fonts_collection.size() && !chosen; ++i) {
        TrueTypeFont* candidate = Loaded(i);
        // Looser than GetTrueTypeFont, as extra style bits are accepted: a request for bold (0x20)
        // takes a bold italic face (0x21) if that comes first.
        if (candidate->FamilyName() == family && (mask == 0 || (candidate->SelectionFlags() & mask) == mask))
            chosen = candidate;
    }
    if (!chosen) chosen = Loaded(fonts_collection.size() - 1);
    QList<int> keep;
    keep.reserve(glyphs.size());
    for (uint16_t g : glyphs) keep.append(g);
    chosen->SetUsedGlyphs(keep);
    // The true says that the list already holds glyph indexes, so no cmap lookup is made.
    chosen->PackFont(false, true, stream, result);
}

TrueTypeFont* TrueTypeCollection::FamilyItem(const QString& name) const {
    for (const auto& font : fonts_collection)
        if (font->IsLoaded() && font->FamilyName() == name) return font.get();
    throw Exception(QStringLiteral("Font not found in collection"));
}

TrueTypeFont* TrueTypeCollection::Item(const QString& name) const {
    for (const auto& font : fonts_collection)
        if (font->IsLoaded() && font->FullName() == name) return font.get();
    throw Exception(QStringLiteral("Font not found in collection"));
}

} // namespace vekora
