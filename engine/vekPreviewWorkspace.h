#pragma once
// The scrolling page area of the preview: prepared pages laid out in rows with 10-pixel gaps, the page
// at a point found by binary search, drawing through a back buffer that scrolling reuses, hand
// scrolling with the left button, and mouse moves and clicks handed to the store's ObjectOver. The
// preview control has two: the main page area and the thumbnail strip.

#include "core/platform/Cursors.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekCtrls.h"
#include "rtl/ShiftState.h"
#include <QtCore/QPoint>
#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtGui/QImage>
#include <functional>
#include <optional>
#include <vector>

namespace vekora {

class TCanvas;
class TvekCustomPreviewPages;
class TvekPreview;

// One page of the layout, in device pixels at the workspace's zoom.
struct TvekPageItem {
    int Height = 0;
    int Width = 0;
    int OffsetX = 0;
    int OffsetY = 0;
};

class TvekPageList {
public:
    // Appends a page of AWidth x AHeight report pixels seen at Zoom.
    void AddPage(int AWidth, int AHeight, double Zoom);
    void Clear();
    // Flows the pages into rows no wider than ClientWidth (a row always takes its first page), 10
    // pixels apart, each row centred.
    void CalcBounds(int ClientWidth);
    // The page at a layout position; -1 above the first. With OffsetX 0 only the rows count, and a page
    // counts once the position is within a fifth of its height above it.
    int FindPage(int OffsetY, int OffsetX = 0) const;
    // The page's rectangle in layout coordinates, mirrored for right-to-left; an index outside the list
    // answers an A4 frame centred in ClientWidth.
    QRect GetPageBounds(int Index, double ClientWidth, double Scale, bool RTL) const;
    // The widest row with its trailing gap, and the bottom of the last page; (0, 0) when empty.
    QPoint GetMaxBounds() const;
    int Count() const { return int(FItems.size()); }
    const TvekPageItem& Items(int Index) const { return FItems.at(size_t(Index)); }

private:
    std::vector<TvekPageItem> FItems;
    int FMaxWidth = 0;
};

class TvekPreviewWorkspace : public TvekScrollWin {
    Q_OBJECT
public:
    explicit TvekPreviewWorkspace(QWidget* Parent = nullptr);
    ~TvekPreviewWorkspace() override;

    void AddPage(int AWidth, int AHeight) { FPageList.AddPage(AWidth, AHeight, FZoom); }
    void CalcPageBounds(int ClientWidth) { FPageList.CalcBounds(ClientWidth); }
    void ClearPageList();
    void ClearBackBuffer() { FNeedBufferClear = true; }
    // Scrolls so that page PageNo (1-based) starts 10 pixels below the top of the view.
    void SetToPageNo(int PageNo);
    // Scrolls so that the point Top report units below the top margin of page PageN is at the top of
    // the view; Top 0 shows the page's top edge.
    void SetPosition(int PageN, int Top);
    // The inverse of SetPosition for the current page.
    int GetTopPosition();
    // Scroll ranges from the laid-out pages.
    void UpdateScrollBars();
    // Scroll positions kept, clamped to the current ranges.
    void ReapplyScrollPositions();
    // Where the reader is on page PageNo (1-based) in report pixels from its corner: the top of the view
    // and the middle of its width. Empty while the page is not laid out.
    std::optional<QPointF> ReadingPoint(int PageNo) const;
    // Scrolls the point ReadingPoint gave back to the top and middle of the view, at the current zoom.
    void ShowReadingPoint(int PageNo, QPointF Point);

