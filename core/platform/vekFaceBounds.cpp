#include "core/platform/vekFaceBounds.h"

#include "core/platform/Graphics.h"
#include <QtGui/QRawFont>
#include <algorithm>
#include <cmath>

namespace vekora {

namespace {
namespace vekfacebounds {

// A table as a font brings it: every offset and count is checked before it is followed.
class TTableReader {
public:
    explicit TTableReader(const QByteArray& Data)
        : FData(reinterpret_cast<const unsigned char*>(Data.constData())), FSize(std::size_t(Data.size())) {}

    bool Fits(std::size_t At, std::size_t Bytes) const { return At <= FSize && Bytes <= FSize - At; }
    std::size_t Size() const { return FSize; }

    bool U16(std::size_t At, std::uint32_t& V) const {
        if (!Fits(At, 2)) return false;
        V = std::uint32_t(FData[At]) << 8 | FData[At + 1];
        return true;
    }
    bool S16(std::size_t At, int& V) const {
        std::uint32_t U = 0;
        if (!U16(At, U)) return false;
        V = U >= 0x8000 ? int(U) - 0x10000 : int(U);
        return true;
    }
    bool U32(std::size_t At, std::uint32_t& V) const {
        std::uint32_t Hi = 0, Lo = 0;
        if (!U16(At, Hi) || !U16(At + 2, Lo)) return false;
        V = Hi << 16 | Lo;
        return true;
    }
    // The position of a 16-bit offset's target, measured from Base; 0 stays 0 (no table).
    bool Offset16(std::size_t Base, std::size_t At, std::size_t& Target) const {
        std::uint32_t O = 0;
        if (!U16(At, O)) return false;
        Target = O == 0 ? 0 : Base + O;
        return O == 0 || Target < FSize;
    }

private:
    const unsigned char* FData;
    std::size_t FSize;
};

// Shared subtables make the work grow faster than the tables do; a face needing more than this much of
// it gets no bound rather than a long wait.
constexpr long WorkLimit = 1L << 24;

// What one lookup can add to a glyph's advance in one role (the first or the second of a pair): at
// one position a lookup applies one subtable at most, so the most of any subtable counts.
struct TRole {
    int Default = 0; // for every glyph
    std::vector<int> Listed = std::vector<int>(65536, 0);
    std::vector<std::uint16_t> Touched;
    bool Adds = false;

    void Raise(int Glyph, int V) {
        if (Glyph < 0) {
            Default = std::max(Default, V);
        } else if (V > Listed[std::size_t(Glyph)]) {
            if (Listed[std::size_t(Glyph)] == 0) Touched.push_back(std::uint16_t(Glyph));
            Listed[std::size_t(Glyph)] = V;
        }
    }
    // Adds the lookup's growth to Layout and starts afresh for the next.
    void Close(TvekFaceLayout& Layout) {
        Layout.GrowthUnits += Default;
        for (const std::uint16_t G : Touched) {
            Layout.ExtraUnits[G] += std::max(0, Listed[G] - Default);
            Listed[G] = 0;
        }
        Touched.clear();
        Layout.GrowthTerms += int(Adds);
        Default = 0;
        Adds = false;
    }
};

class TLayoutReader {
public:
    TLayoutReader(const QByteArray& Table, TvekFaceLayout& Layout) : R(Table), L(Layout) {}

    // The lookups the shaper applies by itself of a GSUB (Substitutions) or GPOS table.
    bool ReadLookups(bool Substitutions) {
        if (R.Size() == 0) return true;
        std::uint32_t Major = 0, Minor = 0;
        if (!R.U16(0, Major) || !R.U16(2, Minor) || Major != 1 || Minor > 1) return false;
        std::size_t List = 0;
        if (!R.Offset16(0, 8, List)) return false;
        if (List == 0) return true;
        std::uint32_t Count = 0;
        if (!R.U16(List, Count)) return false;
        std::vector<bool> Applied;
        if (!AppliedLookups(Minor, Count, Applied)) return false;
        for (std::uint32_t I = 0; I < Count; ++I) {
            if (!Applied[I]) continue;
            std::size_t Lookup = 0;
            if (!R.Offset16(List, List + 2 + 2 * I, Lookup) || Lookup == 0) return false;
            if (!ReadLookup(Lookup, Substitutions)) return false;
        }
        return true;
    }

private:
    TTableReader R;
    TvekFaceLayout& L;
    long Work = 0;

