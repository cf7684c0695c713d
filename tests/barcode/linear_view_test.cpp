// The linear barcode report object: its defaults, its size computed from its symbol (again at every
// drawing), the digits beside the symbol, texts from fields and expressions, the message for a text
// that cannot be encoded, templates, scripts, built pages, and a barcode read back out of a PDF.

#include "barcode/vekBarcode.h"
#include "barcode/vekBarcodeRegister.h"
#include "core/data/vekDataSets.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekPages.h"
#include "core/platform/Graphics.h"
#include "core/report/vekReport.h"
#include "engine/vekEngineServices.h"
#include "export/pdf/vekExportPDF.h"
#include "rtl/Streams.h"
#include "tests/barcode/BandReport.h"
#include "tests/support/BarcodeReader.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vekora;

namespace {

constexpr quint32 White = 0xFFFFFFFFu;

// Draws the view at Scale into a white picture with room around it, after moving it to (Margin, Margin).
QImage DrawView(TvekBarCodeView& View, int Scale = 2, int Margin = 40) {
    View.SetLeft(Margin);
    View.SetTop(Margin);
    const int W = int(View.Width() + 2 * Margin) * Scale, H = int(View.Height() + 2 * Margin) * Scale;
    TBitmapCanvas Canvas(W, H);
    EXPECT_TRUE(Canvas.BeginScene());
    Canvas.Clear(TAlphaColor(White));
    View.Draw(&Canvas, Scale, Scale, 0, 0);
    Canvas.EndScene();
    return Canvas.Image();
}

int CountPixels(const QImage& Image, quint32 Rgb) {
    int N = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X) N += (Image.pixel(X, Y) & 0xFFFFFFu) == Rgb;
    return N;
}

double SymbolWidth(TvekBarcodeType Typ, const QString& Text, bool Checksum) {
    TvekBarcode B(nullptr);
    B.FTyp = Typ;
    B.FText = Text;
    B.FChecksum = Checksum;
    return B.GetWidth();
}

} // namespace

TEST(BarCodeView, NewObjectShowsCode39OfItsDefaultText) {
    vekRegisterBarcodes();
    TvekBarCodeView View(nullptr);
    EXPECT_EQ(View.BarType(), bcCode39);
    EXPECT_EQ(View.FText, "12345678");
    EXPECT_TRUE(View.FShowText);
    EXPECT_EQ(View.FZoom, 1.0);
    EXPECT_EQ(View.Font()->Name(), "Arial");
    EXPECT_EQ(View.Font()->Size(), 9);
    EXPECT_EQ(View.GetDescription(), "Barcode object");
    // One module per report unit.
    EXPECT_EQ(View.Width(), SymbolWidth(bcCode39, "12345678", false));
    const QImage Image = DrawView(View);
    EXPECT_EQ(vek_test::ReadBarcode(Image, vek_test::BarcodeHints("Code39")).Text, "12345678");

    // The font stays at 9 points at most; the rotation snaps to right angles.
    View.Font()->SetSize(12);
    EXPECT_EQ(View.Font()->Size(), 9);
    View.Font()->SetSize(7);
    EXPECT_EQ(View.Font()->Size(), 7);
    const struct {
        int Set, Read;
    } Rotations[] = {{0, 0},     {44, 0},    {45, 90}, {100, 90}, {135, 90}, {136, 180}, {224, 180},
                     {225, 270}, {315, 270}, {316, 0}, {350, 0},  {-90, 0},  {720, 0}};
    for (const auto& R : Rotations) {
        View.SetRotation(R.Set);
        EXPECT_EQ(View.Rotation(), R.Read) << R.Set;
    }
}