    const TvekPageList& PageList() const { return FPageList; }
    double Zoom() const { return FZoom; }
    void SetZoom(double Value) { FZoom = Value; }
    int PageNo() const { return FPageNo; }
    // The thumbnail strip marks the current page: a change redraws it.
    void SetPageNo(int Value);
    // The store of the owning preview control, or the one set here when there is none.
    TvekCustomPreviewPages* PreviewPages() const;
    void SetPreviewPages(TvekCustomPreviewPages* Value) { FPreviewPages = Value; }
    TvekPreview* Preview() const { return FPreview; }
    void SetPreview(TvekPreview* Value) { FPreview = Value; }
    bool IsThumbnail() const { return FIsThumbnail; }
    void SetIsThumbnail(bool Value) { FIsThumbnail = Value; }
    TAlphaColor BackColor() const { return FBackColor; }
    void SetBackColor(TAlphaColor Value) { FBackColor = Value; }
    TAlphaColor FrameColor() const { return FFrameColor; }
    void SetFrameColor(TAlphaColor Value) { FFrameColor = Value; }
    TAlphaColor ActiveFrameColor() const { return FActiveFrameColor; }
    void SetActiveFrameColor(TAlphaColor Value) { FActiveFrameColor = Value; }
    bool RTL() const { return FRTL; }
    void SetRTL(bool Value) { FRTL = Value; }
    bool Locked() const { return FLocked; }
    void SetLocked(bool Value);
    bool DoubleBuffered() const { return FDoubleBuffered; }
    // Off frees the back buffers; pages are then drawn straight onto the screen.
    void SetDoubleBuffered(bool Value);
    QPoint Offset() const { return FOffset; }

    // The host's own mouse-down and mouse-up handlers; both run before the workspace's handling.
    std::function<void(TvekPreviewWorkspace* Sender, TMouseButton Button, TShiftState Shift, QPointF Pos)>
        OnMouseDown;
    std::function<void(TvekPreviewWorkspace* Sender, TMouseButton Button, TShiftState Shift, QPointF Pos)>
        OnMouseUp;

    // Draws the visible part of the layout into the buffer and shows it on Target in A (viewport
    // coordinates). Public so that tests can count what a scroll redraws.
    void DrawPages(QPainter& Target, const QRectF& A);
    // The strips drawn by the last DrawPages, in viewport coordinates (the whole view after a jump).
    const std::vector<QRect>& LastDrawnRects() const { return FLastDrawn; }

protected:
    void OnHScrollChange() override;
    void OnVScrollChange() override;
    void DoContentPaint(QPainter& Painter) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    // What a pointer resting at Pos is over: the store sets the cursor, the status texts and the hint.
    void HoverAt(QPointF Pos);
    void DrawRectangle(TCanvas& Canvas, const QRect& R);
    void DrawOnePage(TCanvas& Canvas, int Index, const QRect& P, const QRect& R);
    // The mark over the text object the preview's last search found, on the page drawn at PageLeft,
    // PageTop.
    void DrawFoundMark(TCanvas& Canvas, double PageLeft, double PageTop);
    // The page under a point of the view and its bounds in layout coordinates.
    int PageAt(QPointF Pos, QRect& Bounds) const;
    void HandleMouseDown(QMouseEvent* Event);
    void HandleMouseUp(QMouseEvent* Event);

    TvekPageList FPageList;
    TvekPreview* FPreview = nullptr;
    TvekCustomPreviewPages* FPreviewPages = nullptr;
    double FZoom = 1.0;
    int FPageNo = 1;
    QPoint FOffset;
    QPoint FOldOffset;
    TAlphaColor FBackColor = TAlphaColor(0xFF808080u);
    TAlphaColor FFrameColor = TAlphaColor(0xFF000000u);
    TAlphaColor FActiveFrameColor = TAlphaColor(0x00804020u);
    TCursor FDefaultCursor = crDefault;
    bool FDown = false;
    QPointF FLastPoint;
    bool FDoDblClick = false;
    bool FDisableUpdate = false;
    bool FIsThumbnail = false;
    bool FLocked = false;
    bool FRTL = false;
    QImage FDrawBuffer;
    QImage FDrawBuffer2;
    bool FNeedBufferClear = false;
    bool FDoubleBuffered = true;
    std::vector<QRect> FLastDrawn;
};

// The mark over a found text: a see-through yellow fill and an orange frame.
constexpr TAlphaColor vekFoundFillColor = TAlphaColor(0x60FFE000u);
constexpr TAlphaColor vekFoundFrameColor = TAlphaColor(0xFFFF8000u);
// The frame around the current page in the thumbnail strip.
constexpr TAlphaColor vekCurrentThumbnailColor = TAlphaColor(0xFF2060D0u);

// The nearest integer, halves to the even neighbour.
int vekPreviewRound(double Value);

// The mouse state of a Qt event in the library's terms.
TShiftState vekShiftStateOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons, bool Double = false);
TMouseButton vekMouseButtonOf(Qt::MouseButton Button);

} // namespace vekora
