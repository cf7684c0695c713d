// PDF fonts: the installed file of a family found through fontconfig, lines turned into glyphs with the
// used glyphs recorded once each, the PDF name, and the embedded subset.

#include "export/pdf/vekPDFFont.h"
#include "export/pdf/vekTrueTypeCollection.h"
#include "rtl/Streams.h"
#include "tests/export/pdf/ttf_builder.h"
#include <QtGui/QRawFont>
#include <gtest/gtest.h>

using namespace vekora;

namespace {

TFont PdfTestFont(const QString& family, TFontStyles style = {}) {
    TFont f;
    f.Family = family;
    f.Size = 10;
    f.Style = style;
    return f;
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

TEST(PDFFont, PackedFileIsTheSubsetOfTheUsedGlyphs) {
    TvekPDFFont f(PdfTestFont(QStringLiteral("DejaVu Sans")));
    const qint64 whole = f.FontDataSize;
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
    f.PackFontFile(); // once only
    EXPECT_EQ(f.FontData->Bytes(), subset);
}
