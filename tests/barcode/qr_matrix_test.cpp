// The QR matrix: function patterns, format and version information, the eight masks read back by an
// independent reader, and the four penalty rules that choose among them.

#include "barcode/ZXingQRCode.h"
#include "tests/support/BarcodeReader.h"
#include <QtGui/QImage>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vekora;

namespace {

TByteMatrix MatrixOf(const QStringList& Rows) {
    TByteMatrix M(int(Rows.first().size()), int(Rows.size()));
    for (int Y = 0; Y < Rows.size(); ++Y)
        for (int X = 0; X < Rows[Y].size(); ++X) M.SetInteger(X, Y, Rows[Y][X] == u'1' ? 1 : 0);
    return M;
}

// The codeword stream of a text, ready for placement.
TBitArray FinalStream(const QString& Text, const TErrorCorrectionLevel& Level, int& Version) {
    TEncoder Encoder;
    TQRCode QRCode;
    Encoder.Encode(Text, qrAuto, Level, QRCode);
    Version = QRCode.FVersion;
    const auto V = TVersion::GetVersionForNumber(Version);
    TBitArray Bits;
    Bits.AppendBits(4, 4); // byte mode
    const QByteArray Bytes = Text.toLatin1();
    Bits.AppendBits(std::uint32_t(Bytes.size()), CharacterCountBits(TMode::Byte, Version));
    for (char C : Bytes) Bits.AppendBits(std::uint8_t(C), 8);
    Encoder.TerminateBits(V->DataCodewords(Level), Bits);
    return Encoder.InterleaveWithECBytes(Bits, V->TotalCodewords, V->DataCodewords(Level),
                                         V->GetECBlocksForLevel(Level).GetNumBlocks());
}

QImage Picture(const TByteMatrix& M, int Scale = 4, int Quiet = 4) {
    QImage Image((M.Width() + 2 * Quiet) * Scale, (M.Height() + 2 * Quiet) * Scale,
                 QImage::Format_Grayscale8);
    Image.fill(255);
    for (int Y = 0; Y < M.Height(); ++Y)
        for (int X = 0; X < M.Width(); ++X)
            if (M.Get(X, Y) == 1)
                for (int DY = 0; DY < Scale; ++DY)
                    std::fill_n(Image.scanLine((Y + Quiet) * Scale + DY) + (X + Quiet) * Scale, Scale,
                                uchar(0));
    return Image;
}

bool IsAlignmentPattern(const TByteMatrix& M, int CX, int CY) {
    for (int DY = -2; DY <= 2; ++DY)
        for (int DX = -2; DX <= 2; ++DX) {
            const bool Ring = std::max(std::abs(DX), std::abs(DY)) == 1;
            if (M.Get(CX + DX, CY + DY) != (Ring ? 0 : 1)) return false;
        }
    return true;
}

} // namespace

// The result records mode, level, version, mask and matrix; the widths and counts it also has stay unset.
TEST(QRMatrix, TheResultHoldsVersionMaskAndMatrixOnly) {
    TQRCode QRCode;
    EXPECT_EQ(QRCode.FMode, TMode::Terminator);
    EXPECT_FALSE(QRCode.FMatrix);
    EXPECT_FALSE(QRCode.FQRCodeError);
    const auto Unset = [&] {
        return std::vector<int>{QRCode.FMatrixWidth, QRCode.FNumTotalBytes, QRCode.FNumDataBytes,
                                QRCode.FNumECBytes, QRCode.FNumRSBlocks};
    };
    EXPECT_EQ(QRCode.FVersion, -1);
    EXPECT_EQ(QRCode.FMaskPattern, -1);
    EXPECT_EQ(Unset(), std::vector<int>(5, -1));

    TEncoder Encoder;
    const TErrorCorrectionLevel Q = TErrorCorrectionLevel::ForLevel(ecQ);
    Encoder.Encode(QStringLiteral("HELLO WORLD"), qrAuto, Q, QRCode);
    ASSERT_FALSE(Encoder.EncoderError());
    EXPECT_EQ(QRCode.FMode, TMode::Alphanumeric);
    EXPECT_EQ(QRCode.FECLevel.FBits, Q.FBits);
    EXPECT_EQ(QRCode.FECLevel.FOrdinal, Q.FOrdinal);
    EXPECT_EQ(QRCode.FVersion, 1);
    EXPECT_GE(QRCode.FMaskPattern, 0);
    EXPECT_LE(QRCode.FMaskPattern, 7);
    ASSERT_TRUE(QRCode.FMatrix);
    EXPECT_EQ(QRCode.FMatrix->Width(), 21);
    EXPECT_EQ(Unset(), std::vector<int>(5, -1));
    EXPECT_FALSE(QRCode.FQRCodeError);

    // A second matrix replaces the first.
    QRCode.SetMatrix(std::make_unique<TByteMatrix>(25, 25));
    EXPECT_EQ(QRCode.FMatrix->Width(), 25);
}

