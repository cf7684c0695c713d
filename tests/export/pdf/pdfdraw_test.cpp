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
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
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

TEST_F(PDFDrawTest, LinesAndArrows) {
    auto Page = NewPage();
    auto* H = Add<TvekLineView>(Page.get(), 100, 100, 200, 0);
    H->FArrowEnd = true;
    H->Frame()->SetStyle(fsDash);
    auto* V = Add<TvekLineView>(Page.get(), 400, 100, 0, 200);
    V->FArrowStart = true;
    V->FArrowSolid = true;
    V->Frame()->SetColor(TAlphaColor(0xFFFF0000u));
    Export({Page.get()});
    ExpectQpdfCheck();
    const QByteArray C = Content();
    // Horizontal: from (75, 767.25) to (225, 767.25); wings 15 points before the tip, 3.75 up and down.
    EXPECT_TRUE(
        C.contains("[6.00 2.00 ] 0 d\r\n0 0 0 RG\r\n0.75 w\r\n75.00 767.25 m\r\n225.00 767.25 l\r\nS\r\n"))
        << C.constData();
    EXPECT_TRUE(
        C.contains("[6.00 2.00 ] 0 d\r\n210.00 763.50 m\r\n225.00 767.25 l\r\n210.00 771.00 l\r\nS\r\n"))
        << C.constData();
    // Vertical, head at the top end, solid and filled in the frame colour.
    EXPECT_TRUE(C.contains("[] 0 d\r\n296.25 752.25 m\r\n300.00 767.25 l\r\n303.75 752.25 l\r\n1 j\r\n1.00 "
                           "0.00 0.00 rg\r\nb\r\n"))
        << C.constData();
}

TEST_F(PDFDrawTest, ShapesOfEveryKind) {
    auto Page = NewPage();
    const TvekShapeKind Kinds[] = {skRectangle, skRoundRectangle, skEllipse,  skTriangle,
                                   skDiamond,   skDiagonal1,      skDiagonal2};
    for (int I = 0; I < 7; ++I) {
        auto* S = Add<TvekShapeView>(Page.get(), 20 + I * 100, 40, 80, 60);
        S->FShape = Kinds[I];
        if (I % 2 == 0) S->SetColor(TAlphaColor(0xFF00FF00u));
    }
    auto* Curved = Add<TvekShapeView>(Page.get(), 20, 200, 80, 60);
    Curved->FShape = skRoundRectangle;
    Curved->FCurve = 2;
    Export({Page.get()});
    ExpectQpdfCheck();
    const QByteArray C = Content();
    // Filled rectangle: "B"; unfilled round rectangle (Curve 0: radius 3.74): "S".
    EXPECT_TRUE(C.contains("0.00 1.00 0.00 rg\r\n15.00 767.25 \r\n60.00 45.00 re\r\nB\r\n")) << C.constData();
    EXPECT_TRUE(C.contains("0 0 0 RG\r\n0.75 w\r\n0 0 0 rg\r\n92.81 767.25 m\r\n")) << C.constData();
    // Curve 2: radius 7.48 pixels, 5.61 points.
    EXPECT_TRUE(C.contains("20.61 647.25 m\r\n")) << C.constData();
    EXPECT_EQ(C.count(" c\r\n"), 4 + 4 + 4); // two round rectangles and one ellipse
    EXPECT_TRUE(C.contains("270.00 812.25 m 300.00 767.25 l 240.00 767.25 l 270.00 812.25 l\r\nS\r\n"));
    EXPECT_TRUE(C.contains("390.00 767.25 m\r\n450.00 812.25 l\r\nS\r\n")); // diagonal 1, never filled
}

