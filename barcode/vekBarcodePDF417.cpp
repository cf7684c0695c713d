/*
 * Turns text bytes into a PDF417 symbol and keeps the generator's bitmap in step with its
 * properties. Setters end in Initialize, which converts the text to bytes and hands them to
 * Encode. There BreakString cuts the bytes into text, numeric and byte segments, Assemble compacts
 * them into codewords, a shape and an error level are chosen, and ErrorCorrection adds its
 * codewords before the rows are drawn. The shape depends on the codeword count and the level on
 * the shape, so these steps can't be reordered. A text that does not fit raises EvekPDF417Error,
 * which Initialize stores as a message.
 */
#include "barcode/vekBarcodePDF417.h"
#include "barcode/vekBarcode2DText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace vekora {

namespace {

// Both fallback shapes of GetMaxSquare, 29 x 32 and 16 x 58, hold exactly this many codewords.
constexpr int MaxCodewords = 928;
// The last codeword index a compaction may reach: the length descriptor and two error-correction
// codewords of level 0 must still fit.
constexpr int MaxDataPtr = 926;
// A cheap bound tested before any segmentation; the compaction routines still check the exact
// codeword count.
constexpr int MaxBytes = 5420;
// Drawn as 17 modules from the highest bit down; the stop pattern has 18, which is why its
// OutPattern call differs.
constexpr quint32 StartPattern = 0x1FEA8;
constexpr quint32 StopPattern = 0x3FA29;

// Compacted values stay at or below 899 (30 * 29 + 29 in text, base-900 digits, single bytes), so
// these codewords can't be mistaken for data. This one also serves as the pad.
constexpr int LatchText = 900;
constexpr int LatchByte = 901;
constexpr int LatchNumeric = 902;
constexpr int ShiftByte = 913;
constexpr int LatchByte6 = 924;

// Sub-mode classes of a byte in text compaction.
constexpr int ClUpper = 1, ClLower = 2, ClMixed = 4, ClPunct = 8, ClByte = 16;

// A character's index is its half-codeword value, so the order can't change: "&" is 10 and "^" is
// 24. Indices 25, 27, 28 and 29 are kept for mode switches, and 26 is the blank.
const char MixedSet[] = "0123456789&\r\t,:#-.$/+%*=^";
// The punctuation values run from 0 to 28, leaving 29 as the way back to upper case.
const char PunctSet[] = ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'";

bool IsDigitByte(char C) {
    return C >= '0' && C <= '9';
}

// Accepts exactly the bytes that TextTypeAndValue can place in a text sub-mode. If the two
// disagreed, a text segment would fill up with byte shifts, at two codewords for each such byte.
bool IsTextByte(quint8 B) {
    return (B >= 32 && B <= 126) || B == 13 || B == 10 || B == 9;
}

// The classes of the byte at I and its value in them (a byte in both the mixed and the punctuation set
// has the same index in each); no class beyond End.
int TextTypeAndValue(const QByteArray& Bytes, int I, int End, int& Value) {
    Value = 0;
    if (I >= End) return 0;
    const quint8 B = quint8(Bytes[I]);
    if (B >= 'A' && B <= 'Z') {
        Value = B - 'A';
        return ClUpper;
    }
    if (B >= 'a' && B <= 'z') {
        Value = B - 'a';
        return ClLower;
    }
    if (B == ' ') {
        Value = 26;
        return ClUpper | ClLower | ClMixed;
    }
    int Result = 0;
    // The sets hold no NUL, so a zero byte is left to the byte class.
    if (B != 0) {
        if (const char* P = std::strchr(MixedSet, char(B))) {
            Value = int(P - MixedSet);
            Result |= ClMixed;
        }
        if (const char* P = std::strchr(PunctSet, char(B))) {
            Value = int(P - PunctSet);
            Result |= ClPunct;
        }
    }
    if (Result != 0) return Result;
    Value = B;
    return ClByte;
}

// The compaction routines call this before writing any codeword of the segment, so W never grows
// past the limit.
void TooBig() {
    throw EvekPDF417Error(TvekPDF417Encoder::TextTooBig());
}

// Codewords written so far, index 0 left for the length descriptor.
struct TCodewordWriter {
    std::vector<int> Codewords{0};
    int Ptr() const { return int(Codewords.size()); }
    void Put(int Value) { Codewords.push_back(Value); }
};

// Collects values of 0 to 29 in Work, then packs them two to a codeword as 30 * first + second.
// "Ab" gives 0, then 27 (to lower) and 1, then the filler 29, so the codewords are 27 and 59. The
// mode starts as upper case on each call, which matches the text latch that Assemble writes before
// later text segments.
void TextCompaction(const QByteArray& Bytes, int Start, int End, TCodewordWriter& W) {
    std::vector<int> Work; // half-codewords; a byte shift is 913 and the byte, two entries
    int FullBytes = 0;
    int Mode = ClUpper;
    int Value = 0;
    const auto Next2Are = [&](int I, int Class) {
        int V;
        return (TextTypeAndValue(Bytes, I + 1, End, V) & Class) != 0 &&
               (TextTypeAndValue(Bytes, I + 2, End, V) & Class) != 0;
    };
    for (int I = Start; I < End;) {
        const int Class = TextTypeAndValue(Bytes, I, End, Value);
        // A blank belongs to three classes and therefore costs no switch outside punctuation.
        if ((Class & Mode) != 0) {
            Work.push_back(Value);
            ++I;
            continue;
        }
        if ((Class & ClByte) != 0) {
            // A byte shift is a whole codeword, so it must begin at an even index or the pairs
            // packed below would be split wrongly. The filler 29 is a real switch to upper case
            // when the mode is punctuation, hence the change of Mode; in the other modes the mode
            // stays.
            if ((Work.size() & 1) != 0) {
                Work.push_back(29);
                if (Mode == ClPunct) Mode = ClUpper;
            }
            Work.push_back(ShiftByte);
            Work.push_back(Value);
            FullBytes += 2;
            ++I;
            continue;
        }
        // The same number means different things in each mode: 28 goes from upper or lower to
        // mixed, but from mixed to upper. 29 shifts a single punctuation character, and 25 latches
        // punctuation from mixed only, so the other modes go through 28 first.
        switch (Mode) {
        case ClUpper:
            if ((Class & ClLower) != 0) {
                Work.insert(Work.end(), {27, Value});
                Mode = ClLower;
            } else if ((Class & ClMixed) != 0) {
                Work.insert(Work.end(), {28, Value});
                Mode = ClMixed;
            } else if (Next2Are(I, ClPunct)) {
                Work.insert(Work.end(), {28, 25, Value});
                Mode = ClPunct;
            } else
                Work.insert(Work.end(), {29, Value});
            break;
        case ClLower:
            if ((Class & ClUpper) != 0) {
                // Lower case has no direct latch to upper: 28, 28 passes through mixed, while 27
                // shifts a single letter.
                if (Next2Are(I, ClUpper)) {
                    Work.insert(Work.end(), {28, 28, Value});
                    Mode = ClUpper;
                } else
                    Work.insert(Work.end(), {27, Value});
            } else if ((Class & ClMixed) != 0) {
                Work.insert(Work.end(), {28, Value});
                Mode = ClMixed;
            } else if (Next2Are(I, ClPunct)) {
                Work.insert(Work.end(), {28, 25, Value});
                Mode = ClPunct;
            } else
                Work.insert(Work.end(), {29, Value});
            break;
        case ClMixed:
            if ((Class & ClLower) != 0) {
                Work.insert(Work.end(), {27, Value});
                Mode = ClLower;
            } else if ((Class & ClUpper) != 0) {
                Work.insert(Work.end(), {28, Value});
                Mode = ClUpper;
            } else if (Next2Are(I, ClPunct)) {
                Work.insert(Work.end(), {25, Value});
                Mode = ClPunct;
            } else
                Work.insert(Work.end(), {29, Value});
            break;
        default: // punctuation: back to upper, and the same byte again
            Work.push_back(29);
            Mode = ClUpper;
            continue;
        }
        ++I;
    }
    if ((Work.size() & 1) != 0) Work.push_back(29);
    // A byte shift takes two entries in Work and also two codewords; FullBytes adds the missing
    // two entries before halving.
    const int Size = (int(Work.size()) + FullBytes) / 2;
    if (W.Ptr() + Size > MaxDataPtr) TooBig();
    for (size_t K = 0; K + 1 < Work.size(); K += 2) {
        if (Work[K] == ShiftByte) {
            W.Put(ShiftByte);
            W.Put(Work[K + 1]);
        } else
            W.Put(30 * Work[K] + Work[K + 1]);
    }
}

// "1" and the digits, written in base 900, most significant codeword first.
void BasicNumberCompaction(const QByteArray& Bytes, int Start, int Length, TCodewordWriter& W) {
    std::vector<int> Decimal;
    Decimal.reserve(Length + 1);
    // The leading 1 keeps leading zeros: "007" becomes 1007, written as 1 and 107, and not as the
    // number 7.
    Decimal.push_back(1);
    for (int I = 0; I < Length; ++I) Decimal.push_back(Bytes[Start + I] - '0');
    // 44 digits need 15 codewords, and the 45-digit number with its leading 1 stays below 900 to
    // the power of 15, so no remainder is lost.
    std::vector<int> Out(Length / 3 + 1, 0);
    // Long division of the decimal number by 900, once per codeword, least significant first.
    for (int K = int(Out.size()) - 1; K >= 0; --K) {
        int Rest = 0;
        for (int& D : Decimal) {
            const int Cur = Rest * 10 + D;
            // Rest is below 900, so Cur is below 9000 and the quotient remains a single decimal
            // digit. The division can thus be done in place.
            D = Cur / 900;
            Rest = Cur % 900;
        }
        Out[K] = Rest;
    }
    for (int V : Out) W.Put(V);
}

void NumberCompaction(const QByteArray& Bytes, int Start, int End, TCodewordWriter& W) {
    const int Length = End - Start;
    // Must agree with the groups of the loop below: 50 digits make one full group of 15 and a rest
    // of 6 digits in 3 codewords, 18 in all.
    int Size = (Length / 44) * 15;
    if (Length % 44 != 0) Size += Length % 44 / 3 + 1;
    if (W.Ptr() + Size > MaxDataPtr) TooBig();
    for (int I = Start; I < End; I += 44) BasicNumberCompaction(Bytes, I, std::min(44, End - I), W);
}

// Six bytes fit in five codewords because 256^6 is less than 900^5; the bytes left over take one
// codeword each. Eight bytes therefore need 5 + 2 = 7.
void ByteCompaction(const QByteArray& Bytes, int Start, int End, TCodewordWriter& W) {
    const int Length = End - Start;
    const int Size = (Length / 6) * 5 + Length % 6;
    if (W.Ptr() + Size > MaxDataPtr) TooBig();
    int I = Start;
    for (; I + 6 <= End; I += 6) {
        quint64 N = 0;
        for (int K = 0; K < 6; ++K) N = (N << 8) | quint8(Bytes[I + K]);
        int Out[5];
        for (int K = 4; K >= 0; --K) {
            Out[K] = int(N % 900);
            N /= 900;
        }
        for (int V : Out) W.Put(V);
    }
    for (; I < End; ++I) W.Put(quint8(Bytes[I]));
}

// The coefficients of the generator polynomial (x - 3)(x - 3^2)...(x - 3^k) modulo 929, lowest power
// first and the leading 1 left out.
const std::vector<int>& Coefficients(int Level) {
    // Built once on first use and then shared. Level L has 2 << L coefficients, from 2 at level 0
    // to 512 at level 8; level 0 gives {27, 917}, from x^2 - 12x + 27 modulo 929.
    static const std::array<std::vector<int>, 9> Table = [] {
        std::array<std::vector<int>, 9> T;
        for (int L = 0; L <= 8; ++L) {
            const int K = 2 << L;
            std::vector<int> G{1}; // lowest power first
            int Root = 1;
            for (int I = 1; I <= K; ++I) {
                Root = Root * 3 % 929;
                std::vector<int> N(G.size() + 1, 0);
                for (size_t J = 0; J < G.size(); ++J) {
                    N[J + 1] = (N[J + 1] + G[J]) % 929;
                    // 929 is added before the subtraction so that the remainder operator never
                    // sees a negative number.
                    N[J] = (N[J] + 929 - G[J] * Root % 929) % 929;
                }
                G = std::move(N);
            }
            G.pop_back();
            T[L] = std::move(G);
        }
        return T;
    }();
    return Table[(Level < 0 || Level > 8) ? 0 : Level];
}

// Replaces a shape above the codeword limit by one that fills it exactly, the wider one when the
// columns were already many.
void GetMaxSquare(int& Columns, int& Rows, int& Size) {
    if (Columns > 21) {
        Columns = 29;
        Rows = 32;
    } else {
        Columns = 16;
        Rows = 58;
    }
    Size = MaxCodewords;
}

// Cuts the range into the longest runs of text and non-text bytes, alternating between the two. An
// empty range adds nothing, so callers need not test for it.
void SplitTextAndBytes(const QByteArray& Bytes, int Start, int End, std::vector<TvekPDF417Segment>& List) {
    int I = Start;
    while (I < End) {
        const bool Text = IsTextByte(quint8(Bytes[I]));
        int J = I + 1;
        while (J < End && IsTextByte(quint8(Bytes[J])) == Text) ++J;
        List.push_back({Text ? 'T' : 'B', I, J});
        I = J;
    }
}

// Runs Step on each index until it changes the list, then starts again, until a pass changes nothing.
template <class F> void Repeat(std::vector<TvekPDF417Segment>& List, F Step) {
    bool Changed = true;
    while (Changed) {
        Changed = false;
        for (size_t K = 0; K < List.size() && !Changed; ++K) Changed = Step(K);
    }
}

// Segment K takes in its neighbours that Absorbs accepts, on each side.
template <class F> bool AbsorbNeighbours(std::vector<TvekPDF417Segment>& List, size_t K, F Absorbs) {
    bool Changed = false;
    // The right neighbour goes first: erasing it leaves K valid, while erasing the left one moves
    // the segment to K - 1.
    if (K + 1 < List.size() && Absorbs(List[K + 1])) {
        List[K].End = List[K + 1].End;
        List.erase(List.begin() + qsizetype(K + 1));
        Changed = true;
    }
    if (K > 0 && Absorbs(List[K - 1])) {
        List[K].Start = List[K - 1].Start;
        List.erase(List.begin() + qsizetype(K - 1));
        Changed = true;
    }
    return Changed;
}

// Writes from the highest of the Bits down and moves BitPtr along, so consecutive calls join
// without a gap. It only sets bits, so the image must start out zeroed.
void OutPattern(QByteArray& Image, int& BitPtr, quint32 Pattern, int Bits) {
    for (int B = Bits - 1; B >= 0; --B, ++BitPtr)
        if ((Pattern >> B) & 1) Image[BitPtr / 8] = char(quint8(Image[BitPtr / 8]) | (0x80 >> (BitPtr % 8)));
}

} // namespace