    // The features the shaper applies to a left-to-right horizontal line of any script by itself, Qt
    // asking for no others (it only turns kerning and ligatures off). Fractions, numerators and
    // denominators apply only around a fraction slash, which no plain character is.
    static bool AppliedByDefault(std::uint32_t Tag) {
        static constexpr const char* Tags[] = {"rvrn", "ltra", "ltrm", "rand", "HARF", "BUZZ", "abvm",
                                               "blwm", "ccmp", "locl", "mark", "mkmk", "rlig", "calt",
                                               "clig", "curs", "dist", "kern", "liga", "rclt"};
        for (const char* T : Tags)
            if (Tag == (std::uint32_t(uchar(T[0])) << 24 | std::uint32_t(uchar(T[1])) << 16 |
                        std::uint32_t(uchar(T[2])) << 8 | std::uint32_t(uchar(T[3]))))
                return true;
        return false;
    }

    // Marks the lookups of Feature (an index into the feature list at Features).
    bool MarkFeature(std::size_t Features, std::uint32_t Feature, std::vector<bool>& Applied) {
        std::uint32_t Count = 0, Indices = 0;
        std::size_t Table = 0;
        if (!R.U16(Features, Count) || Feature >= Count) return false;
        if (!R.Offset16(Features, Features + 2 + 6 * std::size_t(Feature) + 4, Table) || Table == 0 ||
            !R.U16(Table + 2, Indices) || !R.Fits(Table + 4, 2 * std::size_t(Indices)) || !Spend(Indices))
            return false;
        for (std::uint32_t I = 0; I < Indices; ++I) {
            std::uint32_t Lookup = 0;
            R.U16(Table + 4 + 2 * I, Lookup);
            if (Lookup < Applied.size()) Applied[Lookup] = true;
        }
        return true;
    }

    // The required feature of a language system applies whatever its tag.
    bool MarkRequired(std::size_t Features, std::size_t LangSys, std::vector<bool>& Applied) {
        std::uint32_t Required = 0;
        if (LangSys == 0) return true;
        if (!R.U16(LangSys + 2, Required) || !Spend(1)) return false;
        return Required == 0xFFFF || MarkFeature(Features, Required, Applied);
    }

    // Which of the Count lookups the shaper can apply by itself: those of the default features and of
    // required ones. Lookups that only contextual ones call need no reading, as those mark their start.
    bool AppliedLookups(std::uint32_t Minor, std::uint32_t Count, std::vector<bool>& Applied) {
        Applied.assign(Count, false);
        std::uint32_t Variations = 0;
        // Variations may swap in other lookups; then every lookup counts.
        if (Minor == 1 && (!R.U32(10, Variations) || Variations != 0)) {
            Applied.assign(Count, true);
            return true;
        }
        std::size_t Scripts = 0, Features = 0;
        if (!R.Offset16(0, 4, Scripts) || !R.Offset16(0, 6, Features)) return false;
        if (Features == 0) return true;
        std::uint32_t FeatureCount = 0;
        if (!R.U16(Features, FeatureCount) || !R.Fits(Features + 2, 6 * std::size_t(FeatureCount)))
            return false;
        for (std::uint32_t F = 0; F < FeatureCount; ++F) {
            std::uint32_t Tag = 0;
            R.U32(Features + 2 + 6 * std::size_t(F), Tag);
            if (AppliedByDefault(Tag) && !MarkFeature(Features, F, Applied)) return false;
        }
        if (Scripts == 0) return true;
        std::uint32_t ScriptCount = 0;
        if (!R.U16(Scripts, ScriptCount)) return false;
        for (std::uint32_t S = 0; S < ScriptCount; ++S) {
            std::size_t Script = 0, Default = 0;
            std::uint32_t LangCount = 0;
            if (!R.Offset16(Scripts, Scripts + 2 + 6 * std::size_t(S) + 4, Script) || Script == 0 ||
                !R.Offset16(Script, Script, Default) || !R.U16(Script + 2, LangCount) ||
                !MarkRequired(Features, Default, Applied))
                return false;
            for (std::uint32_t I = 0; I < LangCount; ++I) {
                std::size_t LangSys = 0;
                if (!R.Offset16(Script, Script + 4 + 6 * std::size_t(I) + 4, LangSys) ||
                    !MarkRequired(Features, LangSys, Applied))
                    return false;
            }
        }
        return true;
    }

    bool Spend(long Units) {
        Work += Units;
        return Work <= WorkLimit;
    }

