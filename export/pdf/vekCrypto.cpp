/*
 * Computes digests and runs the AES block cipher. The hash base class collects pushed bytes in a
 * fixed-size chunk and hands each full chunk to the subclass's Process, which folds it into
 * FState. GetDigest pads the message through Finish, which processes the last chunk, and then
 * writes FState out, so an object needs Reset before it takes another message. AES expands its key
 * once in the constructor, and after that Encrypt and Decrypt only read the round keys. Both sides
 * take their constants from one table object computed at first use.
 */
#include "export/pdf/vekCrypto.h"
#include <QtCore/QtGlobal>
#include <cmath>
#include <cstring>

namespace vekora {

namespace {

// N must lie between 1 and 31, as a shift of a 32-bit value by 32 bits is undefined in C++.
inline uint32_t Rol(uint32_t X, int N) {
    return (X << N) | (X >> (32 - N));
}

// Multiplication in GF(2^8) modulo the given reduction polynomial.
uint8_t GMul(uint8_t A, uint8_t B, unsigned Poly) {
    // X is wider than a byte so that the bit shifted out stays visible at 0x100 and can trigger
    // the reduction. For A = 0x80, B = 2 and Poly = 0x11B, X becomes 0x100, is reduced to 0x1B,
    // and the second pass adds that to P, giving 0x1B.
    unsigned P = 0, X = A;
    for (; B != 0; B >>= 1) {
        if (B & 1) P ^= X;
        X <<= 1;
        if (X & 0x100) X ^= Poly;
    }
    return uint8_t(P);
}

// The tables every hash and cipher object shares, built once on first use.
struct TCryptoTables {
    uint32_t MD5T[64];
    uint8_t WhirlpoolS[256];
    uint8_t WhirlpoolMul[10][256]; // products by the factors 1 to 9 of the diffusion matrix
    uint8_t AESS[256];
    uint8_t AESInvS[256];

