// The linear barcode engine: every symbology that zxing-cpp reads is drawn and read back; the others are
// compared with module strings worked out by hand from the published symbology tables; bad texts give
// their messages; element widths, ratios, rotation and the human-readable text.

#include "barcode/vekBarcod.h"
#include "core/bindings/tl_igraphicsrtti.h"
#include "core/platform/Graphics.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "tests/support/BarcodeReader.h"

#include <QtGui/QImage>
#include <climits>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace vekora;

namespace {

constexpr int Quiet = 12; // quiet zone in modules on every side

// Draws the barcode with whole pixels per module (Scale) and a white quiet zone around it.
QImage Render(TvekBarcode& B, int Scale = 3, int BarHeight = 50, bool ShowText = false) {
    const QString Text = B.FText;
    const int W = int(std::lround(B.GetWidth()));
    B.FText = Text; // encoders may rewrite the text: draw from the same one
    const bool Turned = std::fmod(std::abs(B.FAngle), 180.0) == 90;
    const int SymW = W * Scale, SymH = BarHeight * Scale;
    const int IW = (Turned ? SymH : SymW) + 2 * Quiet * Scale,
              IH = (Turned ? SymW : SymH) + 2 * Quiet * Scale;
    TBitmapCanvas Canvas(IW, IH);
    EXPECT_TRUE(Canvas.BeginScene());
    Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
    const QRect R(Quiet * Scale, Quiet * Scale, Turned ? SymH : SymW, Turned ? SymW : SymH);
    B.DrawBarcode(&Canvas, R, ShowText, float(Scale), false);
    Canvas.EndScene();
    return Canvas.Image();
}

QString Message(const std::function<void()>& F) {
    try {
        F();
    } catch (const Exception& E) {
        return E.Message();
    }
    return QStringLiteral("(no error)");
}

struct ReadCase {
    TvekBarcodeType Typ;
    const char* Text;
    bool Checksum;
    const char* Format;   // zxing's name
    const char* Expected; // what the reader returns
};

std::string Name(TvekBarcodeType T) {
    return BCdata[T].Name;
}

} // namespace

TEST(LinearBarcode, ZXingReadsEveryKindItKnows) {
    const ReadCase Cases[] = {
        {bcCodeEAN8, "1234567", true, "EAN-8", "12345670"},
        {bcCodeEAN8, "96385074", false, "EAN-8", "96385074"},
        {bcCodeEAN8, "55123457", true, "EAN-8", "55123457"}, // full length: checked, kept
        {bcCodeEAN13, "123456789012", true, "EAN-13", "1234567890128"},
        {bcCodeEAN13, "4006381333931", false, "EAN-13", "4006381333931"},
        {bcCodeEAN13, "9780201379624", true, "EAN-13", "9780201379624"},
        {bcCodeEAN13, "  590123412345  ", true, "EAN-13", "5901234123457"},
        {bcCodeUPC_A, "03600029145", true, "UPC-A", "036000291452"},
        {bcCodeUPC_A, "012345678905", false, "UPC-A", "012345678905"},
        {bcCodeUPC_E0, "425261", true, "UPC-E", "04252614"},
        {bcCodeUPC_E0, "123456", true, "UPC-E", "01234565"},
        {bcCodeUPC_E0, "654321", true, "UPC-E", "06543217"},
        {bcCodeUPC_E0, "123453", true, "UPC-E", "01234531"},
        {bcCodeUPC_E0, "111114", true, "UPC-E", "01111149"},
        {bcCodeUPC_E1, "123456", true, "UPC-E", "11234562"},
        {bcCode_2_5_interleaved, "123456", false, "ITF", "123456"},
        {bcCode_2_5_interleaved, "12345", false, "ITF", "012345"},
        {bcCode_2_5_interleaved, "1234567", true, "ITF", "12345670"},
        {bcCode_2_5_interleaved, "00123456789012", false, "ITF", "00123456789012"},
        {bcCode39, "CODE39", false, "Code39", "CODE39"},
        {bcCode39, "A-B. $/+%9", false, "Code39", "A-B. $/+%9"},
        {bcCode39, "1", false, "Code39", "1"},
        {bcCode93, "CODE 93", false, "Code93", "CODE 93"},
        {bcCode93, "TEST-93.$/+%", false, "Code93", "TEST-93.$/+%"},
        {bcCode93Extended, "Hello, world!", false, "Code93", "Hello, world!"},
        {bcCode93Extended, "a\x01~{}", false, "Code93", "a\x01~{}"},
        {bcCode128A, "ABC 123", false, "Code128", "ABC 123"},
        {bcCode128A, "_^]\\[@?", false, "Code128", "_^]\\[@?"},
        {bcCode128B, "Hello World~", false, "Code128", "Hello World~"},
        {bcCode128B, "a&FNC1;b", false, "Code128", "ab"}, // the reader drops an inner FNC1 outside GS1
        {bcCode128C, "123456", false, "Code128", "123456"},
        {bcCode128C, "12345", false, "Code128", "012345"},
        {bcCode128C, "&FNC1;123", false, "Code128", "0123"}, // leading FNC1 makes it GS1
        {bcCodeCodabar, "123456", false, "Codabar", "123456"},
        {bcCodeCodabar, "40156-$:/.+", false, "Codabar", "40156-$:/.+"},
    };
    for (const ReadCase& C : Cases) {
        TvekBarcode B(nullptr);
        B.FTyp = C.Typ;
        B.FText = QString::fromLatin1(C.Text);
        B.FChecksum = C.Checksum;
        const vek_test::TBarcodeRead Read =
            vek_test::ReadBarcode(Render(B), vek_test::BarcodeHints(C.Format));
        EXPECT_TRUE(Read.Found) << Name(C.Typ) << " " << C.Text << " " << Read.Error.toStdString();
        EXPECT_EQ(Read.Text, QString::fromLatin1(C.Expected)) << Name(C.Typ) << " " << C.Text;
    }
}