    bool ReadLookup(std::size_t Lookup, bool Substitutions) {
        std::uint32_t Type = 0, SubCount = 0;
        if (!R.U16(Lookup, Type) || !R.U16(Lookup + 4, SubCount)) return false;
        for (std::uint32_t S = 0; S < SubCount; ++S) {
            std::size_t Sub = 0;
            if (!R.Offset16(Lookup, Lookup + 6 + 2 * S, Sub) || Sub == 0 || !Spend(1)) return false;
            std::uint32_t SubType = Type;
            if ((Substitutions && Type == 7) || (!Substitutions && Type == 9)) {
                // An extension holds one subtable of another type, never another extension.
                std::uint32_t Format = 0, Offset = 0;
                if (!R.U16(Sub, Format) || Format != 1 || !R.U16(Sub + 2, SubType) || !R.U32(Sub + 4, Offset))
                    return false;
                if (SubType == Type || Offset == 0 || !R.Fits(Sub + Offset, 2)) return false;
                Sub += Offset;
            }
            if (!(Substitutions ? ReadSubstitution(Sub, SubType) : ReadPositioning(Sub, SubType)))
                return false;
        }
        // A glyph can be both the second of one pair and the first of the next.
        First.Close(L);
        Second.Close(L);
        return true;
    }

    // The glyphs of a coverage table become starters.
    bool MarkCoverage(std::size_t Coverage) {
        return ForCoverage(Coverage, [&](std::uint32_t G, std::uint32_t) {
            L.Starters[G / 64] |= std::uint64_t(1) << (G % 64);
        });
    }

    // The coverage at Sub+2, which every subtable but the third format of the contextual ones has.
    bool MarkFirstCoverage(std::size_t Sub) {
        std::size_t Coverage = 0;
        return R.Offset16(Sub, Sub + 2, Coverage) && MarkCoverage(Coverage);
    }

    // Contextual lookups (GSUB 5/6, GPOS 7/8) start only at a glyph of their first input coverage.
    bool MarkContext(std::size_t Sub, bool Chained) {
        std::uint32_t Format = 0;
        if (!R.U16(Sub, Format)) return false;
        if (Format == 1 || Format == 2) return MarkFirstCoverage(Sub);
        if (Format != 3) return false;
        std::size_t Input = Sub + 2;
        if (Chained) {
            std::uint32_t Backtrack = 0;
            if (!R.U16(Sub + 2, Backtrack)) return false;
            Input = Sub + 4 + 2 * std::size_t(Backtrack);
        }
        std::uint32_t InputCount = 0;
        std::size_t Coverage = 0;
        if (!R.U16(Input, InputCount) || InputCount == 0) return false;
        // The unchained format has its lookup count between the glyph count and the coverages.
        return R.Offset16(Sub, Input + (Chained ? 2 : 4), Coverage) && MarkCoverage(Coverage);
    }

    bool ReadSubstitution(std::size_t Sub, std::uint32_t Type) {
        switch (Type) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 8: return MarkFirstCoverage(Sub);
        case 5: return MarkContext(Sub, false);
        case 6: return MarkContext(Sub, true);
        default: return false;
        }
    }

    TRole First, Second;

    // The size of a value record of Format, false for reserved bits or for a device adjustment of the
    // advance (hinting deltas by size, or variations), which is not bounded here.
    static bool RecordSize(std::uint32_t Format, std::size_t& Size) {
        if ((Format & 0xFF00) != 0 || (Format & 0x0040) != 0) return false;
        Size = 0;
        for (std::uint32_t F = Format; F != 0; F >>= 1) Size += 2 * (F & 1);
        return true;
    }

    // The advance a value record adds, 0 when its format has none.
    bool XAdvance(std::size_t Record, std::uint32_t Format, int& Adds) {
        Adds = 0;
        if ((Format & 0x0004) == 0) return true;
        const std::size_t At = Record + 2 * std::size_t((Format & 1) + (Format >> 1 & 1));
        return R.S16(At, Adds);
    }

    // Raises Role's growth of Glyph (of every glyph when negative) to what the record adds.
    bool Grow(std::size_t Record, std::uint32_t Format, TRole& Role, int Glyph) {
        int V = 0;
        if (!XAdvance(Record, Format, V)) return false;
        Role.Raise(Glyph, V);
        Role.Adds = Role.Adds || (Format & 0x0004) != 0;
        return true;
    }

