// What a barcode shows of its data: an empty value prints no symbol and the built pages keep it empty,
// for every kind; texts beyond ASCII reach every 2-D encoding and code page as the bytes it names; the
// end of a DataMatrix C40 or Text encodation meets the end of the symbol; the digits beside UPC-E and
// above add-ons; the messages of a symbol that cannot be drawn.

#include "barcode/vekBarcod.h"
#include "barcode/vekBarcode.h"
#include "barcode/vekBarcode2DBase.h"
#include "barcode/vekBarcode2DView.h"
#include "barcode/vekBarcodeDataMatrix.h"
#include "barcode/vekBarcodePDF417.h"
#include "barcode/vekBarcodeQR.h"
#include "barcode/vekBarcodeRegister.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekPages.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekDrawWarnings.h"
#include "core/report/vekReport.h"
#include "engine/vekEngineServices.h"
#include "rtl/Streams.h"
#include "tests/barcode/BandReport.h"
#include "tests/barcode/ModuleImage.h"
#include "tests/support/BarcodeReader.h"
#include "tests/support/RunVekora.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

int DarkPixels(const QImage& Image) {
    int N = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X) N += qGray(Image.pixel(X, Y)) < 128;
    return N;
}

QImage DrawPage(TvekReport& Report, int Index) {
    const QPoint Size = Report.PreviewPages()->GetPageSize(Index);
    TBitmapCanvas Canvas(Size.x(), Size.y());
    Canvas.BeginScene();
    Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
    Report.PreviewPages()->DrawPage(Index, &Canvas, 1, 1, 0, 0);
    Canvas.EndScene();
    return Canvas.Image();
}

// A report of one data row whose band holds one barcode object; no frame, so an empty object draws
// nothing dark at all.
struct OneBarcodeReport {
    explicit OneBarcodeReport(TvekView* (*Make)(TvekBand*)) {
        Report = vek_test::NewBandReport(Band, 120, 60, 400, 180, 1);
        Code = Make(Band);
        Code->SetName("Code");
        Code->SetBounds(20, 20, 150, 80);
    }
    TvekView* Built() {
        for (TvekComponent* B : Report->PreviewPages()->GetPage(0)->Objects())
            for (TvekComponent* C : B->Objects())
                if (C->Name() == "Code") return dynamic_cast<TvekView*>(C);
        return nullptr;
    }
    std::unique_ptr<TvekReport> Report;
    TvekMasterData* Band;
    TvekView* Code;
};

// How the empty value reaches the object.
enum TEmptyFrom { FromText, FromExpression, FromVariable };

void MakeEmpty(OneBarcodeReport& R, TEmptyFrom From, const std::function<void(const QString&)>& SetText,
               const std::function<void(const QString&)>& SetExpression) {
    switch (From) {
    case FromText: SetText(QString()); break;
    case FromExpression: SetExpression("''"); break;
    case FromVariable:
        R.Report->Variables()->SetVariable("Empty", "''");
        SetExpression("<Empty>");
        break;
    }
}

QString BuiltText(TvekView* V) {
    if (auto* L = dynamic_cast<TvekBarCodeView*>(V)) return L->FText;
    if (auto* D = dynamic_cast<TvekBarcode2DView*>(V)) return D->Text();
    return QStringLiteral("<none>");
}

} // namespace

