#include "barcode/vekBarcod.h"
#include "core/bindings/tl_igraphicsrtti.h"
#include "rtl/SysUtils.h"

#include <QtCore/QRectF>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace vekora {

const TBCdata BCdata[vekBarcodeTypeCount] = {
    {"2_5_interleaved", true},
    {"2_5_industrial", true},
    {"2_5_matrix", true},
    {"Code39", false},
    {"Code39 Extended", false},
    {"Code128A", false},
    {"Code128B", false},
    {"Code128C", false},
    {"Code93", false},
    {"Code93 Extended", false},
    {"MSI", true},
    {"PostNet", true},
    {"Codebar", false},
    {"EAN8", true},
    {"EAN13", true},
    {"UPC_A", true},
    {"UPC_E0", true},
    {"UPC_E1", true},
    {"UPC Supp2", true},
    {"UPC Supp5", true},
    {"EAN128A", false},
    {"EAN128B", false},
    {"EAN128C", true},
};

namespace {

// 2 of 5 digit patterns, "1" a wide element.
const char* const Tabelle_2_5[10] = {"00110", "10001", "01001", "11000", "00101",
                                     "10100", "01100", "00011", "10010", "01010"};

// EAN/UPC digit codes as module strings: set A (odd parity, space first), set C (right hand, bar
// first). The even-parity codes are the set C strings reversed.
const char* const Tabelle_EAN_A[10] = {"2605", "1615", "1516", "0805", "0526",
                                       "0625", "0508", "0706", "0607", "2506"};
const char* const Tabelle_EAN_C[10] = {"7150", "6160", "6061", "5350", "5071",
                                       "5170", "5053", "5251", "5152", "7051"};
const char* const Tabelle_ParityEAN13[10] = {"AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
                                             "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA"};
// UPC-E number system 0 parity by check digit, "E" even, "o" odd.
const char* const Tabelle_UPC_E0[10] = {"EEEooo", "EEoEoo", "EEooEo", "EEoooE", "EoEEoo",
                                        "EooEEo", "EoooEE", "EoEoEo", "EoEooE", "EooEoE"};
const char* const Tabelle_MSI[10] = {"51515151", "51515160", "51516051", "51516060", "51605151",
                                     "51605160", "51606051", "51606060", "60515151", "60515160"};
const char* const Tabelle_PostNet[10] = {"5151A1A1A1", "A1A1A15151", "A1A151A151", "A1A15151A1",
                                         "A151A1A151", "A151A151A1", "A15151A1A1", "51A1A1A151",
                                         "51A1A151A1", "51A151A1A1"};

// Code 39: characters in check-value order, and their nine elements (bar first) as bits, wide = 1,
// most significant bit first. The start/stop character "*" is not data.
const char Code39Chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
const int Code39Bits[43] = {0x034, 0x121, 0x061, 0x160, 0x031, 0x130, 0x070, 0x025, 0x124, 0x064, 0x109,
                            0x049, 0x148, 0x019, 0x118, 0x058, 0x00D, 0x10C, 0x04C, 0x01C, 0x103, 0x043,
                            0x142, 0x013, 0x112, 0x052, 0x007, 0x106, 0x046, 0x016, 0x181, 0x0C1, 0x1C0,
                            0x091, 0x190, 0x0D0, 0x085, 0x184, 0x0C4, 0x0A8, 0x0A2, 0x08A, 0x02A};
constexpr int Code39StartStop = 0x094;

// Code 93: characters in value order; "[", "]", "{", "}" are the shifts ($), (%), (/), (+) that only
// the full-ASCII form writes. Six element widths each, bar first.
const char Code93Chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%[]{}";
constexpr int Code93Plain = 43;
const char* const Code93Widths[47] = {
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114", "131211", "141111",
    "211113", "211212", "211311", "221112", "221211", "231111", "112113", "112212", "112311", "122112",
    "132111", "111123", "111222", "111321", "121122", "131121", "212112", "212211", "211122", "211221",
    "221121", "222111", "112122", "112221", "122121", "123111", "121131", "311112", "311211", "321111",
    "112131", "113121", "211131", "121221", "312111", "311121", "122211"};

// Code 128 symbol widths by value; 102 is FNC1, 103 to 105 the starts A, B and C.
const char* const Code128Widths[106] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232"};
constexpr int Code128FNC1 = 102;

// Codabar: data characters, then the start/stop characters A to D; seven elements (bar first) as bits.
const char CodabarChars[] = "0123456789-$:/.+ABCD";
constexpr int CodabarData = 16;
const int CodabarBits[20] = {0x003, 0x006, 0x009, 0x060, 0x012, 0x042, 0x021, 0x024, 0x030, 0x048,
                             0x00C, 0x018, 0x045, 0x051, 0x054, 0x015, 0x01A, 0x029, 0x00B, 0x00E};

// Elements given as bits (most significant first, wide = 1) into module characters, bar first.
QString BitsToModules(int Bits, int Count) {
    QString Result;
    Result.reserve(Count);
    for (int I = 0; I < Count; ++I) {
        const bool Wide = (Bits >> (Count - 1 - I)) & 1;
        const bool Bar = I % 2 == 0;
        Result += QLatin1Char(Bar ? (Wide ? '6' : '5') : (Wide ? '1' : '0'));
    }
    return Result;
}

int IndexIn(const char* Chars, int Count, QChar C) {
    if (C.unicode() > 127) return -1;
    for (int I = 0; I < Count; ++I)
        if (Chars[I] == char(C.unicode())) return I;
    return -1;
}

// The one- or two-character Code 39 text of an ASCII code; Code 93 writes the same with its own
// shift characters in place of "$", "%", "/" and "+".
QString FullAscii(int C) {
    const auto Two = [](char Shift, int Letter) {
        return QString(QLatin1Char(Shift)) + QLatin1Char(char(Letter));
    };
    if (C == 0) return Two('%', 'U');
    if (C <= 26) return Two('$', 'A' + C - 1);
    if (C <= 31) return Two('%', 'A' + C - 27);
    if (C == 32) return QStringLiteral(" ");
    if (C <= 47) return Two('/', 'A' + C - 33);
    if (C <= 57) return QString(QLatin1Char(char(C)));
    if (C == 58) return Two('/', 'Z');
    if (C <= 63) return Two('%', 'F' + C - 59);
    if (C == 64) return Two('%', 'V');
    if (C <= 90) return QString(QLatin1Char(char(C)));
    if (C <= 95) return Two('%', 'K' + C - 91);
    if (C == 96) return Two('%', 'W');
    if (C <= 122) return Two('+', 'A' + C - 97);
    return Two('%', 'P' + C - 123);
}

QString ReversedString(const char* S) {
    QString R = QString::fromLatin1(S);
    std::reverse(R.begin(), R.end());
    return R;
}

bool IsDigit(QChar C) {
    return C >= QLatin1Char('0') && C <= QLatin1Char('9');
}

int DigitAt(const QString& S, int I) {
    return S.at(I).unicode() - '0';
}

// Text without leading and trailing blanks and control characters.
QString TrimBlanks(const QString& S) {
    int B = 0, E = int(S.size());
    while (B < E && S.at(B).unicode() <= ' ') ++B;
    while (E > B && S.at(E - 1).unicode() <= ' ') --E;
    return S.mid(B, E - B);
}

// The check digit of a UPC-E number: that of the UPC-A number it stands for.
QChar UPCECheckDigit(const QString& Six, bool NumberSystem1) {
    const QString D = Six;
    QString Expanded = QLatin1String(NumberSystem1 ? "1" : "0") + D.left(2);
    switch (DigitAt(D, 5)) {
    case 0:
    case 1:
    case 2: Expanded += D.mid(5, 1) + QStringLiteral("0000") + D.mid(2, 3); break;
    case 3: Expanded += D.mid(2, 1) + QStringLiteral("00000") + D.mid(3, 2); break;
    case 4: Expanded += D.mid(2, 2) + QStringLiteral("00000") + D.mid(4, 1); break;
    default: Expanded += D.mid(2, 3) + QStringLiteral("0000") + D.mid(5, 1); break;
    }
    return CheckSumModulo10(Expanded).back();
}

// The 5-digit add-on check digit of the digits of S without its last character: weights 3 and 9
// alternating from the rightmost.
QString getSupp(const QString& S) {
    const QString D = S.left(S.size() - 1);
    int Sum = 0;
    bool Three = true;
    for (int I = int(D.size()) - 1; I >= 0; --I) {
        Sum += DigitAt(D, I) * (Three ? 3 : 9);
        Three = !Three;
    }
    return D + QChar(u'0' + Sum % 10);
}

[[noreturn]] void BadData(const QString& ClassName, const char* Symbology, const QString& Text) {
    throw Exception(ClassName + QLatin1Char(':') + QLatin1String(Symbology) + QStringLiteral(" bad Data <") +
                    Text + QLatin1Char('>'));
}

} // namespace

