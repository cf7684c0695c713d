// The 2-D barcode object: its generators swapped by kind, its property objects, its size, its error
// text, and the object through a template, a report build, a script and the vekora command.

#include "barcode/vekBarcode2DBase.h"
#include "barcode/vekBarcode2DView.h"
#include "barcode/vekBarcodeDataMatrix.h"
#include "barcode/vekBarcodePDF417.h"
#include "barcode/vekBarcodeQR.h"
#include "barcode/vekBarcodeRegister.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekPages.h"
#include "core/platform/Graphics.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "engine/vekEngineServices.h"
#include "rtl/Streams.h"
#include "tests/barcode/BandReport.h"
#include "tests/support/BarcodeReader.h"
#include "tests/support/RunVekora.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// Draws a view at the given scale into a white image large enough for it.
QImage DrawView(TvekView* View, double Scale = 1) {
    // A first drawing sizes the object.
    {
        // The pixels of this small canvas are thrown away; the drawing is done for its effect on
        // Width and Height, which are read just below to size the real canvas.
        TBitmapCanvas Probe(4, 4);
        Probe.BeginScene();
        View->Draw(&Probe, Scale, Scale, 0, 0);
        Probe.EndScene();
    }
    // Leaves a white margin of 10 pixels on every side: a view 100 wide at scale 2 gets a canvas
    // of 220.
    const int W = int(View->Width() * Scale) + 20, H = int(View->Height() * Scale) + 20;
    TBitmapCanvas Canvas(W, H);
    EXPECT_TRUE(Canvas.BeginScene());
    Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
    // The offset cancels the view's own position, so it lands at (10, 10) wherever it sits on its
    // page. With AbsLeft 40 and scale 2 the offset is 10 - 80 = -70, and 80 - 70 is 10 again.
    View->Draw(&Canvas, Scale, Scale, 10 - View->AbsLeft() * Scale, 10 - View->AbsTop() * Scale);
    Canvas.EndScene();
    return Canvas.Image();
}

// Goes through DrawView, so reading a view also brings its Width and Height up to date. Format
// narrows the reader to one symbology. Scale multiplies the module size in pixels; callers raise
// it when the modules are narrow.
vek_test::TBarcodeRead Read(TvekView* View, const char* Format, double Scale = 2) {
    return vek_test::ReadBarcode(DrawView(View, Scale), vek_test::BarcodeHints(Format));
}

// Tells the red error message from black symbols and grey smoothing. Red must exceed both other
// channels by more than 80: (255, 170, 170) still counts, (255, 180, 180) does not, and black,
// white and grey give 0.
int RedPixels(const QImage& Image) {
    int N = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X) {
            const QRgb P = Image.pixel(X, Y);
            // The condition is added as 0 or 1.
            N += qRed(P) > qGreen(P) + 80 && qRed(P) > qBlue(P) + 80;
        }
    return N;
}

// Registers the barcodes before constructing the view, on every call, so registration has to
// tolerate being repeated. The view has no owner, which leaves the unique_ptr to delete it.
std::unique_ptr<TvekBarcode2DView> NewView() {
    vekRegisterBarcodes();
    return std::make_unique<TvekBarcode2DView>(nullptr);
}

} // namespace

TEST(Barcode2DView, NewObjectIsPDF417OfItsDefaultText) {
    auto V = NewView();
    EXPECT_EQ(V->BarType(), bc_PDF417);
    EXPECT_EQ(V->Text(), "12345678");
    EXPECT_EQ(V->QuiteZone(), 3);
    EXPECT_EQ(V->BarCode()->PixelWidth(), 2);
    EXPECT_EQ(V->BarCode()->PixelHeight(), 8);
    EXPECT_NE(dynamic_cast<TPDF417UniqueProperties*>(V->Prop()), nullptr);
    EXPECT_EQ(V->GetDescription(), "2D Barcode");
    const auto R = Read(V.get(), "PDF417");
    ASSERT_TRUE(R.Found) << R.Error.toStdString();
    EXPECT_EQ(R.Text, "12345678");
    // Sized to the symbol: modules, quiet zone and the text under it.
    EXPECT_EQ(V->Width(), V->BarCode()->GetWidth());
    // Holds because Read above has already drawn the view; the size is settled by drawing.
    EXPECT_EQ(V->Height(), V->BarCode()->GetHeight());
}