// The highest level whose 2 << L codewords fit in Remaining: 100 gives level 5 with 64 codewords.
// Level 0 is returned even when fewer than 2 are left, so callers must keep room for those two.
int TvekPDF417Encoder::MaxPossibleErrorLevel(int Remaining) {
    for (int L = 8; L >= 1; --L)
        if ((2 << L) <= Remaining) return L;
    return 0;
}

// A forced mode gives one segment whatever the bytes are. In automatic mode, digit runs of 13 or
// more are set aside first and never merged again, since the merging steps accept only text and
// byte segments. The merges then remove segments that would cost more in latches than they save.
std::vector<TvekPDF417Segment> TvekPDF417Encoder::BreakString(const QByteArray& Bytes,
                                                              PDF417CompactionMode Mode) {
    const int Len = int(Bytes.size());
    std::vector<TvekPDF417Segment> List;
    switch (Mode) {
    case TextComp: List.push_back({'T', 0, Len}); return List;
    case Numeric: List.push_back({'N', 0, Len}); return List;
    case Binary: List.push_back({'B', 0, Len}); return List;
    case AutoCompaction: break;
    }
    int LastEnd = 0;
    for (int I = 0; I < Len;) {
        if (!IsDigitByte(Bytes[I])) {
            ++I;
            continue;
        }
        int J = I;
        while (J < Len && IsDigitByte(Bytes[J])) ++J;
        if (J - I >= 13) {
            SplitTextAndBytes(Bytes, LastEnd, I, List);
            List.push_back({'N', I, J});
            LastEnd = J;
        }
        I = J;
    }
    SplitTextAndBytes(Bytes, LastEnd, Len, List);

    // A lone byte between texts costs less as a shift inside the text.
    Repeat(List, [&](size_t K) {
        if (K == 0 || K + 1 >= List.size()) return false;
        const auto &Prev = List[K - 1], &Cur = List[K], &Next = List[K + 1];
        if (Cur.Type != 'B' || Cur.Length() != 1 || Prev.Type != 'T' || Next.Type != 'T' ||
            Prev.Length() + Next.Length() < 3)
            return false;
        List[K - 1].End = Next.End;
        List.erase(List.begin() + qsizetype(K), List.begin() + qsizetype(K + 2));
        return true;
    });
    // A text of 5 or more also takes in lone bytes at its edges. This runs before the byte
    // segments grow, because those would otherwise swallow the neighbouring short texts first.
    Repeat(List, [&](size_t K) {
        if (List[K].Type != 'T' || List[K].Length() < 5) return false;
        return AbsorbNeighbours(List, K, [](const TvekPDF417Segment& S) {
            return (S.Type == 'B' && S.Length() == 1) || S.Type == 'T';
        });
    });
    Repeat(List, [&](size_t K) {
        if (List[K].Type != 'B') return false;
        return AbsorbNeighbours(List, K, [](const TvekPDF417Segment& S) {
            return (S.Type == 'T' && S.Length() < 5) || S.Type == 'B';
        });
    });
    // Digit runs of 8 to 12 are cheaper as numbers only when nothing else surrounds them. Eight
    // digits take 4 codewords with the numeric latch but 5 as text; with seven both ways take 4.
    if (List.size() == 1 && List[0].Type == 'T' && List[0].Length() >= 8 &&
        std::all_of(Bytes.begin() + List[0].Start, Bytes.begin() + List[0].End, IsDigitByte))
        List[0].Type = 'N';
    return List;
}