TEST_F(PDFDrawTest, CheckBoxesAndFrames) {
    auto Page = NewPage();
    auto* Empty = Add<TvekCheckBoxView>(Page.get(), 100, 100, 20, 20);
    Empty->FChecked = false;
    Empty->SetColor(TAlphaColor(0xFFFFFF00u));
    Empty->Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
    auto* Cross = Add<TvekCheckBoxView>(Page.get(), 200, 100, 20, 20);
    Cross->FCheckColor = TAlphaColor(0xFF0000FFu);
    auto* Memo = Add<TvekMemoView>(Page.get(), 300, 100, 100, 40);
    Memo->Frame()->SetTyp({ftTop});
    Memo->Frame()->SetStyle(fsDouble);
    auto* Hidden = Add<TvekMemoView>(Page.get(), 300, 200, 100, 40);
    Hidden->Frame()->SetTyp({ftTop, ftLeft});
    Hidden->Frame()->SetColor(0);
    Export({Page.get()});
    ExpectQpdfCheck();
    const QByteArray C = Content();
    // Unchecked, empty: background, frame, dash and colour lines, then a bare "S".
    EXPECT_TRUE(C.contains(
        "1.00 1.00 0.00 RG\r\n0.75 w\r\n1.00 1.00 0.00 rg\r\n75.00 752.25 \r\n15.00 15.00 re\r\nB\r\n"
        "0 0 0 RG\r\n0.75 w 75.00 767.25 m 90.00 767.25 l 90.00 752.25 l 75.00 752.25 l "
        "75.00 767.25 l \r\nS\r\n[] 0 d\r\n0 0 0 RG\r\n1.50 w 1.00 1.00 0.00 rg\r\nS\r\n"))
        << C.constData();
    // Checked cross: three times the frame width, square caps.
    EXPECT_TRUE(
        C.contains("0.00 0.00 1.00 RG\r\n1.50 w 0 0 0 rg\r\n2.25 w 2 J 153.75 763.50 m 161.25 756.00 l "
                   "161.25 763.50 m 153.75 756.00 l \r\nS\r\n"))
        << C.constData();
    // Double top line: two segments 2 points apart; a frame without colour draws nothing.
    EXPECT_TRUE(C.contains("225.00 767.25 m\r\n300.00 767.25 l\r\nS\r\n"));
    EXPECT_TRUE(C.contains("227.00 765.25 m\r\n298.00 765.25 l\r\nS\r\n")) << C.constData();
    EXPECT_FALSE(C.contains("225.00 692.25 m")); // the colourless frame's top line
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
    // One row per use: the red image twice (one object), the blue image with its mask, then page 2.
    ASSERT_EQ(Rows.size(), 7) << List.constData();
    const QRegularExpression Jpeg(
        "^\\s*1\\s+\\d+\\s+image\\s+41\\s+31\\s+rgb\\s+3\\s+8\\s+jpeg\\s+no\\s+(\\d+)");
    const auto M0 = Jpeg.match(Rows[0]), M1 = Jpeg.match(Rows[1]);
    ASSERT_TRUE(M0.hasMatch() && M1.hasMatch()) << List.constData();
    EXPECT_EQ(M0.captured(1), M1.captured(1));
    EXPECT_TRUE(Rows[3].contains(QRegularExpression("smask\\s+41\\s+31\\s+gray"))) << List.constData();
    EXPECT_TRUE(Rows[4].contains(QRegularExpression("^\\s*2\\s+\\d+\\s+image\\s+41\\s+31\\s+rgb")))
        << List.constData();
    // The barcode: lossless (Flate, listed as "image"), drawn at twice the resolution.
    EXPECT_TRUE(Rows[5].contains(
        QRegularExpression("^\\s*2\\s+\\d+\\s+image\\s+202\\s+82\\s+rgb\\s+3\\s+8\\s+image")))
        << List.constData();
    // The two-dimensional barcode: lossless too, at the report's resolution.
    EXPECT_TRUE(
        Rows[6].contains(QRegularExpression("^\\s*2\\s+\\d+\\s+image\\s+61\\s+61\\s+rgb\\s+3\\s+8\\s+image")))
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
