// The bound of a plain line's width read from a face's tables: never below what shaping measures, in
// every face on the machine; the table reader on small hand-made tables, good and bad.

#include "core/platform/Graphics.h"
#include "core/platform/vekFaceBounds.h"
#include <QtCore/QFile>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetricsF>
#include <QtGui/QRawFont>
#include <QtGui/QTextOption>
#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <random>
#include <string>

using namespace vekora;

namespace {

// Big-endian words, as the tables hold them.
QByteArray Words(std::initializer_list<int> Values) {
    QByteArray B;
    for (const int V : Values) {
        B.append(char((V >> 8) & 0xFF));
        B.append(char(V & 0xFF));
    }
    return B;
}

// A GSUB or GPOS table of one lookup of Type with the given subtables, each laid out after the lookup,
// under one feature of Tag; Required makes it the required feature of a script's default language.
QByteArray LayoutTable(int Type, const std::vector<QByteArray>& Subtables, const char* Tag = "liga",
                       bool Required = false) {
    // The header (10 bytes), the feature list at 10 (14 bytes), the script list (18 bytes) or none.
    const int Scripts = Required ? 24 : 0;
    const int Lookups = Required ? 42 : 24;
    QByteArray T = Words({1, 0, Scripts, 10, Lookups});
    T += Words({1}) + QByteArray(Tag, 4) + Words({8, 0, 1, 0});
    if (Required) T += Words({1}) + QByteArray("latn", 4) + Words({8, 4, 0, 0, 0, 0});
    // The lookup list (4 bytes) and the lookup.
    T += Words({1, 4, Type, 0, int(Subtables.size())});
    int At = 6 + 2 * int(Subtables.size());
    for (const QByteArray& S : Subtables) {
        T += Words({At});
        At += int(S.size());
    }
    for (const QByteArray& S : Subtables) T += S;
    return T;
}

// A coverage of format 1 of Glyphs.
QByteArray Coverage(std::initializer_list<int> Glyphs) {
    QByteArray B = Words({1, int(Glyphs.size())});
    for (const int G : Glyphs) B += Words({G});
    return B;
}

bool Read(const QByteArray& Gsub, const QByteArray& Gpos, const QByteArray& Kern, TvekFaceLayout& L) {
    L = TvekFaceLayout();
    return vekReadFaceLayout(Gsub, Gpos, Kern, L);
}

// A pair adjustment of format 1: for first glyph 3 (covered), second glyph 4, values V1 and V2 in the
// advance of each (value format 4).
QByteArray PairFormat1(int V1, int V2) {
    // format, coverage, vf1, vf2, set count, set offset | set: count, second, v1, v2 | coverage
    QByteArray S = Words({1, 20, 4, 4, 1, 12}) + Words({1, 4, V1, V2}) + Coverage({3});
    return S;
}

} // namespace