TEST(Barcode2DView, SwitchingKindCarriesTheCommonSettings) {
    auto V = NewView();
    V->SetText("ABC");
    V->SetZoom(1.5);
    V->SetRotation(90);
    // The switch puts another generator and another property object behind the view, so BarCode()
    // and Prop() are fetched anew after it rather than kept across it.
    V->SetBarType(bc_datamatrix);
    EXPECT_EQ(V->BarType(), bc_datamatrix);
    EXPECT_EQ(V->Text(), "ABC");
    EXPECT_EQ(V->Zoom(), 1.5);
    EXPECT_EQ(V->Rotation(), 90);
    ASSERT_NE(dynamic_cast<TDataMatrixUniqueProperties*>(V->Prop()), nullptr);
    EXPECT_EQ(V->BarCode()->PixelWidth(), V->BarCode()->PixelHeight());
    // The carried-over text is encoded at once.
    auto R = Read(V.get(), "DataMatrix", 1);
    ASSERT_TRUE(R.Found) << R.Error.toStdString();
    EXPECT_EQ(R.Text, "ABC");

    // Usable while the kind stays DataMatrix; it is not touched after the switch back to PDF417
    // below.
    auto* Props = static_cast<TDataMatrixUniqueProperties*>(V->Prop());
    // A pixel size of 1 reads back as 2, so the 3 set next is the value the following switch
    // starts from.
    Props->SetPixelSize(1);
    EXPECT_EQ(Props->PixelSize(), 2);
    Props->SetPixelSize(3);
    V->SetBarType(bc_PDF417);
    // The square DataMatrix module of 3 arrives as a PDF417 module 1 wide and 3 high, not as the 2
    // by 8 of a new view.
    EXPECT_EQ(V->BarCode()->PixelWidth(), 1);
    EXPECT_EQ(V->BarCode()->PixelHeight(), 3);
    EXPECT_EQ(V->Text(), "ABC");
    // Modules are now one unit wide, so scale 3 gives the reader three pixels for each.
    R = Read(V.get(), "PDF417", 3);
    ASSERT_TRUE(R.Found) << R.Error.toStdString();
    EXPECT_EQ(R.Text, "ABC");
}

TEST(Barcode2DView, SizeRotationFooterAndShadow) {
    auto V = NewView();
    V->SetBarType(bc_datamatrix);
    V->SetText("Size");
    // An angle between quarter turns is accepted and reads back as 90 below.
    V->SetRotation(100);
    DrawView(V.get());
    EXPECT_EQ(V->Rotation(), 90);
    // At 90 degrees width and height change places.
    EXPECT_EQ(V->Width(), V->BarCode()->GetHeight());
    EXPECT_EQ(V->Height(), V->BarCode()->GetWidth());

    V->SetRotation(0);
    // With an unscaled font the zoom applies to the symbol part alone and the text band keeps its
    // height. For a total of 50 with a band of 16, zoom 2 gives (50 - 16) * 2 + 16 = 84, not 100.
    V->SetFontScaled(false);
    V->SetZoom(2);
    DrawView(V.get());
    const int Footer = V->BarCode()->GetFooterHeight();
    EXPECT_EQ(V->Height(), (V->BarCode()->GetHeight() - Footer) * 2 + Footer);
    EXPECT_EQ(V->Width(), V->BarCode()->GetWidth() * 2);

    // Back at zoom 1 the font setting no longer influences the size, so the 4 units of shadow are
    // the whole difference in both directions.
    V->SetZoom(1);
    V->Frame()->SetDropShadow(true);
    V->Frame()->SetShadowWidth(4);
    DrawView(V.get());
    EXPECT_EQ(V->Width(), V->BarCode()->GetWidth() + 4);
    EXPECT_EQ(V->Height(), V->BarCode()->GetHeight() + 4);
}

