// The export grid: how report objects become grid objects, styles and pages, and how the layout turns
// them into cells, pieces and frame sides.

#include "core/objects/vekBands.h"
#include "core/objects/vekDialogControls.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekShapes.h"
#include "core/report/vekReport.h"
#include "engine/vekEngineServices.h"
#include "engine/vekPreviewPages.h"
#include "export/vekExportMatrix.h"
#include "rtl/SysUtils.h"
#include <QtCore/QStringList>
#include <QtGui/QImage>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace vekora;

namespace {

// Colours are alpha, red, green, blue from the top byte down, so both constants are opaque. In
// these tests the value 0 stands for no fill.
constexpr TAlphaColor kYellow = TAlphaColor(0xFFFFFF00u);
constexpr TAlphaColor kRed = TAlphaColor(0xFFFF0000u);
const TvekFrameTypes kAllSides{ftLeft, ftRight, ftTop, ftBottom};

// Report objects without an owner: their absolute position is their own.
class Objects {
public:
    // Without Sides the memo has no frame, and no fill is set either, which makes it transparent
    // to the layout: it can take the fill and frame of a box below it.
    TvekMemoView* Memo(const QString& Name, double L, double T, double W, double H, const QString& Text = {},
                       TvekFrameTypes Sides = {}) {
        auto* M = Keep(new TvekMemoView(nullptr), Name, L, T, W, H);
        M->Memo()->SetText(Text);
        M->Frame()->SetTyp(Sides);
        return M;
    }
    TvekShapeView* Rect(const QString& Name, double L, double T, double W, double H, TAlphaColor Fill) {
        auto* S = Keep(new TvekShapeView(nullptr), Name, L, T, W, H);
        S->SetColor(Fill);
        return S;
    }
    // W and H are the distances to the line's other end. Zero makes it straight, and a negative
    // value runs it to the left or upwards.
    TvekLineView* Line(const QString& Name, double L, double T, double W, double H) {
        return Keep(new TvekLineView(nullptr), Name, L, T, W, H);
    }
    TvekPictureView* Picture(const QString& Name, double L, double T, double W, double H) {
        auto* P = Keep(new TvekPictureView(nullptr), Name, L, T, W, H);
        QImage Image(8, 8, QImage::Format_ARGB32);
        Image.fill(Qt::blue);
        TBitmap Bitmap(Image);
        P->SetPicture(&Bitmap);
        return P;
    }

private:
    // The type parameter already uses the name T, hence T_ for the top position.
    template <class T> T* Keep(T* View, const QString& Name, double L, double T_, double W, double H) {
        View->SetName(Name);
        View->SetBounds(L, T_, W, H);
        FViews.emplace_back(View);
        return View;
    }
    // Owns the views. Growing the vector moves the unique_ptrs and not the views, so pointers
    // handed out earlier stay valid until this Objects instance is destroyed.
    std::vector<std::unique_ptr<TvekView>> FViews;
};

// Switches the progress window off and returns the same grid, so that a first setting or AddObject
// call can follow directly.
TvekIEMatrix& Quiet(TvekIEMatrix& Grid) {
    Grid.ShowProgress = false;
    return Grid;
}

// The object's name, or its source's name and ' for a piece.
QString Label(const TvekIEMObject* Obj) {
    if (Obj == nullptr) return QStringLiteral(".");
    // A piece cut from an unnamed object, such as the white background of FillArea, shows as a
    // lone apostrophe.
    return Obj->Parent != nullptr ? Obj->Parent->Name + u'\'' : Obj->Name;
}

// The cells row by row, columns separated by blanks, rows by " | ".
QString Cells(const TvekIEMatrix& Grid) {
    QStringList Rows;
    // Width and Height count edge positions, not the gaps between them, so the last column and row
    // hold only dots in the expected texts. Edges 0 50 100 150 give four columns, the fourth
    // starting at 150 with nothing in it.
    for (int y = 0; y < Grid.Height(); ++y) {
        QStringList Row;
        for (int x = 0; x < Grid.Width(); ++x) Row << Label(Grid.GetObject(x, y));
        Rows << Row.join(u' ');
    }
    return Rows.join(QStringLiteral(" | "));
}

// Gives the edge positions of the rows or of the columns, in index order and separated by blanks.
QString Positions(const TvekIEMatrix& Grid, bool Rows) {
    QStringList Out;
    for (int I = 0; I < (Rows ? Grid.Height() : Grid.Width()); ++I)
        Out << QString::number(double(Rows ? Grid.GetYPosById(I) : Grid.GetXPosById(I)));
    return Out.join(u' ');
}

// "x,y,dx,dy" of the placement that holds Obj's cells.
QString Span(const TvekIEMatrix& Grid, const TvekIEMObject* Obj) {
    // Finds the object by its address, because pieces and repeated names make a name ambiguous. An
    // object that is not in the grid gives an empty string.
    for (int Id = 0; Id < Grid.GetObjectsCount(); ++Id)
        if (Grid.GetObjectById(Id) == Obj) {
            int x = 0, y = 0, dx = 0, dy = 0;
            Grid.GetObjectPos(Id, x, y, dx, dy);
            return QStringLiteral("%1,%2,%3,%4").arg(x).arg(y).arg(dx).arg(dy);
        }
    return QString();
}

// Writes the sides in the fixed order left, top, right, bottom, so texts compare directly. Obj
// must have a style; the cell of a dialog control has none and cannot be passed here.
QString Sides(const TvekIEMObject* Obj) {
    QString S;
    const TvekFrameTypes T = Obj->Style->FrameTyp;
    if (T.Contains(ftLeft)) S += u'L';
    if (T.Contains(ftTop)) S += u'T';
    if (T.Contains(ftRight)) S += u'R';
    if (T.Contains(ftBottom)) S += u'B';
    return S;
}

// Gives "left,top widthxheight", for example "10,10 98x18". The positions are those on the stacked
// pages, so they include the height of earlier pages.
QString Bounds(const TvekIEMObject* Obj) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(double(Obj->Left))
        .arg(double(Obj->Top))
        .arg(double(Obj->Width))
        .arg(double(Obj->Height));
}

// Ids that appear in some cell.
std::vector<int> IdsInCells(const TvekIEMatrix& Grid) {
    std::vector<int> Ids;
    for (int y = 0; y < Grid.Height(); ++y)
        for (int x = 0; x < Grid.Width(); ++x) {
            const int Id = Grid.GetCell(x, y);
            // A negative id marks an empty cell. An object covers several cells with one id, so
            // repeats are skipped and the ids stay in the order in which they are first met.
            if (Id >= 0 && std::find(Ids.begin(), Ids.end(), Id) == Ids.end()) Ids.push_back(Id);
        }
    return Ids;
}

} // namespace

// --- from report objects to grid objects -------------------------------------------------------------

TEST(ExportGrid, ObjectsOutsideThePageAreClampedToIt) {
    Objects O;
    TvekIEMatrix Grid;
    // This memo makes the first page end at 100. The next page's objects are moved down by that
    // much: "Left" lands at 20 + 100 = 120, and its left edge of -5 becomes 0 while the width
    // stays 30. "Above" is first raised from -3 to 0 and then lands at 100.
    Grid.AddObject(O.Memo("Tall", 0, 0, 10, 100));
    Grid.AddPage(poPortrait, false, 794, 1123, 0, 0, 0, 0, 0);
    Grid.AddObject(O.Memo("Left", -5, 20, 30, 10));
    Grid.AddObject(O.Memo("Above", 40, -3, 10, 10));
    EXPECT_EQ(Bounds(Grid.GetObjectById(1)), u"0,120 30x10");
    EXPECT_EQ(Bounds(Grid.GetObjectById(2)), u"40,100 10x10");
    EXPECT_EQ(double(Grid.MinLeft()), 0);
    // The largest right edge, here 40 + 10 from "Above".
    EXPECT_EQ(double(Grid.MaxWidth()), 50);
}

