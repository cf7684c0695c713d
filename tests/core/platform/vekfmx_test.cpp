// The report font, the fast text canvas, collation, the library's string list and the small routines
// of the platform glue.

#include "core/platform/vekFMX.h"
#include "core/report/vekCoreLibrary.h"
#include "rtl/TypInfo.h"
#include <QtCore/QFile>
#include <QtCore/QtEndian>
#include <QtGui/QFontDatabase>
#include <QtGui/QGlyphRun>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

using namespace vekora;

// Size is in points and Height in pixels, tied by Height = -Size * PixelsPerInch / 72: the default
// 10 points at 96 give -13.3333. Height() carries the minus sign, GetHeight() the bare magnitude.
TEST(TvekFont, HeightSizeAndPixelsPerInch) {
    TvekFont Font;
    EXPECT_EQ(Font.Name(), QStringLiteral("Arial"));
    EXPECT_FLOAT_EQ(Font.Size(), 10);
    EXPECT_FLOAT_EQ(Font.PixelsPerInch(), 96);
    EXPECT_EQ(Font.Color(), TAlphaColor(0xFF000000u));
    EXPECT_NEAR(Font.Height(), -13.3333, 1e-4);
    EXPECT_NEAR(Font.GetHeight(), 13.3333, 1e-4);

    struct Case {
        float PixelsPerInch, Height, Size;
    };
    // Size is worked back from the height: 16 * 72 / 96 = 12, 10 * 72 / 72 = 10, 50 * 72 / 300 =
    // 12. The last case gives the height without its sign and must end up exactly like the first.
    for (const Case& C : {Case{96, -16, 12}, Case{72, -10, 10}, Case{300, -50, 12}, Case{96, 16, 12}}) {
        TvekFont F;
        // The resolution goes in before the height, so that the height is converted at the
        // resolution of the case.
        F.SetPixelsPerInch(C.PixelsPerInch);
        F.SetHeight(C.Height);
        EXPECT_FLOAT_EQ(F.Size(), C.Size) << C.PixelsPerInch << " " << C.Height;
        EXPECT_FLOAT_EQ(F.Height(), -std::abs(C.Height));
    }
    // A resolution of zero or a height that is not a number cannot be converted. The size check
    // that follows shows that a refused value leaves the font as it was.
    EXPECT_THROW(Font.SetPixelsPerInch(0), EConvertError);
    EXPECT_THROW(Font.SetHeight(std::nanf("")), EConvertError);
    EXPECT_FLOAT_EQ(Font.Size(), 10);
}

TEST(TvekFont, ChangeEventFiresOnlyOnRealChanges) {
    TvekFont Font;
    int Changes = 0;
    Font.OnChange = [&](TObject*) { ++Changes; };
    // Each of these four calls passes the value the font already has, the defaults included, so
    // the setters have to compare before they notify.
    Font.SetName(QStringLiteral("Arial"));
    Font.SetSize(10);
    Font.SetStyle({});
    Font.SetColor(TAlphaColor(0xFF000000u));
    EXPECT_EQ(Changes, 0);
    Font.SetName(QStringLiteral("Courier New"));
    Font.SetStyle({fsBold});
    // At 96 pixels per inch this is 12 points instead of 10, a real change, and it brings the
    // third notification after the name and the style.
    Font.SetHeight(-16);
    EXPECT_EQ(Changes, 3);

    TvekFont Other;
    Other.SetPixelsPerInch(300);
    int OtherChanges = 0;
    Other.OnChange = [&](TObject*) { ++OtherChanges; };
    Other.Assign(&Font);
    // Assign changes name, size and style in one go but notifies once, not once for each property.
    EXPECT_EQ(OtherChanges, 1);
    EXPECT_EQ(Other.Name(), QStringLiteral("Courier New"));
    // The size in points is carried over, not the height: 16 pixels read at 300 pixels per inch
    // would be only 3.84 points.
    EXPECT_FLOAT_EQ(Other.Size(), 12);
    EXPECT_EQ(Other.Style(), TFontStyles{fsBold});
    EXPECT_FLOAT_EQ(Other.PixelsPerInch(), 300); // Assign keeps the resolution
    TPersistent NotAFont;
    EXPECT_THROW(Other.Assign(&NotAFont), EConvertError);
}