TEST(LinearBarcode, Code39CheckCharacterAndFullAsciiThroughReaderOptions) {
    const struct {
        TvekBarcodeType Typ;
        const char* Text;
        bool Checksum;
        const char* Expected;
    } Cases[] = {
        {bcCode39, "CODE39", true, "CODE39"},
        {bcCode39, "ABC-123", true, "ABC-123"},
        {bcCode39, "%%%", true, "%%%"}, // sum 126: check value 40, "/"
        {bcCode39Extended, "Hello, world!", false, "Hello, world!"},
        {bcCode39Extended, "a-b.c*~\x7f", true, "a-b.c*~\x7f"},
        {bcCode39Extended, "\t@`{|}", false, "\t@`{|}"},
    };
    for (const auto& C : Cases) {
        TvekBarcode B(nullptr);
        B.FTyp = C.Typ;
        B.FText = QString::fromLatin1(C.Text);
        B.FChecksum = C.Checksum;
        ZXing::DecodeHints Hints = vek_test::BarcodeHints("Code39");
        Hints.setValidateCode39CheckSum(C.Checksum);
        Hints.setTryCode39ExtendedMode(C.Typ == bcCode39Extended);
        const vek_test::TBarcodeRead Read = vek_test::ReadBarcode(Render(B), Hints);
        EXPECT_TRUE(Read.Found) << C.Text << " " << Read.Error.toStdString();
        EXPECT_EQ(Read.Text, QString::fromLatin1(C.Expected)) << C.Text;
    }
    // Without the check character the reader that expects one refuses the symbol.
    TvekBarcode B(nullptr);
    B.FTyp = bcCode39;
    B.FText = QStringLiteral("CODE39");
    ZXing::DecodeHints Hints = vek_test::BarcodeHints("Code39");
    Hints.setValidateCode39CheckSum(true);
    EXPECT_FALSE(vek_test::ReadBarcode(Render(B), Hints).Found);
}

TEST(LinearBarcode, EAN128StartsWithFNC1AndReadsAsGS1) {
    const struct {
        TvekBarcodeType Typ;
        const char* Text;
        bool Checksum;
        const char* Expected;
        const char* Shown; // the engine's text afterwards
    } Cases[] = {
        {bcCodeEAN128C, "0112345678901231", false, "0112345678901231", "0112345678901231"},
        {bcCodeEAN128C, "00123456789012345", true, "001234567890123452", "001234567890123452"},
        {bcCodeEAN128C, "1012&FNC1;3712", false,
         "1012\x1D"
         "3712",
         "1012&FNC1;3712"},
        {bcCodeEAN128C, "123", false, "0123", "0123"},
        {bcCodeEAN128B, "10ABC&FNC1;21xyz", false,
         "10ABC\x1D"
         "21xyz",
         "10ABC&FNC1;21xyz"},
        {bcCodeEAN128A, "10ABC", false, "10ABC", "10ABC"},
        {bcCodeEAN128C, "&FNC1;0112345678901231", false, "0112345678901231", "&FNC1;0112345678901231"},
    };
    for (const auto& C : Cases) {
        TvekBarcode B(nullptr);
        B.FTyp = C.Typ;
        B.FText = QString::fromLatin1(C.Text);
        B.FChecksum = C.Checksum;
        const QString Data = B.MakeData();
        EXPECT_EQ(B.FText, QString::fromLatin1(C.Shown)) << C.Text;
        // Start character, then FNC1 (widths 411131).
        EXPECT_EQ(Data.mid(6, 6), vekBarcodeConvert(QStringLiteral("411131"))) << C.Text;
        B.FText = QString::fromLatin1(C.Text);
        const vek_test::TBarcodeRead Read =
            vek_test::ReadBarcode(Render(B), vek_test::BarcodeHints("Code128"));
        EXPECT_TRUE(Read.Found) << C.Text << " " << Read.Error.toStdString();
        EXPECT_EQ(Read.Text, QString::fromLatin1(C.Expected)) << C.Text;
        EXPECT_EQ(Read.SymbologyId, QStringLiteral("]C1")) << C.Text;
    }
}