// Substitutions and contextual positionings mark where they can start; pair and single adjustments add
// their largest growth of an advance, per lookup; the legacy kerning table its largest value.
TEST(FaceLayout, ReadsWhatCanChangeAdvances) {
    TvekFaceLayout L;
    ASSERT_TRUE(Read({}, {}, {}, L));
    EXPECT_FALSE(L.IsStarter(3));
    EXPECT_EQ(L.GrowthUnits, 0);

    // A ligature lookup over glyphs 5 and 9 (format 1 coverage), a single substitution over 20..22.
    const QByteArray Liga = Words({1, 6, 0}) + Coverage({5, 9});
    ASSERT_TRUE(Read(LayoutTable(4, {Liga}), {}, {}, L));
    EXPECT_TRUE(L.IsStarter(5));
    EXPECT_TRUE(L.IsStarter(9));
    EXPECT_FALSE(L.IsStarter(6));
    const QByteArray Single = Words({2, 6, 0, 2, 1, 20, 22, 0});
    ASSERT_TRUE(Read(LayoutTable(1, {Single}), {}, {}, L));
    EXPECT_TRUE(L.IsStarter(20) && L.IsStarter(21) && L.IsStarter(22));
    EXPECT_FALSE(L.IsStarter(19) || L.IsStarter(23));
    // Only the features the shaper applies by itself count, and a required one whatever its tag.
    ASSERT_TRUE(Read(LayoutTable(4, {Liga}, "dlig"), {}, {}, L));
    EXPECT_FALSE(L.IsStarter(5));
    ASSERT_TRUE(Read(LayoutTable(4, {Liga}, "numr", true), {}, {}, L));
    EXPECT_TRUE(L.IsStarter(5));

    // Pair values: only growth counts, of both glyphs, the larger of two subtables of one lookup.
    // Pair values of format 1 belong to their glyphs: the first (3) and the second (4).
    ASSERT_TRUE(Read({}, LayoutTable(2, {PairFormat1(30, -50)}), {}, L));
    EXPECT_EQ(L.GrowthUnits, 0);
    EXPECT_EQ(L.ExtraUnits[3], 30);
    EXPECT_EQ(L.ExtraUnits[4], 0);
    EXPECT_EQ(L.GrowthTerms, 2);
    ASSERT_TRUE(Read({}, LayoutTable(2, {PairFormat1(-80, 12), PairFormat1(7, 40)}), {}, L));
    EXPECT_EQ(L.ExtraUnits[3], 7);
    EXPECT_EQ(L.ExtraUnits[4], 40);
    EXPECT_FALSE(L.IsStarter(3));

    // Pair format 2: a 2 x 2 class matrix of the first glyph's advance only; class 0 (all glyphs but
    // glyph 1) may grow by 25, class 1 not at all.
    const QByteArray Classes = Words({2, 0, 4, 0, 0, 0, 2, 2, -5, 25, 0, -60}) + Coverage({3}) +
                               Words({1, 1, 1, 1}); // a class table: glyph 1 in class 1
    QByteArray Fixed = Classes;
    Fixed.replace(2, 2, Words({24})); // coverage offset
    Fixed.replace(8, 2, Words({30}));
    Fixed.replace(10, 2, Words({30}));
    ASSERT_TRUE(Read({}, LayoutTable(2, {Fixed}), {}, L));
    EXPECT_EQ(L.GrowthUnits, 25);
    EXPECT_EQ(L.ExtraUnits[1], 0);
    EXPECT_EQ(L.GrowthTerms, 1);

    // A single adjustment of format 2, placement and advance (value format 5), under an extension.
    const QByteArray SinglePos = Words({2, 16, 5, 2, 9, 3, -4, 11}) + Coverage({1, 2});
    const QByteArray Extension = Words({1, 1, 0, 8}) + SinglePos;
    ASSERT_TRUE(Read({}, LayoutTable(9, {Extension}), {}, L));
    EXPECT_EQ(L.GrowthUnits, 11);

    // Chained contextual positioning of format 3 starts at its first input coverage, after the backtrack.
    const QByteArray Chain = Words({3, 1, 14, 1, 20, 0, 0}) + Coverage({40}) + Coverage({41});
    ASSERT_TRUE(Read({}, LayoutTable(8, {Chain}), {}, L));
    EXPECT_TRUE(L.IsStarter(41));
    EXPECT_FALSE(L.IsStarter(40));

    // Kerning: two subtables of format 0, each adding its largest value to either glyph of its pair.
    const QByteArray Kern = Words({0, 2}) + Words({0, 26, 1, 2, 12, 1, 0, 3, 4, 20, 5, 6, -9}) +
                            Words({0, 20, 1, 1, 6, 0, 0, 3, 4, 15});
    ASSERT_TRUE(Read({}, {}, Kern, L));
    EXPECT_EQ(L.GrowthUnits, 0);
    EXPECT_EQ(L.ExtraUnits[3], 20 + 15);
    EXPECT_EQ(L.ExtraUnits[4], 20 + 15);
    EXPECT_EQ(L.ExtraUnits[5], 0);
    EXPECT_EQ(L.GrowthTerms, 4);
}

