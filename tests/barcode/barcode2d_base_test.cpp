// The two-dimensional symbol base: its packed module image, its sizes, and where it draws modules and
// text at the four rotations and below scale 1.

#include "barcode/vekBarcode2DBase.h"
#include "barcode/vekBarcodeCodePage.h"
#include "core/platform/Graphics.h"
#include <QtGui/QImage>
#include <QtGui/QTransform>
#include <gtest/gtest.h>
#include <limits>

using namespace vekora;

namespace {

// A generator whose symbol is drawn from text rows ('#' dark).
class TPatternSymbol : public TvekBarcode2DBase {
public:
    void Load(const QStringList& Rows) {
        ClearImage(Rows.isEmpty() ? 0 : int(Rows.first().size()), int(Rows.size()));
        for (int R = 0; R < Rows.size(); ++R)
            for (int C = 0; C < Rows[R].size(); ++C)
                if (Rows[R][C] == u'#') SetDark(R, C);
    }
};

QImage Render(TvekBarcode2DBase& Symbol, int Width, int Height, double Scale = 1, int X = 0, int Y = 0) {
    TBitmapCanvas Canvas(Width, Height);
    EXPECT_TRUE(Canvas.BeginScene());
    Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
    Symbol.Draw2DBarcode(&Canvas, Scale, Scale, X, Y, false);
    Canvas.EndScene();
    return Canvas.Image().convertToFormat(QImage::Format_RGB32);
}

bool IsInk(QRgb Pixel) {
    return qGray(Pixel) < 128;
}

// The smallest rectangle holding every pixel that is not white; empty when the picture is blank.
QRect InkBox(const QImage& Image, const QRect& Area) {
    QRect Box;
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
        for (int X = Area.left(); X <= Area.right(); ++X)
            if (Image.pixel(X, Y) != qRgb(255, 255, 255)) Box |= QRect(X, Y, 1, 1);
    return Box;
}

// Dark modules of the picture read back at module size Step from (X0, Y0).
QStringList ReadModules(const QImage& Image, int X0, int Y0, int Columns, int Rows, int Step) {
    QStringList Out;
    for (int R = 0; R < Rows; ++R) {
        QString Line;
        for (int C = 0; C < Columns; ++C)
            Line += IsInk(Image.pixel(X0 + C * Step + Step / 2, Y0 + R * Step + Step / 2)) ? u'#' : u'.';
        Out << Line;
    }
    return Out;
}

const QStringList Asymmetric = {"##.", "#..", "..."}; // an L in the top-left corner, nothing else

} // namespace

TEST(Barcode2DBase, PacksModulesMostSignificantBitFirst) {
    TPatternSymbol Symbol;
    QStringList Rows(21, QString(21, u'.'));
    Rows[0][8] = u'#';
    Rows[20][20] = u'#';
    Symbol.Load(Rows);
    EXPECT_EQ(Symbol.BytesPerRow(), 3);
    ASSERT_EQ(Symbol.Image().size(), 63u);
    EXPECT_EQ(Symbol.Image()[1], 0x80);  // module 8 of row 0 is bit 7 of byte 1
    EXPECT_EQ(Symbol.Image()[62], 0x08); // module 20: bit 3 of the row's third byte, the low bits stay 0
    EXPECT_TRUE(Symbol.IsDark(0, 8));
    EXPECT_FALSE(Symbol.IsDark(0, 9));
    EXPECT_FALSE(Symbol.IsDark(21, 0));
    EXPECT_FALSE(Symbol.IsDark(-1, 8));
}

TEST(Barcode2DBase, SizesIncludeQuietZoneAndTheTextBandThatIsDrawn) {
    TPatternSymbol Symbol;
    EXPECT_EQ(Symbol.GetWidth(), 6);         // two quiet zones of 3
    EXPECT_EQ(Symbol.GetFooterHeight(), 16); // 9 pt is 12 pixels, plus a gap of 4
    EXPECT_EQ(Symbol.GetHeight(), 22);
    Symbol.Load(QStringList(5, QString(7, u'#')));
    EXPECT_EQ(Symbol.GetWidth(), 7 * 2 + 6);
    EXPECT_EQ(Symbol.GetHeight(), 5 * 2 + 6 + 16);
    Symbol.SetShowText(false);
    EXPECT_EQ(Symbol.GetHeight(), 5 * 2 + 6);
}