TEST(LinearBarcode, HandCheckedModuleStrings) {
    const struct {
        TvekBarcodeType Typ;
        const char* Text;
        bool Checksum;
        const char* Modules;
        const char* Shown;
    } Cases[] = {
        // MSI: start, 1, 2, 3, 4, check digit 4 (24 doubled is 48, 4 + 8 + 1 + 3 = 16), stop.
        {bcCodeMSI, "1234", false,
         "60"
         "51515160"
         "51516051"
         "51516060"
         "51605151"
         "51605151"
         "515",
         "1234"},
        // Check digit 0: 0 doubled is 0.
        {bcCodeMSI, "0", false,
         "60"
         "51515151"
         "51515151"
         "515",
         "0"},
        // 19: 9 doubled 18, digit sum 9, plus 1 is 10: check digit 0.
        {bcCodeMSI, "19", true,
         "60"
         "51515160"
         "60515160"
         "51515151"
         "515",
         "19"},
        // PostNet: frame bars around the digits' five bars each; no check digit added.
        {bcCodePostNet, "10", false,
         "51"
         "A1A1A15151"
         "5151A1A1A1"
         "5",
         "10"},
        {bcCodePostNet, "", false, "515", ""},
        // Industrial 2 of 5: wide, wide, narrow start bars; wide, narrow, wide stop bars; narrow spaces.
        {bcCode_2_5_industrial, "12", true,
         "606050"
         "60505050"
         "60"
         "50605050"
         "60"
         "605060",
         "12"},
        {bcCode_2_5_industrial, "", false,
         "606050"
         "605060",
         ""},
        // Matrix 2 of 5: each digit bar, space, bar, space, bar and a narrow space.
        {bcCode_2_5_matrix, "12", false,
         "705050"
         "605060"
         "515060"
         "70505",
         "12"},
        {bcCode_2_5_matrix, "0", true,
         "705050"
         "506150"
         "70505",
         "0"},
        // 2-digit supplement 34: 34 mod 4 = 2, parity even, odd.
        {bcCodeUPC_Supp2, "34", false,
         "506"
         "0535"
         "05"
         "0526",
         "34"},
        // 00: odd, odd; with Checksum the text still shows only the two encoded digits.
        {bcCodeUPC_Supp2, "0", true,
         "506"
         "2605"
         "05"
         "2605",
         "00"},
        // 5-digit supplement 52495: check digit 1 (5x3 + 9x9 + 4x3 + 2x9 + 5x3 = 141), parity EoEoo.
        {bcCodeUPC_Supp5, "52495", false,
         "506"
         "0715"
         "05"
         "1516"
         "05"
         "1705"
         "05"
         "2506"
         "05"
         "0625",
         "52495"},
        {bcCodeUPC_Supp5, "52495", true,
         "506"
         "0715"
         "05"
         "1516"
         "05"
         "1705"
         "05"
         "2506"
         "05"
         "0625",
         "524951"},
        {bcCodeUPC_Supp5, "524951", true,
         "506"
         "0715"
         "05"
         "1516"
         "05"
         "1705"
         "05"
         "2506"
         "05"
         "0625",
         "524951"},
        // 00000: check digit 0, parity EEooo.
        {bcCodeUPC_Supp5, "", false,
         "506"
         "0517"
         "05"
         "0517"
         "05"
         "2605"
         "05"
         "2605"
         "05"
         "2605",
         "00000"},
    };
    for (const auto& C : Cases) {
        TvekBarcode B(nullptr);
        B.FTyp = C.Typ;
        B.FText = QString::fromLatin1(C.Text);
        B.FChecksum = C.Checksum;
        EXPECT_EQ(B.MakeData(), QString::fromLatin1(C.Modules)) << Name(C.Typ) << " " << C.Text;
        EXPECT_EQ(B.FText, QString::fromLatin1(C.Shown)) << Name(C.Typ) << " " << C.Text;
        // A second run over the rewritten text gives the same symbol.
        EXPECT_EQ(B.MakeData(), QString::fromLatin1(C.Modules)) << Name(C.Typ) << " " << C.Text;
    }
}