// What the reader cannot bound, or cannot trust, leaves the face without a bound.
TEST(FaceLayout, RefusesWhatItCannotBound) {
    TvekFaceLayout L;
    const QByteArray Good = LayoutTable(2, {PairFormat1(30, -50)});
    ASSERT_TRUE(Read({}, Good, {}, L));
    struct TCase {
        const char* Name;
        QByteArray Gsub, Gpos, Kern;
    };
    QByteArray Device = Good;
    Device.replace(28 + 8 + 4, 2, Words({0x44})); // the first glyph's value format with an advance device
    QByteArray Version2 = Good;
    Version2.replace(0, 2, Words({2}));
    const QByteArray ExtensionOfExtension = Words({1, 9, 0, 8}) + Words({1, 2, 0, 8});
    const TCase Cases[] = {
        {"device adjustment of the advance", {}, Device, {}},
        {"unknown version", {}, Version2, {}},
        {"unknown lookup type", {}, LayoutTable(10, {Words({1, 0})}), {}},
        {"unknown substitution", LayoutTable(9, {Words({1, 0})}), {}, {}},
        {"extension of an extension", {}, LayoutTable(9, {ExtensionOfExtension}), {}},
        {"offset past the end", {}, LayoutTable(2, {Words({1, 0, 4, 4, 1, 2000})}), {}},
        {"coverage range backwards", LayoutTable(1, {Words({1, 6, 0, 2, 1, 9, 8, 0})}), {}, {}},
        {"cross-stream kerning", {}, {}, Words({0, 1, 0, 20, 5, 1, 0, 0, 0, 3, 4, 20})},
        {"kerning of format 2", {}, {}, Words({0, 1, 0, 20, 0x201, 0, 0, 0, 0})},
        {"the other kerning layout", {}, {}, Words({1, 0, 0, 0})},
    };
    for (const TCase& C : Cases) EXPECT_FALSE(Read(C.Gsub, C.Gpos, C.Kern, L)) << C.Name;
    // Every cut short: refused, or read within what is there (the sanitizers watch the reads).
    for (qsizetype N = 0; N < Good.size(); ++N) Read({}, Good.left(N), {}, L);
}

namespace {

const QTextOption& DesignLine() {
    static const QTextOption Option = [] {
        QTextOption O;
        O.setUseDesignMetrics(true);
        O.setWrapMode(QTextOption::NoWrap);
        O.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        O.setTextDirection(Qt::LeftToRight);
        return O;
    }();
    return Option;
}

// Plain texts in which kerning, ligatures and repeated punctuation would show if the bound missed them.
QStringList PlainTexts(std::mt19937& Random, int Count) {
    QStringList Texts{
        QStringLiteral("AV"),           QStringLiteral("fi"),         QStringLiteral("ffl"),
        QStringLiteral("WA."),          QStringLiteral("T.T.T.T.T."), QStringLiteral("AVAVAVAVAV"),
        QStringLiteral("LT\u00C5Y'"),   QStringLiteral("\u00FF.,;"),  QStringLiteral("Yo, Te, P."),
        QStringLiteral("office fjord"), QStringLiteral("--->>> ==")};
    QString Alphabet;
    for (char16_t C = 0x20; C <= 0xFF; ++C)
        if (vekIsPlainChar(C)) Alphabet.append(QChar(C));
    const QString Kerned = QStringLiteral("AVWTYLPFfijl.,'\"-ov ");
    for (int I = 0; I < Count; ++I) {
        const QString& From = I % 2 == 0 ? Alphabet : Kerned;
        QString T;
        const int Length = 1 + int(Random() % 40);
        for (int K = 0; K < Length; ++K) T.append(From[int(Random() % From.size())]);
        Texts.append(T);
    }
    return Texts;
}

} // namespace