TEST(TvekFont, PublishedPropertiesStoreHeightNotSize) {
    TvekFont Font;
    std::vector<QString> Names;
    // The order of the list is checked as well as its content, so moving a published property
    // breaks this test.
    for (const TPropInfo* P : GetPropInfos(TvekFont::StaticClass())) Names.push_back(P->Name());
    EXPECT_EQ(Names, (std::vector<QString>{"Name", "Size", "PixelsPerInch", "Style", "Color", "Height",
                                           "OnChange"}));
    // Size and Height describe the same value, so only one of them is written to a stream. Size
    // stays published for reading and editing.
    EXPECT_FALSE(GetPropInfo(TvekFont::StaticClass(), QStringLiteral("Size"))->IsStored(&Font));
    EXPECT_TRUE(GetPropInfo(TvekFont::StaticClass(), QStringLiteral("Height"))->IsStored(&Font));
    // Setting the property by name runs the same conversion as SetHeight: 16 * 72 / 96 = 12
    // points.
    SetPropValue(&Font, QStringLiteral("Height"), Variant(-16.0));
    EXPECT_FLOAT_EQ(Font.Size(), 12);
}

TEST(TvekFont, FoundByNameOnceTheCoreIsRegistered) {
    vekRegisterCore();
    EXPECT_EQ(GetClass(QStringLiteral("TvekFont")), TvekFont::StaticClass());
    // The lookup by class name ignores case.
    EXPECT_EQ(GetClass(QStringLiteral("tvekfont")), TvekFont::StaticClass());
}

TEST(TvekFont, CanvasAndPlatformFont) {
    TvekFont Font;
    Font.SetStyle({fsItalic});
    Font.SetColor(TAlphaColor(0xFF112233u));
    TBitmapCanvas Canvas(4, 4);
    Font.AssignToCanvas(&Canvas);
    EXPECT_EQ(Canvas.Font.Family, QStringLiteral("Arial"));
    // A canvas font is measured in pixels, so it receives 10 * 96 / 72 = 13.3333, while
    // AssignToFont further down hands over the 10 points unchanged.
    EXPECT_NEAR(Canvas.Font.Size, 13.3333, 1e-4);
    EXPECT_EQ(Canvas.Fill.Color, TAlphaColor(0xFF112233u));
    EXPECT_TRUE(Font.IsEqual(Canvas.Font));
    TFont Points;
    Font.AssignToFont(Points);
    EXPECT_FLOAT_EQ(Points.Size, 10);
    // IsEqual compares in the canvas's unit: the font counts as 13.3333 there, so a TFont holding
    // the plain point size 10 is a different font.
    EXPECT_FALSE(Font.IsEqual(Points));
}

TEST(TvekFastCanvas, MeasuresAndDrawsAsTheWrappedCanvas) {
    TBitmapCanvas Canvas(200, 120);
    TvekFastCanvas Fast;
    Fast.SetCanvas(&Canvas);
    EXPECT_EQ(Fast.Width(), 200);
    TvekFont Font;
    Font.SetSize(15);
    // The font is set through the layer only. The comparisons with the wrapped canvas below rely
    // on it reaching that canvas too.
    Font.AssignToCanvas(&Fast);
    const QString Text = QStringLiteral("The quick brown fox jumps over the lazy dog");
    // The width of 150 forces the sentence to wrap, and the height of 10000 leaves room for every
    // line. MeasureText replaces the rectangle it is given with the measured one, hence one
    // rectangle per canvas.
    QRectF ByLayer(0, 0, 150, 10000), ByCanvas(0, 0, 150, 10000);
    Fast.MeasureText(ByLayer, Text, true, {}, TTextAlign::Leading, TTextAlign::Leading);
    Canvas.MeasureText(ByCanvas, Text, true, {}, TTextAlign::Leading, TTextAlign::Leading);
    EXPECT_EQ(ByLayer, ByCanvas);
    EXPECT_FLOAT_EQ(Fast.LastTextHeight(), float(ByLayer.height()));
    QRectF Unchanged(1, 2, 3, 4);
    // Empty text leaves the rectangle as it came in instead of shrinking it to nothing.
    Fast.MeasureText(Unchanged, QString(), true, {}, TTextAlign::Leading, TTextAlign::Leading);
    EXPECT_EQ(Unchanged, QRectF(1, 2, 3, 4));

    // Drawing through the layer and through the canvas gives the same pixels.
    auto Draw = [&](TCanvas& Target) {
        // The scene is opened, cleared and closed on the wrapped canvas in both runs; only the
        // FillText call goes to Target, so a difference in pixels can come only from there.
        Canvas.BeginScene();
        Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
        Target.FillText(QRectF(5, 5, 150, 110), Text, true, 1, {}, TTextAlign::Center, TTextAlign::Trailing);
        Canvas.EndScene();
        // A deep copy is needed because the second run clears and paints the same bitmap again.
        return Canvas.Image().copy();
    };
    const QImage ThroughLayer = Draw(Fast);
    const QImage Direct = Draw(Canvas);
    EXPECT_EQ(ThroughLayer, Direct);
    EXPECT_NE(ThroughLayer.pixel(80, 100), 0u);
}