TEST(Barcode2DView, PropertyObjectsCopyOptionsAndStayBound) {
    auto A = NewView();
    auto B = NewView();
    auto* PA = static_cast<TPDF417UniqueProperties*>(A->Prop());
    PA->SetAspectRatio(2);
    PA->SetColumns(4);
    PA->SetRows(10);
    PA->SetErrorCorrection(Level5);
    PA->SetCodePage(1252);
    PA->SetCompactionMode(TextComp);
    PA->SetPixelWidth(3);
    PA->SetPixelHeight(9);
    // Assigning the property object copies its option values into B's own one. Every value set
    // above differs from what the test would accept by accident only if it is really copied, so
    // all of them are compared.
    B->SetProp(A->Prop());
    auto* PB = static_cast<TPDF417UniqueProperties*>(B->Prop());
    EXPECT_EQ(PB->AspectRatio(), 2);
    EXPECT_EQ(PB->Columns(), 4);
    EXPECT_EQ(PB->Rows(), 10);
    EXPECT_EQ(PB->ErrorCorrection(), Level5);
    EXPECT_EQ(PB->CodePage(), 1252);
    EXPECT_EQ(PB->CompactionMode(), TextComp);
    EXPECT_EQ(PB->PixelWidth(), 3);
    EXPECT_EQ(PB->PixelHeight(), 9);
    // A later change on A must not show in B, which proves that the two views do not share one
    // property object.
    PA->SetColumns(7);
    EXPECT_EQ(PB->Columns(), 4);
    // B's properties still point at B's generator; were they bound to A's, setting an option on B
    // would alter A's symbol.
    EXPECT_EQ(PB->Whose(), B->BarCode());
    // A property object of another kind changes nothing.
    auto C = NewView();
    C->SetBarType(bc_datamatrix);
    B->SetProp(C->Prop());
    EXPECT_EQ(PB->Columns(), 4);
}

// Failures of every kind become the error text, drawn in red; nothing is thrown at the caller.
TEST(Barcode2DView, TextsThatCannotBeEncodedShowTheirErrorText) {
    struct Case {
        TvekBarcode2DKind Kind;
        QString Text;
        QString Error;
        bool Shown; // an empty text prints nothing at all: no symbol, no message
    };
    // The long texts exceed the largest symbol of their kind: DataMatrix ends at 3116 digits and
    // PDF417 at about 1850 characters, so neither depends on the chosen options.
    const Case Cases[] = {
        {bc_PDF417, QString(), "Text cannot be null.", false},
        {bc_PDF417, QString(6000, u'x'), "The text is too big.", true},
        {bc_datamatrix, QString(3200, u'7'), "The text is too big.", true},
    };
    for (const Case& C : Cases) {
        auto V = NewView();
        V->SetBarType(C.Kind);
        V->SetText("fine");
        // Taken from the valid text "fine", to show below that a failed encoding leaves the
        // earlier symbol in place.
        const int Width = V->BarCode()->SymbolWidth();
        EXPECT_NO_THROW(V->SetText(C.Text));
        EXPECT_EQ(V->ErrorText(), C.Error);
        EXPECT_EQ(V->BarCode()->SymbolWidth(), Width); // the previous symbol stays
        // The threshold of 20 pixels separates a drawn message from a few stray coloured pixels.
        EXPECT_EQ(RedPixels(DrawView(V.get())) > 20, C.Shown) << C.Text.size();
        V->SetText("fine again");
        EXPECT_EQ(V->ErrorText(), QString());
    }
    // Numeric compaction refuses anything but digits.
    auto V = NewView();
    // The new view still holds its default text of digits, so changing the mode does not fail by
    // itself; the letters set next do.
    static_cast<TPDF417UniqueProperties*>(V->Prop())->SetCompactionMode(Numeric);
    V->SetText("12AB");
    EXPECT_EQ(V->ErrorText(), TvekPDF417Encoder::NotNumeric());
    V->SetText("1234");
    EXPECT_EQ(V->ErrorText(), QString());
    // A code page that cannot be converted to is an error text too, for either kind.
    static_cast<TPDF417UniqueProperties*>(V->Prop())->SetCodePage(99999);
    // No text was set in between: changing the code page encodes the current text again, and the
    // error appears and disappears with the option alone.
    EXPECT_EQ(V->ErrorText(), "Code page 99999 is not supported.");
    static_cast<TPDF417UniqueProperties*>(V->Prop())->SetCodePage(437);
    EXPECT_EQ(V->ErrorText(), QString());
    V->SetBarType(bc_datamatrix);
    EXPECT_NO_THROW(static_cast<TDataMatrixUniqueProperties*>(V->Prop())->SetCodePage(99999));
    EXPECT_EQ(V->ErrorText(), "Code page 99999 is not supported.");
    // Returns to a usable code page first, so that the next error can come from the symbol size
    // alone.
    static_cast<TDataMatrixUniqueProperties*>(V->Prop())->SetCodePage(1251);
    // A fixed DataMatrix size too small keeps its message with the leading blank.
    static_cast<TDataMatrixUniqueProperties*>(V->Prop())->SetSymbolSize(Size10x10);
    // A 10x10 symbol has room for three codewords, and ASCII encoding packs two digits into one.
    // The "1234" held so far needs two codewords and fits; these ten digits need five.
    V->SetText("1234567890");
    EXPECT_EQ(V->ErrorText(), " The text is too big.");
}