// The shadow is taken out of the object's own size. With a shadow width of 2 the 100x20 box
// becomes 98x18. The right strip starts at 10 + 98 = 108 and 2 below the top; the bottom strip
// starts at 10 + 18 = 28 and 2 in from the left.
TEST(ExportGrid, DropShadowBecomesTwoStripsBesideTheShrunkObject) {
    Objects O;
    TvekMemoView* M = O.Memo("Boxed", 10, 10, 100, 20, QStringLiteral("text"), kAllSides);
    M->Frame()->SetDropShadow(true);
    M->Frame()->SetShadowWidth(2);
    M->Frame()->SetShadowColor(kRed);
    TvekIEMatrix Grid;
    Grid.AddObject(M);
    ASSERT_EQ(Grid.GetObjectsCount(), 3);
    EXPECT_EQ(Bounds(Grid.GetObjectById(0)), u"10,10 98x18");
    EXPECT_EQ(Grid.GetObjectById(0)->Memo()->Get(0), u"text");
    EXPECT_EQ(Grid.GetObjectById(1)->Name, u"Shadow");
    EXPECT_EQ(Bounds(Grid.GetObjectById(1)), u"108,12 2x18");
    EXPECT_EQ(Bounds(Grid.GetObjectById(2)), u"12,28 98x2");
    for (int Id : {1, 2}) EXPECT_EQ(Grid.GetObjectById(Id)->Style->Color, kRed);
    // Both strips look the same, so they must share one style entry.
    EXPECT_EQ(Grid.GetObjectById(1)->StyleIndex, Grid.GetObjectById(2)->StyleIndex);
    // The report object is as it was.
    EXPECT_EQ(M->Width(), 100);
    EXPECT_EQ(M->Height(), 20);
    EXPECT_TRUE(M->Frame()->DropShadow());
}

TEST(ExportGrid, RectanglesBecomeFourLinesOrOneFramedCell) {
    Objects O;
    TvekIEMatrix Grid;
    // A fill of 0 leaves the inside open, so the shape must not cover its inside as a cell would;
    // it is split into its four edges.
    TvekShapeView* Empty = O.Rect("Empty", 0, 0, 100, 50, 0);
    Empty->Frame()->SetWidth(2);
    Grid.AddObject(Empty);
    ASSERT_EQ(Grid.GetObjectsCount(), 4);
    // Each edge is a strip of thickness 1 that shows a single frame side. Horizontal edges use the
    // top side and vertical ones the left, so the bottom edge is a top side at y 50 and the right
    // edge a left side at x 100. The frame width of 2 lives in the style and does not change the
    // strip.
    const char* Want[4][2] = {
        {"0,0 100x1", "T"}, {"0,0 1x50", "L"}, {"0,50 100x1", "T"}, {"100,0 1x50", "L"}};
    for (int I = 0; I < 4; ++I) {
        const TvekIEMObject* Line = Grid.GetObjectById(I);
        EXPECT_EQ(Line->Name, u"Line");
        EXPECT_EQ(Bounds(Line), QString::fromLatin1(Want[I][0]));
        EXPECT_EQ(Sides(Line), QString::fromLatin1(Want[I][1]));
        EXPECT_EQ(Line->Style->FrameWidth, 2);
    }
    // With a fill the shape stays one cell that carries the colour and the four sides, so only one
    // object joins the four lines.
    Grid.AddObject(O.Rect("Filled", 0, 60, 100, 50, kYellow));
    ASSERT_EQ(Grid.GetObjectsCount(), 5);
    const TvekIEMObject* Rect = Grid.GetObjectById(4);
    EXPECT_EQ(Rect->Name, u"Rect");
    EXPECT_EQ(Bounds(Rect), u"0,60 100x50");
    EXPECT_EQ(Sides(Rect), u"LTRB");
    EXPECT_EQ(Rect->Style->Color, kYellow);
    EXPECT_TRUE(Rect->IsText);
}

TEST(ExportGrid, StraightLinesAreBordersAndDiagonalOnesPictures) {
    Objects O;
    TvekIEMatrix Grid;
    Grid.AddObject(O.Line("H", 0, 10, 100, 0));
    Grid.AddObject(O.Line("V", 20, 0, 0, 50));
    // Runs from 200 back to 160, so the grid object starts at 160 with the positive width 40.
    Grid.AddObject(O.Line("Back", 200, 60, -40, 0));
    Grid.AddObject(O.Line("D", 0, 0, 50, 30));
    EXPECT_EQ(Bounds(Grid.GetObjectById(0)), u"0,10 100x1");
    EXPECT_EQ(Sides(Grid.GetObjectById(0)), u"T");
    EXPECT_EQ(Bounds(Grid.GetObjectById(1)), u"20,0 1x50");
    EXPECT_EQ(Sides(Grid.GetObjectById(1)), u"L");
    EXPECT_EQ(Bounds(Grid.GetObjectById(2)), u"160,60 40x1");
    const TvekIEMObject* D = Grid.GetObjectById(3);
    EXPECT_FALSE(D->IsText);
    ASSERT_NE(D->Image(), nullptr);
    // The picture reaches half the pen's width beyond the line's ends.
    EXPECT_EQ(D->Image()->Width(), 52);
    EXPECT_EQ(D->Image()->Height(), 32);
    // One pixel is added on each side: 50 + 2 = 52 and 30 + 2 = 32, with the corner moved to
    // -1,-1. Here the negative position is kept, unlike that of a memo lying outside the page.
    EXPECT_EQ(Bounds(D), u"-1,-1 52x32");
    EXPECT_EQ(Sides(D), u"");
    // The line is drawn: not every pixel stayed white.
    const QImage& Image = D->Image()->Image();
    // Both loops test Drawn, so the scan ends at the first pixel that is not opaque white.
    bool Drawn = false;
    for (int y = 0; y < Image.height() && !Drawn; ++y)
        for (int x = 0; x < Image.width() && !Drawn; ++x) Drawn = Image.pixel(x, y) != 0xFFFFFFFFu;
    EXPECT_TRUE(Drawn);
}

// Text stays text unless it is turned (and turned text is asked for as pictures) or its fill is one a
// cell cannot show.
TEST(ExportGrid, TurnedTextAndPatternFillsBecomePicturesWhenAsked) {
    // A turned text becomes a picture only with RotatedImage, and RotatedRightAnglesAsText exempts
    // 90 and -90 but not 45. Gradient and bitmap brushes become pictures only with BrushAsBitmap;
    // a solid brush or none stays text. Text holds the expected outcome.
    const struct {
        int Rotation;
        bool RotatedImage, RightAngles;
        TBrushKind Brush;
        bool BrushAsBitmap, Text;
    } Cases[] = {
        {0, true, false, bkSolid, true, true},      {45, false, false, bkSolid, true, true},
        {45, true, false, bkSolid, true, false},    {-45, true, false, bkSolid, true, false},
        {90, true, true, bkSolid, true, true},      {-90, true, true, bkSolid, true, true},
        {90, true, false, bkSolid, true, false},    {45, true, true, bkSolid, true, false},
        {0, false, false, bkGradient, true, false}, {0, false, false, bkBitmap, true, false},
        {0, false, false, bkGradient, false, true}, {0, false, false, bkNone, true, true},
    };
    for (const auto& C : Cases) {
        Objects O;
        TvekMemoView* M = O.Memo("M", 0, 0, 40, 20, QStringLiteral("Turned"));
        M->SetRotation(C.Rotation);
        M->SetBrushStyle(C.Brush);
        TvekIEMatrix Grid;
        Grid.RotatedImage = C.RotatedImage;
        Grid.RotatedRightAnglesAsText = C.RightAngles;
        Grid.BrushAsBitmap = C.BrushAsBitmap;
        Grid.AddObject(M);
        const TvekIEMObject* Cell = Grid.GetObjectById(0);
        EXPECT_EQ(Cell->IsText, C.Text) << C.Rotation << " " << int(C.Brush);
        // Image and IsText have to agree: a text cell carries no picture, and a picture cell has
        // one.
        EXPECT_EQ(Cell->Image() == nullptr, C.Text) << C.Rotation << " " << int(C.Brush);
    }
}

// The same view goes into two grids, so drawing it for the first must leave its frame and colour
// as they were for the second.
TEST(ExportGrid, PicturesAreDrawnUnlessImagesAreOff) {
    Objects O;
    TvekPictureView* P = O.Picture("Pic", 10, 10, 40, 20);
    P->SetColor(kYellow);
    P->Frame()->SetTyp(kAllSides);
    P->Frame()->SetWidth(3);
    TvekIEMatrix Grid;
    Grid.AddObject(P);
    const TvekIEMObject* Drawn = Grid.GetObjectById(0);
    EXPECT_FALSE(Drawn->IsText);
    ASSERT_NE(Drawn->Image(), nullptr);
    // The picture is the object's pixels, without a spare white column or row.
    EXPECT_EQ(Drawn->Image()->Width(), 40);
    EXPECT_EQ(Drawn->Image()->Height(), 20);
    // The frame is the cell's; the view gets its own width back. The fill is the picture's: a
    // filled cell would show it beside the picture wherever the cell is larger.
    EXPECT_EQ(P->Frame()->Width(), 3);
    EXPECT_EQ(Sides(Drawn), u"LTRB");
    EXPECT_EQ(Drawn->Style->Color, TAlphaColor(0));

    // With images off the object keeps its place as an empty text cell. The fill now has to be the
    // cell's own, since there is no picture to carry it.
    TvekIEMatrix NoImages;
    NoImages.Images = false;
    NoImages.AddObject(P);
    const TvekIEMObject* Plain = NoImages.GetObjectById(0);
    EXPECT_TRUE(Plain->IsText);
    EXPECT_EQ(Plain->Image(), nullptr);
    EXPECT_EQ(Plain->Memo()->Count(), 0);
    EXPECT_EQ(Plain->Style->Color, kYellow);
    EXPECT_EQ(Sides(Plain), u"LTRB");
    EXPECT_EQ(Bounds(Plain), u"10,10 40x20");
}

