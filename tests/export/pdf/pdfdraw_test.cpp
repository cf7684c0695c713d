// Lines, shapes, check boxes, frames and pictures as the PDF export draws them: the operators of the edge
// cases, the image objects and their masks, and the rendered page against the report's own drawing.

#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/platform/Graphics.h"
#include "export/pdf/vekExportPDF.h"
#include "objects/vekChBox.h"
#include "objects/vekObjectsRegister.h"
#include "rtl/Bitmap.h"
#include "tests/export/pdf/image_compare.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace pdfdraw_test {

// Stands for the barcode objects, which the export knows by their class names.
class TvekBarCodeView : public TvekView {
    VEK_CLASS(TvekBarCodeView, TvekView)
public:
    explicit TvekBarCodeView(TComponent* AOwner) : TvekView(AOwner) {}
    void Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
              long double OffsetY) override {
        BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
        Canvas->Fill.Kind = bkSolid;
        Canvas->Fill.Color = TAlphaColor(0xFF000000u);
        for (int X = FX; X < FX1; X += 4) Canvas->FillRect(QRectF(X, FY, 2, FDY), 0, 0, AllCorners, 1);
    }
};

// Stands for the two-dimensional barcode object, also known by its class name only.
class TvekBarcode2DView : public TvekBarCodeView {
    VEK_CLASS(TvekBarcode2DView, TvekBarCodeView)
public:
    using TvekBarCodeView::TvekBarCodeView;
};

// A drawing that reaches Reach units left of the object, as a turned or shadowed view's does.
class TReachingView : public TvekView {
    VEK_CLASS(TReachingView, TvekView)
public:
    explicit TReachingView(TComponent* AOwner) : TvekView(AOwner) {}
    static constexpr double Reach = 30;
    TvekRect GetRealBounds() override {
        TvekRect R = TvekView::GetRealBounds();
        R.Left -= Reach;
        return R;
    }
    void Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
              long double OffsetY) override {
        const double L = double((AbsLeft() - Reach) * ScaleX + OffsetX),
                     T = double(AbsTop() * ScaleY + OffsetY);
        Canvas->Fill.Kind = bkSolid;
        Canvas->Fill.Color = TAlphaColor(0xFFFF0000u);
        Canvas->FillRect(QRectF(L, T, double((Width() + Reach) * ScaleX), double(Height() * ScaleY)), 0, 0,
                         AllCorners, 1);
    }
};

QByteArray RunProgram(const QString& Program, const QStringList& Args, int* Code = nullptr) {
    QProcess P;
    P.start(Program, Args);
    P.waitForFinished(60000);
    if (Code != nullptr) *Code = P.exitStatus() == QProcess::NormalExit ? P.exitCode() : -1;
    return P.readAllStandardOutput() + P.readAllStandardError();
}

// A picture of W x H in one colour; Alpha 0 makes it fully transparent.
TBitmap SolidPicture(int W, int H, QRgb Colour) {
    QImage I(W, H, QImage::Format_ARGB32);
    I.fill(QColor::fromRgba(Colour));
    return TBitmap(I);
}

