#pragma once
// DataMatrix ECC200 symbols (ISO/IEC 16022): the text's bytes become data codewords in one of six
// encodations, pads fill the chosen symbol, Reed-Solomon blocks over GF(256) follow, and the codewords
// are placed into the mapping matrix and drawn with the finder and clock patterns of every region.

#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <vector>

namespace vekora {

VEK_ENUM(DatamatrixEncoding, Auto, Ascii, C40, Txt, Base256, X12, Edifact)
VEK_ENUM(DatamatrixSymbolSize, AutoSize, Size10x10, Size12x12, Size8x18, Size14x14, Size8x32, Size16x16,
         Size12x26, Size18x18, Size20x20, Size12x36, Size22x22, Size16x36, Size24x24, Size26x26, Size16x48,
         Size32x32, Size36x36, Size40x40, Size44x44, Size48x48, Size52x52, Size64x64, Size72x72, Size80x80,
         Size88x88, Size96x96, Size104x104, Size120x120, Size132x132, Size144x144)

VEK_DECLARE_EXCEPTION(EvekDataMatrixError, Exception)

// One symbol size: modules with finder and clock patterns, one data region with its borders, data
// capacity, data codewords of one interleaved block and error-correction codewords of each block.
struct TvekDataMatrixSize {
    int Height, Width;
    int RegionHeight, RegionWidth;
    int Capacity;
    int BlockLength;
    int EccPerBlock;
};

// The sizes in the order of DatamatrixSymbolSize from Size10x10 on.
extern const TvekDataMatrixSize vekDataMatrixSizes[30];

// The encodation routines: Length bytes of Text from Start become codewords in Buffer from Pos on, at
// most Capacity of them. Result: the number written, or -1 when the text does not fit.
int vekDmAsciiEncodation(const QByteArray& Text, int Start, int Length, quint8* Buffer, int Pos,
                         int Capacity);
int vekDmC40OrTextEncodation(const QByteArray& Text, int Start, int Length, quint8* Buffer, int Pos,
                             int Capacity, bool IsC40);
int vekDmB256Encodation(const QByteArray& Text, int Start, int Length, quint8* Buffer, int Pos, int Capacity);
int vekDmX12Encodation(const QByteArray& Text, int Start, int Length, quint8* Buffer, int Pos, int Capacity);
int vekDmEdifactEncodation(const QByteArray& Text, int Start, int Length, quint8* Buffer, int Pos,
                           int Capacity);
// The encodation chosen by Encoding; with Auto the shortest of all six (the earlier in the order
// ASCII, Text, C40, Base 256, X12, EDIFACT on a tie). The buffer then holds the winner's codewords.
int vekDmGetEncodation(const QByteArray& Text, int Start, int Length, quint8* Buffer, int Pos, int Capacity,
                       DatamatrixEncoding Encoding);

struct TvekDataMatrixSymbol {
    int Width = 0;
    int Height = 0;
    DatamatrixSymbolSize Size = AutoSize;
    // Data (with pads) then error-correction codewords.
    std::vector<quint8> Codewords;
    // Height rows of (Width + 7) / 8 bytes, the leftmost module in the high bit, a set bit dark.
    QByteArray Image;
};

class TvekDataMatrixEncoder {
public:
    static QString TextTooBig() { return QStringLiteral("The text is too big."); }
    // The fixed size's text keeps its leading blank: applications may compare with it.
    static QString TextTooBigForSize() { return QStringLiteral(" The text is too big."); }

    // Splits the escapes off a text: a leading "&1;" is the FNC1 of a GS1 symbol, any other "&1;" the
    // group separator. The caller's text stays as it is.
    static QString ReplaceControlCodes(const QString& Text, bool& Fnc1);

    // The symbol of the bytes, FNC1 first when asked. Raises EvekDataMatrixError when the text does not
    // fit the size.
    static TvekDataMatrixSymbol Encode(const QByteArray& Bytes, bool Fnc1, DatamatrixSymbolSize Size,
                                       DatamatrixEncoding Encoding);

    // The error-correction codewords of one block.
    static std::vector<quint8> ReedSolomonBlock(const std::vector<quint8>& Data, int EccCount);
};

} // namespace vekora
