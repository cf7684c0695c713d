/*
 * Draws and drives the small widgets around the designer's page, and turns report objects into
 * undo snapshots and clipboard text and back. The rulers keep their scale in a bitmap that setters
 * mark stale and painting rebuilds, while the position mark is drawn over it. The popup selectors
 * share one paint and mouse path in their base class, and each subclass maps a point to its own
 * cell. Undo snapshots carry picture cache numbers instead of bitmaps, so loading one needs the
 * cache that gave out those numbers. Clipboard text is a header line and one flat element per
 * object, which pasting checks as a whole before it changes the report.
 */
#include "designer/vekDesgnCtrls.h"

#include "core/objects/vekBands.h"
#include "core/objects/vekDMPClass.h"
#include "core/objects/vekDialogComponent.h"
#include "core/objects/vekDialogControls.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/objects/vekViews.h"
#include "core/platform/vekFMX.h"
#include "core/platform/vekGuard.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "core/xml/vekXML.h"
#include "core/xml/vekXMLSerializer.h"
#include "engine/vekPictureCache.h"
#include "rtl/List.h"
#include "rtl/Streams.h"
#include "rtl/TypInfo.h"
#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace vekora {

namespace {

// Set just while a guide drag started by a ruler runs. The end of the drag and the destructor both
// clear it, so a drop target that asks DraggedRuler gets a live ruler or null.
TvekRuler* GDraggedRuler = nullptr;

// With the default rounding mode, halves go to the even neighbour: 8.5 gives 8 and 9.5 gives 10.
int RulerRound(double X) {
    return int(std::nearbyint(X));
}

// Sets all four stroke fields, since the canvas would otherwise draw with whatever stroke the last
// call left there.
void Line(TCanvas* C, double X1, double Y1, double X2, double Y2, TAlphaColor Color, float Width = 1,
          TStrokeDash Dash = sdSolid) {
    C->Stroke.Kind = bkSolid;
    C->Stroke.Color = Color;
    C->Stroke.Thickness = Width;
    C->Stroke.Dash = Dash;
    C->DrawLine(QPointF(X1, Y1), QPointF(X2, Y2), 1);
}

// A stroke lies centred on the edge of the rectangle, which is why callers pass half-pixel edges:
// a one-pixel line at 0.5 covers the pixel from 0 to 1.
void Frame(TCanvas* C, const QRectF& R, TAlphaColor Color) {
    C->Stroke.Kind = bkSolid;
    C->Stroke.Color = Color;
    C->Stroke.Thickness = 1;
    C->Stroke.Dash = sdSolid;
    C->DrawRect(R, 0, 0, AllCorners, 1);
}

} // namespace

// --- ruler --------------------------------------------------------------------------------------------

TvekRuler::TvekRuler(QWidget* Parent, bool AlignLeft) : QWidget(Parent), FAlignLeft(AlignLeft) {
    setObjectName(AlignLeft ? QStringLiteral("LeftRuler") : QStringLiteral("TopRuler"));
    setCursor(Qt::PointingHandCursor);
    if (AlignLeft) {
        setFixedWidth(23);
    } else {
        setFixedHeight(23);
        // One less than the 23 pixels of the left ruler's width; it holds until SetOffset gives
        // another origin.
        FOffset = 22;
    }
}

TvekRuler::~TvekRuler() {
    if (GDraggedRuler == this) GDraggedRuler = nullptr;
}

// Just marks the bitmap stale. The rebuild waits for the next paint, so several setters in a row
// cost one rebuild.
void TvekRuler::Changed() {
    FNeedRedraw = true;
    update();
}

void TvekRuler::SetOffset(int Value) {
    FOffset = Value;
    Changed();
}

void TvekRuler::SetScale(double Value) {
    FScale = Value;
    Changed();
}

void TvekRuler::SetStart(int Value) {
    FStart = Value;
    Changed();
}

void TvekRuler::SetUnits(TvekRulerUnits Value) {
    FUnits = Value;
    Changed();
}

void TvekRuler::SetRulerSize(int Value) {
    FRulerSize = Value;
    Changed();
}

// Draw puts the position mark over the finished bitmap, so a moved mark needs a repaint but no
// rebuild.
void TvekRuler::SetRulePosition(double Value) {
    FPosition = Value;
    update();
}

// Pixels between two neighbouring divisions. At 96 pixels per inch these are a millimetre
// (3.77953) and a tenth of an inch (9.6); for characters it is a tenth of a cell 9.6 wide or 17
// high. Ten steps make one labelled unit, except with pixels, where a step is one pixel.
double TvekRuler::Step() const {
    switch (FUnits) {
    case ruCM: return 3.77953 * FScale;
    case ruInches: return 9.6 * FScale;
    case ruChars: return (FAlignLeft ? 17 : 9.6) * FScale / 10;
    case ruPixels: return FScale;
    }
    return FScale;
}

// Widget coordinate of the scale's zero: the origin less the scrolled distance. For characters the
// zero moves on by half a cell, so marks point at the middle of a cell: at scale 1 the top ruler
// adds 4.8, rounded to 5.
int TvekRuler::Base() const {
    int B = FOffset - FStart;
    if (FUnits == ruChars) B += RulerRound((FAlignLeft ? 17 : 9.6) * FScale / 2);
    return B;
}