TEST(BarCodeView, SizeFollowsTheSymbolWhenDrawn) {
    vekRegisterBarcodes();
    const struct {
        TvekBarcodeType Typ;
        const char* Text;
        bool Checksum;
        double Zoom;
        int Rotation;
        double Modules; // symbol and digit margins
    } Cases[] = {
        {bcCodeEAN13, "12345", true, 2, 0, 95 + 8},
        {bcCodeUPC_A, "03600029145", true, 1, 0, 95 + 8 + 9},
        {bcCodeUPC_E0, "425261", true, 1.5, 0, 51 + 9}, // the check digit after the symbol
        {bcCodeEAN8, "1234567", true, 1, 180, 67},
        {bcCode128B, "Hello", false, 1, 90, 11 * 7 + 13},
        {bcCode128C, "1234", false, 3, 270, 11 * 4 + 13},
        {bcCode39, "AB", false, 0, 0, 25 + 2 * 13}, // a zoom below 0.0001 counts as 1
    };
    for (const auto& C : Cases) {
        TvekBarCodeView View(nullptr);
        View.SetBounds(10, 20, 300, 60);
        View.SetBarType(C.Typ);
        View.FText = C.Text;
        View.FCalcCheckSum = C.Checksum;
        View.FZoom = C.Zoom;
        View.SetRotation(C.Rotation);
        const TvekBarCodeView::TLayout L = View.CalcLayout();
        EXPECT_TRUE(L.Error.isEmpty()) << C.Text;
        const double Size = C.Modules * (C.Zoom > 0 ? C.Zoom : 1);
        if (C.Rotation == 0 || C.Rotation == 180) {
            EXPECT_DOUBLE_EQ(L.Width, Size) << C.Text;
            EXPECT_EQ(L.Height, 60) << C.Text;
        } else {
            EXPECT_DOUBLE_EQ(L.Height, Size) << C.Text;
            EXPECT_EQ(L.Width, 300) << C.Text;
        }
        // Computing leaves every property as it was; drawing and measuring the real bounds apply the
        // layout, and a zoom below 0.0001 becomes 1.
        EXPECT_EQ(View.Width(), 300);
        EXPECT_EQ(View.Height(), 60);
        for (int Pass = 0; Pass < 2; ++Pass) {
            TvekBarCodeView Copy(nullptr);
            Copy.Assign(&View);
            if (Pass == 0) {
                TBitmapCanvas Canvas(400, 400);
                ASSERT_TRUE(Canvas.BeginScene());
                Copy.Draw(&Canvas, 1, 1, 0, 0);
                Canvas.EndScene();
            } else {
                Copy.GetRealBounds();
            }
            EXPECT_EQ(Copy.Left(), 10) << C.Text;
            EXPECT_EQ(Copy.Top(), 20) << C.Text;
            EXPECT_EQ(Copy.Width(), L.Width) << C.Text;
            EXPECT_EQ(Copy.Height(), L.Height) << C.Text;
            EXPECT_EQ(Copy.FZoom, C.Zoom > 0 ? C.Zoom : 1) << C.Text;
            EXPECT_EQ(Copy.FText, C.Text);
        }
        View.AutoSize();
        EXPECT_EQ(View.Width(), L.Width);
        EXPECT_EQ(View.Height(), L.Height);
    }

    // The anchor of HAlign stays put when the symbol narrows.
    const struct {
        TvekHAlign Align;
        double Left;
    } Anchors[] = {
        {haLeft, 100}, {haBlock, 100}, {haRight, 100 + 200 - 51}, {haCenter, 100 + (200 - 51) / 2.0}};
    for (const auto& A : Anchors) {
        TvekBarCodeView View(nullptr);
        View.SetBounds(100, 0, 200, 50);
        View.FText = "AB";
        View.FHAlign = A.Align;
        View.AutoSize();
        EXPECT_EQ(View.Width(), 51);
        EXPECT_DOUBLE_EQ(View.Left(), A.Left) << int(A.Align);
        View.AutoSize(); // sized already: nothing moves
        EXPECT_DOUBLE_EQ(View.Left(), A.Left) << int(A.Align);
    }
}

