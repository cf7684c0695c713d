/*
 * Checks PDF417 encoding in two ways: symbols are rendered and read back by a barcode reader, and
 * codewords, segment types, dimensions and error messages are compared with fixed expectations. A
 * readback runs from Encode through Render to Decode, and Found must hold before the bytes or text
 * mean anything. The damage test edits the packed image between encoding and rendering, so it
 * depends on the symbol's row and bit layout. The tests share no state, and random input comes
 * from fixed seeds, so a failing case can be repeated.
 */
#include "barcode/vekBarcodePDF417.h"
#include "tests/barcode/ModuleImage.h"
#include "tests/support/BarcodeReader.h"

#include <QtCore/QRandomGenerator>
#include <gtest/gtest.h>
#include <limits>

using namespace vekora;

namespace {

QImage Render(const TvekPDF417Symbol& S) {
    return vek_test::RenderModules(S.Image, S.Width, S.Height, 2, 6, 4);
}

vek_test::TBarcodeRead Decode(const TvekPDF417Symbol& S) {
    return vek_test::ReadBarcode(Render(S), vek_test::BarcodeHints("PDF417"));
}

// Options is a copy here, so whatever the encoder writes back into it is lost to the caller. Tests
// that look at adjusted options call TvekPDF417Encoder::Encode directly.
TvekPDF417Symbol Encode(const QByteArray& Bytes, TvekPDF417Options Options = {}) {
    return TvekPDF417Encoder::Encode(Bytes, Options);
}

// The same Seed gives the same bytes on every run. The bound is exclusive, so values cover 0 to
// 255, zero bytes included.
QByteArray RandomBytes(int Count, quint32 Seed) {
    QRandomGenerator Gen(Seed);
    QByteArray B(Count, '\0');
    for (char& C : B) C = char(Gen.bounded(256));
    return B;
}

// Joins one letter per segment in order, so text, digits, text becomes "TNT" and no segments give
// an empty string.
QString Types(const std::vector<TvekPDF417Segment>& Segments) {
    QString S;
    for (const auto& Seg : Segments) S += QChar::fromLatin1(Seg.Type);
    return S;
}

} // namespace

// Every compaction, forced or chosen, reads back as the same bytes.
TEST(PDF417Encoder, SymbolsDecodeBackToTheirBytes) {
    struct Case {
        const char* Name;
        QByteArray Bytes;
        PDF417CompactionMode Mode;
    };
    const Case Cases[] = {
        {"digits", "12345678", AutoCompaction},
        {"mixed case and punctuation", "Hello, World! (a@b.c) {x|y} ~_`", AutoCompaction},
        {"punctuation runs", "a;<>@[\\]b!?'\"*", AutoCompaction},
        {"long digit run between text", "Order 1234567890123456789 shipped", AutoCompaction},
        {"control and high bytes",
         vek_test::Bytes("Gr\x81\xe1"
                         "e line\r\n\ttab \x01\x02 end"),
         AutoCompaction},
        {"lone byte inside text", vek_test::Bytes("abcdef\x80ghijkl"), AutoCompaction},
        {"binary", RandomBytes(300, 1), AutoCompaction},
        {"binary multiple of six", RandomBytes(36, 2), Binary},
        {"text forced", "TEXT with 1234567890123456 digits", TextComp},
        {"numeric forced", "0001234567890123456789012345678901234567890123456789", Numeric},
        {"byte forced", "plain text as bytes", Binary},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TvekPDF417Options Options;
        Options.CompactionMode = C.Mode;
        const TvekPDF417Symbol S = Encode(C.Bytes, Options);
        const auto Read = Decode(S);
        // Fatal: a symbol that cannot be read ends the test, and the cases after it do not run.
        ASSERT_TRUE(Read.Found) << Read.Error.toStdString();
        EXPECT_EQ(Read.Format, "PDF417");
        EXPECT_EQ(Read.Bytes, C.Bytes);
    }
}

