#include "core/objects/vekViews.h"
#include "tests/core/objects/vekViewsTestHost.h"

#include <QtGui/QImage>
#include <functional>
#include <gtest/gtest.h>

using namespace vekora;

namespace {

// Counts the pixels of a colour in a rectangle of an image.
int vekViewsCountPixels(const QImage& Image, QRgb Color, QRect Area) {
    int N = 0;
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
        for (int X = Area.left(); X <= Area.right(); ++X)
            if (Image.pixel(X, Y) == Color) ++N;
    return N;
}

QRgb vekViewsRgb(TAlphaColor Color) {
    return QRgb(quint32(Color));
}

} // namespace

struct VekViewsPaint {
    TBitmapCanvas Canvas{60, 60};
    VekViewsPaint() {
        Canvas.BeginScene();
        Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
    }
    const QImage& End() {
        Canvas.EndScene();
        return Canvas.Image();
    }
};

TEST(VekViews, BeforeAndAfterPrintRestoreBoundsTagAndURL) {
    TvekViewsTestReport Report(nullptr);
    auto* View = new TvekView(&Report);
    View->SetBounds(10, 20, 30, 40);
    View->SetTagStr(QStringLiteral("Order [Field]"));
    View->SetURL(QStringLiteral("http://x/[Id]?a=[Missing"));
    Report.Values[QStringLiteral("Field")] = 42;
    Report.Values[QStringLiteral("Id")] = QStringLiteral("[Field]");
    View->BeforePrint();
    EXPECT_EQ(Report.Self, View);
    View->GetData();
    EXPECT_EQ(View->TagStr(), QStringLiteral("Order 42"));
    // An inserted value is not scanned again; an unclosed bracket stays as it is.
    EXPECT_EQ(View->URL(), QStringLiteral("http://x/[Field]?a=[Missing"));
    View->SetBounds(0, 0, 5, 5);
    View->AfterPrint();
    EXPECT_EQ(View->TagStr(), QStringLiteral("Order [Field]"));
    EXPECT_EQ(View->URL(), QStringLiteral("http://x/[Id]?a=[Missing"));
    EXPECT_EQ(View->Left(), 10);
    EXPECT_EQ(View->Height(), 40);
}

TEST(VekViews, TagWithoutBracketIsNeverEvaluated) {
    TvekViewsTestReport Report(nullptr);
    auto* View = new TvekView(&Report);
    View->SetTagStr(QStringLiteral("plain"));
    View->BeforePrint();
    View->GetData();
    EXPECT_TRUE(Report.Calls.isEmpty());
    EXPECT_EQ(View->TagStr(), QStringLiteral("plain"));
}

TEST(VekViews, UnknownDataSetNameKeepsTheName) {
    TvekViewsTestReport Report(nullptr);
    auto* View = new TvekView(&Report);
    View->SetDataSetName(QStringLiteral("NoSuchSet"));
    EXPECT_EQ(View->DataSet(), nullptr);
    EXPECT_EQ(View->DataSetName(), QStringLiteral("NoSuchSet"));
    EXPECT_FALSE(View->IsDataField());
}

TEST(VekViews, VisibleRectGrowsByShownLines) {
    TvekView View(nullptr);
    View.SetBounds(10, 20, 100, 50);
    QRectF R = View.GetVisibleRect();
    EXPECT_EQ(R, QRectF(10, 20, 100, 50));
    View.Frame()->SetTyp({ftLeft, ftBottom});
    View.Frame()->SetWidth(2);
    R = View.GetVisibleRect();
    EXPECT_EQ(R, QRectF(QPointF(8, 20), QPointF(110, 72)));
}

TEST(VekViews, ShadowShrinksTheDrawnArea) {
    TvekView View(nullptr);
    View.SetBounds(10, 10, 30, 20);
    View.Frame()->SetDropShadow(true);
    View.BeginDraw(nullptr, 1, 1, 0, 0);
    EXPECT_EQ(View.FDX, 26);
    EXPECT_EQ(View.FDY, 16);
    View.BeginDraw(nullptr, 2, 2, 5, 0);
    EXPECT_EQ(View.FX, 25);
    EXPECT_EQ(View.FX1, 85 - 8);
}

