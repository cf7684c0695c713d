#pragma once
// QR Code (ISO/IEC 18004, model 2, versions 1 to 40): the encoder that turns a text into the codeword
// stream of a symbol, the matrix builder that places the stream with its function patterns and chooses
// the data mask, and TZXingQRCode, the facade that re-encodes whenever its text or an option changes.

#include "rtl/TypInfo.h"
#include <QtCore/QString>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace vekora {

VEK_ENUM(TQRCodeEncoding, qrAuto, qrNumeric, qrAlphanumeric, qrISO88591, qrUTF8NoBOM, qrUTF8BOM, qrShift_JIS)
VEK_ENUM(TQRErrorLevels, ecL, ecM, ecQ, ecH)

// The segment modes; the encoder writes numeric, alphanumeric, byte, ECI and Kanji segments.
enum class TMode {
    Terminator,
    Numeric,
    Alphanumeric,
    StructuredAppend,
    Byte,
    ECI,
    Kanji,
    FNC1FirstPosition,
    FNC1SecondPosition,
    Hanzi
};

// The 4-bit mode indicator.
int ModeIndicator(TMode Mode);
// Width of the character count for a version (1 to 40).
int CharacterCountBits(TMode Mode, int Version);
// The value of a character in the 45-character alphanumeric set, -1 outside it.
int AlphanumericCode(int Code);

// ECI assignment numbers and the code pages that carry their texts; unknown ECIs have code page 0,
// unknown code pages ECI 3 (ISO 8859-1); ECI 2 is the DOS page 437. ECI 25 is UTF-16 big-endian
// (1201); 1200 counts as UTF-16 too.
int CodePageFromECI(int ECI);
int ECIFromCodePage(int CodePage);

// A growable bit sequence; bit i lies in word i / 32 at weight 2^(i % 32).
class TBitArray {
public:
    int GetSize() const { return FSize; }
    int GetSizeInBytes() const { return (FSize + 7) / 8; }
    bool Get(int Index) const { return (FBits[std::size_t(Index) / 32] >> (Index % 32)) & 1u; }
    void AppendBit(bool Bit);
    // The lowest Count bits of Value, most significant first (Count 0 to 32).
    void AppendBits(std::uint32_t Value, int Count);
    void AppendBitArray(const TBitArray& Other);
    // Fills Count bytes of Bytes from Offset with the bits from BitOffset, first bit most significant.
    void ToBytes(int BitOffset, std::vector<std::uint8_t>& Bytes, int Offset, int Count) const;
    void XorOperation(const TBitArray& Other);
    void Clear();

private:
    std::vector<std::uint32_t> FBits;
    int FSize = 0;
};

// The format-information level indicator (L 1, M 0, Q 3, H 2) and the level's index into a version's
// block table (L 0 ... H 3).
struct TErrorCorrectionLevel {
    int FBits = 0;
    int FOrdinal = 0;
    static TErrorCorrectionLevel ForLevel(TQRErrorLevels Level);
};

struct TECB {
    int Count = 0;
    int DataCodewords = 0;
};

struct TECBlocks {
    int ECCodewordsPerBlock = 0;
    std::vector<TECB> Blocks; // one or two groups
    int GetNumBlocks() const;
    int GetTotalECCodewords() const { return ECCodewordsPerBlock * GetNumBlocks(); }
};

// One version: alignment pattern centres (ISO/IEC 18004 Annex E) and error-correction blocks per level
// (Table 9).
class TVersion {
public:
    // Versions 1 to 40; nil otherwise.
    static std::unique_ptr<TVersion> GetVersionForNumber(int Number);
    // The first version whose data capacity at the level holds Bits; nil when none does.
    static std::unique_ptr<TVersion> ChooseVersion(int Bits, const TErrorCorrectionLevel& Level);

    int VersionNumber = 0;
    std::vector<int> AlignmentPatternCenters;
    TECBlocks ECBlocks[4];
    int TotalCodewords = 0;

    int GetDimension() const { return 17 + 4 * VersionNumber; }
    const TECBlocks& GetECBlocksForLevel(const TErrorCorrectionLevel& Level) const {
        return ECBlocks[Level.FOrdinal];
    }
    int DataCodewords(const TErrorCorrectionLevel& Level) const {
        return TotalCodewords - GetECBlocksForLevel(Level).GetTotalECCodewords();
    }
};

// GF(256) with the primitive polynomial 0x11D and generator base 0, the field of QR Code.
class TGenericGF {
public:
    static const TGenericGF& QRCodeField256();
    int Exp(int A) const { return FExpTable[std::size_t(A)]; }
    int Log(int A) const { return FLogTable[std::size_t(A)]; }
    int Multiply(int A, int B) const;
    int Inverse(int A) const;
    int Size() const { return FSize; }
    int GeneratorBase() const { return FGeneratorBase; }

private:
    TGenericGF(int Primitive, int Size, int GeneratorBase);
    std::vector<int> FExpTable, FLogTable;
    int FSize, FPrimitive, FGeneratorBase;
};