void TvekRuler::Rebuild() {
    FNeedRedraw = false;
    // An image of zero width or height would be a null image with nothing to paint on, hence at
    // least one pixel each way.
    const int W = std::max(1, width()), H = std::max(1, height());
    FBitmap = QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    FBitmap.fill(AlphaColorToQColor(FBackgroundColor));
    TCanvas C(&FBitmap);
    if (!C.BeginScene()) return;
    const int Length = FAlignLeft ? H : W;
    // A ruler size of 0 means no limit: the white strip and the scale then run to the end of the
    // widget.
    const double End = FRulerSize != 0 ? FOffset + FRulerSize : Length;
    C.Fill.Kind = bkSolid;
    C.Fill.Color = TAlphaColor(0xFFFFFFFFu);
    C.FillRect(FAlignLeft ? QRectF(QPointF(3, FOffset), QPointF(W - 5, End))
                          : QRectF(QPointF(FOffset, 3), QPointF(End, H - 5)),
               0, 0, AllCorners, 1);
    C.Font.Family = QStringLiteral("Arial");
    C.Font.Size = 8;
    C.Font.Style = {};
    C.Fill.Color = TAlphaColor(0xFF000000u);
    const double S = Step();
    // A scale of nothing has no ticks to count.
    if (!(S > 0)) {
        C.EndScene();
        return;
    }
    const bool Pixels = FUnits == ruPixels;
    const int Medium = Pixels ? 50 : 5, Major = Pixels ? 100 : 10;
    // The loop bound is in pixels from the scale's zero. Without a ruler size the scrolled
    // distance is added, because that much of the scale lies before the visible part.
    const double EndScale = FRulerSize != 0 ? FRulerSize : Length + FStart;
    const int Last = RulerRound(EndScale / S) + FStart;
    // The width of the last number serves as the label width for the whole scale, so the spacing
    // below does not change from label to label.
    const float LabelW = C.TextWidth(QString::number(Pixels ? Last : Last / 10));
    const int Base0 = Base();
    const double MajorLen = Major * S;
    for (int I = 0; I * S < EndScale; ++I) {
        const double Pos = I * S;
        int Len = 0;
        if (I != 0) Len = I % Major == 0 ? 6 : I % Medium == 0 ? 4 : Pixels ? 0 : 2;
        // Ticks go when they would crowd: the smallest when ten-step marks are less than 41 pixels
        // apart, the middle ones below 21. Centimetres at scale 1 have 37.8 pixels between labels,
        // so the millimetre ticks are left out and the half-centimetre ticks stay.
        if (Len == 2 && MajorLen < 41) Len = 0;
        if (Len == 4 && MajorLen < 21) Len = 0;
        int Spacing = 0;
        // Labels thin out when they would touch. With a label 20 pixels wide, marks 10 apart (15 <
        // 20) get every fourth label, marks 20 apart (14 < 20) every second, and marks 30 apart
        // (21) each one.
        if (Len == 6)
            Spacing = MajorLen * 1.5 < LabelW ? Major * 4 : MajorLen * 0.7 < LabelW ? Major * 2 : Major;
        // Divisions scrolled in front of the origin are skipped, or they would be drawn over the
        // margin before the white strip.
        const bool Visible = Base0 + Pos >= FOffset;
        // A major mark that misses its label because of the spacing falls through to the branch
        // below and gets a tick of length 6. Zero has Len 0 and gets neither.
        if (Spacing != 0 && I % Spacing == 0 && Visible) {
            const QString Text = QString::number(Pixels ? I : I / 10);
            const float TW = C.TextWidth(Text), TH = C.TextHeight(Text);
            if (!FAlignLeft) {
                C.FillText(QRectF(RulerRound(Pos) + Base0 - TW / 2 + 1, 5, 100, 100), Text, false, 1, {},
                           TTextAlign::Leading, TTextAlign::Leading);
            } else {
                const int State = C.SaveState();
                // After the quarter turn, a local point (x, y) lands at (y, -x) on the widget. So
                // the first coordinate is the negated position along the ruler and the second is
                // the distance from its left edge; the saved state takes the turn back before the
                // next tick.
                C.MultiplyMatrix(CreateRotationMatrix(float(-M_PI / 2)));
                C.FillText(QRectF(-(Base0 + Pos - TW / 2 + 6), W - TH - 8, 100, 100), Text, false, 1, {},
                           TTextAlign::Leading, TTextAlign::Leading);
                C.RestoreState(State);
            }
        } else if (Len != 0 && Visible) {
            // Centres the tick across the ruler by whole-number division: length 6 runs from 6 to
            // 12, length 4 from 7 to 11, length 2 from 8 to 10. The added 0.5 puts the line on the
            // middle of a pixel.
            const double At = RulerRound(Pos) + Base0 + 0.5, From = (13 - Len) / 2 + 3;
            if (FAlignLeft)
                Line(&C, From, At, From + Len, At, TAlphaColor(0xFF000000u));
            else
                Line(&C, At, From, At, From + Len, TAlphaColor(0xFF000000u));
        }
    }
    C.EndScene();
}

void TvekRuler::Draw(TCanvas* Canvas) {
    // The size test catches a bitmap made for another widget size even when no setter has marked
    // it stale.
    if (FNeedRedraw || FBitmap.size() != size()) Rebuild();
    Canvas->DrawBitmap(FBitmap, QRectF(FBitmap.rect()), QRectF(FBitmap.rect()), 1, true);
    double P = FPosition * Step();
    // The position is given in labelled units, while Step covers a tenth of one. A position of 2.5
    // centimetres at scale 1 is 25 steps, about 94.5 pixels from zero; in pixels the two units are
    // the same.
    if (FUnits != ruPixels) P *= 10;
    if (Base() + P >= FOffset) {
        const double At = Base() + RulerRound(P) + 0.5;
        if (FAlignLeft)
            Line(Canvas, 3, At, 16, At, TAlphaColor(0xFF000000u));
        else
            Line(Canvas, At, 3, At, 16, TAlphaColor(0xFF000000u));
    }
}

void TvekRuler::paintEvent(QPaintEvent*) {
    vekGuard([this] {
        QPainter P(this);
        TCanvas C(&P);
        if (!C.BeginScene()) return;
        Draw(&C);
    });
}

void TvekRuler::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    FNeedRedraw = true;
}

// Null unless a guide drag is running; a drop target learns from it which ruler the guide came
// from.
TvekRuler* TvekRuler::DraggedRuler() {
    return GDraggedRuler;
}