TEST(VekViews, BackgroundAndFramePixels) {
    const TAlphaColor Blue = TAlphaColor(0xFF0000FFu), Black = TAlphaColor(0xFF000000u);
    {
        // Colour 0: no background, but the 1-pixel frame lands on whole pixels 10 and 40.
        VekViewsPaint P;
        TvekView View(nullptr);
        View.SetBounds(10, 10, 30, 30);
        View.Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
        View.Draw(&P.Canvas, 1, 1, 0, 0);
        const QImage& Img = P.End();
        EXPECT_EQ(Img.pixel(10, 25), vekViewsRgb(Black));
        EXPECT_EQ(Img.pixel(40, 25), vekViewsRgb(Black));
        EXPECT_EQ(Img.pixel(25, 10), vekViewsRgb(Black));
        EXPECT_EQ(Img.pixel(9, 25), qRgb(255, 255, 255));
        EXPECT_EQ(Img.pixel(11, 25), qRgb(255, 255, 255));
        EXPECT_EQ(vekViewsCountPixels(Img, qRgb(255, 255, 255), QRect(11, 11, 29, 29)), 29 * 29);
    }
    {
        // Fill and a frame with Color 0: the fill only.
        VekViewsPaint P;
        TvekView View(nullptr);
        View.SetBounds(10, 10, 30, 30);
        View.SetColor(Blue);
        View.Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
        View.Frame()->SetColor(0);
        View.Draw(&P.Canvas, 1, 1, 0, 0);
        const QImage& Img = P.End();
        EXPECT_EQ(vekViewsCountPixels(Img, vekViewsRgb(Blue), QRect(10, 10, 30, 30)), 900);
        EXPECT_EQ(vekViewsCountPixels(Img, vekViewsRgb(Blue), QRect(0, 0, 60, 60)), 900);
    }
    {
        // A shadow of 4 inside the bounds, right and below, no lines without Typ.
        VekViewsPaint P;
        TvekView View(nullptr);
        View.SetBounds(10, 10, 30, 30);
        View.Frame()->SetDropShadow(true);
        View.Draw(&P.Canvas, 1, 1, 0, 0);
        const QImage& Img = P.End();
        EXPECT_EQ(Img.pixel(37, 25), vekViewsRgb(Black));
        EXPECT_EQ(Img.pixel(25, 37), vekViewsRgb(Black));
        EXPECT_EQ(Img.pixel(20, 20), qRgb(255, 255, 255));
        EXPECT_EQ(Img.pixel(10, 25), qRgb(255, 255, 255));
        EXPECT_EQ(vekViewsCountPixels(Img, vekViewsRgb(Black), QRect(41, 0, 19, 60)), 0);
    }
}

TEST(VekViews, DoubleFrameKeepsTheGapInTheFillColour) {
    const TAlphaColor Red = TAlphaColor(0xFFFF0000u), Green = TAlphaColor(0xFF00FF00u);
    for (bool Filled : {true, false}) {
        VekViewsPaint P;
        TvekView View(nullptr);
        View.SetBounds(10, 10, 40, 40);
        View.SetColor(Filled ? Green : 0);
        View.Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
        View.Frame()->SetColor(Red);
        View.Frame()->SetWidth(2);
        View.Frame()->SetStyle(fsDouble);
        View.Draw(&P.Canvas, 1, 1, 0, 0);
        const QImage& Img = P.End();
        // Along a row through the left line: red outer stroke, a gap, red inner stroke.
        QList<QRgb> Row;
        for (int X = 6; X <= 14; ++X) Row << Img.pixel(X, 30);
        const int Reds = int(std::count(Row.begin(), Row.end(), vekViewsRgb(Red)));
        EXPECT_EQ(Reds, 4) << "filled " << Filled;
        int FirstRed = -1, LastRed = -1;
        for (int I = 0; I < Row.size(); ++I)
            if (Row[I] == vekViewsRgb(Red)) {
                if (FirstRed < 0) FirstRed = I;
                LastRed = I;
            }
        // The two strokes are apart: something that is not red lies between them.
        EXPECT_GT(LastRed - FirstRed + 1, Reds) << "filled " << Filled;
    }
}

