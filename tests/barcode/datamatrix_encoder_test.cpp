/*
 * Checks the Data Matrix encoder at two levels. The lower one calls vekDmGetEncodation directly
 * and compares codewords worked out by hand, so a wrong latch or length shows up at once. The
 * upper one builds whole symbols with TvekDataMatrixEncoder::Encode, renders their modules and
 * gives the picture to a barcode reader, which exercises placement and error correction too. Text
 * with FNC1 escapes goes through ReplaceControlCodes first, because the flag it sets is what
 * Encode needs to begin the symbol with FNC1.
 */
#include "barcode/vekBarcodeDataMatrixEncoder.h"
#include "tests/barcode/ModuleImage.h"
#include "tests/support/BarcodeReader.h"

#include <gtest/gtest.h>

using namespace vekora;

namespace {

vek_test::TBarcodeRead Decode(const TvekDataMatrixSymbol& S) {
    return vek_test::ReadBarcode(vek_test::RenderModules(S.Image, S.Width, S.Height, 4, 4, 2),
                                 vek_test::BarcodeHints("DataMatrix"));
}

// Runs one encodation routine without padding or error correction. A negative count becomes {-1},
// which keeps failure apart from the empty result of an empty text. The buffer is larger than the
// default capacity of 1558, the data size of the largest symbol.
std::vector<int> Codewords(const QByteArray& Text, DatamatrixEncoding Encoding, int Capacity = 1558) {
    std::vector<quint8> Buffer(2500, 0);
    const int N = vekDmGetEncodation(Text, 0, int(Text.size()), Buffer.data(), 0, Capacity, Encoding);
    if (N < 0) return {-1};
    return std::vector<int>(Buffer.begin(), Buffer.begin() + N);
}

} // namespace

TEST(DataMatrixEncoder, EncodationCodewords) {
    struct Case {
        QByteArray Text;
        DatamatrixEncoding Encoding;
        std::vector<int> Expected;
    };
    // Letters count from A = 14 in this set. The triple packs to 23017, which is split into the
    // codewords 89 and 233; DEF gives 27940, so 109 and 36.
    const int AB = 1600 * 14 + 40 * 15 + 16 + 1; // "ABC" as a triple of the basic set
    const int DEF = 1600 * 17 + 40 * 18 + 19 + 1;
    // ASCII codewords are the character plus 1, or a digit pair plus 130: "12" gives 142. Byte
    // 0xE9 takes the upper shift 235 and then 106. Characters left over from a triple follow the
    // unlatch 254 as ASCII, as G does in the X12 case.
    const Case Cases[] = {
        {"123456", Ascii, {142, 164, 186}},
        {"1A2", Ascii, {50, 66, 51}},
        {vek_test::Bytes("\xE9"), Ascii, {235, 0xE9 - 127}},
        {"ABC", Auto, {66, 67, 68}},
        {"ABCDEF", Auto, {66, 67, 68, 69, 70, 71}},
        {"ABCDEFG", X12, {238, AB >> 8, AB & 255, DEF >> 8, DEF & 255, 254, 72}},
        {"ABCDE", X12, {66, 67, 68, 69, 70}},
        {"AB", C40, {230, 254, 66, 67}},
        {"", C40, {}},
        {"ABCDEFG", Auto, {66, 67, 68, 69, 70, 71, 72}},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(Codewords(C.Text, C.Encoding), C.Expected)
            << C.Text.toStdString() << " " << int(C.Encoding);

    // Where C40 or Text is shorter, Auto picks it (C40 before X12 on a tie).
    EXPECT_EQ(Codewords("ABCDEFGHI", Auto).size(), 8u);
    // 230 latches C40. Three triples take six codewords and the unlatch one, so 8 in all against 9
    // in ASCII.
    EXPECT_EQ(Codewords("ABCDEFGHI", Auto)[0], 230);
    EXPECT_EQ(Codewords("abcdefghi", Auto).size(), 8u);
    EXPECT_EQ(Codewords("abcdefghi", Auto)[0], 239);
    // Bytes above 127 cost two ASCII codewords each; Base 256 wins.
    const std::vector<int> B = Codewords(QByteArray(10, char(233)), Auto);
    // The latch 231, one length codeword and ten data bytes, where ASCII would need 20.
    ASSERT_EQ(B.size(), 12u);
    EXPECT_EQ(B[0], 231);
    // Base 256 length of 250 is written as two codewords, 250 and 0, before randomising.
    const std::vector<int> Long = Codewords(QByteArray(250, 'x'), Base256);
    ASSERT_EQ(Long.size(), 253u);
    // The randomising term depends on the codeword's position counted from 1, so index 1 uses 149
    // * 2. Here 298 % 255 + 1 = 44, and (250 + 44) % 256 = 38.
    EXPECT_EQ(Long[1], (250 + (149 * 2) % 255 + 1) % 256);
    EXPECT_EQ(Long[2], (0 + (149 * 3) % 255 + 1) % 256);
    // EDIFACT: latch, ABCD in three codewords, EF with the unlatch in three more.
    EXPECT_EQ(Codewords("ABCDEF", Edifact).size(), 7u);
    // No room: every routine gives up rather than overrun its capacity.
    for (DatamatrixEncoding E : {Ascii, C40, Txt, Base256, X12, Edifact, Auto})
        EXPECT_EQ(Codewords(vek_test::Bytes("ABCDEFGHIJKL\xE9"), E, 5), std::vector<int>{-1}) << int(E);
}

// Every encodation, forced, gives a symbol the reader decodes to the same bytes.
TEST(DataMatrixEncoder, EachEncodationDecodes) {
    struct Case {
        QByteArray Text;
        DatamatrixEncoding Encoding;
    };
    // The X12 and EDIFACT texts end in lower-case letters that those sets lack, so the encoder
    // must leave the forced encodation to finish them.
    const Case Cases[] = {
        {"Hello, World 2026! 0123456789", Ascii},
        {"HELLO WORLD 12345 mixed case, too", C40},
        {"hello world 12345 MIXED case, too", Txt},
        {vek_test::Bytes("binary \x00\x01\xFE\xFF data"), Base256},
        {"ABC*DEF>GHI 123\r456 tail", X12},
        {"EDIFACT: ABC-123/456 tail x", Edifact},
        {vek_test::Bytes("C40 with high \xE9 and control \x07 bytes"), C40},
        {vek_test::Bytes("Text with high \xE9 and control \x07 bytes"), Txt},
        {"Auto 123456 ABCDEFGHIJKL abcdefghijkl", Auto},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text.toStdString());
        const TvekDataMatrixSymbol S = TvekDataMatrixEncoder::Encode(C.Text, false, AutoSize, C.Encoding);
        const auto Read = Decode(S);
        ASSERT_TRUE(Read.Found) << Read.Error.toStdString();
        EXPECT_EQ(Read.Format, "DataMatrix");
        // Bytes are compared, not text, because several cases hold control characters or values
        // above 127.
        EXPECT_EQ(Read.Bytes, C.Text);
    }
}