// What no grid can lay out is cut to its limits (sizes 100,000, positions 10^7 on their page), said
// once for each object and property in the report's errors; a huge picture is drawn with fewer pixels
// that stand for its size.
TEST(ExportGrid, SizesBeyondTheLimitsAreCutAndSaidOnce) {
    Objects O;
    TvekReport Report(nullptr);
    TvekIEMatrix Grid;
    Grid.ErrorReport = &Report;
    Grid.AddObject(O.Memo("Tall", 0, 0, 10, 4294967295.0));
    // Same name and same property as the object before, so the error list must not gain a second
    // line for it.
    Grid.AddObject(O.Memo("Tall", 0, 0, 10, 4294967295.0));
    Grid.AddPage(poPortrait, false, 794, 1123, 0, 0, 0, 0, 0);
    // The position is cut on its own page first and the page offset is added afterwards:
    // 10,000,000 + 100,000.
    Grid.AddObject(O.Memo("Low", 5, 1e15, 10, 10));
    // A negative width is limited by its size: the line ends up with the positive width 100,000,
    // while the message quotes the value as given.
    Grid.AddObject(O.Line("Wide", 0, 0, -1e9, 0));
    TvekPictureView* Pic = O.Picture("Pic", 0, 0, 1e6, 120);
    Grid.AddObject(Pic);
    EXPECT_EQ(Bounds(Grid.GetObjectById(0)), u"0,0 10x100000");
    // Below the first page, which ends where its cut object does.
    EXPECT_EQ(double(Grid.GetObjectById(2)->Top), 100000 + 1e7);
    EXPECT_EQ(double(Grid.GetObjectById(3)->Width), 100000);
    const TvekIEMObject* Drawn = Grid.GetObjectById(4);
    EXPECT_EQ(double(Drawn->Width), 100000);
    ASSERT_NE(Drawn->Image(), nullptr);
    const QImage& Image = Drawn->Image()->Image();
    // At full size a picture of 100,000 by 120 would need 12 million pixels. The product is taken
    // in 64 bits so that the check itself cannot overflow.
    EXPECT_LE(qint64(Image.width()) * Image.height(), 2'100'000);
    // The device pixel ratio makes up for the missing pixels, so the size in page units is still
    // that of the cut object. The tolerances leave room for rounding.
    EXPECT_NEAR(Image.deviceIndependentSize().width(), 100001, 5);
    EXPECT_NEAR(Image.deviceIndependentSize().height(), 121, 3);
    // The report's error list keeps its entries sorted.
    EXPECT_EQ(Report.Errors()->Text().toStdString(),
              "Low: Top 1e+15 lies beyond the limit of 1e+07\n"
              "Pic: Width 1e+06 lies beyond the limit of 100000\n"
              "Tall: Height 4.29497e+09 lies beyond the limit of 100000\n"
              "Wide: Width -1e+09 lies beyond the limit of 100000\n");
    Grid.Prepare();
    // The extreme sizes must not turn into a flood of rows once they have been cut.
    EXPECT_LT(Grid.Height(), 20);
}

// The object is recognised by its name. The test takes it through four states: dropped by default,
// kept when it is non-printable and Printable is off, added without a picture under Background,
// and added with one once BackImage is set as well.
TEST(ExportGrid, PageBackgroundIsDroppedUnlessAskedFor) {
    Objects O;
    TvekPictureView* Back = O.Picture("_pagebackground", 0, 0, 100, 100);
    TvekIEMatrix Grid;
    Grid.AddObject(Back);
    EXPECT_EQ(Grid.GetObjectsCount(), 0);
    // Only a non-printable background is kept when the filter skips non-printable objects.
    Grid.Printable = false;
    Back->SetPrintable(false);
    Grid.AddObject(Back);
    EXPECT_EQ(Grid.GetObjectsCount(), 1);
    Grid.Clear();
    Grid.Background = true;
    Back->SetPrintable(true);
    Grid.AddObject(Back);
    ASSERT_EQ(Grid.GetObjectsCount(), 1);
    EXPECT_EQ(Grid.GetObjectById(0)->Image(), nullptr);
    Grid.BackImage = true;
    Grid.AddObject(Back);
    EXPECT_NE(Grid.GetObjectById(1)->Image(), nullptr);
}

TEST(ExportGrid, AnchorLinksBecomePageNumbers) {
    vekRegisterEngineServices();
    TvekReport Report(nullptr);
    auto* Pages = dynamic_cast<TvekPreviewPages*>(Report.PreviewPages());
    // The cast gives null when the report's pages are of another class, and the calls below would
    // then go through a null pointer.
    ASSERT_NE(Pages, nullptr);
    Pages->AddAnchor(QStringLiteral("Total"));
    // This anchor's own name begins with "#", so its link needs two of them: "##Sub" loses one and
    // then finds "#Sub".
    Pages->AddAnchor(QStringLiteral("#Sub"));
    Objects O;
    const QString Total = u'@' + QString::number(Pages->GetAnchorPage(QStringLiteral("Total")));
    const QString Sub = u'@' + QString::number(Pages->GetAnchorPage(QStringLiteral("#Sub")));
    // The expected text comes from the same lookup, so the test demands that an unknown anchor is
    // still turned into a page link without fixing which number it gets.
    const QString Missing = u'@' + QString::number(Pages->GetAnchorPage(QStringLiteral("Missing")));
    const struct {
        QString URL, Want;
    } Cases[] = {
        {"#Total", Total},     {"##Sub", Sub}, // only the first "#" goes
        {"#Missing", Missing}, {"@3", "@3"},   {"http://x.example/#Total", "http://x.example/#Total"},
    };
    TvekIEMatrix Grid;
    Grid.Report = &Report;
    // Without a report there are no anchors to look up, so each URL has to come through unchanged.
    TvekIEMatrix NoReport;
    for (const auto& Case : Cases) {
        TvekMemoView* M = O.Memo("M", 0, 0, 10, 10);
        M->SetURL(Case.URL);
        Grid.AddObject(M);
        NoReport.AddObject(M);
        EXPECT_EQ(Grid.GetObjectById(Grid.GetObjectsCount() - 1)->URL, Case.Want) << Case.URL.toStdString();
        EXPECT_EQ(NoReport.GetObjectById(NoReport.GetObjectsCount() - 1)->URL, Case.URL);
    }
}

TEST(ExportGrid, StylesAreSharedWhenTheyLookTheSame) {
    Objects O;
    TvekIEMatrix Grid;
    TvekMemoView* A = O.Memo("A", 0, 0, 10, 10);
    TvekMemoView* B = O.Memo("B", 0, 20, 10, 10);
    TvekMemoView* C = O.Memo("C", 0, 40, 10, 10);
    TvekMemoView* D = O.Memo("D", 0, 60, 10, 10);
    // A and B differ only in the thousands separator, which does not count when styles are
    // compared, so they share one. C's decimal separator does count. With D's highlight that makes
    // three styles for four memos.
    for (TvekMemoView* M : {A, B, C}) M->DisplayFormat()->Kind = fkNumeric;
    A->DisplayFormat()->ThousandSeparator = QStringLiteral(",");
    B->DisplayFormat()->ThousandSeparator = QStringLiteral(" ");
    C->DisplayFormat()->DecimalSeparator = QStringLiteral(",");
    // An active highlight replaces the memo's look, so the style must carry the highlight's colour
    // and font size and not the memo's own.
    D->Highlight()->SetActive(true);
    D->Highlight()->SetColor(kRed);
    D->Highlight()->Font()->SetSize(14);
    for (TvekMemoView* M : {A, B, C, D}) Grid.AddObject(M);
    EXPECT_EQ(Grid.GetObjectById(0)->StyleIndex, Grid.GetObjectById(1)->StyleIndex);
    EXPECT_NE(Grid.GetObjectById(0)->StyleIndex, Grid.GetObjectById(2)->StyleIndex);
    EXPECT_EQ(Grid.GetStylesCount(), 3);
    EXPECT_EQ(Grid.GetObjectById(3)->Style->Color, kRed);
    EXPECT_EQ(Grid.GetObjectById(3)->Style->Font->Size(), 14);

    TvekIEMatrix Dots;
    // In dot matrix mode the font size is fixed at 9, even though the active highlight asks for
    // 14.
    Dots.DotMatrix = true;
    Dots.AddObject(D);
    EXPECT_EQ(Dots.GetObjectById(0)->Style->Font->Size(), 9);
}