// The real bounds reach past the object where the digits of EAN and UPC symbols stand (8 units before
// for EAN-13 and UPC-A, 8 after for UPC-A and UPC-E, turned with the symbol), and on both sides by
// the same amount where the text under the bars is wider than the object.
TEST(BarCodeView, RealBoundsWidenForTheDigitsAndForAWideText) {
    const struct {
        TvekBarcodeType Typ;
        const char* Text;
        int Rotation;
        double Left, Top, Right, Bottom; // how far each edge moves outwards
    } Cases[] = {
        {bcCodeEAN13, "12345", 0, 8, 0, 0, 0},   {bcCodeUPC_A, "12345", 0, 8, 0, 8, 0},
        {bcCodeUPC_E0, "12345", 0, 0, 0, 8, 0},  {bcCodeUPC_E1, "12345", 0, 0, 0, 8, 0},
        {bcCodeEAN13, "12345", 90, 0, 0, 0, 8},  {bcCodeUPC_E0, "12345", 90, 0, 8, 0, 0},
        {bcCodeUPC_A, "12345", 180, 8, 0, 8, 0}, {bcCodeEAN13, "12345", 180, 0, 0, 8, 0},
        {bcCodeEAN13, "12345", 270, 0, 8, 0, 0}, {bcCodeUPC_E0, "12345", 270, 0, 0, 0, 8},
        {bcCode39, "AB", 0, 0, 0, 0, 0},
    };
    for (const auto& C : Cases) {
        TvekBarCodeView View(nullptr);
        View.SetBounds(50, 40, 10, 10);
        View.SetBarType(C.Typ);
        View.FText = C.Text;
        View.FCalcCheckSum = true;
        View.SetRotation(C.Rotation);
        const TvekRect R = View.GetRealBounds();
        EXPECT_DOUBLE_EQ(View.Left() - R.Left, C.Left) << BCdata[C.Typ].Name << " " << C.Rotation;
        EXPECT_DOUBLE_EQ(View.Top() - R.Top, C.Top) << BCdata[C.Typ].Name << " " << C.Rotation;
        EXPECT_DOUBLE_EQ(R.Right - (View.Left() + View.Width()), C.Right)
            << BCdata[C.Typ].Name << " " << C.Rotation;
        EXPECT_DOUBLE_EQ(R.Bottom - (View.Top() + View.Height()), C.Bottom)
            << BCdata[C.Typ].Name << " " << C.Rotation;
    }
    // Code 128 C packs two digits into 11 modules: a long number's text is wider than its bars.
    for (int Rotation : {0, 90, 180}) {
        TvekBarCodeView View(nullptr);
        View.SetBounds(50, 40, 10, 10);
        View.SetBarType(bcCode128C);
        View.FText = QString(100, u'7');
        View.SetRotation(Rotation);
        const TvekRect R = View.GetRealBounds();
        const double Before = View.Left() - R.Left, After = R.Right - (View.Left() + View.Width());
        EXPECT_EQ(R.Top, View.Top()) << Rotation;
        EXPECT_EQ(R.Bottom, View.Top() + View.Height()) << Rotation;
        if (Rotation == 90) {
            // Turned, the text runs along the height: nothing is measured.
            EXPECT_EQ(Before, 0);
            EXPECT_EQ(After, 0);
        } else {
            EXPECT_GT(Before, 2) << Rotation;
            EXPECT_EQ(Before, std::nearbyint(Before)) << Rotation;
            EXPECT_EQ(After, Before) << Rotation;
        }
    }
}

TEST(BarCodeView, DrawnSymbolsReadBack) {
    vekRegisterBarcodes();
    const struct {
        TvekBarcodeType Typ;
        const char* Text;
        bool Checksum;
        double Zoom;
        int Rotation;
        const char* Format;
        const char* Expected;
    } Cases[] = {
        {bcCodeEAN13, "123456789012", true, 1, 0, "EAN-13", "1234567890128"},
        {bcCodeEAN13, "4006381333931", false, 2, 90, "EAN-13", "4006381333931"},
        {bcCodeUPC_A, "03600029145", true, 1, 180, "UPC-A", "036000291452"},
        {bcCodeUPC_E0, "425261", true, 1, 270, "UPC-E", "04252614"},
        {bcCode128B, "Report 42", false, 1, 0, "Code128", "Report 42"},
        {bcCodeEAN128C, "0112345678901231", false, 1, 0, "Code128", "0112345678901231"},
        {bcCode39, "VEK-1", true, 1.5, 0, "Code39", "VEK-1G"},
        {bcCodeCodabar, "123-456", false, 1, 90, "Codabar", "123-456"},
        {bcCode_2_5_interleaved, "1234567", true, 1, 0, "ITF", "12345670"},
        {bcCode93, "CODE 93", false, 1, 0, "Code93", "CODE 93"},
    };
    for (const auto& C : Cases) {
        TvekBarCodeView View(nullptr);
        View.SetBounds(0, 0, 10, 70);
        if (C.Rotation == 90 || C.Rotation == 270) View.SetBounds(0, 0, 70, 10);
        View.SetBarType(C.Typ);
        View.FText = C.Text;
        View.FCalcCheckSum = C.Checksum;
        View.FZoom = C.Zoom;
        View.SetRotation(C.Rotation);
        View.AutoSize();
        const QImage Image = DrawView(View);
        const auto Read = vek_test::ReadBarcode(Image, vek_test::BarcodeHints(C.Format));
        EXPECT_EQ(Read.Text, QString::fromLatin1(C.Expected)) << C.Text << " " << C.Rotation;
    }
}