class PDFDrawTest : public testing::Test {
protected:
    PDFDrawTest() {
        vekRegisterExportPDF();
        vekRegisterObjects();
        Filter.reset(TvekCustomExportFilter::CreateNoRegister<TvekPDFExport>());
        Filter->ShowDialog = false;
        Filter->Compressed = false;
        Filter->FileName = Dir.filePath("draw.pdf");
    }
    std::unique_ptr<TvekReportPage> NewPage() {
        auto Page = std::make_unique<TvekReportPage>(nullptr);
        Page->SetWidth(794);
        Page->SetHeight(1123);
        return Page;
    }
    template <class T> T* Add(TvekReportPage* Page, double L, double T_, double W, double H) {
        auto* O = new T(Page);
        O->SetParent(Page);
        O->SetBounds(L, T_, W, H);
        return O;
    }
    // Exports the pages, every object of each.
    void Export(const std::vector<TvekReportPage*>& Pages) {
        ASSERT_TRUE(Filter->Start());
        int I = 0;
        for (TvekReportPage* Page : Pages) {
            Filter->StartPage(Page, I);
            for (TvekComponent* C : Page->Objects()) Filter->ExportObject(C);
            Filter->FinishPage(Page, I++);
        }
        Filter->Finish();
    }
    QByteArray Pdf() const {
        QFile F(Dir.filePath("draw.pdf"));
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    }
    // The page content of the first page (uncompressed export).
    QByteArray Content() const {
        const QByteArray P = Pdf();
        const qsizetype S = P.indexOf("stream\r\n") + 8;
        return P.mid(S, P.indexOf("endstream", S) - S);
    }
    // The page as the objects draw themselves at zoom 1 on white, and as pdftoppm renders the export.
    static QImage OwnDrawing(TvekReportPage* Page) {
        TBitmapCanvas Canvas(int(Page->Width()), int(Page->Height()));
        if (!Canvas.BeginScene()) return QImage();
        Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
        for (TvekComponent* C : Page->Objects()) static_cast<TvekView*>(C)->Draw(&Canvas, 1, 1, 0, 0);
        Canvas.EndScene();
        return Canvas.Image().convertToFormat(QImage::Format_RGB32);
    }
    QImage Rendered() const {
        RunProgram("pdftoppm", {"-r", "96", "-png", "-singlefile", Filter->FileName, Dir.filePath("page")});
        return QImage(Dir.filePath("page.png")).convertToFormat(QImage::Format_RGB32);
    }
    static bool Near(QRgb A, QRgb B) {
        return std::abs(qRed(A) - qRed(B)) <= 32 && std::abs(qGreen(A) - qGreen(B)) <= 32 &&
               std::abs(qBlue(A) - qBlue(B)) <= 32;
    }
    void ExpectQpdfCheck() {
        int Code = -1;
        const QByteArray Out = RunProgram("qpdf", {"--check", Filter->FileName}, &Code);
        EXPECT_EQ(Code, 0) << Out.constData();
    }

    QTemporaryDir Dir;
    std::unique_ptr<TvekPDFExport> Filter;
};

} // namespace pdfdraw_test

using namespace pdfdraw_test;