// A double frame is two closed rectangles: the outer strokes meet at the corners, the inner ones stop at
// each other, on the left and top lines as on the right and bottom ones, so the picture is symmetric.
TEST(VekViews, DoubleFrameStrokesMeetAtEveryCorner) {
    VekViewsPaint P;
    TvekView View(nullptr);
    View.SetBounds(10, 10, 40, 30); // lines at 10 and 50 across, 10 and 40 down: mirrored by 59 - x, 49 - y
    View.Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
    View.Frame()->SetWidth(2);
    View.Frame()->SetStyle(fsDouble);
    View.Draw(&P.Canvas, 1, 1, 0, 0);
    const QImage& Img = P.End();
    const auto Inked = [&](int X, int Y) { return qGray(Img.pixel(X, Y)) < 128; };
    int Asymmetric = 0;
    for (int Y = 0; Y < 50; ++Y)
        for (int X = 0; X < 60; ++X)
            if (Inked(X, Y) != Inked(59 - X, Y) || Inked(X, Y) != Inked(X, 49 - Y)) ++Asymmetric;
    EXPECT_EQ(Asymmetric, 0);
    // At the top-left corner: the outer strokes (7-8) close it, the inner ones (11-12) stop at each other
    // and leave the gap (9-10) clear.
    EXPECT_TRUE(Inked(7, 7));
    EXPECT_TRUE(Inked(11, 11));
    EXPECT_FALSE(Inked(9, 9));
    EXPECT_FALSE(Inked(9, 12));
    EXPECT_FALSE(Inked(12, 9));
}

// The frame's style decides the dash and the double drawing; the line's own style only whether its pen
// is full width and solid or one pixel and dashed.
TEST(VekViews, FrameStyleDecidesDashAndDoubleLine) {
    const TAlphaColor Red = TAlphaColor(0xFFFF0000u);
    struct Case {
        TvekFrameStyle FrameStyle, LineStyle;
        int RedsAcross; // red pixels in the row crossing the left line
        bool Gapped;    // whether the row holds two strokes apart
        bool Dashed;    // whether the left line's column has gaps
    } Cases[] = {
        {fsSolid, fsDouble, 4, false, false}, // one full-width stroke, not two
        {fsDouble, fsSolid, 8, true, false},  // two full-width strokes around the line
        {fsSolid, fsDash, 1, false, false},   // thin, and solid as its frame
        {fsDash, fsDash, 1, false, true},     // thin and dashed
        {fsDash, fsSolid, 4, false, false},   // full width, solid
    };
    for (const Case& C : Cases) {
        VekViewsPaint P;
        TvekView View(nullptr);
        View.SetBounds(15, 10, 30, 40);
        View.Frame()->SetTyp({ftLeft});
        View.Frame()->SetColor(Red);
        View.Frame()->SetWidth(4);
        View.Frame()->SetStyle(C.FrameStyle);
        View.Frame()->LeftLine()->SetStyle(C.LineStyle);
        View.Draw(&P.Canvas, 1, 1, 0, 0);
        const QImage& Img = P.End();
        int Reds = 0, FirstRed = -1, LastRed = -1;
        for (int X = 0; X < 30; ++X)
            if (Img.pixel(X, 30) == vekViewsRgb(Red)) {
                ++Reds;
                if (FirstRed < 0) FirstRed = X;
                LastRed = X;
            }
        const std::string Name = std::to_string(int(C.FrameStyle)) + "/" + std::to_string(int(C.LineStyle));
        EXPECT_EQ(Reds, C.RedsAcross) << Name;
        EXPECT_EQ(LastRed - FirstRed + 1 > Reds, C.Gapped) << Name;
        int Column = 0;
        for (int Y = 12; Y < 48; ++Y)
            if (Img.pixel(FirstRed, Y) == vekViewsRgb(Red)) ++Column;
        EXPECT_EQ(Column < 36, C.Dashed) << Name;
    }
}

TEST(VekViews, FrameDifferences) {
    TvekFrame Source;
    TvekFrame Printed;
    Printed.Assign(&Source);
    EXPECT_EQ(Printed.Diff(&Source), QString());
    Printed.SetColor(TAlphaColor(0xFFFF0000u));
    Printed.BottomLine()->SetColor(TAlphaColor(0xFF0000FFu));
    EXPECT_EQ(Printed.Diff(&Source), QStringLiteral(" Frame.Color=\"%1\" Frame.BottomLine.Color=\"%2\"")
                                         .arg(qint32(0xFFFF0000u))
                                         .arg(qint32(0xFF0000FFu)));
    TvekFrame Wider;
    Wider.SetWidth(1.00005);
    EXPECT_EQ(Wider.Diff(&Source), QString());
    Wider.SetWidth(2);
    Wider.SetTyp({ftLeft, ftBottom});
    Wider.TopLine()->SetWidth(1);
    EXPECT_EQ(Wider.Diff(&Source),
              QStringLiteral(" Frame.Typ=\"9\" Frame.Width=\"2\" Frame.TopLine.Width=\"1\""));
}