TEST(BarCodeView, DigitsBesideTheSymbolStayInsideTheObject) {
    vekRegisterBarcodes();
    // UPC-A prints its first digit before and its last digit after the symbol; at every rotation they
    // fall inside the object's bounds, in the margins kept for them.
    for (int Rotation : {0, 90, 180, 270}) {
        TvekBarCodeView View(nullptr);
        View.SetBounds(0, 0, 10, 60);
        if (Rotation % 180) View.SetBounds(0, 0, 60, 10);
        View.SetBarType(bcCodeUPC_A);
        View.FText = "03600029145";
        View.FCalcCheckSum = true;
        View.SetRotation(Rotation);
        View.AutoSize();
        const int Margin = 40, Scale = 2;
        const QImage Image = DrawView(View, Scale, Margin);
        const QRect Inside(Margin * Scale, Margin * Scale, int(View.Width()) * Scale,
                           int(View.Height()) * Scale);
        int Outside = 0;
        for (int Y = 0; Y < Image.height(); ++Y)
            for (int X = 0; X < Image.width(); ++X)
                if ((Image.pixel(X, Y) & 0xFFFFFFu) != 0xFFFFFFu && !Inside.contains(X, Y)) ++Outside;
        EXPECT_EQ(Outside, 0) << Rotation;
        // The margin before the symbol holds the first digit: ink there.
        QRect Before;
        switch (Rotation) {
        case 0: Before = QRect(Inside.left(), Inside.top(), 8 * Scale, Inside.height()); break;
        case 90: Before = QRect(Inside.left(), Inside.bottom() - 8 * Scale, Inside.width(), 8 * Scale); break;
        case 180: Before = QRect(Inside.right() - 8 * Scale, Inside.top(), 8 * Scale, Inside.height()); break;
        default: Before = QRect(Inside.left(), Inside.top(), Inside.width(), 8 * Scale); break;
        }
        int Ink = 0;
        for (int Y = Before.top(); Y <= Before.bottom(); ++Y)
            for (int X = Before.left(); X <= Before.right(); ++X)
                Ink += (Image.pixel(X, Y) & 0xFFFFFFu) != 0xFFFFFFu;
        EXPECT_GT(Ink, 10) << Rotation;
    }
}

TEST(BarCodeView, TextsThatCannotBeEncodedShowTheirMessage) {
    vekRegisterBarcodes();
    const struct {
        TvekBarcodeType Typ;
        const char* Text;
        const char* Message;
    } Cases[] = {
        {bcCodeEAN13, "12A", "Barcode must be numeric"},
        {bcCodeUPC_A, "1234567890123", "Invalid Text len (UPC_A)"}, // the 13th digit would be dropped
        {bcCode93, "lower", "TvekBarcode:Code93 bad Data <lower>"},
        {bcCodeCodabar, "A1", "TvekBarcode:Codabar bad Data <A1>"},
    };
    for (const auto& C : Cases) {
        TvekBarCodeView View(nullptr);
        View.SetBounds(0, 0, 150, 60);
        View.SetBarType(C.Typ);
        View.FText = C.Text;
        EXPECT_EQ(View.CalcLayout().Error, QString::fromLatin1(C.Message)) << C.Text;
        View.AutoSize();
        EXPECT_EQ(View.Width(), 150) << C.Text; // the size stays
        const QImage Image = DrawView(View);
        EXPECT_GT(CountPixels(Image, 0xFF0000u), 20) << C.Text; // the red message
        EXPECT_FALSE(vek_test::ReadBarcode(Image).Found) << C.Text;
    }
}

TEST(BarCodeView, TextFromAFieldOrAnExpression) {
    vekRegisterBarcodes();
    TvekUserDataSet Data(nullptr);
    Variant Value;
    Data.OnGetValue = [&](const QString& Name, Variant& V) {
        if (Name == "Code") V = Value;
    };
    TvekBarCodeView View(nullptr);
    View.SetDataSet(&Data);
    View.SetDataField("Code");
    View.FExpression = "'never'"; // the field decides while there is one
    const struct {
        Variant V;
        const char* Text;
    } Cases[] = {{Variant(QStringLiteral("ABC")), "ABC"}, {Variant(1234), "1234"}, {Variant::Null(), ""}};
    for (const auto& C : Cases) {
        const double Before = View.Width();
        Value = C.V;
        View.GetData();
        EXPECT_EQ(View.FText, C.Text);
        // Sized to the new text; an empty one has no symbol to size to.
        EXPECT_EQ(View.Width(), *C.Text ? SymbolWidth(bcCode39, C.Text, false) : Before) << C.Text;
    }
}