// One page per kind of drawing, each rendered by pdftoppm and compared with the objects' own drawing:
// straightened lines, dashes, arrow heads, corners, shapes, check boxes and frames as the preview shows
// them.
TEST_F(PDFDrawTest, EveryKindOfDrawingShowsAsTheReportDrawsIt) {
    Filter->Compressed = true;
    struct TCase {
        const char* Name;
        std::function<void(TvekReportPage*)> Fill;
        // Pixels out of place that the case may have: the readers start a dash pattern's dots up to a
        // pixel apart, and a double frame's strokes round to other pixels.
        qint64 Allowed = 60;
    };
    const TCase Cases[] = {
        {"a line 200 x 50 without the diagonal flag, and one with it",
         [this](TvekReportPage* P) {
             Add<TvekLineView>(P, 100, 100, 200, 50)->Frame()->SetWidth(3);
             auto* D = Add<TvekLineView>(P, 100, 300, 200, 50);
             D->FDiagonal = true;
             D->Frame()->SetWidth(3);
             Add<TvekLineView>(P, 400, 100, 20, 200)->Frame()->SetWidth(2);
         }},
        {"dashed lines and frames of every style",
         [this](TvekReportPage* P) {
             for (int I = 0; I < 8; ++I) {
                 auto* L = Add<TvekLineView>(P, 50 + I * 80, 100, 60, 300);
                 L->FDiagonal = true;
                 L->Frame()->SetStyle(TvekFrameStyle(I));
                 L->Frame()->SetWidth(1 + I % 3);
                 auto* M = Add<TvekMemoView>(P, 50 + I * 80, 500, 60, 60);
                 M->Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
                 M->Frame()->SetStyle(TvekFrameStyle(I));
                 M->Frame()->SetWidth(1 + I % 3);
             }
         },
         500},
        {"arrow heads, open and solid, on straight and slanted lines",
         [this](TvekReportPage* P) {
             for (int I = 0; I < 4; ++I) {
                 auto* L = Add<TvekLineView>(P, 60 + I * 170, 100, 140, I < 2 ? 0 : 80);
                 L->FDiagonal = I >= 2;
                 L->FArrowEnd = true;
                 L->FArrowStart = I % 2 == 1;
                 L->FArrowSolid = I % 2 == 1;
                 L->Frame()->SetWidth(2);
                 L->Frame()->SetStyle(I == 3 ? fsDash : fsSolid);
             }
             auto* V = Add<TvekLineView>(P, 300, 300, 0, 200);
             V->FArrowStart = true;
             V->FArrowSolid = true;
             V->Frame()->SetColor(TAlphaColor(0xFFFF0000u));
         }},
        {"rounded rectangles and every shape kind",
         [this](TvekReportPage* P) {
             const TvekShapeKind Kinds[] = {skRectangle, skRoundRectangle, skEllipse,  skTriangle,
                                            skDiamond,   skDiagonal1,      skDiagonal2};
             for (int I = 0; I < 7; ++I) {
                 auto* S = Add<TvekShapeView>(P, 20 + (I % 4) * 180, 40 + (I / 4) * 150, 150, 110);
                 S->FShape = Kinds[I];
                 if (I % 2 == 0) S->SetColor(TAlphaColor(0xFF80C0FFu));
                 S->Frame()->SetWidth(2);
                 S->Frame()->SetStyle(I == 4 ? fsDot : fsSolid);
             }
             for (int Curve = 0; Curve < 3; ++Curve) {
                 auto* R = Add<TvekShapeView>(P, 20 + Curve * 200, 400, 160, 100);
                 R->FShape = skRoundRectangle;
                 R->FCurve = Curve;
                 R->SetColor(TAlphaColor(0xFFFFC000u));
             }
         }},
        {"check boxes of every style, a double top line and a shadow",
         [this](TvekReportPage* P) {
             for (int I = 0; I < 8; ++I) {
                 auto* B = Add<TvekCheckBoxView>(P, 40 + I * 60, 100, 30, 30);
                 B->Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
                 B->FChecked = I < 4;
                 B->FCheckStyle = TvekCheckStyle(I % 4);
                 B->FUncheckStyle = TvekUncheckStyle(I % 4);
                 if (I == 4) B->SetColor(TAlphaColor(0xFFFFFF00u));
             }
             auto* Double = Add<TvekMemoView>(P, 40, 200, 200, 60);
             Double->Frame()->SetTyp({ftTop, ftBottom});
             Double->Frame()->SetStyle(fsDouble);
             Double->Frame()->SetWidth(2);
             auto* Shadow = Add<TvekMemoView>(P, 300, 200, 200, 60);
             Shadow->Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
             Shadow->Frame()->SetDropShadow(true);
             Shadow->Frame()->SetShadowWidth(6);
             Shadow->SetColor(TAlphaColor(0xFFE0F0FFu));
         },
         200},
        {"texts in bold, italic and both, of a family that has neither face; a bold too large to be "
         "made up",
         [this](TvekReportPage* P) {
             const TFontStyles Styles[] = {{fsBold}, {fsItalic}, {fsBold, fsItalic}, {fsBold}};
             for (int I = 0; I < 4; ++I) {
                 auto* M = Add<TvekMemoView>(P, 40, 60 + I * 80, 700, I < 3 ? 60 : 100);
                 M->SetText(QStringLiteral("Heavy and slanted words"));
                 M->Font()->SetName(QStringLiteral("DejaVu Math TeX Gyre"));
                 M->Font()->SetSize(I < 3 ? 28 : 50);
                 M->Font()->SetStyle(Styles[I]);
             }
         }},
    };
    std::vector<std::unique_ptr<TvekReportPage>> Pages;
    std::vector<TvekReportPage*> Raw;
    for (const TCase& Case : Cases) {
        Pages.push_back(NewPage());
        Case.Fill(Pages.back().get());
        Raw.push_back(Pages.back().get());
    }
    Export(Raw);
    ExpectQpdfCheck();
    RunProgram("pdftoppm", {"-r", "96", "-png", Filter->FileName, Dir.filePath("kind")});
    for (size_t I = 0; I < Pages.size(); ++I) {
        SCOPED_TRACE(Cases[I].Name);
        const QImage Own = OwnDrawing(Pages[I].get());
        const QImage Shown = QImage(Dir.filePath(QStringLiteral("kind-%1.png").arg(I + 1)))
                                 .convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(Shown.size(), Own.size());
        EXPECT_LE(pdfimages::Mismatches(Own, Shown), Cases[I].Allowed);
    }
}

// A straight line of width 2, dashed: the pattern is the canvas's own, four and two times the width.
TEST_F(PDFDrawTest, DashesFollowTheCanvasPattern) {
    auto Page = NewPage();
    auto* L = Add<TvekLineView>(Page.get(), 100, 100, 200, 40);
    L->FDiagonal = true;
    L->Frame()->SetStyle(fsDash);
    L->Frame()->SetWidth(2);
    Export({Page.get()});
    const QByteArray C = Content();
    EXPECT_TRUE(C.contains("1.50 w\r\n0 J 0 j [6.00 3.00 ] 0.00 d\r\n")) << C.constData();
}

