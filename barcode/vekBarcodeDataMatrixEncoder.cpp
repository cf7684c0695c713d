/*
 * Builds a DataMatrix ECC200 symbol from bytes. Encode has vekDmGetEncodation write the data
 * codewords into one buffer, picks the size, and fills the rest with pads. ReedSolomonBlock then
 * supplies the check codewords, which are interleaved behind the data in the same buffer.
 * TPlacement tells which bit of which codeword each module shows, and the final loop draws these
 * together with the finder and clock patterns. The encodation functions share one convention, so
 * that they can be tried in turn on the same buffer.
 */
#include "barcode/vekBarcodeDataMatrixEncoder.h"

#include <array>

namespace vekora {

// Rows hold height, width, region height, region width, data capacity, data codewords per block
// and check codewords per block. Capacities never decrease, which the search for the first fitting
// size needs, and the order must match DatamatrixSymbolSize from Size10x10 on, since Encode
// converts between index and enumeration by subtraction.
const TvekDataMatrixSize vekDataMatrixSizes[30] = {
    {10, 10, 10, 10, 3, 3, 5},         {12, 12, 12, 12, 5, 5, 7},         {8, 18, 8, 18, 5, 5, 7},
    {14, 14, 14, 14, 8, 8, 10},        {8, 32, 8, 16, 10, 10, 11},        {16, 16, 16, 16, 12, 12, 12},
    {12, 26, 12, 26, 16, 16, 14},      {18, 18, 18, 18, 18, 18, 14},      {20, 20, 20, 20, 22, 22, 18},
    {12, 36, 12, 18, 22, 22, 18},      {22, 22, 22, 22, 30, 30, 20},      {16, 36, 16, 18, 32, 32, 24},
    {24, 24, 24, 24, 36, 36, 24},      {26, 26, 26, 26, 44, 44, 28},      {16, 48, 16, 24, 49, 49, 28},
    {32, 32, 16, 16, 62, 62, 36},      {36, 36, 18, 18, 86, 86, 42},      {40, 40, 20, 20, 114, 114, 48},
    {44, 44, 22, 22, 144, 144, 56},    {48, 48, 24, 24, 174, 174, 68},    {52, 52, 26, 26, 204, 102, 42},
    {64, 64, 16, 16, 280, 140, 56},    {72, 72, 18, 18, 368, 92, 36},     {80, 80, 20, 20, 456, 114, 48},
    {88, 88, 22, 22, 576, 144, 56},    {96, 96, 24, 24, 696, 174, 68},    {104, 104, 26, 26, 816, 136, 56},
    {120, 120, 20, 20, 1050, 175, 68}, {132, 132, 22, 22, 1304, 163, 62}, {144, 144, 24, 24, 1558, 156, 62},
};

namespace {

// Must hold data and check codewords of the largest size: 1558 + 10 * 62 = 2178. The encodation
// functions check their capacity, not this length.
constexpr int BufferSize = 2500;
// Control codewords stay clear of ASCII data: bytes below 128 become 1 to 128 and digit pairs 130
// to 229.
constexpr quint8 CwPad = 129;
constexpr quint8 CwLatchC40 = 230;
constexpr quint8 CwLatchB256 = 231;
constexpr quint8 CwFnc1 = 232;
constexpr quint8 CwUpperShift = 235;
constexpr quint8 CwLatchX12 = 238;
constexpr quint8 CwLatchText = 239;
constexpr quint8 CwLatchEdifact = 240;
constexpr quint8 CwUnlatch = 254;

bool IsDigitCode(quint8 C) {
    return C >= '0' && C <= '9';
}

quint8 At(const QByteArray& Text, int I) {
    // Through quint8, because a plain char may be signed and bytes from 128 up would then compare
    // as negative.
    return quint8(Text[I]);
}

// A byte as ASCII codewords without digit pairs; false when Room cannot take it.
bool PutAsciiByte(quint8 C, quint8* Buffer, int& Ptr, int Room) {
    // The upper half takes two codewords: 192 becomes the upper shift and 65. The room is tested
    // first, so a refused byte leaves nothing half written.
    if (C >= 128) {
        if (Room < 2) return false;
        Buffer[Ptr++] = CwUpperShift;
        Buffer[Ptr++] = quint8(C - 127);
    } else {
        if (Room < 1) return false;
        Buffer[Ptr++] = quint8(C + 1);
    }
    return true;
}

// Shift 2 set of C40 and Text: ! to /, : to @, [ to _.
int Shift2Value(quint8 C) {
    if (C >= 33 && C <= 47) return C - 33;
    if (C >= 58 && C <= 64) return C - 58 + 15;
    if (C >= 91 && C <= 95) return C - 91 + 22;
    return -1;
}

// The values of one byte below 128 in C40 or Text.
void C40Values(quint8 C, bool IsC40, std::vector<int>& Values) {
    // Values 0, 1 and 2 select a shift set for the next value, 3 is the space, 4 to 13 are digits
    // and 14 to 39 the letters of the basic set. C40 has capitals there and Text small letters, so
    // "a" is 14 in Text but the pair 2, 1 in C40.
    if (C == ' ') {
        Values.push_back(3);
    } else if (IsDigitCode(C)) {
        Values.push_back(C - '0' + 4);
    } else if (C >= 'A' && C <= 'Z') {
        if (IsC40)
            Values.push_back(C - 'A' + 14);
        else
            Values.insert(Values.end(), {2, C - 'A' + 1});
    } else if (C >= 'a' && C <= 'z') {
        if (IsC40)
            Values.insert(Values.end(), {2, C - 'a' + 1});
        else
            Values.push_back(C - 'a' + 14);
    } else if (C < 32) {
        Values.insert(Values.end(), {0, C});
    } else if (const int V = Shift2Value(C); V >= 0) {
        Values.insert(Values.end(), {1, V});
    } else {
        // ` { | } ~ DEL: the shift 3 set's ends, the same in both.
        Values.insert(Values.end(), {2, C == '`' ? 0 : C - '{' + 27});
    }
}

int X12Value(quint8 C) {
    if (C == 13) return 0;
    if (C == '*') return 1;
    if (C == '>') return 2;
    if (C == ' ') return 3;
    if (IsDigitCode(C)) return C - '0' + 4;
    if (C >= 'A' && C <= 'Z') return C - 'A' + 14;
    return -1;
}

void PutTriple(int X, int Y, int Z, quint8* Buffer, int& Ptr) {
    // Packs three values of 0 to 39 into two codewords: 14, 15, 16 gives 23017, stored as 89 and
    // 233. The largest triple gives 64000, whose first codeword is 250, so a triple can never
    // start with the unlatch 254.
    const int V = 1600 * X + 40 * Y + Z + 1;
    Buffer[Ptr++] = quint8(V >> 8);
    Buffer[Ptr++] = quint8(V & 0xFF);
}

// GF(256) with the polynomial x^8 + x^5 + x^3 + x^2 + 1.
struct TGalois {
    std::array<int, 256> Log{};
    std::array<int, 255> Exp{};
    // Fills both tables by repeated doubling, reducing on overflow: after 128 comes 256, which
    // becomes 45. Zero is no power of 2, so Log[0] has no meaning and Mul must treat zero
    // separately.
    TGalois() {
        int X = 1;
        for (int I = 0; I < 255; ++I) {
            Exp[I] = X;
            Log[X] = I;
            X <<= 1;
            if (X >= 256) X ^= 0x12D;
        }
    }
    int Mul(int A, int B) const {
        if (A == 0 || B == 0) return 0;
        return Exp[(Log[A] + Log[B]) % 255];
    }
};

const TGalois& Galois() {
    static const TGalois G;
    return G;
}

// (x - a^1)...(x - a^n), lowest power first, the leading 1 included.
std::vector<int> Generator(int N) {
    const TGalois& G = Galois();
    std::vector<int> P{1};
    for (int I = 1; I <= N; ++I) {
        std::vector<int> Next(P.size() + 1, 0);
        for (size_t J = 0; J < P.size(); ++J) {
            // Multiplies by one more factor: the first line is the product with x, the second the
            // product with the power of 2. Subtraction is XOR in this field. For N = 2 the result
            // is 8, 6, 1.
            Next[J + 1] ^= P[J];
            Next[J] ^= G.Mul(P[J], G.Exp[I % 255]);
        }
        P = std::move(Next);
    }
    return P;
}

// The placement of ISO/IEC 16022 Annex F: each module of the mapping matrix gets codeword * 8 + bit
// (bit 0 the most significant), or 1 for the fixed dark corner.
class TPlacement {
public:
    TPlacement(int ANRow, int ANCol) : NRow(ANRow), NCol(ANCol), Grid(size_t(ANRow) * size_t(ANCol), 0) {
        // Codewords count from 1, so a placed module holds at least 8 and cannot be mistaken for
        // 0, not yet placed, or 1, fixed dark.
        int Chr = 1, Row = 4, Col = 0;
        do {
            // The corner shapes are tested before each pair of diagonal sweeps, up to the right
            // and then down to the left. Chr advances only when a shape is placed, so the order of
            // these tests decides which codeword goes where.
            if (Row == NRow && Col == 0) Corner1(Chr++);
            if (Row == NRow - 2 && Col == 0 && NCol % 4 != 0) Corner2(Chr++);
            if (Row == NRow - 2 && Col == 0 && NCol % 8 == 4) Corner3(Chr++);
            if (Row == NRow + 4 && Col == 2 && NCol % 8 == 0) Corner4(Chr++);
            do {
                if (Row < NRow && Col >= 0 && At(Row, Col) == 0) Utah(Row, Col, Chr++);
                Row -= 2;
                Col += 2;
            } while (Row >= 0 && Col < NCol);
            Row += 1;
            Col += 3;
            do {
                if (Row >= 0 && Col < NCol && At(Row, Col) == 0) Utah(Row, Col, Chr++);
                Row += 2;
                Col -= 2;
            } while (Row < NRow && Col >= 0);
            Row += 3;
            Col += 1;
        } while (Row < NRow || Col < NCol);
        // A last corner that no codeword reached gets its fixed pattern: two dark modules on the
        // diagonal, while the other two stay 0 and are drawn light.
        if (At(NRow - 1, NCol - 1) == 0) {
            At(NRow - 1, NCol - 1) = 1;
            At(NRow - 2, NCol - 2) = 1;
        }
    }

