/*
 * Turns text into a QR code symbol and keeps the result as a grid of dark and light modules.
 * TZXingQRCode holds the settings and calls GenerateQRCode after a change, which runs a TEncoder.
 * The encoder picks a mode, packs the text into a TBitArray, finds the smallest TVersion that
 * fits, pads the stream and adds Reed-Solomon bytes. TMatrixUtil then draws the fixed patterns and
 * data once for each mask, and the mask with the lowest penalty is drawn again for the final
 * matrix. Errors travel as a flag and first message in the encoder, and a failed run leaves the
 * caller's grid as it was.
 */
#include "barcode/ZXingQRCode.h"
#include "barcode/vekBarcodeCodePage.h"

#include <QtCore/QByteArray>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

namespace vekora {

namespace {

// Error-correction blocks of one version at one level: codewords per block and the two groups of
// blocks (count, data codewords), ISO/IEC 18004 Table 9.
struct TBlockRow {
    // Count2 is 0 where there is no second group. Data2 must be Data1 + 1, because
    // InterleaveWithECBytes works the groups out again by division. Example: version 5, third
    // column {18, 2, 15, 2, 16} gives 2 * (15 + 18) + 2 * (16 + 18) = 134 codewords, 62 of them
    // data.
    int EC, Count1, Data1, Count2, Data2;
};

// clang-format off
const TBlockRow BlockTable[40][4] = {
    {{7, 1, 19, 0, 0}, {10, 1, 16, 0, 0}, {13, 1, 13, 0, 0}, {17, 1, 9, 0, 0}},
    {{10, 1, 34, 0, 0}, {16, 1, 28, 0, 0}, {22, 1, 22, 0, 0}, {28, 1, 16, 0, 0}},
    {{15, 1, 55, 0, 0}, {26, 1, 44, 0, 0}, {18, 2, 17, 0, 0}, {22, 2, 13, 0, 0}},
    {{20, 1, 80, 0, 0}, {18, 2, 32, 0, 0}, {26, 2, 24, 0, 0}, {16, 4, 9, 0, 0}},
    {{26, 1, 108, 0, 0}, {24, 2, 43, 0, 0}, {18, 2, 15, 2, 16}, {22, 2, 11, 2, 12}},
    {{18, 2, 68, 0, 0}, {16, 4, 27, 0, 0}, {24, 4, 19, 0, 0}, {28, 4, 15, 0, 0}},
    {{20, 2, 78, 0, 0}, {18, 4, 31, 0, 0}, {18, 2, 14, 4, 15}, {26, 4, 13, 1, 14}},
    {{24, 2, 97, 0, 0}, {22, 2, 38, 2, 39}, {22, 4, 18, 2, 19}, {26, 4, 14, 2, 15}},
    {{30, 2, 116, 0, 0}, {22, 3, 36, 2, 37}, {20, 4, 16, 4, 17}, {24, 4, 12, 4, 13}},
    {{18, 2, 68, 2, 69}, {26, 4, 43, 1, 44}, {24, 6, 19, 2, 20}, {28, 6, 15, 2, 16}},
    {{20, 4, 81, 0, 0}, {30, 1, 50, 4, 51}, {28, 4, 22, 4, 23}, {24, 3, 12, 8, 13}},
    {{24, 2, 92, 2, 93}, {22, 6, 36, 2, 37}, {26, 4, 20, 6, 21}, {28, 7, 14, 4, 15}},
    {{26, 4, 107, 0, 0}, {22, 8, 37, 1, 38}, {24, 8, 20, 4, 21}, {22, 12, 11, 4, 12}},
    {{30, 3, 115, 1, 116}, {24, 4, 40, 5, 41}, {20, 11, 16, 5, 17}, {24, 11, 12, 5, 13}},
    {{22, 5, 87, 1, 88}, {24, 5, 41, 5, 42}, {30, 5, 24, 7, 25}, {24, 11, 12, 7, 13}},
    {{24, 5, 98, 1, 99}, {28, 7, 45, 3, 46}, {24, 15, 19, 2, 20}, {30, 3, 15, 13, 16}},
    {{28, 1, 107, 5, 108}, {28, 10, 46, 1, 47}, {28, 1, 22, 15, 23}, {28, 2, 14, 17, 15}},
    {{30, 5, 120, 1, 121}, {26, 9, 43, 4, 44}, {28, 17, 22, 1, 23}, {28, 2, 14, 19, 15}},
    {{28, 3, 113, 4, 114}, {26, 3, 44, 11, 45}, {26, 17, 21, 4, 22}, {26, 9, 13, 16, 14}},
    {{28, 3, 107, 5, 108}, {26, 3, 41, 13, 42}, {30, 15, 24, 5, 25}, {28, 15, 15, 10, 16}},
    {{28, 4, 116, 4, 117}, {26, 17, 42, 0, 0}, {28, 17, 22, 6, 23}, {30, 19, 16, 6, 17}},
    {{28, 2, 111, 7, 112}, {28, 17, 46, 0, 0}, {30, 7, 24, 16, 25}, {24, 34, 13, 0, 0}},
    {{30, 4, 121, 5, 122}, {28, 4, 47, 14, 48}, {30, 11, 24, 14, 25}, {30, 16, 15, 14, 16}},
    {{30, 6, 117, 4, 118}, {28, 6, 45, 14, 46}, {30, 11, 24, 16, 25}, {30, 30, 16, 2, 17}},
    {{26, 8, 106, 4, 107}, {28, 8, 47, 13, 48}, {30, 7, 24, 22, 25}, {30, 22, 15, 13, 16}},
    {{28, 10, 114, 2, 115}, {28, 19, 46, 4, 47}, {28, 28, 22, 6, 23}, {30, 33, 16, 4, 17}},
    {{30, 8, 122, 4, 123}, {28, 22, 45, 3, 46}, {30, 8, 23, 26, 24}, {30, 12, 15, 28, 16}},
    {{30, 3, 117, 10, 118}, {28, 3, 45, 23, 46}, {30, 4, 24, 31, 25}, {30, 11, 15, 31, 16}},
    {{30, 7, 116, 7, 117}, {28, 21, 45, 7, 46}, {30, 1, 23, 37, 24}, {30, 19, 15, 26, 16}},
    {{30, 5, 115, 10, 116}, {28, 19, 47, 10, 48}, {30, 15, 24, 25, 25}, {30, 23, 15, 25, 16}},
    {{30, 13, 115, 3, 116}, {28, 2, 46, 29, 47}, {30, 42, 24, 1, 25}, {30, 23, 15, 28, 16}},
    {{30, 17, 115, 0, 0}, {28, 10, 46, 23, 47}, {30, 10, 24, 35, 25}, {30, 19, 15, 35, 16}},
    {{30, 17, 115, 1, 116}, {28, 14, 46, 21, 47}, {30, 29, 24, 19, 25}, {30, 11, 15, 46, 16}},
    {{30, 13, 115, 6, 116}, {28, 14, 46, 23, 47}, {30, 44, 24, 7, 25}, {30, 59, 16, 1, 17}},
    {{30, 12, 121, 7, 122}, {28, 12, 47, 26, 48}, {30, 39, 24, 14, 25}, {30, 22, 15, 41, 16}},
    {{30, 6, 121, 14, 122}, {28, 6, 47, 34, 48}, {30, 46, 24, 10, 25}, {30, 2, 15, 64, 16}},
    {{30, 17, 122, 4, 123}, {28, 29, 46, 14, 47}, {30, 49, 24, 10, 25}, {30, 24, 15, 46, 16}},
    {{30, 4, 122, 18, 123}, {28, 13, 46, 32, 47}, {30, 48, 24, 14, 25}, {30, 42, 15, 32, 16}},
    {{30, 20, 117, 4, 118}, {28, 40, 47, 7, 48}, {30, 43, 24, 22, 25}, {30, 10, 15, 67, 16}},
    {{30, 19, 118, 6, 119}, {28, 18, 47, 31, 48}, {30, 34, 24, 34, 25}, {30, 20, 15, 61, 16}},
};

// Alignment pattern centres by version (ISO/IEC 18004 Annex E); 0 ends a list.
const int AlignmentTable[40][7] = {
    {0}, {6, 18}, {6, 22}, {6, 26}, {6, 30}, {6, 34},
    {6, 22, 38}, {6, 24, 42}, {6, 26, 46}, {6, 28, 50}, {6, 30, 54}, {6, 32, 58}, {6, 34, 62},
    {6, 26, 46, 66}, {6, 26, 48, 70}, {6, 26, 50, 74}, {6, 30, 54, 78}, {6, 30, 56, 82}, {6, 30, 58, 86},
    {6, 34, 62, 90},
    {6, 28, 50, 72, 94}, {6, 26, 50, 74, 98}, {6, 30, 54, 78, 102}, {6, 28, 54, 80, 106},
    {6, 32, 58, 84, 110}, {6, 30, 58, 86, 114}, {6, 34, 62, 90, 118},
    {6, 26, 50, 74, 98, 122}, {6, 30, 54, 78, 102, 126}, {6, 26, 52, 78, 104, 130},
    {6, 30, 56, 82, 108, 134}, {6, 34, 60, 86, 112, 138}, {6, 30, 58, 86, 114, 142},
    {6, 34, 62, 90, 118, 146},
    {6, 30, 54, 78, 102, 126, 150}, {6, 24, 50, 76, 102, 128, 154}, {6, 28, 54, 80, 106, 132, 158},
    {6, 32, 58, 84, 110, 136, 162}, {6, 26, 54, 82, 110, 138, 166}, {6, 30, 58, 86, 114, 142, 170},
};

// ECI assignment numbers and their code pages.
const int EciTable[][2] = {
    {2, 437}, {3, 28591}, {4, 28592}, {5, 28593}, {6, 28594}, {7, 28595}, {8, 28596}, {9, 28597}, {10, 28598},
    {11, 28599}, {12, 28600}, {13, 874}, {15, 28603}, {16, 28604}, {17, 28605}, {18, 28606}, {20, 932},
    {21, 1250}, {22, 1251}, {23, 1252}, {24, 1256}, {25, 1201}, {26, 65001}, {27, 20127}, {28, 950},
    {29, 936}, {30, 949},
};
// clang-format on

// The position of the first "&ECInn;" escape (any two characters between "&ECI" and ";"), -1 without.
int PosECI(const QString& Content) {
    // An escape is seven characters long, so the bound keeps At(I + 6) inside the text. The two
    // middle characters are not checked here; EscapeECI judges them.
    for (int I = 0; I + 7 <= Content.size(); ++I)
        if (Content.mid(I, 4) == QLatin1String("&ECI") && Content.at(I + 6) == u';') return I;
    return -1;
}

// The ECI an escape names; two digits are needed, anything else means ISO 8859-1 (ECI 3), so that no
// escape can write a designator outside the one-byte range.
int EscapeECI(const QString& Content, int Pos) {
    // Pos must come from PosECI, which guarantees that both positions exist. "&ECI26;" yields 26.
    const QChar A = Content.at(Pos + 4), B = Content.at(Pos + 5);
    if (A < u'0' || A > u'9' || B < u'0' || B > u'9') return 3;
    return (A.unicode() - u'0') * 10 + (B.unicode() - u'0');
}

// Mask numbers run from 0 to 7, so they fit the three low bits that TypeInfoBits gives them.
const int MaskCount = 8;

} // namespace

// ---- Modes and tables -------------------------------------------------------------------------------

int ModeIndicator(TMode Mode) {
    // The values fit in four bits, the width with which Encode and AppendEciFragment write them in
    // front of a segment.
    switch (Mode) {
    case TMode::Terminator: return 0x0;
    case TMode::Numeric: return 0x1;
    case TMode::Alphanumeric: return 0x2;
    case TMode::StructuredAppend: return 0x3;
    case TMode::Byte: return 0x4;
    case TMode::ECI: return 0x7;
    case TMode::Kanji: return 0x8;
    case TMode::FNC1FirstPosition: return 0x5;
    case TMode::FNC1SecondPosition: return 0x9;
    case TMode::Hanzi: return 0xD;
    }
    return 0;
}

// The width of the count field grows with the version in three steps: 1 to 9, 10 to 26 and 27 to
// 40. A numeric segment has 10 bits in version 9 but 12 in version 10, so a version must be
// assumed before the stream length is known. ECI gets 0 because each of its fragments writes a
// byte-mode count of its own.
int CharacterCountBits(TMode Mode, int Version) {
    const int Range = Version <= 9 ? 0 : Version <= 26 ? 1 : 2;
    static const int Numeric[3] = {10, 12, 14}, Alpha[3] = {9, 11, 13}, Byte[3] = {8, 16, 16},
                     Kanji[3] = {8, 10, 12};
    switch (Mode) {
    case TMode::Numeric: return Numeric[Range];
    case TMode::Alphanumeric: return Alpha[Range];
    case TMode::Byte: return Byte[Range];
    case TMode::Kanji:
    case TMode::Hanzi: return Kanji[Range];
    default: return 0;
    }
}

// Codes run from 0 to 44, and -1 marks a character outside the set. ChooseMode, FilterContent and
// AppendBytes use the -1 as their test. Lower-case letters are outside the set, so a text with one
// of them cannot use this mode.
int AlphanumericCode(int Code) {
    if (Code >= '0' && Code <= '9') return Code - '0';
    if (Code >= 'A' && Code <= 'Z') return Code - 'A' + 10;
    switch (Code) {
    case ' ': return 36;
    case '$': return 37;
    case '%': return 38;
    case '*': return 39;
    case '+': return 40;
    case '-': return 41;
    case '.': return 42;
    case '/': return 43;
    case ':': return 44;
    default: return -1;
    }
}

// An ECI number without a row gives 0, which AppendEciFragment hands on as the code page.
int CodePageFromECI(int ECI) {
    for (const auto& Row : EciTable)
        if (Row[0] == ECI) return Row[1];
    return 0;
}

// Code page 1200 has no row of its own and shares ECI 25 with 1201. Anything unknown becomes ECI
// 3, and so does 0, which is how a text with escapes but no code page set starts out as ISO
// 8859-1.
int ECIFromCodePage(int CodePage) {
    if (CodePage == 1200) return 25;
    for (const auto& Row : EciTable)
        if (Row[1] == CodePage) return Row[0];
    return 3;
}

// Besides long input, the consistency checks on stream length, block layout and matrix filling
// report this message too.
QString QRTextTooBigMessage() {
    return QStringLiteral("The text is too big.");
}
QString QRUnencodableMessage() {
    return QStringLiteral("The text holds characters that the chosen encoding cannot carry.");
}

// ---- Bit array ----------------------------------------------------------------------------------------

void TBitArray::AppendBit(bool Bit) {
    // A new word is added only when the next bit would start one, so FBits holds one word for
    // every 32 bits begun.
    if (std::size_t(FSize) / 32 >= FBits.size()) FBits.push_back(0);
    // Within a word the first bit is the lowest one. This is storage order only; ToBytes packs the
    // first bit of each byte as its highest.
    if (Bit) FBits[std::size_t(FSize) / 32] |= 1u << (FSize % 32);
    ++FSize;
}

// The highest of the Count bits goes first, as QR streams need: value 5 with Count 4 appends 0, 1,
// 0, 1. Count may be at most 32, and higher bits of Value are dropped.
void TBitArray::AppendBits(std::uint32_t Value, int Count) {
    for (int I = Count - 1; I >= 0; --I) AppendBit((Value >> I) & 1u);
}

// Copies bit by bit because the end of this array rarely falls on a word boundary, for instance
// after a 4-bit mode and a 10-bit count.
void TBitArray::AppendBitArray(const TBitArray& Other) {
    for (int I = 0; I < Other.FSize; ++I) AppendBit(Other.Get(I));
}

// Bytes must already have room for Offset + Count elements. BitOffset counts bits, Offset counts
// bytes.
void TBitArray::ToBytes(int BitOffset, std::vector<std::uint8_t>& Bytes, int Offset, int Count) const {
    for (int I = 0; I < Count; ++I) {
        int Byte = 0;
        for (int J = 0; J < 8; ++J) {
            // Positions past the end read as 0, so a last partial byte is filled up with zeros on
            // its low side.
            if (BitOffset < FSize && Get(BitOffset)) Byte |= 1 << (7 - J);
            ++BitOffset;
        }
        Bytes[std::size_t(Offset + I)] = std::uint8_t(Byte);
    }
}

void TBitArray::XorOperation(const TBitArray& Other) {
    for (std::size_t I = 0; I < FBits.size() && I < Other.FBits.size(); ++I) FBits[I] ^= Other.FBits[I];
}

// Both parts must be reset together. AppendBit only sets ones in a word that exists, so a word
// left behind would show its old bits in the new stream.
void TBitArray::Clear() {
    FBits.clear();
    FSize = 0;
}

// ---- Levels and versions ------------------------------------------------------------------------------

TErrorCorrectionLevel TErrorCorrectionLevel::ForLevel(TQRErrorLevels Level) {
    // The two-bit codes of the format information do not follow the order of the levels. FOrdinal
    // keeps the plain 0 to 3 order, FBits the code; a level outside that range is clamped.
    static const int Bits[4] = {1, 0, 3, 2};
    TErrorCorrectionLevel Result;
    Result.FOrdinal = std::clamp(int(Level), 0, 3);
    Result.FBits = Bits[Result.FOrdinal];
    return Result;
}

int TECBlocks::GetNumBlocks() const {
    int N = 0;
    for (const TECB& B : Blocks) N += B.Count;
    return N;
}

// Gives null outside 1 to 40. The ECI loop in Encode relies on that to stop after version 40.
std::unique_ptr<TVersion> TVersion::GetVersionForNumber(int Number) {
    if (Number < 1 || Number > 40) return nullptr;
    auto V = std::make_unique<TVersion>();
    V->VersionNumber = Number;
    // The zeros that fill up a table row are skipped, which leaves version 1 with no centres.
    for (int Centre : AlignmentTable[Number - 1])
        if (Centre != 0) V->AlignmentPatternCenters.push_back(Centre);
    for (int L = 0; L < 4; ++L) {
        const TBlockRow& Row = BlockTable[Number - 1][L];
        V->ECBlocks[L].ECCodewordsPerBlock = Row.EC;
        V->ECBlocks[L].Blocks.push_back({Row.Count1, Row.Data1});
        if (Row.Count2 > 0) V->ECBlocks[L].Blocks.push_back({Row.Count2, Row.Data2});
    }
    // One level is enough for the total, since the four levels of a version split the same number
    // of codewords differently. Version 5 has 1 * (108 + 26) = 134 here and 2 * (43 + 24) = 134 in
    // the next column.
    for (const TECB& B : V->ECBlocks[0].Blocks)
        V->TotalCodewords += B.Count * (B.DataCodewords + V->ECBlocks[0].ECCodewordsPerBlock);
    return V;
}

// Finds the smallest version whose data codewords hold the bits, rounded up to whole bytes.
// Example: 153 bits need 20 bytes; at the first level version 1 offers 19, so version 2 with 34 is
// returned. Null means that even version 40 is too small.
std::unique_ptr<TVersion> TVersion::ChooseVersion(int Bits, const TErrorCorrectionLevel& Level) {
    const int Bytes = (Bits + 7) / 8;
    for (int N = 1; N <= 40; ++N) {
        auto V = GetVersionForNumber(N);
        if (V->DataCodewords(Level) >= Bytes) return V;
    }
    return nullptr;
}

// ---- Galois field and Reed-Solomon --------------------------------------------------------------------

TGenericGF::TGenericGF(int Primitive, int Size, int GeneratorBase)
    : FExpTable(std::size_t(Size)), FLogTable(std::size_t(Size)), FSize(Size), FPrimitive(Primitive),
      FGeneratorBase(GeneratorBase) {
    // X runs through the powers of 2 in the field. When a shift leaves the range, the primitive
    // polynomial is XORed in: with 0x11D, 128 doubles to 256, and 256 ^ 285 gives 29, so entry 8
    // is 29. Size must be a power of two because Size - 1 is used as a bit mask.
    int X = 1;
    for (int I = 0; I < Size; ++I) {
        FExpTable[std::size_t(I)] = X;
        X <<= 1;
        if (X >= Size) X = (X ^ FPrimitive) & (Size - 1);
    }
    // The last power is left out because it is 1 again and would replace the logarithm 0 of 1 by
    // Size - 1. Zero has no logarithm, so its entry means nothing and callers must test for zero
    // first.
    for (int I = 0; I < Size - 1; ++I) FLogTable[std::size_t(FExpTable[std::size_t(I)])] = I;
}

const TGenericGF& TGenericGF::QRCodeField256() {
    // One shared instance that lives until the program ends, so the field pointers kept in
    // polynomials and encoders stay valid.
    static const TGenericGF Field(0x011D, 256, 0);
    return Field;
}

// Multiplies by adding logarithms, modulo the 255 nonzero elements. 2 * 128 adds 1 and 7, and
// entry 8 of the power table is 29. Zero is handled apart as it has no logarithm.
int TGenericGF::Multiply(int A, int B) const {
    if (A == 0 || B == 0) return 0;
    return Exp((Log(A) + Log(B)) % (FSize - 1));
}

// For A = 1 the index is FSize - 1, the last entry of the power table, which is why the
// constructor fills that entry as well. Zero has no inverse and yields 0.
int TGenericGF::Inverse(int A) const {
    if (A == 0) return 0;
    return Exp(FSize - 1 - Log(A));
}

// Coefficients are stored from the highest degree down. Leading zeros are cut so that the first
// one is the true leading coefficient, on which the degree and Divide depend. At least one
// coefficient remains, so the zero polynomial is a single 0.
TGenericGFPoly::TGenericGFPoly(const TGenericGF* Field, std::vector<int> Coefficients) : FField(Field) {
    std::size_t First = 0;
    while (First + 1 < Coefficients.size() && Coefficients[First] == 0) ++First;
    FCoefficients.assign(Coefficients.begin() + std::ptrdiff_t(First), Coefficients.end());
    if (FCoefficients.empty()) FCoefficients.push_back(0);
}

TGenericGFPoly TGenericGFPoly::BuildMonomial(const TGenericGF* Field, int Degree, int Coefficient) {
    if (Coefficient == 0) return TGenericGFPoly(Field, {0});
    std::vector<int> C(std::size_t(Degree) + 1, 0);
    C[0] = Coefficient;
    return TGenericGFPoly(Field, std::move(C));
}

// In this field addition and subtraction are both XOR, so one method serves for either.
TGenericGFPoly TGenericGFPoly::AddOrSubtract(const TGenericGFPoly& Other) const {
    if (IsZero()) return Other;
    if (Other.IsZero()) return *this;
    const std::vector<int>& Small =
        FCoefficients.size() < Other.FCoefficients.size() ? FCoefficients : Other.FCoefficients;
    std::vector<int> Sum =
        FCoefficients.size() < Other.FCoefficients.size() ? Other.FCoefficients : FCoefficients;
    // The lists start at the highest degree, so the shorter one is lined up at the low end. With
    // three and two coefficients the shift is 1. Leading terms that cancel are removed by the
    // constructor.
    const std::size_t Shift = Sum.size() - Small.size();
    for (std::size_t I = 0; I < Small.size(); ++I) Sum[Shift + I] ^= Small[I];
    return TGenericGFPoly(FField, std::move(Sum));
}

TGenericGFPoly TGenericGFPoly::Multiply(const TGenericGFPoly& Other) const {
    if (IsZero() || Other.IsZero()) return TGenericGFPoly(FField, {0});
    std::vector<int> Product(FCoefficients.size() + Other.FCoefficients.size() - 1, 0);
    // Each pair of terms lands at the sum of its indexes, and XOR gathers the terms of equal
    // degree.
    for (std::size_t I = 0; I < FCoefficients.size(); ++I)
        for (std::size_t J = 0; J < Other.FCoefficients.size(); ++J)
            Product[I + J] ^= FField->Multiply(FCoefficients[I], Other.FCoefficients[J]);
    return TGenericGFPoly(FField, std::move(Product));
}

TGenericGFPoly TGenericGFPoly::MultiplyByMonomial(int Degree, int Coefficient) const {
    if (Coefficient == 0) return TGenericGFPoly(FField, {0});
    // The zeros added at the end raise each term by Degree, since the last position is the
    // constant term.
    std::vector<int> Product(FCoefficients.size() + std::size_t(Degree), 0);
    for (std::size_t I = 0; I < FCoefficients.size(); ++I)
        Product[I] = FField->Multiply(FCoefficients[I], Coefficient);
    return TGenericGFPoly(FField, std::move(Product));
}

// Long division that returns quotient and remainder. Other must not be zero, because the loop gets
// its progress from a leading coefficient that can be inverted; the generators used here start
// with 1.
std::pair<TGenericGFPoly, TGenericGFPoly> TGenericGFPoly::Divide(const TGenericGFPoly& Other) const {
    TGenericGFPoly Quotient(FField, {0});
    TGenericGFPoly Remainder = *this;
    const int InverseLead = FField->Inverse(Other.GetCoefficient(Other.GetDegree()));
    // The zero test is needed besides the degree test: a zero remainder still has degree 0 and
    // would keep the loop running for a divisor of degree 0.
    while (Remainder.GetDegree() >= Other.GetDegree() && !Remainder.IsZero()) {
        const int Degree = Remainder.GetDegree() - Other.GetDegree();
        // Scale makes the leading term of the shifted divisor equal to that of the remainder. The
        // XOR below then cancels it, so the degree drops on each turn.
        const int Scale = FField->Multiply(Remainder.GetCoefficient(Remainder.GetDegree()), InverseLead);
        Quotient = Quotient.AddOrSubtract(BuildMonomial(FField, Degree, Scale));
        Remainder = Remainder.AddOrSubtract(Other.MultiplyByMonomial(Degree, Scale));
    }
    return {Quotient, Remainder};
}

TReedSolomonEncoder::TReedSolomonEncoder(const TGenericGF& Field) : FField(&Field) {
    // The constant 1 is the generator of degree 0, which makes the index in the cache equal to the
    // degree.
    FCachedGenerators.emplace_back(FField, std::vector<int>{1});
}

// Extends the cache one factor at a time up to Degree and reuses what is there. Degree 2 is (x +
// 1)(x + 2), stored as 1, 3, 2, because the middle term is 1 ^ 2 = 3.
const TGenericGFPoly& TReedSolomonEncoder::BuildGenerator(int Degree) {
    while (int(FCachedGenerators.size()) <= Degree) {
        const int D = int(FCachedGenerators.size());
        // (x - a^(D - 1 + base)): over GF(2^8) subtraction is addition.
        FCachedGenerators.push_back(FCachedGenerators.back().Multiply(
            TGenericGFPoly(FField, {1, FField->Exp(D - 1 + FField->GeneratorBase())})));
    }
    return FCachedGenerators[std::size_t(Degree)];
}

// ToEncode holds the data first and ECBytes spare places after it; only those places are written.
// With no data or no error-correction bytes the vector is left as it is.
void TReedSolomonEncoder::Encode(std::vector<int>& ToEncode, int ECBytes) {
    const int DataBytes = int(ToEncode.size()) - ECBytes;
    if (ECBytes <= 0 || DataBytes <= 0) return;
    const TGenericGFPoly& Generator = BuildGenerator(ECBytes);
    const TGenericGFPoly Info(FField, std::vector<int>(ToEncode.begin(), ToEncode.begin() + DataBytes));
    // Multiplying by x^ECBytes makes room below the data, and the remainder of the division by the
    // generator has fewer than ECBytes + 1 coefficients, so it fits that room.
    const TGenericGFPoly Remainder = Info.MultiplyByMonomial(ECBytes, 1).Divide(Generator).second;
    const std::vector<int>& C = Remainder.Coefficients();
    // The polynomial has dropped its leading zeros, so they must be put back for the bytes to keep
    // their places. With 10 bytes wanted and 9 coefficients left, one 0 comes first.
    const int Zeros = ECBytes - int(C.size());
    for (int I = 0; I < Zeros; ++I) ToEncode[std::size_t(DataBytes + I)] = 0;
    for (std::size_t I = 0; I < C.size(); ++I) ToEncode[std::size_t(DataBytes + Zeros) + I] = C[I];
}

// ---- Matrix -------------------------------------------------------------------------------------------

TByteMatrix::TByteMatrix(int Width, int Height)
    : FWidth(Width), FHeight(Height), FBytes(std::size_t(Width) * std::size_t(Height), 0) {}

void TByteMatrix::Clear(std::uint8_t Value) {
    std::fill(FBytes.begin(), FBytes.end(), Value);
}

bool TMaskUtil::GetDataMaskBit(int Mask, int X, int Y) {
    const int I = Y, J = X;
    switch (Mask) {
    case 0: return (I + J) % 2 == 0;
    case 1: return I % 2 == 0;
    case 2: return J % 3 == 0;
    case 3: return (I + J) % 3 == 0;
    case 4: return (I / 2 + J / 3) % 2 == 0;
    case 5: return (I * J) % 2 + (I * J) % 3 == 0;
    case 6: return ((I * J) % 2 + (I * J) % 3) % 2 == 0;
    case 7: return ((I + J) % 2 + (I * J) % 3) % 2 == 0;
    default: return false;
    }
}

// Gives the bit length, not a zero-based position: 0x537 gives 11 and 0 gives 0. The shift is done
// unsigned so that a negative value also reaches 0.
int TMatrixUtil::FindMSBSet(int Value) {
    int N = 0;
    while (Value != 0) {
        Value = int(unsigned(Value) >> 1);
        ++N;
    }
    return N;
}

// Polynomial division over single bits; the remainder is the check code. For Value 5 and Poly
// 0x537 the shift by 10 gives 0x1400, XOR with 0x537 << 2 = 0x14DC leaves 0xDC, and its 8 bits are
// fewer than 11, so 0xDC is the result.
int TMatrixUtil::CalculateBCHCode(int Value, int Poly) {
    const int MSB = FindMSBSet(Poly);
    Value <<= MSB - 1;
    while (FindMSBSet(Value) >= MSB) Value ^= Poly << (FindMSBSet(Value) - MSB);
    return Value;
}

// Two level bits and three mask bits, then ten check bits. Level bits 0 with mask 5 give 0x14DC,
// and the XOR turns this into 0x40CE. Without the XOR, level bits 0 with mask 0 would produce
// fifteen light modules.
int TMatrixUtil::TypeInfoBits(const TErrorCorrectionLevel& Level, int Mask) {
    const int Data = (Level.FBits << 3) | Mask;
    return ((Data << 10) | CalculateBCHCode(Data, 0x537)) ^ 0x5412;
}

// Six version bits followed by twelve check bits. Version 7 becomes 0x7000 with the remainder
// 0xC94, together 0x7C94.
int TMatrixUtil::VersionInfoBits(int Version) {
    return (Version << 12) | CalculateBCHCode(Version, 0x1F25);
}

void TMatrixUtil::EmbedPattern(int X0, int Y0, const char* const* Rows, int Size, TByteMatrix& Matrix) {
    for (int Y = 0; Y < Size; ++Y)
        for (int X = 0; X < Size; ++X) {
            // Cells outside the matrix are left out, while cells inside are overwritten whatever
            // they hold. Callers test for free cells themselves.
            if (X0 + X < 0 || Y0 + Y < 0 || X0 + X >= Matrix.Width() || Y0 + Y >= Matrix.Height()) continue;
            Matrix.SetBoolean(X0 + X, Y0 + Y, Rows[Y][X] == '#');
        }
}

// Must run on a freshly cleared matrix and before the alignment patterns, which look for cells
// already taken by a finder. Only the width is used, as the symbol is square.
void TMatrixUtil::EmbedPositionDetectionPatternsAndSeparators(TByteMatrix& Matrix) {
    static const char* const Finder[7] = {"#######", "#.....#", "#.###.#", "#.###.#",
                                          "#.###.#", "#.....#", "#######"};
    const int W = Matrix.Width();
    const int Corners[3][2] = {{0, 0}, {W - 7, 0}, {0, W - 7}};
    for (const auto& C : Corners) {
        for (int Y = 0; Y < 7; ++Y)
            for (int X = 0; X < 7; ++X)
                if (Matrix.Get(C[0] + X, C[1] + Y) != -1) FMatrixUtilError = true;
        EmbedPattern(C[0], C[1], Finder, 7, Matrix);
    }
    // The light separators on the inner sides: a run of 8 across and 7 down.
    for (int I = 0; I < 8; ++I) {
        Matrix.SetInteger(I, 7, 0);
        Matrix.SetInteger(W - 8 + I, 7, 0);
        Matrix.SetInteger(I, W - 8, 0);
    }
    for (int I = 0; I < 7; ++I) {
        Matrix.SetInteger(7, I, 0);
        Matrix.SetInteger(W - 8, I, 0);
        Matrix.SetInteger(7, W - 7 + I, 0);
    }
}

void TMatrixUtil::EmbedDarkDotAtLeftBottomCorner(TByteMatrix& Matrix) {
    // This cell lies just right of the lower left separator. EmbedTypeInfo starts its lower run
    // one row further down, at Height - 7, and so leaves the dot alone.
    const int Y = Matrix.Height() - 8;
    if (Matrix.Get(8, Y) == 0)
        FMatrixUtilError = true;
    else
        Matrix.SetInteger(8, Y, 1);
}

// Must run before the timing patterns. Centres on row or column 6 would otherwise be taken
// already, and their patterns would be skipped.
void TMatrixUtil::MaybeEmbedPositionAdjustmentPatterns(int Version, TByteMatrix& Matrix) {
    if (Version < 2) return;
    static const char* const Alignment[5] = {"#####", "#...#", "#.#.#", "#...#", "#####"};
    const std::vector<int> Centres = TVersion::GetVersionForNumber(Version)->AlignmentPatternCenters;
    // Each pair of centres is tried. Version 7 with 6, 22 and 38 gives nine places; three of them
    // lie in the finders, so six patterns are drawn.
    for (int Y : Centres)
        for (int X : Centres)
            // Where a finder pattern lies already there is none.
            if (Matrix.Get(X, Y) == -1) EmbedPattern(X - 2, Y - 2, Alignment, 5, Matrix);
}

// Runs between the separators along row 6 and column 6, dark on even positions. Cells of alignment
// patterns are kept; they have the same rhythm there because the centres are even.
void TMatrixUtil::EmbedTimingPatterns(TByteMatrix& Matrix) {
    for (int I = 8; I < Matrix.Width() - 8; ++I) {
        const bool Dark = I % 2 == 0;
        if (Matrix.Get(I, 6) == -1) Matrix.SetBoolean(I, 6, Dark);
        if (Matrix.Get(6, I) == -1) Matrix.SetBoolean(6, I, Dark);
    }
}

// Writes the fifteen format bits twice, lowest bit first. The first copy goes around the upper
// left finder and jumps over row 6 and column 6, where the timing patterns run. The second is
// split between the right end of row 8 and the lower end of column 8. The bits include the mask,
// so they differ for each candidate mask.
void TMatrixUtil::EmbedTypeInfo(const TErrorCorrectionLevel& Level, int Mask, TByteMatrix& Matrix) {
    static const int FirstCopy[15][2] = {{8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
                                         {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8}};
    const int Bits = TypeInfoBits(Level, Mask);
    for (int K = 0; K < 15; ++K) {
        const bool Bit = (Bits >> K) & 1;
        Matrix.SetBoolean(FirstCopy[K][0], FirstCopy[K][1], Bit);
        if (K < 8)
            Matrix.SetBoolean(Matrix.Width() - 1 - K, 8, Bit);
        else
            Matrix.SetBoolean(8, Matrix.Height() - 7 + (K - 8), Bit);
    }
}

void TMatrixUtil::MaybeEmbedVersionInfo(int Version, TByteMatrix& Matrix) {
    // Smaller versions carry no version information, and those cells belong to the data there.
    if (Version < 7) return;
    const int Bits = VersionInfoBits(Version);
    for (int I = 0; I < 6; ++I)
        for (int J = 0; J < 3; ++J) {
            // Bits are taken lowest first, three to a line, into a 6 by 3 block next to the lower
            // left separator and its mirror image at the upper right. This has to happen before
            // the data, which fills whatever is still free.
            const bool Bit = (Bits >> (3 * I + J)) & 1;
            Matrix.SetBoolean(I, Matrix.Height() - 11 + J, Bit);
            Matrix.SetBoolean(Matrix.Height() - 11 + J, I, Bit);
        }
}

// Fills the free cells in pairs of columns from the right edge, going up and down in turn, right
// cell before left. Function patterns must be in place, since a cell counts as free only while it
// reads as -1.
void TMatrixUtil::EmbedDataBits(const TBitArray& DataBits, int Mask, TByteMatrix& Matrix) {
    int Index = 0;
    int Direction = -1; // upwards first
    int X = Matrix.Width() - 1;
    int Y = Matrix.Height() - 1;
    while (X > 0) {
        // Stepping by two from the even column Width - 1 arrives at 6, which is all function
        // modules. Moving to 5 makes the remaining pairs 5 and 4, 3 and 2, 1 and 0.
        if (X == 6) X = 5; // the vertical timing pattern
        while (Y >= 0 && Y < Matrix.Height()) {
            for (int I = 0; I < 2; ++I) {
                const int XX = X - I;
                if (Matrix.Get(XX, Y) != -1) continue;
                // Cells left after the last data bit count as 0 and are masked like the others.
                // Version 2 has 359 free cells for 44 * 8 = 352 bits, so seven remain.
                bool Bit = false;
                if (Index < DataBits.GetSize()) Bit = DataBits.Get(Index++);
                // Only cells that were free get here, so the mask leaves function patterns
                // untouched. Mask -1 places the bits unmasked.
                if (Mask != -1 && TMaskUtil::GetDataMaskBit(Mask, XX, Y)) Bit = !Bit;
                Matrix.SetBoolean(XX, Y, Bit);
            }
            Y += Direction;
        }
        // The inner loop ends one row outside the matrix. Turning round and stepping once leads
        // back in: from -1 to 0, or from Height to Height - 1.
        Direction = -Direction;
        Y += Direction;
        X -= 2;
    }
    // Bits that found no cell mean that the stream and the version do not match.
    if (Index != DataBits.GetSize()) FMatrixUtilError = true;
}

void TMatrixUtil::BuildMatrix(const TBitArray& DataBits, const TErrorCorrectionLevel& Level, int Version,
                              int Mask, TByteMatrix& Matrix) {
    // The value 255 reads back as -1 through Get and marks a free cell. Clearing first lets
    // ChooseMaskPattern reuse one matrix for its eight candidates. The order of the steps below
    // matters, because several of them test which cells are still free, and the data must come
    // last.
    Matrix.Clear(255);
    EmbedPositionDetectionPatternsAndSeparators(Matrix);
    EmbedDarkDotAtLeftBottomCorner(Matrix);
    MaybeEmbedPositionAdjustmentPatterns(Version, Matrix);
    EmbedTimingPatterns(Matrix);
    EmbedTypeInfo(Level, Mask, Matrix);
    MaybeEmbedVersionInfo(Version, Matrix);
    EmbedDataBits(DataBits, Mask, Matrix);
}

// ---- Mask penalties -----------------------------------------------------------------------------------

int TEncoder::ApplyMaskPenaltyRule1(const TByteMatrix& Matrix) {
    int Penalty = 0;
    for (int Pass = 0; Pass < 2; ++Pass) {
        const bool Rows = Pass == 0;
        const int Lines = Rows ? Matrix.Height() : Matrix.Width();
        const int Length = Rows ? Matrix.Width() : Matrix.Height();
        for (int L = 0; L < Lines; ++L) {
            // No module has the value -1, so the first one starts a new run, and the empty run
            // before it costs nothing.
            int Run = 0, Previous = -1;
            for (int K = 0; K < Length; ++K) {
                const int V = Rows ? Matrix.Raw(K, L) : Matrix.Raw(L, K);
                if (V == Previous) {
                    ++Run;
                } else {
                    if (Run >= 5) Penalty += Run - 2;
                    Run = 1;
                    Previous = V;
                }
            }
            // A run that reaches the edge is not ended by a change of colour, so it is counted
            // here.
            if (Run >= 5) Penalty += Run - 2;
        }
    }
    return Penalty;
}

// Costs 3 for each 2 by 2 block of one colour. Blocks may overlap, so a 3 by 3 area of one colour
// holds four and costs 12.
int TEncoder::ApplyMaskPenaltyRule2(const TByteMatrix& Matrix) {
    int Penalty = 0;
    for (int Y = 0; Y + 1 < Matrix.Height(); ++Y)
        for (int X = 0; X + 1 < Matrix.Width(); ++X) {
            const int V = Matrix.Raw(X, Y);
            if (V == Matrix.Raw(X + 1, Y) && V == Matrix.Raw(X, Y + 1) && V == Matrix.Raw(X + 1, Y + 1))
                Penalty += 3;
        }
    return Penalty;
}

// Costs 40 for each stretch that looks like a cut through a finder pattern with four light modules
// beside it, since a scanner could take it for a finder.
int TEncoder::ApplyMaskPenaltyRule3(const TByteMatrix& Matrix) {
    static const int Finder[7] = {1, 0, 1, 1, 1, 0, 1};
    int Penalty = 0;
    for (int Pass = 0; Pass < 2; ++Pass) {
        const bool Rows = Pass == 0;
        const int Lines = Rows ? Matrix.Height() : Matrix.Width();
        const int Length = Rows ? Matrix.Width() : Matrix.Height();
        auto At = [&](int Line, int K) { return Rows ? Matrix.Raw(K, Line) : Matrix.Raw(Line, K); };
        auto LightRun = [&](int Line, int From) {
            // The four light modules must lie inside the matrix; the empty margin beyond the edge
            // does not count.
            if (From < 0 || From + 4 > Length) return false;
            for (int K = From; K < From + 4; ++K)
                if (At(Line, K) != 0) return false;
            return true;
        };
        for (int L = 0; L < Lines; ++L)
            for (int K = 0; K + 7 <= Length; ++K) {
                bool Match = true;
                for (int I = 0; I < 7 && Match; ++I) Match = At(L, K + I) == Finder[I];
                // Light runs on both sides still cost 40 only once.
                if (Match && (LightRun(L, K + 7) || LightRun(L, K - 4))) Penalty += 40;
            }
    }
    return Penalty;
}

int TEncoder::ApplyMaskPenaltyRule4(const TByteMatrix& Matrix) {
    // Works in whole numbers, scaled by 100. With 250 dark of 441 modules the difference is 25000
    // - 22050 = 2950; divided by 5 * 441 = 2205 this gives 1, so the penalty is 10.
    long long Dark = 0;
    const long long Total = (long long)Matrix.Width() * Matrix.Height();
    for (int Y = 0; Y < Matrix.Height(); ++Y)
        for (int X = 0; X < Matrix.Width(); ++X)
            if (Matrix.Raw(X, Y) == 1) ++Dark;
    if (Total == 0) return 0;
    // 10 for every whole 5 % between the dark share and one half.
    return int(std::llabs(Dark * 100 - 50 * Total) / (5 * Total)) * 10;
}

int TEncoder::CalculateMaskPenalty(const TByteMatrix& Matrix) {
    return ApplyMaskPenaltyRule1(Matrix) + ApplyMaskPenaltyRule2(Matrix) + ApplyMaskPenaltyRule3(Matrix) +
           ApplyMaskPenaltyRule4(Matrix);
}

// Draws the whole symbol for each mask, because the penalties cover function patterns and format
// bits too. Matrix is left with the drawing of the last mask, not the best one, so Encode builds
// the symbol again with the number returned.
int TEncoder::ChooseMaskPattern(const TBitArray& Bits, const TErrorCorrectionLevel& Level, int Version,
                                TByteMatrix& Matrix) {
    int Best = INT_MAX, BestMask = -1;
    for (int Mask = 0; Mask < MaskCount; ++Mask) {
        TMatrixUtil().BuildMatrix(Bits, Level, Version, Mask, Matrix);
        const int Penalty = CalculateMaskPenalty(Matrix);
        // Strictly lower only: on a tie the lower mask number stays.
        if (Penalty < Best) {
            Best = Penalty;
            BestMask = Mask;
        }
    }
    return BestMask;
}

// ---- Encoder ------------------------------------------------------------------------------------------

void TEncoder::Fail(const QString& Message) {
    // The first message stays, so a later check that fails as a consequence does not hide the
    // cause. Encode does not reset the flag, which is why GenerateQRCode takes a new TEncoder for
    // each symbol.
    if (!FEncoderError) FErrorMessage = Message;
    FEncoderError = true;
}

// A requested encoding decides the mode alone, and escapes in the text are then plain characters.
// For qrAuto the narrowest fitting mode is taken, and Encoding is changed to the character set
// that AppendBytes must use.
TMode TEncoder::ChooseMode(const QString& Content, TQRCodeEncoding& Encoding) const {
    switch (Encoding) {
    case qrNumeric: return TMode::Numeric;
    case qrAlphanumeric: return TMode::Alphanumeric;
    case qrShift_JIS: return TMode::Kanji;
    case qrISO88591:
    case qrUTF8NoBOM:
    case qrUTF8BOM: return TMode::Byte;
    case qrAuto: break;
    }
    // Comes before the content tests: even a text of digits goes out as ECI segments once a code
    // page is set.
    if (PosECI(Content) >= 0 || FCodepage != 0) return TMode::ECI;
    // all_of is true for an empty range, so without this test an empty text would be taken as
    // numeric. It becomes an empty byte segment instead.
    if (!Content.isEmpty()) {
        if (std::all_of(Content.begin(), Content.end(), [](QChar C) { return C >= u'0' && C <= u'9'; }))
            return TMode::Numeric;
        if (std::all_of(Content.begin(), Content.end(),
                        [](QChar C) { return AlphanumericCode(C.unicode()) >= 0; }))
            return TMode::Alphanumeric;
        if (std::all_of(Content.begin(), Content.end(), [](QChar C) { return C.unicode() <= 0xFF; })) {
            Encoding = qrISO88591;
            return TMode::Byte;
        }
    }
    Encoding = qrUTF8NoBOM;
    return TMode::Byte;
}

// Returns the text without the characters that the mode cannot carry. Encode compares the result
// with the original to detect them. Kanji and ECI pass unfiltered; for Kanji, AppendBytes does the
// checking.
QString TEncoder::FilterContent(const QString& Content, TMode Mode, TQRCodeEncoding Encoding) {
    QString Result;
    for (QChar C : Content) {
        bool Keep = true;
        switch (Mode) {
        case TMode::Numeric: Keep = C >= u'0' && C <= u'9'; break;
        case TMode::Alphanumeric: Keep = AlphanumericCode(C.unicode()) >= 0; break;
        case TMode::Byte: Keep = Encoding != qrISO88591 || C.unicode() <= 0xFF; break;
        default: break;
        }
        if (Keep) Result += C;
    }
    return Result;
}

// The count field has a different unit in each mode: bytes, including a BOM, for Byte, 13-bit
// groups for Kanji, and characters otherwise. DataBits must hold the payload alone, which is why
// Encode keeps the mode header apart.
int TEncoder::CharacterCount(const QString& Content, TMode Mode, const TBitArray& DataBits) {
    if (Mode == TMode::Byte) return DataBits.GetSizeInBytes();
    if (Mode == TMode::Kanji) return DataBits.GetSize() / 13;
    return int(Content.size());
}

void TEncoder::AppendBytes(const QString& Content, TMode Mode, TQRCodeEncoding Encoding, TBitArray& Bits) {
    switch (Mode) {
    case TMode::Numeric: {
        const int N = int(Content.size());
        // Three digits take 10 bits, two take 7 and one takes 4. "12345" becomes 123 and 45, 17
        // bits in all. Leading zeros are not lost, since the group width and the character count
        // tell how many digits there were.
        for (int I = 0; I < N; I += 3) {
            const int Len = std::min(3, N - I);
            const int Value = Content.mid(I, Len).toInt();
            Bits.AppendBits(std::uint32_t(Value), Len == 3 ? 10 : Len == 2 ? 7 : 4);
        }
        return;
    }
    case TMode::Alphanumeric: {
        const int N = int(Content.size());
        // Pairs are packed in base 45: "AB" is 10 * 45 + 11 = 461. The largest pair, 44 * 45 + 44
        // = 2024, still fits in 11 bits. A single last character takes 6.
        for (int I = 0; I < N; I += 2) {
            const int A = AlphanumericCode(Content.at(I).unicode());
            const int B = I + 1 < N ? AlphanumericCode(Content.at(I + 1).unicode()) : 0;
            if (A < 0 || B < 0) {
                Fail(QRUnencodableMessage());
                return;
            }
            if (I + 1 < N)
                Bits.AppendBits(std::uint32_t(A * 45 + B), 11);
            else
                Bits.AppendBits(std::uint32_t(A), 6);
        }
        return;
    }
    case TMode::Byte: {
        QByteArray Bytes;
        if (Encoding == qrISO88591) {
            for (QChar C : Content) Bytes.append(char(C.unicode() & 0xFF));
        } else {
            // The BOM becomes part of the payload, so it is included in the character count.
            if (Encoding == qrUTF8BOM) Bytes = QByteArray("\xEF\xBB\xBF");
            Bytes += Content.toUtf8();
        }
        for (char B : Bytes) Bits.AppendBits(std::uint8_t(B), 8);
        return;
    }
    case TMode::Kanji: {
        QByteArray Bytes;
        if (!vekTextToCodePage(Content, 932, Bytes)) {
            Fail(QRUnencodableMessage());
            return;
        }
        // Only two-byte characters can be written. Single-byte ones show up as an odd byte at the
        // end or as a pair outside both ranges: "AB" gives 0x4142 and fails.
        for (int I = 0; I < Bytes.size(); I += 2) {
            if (I + 1 >= Bytes.size()) {
                Fail(QRUnencodableMessage());
                return;
            }
            int Code = (std::uint8_t(Bytes[I]) << 8) | std::uint8_t(Bytes[I + 1]);
            if (Code >= 0x8140 && Code <= 0x9FFC)
                Code -= 0x8140;
            else if (Code >= 0xE040 && Code <= 0xEBBF)
                Code -= 0xC140;
            else {
                Fail(QRUnencodableMessage());
                return;
            }
            // Subtracting the base closes the gap between the two ranges, and the factor 0xC0
            // packs the low byte tightly. The top code 0xEBBF becomes 0x2A7F, then 0x2A * 0xC0 +
            // 0x7F = 0x1FFF, the largest value of 13 bits.
            Bits.AppendBits(std::uint32_t((Code >> 8) * 0xC0 + (Code & 0xFF)), 13);
        }
        return;
    }
    case TMode::ECI: AppendECIBytes(Content, Bits); return;
    default: Fail(QRUnencodableMessage()); return;
    }
}

// Cuts the text at its escapes and writes each piece under the ECI in force. With no code page
// set, "AB&ECI26;CD" gives "AB" under ECI 3 and "CD" under ECI 26. The escapes are not written as
// text, and one at the very end adds no segment.
void TEncoder::AppendECIBytes(const QString& Content, TBitArray& Bits) {
    int ECI = ECIFromCodePage(FCodepage);
    QString Rest = Content;
    while (!Rest.isEmpty()) {
        const int Pos = PosECI(Rest);
        if (Pos < 0) {
            AppendEciFragment(Rest, ECI, Bits);
            return;
        }
        if (Pos == 0) {
            ECI = EscapeECI(Rest, 0);
            Rest.remove(0, 7);
            continue;
        }
        // The escape itself stays at the front of Rest, so the next turn takes the branch for
        // position 0.
        AppendEciFragment(Rest.left(Pos), ECI, Bits);
        Rest.remove(0, Pos);
    }
}

void TEncoder::AppendEciFragment(const QString& Fragment, int ECI, TBitArray& Bits) {
    QByteArray Bytes;
    // A character the ECI's code page lacks becomes "?", as every conversion to a code page does.
    vekTextToCodePage(Fragment, CodePageFromECI(ECI), Bytes);
    // In the first pass of Encode the version is still 0 and counts as 1, which gives the narrow
    // 8-bit count.
    const int CountBits = CharacterCountBits(TMode::Byte, std::max(1, FCodeVersion));
    Bits.AppendBits(std::uint32_t(ModeIndicator(TMode::ECI)), 4);
    Bits.AppendBits(std::uint32_t(ECI) & 0xFF, 8);
    Bits.AppendBits(std::uint32_t(ModeIndicator(TMode::Byte)), 4);
    // An overlong count is not an error yet. It only sets a flag, on which Encode discards this
    // stream and tries the next version; with 8 bits this begins at 256 bytes.
    if (Bytes.size() >= (1 << CountBits)) FCountOverflow = true;
    Bits.AppendBits(std::uint32_t(Bytes.size()), CountBits);
    for (char B : Bytes) Bits.AppendBits(std::uint8_t(B), 8);
}

// Fills the stream to exactly Capacity bytes, as InterleaveWithECBytes expects. 40 bits in a
// capacity of 19 bytes get 4 terminator bits, 4 zeros up to the byte boundary and 13 padding
// bytes.
void TEncoder::TerminateBits(int Capacity, TBitArray& Bits) {
    const int CapacityBits = Capacity * 8;
    if (Bits.GetSize() > CapacityBits) {
        Fail(QRTextTooBigMessage());
        return;
    }
    // The terminator is cut short when fewer than four bits are left: 150 bits of 152 get only two
    // zeros.
    for (int I = 0; I < 4 && Bits.GetSize() < CapacityBits; ++I) Bits.AppendBit(false);
    while (Bits.GetSize() % 8 != 0) Bits.AppendBit(false);
    // Padding starts with 0xEC and alternates; the loop can add whole bytes only because the
    // stream was aligned just before.
    for (int I = 0; Bits.GetSize() < CapacityBits; ++I) Bits.AppendBits(I % 2 == 0 ? 0xEC : 0x11, 8);
    if (Bits.GetSize() != CapacityBits) Fail(QRTextTooBigMessage());
}

TBitArray TEncoder::InterleaveWithECBytes(const TBitArray& Bits, int TotalBytes, int DataBytes, int Blocks) {
    TBitArray Result;
    if (Bits.GetSizeInBytes() != DataBytes || Blocks <= 0) {
        Fail(QRTextTooBigMessage());
        return Result;
    }
    // The last TotalBytes mod Blocks blocks hold one byte more, of data and in all.
    const int Group2 = TotalBytes % Blocks, Group1 = Blocks - Group2;
    // Version 5 with 134 bytes in all, 62 of data and 4 blocks gives 134 mod 4 = 2 longer blocks,
    // 33 bytes and 15 data bytes for the shorter ones, and so 18 error-correction bytes per block.
    const int Total1 = TotalBytes / Blocks, Data1 = DataBytes / Blocks;
    const int EC1 = Total1 - Data1, EC2 = (Total1 + 1) - (Data1 + 1);
    if (EC1 != EC2 || Group1 * Data1 + Group2 * (Data1 + 1) != DataBytes) {
        Fail(QRTextTooBigMessage());
        return Result;
    }
    std::vector<std::vector<int>> DataBlocks, ECBlocks;
    int Offset = 0, MaxData = 0, MaxEC = 0;
    // One encoder serves all blocks, so the generator polynomial is built once and then taken from
    // its cache.
    TReedSolomonEncoder Encoder(TGenericGF::QRCodeField256());
    for (int B = 0; B < Blocks; ++B) {
        const int Size = B < Group1 ? Data1 : Data1 + 1;
        std::vector<std::uint8_t> Bytes(std::size_t(Size), 0);
        Bits.ToBytes(8 * Offset, Bytes, 0, Size);
        std::vector<int> ToEncode(Bytes.begin(), Bytes.end());
        // Adds the empty places at the end into which Encode writes the error-correction bytes.
        ToEncode.resize(std::size_t(Size + EC1), 0);
        Encoder.Encode(ToEncode, EC1);
        DataBlocks.emplace_back(ToEncode.begin(), ToEncode.begin() + Size);
        ECBlocks.emplace_back(ToEncode.begin() + Size, ToEncode.end());
        MaxData = std::max(MaxData, Size);
        MaxEC = std::max(MaxEC, EC1);
        Offset += Size;
    }
    if (Offset != DataBytes) {
        Fail(QRTextTooBigMessage());
        return Result;
    }
    // Takes the first byte of each block, then the second and so on, which spreads local damage
    // over several blocks. With blocks of 15, 15, 16 and 16 bytes the last round takes from the
    // longer two only.
    for (int I = 0; I < MaxData; ++I)
        for (const auto& Block : DataBlocks)
            if (I < int(Block.size())) Result.AppendBits(std::uint32_t(Block[std::size_t(I)]), 8);
    for (int I = 0; I < MaxEC; ++I)
        for (const auto& Block : ECBlocks)
            if (I < int(Block.size())) Result.AppendBits(std::uint32_t(Block[std::size_t(I)]), 8);
    if (Result.GetSizeInBytes() != TotalBytes) Fail(QRTextTooBigMessage());
    return Result;
}

void TEncoder::Encode(const QString& Content, TQRCodeEncoding Encoding, const TErrorCorrectionLevel& Level,
                      TQRCode& QRCode) {
    TQRCodeEncoding Working = Encoding;
    const TMode Mode = ChooseMode(Content, Working);
    const QString Filtered = FilterContent(Content, Mode, Working);
    // An encoding that was asked for refuses a text it cannot carry whole rather than drop characters.
    if (Filtered != Content) {
        Fail(QRUnencodableMessage());
        return;
    }
    // Makes the first ECI pass use the narrowest count field, so its length is a lower bound for
    // choosing the starting version.
    FCodeVersion = 0;
    TBitArray DataBits;
    AppendBytes(Filtered, Mode, Working, DataBits);
    if (FEncoderError) return;
    TBitArray Header;
    // In ECI mode each fragment has written its own headers into DataBits, so nothing is added
    // here.
    if (Mode != TMode::ECI) Header.AppendBits(std::uint32_t(ModeIndicator(Mode)), 4);

    // Two passes: the count width depends on the version the first pass finds.
    auto Needed = [&](int Version) {
        return CharacterCountBits(Mode, Version) + Header.GetSize() + DataBits.GetSize();
    };
    std::unique_ptr<TVersion> Version = TVersion::ChooseVersion(Needed(1), Level);
    if (Version) Version = TVersion::ChooseVersion(Needed(Version->VersionNumber), Level);
    if (!Version) {
        Fail(QRTextTooBigMessage());
        return;
    }
    if (Mode == TMode::ECI) {
        // ECI segments carry 16-bit counts from version 10 on; while the longer stream or a count no
        // longer fits, the next version is taken.
        for (;;) {
            FCodeVersion = Version->VersionNumber;
            FCountOverflow = false;
            DataBits.Clear();
            AppendBytes(Filtered, Mode, Working, DataBits);
            // Both conditions matter: the stream may fit while one fragment is too long for its
            // count field, and a wider count may make the stream outgrow the version.
            if (!FCountOverflow && DataBits.GetSize() <= Version->DataCodewords(Level) * 8) break;
            Version = TVersion::GetVersionForNumber(Version->VersionNumber + 1);
            if (!Version) {
                Fail(QRTextTooBigMessage());
                return;
            }
        }
    }

    TBitArray Stream;
    if (Mode == TMode::ECI) {
        Stream = DataBits;
    } else {
        const int Count = CharacterCount(Filtered, Mode, DataBits);
        const int CountBits = CharacterCountBits(Mode, Version->VersionNumber);
        // A field of n bits holds at most 2^n - 1, so a count equal to 1 << CountBits is refused
        // too.
        if (Count >= (1 << CountBits)) {
            Fail(QRTextTooBigMessage());
            return;
        }
        Stream.AppendBitArray(Header);
        Stream.AppendBits(std::uint32_t(Count), CountBits);
        Stream.AppendBitArray(DataBits);
    }
    const int Capacity = Version->DataCodewords(Level);
    TerminateBits(Capacity, Stream);
    const TBitArray Final = InterleaveWithECBytes(Stream, Version->TotalCodewords, Capacity,
                                                  Version->GetECBlocksForLevel(Level).GetNumBlocks());
    // Catches failures of both TerminateBits and InterleaveWithECBytes; the second may run on a
    // stream that the first has rejected, but the first message is kept.
    if (FEncoderError) return;

    QRCode.SetECLevel(Level);
    QRCode.FMode = Mode;
    QRCode.FVersion = Version->VersionNumber;
    const int Dimension = Version->GetDimension();
    {
        TByteMatrix Scratch(Dimension, Dimension);
        QRCode.FMaskPattern = ChooseMaskPattern(Final, Level, Version->VersionNumber, Scratch);
    }
    auto Matrix = std::make_unique<TByteMatrix>(Dimension, Dimension);
    TMatrixUtil Util;
    Util.BuildMatrix(Final, Level, Version->VersionNumber, QRCode.FMaskPattern, *Matrix);
    if (Util.Error()) {
        Fail(QRTextTooBigMessage());
        return;
    }
    // The matrix is handed over only at the very end, so GenerateQRCode can treat a missing matrix
    // as failure.
    QRCode.SetMatrix(std::move(Matrix));
}

// ---- Facade -------------------------------------------------------------------------------------------

bool GenerateQRCode(const QString& Text, TQRCodeEncoding Encoding, const TErrorCorrectionLevel& Level,
                    T2DBooleanArray& Grid, int CodePage, QString* Error) {
    TEncoder Encoder;
    Encoder.SetCodepage(CodePage);
    TQRCode QRCode;
    Encoder.Encode(Text, Encoding, Level, QRCode);
    if (Encoder.EncoderError() || !QRCode.FMatrix) {
        if (Error) *Error = Encoder.ErrorMessage();
        return false;
    }
    const TByteMatrix& M = *QRCode.FMatrix;
    Grid.assign(std::size_t(M.Width()), std::vector<bool>(std::size_t(M.Height()), false));
    for (int X = 0; X < M.Width(); ++X)
        for (int Y = 0; Y < M.Height(); ++Y) Grid[std::size_t(X)][std::size_t(Y)] = M.Get(X, Y) == 1;
    return true;
}

void TZXingQRCode::SetData(const QString& Value) {
    // An unchanged value is ignored to avoid encoding the symbol again.
    if (Value == FData) return;
    FData = Value;
    Update();
}

void TZXingQRCode::SetEncoding(TQRCodeEncoding Value) {
    if (Value == FEncoding) return;
    FEncoding = Value;
    Update();
}

void TZXingQRCode::SetCodePage(int Value) {
    if (Value == FCodePage) return;
    FCodePage = Value;
    Update();
}

// Encodes again on each call, even for the same level.
void TZXingQRCode::SetErrorLevels(TQRErrorLevels Value) {
    FErrorLevels = Value;
    Update();
}

// Values outside 0 to 100 are ignored and the old width stays. Update is needed because FRows and
// FColumns include the margin.
void TZXingQRCode::SetQuietZone(int Value) {
    if (Value == FQuietZone || Value < 0 || Value > 100) return;
    FQuietZone = Value;
    Update();
}

// Row and Column count from the outer edge of the quiet zone, and whatever lies outside the symbol
// is light. With a zone of 4, position (4, 4) is the first module. The indexes are swapped at the
// end because FElements is stored by column.
bool TZXingQRCode::GetIsBlack(int Row, int Column) const {
    Row -= FQuietZone;
    Column -= FQuietZone;
    const int Side = int(FElements.size());
    if (Row < 0 || Column < 0 || Row >= Side || Column >= Side) return false;
    return FElements[std::size_t(Column)][std::size_t(Row)];
}

void TZXingQRCode::Update() {
    ++FEncodeCount;
    FLevel = TErrorCorrectionLevel::ForLevel(FErrorLevels);
    QString Error;
    // A failure keeps the previous symbol; the reason is kept for the generator to show.
    if (GenerateQRCode(FData, FEncoding, FLevel, FElements, FCodePage, &Error))
        FError.clear();
    else
        FError = Error;
    // Also runs after a failure, using the size of the symbol that was kept. A 21-module symbol
    // with a quiet zone of 4 gives 29; with no symbol yet only the two margins count.
    FRows = FColumns = int(FElements.size()) + 2 * FQuietZone;
}

} // namespace vekora