TEST_F(PDFDrawTest, PicturesAreSharedWithinAPageAndMaskedWhereTransparent) {
    auto P1 = NewPage();
    auto P2 = NewPage();
    TBitmap Red = SolidPicture(40, 30, 0xFFFF0000u);
    QImage Half(40, 30, QImage::Format_ARGB32);
    Half.fill(Qt::transparent);
    QPainter(&Half).fillRect(0, 0, 20, 30, QColor(0, 0, 255));
    TBitmap Blue(Half), Clear = SolidPicture(40, 30, 0x00000000u);
    for (double Top : {50.0, 150.0}) Add<TvekPictureView>(P1.get(), 50, Top, 40, 30)->SetPicture(&Red);
    auto* T1 = Add<TvekPictureView>(P1.get(), 200, 50, 40, 30);
    T1->SetPicture(&Blue);
    T1->SetTransparent(true);
    auto* Invisible = Add<TvekPictureView>(P1.get(), 300, 50, 40, 30);
    Invisible->SetPicture(&Clear);
    Invisible->SetTransparent(true);
    Add<TvekPictureView>(P2.get(), 50, 50, 40, 30)->SetPicture(&Red);
    Add<TvekBarCodeView>(P2.get(), 50, 200, 100, 40);
    Add<TvekBarcode2DView>(P2.get(), 50, 300, 60, 60);
    Export({P1.get(), P2.get()});
    ExpectQpdfCheck();
    const QByteArray Doc = Pdf();
    // Page 1: the red picture once (two Do), the blue one with its mask; the empty one not at all.
    EXPECT_EQ(Doc.count("/Im0 Do"), 2);
    // The resources of page 1 name each image once, though the red one is drawn twice.
    const qsizetype R = Doc.indexOf("/XObject << /Im0 ");
    ASSERT_GE(R, 0) << Doc.left(3000).constData();
    const QByteArray Resources = Doc.mid(R, Doc.indexOf(">>", R) - R);
    EXPECT_EQ(Resources.count("/Im0 "), 1) << Resources.constData();
    EXPECT_EQ(Resources.count("/Im"), 2) << Resources.constData();
    // Red (entry 0), the blue picture's mask (1) and image (2); the invisible picture draws nothing.
    const QByteArray Page1 = Doc.left(Doc.indexOf("/Type /Page\r\n"));
    EXPECT_EQ(Page1.count(" Do\r\n"), 3);
    EXPECT_TRUE(Doc.contains("/Im2 Do"));
    EXPECT_FALSE(Doc.contains("/Matte"));
    const QByteArray List = RunProgram("pdfimages", {"-list", Filter->FileName});
    const QStringList Rows = QString::fromLatin1(List).split('\n', Qt::SkipEmptyParts).mid(2);
    // One row per use: the red image twice (one object), the blue image with its mask, then page 2 (the
    // linear barcode is drawn in bars, no picture).
    ASSERT_EQ(Rows.size(), 6) << List.constData();
    const QRegularExpression Jpeg(
        "^\\s*1\\s+\\d+\\s+image\\s+40\\s+30\\s+rgb\\s+3\\s+8\\s+jpeg\\s+no\\s+(\\d+)");
    const auto M0 = Jpeg.match(Rows[0]), M1 = Jpeg.match(Rows[1]);
    ASSERT_TRUE(M0.hasMatch() && M1.hasMatch()) << List.constData();
    EXPECT_EQ(M0.captured(1), M1.captured(1));
    EXPECT_TRUE(Rows[3].contains(QRegularExpression("smask\\s+40\\s+30\\s+gray"))) << List.constData();
    EXPECT_TRUE(Rows[4].contains(QRegularExpression("^\\s*2\\s+\\d+\\s+image\\s+40\\s+30\\s+rgb")))
        << List.constData();
    // The two-dimensional barcode: lossless (Flate, listed as "image"), at the report's resolution.
    EXPECT_TRUE(
        Rows[5].contains(QRegularExpression("^\\s*2\\s+\\d+\\s+image\\s+60\\s+60\\s+rgb\\s+3\\s+8\\s+image")))
        << List.constData();
}

