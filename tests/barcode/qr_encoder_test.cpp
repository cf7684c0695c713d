// The QR Code encoder: which mode a text gets, the bits of its segments, the refusal of texts it cannot
// carry, and the version tables.

#include "barcode/ZXingQRCode.h"
#include <QtCore/QString>
#include <gtest/gtest.h>

using namespace vekora;

namespace {

QString BitString(const TBitArray& Bits) {
    QString S;
    for (int I = 0; I < Bits.GetSize(); ++I) S += Bits.Get(I) ? u'1' : u'0';
    return S;
}

// "0111 00000011" and the like: spaces are only for reading.
QString Bits(const char* Text) {
    return QString::fromLatin1(Text).remove(u' ');
}

QString Byte(int Value) {
    return QString::number(Value, 2).rightJustified(8, u'0');
}

QString BytesOf(const QByteArray& Bytes) {
    QString S;
    for (char C : Bytes) S += Byte(std::uint8_t(C));
    return S;
}

struct TEncoded {
    bool Ok = false;
    QString Error;
    int Version = 0;
    TMode Mode = TMode::Terminator;
};

TEncoded Encode(const QString& Text, TQRCodeEncoding Encoding = qrAuto, TQRErrorLevels Level = ecL,
                int CodePage = 0) {
    TEncoder Encoder;
    Encoder.SetCodepage(CodePage);
    TQRCode QRCode;
    Encoder.Encode(Text, Encoding, TErrorCorrectionLevel::ForLevel(Level), QRCode);
    TEncoded Result;
    Result.Ok = !Encoder.EncoderError() && QRCode.FMatrix != nullptr;
    Result.Error = Encoder.ErrorMessage();
    Result.Version = QRCode.FVersion;
    Result.Mode = QRCode.FMode;
    if (Result.Ok) {
        EXPECT_EQ(QRCode.FMatrix->Width(), 17 + 4 * QRCode.FVersion);
    }
    return Result;
}

} // namespace

TEST(QREncoder, ChoosesTheModeAndRewritesOnlyTheAutomaticEncoding) {
    const struct {
        QString Content;
        TQRCodeEncoding Encoding;
        int CodePage;
        TMode Mode;
        TQRCodeEncoding Working;
    } Cases[] = {
        {"0123456789", qrAuto, 0, TMode::Numeric, qrAuto},
        {"HELLO WORLD", qrAuto, 0, TMode::Alphanumeric, qrAuto},
        {"Hello", qrAuto, 0, TMode::Byte, qrISO88591},
        {QStringLiteral("Gr\u00f6\u00dfe"), qrAuto, 0, TMode::Byte, qrISO88591},
        {QStringLiteral("5 \u20ac"), qrAuto, 0, TMode::Byte, qrUTF8NoBOM},
        {"", qrAuto, 0, TMode::Byte, qrUTF8NoBOM},
        {"x&ECI26;y", qrAuto, 0, TMode::ECI, qrAuto},
        {"123", qrAuto, 1251, TMode::ECI, qrAuto},
        // An encoding that was asked for never leads to ECI: escapes are then text.
        {"&ECI26;", qrUTF8NoBOM, 0, TMode::Byte, qrUTF8NoBOM},
        {"123", qrISO88591, 1251, TMode::Byte, qrISO88591},
        {"ABC", qrNumeric, 0, TMode::Numeric, qrNumeric},
        {"abc", qrAlphanumeric, 0, TMode::Alphanumeric, qrAlphanumeric},
        {"abc", qrShift_JIS, 0, TMode::Kanji, qrShift_JIS},
    };
    for (const auto& Case : Cases) {
        TEncoder Encoder;
        Encoder.SetCodepage(Case.CodePage);
        TQRCodeEncoding Working = Case.Encoding;
        EXPECT_EQ(Encoder.ChooseMode(Case.Content, Working), Case.Mode) << Case.Content.toStdString();
        EXPECT_EQ(Working, Case.Working) << Case.Content.toStdString();
    }
}