TEST(Barcode2DView, DataMatrixFnc1FromTheEscapeKeepsTheText) {
    auto V = NewView();
    V->SetBarType(bc_datamatrix);
    // "&1;" stands for FNC1. The leading one marks the symbol and shows up as the identifier "]d2"
    // instead of as data; the second separates fields and is read back as the byte 0x1D. Text()
    // keeps the escapes as typed.
    V->SetText("&1;0104912345123459&1;10AB");
    EXPECT_EQ(V->Text(), "&1;0104912345123459&1;10AB");
    auto R = Read(V.get(), "DataMatrix", 1);
    ASSERT_TRUE(R.Found) << R.Error.toStdString();
    EXPECT_EQ(R.SymbologyId, "]d2");
    // The literal is split because a hex escape takes every hex digit that follows: "\x1D10AB" in
    // one piece would be a single escape.
    EXPECT_EQ(R.Bytes, QByteArray("0104912345123459\x1D"
                                  "10AB"));

    // In code page 1251 "и" is the byte 232, yet it is a letter, not an FNC1.
    V->SetText(QStringLiteral("\u0438\u0433\u0440\u0430"));
    R = Read(V.get(), "DataMatrix", 1);
    ASSERT_TRUE(R.Found) << R.Error.toStdString();
    EXPECT_EQ(R.SymbologyId, "]d1");
    // These are the four letters in code page 1251, the view's default. 0xE8 is 232, which is also
    // the DataMatrix codeword for FNC1, so a byte passed on unencoded would turn the identifier
    // into "]d2".
    EXPECT_EQ(R.Bytes, QByteArray("\xE8\xE3\xF0\xE0"));
}