TEST(ExportGrid, PagesStackAndKeepTheirMargins) {
    Objects O;
    TvekIEMatrix Grid;
    Grid.AddObject(O.Memo("First", 0, 900, 10, 100));
    // The margins come in the order left, top, right, bottom, followed by the page number.
    Grid.AddPage(poLandscape, true, 1123, 794, 10, 11, 20, 21, 0);
    Grid.AddObject(O.Memo("Second", 0, 30, 10, 10));
    Grid.AddPage(poPortrait, true, 794, 1123, 10, 11, 20, 21, 1);
    Grid.AddPage(poPortrait, true, 794, 1123, 10, 11, 20, 21, 2);
    // A page ends where its lowest object ends, not at its paper height. "First" ends at 900 + 100
    // = 1000, so "Second" lands at 1000 + 30 = 1030 and ends its page at 1040.
    EXPECT_EQ(double(Grid.GetObjectById(1)->Top), 1030);
    ASSERT_EQ(Grid.GetPagesCount(), 3);
    EXPECT_EQ(double(Grid.GetPageBreak(0)), 1000);
    EXPECT_EQ(double(Grid.GetPageBreak(1)), 1040);
    EXPECT_EQ(Grid.GetPageOrientation(0), poLandscape);
    EXPECT_EQ(double(Grid.GetPageWidth(0)), 1123);
    EXPECT_EQ(double(Grid.GetPageTMargin(1)), 11);
    EXPECT_EQ(double(Grid.GetPageBMargin(1)), 21);
    // Odd page numbers swap the side margins.
    const double Left[] = {10, 20, 10};
    for (int P = 0; P < 3; ++P) {
        EXPECT_EQ(double(Grid.GetPageLMargin(P)), Left[P]) << P;
        // The two side margins add up to 30 on each page, so the right one follows from the left:
        // 30 - 20 = 10 on the mirrored page.
        EXPECT_EQ(double(Grid.GetPageRMargin(P)), 30 - Left[P]) << P;
        EXPECT_EQ(Grid.GetPageMirrorMargin(P), P == 1) << P;
    }
    // Indexes just outside the range on either side give 0, null or false and must not read past
    // the page list.
    for (int Bad : {-1, 3}) {
        EXPECT_EQ(double(Grid.GetPageBreak(Bad)), 0);
        EXPECT_EQ(Grid.GetIEPages(Bad), nullptr);
        EXPECT_FALSE(Grid.GetPageMirrorMargin(Bad));
    }
}

// A dialog control stands in its cells as a picture-like cell that links to it; only the extents and
// edges take it in, so it moves neither the stacked page nor the grid's own Left and Top.
TEST(ExportGrid, DialogControlBecomesALinkedCellWithoutStyle) {
    Objects O;
    TvekIEMatrix Grid;
    // Ends at 60, so the page added next would push ordinary objects down by 60. The button below
    // keeps its own top of 7.
    Grid.AddObject(O.Memo("Text", 40, 50, 10, 10));
    Grid.AddPage(poPortrait, false, 794, 1123, 0, 0, 0, 0, 0);
    TvekDialogControl Button(nullptr);
    Button.SetBounds(5, 7, 100, 30);
    Grid.AddDialogObject(&Button);
    // Neither a view that is no dialog control nor a null pointer adds anything: the count stays
    // at the memo and the button.
    Grid.AddDialogObject(O.Memo("NotAControl", 0, 0, 10, 10));
    Grid.AddDialogObject(nullptr);
    ASSERT_EQ(Grid.GetObjectsCount(), 2);
    const TvekIEMObject* Cell = Grid.GetObjectById(1);
    EXPECT_FALSE(Cell->IsText);
    // Index 0 is also the index of the first real style, so code that needs to know whether a cell
    // has a style must look at Style and not at StyleIndex.
    EXPECT_EQ(Cell->StyleIndex, 0);
    EXPECT_EQ(Cell->Style, nullptr);
    EXPECT_TRUE(Cell->URL.isEmpty());
    EXPECT_EQ(Cell->Link, &Button);
    EXPECT_EQ(double(Cell->Top), 7) << "placed without the page's offset";
    EXPECT_EQ(double(Grid.MinLeft()), 5);
    EXPECT_EQ(double(Grid.MinTop()), 7);
    EXPECT_EQ(double(Grid.MaxWidth()), 105);
    // Left and Top still come from the memo at 40,50, although MinLeft and MinTop have moved to
    // the button's 5 and 7.
    EXPECT_EQ(double(Grid.Left()), 40);
    EXPECT_EQ(double(Grid.Top()), 50);
    Grid.ShowProgress = false;
    Grid.Prepare();
    // The button's edges are part of the layout, so its corner at 5,7 is the first cell.
    EXPECT_EQ(Grid.GetObject(0, 0), Cell);
}

TEST(ExportGrid, HeaderAndFooterObjectsAreFlagged) {
    TvekPageHeader Header(nullptr);
    TvekPageFooter Footer(nullptr);
    TvekMemoView InHeader(nullptr), InFooter(nullptr);
    // The flags depend on the memo's parent: the grid is told which bands are the page header and
    // footer, and each memo sits in one of them.
    InHeader.SetParent(&Header);
    InFooter.SetParent(&Footer);
    TvekIEMatrix Grid;
    Grid.SetPageHeader(&Header);
    Grid.SetPageFooter(&Footer);
    Grid.AddObject(&InHeader);
    Grid.AddObject(&InFooter);
    EXPECT_TRUE(Grid.GetObjectById(0)->Header);
    EXPECT_FALSE(Grid.GetObjectById(0)->Footer);
    EXPECT_TRUE(Grid.GetObjectById(1)->Footer);
    EXPECT_FALSE(Grid.GetObjectById(1)->Header);
    // The parent links are undone while memos and bands are all still alive.
    InHeader.SetParent(nullptr);
    InFooter.SetParent(nullptr);
}

TEST(ExportGrid, ReplacedPictureIsFreedAndClearKeepsTheExtents) {
    TvekIEMObject Obj;
    // The grid object takes over the bitmap it is given and frees it when another is set or when
    // it is destroyed itself.
    Obj.SetImage(new TBitmap(4, 4));
    Obj.SetImage(new TBitmap(2, 2)); // the first one is freed here, or the leak check fails
    EXPECT_EQ(Obj.Image()->Width(), 2);

    Objects O;
    TvekIEMatrix Grid;
    Quiet(Grid);
    Grid.AddObject(O.Memo("M", 5, 7, 10, 10));
    Grid.AddPage(poPortrait, false, 1, 1, 0, 0, 0, 0, 0);
    Grid.Prepare();
    Grid.Clear();
    EXPECT_EQ(Grid.GetObjectsCount(), 0);
    EXPECT_EQ(Grid.GetPagesCount(), 0);
    EXPECT_EQ(double(Grid.DeltaY()), 0);
    // Outside the grid, as here once it holds no cells, GetCell answers -1 just as it does for an
    // empty cell.
    EXPECT_EQ(Grid.GetCell(0, 0), -1);
    // The extents outlive Clear, so a grid that is cleared after each page still knows the reach
    // of everything added so far: 5 + 10 = 15.
    EXPECT_EQ(double(Grid.MaxWidth()), 15);
    EXPECT_EQ(double(Grid.Left()), 5);
    EXPECT_EQ(double(Grid.Top()), 7);
}

// --- layout ------------------------------------------------------------------------------------------

