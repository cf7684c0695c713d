// TrueType reading, matching and subsetting: real Debian fonts checked against Qt's own font reader and
// fc-query, and small built fonts for the table layouts, damaged files and collections.

#include "export/pdf/vekCmapTableClass.h"
#include "export/pdf/vekFontHeaderClass.h"
#include "export/pdf/vekGlyphTableClass.h"
#include "export/pdf/vekIndexToLocationClass.h"
#include "export/pdf/vekNameTableClass.h"
#include "export/pdf/vekTrueTypeCollection.h"
#include "export/pdf/vekTrueTypeFont.h"
#include "tests/export/pdf/ttf_builder.h"
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainterPath>
#include <QtGui/QRawFont>
#include <gtest/gtest.h>
#include <random>

using namespace vekora;
using namespace ttftest;

namespace {

// Asks fontconfig's fc-match for the file behind a pattern. It answers with the nearest installed
// font, so a family that is absent can yield another face's path instead of an empty one. The
// result is empty if the tool could not be run.
QString FontFile(const QString& pattern) {
    QProcess p;
    p.start(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{file}"), pattern});
    p.waitForFinished();
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// A file that cannot be opened gives an empty array, the same as an empty file; the tests assert
// on that before they use the data.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

TFont Font(const QString& family, TFontStyles style = {}) {
    TFont f;
    f.Family = family;
    f.Style = style;
    return f;
}

// The pointer borrows the array's own buffer, so the array must outlive its use and must not be
// changed meanwhile.
const uint8_t* Bytes(const QByteArray& b) {
    return reinterpret_cast<const uint8_t*>(b.constData());
}

// A collection of the given single fonts: a ttcf header, then the fonts with their table offsets moved.
QByteArray MakeCollection(const std::vector<QByteArray>& fonts) {
    QByteArray out;
    out.append("ttcf", 4);
    Put32(out, 0x00010000), Put32(out, uint32_t(fonts.size()));
    // The header is 12 bytes plus one 4-byte offset per font, so with four fonts the first one
    // starts at byte 28.
    qsizetype base = 12 + 4 * qsizetype(fonts.size());
    std::vector<qsizetype> places;
    for (auto& f : fonts) {
        // All the font offsets come before the font data, so the places are worked out in this
        // first pass and kept for the second, which moves the table offsets.
        places.push_back(base);
        Put32(out, uint32_t(base));
        base += f.size();
    }
    for (size_t i = 0; i < fonts.size(); ++i) {
        QByteArray f = fonts[i];
        // Table offsets count from the start of the whole file, not of the font, so each one grows
        // by the place of its font. A record takes 16 bytes after the 12-byte header and holds its
        // offset at byte 8. Lengths and table checksums stay true, since the table bytes do not
        // change.
        for (int t = 0; t < Get16(f, 4); ++t)
            Set32(f, 12 + 16 * t + 8, Get32(f, 12 + 16 * t + 8) + uint32_t(places[i]));
        out += f;
    }
    return out;
}

// Reads the table directory into tag -> {offset, length}. The offsets are taken as they stand in
// the file, so they can index the same array directly when it holds a single font.
std::map<uint32_t, std::pair<uint32_t, uint32_t>> Directory(const QByteArray& font) {
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> d;
    for (int t = 0; t < Get16(font, 4); ++t)
        d[Get32(font, 12 + 16 * t)] = {Get32(font, 12 + 16 * t + 8), Get32(font, 12 + 16 * t + 12)};
    return d;
}

// A font file loaded through the collection, with one face picked from it. The bytes are declared
// before the collection, so they are set up first and destroyed last, and the pointer handed to
// Initialize stays good for the collection's whole life. Damaged bytes or an unknown family make
// the constructor throw.
struct Loaded {
    QByteArray data;
    TrueTypeCollection collection;
    TrueTypeFont* font = nullptr;
    explicit Loaded(const QByteArray& bytes, const QString& family = QStringLiteral("Test Sans"),
                    TFontStyles style = {})
        : data(bytes) {
        collection.Initialize(Bytes(data), size_t(data.size()));
        // With true a family that is not found raises an exception, so a test that gets past the
        // constructor can use the pointer without a null check.
        font = collection.GetTrueTypeFont(Font(family, style), true);
    }
    // Maps text to glyph numbers through the chosen face. Component glyphs of composites go to the
    // caller's list if one is given, else to a local one that is dropped; the widths run parallel
    // to the returned glyphs.
    std::vector<uint16_t> Glyphs(const QString& text, QList<uint16_t>* components = nullptr,
                                 std::vector<uint32_t>* widths = nullptr) {
        std::vector<uint16_t> g;
        std::vector<uint32_t> w;
        QList<uint16_t> c;
        font->GetGlyphIndices(text, g, w, false, components ? *components : c);
        if (widths) *widths = w;
        return g;
    }
    // Packs through the collection, which looks the face up again by family, so the name must be
    // the one the object was loaded with. The glyph list may be in any order.
    QByteArray Pack(const QList<uint16_t>& glyphs, const QString& family = QStringLiteral("Test Sans")) {
        QByteArray result;
        collection.PackFont(Font(family), glyphs, result, nullptr);
        return result;
    }
};

// The checks every subset must pass: directory, alignment, table checksums and the whole-file sum.
void ExpectWellFormed(const QByteArray& font) {
    // An ASSERT here leaves this helper alone; the calling test goes on with its next statement.
    ASSERT_GE(font.size(), 12);
    // The head table holds an adjustment chosen so that the 32-bit sum of the complete file comes
    // to this constant. A byte changed after the adjustment was written shows up here.
    EXPECT_EQ(Checksum(font, 0, font.size()), 0xB1B0AFBAu);
    const int n = Get16(font, 4);
    // Finds the largest power of two not above the table count, from which the three search fields
    // of the header follow. With 10 tables the selector is 3, the search range 128 and the range
    // shift 160 - 128 = 32.
    int selector = 0;
    while ((2 << selector) <= n) ++selector;
    EXPECT_EQ(Get16(font, 6), 16 << selector);
    EXPECT_EQ(Get16(font, 8), selector);
    EXPECT_EQ(Get16(font, 10), n * 16 - (16 << selector));
    uint32_t previousTag = 0;
    for (int t = 0; t < n; ++t) {
        const uint32_t tag = Get32(font, 12 + 16 * t), sum = Get32(font, 16 + 16 * t),
                       offset = Get32(font, 20 + 16 * t), length = Get32(font, 24 + 16 * t);
        // Tags must rise strictly, which rules out duplicates too; readers may search the
        // directory by halving.
        EXPECT_GT(tag, previousTag);
        previousTag = tag;
        EXPECT_EQ(offset % 4, 0u);
        // Stops before the checksum would read past the end of the array.
        ASSERT_LE(qsizetype(offset + length), font.size());
        uint32_t computed = Checksum(font, offset, length);
        // The checksum of head is defined with its adjustment field, at byte 8, taken as zero.
        // Subtracting that word from the sum has the same effect, as the arithmetic is modulo
        // 2^32.
        if (tag == TTFTag("head")) computed -= Get32(font, offset + 8);
        EXPECT_EQ(computed, sum) << TTFTagText(tag).toStdString();
    }
}

std::vector<QByteArray> SimpleGlyphs(int n) {
    std::vector<QByteArray> g(size_t(n), SimpleGlyph());
    return g;
}

} // namespace

// --- real fonts ---

class RealFontTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests below can rely on
    // non-empty data.
    void SetUp() override {
        path = FontFile(QStringLiteral("Liberation Sans"));
        data = ReadFile(path);
        ASSERT_FALSE(data.isEmpty()) << "Liberation Sans is not installed";
    }
    QString path;
    QByteArray data;
};

TEST_F(RealFontTest, MatchesFamilyAndStyle) {
    TrueTypeCollection c;
    c.Initialize(Bytes(data), size_t(data.size()));
    ASSERT_EQ(c.FontCollection().size(), 1u);
    TrueTypeFont* f = c.GetTrueTypeFont(Font(QStringLiteral("Liberation Sans")), true);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FamilyName(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(c.FamilyItem(QStringLiteral("Liberation Sans")), f);
    EXPECT_EQ(c.Item(QStringLiteral("Liberation Sans")), f);
    // The file holds the regular face alone. With false a missing style gives null, where true
    // throws for a missing family, as checked next.
    EXPECT_EQ(c.GetTrueTypeFont(Font(QStringLiteral("Liberation Sans"), {fsBold}), false), nullptr);
    try {
        c.GetTrueTypeFont(Font(QStringLiteral("Arial")), true);
        // FAIL leaves the test by returning, so the handler below sees just what the collection
        // itself throws.
        FAIL() << "an unknown family was found";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Font not found in collection."));
    }
    EXPECT_THROW(c.FamilyItem(QStringLiteral("Nothing")), Exception);

    OUTLINETEXTMETRICW m;
    f->GetOutlineTextMetrics(m);
    EXPECT_EQ(m.otmSize, 212u);
    EXPECT_EQ(m.otmEMSquare, 2048u);
    EXPECT_GT(m.tmAscent, 0);
    EXPECT_EQ(m.tmHeight, m.tmAscent + m.tmDescent);
    EXPECT_EQ(m.otmItalicAngle, 0);
    EXPECT_LT(m.otmrcFontBoxLeft, m.otmrcFontBoxRight);
}

TEST_F(RealFontTest, GlyphsAndWidthsAgreeWithQtFontReader) {
    Loaded l(data, QStringLiteral("Liberation Sans"));
    // The pixel size equals the 2048 units per em of this face, so Qt's advances come out directly
    // in font units.
    QRawFont raw(data, 2048, QFont::PreferNoHinting);
    ASSERT_TRUE(raw.isValid());
    for (const QString& text : {QStringLiteral("Hello, World"), QStringLiteral("Съешь же ещё"),
                                QStringLiteral("Γειά σου Κόσμε"), QStringLiteral("Straße 1½ €")}) {
        std::vector<uint32_t> widths;
        const std::vector<uint16_t> glyphs = l.Glyphs(text, nullptr, &widths);
        const QList<quint32> expected = raw.glyphIndexesForString(text);
        // The sizes must agree before the loop indexes both lists by the same position.
        ASSERT_EQ(glyphs.size(), size_t(expected.size())) << text.toStdString();
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(expected, QRawFont::UseDesignMetrics);
        for (size_t i = 0; i < glyphs.size(); ++i) {
            EXPECT_EQ(glyphs[i], expected[qsizetype(i)]) << text.toStdString() << " at " << i;
            // Widths are in thousandths of an em, cut down and not rounded: an advance of 1139
            // gives 1139000 / 2048 = 556. Multiplying before dividing keeps the fraction from
            // being lost early.
            EXPECT_EQ(widths[i], uint32_t(std::lround(advances[qsizetype(i)].x())) * 1000 / 2048);
        }
    }
    // Two equal characters give two equal entries; a control character gives none.
    const std::vector<uint16_t> g = l.Glyphs(QStringLiteral("AA\tA"));
    ASSERT_EQ(g.size(), 3u);
    EXPECT_EQ(g[0], g[1]);
    EXPECT_EQ(g[1], g[2]);
}

TEST_F(RealFontTest, SubsetIsAValidFontWithOnlyTheUsedGlyphs) {
    const QString text = QStringLiteral("Hello Привет Γειά éàü");
    Loaded l(data, QStringLiteral("Liberation Sans"));
    QList<uint16_t> components;
    const std::vector<uint16_t> used = l.Glyphs(text, &components);
    QList<uint16_t> keep(used.begin(), used.end());
    // The direct components are added to the used glyphs, since a composite such as an accented
    // letter draws nothing without its parts. Repeated numbers in the list do no harm to the
    // result.
    keep += components;
    const QByteArray subset = l.Pack(keep, QStringLiteral("Liberation Sans"));
    ExpectWellFormed(subset);
    EXPECT_LT(subset.size(), data.size() / 2);
    const auto dir = Directory(subset);
    // TTFTag takes an array of five characters, four letters and the terminator, while the loop
    // variable is a plain pointer; the cast gives it that type back.
    for (const char* dropped : {"DSIG", "hdmx", "VDMX", "EBLC", "EBDT"})
        EXPECT_EQ(dir.count(TTFTag(*reinterpret_cast<const char(*)[5]>(dropped))), 0u) << dropped;
    // Version 3 of the post table carries no glyph names, so the fixed 32-byte header is all that
    // remains of it.
    EXPECT_EQ(Get32(subset, dir.at(TTFTag("post")).first), 0x00030000u);
    EXPECT_EQ(dir.at(TTFTag("post")).second, 32u);

    // Qt reads it and finds the same glyphs with the same outlines; glyphs not kept are empty.
    QRawFont original(data, 2048, QFont::PreferNoHinting), reduced(subset, 2048, QFont::PreferNoHinting);
    ASSERT_TRUE(reduced.isValid());
    // Glyph numbers from the full font are used on the subset as well: packing empties unused
    // glyphs but does not renumber the others.
    const QList<quint32> glyphs = original.glyphIndexesForString(text);
    EXPECT_EQ(reduced.glyphIndexesForString(text), glyphs);
    for (quint32 g : glyphs)
        EXPECT_EQ(reduced.pathForGlyph(g).elementCount(), original.pathForGlyph(g).elementCount()) << g;
    // The letter z does not occur in the text. Its outline in the full font is checked first, so
    // that the zero after it means it was removed and not that it was empty from the start.
    const quint32 z = original.glyphIndexesForString(QStringLiteral("z")).value(0);
    EXPECT_GT(original.pathForGlyph(z).elementCount(), 0);
    EXPECT_EQ(reduced.pathForGlyph(z).elementCount(), 0);

    // fc-query, an independent reader, accepts the file.
    QTemporaryDir dirTmp;
    const QString file = dirTmp.filePath(QStringLiteral("subset.ttf"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(subset);
    // Closing writes out what is still buffered; fc-query runs as another process and reads the
    // file from disk.
    out.close();
    QProcess q;
    q.start(QStringLiteral("fc-query"), {file});
    ASSERT_TRUE(q.waitForFinished());
    EXPECT_EQ(q.exitCode(), 0) << q.readAllStandardError().toStdString();
    EXPECT_TRUE(q.readAllStandardOutput().contains("family: \"Liberation Sans\""));
}

TEST(TrueTypeRealFonts, DejaVuSubsetKeepsComposites) {
    const QByteArray data = ReadFile(FontFile(QStringLiteral("DejaVu Sans")));
    ASSERT_FALSE(data.isEmpty());
    Loaded l(data, QStringLiteral("DejaVu Sans"));
    const QString text = QStringLiteral("ǅ Ḗ ṏ ệ ǖ Ю й");
    QList<uint16_t> components;
    const std::vector<uint16_t> used = l.Glyphs(text, &components);
    QList<uint16_t> keep(used.begin(), used.end());
    const QByteArray subset = l.Pack(keep, QStringLiteral("DejaVu Sans")); // components found by packing
    ExpectWellFormed(subset);
    QRawFont original(data, 2048, QFont::PreferNoHinting), reduced(subset, 2048, QFont::PreferNoHinting);
    ASSERT_TRUE(reduced.isValid());
    for (quint32 g : original.glyphIndexesForString(text)) {
        // Equal element counts show that no part of a composite was lost, and equal bounds that
        // the parts still sit at the same place and scale.
        const QPainterPath a = original.pathForGlyph(g), b = reduced.pathForGlyph(g);
        EXPECT_EQ(b.elementCount(), a.elementCount()) << g;
        EXPECT_EQ(b.boundingRect(), a.boundingRect()) << g;
    }
}

// --- built fonts: tables ---

TEST(TrueTypeCmap, LookupRules) {
    // 'A'..'Z' by idDelta -29; a range through the glyph index array; U+0100 only in format 0's byte.
    FontSpec spec;
    // Enough glyphs to cover the highest number the tables below map to, 76.
    spec.glyphs = SimpleGlyphs(80);
    spec.advances = std::vector<uint16_t>(80, 500);
    // The subtables overlap on purpose. 'B' is 66 - 29 = 37 in the Unicode table and 60 in a
    // Macintosh one, so the result tells which was asked first. 'a' is in the byte table alone,
    // which is reached after the others find nothing.
    spec.cmap = Cmap({
        {1, 0, Format0({{'a', 70}, {0x00, 71}})},
        {1, 0, Format4(std::map<uint16_t, uint16_t>{{'B', 60}})},
        {3, 1, Format4({{0x41, 0x5A, -29, {}}, {0x430, 0x432, 5, {10, 0, 12}}})},
        {3, 10, Format12({{0x1D400, 0x1D401, 75}})},
    });
    Loaded l(BuildFont(spec));
    const CmapTableClass& cmap = *l.font->cmap_table;
    // Each case pins one rule. For U+0430 to U+0432 the array holds 10, 0, 12 and the delta is 5,
    // giving 15, 0 and 17: the delta is not added to a zero entry. U+0100 has the low byte 0x00,
    // which the byte table maps to 71, so cutting the character to a byte would show. U+1D402 lies
    // one past the end of its group.
    struct Case {
        uint32_t c;
        uint16_t glyph;
    } cases[] = {
        {'A', 'A' - 29}, {'Z', 'Z' - 29}, {'B', 'B' - 29}, // Unicode table first, the Macintosh one after
        {0x430, 15},     {0x431, 0},      {0x432, 17},     // glyph index array plus idDelta; 0 stays 0
        {'a', 70},       {0x100, 0},                       // the byte table only up to U+00FF
        {0x1D400, 75},   {0x1D401, 76},   {0x1D402, 0},    {0x3000, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(cmap.GetGlyphIndex(c.c), c.glyph) << std::hex << c.c;
    // A surrogate pair is one character.
    EXPECT_EQ(l.Glyphs(QString::fromUcs4(U"\U0001D401A")), (std::vector<uint16_t>{76, 'A' - 29}));
}

TEST(TrueTypeCmap, SymbolFontAndMacintoshOnly) {
    FontSpec spec;
    spec.glyphs = SimpleGlyphs(10);
    spec.advances = {500};
    // Symbol fonts place their characters from U+F000 up, so 'A' (0x41) has to be looked up at
    // 0xF041 as well.
    spec.cmap = Cmap({{3, 0, Format4(std::map<uint16_t, uint16_t>{{0xF041, 3}})}});
    // The temporary object lives to the end of the full expression, long enough for the pointer
    // chain into its font.
    EXPECT_EQ(Loaded(BuildFont(spec)).font->cmap_table->GetGlyphIndex('A'), 3);
    spec.cmap = Cmap({{1, 0, Format4(std::map<uint16_t, uint16_t>{{'A', 4}})}});
    EXPECT_EQ(Loaded(BuildFont(spec)).font->cmap_table->GetGlyphIndex('A'), 4);
}

TEST(TrueTypeTables, WidthsNamesAndEmptyGlyphs) {
    FontSpec spec;
    spec.unitsPerEm = 2048;
    // Glyphs 2, 4 and 5 have no outline. Emptiness matters below, because blanks and control
    // characters are told apart from letters the font lacks.
    spec.glyphs = {SimpleGlyph(), SimpleGlyph(), QByteArray(), SimpleGlyph(), QByteArray(), QByteArray()};
    spec.advances = {1024, 2048, 512}; // glyphs 3.. take the last advance
    spec.cmap =
        Cmap({{3, 1,
               Format4(std::map<uint16_t, uint16_t>{{'a', 1}, {' ', 2}, {'b', 3}, {0x2002, 4}, {'\t', 5}})}});
    // Name 257 (a font's own name) shares its low byte with the family name's 1 and is no family name.
    spec.names = {{1, 0, 257, QStringLiteral("Instance")},
                  {1, 0, 1, QStringLiteral("Arial")},
                  {3, 1, 1, QStringLiteral("Other")}};
    Loaded l(BuildFont(spec), QStringLiteral("Arial"));
    EXPECT_EQ(l.font->FamilyName(), QStringLiteral("Arial"));
    // The full 16-bit name number selects the entry; looking at the low byte alone would take 257
    // for 1.
    EXPECT_EQ(l.font->name_table->Item(257), QStringLiteral("Instance"));
    std::vector<uint32_t> widths;
    // 'a', blank (empty glyph, own width), 'b' past the metrics, en space (empty), tab (no entry, though
    // the font maps it), 'x' (not in the font: the missing-glyph box, glyph 0).
    EXPECT_EQ(l.Glyphs(QStringLiteral("a b\u2002\tx"), nullptr, &widths),
              (std::vector<uint16_t>{1, 2, 3, 4, 0}));
    // With 2048 units per em the advances 1024, 2048 and 512 become 500, 1000 and 250. Glyphs 3
    // and 4 lie past the three metrics and take the last, 250. The tab adds neither a glyph nor a
    // width, so six characters give five entries.
    EXPECT_EQ(widths, (std::vector<uint32_t>{1000, 250, 250, 250, 500}));
    // A blank the font does not map (its empty glyph at the start of glyf) takes the average width,
    // not the advance of the glyph it falls to (500); a mapped one keeps its own.
    spec.cmap = Cmap({{3, 1, Format4(std::map<uint16_t, uint16_t>{{'a', 1}, {0xA0, 2}})}});
    // Glyph 0 becomes empty, so the plain blank, which the new cmap leaves out, falls to a glyph
    // without an outline.
    spec.glyphs[0] = QByteArray();
    // The average of 1536 units is 1536 * 1000 / 2048 = 750, unlike any of the advances, so the
    // source of the width is plain in the result.
    spec.xAvgCharWidth = 1536;
    Loaded m(BuildFont(spec), QStringLiteral("Arial"));
    EXPECT_EQ(m.Glyphs(QStringLiteral(" \u00A0"), nullptr, &widths), (std::vector<uint16_t>{0, 2}));
    EXPECT_EQ(widths, (std::vector<uint32_t>{750, 250}));
}

TEST(TrueTypeGlyphs, CompositeComponentsAnyDepth) {
    // 1 simple; 2 = [1, 3] with flags 0x0021 then 0x0001; 3 = [4] with a two-by-two scale; 4 = [5];
    // 5 simple; 6 refers to itself and 1 (a loop must end).
    FontSpec spec;
    // The flags decide how many bytes a component record takes: 0x0001 means word arguments,
    // 0x0008 one scale, 0x0040 two scales and 0x0080 a two-by-two matrix. Mixing them checks that
    // the walk steps over each record by its right length; a wrong step would read the next glyph
    // number from the wrong place.
    spec.glyphs = {SimpleGlyph(),
                   SimpleGlyph(),
                   CompositeGlyph({{0x0021, 1}, {0x0001, 3}}),
                   CompositeGlyph({{0x00A3, 4}}),
                   CompositeGlyph({{0x0000, 5}}),
                   SimpleGlyph(),
                   CompositeGlyph({{0x0008, 6}, {0x0040, 1}}),
                   SimpleGlyph()};
    spec.advances = {500};
    spec.cmap = Cmap({{3, 1, Format4(std::map<uint16_t, uint16_t>{{'c', 2}, {'s', 6}})}});
    Loaded l(BuildFont(spec));
    uint32_t offset;
    const uint32_t length = l.font->index_to_location->GetGlyph(2, offset);
    // This looks one level down: glyph 3 is reported, but not the 4 inside it.
    EXPECT_EQ(l.font->glyph_table->CheckGlyph(offset, length), (QList<uint16_t>{1, 3}));
    QList<uint16_t> components;
    // The three c add 1 and 3 once; s then adds 6, its reference to itself, while its other
    // component 1 is already listed.
    l.Glyphs(QStringLiteral("cccs"), &components);
    EXPECT_EQ(components, (QList<uint16_t>{1, 3, 6})); // direct components, each once

    // Packing follows components to the end, unlike the lookup above: 2 brings in 1 and 3, 3
    // brings 4, and 4 brings 5. Glyph 6 meets itself again and must not be followed twice.
    const QByteArray subset = l.Pack({2, 6});
    ExpectWellFormed(subset);
    Loaded s(subset);
    for (uint16_t g = 0; g < 8; ++g) {
        // Glyphs 0 and 7 were neither asked for nor reached, so they end up with length zero.
        // Glyph 0 gets no special treatment.
        const bool kept = g >= 1 && g <= 6;
        EXPECT_EQ(s.font->index_to_location->GetGlyph(g, offset) > 0, kept) << g;
    }
}

TEST(TrueTypeSubset, LocaFormatsEmptyKeepListAndPrep) {
    for (bool longLoca : {false, true}) {
        SCOPED_TRACE(longLoca ? "long loca" : "short loca");
        FontSpec spec;
        spec.longLoca = longLoca;
        spec.glyphs = SimpleGlyphs(6);
        spec.advances = {500};
        spec.extra["prep"] = QByteArray(30, '\x01');
        spec.extra["DSIG"] = QByteArray(8, '\0');
        const QByteArray source = BuildFont(spec);
        Loaded l(source);
        // The list is out of order on purpose; the glyphs still have to be laid out by rising
        // number, as loca requires.
        const QByteArray subset = l.Pack({4, 1});
        ExpectWellFormed(subset);
        auto dir = Directory(subset);
        EXPECT_EQ(dir.size(), Directory(source).size() - 1); // DSIG dropped
        // The 30 bytes of prep are padded to a multiple of four, and the directory gives the
        // padded length.
        EXPECT_EQ(dir.at(TTFTag("prep")).second, 32u);
        EXPECT_EQ(dir.at(TTFTag("glyf")).second, 32u);
        const auto [loca, locaLength] = dir.at(TTFTag("loca"));
        // Six glyphs need seven entries, as the last one marks the end of the final glyph: 7 * 4 =
        // 28 bytes or 7 * 2 = 14.
        EXPECT_EQ(locaLength, longLoca ? 28u : 14u);
        // Glyphs 1 and 4 take 16 bytes each. A glyph's length is the next entry minus its own, so
        // equal neighbours mark an empty glyph: 1 runs from 0 to 16 and 4 from 16 to 32.
        const std::vector<uint32_t> expected{0, 0, 16, 16, 16, 32, 32};
        // The short format stores half of each offset, hence the doubling before the comparison.
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(longLoca ? Get32(subset, loca + 4 * i) : Get16(subset, loca + 2 * i) * 2u, expected[i])
                << i;

        Loaded e(source);
        // With nothing to keep, glyf stays in the directory with length zero and all the loca
        // entries are zero, which makes each glyph empty.
        const QByteArray empty = e.Pack({});
        ExpectWellFormed(empty);
        dir = Directory(empty);
        EXPECT_EQ(dir.at(TTFTag("glyf")).second, 0u);
        for (uint32_t i = 0; i < dir.at(TTFTag("loca")).second; ++i)
            EXPECT_EQ(empty[dir.at(TTFTag("loca")).first + i], 0);
    }
    // A glyph of more than 64 KiB (long hinting programs) keeps its whole length: cut to 16 bits it
    // would copy a few bytes of it into the subset.
    FontSpec big;
    big.glyphs = {SimpleGlyph(), SimpleGlyph() + QByteArray(70000, '\0')};
    big.advances = {500};
    Loaded b(BuildFont(big));
    uint32_t offset = 0;
    EXPECT_EQ(b.font->index_to_location->GetGlyph(1, offset), uint32_t(SimpleGlyph().size() + 70000));
    // Glyph 1 starts where glyph 0 ends, so the offset equals the length of the first glyph.
    EXPECT_EQ(offset, uint32_t(SimpleGlyph().size()));
}

TEST(TrueTypeChecksums, MismatchOnlyRaisesWhenAsked) {
    FontSpec spec;
    spec.glyphs = SimpleGlyphs(3);
    spec.advances = {500};
    QByteArray data = BuildFont(spec);
    const auto [glyf, length] = Directory(data).at(TTFTag("glyf"));
    // Flips bits inside the first glyph but leaves the checksum in the directory as it was, so the
    // two no longer agree.
    data[glyf + 12] = char(data[glyf + 12] ^ 0x7F);
    {
        TrueTypeFont f(TTFView(Bytes(data), size_t(data.size())), ChecksumFaultAction::ThrowException, 0);
        try {
            // The tables are checked while the font is prepared. The constructor stands outside
            // the try block, so an exception from it would fail the test.
            f.PrepareFont({});
            FAIL() << "no checksum error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Table ID \"glyf\" checksum error.")))
                << e.Message().toStdString();
        }
    }
    for (auto action : {ChecksumFaultAction::Warn, ChecksumFaultAction::IgnoreChecksum}) {
        TrueTypeFont f(TTFView(Bytes(data), size_t(data.size())), action, 0);
        EXPECT_NO_THROW(f.PrepareFont({}));
        EXPECT_TRUE(f.IsLoaded());
    }
}

TEST(TrueTypeCollectionTest, StylesOfOneFamily) {
    // Builds a face with its own glyph count, which serves as its mark: the tests tell which face
    // was chosen by counting glyphs.
    auto face = [](uint16_t selection, int glyphs) {
        FontSpec spec;
        spec.family = QStringLiteral("Family");
        spec.fsSelection = selection;
        spec.glyphs = SimpleGlyphs(glyphs);
        spec.advances = {500};
        return BuildFont(spec);
    };
    // In the selection field 0x40 marks the regular face, 0x20 bold and 0x01 italic, so 0x21 is
    // both. The regular face comes first and bold italic last, with 3, 4, 5 and 6 glyphs.
    const QByteArray ttc = MakeCollection({face(0x40, 3), face(0x20, 4), face(0x01, 5), face(0x21, 6)});
    TrueTypeCollection c;
    c.Initialize(Bytes(ttc), size_t(ttc.size()));
    ASSERT_EQ(c.FontCollection().size(), 4u);
    const QString family = QStringLiteral("Family");
    EXPECT_EQ(c.GetTrueTypeFont(Font(family, {fsBold}), true)->NumGlyphs(), 4);
    EXPECT_EQ(c.GetTrueTypeFont(Font(family, {fsItalic}), true)->NumGlyphs(), 5);
    EXPECT_EQ(c.GetTrueTypeFont(Font(family, {fsBold, fsItalic}), true)->NumGlyphs(), 6);
    EXPECT_EQ(c.GetTrueTypeFont(Font(family), true)->NumGlyphs(), 3);
    QByteArray subset;
    c.PackFont(Font(family, {fsBold}), {1}, subset, nullptr);
    ExpectWellFormed(subset);
    // The bold face has 4 glyphs, so its loca has 5 entries of 4 bytes. The size proves that
    // packing took this face.
    EXPECT_EQ(Directory(subset).at(TTFTag("loca")).second, 5u * 4);

    // Packing a family the file lacks packs the last font.
    TrueTypeCollection d;
    d.Initialize(Bytes(ttc), size_t(ttc.size()));
    d.PackFont(Font(QStringLiteral("Elsewhere")), {1}, subset, nullptr);
    EXPECT_EQ(Directory(subset).at(TTFTag("loca")).second, 7u * 4);

    // Localised Japanese family names are searched by their English names.
    EXPECT_EQ(TrueTypeCollection::SubstituteFamilyName(QString::fromUtf16(u"\u30E1\u30A4\u30EA\u30AA")),
              QStringLiteral("Meiryo"));
    // A name without a substitute comes back unchanged, even though it begins with one of the
    // English names.
    EXPECT_EQ(TrueTypeCollection::SubstituteFamilyName(QStringLiteral("Meiryo UI")),
              QStringLiteral("Meiryo UI"));
}

// --- damaged files ---

TEST(TrueTypeDamaged, ClearErrors) {
    FontSpec spec;
    spec.glyphs = SimpleGlyphs(3);
    spec.advances = {500};
    spec.cmap = Cmap({{3, 1, Format4(std::map<uint16_t, uint16_t>{{'a', 1}})}});
    const QByteArray good = BuildFont(spec);
    const auto dir = Directory(good);
    // Finds the place of a table's directory record, whose offset is at byte 8 and length at byte
    // 12. The cases use it to damage the directory, and dir to damage the contents of a table.
    auto tableRecord = [&](const char(&tag)[5]) {
        for (int t = 0; t < Get16(good, 4); ++t)
            if (Get32(good, 12 + 16 * t) == TTFTag(tag)) return 12 + 16 * t;
        return -1;
    };
    // One way to damage a good font, and a part of the message it must lead to.
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
        const char* message;
    } cases[] = {
        {"not a font", [](QByteArray& b) { b = "OTTO and more bytes"; }, "TrueType font format error"},
        {"too short", [](QByteArray& b) { b.truncate(3); }, "TrueType font format error"},
        {"collection version", [](QByteArray& b) { b = QByteArray("ttcf\0\3\0\0\0\0\0\0", 12); },
         "Unknown font collection version"},
        {"collection count", [](QByteArray& b) { b = QByteArray("ttcf\0\1\0\0\x7f\0\0\0", 12); },
         "lies outside"},
        {"directory cut", [](QByteArray& b) { b.truncate(40); }, "lies outside"},
        {"table past the end",
         [&](QByteArray& b) { Set32(b, tableRecord("glyf") + 8, uint32_t(b.size()) - 4); }, "lies outside"},
        {"huge table length", [&](QByteArray& b) { Set32(b, tableRecord("name") + 12, 0xFFFFFFF0u); },
         "lies outside"},
        {"cmap subtable outside",
         [&](QByteArray& b) { Set32(b, qsizetype(dir.at(TTFTag("cmap")).first) + 8, 0x7FFFFFF0u); },
         "lies outside"},
        {"loca backwards",
         [&](QByteArray& b) { Set32(b, qsizetype(dir.at(TTFTag("loca")).first) + 4, 0xFFFF); },
         "run backwards"},
        {"units per em 0",
         [&](QByteArray& b) {
             // Clears both bytes of the 16-bit units per em, the divisor of the width calculation.
             b[dir.at(TTFTag("head")).first + 18] = 0, b[dir.at(TTFTag("head")).first + 19] = 0;
         },
         "units per em"},
        {"no hmtx", [&](QByteArray& b) { Set32(b, tableRecord("hmtx"), TTFTag("xxxx")); }, "no hmtx table"},
        {"loca format 7", [&](QByteArray& b) { b[dir.at(TTFTag("head")).first + 51] = 7; },
         "Unsupported Index to Location format"},
        // Embedded as they were, these drew nothing of the glyphs past the cut or of the outline.
        {"loca cut short", [&](QByteArray& b) { Set32(b, tableRecord("loca") + 12, 4); },
         "the loca table holds 0 glyphs of 3"},
        {"contour end point past the outline",
         [&](QByteArray& b) {
             // The second 4-byte entry of loca is the start of glyph 1 within glyf, and adding the
             // table's own offset gives its place in the file.
             const uint32_t glyph1 =
                 dir.at(TTFTag("glyf")).first + Get32(b, qsizetype(dir.at(TTFTag("loca")).first) + 4);
             // The end point of the first contour follows the 10-byte glyph header. As points
             // count from 0, an end point of 0xFFFE (65534) means 65535 points.
             b[glyph1 + 10] = char(0xFF), b[glyph1 + 11] = char(0xFE);
         },
         "a glyph has 65535 points, more than its outline holds"},
    };
    // Some cases sit at the limits of the arithmetic. A length of 0xFFFFFFF0 wraps round if it is
    // added to the offset in 32 bits and would then seem to fit. A loca of 4 bytes holds one
    // entry, and as a glyph needs two, that describes 0 glyphs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bad = good;
        c.damage(bad);
        // Loading, lookup and packing all run inside the block, because the faults come to light
        // at different stages; a case does not say which one must throw.
        try {
            Loaded l(bad);
            l.Glyphs(QStringLiteral("a"));
            l.Pack({1});
            // Unlike FAIL, this records the failure without returning, so the remaining cases
            // still run.
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.message))) << e.Message().toStdString();
        }
    }
}

