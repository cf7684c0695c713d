/*
 * Checks lines, shapes, pictures and subreport links, mostly by drawing a view into a small white
 * image and looking at chosen pixels. Drawing is also what settles some of a view's state, such as
 * a line's collapsed side, so several tests draw first and read properties afterwards. The picture
 * tests follow image data through templates, older stream layouts, database blobs and the prepared
 * pages' store. The link tests destroy either end of a subreport and page pair and look at the
 * survivor.
 */
#include "core/objects/vekShapes.h"

#include "core/objects/vekPages.h"
#include "core/report/vekServices.h"
#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <cstring>
#include <gtest/gtest.h>

using namespace vekora;

namespace vek_shapes_test {

constexpr quint32 ShapeWhite = 0xFFFFFFFFu;

// Draws a view at scale 1 into a white 200 x 120 image.
QImage DrawView(TvekView* View) {
    // The view draws between BeginScene and EndScene, and the image is taken after the scene has
    // ended. At scale 1 with no offset, a view's coordinates are the image's pixel coordinates.
    TBitmapCanvas Canvas(200, 120);
    EXPECT_TRUE(Canvas.BeginScene());
    Canvas.Clear(TAlphaColor(ShapeWhite));
    View->Draw(&Canvas, 1, 1, 0, 0);
    Canvas.EndScene();
    return Canvas.Image();
}

// Alpha is ignored and any departure from pure white counts, so a faint smoothed edge is ink as
// well.
bool Inked(const QImage& Image, int X, int Y) {
    return (Image.pixel(X, Y) & 0xFFFFFF) != 0xFFFFFF;
}

// A result of 0 proves that a view drew nothing visible, which sampling single points could not.
int InkCount(const QImage& Image) {
    int N = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X) N += Inked(Image, X, Y);
    return N;
}

} // namespace vek_shapes_test

using namespace vek_shapes_test;

TEST(VekShapes, ArrowHeadGeometry) {
    struct Case {
        double X1, Y1, X2, Y2;
        QPointF Wing1, Wing2;
    };
    // The arguments after the end points are half the head's width (5) and its length (20). On a
    // line to (100, 0) the base is at x = 80 and the wings at y = -5 and 5. Wing1 is the wing with
    // the smaller y, or the smaller x on vertical lines, whichever way the line points.
    const Case Cases[] = {
        {0, 0, 100, 0, {80, -5}, {80, 5}},    // along x: base 20 back from the tip
        {100, 0, 0, 0, {20, -5}, {20, 5}},    // pointing the other way
        {50, 0, 50, 100, {45, 80}, {55, 80}}, // nearly vertical
        {50, 100, 50, 0, {45, 20}, {55, 20}}, // upwards
        {0, 0, 60, 80, {0, 0}, {0, 0}},       // diagonal: checked by distances below
    };
    for (const Case& C : Cases) {
        const QPolygonF H = TvekCustomLineView::ArrowHead(C.X1, C.Y1, C.X2, C.Y2, 5, 20);
        // The head is a closed polygon: tip, wing, wing, tip. The size must hold before the points
        // are indexed.
        ASSERT_EQ(H.size(), 4);
        EXPECT_EQ(H[0], QPointF(C.X2, C.Y2));
        EXPECT_EQ(H[3], H[0]);
        // An end x of 60 marks the diagonal row. That line is 100 long, so 20 back is a fifth of
        // it: 60 - 12 = 48 and 80 - 16 = 64.
        if (C.X2 == 60) {
            // The base lies 20 back along the line towards the start, the wings 5 to each side.
            const QPointF Base = (H[1] + H[2]) / 2;
            EXPECT_NEAR(Base.x(), 48, 1e-9);
            EXPECT_NEAR(Base.y(), 64, 1e-9);
            EXPECT_NEAR(QLineF(H[1], H[2]).length(), 10, 1e-9);
            continue;
        }
        EXPECT_NEAR(H[1].x(), C.Wing1.x(), 1e-9) << C.X1 << "," << C.Y1;
        EXPECT_NEAR(H[1].y(), C.Wing1.y(), 1e-9);
        EXPECT_NEAR(H[2].x(), C.Wing2.x(), 1e-9);
        EXPECT_NEAR(H[2].y(), C.Wing2.y(), 1e-9);
    }
}

