/*
 * Arranges preview pages in rows, scrolls over them and paints the part in view, for the main area
 * as well as for a thumbnail strip. The page list holds sizes already multiplied by the zoom, so
 * after the pages are added CalcBounds must run before anything asks where a page lies. Page
 * rectangles are in layout coordinates; painting and mouse handling subtract FOffset, the scroll
 * position, to reach the view. DrawPages compares FOffset with FOldOffset to reuse the last image,
 * so a change of picture without a scroll has to set FNeedBufferClear. While FDisableUpdate is
 * set, page numbers sent to the preview do not scroll this view back.
 */
#include "engine/vekPreviewWorkspace.h"
#include "core/objects/vekViews.h"

#include "core/bindings/tl_iwidgetevents.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekServices.h"
#include "engine/vekPreview.h"
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <cmath>

namespace vekora {

namespace {
namespace vekpreviewworkspace {
// Gap between pages and around the layout, in device pixels.
constexpr int Gap = 10;
// A4 at 96 dots per inch: the frame an empty layout shows.
constexpr int A4Width = 794;
constexpr int A4Height = 1123;
// Pages considered for drawing on each side of the page at the top of the view.
constexpr int DrawWindow = 40;

} // namespace vekpreviewworkspace
} // namespace

int vekPreviewRound(double Value) {
    return vekViewRound(Value);
}

// ---------------------------------------------------------------------------------------------------
// TvekPageList

void TvekPageList::AddPage(int AWidth, int AHeight, double Zoom) {
    // Sizes are rounded at the zoom given here and the original ones are not kept, so a new zoom
    // needs the list filled again. The offsets get their values in CalcBounds.
    TvekPageItem Item;
    Item.Width = vekPreviewRound(AWidth * Zoom);
    Item.Height = vekPreviewRound(AHeight * Zoom);
    FItems.push_back(Item);
}

void TvekPageList::Clear() {
    FItems.clear();
    FMaxWidth = 0;
}

// Fills rows greedily and places each row twice: first from 0, then shifted once its full width is
// known. OffsetY never falls from one index to the next, which the binary search in FindPage
// relies on.
void TvekPageList::CalcBounds(int ClientWidth) {
    using vekpreviewworkspace::Gap;
    FMaxWidth = 0;
    int Y = Gap;
    size_t I = 0;
    while (I < FItems.size()) {
        int X = 0, RowHeight = 0;
        size_t J = I;
        // The first page of a row is taken however wide it is; without X == 0 a page wider than
        // the area would never be placed and the outer loop would not end. With 1000 pixels and
        // pages 400 wide, the second fits (410 + 400) and the third (820 + 400) opens a new row.
        while (J < FItems.size() && (X == 0 || X + FItems[J].Width <= ClientWidth)) {
            FItems[J].OffsetX = X;
            FItems[J].OffsetY = Y;
            X += FItems[J].Width + Gap;
            RowHeight = std::max(RowHeight, FItems[J].Height);
            ++J;
        }
        // X includes the gap after the row's last page, so FMaxWidth does too; UpdateScrollBars
        // adds the gap on the other side.
        FMaxWidth = std::max(FMaxWidth, X);
        // A row narrower than the area is centred; a wider one starts at the gap.
        int D = (ClientWidth - X + Gap) / 2;
        if (D < 0) D = 0;
        D += Gap;
        // In the example of two 400-pixel pages X is 820, D is (1000 - 820 + 10) / 2 + 10 = 105,
        // and the pages start at 105 and 515.
        for (size_t K = I; K < J; ++K) FItems[K].OffsetX += D;
        Y += RowHeight + Gap;
        I = J;
    }
}

// Finds the last page that starts at or above the given height. OffsetX 0 means that only the
// height counts, as when asking for the page at the top of the view; another value looks for the
// page under a point. The result is -1 for an empty list or a point above the first page.
int TvekPageList::FindPage(int OffsetY, int OffsetX) const {
    int Lo = 0, Hi = Count() - 1;
    while (Lo <= Hi) {
        const int Mid = (Lo + Hi) / 2;
        // Without a horizontal position the next page already counts when its top is within a
        // fifth of its height below OffsetY: a page 1000 high starting at 1020 is found from 820
        // on. A point under the mouse gets no such allowance.
        const int Bias = OffsetX == 0 ? vekPreviewRound(FItems[size_t(Mid)].Height / 5.0) : 0;
        if (FItems[size_t(Mid)].OffsetY > OffsetY + Bias)
            Hi = Mid - 1;
        else
            Lo = Mid + 1;
    }
    if (OffsetX != 0) {
        // Pages of the rows around hi, in case the point lies beside hi rather than on it.
        for (int I = std::max(0, Hi - 20); I <= std::min(Count() - 1, Hi + 20); ++I) {
            const TvekPageItem& It = FItems[size_t(I)];
            if (QRect(It.OffsetX, It.OffsetY, It.Width, It.Height).contains(OffsetX, OffsetY)) return I;
        }
    }
    // A point in a gap, on no page's rectangle, still gets the page found by height.
    return Hi;
}

QRect TvekPageList::GetPageBounds(int Index, double ClientWidth, double Scale, bool RTL) const {
    using namespace vekpreviewworkspace;
    // An index outside the list, such as the -1 of FindPage, gives an A4 frame instead of an
    // error. At scale 1 in 1000 pixels it starts at (1000 - 794) / 2 = 103.
    if (Index < 0 || Index >= Count()) {
        const int W = vekPreviewRound(A4Width * Scale);
        const int Left =
            A4Width * Scale > ClientWidth ? Gap : vekPreviewRound((ClientWidth - A4Width * Scale) / 2);
        const int Top = vekPreviewRound(Gap * Scale);
        return QRect(Left, Top, W, vekPreviewRound(A4Height * Scale));
    }
    const TvekPageItem& It = FItems[size_t(Index)];
    // Right to left mirrors the stored offset: a page 400 wide at offset 105 in 1000 pixels is
    // shown from 495. PageAt mirrors the pointer likewise before searching the unmirrored list.
    const int Left = RTL ? vekPreviewRound(ClientWidth) - It.Width - It.OffsetX : It.OffsetX;
    return QRect(Left, It.OffsetY, It.Width, It.Height);
}

QPoint TvekPageList::GetMaxBounds() const {
    if (FItems.empty()) return QPoint(0, 0);
    return QPoint(FMaxWidth, FItems.back().OffsetY + FItems.back().Height);
}

// ---------------------------------------------------------------------------------------------------
// TvekPreviewWorkspace

TvekPreviewWorkspace::TvekPreviewWorkspace(QWidget* Parent) : TvekScrollWin(Parent) {
    // The view's size is not known yet; DrawPages replaces the buffers when their size differs
    // from the area to paint.
    FDrawBuffer = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
    FDrawBuffer2 = FDrawBuffer;
    setFrameShape(QFrame::NoFrame);
    // Without tracking, Qt reports moves only while a button is held, and HoverAt would not follow
    // a free pointer.
    viewport()->setMouseTracking(true);
    // Qt need not erase the background, because DrawRectangle fills it before any page is drawn.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

TvekPreviewWorkspace::~TvekPreviewWorkspace() = default;

void TvekPreviewWorkspace::ClearPageList() {
    FPageList.Clear();
    // The buffer still shows the removed pages, and an unchanged scroll position alone would let
    // it be painted again.
    FNeedBufferClear = true;
}

TvekCustomPreviewPages* TvekPreviewWorkspace::PreviewPages() const {
    // The control's link is the live one: the report clears it when it goes.
    return FPreview != nullptr ? FPreview->PreviewPages : FPreviewPages;
}

// While locked, DrawRectangle paints the background only, and the mouse starts no drag, hover or
// page change.
void TvekPreviewWorkspace::SetLocked(bool Value) {
    if (Value && !FLocked) FNeedBufferClear = true;
    FLocked = Value;
}

void TvekPreviewWorkspace::SetDoubleBuffered(bool Value) {
    FDoubleBuffered = Value;
    if (!Value) {
        // Null images free the memory; their size matches no paintable area, so switching
        // buffering on again allocates new ones.
        FDrawBuffer = QImage();
        FDrawBuffer2 = QImage();
    }
    FNeedBufferClear = true;
}

void TvekPreviewWorkspace::SetPageNo(int Value) {
    if (Value == FPageNo) return;
    FPageNo = Value;
    // The main area shows no mark for the current page and is not scrolled here; SetToPageNo does
    // that.
    if (!FIsThumbnail) return;
    // The mark moves from one page to another: both are drawn again.
    FNeedBufferClear = true;
    viewport()->update();
}

void TvekPreviewWorkspace::SetToPageNo(int PageNo) {
    // The flag is set while this view itself reports a page number to the preview; scrolling then
    // would pull the view away from where the user left it.
    if (FDisableUpdate) return;
    const QRect B = FPageList.GetPageBounds(PageNo - 1, ClientRect().width(), FZoom, FRTL);
    SetVertPosition(B.top() - vekpreviewworkspace::Gap);
}

void TvekPreviewWorkspace::SetPosition(int PageN, int Top) {
    if (PreviewPages() == nullptr) return;
    TvekReportPage* Page = PreviewPages()->GetPage(PageN - 1);
    if (Page == nullptr) return;
    // Top is in unzoomed units below the top margin, except that 0 means the page's edge. With a
    // margin of 38 units, Top 100 and zoom 0.5, T is 69.
    const int T = Top == 0 ? 0 : vekPreviewRound((Page->TopMargin() * vk01cm + Top) * FZoom);
    const QRect B = FPageList.GetPageBounds(PageN - 1, ClientRect().width(), FZoom, FRTL);
    SetVertPosition(B.top() - vekpreviewworkspace::Gap + T);
}

int TvekPreviewWorkspace::GetTopPosition() {
    if (PreviewPages() == nullptr || FZoom <= 0) return 0;
    TvekReportPage* Page = PreviewPages()->GetPage(FPageNo - 1);
    if (Page == nullptr) return 0;
    const QRect B = FPageList.GetPageBounds(FPageNo - 1, ClientRect().width(), FZoom, FRTL);
    // Reverses SetPosition for a position inside the page: 69 pixels at zoom 0.5 with a margin of
    // 38 units give 69 / 0.5 - 38 = 100. With the page's edge at the top of the view the result is
    // minus the margin.
    return vekPreviewRound((VertPosition() - B.top() + vekpreviewworkspace::Gap) / FZoom -
                           Page->TopMargin() * vk01cm);
}

void TvekPreviewWorkspace::UpdateScrollBars() {
    const QPoint Max = FPageList.GetMaxBounds();
    // The list's bounds already contain the gaps before the last row; this adds the one that
    // closes the layout.
    SetHorzRange(Max.x() + vekpreviewworkspace::Gap);
    SetVertRange(Max.y() + vekpreviewworkspace::Gap);
}

void TvekPreviewWorkspace::ReapplyScrollPositions() {
    SetHorzPosition(HorzPosition());
    SetVertPosition(VertPosition());
    // FOffset is read back from the scroll bars, so it agrees with them even if setting a position
    // raised no change event.
    FOffset = QPoint(HorzPosition(), VertPosition());
}

// Gives the page point at the middle of the view's width and at its top edge, in unzoomed units,
// so it stays valid when zoom or layout change. With a view 1000 wide scrolled to (0, 300), zoom
// 0.5 and a page at (105, 10), that is (790, 580).
std::optional<QPointF> TvekPreviewWorkspace::ReadingPoint(int PageNo) const {
    if (FZoom <= 0 || PageNo < 1 || PageNo > FPageList.Count()) return std::nullopt;
    const QRect B = FPageList.GetPageBounds(PageNo - 1, ClientRect().width(), FZoom, FRTL);
    return QPointF((HorzPosition() + ClientRect().width() / 2.0 - B.left()) / FZoom,
                   (VertPosition() - B.top()) / FZoom);
}

void TvekPreviewWorkspace::ShowReadingPoint(int PageNo, QPointF Point) {
    if (FZoom <= 0 || PageNo < 1 || PageNo > FPageList.Count()) return;
    const QRect B = FPageList.GetPageBounds(PageNo - 1, ClientRect().width(), FZoom, FRTL);
    // Undoes ReadingPoint with the present zoom and layout: the point (790, 580) on a page at
    // (103, 10) at zoom 1 scrolls to 393 and 590.
    SetHorzPosition(vekPreviewRound(B.left() + Point.x() * FZoom - ClientRect().width() / 2.0));
    SetVertPosition(vekPreviewRound(B.top() + Point.y() * FZoom));
    FOffset = QPoint(HorzPosition(), VertPosition());
}

void TvekPreviewWorkspace::OnHScrollChange() {
    FOffset.setX(HorzPosition());
    viewport()->update();
}

void TvekPreviewWorkspace::OnVScrollChange() {
    FOffset.setY(VertPosition());
    viewport()->update();
    if (FIsThumbnail || FPreview == nullptr) return;
    // The preview follows the page at the top of the view without scrolling back to it.
    FDisableUpdate = true;
    try {
        // FindPage counts from 0 and the preview from 1; an empty list gives 0.
        FPreview->SetPageNo(FPageList.FindPage(FOffset.y()) + 1);
    } catch (...) {
        // A flag left set by an exception would make SetToPageNo ignore all later calls.
        FDisableUpdate = false;
        throw;
    }
    FDisableUpdate = false;
}

void TvekPreviewWorkspace::DoContentPaint(QPainter& Painter) {
    DrawPages(Painter, QRectF(ClientRect()));
}

void TvekPreviewWorkspace::DrawPages(QPainter& Target, const QRectF& A) {
    const int W = vekPreviewRound(A.width()), H = vekPreviewRound(A.height());
    const QRect R(QPoint(vekPreviewRound(A.left()), vekPreviewRound(A.top())), QSize(W, H));
    // Collects the rectangles really redrawn in this pass, in the target's coordinates.
    FLastDrawn.clear();
    if (W <= 0 || H <= 0) return;

    if (!FDoubleBuffered) {
        TCanvas Canvas(&Target);
        const int State = Canvas.SaveState();
        DrawRectangle(Canvas, R);
        Canvas.RestoreState(State);
        FLastDrawn.push_back(R);
        FNeedBufferClear = false;
        FOldOffset = FOffset;
        return;
    }

    // Positive when the view moved right or down. With DY = 30 and H = 600 the old image moves up
    // by 30 and only the strip from 570 to 600 is drawn.
    const int DX = FOffset.x() - FOldOffset.x(), DY = FOffset.y() - FOldOffset.y();
    // A jump by more than the view redraws everything.
    if (std::abs(DX) > W || std::abs(DY) > H) FNeedBufferClear = true;
    QRect R1, R2;
    if (FDrawBuffer.size() != QSize(W, H)) {
        FDrawBuffer = QImage(W, H, QImage::Format_ARGB32_Premultiplied);
        FDrawBuffer2 = QImage(W, H, QImage::Format_ARGB32_Premultiplied);
        // A new buffer holds nothing worth keeping.
        FNeedBufferClear = true;
    } else if ((DX != 0 || DY != 0) && !FNeedBufferClear) {
        // The old image moves with the scroll; only the strips it uncovers are drawn.
        if (DX > 0) R1 = QRect(W - DX, 0, DX, H);
        if (DX < 0) R1 = QRect(0, 0, -DX, H);
        if (DY > 0) R2 = QRect(0, H - DY, W, DY);
        if (DY < 0) R2 = QRect(0, 0, W, -DY);
        // The source must be a copy, since the buffer is wiped before the shifted image is put
        // back into it.
        FDrawBuffer2 = FDrawBuffer.copy();
        FDrawBuffer.fill(AlphaColorToQColor(FBackColor));
        // This painter ends with the block, before the canvas below opens the same image; Qt
        // allows one active painter per image.
        QPainter Copy(&FDrawBuffer);
        Copy.drawImage(QPoint(-DX, -DY), FDrawBuffer2);
    }

    {
        TCanvas Canvas(&FDrawBuffer);
        if (Canvas.BeginScene()) {
            const QRect Local(0, 0, W, H);
            if (FNeedBufferClear) {
                DrawRectangle(Canvas, Local);
                FLastDrawn.push_back(Local.translated(R.topLeft()));
            } else {
                // A diagonal scroll uncovers two strips. Their common corner is drawn twice, each
                // time on a cleared background.
                if (DX != 0) {
                    DrawRectangle(Canvas, R1);
                    FLastDrawn.push_back(R1.translated(R.topLeft()));
                }
                if (DY != 0) {
                    DrawRectangle(Canvas, R2);
                    FLastDrawn.push_back(R2.translated(R.topLeft()));
                }
            }
            Canvas.EndScene();
        }
    }
    FNeedBufferClear = false;
    // The buffer now shows this offset, and the next paint measures its scroll from here.
    FOldOffset = FOffset;
    Target.save();
    Target.setClipRect(A);
    Target.drawImage(R.topLeft(), FDrawBuffer);
    Target.restore();
}

void TvekPreviewWorkspace::DrawRectangle(TCanvas& Canvas, const QRect& R) {
    // Done before the early return, so a locked or empty view shows plain background and not stale
    // pages.
    Canvas.ClearRect(R, FBackColor);
    if (FLocked || FPageList.Count() == 0 || PreviewPages() == nullptr) return;
    const int N = FPageList.FindPage(FOffset.y());
    const double ClientWidth = ClientRect().width();
    // Pages before N are needed too: FindPage gives the last page of a row, and may already give
    // the next row while the one above is still partly in view.
    for (int I = N - vekpreviewworkspace::DrawWindow; I <= N + vekpreviewworkspace::DrawWindow; ++I) {
        if (I < 0) continue;
        if (I >= FPageList.Count()) break;
        // Edges here are exclusive: a rectangle ends at top + height.
        const QRect P = FPageList.GetPageBounds(I, ClientWidth, FZoom, FRTL).translated(-FOffset);
        // A rough test that also admits pages merely touching the strip; DrawOnePage drops those
        // with an empty intersection.
        if (P.top() <= R.top() + R.height() && P.top() + P.height() + 1 >= R.top())
            DrawOnePage(Canvas, I, P, R);
    }
}

void TvekPreviewWorkspace::DrawFoundMark(TCanvas& Canvas, double PageLeft, double PageTop) {
    // The found rectangle is in unzoomed units from the page's corner. The caller has checked that
    // FPreview is not null.
    const QRectF F = FPreview->FoundRect();
    const QRectF M(PageLeft + F.left() * FZoom, PageTop + F.top() * FZoom, F.width() * FZoom,
                   F.height() * FZoom);
    // A see-through fill keeps the text readable; the frame finds it at any zoom.
    Canvas.Fill.Kind = bkSolid;
    Canvas.Fill.Color = vekFoundFillColor;
    Canvas.FillRect(M, 0, 0, AllCorners, 1);
    Canvas.Stroke.Kind = bkSolid;
    Canvas.Stroke.Color = vekFoundFrameColor;
    Canvas.Stroke.Thickness = 2;
    Canvas.Stroke.Dash = sdSolid;
    Canvas.DrawRect(M.adjusted(-1, -1, 1, 1), 0, 0, AllCorners, 1);
}

void TvekPreviewWorkspace::DrawOnePage(TCanvas& Canvas, int Index, const QRect& P, const QRect& R) {
    // Edges are exclusive: right = left + width.
    const double PL = P.left(), PT = P.top(), PR = P.left() + P.width(), PB = P.top() + P.height();
    const double RL = R.left(), RT = R.top(), RR = R.left() + R.width(), RB = R.top() + R.height();
    // The part of the page inside the strip being painted; fill, border and content are all
    // clipped to it.
    const QRectF CR =
        QRectF(QPointF(PL, PT), QPointF(PR, PB)).intersected(QRectF(QPointF(RL, RT), QPointF(RR, RB)));
    if (CR.isEmpty()) return;

    const int State = Canvas.SaveState();
    QPainterPath Border;
    // A side gets its line only where the page really ends inside the strip. For a page from 10 to
    // 1133 and a strip from 570 to 600 neither top nor bottom is drawn, or each scroll would leave
    // lines across the page.
    if (PL > RL) {
        Border.moveTo(CR.left(), CR.top());
        Border.lineTo(CR.left(), CR.bottom());
    }
    if (PB < RB) {
        Border.moveTo(CR.left(), CR.bottom());
        Border.lineTo(CR.right(), CR.bottom());
    }
    if (PR < RR) {
        Border.moveTo(CR.right(), CR.top());
        Border.lineTo(CR.right(), CR.bottom());
    }
    if (PT >= RT) {
        Border.moveTo(CR.left(), CR.top());
        Border.lineTo(CR.right(), CR.top());
    }
    Canvas.IntersectClipRect(CR);
    Canvas.ClearRect(CR, TAlphaColor(0xFFFFFFFFu));
    Canvas.Stroke.Kind = bkSolid;
    Canvas.Stroke.Color = FFrameColor;
    Canvas.Stroke.Thickness = 2;
    Canvas.Stroke.Dash = sdSolid;
    Canvas.DrawPath(Border, 1);
    // The page's own corner is passed, not that of the clipped part, so objects keep their places
    // when just a strip is drawn.
    PreviewPages()->DrawPage(Index, &Canvas, FZoom, FZoom, PL, PT, QRectF(QPointF(RL, RT), QPointF(RR, RB)));
    // Drawn after the page so that it lies on top, and before the state is restored so that it
    // stays clipped to the page.
    if (!FIsThumbnail && FPreview != nullptr && FPreview->FoundPage() == Index) DrawFoundMark(Canvas, PL, PT);
    Canvas.RestoreState(State);

    if (FIsThumbnail) {
        const int TextState = Canvas.SaveState();
        // The page's clip is gone by now; the frame of the current page lies 3 pixels outside the
        // page and would have been cut off.
        Canvas.IntersectClipRect(QRectF(QPointF(RL, RT), QPointF(RR, RB)));
        if (Index == FPageNo - 1) {
            // The current page stands out by a frame in the gap around it.
            Canvas.Stroke.Kind = bkSolid;
            Canvas.Stroke.Color = vekCurrentThumbnailColor;
            Canvas.Stroke.Thickness = 3;
            Canvas.Stroke.Dash = sdSolid;
            Canvas.DrawRect(QRectF(PL - 3, PT - 3, P.width() + 6, P.height() + 6), 0, 0, AllCorners, 1);
        }
        Canvas.Font.Family = QStringLiteral("Arial");
        // 8 points at 96 dots per inch, about 10.7 pixels, whatever the zoom.
        Canvas.Font.Size = 8 * 96.0f / 72.0f;
        Canvas.Font.Style = TFontStyles();
        // Dark blue stands out on the white page and differs from the page's own black text.
        Canvas.Fill.Kind = bkSolid;
        Canvas.Fill.Color = TAlphaColor(0xFF000080u);
        const QString Text = QStringLiteral(" %1 ").arg(Index + 1);
        Canvas.FillText(QRectF(PL + 1, PT + 1, Canvas.TextWidth(Text) + 1, Canvas.TextHeight(Text) + 1), Text,
                        false, 1, TFillTextFlags(), TTextAlign::Leading, TTextAlign::Leading);
        Canvas.RestoreState(TextState);
    }
}

// Turns a view position into a layout position and finds its page. Bounds stay in layout
// coordinates, so callers subtract FOffset; with no page the result is -1 and Bounds is the A4
// frame.
int TvekPreviewWorkspace::PageAt(QPointF Pos, QRect& Bounds) const {
    const double ClientWidth = ClientRect().width();
    const int X = FRTL ? vekPreviewRound(ClientWidth - (FOffset.x() + Pos.x()))
                       : vekPreviewRound(Pos.x()) + FOffset.x();
    const int Y = vekPreviewRound(Pos.y()) + FOffset.y();
    const int N = FPageList.FindPage(Y, X);
    Bounds = FPageList.GetPageBounds(N, ClientWidth, FZoom, FRTL);
    return N;
}

TShiftState vekShiftStateOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons, bool Double) {
    TShiftState S = tlShiftOf(Modifiers, Buttons);
    if (Double) S.Include(ssDouble);
    return S;
}

TMouseButton vekMouseButtonOf(Qt::MouseButton Button) {
    switch (Button) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    // Buttons other than right and middle, such as side buttons, count as left.
    default: return mbLeft;
    }
}