TEST(ExportGridLayout, LaterObjectCutsTheEarlierOne) {
    Objects O;
    TvekIEMatrix Grid;
    Quiet(Grid).AddObject(O.Memo("A", 0, 0, 100, 20, QStringLiteral("a"), kAllSides));
    Grid.AddObject(O.Memo("B", 50, 0, 100, 20, QStringLiteral("b"), kAllSides));
    Grid.Prepare();
    // The two objects overlap from 50 to 100, and each of their four side edges becomes a column.
    EXPECT_EQ(Positions(Grid, false), u"0 50 100 150");
    EXPECT_EQ(Positions(Grid, true), u"0 20");
    // The object added later wins the shared cells. What is left of A is a new piece with A as its
    // parent, while B is whole and keeps its own identity.
    EXPECT_EQ(Cells(Grid), u"A' B B . | . . . .");
    const TvekIEMObject* Piece = Grid.GetObject(0, 0);
    EXPECT_EQ(Piece->Parent, Grid.GetObjectById(0));
    EXPECT_EQ(Bounds(Piece), u"0,0 50x20");
    ASSERT_EQ(Piece->Memo()->Count(), 1);
    EXPECT_EQ(Piece->Memo()->Get(0), u"a");
    // The text moves into the piece, so a filter that writes both source and pieces does not print
    // it twice.
    EXPECT_EQ(Grid.GetObjectById(0)->Memo()->Count(), 0);
    // The right side is missing because the piece ends at 50, inside A, and not on A's own right
    // edge at 100.
    EXPECT_EQ(Sides(Piece), u"LTB");
    EXPECT_EQ(Sides(Grid.GetObject(1, 0)), u"LTRB");
    // B starts in column 1 and covers two columns, since A's right edge at 100 runs through it.
    EXPECT_EQ(Span(Grid, Grid.GetObject(1, 0)), u"1,0,2,1");
    // One style with four sides serves both A and B, and the piece without its right side needs a
    // second one.
    EXPECT_EQ(Grid.GetStylesCount(), 2);

    // The progress window lives only while the layout runs, and changes nothing.
    TvekIEMatrix Shown;
    ASSERT_TRUE(Shown.ShowProgress);
    Shown.AddObject(O.Memo("A", 0, 0, 100, 20, QStringLiteral("a"), kAllSides));
    Shown.AddObject(O.Memo("B", 50, 0, 100, 20, QStringLiteral("b"), kAllSides));
    Shown.Prepare();
    // The pointer must be cleared once the layout is done, not left pointing at a window that no
    // longer exists.
    EXPECT_EQ(Shown.Progress(), nullptr);
    EXPECT_EQ(Cells(Shown), Cells(Grid));
}

TEST(ExportGridLayout, CoveredAndEmptyObjectsHaveNoCells) {
    Objects O;
    TvekIEMatrix Grid;
    Quiet(Grid).AddObject(O.Memo("Under", 0, 0, 50, 20));
    Grid.AddObject(O.Memo("Over", 0, 0, 50, 20));
    Grid.AddObject(O.Memo("Thin", 20, 0, 0, 20));
    Grid.AddObject(O.Memo("Flat", 0, 10, 50, 0));
    Grid.Prepare();
    // Object 1 lies exactly over object 0, and the other two have no area, so only id 1 is found
    // in the cells.
    EXPECT_EQ(IdsInCells(Grid), std::vector<int>{1});
    // The third field of the span is its number of columns and the fourth its number of rows; an
    // object without area spans none in that direction.
    EXPECT_EQ(Span(Grid, Grid.GetObjectById(2)).section(u',', 2, 2), u"0");
    EXPECT_EQ(Span(Grid, Grid.GetObjectById(3)).section(u',', 3, 3), u"0");
}

TEST(ExportGridLayout, TransparentTextTakesTheFillBelow) {
    for (const bool YellowText : {false, true}) {
        Objects O;
        TvekIEMatrix Grid;
        Quiet(Grid).AddObject(O.Rect("Box", 0, 0, 100, 40, kYellow));
        TvekMemoView* M = O.Memo("M", 10, 10, 50, 20, QStringLiteral("x"));
        if (YellowText) M->Font()->SetColor(kYellow);
        Grid.AddObject(M);
        Grid.Prepare();
        // Yellow text on a yellow fill could not be read, so in that case the fill is not taken
        // over and the colour stays 0. Black text takes the yellow.
        EXPECT_EQ(Grid.GetObjectById(1)->Style->Color, YellowText ? TAlphaColor(0) : kYellow);
        EXPECT_EQ(Grid.GetObjectById(1)->Style->Font->Color(),
                  YellowText ? kYellow : TAlphaColor(0xFF000000u));
    }
}

TEST(ExportGridLayout, TextOnTheEdgeOfAFramedBoxTakesTheBoxFrameThere) {
    Objects O;
    TvekIEMatrix Grid;
    Quiet(Grid).AddObject(O.Rect("Box", 0, 0, 100, 40, kYellow));
    // Covers 60 to 100 across and 0 to 20 down, so it shares the box's top and right edges.
    // "Inside" touches no edge. "Framed" reaches the right and bottom edges but brings a frame of
    // its own.
    Grid.AddObject(O.Memo("Corner", 60, 0, 40, 20, QStringLiteral("top right")));
    Grid.AddObject(O.Memo("Inside", 10, 22, 40, 10, QStringLiteral("inside")));
    Grid.AddObject(O.Memo("Framed", 50, 22, 50, 18, QStringLiteral("own"), TvekFrameTypes{ftLeft}));
    Grid.Prepare();
    const TvekIEMObject* Box = Grid.GetObjectById(0);
    ASSERT_NE(Box, nullptr);
    ASSERT_EQ(Box->Style->FrameTyp, kAllSides) << "the box draws its frame";
    // The text takes the fill below, and the box's frame along the edges it shares with the box, in
    // the box's width and colour: the box's right edge stays whole down the cells the texts win.
    const TvekIEMStyle* Corner = Grid.GetObjectById(1)->Style;
    EXPECT_EQ(Corner->Color, kYellow);
    EXPECT_EQ(Corner->FrameTyp, (TvekFrameTypes{ftTop, ftRight}));
    EXPECT_EQ(Corner->FrameWidth, Box->Style->FrameWidth);
    EXPECT_EQ(Corner->FrameColor, Box->Style->FrameColor);
    EXPECT_TRUE(Grid.GetObjectById(2)->Style->FrameTyp.IsEmpty());
    // A text with a frame of its own keeps it.
    EXPECT_EQ(Grid.GetObjectById(3)->Style->FrameTyp, TvekFrameTypes{ftLeft});
}

TEST(ExportGridLayout, CloseEdgesMergeAndTallRowsSplit) {
    // Edges closer than the inaccuracy merge. 10 and 10.3 are 0.3 apart and leave a single column
    // at 10.3; 10 and 10.5 are exactly 0.5 apart, which no longer counts as close, so both remain.
    const struct {
        double Inaccuracy, Second;
        const char* Columns;
    } Cases[] = {
        {0.5, 10.3, "0 10.3 20.3"},
        {0.5, 10.5, "0 10 10.5 20.5"},
        {0, 10, "0 10 20"}, // equal edges of the same object list are added once
    };
    for (const auto& Case : Cases) {
        Objects O;
        TvekIEMatrix Grid;
        Quiet(Grid).Inaccuracy = Case.Inaccuracy;
        Grid.AddObject(O.Memo("A", 0, 0, 10, 10));
        Grid.AddObject(O.Memo("B", Case.Second, 0, 10, 10));
        Grid.Prepare();
        EXPECT_EQ(Positions(Grid, false), QString::fromLatin1(Case.Columns)) << Case.Second;
    }

    Objects O;
    TvekIEMatrix Grid;
    // Extra edges are put in where a row or column would exceed the limit: 250 becomes 100, 100
    // and 50, and 90 becomes 40, 40 and 10. The memo is not cut by them; it stays one object that
    // spans three by three cells.
    Quiet(Grid).MaxCellHeight = 100;
    Grid.MaxCellWidth = 40;
    Grid.AddObject(O.Memo("Tall", 0, 0, 90, 250));
    Grid.Prepare();
    EXPECT_EQ(Positions(Grid, true), u"0 100 200 250");
    EXPECT_EQ(Positions(Grid, false), u"0 40 80 90");
    EXPECT_EQ(Span(Grid, Grid.GetObjectById(0)), u"0,0,3,3");
}