    // Calls Each(glyph, value) for the glyphs of the Count ranges (first, last, value) at At, the
    // value of a range's first glyph rising by one per glyph when Rising.
    template <class F> bool ForRanges(std::size_t At, std::uint32_t Count, bool Rising, F Each) {
        if (!R.Fits(At, 6 * std::size_t(Count))) return false;
        for (std::uint32_t I = 0; I < Count; ++I) {
            std::uint32_t First = 0, Last = 0, Value = 0;
            R.U16(At + 6 * I, First);
            R.U16(At + 6 * I + 2, Last);
            R.U16(At + 6 * I + 4, Value);
            if (Last < First || !Spend(long(Last - First) + 1)) return false;
            for (std::uint32_t G = First; G <= Last; ++G) Each(G, Rising ? Value + (G - First) : Value);
        }
        return true;
    }

    // Calls Each(glyph, value) for the Count glyphs from First on whose values are listed at At.
    template <class F> bool ForList(std::size_t At, std::uint32_t First, std::uint32_t Count, F Each) {
        if (!R.Fits(At, 2 * std::size_t(Count)) || !Spend(Count)) return false;
        for (std::uint32_t I = 0; I < Count; ++I) {
            std::uint32_t V = 0;
            R.U16(At + 2 * I, V);
            Each(First + I, V);
        }
        return true;
    }

    // Calls Each(glyph, coverage index) for the glyphs of a coverage table.
    template <class F> bool ForCoverage(std::size_t Coverage, F Each) {
        std::uint32_t Format = 0, Count = 0;
        if (Coverage == 0 || !R.U16(Coverage, Format) || !R.U16(Coverage + 2, Count)) return false;
        if (Format == 1)
            return ForList(Coverage + 4, 0, Count,
                           [&](std::uint32_t Index, std::uint32_t G) { Each(G, Index); });
        return Format == 2 && ForRanges(Coverage + 4, Count, true, Each);
    }

    // The glyph of each coverage index: -1 where an index has none, -2 where it has more than one (which
    // only a malformed table does).
    bool CoverageGlyphs(std::size_t Coverage, std::vector<int>& Glyphs) {
        Glyphs.clear();
        return ForCoverage(Coverage, [&](std::uint32_t G, std::uint32_t Index) {
            if (Glyphs.size() <= Index) Glyphs.resize(std::size_t(Index) + 1, -1);
            Glyphs[Index] = Glyphs[Index] == -1 || Glyphs[Index] == int(G) ? int(G) : -2;
        });
    }

    // Calls Each(glyph, class) for every glyph a class table lists (the others are of class 0).
    template <class F> bool ForClasses(std::size_t Table, F Each) {
        std::uint32_t Format = 0, A = 0, B = 0;
        if (Table == 0) return true;
        if (!R.U16(Table, Format) || !R.U16(Table + 2, A)) return false;
        if (Format == 1) // the first glyph, the count, the classes
            return R.U16(Table + 4, B) && A + B <= 65536 && ForList(Table + 6, A, B, Each);
        return Format == 2 && ForRanges(Table + 4, A, false, Each);
    }

