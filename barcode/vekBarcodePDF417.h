#pragma once
// PDF417 symbols (ISO/IEC 15438): the text's bytes are cut into text, numeric and byte segments,
// compacted into codewords, given Reed-Solomon error correction modulo 929, laid out in rows and
// columns and written as a module image (one module per row; the drawing stretches rows by the module
// height).

#include "barcode/vekBarcode2DBase.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <vector>

namespace vekora {

VEK_ENUM(PDF417ErrorCorrection, AutoCorr, Level0, Level1, Level2, Level3, Level4, Level5, Level6, Level7,
         Level8)
VEK_ENUM(PDF417CompactionMode, AutoCompaction, TextComp, Numeric, Binary)

VEK_DECLARE_EXCEPTION(EvekPDF417Error, Exception)

extern const quint32 vekPDF417Patterns[3][929];

// What the symbol is asked to be. AspectRatio is height to width; Columns and Rows 0 mean automatic
// (both must be set to take effect). The module size only steers the automatic shape.
struct TvekPDF417Options {
    double AspectRatio = 0.5;
    int Columns = 0;
    int Rows = 0;
    PDF417ErrorCorrection ErrorCorrection = AutoCorr;
    PDF417CompactionMode CompactionMode = AutoCompaction;
    int PixelWidth = 2;
    int PixelHeight = 8;
};

// One finished symbol.
struct TvekPDF417Symbol {
    int Columns = 0;    // data columns
    int Rows = 0;       // rows of the symbol
    int ErrorLevel = 0; // level in use, 0..8
    // Length descriptor, data, padding, then the error-correction codewords.
    std::vector<int> Codewords;
    int Width = 0; // in modules: start, left indicator, data columns, right indicator, stop
    int Height = 0;
    // Height rows of (Width + 7) / 8 bytes, the leftmost module in the high bit, a set bit dark.
    QByteArray Image;
};

// One run of the text that is compacted one way: 'T' text, 'N' numeric, 'B' byte; End is exclusive.
struct TvekPDF417Segment {
    char Type;
    int Start;
    int End;
    int Length() const { return End - Start; }
};

class TvekPDF417Encoder {
public:
    // Texts of the failures, shown by the report object in place of the symbol.
    static QString TextIsNull() { return QStringLiteral("Text cannot be null."); }
    static QString TextTooBig() { return QStringLiteral("The text is too big."); }
    static QString NotNumeric() { return QStringLiteral("Numeric compaction takes digits only."); }

    // The aspect ratio is taken into 0.001..1000 (the caller keeps the taken value). Raises
    // EvekPDF417Error with one of the texts above.
    static TvekPDF417Symbol Encode(const QByteArray& Bytes, TvekPDF417Options& Options);

    // Segmentation of the text into compaction modes.
    static std::vector<TvekPDF417Segment> BreakString(const QByteArray& Bytes, PDF417CompactionMode Mode);
    // The data codewords (without the length descriptor) of the segmented text.
    static std::vector<int> Assemble(const QByteArray& Bytes, const std::vector<TvekPDF417Segment>& Segments);
    // The error-correction codewords of the given level for the data codewords.
    static std::vector<int> ErrorCorrection(const std::vector<int>& Data, int Level);
    static int MaxPossibleErrorLevel(int Remaining);
};

// The PDF417 generator of the 2-D barcode object: the text in its code page becomes the base's module
// image, encoded anew on every change of text or option. A text it cannot encode keeps the previous
// symbol and sets the error text, which the object shows instead.
class TvekBarcodePDF417 : public TvekBarcode2DBase {
    VEK_CLASS(TvekBarcodePDF417, TvekBarcode2DBase)
public:
    // Modules 2 x 8 pixel units, the base's text "12345678" encoded at once.
    explicit TvekBarcodePDF417(TComponent* AOwner = nullptr);
    static void DeclareProperties(TPropertyBuilder& P);

    // The base's settings, then the PDF417 options, and one encoding of the result.
    void Assign(TPersistent* Source) override;
    void SetText(const QString& Value) override;
    // Encodes the text with the current options.
    void Initialize();

    double AspectRatio() const { return FOptions.AspectRatio; }
    void SetAspectRatio(double Value);
    int Columns() const { return FOptions.Columns; }
    void SetColumns(int Value);
    int Rows() const { return FOptions.Rows; }
    void SetRows(int Value);
    PDF417ErrorCorrection ErrorCorrection() const { return FOptions.ErrorCorrection; }
    void SetErrorCorrection(PDF417ErrorCorrection Value);
    int CodePage() const { return FCodePage; }
    void SetCodePage(int Value);
    PDF417CompactionMode CompactionMode() const { return FOptions.CompactionMode; }
    void SetCompactionMode(PDF417CompactionMode Value);

    // The last symbol made (codewords, shape and level).
    const TvekPDF417Symbol& Symbol() const { return FSymbol; }

private:
    TvekPDF417Options FOptions;
    int FCodePage = 437;
    TvekPDF417Symbol FSymbol;
};

} // namespace vekora