TEST(ExportGrid, AnchorsFindTheirRowsAndOnlyLinkedOnesAreListed) {
    const struct {
        const char* Anchor;
        const char* Name;
    } Names[] = {
        {"Lace Moray", "vk_Lace_20Moray"}, {"a_b", "vk_a_5Fb"}, {"\xc3\xa9", "vk__C3_A9"}, {"", "vk_"}};
    for (const auto& N : Names)
        EXPECT_EQ(TvekIEMatrix::AnchorName(QString::fromUtf8(N.Anchor)), QLatin1String(N.Name)) << N.Anchor;
    EXPECT_EQ(TvekIEMatrix::PageAnchorName(2), u"vkpage2");

    vekRegisterEngineServices();
    for (const bool EmptyLines : {true, false}) {
        SCOPED_TRACE(EmptyLines);
        TvekReport Report(nullptr);
        auto* Pages = dynamic_cast<TvekPreviewPages*>(Report.PreviewPages());
        ASSERT_NE(Pages, nullptr);
        // The page's top is 10 (its margin): the anchors lie at 60 and 10 among the page's objects.
        Pages->CurPage = 0; // the anchors lie on the first page
        // The position is relative to the page's top edge: 50 + 10 puts it at 60, where the memo
        // "Row" starts.
        Pages->Anchors()->AddAnchor(QStringLiteral("Fish"), 50);
        Pages->Anchors()->AddAnchor(QStringLiteral("Unlinked"), 0);
        Objects O;
        TvekIEMatrix Grid;
        Quiet(Grid).EmptyLines = EmptyLines;
        Grid.Report = &Report;
        TvekMemoView* Link = O.Memo("Link", 0, 10, 10, 20);
        Link->SetURL(QStringLiteral("#fish")); // names compare without case
        Grid.AddObject(Link);
        Grid.AddObject(O.Memo("Row", 0, 60, 10, 20));
        TvekMemoView* Page = O.Memo("Page", 0, 10, 100, 100);
        Grid.AddPageAnchors(Page, 0);
        Grid.Prepare();
        EXPECT_EQ(Grid.GetObjectById(0)->Anchor, u"Fish");
        const int Row = EmptyLines ? 2 : 1; // rows at 10 30 60 80, or without the empty one 10 30 50
        EXPECT_EQ(Grid.GetRowAnchors(Row), QStringList{QStringLiteral("vk_Fish")});
        EXPECT_EQ(Grid.GetRowAnchors(0), QStringList()) << "not linked to";
        // With false as second argument the unlinked anchors are listed too. Page anchors count
        // from 1, so page index 0 gives "vkpage1".
        EXPECT_EQ(Grid.GetRowAnchors(0, false),
                  (QStringList{QStringLiteral("vkpage1"), QStringLiteral("vk_Unlinked")}));
        Grid.Clear();
        EXPECT_EQ(Grid.GetRowAnchors(Row, false), QStringList());
    }
}

TEST(ExportGridLayout, EmptyRowsGoWhenAskedAndTheRowsBelowMoveUp) {
    for (const bool EmptyLines : {true, false}) {
        Objects O;
        TvekIEMatrix Grid;
        Quiet(Grid).EmptyLines = EmptyLines;
        Grid.AddObject(O.Memo("Top", 0, 0, 10, 20));
        Grid.AddObject(O.Memo("Low", 0, 50, 10, 20));
        Grid.Prepare();
        // The strip from 20 to 50 holds no object. When it is dropped, "Low" moves from row 2 to
        // row 1 and from 50 up to 20, which puts the last edge at 40.
        if (EmptyLines) {
            EXPECT_EQ(Positions(Grid, true), u"0 20 50 70");
            EXPECT_EQ(Cells(Grid), u"Top . | . . | Low . | . .");
        } else {
            EXPECT_EQ(Positions(Grid, true), u"0 20 40");
            EXPECT_EQ(Cells(Grid), u"Top . | Low . | . .");
            EXPECT_EQ(Span(Grid, Grid.GetObjectById(1)), u"0,1,1,1");
        }
    }
}

// The rows a page ends at move up with the empty rows removed above them: a break left where it was
// would be met rows after the page's end.
TEST(ExportGridLayout, PageBreaksMoveUpWithTheEmptyRowsRemoved) {
    for (const bool EmptyLines : {true, false}) {
        SCOPED_TRACE(EmptyLines);
        Objects O;
        TvekIEMatrix Grid;
        Quiet(Grid).EmptyLines = EmptyLines;
        Grid.AddObject(O.Memo("Top", 0, 0, 10, 20));
        Grid.AddObject(O.Memo("Low", 0, 50, 10, 20));
        Grid.AddPage(poPortrait, false, 794, 1123, 10, 10, 10, 10, 0);
        Grid.AddObject(O.Memo("Next", 0, 0, 10, 20));
        Grid.AddPage(poPortrait, false, 794, 1123, 10, 10, 10, 10, 1);
        Grid.Prepare();
        EXPECT_EQ(Positions(Grid, true), EmptyLines ? u"0 20 50 70 90" : u"0 20 40 60");
        // The first page ends at 70 and the second at 90. Both pages lie below the removed strip
        // of 30, so both breaks move up by 30, to 40 and 60.
        EXPECT_EQ(double(Grid.GetPageBreak(0)), EmptyLines ? 70 : 40);
        EXPECT_EQ(double(Grid.GetPageBreak(1)), EmptyLines ? 90 : 60);
    }
}

TEST(ExportGridLayout, FillAreaPutsAWhiteObjectUnderEverything) {
    for (const bool Crop : {false, true}) {
        Objects O;
        TvekIEMatrix Grid;
        Quiet(Grid).FillArea = true;
        Grid.CropFillArea = Crop;
        Grid.AddObject(O.Memo("M", 10, 10, 20, 20));
        Grid.Prepare();
        // The background goes in at index 0, below everything else, so the ids of objects added
        // earlier shift by one.
        const TvekIEMObject* Back = Grid.GetObjectById(0);
        EXPECT_EQ(Bounds(Back), Crop ? u"10,10 30x30" : u"0,0 30x30");
        EXPECT_EQ(Back->Style->Color, TAlphaColor(0xFFFFFFFFu));
        EXPECT_EQ(Grid.GetObjectById(1)->Name, u"M");
        if (!Crop) {
            EXPECT_EQ(Positions(Grid, false), u"0 10 30");
            EXPECT_EQ(Grid.GetObject(0, 0)->Parent, Back);
            // The memo cuts the background into pieces. They have no name, so each of them reads
            // as a lone apostrophe.
            EXPECT_EQ(Cells(Grid), u"' ' . | ' M . | . . .");
        }
    }
}

TEST(ExportGridLayout, DoubledFrameLinesAreDroppedOnce) {
    Objects O;
    TvekIEMatrix Grid;
    Quiet(Grid).OptFrames = true;
    Grid.AddObject(O.Memo("A", 0, 0, 50, 20, {}, kAllSides));
    Grid.AddObject(O.Memo("B", 50, 0, 50, 20, {}, kAllSides));
    Grid.AddObject(O.Memo("C", 0, 20, 100, 20, {}, kAllSides));
    TvekMemoView* Thick = O.Memo("D", 0, 40, 100, 20, {}, kAllSides);
    // The frame is wider than C's, so the two lines along their common edge are different and
    // neither may be dropped.
    Thick->Frame()->SetWidth(2);
    Grid.AddObject(Thick);
    Grid.Prepare();
    EXPECT_EQ(Cells(Grid), u"A B . | C C . | D D . | . . .");
    EXPECT_EQ(Sides(Grid.GetObject(0, 0)), u"LTRB");
    // B loses its left side because A, added earlier, already draws the same line at 50.
    EXPECT_EQ(Sides(Grid.GetObject(1, 0)), u"TRB");
    // C shares its top with A and B, and loses it along the whole edge.
    EXPECT_EQ(Sides(Grid.GetObject(0, 1)), u"LRB");
    // D's line is wider than C's, so both are drawn.
    EXPECT_EQ(Sides(Grid.GetObject(0, 2)), u"LTRB");
}

TEST(ExportGridLayout, CutPictureMovesToThePieceThatShowsMostOfIt) {
    Objects O;
    TvekIEMatrix Grid;
    Quiet(Grid).AddObject(O.Picture("Pic", 0, 0, 90, 40));
    Grid.AddObject(O.Memo("Over", 60, 0, 50, 40));
    Grid.Prepare();
    EXPECT_EQ(Cells(Grid), u"Pic' Over Over . | . . . .");
    const TvekIEMObject* Piece = Grid.GetObject(0, 0);
    ASSERT_NE(Piece->Image(), nullptr);
    // The piece is only 60 wide but receives the whole picture of 90, not a cropped copy.
    EXPECT_EQ(Piece->Image()->Width(), 90);
    EXPECT_FALSE(Piece->IsText);
    EXPECT_EQ(Grid.GetObjectById(0)->Image(), nullptr);
    // Having given its picture away, the source turns into an empty text object, so the picture is
    // not written a second time.
    EXPECT_TRUE(Grid.GetObjectById(0)->IsText);
}