TEST_F(PDFDrawTest, ProtectedPicturesAndPagesStillRead) {
    auto Page = NewPage();
    QImage Half(40, 30, QImage::Format_ARGB32);
    Half.fill(Qt::transparent);
    QPainter(&Half).fillRect(0, 0, 20, 30, QColor(0, 0, 255));
    TBitmap Blue(Half);
    auto* P = Add<TvekPictureView>(Page.get(), 200, 50, 40, 30);
    P->SetPicture(&Blue);
    P->SetTransparent(true);
    Add<TvekShapeView>(Page.get(), 20, 300, 100, 50)->SetColor(TAlphaColor(0xFF00FF00u));
    Filter->UserPassword = "u";
    Export({Page.get()});
    int Code = -1;
    const QByteArray Out = RunProgram("qpdf", {"--check", "--password=u", Filter->FileName}, &Code);
    EXPECT_EQ(Code, 0) << Out.constData();
    const QByteArray List = RunProgram("pdfimages", {"-upw", "u", "-list", Filter->FileName});
    EXPECT_TRUE(List.contains("smask")) << List.constData();
}

TEST_F(PDFDrawTest, RenderedPageMatchesTheReportsOwnDrawing) {
    Filter->Compressed = true;
    auto Page = NewPage();
    const TvekShapeKind Kinds[] = {skRectangle, skRoundRectangle, skEllipse,  skTriangle,
                                   skDiamond,   skDiagonal1,      skDiagonal2};
    for (int I = 0; I < 7; ++I) {
        auto* S = Add<TvekShapeView>(Page.get(), 20 + (I % 4) * 180, 40 + (I / 4) * 150, 150, 110);
        S->FShape = Kinds[I];
        S->SetColor(TAlphaColor(0xFF80C0FFu));
        S->Frame()->SetWidth(2);
    }
    for (int I = 0; I < 3; ++I) {
        auto* L = Add<TvekLineView>(Page.get(), 40 + I * 230, 400, 180, I == 0 ? 0 : 60);
        L->FArrowEnd = true;
        L->FArrowStart = I == 2;
        L->FArrowSolid = I > 0;
        L->Frame()->SetWidth(2);
    }
    for (int I = 0; I < 4; ++I) {
        auto* B = Add<TvekCheckBoxView>(Page.get(), 40 + I * 60, 520, 30, 30);
        B->Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
        B->FCheckStyle = TvekCheckStyle(I);
    }
    TBitmap Pic = SolidPicture(120, 80, 0xFFE08020u);
    Add<TvekPictureView>(Page.get(), 400, 520, 120, 80)->SetPicture(&Pic);
    Export({Page.get()});
    ExpectQpdfCheck();

    const QImage Own = OwnDrawing(Page.get()), Pdf = Rendered();
    ASSERT_EQ(Pdf.size(), Own.size());
    qint64 Close = 0;
    for (int Y = 0; Y < Own.height(); ++Y)
        for (int X = 0; X < Own.width(); ++X) Close += Near(Own.pixel(X, Y), Pdf.pixel(X, Y));
    EXPECT_GE(double(Close) / (Own.width() * Own.height()), 0.98);
}

TEST_F(PDFDrawTest, HalfTransparentPicturesKeepTheirColoursAndShareTheirMask) {
    // Colours that are neither black nor saturated: stored premultiplied, or read against a /Matte of
    // black, they would come out darker or lighter than the report draws them.
    Filter->Compressed = true;
    auto Page = NewPage();
    TBitmap Violet = SolidPicture(60, 40, qRgba(100, 50, 200, 128)),
            Green = SolidPicture(60, 40, qRgba(40, 160, 90, 128));
    TBitmap* Pictures[] = {&Violet, &Green};
    for (int I = 0; I < 2; ++I) {
        auto* P = Add<TvekPictureView>(Page.get(), 100 + I * 200, 100, 60, 40);
        P->SetPicture(Pictures[I]);
        P->SetTransparent(true);
    }
    Export({Page.get()});
    ExpectQpdfCheck();
    const QImage Own = OwnDrawing(Page.get()), Shown = Rendered();
    ASSERT_EQ(Shown.size(), Own.size());
    for (int X : {130, 330}) {
        const QRgb A = Own.pixel(X, 120), B = Shown.pixel(X, 120);
        EXPECT_NE(A, qRgb(255, 255, 255)) << X;
        EXPECT_TRUE(Near(A, B)) << X << ": " << QColor(A).name().toStdString() << " drawn, "
                                << QColor(B).name().toStdString() << " rendered";
    }
    // The same alpha: one mask object, named by both images.
    const QString Doc = QString::fromLatin1(Pdf());
    EXPECT_EQ(Doc.count("/ColorSpace /DeviceGray"), 1);
    QStringList Masks;
    for (auto It = QRegularExpression("/SMask (\\d+) 0 R").globalMatch(Doc); It.hasNext();)
        Masks << It.next().captured(1);
    ASSERT_EQ(Masks.size(), 2);
    EXPECT_EQ(Masks[0], Masks[1]);
}

