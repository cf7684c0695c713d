/*
 * Implements the editing surface on which a page's bands, views and dialog controls are drawn,
 * picked, moved, sized, inserted and deleted, with the paper drawn by a sibling panel behind it.
 * Qt events are turned into MouseDown, MouseMove, MouseUp and KeyDown calls; hovering arms a
 * gesture in FMode1, the press starts it, moves apply it step by step and the release settles it.
 * Pointer positions arrive in pixels and are divided by FScale, while objects keep their places in
 * unscaled units. AdjustBands restacks the bands and puts objects back into them, so it follows
 * most changes of geometry. Changes set FModifyFlag, and DoModify reports them once at the end of
 * the gesture or key.
 */
#include "designer/vekDesgnWorkspace.h"

#include "core/objects/vekBands.h"
#include "core/objects/vekDMPClass.h"
#include "core/objects/vekDialogComponent.h"
#include "core/objects/vekDialogControls.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/platform/vekFMX.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekRes.h"
#include "core/report/vekGlobalDataSets.h"
#include "core/report/vekReport.h"
#include "rtl/List.h"
#include "rtl/SysUtils.h"
#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <algorithm>
#include <cmath>

namespace vekora {

namespace {

using M1 = TvekDesignMode1;

// Rounds to a whole number in the current rounding mode, which by default sends halves to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4. Sizes and positions go through here, so neighbouring
// edges computed from the same value land on the same pixel.
double Nearest(double X) {
    return std::nearbyint(X);
}

// The cast is unchecked: the lists passed in must hold components only, and the index must lie
// below Count().
TvekComponent* ItemOf(const TList* List, int Index) {
    return static_cast<TvekComponent*>(List->Items(Index));
}

// Gives null when the object is of another type, and also when C itself is null. Callers rely on
// the second case, for example when they ask IsBand about a parent that may not exist.
template <class T> T* As(TvekComponent* C) {
    return dynamic_cast<T*>(C);
}

bool IsBand(TvekComponent* C) {
    return As<TvekBand>(C) != nullptr;
}

bool IsVerticalBand(TvekComponent* C) {
    auto* B = As<TvekBand>(C);
    return B != nullptr && B->Vertical();
}

bool IsLine(TvekComponent* C) {
    return As<TvekCustomLineView>(C) != nullptr;
}

bool IsDiagonal(TvekComponent* C) {
    auto* L = As<TvekCustomLineView>(C);
    return L != nullptr && L->FDiagonal;
}

// Unlike the type tests above, this one dereferences C, so C must not be null.
bool IsContainer(TvekComponent* C) {
    return C->vkComponentStyle().Contains(csContainer);
}

// Whether two rectangles (left, top, right, bottom) overlap or touch.
bool Meets(double L1, double T1, double R1, double B1, double L2, double T2, double R2, double B2) {
    // Each rectangle must come with left <= right and top <= bottom, so callers swap reversed
    // edges first. The comparisons include equality: spans 0..10 and 10..20 meet. DoStick and
    // FindNearest pass 1e10 as an edge to get a strip that is open on one side.
    return L1 <= R2 && L2 <= R1 && T1 <= B2 && T2 <= B1;
}

// The handle numbers are those set up in MouseMove: ct1 left top, ct2 right bottom, ct3 right top,
// ct4 left bottom, ct5 right, ct6 left, ct7 top, ct8 bottom, with ct9 and ct10 for the two ends of
// a diagonal line. Opposite handles share a cursor; ct0, no handle, gives the default one.
TCursor CursorOf(TvekCursorType CT) {
    switch (CT) {
    case ct1:
    case ct2: return crSizeNWSE;
    case ct3:
    case ct4: return crSizeNESW;
    case ct5:
    case ct6: return crSizeWE;
    case ct7:
    case ct8: return crSizeNS;
    case ct9:
    case ct10: return crCross;
    default: return crDefault;
    }
}

// Only the three modifier keys are carried over. The set says nothing about mouse buttons, which
// the handlers receive as a separate argument.
TShiftState ShiftOf(Qt::KeyboardModifiers M) {
    TShiftState S;
    if (M & Qt::ShiftModifier) S.Include(ssShift);
    if (M & Qt::AltModifier) S.Include(ssAlt);
    if (M & Qt::ControlModifier) S.Include(ssCtrl);
    return S;
}

// The band's objects leave it for the page for a moment; restrictions would refuse the move.
void SetTopFree(TvekComponent* C, double Top) {
    // The object's own restrictions are put back at once, so only this one change of Top bypasses
    // them.
    const TvekRestrictions Saved = C->Restrictions();
    C->SetRestrictions({});
    C->SetTop(Top);
    C->SetRestrictions(Saved);
}

// Print position of a band kind: 0 top, 1 middle, 2 bottom; its sort key.
int BandGroup(TvekBand* B) {
    // A band in none of the named kinds belongs to the middle. AdjustBands compares the groups of
    // neighbouring bands to decide where the extra gap goes.
    if (As<TvekPageHeader>(B) || As<TvekReportTitle>(B) || As<TvekColumnHeader>(B)) return 0;
    if (As<TvekColumnFooter>(B) || As<TvekReportSummary>(B) || As<TvekPageFooter>(B)) return 2;
    return 1;
}

// Fixed keys hold the header kinds at the front and the footer kinds at the back, while other
// bands sort by where they stand now, so dragging one past another swaps them. With the title
// first, the report title gets 0, the page header 0.01 and the column header 0.02; a band at Top
// 120 gets 120. The caller rounds keys to hundredths, which these steps just survive.
double BandSortKey(TvekBand* B, bool TitleBeforeHeader) {
    if (As<TvekPageHeader>(B)) return TitleBeforeHeader ? 0.01 : 0;
    if (As<TvekReportTitle>(B)) return TitleBeforeHeader ? 0 : 0.01;
    if (As<TvekColumnHeader>(B)) return 0.02;
    if (As<TvekColumnFooter>(B)) return 99999;
    if (As<TvekReportSummary>(B)) return 100000;
    if (As<TvekPageFooter>(B)) return 100001;
    return std::abs(B->Top());
}

// Decides whether DrawObject puts the red script mark on an object. One non-empty handler is
// enough, and a band is asked about its height handler only after the handlers common to report
// components were found empty.
bool HasScriptSign(TvekComponent* C) {
    if (auto* R = As<TvekReportComponent>(C))
        if (!R->FOnAfterData.isEmpty() || !R->FOnAfterPrint.isEmpty() || !R->FOnBeforePrint.isEmpty() ||
            !R->FOnPreviewClick.isEmpty())
            return true;
    if (auto* D = As<TvekDialogControl>(C))
        for (const QString* E :
             {&D->FOnClick, &D->FOnDblClick, &D->FOnEnter, &D->FOnExit, &D->FOnKeyDown, &D->FOnKeyPress,
              &D->FOnKeyUp, &D->FOnMouseDown, &D->FOnMouseMove, &D->FOnMouseUp})
            if (!E->isEmpty()) return true;
    if (auto* B = As<TvekBand>(C)) return !B->FOnAfterCalcHeight.isEmpty();
    return false;
}

} // namespace

// --- the paper panel ----------------------------------------------------------------------------------

TMarginsPanel::TMarginsPanel(QWidget* Parent, TvekDesignerWorkspace* Workspace)
    : QWidget(Parent), FWorkspace(Workspace) {
    setObjectName(QStringLiteral("MarginsPanel"));
    // Without tracking, moves would arrive only while a button is held, and mouseMoveEvent could
    // not keep the cursor in step while hovering.
    setMouseTracking(true);
}

void TMarginsPanel::paintEvent(QPaintEvent*) {
    vekGuard([this] {
        QPainter P(this);
        TCanvas C(&P);
        if (!C.BeginScene()) return;
        const double W = width(), H = height(), S = FWorkspace->Scale();
        // The rectangle carries four margin widths, not a position on the sheet: right() and
        // bottom() are distances from the right and bottom edges, which is why they are subtracted
        // from W and H below.
        const QRect M = FWorkspace->Margins();
        C.Fill.Kind = bkSolid;
        C.Fill.Color = FColor;
        C.FillRect(QRectF(0, 0, W - 1, H - 1), 0, 0, AllCorners, 1);
        C.Stroke.Kind = bkSolid;
        C.Stroke.Thickness = 1;
        C.Stroke.Color = TAlphaColor(0xFF505050u);
        C.Stroke.Dash = sdSolid;
        // The path runs along the bottom, the right side and the top and is left open, so the left
        // side gets no line.
        QPainterPath Shadow;
        Shadow.moveTo(1, H - 1);
        Shadow.lineTo(W - 1, H - 1);
        Shadow.lineTo(W - 1, 1);
        Shadow.lineTo(1, 1);
        C.DrawPath(Shadow, 1);
        // The half pixel puts a line one pixel thick on the middle of a pixel instead of across
        // two. With a left margin of 38 at scale 1.5, L is 57.5 and the dashed line stands at
        // 56.5, just outside the surface that begins at 57.
        const double L = Nearest(M.left() * S) + 0.5, T = Nearest(M.top() * S) + 0.5;
        const double R = W - Nearest(M.right() * S) + 1.5, B = H - Nearest(M.bottom() * S) + 1.5;
        C.Stroke.Color = TAlphaColor(0xFFC0C0C0u);
        C.Stroke.Dash = sdDash;
        QPainterPath Area;
        Area.moveTo(L - 1, T - 1);
        Area.lineTo(L - 1, B);
        Area.lineTo(R, B);
        Area.lineTo(R, T - 1);
        Area.closeSubpath();
        C.DrawPath(Area, 1);
    });
}

// Passes the press on to the surface in the surface's own coordinates, so a selection frame can
// start on the margin. Both widgets share a parent, which makes the difference of their positions
// the offset: with the panel at (10, 10) and the surface at (48, 48), a press at (20, 30) arrives
// as (-18, -8). The event type is kept, so the release and move handlers can reuse this method.
void TMarginsPanel::mousePressEvent(QMouseEvent* Event) {
    const QPoint D = FWorkspace->pos() - pos();
    QMouseEvent Moved(Event->type(), Event->position() - QPointF(D), Event->globalPosition(), Event->button(),
                      Event->buttons(), Event->modifiers());
    // sendEvent delivers before it returns, so the event may live on the stack, and mouseMoveEvent
    // can read the resulting cursor straight afterwards.
    QCoreApplication::sendEvent(FWorkspace, &Moved);
}

void TMarginsPanel::mouseReleaseEvent(QMouseEvent* Event) {
    mousePressEvent(Event);
}

void TMarginsPanel::mouseMoveEvent(QMouseEvent* Event) {
    // With an insertion tool in hand the margin counts as outside the page: the outline is taken
    // away instead of following the mouse onto the paper's edge.
    if (FWorkspace->ToolMode() == dmSelect)
        mousePressEvent(Event);
    else
        vekGuard([this] { FWorkspace->MouseLeave(); });
    // The surface picked its cursor while handling the forwarded move. The panel is a separate
    // widget, so the cursor has to be copied over after that.
    setCursor(FWorkspace->cursor());
}

// --- the surface --------------------------------------------------------------------------------------

TvekDesignerWorkspace::TvekDesignerWorkspace(QWidget* Parent) : QWidget(Parent) {
    setObjectName(QStringLiteral("Workspace"));
    // The keyboard commands in KeyDown need the focus, which this policy lets the surface take by
    // click as well as by tabbing.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // The pop-up comes from the right press; Qt's context-menu event must not show another.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // The paper is a child of Parent, not of the surface, because it is larger than the surface
    // and has to lie around and beneath it. The event method moves it along when the surface gets
    // another parent.
    FMarginsPanel = new TMarginsPanel(Parent, this);
    FMarginsPanel->lower();
    // The fast canvas is optional. When no class is registered FFastCanvas stays null, and text is
    // drawn through the ordinary canvas, so each use has to test it.
    if (TvekFastCanvasClass CanvasClass = vekCanvasClass()) FFastCanvas = CanvasClass();
}

// The paper panel is owned by the parent widget, as a Qt child, and must not be deleted here.
TvekDesignerWorkspace::~TvekDesignerWorkspace() = default;

QPoint TvekDesignerWorkspace::Origin() const {
    return FMarginsPanel->pos();
}

// The surface's place is derived from the paper's, so after moving the paper SetScale has to run
// to bring the surface after it and to resize the scroll content.
void TvekDesignerWorkspace::SetOrigin(QPoint Value) {
    FMarginsPanel->move(Value);
    SetScale(FScale);
}

// Drops any gesture and the band edge armed by hovering, so nothing is left pointing at objects
// that may be replaced meanwhile. Until EnableUpdate, the mouse and key handlers return at once
// and painting skips the page and its objects. EnableUpdate neither restores the mode nor asks for
// a repaint.
void TvekDesignerWorkspace::DisableUpdate() {
    FDisableUpdate = true;
    FMode = dmSelect;
    FMode1 = M1::dmNone;
    FSizedBand = nullptr;
}

void TvekDesignerWorkspace::EnableUpdate() {
    FDisableUpdate = false;
}

// With nothing but the page selected an empty rectangle is reported, because GetSelectionBounds
// has no meaningful answer for zero objects.
void TvekDesignerWorkspace::UpdateView() {
    update();
    NotifyPosition(SelectedCount() == 0 ? TvekRect{} : GetSelectionBounds());
}

void TvekDesignerWorkspace::NotifyPosition(const TvekRect& R) {
    if (OnNotifyPosition) OnNotifyPosition(R);
}

// The size and margins are stored before SetScale, which lays out both widgets from them; the
// bands are restacked last.
void TvekDesignerWorkspace::SetPageDimensions(int AWidth, int AHeight, const QRect& AMargins) {
    FPageWidth = AWidth;
    FPageHeight = AHeight;
    FMargins = AMargins;
    SetScale(FScale);
    AdjustBands(true);
}

// Derives the geometry of the paper, the surface and the scroll content from the page size, the
// margins and the paper's position, so it is also the method to call after any of those changed.
// With page width 794, side margins of 38 and scale 1 the surface is 794 - 75 = 719 wide, one unit
// more than the space between the margins. At scale 2 it is 1588 - 150 = 1438.
void TvekDesignerWorkspace::SetScale(double Value) {
    FScale = Value;
    const int PW = int(Nearest(FPageWidth * FScale)), PH = int(Nearest(FPageHeight * FScale));
    FMarginsPanel->resize(PW, PH);
    const int L = int(Nearest(FMargins.left() * FScale)) + FMarginsPanel->x();
    const int T = int(Nearest(FMargins.top() * FScale)) + FMarginsPanel->y();
    const int W = PW - int(Nearest((FMargins.left() + FMargins.right() - 1) * FScale));
    const int H = PH - int(Nearest((FMargins.top() + FMargins.bottom() - 1) * FScale));
    // Margins wider than the page would give a negative size; the surface then shrinks to nothing
    // instead.
    setGeometry(L, T, std::max(W, 0), std::max(H, 0));
    // The scroll box's content holds the sheet with the same room on every side.
    if (QWidget* Content = parentWidget())
        Content->resize(FMarginsPanel->x() * 2 + PW, FMarginsPanel->y() * 2 + PH);
    FMarginsPanel->update();
    update();
}

void TvekDesignerWorkspace::SetShowGrid(bool Value) {
    FShowGrid = Value;
    update();
}

// The caption strip's height depends on the grid and is zero when captions are hidden. The tops of
// the bands and the hit test include it, so both setters that call this run AdjustBands
// afterwards.
void TvekDesignerWorkspace::UpdateBandHeader() {
    switch (FGridType) {
    case gt1pt:
    case gtDialog: FBandHeader = 16; break;
    case gt1cm: FBandHeader = vekDesign01cm * 5; break;
    case gt1in: FBandHeader = vekDesign01in * 2; break;
    case gtChar: FBandHeader = vekDesign1CharY; break;
    case gtNone: break;
    }
    if (!FShowBandCaptions) FBandHeader = 0;
}

void TvekDesignerWorkspace::SetGridType(TvekGridType Value) {
    FGridType = Value;
    UpdateBandHeader();
    if (SelectedObjects != nullptr && SelectedObjects->Count() > 0) MouseMove({}, 0, 0);
    AdjustBands(true);
    update();
}

void TvekDesignerWorkspace::SetShowBandCaptions(bool Value) {
    FShowBandCaptions = Value;
    UpdateBandHeader();
    AdjustBands(true);
    update();
}

// Counts the selected objects that can be moved or sized: the page or the report selected alone
// counts as zero, although the list then holds one entry. Code that must tell an object from the
// page uses this count; code that only needs an entry to act on reads the list's own count.
int TvekDesignerWorkspace::SelectedCount() const {
    if (SelectedObjects == nullptr) return 0;
    const int N = SelectedObjects->Count();
    if (N == 1) {
        TvekComponent* C = ItemOf(SelectedObjects, 0);
        if (C == Page || C->IsKind(okReport)) return 0;
    }
    return N;
}

bool TvekDesignerWorkspace::IsSelected(TvekComponent* C) const {
    return SelectedObjects->IndexOf(C) >= 0;
}

// The selection falls back to the page rather than to nothing. Listeners are not told here; a
// caller that wants them told follows up with SelectionChanged.
void TvekDesignerWorkspace::SelectPageOnly() {
    SelectedObjects->Clear();
    if (Page != nullptr) SelectedObjects->Add(Page);
}

void TvekDesignerWorkspace::CopySelection(std::vector<void*>& Copy) const {
    Copy.clear();
    for (int I = 0; I < SelectedObjects->Count(); ++I) Copy.push_back(SelectedObjects->Items(I));
}

// Compares the pointers in order, so the same objects picked in another order count as a
// difference. MouseDown and MouseUp copy the list first and use this to report a changed selection
// once, however often they edited the list in between.
bool TvekDesignerWorkspace::SelectionDiffers(const std::vector<void*>& Copy) const {
    if (int(Copy.size()) != SelectedObjects->Count()) return true;
    for (int I = 0; I < SelectedObjects->Count(); ++I)
        if (Copy[size_t(I)] != SelectedObjects->Items(I)) return true;
    return false;
}

// The result holds left, top, width and height, with the sizes in Right and Bottom. One object is
// given relative to its parent, several in page coordinates. Objects at (10, 20) sized 30 by 40
// and at (50, 10) sized 20 by 20 give 10, 10, 60, 50. With no object the starting values of 1e10
// come through, so callers check SelectedCount first.
TvekRect TvekDesignerWorkspace::GetSelectionBounds() const {
    const int N = SelectedCount();
    if (N == 1) {
        TvekComponent* C = ItemOf(SelectedObjects, 0);
        return TvekRect{C->Left(), C->Top(), C->Width(), C->Height()};
    }
    double L = 1e10, T = 1e10, R = -1e10, B = -1e10;
    for (int I = 0; I < N; ++I) {
        TvekComponent* C = ItemOf(SelectedObjects, I);
        L = std::min(L, C->AbsLeft());
        T = std::min(T, C->AbsTop());
        R = std::max(R, C->AbsLeft() + C->Width());
        B = std::max(B, C->AbsTop() + C->Height());
    }
    return TvekRect{L, T, R - L, B - T};
}

// Finds the object that carries the scaling handle: the one reaching furthest right and, among
// equals, furthest down. With right edges of 70 and 70 and bottoms of 30 and 60 the second wins.
// If no object reaches beyond zero the result is null, which MouseMove checks before using it.
TvekComponent* TvekDesignerWorkspace::GetRightBottomObject() const {
    TvekComponent* Result = nullptr;
    double MaxR = 0, MaxB = 0;
    for (int I = 0; I < SelectedObjects->Count(); ++I) {
        TvekComponent* C = ItemOf(SelectedObjects, I);
        const double R = C->AbsLeft() + C->Width(), B = C->AbsTop() + C->Height();
        if (R > MaxR || (R == MaxR && B > MaxB)) {
            MaxR = R;
            MaxB = B;
            Result = C;
        }
    }
    return Result;
}

// Completes groups before anyone is told: picking one member adds the objects with the same group
// number, 0 meaning no group. N is taken beforehand because the members appended during the loop
// belong to groups already handled. Listeners therefore see the full group.
void TvekDesignerWorkspace::SelectionChanged() {
    const int N = SelectedObjects->Count();
    for (int I = 0; I < N; ++I) {
        auto* C = As<TvekReportComponent>(ItemOf(SelectedObjects, I));
        if (C == nullptr || C->GroupIndex() == 0) continue;
        for (int J = 0; J < Objects->Count(); ++J) {
            auto* O = As<TvekReportComponent>(ItemOf(Objects, J));
            if (O != nullptr && O->GroupIndex() == C->GroupIndex() && !IsSelected(O)) SelectedObjects->Add(O);
        }
    }
    if (OnSelectionChanged) OnSelectionChanged(this);
    update();
}

// Steps of a drag or of a held key only raise FModifyFlag. This sends one notification for all of
// them and clears the flag, so a second call in a row does nothing.
void TvekDesignerWorkspace::DoModify() {
    if (FModifyFlag && OnModify) OnModify(this);
    FModifyFlag = false;
}

// --- drawing ------------------------------------------------------------------------------------------

void TvekDesignerWorkspace::paintEvent(QPaintEvent*) {
    QPainter P(this);
    TCanvas C(&P);
    if (!C.BeginScene()) return;
    // Taken before the try block, so that an exception in the middle of drawing leaves no clip or
    // matrix behind when the state is restored.
    const int State = C.SaveState();
    try {
        DoDraw(&C);
    } catch (...) {
        // A paint shows no message box; what failed stays undrawn.
    }
    C.RestoreState(State);
}

// Paints from back to front: background and grid, the page, the objects, then the selection frame,
// insertion outline and cross on top. The overlays are drawn even while updates are disabled, but
// the page and its objects are not.
void TvekDesignerWorkspace::DoDraw(TCanvas* Canvas) {
    FCanvas = Canvas;
    // The drawing methods reach the canvas through FCanvas, which is valid only during this call.
    // The destructor clears it on each way out, an exception included.
    struct TReset {
        TCanvas*& Canvas;
        ~TReset() { Canvas = nullptr; }
    } Reset{FCanvas};
    FCanvas->Fill.Kind = bkSolid;
    FCanvas->Fill.Color = FColor;
    DrawBackground();
    if (!FDisableUpdate && Page != nullptr && Objects != nullptr && SelectedObjects != nullptr) {
        // The surface begins at the corner of the margins, while the page draws itself from the
        // corner of the sheet. The negative offset lines them up: a left margin of 38 at scale 2
        // shifts the page 76 pixels to the left.
        if (auto* RP = As<TvekReportPage>(Page))
            RP->Draw(FCanvas, FScale, FScale, -FMargins.left() * FScale, -FMargins.top() * FScale);
        DrawObjects();
    }
    DrawSelectionRect();
    DrawInsertionRect();
    DrawCross();
}

// Takes pixels, not units; callers scale first and add the half pixel that keeps a thin line
// sharp.
void TvekDesignerWorkspace::DrawLine(double X1, double Y1, double X2, double Y2, TAlphaColor Color,
                                     TStrokeDash Dash) {
    FCanvas->Stroke.Kind = bkSolid;
    FCanvas->Stroke.Color = Color;
    FCanvas->Stroke.Thickness = 1;
    FCanvas->Stroke.Dash = Dash;
    FCanvas->DrawLine(QPointF(X1, Y1), QPointF(X2, Y2), 1);
}

void TvekDesignerWorkspace::DrawBackground() {
    FCanvas->Fill.Kind = bkSolid;
    FCanvas->Fill.Color = FColor;
    FCanvas->FillRect(QRectF(0, 0, width(), height()), 0, 0, AllCorners, 1);
    if (!FShowGrid) return;
    if (FGridType == gt1pt || FGridType == gtDialog || FGridType == gtChar) {
        const double SX = GridX * FScale, SY = GridY * FScale;
        // Dots two pixels apart or closer would run together into a grey area, so the grid is left
        // out: a step of 4 units vanishes at scale 0.5. The test also keeps a zero step from
        // looping without end below.
        if (SX <= 2 || SY <= 2) return;
        const int W = width();
        if (W <= 0) return;
        // One line of dots is prepared as an image and then stamped once per grid row, which takes
        // one drawing call for each row instead of one for each dot.
        QImage Row(W, 1, QImage::Format_ARGB32);
        Row.fill(AlphaColorToQColor(FColor));
        const QRgb Dot = FGridType == gtDialog ? 0xFF000000u : 0xFF808080u;
        // X grows unrounded and only the pixel is rounded, so the error does not add up. A step of
        // 7.5 gives 0, 8, 15, 22 and so on.
        for (double X = 0; X < W; X += SX) {
            const int PX = int(Nearest(X));
            // Rounding can carry the last dot to W itself, for example 99.6 to 100 in an image 100
            // wide, where there is no pixel to set.
            if (PX < W) Row.setPixel(PX, 0, Dot);
        }
        const QRectF Src(0, 0, W, 1);
        for (double Y = 0; Y < height(); Y += SY) {
            const double PY = Nearest(Y);
            FCanvas->DrawBitmap(Row, Src, QRectF(0, PY, W, 1), 1, true);
        }
        return;
    }
    if (FGridType != gt1cm && FGridType != gt1in) return;
    const TAlphaColor Light = GridLCD ? TAlphaColor(0xFFF2F2F2u) : TAlphaColor(0xFFF8F8F8u);
    const TAlphaColor Dark = GridLCD ? TAlphaColor(0xFFE2E2E2u) : TAlphaColor(0xFFE8E8E8u);
    const int State = FCanvas->SaveState();
    // The lines below run over the full page length, so the clip holds them inside the margins.
    FCanvas->IntersectClipRect(QRectF(0, 0, (FPageWidth - FMargins.left() - FMargins.right()) * FScale,
                                      (FPageHeight - FMargins.top() - FMargins.bottom()) * FScale));
    const double Step = (FGridType == gt1cm ? vekDesign01cm : vekDesign01in) * FScale;
    const double Max = std::max(FPageWidth, FPageHeight) * FScale;
    // A step of zero would keep I * Step at 0 and the loop would never end, hence the test.
    for (int I = 0; Step > 0 && I * Step <= Max; ++I) {
        const double P = I * Step;
        TAlphaColor Color = 0;
        // Each tenth line is dark. On the gt1cm grid each fifth line between them is light and the
        // rest are left out, while on the gt1in grid the rest are all light.
        if (I % 10 == 0)
            Color = Dark;
        else if (I % 5 == 0 || FGridType == gt1in)
            Color = Light;
        if (Color == 0) continue;
        const double N = Nearest(P);
        if (N <= width()) DrawLine(N + 0.5, 0, N + 0.5, FPageHeight * FScale, Color, sdSolid);
        if (N <= height()) DrawLine(0, N + 0.5, FPageWidth * FScale, N + 0.5, Color, sdSolid);
    }
    FCanvas->RestoreState(State);
}

// Draws the objects in list order, so later ones cover earlier ones. AdjustBands keeps the bands
// at the front of the list, which is what puts the other objects on top of them.
void TvekDesignerWorkspace::DrawObjects() {
    if (FFastCanvas) {
        FFastCanvas->UpdateHandle(parentWidget());
        FFastCanvas->SetCanvas(FCanvas);
    }
    // Alignment is settled before drawing, so aligned objects show at their final place. This is
    // also why MouseDown switches the alignment of dragged views off: each repaint would otherwise
    // pull them back.
    if (auto* RP = As<TvekReportPage>(Page)) RP->AlignChildren();
    for (int I = 0; I < Objects->Count(); ++I) {
        TvekComponent* C = ItemOf(Objects, I);
        if (As<TvekReportComponent>(C) == nullptr) continue;
        const int State = FCanvas->SaveState();
        try {
            DrawObject(C);
        } catch (...) {
            // One object that cannot draw leaves the others drawn; no message box inside a paint.
            if (auto* V = As<TvekView>(C)) V->SetFastCanvas(nullptr);
        }
        FCanvas->RestoreState(State);
    }
    // The handles are hidden while a button is down and return with the repaint after the release.
    if (!FMouseDown) {
        const int N = SelectedCount();
        TvekComponent* RB = N > 1 ? GetRightBottomObject() : nullptr;
        for (int I = 0; I < N; ++I) {
            TvekComponent* C = ItemOf(SelectedObjects, I);
            DrawSelection(C, C == RB, N);
        }
    }
    if (SelectedObjects->Count() == 1)
        if (auto* D = As<TvekDialogPage>(ItemOf(SelectedObjects, 0))) {
            // These three points are the dialog's sizing handles. MouseMove tests the same
            // coordinates, so the two places have to change together.
            const double CW = D->ClientWidth(), CH = D->ClientHeight();
            DrawPoint(CW - 2, CH - 2, TAlphaColor(0xFF000000u));
            DrawPoint(CW - 2, CH / 2 - 1, TAlphaColor(0xFF000000u));
            DrawPoint(CW / 2 - 1, CH - 2, TAlphaColor(0xFF000000u));
        }
    // The fast canvas outlives this paint but the canvas does not, so the link is cut here.
    if (FFastCanvas) FFastCanvas->SetCanvas(nullptr);
}

// The cast needs a TvekReportComponent; DrawObjects filters out everything else before it calls.
// The object draws itself first, then the designer adds band frames and captions, corner marks and
// the script sign over it.
void TvekDesignerWorkspace::DrawObject(TvekComponent* C) {
    auto* R = static_cast<TvekReportComponent*>(C);
    auto* V = As<TvekView>(C);
    R->SetIsDesigning(true);
    if (V != nullptr) V->SetFastCanvas(FFastCanvas.get());
    R->Draw(FCanvas, FScale, FScale, OffsetX, OffsetY);
    const double L = C->AbsLeft(), T = C->AbsTop(), Rt = L + C->Width(), B = T + C->Height();
    if (auto* Band = As<TvekBand>(C)) {
        const auto Text = [this](const QRectF& Box, const QString& S, bool Bold, TTextAlign Align,
                                 double Size = 0) {
            FCanvas->Font.Family = QStringLiteral("Tahoma");
            FCanvas->Font.Size = float(Size > 0 ? Size : std::max(1.0, Nearest(FScale * 10)));
            FCanvas->Font.Style = Bold ? TFontStyles{fsBold} : TFontStyles{};
            FCanvas->Fill.Kind = bkSolid;
            FCanvas->Fill.Color = TAlphaColor(0xFF000000u);
            if (FFastCanvas)
                FFastCanvas->FillText(Box, S, false, 1, {}, Align, TTextAlign::Leading);
            else
                FCanvas->FillText(Box, S, false, 1, {}, Align, TTextAlign::Leading);
        };
        if (!Band->Vertical()) {
            // Horizontal bands are held at the left edge each time they are drawn, which undoes
            // the sideways part of a drag.
            Band->SetLeft(0);
            // The frame includes the caption strip above the band: with Top 40, a strip of 16 and
            // scale 1 it starts at 24.
            const double TT = Nearest((Band->Top() - FBandHeader) * FScale);
            const double WR = Nearest(Band->Width() * FScale);
            FCanvas->Stroke.Kind = bkSolid;
            FCanvas->Stroke.Color = TAlphaColor(0xFF808080u);
            FCanvas->Stroke.Thickness = 1;
            FCanvas->Stroke.Dash = sdSolid;
            FCanvas->DrawRect(
                QRectF(QPointF(0.5, TT + 0.5),
                       QPointF(WR + 0.5, Nearest((Band->Top() + Band->Height()) * FScale) + 0.5)),
                0, 0, AllCorners, 1);
            if (FShowBandCaptions) {
                auto* DB = As<TvekDataBand>(Band);
                FCanvas->Fill.Kind = bkSolid;
                FCanvas->Fill.Color = DB ? TAlphaColor(0xFFE0A730u) : TAlphaColor(0xFFD3D3D3u);
                FCanvas->FillRect(QRectF(QPointF(1, TT + 1), QPointF(WR, Nearest(Band->Top() * FScale))), 0,
                                  0, AllCorners, 1);
                const QString Kind = vekResources().Get(Band->GetBandName());
                Text(QRectF(QPointF(6, TT + 2), QPointF(Band->Width() * FScale, TT + 22)), Kind, true,
                     TTextAlign::Leading);
                // TextWidth measures in the canvas's present font, which the call above has just
                // left bold. Measured after the next Text call, the kind would come out in the
                // regular font and the name would start in the wrong place.
                const double KW = FCanvas->TextWidth(Kind);
                Text(QRectF(QPointF(6 + KW, TT + 2), QPointF(Band->Width() * FScale, TT + 22)),
                     QStringLiteral(": ") + Band->Name(), false, TTextAlign::Leading);
                QString Right;
                // A data band shows the alias of its data set at the right end or, without one,
                // its row count unless that is 0. A group header shows its condition.
                if (DB != nullptr) {
                    auto* Rep = As<TvekReport>(Band->Report());
                    if (DB->DataSet() != nullptr && Rep != nullptr)
                        Right = Rep->GetAlias(DB->DataSet());
                    else if (DB->RowCount() != 0)
                        Right = QString::number(DB->RowCount());
                } else if (auto* GH = As<TvekGroupHeader>(Band))
                    Right = GH->FCondition;
                if (!Right.isEmpty())
                    Text(QRectF(QPointF(6, TT + 2), QPointF(WR - 3, TT + 22)), Right, false,
                         TTextAlign::Trailing);
                if (DB != nullptr && DB->Columns() > 1) {
                    FCanvas->Stroke.Color = TAlphaColor(0xFF000000u);
                    FCanvas->Stroke.Dash = sdDot;
                    // Outlines each column: with a width of 200 and a gap of 10 the boxes begin at
                    // 0, 210 and 420.
                    for (int I = 1; I <= DB->Columns(); ++I) {
                        const double X = (DB->FColumnWidth + DB->FColumnGap) * (I - 1);
                        FCanvas->DrawRect(QRectF(QPointF(X * FScale, Band->Top() * FScale),
                                                 QPointF((X + DB->FColumnWidth) * FScale,
                                                         (Band->Top() + Band->Height()) * FScale)),
                                          0, 0, AllCorners, 1);
                    }
                }
            }
        } else {
            // A vertical band is held at the top edge in the same way as a horizontal one at the
            // left.
            Band->SetTop(0);
            const double X0 = Nearest((Band->Left() - FBandHeader) * FScale);
            FCanvas->Stroke.Kind = bkSolid;
            FCanvas->Stroke.Color = TAlphaColor(0xFF808080u);
            FCanvas->Stroke.Thickness = 1;
            FCanvas->Stroke.Dash = sdSolid;
            FCanvas->DrawRect(
                QRectF(QPointF(X0, 0), QPointF(Nearest((Band->Left() + Band->Width()) * FScale) + 1,
                                               Nearest(Band->Height() * FScale))),
                0, 0, AllCorners, 1);
            if (FShowBandCaptions) {
                FCanvas->Fill.Kind = bkSolid;
                FCanvas->Fill.Color =
                    As<TvekDataBand>(Band) ? TAlphaColor(0xFFEEBB00u) : TAlphaColor(0xFF808080u);
                const QRectF Strip(QPointF(X0 + 1, 1),
                                   QPointF(Nearest(Band->Left() * FScale), Nearest(Band->Height() * FScale)));
                FCanvas->FillRect(Strip, 0, 0, AllCorners, 1);
                // The caption runs up the narrow strip, turned a quarter, and ends near the strip's top,
                // where the user looks first: the bold kind, then the name.
                const double Size = std::max(1.0, Nearest(FScale * 8));
                const QString Kind = vekResources().Get(Band->GetBandName()) + QStringLiteral(": ");
                // Sets the font before measuring, because the widths are needed before anything is
                // drawn: they decide where the turned text has to start.
                const auto Width = [this, Size](const QString& S, bool Bold) {
                    FCanvas->Font.Family = QStringLiteral("Tahoma");
                    FCanvas->Font.Size = float(Size);
                    FCanvas->Font.Style = Bold ? TFontStyles{fsBold} : TFontStyles{};
                    return double(FCanvas->TextWidth(S));
                };
                const double KW = Width(Kind, true), NW = Width(Band->Name(), false);
                const int State = FCanvas->SaveState();
                // The text is turned first and moved afterwards, so the move is in unturned
                // pixels. With a kind 40 wide and a name 60 wide it starts at y = 104 and, running
                // upwards, ends at y = 4.
                FCanvas->MultiplyMatrix(
                    MatrixMultiply(CreateRotationMatrix(float(-M_PI / 2)),
                                   CreateTranslateMatrix(float(X0 + 2), float(4 + KW + NW))));
                const QRectF Line(0, 0, KW + NW + 4, Strip.width());
                Text(Line, Kind, true, TTextAlign::Leading, Size);
                Text(Line.adjusted(KW, 0, 0, 0), Band->Name(), false, TTextAlign::Leading, Size);
                FCanvas->RestoreState(State);
            }
        }
    } else if (!IsLine(C) && As<TvekDialogComponent>(C) == nullptr && As<TvekDialogControl>(C) == nullptr &&
               ShowEdges && As<TvekDataPage>(Page) == nullptr && V != nullptr &&
               V->Frame()->Typ() != TvekFrameTypes{ftLeft, ftRight, ftTop, ftBottom}) {
        // Each row is a starting point and an offset in units: {L, B - 3, 0, 3} is a tick of 3
        // units up the left side at the bottom corner. A view framed on all four sides gets no
        // marks, as the frame already shows where it ends.
        const double Marks[8][4] = {{L, T + 3, 0, -3}, {L, T, 4, 0},  {L, B - 3, 0, 3},  {L, B, 4, 0},
                                    {Rt - 3, T, 3, 0}, {Rt, T, 0, 4}, {Rt - 3, B, 3, 0}, {Rt, B, 0, -4}};
        for (const auto& M : Marks)
            DrawLine(Nearest(M[0] * FScale) + 0.5, Nearest(M[1] * FScale) + 0.5,
                     Nearest((M[0] + M[2]) * FScale) + 0.5, Nearest((M[1] + M[3]) * FScale) + 0.5,
                     TAlphaColor(0xFF000000u), sdSolid);
    }
    if (V != nullptr) V->SetFastCanvas(nullptr);
    if (HasScriptSign(C)) {
        // On a horizontal band the mark goes up into the caption strip: with a strip of 16 it is
        // raised by 14.
        const double Lift = IsBand(C) && !IsVerticalBand(C) ? FBandHeader - 2 : 0;
        // Four lines of 7, 5, 3 and 1 units, each starting one unit further right and lower, make
        // a small triangle pointing down.
        for (int I = 0; I < 4; ++I) {
            const double X = L + 2 + I, Y = T + 1 + I - Lift, Len = 7 - 2 * I;
            DrawLine(Nearest(X * FScale) + 0.5, Nearest(Y * FScale) + 0.5, Nearest((X + Len) * FScale) + 0.5,
                     Nearest(Y * FScale) + 0.5, TAlphaColor(0xFFFF0000u), sdSolid);
        }
    }
}

// Takes the centre in units but draws a square of a fixed 3, 5 or 7 pixels, depending on the zoom.
// The side is odd so that it has a middle pixel: with 5 the square covers two pixels on either
// side of the centre.
void TvekDesignerWorkspace::DrawPoint(double X, double Y, TAlphaColor Color) {
    const int N = FScale > 1.7 ? 7 : FScale < 0.7 ? 3 : 5;
    const double PX = Nearest(X * FScale) - N / 2, PY = Nearest(Y * FScale) - N / 2;
    for (int I = 0; I < N; ++I) DrawLine(PX, PY + I + 0.5, PX + N, PY + I + 0.5, Color, sdSolid);
}

// A line shows a handle at its two ends only. Other objects show four corners, plus the middles of
// the sides when selected alone, since several objects can be scaled only from one corner. That
// corner is marked in teal on the object GetRightBottomObject found.
void TvekDesignerWorkspace::DrawSelection(TvekComponent* C, bool Teal, int Count) {
    const double L = C->AbsLeft(), T = C->AbsTop(), W = C->Width(), H = C->Height();
    const TAlphaColor Black = TAlphaColor(0xFF000000u);
    DrawPoint(L, T, Black);
    const bool Line = IsLine(C);
    if (!Line) {
        DrawPoint(L + W, T, Black);
        DrawPoint(L, T + H, Black);
    }
    DrawPoint(L + W, T + H, Teal && Count > 1 ? TAlphaColor(0xFF008080u) : Black);
    if (Count == 1 && !Line) {
        DrawPoint(L + W / 2, T, Black);
        DrawPoint(L + W / 2, T + H, Black);
        DrawPoint(L, T + H / 2, Black);
        DrawPoint(L + W, T + H / 2, Black);
    }
}

void TvekDesignerWorkspace::DrawSelectionRect() {
    if (!FDrawSelection) return;
    // This rectangle is in pixels, and its Right and Bottom are coordinates rather than sizes. A
    // drag up or to the left leaves them smaller than Left and Top, hence the min and max.
    const TvekRect& R = FSelectionRect;
    FCanvas->Stroke.Kind = bkSolid;
    FCanvas->Stroke.Color = TAlphaColor(0xFF000000u);
    FCanvas->Stroke.Thickness = 1;
    FCanvas->Stroke.Dash = sdDot;
    FCanvas->DrawRect(QRectF(QPointF(std::min(R.Left, R.Right) + 0.5, std::min(R.Top, R.Bottom) + 0.5),
                             QPointF(std::max(R.Left, R.Right) + 0.5, std::max(R.Top, R.Bottom) + 0.5)),
                      0, 0, AllCorners, 1);
}

void TvekDesignerWorkspace::DrawInsertionRect() {
    if (!FDrawInsertion) return;
    const TvekInsertion& I = FInsertion;
    // The insertion record is in units and holds sizes, which are negative while the user drags up
    // or to the left.
    const double X1 = I.Left * FScale, Y1 = I.Top * FScale;
    const double X2 = (I.Left + I.Width) * FScale, Y2 = (I.Top + I.Height) * FScale;
    FCanvas->Stroke.Kind = bkSolid;
    FCanvas->Stroke.Color = TAlphaColor(0xFF000000u);
    FCanvas->Stroke.Thickness = 1;
    FCanvas->Stroke.Dash = sdDot;
    FCanvas->DrawRect(QRectF(QPointF(std::min(X1, X2) + 0.5, std::min(Y1, Y2) + 0.5),
                             QPointF(std::max(X1, X2) + 0.5, std::max(Y1, Y2) + 0.5)),
                      0, 0, AllCorners, 1);
}

void TvekDesignerWorkspace::DrawCross() {
    if (FMode1 != M1::dmInsertLine) return;
    const TvekInsertion& I = FInsertion;
    double X = I.Left, Y = I.Top;
    if (FMouseDown) {
        // With Flags set the line follows the pointer in any direction. Without, it keeps to the
        // longer of the two distances, so a drag of 30 across and -8 up shows a horizontal line.
        if (I.Flags != 0) {
            X = I.Left + I.Width;
            Y = I.Top + I.Height;
        } else if (std::abs(I.Width) > std::abs(I.Height))
            X = I.Left + I.Width;
        else
            Y = I.Top + I.Height;
    }
    const double PX = Nearest(X * FScale), PY = Nearest(Y * FScale);
    const TAlphaColor Black = TAlphaColor(0xFF000000u);
    DrawLine(PX - 3.5, PY + 0.5, PX + 4.5, PY + 0.5, Black, sdSolid);
    DrawLine(PX + 0.5, PY - 3.5, PX + 0.5, PY + 4.5, Black, sdSolid);
    if (FMouseDown)
        DrawLine(Nearest(I.Left * FScale) + 0.5, Nearest(I.Top * FScale) + 0.5, PX + 0.5, PY + 0.5, Black,
                 sdSolid);
}

// --- band layout, grouping, deletion ------------------------------------------------------------------

void TvekDesignerWorkspace::AdjustBandHeight(TvekBand* Band) {
    // Grows the band until it holds its objects and never shrinks it. Take a band 50 high with one
    // object at -10 and another at 30 that is 40 high: the extent is 70 + 10, so the band becomes
    // 80 high and both objects move down by 10, to 0 and 40.
    double MaxBottom = 0, MinTop = 0;
    for (TvekComponent* C : Band->Objects()) {
        // Objects aligned to the bottom or to the whole band take their place from its height.
        // Counted here, they would keep the band from ever being made smaller.
        if (auto* V = As<TvekView>(C); V != nullptr && (V->Align() == baBottom || V->Align() == baClient))
            continue;
        MaxBottom = std::max(MaxBottom, C->Top() + C->Height());
        MinTop = std::min(MinTop, C->Top());
    }
    if (MaxBottom - MinTop > Band->Height()) Band->SetHeight(MaxBottom - MinTop);
    // Aligned objects do not decide the shift but move with the rest, as everything in the band does.
    if (MinTop < 0)
        for (TvekComponent* C : Band->Objects()) SetTopFree(C, C->Top() - MinTop);
}

// Sorts the horizontal bands, stacks them without overlap, empties them onto the page and, with
// Toss, hands each object to the band its top edge lies in. Dialog controls then find their
// parents, and the list is put in drawing order. With Toss false the objects stay loose on the
// page, which lets a band be dragged away without them.
void TvekDesignerWorkspace::AdjustBands(bool Toss) {
    if (Objects == nullptr) return;
    auto* RP = As<TvekReportPage>(Page);
    const bool TitleFirst = RP != nullptr && RP->FTitleBeforeHeader;
    struct TEntry {
        double Key;
        TvekBand* Band;
        int Group; // -1 until the walk gives one
    };
    std::vector<TEntry> List;
    // Keys are rounded to hundredths so that bands apart by mere rounding noise count as level;
    // the stable sort then keeps their order in the list.
    for (int I = 0; I < Objects->Count(); ++I)
        if (auto* B = As<TvekBand>(ItemOf(Objects, I)); B != nullptr && !B->Vertical())
            List.push_back({std::nearbyint(BandSortKey(B, TitleFirst) * 100) / 100, B, -1});
    std::stable_sort(List.begin(), List.end(),
                     [](const TEntry& A, const TEntry& B) { return A.Key < B.Key; });
    const auto IndexOf = [&List](TvekBand* B) {
        for (size_t I = 0; I < List.size(); ++I)
            if (List[I].Band == B) return int(I);
        return -1;
    };
    // Children follow their parents, chains included.
    for (int I = 0; I < int(List.size()); ++I) {
        TvekBand* Child = List[size_t(I)].Band->Child();
        const int J = Child != nullptr ? IndexOf(Child) : -1;
        // Nothing to move when the child is not on this page, stands right behind its parent
        // already, or is the band itself.
        if (J < 0 || J == I + 1 || J == I) continue;
        const TEntry E = List[size_t(J)];
        List.erase(List.begin() + J);
        if (J < I) --I;
        List.insert(List.begin() + I + 1, E);
    }
    for (size_t I = 0; I < List.size(); ++I) {
        if (List[I].Group >= 0) continue;
        const int G = BandGroup(List[I].Band);
        List[I].Group = G;
        // A child takes the group of the band it hangs on, so no gap opens inside a chain. The
        // counter ends the walk even if the child links form a ring.
        int Guard = int(List.size());
        for (TvekBand* C = List[I].Band->Child(); C != nullptr && Guard-- > 0; C = C->Child())
            if (const int J = IndexOf(C); J >= 0) List[size_t(J)].Group = G;
    }
    if (!FreeBandsPlacement) {
        double Gap = 0;
        switch (FGridType) {
        case gt1pt: Gap = 40; break;
        case gt1cm: Gap = vekDesign1cm; break;
        case gt1in: Gap = vk1in * 0.4; break;
        case gtChar: Gap = vekDesign1CharY; break;
        default: Gap = 0;
        }
        for (size_t I = 0; I < List.size(); ++I) {
            TvekBand* B = List[I].Band;
            if (I == 0) {
                // The first band leaves room above itself for its own caption strip.
                B->SetTop(double(Round8(FBandHeader)));
                continue;
            }
            TvekBand* Prev = List[I - 1].Band;
            // The extra gap comes where the top group ends and where the bottom group begins, so
            // the middle bands stand apart from both.
            const bool Jump = (List[I - 1].Group == 0 && List[I].Group != 0) ||
                              (List[I].Group == 2 && List[I - 1].Group != 2);
            // The new top is snapped to the grid when there is one. A band at 20 that is 60 high,
            // followed by a strip of 16 and no further gap, gives 96, which a grid of 10 turns
            // into 100; a jump of 40 makes it 140.
            const double Y =
                GridY > 0
                    ? Nearest((Prev->Top() + Prev->Height() + FBandHeader + GapBetweenBands) / GridY) * GridY
                    : Prev->Top() + Prev->Height() + FBandHeader + GapBetweenBands;
            B->SetTop(double(Round8(Y + (Jump ? Gap : 0))));
        }
    }
    for (int I = 0; I < Objects->Count(); ++I) {
        TvekComponent* C = ItemOf(Objects, I);
        if (auto* B = As<TvekBand>(C); B != nullptr && !B->Vertical()) {
            // The loop counts on SetParent taking the child out of the band's list; without that
            // it would not end. The page position is read before anything changes and becomes the
            // new Top, so the object does not move on screen.
            while (!B->Objects().empty()) {
                TvekComponent* Child = B->Objects().front();
                const double T = Child->AbsTop();
                SetTopFree(Child, T);
                Child->SetParent(B->Parent());
            }
            if (!Toss) continue;
            for (int J = 0; J < Objects->Count(); ++J) {
                auto* V = As<TvekView>(ItemOf(Objects, J));
                // Only objects lying loose on the page or in a band: a container's own parts stay in it.
                if (V == nullptr || (V->Parent() != B->Parent() && !IsBand(V->Parent()))) continue;
                // The top edge alone decides, with a small tolerance for rounding. An object at
                // 100 joins a band covering 80 to 130 and gets the relative Top 20, even if it
                // hangs out below.
                const double T = V->AbsTop();
                if (T >= B->Top() - 0.0001 && T < B->Top() + B->Height() + 0.0001) {
                    SetTopFree(V, T - B->Top());
                    V->SetParent(B);
                }
            }
        }
    }
    for (int I = 0; I < Objects->Count(); ++I) {
        auto* D = As<TvekDialogControl>(ItemOf(Objects, I));
        // Only the controls of the page shown find a new parent on it.
        if (D == nullptr || D->Page() != Page) continue;
        // Looks backwards from the control for the nearest earlier one that covers its top left
        // corner. A control can therefore become a parent only of controls that come after it in
        // the list.
        const double X = D->AbsLeft(), Y = D->AbsTop();
        TvekComponent* Found = nullptr;
        for (int J = I - 1; J >= 0 && Found == nullptr; --J) {
            auto* P = As<TvekDialogControl>(ItemOf(Objects, J));
            if (P != nullptr && P != D && P->AbsLeft() <= X && P->AbsTop() <= Y &&
                P->AbsLeft() + P->Width() > X && P->AbsTop() + P->Height() > Y)
                Found = P;
        }
        bool Cycle = false;
        // Walks up from the candidate to the root: if the control is among its ancestors, taking
        // that parent would close a ring.
        for (TvekComponent* P = Found; P != nullptr; P = P->Parent()) Cycle = Cycle || P == D;
        if (Found != nullptr && !Cycle) {
            // The control is detached before its coordinates are rewritten relative to the new
            // parent. At (50, 60) on the page and with a parent at (40, 40) it gets (10, 20).
            D->SetParent(nullptr);
            D->SetLeft(X - Found->AbsLeft());
            D->SetTop(Y - Found->AbsTop());
            D->SetParent(Found);
        } else if (D->Parent() != Page && Page != nullptr) {
            D->SetParent(nullptr);
            D->SetLeft(X);
            D->SetTop(Y);
            D->SetParent(Page);
        }
    }
    // Moves the bands to the front and keeps the order within both halves. Drawing relies on this
    // to put objects over bands, and MouseDown, searching from the end, to find the object before
    // its band.
    std::vector<void*> Bands, Others;
    for (int I = 0; I < Objects->Count(); ++I)
        (IsBand(ItemOf(Objects, I)) ? Bands : Others).push_back(Objects->Items(I));
    for (size_t I = 0; I < Bands.size(); ++I) Objects->SetItems(int(I), Bands[I]);
    for (size_t I = 0; I < Others.size(); ++I) Objects->SetItems(int(Bands.size() + I), Others[I]);
}

void TvekDesignerWorkspace::GroupObjects() {
    const int N = SelectedCount();
    // Clearing the old numbers first frees them for reuse. With 0, 1 and 3 still in use by other
    // objects, the new group gets 2; 0 is never given out because it means no group.
    for (int I = 0; I < N; ++I) ItemOf(SelectedObjects, I)->SetGroupIndex(0);
    std::vector<int> Used;
    for (int I = 0; I < Objects->Count(); ++I) Used.push_back(ItemOf(Objects, I)->GroupIndex());
    int G = 1;
    while (std::find(Used.begin(), Used.end(), G) != Used.end()) ++G;
    for (int I = 0; I < N; ++I) ItemOf(SelectedObjects, I)->SetGroupIndex(G);
}

void TvekDesignerWorkspace::UngroupObjects() {
    const int N = SelectedCount();
    for (int I = 0; I < N; ++I) ItemOf(SelectedObjects, I)->SetGroupIndex(0);
}

// Works in stages because deleting an object also frees what it holds: first it checks and
// collects, then clears both lists, then frees, and only after that lays out the bands and informs
// listeners, who must not meet a pointer to a freed object.
void TvekDesignerWorkspace::DeleteObjects() {
    if (SelectedCount() == 0) return;
    // An inherited object refuses the whole deletion before anything is gone.
    std::vector<TvekComponent*> Doomed;
    for (int I = 0; I < SelectedObjects->Count(); ++I) {
        TvekComponent* C = ItemOf(SelectedObjects, I);
        // Protected objects are passed over silently, even inherited ones, since this test comes
        // before the one that throws.
        if (C == Page || C->IsKind(okReport) || C->IsKind(okPage) || C->Restrictions().Contains(rfDontDelete))
            continue;
        if (C->IsAncestor())
            throw Exception(QStringLiteral("Could not delete ") + C->Name() +
                            QStringLiteral(", it was introduced in the ancestor report"));
        Doomed.push_back(C);
    }
    const auto Within = [](TvekComponent* C, TvekComponent* Root) {
        for (TvekComponent* P = C->Parent(); P != nullptr; P = P->Parent())
            if (P == Root) return true;
        return false;
    };
    // Every descendant leaves both lists before anything is freed.
    for (TvekComponent* C : Doomed) {
        SelectedObjects->Remove(C);
        Objects->Remove(C);
        for (TvekComponent* D : C->AllObjects()) {
            // Remove gives the index it removed at, or a negative number when nothing is left, so
            // the loop also clears repeated entries.
            while (SelectedObjects->Remove(D) >= 0) {
            }
            while (Objects->Remove(D) >= 0) {
            }
        }
    }
    // Only the outermost doomed objects are freed (each frees its subtree); decided before any goes.
    std::vector<TvekComponent*> Roots;
    for (TvekComponent* C : Doomed) {
        // With a band and a memo on it both selected, only the band is deleted here. Deleting the
        // memo as well would free it twice.
        bool Nested = false;
        for (TvekComponent* Other : Doomed) Nested = Nested || (Other != C && Within(C, Other));
        if (!Nested) Roots.push_back(C);
    }
    // A band edge armed by the hover before the key may be among them: the next press would size a
    // freed band.
    for (TvekComponent* C : Doomed)
        if (C == FSizedBand) {
            FSizedBand = nullptr;
            if (FMode1 == M1::dmSizeBand) FMode1 = M1::dmNone;
        }
    for (TvekComponent* C : Roots) delete C;
    if (SelectedObjects->Count() == 0) SelectPageOnly();
    AdjustBands(true);
    FModifyFlag = true;
    DoModify();
    SelectionChanged();
}

void TvekDesignerWorkspace::EditObject() {
    // Uses the list's own count, so the page selected alone can be opened for editing too.
    if (SelectedObjects->Count() == 1 && OnEdit) OnEdit(this);
}

// --- mouse --------------------------------------------------------------------------------------------

void TvekDesignerWorkspace::SetCursorType(TCursor Cursor) {
    setCursor(vekCursorShape(Cursor));
}

// Arms an insertion tool or, with a null class, returns to selecting. The original sizes are kept
// apart from the current ones because MouseUp falls back on them when the drag was too small to
// mean a size.
void TvekDesignerWorkspace::SetInsertion(TClass AClass, double AWidth, double AHeight, quint16 AFlags) {
    FInsertion.ComponentClass = AClass;
    FInsertion.Width = FInsertion.OriginalWidth = AWidth;
    FInsertion.Height = FInsertion.OriginalHeight = AHeight;
    FInsertion.Flags = AFlags;
    FMode = dmInsert;
    if (AClass == nullptr) {
        SetCursorType(crDefault);
        FMode = dmSelect;
        FMode1 = M1::dmNone;
    } else if (AClass->InheritsFrom(TvekCustomLineView::StaticClass())) {
        FMode1 = M1::dmInsertLine;
        const double F = FGridType == gtChar ? 0.5 : 1;
        // The cross waits one grid step outside the top left corner, half a step on the gtChar
        // grid, until the mouse enters.
        FInsertion.Left = -GridX * F;
        FInsertion.Top = -GridY * F;
    } else {
        SetCursorType(crCross);
        FMode1 = M1::dmInsertObject;
        // The outline waits far off the page, so it cannot flash at an old position before the
        // first move.
        FInsertion.Left = -1000 * GridX;
        FInsertion.Top = -1000 * GridY;
    }
}

void TvekDesignerWorkspace::CheckGuides(double& kx, double& ky, bool& Skip) {
    Q_UNUSED(kx);
    Q_UNUSED(ky);
    Q_UNUSED(Skip);
}

// Cuts a movement down to whole grid steps and sets Skip when nothing remains. Alt reverses the
// grid setting for as long as it is held. Truncation goes towards zero, so both directions behave
// alike: on a grid of 10, 27 becomes 20 and -27 becomes -20. With 15 across and 3 down only the 10
// across is applied.
void TvekDesignerWorkspace::CheckMove(double& kx, double& ky, bool& Skip, bool Alt) {
    const bool Align = GridAlign != Alt;
    Skip = false;
    if (Align) {
        if (std::abs(kx) < GridX && std::abs(ky) < GridY)
            Skip = true;
        else {
            kx = std::trunc(kx / GridX) * GridX;
            ky = std::trunc(ky / GridY) * GridY;
            Skip = kx == 0 && ky == 0;
        }
    } else
        Skip = kx == 0 && ky == 0;
    CheckGuides(kx, ky, Skip);
}

void TvekDesignerWorkspace::CheckNegative(TvekComponent* C) {
    // A diagonal line needs its signs, since they tell which way it slopes.
    if (IsDiagonal(C)) return;
    const bool WN = C->Width() < 0, HN = C->Height() < 0;
    if (!WN && !HN) return;
    // The rows are handles and the columns say what flipped: width, height or both. The enum value
    // is the row index, so the order of the handles must not change. Pulling the right edge (ct5)
    // past the left one hands the drag over to ct6, and the next step goes on with the edge now
    // under the pointer.
    static const TvekCursorType Swap[9][3] = {{ct0, ct0, ct0}, {ct3, ct4, ct2}, {ct4, ct3, ct1},
                                              {ct1, ct2, ct4}, {ct2, ct1, ct3}, {ct6, ct0, ct0},
                                              {ct5, ct0, ct0}, {ct0, ct8, ct0}, {ct0, ct7, ct0}};
    if (FCT >= ct1 && FCT <= ct8) FCT = Swap[FCT][WN && HN ? 2 : WN ? 0 : 1];
    if (WN) {
        // Left has to be moved while Width is still negative: Left 100 with Width -20 becomes Left
        // 80 with Width 20.
        C->SetLeft(C->Left() + C->Width());
        C->SetWidth(-C->Width());
    }
    if (HN) {
        C->SetTop(C->Top() + C->Height());
        C->SetHeight(-C->Height());
    }
}

namespace {

// Whether the press at (PX, PY), in units, hits O.
bool HitObject(TvekComponent* O, double PX, double PY, double BandHeader) {
    // Reversed edges are swapped first, because a line may have a negative width or height.
    double L = O->AbsLeft(), T = O->AbsTop(), R = L + O->Width(), B = T + O->Height();
    if (L > R) std::swap(L, R);
    if (T > B) std::swap(T, B);
    if (auto* Line = As<TvekLineView>(O);
        Line != nullptr && Line->FDiagonal && O->Width() != 0 && O->Height() != 0) {
        const double W = O->Width(), H = O->Height();
        // The vertical gap between the point and the line, times the cosine of the slope angle, is
        // the true distance to the line. For a line at 45 degrees from (0, 0), a press at (50, 56)
        // is 6 below it but only about 4.2 away, which hits.
        const double D =
            std::abs((PY - O->AbsTop()) - (PX - O->AbsLeft()) * H / W) * std::cos(std::atan(H / W));
        // The distance is measured to the endless line, so the box, widened by the same 5 units,
        // cuts it off at the ends.
        return D < 5 && PX >= L - 5 && PX <= R + 5 && PY >= T - 5 && PY <= B + 5;
    }
    double SL = 0, SR = 0, ST = 0, SB = 0;
    // An object without width or height would be almost impossible to hit, so it gets 4 units on
    // both sides.
    if (O->Width() == 0)
        SL = SR = 4;
    else if (O->Height() == 0)
        ST = SB = 4;
    // A band can also be picked by its caption strip, which lies outside its bounds: above a
    // horizontal band and left of a vertical one.
    if (auto* Band = As<TvekBand>(O)) {
        if (Band->Vertical())
            SL = BandHeader;
        else
            ST = BandHeader;
    }
    return PX >= L - SL && PX <= R + SR && PY >= T - ST && PY <= B + SB;
}

// At scale 1 this matches the 5 pixel square DrawPoint paints. The tolerance is in units, so it
// grows and shrinks with the zoom.
bool HitHandle(double HX, double HY, double PX, double PY) {
    return HX - 2 <= PX && PX <= HX + 3 && HY - 2 <= PY && PY <= HY + 3;
}

// Whether a diagonal line crosses the rectangle: its corners do not all lie on one side of the line.
bool LineMeetsRect(TvekComponent* O, double L, double T, double R, double B) {
    const double X1 = O->AbsLeft(), Y1 = O->AbsTop(), X2 = X1 + O->Width(), Y2 = Y1 + O->Height();
    // The sign tells on which side of the line a point lies, and 0 means on it. For the line from
    // (0, 0) to (10, 10) and the rectangle 6, 0, 9, 3 all four values are negative: the boxes
    // overlap but the line misses. The line is taken as endless, so MouseUp checks the bounding
    // boxes first.
    const auto Side = [&](double X, double Y) { return (X2 - X1) * (Y - Y1) - (Y2 - Y1) * (X - X1); };
    const double S[4] = {Side(L, T), Side(R, T), Side(L, B), Side(R, B)};
    bool Pos = false, Neg = false;
    for (double V : S) {
        Pos = Pos || V >= 0;
        Neg = Neg || V <= 0;
    }
    return Pos && Neg;
}

} // namespace

// Settles which gesture the button starts. A handle or band edge armed by the last hover, or an
// insertion tool, is already in FMode1 and is kept; otherwise the object under the pointer decides
// between moving, a container's own drag and the selection frame. A second button pressed during a
// gesture is ignored.
void TvekDesignerWorkspace::MouseDown(TMouseButton Button, TShiftState Shift, double X, double Y) {
    if (FDisableUpdate || FMouseDown || Objects == nullptr || SelectedObjects == nullptr) return;
    if (FDblClicked) {
        FDblClicked = false;
        return;
    }
    const double PX = X / FScale, PY = Y / FScale;
    std::vector<void*> Copy;
    CopySelection(Copy);
    setFocus(Qt::MouseFocusReason);
    FMouseDown = true;
    FFirstStep = true;
    FBandAloneArmed = false;
    FLastMousePointX = PX;
    FLastMousePointY = PY;
    bool Picked = false;
    // Ctrl starts a selection frame even over an object, where a plain press would pick it, but
    // not when hovering has armed a handle.
    if (FMode1 == M1::dmNone && Shift.Contains(ssCtrl)) {
        Picked = true;
        SelectPageOnly();
        FMode1 = M1::dmSelectionRect;
        FDrawSelection = true;
        // The frame stays in pixels, as the mouse delivers it; MouseUp divides by the scale.
        FSelectionRect = TvekRect{X, Y, X, Y};
    }
    if (FMode1 == M1::dmNone) {
        Picked = true;
        TvekComponent* Hit = nullptr;
        // Searches from the end of the list, where the topmost objects are, and stops at the first
        // hit.
        for (int I = Objects->Count() - 1; I >= 0 && Hit == nullptr; --I) {
            TvekComponent* C = ItemOf(Objects, I);
            if (As<TvekReportComponent>(C) != nullptr && HitObject(C, PX, PY, FBandHeader)) Hit = C;
        }
        if (Hit != nullptr) {
            if (IsContainer(Hit)) {
                // The container may take the press for itself, for example with its own drag; if
                // it declines, the topmost visible part under the pointer is picked in its place.
                if (Hit->ContainerMouseDown(&FContainerCursor, int(Nearest(X)), int(Nearest(Y))))
                    FMode1 = M1::dmContainer;
                else {
                    const TvekComponent::TObjectList Parts = Hit->ContainerObjects();
                    for (auto It = Parts.rbegin(); It != Parts.rend(); ++It)
                        if ((*It)->Visible() && HitObject(*It, PX, PY, FBandHeader)) {
                            Hit = *It;
                            break;
                        }
                }
            }
            // Shift adds the object or takes it out. Without Shift, a press on an object already
            // selected leaves the selection alone, so that several can be dragged together.
            if (Shift.Contains(ssShift)) {
                if (IsSelected(Hit))
                    SelectedObjects->Remove(Hit);
                else
                    SelectedObjects->Add(Hit);
            } else if (!IsSelected(Hit)) {
                SelectedObjects->Clear();
                SelectedObjects->Add(Hit);
            }
            if (SelectedObjects->Count() == 0) {
                SelectPageOnly();
                FMode1 = M1::dmNone;
            } else {
                // The page is never selected together with objects: moves and bounds would
                // otherwise include it.
                while (SelectedObjects->Remove(Page) >= 0) {
                }
                if (SelectedObjects->Count() == 0) SelectPageOnly();
                if (FMode1 != M1::dmContainer) FMode1 = M1::dmMove;
            }
        } else {
            SelectPageOnly();
            FMode1 = M1::dmSelectionRect;
            FDrawSelection = true;
            FSelectionRect = TvekRect{X, Y, X, Y};
        }
    }
    // Only a left press starts the drag that frees a band from its objects: a right press ends in the
    // pop-up, and no release would put the objects back into the band.
    if (Button == mbLeft && FMode1 == M1::dmMove && SelectedObjects->Count() == 1 &&
        IsBand(ItemOf(SelectedObjects, 0))) {
        // Window managers may keep Alt for themselves: Alt pressed before the first step counts too.
        if (Shift.Contains(ssAlt))
            AdjustBands(false);
        else
            FBandAloneArmed = true;
    }
    if (FMode1 == M1::dmScale) {
        FScaleRect = GetSelectionBounds();
        // The bounds come as sizes and are turned into edges here: 10, 10, 60, 50 becomes 10, 10,
        // 70, 60. FScaleRect follows the mouse, while FScaleRect1 keeps the starting box.
        FScaleRect.Right += FScaleRect.Left;
        FScaleRect.Bottom += FScaleRect.Top;
        FScaleRect1 = FScaleRect;
        for (int I = 0; I < SelectedObjects->Count(); ++I) {
            TvekComponent* C = ItemOf(SelectedObjects, I);
            // Each scaling step starts from these original values instead of the last result, so
            // rounding does not pile up. Right and Bottom hold the width and height.
            C->FOriginalRect = TvekRect{C->AbsLeft(), C->AbsTop(), C->Width(), C->Height()};
        }
    }
    if (FMode1 == M1::dmInsertLine) {
        FInsertion.Width = 0;
        FInsertion.Height = 0;
    }
    if (Picked) {
        if (SelectionDiffers(Copy))
            SelectionChanged();
        else
            update();
    }
    if (Button == mbRight) {
        // An armed insertion tool stays armed: dropped, its record stopped following the mouse, and the
        // next left click put the object where the right click had been.
        const bool Armed = FMode == dmInsert && FInsertion.ComponentClass != nullptr;
        FMode1 = !Armed ? M1::dmNone
                 : FInsertion.ComponentClass->InheritsFrom(TvekCustomLineView::StaticClass())
                     ? M1::dmInsertLine
                     : M1::dmInsertObject;
        // Cleared before the pop-up is shown. The pop-up can take the focus, and the focus handler
        // would then finish the gesture as if the left button had been released.
        FMouseDown = false;
        FDrawSelection = false;
        update();
        if (OnPopup) OnPopup(this, X, Y);
        return;
    }
    if (FMode1 == M1::dmMove) {
        // Alignment is parked for the drag and put back by MouseUp, which walks the same list and
        // counts views only, so the order of the selection has to stay the same in between.
        FSavedAlign.clear();
        for (int I = 0; I < SelectedObjects->Count(); ++I)
            if (auto* V = As<TvekView>(ItemOf(SelectedObjects, I))) {
                FSavedAlign.push_back(V->Align());
                V->SetAlign(baNone);
            }
    }
}

// Without a button down this only looks for what a press would do and arms it in FMode1, FCT and
// the cursor. With the button down it applies one step of the running gesture.
void TvekDesignerWorkspace::MouseMove(TShiftState Shift, double X, double Y) {
    if (FDisableUpdate || Objects == nullptr || SelectedObjects == nullptr) return;
    const double PX = X / FScale, PY = Y / FScale;
    TvekRect Bounds = SelectedCount() == 0 ? TvekRect{PX, PY, 0, 0} : GetSelectionBounds();
    if (!FMouseDown) {
        if (FMode == dmSelect) {
            const int N = SelectedCount();
            if (N == 1) {
                TvekComponent* C = ItemOf(SelectedObjects, 0);
                const double L = C->AbsLeft(), T = C->AbsTop(), R = L + C->Width(), B = T + C->Height();
                const double MX = L + C->Width() / 2, MY = T + C->Height() / 2;
                // Sizing is assumed first and withdrawn below when no handle is under the pointer.
                FMode1 = M1::dmSize;
                // The corners are tested before the sides, so on an object so small that its
                // handles overlap a corner wins.
                const std::pair<TvekCursorType, QPointF> Handles[] = {
                    {ct1, {L, T}},  {ct2, {R, B}},  {ct3, {R, T}},  {ct4, {L, B}},
                    {ct5, {R, MY}}, {ct6, {L, MY}}, {ct7, {MX, T}}, {ct8, {MX, B}}};
                FCT = ct0;
                for (const auto& [CT, P] : Handles)
                    if (HitHandle(P.x(), P.y(), PX, PY)) {
                        FCT = CT;
                        break;
                    }
                // A line shows only its two ends, so the handles found are mapped to them. With no
                // width, either top corner means the top end (ct7) and either bottom corner the
                // bottom end (ct8); with no height they become ct6 and ct5. A diagonal line uses
                // ct9 and ct10.
                if (auto* Line = As<TvekCustomLineView>(C)) {
                    if (Line->FDiagonal)
                        FCT = FCT == ct1 ? ct9 : FCT == ct2 ? ct10 : ct0;
                    else if (C->Width() == 0)
                        FCT = (FCT == ct1 || FCT == ct3) ? ct7 : (FCT == ct2 || FCT == ct4) ? ct8 : ct0;
                    else if (C->Height() == 0)
                        FCT = (FCT == ct1 || FCT == ct4) ? ct6 : (FCT == ct2 || FCT == ct3) ? ct5 : ct0;
                }
                if (FCT == ct0) FMode1 = M1::dmNone;
                SetCursorType(CursorOf(FCT));
            } else if (N > 1) {
                FMode1 = M1::dmScale;
                TvekComponent* RB = GetRightBottomObject();
                if (RB != nullptr &&
                    HitHandle(RB->AbsLeft() + RB->Width(), RB->AbsTop() + RB->Height(), PX, PY))
                    SetCursorType(crSizeNWSE);
                else {
                    SetCursorType(crDefault);
                    FMode1 = M1::dmNone;
                }
            } else if (auto* D = As<TvekDialogPage>(Page)) {
                const double CW = D->ClientWidth(), CH = D->ClientHeight();
                FMode1 = M1::dmSize;
                // A dialog grows only to the right and down, so it has three handles, at the
                // points where DrawObjects paints them.
                FCT = HitHandle(CW - 2, CH - 2, PX, PY)       ? ct2
                      : HitHandle(CW - 2, CH / 2 - 1, PX, PY) ? ct5
                      : HitHandle(CW / 2 - 1, CH - 2, PX, PY) ? ct8
                                                              : ct0;
                if (FCT == ct0) FMode1 = M1::dmNone;
                SetCursorType(CursorOf(FCT));
            } else
                SetCursorType(crDefault);
            // Band edges are tried only when no handle was hit, so the handles of a selected
            // object win over the band beneath.
            if (FMode1 != M1::dmSize && FMode1 != M1::dmScale) {
                SetCursorType(crDefault);
                FMode1 = M1::dmNone;
                for (int I = 0; I < Objects->Count(); ++I) {
                    auto* B = As<TvekBand>(ItemOf(Objects, I));
                    if (B == nullptr) continue;
                    // Only the far edge of a band can be dragged this way: the right one of a
                    // vertical band, the bottom one of a horizontal band, each within 2 units.
                    const bool Hit = B->Vertical() ? std::abs(PX - (B->Left() + B->Width())) <= 2
                                                   : std::abs(PY - (B->Top() + B->Height())) <= 2;
                    if (Hit) {
                        SetCursorType(B->Vertical() ? crHSplit : crVSplit);
                        FMode1 = M1::dmSizeBand;
                        // The pointer stays set between hovering and pressing. DeleteObjects and
                        // DisableUpdate therefore clear it before it can refer to a freed band.
                        FSizedBand = B;
                        break;
                    }
                }
                for (int I = 0; I < Objects->Count(); ++I) {
                    TvekComponent* C = ItemOf(Objects, I);
                    if (!IsContainer(C)) continue;
                    const double SX = C->Width() == 0 ? 4 : 0, SY = C->Width() == 0 ? 0 : 4;
                    if (PX >= C->Left() - SX && PX <= C->Left() + C->Width() + SX && PY >= C->AbsTop() - SY &&
                        PY <= C->AbsTop() + C->Height() + SY)
                        C->ContainerMouseMove(&FContainerCursor, int(Nearest(X)), int(Nearest(Y)));
                }
            }
        }
        if (FMode1 == M1::dmInsertObject || FMode1 == M1::dmInsertLine) {
            // The distance is taken from the outline's own corner, so the outline follows in grid
            // steps: it stays put until the pointer is a full step away.
            double kx = PX - FInsertion.Left, ky = PY - FInsertion.Top;
            bool Skip = false;
            CheckMove(kx, ky, Skip, Shift.Contains(ssAlt));
            if (!Skip) {
                FInsertion.Left += kx;
                FInsertion.Top += ky;
            }
            if (FMode1 == M1::dmInsertObject) FDrawInsertion = true;
            Bounds = FMode1 == M1::dmInsertLine
                         ? TvekRect{FInsertion.Left, FInsertion.Top, 0, 0}
                         : TvekRect{FInsertion.Left, FInsertion.Top, FInsertion.Width, FInsertion.Height};
            update();
        }
        if (SelectedCount() == 0) NotifyPosition(Bounds);
        return;
    }

    // One drag step. Alt is read now: a window manager may have hidden it at the press.
    const bool Alt = Shift.Contains(ssAlt);
    // Alt frees the band from its objects on the first step only. After that it just switches the
    // grid snapping.
    if (FFirstStep && FBandAloneArmed && Alt) AdjustBands(false);
    FFirstStep = false;
    FBandAloneArmed = false;
    // Measured from the last point consumed, not from the last mouse event.
    double kx = PX - FLastMousePointX, ky = PY - FLastMousePointY;
    bool Skip = false;
    // Moves the reference point by what was applied, after snapping. On a grid of 10 a movement of
    // 27 applies 20, and the remaining 7 count towards the next step instead of being lost.
    const auto Advance = [&] {
        FLastMousePointX += kx;
        FLastMousePointY += ky;
    };
    switch (FMode1) {
    case M1::dmSizeBand:
        CheckMove(kx, ky, Skip, Alt);
        if (Skip || FSizedBand == nullptr) break;
        FModifyFlag = true;
        if (FSizedBand->Vertical())
            FSizedBand->SetWidth(FSizedBand->Width() + kx);
        else
            FSizedBand->SetHeight(FSizedBand->Height() + ky);
        // The height is corrected first, so the band cannot be pushed smaller than its contents,
        // and only then are the bands below restacked to the final height.
        AdjustBandHeight(FSizedBand);
        AdjustBands(true);
        Advance();
        update();
        Bounds = TvekRect{FSizedBand->Left(), FSizedBand->Top(), FSizedBand->Width(), FSizedBand->Height()};
        break;
    case M1::dmInsertObject:
        // The corner stays fixed and the full size is computed anew each time, so this gesture
        // does not need Advance.
        kx = PX - FInsertion.Left;
        ky = PY - FInsertion.Top;
        CheckMove(kx, ky, Skip, Alt);
        if (Skip) break;
        FInsertion.Width = kx;
        FInsertion.Height = ky;
        FDrawInsertion = true;
        update();
        Bounds = TvekRect{FInsertion.Left, FInsertion.Top, FInsertion.Width, FInsertion.Height};
        break;
    case M1::dmInsertLine:
        // Measured from the line's present end, so the snapped distance is added to the size, not
        // stored as the size.
        kx = PX - (FInsertion.Left + FInsertion.Width);
        ky = PY - (FInsertion.Top + FInsertion.Height);
        CheckMove(kx, ky, Skip, Alt);
        if (Skip) break;
        FInsertion.Width += kx;
        FInsertion.Height += ky;
        update();
        Bounds = TvekRect{FInsertion.Left, FInsertion.Top, FInsertion.Width, FInsertion.Height};
        break;
    case M1::dmMove: {
        // Shift with a press toggles the selection, and a small slip of the hand meanwhile must
        // not move anything.
        if (Shift.Contains(ssShift)) break;
        CheckMove(kx, ky, Skip, Alt);
        if (Skip) break;
        // Runs on the first effective step only, while FModifyFlag is still down. The views lying
        // wholly within the band's width are added to the selection, and so travel with it.
        if (!FModifyFlag && SelectedObjects->Count() == 1 && IsVerticalBand(ItemOf(SelectedObjects, 0))) {
            TvekComponent* VB = ItemOf(SelectedObjects, 0);
            for (int I = 0; I < Objects->Count(); ++I) {
                auto* V = As<TvekView>(ItemOf(Objects, I));
                if (V != nullptr && V->Left() >= VB->Left() - 0.0001 &&
                    V->Left() + V->Width() <= VB->Left() + VB->Width() + 0.0001 && !IsSelected(V))
                    SelectedObjects->Add(V);
            }
        }
        // A vertical band moves sideways only, and what it carries along keeps its height on the
        // page.
        if (SelectedObjects->Count() > 0 && IsVerticalBand(ItemOf(SelectedObjects, 0))) ky = 0;
        FModifyFlag = true;
        const int N = SelectedCount();
        for (int I = 0; I < N; ++I) {
            TvekComponent* C = ItemOf(SelectedObjects, I);
            C->SetLeft(C->Left() + kx);
            // An object whose parent is selected too goes down with the parent. Moved by itself as
            // well, it would cover twice the distance: 20 for a step of 10.
            if (C->Parent() != nullptr && IsSelected(C->Parent())) continue;
            const double NewTop = C->Top() + ky;
            // An inherited view may not leave its parent vertically; a step that would take it out
            // changes only its Left.
            if (C->IsAncestor() && As<TvekView>(C) != nullptr && C->Parent() != nullptr &&
                (NewTop < -0.0001 || NewTop > C->Parent()->Height()))
                continue;
            C->SetTop(NewTop);
        }
        Advance();
        update();
        Bounds = GetSelectionBounds();
        break;
    }
    case M1::dmSize: {
        CheckMove(kx, ky, Skip, Alt);
        if (Skip) break;
        // No object selected means that the dialog itself is being sized.
        if (SelectedCount() == 0) {
            auto* D = As<TvekDialogPage>(Page);
            if (D == nullptr) break;
            // A new dialog size is a change like any other: unreported, it had no undo step and a close
            // did not ask to save it.
            FModifyFlag = true;
            // The dialog's client area never shrinks to nothing or below.
            const auto Grow = [](double V, double K) { return std::max(1.0, V + K); };
            if (FCT == ct2 || FCT == ct5) D->SetClientWidth(Grow(D->ClientWidth(), kx));
            if (FCT == ct2 || FCT == ct8) D->SetClientHeight(Grow(D->ClientHeight(), ky));
            Advance();
            // The surface must be as large as the new client area at once, or the handles would be
            // drawn and tested outside it.
            SetPageDimensions(int(Nearest(D->ClientWidth())), int(Nearest(D->ClientHeight())), QRect());
            update();
            Bounds = TvekRect{0, 0, D->ClientWidth(), D->ClientHeight()};
            break;
        }
        FModifyFlag = true;
        TvekComponent* C = ItemOf(SelectedObjects, 0);
        // Holds left, top, width and height, so that a step that proves unacceptable can be taken
        // back below.
        const TvekRect Kept{C->Left(), C->Top(), C->Width(), C->Height()};
        // Handles on the left or top change the position and the size by opposite amounts, which
        // keeps the far edge in place: Left 100 and Width 50 with a step of 10 become 110 and 40,
        // and the right edge stays at 150.
        switch (FCT) {
        case ct1:
        case ct9:
            C->SetLeft(C->Left() + kx);
            C->SetWidth(C->Width() - kx);
            C->SetTop(C->Top() + ky);
            C->SetHeight(C->Height() - ky);
            break;
        case ct2:
        case ct10:
            C->SetWidth(C->Width() + kx);
            C->SetHeight(C->Height() + ky);
            break;
        case ct3:
            C->SetTop(C->Top() + ky);
            C->SetWidth(C->Width() + kx);
            C->SetHeight(C->Height() - ky);
            break;
        case ct4:
            C->SetLeft(C->Left() + kx);
            C->SetWidth(C->Width() - kx);
            C->SetHeight(C->Height() + ky);
            break;
        case ct5: C->SetWidth(C->Width() + kx); break;
        case ct6:
            C->SetLeft(C->Left() + kx);
            C->SetWidth(C->Width() - kx);
            break;
        case ct7:
            C->SetTop(C->Top() + ky);
            C->SetHeight(C->Height() - ky);
            break;
        case ct8: C->SetHeight(C->Height() + ky); break;
        default: break;
        }
        // CheckNegative may exchange the handle, but the correction for a band's objects further
        // down has to know which one was pulled in this step.
        const TvekCursorType Before = FCT;
        CheckNegative(C);
        if (FCT != Before) SetCursorType(CursorOf(FCT));
        // Sizing stops an edge at the band's left end; an object the author moved past it stays where
        // it is.
        if (C->Left() < 0 && C->Left() < Kept.Left) C->SetLeft(std::min(Kept.Left, 0.0));
        if (C->IsAncestor() && As<TvekView>(C) != nullptr && C->Parent() != nullptr &&
            (C->Top() < -0.0001 || C->Top() > C->Parent()->Height()))
            C->SetBounds(Kept.Left, Kept.Top, Kept.Right, Kept.Bottom);
        if (auto* B = As<TvekBand>(C)) {
            // Pulling the top edge moves the origin of the objects inside, so they are shifted the
            // other way. With a step of 10, a band going from 100 to 110 changes an object's Top
            // from 30 to 20, and it stays at 130 on the page.
            if (Before == ct1 || Before == ct3 || Before == ct7)
                for (TvekComponent* Child : B->Objects()) SetTopFree(Child, Child->Top() - ky);
            AdjustBandHeight(B);
            AdjustBands(true);
        }
        Advance();
        update();
        Bounds = TvekRect{C->Left(), C->Top(), C->Width(), C->Height()};
        break;
    }
    case M1::dmScale: {
        CheckMove(kx, ky, Skip, Alt);
        if (Skip) break;
        FModifyFlag = true;
        // A step that would turn the box inside out on either axis is refused on both.
        if (FScaleRect.Right + kx >= FScaleRect.Left && FScaleRect.Bottom + ky >= FScaleRect.Top) {
            FScaleRect.Right += kx;
            FScaleRect.Bottom += ky;
        }
        // A box without width or height keeps that dimension: there is nothing to scale by.
        const double W1 = FScaleRect1.Right - FScaleRect1.Left, H1 = FScaleRect1.Bottom - FScaleRect1.Top;
        const double FX = W1 != 0 ? (FScaleRect.Right - FScaleRect.Left) / W1 : 1;
        const double FY = H1 != 0 ? (FScaleRect.Bottom - FScaleRect.Top) / H1 : 1;
        for (int I = 0; I < SelectedObjects->Count(); ++I) {
            TvekComponent* C = ItemOf(SelectedObjects, I);
            const TvekRect& O = C->FOriginalRect;
            // Positions are stretched away from the corner of the starting box. A box from 10 to
            // 110 pulled to 160 gives a factor of 1.5: an object at 50 that is 20 wide moves to 10
            // + 40 * 1.5 = 70 and becomes 30 wide.
            C->SetLeft((O.Left - FScaleRect1.Left) * FX + FScaleRect1.Left);
            double Top = (O.Top - FScaleRect1.Top) * FY + FScaleRect1.Top;
            // The stored tops are page positions, while SetTop expects one relative to the band.
            if (IsBand(C->Parent())) Top -= C->Parent()->Top();
            C->SetTop(Top);
            C->SetWidth(FX * O.Right);
            C->SetHeight(FY * O.Bottom);
        }
        Advance();
        update();
        // In this mode the listener gets the width and height of the box and the two factors, not
        // a position.
        Bounds = TvekRect{FScaleRect.Right - FScaleRect.Left, FScaleRect.Bottom - FScaleRect.Top, FX, FY};
        break;
    }
    case M1::dmSelectionRect:
        FSelectionRect.Right = X;
        FSelectionRect.Bottom = Y;
        update();
        break;
    case M1::dmContainer:
        // The container takes the mouse as it is: snapped to the grid, an edge it drags would stay a
        // step behind the pointer.
        if (kx == 0 && ky == 0) break;
        FModifyFlag = true;
        if (SelectedObjects->Count() > 0)
            ItemOf(SelectedObjects, 0)
                ->ContainerMouseMove(&FContainerCursor, int(Nearest(X)), int(Nearest(Y)));
        Advance();
        update();
        break;
    default: break;
    }
    NotifyPosition(Bounds);
}

// Only the left button finishes a gesture; MouseDown has already ended a right press by itself.
// The branches settle what was done, and then AdjustBands, the selection notice and the
// modification notice follow in that order, so listeners find the objects in their final bands.
void TvekDesignerWorkspace::MouseUp(TMouseButton Button, TShiftState Shift, double X, double Y) {
    Q_UNUSED(Shift);
    if (Button != mbLeft || FDisableUpdate || Objects == nullptr || SelectedObjects == nullptr) return;
    const double PX = X / FScale, PY = Y / FScale;
    std::vector<void*> Copy;
    CopySelection(Copy);
    FMouseDown = false;
    if (FMode == dmInsert && FInsertion.ComponentClass != nullptr) {
        TvekInsertion& I = FInsertion;
        double L = I.Left, T = I.Top, R = I.Left + I.Width, B = I.Top + I.Height;
        const double W = I.Width, H = I.Height;
        // A line held to one axis counts its longer side only. Dragged from Left 100 by -50 across
        // and 3 down it ends up with Left 50 and Width 50. The shorter side is merely made
        // positive and does not shift the start.
        if (I.ComponentClass->InheritsFrom(TvekCustomLineView::StaticClass()) && I.Flags == 0) {
            if (W < 0) R = L - W;
            if (H < 0) B = T - H;
            if (W < 0 && std::abs(W) > std::abs(H)) {
                L = I.Left + W;
                R = I.Left;
            }
            if (H < 0 && std::abs(H) > std::abs(W)) {
                T = I.Top + H;
                B = I.Top;
            }
        } else if (!(I.ComponentClass->InheritsFrom(TvekLineView::StaticClass()) && I.Flags != 0)) {
            // A drag of less than 4 units to the right or down is taken as an unsteady click, and
            // the object gets its original size in both directions.
            if ((W >= 0 && W < 4) || (H > 0 && H < 4)) {
                R = L + I.OriginalWidth;
                B = T + I.OriginalHeight;
            }
            if (L > R) std::swap(L, R);
            if (T > B) std::swap(T, B);
        }
        // From here on the record holds a position and a size, no longer a corner and a drag
        // distance. OnInsert is called after that, with the outline already off.
        I.Left = double(Round8(L));
        I.Top = double(Round8(T));
        I.Width = double(Round8(R - L));
        I.Height = double(Round8(B - T));
        FDrawInsertion = false;
        if (OnInsert) OnInsert(this);
    } else if (FMode1 == M1::dmSelectionRect) {
        // Turns the frame from pixels into units and sorts its edges, because it may have been
        // drawn in any direction.
        const double L = std::min(FSelectionRect.Left, FSelectionRect.Right) / FScale;
        const double R = std::max(FSelectionRect.Left, FSelectionRect.Right) / FScale;
        const double T = std::min(FSelectionRect.Top, FSelectionRect.Bottom) / FScale;
        const double B = std::max(FSelectionRect.Top, FSelectionRect.Bottom) / FScale;
        SelectedObjects->Clear();
        const auto Take = [&](TvekComponent* C) {
            double CL = C->AbsLeft(), CT = C->AbsTop(), CR = CL + C->Width(), CB = CT + C->Height();
            if (CL > CR) std::swap(CL, CR);
            if (CT > CB) std::swap(CT, CB);
            if (!Meets(CL, CT, CR, CB, L, T, R, B)) return;
            // A slanted line fills little of its bounding box, so the box alone would select lines
            // the frame never touched.
            if (As<TvekLineView>(C) != nullptr && IsDiagonal(C) && C->Width() != 0 && C->Height() != 0 &&
                !LineMeetsRect(C, L, T, R, B))
                return;
            if (!IsSelected(C)) SelectedObjects->Add(C);
        };
        for (int I = 0; I < Objects->Count(); ++I) {
            TvekComponent* C = ItemOf(Objects, I);
            // Bands are left out: nearly any frame touches one, and dragging the result would move
            // the band as well.
            if (As<TvekReportComponent>(C) == nullptr || IsBand(C)) continue;
            if (IsContainer(C)) {
                // A container is represented by its visible parts, which are selected singly.
                for (TvekComponent* Part : C->ContainerObjects())
                    if (Part->Visible()) Take(Part);
            } else
                Take(C);
        }
        FDrawSelection = false;
        if (SelectedObjects->Count() == 0) SelectPageOnly();
        update();
    } else if (FMode1 == M1::dmMove || FMode1 == M1::dmSize) {
        // Counts views only, just as MouseDown did when it saved the alignments. Views that a
        // vertical band picked up during the drag were appended behind the others, so they come
        // after the saved entries have run out and keep the alignment they have.
        size_t Parked = 0;
        const int N = SelectedCount();
        for (int I = 0; I < N; ++I) {
            TvekComponent* C = ItemOf(SelectedObjects, I);
            if (auto* V = As<TvekView>(C);
                V != nullptr && FMode1 == M1::dmMove && Parked < FSavedAlign.size())
                V->SetAlign(FSavedAlign[Parked++]);
            C->SetLeft(double(Round8(C->Left())));
            C->SetTop(double(Round8(C->Top())));
            C->SetWidth(double(Round8(C->Width())));
            C->SetHeight(double(Round8(C->Height())));
        }
        FSavedAlign.clear();
    } else if (FMode1 == M1::dmSizeBand && FSizedBand != nullptr)
        FSizedBand->SetHeight(double(Round8(FSizedBand->Height())));
    else if (FMode1 == M1::dmContainer && SelectedObjects->Count() > 0)
        ItemOf(SelectedObjects, 0)->ContainerMouseUp(&FContainerCursor, int(Nearest(X)), int(Nearest(Y)));
    FDrawSelection = false;
    // Objects dropped over another band change to it here, and those freed by an Alt drag go back
    // into whichever band now lies under them.
    AdjustBands(true);
    if (SelectionDiffers(Copy))
        SelectionChanged();
    else
        update();
    DoModify();
    FCT = ct0;
    // A tool still armed after OnInsert keeps its gesture, so the next press inserts again.
    if (!(FMode == dmInsert && FInsertion.ComponentClass != nullptr)) FMode1 = M1::dmNone;
    NotifyPosition(SelectedCount() == 0 ? TvekRect{PX, PY, 0, 0} : GetSelectionBounds());
}

void TvekDesignerWorkspace::DblClick() {
    // Qt's double-click event stands in for the second press: no later press is swallowed.
    EditObject();
}

void TvekDesignerWorkspace::MouseLeave() {
    if (!FMouseDown) {
        // Puts the outline back to the waiting position SetInsertion gave it. During a drag
        // nothing is touched, since the mouse may leave and come back with the button held.
        if (FMode1 == M1::dmInsertObject) {
            FInsertion.Left = -1000 * GridX;
            FInsertion.Top = -1000 * GridY;
            FDrawInsertion = false;
            update();
        } else if (FMode1 == M1::dmInsertLine) {
            const double F = FGridType == gtChar ? 0.5 : 1;
            FInsertion.Left = -GridX * F;
            FInsertion.Top = -GridY * F;
            update();
        }
    }
    // A drag that leaves the surface takes its insertion away with it.
    if (FMode == dmDrag) SetInsertion(nullptr, 0, 0, 0);
}

void TvekDesignerWorkspace::DoDeactivate() {
    // Finishes a gesture that will get no release, at the last point it consumed. That point is
    // kept in units, hence the scale. With no button down this does nothing, so the event handlers
    // may call it freely.
    if (FMouseDown) MouseUp(mbLeft, {}, FLastMousePointX * FScale, FLastMousePointY * FScale);
}

// --- keys ---------------------------------------------------------------------------------------------

void TvekDesignerWorkspace::KeyDown(int& Key, TShiftState Shift) {
    // Sets Key to 0 when the key was used, which is how keyPressEvent knows not to pass it on.
    // Delete, Enter and Tab return early; the arrows go on to the four movement commands below and
    // end in AdjustBands.
    if (FDisableUpdate || SelectedObjects == nullptr) return;
    int dx = 0, dy = 0;
    switch (Key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        Key = 0;
        DeleteObjects();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Key = 0;
        EditObject();
        return;
    case Qt::Key_Tab:
        Key = 0;
        DoTab();
        return;
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Down: dy = 1; break;
    default: return;
    }
    Key = 0;
    // Ctrl moves the selection, in grid steps if Shift is held as well. Shift alone sizes, Alt
    // alone pushes the object up to its neighbour, and a bare arrow selects the next object.
    if (Shift.Contains(ssCtrl))
        DoNudge(dx, dy, !Shift.Contains(ssShift));
    else if (Shift.Contains(ssShift))
        DoSize(dx, dy);
    else if (Shift.Contains(ssAlt))
        DoStick(dx, dy);
    else
        FindNearest(dx, dy);
    AdjustBands(true);
}

void TvekDesignerWorkspace::KeyUp(int& Key, TShiftState Shift) {
    Q_UNUSED(Key);
    Q_UNUSED(Shift);
    // The arrow keys only raise FModifyFlag. Reported here, a key held down for many steps makes
    // one change.
    if (!FDisableUpdate) DoModify();
}

// Smooth moves by one unit, otherwise by a grid step: with GridX at 4, Ctrl and Right move by 1
// and with Shift by 4. The gtChar grid always takes whole steps.
void TvekDesignerWorkspace::DoNudge(double dx, double dy, bool Smooth) {
    const int N = SelectedCount();
    if (N == 0) return;
    if (!Smooth || FGridType == gtChar) {
        dx *= GridX;
        dy *= GridY;
    }
    for (int I = 0; I < N; ++I) {
        TvekComponent* C = ItemOf(SelectedObjects, I);
        C->SetLeft(C->Left() + dx);
        C->SetTop(C->Top() + dy);
    }
    FModifyFlag = true;
    NotifyPosition(GetSelectionBounds());
    update();
}

void TvekDesignerWorkspace::DoSize(double dx, double dy) {
    const int N = SelectedCount();
    if (N == 0) return;
    for (int I = 0; I < N; ++I) {
        TvekComponent* C = ItemOf(SelectedObjects, I);
        C->SetWidth(C->Width() + dx * GridX);
        // A step that would make the size negative is taken back: 3 wide on a grid of 4 becomes -1
        // and returns to 3. Zero is allowed.
        if (C->Width() < 0) C->SetWidth(C->Width() - dx * GridX);
        C->SetHeight(C->Height() + dy * GridY);
        if (C->Height() < 0) C->SetHeight(C->Height() - dy * GridY);
    }
    FModifyFlag = true;
    NotifyPosition(GetSelectionBounds());
    update();
}

// Moves the one selected object in the arrow's direction until it touches the nearest object that
// way; bands do not count as obstacles.
void TvekDesignerWorkspace::DoStick(int dx, int dy) {
    if (SelectedCount() != 1) return;
    TvekComponent* S = ItemOf(SelectedObjects, 0);
    const double SL = S->AbsLeft(), ST = S->AbsTop(), SR = SL + S->Width(), SB = ST + S->Height();
    TvekComponent* Winner = nullptr;
    double Best = 1e10;
    for (int I = 0; I < Objects->Count(); ++I) {
        TvekComponent* O = ItemOf(Objects, I);
        if (O == S || As<TvekReportComponent>(O) == nullptr || IsBand(O)) continue;
        const double OL = O->AbsLeft(), OT = O->AbsTop(), OR = OL + O->Width(), OB = OT + O->Height();
        // The object is stretched without limit in the direction of the arrow, and whatever meets
        // that strip is in the way. Going right, an object spanning 0 to 20 finds a neighbour at
        // 50 and ends with its right edge there, at Left 30.
        bool Hit = false;
        double D = 0;
        if (dx > 0) {
            Hit = Meets(OL, OT, OR, OB, SL, ST, 1e10, SB);
            D = OL - SL;
        } else if (dx < 0) {
            Hit = Meets(OL, OT, OR, OB, -1e10, ST, SR, SB);
            D = SR - OR;
        } else if (dy > 0) {
            Hit = Meets(OL, OT, OR, OB, SL, ST, SR, 1e10);
            D = OT - ST;
        } else if (dy < 0) {
            Hit = Meets(OL, OT, OR, OB, SL, -1e10, SR, SB);
            D = SB - OB;
        }
        if (Hit && D < Best) {
            Best = D;
            Winner = O;
        }
    }
    if (Winner != nullptr) {
        // When two of these memos meet and either has a frame line on the facing side, one
        // character cell is left between them for it.
        double Gap = 0;
        auto* SM = As<TvekDMPMemoView>(S);
        auto* TM = As<TvekDMPMemoView>(Winner);
        if (SM != nullptr && TM != nullptr) {
            const auto Has = [](TvekDMPMemoView* M, TvekFrameType T) {
                return M->Frame()->Typ().Contains(T);
            };
            if (dx > 0 && (Has(SM, ftRight) || Has(TM, ftLeft))) Gap = vekDesign1CharX;
            if (dx < 0 && (Has(SM, ftLeft) || Has(TM, ftRight))) Gap = vekDesign1CharX;
            if (dy > 0 && (Has(SM, ftBottom) || Has(TM, ftTop))) Gap = vekDesign1CharY;
            if (dy < 0 && (Has(SM, ftTop) || Has(TM, ftBottom))) Gap = vekDesign1CharY;
        }
        // The neighbour's position is taken into the moved object's parent.
        const double PL = S->AbsLeft() - S->Left(), PT = S->AbsTop() - S->Top();
        // An object at 130 on the page with Left 30 has its parent at 100, so a neighbour at 180
        // counts as 80 for SetLeft.
        const double TL = Winner->AbsLeft() - PL, TT = Winner->AbsTop() - PT;
        if (dx > 0) S->SetLeft(TL - S->Width() - Gap);
        if (dx < 0) S->SetLeft(TL + Winner->Width() + Gap);
        if (dy > 0) S->SetTop(TT - S->Height() - Gap);
        if (dy < 0) S->SetTop(TT + Winner->Height() + Gap);
    }
    FModifyFlag = true;
    NotifyPosition(GetSelectionBounds());
    update();
}

// Selects the object next in the arrow's direction. Objects straight ahead are ranked by plain
// distance; those to the side are considered too, but heavily handicapped.
void TvekDesignerWorkspace::FindNearest(int dx, int dy) {
    if (SelectedCount() != 1) return;
    TvekComponent* S = ItemOf(SelectedObjects, 0);
    const double SL = S->AbsLeft(), ST = S->AbsTop(), SR = SL + S->Width(), SB = ST + S->Height();
    // Multiplies the distance of objects that lie off to the side, so that one straight ahead is
    // preferred even from much further away. On a surface of 700 by 1000 the factor is 1700: 10
    // units away at a slant counts as 17000, while 600 straight ahead counts as 600.
    const double Factor = width() + height();
    TvekComponent* Winner = nullptr;
    double Best = 1e10;
    for (int I = 0; I < Objects->Count(); ++I) {
        TvekComponent* O = ItemOf(Objects, I);
        if (O == S || As<TvekReportComponent>(O) == nullptr || IsBand(O)) continue;
        const double OL = O->AbsLeft(), OT = O->AbsTop(), OR = OL + O->Width(), OB = OT + O->Height();
        bool Straight = false, Side = false;
        double D = 0, Main = 0, Cross = 0;
        if (dx > 0) {
            Straight = Meets(OL, OT, OR, OB, SL, ST, 1e10, SB);
            D = OL - SL;
            Side = Meets(OL, OT, OR, OB, SL, 0, 1e10, 1e10);
            Main = OL - SR;
        } else if (dx < 0) {
            Straight = Meets(OL, OT, OR, OB, -1e10, ST, SR, SB);
            D = SR - OR;
            Side = Meets(OL, OT, OR, OB, 0, 0, SR, 1e10);
            Main = SL - OR;
        } else if (dy > 0) {
            Straight = Meets(OL, OT, OR, OB, SL, ST, SR, 1e10);
            D = OT - ST;
            Side = Meets(OL, OT, OR, OB, 0, ST, 1e10, 1e10);
            Main = OT - SB;
        } else {
            Straight = Meets(OL, OT, OR, OB, SL, -1e10, SR, SB);
            D = SB - OB;
            Side = Meets(OL, OT, OR, OB, 0, 0, 1e10, SB);
            Main = ST - OB;
        }
        if (!Straight) {
            if (!Side) continue;
            // Cross is the gap at right angles to the arrow, Main the gap along it.
            if (dx != 0)
                Cross = OT > ST ? OT - SB : ST - OB;
            else
                Cross = OL > SL ? OL - SR : SL - OR;
            // Objects more than 45 degrees off the arrow belong to another arrow key. With Main 30
            // and Cross 20 the object qualifies at a distance of about 36; with the numbers
            // exchanged it does not.
            if (Cross > Main || (Main == 0 && Cross == 0)) continue;
            D = std::sqrt(Main * Main + Cross * Cross) * Factor;
        }
        if (D < Best) {
            Best = D;
            Winner = O;
        }
    }
    if (Winner != nullptr) {
        SelectedObjects->Clear();
        SelectedObjects->Add(Winner);
    }
    NotifyPosition(GetSelectionBounds());
    SelectionChanged();
}

// Steps from a band to its first object, and from a view to the next one in the same parent.
void TvekDesignerWorkspace::DoTab() {
    if (SelectedCount() != 1) return;
    TvekComponent* S = ItemOf(SelectedObjects, 0);
    TvekComponent* Next = nullptr;
    if (IsBand(S) && !S->Objects().empty())
        Next = S->Objects().front();
    else if (As<TvekView>(S) != nullptr && S->Parent() != nullptr) {
        const auto& Siblings = S->Parent()->Objects();
        const auto It = std::find(Siblings.begin(), Siblings.end(), S);
        // After the last sibling comes the first again, so repeated Tab stays within the band. A
        // view that is alone finds itself.
        if (It != Siblings.end()) Next = (It + 1 != Siblings.end()) ? *(It + 1) : Siblings.front();
    }
    if (Next != nullptr) {
        SelectedObjects->Clear();
        SelectedObjects->Add(Next);
    }
    NotifyPosition(GetSelectionBounds());
    SelectionChanged();
}

// --- Qt events ----------------------------------------------------------------------------------------

namespace {

// Buttons other than right and middle are treated as the left one.
TMouseButton ButtonOf(Qt::MouseButton B) {
    return B == Qt::RightButton ? mbRight : B == Qt::MiddleButton ? mbMiddle : mbLeft;
}

} // namespace

void TvekDesignerWorkspace::mousePressEvent(QMouseEvent* Event) {
    const QPointF P = Event->position();
    vekGuard([&] { MouseDown(ButtonOf(Event->button()), ShiftOf(Event->modifiers()), P.x(), P.y()); });
}

void TvekDesignerWorkspace::mouseMoveEvent(QMouseEvent* Event) {
    const QPointF P = Event->position();
    // After ending an orphaned gesture the same event goes on to MouseMove, which then treats it
    // as plain hovering.
    vekGuard([&] {
        // A grab broken elsewhere leaves no release: the gesture ends here.
        if (FMouseDown && !(Event->buttons() & Qt::LeftButton) && !PressSimulated()) DoDeactivate();
        MouseMove(ShiftOf(Event->modifiers()), P.x(), P.y());
    });
}

void TvekDesignerWorkspace::mouseReleaseEvent(QMouseEvent* Event) {
    const QPointF P = Event->position();
    vekGuard([&] { MouseUp(ButtonOf(Event->button()), ShiftOf(Event->modifiers()), P.x(), P.y()); });
}

void TvekDesignerWorkspace::mouseDoubleClickEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton) return;
    vekGuard([this] { DblClick(); });
}