TEST(ExportGridLayout, PageWithEveryKindOfObject) {
    Objects O;
    TvekIEMatrix Grid;
    Quiet(Grid);
    Grid.AddObject(O.Rect("Box", 0, 0, 200, 60, kYellow));
    TvekMemoView* Title = O.Memo("T", 10, 10, 100, 30, QStringLiteral("Title"), kAllSides);
    Title->Frame()->SetDropShadow(true);
    Title->Frame()->SetShadowColor(kRed);
    Grid.AddObject(Title);
    Grid.AddObject(O.Line("Rule", 0, 80, 200, 0));
    Grid.AddObject(O.Picture("Pic", 150, 20, 40, 30));
    Grid.AddObject(O.Memo("O", 170, 40, 60, 30, QStringLiteral("over"), kAllSides));
    Grid.Prepare();

    // The columns come from the box (0, 200), the title with its shadow of 4 (10, 14, 106, 110),
    // the picture (150, 190) and the last memo (170, 230). The rows come about the same way, with
    // 80 and 81 for the rule.
    EXPECT_EQ(Positions(Grid, false), u"0 10 14 106 110 150 170 190 200 230");
    EXPECT_EQ(Positions(Grid, true), u"0 10 14 20 36 40 50 60 70 80 81");
    EXPECT_EQ(Cells(Grid), QStringLiteral("Rect' Rect' Rect' Rect' Rect' Rect' Rect' Rect' . . | "
                                          "Rect' T T Rect' Rect' Rect' Rect' Rect' . . | "
                                          "Rect' T T Shadow' Rect' Rect' Rect' Rect' . . | "
                                          "Rect' T T Shadow' Rect' Pic' Pic' Rect' . . | "
                                          "Rect' Rect' Shadow Shadow Rect' Pic' Pic' Rect' . . | "
                                          "Rect' Rect' Rect' Rect' Rect' Pic' O O O . | "
                                          "Rect' Rect' Rect' Rect' Rect' Rect' O O O . | "
                                          ". . . . . . O O O . | "
                                          ". . . . . . . . . . | "
                                          "Rule Rule Rule Rule Rule Rule Rule Rule . . | "
                                          ". . . . . . . . . ."));
    // The shadow shrinks the title to 96x26, so it ends at 106 across and 36 down: columns 1 and
    // 2, rows 1 to 3. The edge at 14 inside it belongs to the shadow strips.
    EXPECT_EQ(Span(Grid, Grid.GetObject(1, 1)), u"1,1,2,3");
    EXPECT_EQ(Span(Grid, Grid.GetObject(6, 5)), u"6,5,3,3");
    EXPECT_EQ(Span(Grid, Grid.GetObject(0, 9)), u"0,9,8,1");
    // The title takes the box's fill; the shadow keeps its own.
    EXPECT_EQ(Grid.GetObject(1, 1)->Style->Color, kYellow);
    EXPECT_EQ(Grid.GetObject(2, 4)->Style->Color, kRed);
    EXPECT_EQ(Sides(Grid.GetObject(1, 1)), u"LTRB");
    EXPECT_EQ(Sides(Grid.GetObject(0, 9)), u"T");
    // The box's pieces keep only the sides on its own edges.
    EXPECT_EQ(Sides(Grid.GetObject(0, 0)), u"LTR");
    EXPECT_EQ(Sides(Grid.GetObject(0, 1)), u"LB");
    EXPECT_EQ(Sides(Grid.GetObject(7, 1)), u"R");
    // The picture is in the piece at its top-left corner; the piece below it is empty.
    EXPECT_NE(Grid.GetObject(5, 3)->Image(), nullptr);
    EXPECT_EQ(Grid.GetObject(5, 5)->Image(), nullptr);
    // Both cells are cut from the same picture object: the part from 20 to 40 is 40 wide, and the
    // part from 40 to 50 only 20.
    EXPECT_EQ(Grid.GetObject(5, 5)->Parent, Grid.GetObject(5, 3)->Parent);
    // Box, title, shadow, rule and picture styles (the second text object shares the title's), the
    // yellow copies of the title and the picture (the last text object shares the first), and the box
    // pieces' side sets LTR, LB, R and B.
    EXPECT_EQ(Grid.GetStylesCount(), 11);
}

// --- the file cache of a stacked grid ---------------------------------------------------------------------

namespace {

// A page of the stacked grid: its objects are made by Fill with page-relative positions.
using PageFill = std::function<void(Objects& O, TvekIEMatrix& Grid, int Page)>;

// Everything a filter reads of a laid-out grid, row after row as the filters read it: positions, cells
// with their object, style and span, row anchors, then the styles.
// With Release, the rows above each row read are given up as the ODS export gives them up.
QStringList Reading(TvekIEMatrix& Grid, bool Release = false) {
    QStringList Out;
    Out << QStringLiteral("size %1 x %2").arg(Grid.Width()).arg(Grid.Height());
    for (int y = 0; y < Grid.Height(); ++y) {
        // 17 significant digits tell any two doubles apart, so even the smallest difference
        // between the paged and the whole grid shows in the text.
        QStringList Row{QString::number(double(Grid.GetYPosById(y)), 'g', 17)};
        for (int x = 0; x < Grid.Width(); ++x) {
            const int Id = Grid.GetCell(x, y);
            const TvekIEMObject* Obj = Grid.GetObject(x, y);
            if (Id < 0 || Obj == nullptr) {
                Row << QStringLiteral(".");
                continue;
            }
            int px = 0, py = 0, dx = 0, dy = 0;
            Grid.GetObjectPos(Id, px, py, dx, dy);
            QString Image;
            if (Obj->Image() != nullptr) {
                const QImage& I = Obj->Image()->Image();
                // The pixels go in as a hash, so a picture that comes back damaged from the file
                // cache changes the line even if its size is right.
                Image = QStringLiteral(" img%1x%2:%3")
                            .arg(I.width())
                            .arg(I.height())
                            .arg(qHashBits(I.constBits(), size_t(I.sizeInBytes())));
            }
            // Style numbers are part of the text: the paged grid must number its styles exactly as
            // the whole grid does, not merely have the same set of them.
            Row << QStringLiteral("%1[%2] s%3 %4,%5,%6,%7%8")
                       .arg(Label(Obj), Obj->Memo()->Text().trimmed())
                       .arg(Obj->StyleIndex)
                       .arg(px)
                       .arg(py)
                       .arg(dx)
                       .arg(dy)
                       .arg(Image);
        }
        Row << Grid.GetRowAnchors(y, false).join(u',');
        Out << Row.join(u' ');
        // Called once row y has been read, and it gives up only the rows above y, so an object
        // that spans down from row y is still there.
        if (Release) Grid.ReleaseRowsBefore(y);
    }
    for (int P = 0; P < Grid.GetPagesCount(); ++P)
        Out << QStringLiteral("break %1 at %2").arg(P).arg(double(Grid.GetPageBreak(P)), 0, 'g', 17);
    for (int I = 0; I < Grid.GetStylesCount(); ++I) {
        const TvekIEMStyle* S = Grid.GetStyleById(I);
        Out << QStringLiteral("style %1: fill %2 font %3 sides %4")
                   .arg(I)
                   .arg(quint32(S->Color), 0, 16)
                   .arg(quint32(S->Font->Color()), 0, 16)
                   .arg(S->FrameTyp.Bits());
    }
    return Out;
}

// Released: read once with the rows given up as they are passed, after which the top is gone.
QStringList StackedReading(int Pages, const PageFill& Fill, bool Paged, bool EmptyLines = true,
                           bool Released = false) {
    // Declared before the grid, so the views outlive the grid that was filled from them.
    Objects O;
    TvekIEMatrix Grid;
    Quiet(Grid);
    // Paging needs an inaccuracy above zero; with 0 the grid would stay in memory and the check on
    // Paged below would fail.
    Grid.Inaccuracy = 0.5;
    Grid.OptFrames = true;
    Grid.EmptyLines = EmptyLines;
    Grid.PagedFileCache = Paged;
    for (int P = 0; P < Pages; ++P) {
        // Position 0 is the top of the page now being filled, since AddPage is called only after
        // the page's objects.
        Grid.AddAnchor(TvekIEMatrix::PageAnchorName(P + 1), 0);
        Fill(O, Grid, P);
        Grid.AddPage(poPortrait, false, 794, 1123, 10, 10, 10, 10, P);
    }
    // Whether the grid pages is already settled here, before the layout, because pages are moved
    // out while they are being added.
    EXPECT_EQ(Grid.Paged(), Paged);
    Grid.Prepare();
    if (Released) {
        QStringList Result = Reading(Grid, true);
        // Rows that were given up must be reported as an error and not read as empty cells.
        EXPECT_THROW(Grid.GetCell(0, 0), EReadError);
        return Result;
    }
    QStringList Result = Reading(Grid);
    // A second reading from the top lays the batches out again, as they were.
    if (Paged) EXPECT_EQ(Reading(Grid), Result);
    return Result;
}

} // namespace

