/*
 * Collects the objects of report pages into one tall grid that exports read cell by cell.
 * AddObject sorts a view into text, straight line, rectangle or picture, shares its style through
 * FIEMStyleList, and AddPlacement stores it and notes its edges as candidate column and row
 * positions. AddPage has to come before the objects of its page, since it moves FDeltaY, the
 * offset that stacks pages below each other. Anchors are gathered along the way and get their rows
 * from PlaceAnchors once the row positions stand. The access methods translate row numbers while
 * the grid is held in batches.
 */
#include "export/vekExportMatrix.h"

#include "core/objects/vekDialogControls.h"
#include "core/objects/vekShapes.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekRes.h"
#include "engine/vekPreviewPages.h"
#include "rtl/Format.h"
#include "rtl/Variant.h"
#include <QtGui/QImage>
#include <algorithm>
#include <cmath>

namespace vekora {

namespace {

// The page background object the export driver hands over before the bands.
const QString kPageBackground = QStringLiteral("_pagebackground");

bool IsMemo(const TvekView* Obj) {
    return Obj->InheritsFrom(TvekCustomMemoView::StaticClass());
}

bool IsLineView(const TvekView* Obj) {
    return Obj->InheritsFrom(TvekCustomLineView::StaticClass());
}

long double RoundHalfEven(long double Value) {
    return std::nearbyint(Value);
}

// The largest size, and position on its page, of an object the grid lays out, in 1/96 inch: what a
// template or a stored page may give. Beyond them a spreadsheet would be split into millions of rows
// and a picture would not fit in memory.
constexpr long double kMostSize = 100000;
// Measured from the top of the object's own page, not of the whole grid; see the Base argument in
// BoundExtents.
constexpr long double kMostPosition = 10000000;
// An object's picture holds at most this many pixels; a larger one is drawn smaller, and its
// device pixel ratio tells the size it stands for.
constexpr long double kMostPicturePixels = 2'000'000;

} // namespace

// Decides how a view enters the grid. AddStyle and AddObject both ask it and must get the same
// answer, so it may depend only on the view and the export's settings. A memo that cannot stay
// text falls through to Other and is drawn as a picture.
TvekIEMatrix::TViewKind TvekIEMatrix::Classify(TvekView* Obj) const {
    if (IsMemo(Obj)) {
        auto* Memo = static_cast<TvekCustomMemoView*>(Obj);
        // The remainder of a negative angle is negative in C++, hence the second step: -90 becomes
        // 270 and 450 becomes 90.
        const int Turn = ((Memo->Rotation() % 360) + 360) % 360;
        const bool AsText =
            Turn == 0 || !RotatedImage || (RotatedRightAnglesAsText && (Turn == 90 || Turn == 270));
        // The comparison relies on the order of the brush styles: the gradient and those declared
        // after it count as too rich for a plain cell colour.
        if (!(Memo->BrushStyle() >= bkGradient && BrushAsBitmap) && AsText) return TViewKind::Text;
    }
    // Only straight lines are cell borders; a diagonal one becomes a picture.
    if (IsLineView(Obj) && (Obj->Width() == 0 || Obj->Height() == 0)) return TViewKind::Line;
    if (Obj->InheritsFrom(TvekShapeView::StaticClass()) &&
        static_cast<TvekShapeView*>(Obj)->FShape == skRectangle)
        return TViewKind::Rect;
    return TViewKind::Other;
}

// --- styles -----------------------------------------------------------------------------------------

TvekIEMStyle::TvekIEMStyle()
    : Font(std::make_unique<TvekFont>()), FDisplayFormat(std::make_unique<TvekFormat>()) {}

TvekIEMStyle::~TvekIEMStyle() = default;

// Copies field by field. A field added to the style has to be added here and to the comparison in
// AddStyleInternal, or copies lose it and differing styles are merged.
void TvekIEMStyle::Assign(const TvekIEMStyle* Style) {
    Font->Assign(Style->Font.get());
    LineSpacing = Style->LineSpacing;
    ParagraphGap = Style->ParagraphGap;
    GapX = Style->GapX;
    GapY = Style->GapY;
    CharSpacing = Style->CharSpacing;
    VAlign = Style->VAlign;
    HAlign = Style->HAlign;
    FrameTyp = Style->FrameTyp;
    FrameWidth = Style->FrameWidth;
    FrameColor = Style->FrameColor;
    FrameStyle = Style->FrameStyle;
    Color = Style->Color;
    Rotation = Style->Rotation;
    BrushStyle = Style->BrushStyle;
    WordBreak = Style->WordBreak;
    WordWrap = Style->WordWrap;
    Charset = Style->Charset;
    SetDisplayFormat(Style->DisplayFormat());
}

// The format object stays the style's own and only takes over the values; the cast is there
// because Assign wants a non-const pointer.
void TvekIEMStyle::SetDisplayFormat(const TvekFormat* Value) {
    FDisplayFormat->Assign(const_cast<TvekFormat*>(Value));
}

// --- objects ----------------------------------------------------------------------------------------

TvekIEMObject::TvekIEMObject() : FMemo(std::make_unique<TvekWideStrings>()) {}

TvekIEMObject::~TvekIEMObject() = default;

// Takes ownership of Value; null drops the picture. The test for the same pointer matters, as
// reset would otherwise delete the very picture it is to keep.
void TvekIEMObject::SetImage(TBitmap* Value) {
    // Freeing the old picture here keeps a replaced picture from leaking.
    if (FImage.get() != Value) FImage.reset(Value);
}

TvekIEMObjectList::TvekIEMObjectList() = default;
TvekIEMObjectList::~TvekIEMObjectList() = default;

// --- the grid ---------------------------------------------------------------------------------------

TvekIEMatrix::TvekIEMatrix(bool UseFileCache, const QString& TempDir)
    : FFontList(std::make_unique<TStringList>()) {
    Q_UNUSED(UseFileCache);
    Q_UNUSED(TempDir);
}

TvekIEMatrix::~TvekIEMatrix() {
    Clear();
}

void TvekIEMatrix::Clear() {
    // Objects go before styles because each placed view's Style is a bare pointer into the style
    // list.
    FIEMObjectList.clear();
    FIEMStyleList.clear();
    FXPos.clear();
    FYPos.clear();
    FPages.clear();
    FFontList->Clear();
    FMatrix.clear();
    FDeltaY = 0;
    FAnchors.clear();
    FLinkedAnchors.clear();
    FPaging.reset();
    FInLayout = false;
}

// --- anchors ----------------------------------------------------------------------------------------

QString TvekIEMatrix::AnchorName(const QString& Anchor) {
    // Letters and digits stay, every other UTF-8 byte becomes an underscore and two hex digits:
    // "Total 1" gives "vk_Total_201". The underscore itself is written as "_5F", so two different
    // names cannot end up the same. The "vk_" start also keeps these names apart from those of
    // PageAnchorName.
    QString Result = QStringLiteral("vk_");
    for (const char B : Anchor.toUtf8()) {
        // Where char is signed, bytes above 127 would be negative and print as long hex numbers;
        // the cast keeps them at two digits.
        const uchar C = uchar(B);
        if ((C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'))
            Result += QChar(C);
        else
            Result += QStringLiteral("_%1").arg(uint(C), 2, 16, QLatin1Char('0')).toUpper();
    }
    return Result;
}

QString TvekIEMatrix::PageAnchorName(int Page) {
    // Page counts from 1. AddPageAnchors and the "@" links in AddObject both build their names
    // here, so that link and target match.
    return QStringLiteral("vkpage%1").arg(Page);
}

void TvekIEMatrix::AddAnchor(const QString& Target, long double Top) {
    // The position is in grid coordinates, so AddPage must already have set FDeltaY for this page.
    // Row stays -1 until PlaceAnchors runs.
    FAnchors.push_back({Target, FDeltaY + (Top < 0 ? 0 : Top), -1});
}

// Index counts from 0, as the stored "page" property is compared with it. The page's own anchor is
// added in any case; the named ones need a report whose pages are TvekPreviewPages.
void TvekIEMatrix::AddPageAnchors(TvekComponent* Page, int Index) {
    if (Page == nullptr) return;
    const long double PageTop = Page->Top();
    AddAnchor(PageAnchorName(Index + 1), 0);
    auto* Pages = Report != nullptr ? dynamic_cast<TvekPreviewPages*>(Report->PreviewPages()) : nullptr;
    if (Pages == nullptr) return;
    TvekXMLItem* Root = Pages->Anchors()->Root();
    for (int I = 0; I < Root->Count(); ++I) {
        TvekXMLItem* Item = Root->Items(I);
        if (Item->Prop(QStringLiteral("page")).toInt() != Index) continue;
        const QString Text = Item->Prop(QStringLiteral("text"));
        // A link finds the last anchor of a name; only that one becomes a target, so names stay unique.
        if (Pages->Anchors()->FindAnchor(Text) != Item) continue;
        AddAnchor(AnchorName(Text), PageTop + Item->Prop(QStringLiteral("top")).toDouble());
    }
}

// Needs the final row positions. With positions 0, 20, 40 and 60 (FHeight 4) an anchor at 45 gets
// row 2, and so does one at 70, because the last position is only the bottom edge. Inaccuracy lets
// an anchor a hair above a row's start still count to that row.
void TvekIEMatrix::PlaceAnchors() {
    for (TAnchor& A : FAnchors) {
        // The row that holds the anchor's position: the last one starting at or above it.
        int Row = 0;
        while (Row + 1 < FHeight - 1 && GetYPosById(Row + 1) <= A.Top + Inaccuracy) ++Row;
        A.Row = Row;
    }
}

QStringList TvekIEMatrix::GetRowAnchors(int y, bool LinkedOnly) const {
    QStringList Result;
    // A batch holds the anchors of its own rows.
    if (FPaging && !FInLayout) y = LocalRow(y, false);
    // With LinkedOnly an anchor is left out unless AddObject has met a link to it, so this answer
    // is complete only after the objects that may link to it were added.
    for (const TAnchor& A : FAnchors)
        if (A.Row == y && (!LinkedOnly || FLinkedAnchors.contains(A.Target))) Result << A.Target;
    return Result;
}

// Adds a position unless an equal one is among the last 100. An equal value further back is not
// seen, so the list may hold duplicates: in a list of 150 entries the first 50 are not looked at.
// Values must match exactly; near ones both stay.
void TvekIEMatrix::AddPos(std::vector<std::unique_ptr<TvekIEMPos>>& List, long double Value) {
    // Only the last entries are searched: objects arrive roughly in order, and Prepare sorts anyway.
    const size_t From = List.size() > 100 ? List.size() - 100 : 0;
    // Counts from one past the end and reads I - 1, since an unsigned index counted down to 0
    // would wrap round.
    for (size_t I = List.size(); I > From; --I)
        if (List[I - 1]->Value == Value) return;
    auto Pos = std::make_unique<TvekIEMPos>();
    Pos->Value = Value;
    List.push_back(std::move(Pos));
}

// The index returned is the object's id, which GetObjectById and GetObjectPos take and the cells
// hold.
int TvekIEMatrix::AddInternalObject(std::unique_ptr<TvekIEMObject> Obj, int x, int y, int dx, int dy) {
    auto Placement = std::make_unique<TvekIEMObjectList>();
    Placement->Obj = std::move(Obj);
    Placement->x = x;
    Placement->y = y;
    Placement->dx = dx;
    Placement->dy = dy;
    FIEMObjectList.push_back(std::move(Placement));
    return int(FIEMObjectList.size()) - 1;
}

// Notes both edges of the object on each axis, so one with Left 10 and Width 30 gives the column
// positions 10 and 40. The extents grow too; AddPage starts the next page at FMaxHeight. Sizes
// must be final by now, as later changes would not reach the position lists.
void TvekIEMatrix::AddPlacement(std::unique_ptr<TvekIEMObject> Obj) {
    const long double L = Obj->Left, T = Obj->Top, W = Obj->Width, H = Obj->Height;
    FMaxHeight = std::max(FMaxHeight, T + H);
    FMaxWidth = std::max(FMaxWidth, L + W);
    FMinLeft = std::min(FMinLeft, L);
    FMinTop = std::min(FMinTop, T);
    AddPos(FXPos, L);
    AddPos(FXPos, L + W);
    AddPos(FYPos, T);
    AddPos(FYPos, T + H);
    // Column, row and spans are only initial values here; the cells an object covers are not known
    // until the positions are sorted.
    AddInternalObject(std::move(Obj), 0, 0, 1, 1);
}

// Styles are shared between objects, so a change for one object has to be made on a copy. The copy
// goes through AddStyleInternal and may come out as an equal style already in the list.
void TvekIEMatrix::SetStyleCopy(TvekIEMObject* Obj, const TvekIEMStyle* From,
                                const std::function<void(TvekIEMStyle& Copy)>& Change) {
    auto Copy = std::make_unique<TvekIEMStyle>();
    Copy->Assign(From);
    Change(*Copy);
    Obj->StyleIndex = AddStyleInternal(std::move(Copy));
    // This pointer survives later additions: the list holds pointers to the styles, so its growth
    // moves no style.
    Obj->Style = FIEMStyleList[size_t(Obj->StyleIndex)].get();
}

// Returns the index of an equal style, in which case the one passed in is freed, or appends it.
// After the call the caller must reach the style through the index.
int TvekIEMatrix::AddStyleInternal(std::unique_ptr<TvekIEMStyle> Style) {
    const TvekIEMStyle* S = Style.get();
    for (size_t I = 0; I < FIEMStyleList.size(); ++I) {
        const TvekIEMStyle* T = FIEMStyleList[I].get();
        // The thousand separator does not take part: it never changes how a cell looks.
        if (T->Font->Size() == S->Font->Size() && T->HAlign == S->HAlign && T->VAlign == S->VAlign &&
            T->Font->Color() == S->Font->Color() && T->Font->Name() == S->Font->Name() &&
            T->Font->Style() == S->Font->Style() && T->FrameTyp == S->FrameTyp &&
            T->FrameWidth == S->FrameWidth && T->FrameColor == S->FrameColor &&
            T->FrameStyle == S->FrameStyle && T->Color == S->Color &&
            T->DisplayFormat()->Kind == S->DisplayFormat()->Kind &&
            T->DisplayFormat()->DecimalSeparator == S->DisplayFormat()->DecimalSeparator &&
            T->DisplayFormat()->FormatStr == S->DisplayFormat()->FormatStr &&
            T->LineSpacing == S->LineSpacing && T->GapX == S->GapX && T->GapY == S->GapY &&
            T->ParagraphGap == S->ParagraphGap && T->CharSpacing == S->CharSpacing &&
            T->Charset == S->Charset && T->WordBreak == S->WordBreak && T->Rotation == S->Rotation &&
            T->WordWrap == S->WordWrap && T->BrushStyle == S->BrushStyle)
            return int(I);
    }
    FIEMStyleList.push_back(std::move(Style));
    // Only a new style is noted; reuse of an old one leaves the layout's styles as they were.
    NoteLayoutStyle();
    return int(FIEMStyleList.size()) - 1;
}

// Builds the style for the view's kind and returns its index, or -1 for a rectangle, which gets no
// cell of its own.
int TvekIEMatrix::AddStyle(TvekView* Obj) {
    auto Style = std::make_unique<TvekIEMStyle>();
    TvekFrame* Frame = Obj->Frame();
    const TViewKind Kind = Classify(Obj);
    const bool Text = Kind == TViewKind::Text, Line = Kind == TViewKind::Line, Rect = Kind == TViewKind::Rect;
    if (Text) {
        auto* Memo = static_cast<TvekCustomMemoView*>(Obj);
        TvekHighlight* Highlight = Memo->Highlight();
        // An active highlight replaces only font and colour; alignment, gaps, frame and format
        // still come from the memo.
        if (Highlight->Active() && Highlight->Font() != nullptr) {
            Style->Font->Assign(Highlight->Font());
            Style->Color = Highlight->Color();
        } else {
            Style->Font->Assign(Memo->Font());
            Style->Color = Memo->Color();
        }
        if (DotMatrix) Style->Font->SetSize(9);
        Style->SetDisplayFormat(Memo->DisplayFormat());
        Style->HAlign = Memo->HAlign();
        Style->VAlign = Memo->VAlign();
        Style->LineSpacing = Memo->LineSpacing();
        Style->GapX = Memo->GapX();
        Style->GapY = Memo->GapY();
        Style->CharSpacing = Memo->CharSpacing();
        Style->ParagraphGap = Memo->ParagraphGap();
        Style->WordBreak = Memo->WordBreak();
        Style->FrameTyp = Frame->Typ();
        Style->FrameWidth = float(Frame->Width());
        Style->FrameColor = Frame->Color();
        Style->FrameStyle = Frame->Style();
        Style->Rotation = Memo->Rotation();
        Style->BrushStyle = Memo->BrushStyle();
        Style->WordWrap = Memo->WordWrap();
    } else if (Line) {
        Style->Color = Obj->Color();
        // A vertical line becomes a cell's left border and a horizontal one its top border. If
        // both sizes are 0 the width is tested first, so the left border wins.
        if (Obj->Width() == 0)
            Style->FrameTyp = TvekFrameTypes{ftLeft};
        else if (Obj->Height() == 0)
            Style->FrameTyp = TvekFrameTypes{ftTop};
        Style->FrameWidth = float(Frame->Width());
        Style->FrameColor = Frame->Color();
        Style->FrameStyle = Frame->Style();
        Style->Font->SetName(QStringLiteral("Arial"));
        Style->Font->SetSize(1);
    } else if (Rect) {
        // AddObject replaces the rectangle with a memo or four lines, and those bring their own
        // styles.
        return -1;
    } else {
        Style->Font->Assign(Obj->Font());
        if (DotMatrix) Style->Font->SetSize(9);
        // A view that becomes a picture draws its own fill there: the cell under it stays clear, so
        // the fill shows nowhere the view does not paint it (beside a shape, round an ellipse).
        const bool Picture = Images && !(Obj->Name() == kPageBackground && !BackImage);
        Style->Color = Picture ? TAlphaColor(0) : Obj->Color();
        Style->FrameWidth = float(Frame->Width());
        Style->FrameColor = Frame->Color();
        Style->FrameStyle = Frame->Style();
        // A diagonal line's frame describes its pen, so it must not turn into borders round the
        // cell.
        if (!IsLineView(Obj)) Style->FrameTyp = Frame->Typ();
    }
    return AddStyleInternal(std::move(Style));
}

// Splits a memo with a shadow into the body and two plain strips. For a memo at 0, 0 of 100 by 50
// with a shadow of 4, the body is 96 by 46, the right strip lies at 96, 4 with 4 by 46 and the
// bottom strip at 4, 46 with 96 by 4. The strips share the lower right corner.
void TvekIEMatrix::AddDropShadow(TvekView* Obj) {
    TvekFrame* Frame = Obj->Frame();
    const double S = Frame->ShadowWidth();
    const double W = Obj->Width(), H = Obj->Height();
    Obj->SetWidth(W - S);
    Obj->SetHeight(H - S);
    // AddObject sends memos with a shadow here, so without this the call below would recurse
    // without end.
    Frame->SetDropShadow(false);
    try {
        AddObject(Obj);
    } catch (...) {
        // The view belongs to the caller, so its size and shadow are put back on failure as well.
        Obj->SetWidth(W);
        Obj->SetHeight(H);
        Frame->SetDropShadow(true);
        throw;
    }
    Obj->SetWidth(W);
    Obj->SetHeight(H);
    Frame->SetDropShadow(true);

    // One temporary view serves both strips: AddObject reads its values and keeps no pointer to
    // it.
    TvekMemoView Shadow(nullptr);
    Shadow.SetName(QStringLiteral("Shadow"));
    Shadow.Font()->SetSize(1);
    Shadow.SetColor(Frame->ShadowColor());
    const double L = Obj->AbsLeft(), T = Obj->AbsTop();
    Shadow.SetBounds(L + W - S, T + S, S, H - S);
    AddObject(&Shadow);
    Shadow.SetBounds(L + S, T + H - S, W - S, S);
    AddObject(&Shadow);
}

// Replaces a rectangle shape by objects a grid can show as cells. The substitutes are no shape
// views, so adding them does not lead back here.
void TvekIEMatrix::AddShapeSubstitutes(TvekView* Obj) {
    const double L = Obj->AbsLeft(), T = Obj->AbsTop(), W = Obj->Width(), H = Obj->Height();
    if (Obj->Color() == 0) {
        // No fill: the four sides as lines.
        TvekCustomLineView Line(nullptr);
        Line.SetName(QStringLiteral("Line"));
        Line.Frame()->Assign(Obj->Frame());
        // Left, top, width and height of each side. A shape at 10, 20 of 100 by 50 gives the top
        // 10, 20, 100, 0, the left 10, 20, 0, 50, the bottom 10, 70, 100, 0 and the right 110, 20,
        // 0, 50. One size is 0 each time, so Classify sees straight lines and makes borders of
        // them.
        const double Sides[4][4] = {{L, T, W, 0}, {L, T, 0, H}, {L, T + H, W, 0}, {L + W, T, 0, H}};
        for (const auto& Side : Sides) {
            Line.SetBounds(Side[0], Side[1], Side[2], Side[3]);
            AddObject(&Line);
        }
        return;
    }
    TvekMemoView Rect(nullptr);
    Rect.SetName(QStringLiteral("Rect"));
    Rect.Frame()->Assign(Obj->Frame());
    // The sides are set after Assign, so that all four are drawn whatever the copied frame had.
    Rect.Frame()->SetTyp(TvekFrameTypes{ftLeft, ftRight, ftTop, ftBottom});
    Rect.SetColor(Obj->Color());
    Rect.Font()->SetSize(1);
    Rect.SetBounds(L, T, W, H);
    AddObject(&Rect);
}

// Draws the view into a bitmap and fits Grid's box to what was drawn. The view's frame is altered
// while this runs, so each way out has to pass through RestoreFrame. Expects Left, Top, Width and
// Height of Grid to be set already, as the offsets found here are applied to them.
void TvekIEMatrix::RenderPicture(TvekView* Obj, TvekIEMObject* Grid) {
    TvekFrame* Frame = Obj->Frame();
    double FrameWidth = 0;
    TAlphaColor FrameColor = 0;
    const bool Memo = IsMemo(Obj);
    if (!Frame->Typ().IsEmpty() && Frame->Width() > 0) {
        // The frame is the grid's to draw, as cell borders; the picture shows the content only. A text
        // keeps its frame's width, which narrows the box its lines wrap in: only the colour goes.
        FrameWidth = Frame->Width();
        FrameColor = Frame->Color();
        if (Memo)
            Frame->SetColor(0);
        else
            Frame->SetWidth(0);
    }
    // FrameWidth above 0 means that something is still to be put back. It is zeroed afterwards,
    // which makes a second call harmless: lines are restored before drawing and come through here
    // again at the end.
    auto RestoreFrame = [&] {
        if (FrameWidth > 0) {
            if (Memo)
                Frame->SetColor(FrameColor);
            else
                Frame->SetWidth(FrameWidth);
            FrameWidth = 0;
        }
    };
    Grid->IsText = false;
    Grid->IsRichText = false;
    TvekRect Real = Obj->GetRealBounds();
    {
        // A line's or a shape's pen reaches half its width beyond the bounds, an arrow's wings further.
        long double Reach = 0;
        if (auto* Line = dynamic_cast<TvekCustomLineView*>(Obj)) {
            // A pen 3 wide gives a reach of 2; with an arrow of width 8 another 8 + 3 is added, 13
            // in all.
            Reach = std::ceil(Frame->Width() / 2);
            if (Line->FArrowStart || Line->FArrowEnd) Reach += Line->FArrowWidth + std::ceil(Frame->Width());
        } else if (Obj->InheritsFrom(TvekShapeView::StaticClass()) && Frame->Width() > 0 &&
                   Frame->Color() != 0) {
            Reach = std::ceil(Frame->Width() / 2);
        }
        // A line drawn leftwards has Right below Left, so the signs are swapped to grow the box
        // outwards: 50 to 10 with a reach of 2 becomes 52 to 8.
        const bool LeftToRight = Real.Right >= Real.Left, TopToBottom = Real.Bottom >= Real.Top;
        Real.Left += LeftToRight ? -Reach : Reach;
        Real.Right += LeftToRight ? Reach : -Reach;
        Real.Top += TopToBottom ? -Reach : Reach;
        Real.Bottom += TopToBottom ? Reach : -Reach;
    }
    long double RW = Real.Right - Real.Left, RH = Real.Bottom - Real.Top;
    const long double AbsL = Obj->AbsLeft(), AbsT = Obj->AbsTop(), W = Obj->Width(), H = Obj->Height();
    // OX and OY tell how far the drawn box starts before the view's own. If the left edges agree
    // the surplus lies on the right, if the right edges agree it lies on the left, otherwise it is
    // split evenly: a box of 104 round a view of 100 moves Left by 2.
    long double OX = 0, OY = 0;
    if (RW == W || Real.Left == AbsL)
        OX = 0;
    else if (AbsL + W == Real.Right)
        OX = RW - W;
    else
        OX = (RW - W) / 2;
    if (RH == H || Real.Top == AbsT)
        OY = 0;
    else if (AbsT + H == Real.Bottom)
        OY = RH - H;
    else
        OY = (RH - H) / 2;
    Grid->Left -= OX;
    Grid->Top -= OY;
    // The view's own size was said to be cut already (BoundExtents).
    if (std::isnan(RW)) RW = 0;
    // Has to come before the clamp, which would pass a NaN through unchanged.
    if (std::isnan(RH)) RH = 0;
    RW = std::clamp(RW, -kMostSize, kMostSize);
    RH = std::clamp(RH, -kMostSize, kMostSize);
    // A size that rounds to 0, such as 0.5, becomes 1, so that even a thin view gets a pixel and a
    // cell.
    if (RoundHalfEven(RW) == 0) RW = 1;
    // A negative width is turned round and Left moved to the true left edge. For the line from 50
    // to 10 with a reach of 2, OX is -2, so Left is 52 and RW -44; the result is Left 8 and Width
    // 44.
    if (RW < 0) {
        RW = -RW;
        Grid->Left -= RW;
    }
    if (RoundHalfEven(RH) == 0) RH = 1;
    if (RH < 0) {
        RH = -RH;
        Grid->Top -= RH;
    }
    Grid->Width = RW;
    Grid->Height = RH;

    // The bitmap holds the object's pixels and no more: a spare white column or row would show as a
    // strip at the picture's edge (or widen the cell it lies in). A huge one is drawn with fewer pixels.
    const long double Pixels = std::ceil(RW) * std::ceil(RH);
    // The root spreads the reduction over both sides: 4000 by 2000 is 8,000,000 pixels, four times
    // the limit, so Scale is 0.5 and the bitmap 2000 by 1000.
    const long double Scale = Pixels > kMostPicturePixels ? std::sqrt(kMostPicturePixels / Pixels) : 1;
    // Clamped before the conversion: a size past any picture (or past any number) is only a bound here.
    const auto Side = [](long double Length) {
        // The small deduction absorbs rounding noise: 100.0000001 needs 100 pixels, not 101. A NaN
        // fails the comparison below and gives 1.
        const double N = std::ceil(double(Length) - 1e-6);
        return N >= 1 ? int(std::min(N, double(kMostPicturePixels))) : 1;
    };
    TBitmapCanvas Canvas(Side(RW * Scale), Side(RH * Scale));
    Canvas.Image().fill(QColor::fromRgba(0xFFFFFFFFu));
    // A line's frame width is its line width: it draws with it.
    if (IsLineView(Obj)) RestoreFrame();
    try {
        if (Canvas.BeginScene()) {
            // A line drawn leftwards or upwards starts at the picture's right or bottom edge.
            Obj->Draw(&Canvas, double(Scale), double(Scale), -std::min(Real.Left, Real.Right) * Scale,
                      -std::min(Real.Top, Real.Bottom) * Scale);
            Canvas.EndScene();
        }
    } catch (...) {
        // The frame goes back before the exception leaves, or the view would lose its border for
        // later use.
        RestoreFrame();
        throw;
    }
    RestoreFrame();
    QImage Image = Canvas.Image().convertToFormat(QImage::Format_ARGB32);
    // Qt divides the pixel size by this ratio, so 2000 pixels at 0.5 still stand for a width of
    // 4000.
    if (Scale < 1) Image.setDevicePixelRatio(double(Scale));
    // Grid owns the bitmap from here on.
    Grid->SetImage(new TBitmap(Image));
}

// Turns one view into a grid object. The order matters: the style is chosen first, the box is
// bounded before anything is drawn from it, the content is filled in by kind, and only then are
// the final edges handed to AddPlacement. Memos with a shadow and rectangles leave early and come
// back as several simpler objects.
void TvekIEMatrix::AddObject(TvekView* Obj) {
    if (Obj == nullptr) return;
    const bool IsBackground = Obj->Name() == kPageBackground;
    if (IsBackground && !Background && (Printable || Obj->Printable())) return;
    if (IsMemo(Obj) && Obj->Frame()->DropShadow()) {
        AddDropShadow(Obj);
        return;
    }

    auto Grid = std::make_unique<TvekIEMObject>();
    Grid->Name = Obj->Name();
    Grid->StyleIndex = AddStyle(Obj);
    if (Grid->StyleIndex != -1) Grid->Style = FIEMStyleList[size_t(Grid->StyleIndex)].get();
    Grid->URL = Obj->URL();
    // An internal link "#name" is rewritten to "@" and the number of the page that holds the
    // anchor, while Grid->Anchor keeps the name for exports that can jump to the exact spot.
    if (Report != nullptr && Grid->URL.startsWith(u'#')) {
        if (auto* Pages = dynamic_cast<TvekPreviewPages*>(Report->PreviewPages())) {
            const QString Name = Grid->URL.mid(1);
            Grid->URL = u'@' + QString::number(Pages->GetAnchorPage(Name));
            // Anchor names compare without case: the link takes the target's own spelling.
            if (TvekXMLItem* Item = Pages->Anchors()->FindAnchor(Name))
                Grid->Anchor = Item->Prop(QStringLiteral("text"));
        }
    }
    // Records the target under the same name AddAnchor stores, which is what GetRowAnchors
    // compares. A named anchor takes precedence over the page; text after "@" that is no number is
    // not recorded.
    if (!Grid->Anchor.isEmpty()) {
        FLinkedAnchors.insert(AnchorName(Grid->Anchor));
    } else if (Grid->URL.startsWith(u'@')) {
        bool Ok = false;
        const int Page = Grid->URL.mid(1).trimmed().toInt(&Ok);
        if (Ok) FLinkedAnchors.insert(PageAnchorName(Page));
    }
    const long double AbsL = Obj->AbsLeft(), AbsT = Obj->AbsTop();
    // A view that starts left of or above the page is moved to its edge with its size kept: one at
    // -10 with width 100 covers 0 to 100.
    Grid->Left = AbsL < 0 ? 0 : AbsL;
    Grid->Top = FDeltaY + (AbsT < 0 ? 0 : AbsT);
    Grid->Width = Obj->Width();
    Grid->Height = Obj->Height();
    BoundExtents(Obj, Grid.get());

    const TViewKind Kind = Classify(Obj);
    const bool Text = Kind == TViewKind::Text, Line = Kind == TViewKind::Line, Rect = Kind == TViewKind::Rect;
    if (Text) {
        auto* Memo = static_cast<TvekCustomMemoView*>(Obj);
        // Tags can only be removed by wrapping, so a memo with tags goes through WrapText even
        // when Wrap is off.
        if ((DeleteHTMLTags && Memo->AllowHTMLTags()) || Wrap) {
            double TextHeight = 0;
            Memo->WrapText(TextHeight, nullptr, Grid->Memo());
        } else {
            Grid->Memo()->Assign(Memo->Memo());
        }
        if (!DeleteHTMLTags) Grid->HTMLTags = Memo->AllowHTMLTags();
        Grid->IsText = true;
        Grid->IsRichText = false;
        Grid->RTL = Memo->RTLReading();
    } else if (Line) {
        Grid->IsText = true;
        Grid->IsRichText = false;
        // A line drawn backwards is turned round: Left 50 with Width -40 becomes Left 10 with
        // Width 40.
        if (Grid->Width < 0) {
            Grid->Left += Grid->Width;
            Grid->Width = -Grid->Width;
        }
        if (Grid->Height < 0) {
            Grid->Top += Grid->Height;
            Grid->Height = -Grid->Height;
        }
        // With a size of 0 both edges would be the same position and the line would have no cell
        // to put its border in.
        if (Grid->Width == 0) Grid->Width = 1;
        if (Grid->Height == 0) Grid->Height = 1;
    } else if (Rect) {
        // A gradient is drawn into a picture like any other view: one colour would lose it.
        Grid.reset();
        // The grid object prepared above is dropped, since the substitutes take its place.
        AddShapeSubstitutes(Obj);
        return;
    } else if (!((IsBackground && !BackImage) || !Images)) {
        // Reached only with Images on, and for the page background only with BackImage on as well.
        // Otherwise the object stays an empty cell with its style's colour and frame.
        RenderPicture(Obj, Grid.get());
    }

    // Bounded a second time because drawing can widen the box and move its corner.
    BoundExtents(Obj, Grid.get());

    if (Obj->Parent() != nullptr && (FHeader != nullptr || FFooter != nullptr)) {
        // Decides by direct parent only, so an object nested deeper inside the header or footer
        // band is not marked.
        Grid->Header = Obj->Parent() == FHeader;
        Grid->Footer = Obj->Parent() == FFooter;
    }

    const long double L = Grid->Left, T = Grid->Top;
    if (FLeft > L || FLeft == 0) FLeft = L;
    if (FTop > T || FTop == 0) FTop = T;
    AddPlacement(std::move(Grid));
}

// Cuts position and size to the limits and reports the cut to the report's error list. Sizes are
// cut on both sides of 0, because a line drawn backwards has a negative one: -200000 becomes
// -100000.
void TvekIEMatrix::BoundExtents(TvekView* Obj, TvekIEMObject* Grid) {
    const auto Bound = [&](const char* Property, long double& Value, long double Base, long double Most) {
        // Top is measured from the page's start, so later pages are not cut for lying far down:
        // with FDeltaY at 5000, a Top of 20,005,000 is 20,000,000 on its page and becomes
        // 10,005,000.
        const long double Own = Value - Base;
        // A NaN fails this comparison and goes on to the next line, which puts it at Base.
        if (std::fabs(Own) <= Most) return;
        Value = Base + (std::isnan(Own) ? 0 : std::clamp(Own, -Most, Most));
        // Said once for each object and property, not for every row that repeats the object.
        const QString Key = Obj->Name() + u'.' + QLatin1String(Property);
        // Only the message is skipped for a known key; the value has been cut by then. Unnamed
        // objects share one key for each property.
        if (FOutOfBounds.contains(Key)) return;
        FOutOfBounds.insert(Key);
        TvekReport* Owner = ErrorReport != nullptr ? ErrorReport : Report;
        // Without a report to tell, the value is still cut, just without a message.
        if (Owner == nullptr) return;
        Owner->Errors()->Add(
            Format(vekResources().Get(QStringLiteral("clOutOfBounds")),
                   {Variant(Obj->Name().isEmpty() ? Obj->ClassName() : Obj->Name()),
                    Variant(QString::fromLatin1(Property)), Variant(QString::number(double(Own))),
                    Variant(QString::number(double(Most)))}));
    };
    Bound("Left", Grid->Left, 0, kMostPosition);
    Bound("Top", Grid->Top, FDeltaY, kMostPosition);
    Bound("Width", Grid->Width, 0, kMostSize);
    Bound("Height", Grid->Height, 0, kMostSize);
}

// Places a dialog control, ignoring null and other components. The grid object has neither text
// nor picture but refers to the control through Link, and its position is taken as it stands,
// without the page offset.
void TvekIEMatrix::AddDialogObject(TvekReportComponent* Obj) {
    if (Obj == nullptr || !Obj->InheritsFrom(TvekDialogControl::StaticClass())) return;
    auto Grid = std::make_unique<TvekIEMObject>();
    Grid->StyleIndex = 0;
    Grid->IsText = false;
    Grid->Link = Obj;
    Grid->Left = Obj->AbsLeft();
    Grid->Top = Obj->AbsTop();
    Grid->Width = Obj->Width();
    Grid->Height = Obj->Height();
    AddPlacement(std::move(Grid));
}

// Starts a page at the lowest edge reached so far, not at the previous page's paper height: if the
// objects end at 900, the new page begins there and a view at 50 on it lands at 950.
void TvekIEMatrix::AddPage(TPrinterOrientation Orientation, bool MirrorMargins, long double Width,
                           long double Height, long double LeftMargin, long double TopMargin,
                           long double RightMargin, long double BottomMargin, int PageNumber) {
    StartPaging();
    if (FPaging) SpillPage();
    FDeltaY = FMaxHeight;
    auto Page = std::make_unique<TvekIEMPage>();
    Page->Value = FMaxHeight;
    Page->Orientation = Orientation;
    Page->Width = Width;
    Page->Height = Height;
    Page->TopMargin = TopMargin;
    Page->BottomMargin = BottomMargin;
    // With mirrored margins an odd PageNumber swaps left and right: margins of 20 and 10 on page 3
    // are stored as 10 and 20.
    Page->MirrorMargin = MirrorMargins && (PageNumber % 2) != 0;
    Page->LeftMargin = Page->MirrorMargin ? RightMargin : LeftMargin;
    Page->RightMargin = Page->MirrorMargin ? LeftMargin : RightMargin;
    FPages.push_back(std::move(Page));
}

// --- access -----------------------------------------------------------------------------------------

int TvekIEMatrix::GetCell(int x, int y) const {
    // While the grid is held in batches, callers count rows through the whole document and the
    // cells cover one batch. The layout itself already works with the batch's own rows, hence the
    // second test.
    if (FPaging && !FInLayout) y = LocalRow(y, false);
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return -1;
    // Cells lie row by row: with FWidth 10, column 3 of row 2 is cell 23. Both factors are widened
    // first, so a large grid does not overflow int.
    const size_t I = size_t(y) * size_t(FWidth) + size_t(x);
    return I < FMatrix.size() ? FMatrix[I] : -1;
}

// Translates the row as GetCell does; a cell outside the grid is ignored.
void TvekIEMatrix::SetCell(int x, int y, int Value) {
    if (FPaging && !FInLayout) y = LocalRow(y, false);
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
    const size_t I = size_t(y) * size_t(FWidth) + size_t(x);
    if (I < FMatrix.size()) FMatrix[I] = Value;
}

TvekIEMObject* TvekIEMatrix::GetObject(int x, int y) const {
    const int Id = GetCell(x, y);
    return Id >= 0 ? GetObjectById(Id) : nullptr;
}

// Null for a cell without an object and for an object without a style.
TvekIEMStyle* TvekIEMatrix::GetStyle(int x, int y) const {
    const TvekIEMObject* Obj = GetObject(x, y);
    if (Obj == nullptr || Obj->StyleIndex < 0 || Obj->StyleIndex >= GetStylesCount()) return nullptr;
    return FIEMStyleList[size_t(Obj->StyleIndex)].get();
}

TvekIEMObject* TvekIEMatrix::GetObjectById(int ObjId) const {
    if (ObjId < 0 || ObjId >= GetObjectsCount()) return nullptr;
    return FIEMObjectList[size_t(ObjId)]->Obj.get();
}

// ObjId must be valid, from 0 to one below the object count; unlike GetObjectById this does not
// check it.
void TvekIEMatrix::GetObjectPos(int ObjId, int& x, int& y, int& dx, int& dy) const {
    const TvekIEMObjectList* P = FIEMObjectList[size_t(ObjId)].get();
    x = P->x;
    y = P->y;
    dx = P->dx;
    dy = P->dy;
    // The reverse of the translation in GetCell: the batch's row is turned back into the
    // document's row.
    if (FPaging && !FInLayout) y += PagedRowStart();
}

TvekRect TvekIEMatrix::GetObjectBounds(const TvekIEMObject* Obj) const {
    TvekRect R;
    R.Left = double(Obj->Left);
    R.Top = double(Obj->Top);
    R.Right = double(Obj->Left + Obj->Width);
    R.Bottom = double(Obj->Top + Obj->Height);
    return R;
}

// Gives the position at which the page starts, as AddPage noted it and PagedBreak adjusts it; 0
// for a page that does not exist.
long double TvekIEMatrix::GetPageBreak(int Page) const {
    const TvekIEMPage* P = GetIEPages(Page);
    return P != nullptr ? PagedBreak(Page, P->Value) : 0;
}

long double TvekIEMatrix::GetPageWidth(int Page) const {
    const TvekIEMPage* P = GetIEPages(Page);
    return P != nullptr ? P->Width : 0;
}

long double TvekIEMatrix::GetPageHeight(int Page) const {
    const TvekIEMPage* P = GetIEPages(Page);
    return P != nullptr ? P->Height : 0;
}

// Mirrored pages have had their margins swapped in AddPage already, so a caller must not swap them
// again on account of GetPageMirrorMargin.
long double TvekIEMatrix::GetPageLMargin(int Page) const {
    const TvekIEMPage* P = GetIEPages(Page);
    return P != nullptr ? P->LeftMargin : 0;
}

long double TvekIEMatrix::GetPageTMargin(int Page) const {
    const TvekIEMPage* P = GetIEPages(Page);
    return P != nullptr ? P->TopMargin : 0;
}

long double TvekIEMatrix::GetPageRMargin(int Page) const {
    const TvekIEMPage* P = GetIEPages(Page);
    return P != nullptr ? P->RightMargin : 0;
}

long double TvekIEMatrix::GetPageBMargin(int Page) const {
    const TvekIEMPage* P = GetIEPages(Page);
    return P != nullptr ? P->BottomMargin : 0;
}

// A page that does not exist counts as portrait.
TPrinterOrientation TvekIEMatrix::GetPageOrientation(int Page) const {
    const TvekIEMPage* P = GetIEPages(Page);
    return P != nullptr ? P->Orientation : poPortrait;
}

bool TvekIEMatrix::GetPageMirrorMargin(int Page) const {
    const TvekIEMPage* P = GetIEPages(Page);
    return P != nullptr && P->MirrorMargin;
}

// Page counts from 0. The page getters rely on the null given for an index out of range to return
// their defaults.
TvekIEMPage* TvekIEMatrix::GetIEPages(int Page) const {
    return Page >= 0 && Page < GetPagesCount() ? FPages[size_t(Page)].get() : nullptr;
}

} // namespace vekora