// A compressed page is written while the next one is drawn; the document holds the same objects, with
// the same numbers and each page's own images, fonts and links, as the uncompressed one, which writes
// each page when it finishes.
TEST_F(PDFDrawTest, CompressedPagesKeepTheObjectsOfAnUncompressedDocument) {
    TBitmap Red = SolidPicture(40, 30, 0xFFFF0000u);
    std::vector<std::unique_ptr<TvekReportPage>> Pages;
    for (int I = 0; I < 3; ++I) {
        Pages.push_back(NewPage());
        TvekReportPage* Page = Pages.back().get();
        if (I < 2) Add<TvekPictureView>(Page, 50, 50, 40, 30)->SetPicture(&Red);
        auto* Text = Add<TvekMemoView>(Page, 50, 200, 300, 20);
        Text->SetText(QStringLiteral("Page %1").arg(I + 1));
        Text->Font()->SetName(QStringLiteral("Arial"));
        if (I == 1) Text->Font()->SetStyle(TFontStyles{fsBold}); // a face first used on page 2
        if (I < 2) Text->SetURL(QStringLiteral("https://example.com/%1").arg(I + 1));
    }
    const auto Objects = [&](bool Compressed) {
        Filter->Compressed = Compressed;
        Export({Pages[0].get(), Pages[1].get(), Pages[2].get()});
        ExpectQpdfCheck();
        QString Doc = QString::fromLatin1(Pdf());
        Doc = Doc.left(Doc.indexOf(QStringLiteral("\r\nxref")));
        Doc.replace(QRegularExpression(QStringLiteral("stream\r\n.*?endstream"),
                                       QRegularExpression::DotMatchesEverythingOption),
                    QStringLiteral("stream endstream"));
        Doc.replace(QRegularExpression(QStringLiteral("/(Filter /FlateDecode|Length1? \\d+)")), QString());
        Doc.replace(QRegularExpression(QStringLiteral(" +")), QStringLiteral(" "));
        Doc.replace(QRegularExpression(QStringLiteral("\\(D:\\d{14}\\)")), QStringLiteral("(D:)"));
        return Doc;
    };
    const QString Plain = Objects(false);
    const QString Packed = Objects(true);
    EXPECT_EQ(Packed.toStdString(), Plain.toStdString());
    // Each page object: its images, fonts and links.
    const QRegularExpression PageObject(QStringLiteral("/Type /Page\r\n(.*?)endobj"),
                                        QRegularExpression::DotMatchesEverythingOption);
    QStringList PageTexts;
    for (auto It = PageObject.globalMatch(Packed); It.hasNext();) PageTexts << It.next().captured(1);
    ASSERT_EQ(PageTexts.size(), 3) << Packed.toStdString();
    const auto Count = [](const QString& Text, const char* Pattern) {
        return int(Text.count(QRegularExpression(QString::fromLatin1(Pattern))));
    };
    EXPECT_EQ(Count(PageTexts[0], "/Im\\d+ \\d+ 0 R"), 1);
    EXPECT_EQ(Count(PageTexts[1], "/Im\\d+ \\d+ 0 R"), 1);
    EXPECT_EQ(Count(PageTexts[2], "/XObject"), 0);
    EXPECT_NE(PageTexts[0].section(QStringLiteral("/XObject"), 1).left(20),
              PageTexts[1].section(QStringLiteral("/XObject"), 1).left(20)); // each page's own image
    EXPECT_EQ(Count(PageTexts[0], "/F\\d+ \\d+ 0 R"), 1);
    EXPECT_EQ(Count(PageTexts[1], "/F\\d+ \\d+ 0 R"), 2);
    EXPECT_EQ(Count(PageTexts[0], "/Annots"), 1);
    EXPECT_EQ(Count(PageTexts[1], "/Annots"), 1);
    EXPECT_EQ(Count(PageTexts[2], "/Annots"), 0);
}