QString CheckSumModulo10(const QString& Data) {
    int Sum = 0;
    bool Three = true;
    for (int I = int(Data.size()) - 1; I >= 0; --I) {
        // Only digits reach here; keep anything else from weighing in.
        const int D = IsDigit(Data.at(I)) ? DigitAt(Data, I) : 0;
        Sum = (Sum + D * (Three ? 3 : 1)) % 10;
        Three = !Three;
    }
    return Data + QChar(u'0' + (Sum == 0 ? 0 : 10 - Sum));
}

int quersumme(int Value) {
    int Sum = 0;
    while (Value > 0) {
        Sum += Value % 10;
        Value /= 10;
    }
    return Sum;
}

QString vekBarcodeConvert(const QString& Widths) {
    QString Result = Widths;
    for (int I = 0; I < Result.size(); ++I) Result[I] = QChar(Result.at(I).unicode() + (I % 2 == 0 ? 4 : -1));
    return Result;
}

TvekBarcode::TvekBarcode(TComponent* AOwner)
    : TComponent(AOwner), FFontObject(std::make_unique<TtlScriptFont>(&FFont)) {}

TvekBarcode::~TvekBarcode() = default;

void TvekBarcode::SetFont(TtlScriptFont* Value) {
    if (Value != nullptr && Value != FFontObject.get()) FFontObject->Assign(Value);
}