// A polynomial over a field, coefficients most significant first, without leading zeros.
class TGenericGFPoly {
public:
    TGenericGFPoly(const TGenericGF* Field, std::vector<int> Coefficients);
    static TGenericGFPoly BuildMonomial(const TGenericGF* Field, int Degree, int Coefficient);
    const std::vector<int>& Coefficients() const { return FCoefficients; }
    int GetDegree() const { return int(FCoefficients.size()) - 1; }
    bool IsZero() const { return FCoefficients[0] == 0; }
    int GetCoefficient(int Degree) const {
        return FCoefficients[FCoefficients.size() - 1 - std::size_t(Degree)];
    }
    TGenericGFPoly AddOrSubtract(const TGenericGFPoly& Other) const;
    TGenericGFPoly Multiply(const TGenericGFPoly& Other) const;
    TGenericGFPoly MultiplyByMonomial(int Degree, int Coefficient) const;
    // Quotient and remainder.
    std::pair<TGenericGFPoly, TGenericGFPoly> Divide(const TGenericGFPoly& Other) const;

private:
    const TGenericGF* FField;
    std::vector<int> FCoefficients;
};

class TReedSolomonEncoder {
public:
    explicit TReedSolomonEncoder(const TGenericGF& Field);
    // ToEncode holds the data codewords and then ECBytes places that receive the error correction.
    void Encode(std::vector<int>& ToEncode, int ECBytes);

private:
    const TGenericGFPoly& BuildGenerator(int Degree);
    const TGenericGF* FField;
    std::vector<TGenericGFPoly> FCachedGenerators; // by degree
};

// Modules by column x and row y: 0 light, 1 dark, 255 not yet set.
class TByteMatrix {
public:
    TByteMatrix(int Width, int Height);
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // -1 for a module not yet set.
    int Get(int X, int Y) const {
        const int V = FBytes[std::size_t(Y) * std::size_t(FWidth) + std::size_t(X)];
        return V == 255 ? -1 : V;
    }
    std::uint8_t Raw(int X, int Y) const {
        return FBytes[std::size_t(Y) * std::size_t(FWidth) + std::size_t(X)];
    }
    void SetBoolean(int X, int Y, bool Value) { SetInteger(X, Y, Value ? 1 : 0); }
    void SetInteger(int X, int Y, int Value) {
        FBytes[std::size_t(Y) * std::size_t(FWidth) + std::size_t(X)] = std::uint8_t(Value);
    }
    void Clear(std::uint8_t Value);

private:
    int FWidth, FHeight;
    std::vector<std::uint8_t> FBytes;
};

class TMaskUtil {
public:
    // Whether mask pattern Mask (0 to 7) inverts the module at column X, row Y.
    static bool GetDataMaskBit(int Mask, int X, int Y);
};

class TMatrixUtil {
public:
    // Builds the whole symbol (function patterns, format and version information, data) into Matrix.
    // Mask -1 places the data unmasked.
    void BuildMatrix(const TBitArray& DataBits, const TErrorCorrectionLevel& Level, int Version, int Mask,
                     TByteMatrix& Matrix);
    bool Error() const { return FMatrixUtilError; }

    // The 15 format bits (level and mask with their BCH code, XOR 0x5412) and the 18 version bits.
    static int TypeInfoBits(const TErrorCorrectionLevel& Level, int Mask);
    static int VersionInfoBits(int Version);
    static int CalculateBCHCode(int Value, int Poly);
    static int FindMSBSet(int Value);

private:
    void EmbedPositionDetectionPatternsAndSeparators(TByteMatrix& Matrix);
    void EmbedDarkDotAtLeftBottomCorner(TByteMatrix& Matrix);
    void MaybeEmbedPositionAdjustmentPatterns(int Version, TByteMatrix& Matrix);
    void EmbedTimingPatterns(TByteMatrix& Matrix);
    void EmbedTypeInfo(const TErrorCorrectionLevel& Level, int Mask, TByteMatrix& Matrix);
    void MaybeEmbedVersionInfo(int Version, TByteMatrix& Matrix);
    void EmbedDataBits(const TBitArray& DataBits, int Mask, TByteMatrix& Matrix);
    void EmbedPattern(int X0, int Y0, const char* const* Rows, int Size, TByteMatrix& Matrix);
    bool FMatrixUtilError = false;
};

// The result of one encoding.
class TQRCode {
public:
    TMode FMode = TMode::Terminator;
    TErrorCorrectionLevel FECLevel;
    int FVersion = -1;
    // The encoder fills version, mask and matrix; the matrix width and the byte and block counts are
    // not recorded and stay -1.
    int FMatrixWidth = -1;
    int FMaskPattern = -1;
    int FNumTotalBytes = -1;
    int FNumDataBytes = -1;
    int FNumECBytes = -1;
    int FNumRSBlocks = -1;
    std::unique_ptr<TByteMatrix> FMatrix;
    bool FQRCodeError = false;