TEST(LinearBarcode, BadTextsGiveTheirMessages) {
    const struct {
        TvekBarcodeType Typ;
        const char* Text;
        bool Checksum;
        const char* Message;
    } Cases[] = {
        {bcCodeEAN13, "12345A", true, "Barcode must be numeric"},
        {bcCodeEAN13, "12345678901234", true, "Invalid Text len (EAN13)"},
        {bcCodeEAN8, "123456789", true, "Invalid Text len (EAN8)"}, // no digit is dropped but zeros
        {bcCodeEAN8, "123456789", false, "Invalid Text len (EAN8)"},
        {bcCodeEAN13, "12345678901234", false, "Invalid Text len (EAN13)"},
        {bcCodeUPC_A, "1234567890123", false, "Invalid Text len (UPC_A)"},
        {bcCodeUPC_E0, "12345678", false, "Invalid Text len (UPC_E0)"},
        {bcCodeUPC_A, "0123456789012", true, "Invalid Text len (UPC_A)"},
        {bcCodeUPC_E0, "12345678", true, "Invalid Text len (UPC_E0)"},
        {bcCodeUPC_Supp2, "123", false, "Invalid Text len (UPC Supp2)"},
        {bcCodeUPC_Supp5, "1234567", false, "Invalid Text len (UPC Supp5)"},
        {bcCodeMSI, "12 3", false, "Barcode must be numeric"},
        {bcCodePostNet, "-1", false, "Barcode must be numeric"},
        {bcCodeEAN128C, "12a4", false, "Barcode must be numeric"},
        {bcCode_2_5_interleaved, "\xb2\xb3", false, "Barcode must be numeric"},
        {bcCode39, "abc", false, "TvekBarcode:Code39 bad Data <abc>"},
        {bcCode39, "A*B", false, "TvekBarcode:Code39 bad Data <A*B>"},
        {bcCode39Extended, "caf\xe9", false, "TvekBarcode:Code39 bad Data <caf\xe9>"},
        {bcCode93, "abc", false, "TvekBarcode:Code93 bad Data <abc>"},
        {bcCode93, "[A", false, "TvekBarcode:Code93 bad Data <[A>"},
        {bcCode93Extended, "\xff", false, "TvekBarcode:Code93 bad Data <\xff>"},
        {bcCode128A, "abc", false, "TvekBarcode:Code128 bad Data <abc>"},
        {bcCode128A, "\x01", false, "TvekBarcode:Code128 bad Data <\x01>"},
        {bcCode128B, "tab\there", false, "TvekBarcode:Code128 bad Data <tab\there>"},
        {bcCode128B, "\x7f", false, "TvekBarcode:Code128 bad Data <\x7f>"},
        {bcCode128C, "12AB", false, "TvekBarcode:Code128 bad Data <12AB>"},
        {bcCode128C, "12&FNC1;3", false, "TvekBarcode:Code128 bad Data <012&FNC1;3>"},
        {bcCode128C, "&FNC1", false, "TvekBarcode:Code128 bad Data <0&FNC1>"},
        {bcCodeCodabar, "12A4", false, "TvekBarcode:Codabar bad Data <12A4>"},
        {bcCodeCodabar, "1x", false, "TvekBarcode:Codabar bad Data <1x>"},
    };
    for (const auto& C : Cases) {
        TvekBarcode B(nullptr);
        B.FTyp = C.Typ;
        B.FText = QString::fromLatin1(C.Text);
        B.FChecksum = C.Checksum;
        EXPECT_EQ(Message([&] { B.GetWidth(); }), QString::fromLatin1(C.Message))
            << Name(C.Typ) << " " << C.Text;
        // Drawing raises the same before it draws anything.
        B.FText = QString::fromLatin1(C.Text);
        TBitmapCanvas Canvas(50, 50);
        ASSERT_TRUE(Canvas.BeginScene());
        Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
        EXPECT_EQ(Message([&] { B.DrawBarcode(&Canvas, QRect(0, 0, 50, 50), true, 1, false); }),
                  QString::fromLatin1(C.Message));
        Canvas.EndScene();
        for (int Y = 0; Y < 50; ++Y)
            for (int X = 0; X < 50; ++X) ASSERT_EQ(Canvas.Image().pixel(X, Y) & 0xFFFFFFu, 0xFFFFFFu);
    }
    // Characters beyond Latin-1 are never encodable.
    TvekBarcode B(nullptr);
    B.FTyp = bcCode128B;
    B.FText = QStringLiteral("\u20ac1");
    EXPECT_EQ(Message([&] { B.MakeData(); }), QStringLiteral("TvekBarcode:Code128 bad Data <\u20ac1>"));
    B.FTyp = bcCodeEAN13;
    B.FText = QStringLiteral("\u0661\u0662"); // Arabic-Indic digits are not ASCII digits
    EXPECT_EQ(Message([&] { B.MakeData(); }), QStringLiteral("Barcode must be numeric"));
    B.FTyp = TvekBarcodeType(31); // within the enumeration's range, but no symbology
    EXPECT_EQ(Message([&] { B.MakeData(); }), QStringLiteral("TvekBarcode: wrong BarcodeType"));
    double W;
    TvekBarLineType T;
    EXPECT_EQ(Message([&] { B.OneBarProps(QLatin1Char('4'), W, T); }),
              QStringLiteral("TvekBarcode: internal Error"));
    EXPECT_EQ(Message([&] { B.OneBarProps(QLatin1Char('9'), W, T); }),
              QStringLiteral("TvekBarcode: internal Error"));
}

TEST(LinearBarcode, TextRewrittenByTheEncoders) {
    const struct {
        TvekBarcodeType Typ;
        const char* Text;
        bool Checksum;
        const char* Shown;
    } Cases[] = {
        {bcCodeEAN13, "123456789012", true, "1234567890128"},
        {bcCodeEAN13, "", true, "0000000000000"},
        {bcCodeEAN8, "1234567", true, "12345670"},
        // Full-length texts: encoded as given without Checksum, their last place checked with it; zeros in
        // front of an EAN-8 number make room for its check digit.
        {bcCodeEAN13, "1234567890123", true, "1234567890123"},
        {bcCodeEAN13, "12345678", false, "0000012345678"},
        {bcCodeEAN8, "12345678", false, "12345678"},
        {bcCodeEAN8, "55123450", true, "55123457"},
        {bcCodeEAN8, "001234567", true, "12345670"},
        {bcCodeUPC_A, "012345678901", true, "012345678905"},
        {bcCodeUPC_E0, "6543211", false, "6543211"},
        {bcCodeUPC_E0, "6543210", true, "6543217"},
        {bcCodeUPC_Supp5, "123456", false, "123456"},
        {bcCodeUPC_Supp5, "123450", true, "123451"},
        {bcCodeUPC_A, "", true, "000000000000"},
        {bcCodeUPC_E0, "", true, "0000000"},
        {bcCode_2_5_interleaved, "12345", true, "123457"},
        {bcCode_2_5_interleaved, "12345", false, "012345"},
        {bcCode_2_5_interleaved, "1234", true, "1234"}, // even: no check digit
        {bcCode128C, "12345", false, "012345"},
        {bcCode128C, "1&FNC1;23", false, "01&FNC1;23"},
        {bcCode128C, "&FNC1;&FNC1;1", false, "&FNC1;&FNC1;01"},
        {bcCodeEAN128C, "1234567", true, "12345670"},
        {bcCodeMSI, " 12 ", false, "12"},
    };
    for (const auto& C : Cases) {
        TvekBarcode B(nullptr);
        B.FTyp = C.Typ;
        B.FText = QString::fromLatin1(C.Text);
        B.FChecksum = C.Checksum;
        B.MakeData();
        EXPECT_EQ(B.FText, QString::fromLatin1(C.Shown)) << Name(C.Typ) << " " << C.Text;
    }
    // A wrong check digit is encoded as it stands: the symbol differs from the right one in that digit's
    // four elements only.
    TvekBarcode Wrong(nullptr), Right(nullptr);
    Wrong.FTyp = Right.FTyp = bcCodeEAN13;
    Wrong.FText = QStringLiteral("1234567890123");
    Right.FText = QStringLiteral("1234567890128");
    const QString W = Wrong.MakeData(), R = Right.MakeData();
    ASSERT_EQ(W.size(), 59);
    EXPECT_EQ(W.left(52), R.left(52));
    EXPECT_EQ(W.mid(52, 4), QStringLiteral("5350")); // set C of 3
    EXPECT_EQ(W.right(3), R.right(3));
}