void TvekBarcode::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekBarcode;
    P.Prop(QStringLiteral("Text"), &C::FText, &C::FText);
    P.Prop(QStringLiteral("Modul"), &C::FModul, &C::FModul).Default(1);
    P.Prop(QStringLiteral("Ratio"), &C::FRatio, &C::FRatio);
    P.Prop(QStringLiteral("Typ"), &C::FTyp, &C::FTyp).Default(bcCodeEAN13);
    P.Prop(QStringLiteral("Checksum"), &C::FChecksum, &C::FChecksum).Default(false);
    P.Prop(QStringLiteral("CheckSumMethod"), &C::FCheckSumMethod, &C::FCheckSumMethod).Default(csmModulo10);
    P.Prop(QStringLiteral("Angle"), &C::FAngle, &C::FAngle);
    P.Prop(QStringLiteral("Width"), &C::Width);
    P.Prop(QStringLiteral("Height"), &C::FHeight, &C::FHeight);
    P.Prop(QStringLiteral("Color"), &C::FColor, &C::FColor).Type(QStringLiteral("TAlphaColor"));
    P.Prop(QStringLiteral("ColorBar"), &C::FColorBar, &C::FColorBar).Type(QStringLiteral("TAlphaColor"));
    P.Prop(QStringLiteral("FontColor"), &C::FFontColor, &C::FFontColor)
        .Type(QStringLiteral("TAlphaColor"))
        .Default(qint64(qint32(0xFF000000u)));
    P.Prop(QStringLiteral("Font"), &C::Font, &C::SetFont);
}

double TvekBarcode::Width() {
    try {
        return GetWidth();
    } catch (const Exception&) {
        return 0;
    }
}

void TvekBarcode::Assign(TPersistent* Source) {
    auto* B = dynamic_cast<TvekBarcode*>(Source);
    if (B == nullptr) {
        inherited::Assign(Source);
        return;
    }
    FHeight = B->FHeight;
    FText = B->FText;
    FModul = B->FModul;
    FRatio = B->FRatio;
    FTyp = B->FTyp;
    FChecksum = B->FChecksum;
    FAngle = B->FAngle;
    FColor = B->FColor;
    FColorBar = B->FColorBar;
    FCheckSumMethod = B->FCheckSumMethod;
}

void TvekBarcode::MakeModules() {
    double Lo = 0, Hi = 0;
    switch (FTyp) {
    case bcCode_2_5_interleaved:
    case bcCode_2_5_industrial:
    case bcCode39:
    case bcCode39Extended:
    case bcCodeCodabar:
    case bcCodeEAN8:
    case bcCodeEAN13:
    case bcCodeUPC_A:
    case bcCodeUPC_E0:
    case bcCodeUPC_E1:
    case bcCodeUPC_Supp2:
    case bcCodeUPC_Supp5:
        Lo = 2.0;
        Hi = 3.0;
        break;
    case bcCode_2_5_matrix:
        Lo = 2.25;
        Hi = 3.0;
        break;
    default: break;
    }
    if (Hi > 0) {
        if (!(FRatio >= Lo))
            FRatio = Lo; // a ratio that is not a number takes the lower bound too
        else if (FRatio > Hi)
            FRatio = Hi;
    }
    const double Narrow = std::max(FModul, 1);
    switch (FTyp) {
    case bcCode128A:
    case bcCode128B:
    case bcCode128C:
    case bcCodeEAN128A:
    case bcCodeEAN128B:
    case bcCodeEAN128C:
    case bcCode93:
    case bcCode93Extended:
    case bcCodeEAN8:
    case bcCodeEAN13:
    case bcCodeUPC_A:
    case bcCodeUPC_E0:
    case bcCodeUPC_E1:
    case bcCodeUPC_Supp2:
    case bcCodeUPC_Supp5:
        // Their symbols are written in element widths of 1 to 4 modules: no ratio applies.
        for (int I = 0; I < 4; ++I) FModules[I] = Narrow * (I + 1);
        return;
    default: break;
    }
    // MSI and PostNet take the ratio as given, kept between narrow and a hundred times narrow.
    double Ratio = FRatio;
    if (!(Ratio >= 1)) Ratio = 1;
    if (Ratio > 100) Ratio = 100;
    const double Wide = std::nearbyint(Narrow * Ratio);
    FModules[0] = Narrow;
    FModules[1] = Wide;
    FModules[2] = std::floor(Wide * 3 / 2);
    FModules[3] = 2 * Wide;
}

QString TvekBarcode::DoCheckSumming(const QString& Data) const {
    return FCheckSumMethod == csmModulo10 ? CheckSumModulo10(Data) : Data;
}

QString TvekBarcode::SetLen(int N) const {
    if (FText.size() >= N) return FText;
    return QString(N - FText.size(), QLatin1Char('0')) + FText;
}

