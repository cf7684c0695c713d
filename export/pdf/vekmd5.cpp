/*
 * Computes MD5 digests and formats them as lower-case hexadecimal text. Update collects input into
 * 64-byte blocks, and Transform folds each full block into the four-word state. Finalize pads the
 * message, appends its bit count and leaves the digest in m_Digest. It also zeroes the state, so
 * Init must run before the same object hashes another message.
 */
#include "export/pdf/vekmd5.h"
#include <cstring>

namespace vekora {

namespace {

// N must be 1 to 31, because a 32-bit shift by 32 is undefined; the steps here use 4 to 23.
inline uint32_t RotateLeft(uint32_t X, int N) {
    return (X << N) | (X >> (32 - N));
}
// Selects bit by bit: where X has a 1 the result takes the bit of Y, elsewhere that of Z.
inline uint32_t F(uint32_t X, uint32_t Y, uint32_t Z) {
    return (X & Y) | (~X & Z);
}
inline uint32_t G(uint32_t X, uint32_t Y, uint32_t Z) {
    return (X & Z) | (Y & ~Z);
}
inline uint32_t H(uint32_t X, uint32_t Y, uint32_t Z) {
    return X ^ Y ^ Z;
}
inline uint32_t I(uint32_t X, uint32_t Y, uint32_t Z) {
    return Y ^ (X | ~Z);
}

// The sums rely on unsigned arithmetic wrapping modulo 2^32, as MD5 requires.
inline void FF(uint32_t& A, uint32_t B, uint32_t C, uint32_t D, uint32_t X, int S, uint32_t AC) {
    A = RotateLeft(A + F(B, C, D) + X + AC, S) + B;
}
inline void GG(uint32_t& A, uint32_t B, uint32_t C, uint32_t D, uint32_t X, int S, uint32_t AC) {
    A = RotateLeft(A + G(B, C, D) + X + AC, S) + B;
}
inline void HH(uint32_t& A, uint32_t B, uint32_t C, uint32_t D, uint32_t X, int S, uint32_t AC) {
    A = RotateLeft(A + H(B, C, D) + X + AC, S) + B;
}
inline void II(uint32_t& A, uint32_t B, uint32_t C, uint32_t D, uint32_t X, int S, uint32_t AC) {
    A = RotateLeft(A + I(B, C, D) + X + AC, S) + B;
}

// Writes the low byte first, so 0x67452301 becomes 01 23 45 67. Len counts bytes and must be a
// multiple of 4.
void Encode(uint8_t* Output, const uint32_t* Input, int Len) {
    for (int I = 0, J = 0; J < Len; ++I, J += 4) {
        Output[J] = uint8_t(Input[I]);
        Output[J + 1] = uint8_t(Input[I] >> 8);
        Output[J + 2] = uint8_t(Input[I] >> 16);
        Output[J + 3] = uint8_t(Input[I] >> 24);
    }
}

// Builds each word from single bytes, so the result depends neither on the host's byte order nor
// on the alignment of Input.
void Decode(uint32_t* Output, const uint8_t* Input, int Len) {
    for (int I = 0, J = 0; J < Len; ++I, J += 4)
        Output[I] = uint32_t(Input[J]) | (uint32_t(Input[J + 1]) << 8) | (uint32_t(Input[J + 2]) << 16) |
                    (uint32_t(Input[J + 3]) << 24);
}

const uint8_t Padding[64] = {0x80};

} // namespace

void TvekMD5::Init() {
    m_State[0] = 0x67452301;
    m_State[1] = 0xefcdab89;
    m_State[2] = 0x98badcfe;
    m_State[3] = 0x10325476;
    m_Count[0] = m_Count[1] = 0;
    std::memset(m_Buffer, 0, sizeof m_Buffer);
    std::memset(m_Digest, 0, sizeof m_Digest);
}

void TvekMD5::Update(const void* Buffer, uint32_t Length) {
    const auto* Input = static_cast<const uint8_t*>(Buffer);
    // m_Count holds bits, so this is the number of bytes waiting in m_Buffer: after 70 bytes, 560
    // >> 3 is 70 and the mask leaves 6.
    uint32_t Index = (m_Count[0] >> 3) & 0x3F;
    const uint32_t Bits = Length << 3;
    m_Count[0] += Bits;
    // A sum smaller than what was added means the low word wrapped, so one is carried into the
    // high word.
    if (m_Count[0] < Bits) ++m_Count[1];
    // Adds the top three bits of Length, which the shift by 3 above pushed out.
    m_Count[1] += Length >> 29;
    const uint32_t PartLen = 64 - Index;
    uint32_t I = 0;
    if (Length >= PartLen) {
        // With 60 bytes waiting and 100 arriving, 4 fill the buffer, the next 64 are hashed
        // straight from Input, and the last 32 are kept at the start of m_Buffer.
        std::memcpy(&m_Buffer[Index], Input, PartLen);
        Transform(m_Buffer);
        for (I = PartLen; I + 63 < Length; I += 64) Transform(&Input[I]);
        Index = 0;
    }
    if (Length > I) std::memcpy(&m_Buffer[Index], &Input[I], Length - I);
}

void TvekMD5::Finalize() {
    uint8_t Bits[8];
    // The bit count has to be taken before padding, since the Update calls below raise m_Count
    // too.
    Encode(Bits, m_Count, 8);
    const uint32_t Index = (m_Count[0] >> 3) & 0x3F;
    // Pads to 56 bytes modulo 64, leaving room for the 8 count bytes. An Index of 3 needs 53; an
    // Index of 56 has no room left and needs 64, which spills into another block. At least one
    // byte is added, and never more than Padding holds.
    const uint32_t PadLen = Index < 56 ? 56 - Index : 120 - Index;
    Update(Padding, PadLen);
    Update(Bits, 8);
    // The count bytes complete the last block, so Update has already run Transform on it and the
    // state is final.
    Encode(m_Digest, m_State, 16);
    std::memset(m_State, 0, sizeof m_State);
    m_Count[0] = m_Count[1] = 0;
    std::memset(m_Buffer, 0, sizeof m_Buffer);
}

void TvekMD5::Transform(const uint8_t* Block) {
    uint32_t A = m_State[0], B = m_State[1], C = m_State[2], D = m_State[3], X[16];
    Decode(X, Block, 64);
    // Four rounds of 16 steps follow. Rather than moving values between variables, each call
    // shifts the argument order by one, so the order of the calls matters. Every round uses all 16
    // words once, in its own sequence: the second starts at word 1 and advances by 5 modulo 16,
    // the third starts at 5 and advances by 3, the fourth starts at 0 and advances by 7.
    FF(A, B, C, D, X[0], 7, 0xd76aa478);
    FF(D, A, B, C, X[1], 12, 0xe8c7b756);
    FF(C, D, A, B, X[2], 17, 0x242070db);
    FF(B, C, D, A, X[3], 22, 0xc1bdceee);
    FF(A, B, C, D, X[4], 7, 0xf57c0faf);
    FF(D, A, B, C, X[5], 12, 0x4787c62a);
    FF(C, D, A, B, X[6], 17, 0xa8304613);
    FF(B, C, D, A, X[7], 22, 0xfd469501);
    FF(A, B, C, D, X[8], 7, 0x698098d8);
    FF(D, A, B, C, X[9], 12, 0x8b44f7af);
    FF(C, D, A, B, X[10], 17, 0xffff5bb1);
    FF(B, C, D, A, X[11], 22, 0x895cd7be);
    FF(A, B, C, D, X[12], 7, 0x6b901122);
    FF(D, A, B, C, X[13], 12, 0xfd987193);
    FF(C, D, A, B, X[14], 17, 0xa679438e);
    FF(B, C, D, A, X[15], 22, 0x49b40821);
    GG(A, B, C, D, X[1], 5, 0xf61e2562);
    GG(D, A, B, C, X[6], 9, 0xc040b340);
    GG(C, D, A, B, X[11], 14, 0x265e5a51);
    GG(B, C, D, A, X[0], 20, 0xe9b6c7aa);
    GG(A, B, C, D, X[5], 5, 0xd62f105d);
    GG(D, A, B, C, X[10], 9, 0x02441453);
    GG(C, D, A, B, X[15], 14, 0xd8a1e681);
    GG(B, C, D, A, X[4], 20, 0xe7d3fbc8);
    GG(A, B, C, D, X[9], 5, 0x21e1cde6);
    GG(D, A, B, C, X[14], 9, 0xc33707d6);
    GG(C, D, A, B, X[3], 14, 0xf4d50d87);
    GG(B, C, D, A, X[8], 20, 0x455a14ed);
    GG(A, B, C, D, X[13], 5, 0xa9e3e905);
    GG(D, A, B, C, X[2], 9, 0xfcefa3f8);
    GG(C, D, A, B, X[7], 14, 0x676f02d9);
    GG(B, C, D, A, X[12], 20, 0x8d2a4c8a);
    HH(A, B, C, D, X[5], 4, 0xfffa3942);
    HH(D, A, B, C, X[8], 11, 0x8771f681);
    HH(C, D, A, B, X[11], 16, 0x6d9d6122);
    HH(B, C, D, A, X[14], 23, 0xfde5380c);
    HH(A, B, C, D, X[1], 4, 0xa4beea44);
    HH(D, A, B, C, X[4], 11, 0x4bdecfa9);
    HH(C, D, A, B, X[7], 16, 0xf6bb4b60);
    HH(B, C, D, A, X[10], 23, 0xbebfbc70);
    HH(A, B, C, D, X[13], 4, 0x289b7ec6);
    HH(D, A, B, C, X[0], 11, 0xeaa127fa);
    HH(C, D, A, B, X[3], 16, 0xd4ef3085);
    HH(B, C, D, A, X[6], 23, 0x04881d05);
    HH(A, B, C, D, X[9], 4, 0xd9d4d039);
    HH(D, A, B, C, X[12], 11, 0xe6db99e5);
    HH(C, D, A, B, X[15], 16, 0x1fa27cf8);
    HH(B, C, D, A, X[2], 23, 0xc4ac5665);
    II(A, B, C, D, X[0], 6, 0xf4292244);
    II(D, A, B, C, X[7], 10, 0x432aff97);
    II(C, D, A, B, X[14], 15, 0xab9423a7);
    II(B, C, D, A, X[5], 21, 0xfc93a039);
    II(A, B, C, D, X[12], 6, 0x655b59c3);
    II(D, A, B, C, X[3], 10, 0x8f0ccc92);
    II(C, D, A, B, X[10], 15, 0xffeff47d);
    II(B, C, D, A, X[1], 21, 0x85845dd1);
    II(A, B, C, D, X[8], 6, 0x6fa87e4f);
    II(D, A, B, C, X[15], 10, 0xfe2ce6e0);
    II(C, D, A, B, X[6], 15, 0xa3014314);
    II(B, C, D, A, X[13], 21, 0x4e0811a1);
    II(A, B, C, D, X[4], 6, 0xf7537e82);
    II(D, A, B, C, X[11], 10, 0xbd3af235);
    II(C, D, A, B, X[2], 15, 0x2ad7d2bb);
    II(B, C, D, A, X[9], 21, 0xeb86d391);
    // Adding to the old state, not replacing it, chains this block to those before it.
    m_State[0] += A;
    m_State[1] += B;
    m_State[2] += C;
    m_State[3] += D;
}

void MD5Buf(const void* Buffer, uint32_t Length, uint8_t (&Digest)[16]) {
    TvekMD5 MD5;
    MD5.Update(Buffer, Length);
    MD5.Finalize();
    std::memcpy(Digest, MD5.Digest(), 16);
}

QString MD5String(const QByteArray& S) {
    uint8_t Digest[16];
    MD5Buf(S.constData(), uint32_t(S.size()), Digest);
    return PrintMD5(Digest);
}

// Digest must point to at least 16 bytes; the result has 32 characters. HexChar yields capitals,
// hence the final conversion.
QString PrintMD5(const uint8_t* Digest) {
    QString Result;
    for (int I = 0; I < 16; ++I) Result += Byte2Hex(Digest[I]);
    return Result.toLower();
}

// The high half comes first: 0xAF gives 10 and 15, so "AF".
QString Byte2Hex(uint8_t B) {
    return QString(HexChar(B >> 4)) + HexChar(B & 0x0F);
}

// Expects N from 0 to 15; larger values would run past F.
QChar HexChar(int N) {
    return N < 10 ? QChar(u'0' + N) : QChar(u'A' + N - 10);
}

} // namespace vekora