void TvekRuler::BeginGuideDrag() {
    auto* Drag = new QDrag(this);
    auto* Data = new QMimeData;
    // The left ruler drags out a vertical guide and the top ruler a horizontal one.
    Data->setData(QStringLiteral("application/x-vekora-guide"), QByteArray(FAlignLeft ? "v" : "h"));
    Drag->setMimeData(Data);
    GDraggedRuler = this;
    // The destructor does the clean-up, so it happens when the drag throws as well. Left set,
    // GDraggedRuler would make a later drop look like a guide drag.
    struct TDone {
        QDrag* Drag;
        ~TDone() {
            GDraggedRuler = nullptr;
            Drag->deleteLater();
        }
    } Done{Drag};
    // Runs its own event loop and returns when the drag is over; Done must therefore be declared
    // before this call.
    ExecDrag(Drag);
}

Qt::DropAction TvekRuler::ExecDrag(QDrag* Drag) {
    return Drag->exec(Qt::CopyAction);
}

void TvekRuler::mousePressEvent(QMouseEvent* Event) {
    FPressed = Event->button() == Qt::LeftButton;
    FPressPoint = Event->position().toPoint();
}

void TvekRuler::mouseMoveEvent(QMouseEvent* Event) {
    if (!FPressed || !DragEnabled || !(Event->buttons() & Qt::LeftButton)) return;
    // A small tremble during a click is no drag: the pointer must first travel the platform's drag
    // distance, counted as horizontal plus vertical pixels.
    if ((Event->position().toPoint() - FPressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the drag starts, because the drag takes over the mouse and the release may
    // not reach this widget. A flag left on could start a second drag.
    FPressed = false;
    vekGuard([this] { BeginGuideDrag(); });
}

void TvekRuler::mouseReleaseEvent(QMouseEvent*) {
    FPressed = false;
}

// --- scroll box ---------------------------------------------------------------------------------------

TvekScrollBox::TvekScrollBox(QWidget* Parent) : QScrollArea(Parent) {
    setObjectName(QStringLiteral("ScrollBox"));
    // Passes to the scroll area with setWidget, which then deletes it.
    FContent = new QWidget;
    FContent->setObjectName(QStringLiteral("ScrollBoxContent"));
    FContent->setAutoFillBackground(true);
    QPalette P = FContent->palette();
    P.setColor(QPalette::Window, AlphaColorToQColor(TAlphaColor(0xFFE0E0E0u)));
    FContent->setPalette(P);
    setWidget(FContent);
    // The content keeps the size it is given instead of being stretched to the view, so the scroll
    // bars follow that size.
    setWidgetResizable(false);
    // The handler is looked up at each scroll and not when connecting, so it may be set or cleared
    // at any later time.
    const auto Moved = [this] {
        if (OnPositionChanged) vekGuard([this] { OnPositionChanged(this); });
    };
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, Moved);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, Moved);
}

void TvekScrollBox::keyPressEvent(QKeyEvent* Event) {
    // Keys belong to the designer, not to scrolling: the plain widget passes them on.
    QWidget::keyPressEvent(Event);
}

// --- selectors ----------------------------------------------------------------------------------------

TvekCustomSelector::TvekCustomSelector(QWidget* Parent) : QWidget(Parent, Qt::Popup) {
    // Without tracking, Qt sends moves only while a button is held, and the hover frame would not
    // follow the mouse.
    setMouseTracking(true);
}

// Opens right below Control and takes over its Tag property, which lets a handler tell which
// control the popup was opened for. A control without that property gives 0; with no control, the
// popup keeps its former place and Tag.
void TvekCustomSelector::Popup(QWidget* Control) {
    if (Control != nullptr) {
        Tag = Control->property("Tag").toInt();
        move(Control->mapToGlobal(QPoint(0, Control->height())));
    }
    show();
}

void TvekCustomSelector::paintEvent(QPaintEvent*) {
    vekGuard([this] {
        QPainter P(this);
        TCanvas C(&P);
        if (!C.BeginScene()) return;
        C.Fill.Kind = bkSolid;
        C.Fill.Color = TAlphaColor(0xFFFFFFFFu);
        C.FillRect(QRectF(rect()), 0, 0, AllCorners, 1);
        Frame(&C, QRectF(0.5, 0.5, width() - 1, height() - 1), TAlphaColor(0xFF808080u));
        // Items first, hover frame second: drawn the other way round, the items could cover the
        // frame.
        DrawItems(&C);
        if (FMouseOver) DrawEdge(&C, FX, FY);
    });
}

// R comes by value, so shrinking it here does not touch the caller's rectangle. The outer line is
// followed by two inner ones, making a border three pixels thick.
void TvekCustomSelector::HoverFrame(TCanvas* Canvas, QRectF R, TAlphaColor Outer, TAlphaColor Inner) {
    Frame(Canvas, R, Outer);
    R.adjust(1, 1, -1, -1);
    Frame(Canvas, R, Inner);
    R.adjust(1, 1, -1, -1);
    Frame(Canvas, R, Inner);
}

void TvekCustomSelector::mouseMoveEvent(QMouseEvent* Event) {
    FX = Event->position().x();
    FY = Event->position().y();
    FMouseOver = true;
    update();
}

// The choice falls on release, not on press, and only for the left button.
void TvekCustomSelector::mouseReleaseEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton) return;
    const QPointF P = Event->position();
    vekGuard([this, P] { Click(P.x(), P.y()); });
}

void TvekCustomSelector::enterEvent(QEnterEvent*) {
    FMouseOver = true;
    update();
}

void TvekCustomSelector::leaveEvent(QEvent*) {
    FMouseOver = false;
    update();
}