QString TvekBarcode::MakeData() {
    MakeModules();
    if (FTyp < 0 || FTyp >= vekBarcodeTypeCount)
        throw Exception(ClassName() + QStringLiteral(": wrong BarcodeType"));
    if (BCdata[FTyp].num) {
        FText = TrimBlanks(FText);
        QString Copy = FText;
        if (FTyp == bcCodeEAN128A || FTyp == bcCodeEAN128B || FTyp == bcCodeEAN128C)
            Copy.remove(QLatin1String(vekFNC1Marker));
        for (QChar C : Copy)
            if (!IsDigit(C)) throw Exception(QStringLiteral("Barcode must be numeric"));
    }
    switch (FTyp) {
    case bcCode_2_5_interleaved: return Code_2_5_interleaved();
    case bcCode_2_5_industrial: return Code_2_5_industrial();
    case bcCode_2_5_matrix: return Code_2_5_matrix();
    case bcCode39: return Code_39();
    case bcCode39Extended: return Code_39Extended();
    case bcCode128A:
    case bcCode128B:
    case bcCode128C:
    case bcCodeEAN128A:
    case bcCodeEAN128B:
    case bcCodeEAN128C: return Code_128();
    case bcCode93: return Code_93();
    case bcCode93Extended: return Code_93Extended();
    case bcCodeMSI: return Code_MSI();
    case bcCodePostNet: return Code_PostNet();
    case bcCodeCodabar: return Code_Codabar();
    case bcCodeEAN8: return Code_EAN8();
    case bcCodeEAN13: return Code_EAN13();
    case bcCodeUPC_A: return Code_UPC_A();
    case bcCodeUPC_E0: return Code_UPC_E0();
    case bcCodeUPC_E1: return Code_UPC_E1();
    case bcCodeUPC_Supp2: return Code_Supp2();
    case bcCodeUPC_Supp5: return Code_Supp5();
    }
    throw Exception(ClassName() + QStringLiteral(": wrong BarcodeType"));
}

void TvekBarcode::OneBarProps(QChar Code, double& Width, TvekBarLineType& LineType) const {
    const char16_t C = Code.unicode();
    if (C >= u'0' && C <= u'3') {
        Width = FModules[C - u'0'];
        LineType = blWhite;
    } else if (C >= u'5' && C <= u'8') {
        Width = FModules[C - u'5'];
        LineType = blBlack;
    } else if (C >= u'A' && C <= u'D') {
        Width = FModules[C - u'A'];
        LineType = blBlackHalf;
    } else {
        throw Exception(ClassName() + QStringLiteral(": internal Error"));
    }
}

double TvekBarcode::GetWidth() {
    const QString Data = MakeData();
    double Result = 0;
    for (QChar C : Data) {
        double W;
        TvekBarLineType T;
        OneBarProps(C, W, T);
        Result += W;
    }
    return Result;
}

// --- numeric symbologies ---------------------------------------------------------------------------------

QString TvekBarcode::Code_2_5_interleaved() {
    if (FChecksum && FText.size() % 2 == 1) FText = DoCheckSumming(FText);
    // Digits go in pairs: an odd count gets a leading zero, which leaves the number's value alone.
    if (FText.size() % 2 == 1) FText = QLatin1Char('0') + FText;
    QString Result = QStringLiteral("5050");
    for (int I = 0; I + 1 < FText.size(); I += 2) {
        const char* Bars = Tabelle_2_5[DigitAt(FText, I)];
        const char* Spaces = Tabelle_2_5[DigitAt(FText, I + 1)];
        for (int J = 0; J < 5; ++J) {
            Result += QLatin1Char(Bars[J] == '1' ? '6' : '5');
            Result += QLatin1Char(Spaces[J] == '1' ? '1' : '0');
        }
    }
    return Result + QStringLiteral("605");
}

QString TvekBarcode::Code_2_5_industrial() {
    // Start: wide, wide and narrow bar; stop: wide, narrow and wide bar; all spaces narrow.
    QString Result = QStringLiteral("606050");
    for (QChar C : FText) {
        const char* P = Tabelle_2_5[C.unicode() - '0'];
        for (int J = 0; J < 5; ++J) Result += QLatin1String(P[J] == '1' ? "60" : "50");
    }
    return Result + QStringLiteral("605060");
}

QString TvekBarcode::Code_2_5_matrix() {
    QString Result = QStringLiteral("705050");
    for (QChar C : FText) {
        const char* P = Tabelle_2_5[C.unicode() - '0'];
        for (int J = 0; J < 5; ++J) {
            const bool Wide = P[J] == '1';
            Result += QLatin1Char(J % 2 == 0 ? (Wide ? '6' : '5') : (Wide ? '1' : '0'));
        }
        Result += QLatin1Char('0');
    }
    return Result + QStringLiteral("70505");
}

QString TvekBarcode::Code_MSI() {
    QString Result = QStringLiteral("60");
    int Doubled = 0, Others = 0;
    const int N = int(FText.size());
    for (int I = 0; I < N; ++I) {
        const int D = DigitAt(FText, I);
        Result += QLatin1String(Tabelle_MSI[D]);
        // The rightmost digit and every second one to its left are doubled as one number; the digit
        // sum of that product is the sum of the digit sums of the doubled digits, so no number is
        // formed that could overflow.
        if ((N - 1 - I) % 2 == 0)
            Doubled += quersumme(2 * D);
        else
            Others += D;
    }
    const int Sum = (Doubled + Others) % 10;
    Result += QLatin1String(Tabelle_MSI[Sum == 0 ? 0 : 10 - Sum]);
    return Result + QStringLiteral("515");
}

QString TvekBarcode::Code_PostNet() {
    QString Result = QStringLiteral("51");
    for (QChar C : FText) Result += QLatin1String(Tabelle_PostNet[C.unicode() - '0']);
    return Result + QLatin1Char('5');
}