    bool ReadPositioning(std::size_t Sub, std::uint32_t Type) {
        std::uint32_t Format = 0;
        if (!R.U16(Sub, Format)) return false;
        switch (Type) {
        case 1: { // single adjustment, taken to apply to any glyph
            std::uint32_t VF = 0;
            std::size_t Size = 0;
            if (!R.U16(Sub + 4, VF) || !RecordSize(VF, Size)) return false;
            if (Format == 1) return Grow(Sub + 6, VF, First, -1);
            std::uint32_t Count = 0;
            if (Format != 2 || !R.U16(Sub + 6, Count) || !R.Fits(Sub + 8, Count * Size) || !Spend(Count))
                return false;
            for (std::uint32_t I = 0; I < Count; ++I)
                if (!Grow(Sub + 8 + I * Size, VF, First, -1)) return false;
            return true;
        }
        case 2: { // pair adjustment
            std::uint32_t VF1 = 0, VF2 = 0;
            std::size_t Size1 = 0, Size2 = 0, Coverage = 0;
            if (!R.U16(Sub + 4, VF1) || !R.U16(Sub + 6, VF2) || !RecordSize(VF1, Size1) ||
                !RecordSize(VF2, Size2) || !R.Offset16(Sub, Sub + 2, Coverage))
                return false;
            if (Format == 1) { // a set of pairs per first glyph, by coverage index
                std::uint32_t Sets = 0;
                std::vector<int> Glyphs;
                if (!R.U16(Sub + 8, Sets) || !CoverageGlyphs(Coverage, Glyphs)) return false;
                for (std::uint32_t S = 0; S < Sets; ++S) {
                    std::size_t Set = 0;
                    std::uint32_t Count = 0;
                    if (!R.Offset16(Sub, Sub + 10 + 2 * S, Set) || Set == 0 || !R.U16(Set, Count))
                        return false;
                    const std::size_t Step = 2 + Size1 + Size2;
                    if (!R.Fits(Set + 2, Count * Step) || !Spend(long(Count) + 1)) return false;
                    // A set of no known glyph is taken for any glyph.
                    const int FirstGlyph = S < Glyphs.size() ? Glyphs[S] : -1;
                    for (std::uint32_t I = 0; I < Count; ++I) {
                        const std::size_t Rec = Set + 2 + I * Step;
                        std::uint32_t SecondGlyph = 0;
                        R.U16(Rec, SecondGlyph);
                        if (!Grow(Rec + 2, VF1, First, FirstGlyph) ||
                            !Grow(Rec + 2 + Size1, VF2, Second, int(SecondGlyph)))
                            return false;
                    }
                }
                return true;
            }
            // Values per class of the first and of the second glyph: the most of each row and column.
            std::uint32_t Class1 = 0, Class2 = 0;
            std::size_t Classes1 = 0, Classes2 = 0;
            if (Format != 2 || !R.Offset16(Sub, Sub + 8, Classes1) || !R.Offset16(Sub, Sub + 10, Classes2) ||
                !R.U16(Sub + 12, Class1) || !R.U16(Sub + 14, Class2))
                return false;
            const std::size_t Count = std::size_t(Class1) * Class2, Step = Size1 + Size2;
            if (Count == 0) return true;
            if (!R.Fits(Sub + 16, Count * Step) || !Spend(long(Count))) return false;
            TRole Rows, Columns; // by class, in the place of glyphs
            for (std::size_t I = 0; I < Count; ++I) {
                const std::size_t Rec = Sub + 16 + I * Step;
                if (!Grow(Rec, VF1, Rows, int(I / Class2)) ||
                    !Grow(Rec + Size1, VF2, Columns, int(I % Class2)))
                    return false;
            }
            First.Adds = First.Adds || Rows.Adds;
            Second.Adds = Second.Adds || Columns.Adds;
            // A listed glyph of a class beyond the counts takes no value; taking the most keeps it safe.
            const auto Most = [](const TRole& By, std::uint32_t Count) {
                int M = 0;
                for (std::uint32_t C = 0; C < Count; ++C) M = std::max(M, By.Listed[C]);
                return M;
            };
            const int Most1 = Most(Rows, Class1), Most2 = Most(Columns, Class2);
            First.Raise(-1, Rows.Listed[0]);
            Second.Raise(-1, Columns.Listed[0]);
            return ForClasses(Classes1,
                              [&](std::uint32_t G, std::uint32_t C) {
                                  First.Raise(int(G), C < Class1 ? Rows.Listed[C] : Most1);
                              }) &&
                   ForClasses(Classes2, [&](std::uint32_t G, std::uint32_t C) {
                       Second.Raise(int(G), C < Class2 ? Columns.Listed[C] : Most2);
                   });
        }
        case 3: // cursive attachment moves the advances of the glyphs it joins
            return Format == 1 && MarkFirstCoverage(Sub);
        case 4:
        case 5:
        case 6: // mark attachments move marks, not advances
            return true;
        case 7: return MarkContext(Sub, false);
        case 8: return MarkContext(Sub, true);
        default: return false;
        }
    }
};

// The legacy kerning table (the Microsoft layout, version 0): the most each subtable can add per pair.
bool ReadKern(const QByteArray& Table, TvekFaceLayout& L) {
    if (Table.isEmpty()) return true;
    const TTableReader R(Table);
    std::uint32_t Version = 0, Tables = 0;
    if (!R.U16(0, Version) || Version != 0 || !R.U16(2, Tables)) return false;
    std::size_t At = 4;
    TRole First, Second;
    for (std::uint32_t T = 0; T < Tables; ++T) {
        std::uint32_t Length = 0, Coverage = 0, Pairs = 0;
        if (!R.U16(At + 2, Length) || !R.U16(At + 4, Coverage) || !R.U16(At + 6, Pairs)) return false;
        // Only pairs of format 0 that add to the advance are bounded here.
        if ((Coverage >> 8) != 0 || (Coverage & 0x06) != 0) return false;
        if (!R.Fits(At + 14, 6 * std::size_t(Pairs))) return false;
        // The shaper may split a pair's value between its glyphs; each may get all of it.
        for (std::uint32_t I = 0; I < Pairs; ++I) {
            std::uint32_t Left = 0, Right = 0;
            int V = 0;
            R.U16(At + 14 + 6 * I, Left);
            R.U16(At + 14 + 6 * I + 2, Right);
            R.S16(At + 14 + 6 * I + 4, V);
            First.Raise(int(Left), V);
            Second.Raise(int(Right), V);
        }
        First.Adds = Second.Adds = Pairs > 0;
        First.Close(L);
        Second.Close(L);
        // A long subtable's 16-bit length wraps; a single one needs none.
        if (T + 1 < Tables) {
            if (Length < 14 + 6 * std::size_t(Pairs) || !R.Fits(At, Length)) return false;
            At += Length;
        }
    }
    return true;
}

// Tables whose effects on advances are not read here (the other layout model, tracking, variations).
bool HasUnboundedTables(const QRawFont& Raw) {
    for (const char* Tag : {"morx", "mort", "kerx", "trak", "fvar"})
        if (!Raw.fontTable(Tag).isEmpty()) return true;
    return false;
}

} // namespace vekfacebounds
} // namespace