TEST(QREncoder, WritesTheDataBitsOfEachMode) {
    const struct {
        QString Content;
        TMode Mode;
        TQRCodeEncoding Encoding;
        QString Expected;
    } Cases[] = {
        // Three digits in 10 bits, a final pair in 7, a final digit in 4.
        {"01234567", TMode::Numeric, qrAuto, Bits("0000001100 0101011001 1000011")},
        {"1234", TMode::Numeric, qrAuto, Bits("0001111011 0100")},
        // Pairs as 45 x first + second in 11 bits, a final character in 6.
        {"AC-42", TMode::Alphanumeric, qrAuto, Bits("00111001110 11100111001 000010")},
        {QStringLiteral("\u00e9"), TMode::Byte, qrISO88591, Byte(0xE9)},
        {QStringLiteral("\u20ac"), TMode::Byte, qrUTF8NoBOM, Byte(0xE2) + Byte(0x82) + Byte(0xAC)},
        {"A", TMode::Byte, qrUTF8BOM, Byte(0xEF) + Byte(0xBB) + Byte(0xBF) + Byte(0x41)},
        // Shift JIS 0x935F and 0xE4AA, 13 bits each after the standard's compaction.
        {QStringLiteral("\u70b9\u8317"), TMode::Kanji, qrShift_JIS, Bits("0110110011111 1101010101010")},
    };
    for (const auto& Case : Cases) {
        TEncoder Encoder;
        TBitArray Out;
        Encoder.AppendBytes(Case.Content, Case.Mode, Case.Encoding, Out);
        EXPECT_FALSE(Encoder.EncoderError()) << Case.Content.toStdString();
        EXPECT_EQ(BitString(Out), Case.Expected) << Case.Content.toStdString();
    }
}

TEST(QREncoder, SplitsEciEscapesIntoSegmentsThatEachNameTheirEci) {
    // Each segment: 0111, the ECI in 8 bits, 0100, the byte count (8 bits before version 10), the bytes.
    auto Segment = [](int ECI, const QByteArray& Data, int CountBits = 8) {
        return Bits("0111") + Byte(ECI) + Bits("0100") +
               QString::number(Data.size(), 2).rightJustified(CountBits, u'0') + BytesOf(Data);
    };
    const struct {
        QString Content;
        int CodePage;
        int CodeVersion;
        QString Expected;
    } Cases[] = {
        {QStringLiteral("x&ECI26;\u00e9"), 0, 0, Segment(3, "x") + Segment(26, "\xc3\xa9")},
        {"&ECIab;z", 0, 0, Segment(3, "z")},
        {"&ECI-1;z", 0, 0, Segment(3, "z")}, // only two digits name an ECI
        {"&ECI26;", 0, 0, QString()},
        {QStringLiteral("\u0416a"), 1251, 0,
         Segment(22, "\xc6"
                     "a")},
        // UTF-16 is big-endian under ECI 25, and code page 1200 asks for it as well.
        {QStringLiteral("&ECI25;A\u20ac"), 0, 0, Segment(25, QByteArray("\0A\x20\xac", 4))},
        {QStringLiteral("A"), 1200, 0, Segment(25, QByteArray("\0A", 2))},
        {QStringLiteral("&ECI20;\u70b9"), 0, 0, Segment(20, "\x93\x5f")},
        {QStringLiteral("&ECI29;\u4e2d&ECI30;\uac00"), 0, 0,
         Segment(29, "\xd6\xd0") + Segment(30, "\xb0\xa1")},
        // From version 10 on the counts take 16 bits.
        {QStringLiteral("x&ECI26;\u00e9"), 0, 10, Segment(3, "x", 16) + Segment(26, "\xc3\xa9", 16)},
    };
    for (const auto& Case : Cases) {
        TEncoder Encoder;
        Encoder.SetCodepage(Case.CodePage);
        Encoder.SetCodeVersion(Case.CodeVersion);
        TBitArray Out;
        Encoder.AppendBytes(Case.Content, TMode::ECI, qrAuto, Out);
        EXPECT_EQ(BitString(Out), Case.Expected) << Case.Content.toStdString();
    }
}

