// Gradient and check-box objects: colours and patterns as drawn, marks, where the check state comes from,
// and both objects through a template, a report script and the prepared pages.

#include "core/data/vekDataSets.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekPages.h"
#include "core/platform/Graphics.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "engine/vekEngineServices.h"
#include "objects/vekChBox.h"
#include "objects/vekGradient.h"
#include "objects/vekObjectsRegister.h"
#include <QtGui/QImage>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// Fully opaque, while Rgb() strips the alpha byte, so the checks on drawn pixels compare with
// 0xFFFFFF instead of this constant.
constexpr quint32 White = 0xFFFFFFFFu;

// Draws a view at scale 1 into a white image.
QImage DrawView(TvekView* View, int W = 300, int H = 120) {
    TBitmapCanvas Canvas(W, H);
    // An EXPECT, because gtest's ASSERT macros return without a value and so cannot be used in a
    // function that returns an image.
    EXPECT_TRUE(Canvas.BeginScene());
    Canvas.Clear(TAlphaColor(White));
    // With zero offsets as well as scale 1, object coordinates are pixel coordinates, so the tests
    // can probe pixels straight from the bounds they set.
    View->Draw(&Canvas, 1, 1, 0, 0);
    Canvas.EndScene();
    return Canvas.Image();
}

quint32 Rgb(const QImage& Image, int X, int Y) {
    // QImage::pixel gives 0xAARRGGBB; the mask leaves 0xRRGGBB.
    return Image.pixel(X, Y) & 0xFFFFFFu;
}

int Grey(const QImage& Image, int X, int Y) {
    // Red alone stands for the brightness, which holds only while the three channels are equal, as
    // in the black to white ramps made by Gradient().
    return qRed(Image.pixel(X, Y));
}

int InkCount(const QImage& Image, const QRect& Area) {
    int N = 0;
    // The loops include bottom() and right() because QRect counts its last pixel as inside:
    // QRect(30, 40, 5, 10) covers x 30 to 34 and y 40 to 49.
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
        for (int X = Area.left(); X <= Area.right(); ++X) N += Rgb(Image, X, Y) != 0xFFFFFF;
    return N;
}

std::unique_ptr<TvekGradientView> Gradient(TvekGradientStyle Style, double W, double H) {
    vekRegisterObjects();
    auto G = std::make_unique<TvekGradientView>(nullptr);
    // At the origin, so pixel (0, 0) is the object's top left corner. Black to white gives the
    // widest range: with 255 steps, each step is one grey level.
    G->SetBounds(0, 0, W, H);
    G->FStyle = Style;
    G->FBeginColor = TAlphaColor(0xFF000000u);
    G->FEndColor = TAlphaColor(White);
    return G;
}

} // namespace

TEST(Gradient, ColourSteps) {
    const struct {
        quint32 Begin, End;
        int I, N;
        quint32 Expected;
    } Cases[] = {
        {0xFF000000u, 0xFFFFFFFFu, 0, 255, 0xFF000000u},
        {0xFF000000u, 0xFFFFFFFFu, 100, 255, 0xFF646464u},
        {0xFF000000u, 0xFFFFFFFFu, 255, 255, 0xFFFFFFFFu},
        {0xFFFF0000u, 0xFF0000FFu, 1, 3, 0xFFAA0055u},     // falling red, rising blue: truncates toward 0
        {0x00123456u, 0x80123456u, 7, 9, 0xFF123456u},     // equal colours, alpha ignored and forced opaque
        {0xFFFFFFFFu, 0xFF808080u, 127, 255, 0xFFC0C0C0u}, // the default middle colour
    };
    // Each channel is begin + (end - begin) * I / N in whole numbers. In the last case that is 255
    // + (-127 * 127) / 255 = 255 - 63 = 192, or 0xC0; rounding down instead of toward zero would
    // give 0xBF.
    for (const auto& C : Cases)
        EXPECT_EQ(quint32(TvekGradientView::Interpolate(TAlphaColor(C.Begin), TAlphaColor(C.End), C.I, C.N)),
                  C.Expected)
            << std::hex << C.Begin << " " << C.End << " " << std::dec << C.I;
    TvekGradientView G(nullptr);
    // Agrees with the last case above: the colour read back is worked out from the two gradient
    // colours, so the SetColor below cannot change it.
    EXPECT_EQ(quint32(G.GetColor()), 0xFFC0C0C0u);
    G.SetColor(TAlphaColor(0xFF112233u)); // stored, not drawn, not read back
    EXPECT_EQ(quint32(G.Color()), 0xFF112233u);
    EXPECT_EQ(quint32(G.GetColor()), 0xFFC0C0C0u);
}