TEST(VekShapes, StraightLinesNormaliseAndDrawArrows) {
    TvekLineView Wide(nullptr);
    // The side of 3 is a leftover of imprecise placing. Drawing sets the shorter side to 0 and
    // keeps the one frame line that runs along the longer side, so the height is read after
    // DrawView.
    Wide.SetBounds(10, 50, 100, 3);
    Wide.FArrowEnd = true;
    Wide.FArrowSolid = true;
    QImage Image = DrawView(&Wide);
    EXPECT_DOUBLE_EQ(Wide.Height(), 0);
    EXPECT_EQ(Wide.Frame()->Typ(), TvekFrameTypes({ftTop}));
    EXPECT_TRUE(Inked(Image, 50, 50));  // the line
    EXPECT_TRUE(Inked(Image, 100, 48)); // inside the solid head near its tip at (110, 50)
    EXPECT_FALSE(Inked(Image, 50, 45)); // no head at the start
    EXPECT_FALSE(Inked(Image, 150, 50));

    // An outlined head takes the pen of the line drawn, the top line's colour here, not the frame's;
    // with no frame colour neither line nor head shows.
    TvekLineView Red(nullptr);
    Red.SetBounds(10, 50, 100, 3);
    Red.FArrowEnd = true;
    Red.Frame()->TopLine()->SetColor(TAlphaColor(0xFFFF0000u));
    Image = DrawView(&Red);
    int RedInk = 0, OtherInk = 0;
    // The window stops above y = 50, which leaves the line itself out: ink found here belongs to
    // the upper half of the head.
    for (int Y = 40; Y < 50; ++Y)
        for (int X = 85; X < 110; ++X)
            if (Inked(Image, X, Y)) {
                const QRgb C = Image.pixel(X, Y); // smoothed edges are pink, never grey
                ++(qRed(C) > qGreen(C) && qGreen(C) == qBlue(C) ? RedInk : OtherInk);
            }
    EXPECT_GT(RedInk, 10);
    EXPECT_EQ(OtherInk, 0);
    // Clearing the frame's colour also overrides the red given to the top line above.
    Red.Frame()->SetColor(0);
    EXPECT_EQ(InkCount(DrawView(&Red)), 0);

    TvekLineView Tall(nullptr);
    Tall.SetBounds(30, 10, 3, 100);
    DrawView(&Tall);
    EXPECT_DOUBLE_EQ(Tall.Width(), 0);
    EXPECT_EQ(Tall.Frame()->Typ(), TvekFrameTypes({ftLeft}));
}

// The diagonal runs from corner to corner of its box, so the box centre (60, 50) lies on it.
TEST(VekShapes, DiagonalLinesAndPaletteVariants) {
    TvekLineView Line(nullptr);
    Line.FDiagonal = true;
    Line.FArrowStart = true;
    Line.SetBounds(10, 10, 100, 80);
    QImage Image = DrawView(&Line);
    EXPECT_TRUE(Inked(Image, 60, 50));
    Line.Frame()->SetColor(0);
    EXPECT_EQ(InkCount(DrawView(&Line)), 0); // no colour: no line and no arrows

    struct Variant {
        quint16 Flags;
        bool Diagonal, End, Start;
    };
    // The flags are a plain number, not a bit set: 3 means an arrow at the start alone, not 1 and
    // 2 combined. Every variant but 0 is diagonal.
    for (const Variant V :
         {Variant{0, false, false, false}, Variant{1, true, false, false}, Variant{2, true, true, false},
          Variant{3, true, false, true}, Variant{4, true, true, true}}) {
        std::unique_ptr<TvekComponent> Obj(
            TvekComponent::DesignCreate(TvekLineView::StaticClass(), nullptr, V.Flags));
        auto* L = static_cast<TvekLineView*>(Obj.get());
        EXPECT_EQ(L->FDiagonal, V.Diagonal) << V.Flags;
        EXPECT_EQ(L->FArrowEnd, V.End) << V.Flags;
        EXPECT_EQ(L->FArrowStart, V.Start) << V.Flags;
    }
}

