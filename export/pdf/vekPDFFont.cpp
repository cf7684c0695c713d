/*
 * Finds a font file for a report font, measures text with it, and writes it into the PDF as a
 * subset. The constructor loads the file through fontconfig, with fallback families if that fails.
 * RemapString, AddUsedGlyph and FillerCode then turn text into glyph codes and record what is
 * used, in lists that share one index. WriteFont comes last: it takes the subset's name, glyphs,
 * widths and character map from those lists, so glyphs added later would be missing from the file.
 */
#include "export/pdf/vekPDFFont.h"

#include "core/platform/vekRes.h"
#include "core/xml/vekDeflate.h"
#include "export/pdf/TTFHelpers.h"
#include "export/pdf/vekCmapTableClass.h"
#include "export/pdf/vekExportPDF.h"
#include "export/pdf/vekTrueTypeCollection.h"
#include "export/pdf/vekmd5.h"
#include "rtl/Streams.h"
#include <QtGui/QRawFont>
#include <algorithm>
#include <cmath>
#include <fontconfig/fontconfig.h>

namespace vekora {

namespace {

// A damaged part of the font met as its glyphs are read: the message names the file, as one met
// while the file is loaded does.
[[noreturn]] void RaiseNamingFile(const QString& FileName, const Exception& E) {
    // The type stays EInvalidTTFFormat, so handlers of damaged fonts still catch it.
    throw EInvalidTTFFormat(QStringLiteral("%1: %2").arg(FileName, E.Message()));
}

// Families that are always present where the program runs (Liberation Sans is metric-compatible with
// Arial), tried in turn when a report's font has no usable TrueType file.
const char* const FallbackFamilies[] = {"Liberation Sans", "DejaVu Sans"};

// The list is built at the first call and shared by later ones.
const QStringList& SimulatedFamilies() {
    static const QStringList names = {
        QString::fromUtf16(u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF"),
        QString::fromUtf16(u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF"),
        QString::fromUtf16(u"\uFF2D\uFF33 \u660E\u671D"),
        QString::fromUtf16(u"\uFF2D\uFF33 \uFF30\u660E\u671D"),
        QStringLiteral("MS UI Gothic"),
        QStringLiteral("Arial Unicode MS"),
    };
    return names;
}

} // namespace

bool FontNeedsBoldItalicSimulation(const TFont& font) {
    // The whole family name must match, apart from case.
    return SimulatedFamilies().contains(font.Family, Qt::CaseInsensitive);
}

// 750 * 96 / 72 is 1000: the copy of the font is set to size 1000 and PDFdpi_divider to 1/1000,
// which takes a width at that size back to size 1. FSubstituteName must be set before GetFontFile,
// which starts from it. The constructor throws when no family loads.
TvekPDFFont::TvekPDFFont(const TFont& font) : SourceFont(font) {
    FSubstituteName = font.Family;
    FDpiFX = 96.0 / 72.0;
    PDFdpi_divider = 1.0 / (750 * FDpiFX);
    SourceFont.Size = float(std::nearbyint(750 * 96.0 / 72.0));
    FontData = std::make_unique<TMemoryStream>();
    GetFontFile();
}

TvekPDFFont::~TvekPDFFont() {
    Cleanup();
}

// FCurrentFont points into TrueTypeTables, and the tables were given the memory of FontData, so
// they are dropped in that order.
void TvekPDFFont::Cleanup() {
    FCurrentFont = nullptr;
    ForgetFileAnswers();
    TrueTypeTables.reset();
    FontData.reset();
    FSourceData.reset();
    FontDataSize = 0;
    Widths.clear();
    UsedAlphabet.clear();
    UsedAlphabetUnicode.clear();
    // The marks are cleared but the size stays, because RemapString indexes this list without a
    // range check.
    FUsedGlyph.assign(FUsedGlyph.size(), 0);
    FComposedList.clear();
    Fillers.clear();
    FFillerCodes.clear();
}

// Asks fontconfig for the closest font, which may belong to another family: Family reports the one
// found. FileName stays empty when there is no match.
TvekFontFileMatch TvekPDFFont::FindFontFile(const QString& family, bool bold, bool italic) {
    TvekFontFileMatch result;
    FcPattern* pattern = FcPatternCreate();
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // FcFontMatch expects both substitutions to be done: the first applies the configured rules,
    // such as aliases, and the second fills in what the pattern leaves open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult status = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &status);
    FcPatternDestroy(pattern);
    if (!match) return result;
    FcChar8* text = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &text) == FcResultMatch)
        result.FileName = QString::fromUtf8(reinterpret_cast<const char*>(text));
    int index = 0;
    // The low 16 bits are the face in the file, and the high bits select a named instance of a
    // variable font: 0x20001 gives face 1.
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) result.FaceIndex = index & 0xFFFF;
    if (FcPatternGetString(match, FC_FAMILY, 0, &text) == FcResultMatch)
        result.Family = QString::fromUtf8(reinterpret_cast<const char*>(text));
    if (FcPatternGetString(match, FC_FONTFORMAT, 0, &text) == FcResultMatch)
        result.TrueType = qstrcmp(reinterpret_cast<const char*>(text), "TrueType") == 0;
    // The strings read above belong to match, so they had to be copied into result before this.
    FcPatternDestroy(match);
    return result;
}