void TvekDesignerWorkspace::keyPressEvent(QKeyEvent* Event) {
    int Key = Event->key();
    vekGuard([&] { KeyDown(Key, ShiftOf(Event->modifiers())); });
    // A key KeyDown did not use goes to the base class, so that the window's other handling of
    // keys still works.
    if (Key == 0)
        Event->accept();
    else
        QWidget::keyPressEvent(Event);
}

void TvekDesignerWorkspace::keyReleaseEvent(QKeyEvent* Event) {
    // A held key repeats presses and releases; only the real release ends the edit.
    if (Event->isAutoRepeat()) return;
    int Key = Event->key();
    vekGuard([&] { KeyUp(Key, ShiftOf(Event->modifiers())); });
}

void TvekDesignerWorkspace::leaveEvent(QEvent* Event) {
    QWidget::leaveEvent(Event);
    vekGuard([this] { MouseLeave(); });
}

void TvekDesignerWorkspace::focusOutEvent(QFocusEvent* Event) {
    QWidget::focusOutEvent(Event);
    // Losing the focus in the middle of a drag settles it at the last point, so no half-finished
    // gesture waits for a release that goes elsewhere.
    vekGuard([this] { DoDeactivate(); });
}

void TvekDesignerWorkspace::hideEvent(QHideEvent* Event) {
    QWidget::hideEvent(Event);
    vekGuard([this] { DoDeactivate(); });
}