TEST(VekShapes, ShapesFillAndOutline) {
    TvekShapeView Shape(nullptr);
    Shape.SetBounds(20, 20, 80, 40);
    Shape.SetColor(TAlphaColor(0xFFFF0000u));
    struct Case {
        TvekShapeKind Kind;
        QPoint Filled;
        QPoint Empty; // inside the box, outside the shape
    };
    // The box covers x 20 to 100 and y 20 to 60. A rectangle fills all of it, so its empty point
    // (10, 10) lies outside the box; the other shapes are probed near the top left corner, which
    // they leave free. The triangle is sampled low, at y = 55, where it is wide.
    const Case Cases[] = {
        {skRectangle, {60, 40}, {10, 10}}, {skRoundRectangle, {60, 40}, {21, 21}},
        {skEllipse, {60, 40}, {23, 23}},   {skTriangle, {60, 55}, {25, 25}},
        {skDiamond, {60, 40}, {25, 25}},
    };
    for (const Case& C : Cases) {
        Shape.FShape = C.Kind;
        const QImage Image = DrawView(&Shape);
        // The OR forces alpha to opaque on the sampled pixel, so the comparison is about colour
        // alone.
        EXPECT_EQ(Image.pixel(C.Filled) | 0xFF000000u, 0xFFFF0000u) << int(C.Kind);
        EXPECT_FALSE(Inked(Image, C.Empty.x(), C.Empty.y())) << int(C.Kind);
    }
    Shape.FShape = skRoundRectangle;
    DrawView(&Shape);
    EXPECT_EQ(Shape.CornerRadius(), 10); // 80 x 40 pixels, automatic
    // An explicit curve replaces the automatic radius: 2 gives 20.
    Shape.FCurve = 2;
    EXPECT_EQ(Shape.CornerRadius(), 20);

    // Diagonals draw only a line; no fill.
    Shape.FShape = skDiagonal2;
    const QImage Diag = DrawView(&Shape);
    // The line falls from the top left to the bottom right through the centre (60, 40). The point
    // (90, 25) lies exactly on the opposite diagonal, so it would catch a wrong direction as well
    // as a fill.
    EXPECT_TRUE(Inked(Diag, 60, 40));
    EXPECT_FALSE(Inked(Diag, 90, 25));

    TvekShapeView Source(nullptr);
    // Diff writes a property when it differs from the source view, and writes an enum as its
    // number. Once the source has the same shape the attribute disappears.
    EXPECT_TRUE(Shape.Diff(&Source).contains(" Shape=\"6\""));
    Source.FShape = skDiagonal2;
    EXPECT_FALSE(Shape.Diff(&Source).contains("Shape="));
}

namespace vek_shapes_test {

std::unique_ptr<TBitmap> MakePicture(int W, int H, quint32 Color) {
    auto B = std::make_unique<TBitmap>();
    QImage Image(W, H, QImage::Format_ARGB32);
    Image.fill(Color);
    B->SetImage(Image);
    return B;
}

} // namespace vek_shapes_test

TEST(VekShapes, PictureScalingAndCentring) {
    TvekPictureView View(nullptr);
    View.SetBounds(0, 0, 100, 50);
    auto Pic = MakePicture(20, 20, 0xFF0000FFu);
    View.SetPicture(Pic.get());
    struct Case {
        bool Stretched, Keep, Center;
        QRectF Rect;
    };
    // A 20 x 20 picture in a 100 x 50 box. Keeping the ratio takes the smaller factor, 50 / 20 =
    // 2.5, giving 50 x 50, centred at x = (100 - 50) / 2 = 25. Unstretched and centred it sits at
    // (40, 15).
    const Case Cases[] = {
        {true, true, false, QRectF(0, 0, 50, 50)},   {true, true, true, QRectF(25, 0, 50, 50)},
        {true, false, false, QRectF(0, 0, 100, 50)}, {false, true, false, QRectF(0, 0, 20, 20)},
        {false, true, true, QRectF(40, 15, 20, 20)},
    };
    for (const Case& C : Cases) {
        View.FStretched = C.Stretched;
        View.FKeepAspectRatio = C.Keep;
        View.FCenter = C.Center;
        const QImage Image = DrawView(&View);
        EXPECT_EQ(View.PictureRect(), C.Rect) << C.Stretched << C.Keep << C.Center;
        const QPoint Mid = C.Rect.center().toPoint();
        EXPECT_EQ(Image.pixel(Mid), 0xFF0000FFu);
    }
    // Relies on the last row of the table, whose settings the view still has.
    EXPECT_EQ(DrawView(&View).pixel(5, 5), ShapeWhite); // centred: white background around it

    // Auto size takes effect at once, and again with each new picture; no drawing is needed
    // between the calls.
    View.SetAutoSize(true);
    EXPECT_DOUBLE_EQ(View.Width(), 20);
    auto Bigger = MakePicture(30, 40, 0xFF00FF00u);
    View.SetPicture(Bigger.get());
    EXPECT_DOUBLE_EQ(View.Height(), 40);
    EXPECT_TRUE(View.FPictureChanged);
    // Transparency is tied to the colour: switching it on sets 0, switching it off sets opaque
    // white and not an earlier colour.
    View.SetTransparent(true);
    EXPECT_EQ(View.Color(), 0);
    View.SetTransparent(false);
    EXPECT_EQ(View.Color(), TAlphaColor(0xFFFFFFFFu));
}