TEST(QRMatrix, PlacesFunctionPatternsByVersion) {
    const TErrorCorrectionLevel M = TErrorCorrectionLevel::ForLevel(ecM);
    TByteMatrix V1(21, 21);
    TMatrixUtil Util1;
    Util1.BuildMatrix(TBitArray(), M, 1, 0, V1);
    EXPECT_EQ(V1.Get(8, 13), 1); // the dark module
    EXPECT_FALSE(Util1.Error());
    // Finder patterns with their separators in three corners.
    for (const auto& Corner : {std::pair{0, 0}, std::pair{14, 0}, std::pair{0, 14}}) {
        EXPECT_EQ(V1.Get(Corner.first + 3, Corner.second + 3), 1);
        EXPECT_EQ(V1.Get(Corner.first + 1, Corner.second + 1), 0);
        EXPECT_EQ(V1.Get(Corner.first, Corner.second), 1);
    }
    EXPECT_EQ(V1.Get(7, 7), 0);
    EXPECT_EQ(V1.Get(13, 7), 0);
    EXPECT_EQ(V1.Get(7, 13), 0);

    // Both copies of the format information, read in the standard's order (bit 14 first).
    const int Format = TMatrixUtil::TypeInfoBits(M, 0);
    int First = 0, Second = 0;
    for (int X = 0; X <= 8; ++X)
        if (X != 6) First = First * 2 + V1.Get(X, 8);
    for (int Y = 7; Y >= 0; --Y)
        if (Y != 6) First = First * 2 + V1.Get(8, Y);
    for (int Y = 20; Y >= 14; --Y) Second = Second * 2 + V1.Get(8, Y);
    for (int X = 13; X <= 20; ++X) Second = Second * 2 + V1.Get(X, 8);
    EXPECT_EQ(First, Format);
    EXPECT_EQ(Second, Format);

    TByteMatrix V7(45, 45);
    TMatrixUtil Util7;
    Util7.BuildMatrix(TBitArray(), M, 7, -1, V7);
    EXPECT_FALSE(Util7.Error());
    int Patterns = 0;
    for (int CY : {6, 22, 38})
        for (int CX : {6, 22, 38}) {
            const bool Finder = (CX == 6 && CY == 6) || (CX == 38 && CY == 6) || (CX == 6 && CY == 38);
            EXPECT_EQ(IsAlignmentPattern(V7, CX, CY), !Finder) << CX << "," << CY;
            Patterns += IsAlignmentPattern(V7, CX, CY);
        }
    EXPECT_EQ(Patterns, 6);
    // Version information: both 6 x 3 blocks hold the 18 bits of version 7.
    const int Bits = TMatrixUtil::VersionInfoBits(7);
    for (int I = 0; I < 6; ++I)
        for (int J = 0; J < 3; ++J) {
            EXPECT_EQ(V7.Get(I, 34 + J), (Bits >> (3 * I + J)) & 1);
            EXPECT_EQ(V7.Get(34 + J, I), (Bits >> (3 * I + J)) & 1);
        }
    // Timing patterns alternate between the finders.
    for (int I = 8; I <= 36; ++I) {
        EXPECT_EQ(V7.Get(I, 6), I % 2 == 0 ? 1 : 0) << I;
        EXPECT_EQ(V7.Get(6, I), I % 2 == 0 ? 1 : 0) << I;
    }
}

