// The canvas over QPainter and its text path: measuring agrees with drawing, alignment, rotation,
// opacity, right-to-left, synthesized styles; matrices; the colour and cursor tables.

#include "core/platform/AlphaColors.h"
#include "core/platform/Cursors.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekTextWidthCache.h"
#include "rtl/SysUtils.h"
#include <QtCore/QFile>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontInfo>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace vekora;

namespace {

// The bounding box of every pixel that differs from white.
QRect InkBounds(const QImage& Image) {
    QRect Box;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            if ((Image.pixel(X, Y) & 0xFFFFFF) != 0xFFFFFF) Box |= QRect(X, Y, 1, 1);
    return Box;
}

struct DrawnText {
    QImage Image;
    QRect Ink;
};

// Draws Text into a white image through the canvas, with the canvas font Arial at Size.
DrawnText DrawText(const QSize& ImageSize, const QRectF& Rect, const QString& Text, bool WordWrap,
                   TTextAlign HAlign, TTextAlign VAlign, float Size = 20, const TMatrix* Matrix = nullptr,
                   TFillTextFlags Flags = {}) {
    TBitmapCanvas Canvas(ImageSize.width(), ImageSize.height());
    EXPECT_TRUE(Canvas.BeginScene());
    Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
    if (Matrix) Canvas.SetMatrix(*Matrix);
    Canvas.Font.Family = QStringLiteral("Arial");
    Canvas.Font.Size = Size;
    Canvas.Fill.Color = TAlphaColor(0xFF000000u);
    Canvas.FillText(Rect, Text, WordWrap, 1, Flags, HAlign, VAlign);
    Canvas.EndScene();
    return {Canvas.Image(), InkBounds(Canvas.Image())};
}

} // namespace

TEST(TextPath, ArialResolvesToLiberationSans) {
    const QFont Font = vekMakeQFont(QStringLiteral("Arial"), 13.333, {});
    EXPECT_EQ(QFontInfo(Font).family(), QStringLiteral("Liberation Sans"));
}

TEST(TextPath, WrappedTextFillsTheMeasuredHeight) {
    const QString Text = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta");
    TBitmapCanvas Measurer(1, 1);
    Measurer.Font.Size = 20;
    QRectF Measured(10, 10, 170, 10000);
    Measurer.MeasureText(Measured, Text, true, {}, TTextAlign::Leading, TTextAlign::Leading);
    // Three lines of a 20-unit font: about 3 x 23 units high, no wider than the box.
    const TvekTextFrame Frame(Text, Measurer.CurrentQFont(), 170, true, TTextAlign::Leading, false);
    ASSERT_EQ(Frame.LineCount(), 3);
    EXPECT_LE(Measured.width(), 170);
    EXPECT_GT(Measured.width(), 120);
    EXPECT_NEAR(Measured.height(), 3 * 20 * 1.15, 4);

    const DrawnText Drawn = DrawText(QSize(200, 200), QRectF(10, 10, 170, 180), Text, true,
                                     TTextAlign::Leading, TTextAlign::Leading);
    // The ink starts near the top of the box and ends inside the last line's descent.
    EXPECT_GE(Drawn.Ink.top(), 10);
    EXPECT_LE(Drawn.Ink.top(), 16);
    const double Bottom = Measured.bottom();
    EXPECT_LE(Drawn.Ink.bottom() + 1, std::ceil(Bottom));
    EXPECT_GT(Drawn.Ink.bottom() + 1, Bottom - 0.25 * 20); // "g" and "y"-less lines still reach below 3/4
    EXPECT_LE(Drawn.Ink.right() + 1, std::ceil(Measured.right()) + 1);
}

TEST(TextPath, MeasureOfEmptyTextKeepsTheRectangle) {
    TBitmapCanvas Canvas(1, 1);
    QRectF Rect(1, 2, 30, 40);
    Canvas.MeasureText(Rect, QString(), true, {}, TTextAlign::Leading, TTextAlign::Leading);
    EXPECT_EQ(Rect, QRectF(1, 2, 30, 40));
}