TEST(BarcodeData, EmptyValuesDrawNoSymbolAndStayEmpty) {
    const TEmptyFrom Froms[] = {FromText, FromExpression, FromVariable};
    for (const TEmptyFrom From : Froms) {
        for (int Kind = 0; Kind < vekBarcodeTypeCount + 3; ++Kind) {
            const bool Linear = Kind < vekBarcodeTypeCount;
            OneBarcodeReport R(Linear ? +[](TvekBand* B) -> TvekView* { return new TvekBarCodeView(B); }
                                      : +[](TvekBand* B) -> TvekView* { return new TvekBarcode2DView(B); });
            const std::string Name = std::to_string(int(From)) + "/" + std::to_string(Kind);
            if (Linear) {
                auto* L = static_cast<TvekBarCodeView*>(R.Code);
                L->SetBarType(TvekBarcodeType(Kind));
                MakeEmpty(
                    R, From, [&](const QString& T) { L->FText = T; },
                    [&](const QString& E) { L->FExpression = E; });
            } else {
                auto* D = static_cast<TvekBarcode2DView*>(R.Code);
                D->SetBarType(TvekBarcode2DKind(Kind - vekBarcodeTypeCount));
                MakeEmpty(
                    R, From, [&](const QString& T) { D->SetText(T); },
                    [&](const QString& E) { D->SetExpression(E); });
            }
            // Through a template, as `vekora build` reads it.
            TMemoryStream Stream;
            R.Report->SaveToStream(&Stream);
            Stream.SetPosition(0);
            R.Report->LoadFromStream(&Stream);
            ASSERT_TRUE(R.Report->PrepareReport()) << Name;
            TvekView* Built = R.Built();
            ASSERT_NE(Built, nullptr) << Name;
            EXPECT_EQ(BuiltText(Built), "") << Name;
            EXPECT_EQ(DarkPixels(DrawPage(*R.Report, 0)), 0) << Name;

            // The prepared report keeps the empty text.
            TMemoryStream Prepared;
            R.Report->PreviewPages()->SaveToStream(&Prepared);
            Prepared.SetPosition(0);
            TvekReport Loaded(nullptr);
            Loaded.PreviewPages()->LoadFromStream(&Prepared);
            ASSERT_EQ(Loaded.PreviewPages()->Count(), 1) << Name;
            EXPECT_EQ(DarkPixels(DrawPage(Loaded, 0)), 0) << Name;
        }
    }
    // A new object keeps its own text for the designer.
    TvekBarCodeView Linear(nullptr);
    EXPECT_EQ(Linear.FText, "12345678");
    TvekBarcode2DView Square(nullptr);
    EXPECT_EQ(Square.Text(), "12345678");
}

TEST(BarcodeData, VekoraBuildStoresTheEmptyText) {
    OneBarcodeReport R(+[](TvekBand* B) -> TvekView* { return new TvekBarCodeView(B); });
    static_cast<TvekBarCodeView*>(R.Code)->SetBarType(bcCodeEAN13);
    static_cast<TvekBarCodeView*>(R.Code)->FExpression = "''";
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Template = Dir.filePath("empty.vk3");
    R.Report->SaveToFile(Template);
    const QString Out = Dir.filePath("empty.vkp");
    const auto Run = vek_test::RunVekora({"build", Template, "-o", Out});
    ASSERT_EQ(Run.Code, 0) << Run.Err.toStdString();
    QFile F(Out);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    const QByteArray Xml = F.readAll();
    EXPECT_FALSE(Xml.contains("12345678")) << Xml.constData();
}

