// Digests and ciphers against published test vectors: RFC 1321 (MD5), FIPS 180 (SHA-1), the Whirlpool
// reference vectors, FIPS 197 (AES) and the RC4 key streams of RFC 6229.

#include "export/pdf/vekCrypto.h"
#include "export/pdf/vekRC4.h"
#include "export/pdf/vekmd5.h"
#include "rtl/Streams.h"
#include <gtest/gtest.h>

using namespace vekora;

namespace {

// The digits come out in lower case, which is how every expected value below is written. Count is
// in bytes, so 16 bytes give 32 characters.
QString Hex(const uint8_t* Bytes, int Count) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(Bytes), Count).toHex());
}

// Characters that are not hex digits are skipped by fromHex, so a mistyped vector gives fewer
// bytes, not an error.
QByteArray Bytes(const char* HexText) {
    return QByteArray::fromHex(HexText);
}

// The object only tells the digest size; the hashing is done by the static Hash, which finds the
// algorithm by name again. Name must be one that Create knows, because an unknown one gives null
// and H is used at once.
QString HashHex(const QString& Name, const QByteArray& Data) {
    auto H = TCryptoHash::Create(Name);
    std::vector<uint8_t> D(size_t(H->DigestSize()));
    TCryptoHash::Hash(Name, D.data(), H->DigestSize(), Data);
    return Hex(D.data(), int(D.size()));
}

const QByteArray Million(1000000, 'a');

} // namespace

TEST(MD5, Rfc1321Vectors) {
    const struct {
        QByteArray Input;
        const char* Digest;
    } Cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    // Each vector goes through the MD5 routine and through the class found by name, so the two
    // ways in cannot drift apart.
    for (const auto& C : Cases) {
        EXPECT_EQ(MD5String(C.Input), C.Digest) << C.Input.constData();
        EXPECT_EQ(HashHex("MD5", C.Input), C.Digest) << C.Input.constData();
    }
}