namespace {

struct BarcodeReport {
    BarcodeReport() {
        Report = vek_test::NewBandReport(Band, 210, 297, 700, 80, 3);
        Bar = new TvekBarCodeView(Band);
        Bar->SetName("BarCode1");
        Bar->SetBounds(40, 10, 100, 60);
        Bar->SetBarType(bcCode128B);
        Bar->FExpression = "'ROW' + IntToStr(<Line>)";
    }
    std::vector<TvekBarCodeView*> Built(int PageIndex) {
        std::vector<TvekBarCodeView*> Result;
        TvekReportPage* Page = Report->PreviewPages()->GetPage(PageIndex);
        for (TvekComponent* B : Page->Objects())
            for (TvekComponent* C : B->Objects())
                if (auto* O = dynamic_cast<TvekBarCodeView*>(C)) Result.push_back(O);
        return Result;
    }
    std::unique_ptr<TvekReport> Report;
    TvekMasterData* Band;
    TvekBarCodeView* Bar;
};

} // namespace

TEST(BarCodeView, BuiltFromExpressionsAndScripts) {
    BarcodeReport R;
    R.Report->ScriptText()->SetText(
        "begin\n  BarCode1.Zoom := 2;\n  BarCode1.HAlign := haRight;\n"
        "  if BarCode1.BarType = bcCode128B then BarCode1.ShowText := False;\nend.");
    ASSERT_TRUE(R.Report->PrepareReport());
    const auto Bars = R.Built(0);
    ASSERT_EQ(Bars.size(), 3u);
    for (int I = 0; I < 3; ++I) {
        const QString Text = QStringLiteral("ROW%1").arg(I + 1);
        EXPECT_EQ(Bars[size_t(I)]->FText, Text);
        EXPECT_FALSE(Bars[size_t(I)]->FShowText);
        const double W = SymbolWidth(bcCode128B, Text, false) * 2;
        EXPECT_DOUBLE_EQ(Bars[size_t(I)]->Width(), W);
        EXPECT_DOUBLE_EQ(Bars[size_t(I)]->Left(), 40 + 100 - W); // right edge kept
    }
    // A text the script sets after the data were read is drawn at its own width, the right edge kept.
    R.Report->ScriptText()->SetText("procedure BarAfterData(Sender: TvekComponent);\n"
                                    "begin\n  BarCode1.Text := BarCode1.Text + 'LONGER';\nend;\n"
                                    "begin\n  BarCode1.HAlign := haRight;\nend.");
    auto* Bar = dynamic_cast<TvekBarCodeView*>(R.Report->FindObject("BarCode1"));
    ASSERT_NE(Bar, nullptr);
    Bar->FOnAfterData = "BarAfterData";
    ASSERT_TRUE(R.Report->PrepareReport());
    const auto Later = R.Built(0);
    ASSERT_EQ(Later.size(), 3u);
    for (int I = 0; I < 3; ++I) {
        TvekBarCodeView* B = Later[size_t(I)];
        const QString Text = QStringLiteral("ROW%1LONGER").arg(I + 1);
        EXPECT_EQ(B->FText, Text);
        const double W = SymbolWidth(bcCode128B, Text, false);
        const double Before = B->Width(), Right = B->Left() + B->Width();
        EXPECT_LT(Before, W);
        // Drawn with the band's place on the page taken off.
        TBitmapCanvas Canvas(int(Right + 120) * 2, int(B->Height() + 40) * 2);
        ASSERT_TRUE(Canvas.BeginScene());
        Canvas.Clear(TAlphaColor(White));
        B->Draw(&Canvas, 2, 2, -(B->AbsLeft() - B->Left() - 80) * 2, -(B->AbsTop() - B->Top() - 20) * 2);
        Canvas.EndScene();
        EXPECT_DOUBLE_EQ(B->Width(), W);
        EXPECT_DOUBLE_EQ(B->Left() + B->Width(), Right);
        EXPECT_EQ(vek_test::ReadBarcode(Canvas.Image(), vek_test::BarcodeHints("Code128")).Text, Text) << I;
    }
    // The template keeps its own bounds (it was restored from its copy: look the object up again).
    auto* Template = dynamic_cast<TvekBarCodeView*>(R.Report->FindObject("BarCode1"));
    ASSERT_NE(Template, nullptr);
    EXPECT_EQ(Template->Left(), 40);
    EXPECT_EQ(Template->Width(), 100);
}