namespace {

// A two-row report with one barcode on its band. Report is the one owning pointer; Band and Code
// are plain pointers into its object tree and must not be used after it is gone.
struct Barcode2DReport {
    Barcode2DReport() {
        // Fills in Band through its reference parameter, so this has to run before Code is created
        // on that band. Two rows of 200 units leave both copies on the first page.
        Report = vek_test::NewBandReport(Band, 210, 297, 700, 200, 2);
        Code = new TvekBarcode2DView(Band);
        Code->SetName("Code");
        // Width and height stay 0 because the object takes its size from the symbol.
        Code->SetBounds(40, 40, 0, 0);
    }
    // Collects the barcodes of a prepared page, looking exactly two levels down: the page's bands,
    // then the objects on them. It needs PrepareReport to have run.
    std::vector<TvekBarcode2DView*> Built(int PageIndex) {
        std::vector<TvekBarcode2DView*> Result;
        TvekReportPage* Page = Report->PreviewPages()->GetPage(PageIndex);
        for (TvekComponent* B : Page->Objects())
            for (TvekComponent* C : B->Objects())
                if (auto* O = dynamic_cast<TvekBarcode2DView*>(C)) Result.push_back(O);
        return Result;
    }
    QImage DrawPage(int Index) {
        const QPoint Size = Report->PreviewPages()->GetPageSize(Index);
        TBitmapCanvas Canvas(Size.x() * 2, Size.y() * 2);
        Canvas.BeginScene();
        Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
        Report->PreviewPages()->DrawPage(Index, &Canvas, 2, 2, 0, 0);
        Canvas.EndScene();
        return Canvas.Image();
    }
    std::unique_ptr<TvekReport> Report;
    TvekMasterData* Band;
    TvekBarcode2DView* Code;
};

} // namespace

TEST(Barcode2DView, TemplateRoundTrip) {
    Barcode2DReport R;
    R.Code->SetBarType(bc_datamatrix);
    auto* P = static_cast<TDataMatrixUniqueProperties*>(R.Code->Prop());
    P->SetSymbolSize(Size16x48);
    P->SetEncoding(C40);
    P->SetPixelSize(4);
    R.Code->SetText("ROUND TRIP 2026");
    // The expression is stored next to the text and is not evaluated here, since the report is
    // never prepared; both must come back unchanged.
    R.Code->SetExpression("'x'");
    R.Code->SetShowText(false);
    R.Code->SetRotation(180);
    TMemoryStream Stream;
    R.Report->SaveToStream(&Stream);
    // Saving leaves the position behind the written data, and ReadRemaining moves it there again,
    // hence a second rewind before loading.
    Stream.SetPosition(0);
    const QByteArray Xml = Stream.ReadRemaining();
    EXPECT_TRUE(Xml.contains("<TvekBarcode2DView")) << Xml.constData();
    EXPECT_TRUE(Xml.contains("BarType=\"bc_datamatrix\"")) << Xml.constData();

    TvekReport Loaded(nullptr);
    Stream.SetPosition(0);
    Loaded.LoadFromStream(&Stream);
    auto* V = dynamic_cast<TvekBarcode2DView*>(Loaded.FindObject("Code"));
    ASSERT_NE(V, nullptr);
    EXPECT_EQ(V->BarType(), bc_datamatrix);
    auto* LP = dynamic_cast<TDataMatrixUniqueProperties*>(V->Prop());
    ASSERT_NE(LP, nullptr);
    EXPECT_EQ(LP->SymbolSize(), Size16x48);
    EXPECT_EQ(LP->Encoding(), C40);
    EXPECT_EQ(LP->PixelSize(), 4);
    // Never set by this test, so it checks that the default survives loading.
    EXPECT_EQ(LP->CodePage(), 1251);
    EXPECT_EQ(V->Text(), "ROUND TRIP 2026");
    EXPECT_EQ(V->Expression(), "'x'");
    EXPECT_FALSE(V->ShowText());
    EXPECT_EQ(V->Rotation(), 180);
    // A width of 48 shows that the loaded object has encoded its text with the restored size, not
    // merely stored the options.
    EXPECT_EQ(V->BarCode()->SymbolWidth(), 48);
    const auto Decoded = Read(V, "DataMatrix", 1);
    ASSERT_TRUE(Decoded.Found) << Decoded.Error.toStdString();
    EXPECT_EQ(Decoded.Text, "ROUND TRIP 2026");
}