// Drops the previous font first, so a failure leaves no current font, with the reason in failure.
// The new tables stay in a local until the font has been found and measured.
bool TvekPDFFont::LoadFamily(const QString& family, QString& failure) {
    FCurrentFont = nullptr;
    ForgetFileAnswers();
    TrueTypeTables.reset();
    FontData = std::make_unique<TMemoryStream>();
    FontDataSize = 0;
    const bool bold = SourceFont.Style.Contains(fsBold), italic = SourceFont.Style.Contains(fsItalic);
    const TvekFontFileMatch match = FindFontFile(family, bold, italic);
    if (match.FileName.isEmpty()) {
        failure = vekResFormat(QStringLiteral("PDFFontNoFile"), {family});
        return false;
    }
    try {
        FontData->LoadFromFile(match.FileName);
        FontDataSize = FontData->Size();
        FontData->SetPosition(0);
        auto tables = std::make_unique<TrueTypeCollection>();
        tables->Initialize(reinterpret_cast<const uint8_t*>(FontData->Memory()), size_t(FontDataSize));
        TFont wanted = SourceFont;
        // The file is searched for the family that fontconfig reports, since the requested name
        // may be an alias that the file does not carry.
        wanted.Family = match.Family.isEmpty() ? family : match.Family;
        TrueTypeFont* font = tables->GetTrueTypeFont(wanted, false);
        // The face fontconfig chose, when no face carries exactly the family's name and style bits.
        if (!font && size_t(match.FaceIndex) < tables->FontCollection().size()) {
            // The index picks the face directly, so its tables may not have been read yet.
            font = tables->FontCollection()[size_t(match.FaceIndex)].get();
            if (!font->IsLoaded()) font->PrepareFont(TrueTypeCollection::DroppedTags());
        }
        if (!font) throw Exception(QStringLiteral("Font not found in collection."));
        OUTLINETEXTMETRICW probe;
        font->GetOutlineTextMetrics(probe); // a font that cannot be measured fails here, not mid-page
        // From here on the font is accepted. Moving the pointer does not move the collection, so
        // font stays valid as FCurrentFont.
        TrueTypeTables = std::move(tables);
        FCurrentFont = font;
        FSubstituteName = font->FamilyName().isEmpty() ? wanted.Family : font->FamilyName();
        FFileName = match.FileName;
        return true;
    } catch (const Exception& e) {
        // The file name goes in front of the message, and the partly loaded data is dropped so
        // that the next family starts from an empty stream.
        failure = QStringLiteral("%1: %2").arg(match.FileName, e.Message());
        TrueTypeTables.reset();
        FontData = std::make_unique<TMemoryStream>();
        FontDataSize = 0;
        return false;
    }
}