TEST(LinearBarcode, ElementWidthsAndRatios) {
    TvekBarcode B(nullptr);
    // The ratio is clamped for the wide/narrow kinds and changes the property.
    B.FTyp = bcCode39;
    B.FRatio = 1.0;
    B.MakeModules();
    EXPECT_EQ(B.FRatio, 2.0);
    EXPECT_EQ(B.Module(1), 2);
    B.FRatio = 2.5; // halves to even
    B.MakeModules();
    EXPECT_EQ(B.Module(1), 2);
    B.FRatio = 2.6;
    B.MakeModules();
    EXPECT_EQ(B.Module(1), 3);
    EXPECT_EQ(B.Module(2), 4);
    EXPECT_EQ(B.Module(3), 6);
    B.FTyp = bcCode_2_5_matrix;
    B.FRatio = 2.0;
    B.MakeModules();
    EXPECT_EQ(B.FRatio, 2.25);
    B.FRatio = std::nan("");
    B.MakeModules();
    EXPECT_EQ(B.FRatio, 2.25);

    // Width-string kinds keep 1, 2, 3, 4 modules whatever the ratio, and still read at any ratio.
    const ReadCase Kinds[] = {
        {bcCode128B, "Ratio", false, "Code128", "Ratio"},
        {bcCodeEAN128B, "10X", false, "Code128", "10X"},
        {bcCode93, "RATIO", false, "Code93", "RATIO"},
        {bcCodeEAN13, "4006381333931", false, "EAN-13", "4006381333931"},
        {bcCodeUPC_E0, "425261", true, "UPC-E", "04252614"},
    };
    for (const ReadCase& C : Kinds)
        for (double Ratio : {1.0, 2.0, 3.0, 0.0, 50.0}) {
            TvekBarcode K(nullptr);
            K.FTyp = C.Typ;
            K.FText = QString::fromLatin1(C.Text);
            K.FChecksum = C.Checksum;
            K.FRatio = Ratio;
            K.MakeModules();
            for (int I = 0; I < 4; ++I) EXPECT_EQ(K.Module(I), I + 1) << Name(C.Typ) << " " << Ratio;
            const auto Read = vek_test::ReadBarcode(Render(K), vek_test::BarcodeHints(C.Format));
            EXPECT_EQ(Read.Text, QString::fromLatin1(C.Expected)) << Name(C.Typ) << " " << Ratio;
        }

    // Code 39 and 2 of 5 read at both ends of their ratio range.
    for (double Ratio : {2.0, 3.0}) {
        TvekBarcode K(nullptr);
        K.FTyp = bcCode39;
        K.FText = QStringLiteral("WIDE 3");
        K.FRatio = Ratio;
        EXPECT_EQ(vek_test::ReadBarcode(Render(K), vek_test::BarcodeHints("Code39")).Text, "WIDE 3") << Ratio;
        K.FTyp = bcCode_2_5_interleaved;
        K.FText = QStringLiteral("987654");
        EXPECT_EQ(vek_test::ReadBarcode(Render(K), vek_test::BarcodeHints("ITF")).Text, "987654") << Ratio;
        K.FTyp = bcCodeCodabar;
        K.FText = QStringLiteral("31117013206375");
        EXPECT_EQ(vek_test::ReadBarcode(Render(K), vek_test::BarcodeHints("Codabar")).Text, "31117013206375")
            << Ratio;
    }

    // Extreme module and ratio values give finite widths; nothing overflows.
    for (TvekBarcodeType T : {bcCodeMSI, bcCodePostNet, bcCode39, bcCode128B}) {
        TvekBarcode K(nullptr);
        K.FTyp = T;
        K.FText = QStringLiteral("12");
        K.FModul = INT_MAX;
        K.FRatio = 1e300;
        const double W = K.GetWidth();
        EXPECT_TRUE(std::isfinite(W) && W > 0) << Name(T);
        K.FModul = -5; // taken as one module
        K.FRatio = -1;
        EXPECT_GT(K.GetWidth(), 0) << Name(T);
    }
    // A long MSI number: its check digit needs no number of that size.
    TvekBarcode M(nullptr);
    M.FTyp = bcCodeMSI;
    M.FText = QString(200, QLatin1Char('9'));
    const QString Data = M.MakeData();
    // 100 doubled nines (digit sum 9 each) and 100 nines: 1800, check digit 0.
    EXPECT_EQ(Data.right(11), QStringLiteral("51515151515"));
}