TEST(VekShapes, PictureRoundTripsThroughATemplate) {
    // The classes are registered first so that the loader can create objects from the class names
    // in the stream.
    vekRegisterPageClasses();
    vekRegisterShapeClasses();
    TvekReportPage Page(nullptr);
    Page.SetName(QStringLiteral("Page1"));
    auto* View = new TvekPictureView(&Page);
    View->SetParent(&Page);
    View->SetName(QStringLiteral("Picture1"));
    View->SetBounds(10, 20, 64, 48);
    View->FCenter = true;
    View->FFileLink = QStringLiteral("[Path]/logo.png");
    QImage Image(8, 6, QImage::Format_ARGB32);
    // Red grows with x and blue with y, up to 210 and 200, so every pixel differs and a shifted or
    // mirrored image cannot pass.
    for (int Y = 0; Y < 6; ++Y)
        for (int X = 0; X < 8; ++X)
            Image.setPixel(X, Y, 0xFF000000u | quint32(X * 30) << 16 | quint32(Y * 40));
    TBitmap Pic;
    Pic.SetImage(Image);
    View->SetPicture(&Pic);

    TMemoryStream Stream;
    Page.SaveToStream(&Stream);
    EXPECT_TRUE(Stream.Bytes().contains("<TvekPictureView")) << Stream.Bytes().constData();

    TvekReportPage Loaded(nullptr);
    // Saving leaves the position at the end of the stream; loading has to start from the
    // beginning.
    Stream.SetPosition(0);
    Loaded.LoadFromStream(&Stream);
    auto* Copy = dynamic_cast<TvekPictureView*>(Loaded.FindObject(QStringLiteral("Picture1")));
    ASSERT_NE(Copy, nullptr);
    EXPECT_TRUE(Copy->FCenter);
    EXPECT_EQ(Copy->FFileLink, "[Path]/logo.png");
    EXPECT_DOUBLE_EQ(Copy->Width(), 64);
    // QImage compares formats as well as pixels, and the loaded picture may use another format.
    EXPECT_EQ(Copy->Picture()->Image().convertToFormat(QImage::Format_ARGB32), Image);
}

TEST(VekShapes, OldPictureDataChecksItsLengths) {
    auto Pic = MakePicture(3, 2, 0xFF123456u);
    TMemoryStream Png;
    Pic->SaveToStream(&Png);
    struct Case {
        QByteArray Data;
        bool Loads;
    };
    // A length byte of 7, the class name of that length and four more bytes come before the
    // picture. The failing rows promise 7 characters but hold 4, promise 255 but hold none, or
    // lack even the length byte; each must raise EReadError.
    const QByteArray Header = QByteArray("\x07TBitmap", 8) + QByteArray(4, '\0');
    const Case Cases[] = {
        {Header + Png.Bytes(), true},
        {QByteArray("\x07TBit", 5), false}, // the class name runs past the end
        {QByteArray("\xFF", 1), false},
        {QByteArray(), false},
    };
    for (const Case& C : Cases) {
        TvekPictureView View(nullptr);
        TMemoryStream S(C.Data);
        if (C.Loads) {
            View.ReadOldData(&S);
            EXPECT_EQ(View.Picture()->Width(), 3);
        } else {
            EXPECT_THROW(View.ReadOldData(&S), EReadError) << C.Data.size();
        }
    }
}

TEST(VekShapes, SubreportLinksItsPage) {
    TvekSubreport Sub(nullptr);
    EXPECT_EQ(Sub.Color(), TAlphaColor(0xFFC0C0C0u));
    EXPECT_EQ(Sub.Font()->Name(), "Tahoma");
    auto Page = std::make_unique<TvekReportPage>(nullptr);
    // The link has two ends: the subreport knows its page and the page its subreport. Whichever
    // object is destroyed first has to clear the other's pointer, so the scopes below destroy the
    // subreport first.
    Sub.SetPage(Page.get());
    EXPECT_EQ(Page->FSubReport, &Sub);
    EXPECT_TRUE(Page->IsSubReport());
    Page.reset();
    EXPECT_EQ(Sub.Page(), nullptr); // the freed page leaves no link behind
    {
        TvekReportPage Other(nullptr);
        {
            TvekSubreport Temp(nullptr);
            Temp.SetPage(&Other);
        }
        EXPECT_FALSE(Other.IsSubReport());
    }
}