// Tries the requested family, then the fallbacks in order. The first fallback that loads leaves a
// note with the family asked for, the reason and the name now in FSubstituteName.
void TvekPDFFont::GetFontFile() {
    ReplacementNote.clear();
    const QString requested = TrueTypeCollection::SubstituteFamilyName(FSubstituteName);
    QString failure;
    if (LoadFamily(requested, failure)) return;
    for (const char* fallback : FallbackFamilies) {
        // A fallback's own failure is not kept: the exception below reports why the requested font
        // failed.
        QString ignored;
        if (LoadFamily(QString::fromLatin1(fallback), ignored)) {
            ReplacementNote = vekResFormat(QStringLiteral("PDFFontReplaced"),
                                           {SourceFont.Family, failure, FSubstituteName});
            return;
        }
    }
    throw Exception(failure);
}

// WriteFont takes the descriptor's metrics from TextMetric without filling it, so this must have
// run before.
void TvekPDFFont::FillOutlineTextMetrix() {
    if (FCurrentFont) FCurrentFont->GetOutlineTextMetrics(TextMetric);
}

// The output lists are emptied first, so no font or no text gives 0 and empty lists. FComposedList
// is passed along and not emptied: it gathers glyphs over many calls for PackFontFile.
int TvekPDFFont::GetGlyphIndices(const QString& text, std::vector<uint16_t>& glyphs, bool flag,
                                 std::vector<uint32_t>& widths, std::vector<char32_t>* characters) {
    glyphs.clear();
    widths.clear();
    if (characters) characters->clear();
    if (text.isEmpty() || !FCurrentFont) return 0;
    try {
        return FCurrentFont->GetGlyphIndices(text, glyphs, widths, flag, FComposedList, characters);
    } catch (const EInvalidTTFFormat& E) {
        RaiseNamingFile(FFileName, E);
    }
}

// The result refers to a member that the next call overwrites, so a caller that needs it longer
// must copy it. The width and the number of spaces are left in LastRemappedStrWidth and
// LastRemappedStrSpacesCount, and stay 0 if the lookup throws.
const std::vector<uint16_t>& TvekPDFFont::RemapString(const QString& text, bool rtl) {
    LastRemappedStrWidth = 0;
    LastRemappedStrSpacesCount = 0;
    std::vector<uint16_t>& glyphs = FRemapGlyphs;
    std::vector<uint32_t>& widths = FRemapWidths;
    const int n = GetGlyphIndices(text, glyphs, rtl, widths, &LastRemappedChars);
    // Each glyph carries the character it was looked up for, so the ToUnicode map is right whatever
    // the direction or the characters the font lacks.
    int width = 0, spaces = 0;
    for (int j = 0; j < n; ++j) {
        width += int(widths[size_t(j)]);
        const char32_t c = LastRemappedChars[size_t(j)];
        if (c == U' ') ++spaces;
        const uint16_t glyph = glyphs[size_t(j)];
        if (!FUsedGlyph[glyph]) {
            // The advance is read before anything is recorded: if it throws, the glyph is not left
            // marked as used without entries in the lists.
            const double advance = ReadAdvance(glyph);
            FUsedGlyph[glyph] = 1;
            UsedAlphabet.append(glyph);
            Widths.append(advance);
            // The three lists grow together, as WriteFont pairs them by index. A glyph used for
            // several characters keeps the first one.
            UsedAlphabetUnicode.append(QString::fromUcs4(&c, 1));
        }
    }
    LastRemappedStrWidth = width;
    LastRemappedStrSpacesCount = spaces;
    return glyphs;
}

// Adds the glyph without looking at FUsedGlyph, so the caller must test that first or the glyph is
// listed twice. Without chars, the character is searched for in the font's cmap.
void TvekPDFFont::AddUsedGlyph(uint16_t glyph, const QString& chars) {
    const double advance = FCurrentFont != nullptr ? ReadAdvance(glyph) : 0;
    FUsedGlyph[glyph] = 1;
    UsedAlphabet.append(glyph);
    Widths.append(advance);
    UsedAlphabetUnicode.append(chars.isEmpty() ? CharacterOfGlyph(glyph) : chars);
}