void TvekPreviewWorkspace::HandleMouseDown(QMouseEvent* Event) {
    const bool Double = Event->type() == QEvent::MouseButtonDblClick;
    const TMouseButton Button = vekMouseButtonOf(Event->button());
    if (OnMouseDown)
        OnMouseDown(this, Button, vekShiftStateOf(Event->modifiers(), Event->buttons(), Double),
                    Event->position());
    // Tests Qt's own button, because the converted one is mbLeft for side buttons too, and those
    // must not start a drag.
    if (FPageList.Count() > 0 && !FLocked && Event->button() == Qt::LeftButton) {
        FDown = true;
        // Kept until the release, where the object under the pointer is told about the click.
        FDoDblClick = Double;
        FLastPoint = Event->position();
    }
}

void TvekPreviewWorkspace::mousePressEvent(QMouseEvent* Event) {
    vekora::vekGuard([&] { HandleMouseDown(Event); });
    Event->accept();
}

void TvekPreviewWorkspace::mouseDoubleClickEvent(QMouseEvent* Event) {
    vekora::vekGuard([&] {
        HandleMouseDown(Event);
        if (!FIsThumbnail && FPreview != nullptr && FPreview->OnDblClick) FPreview->OnDblClick(FPreview);
    });
    Event->accept();
}