TEST(BarCodeView, TemplateRoundTrip) {
    BarcodeReport R;
    R.Bar->SetBarType(bcCodeEAN128C);
    R.Bar->FCalcCheckSum = true;
    R.Bar->FShowText = false;
    R.Bar->SetRotation(270);
    R.Bar->FWideBarRatio = 2.5;
    R.Bar->FZoom = 1.5;
    R.Bar->FHAlign = haCenter;
    R.Bar->FText = "&FNC1;0112";
    R.Bar->SetColor(TAlphaColor(0xFFFFFF00u));
    TMemoryStream Stream;
    R.Report->SaveToStream(&Stream);
    Stream.SetPosition(0);
    const QByteArray Xml = Stream.ReadRemaining();
    EXPECT_TRUE(Xml.contains("<TvekBarCodeView")) << Xml.constData();
    TvekReport Loaded(nullptr);
    Stream.SetPosition(0);
    Loaded.LoadFromStream(&Stream);
    auto* B = dynamic_cast<TvekBarCodeView*>(Loaded.FindObject("BarCode1"));
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->BarType(), bcCodeEAN128C);
    EXPECT_TRUE(B->FCalcCheckSum);
    EXPECT_FALSE(B->FShowText);
    EXPECT_EQ(B->Rotation(), 270);
    EXPECT_EQ(B->FWideBarRatio, 2.5);
    EXPECT_EQ(B->FZoom, 1.5);
    EXPECT_EQ(B->FHAlign, haCenter);
    EXPECT_EQ(B->FText, "&FNC1;0112");
    EXPECT_EQ(B->FExpression, "'ROW' + IntToStr(<Line>)");
    EXPECT_EQ(quint32(B->Color()), 0xFFFFFF00u);
    EXPECT_EQ(B->Left(), 40);
    EXPECT_EQ(B->Width(), 100);
}

TEST(BarCodeView, StoredTemplateReadsBackUnchanged) {
    // A template as a file holds it, the object's stored properties away from their defaults, its font
    // among them: loaded and saved again, the object's element comes back byte for byte.
    vekRegisterEngineServices();
    vekRegisterBarcodes();
    const QByteArray Element =
        R"(<TvekBarCodeView Name="BarCode1" Left="12" Top="4" Width="150" Height="70" ShowHint="False" )"
        R"(BarType="bcCodeEAN13" CalcCheckSum="True" Color="-256" Expression="'400638' + '133393'" )"
        R"(Frame.Typ="15" HAlign="haCenter" Rotation="90" ShowText="False" Text="400638133393" )"
        R"(WideBarRatio="2.5" Zoom="1.5" Font.Name="Courier New" Font.PixelsPerInch="96" Font.Style="1" )"
        R"(Font.Color="-16776961" Font.Height="-10.6666669845581"/>)";
    const QByteArray Template =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<TvekReport ReportOptions.IsFMXReport=\"True\">\n"
        "<TvekReportPage Name=\"Page1\">\n"
        "<TvekMasterData Name=\"MasterData1\" Height=\"100\" Width=\"700\" RowCount=\"1\">\n" +
        Element + "\n</TvekMasterData>\n</TvekReportPage>\n</TvekReport>\n";
    const auto SavedElement = [](TvekReport& Report) {
        TMemoryStream Out;
        Report.SaveToStream(&Out);
        Out.SetPosition(0);
        const QByteArray Xml = Out.ReadRemaining();
        const qsizetype From = Xml.indexOf("<TvekBarCodeView");
        return From < 0 ? Xml : Xml.mid(From, Xml.indexOf("/>", From) + 2 - From);
    };
    TvekReport First(nullptr);
    TMemoryStream In;
    In.Write(Template.constData(), Template.size());
    In.SetPosition(0);
    First.LoadFromStream(&In);
    auto* B = dynamic_cast<TvekBarCodeView*>(First.FindObject("BarCode1"));
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(B->Font()->Name(), "Courier New");
    EXPECT_FLOAT_EQ(B->Font()->Size(), 8);
    EXPECT_EQ(SavedElement(First).toStdString(), Element.toStdString());
}

TEST(BarCodeView, Code128ReadsBackFromThePDFExport) {
    BarcodeReport R;
    R.Band->SetRowCount(1);
    R.Bar->FExpression = "'PDF-' + IntToStr(<Line> * 1234)";
    ASSERT_TRUE(R.Report->PrepareReport());
    vekRegisterExportPDF();
    std::unique_ptr<TvekPDFExport> Filter(TvekCustomExportFilter::CreateNoRegister<TvekPDFExport>());
    QTemporaryDir Dir;
    Filter->ShowDialog = false;
    Filter->FileName = Dir.filePath("barcode.pdf");
    ASSERT_TRUE(R.Report->Export(Filter.get()));
    QProcess P;
    P.start("pdftoppm", {"-r", "192", "-png", "-singlefile", Filter->FileName, Dir.filePath("page")});
    ASSERT_TRUE(P.waitForFinished(60000));
    ASSERT_EQ(P.exitCode(), 0) << P.readAllStandardError().constData();
    const QImage Page(Dir.filePath("page.png"));
    ASSERT_FALSE(Page.isNull());
    const auto Read = vek_test::ReadBarcode(Page, vek_test::BarcodeHints("Code128"));
    EXPECT_TRUE(Read.Found) << Read.Error.toStdString();
    EXPECT_EQ(Read.Text, "PDF-1234");
}