TEST(TvekFastCanvas, FontCacheKeysAndReuse) {
    EXPECT_EQ(TvekFastCanvas::GetFontNameHash(TFont{QStringLiteral("Arial"), 12, {fsBold}}),
              QStringLiteral("ArialB12"));
    EXPECT_EQ(TvekFastCanvas::GetFontNameHash(
                  TFont{QStringLiteral("Arial"), 12.5, {fsBold, fsItalic, fsUnderline}}),
              QStringLiteral("ArialBI12.5"));
    TvekFastCanvas Fast;
    const QFont& A = Fast.GetCTFont(TFont{QStringLiteral("Arial"), 12, {fsBold}});
    EXPECT_TRUE(A.bold());
    Fast.GetCTFont(TFont{QStringLiteral("arial"), 12, {fsBold, fsUnderline}}); // same face: no new entry
    EXPECT_EQ(Fast.FontCacheCount(), 1);
    // Same key, different font: a family named "ArialB" is not bold Arial.
    const QFont& B = Fast.GetCTFont(TFont{QStringLiteral("ArialB"), 12, {}});
    EXPECT_FALSE(B.bold());
    EXPECT_EQ(Fast.FontCacheCount(), 2);
    Fast.ClearCache();
    EXPECT_EQ(Fast.FontCacheCount(), 0);
}

TEST(TvekFastCanvas, EveryCharacterKeepsItsOwnGlyph) {
    // These faces join "fi", "ffl" and "ffi" into one glyph unless ligatures are off.
    const QString Text = QStringLiteral("ffl fi office");
    for (const char* Family : {"DejaVu Sans", "C059", "Liberation Sans"}) {
        TvekFastCanvas Fast;
        const QFont& Font = Fast.GetCTFont(TFont{QString::fromLatin1(Family), 20, {}});
        const TvekTextFrame Frame(Text, Font, 1000, false, TTextAlign::Leading, false);
        ASSERT_EQ(Frame.LineCount(), 1) << Family;
        qsizetype Glyphs = 0;
        for (const QGlyphRun& Run : Frame.LineGlyphRuns(0)) Glyphs += Run.glyphIndexes().size();
        // Spaces have glyphs too, so 13 characters must give 13 glyphs. With "ffl", "fi" and "ffi"
        // joined there would be only 8.
        EXPECT_EQ(Glyphs, Text.size()) << Family;
    }
}

namespace {
// How far the left edge of the ink of a tall upright stroke moves right per unit up: from the leftmost
// inked column near the top and near the bottom of the stroke.
double InkLean(const QImage& Image) {
    int Top = -1, Bottom = -1;
    // Gives the first dark column of row Y, or -1 for a row without ink, which the loop below uses
    // to find where the stroke starts and ends.
    auto LeftInk = [&](int Y) {
        for (int X = 0; X < Image.width(); ++X)
            if (qGray(Image.pixel(X, Y)) < 128) return X;
        return -1;
    };
    for (int Y = 0; Y < Image.height(); ++Y)
        if (LeftInk(Y) >= 0) {
            if (Top < 0) Top = Y;
            Bottom = Y;
        }
    // Too little ink to measure a slope gives NaN, and NaN fails every near, greater and less
    // check of the caller, so a missing glyph cannot pass for an upright one.
    if (Top < 0 || Bottom - Top < 40) return std::nan("");
    // The rows lie a fifth of the height inside each end, away from the shape of the stroke's
    // tips. For ink from row 20 to row 120 they are 40 and 100; a left edge 39 columns further
    // right at row 40 gives 39 / 60 = 0.65. The 40 rows required above keep the divisor at 24 or
    // more.
    const int Y1 = Top + (Bottom - Top) / 5, Y2 = Bottom - (Bottom - Top) / 5;
    return double(LeftInk(Y1) - LeftInk(Y2)) / (Y2 - Y1);
}
} // namespace