TEST(TextPath, HorizontalAndVerticalAlignmentPlaceTheInk) {
    const QRectF Box(20, 20, 160, 60);
    struct Case {
        TTextAlign H, V;
    };
    for (const Case& C :
         {Case{TTextAlign::Leading, TTextAlign::Leading}, Case{TTextAlign::Trailing, TTextAlign::Trailing},
          Case{TTextAlign::Center, TTextAlign::Center}}) {
        const DrawnText D = DrawText(QSize(200, 100), Box, QStringLiteral("HHH"), false, C.H, C.V);
        ASSERT_FALSE(D.Ink.isEmpty());
        switch (C.H) {
        case TTextAlign::Leading: EXPECT_NEAR(D.Ink.left(), Box.left(), 3); break;
        case TTextAlign::Trailing: EXPECT_NEAR(D.Ink.right() + 1, Box.right(), 3); break;
        case TTextAlign::Center:
            EXPECT_NEAR((D.Ink.left() + D.Ink.right() + 1) / 2.0, Box.center().x(), 2);
            break;
        }
        // "H" has no descender: its bottom is the baseline, a descent above the box bottom for Trailing.
        switch (C.V) {
        case TTextAlign::Leading: EXPECT_NEAR(D.Ink.top(), Box.top() + 4, 3); break;
        case TTextAlign::Trailing: EXPECT_NEAR(D.Ink.bottom() + 1, Box.bottom() - 0.21 * 20, 2); break;
        case TTextAlign::Center: break;
        }
    }
}

TEST(TextPath, RotationTurnsTheText) {
    // Rotated by 90 degrees clockwise about (100, 100): a horizontal run of text becomes a vertical one.
    const TMatrix Rotation = MatrixMultiply(
        MatrixMultiply(CreateTranslateMatrix(-100, -100), CreateRotationMatrix(float(M_PI / 2))),
        CreateTranslateMatrix(100, 100));
    const DrawnText Flat = DrawText(QSize(200, 200), QRectF(100, 100, 100, 30), QStringLiteral("HHHHH"),
                                    false, TTextAlign::Leading, TTextAlign::Leading);
    const DrawnText Turned = DrawText(QSize(200, 200), QRectF(100, 100, 100, 30), QStringLiteral("HHHHH"),
                                      false, TTextAlign::Leading, TTextAlign::Leading, 20, &Rotation);
    ASSERT_FALSE(Turned.Ink.isEmpty());
    EXPECT_NEAR(Turned.Ink.height(), Flat.Ink.width(), 2);
    EXPECT_NEAR(Turned.Ink.width(), Flat.Ink.height(), 2);
    // The run starts at the pivot and goes down; its glyph tops face right, so the ink lies left of it.
    EXPECT_NEAR(Turned.Ink.top(), 100, 3);
    EXPECT_LT(Turned.Ink.right(), 100);
}

TEST(TextPath, ScaledDrawingMatchesTheLayout) {
    // Drawing at scale 3 covers three times the ink of drawing at scale 1: the layout does not depend on
    // the device resolution.
    const TMatrix Scale = CreateScaleMatrix(3, 3);
    const QString Text = QStringLiteral("Wrap this text in a box");
    const DrawnText One = DrawText(QSize(120, 120), QRectF(0, 0, 100, 100), Text, true, TTextAlign::Leading,
                                   TTextAlign::Leading, 12);
    const DrawnText Three = DrawText(QSize(360, 360), QRectF(0, 0, 100, 100), Text, true, TTextAlign::Leading,
                                     TTextAlign::Leading, 12, &Scale);
    EXPECT_NEAR(Three.Ink.width(), 3 * One.Ink.width(), 4);
    EXPECT_NEAR(Three.Ink.height(), 3 * One.Ink.height(), 4);
}