TEST(LinearBarcode, EmptyTextsAndWidths) {
    const struct {
        TvekBarcodeType Typ;
        double Width; // in modules
    } Cases[] = {
        {bcCode39, 38},     // start, the check character of value 0 ("0") and stop
        {bcCodeEAN13, 95},  // zeros
        {bcCodeEAN8, 67},   // zeros
        {bcCodeUPC_A, 95},  // zeros
        {bcCodeUPC_E0, 51}, // zeros
        {bcCode128B, 35},   // start, check, stop
        {bcCode93, 37},     // start, two check characters, stop and end bar
        {bcCodeUPC_Supp2, 20}, {bcCodeUPC_Supp5, 47},
    };
    for (const auto& C : Cases) {
        TvekBarcode B(nullptr);
        B.FTyp = C.Typ;
        B.FChecksum = true;
        EXPECT_EQ(B.GetWidth(), C.Width) << Name(C.Typ);
    }
}

TEST(LinearBarcode, RotationKeepsTheSymbolReadable) {
    for (double Angle : {90.0, 180.0, 270.0, -90.0}) {
        TvekBarcode B(nullptr);
        B.FTyp = bcCode128B;
        B.FText = QStringLiteral("Turned");
        B.FAngle = Angle;
        const QImage Image = Render(B);
        const auto Read = vek_test::ReadBarcode(Image, vek_test::BarcodeHints("Code128"));
        EXPECT_EQ(Read.Text, QStringLiteral("Turned")) << Angle;
        if (std::fmod(std::abs(Angle), 180.0) == 90) {
            // Bars lie across the picture: a column through the symbol is all one colour, a row is not.
            EXPECT_GT(Image.height(), Image.width()) << Angle;
            const int X = Image.width() / 2;
            int Changes = 0;
            for (int Y = 1; Y < Image.height(); ++Y) Changes += Image.pixel(X, Y) != Image.pixel(X, Y - 1);
            EXPECT_GT(Changes, 20) << Angle;
        }
    }
    // 90 degrees turns counter-clockwise: the start of the symbol is at the bottom. The start character
    // of Code 128 begins with a double-width bar and the stop ends with a double-width bar followed by
    // a bar of 2 and the end of the symbol: check that the bottom end starts with "2 1 1 ..." widths.
    TvekBarcode B(nullptr);
    B.FTyp = bcCode128B;
    B.FText = QStringLiteral("A");
    B.FAngle = 90;
    const QImage Image = Render(B, 1, 30);
    const int X = Image.width() / 2;
    int Y = Image.height() - 1;
    while (Y > 0 && (Image.pixel(X, Y) & 0xFFFFFFu) == 0xFFFFFFu) --Y;
    int Run = 0;
    while (Y > 0 && (Image.pixel(X, Y) & 0xFFFFFFu) != 0xFFFFFFu) {
        --Y;
        ++Run;
    }
    EXPECT_EQ(Run, 2); // start B: bar 2, space 1, bar 1, space 2, bar 1, space 4
    int Space = 0;
    while (Y > 0 && (Image.pixel(X, Y) & 0xFFFFFFu) == 0xFFFFFFu) {
        --Y;
        ++Space;
    }
    EXPECT_EQ(Space, 1);
}

TEST(LinearBarcode, TextUnderTheBars) {
    // EAN-13: digit groups under the bars, guard bars running down between them, the first digit to the
    // left of the symbol.
    TvekBarcode B(nullptr);
    B.FTyp = bcCodeEAN13;
    B.FText = QStringLiteral("4006381333931");
    B.FColor = TAlphaColor(0xFFFFFFFFu); // the text boxes' background
    const int Scale = 3;
    const QImage With = Render(B, Scale, 60, true);
    const QImage Without = Render(B, Scale, 60, false);
    const int Left = Quiet * Scale, Bottom = Quiet * Scale + 60 * Scale;
    const int Band = (12 + 4) * Scale;
    const auto Ink = [&](const QImage& I, int X0, int X1, int Y0, int Y1) {
        int N = 0;
        for (int Y = Y0; Y < Y1; ++Y)
            for (int X = X0; X < X1; ++X) N += (I.pixel(X, Y) & 0xFFFFFFu) != 0xFFFFFFu;
        return N;
    };
    EXPECT_GT(Ink(With, Left - 8 * Scale, Left, Bottom - Band, Bottom), 10); // the first digit
    EXPECT_EQ(Ink(Without, Left - 8 * Scale, Left, Bottom - Band, Bottom), 0);
    // The left guard's first bar (module 0) runs through the band; the first group's box (modules 3 to
    // 47) has cut the bars: its columns hold text, not full bars.
    EXPECT_EQ(Ink(With, Left, Left + Scale, Bottom - Band, Bottom - 2 * Scale), Scale * (Band - 2 * Scale));
    const int GroupColumn = Left + 10 * Scale;
    int InkRows = 0;
    for (int Y = Bottom - Band; Y < Bottom - 2 * Scale; ++Y)
        InkRows += (With.pixel(GroupColumn, Y) & 0xFFFFFFu) != 0xFFFFFFu;
    EXPECT_LT(InkRows, Band - 2 * Scale);
    // With the text the symbol still reads.
    EXPECT_EQ(vek_test::ReadBarcode(With, vek_test::BarcodeHints("EAN-13")).Text, "4006381333931");

    // Copies take the symbol's settings but not the text colour or font.
    TvekBarcode C(nullptr);
    B.FFontColor = TAlphaColor(0xFF00FF00u);
    B.FFont.Size = 20;
    B.FRatio = 2.5;
    B.FAngle = 90;
    C.Assign(&B);
    EXPECT_EQ(C.FText, B.FText);
    EXPECT_EQ(C.FTyp, bcCodeEAN13);
    EXPECT_EQ(C.FRatio, 2.5);
    EXPECT_EQ(C.FAngle, 90);
    EXPECT_EQ(quint32(C.FFontColor), 0xFF000000u);
    EXPECT_EQ(C.FFont.Size, 9);
}