TEST(TvekFastCanvas, ItalicOfAFamilyWithoutAnItalicFaceLeansByTheShear) {
    EXPECT_NEAR(vekItalicShear, 0.6484, 1e-4);
    struct Case {
        const char* Family;
        bool Slanted; // drawn as the upright face leaned by the shear
    };
    for (const Case& C :
         {Case{"DejaVu Math TeX Gyre", true}, Case{"Arial", false}, Case{"DejaVu Sans", false}}) {
        const QString Family = QString::fromLatin1(C.Family);
        auto Lean = [&](TFontStyles Style) {
            TBitmapCanvas Canvas(300, 200);
            TvekFastCanvas Fast;
            Fast.SetCanvas(&Canvas);
            // Font and colour are set on the wrapped canvas, not on the layer, so the layer has to
            // take them from there when it draws.
            Canvas.Font = TFont{Family, 120, Style};
            Canvas.Fill.Color = TAlphaColor(0xFF000000u);
            Canvas.BeginScene();
            Canvas.Clear(TAlphaColor(0xFFFFFFFFu));
            // A lower-case "l" is close to a single vertical stroke, so the lean of its left edge
            // is the lean of the face.
            Fast.FillText(QRectF(60, 10, 200, 180), QStringLiteral("l"), false, 1, {}, TTextAlign::Leading,
                          TTextAlign::Leading);
            Canvas.EndScene();
            return InkLean(Canvas.Image());
        };
        const double Upright = Lean({}), Italic = Lean({fsItalic}), BoldItalic = Lean({fsBold, fsItalic});
        EXPECT_NEAR(Upright, 0, 0.03) << C.Family;
        QFont Font(Family);
        Font.setItalic(true);
        // The decision is checked on its own as well as by the pixels: true only when the family
        // offers no italic face and the upright one has to be leaned.
        EXPECT_EQ(vekSlantsUprightFace(Font), C.Slanted) << C.Family;
        if (C.Slanted) {
            // The tolerance absorbs whole-pixel rounding: with some 52 rows between the two
            // samples, one column is about 0.019.
            EXPECT_NEAR(Italic, vekItalicShear, 0.04) << C.Family;
            EXPECT_NEAR(BoldItalic, vekItalicShear, 0.04) << C.Family;
            const TvekTextFrame Frame(QStringLiteral("l"), vekMakeQFont(Family, 120, {fsItalic}), 200, false,
                                      TTextAlign::Leading, false);
            EXPECT_EQ(Frame.Shear(), vekItalicShear);
        } else {
            // The family's own italic face: its lean, not the shear.
            EXPECT_GT(Italic, 0.05) << C.Family;
            EXPECT_LT(Italic, 0.4) << C.Family;
        }
    }
}

TEST(TvekFastCanvasLayer, WithoutACanvasNothingHappens) {
    // No SetCanvas call follows, so every method has to cope with a null canvas: BeginScene
    // refuses, widths are 0 and rectangles stay as they are.
    TvekFastCanvasLayer Layer;
    EXPECT_FALSE(Layer.BeginScene());
    EXPECT_EQ(Layer.CalcWidth(QStringLiteral("abc")), 0);
    QRectF R(0, 0, 10, 10);
    Layer.MeasureText(R, QStringLiteral("abc"), false, {}, TTextAlign::Leading);
    EXPECT_EQ(R, QRectF(0, 0, 10, 10));
    EXPECT_FALSE(Layer.PtInPath(QPointF(1, 1), QPainterPath()));
}