std::vector<int> TvekPDF417Encoder::Assemble(const QByteArray& Bytes,
                                             const std::vector<TvekPDF417Segment>& Segments) {
    TCodewordWriter W;
    for (size_t K = 0; K < Segments.size(); ++K) {
        const TvekPDF417Segment& S = Segments[K];
        switch (S.Type) {
        case 'T':
            // A symbol starts in text mode, so the first segment needs no latch.
            if (K != 0) W.Put(LatchText);
            TextCompaction(Bytes, S.Start, S.End, W);
            break;
        case 'N':
            W.Put(LatchNumeric);
            NumberCompaction(Bytes, S.Start, S.End, W);
            break;
        default:
            // A multiple of six leaves no single bytes, and the choice of latch tells the reader
            // so.
            W.Put(S.Length() % 6 == 0 ? LatchByte6 : LatchByte);
            ByteCompaction(Bytes, S.Start, S.End, W);
            break;
        }
    }
    // Drops the placeholder for the length descriptor. It only made Ptr count that codeword;
    // Encode puts in the real value once the padding is known.
    W.Codewords.erase(W.Codewords.begin());
    return W.Codewords;
}

// Divides the data polynomial by the generator with a shift register and returns the negated
// remainder, highest power first. At level 0 the single codeword 1 gives 917 and 27. Data must
// already hold the length descriptor and the pads, since they are protected too.
std::vector<int> TvekPDF417Encoder::ErrorCorrection(const std::vector<int>& Data, int Level) {
    const std::vector<int>& C = Coefficients(Level);
    const int K = int(C.size());
    std::vector<int> E(K, 0); // E[0] the highest stage
    for (int D : Data) {
        // Taken before the loop overwrites E[0]. The loop runs upwards for the same reason: each
        // stage reads the next one's old value.
        const int T = (D + E[0]) % 929;
        for (int J = 0; J < K; ++J) {
            const int M = T * C[K - 1 - J] % 929;
            E[J] = ((J + 1 < K ? E[J + 1] : 0) + 929 - M) % 929;
        }
    }
    for (int& V : E) V = (929 - V) % 929;
    return E;
}