TEST(Barcode2DView, BuildsFromExpressionsAndScriptsAndPreviews) {
    Barcode2DReport R;
    R.Code->SetExpression("'Row ' + IntToStr(<Line>)");
    // The script's constant selects the kind it names.
    R.Report->ScriptText()->SetText("begin\n  Code.BarType := bcCodeDataMatrix;\nend.");
    ASSERT_TRUE(R.Report->PrepareReport());
    const auto Codes = R.Built(0);
    ASSERT_EQ(Codes.size(), 2u);
    EXPECT_EQ(Codes[0]->BarType(), bc_datamatrix);
    EXPECT_EQ(Codes[1]->Text(), "Row 2");
    // The reader looks for a DataMatrix symbol from the middle of the picture outwards: the first
    // row's part of the page, with the symbol in it.
    const QImage PageImage = R.DrawPage(0).copy(0, 0, 360, 360);
    // At scale 2 the 360 pixels cover 180 units, less than one row of 200.
    const auto Decoded = vek_test::ReadBarcode(PageImage, vek_test::BarcodeHints("DataMatrix"));
    ASSERT_TRUE(Decoded.Found) << Decoded.Error.toStdString();
    EXPECT_TRUE(Decoded.Text == "Row 1" || Decoded.Text == "Row 2") << Decoded.Text.toStdString();

    Barcode2DReport P;
    P.Code->SetExpression("'PDF417 row ' + IntToStr(<Line>)");
    // The kind changes twice before the build, and the last assignment counts: the expression's
    // text must end up in a PDF417 symbol.
    P.Report->ScriptText()->SetText(
        "begin\n  Code.BarType := bcCodeDataMatrix;\n  Code.BarType := bcCodePDF417;\nend.");
    ASSERT_TRUE(P.Report->PrepareReport());
    EXPECT_EQ(P.Built(0)[0]->BarType(), bc_PDF417);
    EXPECT_EQ(P.Built(0)[0]->Text(), "PDF417 row 1");

    Barcode2DReport Q;
    Q.Code->SetBarType(bc_datamatrix);
    Q.Report->ScriptText()->SetText("begin\n  Code.BarType := bcCodeQR;\nend.");
    ASSERT_TRUE(Q.Report->PrepareReport());
    EXPECT_EQ(Q.Built(0)[0]->BarType(), bcCodeQR);
}

// The report rethrows errors (simReThrow in NewBandReport), so a successful build shows that the
// encoding failure stayed inside the object as its error text.
TEST(Barcode2DView, FailingSymbolDoesNotStopTheBuild) {
    Barcode2DReport R;
    R.Code->SetBarType(bc_datamatrix);
    static_cast<TDataMatrixUniqueProperties*>(R.Code->Prop())->SetSymbolSize(Size10x10);
    R.Code->SetExpression("'more than ten by ten holds'");
    ASSERT_TRUE(R.Report->PrepareReport());
    const auto Codes = R.Built(0);
    ASSERT_EQ(Codes.size(), 2u);
    EXPECT_EQ(Codes[0]->ErrorText(), " The text is too big.");
    EXPECT_GT(RedPixels(R.DrawPage(0)), 20);
}

TEST(Barcode2DView, VekoraRenderDrawsADecodableSymbol) {
    Barcode2DReport R;
    R.Code->SetExpression("'Rendered by vekora'");
    // One row puts a single symbol on the page, leaving the reader no choice to make.
    R.Band->SetRowCount(1);
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Template = Dir.filePath("code2d.vk3");
    R.Report->SaveToFile(Template);
    const QString Png = Dir.filePath("page.png");
    const auto Run = vek_test::RunVekora({"render", Template, "--zoom", "2", "-o", Png});
    ASSERT_EQ(Run.Code, 0) << Run.Err.toStdString();
    // Prefers the first path the command prints and falls back to the requested one when it prints
    // nothing. Trimming comes first, so a trailing line break does not count as output.
    QImage Page(Run.Out.trimmed().isEmpty() ? Png : Run.Out.trimmed().split('\n').first());
    ASSERT_FALSE(Page.isNull()) << Run.Out.toStdString();
    const auto Decoded = vek_test::ReadBarcode(Page, vek_test::BarcodeHints("PDF417"));
    ASSERT_TRUE(Decoded.Found) << Decoded.Error.toStdString();
    EXPECT_EQ(Decoded.Text, "Rendered by vekora");
}