// A file may ask for any quiet zone, module size or zoom: beyond what can be drawn the symbol says so
// (the object then shows the message) instead of asking for a picture of gigabytes.
TEST(Barcode2DBase, SizesBeyondWhatCanBeDrawnAreAnError) {
    const struct {
        int Quiet, Module;
        double Zoom;
        bool Error;
    } Cases[] = {
        {3, 2, 1, false},
        {0, 1, 1, false},
        {3, 100, 1, false}, // 21 modules of 100: 2,106 pixels
        {3, 1000, 1, true}, // 21,006 pixels
        {3, 2, 100, true},  // 4,800 pixels at zoom 100
        {2147483647, 2, 1, true},
        {-2147483647 - 1, 2, 1, true},
        {3, 2147483647, 1, true},
        {3, -5, 1, true},
        {3, 2, 0, true},
        {3, 2, -1, true},
        {3, 2, std::numeric_limits<double>::quiet_NaN(), true},
    };
    for (const auto& C : Cases) {
        TPatternSymbol Symbol;
        Symbol.Load(QStringList(21, QString(21, u'#')));
        Symbol.SetQuiteZone(C.Quiet);
        Symbol.SetPixelWidth(C.Module);
        Symbol.SetPixelHeight(C.Module);
        Symbol.SetZoom(C.Zoom);
        EXPECT_EQ(!Symbol.SizeError().isEmpty(), C.Error)
            << C.Quiet << " " << C.Module << " " << C.Zoom << ": " << Symbol.SizeError().toStdString();
    }
}

TEST(Barcode2DBase, TextStaysInsideTheHeightReservedForIt) {
    TPatternSymbol Symbol;
    Symbol.Load(QStringList(10, QString(40, u'.')));
    Symbol.SetText(QStringLiteral("Wgjpq|"));
    for (int Zoom : {1, 3}) {
        Symbol.SetZoom(Zoom);
        const int Height = Symbol.GetHeight() * Zoom, Width = Symbol.GetWidth() * Zoom;
        const QImage Image = Render(Symbol, Width, Height + 40);
        const QRect Ink = InkBox(Image, Image.rect());
        ASSERT_FALSE(Ink.isEmpty()) << "zoom " << Zoom;
        EXPECT_GE(Ink.top(), (3 + 20) * Zoom) << "zoom " << Zoom;      // under the symbol
        EXPECT_LT(Ink.bottom(), Height - 3 * Zoom) << "zoom " << Zoom; // and above the bottom quiet zone
    }
}

TEST(Barcode2DBase, DrawsModulesAtTheirPlaceAtEveryRotation) {
    TPatternSymbol Symbol;
    Symbol.Load(Asymmetric);
    Symbol.SetShowText(false);
    Symbol.SetPixelWidth(4);
    Symbol.SetPixelHeight(4);
    const QImage Upright = Render(Symbol, 40, 40, 1, 5, 7);
    // Modules start after the quiet zone of 3, from the object's corner (5, 7).
    EXPECT_EQ(ReadModules(Upright, 8, 10, 3, 3, 4), Asymmetric);
    EXPECT_EQ(InkBox(Upright, Upright.rect()), QRect(8, 10, 8, 8));
    // The other rotations turn the symbol counter-clockwise by their angle: at 90 the first row is the left
    // column, read from the bottom up.
    const struct {
        int Rotation;
        QStringList Expected;
    } Cases[] = {{90, {"...", "#..", "##."}}, {180, {"...", "..#", ".##"}}, {270, {".##", "..#", "..."}}};
    for (const auto& Case : Cases) {
        Symbol.SetRotation(Case.Rotation);
        const QImage Image = Render(Symbol, 40, 40, 1, 5, 7);
        EXPECT_EQ(ReadModules(Image, 8, 10, 3, 3, 4), Case.Expected) << Case.Rotation;
        const QRect Ink = InkBox(Image, Image.rect());
        EXPECT_EQ(Ink.size(), QSize(8, 8)) << Case.Rotation;
    }
}