TEST(TextPath, RightToLeftAndOpacity) {
    TBitmapCanvas Canvas(200, 40);
    ASSERT_TRUE(Canvas.BeginScene());
    Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
    Canvas.Font.Size = 20;
    Canvas.Fill.Color = TAlphaColor(0xFF000000u);
    Canvas.FillText(QRectF(0, 0, 200, 40), QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), false, 0.5,
                    TFillTextFlags{ftRightToLeft}, TTextAlign::Trailing, TTextAlign::Leading);
    Canvas.EndScene();
    const QRect Ink = InkBounds(Canvas.Image());
    ASSERT_FALSE(Ink.isEmpty());
    EXPECT_GT(Ink.left(), 100);
    // Half opacity: no pixel darker than mid grey.
    int Darkest = 255;
    for (int Y = Ink.top(); Y <= Ink.bottom(); ++Y)
        for (int X = Ink.left(); X <= Ink.right(); ++X)
            Darkest = std::min(Darkest, qRed(Canvas.Image().pixel(X, Y)));
    EXPECT_GE(Darkest, 120);
    EXPECT_LE(Darkest, 135);
}

TEST(TextPath, MissingItalicFaceIsSlantedByTheEngine) {
    // DejaVu Math TeX Gyre has only an upright face: italic must still draw differently.
    auto Draw = [](TFontStyles Style) {
        TBitmapCanvas Canvas(100, 60);
        Canvas.BeginScene();
        Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
        Canvas.Font = TFont{QStringLiteral("DejaVu Math TeX Gyre"), 40, Style};
        Canvas.FillText(QRectF(10, 0, 90, 60), QStringLiteral("I"), false, 1, {}, TTextAlign::Leading,
                        TTextAlign::Leading);
        Canvas.EndScene();
        return InkBounds(Canvas.Image());
    };
    const QRect Upright = Draw({});
    const QRect Slanted = Draw({fsItalic});
    ASSERT_FALSE(Upright.isEmpty());
    EXPECT_GT(Slanted.width(), Upright.width() + 3);
}

namespace {

// The width a fresh layout gives, past any widths the canvas keeps.
double FreshWidth(const TFont& Font, const QString& Text) {
    return TvekTextFrame(Text, vekMakeQFont(Font.Family, Font.Size, Font.Style), 1.0e7, false,
                         TTextAlign::Leading, false)
        .Width();
}

} // namespace

// Kept widths belong to their font and text: the same texts in more fonts than are kept, alternating, and
// more texts than one font keeps, each measure as a fresh layout does.
TEST(TextPath, KeptWidthsAreThoseOfAFreshLayout) {
    TBitmapCanvas Canvas(1, 1);
    std::vector<TFont> Fonts;
    for (const char* Family : {"Arial", "Times New Roman", "Courier New"})
        for (const float Size : {7.5f, 12.0f, 31.0f})
            for (const TFontStyles Style : {TFontStyles{}, TFontStyles{fsBold}, TFontStyles{fsItalic}})
                Fonts.push_back({QString::fromLatin1(Family), Size, Style});
    const QStringList Texts{QStringLiteral("Customer"),
                            QStringLiteral("Customer 12"),
                            QStringLiteral("AV Wa"),
                            QStringLiteral(" "),
                            QStringLiteral("\u05E9\u05DC\u05D5\u05DD"),
                            QStringLiteral("a\tb")};
    for (int Round = 0; Round < 2; ++Round)
        for (const TFont& F : Fonts)
            for (const QString& T : Texts) {
                Canvas.Font = F;
                EXPECT_EQ(Canvas.TextWidth(T), float(FreshWidth(F, T)))
                    << F.Family.toStdString() << " " << F.Size << " " << T.toStdString();
            }
    Canvas.Font = Fonts.front();
    for (int I = 0; I < 4200; ++I) {
        const QString T = QString::number(I * 1117);
        ASSERT_EQ(Canvas.TextWidth(T), float(FreshWidth(Canvas.Font, T))) << I;
    }
    EXPECT_EQ(Canvas.TextWidth(QStringLiteral("Customer")),
              float(FreshWidth(Canvas.Font, QStringLiteral("Customer"))));
}