TEST(QREncoder, RefusesTextsItCannotCarryInsteadOfDroppingCharacters) {
    const struct {
        QString Content;
        TQRCodeEncoding Encoding;
        TQRErrorLevels Level;
        QString Error;
    } Cases[] = {
        {"12a3", qrNumeric, ecL, QRUnencodableMessage()},
        {"abc", qrAlphanumeric, ecL, QRUnencodableMessage()},
        {QStringLiteral("A\u20acB"), qrISO88591, ecL, QRUnencodableMessage()},
        {"abc", qrShift_JIS, ecL, QRUnencodableMessage()}, // single-byte characters are no Kanji
        {QStringLiteral("\u00e9"), qrShift_JIS, ecL, QRUnencodableMessage()}, // not in Shift JIS at all
        {QString(7090, u'7'), qrAuto, ecL, QRTextTooBigMessage()},
        {QString(3058, u'7'), qrAuto, ecH, QRTextTooBigMessage()},
        {QString(2954, u'a'), qrAuto, ecL, QRTextTooBigMessage()},
    };
    for (const auto& Case : Cases) {
        const TEncoded Result = Encode(Case.Content, Case.Encoding, Case.Level);
        EXPECT_FALSE(Result.Ok) << Case.Content.left(10).toStdString();
        EXPECT_EQ(Result.Error, Case.Error) << Case.Content.left(10).toStdString();
    }
}

TEST(QREncoder, FillsVersionsToTheStandardsCapacities) {
    // Characters per symbol of ISO/IEC 18004 for versions 1 and 40 at levels L and H: the largest text
    // takes that version, one more character the next (or none).
    const struct {
        QChar Fill;
        TQRCodeEncoding Encoding;
        TQRErrorLevels Level;
        int Version1, Version40;
    } Cases[] = {
        {u'7', qrAuto, ecL, 41, 7089},
        {u'7', qrAuto, ecH, 17, 3057},
        {u'A', qrAuto, ecL, 25, 4296},
        {u'A', qrAuto, ecH, 10, 1852},
        {u'a', qrAuto, ecL, 17, 2953},
        {u'a', qrAuto, ecH, 7, 1273},
        {QChar(0x70b9), qrShift_JIS, ecL, 10, 1817},
        {QChar(0x70b9), qrShift_JIS, ecH, 4, 784},
    };
    for (const auto& Case : Cases) {
        const std::string Name = QString(Case.Fill).toStdString() + " level " + std::to_string(Case.Level);
        EXPECT_EQ(Encode(QString(Case.Version1, Case.Fill), Case.Encoding, Case.Level).Version, 1) << Name;
        EXPECT_EQ(Encode(QString(Case.Version1 + 1, Case.Fill), Case.Encoding, Case.Level).Version, 2)
            << Name;
        EXPECT_EQ(Encode(QString(Case.Version40, Case.Fill), Case.Encoding, Case.Level).Version, 40) << Name;
        EXPECT_FALSE(Encode(QString(Case.Version40 + 1, Case.Fill), Case.Encoding, Case.Level).Ok) << Name;
    }
}

TEST(QREncoder, EmptyTextIsAnEmptyVersionOneSymbol) {
    const TEncoded Result = Encode(QString());
    EXPECT_TRUE(Result.Ok);
    EXPECT_EQ(Result.Version, 1);
    EXPECT_EQ(Result.Mode, TMode::Byte);
}

