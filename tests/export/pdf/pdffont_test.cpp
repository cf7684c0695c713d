// PDF fonts: the installed file of a family found through fontconfig, lines turned into glyphs with the
// used glyphs recorded once each, the PDF name, and the embedded subset.

#include "export/pdf/vekPDFFont.h"
#include "export/pdf/vekTrueTypeCollection.h"
#include "rtl/Streams.h"
#include "tests/export/pdf/ttf_builder.h"
#include <QtGui/QRawFont>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace vekora;

namespace {

TFont PdfTestFont(const QString& family, TFontStyles style = {}) {
    TFont f;
    f.Family = family;
    f.Size = 10;
    f.Style = style;
    return f;
}

// The tables of a single-font file by tag.
std::map<QByteArray, QByteArray> FontTables(const QByteArray& font) {
    std::map<QByteArray, QByteArray> tables;
    const int count = ttftest::Get16(font, 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 12 + 16 * qsizetype(i);
        tables[font.mid(record, 4)] =
            font.mid(ttftest::Get32(font, record + 8), ttftest::Get32(font, record + 12));
    }
    return tables;
}

} // namespace

TEST(PDFFont, FamilyResolvedByFontconfigIsUsed) {
    struct Case {
        const char* family;
        TFontStyles style;
        const char* resolved;
        const char* pdfName;
    } cases[] = {
        {"Arial", {}, "Liberation Sans", "Liberation#20Sans"},
        {"Arial", {fsBold}, "Liberation Sans", "Liberation#20Sans,Bold"},
        {"Times New Roman", {fsBold, fsItalic}, "Liberation Serif", "Liberation#20Serif,BoldItalic"},
        {"DejaVu Sans", {fsItalic}, "DejaVu Sans", "DejaVu#20Sans,Italic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.family);
        TvekPDFFont f(PdfTestFont(QString::fromLatin1(c.family), c.style));
        ASSERT_NE(f.FCurrentFont, nullptr);
        EXPECT_EQ(f.FSubstituteName, QString::fromLatin1(c.resolved));
        EXPECT_EQ(f.GetFontName(), QByteArray(c.pdfName));
        EXPECT_TRUE(f.ReplacementNote.isEmpty());
        EXPECT_EQ(f.SourceFont.Size, 1000);
        // The face of the asked style was chosen.
        EXPECT_EQ((f.FCurrentFont->SelectionFlags() & 0x21),
                  (c.style.Contains(fsBold) ? 0x20 : 0) | (c.style.Contains(fsItalic) ? 0x01 : 0));
    }
}

TEST(PDFFont, NameEscapesWhatAPdfNameCannotHold) {
    TvekPDFFont f(PdfTestFont(QStringLiteral("Arial")));
    f.FSubstituteName = QStringLiteral("Fa é(1)#/%");
    EXPECT_EQ(f.GetFontName(), QByteArray("Fa#20#C3#A9#281#29#23#2F#25"));
    EXPECT_TRUE(FontNeedsBoldItalicSimulation(PdfTestFont(QStringLiteral("arial unicode ms"), {fsBold})));
    EXPECT_FALSE(FontNeedsBoldItalicSimulation(PdfTestFont(QStringLiteral("Arial"))));
    TvekPDFFont s(PdfTestFont(QStringLiteral("Arial Unicode MS"), {fsBold}));
    s.FSubstituteName = QStringLiteral("X");
    EXPECT_EQ(s.GetFontName(), QByteArray("X")); // simulated styles carry no suffix
}

TEST(PDFFont, RemapRecordsEachGlyphOnceWithItsCharacter) {
    TvekPDFFont f(PdfTestFont(QStringLiteral("Arial")));
    QRawFont raw(f.FontData->Bytes(), 2048, QFont::PreferNoHinting);
    const QString line = QStringLiteral("Aa Aя Ω\U0001F600"); // the emoji is not in the font: glyph 0
    const std::vector<uint16_t> glyphs = f.RemapString(line, false);
    const QList<quint32> expected = raw.glyphIndexesForString(line);
    ASSERT_EQ(glyphs.size(), size_t(expected.size()));
    for (size_t i = 0; i < glyphs.size(); ++i) EXPECT_EQ(glyphs[i], expected[qsizetype(i)]);
    EXPECT_EQ(f.LastRemappedStrSpacesCount, 2);
    int width = 0;
    for (quint32 g : expected)
        width += int(std::lround(raw.advancesForGlyphIndexes({g}, QRawFont::UseDesignMetrics)[0].x())) *
                 1000 / 2048;
    EXPECT_EQ(f.LastRemappedStrWidth, width);
    // A, a, blank, я, Ω, missing glyph: each once, with its character.
    ASSERT_EQ(f.UsedAlphabet.size(), 6);
    EXPECT_EQ(f.UsedAlphabetUnicode,
              (QList<QString>{QStringLiteral("A"), QStringLiteral("a"), QStringLiteral(" "),
                              QStringLiteral("я"), QStringLiteral("Ω"), QStringLiteral("\U0001F600")}));
    EXPECT_EQ(f.Widths.size(), 6);
    f.RemapString(QStringLiteral("aaa"), false);
    EXPECT_EQ(f.UsedAlphabet.size(), 6);
    EXPECT_TRUE(f.RemapString(QString(), false).empty());
    EXPECT_EQ(f.LastRemappedStrWidth, 0);
}

namespace {

// The first character of the basic plane that Raw maps to each glyph, as an independent reader of the
// font's character map finds it.
std::map<quint32, QString> FirstCharacters(const QRawFont& Raw) {
    QString All;
    std::vector<char32_t> Codes;
    for (char32_t C = 0x20; C < 0xFFFE; ++C) {
        if (C >= 0xD800 && C < 0xE000) continue;
        All.append(QChar(char16_t(C)));
        Codes.push_back(C);
    }
    const QList<quint32> Glyphs = Raw.glyphIndexesForString(All);
    std::map<quint32, QString> First;
    for (size_t I = 0; I < Codes.size(); ++I)
        if (Glyphs[qsizetype(I)] != 0) First.emplace(Glyphs[qsizetype(I)], QString::fromUcs4(&Codes[I], 1));
    return First;
}

} // namespace

// A glyph recorded without its text takes the first character that maps to it, in whatever order the
// glyphs are met: one far into the plane, one met on the way there, one that two characters share, one
// that no character gives.
TEST(PDFFont, AGlyphWithoutItsTextTakesTheFirstCharacterOfIt) {
    TvekPDFFont f(PdfTestFont(QStringLiteral("Arial")));
    const QRawFont raw(f.FontData->Bytes(), 2048, QFont::PreferNoHinting);
    const std::map<quint32, QString> first = FirstCharacters(raw);
    const auto glyphOf = [&](const QString& text) { return uint16_t(raw.glyphIndexesForString(text)[0]); };
    uint16_t unmapped = 0;
    for (uint16_t g = 1; g < f.FCurrentFont->NumGlyphs() && unmapped == 0; ++g)
        if (first.count(g) == 0) unmapped = g;
    ASSERT_NE(unmapped, 0) << "the face must have a glyph no character gives";
    const std::vector<uint16_t> asked{glyphOf(QStringLiteral("€")),      glyphOf(QStringLiteral("A")),
                                      glyphOf(QStringLiteral("\u00AD")), unmapped,
                                      glyphOf(QStringLiteral("ж")),      glyphOf(QStringLiteral("-"))};
    for (uint16_t g : asked) f.UseGlyph(g);
    ASSERT_EQ(f.UsedAlphabet.size(), qsizetype(std::set<uint16_t>(asked.begin(), asked.end()).size()));
    for (qsizetype i = 0; i < f.UsedAlphabet.size(); ++i) {
        const auto it = first.find(f.UsedAlphabet[i]);
        EXPECT_EQ(f.UsedAlphabetUnicode[i], it == first.end() ? QString() : it->second) << f.UsedAlphabet[i];
    }
}

// What a font reads once from its file (advances, glyph boxes, glyph characters) is read again from the
// file it reads next: the answers are those of the new file, as a font made for it gives them.
TEST(PDFFont, AnswersKeptFromAFileGoWithIt) {
    TvekPDFFont f(PdfTestFont(QStringLiteral("Arial")));
    const QRawFont before(f.FontData->Bytes(), 2048, QFont::PreferNoHinting);
    const QList<quint32> glyphs = before.glyphIndexesForString(QStringLiteral("Wil"));
    double box[4];
    for (quint32 g : glyphs) {
        f.WidthOf(uint16_t(g));
        f.GlyphBox(uint16_t(g), box[0], box[1], box[2], box[3]);
    }
    f.UseGlyph(uint16_t(glyphs[0]));
    const double wideBefore = f.WidthOf(uint16_t(glyphs[0]));

    f.FSubstituteName = QStringLiteral("DejaVu Sans Mono");
    f.GetFontFile();
    TvekPDFFont fresh(PdfTestFont(QStringLiteral("DejaVu Sans Mono")));
    ASSERT_EQ(f.FontDataSize, fresh.FontDataSize);
    // At its own units per em the face gives its advances unscaled.
    const qreal units = QRawFont(fresh.FontData->Bytes(), 1000).unitsPerEm();
    const QRawFont after(fresh.FontData->Bytes(), units, QFont::PreferNoHinting);
    for (quint32 g : glyphs) {
        SCOPED_TRACE(g);
        const auto glyph = uint16_t(g);
        EXPECT_DOUBLE_EQ(f.WidthOf(glyph), fresh.WidthOf(glyph));
        EXPECT_NEAR(f.WidthOf(glyph),
                    after.advancesForGlyphIndexes({g}, QRawFont::UseDesignMetrics)[0].x() * 1000 / units,
                    1e-9);
        double freshBox[4];
        EXPECT_EQ(f.GlyphBox(glyph, box[0], box[1], box[2], box[3]),
                  fresh.GlyphBox(glyph, freshBox[0], freshBox[1], freshBox[2], freshBox[3]));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(box[i], freshBox[i]);
    }
    EXPECT_NE(f.WidthOf(uint16_t(glyphs[0])), wideBefore) << "the two faces must differ for the test to tell";
    // A glyph not recorded before takes its character from the new file's map.
    const uint16_t later = uint16_t(glyphs[2]);
    f.UseGlyph(later);
    fresh.UseGlyph(later);
    EXPECT_EQ(f.UsedAlphabetUnicode.back(), fresh.UsedAlphabetUnicode.back());
}

TEST(PDFFont, PackedFileIsTheSubsetOfTheUsedGlyphs) {
    TvekPDFFont f(PdfTestFont(QStringLiteral("DejaVu Sans")));
    const qint64 whole = f.FontDataSize;
    // A copy of its own: packing works in the file's bytes.
    const QByteArray source(f.FontData->Bytes().constData(), f.FontData->Bytes().size());
    f.RemapString(QStringLiteral("Ǖǖ Ḗ Привет"), false);
    f.PackFontFile();
    EXPECT_LT(f.FontDataSize, whole / 4);
    const QByteArray subset = f.FontData->Bytes();
    EXPECT_EQ(subset.size(), f.FontDataSize);
    EXPECT_EQ(ttftest::Checksum(subset, 0, subset.size()), 0xB1B0AFBAu);
    QRawFont raw(subset, 2048, QFont::PreferNoHinting);
    ASSERT_TRUE(raw.isValid());
    for (qsizetype i = 0; i < f.UsedAlphabet.size(); ++i)
        if (f.UsedAlphabetUnicode[i] != QStringLiteral(" ")) {
            EXPECT_FALSE(raw.pathForGlyph(f.UsedAlphabet[i]).isEmpty()) << f.UsedAlphabet[i];
        }
    // Only the glyph data is reduced: every other table of the file is kept as the file holds it.
    const std::map<QByteArray, QByteArray> before = FontTables(source), after = FontTables(subset);
    std::set<QByteArray> expected;
    for (const auto& [tag, data] : before)
        if (tag != "EBLC" && tag != "EBDT" && tag != "hdmx" && tag != "VDMX" && tag != "DSIG")
            expected.insert(tag);
    std::set<QByteArray> kept;
    for (const auto& [tag, data] : after) kept.insert(tag);
    EXPECT_EQ(kept, expected);
    for (const char* tag : {"cmap", "name", "hmtx", "hhea", "maxp", "OS/2", "GSUB", "GPOS", "kern"})
        if (before.count(tag) != 0 && after.count(tag) != 0) {
            EXPECT_EQ(after.at(tag), before.at(tag)) << tag;
        }
    EXPECT_LT(after.at("glyf").size(), before.at("glyf").size() / 20);
    EXPECT_EQ(after.at("post").size(), 32);
    f.PackFontFile(); // once only
    EXPECT_EQ(f.FontData->Bytes(), subset);
}