TEST(ExportGridFileCache, PagedGridReadsAsTheWholeGrid) {
    const struct {
        const char* What;
        int Pages;
        bool EmptyLines;
        PageFill Fill;
    } Cases[] = {
        {"pages apart, one batch each", 4, true,
         [](Objects& O, TvekIEMatrix& G, int P) {
             // Starts 10 below the page's top while the last row ends at 100, so a gap of 10 parts
             // the content of one page from the next, far more than the inaccuracy of 0.5.
             G.AddObject(O.Memo("Head", 0, 10, 300, 20, QStringLiteral("Page %1").arg(P + 1), kAllSides));
             for (int R = 0; R < 3; ++R)
                 G.AddObject(O.Memo("Row", 40 * (P % 2), 40 + 20 * R, 120, 20, QString::number(R)));
             // Lies at the top of the second row, 40 + 20 = 60, so the reading shows it there on
             // each page.
             G.AddAnchor(QStringLiteral("vk_row%1").arg(P), 60);
         }},
        {"pages touching: one batch, frames meet across the break", 3, true,
         [](Objects& O, TvekIEMatrix& G, int P) {
             G.AddObject(O.Memo("Box", 0, 0, 200, 30, QStringLiteral("box %1").arg(P), kAllSides));
             // Ends at 60, exactly where the next page's "Box" begins. The doubled line between
             // them can be dropped only if both pages are laid out together.
             G.AddObject(O.Memo("Low", 0, 30, 200, 30, QStringLiteral("low %1").arg(P), kAllSides));
         }},
        {"pages closer than the inaccuracy", 3, true,
         [](Objects& O, TvekIEMatrix& G, int P) {
             // The first memo ends at 20.25 and the next one starts at 20.5. That is less than 0.5
             // apart, so the two edges merge although they belong to different pages.
             G.AddObject(O.Memo("Near", 0, 0.25, 100, 20, QStringLiteral("near %1").arg(P)));
         }},
        {"a style of the last page's layout comes before the cut and frame styles of the first", 3, true,
         [](Objects& O, TvekIEMatrix& G, int P) {
             if (P == 0) {
                 // Only the first page has an object that gets cut and two frames that meet at 80,
                 // so only there do the cut and the frame removal create new styles.
                 G.AddObject(O.Memo("Cut", 0, 10, 200, 40, QStringLiteral("cut"), kAllSides));
                 G.AddObject(O.Memo("Over", 100, 10, 100, 40, QStringLiteral("over")));
                 G.AddObject(O.Memo("Top", 0, 60, 100, 20, QStringLiteral("top"), kAllSides));
                 G.AddObject(O.Memo("Under", 0, 80, 100, 20, QStringLiteral("under"), kAllSides));
             }
             G.AddObject(O.Memo("Plain", 0, 120, 100, 20, QStringLiteral("plain %1").arg(P)));
             if (P == 2) {
                 // Only the last page has a transparent text over a fill, which needs a yellow
                 // copy of its style. The whole grid gives that copy a lower number than the first
                 // page's cut and frame styles, and the paged grid must arrive at the same order.
                 G.AddObject(O.Rect("Fill", 0, 150, 200, 40, kYellow));
                 G.AddObject(O.Memo("OnFill", 10, 160, 100, 20, QStringLiteral("on fill")));
             }
         }},
        {"empty rows removed move every later batch up", 4, false,
         [](Objects& O, TvekIEMatrix& G, int P) {
             G.AddObject(O.Memo("A", 0, 10, 100, 20, QStringLiteral("a %1").arg(P)));
             // The gap below "A" grows with the page, 40, 45, 50 and 55, so a wrong sum of the
             // rows removed so far shows in the later positions. The anchor sits at the top of "B"
             // and has to move with it.
             G.AddObject(O.Memo("B", 0, 70 + P * 5, 100, 20, QStringLiteral("b %1").arg(P)));
             G.AddAnchor(QStringLiteral("vk_b%1").arg(P), 70 + P * 5);
         }},
        {"pictures and lines", 2, true,
         [](Objects& O, TvekIEMatrix& G, int P) {
             G.AddObject(O.Picture("Pic", 20, 10, 40, 30));
             G.AddObject(O.Line("Rule", 0, 50, 200, 0));
             // A shape without fill, which enters the grid as four separate line objects.
             G.AddObject(O.Rect("Frame", 0, 60, 100, 20, 0));
             G.AddObject(O.Memo("Text", 0, 90 + P, 100, 20, QStringLiteral("t")));
         }},
        {"pictures too large for one packed run of pages: the pages spread over several", 3, true,
         [](Objects& O, TvekIEMatrix& G, int P) {
             G.AddObject(O.Memo("Above", 0, 10, 100, 20, QStringLiteral("above %1").arg(P)));
             // The memos above and below frame the large picture, so a page put back together
             // wrongly also shows in their cells.
             G.AddObject(O.Picture("Large", 0, 40, 400, 400));
             G.AddObject(O.Memo("Below", 0, 450, 100, 20, QStringLiteral("below %1").arg(P)));
         }},
        {"texts and names within a byte a unit and beyond it", 2, true,
         [](Objects& O, TvekIEMatrix& G, int P) {
             // Each character here lies at or below U+00FF, so one byte a unit is enough. The next
             // memo goes beyond that, and its last symbol takes two UTF-16 units.
             G.AddObject(O.Memo("Latin", 0, 10, 100, 20, QStringLiteral("caf\u00E9 \u00FF%1").arg(P)));
             G.AddObject(
                 O.Memo("Wide", 0, 40, 100, 20, QStringLiteral("\u20AC \u65E5\u672C \U0001F600 %1").arg(P)));
             // U+0100 is the first character that no longer fits one byte. Here it stands in the
             // name; in the next memo the name fits and the text does not.
             G.AddObject(O.Memo(QStringLiteral("N\u00E4me\u0100"), 0, 70, 100, 20));
             G.AddObject(O.Memo(QStringLiteral("Sp\u00E4t"), 0, 100, 100, 20, QStringLiteral("\u0100")));
             G.AddAnchor(QStringLiteral("vk_\u00E9%1").arg(P), 40);
         }},
        {"a page without objects between two", 3, true,
         [](Objects& O, TvekIEMatrix& G, int P) {
             // Page 1 gets an anchor and a page break but no object, so it has no rows of its own.
             if (P != 1) G.AddObject(O.Memo("Only", 0, 10, 100, 20, QStringLiteral("p%1").arg(P)));
         }},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        // The grid kept in memory is the reference, so the cases need no expected values written
        // out by hand.
        const QStringList Whole = StackedReading(Case.Pages, Case.Fill, false, Case.EmptyLines);
        EXPECT_EQ(StackedReading(Case.Pages, Case.Fill, true, Case.EmptyLines), Whole);
    }
}

TEST(ExportGridFileCache, RowsGivenUpAsTheyAreReadReadAsTheWholeGridAndCannotBeReadAgain) {
    const PageFill Apart = [](Objects& O, TvekIEMatrix& G, int P) {
        G.AddObject(O.Memo("Head", 0, 10, 300, 20, QStringLiteral("Page %1").arg(P + 1), kAllSides));
        for (int R = 0; R < 3; ++R) G.AddObject(O.Memo("Row", 0, 40 + 20 * R, 120, 20, QString::number(R)));
    };
    // The left side pages and gives its rows up while reading; the right side stays in memory.
    EXPECT_EQ(StackedReading(5, Apart, true, true, true), StackedReading(5, Apart, false));
    // A grid kept in memory gives nothing up.
    Objects O;
    TvekIEMatrix Whole;
    Quiet(Whole);
    Whole.AddObject(O.Memo("A", 0, 0, 10, 10, QStringLiteral("a")));
    Whole.Prepare();
    // Row 5 lies beyond this grid's two rows, so a grid that did give rows up would lose the memo
    // here.
    Whole.ReleaseRowsBefore(5);
    EXPECT_EQ(Label(Whole.GetObject(0, 0)), u"A");
}

TEST(ExportGridFileCache, StaysInMemoryWhenItCannotPage) {
    for (const bool FillArea : {false, true}) {
        TvekIEMatrix Grid;
        Quiet(Grid);
        Grid.PagedFileCache = true;
        Grid.FillArea = FillArea;
        // Without inaccuracy equal positions stay apart, so pages could share a position: no paging.
        Grid.Inaccuracy = FillArea ? 0.5 : 0;
        Objects O;
        Grid.AddObject(O.Memo("A", 0, 0, 10, 10, QStringLiteral("a")));
        Grid.AddPage(poPortrait, false, 794, 1123, 10, 10, 10, 10, 0);
        EXPECT_FALSE(Grid.Paged());
        // Asking for the file cache in vain must do no harm: the layout and the cells work as
        // usual.
        Grid.Prepare();
        EXPECT_EQ(Label(Grid.GetObject(0, 0)), u"A");
    }
    // The grid a filter clears at every page never pages.
    TvekIEMatrix PerPage;
    Quiet(PerPage);
    PerPage.PagedFileCache = true;
    PerPage.Inaccuracy = 0.5;
    Objects O;
    PerPage.AddObject(O.Memo("A", 0, 0, 10, 10, QStringLiteral("a")));
    // No AddPage call comes before the layout, so the grid stays in memory although its other
    // settings would allow paging.
    PerPage.Prepare();
    EXPECT_FALSE(PerPage.Paged());
}