TEST(MD5, PiecesAroundTheBlockEdgeGiveTheWholeDigest) {
    // Lengths around the 56-byte padding limit and the 64-byte block, fed at once and byte by byte.
    for (int Len : {55, 56, 63, 64, 65, 127, 128, 1000}) {
        // With 55 bytes, the 0x80 byte and the 8-byte length fill the block exactly (55 + 1 + 8 =
        // 64); 56 bytes need 65 and spill into a second block.
        QByteArray Data(Len, '\0');
        // The pattern runs 3, 10, 17 and so on, wrapping at 256. As 7 is odd it repeats only after
        // 256 bytes, so a byte that is lost or moved within a block changes the digest.
        for (int I = 0; I < Len; ++I) Data[I] = char(I * 7 + 3);
        const QString Whole = MD5String(Data);
        TvekMD5 Bytewise;
        for (int I = 0; I < Len; ++I) Bytewise.Update(Data.constData() + I, 1);
        // Update only collects; the padding and the length are added here, so Digest is read after
        // this call.
        Bytewise.Finalize();
        EXPECT_EQ(PrintMD5(Bytewise.Digest()), Whole) << Len;
        EXPECT_EQ(HashHex("MD5", Data), Whole) << Len;
        // The hash class has no separate closing call: GetDigest ends the message itself.
        TCryptoMD5 Pushed;
        for (int I = 0; I < Len; ++I) Pushed.Push(uint8_t(Data[I]));
        uint8_t D[16];
        Pushed.GetDigest(D, 16);
        EXPECT_EQ(Hex(D, 16), Whole) << Len;
    }
    // A million bytes are exactly 15625 blocks of 64, so the padding gets a block to itself, and
    // the bit count of 8,000,000 needs three bytes.
    EXPECT_EQ(MD5String(Million), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(MD5, HexTextRoutines) {
    // Byte2Hex and HexChar write capitals and Byte2Hex keeps the leading zero, while PrintMD5
    // below writes lower case.
    EXPECT_EQ(Byte2Hex(0xAB), "AB");
    EXPECT_EQ(Byte2Hex(0x0F), "0F");
    EXPECT_EQ(HexChar(9), '9');
    EXPECT_EQ(HexChar(15), 'F');
    uint8_t D[16];
    // All sixteen bytes have the top bit set, so a conversion through a signed char would show up
    // as wrong digits.
    for (int I = 0; I < 16; ++I) D[I] = uint8_t(0xF0 + I);
    EXPECT_EQ(PrintMD5(D), "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");
    // A finalized object starts again only after Init.
    TvekMD5 M;
    M.Update("abc", 3);
    M.Finalize();
    M.Init();
    M.Update("abc", 3);
    M.Finalize();
    EXPECT_EQ(PrintMD5(M.Digest()), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(RC4, KeyStreamsOfRfc6229) {
    const struct {
        const char* Key;
        const char* Stream;
    } Cases[] = {
        {"0102030405", "b2396305f03dc027ccc3524a0a1118a8"},
        {"0102030405060708090a0b0c0d0e0f10", "9ac7cc9a609d1ef7b2932899cde41b97"},
    };
    for (const auto& C : Cases) {
        const QByteArray Key = Bytes(C.Key);
        TvekRC4 R;
        R.Start(reinterpret_cast<const uint8_t*>(Key.constData()), int(Key.size()));
        uint8_t Out[16] = {};
        R.Crypt(Out, Out, 16); // in place, over zeros: the bare key stream
        EXPECT_EQ(Hex(Out, 16), C.Stream) << C.Key;
    }
    // The classic text vector, and decryption by the same operation.
    TvekRC4 R;
    // Length 3 leaves out the literal's closing zero, which would otherwise become part of the
    // key.
    R.Start(reinterpret_cast<const uint8_t*>("Key"), 3);
    uint8_t Cipher[9];
    R.Crypt(reinterpret_cast<const uint8_t*>("Plaintext"), Cipher, 9);
    EXPECT_EQ(Hex(Cipher, 9), "bbf316e8d940af0ad3");
    // Encrypting has swapped entries of the permutation, so the key is set up afresh before the
    // same stream can be produced again.
    R.Start(reinterpret_cast<const uint8_t*>("Key"), 3);
    // The tenth byte stays zero and ends the string for the comparison below.
    uint8_t Plain[10] = {};
    R.Crypt(Cipher, Plain, 9);
    EXPECT_STREQ(reinterpret_cast<char*>(Plain), "Plaintext");
}

TEST(RC4, EachCryptRestartsItsIndicesAndBadKeysChangeNothing) {
    const QByteArray Key = Bytes("0102030405060708090a0b0c0d0e0f10");
    const auto* K = reinterpret_cast<const uint8_t*>(Key.constData());
    TvekRC4 Once;
    Once.Start(K, 16);
    uint8_t Long[32] = {};
    Once.Crypt(Long, Long, 32);
    TvekRC4 Twice;
    // The same 32 bytes are now asked for in two calls. Only the first half matches, so data that
    // belongs to one stream has to go through a single Crypt call.
    Twice.Start(K, 16);
    uint8_t A[16] = {}, B[16] = {};
    Twice.Crypt(A, A, 16);
    Twice.Crypt(B, B, 16);
    EXPECT_EQ(Hex(A, 16), Hex(Long, 16));
    EXPECT_NE(Hex(B, 16), Hex(Long + 16, 16)); // the second call does not continue the stream

    uint8_t Data[4] = {1, 2, 3, 4};
    TvekRC4 Fresh;
    // Lengths 0 and 257 lie just outside the 1 to 256 bytes that RC4 takes. Both are ignored
    // without an exception, and the object stays as if never keyed.
    Fresh.Start(K, 0);
    Fresh.Start(K, 257);
    Fresh.Crypt(Data, Data, 4); // no key: an all-zero permutation copies the bytes
    EXPECT_EQ(Hex(Data, 4), "01020304");
    Fresh.Start(K, 16);
    Fresh.Crypt(Data, Data, 0);
    EXPECT_EQ(Hex(Data, 4), "01020304");
}

TEST(CryptoHash, PublishedVectors) {
    const struct {
        const char* Name;
        QByteArray Input;
        const char* Digest;
    } Cases[] = {
        {"SHA1", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"SHA1", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"SHA1", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"SHA1", Million, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        {"Whirlpool", "",
         "19fa61d75522a4669b44e39c1d2e1726c530232130d407f89afee0964997f7a73e83be698b288febcf88e3e03c4f0757ea8"
         "964e59b6"
         "3d93708b138cc42a66eb3"},
        {"Whirlpool", "abc",
         "4e2448a4c6f486bb16b6562c73b4020bf3043e3a731bce721ae1b303d97e6d4c7181eebdb6c57e277d0e34957114cbd6c79"
         "7fc9d95d"
         "8b582d225292076d4eef5"},
        {"Whirlpool", "The quick brown fox jumps over the lazy dog",
         "b97de512e91e3828b40d2b0fdce9ceb3c4a71f9bea8d88e75c4fa854df36725fd2b52eb6544edcacd6f8beddfea403cb55a"
         "e31f03ad"
         "62a5ef54e42ee82c3fb35"},
        {"Whirlpool", Million,
         "0c99005beb57eff50a7cf005560ddf5d29057fd86b20bfd62deca0f1ccea4af51fc15490eddc47af32bb2b66c34ff9ad8c6"
         "008ad677"
         "f77126953b226e4ed8b01"},
    };
    // The 56-letter SHA1 message has no room left for its length in the first block and so takes
    // two. Only 20 bytes of the input are printed, which keeps a failure with the million letters
    // readable.
    for (const auto& C : Cases)
        EXPECT_EQ(HashHex(C.Name, C.Input), C.Digest) << C.Name << " " << C.Input.left(20).constData();
}

TEST(CryptoHash, JenkinsHashesThePaddedMessage) {
    // One-at-a-time over "a", 0x80, zeros and the 32-byte little-endian bit count, then the final mix.
    QByteArray Padded(64, '\0');
    Padded[0] = 'a';
    Padded[1] = char(0x80);
    // The count field fills bytes 32 to 63, low byte first; one letter is 8 bits.
    Padded[32] = 8;
    uint32_t H = 0;
    for (char C : Padded) {
        // Without the cast a signed char would add 0xFFFFFF80 for the 0x80 byte instead of 0x80.
        H += uint8_t(C);
        H += H << 10;
        H ^= H >> 6;
    }
    H += H << 3;
    H ^= H >> 11;
    H += H << 15;
    uint8_t D[4];
    TCryptoHash::Hash("Jenkins", D, 4, QByteArray("a"));
    // The digest holds the sum with its low byte first, the order in which GetNBytesAt reads.
    EXPECT_EQ(GetNBytesAt(D, 0, 4), H);
}

TEST(CryptoHash, NamesPiecesStreamsAndReset) {
    // Names are matched with their case: "MD5" is known, "md5" is not. Create answers an unknown
    // name with null, the static Hash with an exception.
    EXPECT_EQ(TCryptoHash::Create("md5"), nullptr);
    EXPECT_EQ(TCryptoHash::Create("SHA256"), nullptr);
    uint8_t D[16];
    try {
        TCryptoHash::Hash("md5", D, 16, QByteArray("abc"));
        FAIL() << "no exception";
    } catch (const ECryptoHashUnknown& E) {
        EXPECT_EQ(E.Message(), "Hash function md5 is unknown");
    }
    // 200 bytes are three whole 64-byte blocks and 8 bytes over, so both full blocks and a
    // remainder are hashed.
    const QByteArray Data(200, 'x');
    for (const char* Name : {"MD5", "SHA1", "Whirlpool", "Jenkins"}) {
        const QString Whole = HashHex(Name, Data);
        auto H = TCryptoHash::Create(Name);
        TMemoryStream S;
        // Writing leaves the position at the end, so a Push that read on from there would hash
        // nothing.
        S.WriteBuffer(Data);
        H->Push(&S); // from the start, whatever the position
        std::vector<uint8_t> Out(size_t(H->DigestSize()));
        H->GetDigest(Out.data(), H->DigestSize());
        EXPECT_EQ(Hex(Out.data(), H->DigestSize()), Whole) << Name;
        // GetDigest has closed the message; Reset makes the object ready for another one.
        H->Reset();
        // The cut at 77 leaves 13 bytes waiting after the first block, which the second piece must
        // complete.
        H->Push(Data.constData(), 77);
        H->Push(Data.constData() + 77, int(Data.size()) - 77);
        H->GetDigest(Out.data(), H->DigestSize());
        EXPECT_EQ(Hex(Out.data(), H->DigestSize()), Whole) << Name;
    }
    uint8_t N[4] = {};
    // The low byte goes first: EF, CD and AB land at offsets 1 to 3, and byte 0 keeps its zero.
    SetNBytesAt(N, 1, 3, 0x00ABCDEF);
    EXPECT_EQ(Hex(N, 4), "00efcdab");
    EXPECT_EQ(GetNBytesAt(N, 1, 3), 0x00ABCDEFu);
}

TEST(AES, Fips197VectorsAndRoundTrip) {
    const struct {
        const char* Key;
        const char* Cipher;
    } Cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "8ea2b7ca516745bfeafc49904b496089"},
        {"2b7e151628aed2a6abf7158809cf4f3c", nullptr}, // FIPS 197 appendix B below
    };
    const QByteArray Plain = Bytes("00112233445566778899aabbccddeeff");
    for (const auto& C : Cases) {
        // The key's length picks the variant: 16, 24 or 32 bytes.
        TCryptoAES AES(Bytes(C.Key));
        uint8_t Out[16], Back[16];
        AES.Encrypt(Out, reinterpret_cast<const uint8_t*>(Plain.constData()));
        // The last key has no published result for this plaintext, so here it is tested by the
        // round trip alone.
        if (C.Cipher != nullptr) {
            EXPECT_EQ(Hex(Out, 16), C.Cipher) << C.Key;
        }
        AES.Decrypt(Back, Out);
        EXPECT_EQ(Hex(Back, 16), Hex(reinterpret_cast<const uint8_t*>(Plain.constData()), 16)) << C.Key;
    }
    // Appendix B has a plaintext of its own, which is why it stands outside the table.
    TCryptoAES B(Bytes("2b7e151628aed2a6abf7158809cf4f3c"));
    const QByteArray In = Bytes("3243f6a8885a308d313198a2e0370734");
    uint8_t Out[16];
    B.Encrypt(Out, reinterpret_cast<const uint8_t*>(In.constData()));
    EXPECT_EQ(Hex(Out, 16), "3925841d02dc09fbdc118597196a0b32");
}

TEST(AES, KeyLengthsOtherThan128192256AreRefused) {
    for (const auto& [Len, Text] :
         {std::pair{15, "AES-120 is undefined"}, std::pair{33, "AES-264 is undefined"},
          std::pair{0, "AES-0 is undefined"}}) {
        try {
            TCryptoAES AES(QByteArray(Len, 'k'));
            // Unlike FAIL, this does not leave the test, so the other lengths are still tried.
            ADD_FAILURE() << Len;
        } catch (const ECryptoAESInvalidKeyLength& E) {
            // The message counts bits: 15 bytes are 120, 33 bytes are 264.
            EXPECT_EQ(E.Message(), Text);
        }
    }
}