TEST(DataMatrixEncoder, EveryFixedSizeDecodes) {
    for (int I = int(Size10x10); I <= int(Size144x144); ++I) {
        // The enumerator's value less one is the table index, so the enumeration and
        // vekDataMatrixSizes must keep the same order.
        const TvekDataMatrixSize& Size = vekDataMatrixSizes[I - 1];
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(Size.Height).arg(Size.Width).toStdString());
        const TvekDataMatrixSymbol S =
            TvekDataMatrixEncoder::Encode("42", false, DatamatrixSymbolSize(I), Auto);
        EXPECT_EQ(S.Height, Size.Height);
        EXPECT_EQ(S.Width, Size.Width);
        // Data plus error correction for each block. The 2 matters for 144 x 144, whose 1558 data
        // codewords fall into blocks of 156 and 155: 1560 / 156 = 10, while 1558 / 156 would round
        // down to 9.
        EXPECT_EQ(int(S.Codewords.size()),
                  Size.Capacity + (Size.Capacity + 2) / Size.BlockLength * Size.EccPerBlock);
        const auto Read = Decode(S);
        ASSERT_TRUE(Read.Found) << Read.Error.toStdString();
        EXPECT_EQ(Read.Text, "42");
    }
}

TEST(DataMatrixEncoder, AutomaticSizeAndLimits) {
    struct Case {
        int DataCodewords;
        int Height, Width;
    };
    // Digit pairs make one codeword each; of equal capacities the earlier size wins.
    const Case Cases[] = {{3, 10, 10},  {4, 12, 12},  {5, 12, 12},   {10, 8, 32},     {16, 12, 26},
                          {22, 20, 20}, {49, 16, 48}, {205, 64, 64}, {1558, 144, 144}};
    for (const Case& C : Cases) {
        const TvekDataMatrixSymbol S =
            TvekDataMatrixEncoder::Encode(QByteArray(C.DataCodewords * 2, '7'), false, AutoSize, Auto);
        EXPECT_EQ(S.Height, C.Height) << C.DataCodewords;
        EXPECT_EQ(S.Width, C.Width) << C.DataCodewords;
    }

    // The largest symbol, full, with its ten interleaved blocks.
    const QByteArray Full(3116, '5');
    // 3116 digits make exactly 1558 codewords, leaving no room for a pad.
    const TvekDataMatrixSymbol Big = TvekDataMatrixEncoder::Encode(Full, false, AutoSize, Auto);
    const auto Read = Decode(Big);
    ASSERT_TRUE(Read.Found) << Read.Error.toStdString();
    EXPECT_EQ(Read.Bytes, Full);

    // "12345678": four digit pairs, one pad in 12 x 12.
    const TvekDataMatrixSymbol Default = TvekDataMatrixEncoder::Encode("12345678", false, AutoSize, Auto);
    EXPECT_EQ(std::vector<int>(Default.Codewords.begin(), Default.Codewords.begin() + 5),
              (std::vector<int>{142, 164, 186, 208, 129}));
    // The empty text: 10 x 10 of pads.
    const TvekDataMatrixSymbol Empty = TvekDataMatrixEncoder::Encode(QByteArray(), false, AutoSize, Auto);
    EXPECT_EQ(Empty.Width, 10);
    // The first pad is a plain 129 and later ones are randomised by position: 129 + 298 % 253 + 1
    // = 175, then 129 + 447 % 253 + 1 = 324, less 254 is 70.
    EXPECT_EQ(std::vector<int>(Empty.Codewords.begin(), Empty.Codewords.begin() + 3),
              (std::vector<int>{129, 175, 70}));

    // Returns the error's message, or a null string when encoding succeeds. Another exception type
    // would escape and fail the test.
    const auto Fails = [](const QByteArray& Text, DatamatrixSymbolSize Size) {
        try {
            TvekDataMatrixEncoder::Encode(Text, false, Size, Auto);
        } catch (const EvekDataMatrixError& E) {
            return E.Message();
        }
        return QString();
    };
    // Four codewords against a capacity of three. The match is exact, including the leading space
    // that the automatic-size message does not have.
    EXPECT_EQ(Fails("12345678", Size10x10), " The text is too big.");
    // 3118 digits need 1559 codewords, one more than the largest symbol holds; the next check is
    // the exact limit.
    EXPECT_EQ(Fails(QByteArray(3118, '5'), AutoSize), "The text is too big.");
    EXPECT_EQ(Fails(QByteArray(3116, '5'), AutoSize), QString());
}