TEST(Gradient, Patterns) {
    // 256 wide: strip i is exactly pixel column i, coloured (i, i, i).
    auto H = Gradient(gsHorizontal, 256, 40);
    QImage Img = DrawView(H.get());
    // Multiplying by 0x010101 copies the level into all three channels: 100 is 0x64, giving
    // 0x646464.
    for (int I : {0, 1, 100, 200, 255}) EXPECT_EQ(Rgb(Img, I, 20), quint32(I * 0x010101)) << I;

    auto V = Gradient(gsVertical, 40, 100);
    Img = DrawView(V.get());
    // Only the order is checked, since 100 rows cannot show 255 steps one by one.
    EXPECT_LT(Grey(Img, 20, 1), Grey(Img, 20, 50));
    EXPECT_LT(Grey(Img, 20, 50), Grey(Img, 20, 98));

    // Centre patterns: begin colour at both edges, end colour on the centre line.
    auto VC = Gradient(gsVertCenter, 60, 100);
    Img = DrawView(VC.get());
    EXPECT_EQ(Grey(Img, 30, 0), 0);
    EXPECT_EQ(Grey(Img, 30, 50), 255);
    // Each half spreads 255 levels over 50 rows, about 5 a row. Row 25 is 25 rows from the top
    // row, but row 75 is 24 from the bottom row 99, so the two may differ by one row's worth.
    EXPECT_NEAR(Grey(Img, 30, 25), Grey(Img, 30, 75), 6);
    auto HC = Gradient(gsHorizCenter, 100, 60);
    Img = DrawView(HC.get());
    EXPECT_EQ(Grey(Img, 0, 30), 0);
    EXPECT_EQ(Grey(Img, 50, 30), 255);

    // Rectangle and ellipse: dark at the edge, light toward the centre.
    for (TvekGradientStyle S : {gsRectangle, gsElliptic}) {
        auto G = Gradient(S, 200, 100);
        Img = DrawView(G.get());
        EXPECT_LT(Grey(Img, 2, 50), Grey(Img, 50, 50)) << S;
        EXPECT_GT(Grey(Img, 100, 50), 215) << S;
        // The area reaches only 50 pixels above and below its centre, yet x = 50 and x = 90 must
        // still differ. Rectangles inset equally on all sides would be used up by x = 50, so the
        // shapes have to shrink in proportion to width and height.
        EXPECT_LT(Grey(Img, 50, 50), Grey(Img, 90, 50)) << S;
    }
    // The rectangle's edge takes the first steps; the ellipse starts outside the area, so its edge middle
    // is a third of the way in (step 52 of 155) and its corners near the begin colour.
    auto R = Gradient(gsRectangle, 200, 100);
    EXPECT_LE(Grey(DrawView(R.get()), 1, 50), 4); // the last of the rectangles starting at or left of x = 1
    auto E = Gradient(gsElliptic, 200, 100);
    Img = DrawView(E.get());
    // The whole-number division gives 85, so greys from 82 to 88 pass.
    EXPECT_NEAR(Grey(Img, 2, 50), 52 * 255 / 155, 3);
    EXPECT_LT(Grey(Img, 1, 1), 20);
}