namespace {

// A template saved and read back with the header of the old form, which a template written by hand (or
// by another program) has: `<?xml version="1.0" encoding="utf-8"?>`, the text in UTF-8.
template <class T> T* ThroughHandWrittenTemplate(TvekReport& Source, TvekReport& Loaded) {
    TMemoryStream Stream;
    Source.SaveToStream(&Stream);
    Stream.SetPosition(0);
    QByteArray Xml = Stream.ReadRemaining();
    const int HeaderEnd = int(Xml.indexOf("?>")) + 2;
    Xml.replace(0, HeaderEnd, "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    TMemoryStream Hand(Xml);
    Loaded.LoadFromStream(&Hand);
    return dynamic_cast<T*>(Loaded.FindObject("Code"));
}

// Draws a 2-D object alone, four pixels a module unit, with room for a reader.
QImage DrawAlone(TvekView* View) {
    {
        TBitmapCanvas Probe(4, 4);
        Probe.BeginScene();
        View->Draw(&Probe, 1, 1, 0, 0);
        Probe.EndScene();
    }
    const double Scale = 3;
    TBitmapCanvas Canvas(int(View->Width() * Scale) + 80, int(View->Height() * Scale) + 80);
    Canvas.BeginScene();
    Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
    View->Draw(&Canvas, Scale, Scale, 40 - View->AbsLeft() * Scale, 40 - View->AbsTop() * Scale);
    Canvas.EndScene();
    return Canvas.Image();
}

} // namespace

TEST(BarcodeData, TextsBeyondAsciiCarryTheBytesOfTheirEncoding) {
    struct TCase {
        TvekBarcode2DKind Kind;
        int Option;   // QR: TQRCodeEncoding; DataMatrix: DatamatrixEncoding
        int CodePage; // -1: the kind's default
        const char16_t* Text;
        QByteArray Bytes;        // the data bytes the symbol carries
        const char16_t* Decoded; // the reader's text where an ECI or the mode names the character set
    };
    const TCase Cases[] = {
        {bcCodeQR, qrAuto, 0, u"Größe",
         "Gr\xF6\xDF"
         "e",
         u"Größe"},
        {bcCodeQR, qrISO88591, 0, u"été", "\xE9t\xE9", u"été"},
        {bcCodeQR, qrUTF8NoBOM, 0, u"été", "\xC3\xA9t\xC3\xA9", nullptr},
        {bcCodeQR, qrUTF8BOM, 0, u"été", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9", nullptr},
        {bcCodeQR, qrAuto, 1251, u"Привет", "\xCF\xF0\xE8\xE2\xE5\xF2", u"Привет"},
        {bcCodeQR, qrAuto, 1252, u"café €", "caf\xE9 \x80", u"café €"},
        {bcCodeQR, qrAuto, 437, u"Größe",
         "Gr\x94\xE1"
         "e",
         u"Größe"},
        {bcCodeQR, qrAuto, 65001, u"日本", "\xE6\x97\xA5\xE6\x9C\xAC", u"日本"},
        {bcCodeQR, qrShift_JIS, 0, u"日本語", "\x93\xFA\x96\x7B\x8C\xEA", u"日本語"},
        {bcCodeQR, qrAuto, 0, u"x&ECI26;été", "x\xC3\xA9t\xC3\xA9", u"xété"},
        {bc_datamatrix, Auto, -1, u"Привет", "\xCF\xF0\xE8\xE2\xE5\xF2", nullptr},
        {bc_datamatrix, Auto, 1252, u"café €", "caf\xE9 \x80", nullptr},
        {bc_datamatrix, C40, 437, u"GRÖSSE", "GR\x99SSE", nullptr},
        {bc_datamatrix, Base256, 65001, u"été", "\xC3\xA9t\xC3\xA9", nullptr},
        {bc_PDF417, 0, -1, u"Größe",
         "Gr\x94\xE1"
         "e",
         nullptr},
        {bc_PDF417, 0, 1251, u"Привет", "\xCF\xF0\xE8\xE2\xE5\xF2", nullptr},
        {bc_PDF417, 0, 1252, u"café €", "caf\xE9 \x80", nullptr},
    };
    for (const TCase& C : Cases) {
        const QString Text = QString::fromUtf16(C.Text);
        OneBarcodeReport R(+[](TvekBand* B) -> TvekView* { return new TvekBarcode2DView(B); });
        auto* V = static_cast<TvekBarcode2DView*>(R.Code);
        V->SetBarType(C.Kind);
        if (auto* Q = dynamic_cast<TvekQRProperties*>(V->Prop())) {
            Q->SetEncoding(TQRCodeEncoding(C.Option));
            Q->SetCodePage(C.CodePage);
        } else if (auto* D = dynamic_cast<TDataMatrixUniqueProperties*>(V->Prop())) {
            D->SetEncoding(DatamatrixEncoding(C.Option));
            if (C.CodePage >= 0) D->SetCodePage(C.CodePage);
        } else if (C.CodePage >= 0) {
            static_cast<TPDF417UniqueProperties*>(V->Prop())->SetCodePage(C.CodePage);
        }
        V->SetText(Text);
        TvekReport Loaded(nullptr);
        auto* L = ThroughHandWrittenTemplate<TvekBarcode2DView>(*R.Report, Loaded);
        const std::string Name = Text.toStdString() + " kind " + std::to_string(int(C.Kind));
        ASSERT_NE(L, nullptr) << Name;
        // The caption shows the text as it was written.
        EXPECT_EQ(L->Text(), Text) << Name;
        EXPECT_EQ(L->ErrorText(), "") << Name;
        const char* Format = C.Kind == bcCodeQR        ? "QRCode"
                             : C.Kind == bc_datamatrix ? "DataMatrix"
                                                       : "PDF417";
        const auto Read = vek_test::ReadBarcode(DrawAlone(L), vek_test::BarcodeHints(Format));
        ASSERT_TRUE(Read.Found) << Name << ": " << Read.Error.toStdString();
        EXPECT_EQ(Read.Bytes.toHex(' '), C.Bytes.toHex(' ')) << Name;
        if (C.Decoded) {
            EXPECT_EQ(Read.Text, QString::fromUtf16(C.Decoded)) << Name;
        }
    }
}

TEST(BarcodeData, LinearTextsBeyondAsciiKeepTheirLettersInMessages) {
    OneBarcodeReport R(+[](TvekBand* B) -> TvekView* { return new TvekBarCodeView(B); });
    auto* V = static_cast<TvekBarCodeView*>(R.Code);
    V->SetBarType(bcCode93);
    V->FText = QString::fromUtf16(u"café");
    TvekReport Loaded(nullptr);
    auto* L = ThroughHandWrittenTemplate<TvekBarCodeView>(*R.Report, Loaded);
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(L->FText, QString::fromUtf16(u"café"));
    EXPECT_TRUE(L->CalcLayout().Error.contains(QString::fromUtf16(u"<café>")))
        << L->CalcLayout().Error.toStdString();
    // An old template in an 8-bit code page still reads as it did.
    TvekReport Old(nullptr);
    TMemoryStream Stream(QByteArray("<?xml version=\"1.0\"?><TvekReport><TvekReportPage Name=\"Page1\">"
                                    "<TvekBarCodeView Name=\"Code\" BarType=\"bcCode93\" Text=\"caf\xE9\"/>"
                                    "</TvekReportPage></TvekReport>"));
    Old.LoadFromStream(&Stream);
    auto* O = dynamic_cast<TvekBarCodeView*>(Old.FindObject("Code"));
    ASSERT_NE(O, nullptr);
    EXPECT_EQ(O->FText, QString::fromUtf16(u"café"));
}

TEST(BarcodeData, DataMatrixC40AndTextUnlatchAfterTheirTriples) {
    // The unlatch always follows the last triple and what is left goes in ASCII after it; the size is the
    // first that holds the codewords of one encodation into the largest symbol.
    struct TCase {
        DatamatrixEncoding Encoding;
        QByteArray Text;
        int Width, Height;
    } const Cases[] = {
        {C40, QByteArray(16, 'A'), 26, 12},     // latch, 5 triples, unlatch, "A": 13 codewords
        {C40, QByteArray(15, 'B'), 16, 16},     // latch, 5 triples, unlatch: 12, the capacity of 16 x 16
        {C40, QByteArray(2334, 'C'), 144, 144}, // 778 triples with latch and unlatch: 1558
        {Auto, QByteArray(2334, 'D'), 144, 144},
        {Txt, QByteArray(16, 'a'), 26, 12},
        {C40, QByteArray("ABCDEFGHIJKLMNOPQ"), 26, 12}, // "PQ" in ASCII after the unlatch: 14
        {C40, QByteArray("AB"), 12, 12},                // latch, unlatch, 66, 67
        {C40, QByteArray("ABCDEFGHI"), 14, 14},         // 8 codewords
    };
    for (const TCase& C : Cases) {
        TvekBarcodeDataMatrix M;
        M.SetEncoding(C.Encoding);
        M.SetText(QString::fromLatin1(C.Text));
        const std::string Name = std::to_string(int(C.Encoding)) + " " + C.Text.left(20).toStdString() +
                                 " (" + std::to_string(C.Text.size()) + ")";
        ASSERT_EQ(M.ErrorText(), "") << Name;
        EXPECT_EQ(M.SymbolWidth(), C.Width) << Name;
        EXPECT_EQ(M.SymbolHeight(), C.Height) << Name;
        const TvekDataMatrixSymbol& S = M.Symbol();
        const auto Read = vek_test::ReadBarcode(vek_test::RenderModules(S.Image, S.Width, S.Height, 4, 4, 2),
                                                vek_test::BarcodeHints("DataMatrix"));
        ASSERT_TRUE(Read.Found) << Name << ": " << Read.Error.toStdString();
        EXPECT_EQ(Read.Bytes, C.Text) << Name;
    }
    // One character more than the largest symbol's triples: no room for the unlatch and it.
    TvekBarcodeDataMatrix M;
    M.SetEncoding(C40);
    M.SetText(QString(2335, QLatin1Char('C')));
    EXPECT_EQ(M.ErrorText(), "The text is too big.");
}

namespace {

// The rows of Image (from Top to Bottom) whose pixels between X0 and X1 hold ink.
std::pair<int, int> InkRows(const QImage& Image, int X0, int X1, int Top, int Bottom) {
    int First = -1, Last = -1;
    for (int Y = Top; Y < Bottom; ++Y)
        for (int X = X0; X < X1; ++X)
            if (qGray(Image.pixel(X, Y)) < 128) {
                if (First < 0) First = Y;
                Last = Y;
                break;
            }
    return {First, Last};
}

QImage DrawEngine(TvekBarcode& B, int W, int H, bool ShowText, float Zoom) {
    TBitmapCanvas Canvas(W, H);
    Canvas.BeginScene();
    Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
    B.DrawBarcode(&Canvas, QRect(0, 0, W, H), ShowText, Zoom, false);
    Canvas.EndScene();
    return Canvas.Image();
}

} // namespace

TEST(BarcodeData, DigitsAndShortBarsWhereTheSymbolPutsThem) {
    vekRegisterBarcodes();
    // UPC-E has no digit before its bars: the object is the symbol and the check digit's margin after it,
    // and its first column holds the guard bar.
    for (const TvekBarcodeType Typ : {bcCodeUPC_E0, bcCodeUPC_E1}) {
        TvekBarCodeView View(nullptr);
        View.SetBarType(Typ);
        View.FText = "123456";
        View.FCalcCheckSum = true;
        View.AutoSize();
        EXPECT_EQ(View.Width(), 51 + 9) << int(Typ);
        View.SetBounds(20, 20, View.Width(), 60);
        TBitmapCanvas Canvas(int(View.Width()) * 2 + 80, 200);
        Canvas.BeginScene();
        Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
        View.Draw(&Canvas, 2, 2, 0, 0);
        Canvas.EndScene();
        EXPECT_GT(DarkPixels(Canvas.Image().copy(40, 40, 2, 60)), 100) << int(Typ);
        EXPECT_EQ(DarkPixels(Canvas.Image().copy(0, 0, 40, 200)), 0) << int(Typ);
    }

    // An add-on's digits stand in one box under its bars: the top rows hold bars across the symbol, the
    // bottom band the digits and no bar.
    for (const TvekBarcodeType Typ : {bcCodeUPC_Supp2, bcCodeUPC_Supp5}) {
        TvekBarcode B(nullptr);
        B.FTyp = Typ;
        B.FText = Typ == bcCodeUPC_Supp2 ? "34" : "12345";
        B.FColor = TAlphaColor(0xFFFFFFFFu);
        const int W = int(B.GetWidth()) * 4;
        const QImage I = DrawEngine(B, W, 240, true, 4);
        int TopRowDark = 0;
        for (int X = 0; X < W; ++X) TopRowDark += qGray(I.pixel(X, 2)) < 128;
        EXPECT_GT(TopRowDark, 20) << int(Typ);
        const int Band = (12 + 4) * 4;
        EXPECT_GT(DarkPixels(I.copy(0, 240 - Band, W, Band)), 20) << int(Typ); // the digits
        const auto [First, Last] = InkRows(I, 0, W, 0, 240);
        EXPECT_EQ(First, 0) << int(Typ);
        EXPECT_LT(Last, 240) << int(Typ);
        // Over the digits no bar reaches down: their column of the first bar is clear right above them.
        EXPECT_EQ(qGray(I.pixel(2, 240 - Band + 1)), 255) << int(Typ);
    }

    // PostNet without text: full bars hang from the top and stop 2 units short of the bottom; short bars
    // (two fifths, less the same 2 units) stand on the bottom edge. A wider module leaves the gap at 2
    // units.
    for (const int Modul : {1, 2}) {
        TvekBarcode B(nullptr);
        B.FTyp = bcCodePostNet;
        B.FText = "1";
        B.FModul = Modul;
        const int K = 4, H = 100 * K;
        const QImage I = DrawEngine(B, int(B.GetWidth()) * K, H, false, K);
        // Modules: frame bar "5" (0), "1" (1-2), then digit 1 = "A1A1A15151": short bar at module 3.
        const int M = K * Modul;
        EXPECT_EQ(InkRows(I, 0, M, 0, H), std::make_pair(0, H - 2 * K - 1)) << Modul;
        EXPECT_EQ(InkRows(I, 3 * M, 4 * M, 0, H), std::make_pair(H - (H * 2 / 5 - 2 * K), H - 1)) << Modul;
    }
    // With its text the symbol keeps every bar above the text's band, the short ones standing on it: the
    // band's box would otherwise paint over all the short bars.
    {
        TvekBarcode B(nullptr);
        B.FTyp = bcCodePostNet;
        B.FText = "1";
        B.FColor = TAlphaColor(0xFFFFFFFFu);
        const int K = 4, H = 100 * K, Band = (12 + 4) * K, Top = H - Band;
        const QImage I = DrawEngine(B, int(B.GetWidth()) * K, H, true, K);
        EXPECT_EQ(InkRows(I, 0, K, 0, H), std::make_pair(0, Top - 2 * K - 1));
        EXPECT_EQ(InkRows(I, 3 * K, 4 * K, 0, Top), std::make_pair(Top - (Top * 2 / 5 - 2 * K), Top - 1));
        EXPECT_GT(DarkPixels(I.copy(0, Top, I.width(), Band)), 20); // the digit
    }

    // The digits grow with the canvas scale and the object's zoom alike, on screen and on paper, and stay
    // in their band: their ink's height is proportional to scale x zoom.
    const auto DigitHeight = [](double Zoom, int Scale, bool Printing) {
        TvekBarCodeView View(nullptr);
        View.SetBarType(bcCode128B);
        View.FText = "1111";
        View.FZoom = Zoom;
        View.AutoSize();
        View.SetBounds(10, 10, View.Width(), 60);
        TBitmapCanvas Canvas(int((View.Width() + 20) * Scale), 80 * Scale);
        Canvas.BeginScene();
        Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
        View.SetIsPrinting(Printing);
        View.Draw(&Canvas, Scale, Scale, 0, 0);
        Canvas.EndScene();
        const QImage I = Canvas.Image();
        const double Band = (std::nearbyint(9 * Zoom * 96 / 72) + 4) * Scale;
        const int Bottom = 70 * Scale;
        // The middle of the symbol, where only the text box lies over the bars.
        const int X0 = int(10 * Scale + View.Width() * Scale * 0.3),
                  X1 = int(10 * Scale + View.Width() * Scale * 0.7);
        const auto [First, Last] = InkRows(I, X0, X1, int(Bottom - Band), Bottom + 10 * Scale);
        EXPECT_LT(Last, Bottom) << Zoom << " " << Scale;
        return double(Last - First + 1) / (Zoom * Scale);
    };
    const double Unit = DigitHeight(1, 1, false);
    EXPECT_GT(Unit, 4);
    const struct {
        double Zoom;
        int Scale;
        bool Printing;
    } Sizes[] = {{1.2, 1, false}, {1.5, 2, false}, {2, 1, false}, {3, 1, false}, {1, 6, true}, {2, 4, true}};
    for (const auto& S : Sizes)
        EXPECT_NEAR(DigitHeight(S.Zoom, S.Scale, S.Printing), Unit, 1.5) << S.Zoom << " " << S.Scale;
}

TEST(BarcodeData, SymbolsThatCannotBeDrawnSayWhy) {
    vekRegisterBarcodes();
    QStringList Warnings;
    vekSetDrawWarningHandler([&](const QString&, const QString& Message) { Warnings << Message; });
    for (const double Height : {0.0, -5.0}) {
        Warnings.clear();
        TvekBarCodeView View(nullptr);
        View.SetName("Bar");
        View.SetHeight(Height);
        TBitmapCanvas Canvas(200, 100);
        Canvas.BeginScene();
        View.Draw(&Canvas, 1, 1, 0, 0);
        Canvas.EndScene();
        ASSERT_EQ(Warnings.size(), 1) << Height;
        EXPECT_TRUE(Warnings[0].contains("no room")) << Warnings[0].toStdString();
    }
    TvekBarcode2DView Square(nullptr);
    Square.SetName("Square");
    Square.SetZoom(0);
    EXPECT_EQ(Square.BarCode()->SizeError(),
              "The symbol cannot be drawn at zoom 0: the zoom must be above 0");
    Square.SetZoom(1);
    Square.SetQuiteZone(-1);
    EXPECT_TRUE(Square.BarCode()->SizeError().contains("quiet zone of -1"))
        << Square.BarCode()->SizeError().toStdString();
    vekSetDrawWarningHandler(nullptr);
}

TEST(BarcodeData, QRCaptionWiderThanTheSymbolIsNotCut) {
    TvekBarcodeQR QR;
    QR.SetText("A caption much wider than its small symbol");
    QR.SetQuiteZone(0);
    const int W = int(QR.GetWidth()), H = int(QR.GetHeight());
    TBitmapCanvas Canvas(W * 3, H + 10);
    Canvas.BeginScene();
    Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
    QR.Draw2DBarcode(&Canvas, 1, 1, W, 0, false);
    Canvas.EndScene();
    const QImage I = Canvas.Image();
    // Ink of the caption on both sides of the symbol.
    EXPECT_GT(DarkPixels(I.copy(0, QR.SymbolHeight() * QR.PixelSize(), W, H)), 10);
    EXPECT_GT(DarkPixels(I.copy(2 * W, QR.SymbolHeight() * QR.PixelSize(), W, H)), 10);
}

// The value of new objects, when it comes from the data, is not taken for a text left at its default:
// the prepared report shows it, not the template's text.
TEST(BarcodeData, ADataValueEqualToTheSampleTextIsKept) {
    for (const bool Linear : {true, false}) {
        OneBarcodeReport R(Linear ? +[](TvekBand* B) -> TvekView* { return new TvekBarCodeView(B); }
                                  : +[](TvekBand* B) -> TvekView* { return new TvekBarcode2DView(B); });
        if (auto* L = dynamic_cast<TvekBarCodeView*>(R.Code)) {
            L->FText = "X";
            L->FExpression = "'12345678'";
        } else {
            auto* D = static_cast<TvekBarcode2DView*>(R.Code);
            D->SetText("X");
            D->SetExpression("'12345678'");
        }
        ASSERT_TRUE(R.Report->PrepareReport());
        TMemoryStream Prepared;
        R.Report->PreviewPages()->SaveToStream(&Prepared);
        Prepared.SetPosition(0);
        TvekReport Loaded(nullptr);
        Loaded.PreviewPages()->LoadFromStream(&Prepared);
        int Found = 0;
        for (TvekComponent* B : Loaded.PreviewPages()->GetPage(0)->Objects())
            for (TvekComponent* C : B->Objects())
                if (auto* V = dynamic_cast<TvekView*>(C)) {
                    EXPECT_EQ(BuiltText(V), "12345678") << Linear;
                    ++Found;
                }
        EXPECT_EQ(Found, 1) << Linear;
    }
}