    int& At(int Row, int Col) { return Grid[size_t(Row) * size_t(NCol) + size_t(Col)]; }

    const int NRow, NCol;
    std::vector<int> Grid;

private:
    void Module(int Row, int Col, int Chr, int Bit) {
        // Modules beyond the top or left edge re-enter at the opposite side with a shift. With 10
        // rows, row -1 becomes 9 and the column moves by -2. The row comes first because its shift
        // can make the column negative, which the second test then repairs.
        if (Row < 0) {
            Row += NRow;
            Col += 4 - ((NRow + 4) % 8);
        }
        if (Col < 0) {
            Col += NCol;
            Row += 4 - ((NCol + 4) % 8);
        }
        At(Row, Col) = Chr * 8 + Bit;
    }
    // The usual shape of a codeword, anchored at its lower right module, which takes the last bit.
    // The sweeps test just this anchor for being free.
    void Utah(int Row, int Col, int Chr) {
        Module(Row - 2, Col - 2, Chr, 0);
        Module(Row - 2, Col - 1, Chr, 1);
        Module(Row - 1, Col - 2, Chr, 2);
        Module(Row - 1, Col - 1, Chr, 3);
        Module(Row - 1, Col, Chr, 4);
        Module(Row, Col - 2, Chr, 5);
        Module(Row, Col - 1, Chr, 6);
        Module(Row, Col, Chr, 7);
    }
    // Corner1 to Corner4 split a codeword between distant corners of the matrix. They name
    // positions inside the matrix, so no wrapping takes place.
    void Corner1(int Chr) {
        Module(NRow - 1, 0, Chr, 0);
        Module(NRow - 1, 1, Chr, 1);
        Module(NRow - 1, 2, Chr, 2);
        Module(0, NCol - 2, Chr, 3);
        Module(0, NCol - 1, Chr, 4);
        Module(1, NCol - 1, Chr, 5);
        Module(2, NCol - 1, Chr, 6);
        Module(3, NCol - 1, Chr, 7);
    }
    void Corner2(int Chr) {
        Module(NRow - 3, 0, Chr, 0);
        Module(NRow - 2, 0, Chr, 1);
        Module(NRow - 1, 0, Chr, 2);
        Module(0, NCol - 4, Chr, 3);
        Module(0, NCol - 3, Chr, 4);
        Module(0, NCol - 2, Chr, 5);
        Module(0, NCol - 1, Chr, 6);
        Module(1, NCol - 1, Chr, 7);
    }
    void Corner3(int Chr) {
        Module(NRow - 3, 0, Chr, 0);
        Module(NRow - 2, 0, Chr, 1);
        Module(NRow - 1, 0, Chr, 2);
        Module(0, NCol - 2, Chr, 3);
        Module(0, NCol - 1, Chr, 4);
        Module(1, NCol - 1, Chr, 5);
        Module(2, NCol - 1, Chr, 6);
        Module(3, NCol - 1, Chr, 7);
    }
    void Corner4(int Chr) {
        Module(NRow - 1, 0, Chr, 0);
        Module(NRow - 1, NCol - 1, Chr, 1);
        Module(0, NCol - 3, Chr, 2);
        Module(0, NCol - 2, Chr, 3);
        Module(0, NCol - 1, Chr, 4);
        Module(1, NCol - 3, Chr, 5);
        Module(1, NCol - 2, Chr, 6);
        Module(1, NCol - 1, Chr, 7);
    }
};

} // namespace

// Like the other encodation functions, writes from Buffer[Pos] on, may use Capacity codewords, and
// returns the number written or -1 when they do not suffice. After -1 the buffer may hold a
// partial result.
int vekDmAsciiEncodation(const QByteArray& Text, int Start, int Length, quint8* Buffer, int Pos,
                         int Capacity) {
    int Ptr = Pos;
    const int End = Start + Length;
    for (int I = Start; I < End;) {
        if (Ptr - Pos >= Capacity) return -1;
        const quint8 C = At(Text, I);
        if (IsDigitCode(C) && I + 1 < End && IsDigitCode(At(Text, I + 1))) {
            // Two digits share one codeword: "12" becomes 130 + 12 = 142. The test at the top of
            // the loop has already secured the one place needed.
            Buffer[Ptr++] = quint8(130 + (C - '0') * 10 + (At(Text, I + 1) - '0'));
            I += 2;
        } else {
            if (!PutAsciiByte(C, Buffer, Ptr, Capacity - (Ptr - Pos))) return -1;
            ++I;
        }
    }
    return Ptr - Pos;
}

// Collects the values of the whole text first and then writes the whole triples. Rest is the first
// byte not covered by them and Packed the number of values before it. For "ABCD" in C40, the
// values of A, B and C form a triple and D follows as ASCII.
int vekDmC40OrTextEncodation(const QByteArray& Text, int Start, int Length, quint8* Buffer, int Pos,
                             int Capacity, bool IsC40) {
    if (Length == 0) return 0;
    const int End = Start + Length;
    std::vector<int> Values;
    int Rest = Start;
    size_t Packed = 0;
    for (int I = Start; I < End; ++I) {
        // Whatever does not end on a whole triple goes back to ASCII from the last whole one.
        if (Values.size() % 3 == 0) {
            Rest = I;
            Packed = Values.size();
        }
        quint8 C = At(Text, I);
        if (C >= 128) {
            // Shift 2 with value 30 is the upper shift; the byte then continues as its lower-half
            // counterpart.
            Values.insert(Values.end(), {1, 30});
            C = quint8(C - 128);
        }
        C40Values(C, IsC40, Values);
    }
    // The loop looks only before each byte, so a text that ends on a whole triple is recognised
    // here; otherwise its last bytes would be written as ASCII needlessly.
    if (Values.size() % 3 == 0) {
        Rest = End;
        Packed = Values.size();
    }
    // The triples, the unlatch, and whatever did not end on a whole triple in ASCII after it.
    const int Triples = int(Packed / 3);
    // Two places are kept for latch and unlatch, which are written even when there is no whole
    // triple.
    if (Triples * 2 > Capacity - 2) return -1;
    int Ptr = Pos;
    Buffer[Ptr++] = IsC40 ? CwLatchC40 : CwLatchText;
    for (int T = 0; T < Triples; ++T)
        PutTriple(Values[3 * T], Values[3 * T + 1], Values[3 * T + 2], Buffer, Ptr);
    Buffer[Ptr++] = CwUnlatch;
    const int Used = Ptr - Pos;
    const int Ascii = vekDmAsciiEncodation(Text, Rest, End - Rest, Buffer, Ptr, Capacity - Used);
    return Ascii < 0 ? -1 : Used + Ascii;
}

int vekDmB256Encodation(const QByteArray& Text, int Start, int Length, quint8* Buffer, int Pos,
                        int Capacity) {
    if (Length == 0) return 0;
    // Counts the latch and the length field, which takes one codeword below 250 bytes and two from
    // there on.
    if ((Length < 250 ? Length + 2 : Length + 3) > Capacity) return -1;
    int Ptr = Pos;
    Buffer[Ptr++] = CwLatchB256;
    if (Length < 250) {
        Buffer[Ptr++] = quint8(Length);
    } else {
        // A length of 250 is written as 250, 0 and a length of 300 as 250, 50.
        Buffer[Ptr++] = quint8(Length / 250 + 249);
        Buffer[Ptr++] = quint8(Length % 250);
    }
    for (int I = 0; I < Length; ++I) Buffer[Ptr++] = At(Text, Start + I);
    // The 255-state randomising, by the codeword's 1-based place in the whole stream.
    for (int I = Pos + 1; I < Ptr; ++I) {
        // The length field is randomised too, the latch is not. With Pos 0, a length of 3 stands
        // at place 2 and becomes 3 + 43 + 1 = 47. Since the place counts from the start of the
        // buffer, a result cannot be moved to another Pos.
        int V = Buffer[I] + (149 * (I + 1)) % 255 + 1;
        if (V > 255) V -= 256;
        Buffer[I] = quint8(V);
    }
    return Ptr - Pos;
}

// Works in two passes: the first marks the bytes that go into X12 triples, the second writes them,
// switching between X12 and ASCII where the marks change. A break out of the second pass means no
// room and is recognised by I < End.
int vekDmX12Encodation(const QByteArray& Text, int Start, int Length, quint8* Buffer, int Pos, int Capacity) {
    if (Length == 0) return 0;
    const int End = Start + Length;
    // X12 only pays for runs of six or more, and only in whole triples.
    std::vector<int> Value(size_t(Length), -1);
    for (int I = Start; I < End;) {
        if (X12Value(At(Text, I)) < 0) {
            ++I;
            continue;
        }
        int J = I;
        while (J < End && X12Value(At(Text, J)) >= 0) ++J;
        const int Run = J - I;
        // A run of 8 keeps 6 bytes and leaves 2 to ASCII; a run of 5 stays in ASCII altogether. As
        // kept runs are multiples of three, the second pass may read the two values after V
        // without a bounds test.
        const int Keep = Run >= 6 ? Run - Run % 3 : 0;
        for (int K = I; K < I + Keep; ++K) Value[size_t(K - Start)] = X12Value(At(Text, K));
        I = J;
    }
    int Ptr = Pos;
    bool InX12 = false;
    int I = Start;
    while (I < End) {
        const int V = Value[size_t(I - Start)];
        if (V >= 0) {
            if (!InX12) {
                if (Ptr - Pos >= Capacity) break;
                Buffer[Ptr++] = CwLatchX12;
                InX12 = true;
            }
            if (Capacity - (Ptr - Pos) < 2) break;
            PutTriple(V, Value[size_t(I + 1 - Start)], Value[size_t(I + 2 - Start)], Buffer, Ptr);
            I += 3;
        } else {
            if (InX12) {
                if (Ptr - Pos >= Capacity) break;
                Buffer[Ptr++] = CwUnlatch;
                InX12 = false;
            }
            if (!PutAsciiByte(At(Text, I), Buffer, Ptr, Capacity - (Ptr - Pos))) break;
            ++I;
        }
    }
    if (I < End) return -1;
    if (InX12) {
        if (Ptr - Pos >= Capacity) return -1;
        Buffer[Ptr++] = CwUnlatch;
    }
    return Ptr - Pos;
}

// Four 6-bit values fill three codewords, so values are collected and flushed by fours. Bytes
// outside 32 to 94 end the mode and go out as ASCII.
int vekDmEdifactEncodation(const QByteArray& Text, int Start, int Length, quint8* Buffer, int Pos,
                           int Capacity) {
    if (Length == 0) return 0;
    const int End = Start + Length;
    int Ptr = Pos;
    bool InEdifact = false;
    std::vector<int> Collected;
    // The collected 6-bit values as whole codewords, the last one's low bits 0.
    const auto Flush = [&]() {
        const int Bits = int(Collected.size()) * 6;
        // Rounded up to whole codewords: one value and the unlatch are 12 bits and take 2.
        // Collected never exceeds 4 values, so the shift below is never negative.
        const int Count = (Bits + 7) / 8;
        if (Capacity - (Ptr - Pos) < Count) return false;
        quint32 Acc = 0;
        for (int V : Collected) Acc = (Acc << 6) | quint32(V);
        Acc <<= (24 - Bits);
        for (int K = 0; K < Count; ++K) Buffer[Ptr++] = quint8(Acc >> (16 - 8 * K));
        Collected.clear();
        return true;
    };
    int I = Start;
    for (; I < End; ++I) {
        const quint8 C = At(Text, I);
        if (C >= 32 && C <= 94) {
            if (!InEdifact) {
                if (Ptr - Pos >= Capacity) break;
                Buffer[Ptr++] = CwLatchEdifact;
                InEdifact = true;
            }
            // The low six bits are the value: "ABCD" gives 1, 2, 3, 4, written as 4, 32, 196. Byte
            // 95 is excluded above because it would give 31, the unlatch.
            Collected.push_back(C & 0x3F);
            if (Collected.size() == 4 && !Flush()) break;
        } else {
            if (InEdifact) {
                // Flushing after the unlatch fills up the codeword, so the ASCII that follows
                // starts on a codeword boundary.
                Collected.push_back(31);
                if (!Flush()) break;
                InEdifact = false;
            }
            if (!PutAsciiByte(C, Buffer, Ptr, Capacity - (Ptr - Pos))) break;
        }
    }
    if (I < End) return -1;
    if (InEdifact) {
        Collected.push_back(31);
        if (!Flush()) return -1;
    }
    return Ptr - Pos;
}

// Auto tries the encodations one after another on the same place in the buffer and keeps the
// shortest. Each is applied to the whole text; there is no search for the best mixture.
int vekDmGetEncodation(const QByteArray& Text, int Start, int Length, quint8* Buffer, int Pos, int Capacity,
                       DatamatrixEncoding Encoding) {
    if (Capacity < 0) return -1;
    const auto Run = [&](DatamatrixEncoding E) {
        switch (E) {
        case Ascii: return vekDmAsciiEncodation(Text, Start, Length, Buffer, Pos, Capacity);
        case Txt: return vekDmC40OrTextEncodation(Text, Start, Length, Buffer, Pos, Capacity, false);
        case C40: return vekDmC40OrTextEncodation(Text, Start, Length, Buffer, Pos, Capacity, true);
        case Base256: return vekDmB256Encodation(Text, Start, Length, Buffer, Pos, Capacity);
        case X12: return vekDmX12Encodation(Text, Start, Length, Buffer, Pos, Capacity);
        case Edifact: return vekDmEdifactEncodation(Text, Start, Length, Buffer, Pos, Capacity);
        case Auto: break;
        }
        return -1;
    };
    if (Encoding != Auto) return Run(Encoding);
    static const DatamatrixEncoding Order[] = {Ascii, Txt, C40, Base256, X12, Edifact};
    int Best = 99999;
    DatamatrixEncoding Winner = Auto;
    for (DatamatrixEncoding E : Order) {
        const int N = Run(E);
        // The strict comparison lets the earlier entry of Order win a tie. An empty text therefore
        // ends as ASCII with 0 codewords.
        if (N >= 0 && N < Best) {
            Best = N;
            Winner = E;
        }
    }
    if (Winner == Auto) return -1;
    // EDIFACT ran last, so its codewords are in the buffer already.
    if (Winner != Edifact) Run(Winner);
    // Longer attempts may have left codewords behind the first Best ones; Encode overwrites them
    // with pads and check codewords up to the end of the symbol.
    return Best;
}

// "&1;01&1;10" sets Fnc1 and returns "01", the group separator and "10". The leading escape is
// removed first, since the replacement would otherwise turn it into a separator as well.
QString TvekDataMatrixEncoder::ReplaceControlCodes(const QString& Text, bool& Fnc1) {
    static const QString Escape = QStringLiteral("&1;");
    QString Result = Text;
    Fnc1 = Result.startsWith(Escape);
    if (Fnc1) Result.remove(0, Escape.size());
    Result.replace(Escape, QString(QChar(0x1D)));
    return Result;
}

// Divides the data by the generator polynomial and returns the remainder, highest term first.
// Generators are kept by EccCount, which must lie between 1 and 69; the size table goes up to 68.
std::vector<quint8> TvekDataMatrixEncoder::ReedSolomonBlock(const std::vector<quint8>& Data, int EccCount) {
    static std::array<std::vector<int>, 70> Cache;
    std::vector<int>& G = Cache[size_t(EccCount)];
    if (G.empty()) G = Generator(EccCount);
    const TGalois& Gf = Galois();
    std::vector<int> E(size_t(EccCount), 0); // E[0] the highest remainder term
    for (quint8 D : Data) {
        // One step of the division: the feedback is the data codeword combined with the top term,
        // and the remainder moves up by one place. The leading 1 of the generator is not used, as
        // its term always cancels.
        const int Feedback = D ^ E[0];
        for (int J = 0; J < EccCount; ++J)
            E[size_t(J)] =
                (J + 1 < EccCount ? E[size_t(J + 1)] : 0) ^ Gf.Mul(Feedback, G[size_t(EccCount - 1 - J)]);
    }
    return std::vector<quint8>(E.begin(), E.end());
}

TvekDataMatrixSymbol TvekDataMatrixEncoder::Encode(const QByteArray& Bytes, bool Fnc1,
                                                   DatamatrixSymbolSize Size, DatamatrixEncoding Encoding) {
    std::vector<quint8> Buffer(BufferSize, 0);
    const int F = Fnc1 ? 1 : 0;
    // FNC1 takes the first place, so the data starts at F and has one codeword less. Passing F as
    // position keeps the place-dependent randomising right.
    if (Fnc1) Buffer[0] = CwFnc1;
    int Index = 0;
    int E = 0;
    if (Size == AutoSize) {
        // One encodation into the largest symbol, then the first size that holds its codewords.
        const int N = vekDmGetEncodation(Bytes, 0, int(Bytes.size()), Buffer.data(), F,
                                         vekDataMatrixSizes[29].Capacity - F, Encoding);
        if (N < 0) throw EvekDataMatrixError(TextTooBig());
        E = N + F;
        // The search ends within the table, because the encodation was limited to the capacity of
        // its last entry.
        Index = 0;
        while (vekDataMatrixSizes[Index].Capacity < E) ++Index;
    } else {
        Index = int(Size) - int(Size10x10);
        const int N = vekDmGetEncodation(Bytes, 0, int(Bytes.size()), Buffer.data(), F,
                                         vekDataMatrixSizes[Index].Capacity - F, Encoding);
        if (N < 0) throw EvekDataMatrixError(TextTooBigForSize());
        E = N + F;
    }
    const TvekDataMatrixSize& S = vekDataMatrixSizes[Index];

    // Pads: the first plain, the others by the 253-state randomising.
    for (int P = E; P < S.Capacity; ++P) {
        if (P == E) {
            Buffer[size_t(P)] = CwPad;
            continue;
        }
        // For the single byte "A" in the 10 x 10 size, the codewords are 66, 129 and, at place 3,
        // 129 + 194 + 1 - 254 = 70.
        int V = CwPad + (149 * (P + 1)) % 253 + 1;
        if (V > 254) V -= 254;
        Buffer[size_t(P)] = quint8(V);
    }

    // The blocks are interleaved codeword by codeword. Where the last blocks hold one data codeword
    // less (144 x 144), their error correction starts one round earlier, so the first check codewords
    // after the data belong to them.
    const int Blocks = (S.Capacity + 2) / S.BlockLength;
    const int Shorter = S.Capacity % Blocks;
    for (int B = 0; B < Blocks; ++B) {
        std::vector<quint8> Data;
        for (int I = B; I < S.Capacity; I += Blocks) Data.push_back(Buffer[size_t(I)]);
        const std::vector<quint8> Ecc = ReedSolomonBlock(Data, S.EccPerBlock);
        // With 1558 data codewords in 10 blocks, Shorter is 8: blocks 8 and 9 hold 155 and start
        // at 1558 and 1559, block 0 follows at 1560. When the blocks are equal, Shorter is 0 and
        // block B starts at S.Capacity + B.
        const int First = S.Capacity + (B - Shorter + Blocks) % Blocks;
        for (int I = 0; I < S.EccPerBlock; ++I) Buffer[size_t(First + I * Blocks)] = Ecc[size_t(I)];
    }
    const int Total = S.Capacity + Blocks * S.EccPerBlock;

    // Each region gives up two rows and two columns to its border: 32 x 32 with regions of 16
    // leaves a mapping matrix of 28 x 28.
    const int NRow = S.Height - 2 * (S.Height / S.RegionHeight);
    const int NCol = S.Width - 2 * (S.Width / S.RegionWidth);
    TPlacement Place(NRow, NCol);

    TvekDataMatrixSymbol Symbol;
    Symbol.Width = S.Width;
    Symbol.Height = S.Height;
    Symbol.Size = DatamatrixSymbolSize(Index + int(Size10x10));
    Symbol.Codewords.assign(Buffer.begin(), Buffer.begin() + Total);
    // Rows are padded to whole bytes, the leftmost module in the highest bit: a width of 18 takes
    // 3 bytes.
    const int RowBytes = (S.Width + 7) / 8;
    Symbol.Image = QByteArray(RowBytes * S.Height, '\0');
    const auto SetDark = [&](int Row, int Col) {
        char& Byte = Symbol.Image[Row * RowBytes + Col / 8];
        Byte = char(quint8(Byte) | (0x80 >> (Col % 8)));
    };
    for (int Y = 0; Y < S.Height; ++Y) {
        const int RY = Y % S.RegionHeight;
        for (int X = 0; X < S.Width; ++X) {
            const int RX = X % S.RegionWidth;
            bool Dark;
            // The order of these tests settles the corners: the solid L wins over both clock
            // patterns where they meet.
            if (RY == S.RegionHeight - 1 || RX == 0)
                Dark = true; // the solid L of the finder
            else if (RY == 0)
                Dark = X % 2 == 0; // clock along the top
            else if (RX == S.RegionWidth - 1)
                Dark = Y % 2 == 1; // clock along the right
            else {
                // Leaves out the borders of the regions before this one and its own first row or
                // column: with regions of 16, row 17 becomes 14 + 1 - 1 = 14.
                const int MR = (Y / S.RegionHeight) * (S.RegionHeight - 2) + RY - 1;
                const int MC = (X / S.RegionWidth) * (S.RegionWidth - 2) + RX - 1;
                const int V = Place.At(MR, MC);
                // Undoes the packing of TPlacement: 13 is codeword 1, bit 5, so Buffer[0] is
                // tested with mask 0x04. The test for V > 1 keeps an unplaced 0 from indexing
                // before the buffer.
                Dark = V == 1 || (V > 1 && (Buffer[size_t(V / 8 - 1)] & (0x80 >> (V % 8))) != 0);
            }
            if (Dark) SetDark(Y, X);
        }
    }
    return Symbol;
}

} // namespace vekora