TEST(Collation, CompareRoutinesAndStringListModes) {
    // The collation locale is shared by the whole program. It is fixed here so the results do not
    // depend on the machine, and the last line of the test puts the default back.
    vekSetCollationLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        const char16_t *A, *B;
        int Text, Str;
    };
    for (const Case& C : {Case{u"apple", u"APPLE", 0, -1}, Case{u"apple", u"banana", -1, -1},
                          Case{u"\u00E9cole", u"ecole", 1, 1}, Case{u"\u00E9cole", u"fcole", -1, -1},
                          Case{u"zeta", u"\u00C9ta", 1, 1}, Case{u"", u"a", -1, -1}}) {
        const QString A = QString::fromUtf16(C.A), B = QString::fromUtf16(C.B);
        EXPECT_EQ(vekCompareText(A, B), C.Text) << A.toStdString() << " " << B.toStdString();
        EXPECT_EQ(vekCompareStr(A, B), C.Str) << A.toStdString() << " " << B.toStdString();
    }

    // Default mode: A-Z folded only, so accents are distinct and sort after all ASCII letters.
    TvekStringList Plain;
    Plain.AddStrings(QStringList{u"\u00E9cole"_qs, u"Zebra"_qs, u"ecole"_qs});
    EXPECT_EQ(Plain.IndexOf(QStringLiteral("ZEBRA")), 1);
    EXPECT_EQ(Plain.IndexOf(QStringLiteral("\u00C9COLE")), -1);
    Plain.SetSorted(true);
    EXPECT_EQ(Plain.Get(0), QStringLiteral("ecole"));
    EXPECT_EQ(Plain.Get(2), QStringLiteral("\u00E9cole"));

    // Collation mode: the locale puts accented letters next to their base letter.
    TvekStringList Unicode(true);
    Unicode.AddStrings(QStringList{u"\u00E9cole"_qs, u"Zebra"_qs, u"ecole"_qs, u"fable"_qs});
    // The list is not sorted yet, so index 0 is the place of insertion. Here the accented capital
    // matches its small letter, unlike in the default mode.
    EXPECT_EQ(Unicode.IndexOf(QStringLiteral("\u00C9COLE")), 0);
    Unicode.SetSorted(true);
    EXPECT_EQ(Unicode.Get(0), QStringLiteral("ecole"));
    EXPECT_EQ(Unicode.Get(1), QStringLiteral("\u00E9cole"));
    EXPECT_EQ(Unicode.Get(3), QStringLiteral("Zebra"));
    // Changed on a list that is already sorted: the lookup must follow the new comparison, and
    // "zebra" no longer finds "Zebra".
    Unicode.SetCaseSensitive(true);
    EXPECT_EQ(Unicode.IndexOf(QStringLiteral("zebra")), -1);
    vekSetCollationLocale(QLocale());
}

TEST(PlatformRoutines, Hints) {
    struct Case {
        const char *Hint, *Short, *Long;
    };
    // The split is at the first bar only, so "a|b|c" keeps "b|c" as its long hint. Without a bar
    // the whole text serves as both hints.
    for (const Case& C :
         {Case{"Save", "Save", "Save"}, Case{"Save|Saves the report", "Save", "Saves the report"},
          Case{"a|b|c", "a", "b|c"}, Case{"|x", "", "x"}, Case{"", "", ""}}) {
        EXPECT_EQ(GetShortHint(QString::fromLatin1(C.Hint)), QString::fromLatin1(C.Short)) << C.Hint;
        EXPECT_EQ(GetLongHint(QString::fromLatin1(C.Hint)), QString::fromLatin1(C.Long)) << C.Hint;
    }
}

namespace {
// A copy of the font file at Path whose naming table calls its family Family (style "Regular"), for a
// family name no installed font has.
QByteArray RenamedFace(const QString& Path, const QString& Family) {
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly)) return {};
    QByteArray Data = File.readAll();
    // Numbers in a font file are stored with the high byte first, whatever the byte order of the
    // machine.
    auto Put16 = [](QByteArray& B, quint16 V) { B.append(char(V >> 8)).append(char(V & 0xFF)); };
    QByteArray Name, Strings;
    const QString Texts[] = {Family, QStringLiteral("Regular")};
    Put16(Name, 0);
    Put16(Name, 2);
    // The offset of the string storage: a 6-byte header and two 12-byte records, 30 bytes in all.
    Put16(Name, 6 + 12 * 2);
    for (int Id = 1; Id <= 2; ++Id) {
        const QString& Text = Texts[Id - 1];
        for (quint16 V : {quint16(3), quint16(1), quint16(0x409), quint16(Id), quint16(Text.size() * 2),
                          quint16(Strings.size())})
            Put16(Name, V);
        for (QChar C : Text) Put16(Strings, C.unicode());
    }
    Name += Strings;
    while (Data.size() % 4 != 0) Data.append('\0');
    // The padding before this line makes the new table start on a four-byte boundary. The number
    // of tables stands at byte 4 of the file, and the 16-byte directory entries begin at byte 12.
    const int Tables = qFromBigEndian<quint16>(Data.constData() + 4);
    for (int I = 0; I < Tables; ++I) {
        char* Entry = Data.data() + 12 + 16 * I;
        if (QByteArray(Entry, 4) != "name") continue;
        // The entry is pointed at the end of the present data, where the new table is appended on
        // return. Entry points into Data, so Data must not grow before both fields are written.
        qToBigEndian<quint32>(quint32(Data.size()), Entry + 8);
        qToBigEndian<quint32>(quint32(Name.size()), Entry + 12);
        return Data + Name;
    }
    return {};
}
} // namespace