// Gives a character that the font draws as a blank a code of its own, so that it can still be
// copied as text. In a font of 500 glyphs the first such character gets 500 and the next 501; a
// repeated one gets its earlier code. A result of 0 means that no code could be given.
uint16_t TvekPDFFont::FillerCode(char32_t c) {
    if (const auto It = FFillerCodes.find(c); It != FFillerCodes.end()) return It->second;
    // The codes follow the font's glyphs, and the document's glyph map sends them to the blank.
    if (FCurrentFont == nullptr || BlankGlyph() == 0) return 0;
    const unsigned Code = unsigned(FCurrentFont->NumGlyphs()) + unsigned(Fillers.size());
    // Codes are written as 16 bits, so 65535 is the last one.
    if (Code > 0xFFFF) return 0;
    Fillers.push_back({uint16_t(Code), QString::fromUcs4(&c, 1)});
    FFillerCodes.emplace(c, uint16_t(Code));
    return uint16_t(Code);
}

uint16_t TvekPDFFont::BlankGlyph() {
    // A negative value means not looked up yet. A 0, for a font without a space, is kept as an
    // answer too.
    if (FBlankGlyph >= 0) return uint16_t(FBlankGlyph);
    if (FCurrentFont == nullptr || FCurrentFont->cmap_table == nullptr) return 0;
    FBlankGlyph = FCurrentFont->cmap_table->GetGlyphIndex(U' ');
    return uint16_t(FBlankGlyph);
}

bool TvekPDFFont::ReadGlyphBox(uint16_t glyph, double& xMin, double& yMin, double& xMax, double& yMax) {
    if (FCurrentFont == nullptr) return false;
    // The list grows before the reference is taken, since resizing can move its elements.
    if (glyph >= FGlyphBoxes.size()) FGlyphBoxes.resize(size_t(glyph) + 1);
    TGlyphBox& B = FGlyphBoxes[glyph];
    B.Known = FCurrentFont->GlyphBox(glyph, B.Box[0], B.Box[1], B.Box[2], B.Box[3]);
    // Asked is set for a glyph without a box as well, so that this answer can be told from a box
    // not read yet.
    B.Asked = true;
    xMin = B.Box[0];
    yMin = B.Box[1];
    xMax = B.Box[2];
    yMax = B.Box[3];
    return B.Known;
}

double TvekPDFFont::ReadAdvance(uint16_t glyph) const {
    if (FCurrentFont == nullptr) return 0;
    // A damaged file raises here each time, as before: only what was read is kept.
    double advance = 0;
    try {
        advance = FCurrentFont->GlyphAdvance(glyph);
    } catch (const EInvalidTTFFormat& E) {
        RaiseNamingFile(FFileName, E);
    }
    // Places not read yet hold NaN, because 0 is a valid advance.
    if (glyph >= FAdvances.size()) FAdvances.resize(size_t(glyph) + 1, std::nan(""));
    FAdvances[glyph] = advance;
    return advance;
}

QString TvekPDFFont::CharacterOfGlyph(uint16_t glyph) {
    // The first character of the basic plane that maps to a glyph names it: presentation forms of
    // shaped scripts are found so. The plane is searched in order only as far as the glyph asked for
    // needs: the letters of most texts come early in it.
    auto It = FGlyphCharacters.find(glyph);
    if (It == FGlyphCharacters.end() && FCurrentFont != nullptr && FCurrentFont->cmap_table != nullptr) {
        // FGlyphCharactersNext keeps its place between calls, so a character is looked up once at
        // most until the position is reset. When the plane is used up, an unknown glyph costs one
        // map lookup.
        while (FGlyphCharactersNext < 0xFFFE) {
            const char32_t c = FGlyphCharactersNext++;
            // The surrogate range holds no characters.
            if (c >= 0xD800 && c < 0xE000) continue;
            const uint16_t g = FCurrentFont->cmap_table->GetGlyphIndex(c);
            if (g == 0) continue;
            // emplace leaves an existing entry alone, so the lowest character of a glyph wins.
            const auto [Added, New] = FGlyphCharacters.emplace(g, c);
            if (New && g == glyph) {
                It = Added;
                break;
            }
        }
    }
    if (It == FGlyphCharacters.end()) return QString();
    return QString::fromUcs4(&It->second, 1);
}