void TvekBarcode::PrepareEANText(int Length, const char* Name) {
    // A text of the full length is encoded as given, its last digit unchecked: a scanner judges it. A
    // text longer than the symbol holds is refused, except for zeros in front of an EAN-8 number: any
    // other digit left out would encode another number.
    const auto Refuse = [Name] {
        throw Exception(QStringLiteral("Invalid Text len (%1)").arg(QLatin1String(Name)));
    };
    if (FText.size() > Length && !(Length == 8 && FChecksum)) Refuse();
    switch (Length) {
    case 8:
        if (FChecksum) {
            // The last seven digits, when only zeros stand before them; else a full number gets its
            // check digit in its last place.
            QString Data = SetLen(7);
            const qsizetype Extra = Data.size() - 7;
            if (Extra > 0 && QStringView(Data).left(Extra).count(QLatin1Char('0')) == Extra)
                Data = Data.right(7);
            else if (Extra == 1)
                Data = Data.left(7);
            if (Data.size() != 7) Refuse();
            FText = DoCheckSumming(Data);
        } else {
            FText = SetLen(8);
        }
        break;
    case 13:
        if (FText.size() != 13) {
            FText = SetLen(13);
            if (FChecksum) FText = DoCheckSumming(FText.mid(1, 12)); // the padding zero makes room
        }
        break;
    default:
        // A shorter text gets its check digit after its last digit, a full one in its last place.
        if (FChecksum)
            FText = DoCheckSumming(FText.size() < Length ? SetLen(Length - 1) : FText.left(Length - 1));
        else
            FText = SetLen(Length);
        break;
    }
    if (FText.size() != Length) Refuse();
}

QString TvekBarcode::Code_EAN8() {
    PrepareEANText(8, "EAN8");
    QString Result = QStringLiteral("505");
    for (int I = 0; I < 4; ++I) Result += QLatin1String(Tabelle_EAN_A[DigitAt(FText, I)]);
    Result += QStringLiteral("05050");
    for (int I = 4; I < 8; ++I) Result += QLatin1String(Tabelle_EAN_C[DigitAt(FText, I)]);
    return Result + QStringLiteral("505");
}

QString TvekBarcode::Code_EAN13() {
    PrepareEANText(13, "EAN13");
    const char* Parity = Tabelle_ParityEAN13[DigitAt(FText, 0)];
    QString Result = QStringLiteral("505");
    for (int I = 1; I < 7; ++I) {
        const int D = DigitAt(FText, I);
        Result += Parity[I - 1] == 'A' ? QLatin1String(Tabelle_EAN_A[D]) : ReversedString(Tabelle_EAN_C[D]);
    }
    Result += QStringLiteral("05050");
    for (int I = 7; I < 13; ++I) Result += QLatin1String(Tabelle_EAN_C[DigitAt(FText, I)]);
    return Result + QStringLiteral("505");
}

QString TvekBarcode::Code_UPC_A() {
    PrepareEANText(12, "UPC_A");
    QString Result = QStringLiteral("505");
    for (int I = 0; I < 6; ++I) Result += QLatin1String(Tabelle_EAN_A[DigitAt(FText, I)]);
    Result += QStringLiteral("05050");
    for (int I = 6; I < 12; ++I) Result += QLatin1String(Tabelle_EAN_C[DigitAt(FText, I)]);
    return Result + QStringLiteral("505");
}

QString TvekBarcode::Code_UPC_E(bool NumberSystem1) {
    const char* Name = NumberSystem1 ? "UPC_E1" : "UPC_E0";
    // Seven digits at most: the seventh is only shown (the parity carries the check digit), and a
    // digit after it would be left out of the symbol.
    if (FText.size() > 7) throw Exception(QStringLiteral("Invalid Text len (%1)").arg(QLatin1String(Name)));
    if (FChecksum && FText.size() < 7) {
        // Six digits or fewer get their check digit after them: padding them to seven first would push
        // the last digit into the check digit's place.
        const QString Six = SetLen(6);
        FText = Six;
        if (FCheckSumMethod == csmModulo10 && Six.size() == 6) FText += UPCECheckDigit(Six, NumberSystem1);
    } else {
        FText = SetLen(7);
        if (FChecksum && FCheckSumMethod == csmModulo10)
            FText = FText.left(6) + UPCECheckDigit(FText.left(6), NumberSystem1);
    }
    if (FText.size() != 7) throw Exception(QStringLiteral("Invalid Text len (%1)").arg(QLatin1String(Name)));
    const QChar Check = UPCECheckDigit(FText.left(6), NumberSystem1);
    const char* Parity = Tabelle_UPC_E0[Check.unicode() - '0'];
    QString Result = QStringLiteral("505");
    for (int I = 0; I < 6; ++I) {
        const int D = DigitAt(FText, I);
        const bool Even = (Parity[I] == 'E') != NumberSystem1;
        Result += Even ? ReversedString(Tabelle_EAN_C[D]) : QLatin1String(Tabelle_EAN_A[D]);
    }
    return Result + QStringLiteral("050505");
}

QString TvekBarcode::Code_UPC_E0() {
    return Code_UPC_E(false);
}