// Whether a text fits is what its fresh layout's width says, also once the font has laid out enough new
// texts that the fit is decided from the advances alone: at the width itself, a 64th below it and a
// pixel above, for texts whose last glyph reaches past its advance, with blanks inside and in front, in
// Latin-1, and for texts that always take the layout (tab, trailing blank, another script).
TEST(TextPath, FitsAsAFreshLayoutMeasures) {
    TBitmapCanvas Canvas(1, 1);
    const QStringList Texts{QStringLiteral("Customer 12"),
                            QStringLiteral("staff"),
                            QStringLiteral("Fjord j"),
                            QStringLiteral("  two  blanks."),
                            QStringLiteral("W"),
                            QStringLiteral("\u00C5ngstr\u00F6m \u00DF\u00FF"),
                            QStringLiteral("a\tb"),
                            QStringLiteral("end "),
                            QStringLiteral("\u05E9\u05DC\u05D5\u05DD")};
    for (const char* Family : {"Arial", "Times New Roman", "Courier New"})
        for (const float Size : {7.5f, 13.3333f, 31.0f})
            for (const TFontStyles Style : {TFontStyles{}, TFontStyles{fsBold, fsItalic}}) {
                Canvas.Font = {QString::fromLatin1(Family), Size, Style};
                for (int I = 0; I < 300; ++I) Canvas.TextFits(QStringLiteral("n%1f").arg(I), 1);
                for (const QString& T : Texts) {
                    const double W = FreshWidth(Canvas.Font, T);
                    const std::string Case =
                        std::string(Family) + " " + std::to_string(Size) + " " + T.toStdString();
                    EXPECT_FALSE(Canvas.TextFits(T, W - 1.0 / 64)) << Case;
                    EXPECT_TRUE(Canvas.TextFits(T, W)) << Case;
                    EXPECT_TRUE(Canvas.TextFits(T, W + 1)) << Case;
                    EXPECT_EQ(Canvas.TextWidth(T), float(W)) << Case;
                }
            }
}

// A font added under a family name that had no face changes that family's widths; measured before, the
// old width must not be used after.
TEST(TextPath, AnAddedFontReplacesTheWidthsOfItsFamily) {
    TBitmapCanvas Canvas(1, 1);
    Canvas.Font = {QStringLiteral("Seed Sans"), 40, {}};
    const QString Text = QStringLiteral("AAAA");
    const float Before = Canvas.TextWidth(Text);
    QFile File(QStringLiteral(VEKORA_TEST_DATA "/../fuzz/corpus/truetype/simple.ttf"));
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    ASSERT_GE(QFontDatabase::addApplicationFontFromData(File.readAll()), 0);
    vekFontsChanged();
    const double After = FreshWidth(Canvas.Font, Text);
    ASSERT_NE(float(After), Before) << "the face must change the width for the test to show anything";
    EXPECT_EQ(Canvas.TextWidth(Text), float(After));
}

TEST(Canvas, StateRestoresMatrixFontAndClip) {
    TBitmapCanvas Canvas(50, 50);
    ASSERT_TRUE(Canvas.BeginScene());
    Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
    Canvas.Font.Size = 9;
    const int State = Canvas.SaveState();
    Canvas.SetMatrix(CreateTranslateMatrix(10, 10));
    Canvas.IntersectClipRect(QRectF(0, 0, 5, 5));
    Canvas.Font.Size = 30;
    Canvas.RestoreState(State);
    EXPECT_EQ(Canvas.Font.Size, 9);
    EXPECT_EQ(Canvas.Matrix(), TMatrix());
    Canvas.Fill.Color = TAlphaColor(0xFFFF0000u);
    Canvas.FillRect(QRectF(20, 20, 10, 10), 0, 0, AllCorners, 1);
    Canvas.EndScene();
    EXPECT_EQ(Canvas.Image().pixel(25, 25), 0xFFFF0000u);
    EXPECT_EQ(Canvas.Image().pixel(5, 5), 0xFFFFFFFFu);
}