TEST(Barcode2DBase, TextBandSitsBesideTheSymbolByRotation) {
    TPatternSymbol Symbol;
    Symbol.Load(QStringList(20, QString(20, u'#')));
    Symbol.SetText(QStringLiteral("HHHH"));
    // Symbol 40 x 40 after a quiet zone of 3; the band of 16 beside it.
    const struct {
        int Rotation;
        QRect Symbol, Band;
    } Cases[] = {
        {0, {3, 3, 40, 40}, {3, 43, 40, 16}},
        {90, {3, 3, 40, 40}, {43, 3, 16, 40}},
        {180, {3, 19, 40, 40}, {3, 3, 40, 16}},
        {270, {19, 3, 40, 40}, {3, 3, 16, 40}},
    };
    for (const auto& Case : Cases) {
        Symbol.SetRotation(Case.Rotation);
        const QImage Image = Render(Symbol, 80, 80);
        EXPECT_EQ(InkBox(Image, Case.Symbol), Case.Symbol) << Case.Rotation; // all dark
        const QRect Text = InkBox(Image, Case.Band);
        ASSERT_FALSE(Text.isEmpty()) << Case.Rotation;
        // Outside symbol and band nothing is drawn.
        EXPECT_EQ(InkBox(Image, Image.rect()), Case.Symbol | Text) << Case.Rotation;
        // The text runs along the symbol's edge: long side parallel to it. Its capitals are those of a
        // font of 9 canvas units (about 0.73 of it high), the font's size times the scale.
        if (Case.Rotation % 180 == 0) {
            EXPECT_GT(Text.width(), Text.height()) << Case.Rotation;
            EXPECT_NEAR(Text.height(), 9 * 0.73, 1) << Case.Rotation;
        } else {
            EXPECT_GT(Text.height(), Text.width()) << Case.Rotation;
            EXPECT_NEAR(Text.width(), 9 * 0.73, 1) << Case.Rotation;
        }
    }
}

TEST(Barcode2DBase, BelowScaleOneDrawsTheSymbolInOnePieceWhereTheDirectPathWould) {
    TPatternSymbol Symbol;
    Symbol.Load(
        {"########", "#......#", "#......#", "#......#", "#......#", "#......#", "#......#", "########"});
    Symbol.SetShowText(false);
    Symbol.SetPixelWidth(4);
    Symbol.SetPixelHeight(4);
    Symbol.SetQuiteZone(4);
    for (int Rotation : {0, 90, 180, 270}) {
        Symbol.SetRotation(Rotation);
        Symbol.SetZoom(1);
        const QImage Full = Render(Symbol, 100, 100, 0.5, 10, 20); // a half scale passes through the bitmap
        Symbol.SetZoom(0.5);
        const QImage Half = Render(Symbol, 100, 100, 1, 10, 20);
        // 32 pixel units at half scale: 16 device pixels after a quiet zone of 2.
        EXPECT_EQ(InkBox(Full, Full.rect()), QRect(12, 22, 16, 16)) << Rotation;
        EXPECT_EQ(InkBox(Half, Half.rect()), QRect(12, 22, 16, 16)) << Rotation;
        EXPECT_TRUE(IsInk(Half.pixel(12, 22)) && IsInk(Half.pixel(27, 37))) << Rotation;
        EXPECT_FALSE(IsInk(Half.pixel(20, 30))) << Rotation;
    }
}