TvekPDF417Symbol TvekPDF417Encoder::Encode(const QByteArray& Bytes, TvekPDF417Options& Options) {
    if (Bytes.isEmpty()) throw EvekPDF417Error(TextIsNull());
    if (Bytes.size() > MaxBytes) TooBig();
    // BasicNumberCompaction subtracts '0' without a check, so other bytes must be stopped here.
    // Automatic mode makes numeric segments from digits only.
    if (Options.CompactionMode == Numeric && !std::all_of(Bytes.begin(), Bytes.end(), IsDigitByte))
        throw EvekPDF417Error(NotNumeric());

    std::vector<int> Data = Assemble(Bytes, BreakString(Bytes, Options.CompactionMode));
    const int N = int(Data.size()) + 1; // with the length descriptor

    int Level = Options.ErrorCorrection == AutoCorr ? (N < 41    ? 2
                                                       : N < 161 ? 3
                                                       : N < 321 ? 4
                                                                 : 5)
                                                    : int(Options.ErrorCorrection) - int(Level0);
    // The compaction limit leaves N at 926 or less, so at least the two codewords of level 0 fit,
    // and N + K can't exceed 928.
    Level = std::clamp(Level, 0, MaxPossibleErrorLevel(MaxCodewords - N));
    int K = 2 << Level;

    int Columns = std::clamp(Options.Columns, 1, 30);
    int Rows = std::clamp(Options.Rows, 3, 90);
    int Size = 0;
    // Keeps the columns and rounds the rows up; past 90 rows it widens the symbol instead. 50
    // codewords in 3 columns give 17 rows and a Size of 51.
    const auto ColumnsFixed = [&] {
        Rows = (Size - 1) / Columns + 1;
        if (Rows < 3) Rows = 3;
        if (Rows > 90) {
            Rows = 90;
            Columns = (Size - 1) / 90 + 1;
        }
        Size = Rows * Columns;
    };
    // Keeps the rows and adds columns, turning to more rows only when 30 columns are not enough.
    const auto RowsFixed = [&] {
        Columns = (Size - 1) / Rows + 1;
        if (Columns > 30) {
            Columns = 30;
            Rows = (Size - 1) / 30 + 1;
        }
        Size = Rows * Columns;
    };
    // With both counts given, the shape is kept as long as data and error correction fit in it.
    if (Options.Columns != 0 && Options.Rows != 0) {
        Size = Columns * Rows;
        if (Size > MaxCodewords) GetMaxSquare(Columns, Rows, Size);
        if (N + K > Size) {
            Size = N + K;
            RowsFixed();
        }
    } else {
        // A ratio that is no number (from a damaged template) counts as the smallest.
        Options.AspectRatio =
            std::isnan(Options.AspectRatio) ? 0.001 : std::clamp(Options.AspectRatio, 0.001, 1000.0);
        const double Ratio = Options.AspectRatio;
        const double PixelRatio =
            Options.PixelWidth == 0 ? 3.0 : double(Options.PixelHeight) / Options.PixelWidth;
        const double B = 73 * Ratio - 4;
        // The positive root of 17 * Ratio * c^2 + B * c - (N + K) * PixelRatio = 0, where c is the
        // number of columns. It sets the symbol's height plus 4 modules to Ratio times its width
        // plus 4. For N + K = 50, Ratio 0.5 and PixelRatio 4 the root is about 3.3; the added 0.5
        // rounds it, giving 3 columns.
        const double Best = (std::sqrt(B * B + 68 * Ratio * (N + K) * PixelRatio) - B) / (34 * Ratio) + 0.5;
        // Clamped before the conversion: odd module sizes may give no number or a huge one.
        Columns = std::isnan(Best) ? 1 : int(std::clamp(Best, 1.0, 30.0));
        Size = N + K;
        ColumnsFixed();
    }
    // Rounding up can pass the limit even though N + K does not: 928 codewords in 30 columns need
    // 31 rows, which is 930.
    if (Size > MaxCodewords) GetMaxSquare(Columns, Rows, Size);

    // The spare room goes to error correction: the level may end up above the one asked for.
    Level = MaxPossibleErrorLevel(Size - N);
    K = 2 << Level;

    TvekPDF417Symbol S;
    S.Columns = Columns;
    S.Rows = Rows;
    S.ErrorLevel = Level;
    S.Codewords.reserve(Size);
    // Never negative, as the level was chosen to fit in Size - N. With Size 51 and N 20, 31
    // codewords are free: level 3 takes 16 and 15 become pads.
    const int Padding = Size - K - N;
    // Counts itself, the data and the pads but not the error correction: 35 in that example.
    S.Codewords.push_back(N + Padding);
    S.Codewords.insert(S.Codewords.end(), Data.begin(), Data.end());
    S.Codewords.insert(S.Codewords.end(), Padding, LatchText);
    const std::vector<int> Ecc = ErrorCorrection(S.Codewords, Level);
    S.Codewords.insert(S.Codewords.end(), Ecc.begin(), Ecc.end());

    // Start, left and right indicator make three patterns of 17 modules besides the data columns;
    // the stop pattern has 18. The image has one line per symbol row.
    S.Width = 17 * (Columns + 3) + 18;
    S.Height = Rows;
    const int RowBytes = (S.Width + 7) / 8;
    S.Image = QByteArray(RowBytes * Rows, '\0');
    int Cw = 0;
    for (int R = 0; R < Rows; ++R) {
        // Each row starts on a byte boundary, whatever bits the previous one left unused.
        int BitPtr = R * RowBytes * 8;
        const int Cluster = R % 3;
        const int Q = (R / 3) * 30;
        int Left = 0, Right = 0;
        // The indicators spread row count, level and column count over three consecutive rows, and
        // the right side carries them in a different order from the left. With 17 rows, 3 columns
        // and level 3, row 4 has Q = 30, Left = 30 + 9 + 1 = 40 and Right = 30 + 5 = 35. The index
        // stays at 899 or below for 90 rows.
        switch (Cluster) {
        case 0:
            Left = Q + (Rows - 1) / 3;
            Right = Q + Columns - 1;
            break;
        case 1:
            Left = Q + Level * 3 + (Rows - 1) % 3;
            Right = Q + (Rows - 1) / 3;
            break;
        default:
            Left = Q + Columns - 1;
            Right = Q + Level * 3 + (Rows - 1) % 3;
            break;
        }
        OutPattern(S.Image, BitPtr, StartPattern, 17);
        OutPattern(S.Image, BitPtr, vekPDF417Patterns[Cluster][Left], 17);
        for (int C = 0; C < Columns; ++C)
            OutPattern(S.Image, BitPtr, vekPDF417Patterns[Cluster][S.Codewords[Cw++]], 17);
        OutPattern(S.Image, BitPtr, vekPDF417Patterns[Cluster][Right], 17);
        OutPattern(S.Image, BitPtr, StopPattern, 18);
    }
    return S;
}