TEST(Gradient, EqualColoursAndThinCentreAreasDrawOneFlatColour) {
    for (TvekGradientStyle S :
         {gsHorizontal, gsVertical, gsElliptic, gsRectangle, gsVertCenter, gsHorizCenter}) {
        auto G = Gradient(S, 80, 40);
        // With one colour for both ends, a strip or ring that fails to cover its share shows up as
        // the white background. The nine probes below lie near the edges and in the middle.
        G->FBeginColor = G->FEndColor = TAlphaColor(0xFF3366CCu);
        const QImage Img = DrawView(G.get());
        for (int X : {1, 40, 78})
            for (int Y : {1, 20, 38}) EXPECT_EQ(Rgb(Img, X, Y), 0x3366CCu) << S << " " << X << "," << Y;
    }
    // Too low or too narrow to have a centre: the begin colour, no division by zero.
    for (auto [S, W, H] : {std::tuple{gsVertCenter, 50.0, 1.0}, std::tuple{gsHorizCenter, 1.0, 50.0}}) {
        auto G = Gradient(S, W, H);
        const QImage Img = DrawView(G.get());
        EXPECT_EQ(Rgb(Img, 0, 0), 0u) << S;
        // The point lies outside both areas, so it must stay white: the fallback fill may not
        // spill past the bounds.
        EXPECT_EQ(Rgb(Img, 60, 60), 0xFFFFFFu) << S;
    }
}

TEST(CheckBox, Marks) {
    vekRegisterObjects();
    const struct {
        bool Checked;
        int Check, Uncheck;
        bool Centre, Corner, Arm; // ink at the centre, near a corner, half way out on the horizontal
    } Cases[] = {
        {true, csCross, usEmpty, true, false, false},     {true, csCheck, usEmpty, false, false, false},
        {true, csLineCross, usEmpty, true, true, false},  {true, csPlus, usEmpty, true, false, true},
        {false, csCross, usEmpty, false, false, false},   {false, csCross, usCross, true, false, false},
        {false, csCross, usLineCross, true, true, false}, {false, csCross, usMinus, true, false, true},
    };
    for (const auto& C : Cases) {
        TvekCheckBoxView Box(nullptr);
        Box.SetBounds(0, 0, 60, 60);
        // The width alone draws no frame lines: the empty cases below find no ink anywhere in the
        // box.
        Box.Frame()->SetWidth(2);
        // Both styles are set in every case and the state picks the one that counts. The fifth
        // case keeps csCross as its check style but is unchecked with usEmpty, so nothing may be
        // drawn.
        Box.FChecked = C.Checked;
        Box.FCheckStyle = TvekCheckStyle(C.Check);
        Box.FUncheckStyle = TvekUncheckStyle(C.Uncheck);
        Box.FCheckColor = TAlphaColor(0xFFFF0000u);
        const QImage Img = DrawView(&Box, 80, 80);
        // True for any pixel that is not white, so blended edge pixels count as ink too.
        const auto Red = [&](int X, int Y) { return Rgb(Img, X, Y) != 0xFFFFFF; };
        const QString Label = QString("%1/%2/%3").arg(C.Checked).arg(C.Check).arg(C.Uncheck);
        EXPECT_EQ(Red(30, 30), C.Centre) << Label.toStdString();
        EXPECT_EQ(Red(5, 5), C.Corner) << Label.toStdString();
        EXPECT_EQ(Red(12, 30), C.Arm) << Label.toStdString();
        // csCheck misses all three probes, just as an empty box does, so ink is also required just
        // below the centre to tell them apart.
        if (C.Checked && C.Check == csCheck) {
            EXPECT_GT(InkCount(Img, QRect(30, 40, 5, 10)), 0);
        }
        if (!C.Checked && C.Uncheck == usEmpty) {
            EXPECT_EQ(InkCount(Img, QRect(0, 0, 60, 60)), 0);
        }
    }
    // A new check box: 5 mm square, checked, a thick black cross.
    TvekCheckBoxView New(nullptr);
    // 5 mm times 3.77953 units per mm is 18.89765. The tolerance is tight enough to reject 5 * 96
    // / 25.4, which is about 18.89764.
    EXPECT_NEAR(New.Width(), 18.89765, 1e-5);
    EXPECT_NEAR(New.Height(), 18.89765, 1e-5);
    EXPECT_TRUE(New.FChecked);
    EXPECT_EQ(New.FCheckStyle, csCross);
    EXPECT_GT(InkCount(DrawView(&New, 30, 30), QRect(0, 0, 19, 19)), 20);
    EXPECT_EQ(New.GetDescription(), "CheckBox object");
    EXPECT_EQ(TvekGradientView(nullptr).GetDescription(), "Gradient object");
}