TEST(QRMatrix, FormatAndVersionInformationCarryTheirBchCodes) {
    // ISO/IEC 18004 Annex C: the format words of mask 0 at the four levels, and version words.
    EXPECT_EQ(TMatrixUtil::TypeInfoBits(TErrorCorrectionLevel::ForLevel(ecM), 0), 0x5412);
    EXPECT_EQ(TMatrixUtil::TypeInfoBits(TErrorCorrectionLevel::ForLevel(ecL), 0), 0x77C4);
    EXPECT_EQ(TMatrixUtil::TypeInfoBits(TErrorCorrectionLevel::ForLevel(ecQ), 0), 0x355F);
    EXPECT_EQ(TMatrixUtil::TypeInfoBits(TErrorCorrectionLevel::ForLevel(ecH), 0), 0x1689);
    EXPECT_EQ(TMatrixUtil::TypeInfoBits(TErrorCorrectionLevel::ForLevel(ecL), 7), 0x6976);
    EXPECT_EQ(TMatrixUtil::VersionInfoBits(7), 0x07C94);
    EXPECT_EQ(TMatrixUtil::VersionInfoBits(40), 0x28C69);
}

TEST(QRMatrix, EveryMaskAndLevelReadsBack) {
    // The same stream under each of the eight masks at each level: a reader that finds the text has
    // read the format information and undone the mask.
    // Long enough for version information at every level (version 8 at L to 12 at H).
    const QString Text =
        QStringLiteral("Masks and levels: 0123456789 abcdefghijklmnopqrstuvwxyz ").repeated(3);
    for (TQRErrorLevels L : {ecL, ecM, ecQ, ecH}) {
        const TErrorCorrectionLevel Level = TErrorCorrectionLevel::ForLevel(L);
        int Version = 0;
        const TBitArray Stream = FinalStream(Text, Level, Version);
        const auto V = TVersion::GetVersionForNumber(Version);
        ASSERT_EQ(Stream.GetSizeInBytes(), V->TotalCodewords);
        for (int Mask = 0; Mask < 8; ++Mask) {
            TByteMatrix Matrix(V->GetDimension(), V->GetDimension());
            TMatrixUtil Util;
            Util.BuildMatrix(Stream, Level, Version, Mask, Matrix);
            EXPECT_FALSE(Util.Error());
            const auto Read = vek_test::ReadBarcode(Picture(Matrix), vek_test::BarcodeHints("QRCode"));
            EXPECT_TRUE(Read.Found) << "level " << L << " mask " << Mask << ": " << Read.Error.toStdString();
            EXPECT_EQ(Read.Text, Text) << "level " << L << " mask " << Mask;
        }
    }
}

TEST(QRMatrix, MasksInvertByRowAndColumn) {
    // Masks 1, 2 and 4 tell row from column: x is the column, y the row.
    EXPECT_TRUE(TMaskUtil::GetDataMaskBit(1, 1, 2));
    EXPECT_FALSE(TMaskUtil::GetDataMaskBit(1, 2, 1));
    EXPECT_TRUE(TMaskUtil::GetDataMaskBit(2, 3, 1));
    EXPECT_FALSE(TMaskUtil::GetDataMaskBit(2, 1, 3));
    EXPECT_TRUE(TMaskUtil::GetDataMaskBit(4, 3, 2));  // (2 / 2 + 3 / 3) even
    EXPECT_FALSE(TMaskUtil::GetDataMaskBit(4, 2, 3)); // (3 / 2 + 2 / 3) odd
    EXPECT_TRUE(TMaskUtil::GetDataMaskBit(5, 4, 3));  // 12 mod 2 + 12 mod 3 = 0
    EXPECT_FALSE(TMaskUtil::GetDataMaskBit(5, 1, 3));
    EXPECT_TRUE(TMaskUtil::GetDataMaskBit(6, 1, 1));  // (1 + 1) mod 2 = 0
    EXPECT_FALSE(TMaskUtil::GetDataMaskBit(7, 1, 1)); // (0 + 1) mod 2 = 1
}