void TvekPreviewWorkspace::mouseMoveEvent(QMouseEvent* Event) {
    vekora::vekGuard([&] {
        if (FPageList.Count() == 0 || FLocked || FIsThumbnail) return;
        const QPointF Pos = Event->position();
        if (FDown) {
            // Hand scrolling: the pages follow the pointer.
            SetHorzPosition(HorzPosition() - vekPreviewRound(Pos.x() - FLastPoint.x()));
            SetVertPosition(VertPosition() - vekPreviewRound(Pos.y() - FLastPoint.y()));
            // Each move counts from the previous one, so the distances add up to the whole drag.
            FLastPoint = Pos;
            return;
        }
        HoverAt(Pos);
    });
}

void TvekPreviewWorkspace::HoverAt(QPointF Pos) {
    QRect B;
    const int N = PageAt(Pos, B);
    // The starting value restores the normal cursor when the pointer has left a page or an object.
    TCursor Cursor = FDefaultCursor;
    if (PreviewPages() != nullptr && N >= 0)
        PreviewPages()->ObjectOver(N, vekPreviewRound(Pos.x()), vekPreviewRound(Pos.y()), mbLeft,
                                   TShiftState(), FZoom, B.left() - FOffset.x(), B.top() - FOffset.y(), false,
                                   Cursor, false);
    viewport()->setCursor(vekCursorShape(Cursor));
}

