#pragma once
// The design surface: the printable area of one page with its grid, bands, objects, selection handles
// and the rubber-band figures of the mouse operation in progress; it turns mouse and keys into changes
// of the objects and tells the designer through its events. The paper panel beneath it paints the
// whole sheet, margins included.
//
// Object coordinates are report units (1/96 inch); surface pixels are units x Scale from the top-left
// corner of the printable area. The two object lists belong to the designer window: the surface adds
// to, removes from and reorders them, and frees only the objects it deletes.

#include "core/platform/Cursors.h"
#include "core/platform/Graphics.h"
#include "core/report/vekClass.h"
#include "rtl/ShiftState.h"
#include <QtWidgets/QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace vekora {

class TCanvas;
class TList;
class TvekBand;
class TvekFastCanvasLayer;
class TvekDesignerWorkspace;

enum TvekDesignMode { dmSelect, dmInsert, dmDrag };
// Scoped: the duplex mode of pages already has a dmNone.
enum class TvekDesignMode1 {
    dmNone,
    dmMove,
    dmSize,
    dmSizeBand,
    dmScale,
    dmSelectionRect,
    dmInsertObject,
    dmInsertLine,
    dmMoveGuide,
    dmContainer
};
enum TvekGridType { gt1pt, gt1cm, gt1in, gtDialog, gtChar, gtNone };
// Which handle the mouse is on: ct1 top-left, ct2 bottom-right, ct3 top-right, ct4 bottom-left, ct5
// right middle, ct6 left middle, ct7 top middle, ct8 bottom middle, ct9 / ct10 ends of a diagonal line.
enum TvekCursorType { ct0, ct1, ct2, ct3, ct4, ct5, ct6, ct7, ct8, ct9, ct10 };

inline constexpr double vekDesign01cm = 3.77953;
inline constexpr double vekDesign1cm = 37.7953;
inline constexpr double vekDesign01in = 9.6;
inline constexpr double vekDesign1CharX = 9.6;
inline constexpr double vekDesign1CharY = 17;

// The object being inserted; ComponentClass nil means none. Flags: for lines, non-zero allows a
// diagonal line.
struct TvekInsertion {
    TClass ComponentClass = nullptr;
    double Left = 0, Top = 0, Width = 0, Height = 0, OriginalWidth = 0, OriginalHeight = 0;
    quint16 Flags = 0;
};

using TvekWorkspaceEvent = std::function<void(TvekDesignerWorkspace* Sender)>;
using TvekNotifyPositionEvent = std::function<void(const TvekRect& ARect)>;
using TvekPopupEvent = std::function<void(TvekDesignerWorkspace* Sender, double X, double Y)>;

// The sheet of paper under the surface, margins included.
class TMarginsPanel : public QWidget {
public:
    TMarginsPanel(QWidget* Parent, TvekDesignerWorkspace* Workspace);
    TAlphaColor FColor = TAlphaColor(0xFFFFFFFFu);
    TvekDesignerWorkspace* FWorkspace;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
};

class TvekDesignerWorkspace : public QWidget {
public:
    // The paper panel is made beside the surface, under the same parent.
    explicit TvekDesignerWorkspace(QWidget* Parent);
    ~TvekDesignerWorkspace() override;

    // --- public properties ---
    double BandHeader() const { return FBandHeader; }
    void SetBandHeader(double Value) { FBandHeader = Value; }
    int GapBetweenBands = 0;
    bool FreeBandsPlacement = false;
    bool GridAlign = true;
    bool GridLCD = true;
    double GridX = vekDesign01cm;
    double GridY = vekDesign01cm;
    TList* Objects = nullptr;
    TList* SelectedObjects = nullptr;
    TvekComponent* Page = nullptr;
    double OffsetX = 0;
    double OffsetY = 0;
    bool ShowEdges = true;
    TvekWorkspaceEvent OnModify, OnEdit, OnInsert, OnSelectionChanged;
    TvekNotifyPositionEvent OnNotifyPosition;
    TvekPopupEvent OnPopup;

    TAlphaColor Color() const { return FColor; }
    void SetColor(TAlphaColor Value) { FColor = Value; }
    TvekGridType GridType() const { return FGridType; }
    void SetGridType(TvekGridType Value);
    double Scale() const { return FScale; }
    virtual void SetScale(double Value);
    bool ShowBandCaptions() const { return FShowBandCaptions; }
    void SetShowBandCaptions(bool Value);
    bool ShowGrid() const { return FShowGrid; }
    void SetShowGrid(bool Value);
    TvekFastCanvasLayer* FastCanvas() const { return FFastCanvas.get(); }
    const TvekInsertion& Insertion() const { return FInsertion; }
    bool IsMouseDown() const { return FMouseDown; }
    TvekDesignMode1 Mode() const { return FMode1; }
    TvekDesignMode ToolMode() const { return FMode; }
    TvekCursorType CursorType() const { return FCT; }
    QPoint Origin() const;
    void SetOrigin(QPoint Value);
    TMarginsPanel* MarginsPanel() const { return FMarginsPanel; }
    int PageWidth() const { return FPageWidth; }
    int PageHeight() const { return FPageHeight; }
    QRect Margins() const { return FMargins; }