QString TvekBarcode::Code_UPC_E1() {
    return Code_UPC_E(true);
}

QString TvekBarcode::Code_Supp5() {
    // Five digits are encoded; the check digit only chooses the parity, and with Checksum it stands
    // after them in the text (in place of a sixth digit given there). A seventh would be left out.
    if (FText.size() > 6) throw Exception(QStringLiteral("Invalid Text len (UPC Supp5)"));
    const QString Digits = SetLen(5).left(5);
    const QChar Check = getSupp(Digits + QLatin1Char('0')).back();
    FText = FChecksum ? Digits + Check : SetLen(5);
    const char* Parity = Tabelle_UPC_E0[Check.unicode() - '0'] + 1;
    QString Result = QStringLiteral("506");
    for (int I = 0; I < 5; ++I) {
        if (I > 0) Result += QStringLiteral("05");
        const int D = DigitAt(Digits, I);
        Result += Parity[I] == 'E' ? ReversedString(Tabelle_EAN_C[D]) : QLatin1String(Tabelle_EAN_A[D]);
    }
    return Result;
}

QString TvekBarcode::Code_Supp2() {
    // The 2-digit add-on carries no check digit of its own (its parity is the value mod 4), so Checksum
    // adds none to the text: a digit under the bars that no reader finds in them would mislead.
    FText = SetLen(2);
    if (FText.size() != 2) throw Exception(QStringLiteral("Invalid Text len (UPC Supp2)"));
    static const char* const Parities[4] = {"oo", "oE", "Eo", "EE"};
    const char* Parity = Parities[(DigitAt(FText, 0) * 10 + DigitAt(FText, 1)) % 4];
    QString Result = QStringLiteral("506");
    for (int I = 0; I < 2; ++I) {
        if (I > 0) Result += QStringLiteral("05");
        const int D = DigitAt(FText, I);
        Result += Parity[I] == 'E' ? ReversedString(Tabelle_EAN_C[D]) : QLatin1String(Tabelle_EAN_A[D]);
    }
    return Result;
}

// --- symbologies with letters ----------------------------------------------------------------------------

namespace {

QString Code39Symbol(const QString& Data, bool Checksum, const QString& ClassName, const QString& Shown) {
    QString Result = BitsToModules(Code39StartStop, 9) + QLatin1Char('0');
    int Sum = 0;
    for (QChar C : Data) {
        const int Idx = IndexIn(Code39Chars, 43, C);
        if (Idx < 0) BadData(ClassName, "Code39", Shown);
        Result += BitsToModules(Code39Bits[Idx], 9) + QLatin1Char('0');
        Sum += Idx;
    }
    if (Checksum) Result += BitsToModules(Code39Bits[Sum % 43], 9) + QLatin1Char('0');
    return Result + BitsToModules(Code39StartStop, 9);
}

QString Code93Symbol(const QString& Data, int TableSize, const QString& ClassName, const QString& Shown) {
    QString Result = QStringLiteral("111141");
    std::vector<int> Values;
    Values.reserve(size_t(Data.size()));
    for (QChar C : Data) {
        const int Idx = IndexIn(Code93Chars, TableSize, C);
        if (Idx < 0) BadData(ClassName, "Code93", Shown);
        Values.push_back(Idx);
        Result += QLatin1String(Code93Widths[Idx]);
    }
    int C = 0, K = 0;
    for (int I = int(Values.size()) - 1, Pos = 0; I >= 0; --I, ++Pos) {
        C = (C + Values[size_t(I)] * (Pos % 20 + 1)) % 47;
        K = (K + Values[size_t(I)] * ((Pos + 1) % 15 + 1)) % 47;
    }
    K = (K + C) % 47;
    Result += QLatin1String(Code93Widths[C]);
    Result += QLatin1String(Code93Widths[K]);
    Result += QStringLiteral("1111411");
    return vekBarcodeConvert(Result);
}

// Text turned into its full-ASCII form; Shifts gives the characters written for "$", "%", "/", "+".
QString ToFullAscii(const QString& Text, const char* Shifts, const QString& ClassName,
                    const char* Symbology) {
    QString Result;
    for (QChar C : Text) {
        if (C.unicode() > 127) BadData(ClassName, Symbology, Text);
        QString S = FullAscii(C.unicode());
        if (S.size() == 2) {
            static const char Plain[] = "$%/+";
            for (int I = 0; I < 4; ++I)
                if (S.at(0) == QLatin1Char(Plain[I])) S[0] = QLatin1Char(Shifts[I]);
        }
        Result += S;
    }
    return Result;
}

} // namespace

QString TvekBarcode::Code_39() {
    return Code39Symbol(FText, FChecksum, ClassName(), FText);
}

QString TvekBarcode::Code_39Extended() {
    return Code39Symbol(ToFullAscii(FText, "$%/+", ClassName(), "Code39"), FChecksum, ClassName(), FText);
}

QString TvekBarcode::Code_93() {
    return Code93Symbol(FText, Code93Plain, ClassName(), FText);
}

QString TvekBarcode::Code_93Extended() {
    return Code93Symbol(ToFullAscii(FText, "[]{}", ClassName(), "Code93"), 47, ClassName(), FText);
}