void TvekPreviewWorkspace::HandleMouseUp(QMouseEvent* Event) {
    const TMouseButton Button = vekMouseButtonOf(Event->button());
    // At a release Qt no longer lists the released button among the pressed ones; Button tells
    // which it was.
    const TShiftState Shift = vekShiftStateOf(Event->modifiers(), Event->buttons());
    if (OnMouseUp) OnMouseUp(this, Button, Shift, Event->position());
    if (!FIsThumbnail && FPreview != nullptr && FPreview->OnClick) FPreview->OnClick(FPreview);
    // The handlers above hear of the click even when there are no pages or the view is locked.
    if (FPageList.Count() == 0 || FLocked) return;
    FDown = false;
    QRect B;
    const int N = PageAt(Event->position(), B);
    if (FPreview != nullptr) {
        // In the thumbnail strip this scrolls the main area to the clicked page.
        FDisableUpdate = true;
        // In the main area the flag keeps SetToPageNo from moving this view, so B, FOffset and the
        // pointer still belong together in the ObjectOver call below.
        try {
            FPreview->SetPageNo(N + 1);
        } catch (...) {
            FDisableUpdate = false;
            throw;
        }
        FDisableUpdate = false;
    }
    if (!FIsThumbnail && Button != mbRight && PreviewPages() != nullptr && N >= 0) {
        TCursor Cursor = FDefaultCursor;
        const QPoint Before = FOffset;
        PreviewPages()->ObjectOver(N, vekPreviewRound(Event->position().x()),
                                   vekPreviewRound(Event->position().y()), Button, Shift, FZoom,
                                   B.left() - FOffset.x(), B.top() - FOffset.y(), true, Cursor, FDoDblClick);
        // Cleared after use, or a later release without a left press would count as a double
        // click.
        FDoDblClick = false;
        // A link that jumped put other things under the pointer: the status bar, the hint and the
        // cursor tell about those, not about the link left behind.
        if (FOffset != Before && !FLocked && FPageList.Count() > 0) HoverAt(Event->position());
    }
}

void TvekPreviewWorkspace::mouseReleaseEvent(QMouseEvent* Event) {
    vekora::vekGuard([&] { HandleMouseUp(Event); });
    Event->accept();
}

} // namespace vekora