TEST(CheckBox, StateFromAField) {
    vekRegisterObjects();
    // Declared before the box that is given its address, so it is destroyed after the box.
    TvekUserDataSet Data(nullptr);
    Variant Value;
    // Value is captured by reference, so each case changes what the field returns without a new
    // handler.
    Data.OnGetValue = [&](const QString& Name, Variant& V) {
        if (Name == "Paid") V = Value;
    };
    TvekCheckBoxView Box(nullptr);
    Box.SetDataSet(&Data);
    Box.SetDataField("Paid");
    Box.FExpression = "True"; // the field decides while there is one
    const struct {
        Variant V;
        bool Checked;
    } Cases[] = {{Variant(true), true},
                 {Variant(false), false},
                 {Variant::Null(), false},
                 {Variant(1), true},
                 {Variant(0), false}};
    for (const auto& C : Cases) {
        // Starting from the opposite state means a GetData that wrote nothing would fail. The
        // false, Null and 0 cases also show that the field wins, as the expression alone would
        // give true.
        Box.FChecked = !C.Checked;
        Value = C.V;
        Box.GetData();
        EXPECT_EQ(Box.FChecked, C.Checked) << C.V.ToString().toStdString();
    }
    // Neither field nor expression: the stored state stays.
    TvekCheckBoxView Plain(nullptr);
    // A new box starts checked, so false can only be the value stored here.
    Plain.FChecked = false;
    Plain.GetData();
    EXPECT_FALSE(Plain.FChecked);
}

namespace {

struct ObjectsReport {
    ObjectsReport() {
        // Both registrations come before the report and its objects are created.
        vekRegisterEngineServices();
        vekRegisterObjects();
        Report = std::make_unique<TvekReport>(nullptr);
        Report->SetShowProgress(false);
        Report->EngineOptions()->NewSilentMode = simReThrow;
        auto* Page = new TvekReportPage(Report.get());
        Page->SetName("Page1");
        Page->SetSizeAndDimensions(vekCustomPaperSize, 210, 297);
        Band = new TvekMasterData(Page);
        Band->SetName("MasterData1");
        Band->SetBounds(0, 0, 700, 40);
        // No data set is attached; the count alone makes the band print three times, hence the
        // three copies the build test expects.
        Band->SetRowCount(3);
        Grad = new TvekGradientView(Band);
        Grad->SetName("Grad");
        Grad->SetBounds(0, 0, 100, 30);
        Box = new TvekCheckBoxView(Band);
        Box->SetName("Box");
        Box->SetBounds(120, 0, 20, 20);
        // Line counts rows from 1, so the three copies come out unchecked, checked, unchecked.
        Box->FExpression = "<Line> mod 2 = 0";
    }
    // The objects of one class on a built page, in band order.
    template <class T> std::vector<T*> Built(int PageIndex) {
        std::vector<T*> Result;
        TvekReportPage* Page = Report->PreviewPages()->GetPage(PageIndex);
        // Looks exactly two levels down, from page to band to object; anything nested deeper is
        // not found. The cast also accepts classes derived from T.
        for (TvekComponent* B : Page->Objects())
            for (TvekComponent* C : B->Objects())
                if (auto* O = dynamic_cast<T*>(C)) Result.push_back(O);
        return Result;
    }
    std::unique_ptr<TvekReport> Report;
    // These point at the template objects. The prepared page holds separate copies with their own
    // state, which Built() finds.
    TvekMasterData* Band;
    TvekGradientView* Grad;
    TvekCheckBoxView* Box;
};

} // namespace

