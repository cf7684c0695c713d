/*
 * Parses one font of a file image, answers questions about text and metrics from its tables, and
 * writes a reduced copy with chosen glyphs. PrepareFont comes first: it creates an object per
 * directory record, loads them and sets the typed pointers the other methods read through;
 * ListOfTables owns those objects. Text goes through cmap, loca, glyf and hmtx, and the result is
 * cached per character. PackFont rewrites glyf and loca in the loaded tables themselves, so later
 * lookups on the same font see the reduced glyph set.
 */
#include "export/pdf/vekTrueTypeFont.h"

#include "export/pdf/vekCmapTableClass.h"
#include "export/pdf/vekFontHeaderClass.h"
#include "export/pdf/vekGlyphSubstitutionClass.h"
#include "export/pdf/vekGlyphTableClass.h"
#include "export/pdf/vekHorizontalHeaderClass.h"
#include "export/pdf/vekHorizontalMetrixClass.h"
#include "export/pdf/vekIndexToLocationClass.h"
#include "export/pdf/vekKerningTableClass.h"
#include "export/pdf/vekMaximumProfileClass.h"
#include "export/pdf/vekNameTableClass.h"
#include "export/pdf/vekOS2WindowsMetricsClass.h"
#include "export/pdf/vekPostScriptClass.h"
#include "export/pdf/vekPreProgramClass.h"
#include "export/pdf/vekTrueTypeTable.h"
#include <algorithm>
#include <deque>