    // --- operations ---
    void DisableUpdate();
    void EnableUpdate();
    void UpdateView();
    void SetPageDimensions(int AWidth, int AHeight, const QRect& AMargins);
    void SelectionChanged();
    // The page alone (or the report) counts as nothing selected.
    int SelectedCount() const;
    // One object: its own bounds; more: absolute bounds (Right and Bottom carry width and height).
    TvekRect GetSelectionBounds() const;
    TvekComponent* GetRightBottomObject() const;
    void DoModify();

    void AdjustBands(bool Toss = true);
    void AdjustBandHeight(TvekBand* Band);
    void GroupObjects();
    void UngroupObjects();
    virtual void DeleteObjects();
    virtual void EditObject();

    // Arms (or, with a nil class, cancels) insertion.
    virtual void SetInsertion(TClass AClass, double AWidth, double AHeight, quint16 AFlags);
    // The snapping hook of every drag step; nothing here.
    virtual void CheckGuides(double& kx, double& ky, bool& Skip);

    // The surface's input in its own terms (pixels of the surface); the Qt handlers call them.
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, double X, double Y);
    virtual void MouseMove(TShiftState Shift, double X, double Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, double X, double Y);
    virtual void DblClick();
    virtual void MouseLeave();
    // Ends a gesture whose release was lost.
    virtual void DoDeactivate();
    // Key: a Qt key code; Key is set to 0 when the surface used it.
    virtual void KeyDown(int& Key, TShiftState Shift);
    virtual void KeyUp(int& Key, TShiftState Shift);

    void DoNudge(double dx, double dy, bool Smooth);
    void DoSize(double dx, double dy);
    void DoStick(int dx, int dy);
    void FindNearest(int dx, int dy);
    void DoTab();

    // Paints the whole surface onto Canvas (its top-left corner at the canvas origin).
    virtual void DoDraw(TCanvas* Canvas);

protected:
    virtual void DrawObjects();
    void DrawObject(TvekComponent* C);
    void DrawBackground();
    void DrawSelectionRect();
    void DrawInsertionRect();
    void DrawCross();
    void DrawSelection(TvekComponent* C, bool Teal, int Count);
    void DrawPoint(double X, double Y, TAlphaColor Color);
    void DrawLine(double X1, double Y1, double X2, double Y2, TAlphaColor Color, TStrokeDash Dash);
    void UpdateBandHeader();
    // The button counts as held though the mouse reports none (a move the window started itself).
    virtual bool PressSimulated() const { return false; }
    void CheckMove(double& kx, double& ky, bool& Skip, bool Alt);
    void CheckNegative(TvekComponent* C);
    void SetCursorType(TCursor Cursor);
    void NotifyPosition(const TvekRect& R);
    bool IsSelected(TvekComponent* C) const;
    void SelectPageOnly();
    void CopySelection(std::vector<void*>& Copy) const;
    bool SelectionDiffers(const std::vector<void*>& Copy) const;

    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void keyReleaseEvent(QKeyEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void focusOutEvent(QFocusEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    bool focusNextPrevChild(bool Next) override;
    bool event(QEvent* Event) override;

    double FBandHeader = vekDesign01cm * 5;
    TCanvas* FCanvas = nullptr;
    TAlphaColor FColor = TAlphaColor(0xFFFFFFFFu);
    TvekCursorType FCT = ct0;
    bool FDblClicked = false;
    bool FDisableUpdate = false;
    TvekGridType FGridType = gt1cm;
    TvekInsertion FInsertion;
    double FLastMousePointX = 0, FLastMousePointY = 0;
    QRect FMargins;
    TMarginsPanel* FMarginsPanel = nullptr;
    TvekDesignMode FMode = dmSelect;
    TvekDesignMode1 FMode1 = TvekDesignMode1::dmNone;
    bool FModifyFlag = false;
    bool FMouseDown = false;
    int FPageHeight = 0, FPageWidth = 0;
    double FScale = 1;
    TvekRect FScaleRect, FScaleRect1;
    std::vector<TvekAlign> FSavedAlign;
    TvekRect FSelectionRect;
    bool FShowBandCaptions = false;
    bool FShowGrid = true;
    TvekBand* FSizedBand = nullptr;
    bool FDrawSelection = false;
    bool FDrawInsertion = false;
    std::unique_ptr<TvekFastCanvasLayer> FFastCanvas;
    // Alt as the last drag step saw it.
    bool FAltDown = false;
    // The press was on a band alone with Alt up; Alt pressed before the first step still frees it.
    bool FBandAloneArmed = false;
    bool FFirstStep = false;

private:
    // The Sender of the container mouse calls: containers set the surface's cursor through it.
    class TContainerCursor : public TvekCursorTarget {
    public:
        explicit TContainerCursor(TvekDesignerWorkspace* W) : FWorkspace(W) {}
        void SetCursorType(TCursor Cursor) override { FWorkspace->SetCursorType(Cursor); }

    private:
        TvekDesignerWorkspace* FWorkspace;
    } FContainerCursor{this};
};

} // namespace vekora