TEST(PlatformRoutines, FontListFollowsTheLocale) {
    // By character codes an accented first letter sorts after every plain name; the locale puts it
    // beside its base letter.
    const QString Accented = QString::fromUtf16(u"\u00C9tude Sans");
    const QByteArray Face =
        RenamedFace(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"), Accented);
    ASSERT_FALSE(Face.isEmpty());
    const int Id = QFontDatabase::addApplicationFontFromData(Face);
    ASSERT_GE(Id, 0);
    ASSERT_EQ(QFontDatabase::applicationFontFamilies(Id), QStringList{Accented});
    // Set after the ASSERT checks, which leave the test at once when they fail. Only EXPECT checks
    // follow, so the locale is put back at the end.
    vekSetCollationLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    TStringList Fonts;
    FillFontsList(&Fonts);
    const int At = Fonts.IndexOf(Accented);
    EXPECT_GE(At, 0);
    EXPECT_LT(At, Fonts.IndexOf(QStringLiteral("Liberation Sans")));
    EXPECT_GT(At, Fonts.IndexOf(QStringLiteral("DejaVu Serif")));
    // Each family once, in the collation's order.
    for (int I = 1; I < Fonts.GetCount(); ++I)
        EXPECT_LT(vekCompareText(Fonts.Get(I - 1), Fonts.Get(I)), 0) << Fonts.Get(I).toStdString();
    // The font was added for the whole program; removing it keeps later tests from seeing an
    // invented family.
    QFontDatabase::removeApplicationFont(Id);
    vekSetCollationLocale(QLocale());
}

TEST(PlatformRoutines, ClipboardFontsFormsAndFiles) {
    SetClipboard(QStringLiteral("copied text"));
    EXPECT_EQ(GetClipboard(), QStringLiteral("copied text"));

    TStringList Fonts;
    // A leftover entry shows that FillFontsList empties the list before filling it.
    Fonts.Add(QStringLiteral("old entry"));
    FillFontsList(&Fonts);
    EXPECT_EQ(Fonts.IndexOf(QStringLiteral("old entry")), -1);
    EXPECT_GE(Fonts.IndexOf(QStringLiteral("Liberation Sans")), 0);
    EXPECT_GE(Fonts.IndexOf(QStringLiteral("DejaVu Sans")), 0);

    QDialog Form;
    auto* Edit = new QLineEdit(&Form);
    auto* Inner = new QWidget(&Form);
    auto* Deep = new QLineEdit(Inner);
    // The form is found by climbing the parents, through the plain widget in between for Deep. A
    // form without a parent has no form above it, so it yields null, as a null argument does.
    EXPECT_EQ(GetComponentForm(Edit), &Form);
    EXPECT_EQ(GetComponentForm(Deep), &Form);
    EXPECT_EQ(GetComponentForm(&Form), nullptr);
    EXPECT_EQ(GetComponentForm(nullptr), nullptr);

    EXPECT_FALSE(ShellExecute(QStringLiteral("/nonexistent/report.pdf")));
    EXPECT_FALSE(ShellExecute(QString()));
}

TEST(CanvasClass, TheLibraryMeasuresWithTheFastCanvas) {
    const TvekFastCanvasClass Class = vekCanvasClass();
    // An ASSERT, because calling a null factory on the next line would crash the whole test
    // program.
    ASSERT_NE(Class, nullptr);
    std::unique_ptr<TvekFastCanvasLayer> Canvas = Class();
    EXPECT_NE(dynamic_cast<TvekFastCanvas*>(Canvas.get()), nullptr);
    // The first canvas is still alive here, so a different address proves that a second object was
    // made.
    EXPECT_NE(Class().get(), Canvas.get()); // a new canvas every time

    // A program may register none (no text canvas) and put the library's back.
    vekSetCanvasClass(nullptr);
    EXPECT_EQ(vekCanvasClass(), nullptr);
    // The registration is global, so the library's own class must be back before other code
    // measures text.
    vekSetCanvasClass(Class);
    EXPECT_EQ(vekCanvasClass(), Class);
}