// In every face of the machine, at small and large sizes, upright and synthesized styles: the bound is
// never below the advance shaping measures nor the line's width below the layout's, and the canvas's fit,
// decided from it or not, is what a fresh layout's width says. The faces the reports use must get a bound, or
// the fast path would be dead.
TEST(FaceLayout, BoundIsNeverBelowTheShapedAdvance) {
    std::mt19937 Random(20261219);
    QStringList Families = QFontDatabase::families();
    Families << QStringLiteral("Arial") << QStringLiteral("Times New Roman");
    int Bounded = 0, Measured = 0;
    TBitmapCanvas Canvas(1, 1);
    for (const QString& Family : Families)
        for (const double Size : {5.0, 8.0, 10.5, 13.0, 36.0})
            for (const TFontStyles Style :
                 {TFontStyles{}, TFontStyles{fsBold}, TFontStyles{fsItalic}, TFontStyles{fsBold, fsItalic}}) {
                const QFont Font(vekMakeQFont(Family, Size, Style), vekTextDevice());
                const TvekPlainBound Bound = TvekPlainBound::ForFont(Font);
                if (Family == QStringLiteral("Arial") || Family == QStringLiteral("DejaVu Sans")) {
                    EXPECT_TRUE(Bound.Valid()) << Family.toStdString();
                }
                const QFontMetricsF Metrics(Font, vekTextDevice());
                for (const QString& T : PlainTexts(Random, 150)) {
                    const double Most = Bound.Of(T);
                    ++Measured;
                    if (Most < 0) continue;
                    ++Bounded;
                    const std::string Case = Family.toStdString() + " " + std::to_string(Size) + " " +
                                             std::to_string(int(Style.Contains(fsBold))) +
                                             std::to_string(int(Style.Contains(fsItalic))) + " \"" +
                                             T.toStdString() + "\"";
                    ASSERT_GE(Most, Metrics.horizontalAdvance(T, DesignLine())) << Case;
                    ASSERT_GE(Bound.LineWidth(T),
                              TvekTextFrame(T, Font, 1.0e7, false, TTextAlign::Leading, false).Width())
                        << Case;
                }
                // Through the canvas, once it has seen enough texts to use the bound.
                Canvas.Font = {Family, float(Size), Style};
                for (int I = 0; I < 300; ++I) Canvas.TextFits(QStringLiteral("n%1f").arg(I), 1);
                for (const QString& T : PlainTexts(Random, 12)) {
                    const double W = TvekTextFrame(T, Font, 1.0e7, false, TTextAlign::Leading, false).Width();
                    const std::string Case =
                        Family.toStdString() + " " + std::to_string(Size) + " " + T.toStdString();
                    for (const double Width : {W - 1.0 / 64, W, W + 0.5, W * 1.5 + 1})
                        EXPECT_EQ(Canvas.TextFits(T, Width), W <= Width) << Case << " at " << Width;
                }
            }
    // Most random texts in most faces get a bound; the rest shape.
    EXPECT_GT(Bounded, Measured / 4);
}

// Every pair of plain characters, where kerning and two-glyph ligatures would show, in the faces the
// reports use most.
TEST(FaceLayout, BoundHoldsForEveryPairOfPlainCharacters) {
    QString Alphabet;
    for (char16_t C = 0x20; C <= 0xFF; ++C)
        if (vekIsPlainChar(C)) Alphabet.append(QChar(C));
    const struct {
        const char* Family;
        TFontStyles Style;
    } Faces[] = {{"Arial", {}}, {"Arial", {fsBold, fsItalic}}, {"DejaVu Sans", {}}, {"DejaVu Serif", {}}};
    for (const auto& Face : Faces) {
        const QFont Font(vekMakeQFont(QString::fromLatin1(Face.Family), 10.5, Face.Style), vekTextDevice());
        const TvekPlainBound Bound = TvekPlainBound::ForFont(Font);
        const QFontMetricsF Metrics(Font, vekTextDevice());
        int Bounded = 0;
        for (const QChar A : Alphabet)
            for (const QChar B : Alphabet) {
                const QString T = QString(A) + B;
                const double Most = Bound.Of(T);
                if (Most < 0) continue;
                ++Bounded;
                ASSERT_GE(Most, Metrics.horizontalAdvance(T, DesignLine()))
                    << Face.Family << " \"" << T.toStdString() << "\"";
                ASSERT_GE(Bound.LineWidth(T),
                          TvekTextFrame(T, Font, 1.0e7, false, TTextAlign::Leading, false).Width())
                    << Face.Family << " \"" << T.toStdString() << "\"";
            }
        EXPECT_GT(Bounded, Alphabet.size() * Alphabet.size() / 2) << Face.Family;
    }
}

