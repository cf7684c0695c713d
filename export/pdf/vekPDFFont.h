#pragma once
// One font of a PDF document while it is written: the TrueType file of the installed font (found through
// fontconfig), the glyphs and widths of every printed line, the glyphs used with their characters, and
// the subset that is embedded. The document writes it as a Type0 font over a CIDFontType2 font with
// Identity-H encoding, whose character codes are glyph indices.

#include "core/platform/Graphics.h"
#include "export/pdf/vekTrueTypeFont.h"
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vekora {

class TMemoryStream;

class TrueTypeCollection;

// What fontconfig gives for a family and style: the file, the face inside it, the family the file
// holds and whether its outlines are TrueType.
struct TvekFontFileMatch {
    QString FileName;
    int FaceIndex = 0;
    QString Family;
    bool TrueType = false;
};

class TvekPDFFont {
public:
    // A PDF font of font's family and style (the size does not matter: glyphs are measured at 1000).
    explicit TvekPDFFont(const TFont& font);
    virtual ~TvekPDFFont();
    TvekPDFFont(const TvekPDFFont&) = delete;
    TvekPDFFont& operator=(const TvekPDFFont&) = delete;

    // Finds, loads and parses the font file. A family without a usable TrueType file is replaced by one
    // that has one; ReplacementNote then says which replaced which.
    void GetFontFile();
    void FillOutlineTextMetrix();
    // Glyphs, widths (thousandths of the em) and characters of text; an empty text gives 0.
    int GetGlyphIndices(const QString& text, std::vector<uint16_t>& glyphs, bool flag,
                        std::vector<uint32_t>& widths, std::vector<char32_t>* characters = nullptr);
    // The line as glyph indices, in the order of the text (rtl reverses the characters the ToUnicode map
    // gives the glyphs). Records every new glyph with its width and character, and sets
    // LastRemappedStrWidth, LastRemappedStrSpacesCount and LastRemappedChars. The list is the font's
    // own, valid until the next call.
    const std::vector<uint16_t>& RemapString(const QString& text, bool rtl);
    // Records a glyph that a shaped line printed, with the text it stands for (empty when the shaping
    // does not tell: the font's own character of the glyph is taken).
    // Every glyph of every new line asks, and nearly all are recorded already.
    void UseGlyph(uint16_t glyph, const QString& chars) {
        if (!FUsedGlyph[glyph]) AddUsedGlyph(glyph, chars);
    }
    void UseGlyph(uint16_t glyph) {
        if (!FUsedGlyph[glyph]) AddUsedGlyph(glyph, QString());
    }
    // A code that draws nothing and takes no room, standing for the character c. A glyph shaped from
    // several characters (a ligature) stands for the first of them, and one such code follows it for
    // each other: a reader then takes one character a code, which all of them read alike (a code of
    // several characters is misread by some). 0 when the font can have none.
    uint16_t FillerCode(char32_t c);
    struct TFiller {
        uint16_t Code;
        QString Char;
    };
    // The filler codes made, in the order made.
    std::vector<TFiller> Fillers;
    // Whether glyph indices of a face Qt shaped a text with (known by its head table and the start of
    // its maxp) are this font's own: both read the same face.
    bool SameFace(const QByteArray& Head, const QByteArray& Maxp);
    // The glyph of the blank, 0 when the font has none.
    uint16_t BlankGlyph();
    // The file's GlyphBox of a glyph, read once: every new layout asks for the boxes of its glyphs.
    bool GlyphBox(uint16_t glyph, double& xMin, double& yMin, double& xMax, double& yMax) {
        if (glyph < FGlyphBoxes.size() && FGlyphBoxes[glyph].Asked) {
            const TGlyphBox& B = FGlyphBoxes[glyph];
            xMin = B.Box[0];
            yMin = B.Box[1];
            xMax = B.Box[2];
            yMax = B.Box[3];
            return B.Known;
        }
        return ReadGlyphBox(glyph, xMin, yMin, xMax, yMax);
    }
    // A glyph's advance in thousandths of the em, read from the file once: every glyph written asks.
    double WidthOf(uint16_t glyph) const {
        if (glyph < FAdvances.size() && !std::isnan(FAdvances[glyph])) return FAdvances[glyph];
        return ReadAdvance(glyph);
    }
    // Replaces FontData by the subset of the used glyphs and their components, holding only the tables
    // a PDF reader draws the glyphs with.
    void PackFontFile();
    // The six capital letters that mark an embedded subset's name, the same for the same glyphs.
    QByteArray SubsetTag() const;
    // The font's PDF name: the family, a style suffix, and "#xx" for the bytes a name cannot hold.
    QByteArray GetFontName() const;
    void Cleanup();

    // The installed font file of family with the given style, as fontconfig resolves it (an alias like
    // Arial gives its metric-compatible family). An empty FileName when there is none.
    static TvekFontFileMatch FindFontFile(const QString& family, bool bold, bool italic);

    std::unique_ptr<TrueTypeCollection> TrueTypeTables;
    QString FSubstituteName;
    TrueTypeFont* FCurrentFont = nullptr;
    int Index = 0;
    // The advance of each used glyph in thousandths of the em, as the face says it, unrounded.
    QList<double> Widths;
    QList<uint16_t> UsedAlphabet;
    // The character of each used glyph (one or two UTF-16 code units), parallel to UsedAlphabet.
    QList<QString> UsedAlphabetUnicode;
    QList<uint16_t> FComposedList;
    OUTLINETEXTMETRICW TextMetric;
    // The resource name, "/F" and the font's index in the document's font list.
    QByteArray Name;
    TFont SourceFont;
    // Object number of the Type0 font, valid when Saved.
    int Reference = 0;
    bool Saved = false;
    bool PackFont = true;
    std::unique_ptr<TMemoryStream> FontData;
    qint64 FontDataSize = 0;
    double PDFdpi_divider = 0;
    double FDpiFX = 0;
    int LastRemappedStrWidth = 0;
    int LastRemappedStrSpacesCount = 0;
    // The character of each glyph of the last remapped line.
    std::vector<char32_t> LastRemappedChars;
    // Set when the font's family could not be used as it is: which family replaced it, and why.
    QString ReplacementNote;

private:
    bool LoadFamily(const QString& family, QString& failure);
    // The file FCurrentFont was read from, which every message about its damage names.
    QString FFileName;
    void AddUsedGlyph(uint16_t glyph, const QString& chars);
    // The character the font maps to glyph, found once for every glyph of the font when first asked.
    QString CharacterOfGlyph(uint16_t glyph);
    std::unordered_map<uint16_t, char32_t> FGlyphCharacters;
    std::unordered_map<char32_t, uint16_t> FFillerCodes;
    // The first character not searched yet.
    char32_t FGlyphCharactersNext = 0x20;
    // BlankGlyph's answer once the font file is read; -1 before.
    int FBlankGlyph = -1;
    struct TGlyphBox {
        double Box[4];
        bool Asked = false, Known = false;
    };
    // By glyph, as far as the highest glyph asked.
    std::vector<TGlyphBox> FGlyphBoxes;
    // WidthOf's answers by glyph; NaN where not read yet.
    mutable std::vector<double> FAdvances;
    double ReadAdvance(uint16_t glyph) const;
    bool ReadGlyphBox(uint16_t glyph, double& xMin, double& yMin, double& xMax, double& yMax);
    // What was kept of the file read last, when another is read.
    void ForgetFileAnswers() {
        FBlankGlyph = -1;
        FGlyphBoxes.clear();
        FAdvances.clear();
        FGlyphCharacters.clear();
        FGlyphCharactersNext = 0x20;
        FSameFaceKnown = false;
    }
    // SameFace's answer for the last face asked.
    QByteArray FSameFaceHead, FSameFaceMaxp;
    bool FSameFace = false;
    bool FSameFaceKnown = false;

    // The file the parsed tables point into, kept while FontData holds the subset.
    std::unique_ptr<TMemoryStream> FSourceData;
    bool FPacked = false;
    // Whether a glyph is in UsedAlphabet yet: every character of every line asks.
    std::vector<uint8_t> FUsedGlyph = std::vector<uint8_t>(65536);
    // RemapString's glyphs and widths, kept so that a line allocates no lists for them.
    std::vector<uint16_t> FRemapGlyphs;
    std::vector<uint32_t> FRemapWidths;
};

// The families whose bold and italic are drawn from the regular font by the text operators.
bool FontNeedsBoldItalicSimulation(const TFont& font);

} // namespace vekora