// --- the generator ----------------------------------------------------------------------------------

TvekBarcodePDF417::TvekBarcodePDF417(TComponent* AOwner) : TvekBarcode2DBase(AOwner) {
    // Set before Initialize because the encoder derives its pixel ratio from them, here 8 / 2 = 4.
    FPixelWidth = 2;
    FPixelHeight = 8;
    Initialize();
}

void TvekBarcodePDF417::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekBarcodePDF417;
    P.Prop(QStringLiteral("AspectRatio"), &C::AspectRatio, &C::SetAspectRatio);
    P.Prop(QStringLiteral("Columns"), &C::Columns, &C::SetColumns).Default(0);
    P.Prop(QStringLiteral("Rows"), &C::Rows, &C::SetRows).Default(0);
    P.Prop(QStringLiteral("ErrorCorrection"), &C::ErrorCorrection, &C::SetErrorCorrection).Default(AutoCorr);
    P.Prop(QStringLiteral("CodePage"), &C::CodePage, &C::SetCodePage).Default(437);
    P.Prop(QStringLiteral("CompactionMode"), &C::CompactionMode, &C::SetCompactionMode)
        .Default(AutoCompaction);
}

void TvekBarcodePDF417::Assign(TPersistent* Source) {
    inherited::Assign(Source);
    // The options are copied straight into the fields, so this method encodes once at its end
    // instead of once for each setter.
    if (auto* Src = dynamic_cast<TvekBarcodePDF417*>(Source)) {
        FOptions = Src->FOptions;
        FCodePage = Src->FCodePage;
    }
    Initialize();
}