// Hands out the one palette that all colour selectors share, row by row in 6 rows of 8. Click
// writes into it, so an added colour shows in each selector and lasts until the program ends. The
// opaque grey 0xFF808080 also marks a free place; places 40 to 47 start out free.
TAlphaColor* vekSelectorColors() {
    static TAlphaColor Colors[48] = {
        TAlphaColor(0x00000000u), TAlphaColor(0xFFFFFFFFu), TAlphaColor(0xFF000000u),
        TAlphaColor(0xFF800000u), TAlphaColor(0xFF008000u), TAlphaColor(0xFF808000u),
        TAlphaColor(0xFF000080u), TAlphaColor(0xFF800080u), TAlphaColor(0xFF808080u),
        TAlphaColor(0xFFC0C0C0u), TAlphaColor(0xFF008080u), TAlphaColor(0xFFFF0000u),
        TAlphaColor(0xFF00FF00u), TAlphaColor(0xFFFFFF00u), TAlphaColor(0xFF0000FFu),
        TAlphaColor(0xFFFF00FFu), TAlphaColor(0xFFCCCCCCu), TAlphaColor(0xFFE4E4E4u),
        TAlphaColor(0xFF00FFFFu), TAlphaColor(0xFF00CCFFu), TAlphaColor(0xFF00CC98u),
        TAlphaColor(0xFF98FFFFu), TAlphaColor(0xFFFFCC00u), TAlphaColor(0xFFFF98CCu),
        TAlphaColor(0xFFD8D8D8u), TAlphaColor(0xFFF0F0F0u), TAlphaColor(0xFFFFFFDCu),
        TAlphaColor(0xFFCAE4FFu), TAlphaColor(0xFFCCFFCCu), TAlphaColor(0xFFCCFFFFu),
        TAlphaColor(0xFFFFF4CCu), TAlphaColor(0xFFCC98FFu), TAlphaColor(0xFF808080u),
        TAlphaColor(0xFF46DAFFu), TAlphaColor(0xFF9BEBFFu), TAlphaColor(0xFF00A47Bu),
        TAlphaColor(0xFFFDBD97u), TAlphaColor(0xFFFED3BAu), TAlphaColor(0xFF6ACFFFu),
        TAlphaColor(0xFFFFF4CCu), TAlphaColor(0xFF808080u), TAlphaColor(0xFF808080u),
        TAlphaColor(0xFF808080u), TAlphaColor(0xFF808080u), TAlphaColor(0xFF808080u),
        TAlphaColor(0xFF808080u), TAlphaColor(0xFF808080u), TAlphaColor(0xFF808080u)};
    return Colors;
}

TvekColorSelector::TvekColorSelector(QWidget* Parent) : TvekCustomSelector(Parent) {
    setObjectName(QStringLiteral("ColorSelector"));
    resize(155, 143);
}

void TvekColorSelector::DrawItems(TCanvas* Canvas) {
    const TAlphaColor* Colors = vekSelectorColors();
    for (int Row = 0; Row < 6; ++Row)
        for (int Col = 0; Col < 8; ++Col) {
            // Cells repeat every 18 pixels with a swatch of 12: column 2 runs from 44.5 to 56.5.
            // DrawEdge and Click rely on the same pitch, so the three must change together.
            const QRectF R(QPointF(8.5 + 18 * Col, 8.5 + 18 * Row),
                           QPointF(20.5 + 18 * Col, 20.5 + 18 * Row));
            Canvas->Fill.Kind = bkSolid;
            // The first entry is fully transparent and would show nothing; it is drawn white, and
            // the two lines after the loop cross it out.
            Canvas->Fill.Color = Row == 0 && Col == 0 ? TAlphaColor(0xFFFFFFFFu) : Colors[Row * 8 + Col];
            Canvas->FillRect(R, 0, 0, AllCorners, 1);
            Frame(Canvas, R, TAlphaColor(0xFF808080u));
        }
    Line(Canvas, 10.5, 10.5, 18.5, 18.5, TAlphaColor(0xFF808080u));
    Line(Canvas, 18.5, 10.5, 10.5, 18.5, TAlphaColor(0xFF808080u));
    Frame(Canvas, QRectF(QPointF(8.5, 116.5), QPointF(width() - 8.5, height() - 8.5)),
          TAlphaColor(0xFF808080u));
    Canvas->Font.Family = QStringLiteral("Arial");
    Canvas->Font.Size = 11;
    Canvas->Fill.Color = TAlphaColor(0xFF808080u);
    Canvas->FillText(QRectF(QPointF(10, 116), QPointF(width() - 10, height() - 8)), FBtnCaption, false, 1, {},
                     TTextAlign::Center, TTextAlign::Center);
}

void TvekColorSelector::DrawEdge(TCanvas* Canvas, double X, double Y) {
    // Turns a point into a cell: X = 45 gives (45 - 5) / 18 = 2. The right margin counts as column
    // 7, and everything from Y = 113 down is row 6, the button below the swatches.
    const int Col = std::min(7, int(std::trunc((X - 5) / 18))), Row = int(std::trunc((Y - 5) / 18));
    const QRectF R =
        Row >= 6 ? QRectF(QPointF(5.5, 113.5), QPointF(width() - 5.5, height() - 5.5))
                 : QRectF(QPointF(5.5 + 18 * Col, 5.5 + 18 * Row), QPointF(23.5 + 18 * Col, 23.5 + 18 * Row));
    HoverFrame(Canvas, R, TAlphaColor(0xFFC56A31u), TAlphaColor(0xFFE8E6E2u));
}