TEST(DataMatrixEncoder, Fnc1ComesFromTheEscapeOnly) {
    bool Fnc1 = false;
    // A leading escape sets the flag and leaves the text, a later one becomes the separator 0x1D.
    // The literal is split because a hex escape would otherwise swallow the digits after it.
    EXPECT_EQ(TvekDataMatrixEncoder::ReplaceControlCodes("&1;0104912345123459&1;10AB", Fnc1),
              QStringLiteral("0104912345123459\x1D"
                             "10AB"));
    EXPECT_TRUE(Fnc1);
    // Fnc1 is still true from the call above, so this also shows that each call resets it.
    EXPECT_EQ(TvekDataMatrixEncoder::ReplaceControlCodes("A&1;B", Fnc1), QStringLiteral("A\x1D"
                                                                                        "B"));
    EXPECT_FALSE(Fnc1);

    // A GS1 symbol: FNC1 first, the group separator between the variable-length fields.
    const QString Gs1 = TvekDataMatrixEncoder::ReplaceControlCodes("&1;0104912345123459&1;10AB", Fnc1);
    TvekDataMatrixSymbol S = TvekDataMatrixEncoder::Encode(Gs1.toLatin1(), Fnc1, AutoSize, Auto);
    EXPECT_EQ(S.Codewords[0], 232);
    auto Read = Decode(S);
    ASSERT_TRUE(Read.Found) << Read.Error.toStdString();
    // The reader reports "]d2" for FNC1 in first position and "]d1" for a plain symbol.
    EXPECT_EQ(Read.SymbologyId, "]d2");
    EXPECT_EQ(Read.Bytes, QByteArray("0104912345123459\x1D"
                                     "10AB"));

    // A text whose first byte is 232 in its code page is that character, not an FNC1.
    const QByteArray Grave = QStringLiteral("\u00E8t\u00E9").toLatin1(); // the same bytes in 1252
    TvekDataMatrixEncoder::ReplaceControlCodes(QStringLiteral("\u00E8t\u00E9"), Fnc1);
    EXPECT_FALSE(Fnc1);
    S = TvekDataMatrixEncoder::Encode(Grave, Fnc1, AutoSize, Auto);
    EXPECT_NE(S.Codewords[0], 232);
    Read = Decode(S);
    ASSERT_TRUE(Read.Found) << Read.Error.toStdString();
    EXPECT_EQ(Read.SymbologyId, "]d1");
    EXPECT_EQ(Read.Bytes, Grave);
}

TEST(DataMatrixEncoder, ErrorCorrectionMendsDamage) {
    TvekDataMatrixSymbol S =
        TvekDataMatrixEncoder::Encode("Reed-Solomon mends a few wrong modules.", false, Size32x32, Auto);
    const int RowBytes = (S.Width + 7) / 8;
    // 0x3C flips the four middle bits of the first byte in six rows, 24 modules in all. The outer
    // bits stay, so the finder pattern's left edge is intact and only data modules need mending.
    for (int Row = 3; Row < 9; ++Row) S.Image[Row * RowBytes] = char(quint8(S.Image[Row * RowBytes]) ^ 0x3C);
    const auto Read = Decode(S);
    ASSERT_TRUE(Read.Found) << Read.Error.toStdString();
    EXPECT_EQ(Read.Text, "Reed-Solomon mends a few wrong modules.");
}