// Maxp is to hold just the first six bytes of that table, the version and the glyph count. An
// empty Head matches no face. The last pair and its answer are kept, and another pair replaces
// them.
bool TvekPDFFont::SameFace(const QByteArray& Head, const QByteArray& Maxp) {
    if (FCurrentFont == nullptr) return false;
    // The same face as last time is the common case: the tables are not compared again.
    if (FSameFaceKnown && Head == FSameFaceHead && Maxp == FSameFaceMaxp) return FSameFace;
    FSameFaceKnown = true;
    FSameFaceHead = Head;
    FSameFaceMaxp = Maxp;
    // head holds the face's checksum and dates; with maxp's glyph count it tells one face file from
    // another.
    FSameFace = !Head.isEmpty() && Head == FCurrentFont->TableBytes(TTFTag("head")) &&
                Maxp == FCurrentFont->TableBytes(TTFTag("maxp")).left(6);
    return FSameFace;
}

// Derives six capital letters from the font name and the used glyphs in their order, so the same
// subset gets the same tag. The tag changes with every added glyph.
QByteArray TvekPDFFont::SubsetTag() const {
    QByteArray Key = FSubstituteName.toUtf8();
    // The comma keeps glyphs 1 and 23 apart from 12 and 3.
    for (uint16_t g : UsedAlphabet) Key += QByteArray::number(g) + ',';
    const QByteArray Digest = MD5String(Key).toLatin1();
    QByteArray Tag;
    // Two digest characters make one letter: '3' and 'a' are 51 + 97 = 148, which leaves 18 after
    // division by 26 and gives 'S'.
    for (int I = 0; I < 6; ++I) Tag += char('A' + (uint8_t(Digest[I]) + uint8_t(Digest[I + 6])) % 26);
    return Tag;
}

void TvekPDFFont::PackFontFile() {
    if (!PackFont || FPacked || !FCurrentFont) return;
    // Set before the work, so a call after a failure does not try again.
    FPacked = true;
    QList<int> keep;
    for (uint16_t g : UsedAlphabet) keep.append(g);
    // These glyphs are kept whether or not UsedAlphabet names them.
    for (uint16_t g : FComposedList) keep.append(g);
    FCurrentFont->SetUsedGlyphs(keep);
    QByteArray result;
    try {
        FCurrentFont->PackFont(false, true, nullptr, result);
    } catch (const EInvalidTTFFormat& E) {
        RaiseNamingFile(FFileName, E);
    }
    // Without a packed result FontData keeps the whole source file, and that is what gets
    // embedded.
    if (result.isEmpty()) return;
    // The source stream is moved, not freed: its memory was handed to the tables, which still
    // serve lookups such as BlankGlyph.
    FSourceData = std::move(FontData);
    FontData = std::make_unique<TMemoryStream>(result);
    FontDataSize = result.size();
    FontData->SetPosition(0);
}

// "DejaVu Sans" in bold gives DejaVu#20Sans,Bold. The comma is a regular character and is not
// escaped. Families that need simulated styles get no suffix.
QByteArray TvekPDFFont::GetFontName() const {
    QByteArray name = FSubstituteName.toUtf8();
    if (!FontNeedsBoldItalicSimulation(SourceFont)) {
        const bool bold = SourceFont.Style.Contains(fsBold), italic = SourceFont.Style.Contains(fsItalic);
        if (bold && italic)
            name += ",BoldItalic";
        else if (bold)
            name += ",Bold";
        else if (italic)
            name += ",Italic";
    }
    // A PDF name holds the regular characters 0x21..0x7E; the delimiters, "#" and every other byte are
    // written as "#" and two hexadecimal digits.
    QByteArray result;
    for (char ch : name) {
        // char can be signed, so the byte is made unsigned before it is compared and written in
        // hexadecimal.
        const uint8_t b = uint8_t(ch);
        if (b < 0x21 || b > 0x7E || QByteArrayView("#()<>[]{}/%").contains(ch))
            result += '#' + QByteArray::number(b, 16).toUpper().rightJustified(2, '0');
        else
            result += ch;
    }
    return result;
}