    void SetECLevel(const TErrorCorrectionLevel& Level) { FECLevel = Level; }
    // Takes the matrix over; the previous one is freed.
    void SetMatrix(std::unique_ptr<TByteMatrix> Matrix) { FMatrix = std::move(Matrix); }
};

// Encodes one text. A failure (a text no version holds, characters the chosen encoding cannot carry)
// leaves EncoderError set with its message and no matrix in the result.
class TEncoder {
public:
    void SetCodepage(int CodePage) { FCodepage = CodePage; }
    void Encode(const QString& Content, TQRCodeEncoding Encoding, const TErrorCorrectionLevel& Level,
                TQRCode& QRCode);
    bool EncoderError() const { return FEncoderError; }
    const QString& ErrorMessage() const { return FErrorMessage; }

    // The mode for a content; qrAuto may be rewritten to the byte encoding it chose.
    TMode ChooseMode(const QString& Content, TQRCodeEncoding& Encoding) const;
    // The characters of Content that the mode and encoding carry.
    static QString FilterContent(const QString& Content, TMode Mode, TQRCodeEncoding Encoding);
    // The data bits of a content in a mode (ECI segments use the count width of FCodeVersion).
    void AppendBytes(const QString& Content, TMode Mode, TQRCodeEncoding Encoding, TBitArray& Bits);
    // The number of characters the count field of a non-ECI segment holds for this content.
    static int CharacterCount(const QString& Content, TMode Mode, const TBitArray& DataBits);
    void SetCodeVersion(int Version) { FCodeVersion = Version; }

    // Pads Bits to Capacity bytes: terminator, zero bits to a byte boundary, then 0xEC and 0x11.
    void TerminateBits(int Capacity, TBitArray& Bits);
    // Splits into the version's blocks, adds Reed-Solomon codewords and interleaves.
    TBitArray InterleaveWithECBytes(const TBitArray& Bits, int TotalBytes, int DataBytes, int Blocks);

    int ChooseMaskPattern(const TBitArray& Bits, const TErrorCorrectionLevel& Level, int Version,
                          TByteMatrix& Matrix);
    static int CalculateMaskPenalty(const TByteMatrix& Matrix);
    static int ApplyMaskPenaltyRule1(const TByteMatrix& Matrix);
    static int ApplyMaskPenaltyRule2(const TByteMatrix& Matrix);
    static int ApplyMaskPenaltyRule3(const TByteMatrix& Matrix);
    static int ApplyMaskPenaltyRule4(const TByteMatrix& Matrix);

private:
    void Fail(const QString& Message);
    void AppendECIBytes(const QString& Content, TBitArray& Bits);
    void AppendEciFragment(const QString& Fragment, int ECI, TBitArray& Bits);

    bool FEncoderError = false;
    QString FErrorMessage;
    int FCodepage = 0;
    int FCodeVersion = 0;
    bool FCountOverflow = false; // an ECI segment's byte count passed its field
};

// The messages of a failed encoding.
QString QRTextTooBigMessage();
QString QRUnencodableMessage();

using T2DBooleanArray = std::vector<std::vector<bool>>; // [column][row], true = dark

// One complete encoding into Grid; false with the reason in Error when the text cannot be encoded (the
// grid is then left as it was).
bool GenerateQRCode(const QString& Text, TQRCodeEncoding Encoding, const TErrorCorrectionLevel& Level,
                    T2DBooleanArray& Grid, int CodePage, QString* Error = nullptr);

// Keeps a text and the options and holds the symbol of their current values.
class TZXingQRCode {
public:
    const QString& Data() const { return FData; }
    void SetData(const QString& Value);
    TQRCodeEncoding Encoding() const { return FEncoding; }
    void SetEncoding(TQRCodeEncoding Value);
    int CodePage() const { return FCodePage; }
    void SetCodePage(int Value);
    TQRErrorLevels ErrorLevels() const { return FErrorLevels; }
    // Re-encodes even for the current value.
    void SetErrorLevels(TQRErrorLevels Value);
    int QuietZone() const { return FQuietZone; }
    // 0 to 100 modules on each side; other values are ignored.
    void SetQuietZone(int Value);

    // Side of the symbol in modules, quiet zone included.
    int Rows() const { return FRows; }
    int Columns() const { return FColumns; }
    // Row and column counted with the quiet zone; false inside it and outside the symbol.
    bool GetIsBlack(int Row, int Column) const;
    // Why the last encoding failed; empty after a success.
    const QString& Error() const { return FError; }
    // How many encodings ran (a setter given the current value does not encode).
    int EncodeCount() const { return FEncodeCount; }

    void Update();

private:
    QString FData;
    int FRows = 0;
    int FColumns = 0;
    TQRCodeEncoding FEncoding = qrAuto;
    int FQuietZone = 4;
    T2DBooleanArray FElements;
    TQRErrorLevels FErrorLevels = ecL;
    TErrorCorrectionLevel FLevel;
    int FCodePage = 0;
    QString FError;
    int FEncodeCount = 0;
};

} // namespace vekora