// Where a picture goes and what it holds: a drawing reaching left of its object is placed that far to
// the left; a framed picture's bitmap holds the picture alone, the frame drawn over it in lines and its
// width kept; the page background picture shows only when the background is asked for.
TEST_F(PDFDrawTest, PicturesArePlacedOverTheirRealBoundsWithTheFrameDrawnOnTop) {
    for (const bool Background : {false, true}) {
        SCOPED_TRACE(Background);
        Filter->Background = Background;
        auto Page = NewPage();
        Add<TReachingView>(Page.get(), 200, 100, 60, 40);
        TBitmap Green = SolidPicture(80, 60, 0xFF00C000u);
        auto* Framed = Add<TvekPictureView>(Page.get(), 400, 100, 80, 60);
        Framed->SetPicture(&Green);
        Framed->Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
        Framed->Frame()->SetWidth(4);
        TBitmap Grey = SolidPicture(40, 40, 0xFF808080u);
        auto* Back = Add<TvekPictureView>(Page.get(), 600, 500, 40, 40);
        Back->SetName("_pagebackground");
        Back->SetPicture(&Grey);
        Export({Page.get()});
        ExpectQpdfCheck();
        EXPECT_DOUBLE_EQ(Framed->Frame()->Width(), 4);
        EXPECT_EQ(Pdf().count(" Do\r\n"), Background ? 3 : 2);

        const QImage Shown = Rendered();
        ASSERT_FALSE(Shown.isNull());
        // The reaching drawing covers its 30 units left of the object and stops at the object's right.
        for (const int X : {175, 215, 255}) EXPECT_TRUE(Near(Shown.pixel(X, 120), qRgb(255, 0, 0))) << X;
        EXPECT_TRUE(Near(Shown.pixel(165, 120), qRgb(255, 255, 255)));
        EXPECT_TRUE(Near(Shown.pixel(265, 120), qRgb(255, 255, 255)));
        // The frame lies over the picture's edge, the inside stays the picture's.
        EXPECT_TRUE(Near(Shown.pixel(400, 130), qRgb(0, 0, 0)));
        EXPECT_TRUE(Near(Shown.pixel(440, 130), qRgb(0, 192, 0)));
        EXPECT_EQ(Near(Shown.pixel(620, 520), qRgb(128, 128, 128)), Background);

        // The framed picture's own image has no frame in it: its edge pixels are the picture's.
        RunProgram("pdfimages", {"-png", Filter->FileName, Dir.filePath("img")});
        bool FoundGreen = false;
        for (const QString& Name : QDir(Dir.path()).entryList({"img-*.png"})) {
            const QImage I = QImage(Dir.filePath(Name)).convertToFormat(QImage::Format_RGB32);
            if (I.isNull() || !Near(I.pixel(I.width() / 2, I.height() / 2), qRgb(0, 192, 0))) continue;
            FoundGreen = true;
            for (const QPoint P :
                 {QPoint(0, I.height() / 2), QPoint(I.width() - 1, 0), QPoint(I.width() / 2, 0)})
                EXPECT_TRUE(Near(I.pixel(P), qRgb(0, 192, 0))) << P.x() << "," << P.y();
            QFile::remove(Dir.filePath(Name));
        }
        EXPECT_TRUE(FoundGreen);
        for (const QString& Name : QDir(Dir.path()).entryList({"img-*.png"}))
            QFile::remove(Dir.filePath(Name));
    }
}

// A frame in the null colour draws no line on any of its sides; the same frame in black draws them.
TEST_F(PDFDrawTest, AFrameInTheNullColourDrawsNothing) {
    for (const bool Null : {true, false}) {
        SCOPED_TRACE(Null);
        auto Page = NewPage();
        auto* M = Add<TvekMemoView>(Page.get(), 100, 100, 200, 60);
        M->Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
        M->Frame()->SetWidth(2);
        M->Frame()->SetColor(TAlphaColor(Null ? 0u : 0xFF000000u));
        Export({Page.get()});
        const QByteArray C = Content();
        EXPECT_EQ(C.contains(" l\r\n") || C.contains(" re\r\n"), !Null) << C.constData();
        const QImage Shown = Rendered();
        EXPECT_EQ(Near(Shown.pixel(100, 130), qRgb(0, 0, 0)), !Null);
        EXPECT_EQ(Near(Shown.pixel(200, 100), qRgb(0, 0, 0)), !Null);
    }
}