// Restoring returns every part of the font, fill and stroke saved, also where a state's memory is used
// again for a later save: nothing of the earlier state may show through.
TEST(Canvas, EveryStateRestoresItsOwnFontFillAndStroke) {
    TBitmapCanvas Canvas(1, 1);
    const auto Set = [&Canvas](const QString& Family, float Size, TAlphaColor Color, float Thickness,
                               const QList<qreal>& Dash) {
        Canvas.Font = {Family, Size, {fsBold}};
        Canvas.Fill = {bkSolid, Color};
        Canvas.Stroke.Color = Color;
        Canvas.Stroke.Thickness = Thickness;
        Canvas.Stroke.Cap = scRound;
        Canvas.Stroke.Join = sjBevel;
        Canvas.Stroke.Dash = sdCustom;
        Canvas.Stroke.CustomDash = Dash;
        Canvas.Stroke.DashOffset = Thickness / 2;
    };
    const auto Expect = [&Canvas](const QString& Family, float Size, TAlphaColor Color, float Thickness,
                                  const QList<qreal>& Dash) {
        EXPECT_EQ(Canvas.Font.Family, Family);
        EXPECT_EQ(Canvas.Font.Size, Size);
        EXPECT_EQ(Canvas.Fill.Color, Color);
        EXPECT_EQ(Canvas.Stroke.Color, Color);
        EXPECT_EQ(Canvas.Stroke.Thickness, Thickness);
        EXPECT_EQ(Canvas.Stroke.CustomDash, Dash);
        EXPECT_EQ(Canvas.Stroke.DashOffset, Thickness / 2);
    };
    const QList<qreal> Long{4, 2}, Short{1, 1, 3};
    Set(QStringLiteral("Outer"), 10, TAlphaColor(0xFF000010u), 1, Long);
    const int Outer = Canvas.SaveState();
    Set(QStringLiteral("Inner"), 20, TAlphaColor(0xFF000020u), 2, Short);
    const int Inner = Canvas.SaveState();
    Set(QStringLiteral("Changed"), 30, TAlphaColor(0xFF000030u), 3, {});
    Canvas.RestoreState(Inner);
    Expect(QStringLiteral("Inner"), 20, TAlphaColor(0xFF000020u), 2, Short);
    Canvas.RestoreState(Outer);
    Expect(QStringLiteral("Outer"), 10, TAlphaColor(0xFF000010u), 1, Long);
    // The states saved next take the places of the two above, with other values: a family of the
    // same length and a dash list of the same size among them.
    Set(QStringLiteral("Ouver"), 11, TAlphaColor(0xFF000011u), 4, {4, 3});
    const int Again = Canvas.SaveState();
    EXPECT_EQ(Again, Outer);
    Set(QStringLiteral("Deeper"), 12, TAlphaColor(0xFF000012u), 5, Long);
    const int Deeper = Canvas.SaveState();
    Set(QStringLiteral("Changed"), 30, TAlphaColor(0xFF000030u), 3, Short);
    Canvas.RestoreState(Deeper);
    Expect(QStringLiteral("Deeper"), 12, TAlphaColor(0xFF000012u), 5, Long);
    Canvas.RestoreState(Again);
    Expect(QStringLiteral("Ouver"), 11, TAlphaColor(0xFF000011u), 4, QList<qreal>{4, 3});
    // A state restored once is gone: asking for it again changes nothing.
    Canvas.RestoreState(Deeper);
    Expect(QStringLiteral("Ouver"), 11, TAlphaColor(0xFF000011u), 4, QList<qreal>{4, 3});
}

TEST(Canvas, OperationsOutsideASceneDoNothing) {
    TCanvas Canvas(static_cast<QPaintDevice*>(nullptr));
    EXPECT_FALSE(Canvas.BeginScene());
    Canvas.FillRect(QRectF(0, 0, 5, 5), 0, 0, AllCorners, 1);
    Canvas.FillText(QRectF(0, 0, 5, 5), QStringLiteral("x"), true, 1, {}, TTextAlign::Leading);
    EXPECT_EQ(Canvas.Width(), 0);
}