// Each value of a frame and of each of its lines, changed alone, is written; nothing else is.
TEST(VekViews, EveryFrameValueChangedAloneIsWritten) {
    const TAlphaColor Red = TAlphaColor(0xFFFF0000u);
    const struct {
        const char* Name;
        std::function<void(TvekFrame&)> Change;
    } Cases[] = {
        {"Frame.Color", [&](TvekFrame& F) { F.SetColor(Red); }},
        {"Frame.DropShadow", [](TvekFrame& F) { F.SetDropShadow(true); }},
        {"Frame.ShadowColor", [&](TvekFrame& F) { F.SetShadowColor(Red); }},
        {"Frame.ShadowWidth", [](TvekFrame& F) { F.SetShadowWidth(7); }},
        {"Frame.Style", [](TvekFrame& F) { F.SetStyle(fsDot); }},
        {"Frame.Typ", [](TvekFrame& F) { F.SetTyp({ftTop}); }},
        {"Frame.Width", [](TvekFrame& F) { F.SetWidth(3); }},
        {"Frame.LeftLine.Color", [&](TvekFrame& F) { F.LeftLine()->SetColor(Red); }},
        {"Frame.TopLine.Style", [](TvekFrame& F) { F.TopLine()->SetStyle(fsDash); }},
        {"Frame.RightLine.Width", [](TvekFrame& F) { F.RightLine()->SetWidth(4); }},
        {"Frame.BottomLine.Color", [&](TvekFrame& F) { F.BottomLine()->SetColor(Red); }},
        {"Frame.BottomLine.Style", [](TvekFrame& F) { F.BottomLine()->SetStyle(fsDouble); }},
        {"Frame.LeftLine.Width", [](TvekFrame& F) { F.LeftLine()->SetWidth(0.5); }},
    };
    TvekFrame Source;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TvekFrame Printed;
        Printed.Assign(&Source);
        EXPECT_EQ(Printed.Diff(&Source), QString());
        C.Change(Printed);
        const QString D = Printed.Diff(&Source);
        EXPECT_TRUE(D.startsWith(QStringLiteral(" %1=\"").arg(QLatin1String(C.Name)))) << D.toStdString();
        EXPECT_EQ(D.count(u'='), 1) << D.toStdString();
    }
}

TEST(VekViews, ViewDifferencesIncludeFrameAndTexts) {
    TvekView Source(nullptr);
    TvekView Printed(nullptr);
    Printed.SetColor(TAlphaColor(0xFF00FF00u));
    Printed.SetPrintable(false);
    Printed.SetTagStr(QStringLiteral("a<b"));
    Printed.Frame()->SetDropShadow(true);
    const QString D = Printed.Diff(&Source);
    EXPECT_TRUE(D.contains(QStringLiteral(" Color=\"%1\"").arg(qint32(0xFF00FF00u)))) << D.toStdString();
    EXPECT_TRUE(D.contains(QStringLiteral(" Frame.DropShadow=\"1\""))) << D.toStdString();
    EXPECT_TRUE(D.contains(QStringLiteral(" Printable=\"0\""))) << D.toStdString();
    EXPECT_TRUE(D.contains(QStringLiteral(" TagStr=\"a&#60;b\""))) << D.toStdString();
    EXPECT_LT(D.indexOf(QStringLiteral("Color=")), D.indexOf(QStringLiteral("Frame.")));
}

TEST(VekViews, HighlightAndFrameAssign) {
    TvekHighlight H;
    EXPECT_EQ(H.Font()->Color(), TAlphaColor(0xFFFF0000u));
    EXPECT_EQ(H.Font()->Size(), 10);
    H.SetCondition(QStringLiteral("A > 1"));
    H.SetColor(5);
    H.SetActive(true);
    TvekHighlight Copy;
    Copy.Assign(&H);
    EXPECT_EQ(Copy.Condition(), H.Condition());
    EXPECT_EQ(Copy.Color(), 5);
    EXPECT_FALSE(Copy.Active());

    TvekFrame F;
    F.SetStyle(fsDot);
    EXPECT_EQ(F.LeftLine()->Style(), fsDot);
    EXPECT_FALSE(F.LeftLine()->IsStyleStored());
    F.LeftLine()->SetStyle(fsDash);
    EXPECT_TRUE(F.LeftLine()->IsStyleStored());
    TvekFrame G;
    G.Assign(&F);
    EXPECT_EQ(G.LeftLine()->Style(), fsDash);
    EXPECT_EQ(G.LeftLine()->Frame(), &G);
}