bool vekReadFaceLayout(const QByteArray& Gsub, const QByteArray& Gpos, const QByteArray& Kern,
                       TvekFaceLayout& Layout) {
    using namespace vekfacebounds;
    return TLayoutReader(Gsub, Layout).ReadLookups(true) && TLayoutReader(Gpos, Layout).ReadLookups(false) &&
           ReadKern(Kern, Layout);
}

TvekPlainBound TvekPlainBound::ForFont(const QFont& Font) {
    const QRawFont Raw = QRawFont::fromFont(QFont(Font, vekTextDevice()));
    // Whichever size the face was scaled to, the positioning values scale by no more than the larger.
    return ForFace(Raw, std::max(Raw.pixelSize(), Font.pointSizeF()));
}

TvekPlainBound TvekPlainBound::ForFace(const QRawFont& Raw, double Size) {
    TvekPlainBound B;
    B.FAdvance.fill(-1);
    if (!Raw.isValid() || vekfacebounds::HasUnboundedTables(Raw) || Raw.unitsPerEm() <= 0) return B;
    if (!(Size > 0 && Size <= 10000)) return B;
    TvekFaceLayout Layout;
    if (!vekReadFaceLayout(Raw.fontTable("GSUB"), Raw.fontTable("GPOS"), Raw.fontTable("kern"), Layout))
        return B;
    // Each scaled value rounds to a 64th by itself; one 64th more per glyph covers the sum of the rest.
    const double Scale = Size / Raw.unitsPerEm(), Rounding = (Layout.GrowthTerms + 1) / 64.0;
    QString Chars;
    for (char16_t C = 0x20; C <= 0xFF; ++C)
        if (vekIsPlainChar(C)) Chars.append(QChar(C));
    const QList<quint32> Glyphs = Raw.glyphIndexesForString(Chars);
    if (Glyphs.size() != Chars.size()) return B;
    const QList<QPointF> Advances = Raw.advancesForGlyphIndexes(Glyphs, QRawFont::UseDesignMetrics);
    if (Advances.size() != Glyphs.size()) return B;
    for (qsizetype I = 0; I < Chars.size(); ++I) {
        // A glyph another face would draw, or one that may be replaced, allows no bound.
        if (Glyphs[I] == 0 || Layout.IsStarter(Glyphs[I])) continue;
        const double A = Advances[I].x();
        if (!(A >= 0 && A < 10 * Size)) continue;
        B.FAdvance[Chars[I].unicode()] =
            A + (Layout.GrowthUnits + Layout.ExtraUnits[Glyphs[I]]) * Scale + Rounding;
        const QRectF Box = Raw.boundingRect(Glyphs[I]);
        B.FReach = std::max(B.FReach, Box.x() + Box.width());
    }
    B.FValid = true;
    return B;
}

double TvekPlainBound::Of(const QString& Text) const {
    if (!FValid) return -1;
    double Sum = 0;
    for (const QChar C : Text) {
        const char16_t U = C.unicode();
        if (U > 0xFF || FAdvance[U] < 0) return -1;
        Sum += FAdvance[U];
    }
    return Sum;
}

} // namespace vekora