TEST(Matrices, ProductAppliesTheFirstMatrixFirst) {
    const TMatrix M = MatrixMultiply(CreateRotationMatrix(float(M_PI / 2)), CreateTranslateMatrix(10, 0));
    const QPointF P = M.Map(QPointF(1, 0));
    EXPECT_NEAR(P.x(), 10, 1e-5);
    EXPECT_NEAR(P.y(), 1, 1e-5);
    const TMatrix T = CreateTranslateMatrix(3, 4);
    EXPECT_EQ(T.M[2][0], 3);
    EXPECT_EQ(T.M[2][1], 4);
    EXPECT_EQ(TMatrix::FromTransform(M.ToTransform()), M);
}

TEST(NamedColors, NamesAndValues) {
    struct Case {
        const char* Text;
        TAlphaColor Color;
    };
    for (const Case& C :
         {Case{"claRed", TAlphaColor(0xFFFF0000u)}, Case{"clRed", TAlphaColor(0xFFFF0000u)},
          Case{"CLAWHITE", TAlphaColor(0xFFFFFFFFu)}, Case{"claNull", 0},
          Case{"claAliceblue", TAlphaColor(0xFFF0F8FFu)}, Case{"clAqua", TAlphaColor(0xFF00FFFFu)}}) {
        TAlphaColor Color = 1;
        EXPECT_TRUE(IdentToAlphaColor(QString::fromLatin1(C.Text), Color)) << C.Text;
        EXPECT_EQ(Color, C.Color) << C.Text;
    }
    TAlphaColor Unused = 0;
    EXPECT_FALSE(IdentToAlphaColor(QStringLiteral("claNoSuchColour"), Unused));
    EXPECT_FALSE(IdentToAlphaColor(QStringLiteral("Red"), Unused));
    EXPECT_EQ(AlphaColorToString(TAlphaColor(0xFF0000FFu)), QStringLiteral("Blue"));
    EXPECT_EQ(AlphaColorToString(0x12345678), QStringLiteral("#12345678"));
    EXPECT_EQ(StringToAlphaColor(QStringLiteral("#12345678")), TAlphaColor(0x12345678u));
    EXPECT_EQ(StringToAlphaColor(QStringLiteral("#00FF00")), TAlphaColor(0xFF00FF00u));
    EXPECT_EQ(StringToAlphaColor(QStringLiteral("navy")), TAlphaColor(0xFF000080u));
    EXPECT_EQ(StringToAlphaColor(QStringLiteral("-16777216")), TAlphaColor(0xFF000000u));
    EXPECT_THROW(StringToAlphaColor(QStringLiteral("#12")), EConvertError);
    EXPECT_THROW(StringToAlphaColor(QStringLiteral("reddish")), EConvertError);
    EXPECT_GE(vekNamedColors().size(), 140);
    EXPECT_EQ(vekNamedColors().first().Name, QStringLiteral("Null"));
}

TEST(NamedCursors, NamesNumbersAndShapes) {
    TCursor Cursor = 0;
    ASSERT_TRUE(IdentToCursor(QStringLiteral("crhandpoint"), Cursor));
    EXPECT_EQ(Cursor, crHandPoint);
    EXPECT_EQ(vekCursorShape(crHandPoint), Qt::PointingHandCursor);
    EXPECT_EQ(vekCursorShape(crIBeam), Qt::IBeamCursor);
    EXPECT_EQ(vekCursorShape(1234), Qt::ArrowCursor);
    EXPECT_EQ(CursorToString(-22), QStringLiteral("crSizeAll"));
    EXPECT_EQ(CursorToString(crSize), QStringLiteral("crSizeAll"));
    EXPECT_EQ(CursorToString(5), QStringLiteral("5"));
    EXPECT_EQ(StringToCursor(QStringLiteral("crSize")), -22);
    EXPECT_EQ(StringToCursor(QStringLiteral("-3")), crCross);
    EXPECT_THROW(StringToCursor(QStringLiteral("crBogus")), EConvertError);
    EXPECT_THROW(StringToCursor(QStringLiteral("70000")), EConvertError);
}