TEST(PDF417Encoder, LargestSymbolAndDamagedSymbolsDecode) {
    // 1100 bytes fill nearly all 928 codewords: the 29 x 32 symbol.
    const QByteArray Big = RandomBytes(1100, 7);
    TvekPDF417Options Bytes;
    Bytes.CompactionMode = Binary;
    // Six bytes pack into five codewords: 1100 bytes take 183 x 5 + 2 = 917, and the length
    // descriptor and mode codeword make 919. Only 9 of the 928 remain for error correction and
    // padding.
    const TvekPDF417Symbol S = Encode(Big, Bytes);
    EXPECT_EQ(int(S.Codewords.size()), 928);
    EXPECT_EQ(S.Columns * S.Rows, 928);
    auto Read = Decode(S);
    ASSERT_TRUE(Read.Found) << Read.Error.toStdString();
    EXPECT_EQ(Read.Bytes, Big);

    // Wrong codewords in the first data column of six rows are mended by the error correction.
    TvekPDF417Options Options;
    // Level 4 has 2 << 4 = 32 correction codewords. An error at an unknown position uses up two,
    // so six wrong rows cost 12.
    Options.ErrorCorrection = Level4;
    TvekPDF417Symbol Damaged = Encode("Error correction mends this symbol.", Options);
    // Each row starts on a new byte, so the width in modules is rounded up to whole bytes.
    const int RowBytes = (Damaged.Width + 7) / 8;
    for (int R = 0; R < 6; ++R) {
        // Rows cycle through three pattern tables. Adding 1 modulo 929 yields a valid pattern of
        // the right table that carries a different value, so the reader meets a substituted
        // codeword rather than an illegible one.
        const quint32 Wrong =
            vekPDF417Patterns[R % 3][(Damaged.Codewords[size_t(R * Damaged.Columns)] + 1) % 929];
        // The start pattern and the left row indicator take 17 modules each, so the first data
        // codeword covers modules 34 to 50. Its highest bit, 16, comes first: 50 - 34 = 16.
        for (int C = 34; C < 51; ++C) {
            char& Byte = Damaged.Image[R * RowBytes + C / 8];
            // The leftmost module is the highest bit of its byte: module 34 is bit 0x20 of byte 4.
            const quint8 Bit = quint8(0x80 >> (C % 8));
            Byte = char(((Wrong >> (50 - C)) & 1) != 0 ? quint8(Byte) | Bit : quint8(Byte) & ~Bit);
        }
    }
    Read = Decode(Damaged);
    ASSERT_TRUE(Read.Found) << Read.Error.toStdString();
    EXPECT_EQ(Read.Text, "Error correction mends this symbol.");
}

TEST(PDF417Encoder, CodewordsOfDigitsAndLengthDescriptor) {
    // 8 digits alone become numeric: "112345678" in base 900 is 138, 628, 478.
    const TvekPDF417Symbol S = Encode("12345678");
    // Guards the iterator range below, which reaches begin() + 5.
    ASSERT_GE(S.Codewords.size(), 5u);
    // 902 switches to numeric mode. The prepended 1 keeps leading zeros: 138 x 810000 + 628 x 900
    // + 478 = 112345678.
    EXPECT_EQ(std::vector<int>(S.Codewords.begin() + 1, S.Codewords.begin() + 5),
              (std::vector<int>{902, 138, 628, 478}));
    const int K = 2 << S.ErrorLevel;
    // The descriptor counts itself, the data and the padding, but not the K correction codewords.
    EXPECT_EQ(S.Codewords[0], int(S.Codewords.size()) - K);
    for (int I = 5; I < S.Codewords[0]; ++I) EXPECT_EQ(S.Codewords[I], 900) << I;
    // Level 0's generator polynomial is x^2 - 12x + 27.
    EXPECT_EQ(TvekPDF417Encoder::ErrorCorrection({}, 0), (std::vector<int>{0, 0}));
    // For the single codeword 1 the remainder of x^2 is 12x - 27; its negation modulo 929 gives
    // 917 and 27.
    const std::vector<int> E = TvekPDF417Encoder::ErrorCorrection({1}, 0);
    EXPECT_EQ(E, (std::vector<int>{929 - 12, 27}));
}