namespace {

// A symbol of a page that the PDF export writes and ZXing reads back at each of the resolutions given.
struct TPdfSymbol {
    TvekBarcodeType Typ;
    const char* Text;
    bool Checksum;
    double Zoom;
    const char* Format;
    const char* Expected; // the text read; null: the text itself
    double Ratio = 2;
    std::vector<int> Dpis = {150, 192, 300};
};

// Builds a page with each symbol in a row of its own, exports it to PDF, draws the PDF with pdftoppm at
// the resolutions of printers and scanners and reads every symbol back from its row.
void ExpectSymbolsReadBackFromThePDF(const std::vector<TPdfSymbol>& Cases) {
    vekRegisterEngineServices();
    vekRegisterBarcodes();
    vekRegisterExportPDF();
    constexpr double CellH = 72;
    TvekReport Report(nullptr);
    Report.SetShowProgress(false);
    Report.EngineOptions()->NewSilentMode = simReThrow;
    auto* Page = new TvekReportPage(&Report);
    Page->SetName("Page1");
    Page->SetSizeAndDimensions(vekCustomPaperSize, 210, 420);
    auto* Band = new TvekReportTitle(Page);
    Band->SetName("ReportTitle1");
    Band->SetBounds(0, 0, 700, 10 + double(Cases.size()) * CellH);
    int N = 0;
    for (const auto& C : Cases) {
        auto* Bar = new TvekBarCodeView(Band);
        Bar->SetName(QStringLiteral("Bar%1").arg(++N));
        Bar->SetBounds(20, 10 + (N - 1) * CellH, 100, 50);
        Bar->SetBarType(C.Typ);
        Bar->FText = QString::fromLatin1(C.Text);
        Bar->FCalcCheckSum = C.Checksum;
        Bar->FZoom = C.Zoom;
        Bar->FWideBarRatio = C.Ratio;
    }
    // Where each symbol's row lies on the page, in report pixels, with the page's margins: the symbol
    // with the white around it a reader needs. Read before the build, which restores the template
    // from its copy and so frees this page.
    const double MarginX = Page->LeftMargin() * 96 / 25.4, MarginY = Page->TopMargin() * 96 / 25.4;
    ASSERT_TRUE(Report.PrepareReport());
    QTemporaryDir Dir;
    std::unique_ptr<TvekPDFExport> Filter(TvekCustomExportFilter::CreateNoRegister<TvekPDFExport>());
    Filter->ShowDialog = false;
    Filter->FileName = Dir.filePath("kinds.pdf");
    ASSERT_TRUE(Report.Export(Filter.get()));
    auto Wanted = [](const TPdfSymbol& C, int Dpi) {
        return std::find(C.Dpis.begin(), C.Dpis.end(), Dpi) != C.Dpis.end();
    };
    for (const int Dpi : {150, 192, 300}) {
        if (std::none_of(Cases.begin(), Cases.end(), [&](const TPdfSymbol& C) { return Wanted(C, Dpi); }))
            continue;
        const QString Name = Dir.filePath(QStringLiteral("page%1").arg(Dpi));
        QProcess P;
        P.start("pdftoppm", {"-r", QString::number(Dpi), "-png", "-singlefile", Filter->FileName, Name});
        ASSERT_TRUE(P.waitForFinished(60000));
        ASSERT_EQ(P.exitCode(), 0) << P.readAllStandardError().constData();
        const QImage Image(Name + ".png");
        ASSERT_FALSE(Image.isNull());
        for (size_t I = 0; I < Cases.size(); ++I) {
            const auto& C = Cases[I];
            if (!Wanted(C, Dpi)) continue;
            const QRectF Row(MarginX, MarginY + 2 + double(I) * CellH, 700, CellH - 4);
            const double K = Dpi / 96.0;
            const QImage Cell = Image.copy(QRectF(Row.topLeft() * K, Row.bottomRight() * K).toRect());
            ZXing::DecodeHints Hints = vek_test::BarcodeHints(C.Format);
            Hints.setTryCode39ExtendedMode(C.Typ == bcCode39Extended);
            const auto Read = vek_test::ReadBarcode(Cell, Hints);
            const QString Zoom = QStringLiteral(" at zoom %1, %2 dpi").arg(C.Zoom).arg(Dpi);
            EXPECT_TRUE(Read.Found) << C.Text << Zoom.toStdString() << ": " << Read.Error.toStdString();
            EXPECT_EQ(Read.Text, QString::fromLatin1(C.Expected ? C.Expected : C.Text))
                << C.Text << Zoom.toStdString();
        }
    }
}

} // namespace