namespace {

// A stream object's dictionary, data and end: deflated when Compressed, encrypted with the object's key
// in a protected document.
void WriteFontStream(TvekPDFExport& Filter, int N, const QByteArray& Data, bool EmptyLineAfterData) {
    // The caller has written the object's opening line; this writes the rest, through endobj.
    QByteArray Body = Data;
    QByteArray Dict;
    if (Filter.Compressed) {
        TMemoryStream Source(Data), Packed;
        vekDeflateStream(&Source, &Packed, zcFastest);
        Body = Packed.Bytes();
        // /Length counts the bytes in the file and /Length1 those after inflating.
        Dict = "<< /Length " + QByteArray::number(Body.size()) + "  /Filter /FlateDecode /Length1 " +
               QByteArray::number(Data.size()) + " >>";
    } else {
        Dict = "<< /Length " + QByteArray::number(Data.size()) + " /Length1 " +
               QByteArray::number(Data.size()) + " >>";
    }
    // Encryption follows compression, since encrypted bytes hardly compress. RC4 keeps the length,
    // so the /Length already put in Dict still holds.
    if (Filter.IsProtected()) Body = Filter.CryptBytes(Body, N);
    TvekPDFExport::WriteLn(Filter.FOutput, Dict);
    TvekPDFExport::WriteLn(Filter.FOutput, QByteArray("stream"));
    Filter.FOutput->WriteBuffer(Body);
    if (EmptyLineAfterData) TvekPDFExport::WriteLn(Filter.FOutput, QByteArray());
    TvekPDFExport::WriteLn(Filter.FOutput, QByteArray("endstream"));
    TvekPDFExport::WriteLn(Filter.FOutput, QByteArray("endobj"));
}

// A /W width: the advance to a thousandth of a glyph unit, without trailing zeros.
QByteArray GlyphWidthText(double Width) {
    // Three decimals are always written, so the point stops the removal of zeros: 500.000 becomes
    // 500 and not 5, and 556.640 becomes 556.64.
    QByteArray Text = QByteArray::number(Width, 'f', 3);
    while (Text.endsWith('0')) Text.chop(1);
    if (Text.endsWith('.')) Text.chop(1);
    // A tiny negative width rounds to -0.000 and would be left as "-0".
    return Text == "-0" ? QByteArray("0") : Text;
}

// The ToUnicode map: glyph index to the character it was printed for, in blocks of at most 100.
QByteArray ToUnicodeMap(const TvekPDFFont& Font, const QByteArray& Name) {
    QByteArray Map;
    auto Line = [&Map](const QByteArray& Text) { Map += Text + "\r\n"; };
    Line("/CIDInit /ProcSet findresource begin");
    Line("12 dict begin");
    Line("begincmap");
    Line("/CIDSystemInfo");
    Line("<< /Registry (Adobe)");
    Line("/Ordering (UCS)");
    Line("/Supplement 0");
    Line(">> def");
    Line("/CMapName /" + QByteArray(Name).replace(',', '+') + " def");
    Line("/CMapType 2 def");
    Line("1 begincodespacerange");
    Line("<0000> <FFFF>");
    Line("endcodespacerange");
    const qsizetype Count = Font.UsedAlphabet.size();
    // The CMap format allows 100 entries in a block, so 250 glyphs give blocks of 100, 100 and 50.
    for (qsizetype Start = 0; Start < Count; Start += 100) {
        const qsizetype End = std::min(Count, Start + 100);
        Line(QByteArray::number(End - Start) + " beginbfchar");
        for (qsizetype I = Start; I < End; ++I) {
            std::vector<uint16_t> Units;
            // The target is UTF-16: U+1F600 goes in as the two units D83D DE00.
            for (QChar C : Font.UsedAlphabetUnicode[I]) Units.push_back(C.unicode());
            Line('<' + TvekPDFExport::StrToHex({Font.UsedAlphabet[I]}) + "> <" +
                 TvekPDFExport::StrToHex(Units) + '>');
        }
        Line("endbfchar");
    }
    // Fillers get entries of their own, which is how their characters survive although they share
    // one blank glyph.
    for (size_t Start = 0; Start < Font.Fillers.size(); Start += 100) {
        const size_t End = std::min(Font.Fillers.size(), Start + 100);
        Line(QByteArray::number(qsizetype(End - Start)) + " beginbfchar");
        for (size_t I = Start; I < End; ++I) {
            std::vector<uint16_t> Units;
            for (QChar C : Font.Fillers[I].Char) Units.push_back(C.unicode());
            Line('<' + TvekPDFExport::StrToHex({Font.Fillers[I].Code}) + "> <" +
                 TvekPDFExport::StrToHex(Units) + '>');
        }
        Line("endbfchar");
    }
    Line("endcmap");
    Line("CMapName currentdict /CMap defineresource pop");
    Line("end");
    Line("end");
    return Map;
}

} // namespace

