#pragma once
// One TrueType font of a file image: its tables, the mapping of text to glyphs with advance widths,
// its outline metrics, and the subset font holding only the glyphs in use.

#include "export/pdf/TTFHelpers.h"
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <array>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vekora {

class TStream;

class TrueTypeTable;
class CmapTableClass;
class FontHeaderClass;
class GlyphTableClass;
class GlyphSubstitutionClass;
class HorizontalHeaderClass;
class HorizontalMetrixClass;
class IndexToLocationClass;
class KerningTableClass;
class NameTableClass;
class PostScriptClass;
class MaximumProfileClass;
class OS2WindowsMetricsClass;
class PreProgramClass;

enum class ChecksumFaultAction { IgnoreChecksum, ThrowException, Warn };

struct TableDirectory {
    uint32_t sfntversion = 0;
    uint16_t numTables = 0, searchRange = 0, entrySelector = 0, rangeShift = 0;
};

// The outline text metrics a font supplies, in the font's own units (unitsPerEm), with the italic
// angle in tenths of a degree.
struct OUTLINETEXTMETRICW {
    uint32_t otmSize = 0;
    int32_t tmHeight = 0, tmAscent = 0, tmDescent = 0, tmInternalLeading = 0, tmAveCharWidth = 0,
            tmMaxCharWidth = 0, tmWeight = 0;
    uint16_t tmFirstChar = 0, tmLastChar = 0, tmDefaultChar = 0, tmBreakChar = 0;
    int32_t otmItalicAngle = 0;
    uint32_t otmEMSquare = 0;
    int32_t otmAscent = 0, otmDescent = 0;
    uint32_t otmLineGap = 0;
    int32_t otmsCapEmHeight = 0;
    // The font box (head xMin, yMin, xMax, yMax).
    int32_t otmrcFontBoxLeft = 0, otmrcFontBoxBottom = 0, otmrcFontBoxRight = 0, otmrcFontBoxTop = 0;
};

class TrueTypeFont : public TTF_Helpers {
public:
    // fileStart is the whole file image (table offsets count from it); offsetTable is where this font's
    // offset table starts in it.
    TrueTypeFont(const TTFView& fileStart, ChecksumFaultAction checksumAction, uint32_t offsetTable);
    ~TrueTypeFont();
    TrueTypeFont(const TrueTypeFont&) = delete;
    TrueTypeFont& operator=(const TrueTypeFont&) = delete;

    // Loads the directory and the tables, leaving out the tables whose tags are listed.
    void PrepareFont(const std::vector<TablesID>& droppedTags);
    bool IsLoaded() const { return FIsLoaded; }

    void AddCharacterToKeepList(uint16_t glyph);
    // Replaces the keep list with the entries of list, each once; one wider than 16 bits raises.
    void SetUsedGlyphs(const QList<int>& list);
    const QList<uint16_t>& UsedGlyphs() const { return ListOfUsedGlyphs; }

    // Maps text to glyphs: one glyph and width (thousandths of the em) per printed character, in
    // order; a surrogate pair is one character. Characters the font lacks, and control characters
    // without an outline, give no entry. characters (when given) receives the code point of each
    // entry. Components of composite glyphs that are not yet in components are added to it. flag is
    // not used. Returns the number of entries.
    int GetGlyphIndices(const QString& text, std::vector<uint16_t>& glyphs, std::vector<uint32_t>& widths,
                        bool flag, QList<uint16_t>& components, std::vector<char32_t>* characters = nullptr);
    void GetOutlineTextMetrics(OUTLINETEXTMETRICW& metrics);
    // The subset: a complete font whose glyf holds only the kept glyphs and every component they use,
    // at any depth, each glyph at its own index. keepListHoldsGlyphs false reads the keep list as
    // characters. The first argument and stream are not used.
    void PackFont(bool ignored, bool keepListHoldsGlyphs, TStream* stream, QByteArray& result);

    QString FamilyName() const;
    QString FullName() const;
    // The OS/2 selection flags (0x20 bold, 0x01 italic); 0 without OS/2.
    uint16_t SelectionFlags() const;
    uint16_t NumGlyphs() const;
    // A glyph's advance in thousandths of the em, unrounded (what a PDF /W entry must say).
    double GlyphAdvance(uint16_t glyph) const;
    // The box of a glyph's outline in thousandths of the em, y up, as its glyf header gives it (an empty
    // box for a glyph without outline); false when the font cannot tell.
    bool GlyphBox(uint16_t glyph, double& xMin, double& yMin, double& xMax, double& yMax) const;
    // The source bytes of the table tag; empty when the font has none.
    QByteArray TableBytes(TablesID tag) const;

    // The tables (nil while the font has none).
    CmapTableClass* cmap_table = nullptr;
    FontHeaderClass* font_header = nullptr;
    GlyphTableClass* glyph_table = nullptr;
    GlyphSubstitutionClass* gsub_table = nullptr;
    HorizontalHeaderClass* horizontal_header = nullptr;
    HorizontalMetrixClass* horizontal_metrix_table = nullptr;
    IndexToLocationClass* index_to_location = nullptr;
    KerningTableClass* kerning_table = nullptr;
    NameTableClass* name_table = nullptr;
    PostScriptClass* postscript = nullptr;
    MaximumProfileClass* profile = nullptr;
    OS2WindowsMetricsClass* windows_metrix = nullptr;
    PreProgramClass* preprogram_table = nullptr;

    TableDirectory dir;
    std::map<TablesID, std::unique_ptr<TrueTypeTable>> ListOfTables;
    QList<uint16_t> ListOfUsedGlyphs;

private:
    struct GlyphEntry {
        uint16_t glyph;
        uint32_t width;
        char32_t character;
    };

    // What a character adds to a glyph list (nothing, when Listed is false) and the components of its
    // glyph; kept per character, as texts repeat the same few.
    struct CharEntry {
        bool Listed = false;
        GlyphEntry Entry{};
        QList<uint16_t> Components;
    };
    CharEntry LookUpCharacter(uint32_t c) const;
    std::unordered_map<uint32_t, CharEntry> FCharacters;
    // FCharacters' entries of the first 256 characters, which nearly all texts are made of; null
    // until looked up. Emptied with FCharacters.
    std::array<const CharEntry*, 256> FLatin1{};
    void ClearCharacters();

    void LoadDescriptors(const std::vector<TablesID>& droppedTags);
    void LoadCoreTables();
    void CheckTablesChecksum();
    void RequireTables(bool needCmap) const;
    uint32_t GlyphWidth(uint16_t glyph) const;
    // The glyphs, each with the components it uses, to any depth, each once.
    std::vector<GlyphEntry> BuildGlyphIndexList(const std::vector<uint32_t>& glyphs);
    std::vector<TablesID> GetTablesOrder() const;
    void ReorderGlyphTable();
    uint32_t SaveDescriptors(QByteArray& image) const;
    void CalculateFontChecksum(QByteArray& image, uint32_t length) const;

    bool FIsLoaded = false;
    TTFView beginfile_ptr;
    ChecksumFaultAction checksum_action;
    uint32_t selector_ptr;
};

} // namespace vekora