TEST(GradientAndCheckBox, BuildFromExpressionsAndScripts) {
    ObjectsReport R;
    // The script sets properties by object name on the template, and the values must show up in
    // the copies on the built page.
    R.Report->ScriptText()->SetText("begin\n  Grad.Style := gsElliptic;\n  Grad.EndColor := $0000FF;\n"
                                    "  Box.CheckStyle := csPlus;\nend.");
    ASSERT_TRUE(R.Report->PrepareReport());
    const auto Boxes = R.Built<TvekCheckBoxView>(0);
    // Stops the test here on a wrong count, before the indexing below can run past the end.
    ASSERT_EQ(Boxes.size(), 3u);
    EXPECT_EQ(Boxes[0]->FChecked, false);
    EXPECT_EQ(Boxes[1]->FChecked, true);
    EXPECT_EQ(Boxes[2]->FChecked, false);
    EXPECT_EQ(Boxes[1]->FCheckStyle, csPlus);
    const auto Grads = R.Built<TvekGradientView>(0);
    ASSERT_EQ(Grads.size(), 3u);
    EXPECT_EQ(Grads[2]->FStyle, gsElliptic);
    // The script's number is stored as it stands, with a zero alpha byte. Drawing can still be
    // opaque because Interpolate ignores the alpha it is given, as the colour step cases show.
    EXPECT_EQ(quint32(Grads[2]->FEndColor), 0x000000FFu);
}

TEST(GradientAndCheckBox, TemplateRoundTrip) {
    ObjectsReport R;
    R.Grad->FStyle = gsVertCenter;
    R.Grad->FBeginColor = TAlphaColor(0xFF102030u);
    // A new box is checked, so this differs from the default and has to travel through the file.
    R.Box->FChecked = false;
    R.Box->FUncheckStyle = usMinus;
    R.Box->FCheckColor = TAlphaColor(0xFF00FF00u);
    TMemoryStream Stream;
    R.Report->SaveToStream(&Stream);
    Stream.SetPosition(0);
    const QByteArray Xml = Stream.ReadRemaining();
    EXPECT_TRUE(Xml.contains("<TvekGradientView")) << Xml.constData();
    EXPECT_TRUE(Xml.contains("<TvekCheckBoxView"));
    TvekReport Loaded(nullptr);
    // Reading the bytes moved the position to the end, so the stream is rewound again before
    // loading.
    Stream.SetPosition(0);
    Loaded.LoadFromStream(&Stream);
    auto* G = dynamic_cast<TvekGradientView*>(Loaded.FindObject("Grad"));
    auto* B = dynamic_cast<TvekCheckBoxView*>(Loaded.FindObject("Box"));
    // The cast gives null both when the name is not found and when the class is wrong; either way
    // the test must stop before using the pointer.
    ASSERT_NE(G, nullptr);
    ASSERT_NE(B, nullptr);
    EXPECT_EQ(G->FStyle, gsVertCenter);
    EXPECT_EQ(quint32(G->FBeginColor), 0xFF102030u);
    // Never set in this test, so the loaded object must show the default end colour.
    EXPECT_EQ(quint32(G->FEndColor), 0xFF808080u);
    EXPECT_FALSE(B->FChecked);
    EXPECT_EQ(B->FUncheckStyle, usMinus);
    EXPECT_EQ(quint32(B->FCheckColor), 0xFF00FF00u);
    // The angle brackets are markup characters in XML, so this also checks that text is escaped on
    // saving and restored on loading.
    EXPECT_EQ(B->FExpression, "<Line> mod 2 = 0");
}