void TvekBarcodePDF417::SetText(const QString& Value) {
    if (Value == FText) return;
    FText = Value;
    Initialize();
}

// The field may afterwards differ from Value: Encode works on FOptions itself and stores the
// clamped ratio when it derives the shape, so 5000 becomes 1000.
void TvekBarcodePDF417::SetAspectRatio(double Value) {
    if (Value == FOptions.AspectRatio) return;
    FOptions.AspectRatio = Value;
    Initialize();
}

// The count is stored as given; Encode limits only its own copy to 1 to 30.
void TvekBarcodePDF417::SetColumns(int Value) {
    if (Value == FOptions.Columns) return;
    FOptions.Columns = Value;
    Initialize();
}

void TvekBarcodePDF417::SetRows(int Value) {
    if (Value == FOptions.Rows) return;
    FOptions.Rows = Value;
    Initialize();
}

void TvekBarcodePDF417::SetErrorCorrection(PDF417ErrorCorrection Value) {
    if (Value == FOptions.ErrorCorrection) return;
    FOptions.ErrorCorrection = Value;
    Initialize();
}

void TvekBarcodePDF417::SetCodePage(int Value) {
    if (Value == FCodePage) return;
    FCodePage = Value;
    Initialize();
}

void TvekBarcodePDF417::SetCompactionMode(PDF417CompactionMode Value) {
    if (Value == FOptions.CompactionMode) return;
    FOptions.CompactionMode = Value;
    Initialize();
}