QString TvekBarcode::Code_128() {
    const bool EAN = FTyp == bcCodeEAN128A || FTyp == bcCodeEAN128B || FTyp == bcCodeEAN128C;
    int Start;
    switch (FTyp) {
    case bcCode128A:
    case bcCodeEAN128A: Start = 103; break;
    case bcCode128B:
    case bcCodeEAN128B: Start = 104; break;
    case bcCode128C:
    case bcCodeEAN128C: Start = 105; break;
    default: throw Exception(ClassName() + QStringLiteral(": wrong BarcodeType in Code_128"));
    }
    const QString Marker = QLatin1String(vekFNC1Marker);
    QString Widths = QLatin1String(Code128Widths[Start]);
    int Sum = Start, Weight = 1;
    const auto Add = [&](int Value) {
        Widths += QLatin1String(Code128Widths[Value]);
        Sum = (Sum + Value * Weight) % 103;
        ++Weight;
    };
    if (EAN) {
        Add(Code128FNC1);
        if (FChecksum) {
            QString Digits = FText;
            Digits.remove(Marker);
            const QString Checked = DoCheckSumming(Digits);
            FText += Checked.mid(Digits.size());
        }
    }
    if (Start == 105) {
        int Count = 0;
        for (int I = 0; I < FText.size();) {
            if (FText.mid(I, Marker.size()) == Marker) {
                I += int(Marker.size());
                continue;
            }
            ++Count;
            ++I;
        }
        // An odd count of digits gets a leading zero in front of the first digit, after any FNC1
        // markers, so that no marker is split.
        if (Count % 2 == 1) {
            int I = 0;
            while (FText.mid(I, Marker.size()) == Marker) I += int(Marker.size());
            FText.insert(I, QLatin1Char('0'));
        }
        for (int I = 0; I < FText.size();) {
            if (FText.mid(I, Marker.size()) == Marker) {
                Add(Code128FNC1);
                I += int(Marker.size());
                continue;
            }
            if (I + 1 >= FText.size() || !IsDigit(FText.at(I)) || !IsDigit(FText.at(I + 1)))
                BadData(ClassName(), "Code128", FText);
            Add(DigitAt(FText, I) * 10 + DigitAt(FText, I + 1));
            I += 2;
        }
    } else {
        const int Last = Start == 103 ? 95 : 126;
        for (int I = 0; I < FText.size();) {
            if (FText.mid(I, Marker.size()) == Marker) {
                Add(Code128FNC1);
                I += int(Marker.size());
                continue;
            }
            const int C = FText.at(I).unicode();
            if (C < 32 || C > Last) BadData(ClassName(), "Code128", FText);
            Add(C - 32);
            ++I;
        }
    }
    Widths += QLatin1String(Code128Widths[Sum]);
    Widths += QStringLiteral("2331112");
    return vekBarcodeConvert(Widths);
}

QString TvekBarcode::Code_Codabar() {
    // A to D are the start and stop characters the encoder writes itself; inside the data a reader
    // would take them for the end of the symbol.
    QString Result = BitsToModules(CodabarBits[16], 7) + QLatin1Char('0');
    for (QChar C : FText) {
        const int Idx = IndexIn(CodabarChars, CodabarData, C);
        if (Idx < 0) BadData(ClassName(), "Codabar", FText);
        Result += BitsToModules(CodabarBits[Idx], 7) + QLatin1Char('0');
    }
    return Result + BitsToModules(CodabarBits[17], 7);
}

// --- drawing ---------------------------------------------------------------------------------------------

void TvekBarcode::DrawBarcode(TCanvas* Canvas, const QRect& R, bool ShowText, float Zoom, bool IsPrinting) {
    Q_UNUSED(IsPrinting); // the text is scaled with the canvas on paper too (see OutText)
    const QString Data = MakeData();
    double W = 0;
    for (QChar C : Data) {
        double E;
        TvekBarLineType T;
        OneBarProps(C, E, T);
        W += E;
    }
    if (Canvas == nullptr || !(W > 0) || R.width() <= 0 || R.height() <= 0) return;

    const int State = Canvas->SaveState();
    try {
        const QRectF Rect(R);
        double Angle = std::fmod(FAngle, 360.0);
        if (Angle < 0) Angle += 360;
        if (!std::isfinite(Angle)) Angle = 0;
        QRectF Area = Rect;
        if (Angle != 0) {
            // Rotate about the rectangle's centre, counter-clockwise on the page; right angles use exact
            // values so that bars stay on whole pixels.
            const double Theta = -Angle * 0.017453292519943295;
            double Cos = std::cos(Theta), Sin = std::sin(Theta);
            if (std::fmod(Angle, 90.0) == 0) {
                Cos = std::nearbyint(Cos);
                Sin = std::nearbyint(Sin);
            }
            TMatrix Rot;
            Rot.M[0][0] = float(Cos);
            Rot.M[0][1] = float(Sin);
            Rot.M[1][0] = float(-Sin);
            Rot.M[1][1] = float(Cos);
            Rot.M[2][0] = float(Rect.left() + Rect.width() / 2);
            Rot.M[2][1] = float(Rect.top() + Rect.height() / 2);
            Canvas->MultiplyMatrix(Rot);
            double AW = Rect.width(), AH = Rect.height();
            if ((Angle >= 90 && Angle < 180) || Angle >= 270) std::swap(AW, AH);
            Area = QRectF(-AW / 2, -AH / 2, AW, AH);
        }
        // A symbol whose exact length is not a whole number of canvas units keeps its bar widths: a
        // rectangle rounded to whole units would stretch every module a little, and at a module of about
        // one device dot the edges then stop falling on the dots of a printer or a scanner.
        const double Exact = FUnitWidth * W;
        const double K =
            FUnitWidth > 0 && std::abs(Exact - Area.width()) <= 1 ? FUnitWidth : Area.width() / W;
        FHeight = Area.height() / K;
        Canvas->Stroke.Dash = sdSolid;
        // Short bars stand on the bottom edge, where the text's box would paint them over: with the text
        // shown every short bar of a PostNet symbol would vanish and the tall ones alone be left. Such a
        // symbol keeps its bars above the text band.
        QRectF Bars = Area;
        if (ShowText && std::any_of(Data.begin(), Data.end(), [](QChar C) { return C >= u'A' && C <= u'D'; }))
            Bars.setBottom(Area.bottom() - TextBand(Zoom));
        DoLines(Canvas, Data, Bars, K);
        if (ShowText) OutText(Canvas, Area, K, Zoom);
    } catch (...) {
        Canvas->RestoreState(State);
        throw;
    }
    Canvas->RestoreState(State);
}