TEST(QRMaskPenalty, ScoresEachRuleOnSmallMatrices) {
    const struct {
        int Rule;
        QStringList Rows;
        int Penalty;
    } Cases[] = {
        {1, {"1111111"}, 5},                         // a run of 7
        {1, {"0000000"}, 5},                         // light runs count as well
        {1, {"11111011111"}, 6},                     // two runs of 5
        {1, {"0001111", "1110000"}, 0},              // runs never continue into the next row
        {1, {"1", "1", "1", "1", "1", "1", "1"}, 5}, // columns as well
        {2, {"111", "111", "111"}, 12},              // four overlapping blocks
        {2, {"101", "010", "101"}, 0},
        {3, {"10111010000"}, 40},     // followed by four light modules
        {3, {"00001011101"}, 40},     // preceded by them
        {3, {"000010111010000"}, 40}, // both: counted once
        {3, {"1011101000"}, 0},       // three light modules are not enough
        {3, {"0001011101000"}, 0},
        {3, {"1", "0", "1", "1", "1", "0", "1", "0", "0", "0", "0"}, 40},
    };
    for (const auto& Case : Cases) {
        const TByteMatrix M = MatrixOf(Case.Rows);
        const int Penalty = Case.Rule == 1   ? TEncoder::ApplyMaskPenaltyRule1(M)
                            : Case.Rule == 2 ? TEncoder::ApplyMaskPenaltyRule2(M)
                                             : TEncoder::ApplyMaskPenaltyRule3(M);
        EXPECT_EQ(Penalty, Case.Penalty)
            << "rule " << Case.Rule << ": " << Case.Rows.join(u'/').toStdString();
    }
}

TEST(QRMaskPenalty, BalanceScoresEveryWholeFivePercentFromHalf) {
    const struct {
        int Dark, Total, Penalty;
    } Cases[] = {{573, 1000, 10}, {45, 100, 10}, {52, 100, 0}, {55, 100, 10},
                 {549, 1000, 0},  {30, 100, 40}, {0, 100, 100}};
    for (const auto& Case : Cases) {
        TByteMatrix M(Case.Total, 1);
        for (int X = 0; X < Case.Dark; ++X) M.SetInteger(X, 0, 1);
        EXPECT_EQ(TEncoder::ApplyMaskPenaltyRule4(M), Case.Penalty) << Case.Dark << "/" << Case.Total;
    }
}

TEST(QRMaskPenalty, TheLowestScoreWinsAndTiesKeepTheLowerMask) {
    for (const QString& Text : {QStringLiteral("A"), QStringLiteral("Tie break"), QString(60, u'x')}) {
        const TErrorCorrectionLevel Level = TErrorCorrectionLevel::ForLevel(ecQ);
        int Version = 0;
        const TBitArray Stream = FinalStream(Text, Level, Version);
        const int Side = 17 + 4 * Version;
        int Best = -1, BestScore = 0;
        for (int Mask = 0; Mask < 8; ++Mask) {
            TByteMatrix M(Side, Side);
            TMatrixUtil().BuildMatrix(Stream, Level, Version, Mask, M);
            const int Score = TEncoder::CalculateMaskPenalty(M);
            if (Best < 0 || Score < BestScore) {
                Best = Mask;
                BestScore = Score;
            }
        }
        TByteMatrix Scratch(Side, Side);
        EXPECT_EQ(TEncoder().ChooseMaskPattern(Stream, Level, Version, Scratch), Best) << Text.toStdString();
    }
}