void TvekColorSelector::Click(double X, double Y) {
    // The same mapping as in DrawEdge, also held at zero from below, since the result indexes the
    // palette. The point (45, 30) gives column 2, row 1 and so entry 10.
    const int Col = std::max(0, std::min(7, int(std::trunc((X - 5) / 18))));
    const int Row = std::max(0, int(std::trunc((Y - 5) / 18)));
    TAlphaColor* Colors = vekSelectorColors();
    if (Row < 6)
        Color = Colors[Row * 8 + Col];
    else {
        // The button keeps the present Color in the palette, unless it is there already.
        bool Known = false;
        for (int I = 0; I < 48; ++I) Known = Known || Colors[I] == Color;
        if (!Known) {
            int Place = -1;
            // Takes the first free place, searching from 38 on.
            for (int I = 38; I < 48 && Place < 0; ++I)
                if (Colors[I] == TAlphaColor(0xFF808080u)) Place = I;
            if (Place < 0) {
                // With no place free, the colours from 41 on move down by one. The one at 40 drops
                // out, and the new colour goes to 47, so the oldest addition leaves first.
                for (int I = 40; I < 47; ++I) Colors[I] = Colors[I + 1];
                Place = 47;
            }
            Colors[Place] = Color;
        }
        // The button is drawn greyed out and picks no colour: nothing of the objects changes.
        hide();
        return;
    }
    hide();
    // By now Color is set and the popup is closed, so the handler can read the choice from the
    // sender.
    if (OnColorChanged) OnColorChanged(this);
}

TvekLineSelector::TvekLineSelector(QWidget* Parent) : TvekCustomSelector(Parent) {
    setObjectName(QStringLiteral("LineSelector"));
    resize(98, 106);
}

void TvekLineSelector::DrawItems(TCanvas* Canvas) {
    const TStrokeDash Dashes[5] = {sdSolid, sdDash, sdDot, sdDashDot, sdDashDotDot};
    const TAlphaColor Black = TAlphaColor(0xFF000000u);
    for (int I = 0; I < 6; ++I) {
        // Rows are 16 pixels high with the line at the middle of the hover frame: row 2 has its
        // line at 44 and its frame from 37.5 to 51.5. The sixth row shows a double line instead of
        // a dash style.
        const double Y = 16 * I + 12;
        if (I < 5)
            Line(Canvas, 7, Y, width() - 8, Y, Black, 2, Dashes[I]);
        else {
            Line(Canvas, 7, Y - 2, width() - 8, Y - 2, Black, 2);
            Line(Canvas, 7, Y + 2, width() - 8, Y + 2, Black, 2);
        }
    }
}

void TvekLineSelector::DrawEdge(TCanvas* Canvas, double X, double Y) {
    Q_UNUSED(X);
    const int Row = std::max(0, std::min(5, int(std::trunc((Y - 5) / 16))));
    Frame(Canvas, QRectF(QPointF(5.5, 16 * Row + 5.5), QPointF(width() - 6.5, 16 * Row + 19.5)),
          TAlphaColor(0xFF808080u));
}

void TvekLineSelector::Click(double X, double Y) {
    Q_UNUSED(X);
    // Style is the row number, 0 to 4 in the order of Dashes above and 5 for the double line. Y =
    // 50 gives (50 - 5) / 16 = 2, the dotted line; points outside the rows count as the nearest
    // one.
    Style = std::max(0, std::min(5, int(std::trunc((Y - 5) / 16))));
    hide();
    if (OnStyleChanged) OnStyleChanged(this);
}

// --- undo buffer ------------------------------------------------------------------------------------------

QByteArray TvekUndoBuffer::Snapshot(TvekComponent* Report) {
    // Collected before writing, so the same pictures are switched over and switched back.
    std::vector<TvekPictureView*> Pictures;
    for (TObject* O : Report->AllObjects())
        if (auto* P = dynamic_cast<TvekPictureView*>(O)) Pictures.push_back(P);
    // The cache number stands for the bitmap while the snapshot is written.
    const auto Store = [&Pictures](bool Bitmaps) {
        for (TvekPictureView* P : Pictures) {
            P->FIsPictureStored = Bitmaps;
            P->FIsImageIndexStored = !Bitmaps;
        }
    };
    Store(false);
    TMemoryStream Stream;
    try {
        Report->SaveToStream(&Stream, true, false, false);
    } catch (...) {
        // The flags must be turned back on failure too, or the next ordinary save would write
        // numbers in place of bitmaps.
        Store(true);
        throw;
    }
    Store(true);
    return Stream.Bytes();
}

void TvekUndoBuffer::Load(TvekComponent* Report, const QByteArray& Bytes) {
    TMemoryStream Stream(Bytes);
    auto* R = dynamic_cast<TvekReport*>(Report);
    // A reload never asks for the template's password.
    if (R != nullptr) R->SetReloading(true);
    try {
        Report->LoadFromStream(&Stream);
    } catch (...) {
        // Reloading is switched off on both ways out; left on, it would carry over into later
        // loads.
        if (R != nullptr) R->SetReloading(false);
        throw;
    }
    if (R != nullptr) R->SetReloading(false);
    for (TObject* O : Report->AllObjects())
        if (auto* P = dynamic_cast<TvekPictureView*>(O)) {
            // The snapshot holds cache numbers and no bitmaps, so each picture is filled again
            // from the cache. Without a cache the picture ends up empty.
            if (FPictureCache != nullptr)
                FPictureCache->GetPicture(P->FImageIndex, P->Picture());
            else
                P->Picture()->Clear();
        }
}

void TvekUndoBuffer::AddUndo(TvekComponent* Report) {
    FUndo.append(Snapshot(Report));
}

void TvekUndoBuffer::AddRedo(TvekComponent* Report) {
    FRedo.append(Snapshot(Report));
}

