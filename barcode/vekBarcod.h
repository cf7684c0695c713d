#pragma once
// The linear barcode engine: turns a text into a module string (one character per bar or space, see
// below) with the encoder of its symbology, and draws a module string with its human-readable text.
//
// Module string characters: "0" to "3" are spaces, "5" to "8" full-length bars and "A" to "D" short
// bars (two fifths of the length, PostNet), each of the width class given by the digit (0 narrow, 1 wide,
// 2 one and a half wide, 3 double wide). Encoders that think in element widths build a width string
// ("1" to "4" per element, bar first) and turn it into a module string with vekBarcodeConvert.

#include "core/platform/Graphics.h"
#include "rtl/Component.h"
#include "rtl/TypInfo.h"

#include <QtCore/QRect>
#include <QtCore/QString>
#include <memory>

namespace vekora {

class TtlScriptFont;

VEK_ENUM(TvekBarcodeType, bcCode_2_5_interleaved, bcCode_2_5_industrial, bcCode_2_5_matrix, bcCode39,
         bcCode39Extended, bcCode128A, bcCode128B, bcCode128C, bcCode93, bcCode93Extended, bcCodeMSI,
         bcCodePostNet, bcCodeCodabar, bcCodeEAN8, bcCodeEAN13, bcCodeUPC_A, bcCodeUPC_E0, bcCodeUPC_E1,
         bcCodeUPC_Supp2, bcCodeUPC_Supp5, bcCodeEAN128A, bcCodeEAN128B, bcCodeEAN128C)
VEK_ENUM(TvekCheckSumMethod, csmNone, csmModulo10)

inline constexpr int vekBarcodeTypeCount = 23;

// A symbology's display name (also its resource key) and whether its text must be digits.
struct TBCdata {
    const char* Name;
    bool num;
};
extern const TBCdata BCdata[vekBarcodeTypeCount];

VEK_ENUM(TvekBarLineType, blWhite, blBlack, blBlackHalf)

// The text marker that stands for the FNC1 function character in Code 128 and EAN-128 texts.
inline constexpr const char* vekFNC1Marker = "&FNC1;";

class TvekBarcode : public TComponent {
    VEK_CLASS(TvekBarcode, TComponent)
public:
    explicit TvekBarcode(TComponent* AOwner);
    ~TvekBarcode() override;
    static void DeclareProperties(TPropertyBuilder& P);

    // Copies the symbol's settings; the text font and its colour stay.
    void Assign(TPersistent* Source) override;

    // The module string of Text. Raises Exception with the reason when the text cannot be encoded
    // as it stands; encoders may rewrite Text (zero padding, check digit), and running again on the
    // rewritten text gives the same symbol.
    QString MakeData();
    // The symbol's width in narrow-module units times Modul (MakeData first; raises as it does).
    double GetWidth();
    // GetWidth for the published property, which has no way to raise: 0 when the text cannot be encoded.
    double Width();
    // Draws the symbol filling R, rotated by Angle about R's centre, with the text when ShowText. Zoom
    // is the canvas scale of one unit of the text band. Raises as MakeData before anything is drawn.
    void DrawBarcode(TCanvas* Canvas, const QRect& R, bool ShowText, float Zoom, bool IsPrinting);
    // One module character: its width and kind. Raises "%s: internal Error" for any other character.
    void OneBarProps(QChar Code, double& Width, TvekBarLineType& LineType) const;
    // Clamps Ratio for the symbologies with wide and narrow elements and computes the element widths.
    void MakeModules();
    QString DoCheckSumming(const QString& Data) const;
    // Text with "0"s in front up to N characters; a longer Text comes back unchanged.
    QString SetLen(int N) const;

    // The published font of the digits: a view of FFont, so changes through it reach the drawing.
    TtlScriptFont* Font() const { return FFontObject.get(); }
    // Takes family, size and style from Value.
    void SetFont(TtlScriptFont* Value);

    QString FText;
    int FModul = 1;
    double FRatio = 2.0;
    TvekBarcodeType FTyp = bcCodeEAN13;
    bool FChecksum = false;
    TvekCheckSumMethod FCheckSumMethod = csmModulo10;
    double FAngle = 0;
    double FHeight = 0;
    TAlphaColor FColor = 0;
    TAlphaColor FColorBar = TAlphaColor(0xFF000000u);
    TAlphaColor FFontColor = TAlphaColor(0xFF000000u);
    TFont FFont{QStringLiteral("Arial"), 9, {}};
    // The canvas length of one unit of the symbol's width (its zoom times the canvas scale); 0 spreads
    // the symbol over the rectangle given to DrawBarcode. Given, the bars keep that width wherever the
    // rectangle, on whole units of the canvas, is up to one unit longer or shorter than the symbol.
    double FUnitWidth = 0;

    // The element widths of the width classes 0 to 3, as MakeModules left them.
    double Module(int WidthClass) const { return FModules[WidthClass]; }

private:
    QString Code_2_5_interleaved();
    QString Code_2_5_industrial();
    QString Code_2_5_matrix();
    QString Code_MSI();
    QString Code_PostNet();
    QString Code_EAN8();
    QString Code_EAN13();
    QString Code_UPC_A();
    QString Code_UPC_E0();
    QString Code_UPC_E1();
    QString Code_UPC_E(bool NumberSystem1);
    QString Code_Supp2();
    QString Code_Supp5();
    QString Code_39();
    QString Code_39Extended();
    QString Code_93();
    QString Code_93Extended();
    QString Code_128();
    QString Code_Codabar();
    // EAN-8, EAN-13 and UPC-A: pads or checks Text to Length digits (check digit included).
    void PrepareEANText(int Length, const char* Name);

    void DoLines(TCanvas* Canvas, const QString& Data, const QRectF& Area, double K) const;
    void OutText(TCanvas* Canvas, const QRectF& Area, double K, float Zoom) const;
    // Height of the band the text takes.
    double TextBand(float Zoom) const;

    double FModules[4] = {1, 2, 3, 4};
    std::unique_ptr<TtlScriptFont> FFontObject;
};

// Text with its EAN/UPC modulo-10 check digit appended (rightmost digit weighted 3, then 1, 3, ...).
QString CheckSumModulo10(const QString& Data);
// The sum of the decimal digits of Value; 0 for zero and negative values.
int quersumme(int Value);
// Width string ("1" to "4", bar first) into a module string.
QString vekBarcodeConvert(const QString& Widths);

} // namespace vekora