namespace {

// The face Data with a table Tag of Contents added (or put in place of one of that tag).
QByteArray WithTable(const QByteArray& Data, const char* Tag, const QByteArray& Contents) {
    const auto U16 = [&](int At) { return (uchar(Data[At]) << 8) | uchar(Data[At + 1]); };
    const auto U32 = [&](int At) { return quint32(U16(At)) << 16 | quint32(U16(At + 2)); };
    struct TTable {
        QByteArray Tag, Body;
    };
    std::vector<TTable> Tables;
    for (int I = 0; I < U16(4); ++I) {
        const int Record = 12 + 16 * I;
        if (Data.mid(Record, 4) != QByteArray(Tag, 4))
            Tables.push_back({Data.mid(Record, 4), Data.mid(int(U32(Record + 8)), int(U32(Record + 12)))});
    }
    Tables.push_back({QByteArray(Tag, 4), Contents});
    std::sort(Tables.begin(), Tables.end(), [](const TTable& A, const TTable& B) { return A.Tag < B.Tag; });
    const auto Long = [](quint32 V) { return Words({int(V >> 16), int(V & 0xFFFF)}); };
    QByteArray Head = Data.left(4) + Words({int(Tables.size()), 0, 0, 0});
    QByteArray Bodies;
    const int Start = 12 + 16 * int(Tables.size());
    for (const TTable& T : Tables) {
        Head += T.Tag + Long(0) + Long(quint32(Start + Bodies.size())) + Long(quint32(T.Body.size()));
        Bodies += T.Body;
        while (Bodies.size() % 4 != 0) Bodies.append('\0');
    }
    return Head + Bodies;
}

} // namespace

// A real face: its bound covers the characters it has and no others; a substitution at a glyph takes
// that glyph's bound away, and tables the reader does not bound, or cannot read, take the face's.
TEST(FaceLayout, FaceTablesDecideTheBound) {
    QFile File(QStringLiteral(VEKORA_TEST_DATA "/../fuzz/corpus/truetype/simple.ttf"));
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const QByteArray Face = File.readAll();
    const auto Bound = [](const QByteArray& Data) {
        return TvekPlainBound::ForFace(QRawFont(Data, 20, QFont::PreferNoHinting), 20);
    };
    const TvekPlainBound Plain = Bound(Face);
    ASSERT_TRUE(Plain.Valid());
    const QRawFont Raw(Face, 20, QFont::PreferNoHinting);
    const QList<quint32> Glyphs = Raw.glyphIndexesForString(QStringLiteral("A"));
    ASSERT_EQ(Glyphs.size(), 1);
    ASSERT_NE(Glyphs[0], 0u) << "the face must have an A for the test to show anything";
    const double Advance = Raw.advancesForGlyphIndexes(Glyphs, QRawFont::UseDesignMetrics)[0].x();
    EXPECT_GE(Plain.Of(QStringLiteral("AA")), 2 * Advance);
    EXPECT_LT(Plain.Of(QStringLiteral("AA")), 2 * Advance + 0.1);
    int Lacking = 0;
    for (char16_t C = 0x20; C <= 0xFF; ++C)
        if (vekIsPlainChar(C) && Raw.glyphIndexesForString(QString(QChar(C))).value(0) == 0) {
            ++Lacking;
            EXPECT_EQ(Plain.Of(QStringLiteral("A") + QChar(C)), -1)
                << "a character the face lacks: " << int(C);
        }
    EXPECT_GT(Lacking, 0);

    // A ligature starting at the A.
    const QByteArray Liga = Words({1, 6, 0}) + Coverage({int(Glyphs[0])});
    const TvekPlainBound Ligated = Bound(WithTable(Face, "GSUB", LayoutTable(4, {Liga})));
    ASSERT_TRUE(Ligated.Valid());
    EXPECT_EQ(Ligated.Of(QStringLiteral("A")), -1);
    // A pair adjustment of the A by 512 units (a quarter of its em) as the first glyph.
    QByteArray Pair = Words({1, 20, 4, 4, 1, 12}) + Words({1, 4, 512, 0}) + Coverage({int(Glyphs[0])});
    const TvekPlainBound Kerned = Bound(WithTable(Face, "GPOS", LayoutTable(2, {Pair}, "kern")));
    ASSERT_TRUE(Kerned.Valid());
    EXPECT_GE(Kerned.Of(QStringLiteral("A")), Advance + 512.0 * 20 / Raw.unitsPerEm());

    QByteArray Device = LayoutTable(2, {Pair}, "kern");
    Device.replace(28 + 8 + 4, 2, Words({0x44}));
    EXPECT_FALSE(Bound(WithTable(Face, "GPOS", Device)).Valid()) << "a device adjustment";
    EXPECT_FALSE(Bound(WithTable(Face, "GPOS", Device.left(30))).Valid()) << "a table cut short";
    EXPECT_FALSE(Bound(WithTable(Face, "morx", Words({2, 0, 0, 0}))).Valid()) << "the other layout model";
}