void TvekBarcode::DoLines(TCanvas* Canvas, const QString& Data, const QRectF& Area, double K) const {
    // Full bars hang from the top and stop two units short of the bottom (two modules at a module of
    // one unit, as the report object draws them); short bars stand on the bottom edge.
    const double Full = Area.height() - 2 * K;
    const double Short = Area.height() * 2 / 5 - 2 * K;
    double X = Area.left();
    Canvas->Fill.Kind = bkSolid;
    Canvas->Fill.Color = FColorBar;
    for (QChar C : Data) {
        double E;
        TvekBarLineType T;
        OneBarProps(C, E, T);
        E *= K;
        if (T == blBlack && Full > 0)
            Canvas->FillRect(QRectF(X, Area.top(), E, Full), 0, 0, AllCorners, 1);
        else if (T == blBlackHalf && Short > 0)
            Canvas->FillRect(QRectF(X, Area.bottom() - Short, E, Short), 0, 0, AllCorners, 1);
        X += E;
    }
}

double TvekBarcode::TextBand(float Zoom) const {
    // The font's pixel height and a little air, in units before scaling.
    return (std::nearbyint(double(FFont.Size) * 96 / 72) + 4) * Zoom;
}

void TvekBarcode::OutText(TCanvas* Canvas, const QRectF& Area, double K, float Zoom) const {
    const double Band = TextBand(Zoom);
    const double U = K * FModules[0]; // one narrow module
    const double Total = Area.width() / U;
    // The font's size in units of the canvas, scaled with it on screen and on paper alike: a printer's
    // canvas counts its own dots, so an unscaled size would print the digits a few dots high.
    Canvas->Font = FFont;
    Canvas->Font.Size = float(double(FFont.Size) * Zoom);

    const auto Box = [&](const QString& S, double X, double W) {
        const double L = Area.left() + X * U;
        const double R = W > 0 ? L + W * U : Area.right();
        const QRectF B(L, Area.bottom() - Band, R - L, Band);
        Canvas->Fill.Kind = bkSolid;
        Canvas->Fill.Color = FColor;
        Canvas->FillRect(B, 0, 0, AllCorners, 1);
        Canvas->Fill.Color = FFontColor;
        Canvas->Stroke.Color = FFontColor;
        // A text wider than its box is centred on it rather than cut off.
        QRectF T = B;
        const double TW = Canvas->TextWidth(S);
        if (TW > T.width()) T.adjust(-(TW - T.width()) / 2 - 1, 0, (TW - T.width()) / 2 + 1, 0);
        Canvas->FillText(T, S, false, 1, {}, TTextAlign::Center, TTextAlign::Leading);
    };

    switch (FTyp) {
    case bcCodeEAN8:
        Box(FText.mid(0, 4), 3, 30);
        Box(FText.mid(4, 4), 37, 27);
        break;
    case bcCodeEAN13:
        Box(FText.mid(0, 1), -6, 4);
        Box(FText.mid(1, 6), 3, 44);
        Box(FText.mid(7, 6), 51, 41);
        break;
    case bcCodeUPC_A:
        Box(FText.mid(0, 1), -6, 4);
        Box(FText.mid(1, 5), 11, 34);
        Box(FText.mid(6, 5), 50, 34);
        Box(FText.mid(11, 1), Total + 2, 4);
        break;
    case bcCodeUPC_E0:
    case bcCodeUPC_E1:
        Box(FText.mid(0, 6), 3, 44);
        Box(FText.mid(6, 1), Total + 2, 4);
        break;
    case bcCode128A:
    case bcCode128B:
    case bcCode128C:
    case bcCodeEAN128A:
    case bcCodeEAN128B:
    case bcCodeEAN128C: {
        QString S = FText;
        S.remove(QLatin1String(vekFNC1Marker));
        Box(S, 0, 0);
        break;
    }
    default: Box(FText, 0, 0); break;
    }
}

} // namespace vekora