TEST(LinearBarcode, SupplementsReadBesideTheirMainSymbol) {
    // The add-on stands 9 modules to the right of an EAN-13 or UPC-A symbol; the reader that requires
    // an add-on reads both.
    const struct {
        TvekBarcodeType Main;
        const char* MainText;
        TvekBarcodeType Supp;
        const char* SuppText;
        const char* Format;
        const char* Expected;
    } Cases[] = {
        {bcCodeEAN13, "9780201379624", bcCodeUPC_Supp5, "52495", "EAN-13", "9780201379624 52495"},
        {bcCodeEAN13, "4006381333931", bcCodeUPC_Supp2, "34", "EAN-13", "4006381333931 34"},
        {bcCodeUPC_A, "036000291452", bcCodeUPC_Supp2, "07", "UPC-A", "036000291452 07"},
        {bcCodeEAN13, "4006381333931", bcCodeUPC_Supp5, "00000", "EAN-13", "4006381333931 00000"},
    };
    for (const auto& C : Cases) {
        TvekBarcode Main(nullptr), Supp(nullptr);
        Main.FTyp = C.Main;
        Main.FText = QString::fromLatin1(C.MainText);
        Supp.FTyp = C.Supp;
        Supp.FText = QString::fromLatin1(C.SuppText);
        const int Scale = 3, H = 50 * Scale;
        const int MW = int(Main.GetWidth()) * Scale, SW = int(Supp.GetWidth()) * Scale, Gap = 9 * Scale;
        TBitmapCanvas Canvas(MW + Gap + SW + 2 * Quiet * Scale, H + 2 * Quiet * Scale);
        ASSERT_TRUE(Canvas.BeginScene());
        Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
        Main.DrawBarcode(&Canvas, QRect(Quiet * Scale, Quiet * Scale, MW, H), false, Scale, false);
        Supp.DrawBarcode(&Canvas, QRect(Quiet * Scale + MW + Gap, Quiet * Scale, SW, H), false, Scale, false);
        Canvas.EndScene();
        ZXing::DecodeHints Hints = vek_test::BarcodeHints(C.Format);
        Hints.setEanAddOnSymbol(ZXing::EanAddOnSymbol::Require);
        const auto Read = vek_test::ReadBarcode(Canvas.Image(), Hints);
        EXPECT_EQ(Read.Text, QString::fromLatin1(C.Expected))
            << C.SuppText << " " << Read.Error.toStdString();
    }
}

TEST(LinearBarcode, PublishesItsSettingsInOrder) {
    QStringList Names;
    for (const TPropInfo* Prop : GetPropInfos(TvekBarcode::StaticClass())) Names << Prop->Name();
    ASSERT_GE(Names.size(), 13);
    EXPECT_EQ(Names.mid(Names.size() - 13),
              QStringList({"Text", "Modul", "Ratio", "Typ", "Checksum", "CheckSumMethod", "Angle", "Width",
                           "Height", "Color", "ColorBar", "FontColor", "Font"}));
    TvekBarcode B(nullptr);
    SetEnumProp(&B, QStringLiteral("Typ"), QStringLiteral("bcCode39"));
    SetStrProp(&B, QStringLiteral("Text"), QStringLiteral("AB"));
    EXPECT_EQ(B.FTyp, bcCode39);
    // Start, A, B and stop, each 13 modules with its gap, the last gap left out.
    EXPECT_EQ(GetFloatProp(&B, QStringLiteral("Width")), 4 * 13 - 1);
    EXPECT_TRUE(GetPropInfo(&B, QStringLiteral("Width"))->IsReadOnly());
    SetStrProp(&B, QStringLiteral("Text"), QStringLiteral("ab"));
    EXPECT_EQ(GetFloatProp(&B, QStringLiteral("Width")), 0); // cannot be encoded
}

TEST(LinearBarcode, PublishedFontIsTheFontOfTheDigits) {
    TvekBarcode B(nullptr);
    const TPropInfo* Info = GetPropInfo(&B, QStringLiteral("Font"));
    ASSERT_NE(Info, nullptr);
    EXPECT_EQ(Info->Kind(), tkClass);
    EXPECT_EQ(Info->TypeName(), "TFont"); // the class scripts know the canvas font by
    EXPECT_FALSE(Info->IsReadOnly());
    auto* F = dynamic_cast<TtlScriptFont*>(GetObjectProp(&B, QStringLiteral("Font")));
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(F, B.Font()); // the engine's own, the same on every read
    EXPECT_EQ(GetStrProp(F, QStringLiteral("Family")), "Arial");
    EXPECT_EQ(GetFloatProp(F, QStringLiteral("Size")), 9);
    EXPECT_EQ(GetSetProp(F, QStringLiteral("Style")), "");

    // Changes through the property are the engine's font; writing the property copies another font.
    SetFloatProp(F, QStringLiteral("Size"), 18);
    SetStrProp(F, QStringLiteral("Family"), QStringLiteral("Courier New"));
    EXPECT_EQ(B.FFont.Size, 18);
    EXPECT_EQ(B.FFont.Family, "Courier New");
    TtlScriptFont Other;
    Other.SetFamily(QStringLiteral("Times New Roman"));
    Other.SetSize(7);
    Other.SetStyle(TFontStyles{fsBold});
    SetObjectProp(&B, QStringLiteral("Font"), &Other);
    EXPECT_EQ(B.Font(), F);
    EXPECT_EQ(B.FFont, (TFont{QStringLiteral("Times New Roman"), 7, TFontStyles{fsBold}}));
    EXPECT_THROW(SetFloatProp(F, QStringLiteral("Size"), 0), Exception);
    EXPECT_EQ(B.FFont.Size, 7);

    // A copy of the engine keeps its own font.
    TvekBarcode C(nullptr);
    C.Assign(&B);
    EXPECT_EQ(C.FFont, (TFont{QStringLiteral("Arial"), 9, {}}));
    EXPECT_NE(C.Font(), B.Font());
}