TEST(Barcode2DView, QRCodeKindStartsFromItsOwnDefaults) {
    auto V = NewView();
    V->SetText("carried text");
    V->SetZoom(2);
    V->SetBarType(bcCodeQR);
    ASSERT_NE(dynamic_cast<TvekQRProperties*>(V->Prop()), nullptr);
    // Unlike the switch between PDF417 and DataMatrix, the one to QR drops the carried text and
    // zoom.
    EXPECT_EQ(V->Text(), "12345678");
    EXPECT_EQ(V->Zoom(), 1);
    V->SetText("QR from the object");
    auto R = Read(V.get(), "QRCode");
    ASSERT_TRUE(R.Found) << R.Error.toStdString();
    EXPECT_EQ(R.Text, "QR from the object");

    // Its options round-trip through a template with the object.
    auto* P = static_cast<TvekQRProperties*>(V->Prop());
    P->SetErrorLevels(ecH);
    P->SetPixelSize(1);
    EXPECT_EQ(P->PixelSize(), 2);
    // A text the chosen encoding cannot carry shows the generator's error text, never an exception.
    P->SetEncoding(qrNumeric);
    EXPECT_NO_THROW(V->SetText("letters"));
    EXPECT_FALSE(V->ErrorText().isEmpty());
    // The encoding is widened before the new text is set; under qrNumeric "QR again" would fail
    // like "letters".
    P->SetEncoding(qrAuto);
    V->SetText("QR again");
    EXPECT_EQ(V->ErrorText(), QString());

    Barcode2DReport Rep;
    Rep.Code->SetBarType(bcCodeQR);
    static_cast<TvekQRProperties*>(Rep.Code->Prop())->SetErrorLevels(ecQ);
    Rep.Code->SetText("QR ROUND TRIP");
    TMemoryStream Stream;
    Rep.Report->SaveToStream(&Stream);
    TvekReport Loaded(nullptr);
    Stream.SetPosition(0);
    Loaded.LoadFromStream(&Stream);
    auto* L = dynamic_cast<TvekBarcode2DView*>(Loaded.FindObject("Code"));
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(L->BarType(), bcCodeQR);
    auto* LP = dynamic_cast<TvekQRProperties*>(L->Prop());
    ASSERT_NE(LP, nullptr);
    EXPECT_EQ(LP->ErrorLevels(), ecQ);
    R = Read(L, "QRCode");
    ASSERT_TRUE(R.Found) << R.Error.toStdString();
    EXPECT_EQ(R.Text, "QR ROUND TRIP");
}

// The PDF export keeps the symbol's pixels as they are: poppler's rendering of the page decodes.
TEST(Barcode2DView, PdfExportKeepsTheSymbolReadable) {
    Barcode2DReport R;
    R.Code->SetExpression("'Exported to PDF'");
    R.Band->SetRowCount(1);
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Template = Dir.filePath("code2d.vk3");
    R.Report->SaveToFile(Template);
    const QString Pdf = Dir.filePath("code2d.pdf");
    const auto Run = vek_test::RunVekora({"export", Template, "--format", "pdf", "-o", Pdf});
    ASSERT_EQ(Run.Code, 0) << Run.Err.toStdString();
    QProcess Raster;
    // With -singlefile the tool writes page.png without a page number, the name opened below.
    Raster.start("pdftoppm", {"-r", "200", "-png", "-singlefile", Pdf, Dir.filePath("page")});
    // Also false when pdftoppm cannot be started, so the test needs poppler's tools installed.
    ASSERT_TRUE(Raster.waitForFinished(60000));
    ASSERT_EQ(Raster.exitCode(), 0) << Raster.readAllStandardError().constData();
    const QImage Page(Dir.filePath("page.png"));
    ASSERT_FALSE(Page.isNull());
    const auto Decoded = vek_test::ReadBarcode(Page, vek_test::BarcodeHints("PDF417"));
    ASSERT_TRUE(Decoded.Found) << Decoded.Error.toStdString();
    EXPECT_EQ(Decoded.Text, "Exported to PDF");
}