namespace {

// A caller that asks for a snapshot that is not there hears of it: a silent no-op would leave, say, a
// preview's build changes in the template.
void CheckSnapshotIndex(qsizetype Index, qsizetype Count) {
    if (Index < 0 || Index >= Count)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

} // namespace

// The last undo entry stands for the present state, so the one before it is loaded and the last is
// dropped. From A, B, C this loads B and leaves A, B; with a single entry the index is -1 and it
// raises. The entry goes only after the load succeeded, so a failed load keeps the list whole.
void TvekUndoBuffer::GetUndo(TvekComponent* Report) {
    CheckSnapshotIndex(FUndo.size() - 2, FUndo.size());
    Load(Report, FUndo[FUndo.size() - 2]);
    FUndo.removeLast();
}

// Unlike the undo list, this one does not hold the present state: its last entry is itself the
// state to load, and one entry is enough. Neither method touches the other list, so the caller
// records the state for the opposite direction.
void TvekUndoBuffer::GetRedo(TvekComponent* Report) {
    CheckSnapshotIndex(FRedo.size() - 1, FRedo.size());
    Load(Report, FRedo.last());
    FRedo.removeLast();
}

// --- object clipboard -----------------------------------------------------------------------------------

namespace {

TvekComponent* ClipItem(TList* List, int Index) {
    return static_cast<TvekComponent*>(List->Items(Index));
}

// Whether an object of Class may stand on Page: a placeable object (never a report or a page) that the
// page kind accepts.
bool ClipAccepted(TClass Class, TvekComponent* Page) {
    // InheritsFrom also accepts descendants, so a derived memo or line is judged like its base
    // class.
    const auto From = [Class](TClass Base) { return Class->InheritsFrom(Base); };
    if (!From(TvekReportComponent::StaticClass()) && !From(TvekDialogComponent::StaticClass())) return false;
    const bool DialogObject =
        From(TvekDialogComponent::StaticClass()) || From(TvekDialogControl::StaticClass());
    const bool DMPObject = From(TvekDMPMemoView::StaticClass()) || From(TvekDMPLineView::StaticClass()) ||
                           From(TvekDMPCommand::StaticClass());
    // Each page kind that matches gives the final answer, so the order counts. The refusal of DMP
    // objects further down is reached just for pages that are neither dialog, data nor DMP pages.
    if (Is<TvekDialogPage>(Page)) return DialogObject;
    if (Is<TvekDataPage>(Page))
        return From(TvekCustomLineView::StaticClass()) || From(TvekCustomMemoView::StaticClass()) ||
               From(TvekShapeView::StaticClass()) || From(TvekDialogComponent::StaticClass());
    if (Is<TvekDMPPage>(Page)) return From(TvekBand::StaticClass()) || DMPObject;
    if (DMPObject) return false;
    if (Is<TvekReportPage>(Page) && From(TvekDialogControl::StaticClass())) return false;
    return true;
}

// The band kind of which a page has one at most, or nil.
TClass ClipSingleBand(TClass Class) {
    // Returns the base band and not Class itself, so that two different descendants of one band
    // kind still count as the same band.
    for (TClass Band :
         {TvekReportTitle::StaticClass(), TvekReportSummary::StaticClass(), TvekPageHeader::StaticClass(),
          TvekPageFooter::StaticClass(), TvekColumnHeader::StaticClass(), TvekColumnFooter::StaticClass()})
        if (Class->InheritsFrom(Band)) return Band;
    return nullptr;
}

// One element of clipboard text, read and checked before anything is made of it.
struct TClipElement {
    TClass Class = nullptr;
    QString ClassName;
    // The element's text without its class name; PasteText puts ClassName in front again before
    // the object is read.
    QString Attributes;
    QString Name;
};

// The elements after the header line; broken XML, stray end tags, nested elements and unknown classes
// raise.
std::vector<TClipElement> ReadClipElements(const QString& Text) {
    // Every line after the first (a line ends at LF, CR or CR LF), each with a line break.
    QString Body;
    bool First = true;
    qsizetype Start = 0;
    // Adds the line from Start up to End, leaving out the first one, which is the header.
    const auto Line = [&](qsizetype End) {
        if (!First) Body += Text.mid(Start, End - Start) + u'\n';
        First = false;
    };
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const QChar C = Text.at(I);
        if (C != u'\n' && C != u'\r') continue;
        Line(I);
        // CR LF is one line end. CopyText writes LF CR after its header: the LF ends the header,
        // and the CR then ends an empty line that adds just a line break to the body.
        if (C == u'\r' && I + 1 < Text.size() && Text.at(I + 1) == u'\n') ++I;
        Start = I + 1;
    }
    // Text after the last line end still counts as a line; CopyText ends its elements without a
    // line break.
    if (Start < Text.size()) Line(Text.size());

    std::vector<TClipElement> Elements;
    TMemoryStream Stream(Body.toUtf8());
    TvekXMLReader Reader(&Stream);
    while (Reader.Position() < Reader.Size()) {
        TvekXMLItem Item;
        Reader.ReadRootItem(&Item);
        if (Item.Name().isEmpty()) break;
        // The text holds one flat element per object: an end tag or a child belongs to no object.
        if (Item.Name().startsWith(u'/') || Item.Count() > 0) throw TvekInvalidXMLException();
        TClipElement E;
        E.Class = FindClass(Item.Name());
        // FindClass may know classes that are no report components; PasteText creates objects of
        // this class as components, so others are refused here.
        if (!E.Class->InheritsFrom(TvekComponent::StaticClass()))
            throw EClassNotFound(QStringLiteral("Class %1 not found").arg(Item.Name()));
        E.ClassName = Item.Name();
        E.Attributes = Item.Text();
        E.Name = Item.Prop(QStringLiteral("Name"));
        Elements.push_back(std::move(E));
    }
    return Elements;
}

// Which subreport shows each report page, as it was when taken.
using TShownPages = std::vector<std::pair<TvekReportPage*, TvekComponent*>>;

// Holds plain pointers, so it is good only as long as these pages and subreports live; take it
// right before the step that may change them.
TShownPages ShownPages(TvekComponent* Report) {
    TShownPages Shown;
    for (TvekComponent* C : Report->Objects())
        if (auto* RP = dynamic_cast<TvekReportPage*>(C)) Shown.emplace_back(RP, RP->FSubReport);
    return Shown;
}

// A pasted subreport that names a page another subreport shows, or a page that holds (perhaps through
// subreports) the page it is pasted on, would take that page from its subreport or print a page inside
// itself: it keeps no page, and the page keeps what it showed before (Shown).
void KeepSubreportPages(TvekSubreport* Sub, TvekComponent* Report, TvekComponent* Page,
                        const TShownPages& Shown) {
    TvekReportPage* Target = Sub->Page();
    if (Target == nullptr) return;
    bool Taken = false;
    // Up from the page: the subreport that shows it, the page that subreport stands on, and so on.
    TvekComponent* Up = Page;
    // The counter ends the walk if pages and subreports already form a ring: with three pages it
    // takes at most four steps. The first step compares the page itself, which catches a subreport
    // pasted onto the very page it names.
    for (size_t Guard = Shown.size() + 1; Up != nullptr && Guard > 0 && !Taken; --Guard) {
        Taken = Up == Target;
        auto* RP = dynamic_cast<TvekReportPage*>(Up);
        // A link to Sub itself comes from the paste and says nothing about where the page stood
        // before, so the walk does not follow it.
        TvekComponent* Showing = RP != nullptr && RP->FSubReport != Sub ? RP->FSubReport : nullptr;
        // The qualified call gives the page the subreport stands on; Page() of a subreport means
        // the page it shows.
        Up = Showing != nullptr ? Showing->TvekComponent::Page() : nullptr;
    }
    for (TvekComponent* C : Report->AllObjects())
        if (auto* Other = dynamic_cast<TvekSubreport*>(C); Other != nullptr && Other != Sub)
            Taken = Taken || Other->Page() == Target;
    if (!Taken) return;
    Sub->SetPage(nullptr);
    // Put back after SetPage, so that whatever this does to the page's link, the earlier subreport
    // has the last word.
    for (const auto& [RP, Before] : Shown)
        if (RP == Target) RP->FSubReport = Before;
}

} // namespace