TEST(Barcode2DBase, AssignCopiesSettingsButNotTheSymbol) {
    TPatternSymbol Source;
    Source.Load(Asymmetric);
    Source.SetText(QStringLiteral("abc"));
    Source.SetRotation(180);
    Source.SetZoom(2.5);
    Source.SetShowText(false);
    Source.SetFontScaled(false);
    Source.SetPixelWidth(5);
    Source.SetPixelHeight(6);
    Source.SetQuiteZone(9);
    Source.SetErrorText(QStringLiteral("failed"));
    Source.SetColor(TAlphaColor(0xFF112233u));
    Source.SetColorBar(TAlphaColor(0xFF445566u));
    Source.SetFontColor(TAlphaColor(0xFFFF0000u));
    TFont Font;
    Font.Family = QStringLiteral("Courier New");
    Font.Size = 14;
    Source.SetFont(Font);

    TPatternSymbol Copy;
    Copy.Assign(&Source);
    EXPECT_EQ(Copy.Text(), QStringLiteral("abc"));
    EXPECT_EQ(Copy.Rotation(), 180);
    EXPECT_EQ(Copy.Zoom(), 2.5);
    EXPECT_FALSE(Copy.ShowText());
    EXPECT_FALSE(Copy.FontScaled());
    EXPECT_EQ(Copy.PixelWidth(), 5);
    EXPECT_EQ(Copy.PixelHeight(), 6);
    EXPECT_EQ(Copy.QuiteZone(), 9);
    EXPECT_EQ(Copy.ErrorText(), QStringLiteral("failed"));
    EXPECT_EQ(Copy.Color(), TAlphaColor(0xFF112233u));
    EXPECT_EQ(Copy.ColorBar(), TAlphaColor(0xFF445566u));
    EXPECT_EQ(Copy.Font(), Font);
    EXPECT_EQ(Copy.FontColor(), TAlphaColor(0xFF000000u));
    EXPECT_EQ(Copy.SymbolWidth(), 0);
    EXPECT_TRUE(Copy.Image().empty());
}

TEST(BarcodeCodePage, ConvertsThroughIconvAndMarksMissingCharacters) {
    const struct {
        int CodePage;
        QString Text;
        QByteArray Bytes;
        bool Complete;
    } Cases[] = {
        {28591, QStringLiteral("Gr\u00f6\u00dfe"),
         QByteArray("Gr\xf6\xdf"
                    "e"),
         true},
        {1251, QStringLiteral("\u0416a"),
         QByteArray("\xc6"
                    "a"),
         true},
        {932, QStringLiteral("\u70b9A"),
         QByteArray("\x93\x5f"
                    "A"),
         true},
        {65001, QStringLiteral("\u20ac"), QByteArray("\xe2\x82\xac"), true},
        {0, QStringLiteral("\u00e9"), QByteArray("\xc3\xa9"), true},
        {1200, QStringLiteral("A\u20ac"), QByteArray("A\0\xac\x20", 4), true},
        {1201, QStringLiteral("A\u20ac"), QByteArray("\0A\x20\xac", 4), true},
        {949, QStringLiteral("\uac00"), QByteArray("\xb0\xa1"), true},
        {936, QStringLiteral("\u4e2d"), QByteArray("\xd6\xd0"), true},
        {950, QStringLiteral("\u4e2d"), QByteArray("\xa4\xa4"), true},
        {437, QStringLiteral("\u00e9\u2591"), QByteArray("\x82\xb0"), true},
        {866, QStringLiteral("\u0416"), QByteArray("\x86"), true},
        {20127, QStringLiteral("a\u00e9b"), QByteArray("a?b"), false},
        {28591, QStringLiteral("x\u20ac\U0001F600y"), QByteArray("x??y"), false},
        {12345, QStringLiteral("x"), QByteArray(), false},
    };
    for (const auto& Case : Cases) {
        QByteArray Bytes;
        EXPECT_EQ(vekTextToCodePage(Case.Text, Case.CodePage, Bytes), Case.Complete) << Case.CodePage;
        EXPECT_EQ(Bytes, Case.Bytes) << Case.CodePage;
    }
}