namespace vekora {

namespace {

template <class T> std::unique_ptr<TrueTypeTable> MakeTable(const TableEntry& entry) {
    return std::make_unique<T>(entry);
}

// The class that reads a table of the given tag (plain TrueTypeTable for tags no lookup needs).
std::unique_ptr<TrueTypeTable> CreateTable(const TableEntry& entry) {
    // The class chosen for a tag must agree with the static_cast for that tag in LoadCoreTables;
    // changing one side alone makes the cast undefined.
    switch (entry.tag) {
    case TTFTag("glyf"): return MakeTable<GlyphTableClass>(entry);
    case TTFTag("hhea"): return MakeTable<HorizontalHeaderClass>(entry);
    case TTFTag("OS/2"): return MakeTable<OS2WindowsMetricsClass>(entry);
    case TTFTag("GSUB"): return MakeTable<GlyphSubstitutionClass>(entry);
    case TTFTag("loca"): return MakeTable<IndexToLocationClass>(entry);
    case TTFTag("head"): return MakeTable<FontHeaderClass>(entry);
    case TTFTag("name"): return MakeTable<NameTableClass>(entry);
    case TTFTag("maxp"): return MakeTable<MaximumProfileClass>(entry);
    case TTFTag("kern"): return MakeTable<KerningTableClass>(entry);
    case TTFTag("cmap"): return MakeTable<CmapTableClass>(entry);
    case TTFTag("prep"): return MakeTable<PreProgramClass>(entry);
    case TTFTag("post"): return MakeTable<PostScriptClass>(entry);
    case TTFTag("hmtx"): return MakeTable<HorizontalMetrixClass>(entry);
    default: return std::make_unique<TrueTypeTable>(entry);
    }
}

bool IsControl(char32_t c) {
    // Covers 0x00 to 0x1F and 0x7F to 0x9F. The no-break space 0xA0 is the first value past the
    // second range and counts as printable.
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

} // namespace

TrueTypeFont::TrueTypeFont(const TTFView& fileStart, ChecksumFaultAction checksumAction, uint32_t offsetTable)
    : beginfile_ptr(fileStart), checksum_action(checksumAction), selector_ptr(offsetTable) {}

TrueTypeFont::~TrueTypeFont() = default;

// The steps depend on each other: loading needs the directory records, and the checksums are
// computed from loaded tables. The flag is set last, so a first load that throws leaves the font
// marked as not loaded.
void TrueTypeFont::PrepareFont(const std::vector<TablesID>& droppedTags) {
    LoadDescriptors(droppedTags);
    LoadCoreTables();
    CheckTablesChecksum();
    FIsLoaded = true;
}

void TrueTypeFont::LoadDescriptors(const std::vector<TablesID>& droppedTags) {
    const TTFView& file = beginfile_ptr;
    const char* what = "the table directory";
    dir.sfntversion = file.U32(selector_ptr, what);
    // Takes fonts with glyf outlines only. One that starts with 'OTTO', whose outlines are CFF, is
    // refused, also inside a collection.
    if (dir.sfntversion != 0x00010000) throw EInvalidTTFFormat(QStringLiteral("TrueType font format error"));
    dir.numTables = file.U16(size_t(selector_ptr) + 4, what);
    dir.searchRange = file.U16(size_t(selector_ptr) + 6, what);
    dir.entrySelector = file.U16(size_t(selector_ptr) + 8, what);
    dir.rangeShift = file.U16(size_t(selector_ptr) + 10, what);
    const size_t records = size_t(selector_ptr) + 12;
    // The fixed part takes 12 bytes and each record 16, so in a directory at offset 0 the third
    // record starts at 44. The whole array is checked once, before the loop reads from it.
    file.Check(records, size_t(dir.numTables) * 16, what);
    ListOfTables.clear();
    for (size_t i = 0; i < dir.numTables; ++i) {
        TableEntry entry;
        const size_t at = records + 16 * i;
        entry.tag = file.U32(at, what);
        entry.checkSum = file.U32(at + 4, what);
        entry.offset = file.U32(at + 8, what);
        entry.length = file.U32(at + 12, what);
        if (std::find(droppedTags.begin(), droppedTags.end(), entry.tag) != droppedTags.end()) continue;
        // When a tag occurs twice, its first record wins.
        if (ListOfTables.count(entry.tag)) continue;
        ListOfTables.emplace(entry.tag, CreateTable(entry));
    }
    // Counts the tables kept, not the records read: 14 records with two dropped tags leave 12.
    dir.numTables = uint16_t(ListOfTables.size());
}

void TrueTypeFont::ClearCharacters() {
    // The FLatin1 pointers refer to entries owned by FCharacters, so the two are emptied together;
    // clearing the map alone would leave them dangling.
    FCharacters.clear();
    FLatin1.fill(nullptr);
}

void TrueTypeFont::LoadCoreTables() {
    ClearCharacters();
    // Gives null for a table the font does not have. The assignments below pass that null on to
    // the typed pointer, which also wipes a pointer left from an earlier load, whose object is
    // gone by now.
    auto find = [this](TablesID tag) -> TrueTypeTable* {
        auto it = ListOfTables.find(tag);
        return it == ListOfTables.end() ? nullptr : it->second.get();
    };
    const TTFView& file = beginfile_ptr;
    if ((font_header = static_cast<FontHeaderClass*>(find(TTFTag("head"))))) font_header->Load(file);
    if ((profile = static_cast<MaximumProfileClass*>(find(TTFTag("maxp"))))) profile->Load(file);
    if ((horizontal_header = static_cast<HorizontalHeaderClass*>(find(TTFTag("hhea")))))
        horizontal_header->Load(file);
    if ((postscript = static_cast<PostScriptClass*>(find(TTFTag("post"))))) postscript->Load(file);
    if ((windows_metrix = static_cast<OS2WindowsMetricsClass*>(find(TTFTag("OS/2")))))
        windows_metrix->Load(file);
    // Has to come after head, which tells whether loca entries are 2 or 4 bytes wide, and after
    // maxp, whose glyph count is compared below.
    if ((index_to_location = static_cast<IndexToLocationClass*>(find(TTFTag("loca"))))) {
        if (!font_header) RaiseDamagedFont(QStringLiteral("the font has a loca table but no head table"));
        index_to_location->LoadIndexToLocation(file, *font_header);
        // A loca table cut short would leave the glyphs past its end without outlines, drawn as
        // nothing at all.
        if (profile && index_to_location->GlyphCount() < profile->MaximumProfile.numGlyphs)
            RaiseDamagedFont(QStringLiteral("the loca table holds %1 glyphs of %2")
                                 .arg(index_to_location->GlyphCount())
                                 .arg(profile->MaximumProfile.numGlyphs));
    }
    if ((cmap_table = static_cast<CmapTableClass*>(find(TTFTag("cmap"))))) cmap_table->Load(file);
    if ((name_table = static_cast<NameTableClass*>(find(TTFTag("name"))))) name_table->Load(file);
    if ((glyph_table = static_cast<GlyphTableClass*>(find(TTFTag("glyf"))))) glyph_table->Load(file);
    if ((kerning_table = static_cast<KerningTableClass*>(find(TTFTag("kern"))))) kerning_table->Load(file);
    if ((gsub_table = static_cast<GlyphSubstitutionClass*>(find(TTFTag("GSUB"))))) gsub_table->Load(file);
    if ((preprogram_table = static_cast<PreProgramClass*>(find(TTFTag("prep")))))
        preprogram_table->Load(file);
    if ((horizontal_metrix_table = static_cast<HorizontalMetrixClass*>(find(TTFTag("hmtx"))))) {
        if (!horizontal_header)
            RaiseDamagedFont(QStringLiteral("the font has an hmtx table but no hhea table"));
        // hmtx does not state how many full records it holds. The number comes from hhea, so hhea
        // is loaded earlier and the count is set before Load runs.
        horizontal_metrix_table->NumberOfMetrics = horizontal_header->HorizontalHeader.numberOfHMetrics;
        horizontal_metrix_table->Load(file);
    }
    // Tables no lookup reads are still copied into a subset: their bytes must lie inside the file.
    for (auto& [tag, table] : ListOfTables)
        if (table->Bytes().Data() == nullptr) table->Load(file);
}

void TrueTypeFont::CheckTablesChecksum() {
    if (checksum_action == ChecksumFaultAction::IgnoreChecksum) return;
    for (auto& [tag, table] : ListOfTables) {
        // The head table contains a field that depends on the sum of the whole file, and its
        // directory checksum is defined with that field taken as zero. It therefore has a
        // calculation of its own.
        const uint32_t computed =
            table.get() == font_header ? font_header->SourceChecksum() : table->CalcChecksum();
        if (computed == table->entry.checkSum) continue;
        if (checksum_action == ChecksumFaultAction::ThrowException)
            throw Exception(QStringLiteral("Table ID \"%1\" checksum error.%2 %3")
                                .arg(table->TAGLINE())
                                .arg(computed)
                                .arg(table->entry.checkSum));
    }
}

void TrueTypeFont::RequireTables(bool needCmap) const {
    if (!FIsLoaded) RaiseDamagedFont(QStringLiteral("the font was not loaded"));
    // Names the first table found missing. Only tables that callers go on to use without a null
    // test are listed; name and post are optional, as FamilyName and GetOutlineTextMetrics test
    // for them. cmap is demanded only when characters have to be mapped.
    const char* missing = nullptr;
    if (!font_header)
        missing = "head";
    else if (!horizontal_header)
        missing = "hhea";
    else if (!horizontal_metrix_table)
        missing = "hmtx";
    else if (!index_to_location)
        missing = "loca";
    else if (!glyph_table)
        missing = "glyf";
    else if (!windows_metrix)
        missing = "OS/2";
    else if (needCmap && !cmap_table)
        missing = "cmap";
    if (missing)
        RaiseDamagedFont(QStringLiteral("the font has no %1 table").arg(QString::fromLatin1(missing)));
}

void TrueTypeFont::AddCharacterToKeepList(uint16_t glyph) {
    if (!ListOfUsedGlyphs.contains(glyph)) ListOfUsedGlyphs.append(glyph);
}

void TrueTypeFont::SetUsedGlyphs(const QList<int>& list) {
    // Built aside and assigned after the loop, so a value outside 0 to 65535 throws with the
    // previous list intact. Duplicates are dropped and the order of first appearance is kept.
    QList<uint16_t> kept;
    for (int value : list) {
        if (value < 0 || value > 0xFFFF) throw Exception(QStringLiteral("Format errir"));
        if (!kept.contains(uint16_t(value))) kept.append(uint16_t(value));
    }
    ListOfUsedGlyphs = kept;
}

QString TrueTypeFont::FamilyName() const {
    // Name ID 1 is the family name; a font without a name table gives an empty string.
    return name_table ? name_table->Item(1) : QString();
}
QString TrueTypeFont::FullName() const {
    // Name ID 4 is the full name of the face, such as family plus style.
    return name_table ? name_table->Item(4) : QString();
}

uint16_t TrueTypeFont::SelectionFlags() const {
    // Without an OS/2 table the result is 0, so the font counts as regular when styles are
    // matched.
    return windows_metrix ? windows_metrix->OS2WindowsMetrics.fsSelection : 0;
}

uint16_t TrueTypeFont::NumGlyphs() const {
    // The cap keeps the cast from wrapping: a count of 65536 would otherwise come out as 0.
    return index_to_location ? uint16_t(std::min<uint32_t>(index_to_location->GlyphCount(), 0xFFFF)) : 0;
}

uint32_t TrueTypeFont::GlyphWidth(uint16_t glyph) const {
    // Converts font units to thousandths of the em, rounding down: an advance of 1229 at 2048
    // units per em gives 1229000 / 2048 = 600. The product stays within 32 bits even for an
    // advance of 65535. The tables are not tested here, so callers make sure of them first.
    return uint32_t(horizontal_metrix_table->GetItem(glyph).advanceWidth) * 1000u /
           font_header->FontHeader.unitsPerEm;
}

double TrueTypeFont::GlyphAdvance(uint16_t glyph) const {
    RequireTables(false);
    // The same measure as GlyphWidth with the fraction kept: 1229 at 2048 units per em gives about
    // 600.1.
    return horizontal_metrix_table->GetItem(glyph).advanceWidth * 1000.0 / font_header->FontHeader.unitsPerEm;
}

bool TrueTypeFont::GlyphBox(uint16_t glyph, double& xMin, double& yMin, double& xMax, double& yMax) const {
    // The box is zeroed before any test, so the outputs are defined on every return. False means
    // the box is unknown, while true with zeros means the glyph is known to be empty.
    xMin = yMin = xMax = yMax = 0;
    if (!font_header || !index_to_location || !glyph_table || font_header->FontHeader.unitsPerEm == 0)
        return false;
    try {
        uint32_t offset = 0;
        if (glyph >= index_to_location->GlyphCount()) return false;
        // A glyph of length 0, such as a space, has no header to read; the offset would lead to
        // the bytes of another glyph.
        if (index_to_location->GetGlyph(glyph, offset) == 0) return true;
        GlyphHeader header;
        glyph_table->GetGlyphHeader(offset, header);
        const double scale = 1000.0 / font_header->FontHeader.unitsPerEm;
        xMin = header.xMin * scale;
        yMin = header.yMin * scale;
        xMax = header.xMax * scale;
        yMax = header.yMax * scale;
        return true;
    } catch (...) {
        // A damaged glyph header: the caller takes the text as reaching anywhere.
        return false;
    }
}

QByteArray TrueTypeFont::TableBytes(TablesID tag) const {
    const auto It = ListOfTables.find(tag);
    // An absent table and one dropped at loading look the same here: both give an empty array.
    if (It == ListOfTables.end()) return QByteArray();
    const TTFView& B = It->second->Bytes();
    return QByteArray(reinterpret_cast<const char*>(B.Data()), qsizetype(B.Size()));
}

std::vector<TrueTypeFont::GlyphEntry> TrueTypeFont::BuildGlyphIndexList(const std::vector<uint32_t>& glyphs) {
    std::vector<GlyphEntry> list;
    const uint32_t numGlyphs = index_to_location->GlyphCount();
    // Components are followed to any depth; each glyph is listed once.
    std::vector<bool> seen(numGlyphs, false);
    // Works through the glyphs breadth first, with the components of a composite joining the back
    // of the queue. Two composites may queue the same component before it is handled, so seen is
    // tested again on removal; that test also ends the walk if components refer to each other in a
    // circle.
    std::deque<uint32_t> queue(glyphs.begin(), glyphs.end());
    while (!queue.empty()) {
        const uint32_t glyph = queue.front();
        queue.pop_front();
        if (glyph >= numGlyphs || seen[glyph]) continue;
        uint32_t offset;
        const uint32_t length = index_to_location->GetGlyph(glyph, offset);
        // Empty glyphs are not listed, as they add no bytes to glyf. ReorderGlyphTable still gives
        // them a loca entry, of length zero.
        if (length == 0) continue;
        seen[glyph] = true;
        // The character is 0 because the walk starts from glyph indexes and knows no character.
        list.push_back({uint16_t(glyph), GlyphWidth(uint16_t(glyph)), 0});
        for (uint16_t component : glyph_table->CheckGlyph(offset, length))
            if (component < numGlyphs && !seen[component]) queue.push_back(component);
    }
    return list;
}

TrueTypeFont::CharEntry TrueTypeFont::LookUpCharacter(uint32_t c) const {
    // Ends in one of three ways: a glyph with an outline, listed with its components; a blank,
    // listed for its width alone; or an entry with Listed false, for glyph 0 without an outline,
    // which GetGlyphIndices skips.
    CharEntry e;
    const uint16_t glyph = cmap_table->GetGlyphIndex(c);
    uint32_t offset;
    const uint32_t length = index_to_location->GetGlyph(glyph, offset);
    if (length > 0) {
        e.Listed = true;
        e.Entry = {glyph, GlyphWidth(glyph), char32_t(c)};
        e.Components = glyph_table->CheckGlyph(offset, length);
    } else if (c == 0x20 || c == 0xA0) {
        // A blank whose empty glyph stands at the very start of glyf is taken for one the font lacks:
        // it is as wide as the face's average letter.
        e.Listed = true;
        // Signed arithmetic, with the same scale as GlyphWidth: an average of 1024 at 2048 units
        // per em gives 500.
        const int32_t average = int32_t(windows_metrix->OS2WindowsMetrics.xAvgCharWidth) * 1000 /
                                int32_t(font_header->FontHeader.unitsPerEm);
        e.Entry = {glyph, offset != 0 ? GlyphWidth(glyph) : uint32_t(average), char32_t(c)};
    } else if (glyph != 0) {
        // Other blanks (en space, thin space...) have no outline but take their room.
        e.Listed = true;
        e.Entry = {glyph, GlyphWidth(glyph), char32_t(c)};
    }
    return e;
}

// The lists glyphs, widths and characters are cleared and then filled in step, so one index means
// the same character in each. The list components is not cleared: it gathers the parts of
// composite glyphs, without duplicates, over as many calls as the caller makes with it.
int TrueTypeFont::GetGlyphIndices(const QString& text, std::vector<uint16_t>& glyphs,
                                  std::vector<uint32_t>& widths, bool /*flag*/, QList<uint16_t>& components,
                                  std::vector<char32_t>* characters) {
    RequireTables(true);
    glyphs.clear();
    widths.clear();
    if (characters) characters->clear();
    glyphs.reserve(size_t(text.size()));
    widths.reserve(size_t(text.size()));
    if (characters) characters->reserve(size_t(text.size()));
    // Straight from the text into the lists: every line of every page passes here.
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        // A surrogate pair becomes one character, and ++i consumes its second half: D83D DE00
        // gives U+1F600. A surrogate without its partner is looked up as it stands.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode()))
            c = QChar::surrogateToUcs4(char16_t(c), text.at(++i).unicode());
        // A control character (tab, line feed) never prints, not even as the missing-glyph box.
        if (IsControl(c)) continue;
        // Low character codes index an array straight away and spare the search in the map. A null
        // slot means not looked up yet, not that the character is absent.
        const CharEntry* found = c < FLatin1.size() ? FLatin1[c] : nullptr;
        if (!found) {
            auto it = FCharacters.find(c);
            // Characters with nothing to show are cached too, with Listed false, so they are not
            // looked up again.
            if (it == FCharacters.end()) it = FCharacters.emplace(c, LookUpCharacter(c)).first;
            found = &it->second;
            if (c < FLatin1.size()) FLatin1[c] = found;
        }
        const CharEntry& e = *found;
        if (!e.Listed) continue;
        glyphs.push_back(e.Entry.glyph);
        widths.push_back(e.Entry.width);
        if (characters) characters->push_back(e.Entry.character);
        for (uint16_t component : e.Components)
            if (!components.contains(component)) components.append(component);
    }
    // Can be smaller than text.size(): a surrogate pair counts once, and control characters and
    // unlisted ones not at all.
    return int(glyphs.size());
}

void TrueTypeFont::GetOutlineTextMetrics(OUTLINETEXTMETRICW& metrics) {
    RequireTables(false);
    // The measures below are copied in font units, not scaled to thousandths; otmEMSquare is the
    // value to scale them by.
    const vekora::OS2WindowsMetrics& os2 = windows_metrix->OS2WindowsMetrics;
    const vekora::HorizontalHeader& hhea = horizontal_header->HorizontalHeader;
    const vekora::FontHeader& head = font_header->FontHeader;
    metrics.otmSize = 212;
    metrics.tmHeight = int32_t(os2.usWinAscent) + os2.usWinDescent;
    metrics.tmAscent = os2.usWinAscent;
    metrics.tmDescent = os2.usWinDescent;
    metrics.tmAveCharWidth = os2.xAvgCharWidth;
    metrics.tmMaxCharWidth = hhea.advanceWidthMax;
    metrics.tmFirstChar = os2.usFirstCharIndex;
    metrics.tmLastChar = os2.usLastCharIndex;
    metrics.tmDefaultChar = os2.usDefaultChar;
    metrics.tmBreakChar = os2.usBreakChar;
    // The angle is a 16.16 fixed-point number and the result counts tenths of a degree. The shift
    // keeps whole degrees, rounded down: -12.5 is stored as 0xFFF38000, gives -13 and ends as
    // -130.
    metrics.otmItalicAngle = postscript ? (postscript->PostScript.ItalicAngle >> 16) * 10 : 0;
    metrics.otmEMSquare = head.unitsPerEm;
    metrics.otmAscent = hhea.Ascender;
    metrics.otmDescent = hhea.Descender;
    // A negative line gap becomes 0; cast to unsigned it would turn into a huge number.
    metrics.otmLineGap = hhea.LineGap > 0 ? uint32_t(hhea.LineGap) : 0;
    // What a PDF font descriptor also needs.
    metrics.tmInternalLeading = std::max(0, metrics.tmHeight - int32_t(head.unitsPerEm));
    metrics.tmWeight = os2.usWeightClass;
    // A capital height of 0 counts as not given, and the ascender stands in for it.
    metrics.otmsCapEmHeight = os2.sCapHeight ? os2.sCapHeight : hhea.Ascender;
    metrics.otmrcFontBoxLeft = head.xMin;
    metrics.otmrcFontBoxBottom = head.yMin;
    metrics.otmrcFontBoxRight = head.xMax;
    metrics.otmrcFontBoxTop = head.yMax;
}

std::vector<TablesID> TrueTypeFont::GetTablesOrder() const {
    std::vector<std::pair<uint32_t, TablesID>> places;
    // Pairs sort by source offset first, so PackFont writes the table bodies in the order they had
    // in the file. The directory is written separately, in tag order.
    for (const auto& [tag, table] : ListOfTables) places.emplace_back(table->entry.offset, tag);
    std::sort(places.begin(), places.end());
    std::vector<TablesID> order;
    for (size_t i = 0; i < places.size(); ++i) {
        // After sorting, equal offsets stand side by side, so comparing neighbours finds every
        // clash.
        if (i > 0 && places[i].first == places[i - 1].first)
            RaiseDamagedFont(QStringLiteral("the tables \"%1\" and \"%2\" start at the same place")
                                 .arg(TTFTagText(places[i - 1].second), TTFTagText(places[i].second)));
        order.push_back(places[i].second);
    }
    return order;
}

void TrueTypeFont::ReorderGlyphTable() {
    const int format = font_header->indexToLocFormat();
    if (format != 0 && format != 1) throw Exception(QStringLiteral("Unknown IndexToLoc value"));
    std::vector<uint32_t> keep(ListOfUsedGlyphs.begin(), ListOfUsedGlyphs.end());
    std::sort(keep.begin(), keep.end());
    std::vector<GlyphEntry> list = BuildGlyphIndexList(keep);
    // The walk appends components after the glyphs that use them, so the list is sorted again. The
    // loop below needs ascending glyph numbers, because loca offsets may not decrease.
    std::sort(list.begin(), list.end(),
              [](const GlyphEntry& a, const GlyphEntry& b) { return a.glyph < b.glyph; });

    // One entry more than there are glyphs: the length of glyph g is entry g + 1 minus entry g, so
    // the last glyph needs an end mark.
    const uint32_t entries = index_to_location->GlyphCount() + 1;
    std::vector<uint32_t> offsets(entries, 0);
    QByteArray data;
    const TTFView& glyf = glyph_table->Bytes();
    uint32_t next = 0; // the first loca entry not yet set
    for (const GlyphEntry& g : list) {
        uint32_t offset;
        const uint32_t length = index_to_location->GetGlyph(g.glyph, offset);
        const TTFView bytes = glyf.Sub(offset, length, "a glyph");
        // Glyphs keep their numbers, and those left out get length zero. With 5 glyphs, keeping 1
        // (20 bytes) and 3 (12 bytes), entries 0 and 1 become 0, entries 2 and 3 become 20, and
        // the loop after this one sets 4 and 5 to 32.
        for (; next <= g.glyph; ++next) offsets[next] = uint32_t(data.size());
        data.append(reinterpret_cast<const char*>(bytes.Data()), qsizetype(length));
    }
    for (; next < entries; ++next) offsets[next] = uint32_t(data.size());
    // Both tables are replaced only after the loop, which still reads the old offsets and bytes,
    // and they are replaced together because the new offsets fit only the new data.
    glyph_table->SetNewBytes(data);
    index_to_location->SetEntries(offsets);
    // Glyphs left out of the packed font are no longer found.
    ClearCharacters();
}

uint32_t TrueTypeFont::SaveDescriptors(QByteArray& image) const {
    const uint16_t count = uint16_t(ListOfTables.size());
    // searchRange, entrySelector and rangeShift follow the number of tables actually written.
    uint16_t entrySelector = 0;
    while ((2u << entrySelector) <= count) ++entrySelector;
    // For 13 tables the loop above stops at entrySelector 3, since 8 is the largest power of two
    // not above 13. That makes searchRange 128 and rangeShift 13 * 16 - 128 = 80.
    const uint16_t searchRange = uint16_t(16u << entrySelector);
    const uint16_t rangeShift = uint16_t(count * 16 - searchRange);
    // Writes over the start of the image, which must already hold 12 bytes plus 16 per table;
    // PackFont reserves them.
    auto* p = reinterpret_cast<uint8_t*>(image.data());
    PutUInt32(p, dir.sfntversion);
    PutUInt16(p + 4, count);
    // With no tables the formulas would give a searchRange of 16 and a rangeShift wrapped to
    // 65520, so zeros are written in their place.
    PutUInt16(p + 6, count ? searchRange : 0);
    PutUInt16(p + 8, count ? entrySelector : 0);
    PutUInt16(p + 10, count ? rangeShift : 0);
    uint8_t* record = p + 12;
    for (const auto& [tag, table] : ListOfTables) record = table->StoreDescriptor(record); // ascending tags
    return uint32_t(record - p);
}

void TrueTypeFont::CalculateFontChecksum(QByteArray& image, uint32_t length) const {
    // The adjustment in head makes the 32-bit sum of the finished file come to 0xB1B0AFBA. The
    // formula relies on that field being zero in the bytes summed here. The unsigned subtraction
    // may wrap, which is right for sums taken modulo 2^32.
    const uint32_t sum = TTFChecksum(reinterpret_cast<const uint8_t*>(image.constData()), length);
    font_header->SaveFontHeader(image, 0xB1B0AFBAu - sum);
}

void TrueTypeFont::PackFont(bool /*ignored*/, bool keepListHoldsGlyphs, TStream* /*stream*/,
                            QByteArray& result) {
    RequireTables(!keepListHoldsGlyphs);
    // Without the flag the list holds character codes. They are mapped to glyph indexes, with
    // characters that share a glyph merged, and the result replaces the list, because
    // ReorderGlyphTable reads glyph indexes from it.
    if (!keepListHoldsGlyphs) {
        QList<uint16_t> glyphs;
        for (uint16_t c : ListOfUsedGlyphs) {
            const uint16_t g = cmap_table->GetGlyphIndex(c);
            if (!glyphs.contains(g)) glyphs.append(g);
        }
        ListOfUsedGlyphs = glyphs;
    }
    const std::vector<TablesID> order = GetTablesOrder();
    // Must run before the saves below, which write glyf and loca from the reduced data set here.
    ReorderGlyphTable();
    QByteArray image;
    // The directory is left blank at first and the tables start right behind it: with 10 tables,
    // at 12 + 160 = 172.
    uint32_t pos = 12 + 16 * uint32_t(ListOfTables.size());
    image.resize(pos);
    for (TablesID tag : order) {
        pos = ListOfTables.at(tag)->Save(image, pos);
        // Each Save returns the place for the next table, and TrueType tables have to start on a
        // 4-byte boundary.
        if (pos % 4) throw Exception(QStringLiteral("Align error"));
    }
    // The directory goes in after the tables, because their places are known only once they are
    // saved. It has to precede the checksum, which covers the directory as well.
    SaveDescriptors(image);
    dir.numTables = uint16_t(ListOfTables.size());
    CalculateFontChecksum(image, pos);
    result = image.left(pos);
}

} // namespace vekora