// Tests only the start of the text; whether the elements behind it can be read shows up when
// pasting.
bool TvekClipboard::HasHeader(const QString& Text) {
    return Text.startsWith(QLatin1String(vekClipboardHeader));
}

bool TvekClipboard::GetPasteAvailable() const {
    try {
        return HasHeader(GetClipboard());
    } catch (...) {
        return false;
    }
}

QString TvekClipboard::ElementText(TvekComponent* O, double MinLeft, double MinTop) {
    TvekComponent* Page = FDesigner->Page();
    // A scratch copy of a subreport takes the page it shows for a moment; the page goes back to its own.
    const TShownPages Shown = ShownPages(FDesigner->Report());
    // Must be declared before the scratch copy: locals are destroyed in reverse order, so the copy
    // goes first and the pages' links are restored after it.
    struct TRestore {
        const TShownPages& Shown;
        ~TRestore() {
            for (const auto& [RP, Sub] : Shown) RP->FSubReport = Sub;
        }
    } Restore{Shown};
    // A scratch copy carries the relative position, so the object itself never changes.
    std::unique_ptr<TvekComponent> Temp(static_cast<TvekComponent*>(O->ClassType()->Create(Page)));
    auto* Picture = dynamic_cast<TvekPictureView*>(O);
    const bool IndexStored = Picture != nullptr && Picture->FIsImageIndexStored;
    // Raised on the original just for the time of Assign and set back whether this succeeds or
    // throws.
    if (Picture != nullptr) Picture->FIsImageIndexStored = true;
    try {
        Temp->Assign(O);
    } catch (...) {
        if (Picture != nullptr) Picture->FIsImageIndexStored = IndexStored;
        throw;
    }
    if (Picture != nullptr) {
        Picture->FIsImageIndexStored = IndexStored;
        // The bitmap travels with its number.
        auto* TempPicture = static_cast<TvekPictureView*>(Temp.get());
        TempPicture->FIsImageIndexStored = true;
        TempPicture->FIsPictureStored = true;
    }
    // Positions become relative to the top left corner of the whole selection: an object at 120 in
    // a selection that starts at 100 is written with 20. Absolute positions are used so that
    // objects inside bands fit the same scale.
    Temp->SetLeft(O->AbsLeft() - MinLeft);
    Temp->SetTop(O->AbsTop() - MinTop);
    TvekXMLSerializer Serializer(nullptr);
    Serializer.SetOwner(Temp->Report());
    // Class and name come from the original, everything else from the scratch copy. The name is
    // escaped because it stands inside quotes.
    return u'<' + O->ClassName() + QStringLiteral(" Name=\"") + vekStrToXML(O->Name()) + u'"' +
           Serializer.ObjToXML(Temp.get()) + QStringLiteral("/>");
}

// Without a page the text is the bare header, which PasteText accepts and turns into no objects.
QString TvekClipboard::CopyText() {
    QString Text = QLatin1String(vekClipboardHeader) + u'\n' + u'\r';
    TvekComponent* Page = FDesigner->Page();
    if (Page == nullptr) return Text;
    TList* Selected = FDesigner->SelectedObjects();
    const auto IsSelected = [Selected](TvekComponent* C) { return Selected->IndexOf(C) >= 0; };
    // Edges beyond 100000 count as 100000.
    double MinLeft = 100000, MinTop = 100000;
    for (int I = 0; I < Selected->Count(); ++I) {
        TvekComponent* C = ClipItem(Selected, I);
        // The page or the report can be selected too, but they are no objects to copy and would
        // pull the corner to their own position.
        if (C == Page || C->IsKind(okReport) || C->IsKind(okPage)) continue;
        MinLeft = std::min(MinLeft, C->AbsLeft());
        MinTop = std::min(MinTop, C->AbsTop());
    }
    // A copy: the scratch objects join the page for a moment.
    const TvekComponent::TObjectList All = Page->AllObjects();
    // Follows the order of the page, not that of the selection. This matters when pasting, where
    // an object can only join a band that came before it in the text.
    for (TvekComponent* O : All) {
        if (!IsSelected(O)) continue;
        Text += ElementText(O, MinLeft, MinTop);
        // A band copied without any of its objects takes them all along.
        if (!O->IsKind(okBand)) continue;
        const TvekComponent::TObjectList Children = O->Objects();
        // If some of the band's objects are selected, the outer loop writes just those; adding all
        // children here would write them twice. For a band with A and B, selecting the band and A
        // copies the band and A, while selecting the band alone copies all three.
        if (std::any_of(Children.begin(), Children.end(), IsSelected)) continue;
        for (TvekComponent* Child : Children) Text += ElementText(Child, MinLeft, MinTop);
    }
    return Text;
}