TEST(BarCodeView, EveryLinearKindReadsBackFromThePDFAtPrintResolutions) {
    // A page of every kind a reader knows, long ones among them, each in its own row; the PDF drawn at
    // the resolutions of printers and scanners must give every symbol back. The narrowest bar is 1.5
    // report pixels, over two dots at 150 dpi: a reader needs about that much.
    ExpectSymbolsReadBackFromThePDF({
        {bcCode39, "VEK-1", false, 1.5, "Code39", "VEK-1"},
        {bcCode39, "CODE39 LONG TEXT 1234", false, 1.5, "Code39", "CODE39 LONG TEXT 1234"},
        {bcCode39Extended, "Vek-1a", false, 1.5, "Code39", nullptr},
        {bcCode93, "CODE 93", false, 1.5, "Code93", "CODE 93"},
        {bcCode93Extended, "Code 93", false, 1.5, "Code93", "Code 93"},
        {bcCode128A, "ABC-123", false, 1.5, "Code128", "ABC-123"},
        {bcCode128B, "Report 42", false, 1.5, "Code128", "Report 42"},
        {bcCode128C, "12345678", false, 1.5, "Code128", "12345678"},
        {bcCodeEAN128A, "0112345678901231", false, 1.5, "Code128", "0112345678901231"},
        {bcCodeEAN128B, "10ABC123", false, 1.5, "Code128", "10ABC123"},
        {bcCodeEAN128C, "0112345678901231", false, 2, "Code128", "0112345678901231"},
        {bcCode_2_5_interleaved, "12345678901234567890", false, 1.5, "ITF", "12345678901234567890"},
        {bcCodeCodabar, "123-456", false, 1.5, "Codabar", "123-456"},
        {bcCodeCodabar, "0123456789", false, 1.5, "Codabar", "0123456789"},
        {bcCodeCodabar, "$40.25", false, 1.5, "Codabar", "$40.25"},
        {bcCodeCodabar, "31:17/2+8", false, 1.5, "Codabar", "31:17/2+8"},
        {bcCodeEAN8, "1234567", true, 1.5, "EAN-8", "12345670"},
        {bcCodeEAN13, "123456789012", true, 1.5, "EAN-13", "1234567890128"},
        {bcCodeUPC_A, "03600029145", true, 1.5, "UPC-A", "036000291452"},
        {bcCodeUPC_E0, "425261", true, 1.5, "UPC-E", "04252614"},
    });
}

TEST(BarCodeView, HalfZoomSymbolsReadBackFromThePDFWhereAModuleCoversADot) {
    // At zoom 0.5 a module is half a report pixel: exactly one dot at 192 dpi, 1.56 dots at 300 and
    // 0.78 at 150, where no reader can tell bars apart. The bars keep their exact width rather than
    // stretching to whole report pixels, so their edges fall on the dots at 192 dpi. At 300 dpi a
    // wide element of a two-to-one symbol is 3 or 4 dots and a narrow one 1 or 2: a character whose
    // narrow bars all come out at 2 dots and a wide one at 3 cannot be told apart, whatever the
    // drawing; the ratio of 3 that Code 39 and Interleaved 2 of 5 allow keeps them apart.
    const std::vector<int> Both = {192, 300};
    ExpectSymbolsReadBackFromThePDF({
        {bcCode39, "CODE39 LONG TEXT 1234", false, 0.5, "Code39", nullptr, 2, {192}},
        {bcCode39, "CODE39 LONG TEXT 1234", false, 0.5, "Code39", nullptr, 3, Both},
        {bcCode_2_5_interleaved, "12345678901234567890", false, 0.5, "ITF", nullptr, 2, {192}},
        {bcCode_2_5_interleaved, "12345678901234567890", false, 0.5, "ITF", nullptr, 3, Both},
        {bcCode128B, "Report 42", false, 0.5, "Code128", nullptr, 2, Both},
        {bcCode128C, "12345678", false, 0.5, "Code128", nullptr, 2, Both},
        {bcCodeEAN128C, "0112345678901231", false, 0.5, "Code128", nullptr, 2, Both},
    });
}