TEST(QREncoder, EciSegmentsThatOutgrowTheirVersionMoveToTheNext) {
    // Sixty one-letter segments: 32 bits each with 8-bit counts (1920 bits, version 10 at level L holds
    // 2192), 40 bits with the 16-bit counts of version 10 (2400 bits): version 11 holds them.
    QString Sixty;
    for (int I = 0; I < 60; ++I) Sixty += QString(QChar(u'a' + I % 26)) + QStringLiteral("&ECI03;");
    const TEncoded Result = Encode(Sixty);
    EXPECT_TRUE(Result.Ok) << Result.Error.toStdString();
    EXPECT_EQ(Result.Version, 11);
    EXPECT_EQ(Result.Mode, TMode::ECI);
    // 700 segments fit version 40 with 8-bit counts (22400 bits of 23648) but not with 16-bit ones.
    QString Many;
    for (int I = 0; I < 700; ++I) Many += QStringLiteral("a&ECI03;");
    const TEncoded TooMany = Encode(Many);
    EXPECT_FALSE(TooMany.Ok);
    EXPECT_EQ(TooMany.Error, QRTextTooBigMessage());
}

TEST(QRVersion, BlockTablesAddUpToTheSymbolsCodewords) {
    // Codewords per version from the geometry alone: all modules less finder, timing, alignment, format
    // and version areas, in bytes.
    for (int V = 1; V <= 40; ++V) {
        const int Side = 17 + 4 * V;
        int Function =
            3 * 64 + 2 * (Side - 16) + 31; // finders with separators, timing, format and dark module
        if (V >= 2) {
            const int N = V / 7 + 2;
            Function += 25 * (N * N - 3) - 10 * (N - 2); // less the timing modules they cover
        }
        if (V >= 7) Function += 36;
        const int Codewords = (Side * Side - Function) / 8;
        const auto Version = TVersion::GetVersionForNumber(V);
        ASSERT_TRUE(Version);
        EXPECT_EQ(Version->TotalCodewords, Codewords) << "version " << V;
        EXPECT_EQ(int(Version->AlignmentPatternCenters.size()), V == 1 ? 0 : V / 7 + 2) << "version " << V;
        for (int L = 0; L < 4; ++L) {
            int Sum = 0;
            for (const TECB& B : Version->ECBlocks[L].Blocks)
                Sum += B.Count * (B.DataCodewords + Version->ECBlocks[L].ECCodewordsPerBlock);
            EXPECT_EQ(Sum, Codewords) << "version " << V << " level " << L;
        }
    }
    const auto V40 = TVersion::GetVersionForNumber(40);
    EXPECT_EQ(V40->DataCodewords(TErrorCorrectionLevel::ForLevel(ecL)), 2956);
    EXPECT_EQ(V40->DataCodewords(TErrorCorrectionLevel::ForLevel(ecM)), 2334);
    EXPECT_EQ(V40->DataCodewords(TErrorCorrectionLevel::ForLevel(ecQ)), 1666);
    EXPECT_EQ(V40->DataCodewords(TErrorCorrectionLevel::ForLevel(ecH)), 1276);
    EXPECT_FALSE(TVersion::GetVersionForNumber(0));
    EXPECT_FALSE(TVersion::GetVersionForNumber(41));
}

TEST(QRReedSolomon, MatchesTheStandardsExampleSymbol) {
    // ISO/IEC 18004 Annex I: "01234567" at version 1-M; data and error-correction codewords.
    std::vector<int> Block = {0x10, 0x20, 0x0C, 0x56, 0x61, 0x80, 0xEC, 0x11,
                              0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11, 0xEC, 0x11};
    Block.resize(26, 0);
    TReedSolomonEncoder Encoder(TGenericGF::QRCodeField256());
    Encoder.Encode(Block, 10);
    const std::vector<int> EC(Block.begin() + 16, Block.end());
    EXPECT_EQ(EC, (std::vector<int>{0xA5, 0x24, 0xD4, 0xC1, 0xED, 0x36, 0xC7, 0x87, 0x2C, 0x55}));
}