    TCryptoTables() {
        // The sine takes I + 1 in radians. For I = 0 it is 0.84147..., which scaled by 2^32 and
        // floored gives 0xD76AA478.
        for (int I = 0; I < 64; ++I)
            MD5T[I] = uint32_t(std::floor(std::fabs(std::sin(double(I + 1))) * 4294967296.0));
        // Whirlpool's S-box from its 4-bit mini-boxes E, E^-1 and R.
        static const uint8_t E[16] = {0x1, 0xB, 0x9, 0xC, 0xD, 0x6, 0xF, 0x3,
                                      0xE, 0x8, 0x7, 0x4, 0xA, 0x2, 0x5, 0x0};
        static const uint8_t R[16] = {0x7, 0xC, 0xB, 0xD, 0xE, 0x4, 0x9, 0xF,
                                      0x6, 0x3, 0x8, 0xA, 0x2, 0x5, 0x1, 0x0};
        uint8_t EInv[16];
        // E holds each 4-bit value once, so this loop fills every entry of EInv.
        for (int I = 0; I < 16; ++I) EInv[E[I]] = uint8_t(I);
        for (int U = 0; U < 256; ++U) {
            // For U = 0, A = E[0] = 1 and B = EInv[0] = 15, so X = R[14] = 1. The high half is
            // E[0] = 1 and the low half is EInv[14] = 8, giving 0x18.
            const uint8_t A = E[U >> 4], B = EInv[U & 0xF], X = R[A ^ B];
            WhirlpoolS[U] = uint8_t((E[A ^ X] << 4) | EInv[B ^ X]);
        }
        for (int F = 1; F <= 9; ++F)
            for (int X = 0; X < 256; ++X) WhirlpoolMul[F][X] = GMul(uint8_t(X), uint8_t(F), 0x11D);
        WhirlpoolMul[0][0] = 0;
        // AES: the multiplicative inverse followed by the affine transform.
        for (int X = 0; X < 256; ++X) {
            // Zero has no inverse and keeps Inv = 0, so its entry becomes 0x63. For X = 1 the
            // inverse is 1, the rotations make 0x1F, and the final XOR gives 0x7C.
            uint8_t Inv = 0;
            for (int Y = 1; X != 0 && Y < 256; ++Y)
                if (GMul(uint8_t(X), uint8_t(Y), 0x11B) == 1) {
                    Inv = uint8_t(Y);
                    break;
                }
            uint8_t S = Inv;
            for (int K = 1; K <= 4; ++K) S ^= uint8_t((Inv << K) | (Inv >> (8 - K)));
            AESS[X] = S ^ 0x63;
        }
        // Runs after AESS is complete. The S-box is a permutation, so every entry of the inverse
        // gets set.
        for (int X = 0; X < 256; ++X) AESInvS[AESS[X]] = uint8_t(X);
    }
};

const TCryptoTables& Tables() {
    // A function-local static is constructed once even when several threads arrive together, and
    // being const it is only read afterwards.
    static const TCryptoTables T;
    return T;
}

} // namespace

// --- base ---------------------------------------------------------------------------------------------

TCryptoHash::TCryptoHash(int ChunkSize) : FChunk(size_t(ChunkSize), 0) {}

std::unique_ptr<TCryptoHash> TCryptoHash::Create(const QString& Name) {
    if (Name == QLatin1String("MD5")) return std::make_unique<TCryptoMD5>();
    if (Name == QLatin1String("SHA1")) return std::make_unique<TCryptoSHA1>();
    if (Name == QLatin1String("Whirlpool")) return std::make_unique<TCryptoWhirlpool>();
    if (Name == QLatin1String("Jenkins")) return std::make_unique<TCryptoJenkins>();
    return nullptr;
}

void TCryptoHash::Hash(const QString& Name, uint8_t* Digest, int DigestSize, const void* Buffer, int Length) {
    std::unique_ptr<TCryptoHash> H = Create(Name);
    if (!H) throw ECryptoHashUnknown(QStringLiteral("Hash function %1 is unknown").arg(Name));
    // The object is new for each call, so no Reset is needed. A wrong DigestSize is noticed in
    // GetDigest, which ends the program instead of raising.
    H->Push(Buffer, Length);
    H->GetDigest(Digest, DigestSize);
}

void TCryptoHash::Hash(const QString& Name, uint8_t* Digest, int DigestSize, const QByteArray& Bytes) {
    Hash(Name, Digest, DigestSize, Bytes.constData(), int(Bytes.size()));
}

void TCryptoHash::Push(uint8_t Byte) {
    Push(&Byte, 1);
}

void TCryptoHash::Push(const void* Buffer, int Count) {
    const auto* P = static_cast<const uint8_t*>(Buffer);
    const int Size = ChunkSize();
    while (Count > 0) {
        // FLength is both the message length and the write position in the chunk. With 60 bytes
        // held and 10 pushed into a 64-byte chunk, the first pass copies 4 and processes the
        // chunk, and the second puts the other 6 at its start.
        const int At = int(uint32_t(FLength) % uint32_t(Size));
        const int Piece = std::min(Count, Size - At);
        std::memcpy(FChunk.data() + At, P, size_t(Piece));
        FLength += Piece;
        P += Piece;
        Count -= Piece;
        if (At + Piece == Size) Process(FChunk.data());
    }
}

void TCryptoHash::Push(TStream* Stream) {
    // Moves the caller's stream: it is rewound first and left where reading stopped. A read that
    // returns zero or less ends the loop.
    Stream->SetPosition(0);
    std::vector<uint8_t> Piece(static_cast<size_t>(ChunkSize()));
    for (qint64 Got; (Got = Stream->Read(Piece.data(), ChunkSize())) > 0;) Push(Piece.data(), int(Got));
}

void TCryptoHash::Reset() {
    // The chunk's old bytes may stay, because Push and Finish overwrite every position before the
    // chunk is processed again. Subclasses call this and then restore their own FState.
    FLength = 0;
}

void TCryptoHash::Finish(int LengthFieldSize, bool LittleEndian) {
    // Taken before the padding, since each Push below also raises FLength.
    const uint32_t Bits = uint32_t(FLength) * 8u;
    const int Size = ChunkSize();
    // With 64-byte chunks and an 8-byte field, a 3-byte message gets 0x80 at offset 3 and zeros up
    // to 56. A 60-byte message has no room left for the field, so the zeros run through the
    // chunk's end, where Push processes it, and on to 56 in a second chunk.
    Push(uint8_t(0x80));
    static const uint8_t Zero = 0;
    while (int(uint32_t(FLength) % uint32_t(Size)) != Size - LengthFieldSize) Push(Zero);
    // The field is written straight into the chunk and Process is called by hand, so FLength does
    // not count it. Pushing on without Reset would therefore start at the wrong offset.
    uint8_t* Field = FChunk.data() + Size - LengthFieldSize;
    std::memset(Field, 0, size_t(LengthFieldSize));
    // Bits has only four bytes. They go to the low-order end of the field, which is its start in
    // little-endian order and its end in big-endian order; the rest stays zero.
    for (int I = 0; I < 4; ++I) {
        const uint8_t B = uint8_t(Bits >> (8 * I));
        if (LittleEndian)
            Field[I] = B;
        else
            Field[LengthFieldSize - 1 - I] = B;
    }
    Process(FChunk.data());
}

void TCryptoHash::CheckDigestSize(int Size) const {
    // A wrong size would write past the caller's buffer: stop, as an assertion does.
    if (Size != DigestSize())
        qFatal("Assertion failed: digest size %d, expected %d (vekCrypto)", Size, DigestSize());
}

uint32_t GetNBytesAt(const uint8_t* Buffer, int Offset, int N) {
    if (N > 4) qFatal("Assertion failed: %d bytes do not fit a 32-bit number (vekCrypto)", N);
    uint32_t V = 0;
    // Goes from the last byte down, so the first ends up lowest: 78 56 34 12 reads as 0x12345678.
    // With N = 0 the result is 0.
    for (int I = N - 1; I >= 0; --I) V = (V << 8) | Buffer[Offset + I];
    return V;
}

void SetNBytesAt(uint8_t* Buffer, int Offset, int N, uint32_t Value) {
    if (N > 4) qFatal("Assertion failed: %d bytes do not fit a 32-bit number (vekCrypto)", N);
    for (int I = 0; I < N; ++I) Buffer[Offset + I] = uint8_t(Value >> (8 * I));
}

// --- MD5 ----------------------------------------------------------------------------------------------

TCryptoMD5::TCryptoMD5() : TCryptoHash(64) {
    // FState has no initial value of its own, so the constructor must set it before the first
    // Process.
    Reset();
}

void TCryptoMD5::Reset() {
    TCryptoHash::Reset();
    FState[0] = 0x67452301;
    FState[1] = 0xefcdab89;
    FState[2] = 0x98badcfe;
    FState[3] = 0x10325476;
}

void TCryptoMD5::Process(const uint8_t* Chunk) {
    static const int Shift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    const uint32_t* T = Tables().MD5T;
    uint32_t X[16];
    for (int I = 0; I < 16; ++I) X[I] = GetNBytesAt(Chunk, 4 * I, 4);
    uint32_t A = FState[0], B = FState[1], C = FState[2], D = FState[3];
    for (int I = 0; I < 64; ++I) {
        uint32_t F;
        int K;
        // Each group of 16 steps has its own mixing function and its own order of reading the
        // words. The second group starts at word 1 (81 mod 16), the third at 5 (101 mod 16) and
        // the fourth at 0.
        switch (I / 16) {
        case 0:
            F = (B & C) | (~B & D);
            K = I;
            break;
        case 1:
            F = (B & D) | (C & ~D);
            K = (5 * I + 1) % 16;
            break;
        case 2:
            F = B ^ C ^ D;
            K = (3 * I + 5) % 16;
            break;
        default:
            F = C ^ (B | ~D);
            K = (7 * I) % 16;
            break;
        }
        const uint32_t Next = B + Rol(A + F + X[K] + T[I], Shift[I / 16][I % 4]);
        A = D;
        D = C;
        C = B;
        B = Next;
    }
    // Adding to the old state instead of replacing it chains the chunks, so the order in which
    // they arrive matters.
    FState[0] += A;
    FState[1] += B;
    FState[2] += C;
    FState[3] += D;
}

void TCryptoMD5::GetDigest(uint8_t* Digest, int Size) {
    CheckDigestSize(Size);
    // MD5 stores both its length field and its words with the low byte first; the SHA-1 code below
    // does the opposite for both.
    Finish(8, true);
    for (int I = 0; I < 4; ++I) SetNBytesAt(Digest, 4 * I, 4, FState[I]);
}

// --- SHA-1 --------------------------------------------------------------------------------------------

TCryptoSHA1::TCryptoSHA1() : TCryptoHash(64) {
    Reset();
}

void TCryptoSHA1::Reset() {
    TCryptoHash::Reset();
    FState[0] = 0x67452301;
    FState[1] = 0xEFCDAB89;
    FState[2] = 0x98BADCFE;
    FState[3] = 0x10325476;
    FState[4] = 0xC3D2E1F0;
}

void TCryptoSHA1::Process(const uint8_t* Chunk) {
    uint32_t W[80];
    // SHA-1 reads its words with the high byte first, so the little-endian GetNBytesAt cannot be
    // used here.
    for (int I = 0; I < 16; ++I)
        W[I] = (uint32_t(Chunk[4 * I]) << 24) | (uint32_t(Chunk[4 * I + 1]) << 16) |
               (uint32_t(Chunk[4 * I + 2]) << 8) | Chunk[4 * I + 3];
    // Each later word depends on earlier ones, so the order is fixed: W[16] is W[13] ^ W[8] ^ W[2]
    // ^ W[0], rotated by one bit.
    for (int I = 16; I < 80; ++I) W[I] = Rol(W[I - 3] ^ W[I - 8] ^ W[I - 14] ^ W[I - 16], 1);
    uint32_t A = FState[0], B = FState[1], C = FState[2], D = FState[3], E = FState[4];
    for (int I = 0; I < 80; ++I) {
        uint32_t F, K;
        if (I < 20) {
            F = (B & C) | (~B & D);
            K = 0x5A827999;
        } else if (I < 40) {
            F = B ^ C ^ D;
            K = 0x6ED9EBA1;
        } else if (I < 60) {
            F = (B & C) | (B & D) | (C & D);
            K = 0x8F1BBCDC;
        } else {
            F = B ^ C ^ D;
            K = 0xCA62C1D6;
        }
        const uint32_t Temp = Rol(A, 5) + F + E + K + W[I];
        E = D;
        D = C;
        C = Rol(B, 30);
        B = A;
        A = Temp;
    }
    FState[0] += A;
    FState[1] += B;
    FState[2] += C;
    FState[3] += D;
    FState[4] += E;
}

void TCryptoSHA1::GetDigest(uint8_t* Digest, int Size) {
    CheckDigestSize(Size);
    Finish(8, false);
    // High byte first: a state word 0x67452301 is written as 67 45 23 01.
    for (int I = 0; I < 5; ++I)
        for (int B = 0; B < 4; ++B) Digest[4 * I + B] = uint8_t(FState[I] >> (24 - 8 * B));
}

// --- Whirlpool (ISO/IEC 10118-3) ----------------------------------------------------------------------

namespace {

using TWhirlMatrix = TCryptoWhirlpoolMatrix;

// One round ρ[K]: substitution, cyclical permutation of the columns, diffusion by the circulant matrix
// cir(1, 1, 4, 1, 8, 5, 2, 9), key addition.
TWhirlMatrix WhirlpoolRound(const TWhirlMatrix& A, const TWhirlMatrix& K) {
    static const int C[8] = {1, 1, 4, 1, 8, 5, 2, 9};
    const TCryptoTables& T = Tables();
    TWhirlMatrix P;
    // Column J moves down by J rows, so P[0][1] comes from row 7 of column 1. Adding 8 keeps the
    // remainder from going negative.
    for (int I = 0; I < 8; ++I)
        for (int J = 0; J < 8; ++J) P[I][J] = T.WhirlpoolS[A[(I - J + 8) % 8][J]];
    TWhirlMatrix R;
    for (int I = 0; I < 8; ++I)
        for (int J = 0; J < 8; ++J) {
            uint8_t V = 0;
            for (int M = 0; M < 8; ++M) V ^= T.WhirlpoolMul[C[(J - M + 8) % 8]][P[I][M]];
            R[I][J] = V ^ K[I][J];
        }
    return R;
}

} // namespace

TCryptoWhirlpool::TCryptoWhirlpool() : TCryptoHash(64) {
    Reset();
}

void TCryptoWhirlpool::Reset() {
    TCryptoHash::Reset();
    for (auto& Row : FState) Row.fill(0);
}

void TCryptoWhirlpool::Process(const uint8_t* Chunk) {
    TWhirlMatrix M;
    for (int I = 0; I < 8; ++I)
        for (int J = 0; J < 8; ++J) M[I][J] = Chunk[8 * I + J];
    // The state left by the previous chunk serves as the cipher key for this one.
    TWhirlMatrix K = FState, S;
    for (int I = 0; I < 8; ++I)
        for (int J = 0; J < 8; ++J) S[I][J] = M[I][J] ^ K[I][J];
    for (int Round = 1; Round <= 10; ++Round) {
        TWhirlMatrix RC{};
        // Only the first row of the round constant is non-zero. It takes eight successive S-box
        // entries, 0 to 7 in round 1 and 72 to 79 in round 10.
        for (int J = 0; J < 8; ++J) RC[0][J] = Tables().WhirlpoolS[8 * (Round - 1) + J];
        // The key goes through the same round function as the data and must advance first, as the
        // data round uses the new key.
        K = WhirlpoolRound(K, RC);
        S = WhirlpoolRound(S, K);
    }
    // The old state, the cipher's output and the message block are XORed together, so M must stay
    // unchanged through the rounds.
    for (int I = 0; I < 8; ++I)
        for (int J = 0; J < 8; ++J) FState[I][J] ^= S[I][J] ^ M[I][J];
}

void TCryptoWhirlpool::GetDigest(uint8_t* Digest, int Size) {
    CheckDigestSize(Size);
    // With a 32-byte length field, a last chunk holding more than 31 message bytes needs another
    // chunk for the padding.
    Finish(32, false);
    for (int I = 0; I < 8; ++I)
        for (int J = 0; J < 8; ++J) Digest[8 * I + J] = FState[I][J];
}

// --- Jenkins ------------------------------------------------------------------------------------------

TCryptoJenkins::TCryptoJenkins() : TCryptoHash(64) {
    Reset();
}

void TCryptoJenkins::Reset() {
    TCryptoHash::Reset();
    FState = 0;
}

void TCryptoJenkins::Process(const uint8_t* Chunk) {
    // Runs over whole chunks, padding included, so even an empty message mixes in 64 bytes.
    for (int I = 0; I < ChunkSize(); ++I) {
        FState += Chunk[I];
        FState += FState << 10;
        FState ^= FState >> 6;
    }
}

void TCryptoJenkins::GetDigest(uint8_t* Digest, int Size) {
    CheckDigestSize(Size);
    Finish(32, true);
    // The closing mix belongs here and not in Process, because it must happen once, after the last
    // chunk. It changes FState itself.
    FState += FState << 3;
    FState ^= FState >> 11;
    FState += FState << 15;
    SetNBytesAt(Digest, 0, 4, FState);
}

// --- AES (FIPS 197) -----------------------------------------------------------------------------------

namespace {

inline uint8_t XTime(uint8_t X) {
    return uint8_t((X << 1) ^ ((X & 0x80) ? 0x1B : 0));
}

uint32_t SubWord(uint32_t W) {
    const uint8_t* S = Tables().AESS;
    return (uint32_t(S[W >> 24]) << 24) | (uint32_t(S[(W >> 16) & 0xFF]) << 16) |
           (uint32_t(S[(W >> 8) & 0xFF]) << 8) | S[W & 0xFF];
}

using TState = uint8_t[4][4]; // [row][column]

// W points at four round key words, one per column, the high byte belonging to row 0. XOR undoes
// itself, so both directions use this as it is.
void AddRoundKey(TState& S, const uint32_t* W) {
    for (int C = 0; C < 4; ++C)
        for (int R = 0; R < 4; ++R) S[R][C] ^= uint8_t(W[C] >> (24 - 8 * R));
}

void MixColumns(TState& S, bool Inverse) {
    for (int C = 0; C < 4; ++C) {
        // The column is copied first, because each new byte needs all four old ones.
        uint8_t A[4];
        for (int R = 0; R < 4; ++R) A[R] = S[R][C];
        for (int R = 0; R < 4; ++R) {
            if (!Inverse)
                S[R][C] =
                    GMul(A[R], 2, 0x11B) ^ GMul(A[(R + 1) % 4], 3, 0x11B) ^ A[(R + 2) % 4] ^ A[(R + 3) % 4];
            else
                S[R][C] = GMul(A[R], 14, 0x11B) ^ GMul(A[(R + 1) % 4], 11, 0x11B) ^
                          GMul(A[(R + 2) % 4], 13, 0x11B) ^ GMul(A[(R + 3) % 4], 9, 0x11B);
        }
    }
}

void ShiftRows(TState& S, bool Inverse) {
    for (int R = 1; R < 4; ++R) {
        uint8_t Row[4];
        // Row R turns left by R places, and the inverse turns it back. In row 1, column 0 takes
        // column 1 going forward and column 3 in the inverse.
        for (int C = 0; C < 4; ++C) Row[C] = S[R][Inverse ? (C - R + 4) % 4 : (C + R) % 4];
        for (int C = 0; C < 4; ++C) S[R][C] = Row[C];
    }
}

void SubBytes(TState& S, const uint8_t* Box) {
    for (auto& Row : S)
        for (auto& B : Row) B = Box[B];
}

} // namespace

TCryptoAES::TCryptoAES(const QByteArray& Key) {
    const int Len = int(Key.size());
    if (Len != 16 && Len != 24 && Len != 32)
        throw ECryptoAESInvalidKeyLength(QStringLiteral("AES-%1 is undefined").arg(Len * 8));
    const int Nk = Len / 4;
    // Keys of 4, 6 or 8 words give 10, 12 or 14 rounds. One more round key than rounds is needed,
    // so FW holds 44, 52 or 60 words.
    FNr = Nk + 6;
    FW.resize(size_t(4 * (FNr + 1)));
    for (int I = 0; I < Nk; ++I)
        FW[size_t(I)] = (uint32_t(uint8_t(Key[4 * I])) << 24) | (uint32_t(uint8_t(Key[4 * I + 1])) << 16) |
                        (uint32_t(uint8_t(Key[4 * I + 2])) << 8) | uint8_t(Key[4 * I + 3]);
    uint8_t RCon = 1;
    for (int I = Nk; I < 4 * (FNr + 1); ++I) {
        uint32_t Temp = FW[size_t(I - 1)];
        if (I % Nk == 0) {
            Temp = SubWord(Rol(Temp, 8)) ^ (uint32_t(RCon) << 24);
            RCon = XTime(RCon);
        } else if (Nk > 6 && I % Nk == 4) {
            // Only 32-byte keys get here; they have an additional substitution halfway through
            // each group of eight words.
            Temp = SubWord(Temp);
        }
        FW[size_t(I)] = FW[size_t(I - Nk)] ^ Temp;
    }
}

void TCryptoAES::Encrypt(uint8_t* Output, const uint8_t* Input) const {
    TState S;
    // Bytes fill the state column by column, so Input[1] lands in row 1 of column 0. Both buffers
    // hold 16 bytes and may be the same one, as the input is read completely before any output is
    // written.
    for (int I = 0; I < 16; ++I) S[I % 4][I / 4] = Input[I];
    AddRoundKey(S, &FW[0]);
    for (int Round = 1; Round <= FNr; ++Round) {
        SubBytes(S, Tables().AESS);
        ShiftRows(S, false);
        // The last round leaves out the column mixing, and Decrypt matches this by skipping it at
        // round 0.
        if (Round != FNr) MixColumns(S, false);
        AddRoundKey(S, &FW[size_t(4 * Round)]);
    }
    for (int I = 0; I < 16; ++I) Output[I] = S[I % 4][I / 4];
}

void TCryptoAES::Decrypt(uint8_t* Output, const uint8_t* Input) const {
    TState S;
    for (int I = 0; I < 16; ++I) S[I % 4][I / 4] = Input[I];
    // Takes the round keys from last to first. Within a round the key is added before the columns
    // are unmixed, the reverse of Encrypt's order.
    AddRoundKey(S, &FW[size_t(4 * FNr)]);
    for (int Round = FNr - 1; Round >= 0; --Round) {
        ShiftRows(S, true);
        SubBytes(S, Tables().AESInvS);
        AddRoundKey(S, &FW[size_t(4 * Round)]);
        if (Round != 0) MixColumns(S, true);
    }
    for (int I = 0; I < 16; ++I) Output[I] = S[I % 4][I / 4];
}

} // namespace vekora