// Must run after any change to the text, code page, options or pixel size, as nothing else here
// renews the symbol.
void TvekBarcodePDF417::Initialize() {
    // A character the code page lacks is sent as "?"; only a page that cannot be used at all fails.
    QByteArray Bytes;
    if (!vekBarcodeTextBytes(FText, FCodePage, Bytes)) {
        FErrorText = vekUnsupportedCodePage(FCodePage);
        return;
    }
    try {
        // Copied on each run, since the aspect ratio is measured in pixels and these sizes are
        // kept outside the options.
        FOptions.PixelWidth = FPixelWidth;
        FOptions.PixelHeight = FPixelHeight;
        TvekPDF417Symbol S = TvekPDF417Encoder::Encode(Bytes, FOptions);
        // Reached only when Encode did not throw, so a failure can't leave a half-built symbol.
        FSymbol = std::move(S);
    } catch (const EvekPDF417Error& E) {
        // The previous symbol stays; the object shows the message in its place.
        FErrorText = E.Message();
        return;
    }
    FErrorText.clear();
    // std::copy does not enlarge its target, so FImage must have room for the symbol's bytes
    // before the copy starts.
    ClearImage(FSymbol.Width, FSymbol.Height);
    std::copy(FSymbol.Image.begin(), FSymbol.Image.end(), FImage.begin());
}

} // namespace vekora