// Writes the font as a chain of objects, from the parts to the whole: font file, descriptor,
// ToUnicode map, system info, glyph map if there are fillers, CIDFont, and last the Type0 font
// that pages refer to. An object is numbered just before it is written, so those that refer to it
// come later.
void TvekPDFExport::WriteFont(TvekPDFFont* Font) {
    // The glyph indices that the text is written in mean nothing to a font a reader would put in
    // place of the report's: every font goes into the file, as the subset of its glyphs in use.
    const bool Embed = Font->FCurrentFont != nullptr;
    QByteArray Name = Font->GetFontName();
    // PDF marks a subset by a tag and a plus sign before the name. The same Name goes into the
    // descriptor and both font dictionaries, which must agree.
    if (Embed) Name = Font->SubsetTag() + '+' + Name;
    int FileObject = 0;
    if (Embed) {
        FileObject = UpdateXRef();
        WriteLn(FOutput, ObjNumber(FileObject));
        Font->PackFontFile();
        WriteFontStream(*this, FileObject, Font->FontData ? Font->FontData->Bytes() : QByteArray(), true);
    }

    // The descriptor's metrics are in glyph space: thousandths of the em, as the widths.
    const OUTLINETEXTMETRICW& M = Font->TextMetric;
    // With an em of 2048 an ascent of 1854 becomes 905. An em of 0 leaves the values unscaled
    // instead of dividing by it.
    const double Scale = M.otmEMSquare ? 1000.0 / M.otmEMSquare : 1;
    auto Glyph = [Scale](double V) { return QByteArray::number(qint64(std::nearbyint(V * Scale))); };
    const int Descriptor = UpdateXRef();
    WriteLn(FOutput, ObjNumber(Descriptor));
    WriteLn(FOutput, QByteArray("<<"));
    WriteLn(FOutput, QByteArray("/Type /FontDescriptor"));
    WriteLn(FOutput, "/FontName /" + Name);
    WriteLn(FOutput, "/FontFamily " + PrepareString(Font->FSubstituteName, Descriptor));
    WriteLn(FOutput, QByteArray("/Flags 32"));
    WriteLn(FOutput, "/FontBBox [" + Glyph(M.otmrcFontBoxLeft) + ' ' + Glyph(M.otmrcFontBoxBottom) + ' ' +
                         Glyph(M.otmrcFontBoxRight) + ' ' + Glyph(M.otmrcFontBoxTop) + " ]");
    // The metric is in tenths of a degree: -120 gives -12.
    WriteLn(FOutput, "/ItalicAngle " + QByteArray::number(M.otmItalicAngle / 10));
    WriteLn(FOutput, "/Ascent " + Glyph(M.otmAscent));
    WriteLn(FOutput, "/Descent " + Glyph(M.otmDescent));
    WriteLn(FOutput, "/Leading " + Glyph(M.tmInternalLeading));
    WriteLn(FOutput, "/CapHeight " + Glyph(M.otmsCapEmHeight));
    // The stem width is estimated from the weight: 400 gives 50 + 38 = 88, and 700 gives 50 + 116
    // = 166.
    WriteLn(FOutput,
            "/StemV " + QByteArray::number(50 + qint64(std::nearbyint(std::pow(M.tmWeight / 65.0, 2)))));
    WriteLn(FOutput, "/AvgWidth " + Glyph(M.tmAveCharWidth));
    WriteLn(FOutput, "/MaxWidth " + Glyph(M.tmMaxCharWidth));
    WriteLn(FOutput, "/MissingWidth " + Glyph(M.tmAveCharWidth));
    if (Embed) WriteLn(FOutput, "/FontFile2 " + ObjNumberRef(FileObject));
    WriteLn(FOutput, QByteArray(">>"));
    WriteLn(FOutput, QByteArray("endobj"));

    const int ToUnicode = UpdateXRef();
    WriteLn(FOutput, ObjNumber(ToUnicode));
    WriteFontStream(*this, ToUnicode, ToUnicodeMap(*Font, Name), false);

    const int SystemInfo = UpdateXRef();
    WriteLn(FOutput, ObjNumber(SystemInfo));
    WriteLn(FOutput, QByteArray("<<"));
    // Strings of a dictionary are encrypted with their object's key, these as any other.
    WriteLn(FOutput, "/Registry " + ByteString("Adobe", SystemInfo) + " /Ordering " +
                         ByteString("Identity", SystemInfo) + " /Supplement 0");
    WriteLn(FOutput, QByteArray(">>"));
    WriteLn(FOutput, QByteArray("endobj"));

    // Glyphs are their own codes; the filler codes after them draw the blank.
    int GlyphMap = 0;
    if (!Font->Fillers.empty()) {
        GlyphMap = UpdateXRef();
        WriteLn(FOutput, ObjNumber(GlyphMap));
        const uint16_t Blank = Font->BlankGlyph();
        QByteArray Map;
        Map.reserve(2 * (qsizetype(Font->Fillers.back().Code) + 1));
        // The map holds two bytes for each code, high byte first. With 500 glyphs, blank glyph 3
        // and two fillers, codes 0 to 499 stand for themselves and 500 and 501 for glyph 3, 1004
        // bytes in all. This relies on FillerCode handing out codes without gaps.
        for (unsigned Code = 0; Code <= Font->Fillers.back().Code; ++Code) {
            const unsigned Glyph = Code < Font->Fillers.front().Code ? Code : Blank;
            Map += char(Glyph >> 8);
            Map += char(Glyph & 0xFF);
        }
        WriteFontStream(*this, GlyphMap, Map, false);
    }

    const int CIDFont = UpdateXRef();
    WriteLn(FOutput, ObjNumber(CIDFont));
    WriteLn(FOutput, QByteArray("<<"));
    WriteLn(FOutput, QByteArray("/Type /Font"));
    WriteLn(FOutput, QByteArray("/Subtype /CIDFontType2"));
    WriteLn(FOutput, "/BaseFont /" + Name);
    WriteLn(FOutput, "/CIDSystemInfo " + ObjNumberRef(SystemInfo));
    WriteLn(FOutput, "/FontDescriptor " + ObjNumberRef(Descriptor));
    // Codes are listed one by one with their width, as in "36 [667] ". Fillers have width 0, so
    // they do not move the text position.
    QByteArray W = "/W [ ";
    for (qsizetype I = 0; I < Font->UsedAlphabet.size(); ++I)
        W += QByteArray::number(Font->UsedAlphabet[I]) + " [" + GlyphWidthText(Font->Widths[I]) + "] ";
    for (const TvekPDFFont::TFiller& F : Font->Fillers) W += QByteArray::number(F.Code) + " [0] ";
    WriteLn(FOutput, W + ']');
    // Without this entry a reader takes the codes as glyph indices, which is right when there are
    // no fillers.
    if (!Font->Fillers.empty()) WriteLn(FOutput, "/CIDToGIDMap " + ObjNumberRef(GlyphMap));
    WriteLn(FOutput, QByteArray(">>"));
    WriteLn(FOutput, QByteArray("endobj"));

    // Reference was given out earlier, so that pages could name the font before it was written;
    // here only its position is set.
    SetXRefPos(Font->Reference);
    WriteLn(FOutput, ObjNumber(Font->Reference));
    WriteLn(FOutput, QByteArray("<<"));
    WriteLn(FOutput, QByteArray("/Type /Font"));
    WriteLn(FOutput, QByteArray("/Subtype /Type0"));
    WriteLn(FOutput, "/BaseFont /" + Name);
    // Identity-H reads the text as two-byte codes and passes them on unchanged, so the codes in
    // /W, the glyph map and the ToUnicode map are those written in the text.
    WriteLn(FOutput, QByteArray("/Encoding /Identity-H"));
    WriteLn(FOutput, "/DescendantFonts [" + ObjNumberRef(CIDFont) + ']');
    WriteLn(FOutput, "/ToUnicode " + ObjNumberRef(ToUnicode));
    WriteLn(FOutput, QByteArray(">>"));
    WriteLn(FOutput, QByteArray("endobj"));
}

} // namespace vekora