namespace vek_shapes_test {

QByteArray PngOf(const QImage& Image) {
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    Image.save(&Buffer, "PNG");
    return Bytes;
}

// Prepared pages that only count the pictures handed to them and number them.
class TShapesPictureStore : public TvekCustomPreviewPages {
public:
    using TvekCustomPreviewPages::TvekCustomPreviewPages;
    // Counting up before the assignment makes the first index 1, the number the Diff test expects.
    void AddPicture(TvekPictureView* Picture) override { Picture->FImageIndex = ++Added; }
    int Added = 0;
};

} // namespace vek_shapes_test

TEST(VekShapes, PictureBlobsLoadWithOrWithoutTheirHeader) {
    QImage Source(3, 2, QImage::Format_ARGB32);
    Source.fill(QColor(10, 200, 30));
    const QByteArray Png = PngOf(Source);
    QByteArray Headed(8, '\0');
    const quint16 Kind = 1, Marker = 256;
    const quint32 Length = quint32(Png.size());
    // The header is eight bytes: two 16-bit values, then the 32-bit length of the PNG data that
    // follows. memcpy writes them in the machine's own byte order.
    std::memcpy(Headed.data(), &Kind, 2);
    std::memcpy(Headed.data() + 2, &Marker, 2);
    std::memcpy(Headed.data() + 4, &Length, 4);
    Headed += Png;

    for (const QByteArray& Blob : {Png, Headed}) {
        TvekPictureView View(nullptr);
        TMemoryStream Stream;
        Stream.WriteBuffer(Blob.constData(), Blob.size());
        // The stream still stands at its end after the write, so LoadFromBlob has to find the data
        // without the caller rewinding.
        View.LoadFromBlob(&Stream);
        ASSERT_EQ(View.Picture()->Width(), 3);
        EXPECT_EQ(View.Picture()->Image().pixelColor(1, 1), QColor(10, 200, 30));
        // A record without a picture shows none, not the previous record's.
        TMemoryStream Empty;
        View.LoadFromBlob(&Empty);
        EXPECT_TRUE(View.Picture()->IsEmpty());
    }
}

TEST(VekShapes, PictureDiffHandsChangedPicturesToThePreparedPages) {
    TvekReportServiceFactories Saved = vekReportServices();
    vekReportServices().CreatePreviewPages = [](TvekReport* R) { return new TShapesPictureStore(R); };
    // The report creates its preview pages while it is being constructed. The replaced factory is
    // therefore needed for this one line, and the saved set goes back at once so that other tests
    // get the normal pages.
    auto Report = std::make_unique<TvekReport>(nullptr);
    vekReportServices() = Saved;
    auto* Store = dynamic_cast<TShapesPictureStore*>(Report->PreviewPages());
    ASSERT_NE(Store, nullptr);

    auto* Page = new TvekReportPage(Report.get());
    Page->SetParent(Report.get());
    auto* View = new TvekPictureView(Report.get());
    View->SetParent(Page);
    TvekPictureView Design(nullptr);
    QImage Image(2, 2, QImage::Format_ARGB32);
    Image.fill(Qt::red);
    View->Picture()->SetImage(Image);

    // Diff hands a changed picture to the store and writes the index it receives. The second call
    // finds the same picture and repeats index 1.
    EXPECT_EQ(View->Diff(&Design), QStringLiteral(" ImageIndex=\"1\""));
    EXPECT_EQ(View->Diff(&Design), QStringLiteral(" ImageIndex=\"1\"")); // unchanged: not stored again
    View->SetTransparent(true);
    View->FTransparentColor = TAlphaColor(0xFF000000u);
    Image.fill(Qt::blue);
    View->Picture()->SetImage(Image);
    // Transparency brings Color 0 with it, and colours are written as signed 32-bit numbers:
    // 0xFF000000 is -16777216. The new image gets index 2, so three calls of Diff store two
    // pictures.
    EXPECT_EQ(View->Diff(&Design), QStringLiteral(" Color=\"0\" ImageIndex=\"2\" Transparent=\"1\" "
                                                  "TransparentColor=\"-16777216\""));
    EXPECT_EQ(Store->Added, 2);
}