TEST(TrueTypeDamaged, EveryTruncationOfARealFontFailsCleanly) {
    const QByteArray data = ReadFile(FontFile(QStringLiteral("DejaVu Sans")));
    ASSERT_FALSE(data.isEmpty());
    int failures = 0;
    // The step grows with the size: lengths 0 to 7 are tried one by one, then each is about a
    // seventh longer than the last. Short cuts end within the header and directory, longer ones
    // within the tables.
    for (qsizetype size = 0; size < data.size(); size += 1 + size / 7) {
        const QByteArray cut = data.left(size); // its own allocation: reading past it is caught by ASan
        try {
            Loaded l(cut, QStringLiteral("DejaVu Sans"));
            l.Glyphs(QStringLiteral("Hello Мир"));
            l.Pack({1, 2, 3, 40, 400});
        } catch (const Exception&) {
            // Exception alone is caught, so an error of another type fails the test. A cut that
            // still loads is accepted.
            ++failures;
        }
    }
    // Guards against a loop that passes without having met an error.
    EXPECT_GT(failures, 0);
    // Bytes overwritten at random places of the directory and the tables.
    std::mt19937 random(36);
    for (int round = 0; round < 300; ++round) {
        QByteArray bad = data;
        for (int k = 0; k < 8; ++k) {
            // Odd rounds strike the first 400 bytes, where the directory lies, and even rounds the
            // whole file. Spread evenly, eight bytes would seldom hit the directory of a large
            // font.
            const qsizetype at = round % 2 ? qsizetype(random() % 400) : qsizetype(random() % bad.size());
            bad[at] = char(random());
        }
        // Either outcome is fine here, since the damage may fall on bytes that are not used. The
        // round fails on a crash or on an exception of another type.
        try {
            Loaded l(bad, QStringLiteral("DejaVu Sans"));
            l.Glyphs(QStringLiteral("Hello Мир"));
            l.Pack({1, 2, 3, 40, 400});
        } catch (const Exception&) {
        }
    }
}