bool TvekDesignerWorkspace::focusNextPrevChild(bool Next) {
    Q_UNUSED(Next);
    // Tab walks the page's objects instead of the focus chain.
    return false;
}

bool TvekDesignerWorkspace::event(QEvent* Event) {
    // The window can lose activation during a drag, and the release may then go to another window.
    if (Event->type() == QEvent::WindowDeactivate) vekGuard([this] { DoDeactivate(); });
    // The paper lies beneath the surface wherever the surface goes; with no new parent it stays where
    // it is rather than turn into a window of its own.
    if (Event->type() == QEvent::ParentChange && FMarginsPanel != nullptr && parentWidget() != nullptr &&
        FMarginsPanel->parentWidget() != parentWidget()) {
        // setParent hides a widget, so whether the paper was showing has to be read beforehand and
        // restored afterwards.
        const bool Shown = !FMarginsPanel->isHidden();
        FMarginsPanel->setParent(parentWidget());
        // Stacking works only among siblings, which is why it comes after the change of parent.
        FMarginsPanel->stackUnder(this);
        if (Shown) FMarginsPanel->show();
        // The new parent becomes the scroll content, so it needs its size, and the surface its
        // place on the paper, computed again.
        SetScale(FScale);
    }
    return QWidget::event(Event);
}

} // namespace vekora