TEST(LinearBarcode, FontSetThroughThePropertyDrawsTheDigits) {
    // EAN-13 at 3 pixels a module: the band the digits take is the font's pixel height plus 4 modules,
    // the digits are drawn at the font's size times the zoom, in its family and style.
    const int Scale = 3, BarHeight = 70;
    const int Left = Quiet * Scale, Bottom = Quiet * Scale + BarHeight * Scale;
    const auto Draw = [&](const QString& Family, double Size, const QString& Style) {
        TvekBarcode B(nullptr);
        B.FTyp = bcCodeEAN13;
        B.FText = QStringLiteral("4006381333931");
        B.FColor = TAlphaColor(0xFFFFFFFFu);
        TObject* F = GetObjectProp(&B, QStringLiteral("Font"));
        SetStrProp(F, QStringLiteral("Family"), Family);
        SetFloatProp(F, QStringLiteral("Size"), Size);
        SetSetProp(F, QStringLiteral("Style"), Style);
        return Render(B, Scale, BarHeight, true);
    };
    // Rows of the first digit group's box (modules 3 to 47) that hold ink, counted up from the bottom:
    // the top of the band is the first row above them where a bar runs through.
    const auto Measure = [&](const QImage& I, int& BandTop, int& InkTop, int& InkBottom, int& Ink) {
        BandTop = -1;
        InkTop = INT_MAX;
        InkBottom = -1;
        Ink = 0;
        const int X0 = Left + 4 * Scale, X1 = Left + 46 * Scale;
        for (int Y = Bottom - 1; Y >= Quiet * Scale; --Y) {
            int Row = 0;
            for (int X = X0; X < X1; ++X) Row += (I.pixel(X, Y) & 0xFFFFFFu) != 0xFFFFFFu;
            // A row of the bars has about half its columns black; the digits' rows far fewer at the top.
            if (Row > (X1 - X0) / 3 && InkBottom >= 0 && Y < InkTop - 1) {
                BandTop = Y + 1;
                break;
            }
            if (Row > 0) {
                InkTop = std::min(InkTop, Y);
                InkBottom = std::max(InkBottom, Y);
                Ink += Row;
            }
        }
    };
    struct Seen {
        int BandTop, InkTop, InkBottom, Ink;
    };
    const auto Look = [&](const QImage& I) {
        Seen S{};
        Measure(I, S.BandTop, S.InkTop, S.InkBottom, S.Ink);
        return S;
    };
    const Seen Small = Look(Draw(QStringLiteral("Arial"), 9, QString()));
    const Seen Large = Look(Draw(QStringLiteral("Arial"), 18, QString()));
    // The band: 9 points are 12 pixels, 18 points 24, each with 4 more, in modules of 3 pixels.
    EXPECT_EQ(Bottom - Small.BandTop, (12 + 4) * Scale);
    EXPECT_EQ(Bottom - Large.BandTop, (24 + 4) * Scale);
    // The digits' height doubles with the size (within a pixel or two of hinting-free rounding).
    const int SmallH = Small.InkBottom - Small.InkTop + 1, LargeH = Large.InkBottom - Large.InkTop + 1;
    EXPECT_NEAR(double(LargeH) / SmallH, 2.0, 0.2) << SmallH << " " << LargeH;
    // Bold puts more ink on the same digits; another family other shapes.
    const Seen Bold = Look(Draw(QStringLiteral("Arial"), 9, QStringLiteral("fsBold")));
    EXPECT_GT(Bold.Ink, Small.Ink * 11 / 10);
    const QImage Sans = Draw(QStringLiteral("Arial"), 9, QString());
    const QImage Mono = Draw(QStringLiteral("Courier New"), 9, QString());
    const QRect Digits(Left + 4 * Scale, Bottom - (12 + 4) * Scale, 42 * Scale, (12 + 4) * Scale);
    EXPECT_NE(Sans.copy(Digits), Mono.copy(Digits));
    // The bars above the band are the same whatever the font.
    const QRect Bars(Left, Quiet * Scale, 95 * Scale, (BarHeight - 30) * Scale);
    EXPECT_EQ(Sans.copy(Bars), Draw(QStringLiteral("Courier New"), 18, QStringLiteral("fsBold")).copy(Bars));
    // The symbol still reads with a large font.
    EXPECT_EQ(
        vek_test::ReadBarcode(Draw(QStringLiteral("Arial"), 18, QString()), vek_test::BarcodeHints("EAN-13"))
            .Text,
        "4006381333931");
}