void TvekClipboard::Copy() {
    SetClipboard(CopyText());
}

int TvekClipboard::Paste() {
    return PasteText(GetClipboard());
}

// Returns how many objects were made, 0 without a page or for text without the header. All
// elements are read before the first object is made, and a failure later on deletes the objects
// made so far and raises again. Selection and object lists change only after the last object is in
// place.
int TvekClipboard::PasteText(const QString& Text) {
    TvekComponent* Page = FDesigner->Page();
    if (Page == nullptr || !HasHeader(Text)) return 0;
    const std::vector<TClipElement> Elements = ReadClipElements(Text);
    TvekReport* Report = FDesigner->Report();
    TList* Selected = FDesigner->SelectedObjects();
    std::vector<TvekComponent*> Pasted;
    try {
        for (const TClipElement& E : Elements) {
            // A refused element is passed over without an error, and the rest is still pasted.
            if (!ClipAccepted(E.Class, Page)) continue;
            // Bands pasted earlier in this call are children of the page already, so a second
            // title in the same text is refused as well. Objects of a refused band are still
            // pasted, onto another pasted band that spans them or onto the page.
            if (TClass Single = ClipSingleBand(E.Class)) {
                const TvekComponent::TObjectList& Children = Page->Objects();
                if (std::any_of(Children.begin(), Children.end(),
                                [Single](TvekComponent* C) { return C->InheritsFrom(Single); }))
                    continue;
            }
            // An object is made as a child of the report; one that fails half made must not stay there.
            const TvekComponent::TObjectList Before = Report->Objects();
            // Taken before the object is read, because reading a subreport may already link it to
            // the page it names.
            const TShownPages Shown = ShownPages(Report);
            TvekComponent* Obj = nullptr;
            try {
                TvekXMLSerializer Serializer(nullptr);
                Obj = Serializer.ReadComponentStr(Report, E.ClassName + u' ' + E.Attributes);
            } catch (...) {
                const TvekComponent::TObjectList After = Report->Objects();
                // Whatever joined the report since Before belongs to the failed element. It is not
                // in Pasted yet, so the outer handler does not delete it a second time.
                for (TvekComponent* C : After)
                    if (std::find(Before.begin(), Before.end(), C) == Before.end()) delete C;
                throw;
            }
            if (Obj == nullptr) continue;
            // Entered at once, so that a failure in any step below removes this object too.
            Pasted.push_back(Obj);
            if (auto* Sub = dynamic_cast<TvekSubreport*>(Obj)) KeepSubreportPages(Sub, Report, Page, Shown);
            if (auto* P = dynamic_cast<TvekPictureView*>(Obj)) {
                // The bitmap came with the text; the number it came with belongs to another cache.
                P->FImageIndex = FPictureCache != nullptr ? FPictureCache->AddPicture(P->Picture()) : 0;
                P->FIsImageIndexStored = false;
                P->FIsPictureStored = true;
            }
            // Looks through the bands of this paste, the latest first, for one whose height covers
            // the object's top. The upper edge belongs to the band and the lower does not: a band
            // at 0 with height 40 takes an object at 39 but not one at 40. Bands that were on the
            // page before are not considered.
            TvekComponent* Parent = Page;
            if (!Obj->IsKind(okBand))
                for (auto It = Pasted.rbegin(); It != Pasted.rend(); ++It) {
                    TvekComponent* B = *It;
                    if (B == Obj || !B->IsKind(okBand)) continue;
                    if (B->Top() <= Obj->Top() && B->Top() + B->Height() > Obj->Top()) {
                        Parent = B;
                        break;
                    }
                }
            Obj->SetParent(Parent);
            // Inside a band, Top counts from the band's edge: an object at 50 in a band at 40 gets
            // 10. This must come after the search, which compares positions on the page.
            if (Parent != Page) Obj->SetTop(Obj->Top() - Parent->Top());
            // A cut object keeps its name; a copy beside its original gets a new one.
            TComponent* Found =
                FDesigner->IsPreviewDesigner() ? Report->FindObject(E.Name) : Report->FindComponent(E.Name);
            bool Named = false;
            // The new object itself does not count as another holder of the name.
            if ((Found == nullptr || Found == Obj) && !E.Name.isEmpty()) try {
                    Obj->SetName(E.Name);
                    Named = true;
                } catch (const Exception&) {
                    // No identifier, or taken after all: a name of its own.
                }
            if (!Named) {
                Obj->SetName(QString());
                Obj->CreateUniqueName();
            }
            // The group number belongs to the originals; kept, it would tie the copies to their
            // group.
            Obj->SetGroupIndex(0);
            Obj->OnPaste();
        }
    } catch (...) {
        // The objects pasted so far go again, the last first (children before their bands).
        for (auto It = Pasted.rbegin(); It != Pasted.rend(); ++It) delete *It;
        throw;
    }
    Selected->Clear();
    for (TvekComponent* Obj : Pasted) {
        // The designer's object list takes all of them, the selection just those that stand
        // directly on the page. Objects inside a pasted band go along with their band.
        FDesigner->Objects()->Add(Obj);
        if (Obj->Parent() == Page) Selected->Add(Obj);
    }
    // The selection is not left empty: when nothing was pasted, the page itself becomes selected.
    if (Selected->Count() == 0) Selected->Add(Page);
    // Counts objects inside bands too, so it can be larger than the number of selected objects.
    return int(Pasted.size());
}

} // namespace vekora