TEST(PDF417Encoder, Segmentation) {
    struct Case {
        QByteArray Text;
        const char* Types;
    };
    // Digits alone switch to numeric at 8, but next to text only at 13. One high byte stays within
    // text, and two letters between high bytes stay within binary. The literals are split because
    // a hex escape would swallow following letters such as "def".
    const Case Cases[] = {
        {"12345678", "N"},
        {"1234567", "T"},
        {"AB1234567890123CD", "TNT"},
        {"AB123456789012CD", "T"},
        {"1234567890123", "N"},
        {"ABC1234567890123", "TN"},
        {vek_test::Bytes("abc\x80"
                         "def"),
         "T"},
        {vek_test::Bytes("\x80\x81\x82"
                         "ab\x83"),
         "B"},
        {vek_test::Bytes("\x80\x81\x82"
                         "abcdefg"),
         "BT"},
        {"", ""},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(Types(TvekPDF417Encoder::BreakString(C.Text, AutoCompaction)), C.Types)
            << C.Text.toStdString();
}

TEST(PDF417Encoder, Shape) {
    TvekPDF417Options Auto;
    const TvekPDF417Symbol A = Encode("Shape of the symbol 0123", Auto);

    // A single requested dimension has no effect.
    TvekPDF417Options OneSide;
    OneSide.Columns = 5;
    const TvekPDF417Symbol B = Encode("Shape of the symbol 0123", OneSide);
    EXPECT_EQ(B.Columns, A.Columns);
    EXPECT_EQ(B.Rows, A.Rows);

    // Rows stay fixed and the columns grow when the data does not fit.
    TvekPDF417Options Fixed;
    Fixed.Columns = 2;
    Fixed.Rows = 3;
    const TvekPDF417Symbol C = Encode("A text longer than six codewords can hold", Fixed);
    EXPECT_EQ(C.Rows, 3);
    EXPECT_GT(C.Columns, 2);
    EXPECT_TRUE(Decode(C).Found);

    // Level 0 asked, but the spare room goes to error correction.
    TvekPDF417Options Low;
    Low.ErrorCorrection = Level0;
    Low.Columns = 10;
    Low.Rows = 20;
    const TvekPDF417Symbol D = Encode("spare", Low);
    EXPECT_EQ(D.Columns, 10);
    EXPECT_EQ(D.Rows, 20);
    // The descriptor includes padding, so 200 minus it is exactly the room given to error
    // correction.
    EXPECT_EQ(D.ErrorLevel, TvekPDF417Encoder::MaxPossibleErrorLevel(200 - D.Codewords[0]));
    EXPECT_GT(D.ErrorLevel, 0);
    // Ten data columns, two row indicators and the start pattern are 17 modules each, and the stop
    // pattern is 18: 239 in all, hence 30 bytes per row below.
    EXPECT_EQ(D.Width, 17 * 13 + 18);
    EXPECT_EQ(D.Image.size(), 30 * 20);
    EXPECT_TRUE(Decode(D).Found);

    TvekPDF417Options Flat;
    Flat.AspectRatio = 0;
    // Called without the helper, because the next line reads the ratio the encoder wrote back.
    const TvekPDF417Symbol E = TvekPDF417Encoder::Encode("ratio", Flat);
    EXPECT_DOUBLE_EQ(Flat.AspectRatio, 0.001);
    EXPECT_EQ(E.Columns, 30);

    // Odd inputs still give a readable symbol: no ratio at all, a module of negative width.
    TvekPDF417Options Odd;
    Odd.AspectRatio = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(Decode(TvekPDF417Encoder::Encode("odd ratio", Odd)).Found);
    EXPECT_DOUBLE_EQ(Odd.AspectRatio, 0.001);
    // Restores a usable ratio so that only the module width is odd in this case.
    Odd.AspectRatio = 0.5;
    Odd.PixelWidth = -2;
    const TvekPDF417Symbol F = TvekPDF417Encoder::Encode("odd module", Odd);
    EXPECT_GE(F.Columns, 1);
    EXPECT_TRUE(Decode(F).Found);
}

TEST(PDF417Encoder, Failures) {
    struct Case {
        QByteArray Bytes;
        PDF417CompactionMode Mode;
        QString Message;
    };
    // Two letters share a codeword, so 1900 need about 950; 1200 bytes need 1000; 2800 digits, at
    // 15 codewords per 44, need over 945. Each exceeds 928 before any error correction.
    const Case Cases[] = {
        {QByteArray(), AutoCompaction, TvekPDF417Encoder::TextIsNull()},
        {QByteArray(5421, 'A'), AutoCompaction, TvekPDF417Encoder::TextTooBig()},
        {QByteArray(1900, 'a'), TextComp, TvekPDF417Encoder::TextTooBig()},
        {RandomBytes(1200, 3), AutoCompaction, TvekPDF417Encoder::TextTooBig()},
        {QByteArray(2800, '7'), AutoCompaction, TvekPDF417Encoder::TextTooBig()},
        {"12a45", Numeric, TvekPDF417Encoder::NotNumeric()},
    };
    for (const Case& C : Cases) {
        TvekPDF417Options Options;
        Options.CompactionMode = C.Mode;
        try {
            TvekPDF417Encoder::Encode(C.Bytes, Options);
            // Reached only if Encode returns normally. It is not fatal, so the remaining cases
            // still run.
            ADD_FAILURE() << "no failure for " << C.Message.toStdString();
        } catch (const EvekPDF417Error& E) {
            EXPECT_EQ(E.Message(), C.Message);
        }
    }
}
