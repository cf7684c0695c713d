#pragma once
// How wide a line of plain text can be in one face, found from the face's tables instead of shaping it.
// A bound is only ever too wide, never too narrow: a caller that needs the exact width still shapes.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtGui/QRawFont>
#include <array>
#include <cstdint>
#include <vector>

namespace vekora {

// Latin letters, digits, punctuation and blanks: characters whose line in one face is as wide as the
// advances of their glyphs, give or take the last glyph's overhang, if the face's tables leave them be.
inline bool vekIsPlainChar(char16_t C) {
    return (C >= 0x20 && C < 0x7F) || (C >= 0xA0 && C <= 0xFF && C != 0xAD);
}

// What a face's layout tables let its glyphs do to the advances of a line, read without trusting them.
struct TvekFaceLayout {
    // The glyphs at which a substitution, or a positioning that depends on more than a pair, may start.
    // A line drawing none of them keeps its glyphs, and its advances change only by pair or single
    // adjustments.
    std::vector<std::uint64_t> Starters = std::vector<std::uint64_t>(65536 / 64);
    // The most font units all single and pair adjustments together can add to a glyph's advance:
    // GrowthUnits to any glyph, ExtraUnits more to each. GrowthTerms: how many separately scaled (and so
    // separately rounded) values that sum is made of at most.
    double GrowthUnits = 0;
    std::vector<double> ExtraUnits = std::vector<double>(65536, 0.0);
    int GrowthTerms = 0;

    bool IsStarter(std::uint32_t Glyph) const {
        return Glyph >= 65536 || (Starters[Glyph / 64] >> (Glyph % 64) & 1) != 0;
    }
};

// Reads the GSUB, GPOS and kern tables (each may be empty) into Layout. False when a table is malformed,
// of a version not known here, or holds anything whose effect on advances is not bounded here (cursive
// or contextual positioning count as starters; device adjustments, cross-stream kerning do not): then
// the face has no bound.
bool vekReadFaceLayout(const QByteArray& Gsub, const QByteArray& Gpos, const QByteArray& Kern,
                       TvekFaceLayout& Layout);

// The most a line of plain characters can advance in the face Qt resolves for one font on
// vekTextDevice(), as its shaping with design metrics would measure it, and how wide its layout can be.
class TvekPlainBound {
public:
    // No bound at all when the face lacks a plain character's glyph or its tables allow none.
    static TvekPlainBound ForFont(const QFont& Font);
    // The same for a face at Size pixels (the larger of the sizes its engine and its font were asked
    // for).
    static TvekPlainBound ForFace(const QRawFont& Raw, double Size);

    bool Valid() const { return FValid; }
    // An upper bound of the line's advance, or -1 when a character of Text allows none.
    double Of(const QString& Text) const;
    // An upper bound of the width of Text's unwrapped line (its advance, and how far its last glyph
    // may reach past it), or -1 when a character of Text allows none.
    double LineWidth(const QString& Text) const {
        const double Advance = Of(Text);
        return Advance < 0 ? -1 : Advance + FReach;
    }

private:
    bool FValid = false;
    // How far the glyph of any bounded character reaches right of its origin, at least 0.
    double FReach = 0;
    // Per Latin-1 character: its glyph's advance with the most the tables can add to it, or -1.
    std::array<double, 256> FAdvance{};
};

} // namespace vekora
