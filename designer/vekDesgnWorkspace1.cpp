/*
 * Extends the base design surface with stored guides, alignment lines, drops from the rulers and
 * the data tree, a field pop-up and pasted objects that follow the pointer. Mouse and drag
 * positions arrive in widget pixels and are divided by FScale, while guides and object bounds are
 * kept in page units and multiplied by FScale for drawing. Qt drag events end up in the same
 * MouseMove and MouseUp handlers as real mouse input, with FMode, FMode1 and FInsertion carrying
 * the state between them. CheckGuides corrects the pending offset and collects alignment lines,
 * which DrawObjects paints and then discards. Helpers that remember objects depend on
 * ForgetObjects being run when the shown page changes.
 */
#include "designer/vekDesgnWorkspace1.h"

#include "core/objects/vekBands.h"
#include "core/objects/vekDMPClass.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekGlobalDataSets.h"
#include "core/report/vekReport.h"
#include "designer/vekDataTree.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekDesgnSample.h"
#include "designer/vekPopupForm.h"
#include "rtl/Conversions.h"
#include "rtl/List.h"
#include "rtl/StringList.h"
#include <QtCore/QMimeData>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QVBoxLayout>
#include <cmath>

namespace vekora {

namespace {

using M1 = TvekDesignMode1;

constexpr TAlphaColor GuideColor = TAlphaColor(0xFFFFCC00u);

// Rounds to a whole number, under the default rounding mode with halves going to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4. Callers add 0.5 afterwards where a line one pixel thick
// should sit on a pixel centre.
double GuideNearest(double X) {
    return std::nearbyint(X);
}

} // namespace

TDesignerWorkspace::TDesignerWorkspace(QWidget* Parent) : TvekDesignerWorkspace(Parent) {
    // Qt delivers drag and drop events only to widgets that accept drops, so the four drag
    // handlers below depend on this call.
    setAcceptDrops(true);
}

TDesignerWorkspace::~TDesignerWorkspace() = default;

// The switch governs more than drawing: CheckGuides does no snapping while it is off, and
// DragAccepted then refuses guides dragged from a ruler. The stored guide lists are left as they
// are.
void TDesignerWorkspace::SetShowGuides(bool Value) {
    FShowGuides = Value;
    update();
}

bool TDesignerWorkspace::OnReportPage() const {
    return dynamic_cast<TvekReportPage*>(Page) != nullptr;
}

// Null on a page that is no report page, or with no page at all, since dynamic_cast of a null
// pointer yields null. Callers edit guides through the returned pointer and have to test it first.
TStrings* TDesignerWorkspace::GetHGuides() const {
    auto* P = dynamic_cast<TvekReportPage*>(Page);
    return P != nullptr ? P->HGuides() : nullptr;
}

TStrings* TDesignerWorkspace::GetVGuides() const {
    auto* P = dynamic_cast<TvekReportPage*>(Page);
    return P != nullptr ? P->VGuides() : nullptr;
}

// Pairs each usable value with its line number in List, not with its place in the result, so the
// number can later be used to edit or delete the right line. Lines "10", "x", "30" give (0, 10)
// and (2, 30). A null list gives an empty result.
std::vector<std::pair<int, double>> TDesignerWorkspace::ReadGuides(TStrings* List) const {
    std::vector<std::pair<int, double>> Result;
    if (List == nullptr) return Result;
    // A line that is no number (a hand-edited template) is no guide.
    for (int I = 0; I < List->Count(); ++I)
        if (vekIsValidFloat(List->Strings(I))) Result.emplace_back(I, vekStrToFloat(List->Strings(I)));
    return Result;
}

// Takes a snapshot of pointers for CheckHH and CheckVV to compare edges with. It is rebuilt on a
// press and when an insertion is set, and emptied by MouseUp and ForgetObjects, because the
// pointers are of use only while those objects exist.
void TDesignerWorkspace::CreateVirtualGuides() {
    FVirtualGuideObjects.clear();
    if (Objects == nullptr) return;
    // Every object of the page list, the page and the report among them: their edges line up too.
    for (int I = 0; I < Objects->Count(); ++I)
        FVirtualGuideObjects.push_back(static_cast<TvekComponent*>(Objects->Items(I)));
}

// An object about to be inserted follows the pointer before any button is pressed, so the snapshot
// cannot wait for MouseDown and is taken here.
void TDesignerWorkspace::SetInsertion(TClass AClass, double AWidth, double AHeight, quint16 AFlags) {
    TvekDesignerWorkspace::SetInsertion(AClass, AWidth, AHeight, AFlags);
    CreateVirtualGuides();
}

// --- snapping -----------------------------------------------------------------------------------------

void TDesignerWorkspace::CheckH(double Y, double& ky) {
    // ky is both input and output: the vertical offset planned so far, replaced when the shifted
    // edge comes within 6 page units of a guide. The first such guide in list order wins, even if
    // a later one is nearer.
    if (!OnReportPage()) return;
    for (const auto& [Index, G] : ReadGuides(GetHGuides()))
        if (std::abs(Y + ky - G) < 6) {
            // Makes Y + ky land exactly on the guide. With Y = 100, ky = 3 and a guide at 107, the
            // distance is 4, so ky becomes 7.
            ky = G - Y;
            return;
        }
}

// Horizontal counterpart of CheckH, working on kx and the vertical guides. Since kx is updated in
// place, a second call for another edge starts from the offset the first one left.
void TDesignerWorkspace::CheckV(double X, double& kx) {
    if (!OnReportPage()) return;
    for (const auto& [Index, G] : ReadGuides(GetVGuides()))
        if (std::abs(X + kx - G) < 6) {
            kx = G - X;
            return;
        }
}

// Never changes the offset; it only records a line where the shifted edge already meets the top or
// bottom of another object, with 0.001 as the allowance for floating-point error. O is left out
// because an unmoved object would match itself; callers pass null when the object does not exist
// yet.
void TDesignerWorkspace::CheckHH(TvekComponent* O, double X, double Y, double ky) {
    for (TvekComponent* P : FVirtualGuideObjects) {
        if (P == O) continue;
        const double T = P->AbsTop(), B = T + P->Height();
        if (std::abs(Y + ky - T) < 0.001) FVirtualGuides.Add(X, T, P->AbsLeft(), T);
        if (std::abs(Y + ky - B) < 0.001) FVirtualGuides.Add(X, B, P->AbsLeft(), B);
    }
}

// Same test for left and right edges. The recorded line is vertical, at the matching edge of P,
// and runs from the top of P to Y, so it visibly joins the two objects.
void TDesignerWorkspace::CheckVV(TvekComponent* O, double X, double Y, double kx) {
    for (TvekComponent* P : FVirtualGuideObjects) {
        if (P == O) continue;
        const double L = P->AbsLeft(), R = L + P->Width();
        if (std::abs(X + kx - L) < 0.001) FVirtualGuides.Add(L, P->AbsTop(), L, Y);
        if (std::abs(X + kx - R) < 0.001) FVirtualGuides.Add(R, P->AbsTop(), R, Y);
    }
}

// Adjusts kx and ky, the offsets about to be applied, according to the action in FMode1. Calls run
// in sequence on the same two values, so their order matters: a later snap overrides an earlier
// one.
void TDesignerWorkspace::CheckGuides(double& kx, double& ky, bool& Skip) {
    Q_UNUSED(Skip);
    if (!FShowGuides) return;
    // Lines of the previous pointer position must go first, or they would pile up between two
    // paints.
    FVirtualGuides.Clear();
    switch (FMode1) {
    case M1::dmSizeBand:
        // Only the lower edge of a band moves when it is sized, so that is the one edge tested.
        if (FMouseDown && FSizedBand != nullptr) CheckH(FSizedBand->Top() + FSizedBand->Height(), ky);
        break;
    case M1::dmInsertObject:
    case M1::dmInsertLine: {
        const double L = FInsertion.Left, T = FInsertion.Top, W = FInsertion.Width, H = FInsertion.Height;
        CheckV(L, kx);
        CheckH(T, ky);
        CheckVV(nullptr, L, T, kx);
        CheckHH(nullptr, L, T, ky);
        // With no button down the whole frame floats, so its right and bottom edges may snap as
        // well, overriding the left and top. For Left 100, Width 50 and guides at 102 and 155, the
        // left edge sets kx to 2, then the right edge at 152 is 3 away and kx becomes 5.
        if (!FMouseDown) {
            CheckV(L + W, kx);
            CheckH(T + H, ky);
            CheckVV(nullptr, L + W, T, kx);
            CheckHH(nullptr, L, T + H, ky);
        }
        break;
    }
    case M1::dmMove:
        // The whole selection shares one kx and one ky, so a snap found for one object shifts them
        // all, and the last match in selection order stands.
        for (int I = 0; I < SelectedCount(); ++I) {
            auto* O = static_cast<TvekComponent*>(SelectedObjects->Items(I));
            const double AL = O->AbsLeft(), AT = O->AbsTop(), W = O->Width(), H = O->Height();
            CheckV(AL, kx);
            CheckVV(O, AL, AT, kx);
            CheckHH(O, AL, AT, ky);
            CheckH(AT, ky);
            CheckV(AL + W, kx);
            CheckVV(O, AL + W, AT, kx);
            CheckHH(O, AL, AT + H, ky);
            CheckH(AT + H, ky);
        }
        break;
    case M1::dmSize:
        if (SelectedCount() == 1) {
            auto* O = static_cast<TvekComponent*>(SelectedObjects->Items(0));
            const double AL = O->AbsLeft(), AT = O->AbsTop(), W = O->Width(), H = O->Height();
            // FCT names the handle being dragged, and only edges which that handle moves are
            // tested. The four conditions together show the corners: ct1 is top left, ct2 bottom
            // right, ct3 top right and ct4 bottom left, while ct5 to ct8 each move a single edge.
            if (FCT == ct1 || FCT == ct4 || FCT == ct6) {
                CheckV(AL, kx);
                CheckVV(O, AL, AT, kx);
            }
            if (FCT == ct1 || FCT == ct3 || FCT == ct7) {
                CheckH(AT, ky);
                CheckHH(O, AL, AT, ky);
            }
            if (FCT == ct2 || FCT == ct3 || FCT == ct5) {
                CheckV(AL + W, kx);
                CheckVV(O, AL + W, AT, kx);
            }
            if (FCT == ct2 || FCT == ct4 || FCT == ct8) {
                CheckH(AT + H, ky);
                CheckHH(O, AL, AT + H, ky);
            }
        }
        break;
    default: break;
    }
}

// --- mouse --------------------------------------------------------------------------------------------

void TDesignerWorkspace::MouseDown(TMouseButton Button, TShiftState Shift, double X, double Y) {
    if (!FDisableUpdate) {
        // A press on the surface dismisses an open field list before anything else is decided.
        if (FPopupForm != nullptr) FPopupForm->close();
        const double PX = X / FScale, PY = Y / FScale;
        // Any button on the marker opens the list, the right one too (instead of the context menu).
        if (FMode == dmSelect && ShownMemo() != nullptr && DropFields() && !FSimulateMove) {
            // The hot zone is a square of 16 page units at the object's top right corner. For a
            // right edge at 200 and a top at 50 it covers 184 to 200 across and 50 to 66 down.
            // FSimulateMove is excluded above because the press made by SimulateMove has to reach
            // the base class and start the move.
            const double R = FMemo->Left() + FMemo->Width(), T = FMemo->AbsTop();
            if (PX >= R - 16 && PX <= R && PY >= T && PY <= T + 16) {
                ShowFieldPopup();
                return;
            }
        }
    }
    TvekDesignerWorkspace::MouseDown(Button, Shift, X, Y);
    CreateVirtualGuides();
}

void TDesignerWorkspace::MouseMove(TShiftState Shift, double X, double Y) {
    if (FMouseDown && FMode1 == M1::dmMoveGuide) {
        TStrings* List = FGuideVertical ? GetVGuides() : GetHGuides();
        // FGuide is only an index remembered from the last hover, so it is checked against the
        // current list before use, along with the text of that line.
        if (List == nullptr || FGuide < 0 || FGuide >= List->Count() ||
            !vekIsValidFloat(List->Strings(FGuide)))
            return;
        double k = FGuideVertical ? X / FScale - FLastMousePointX : Y / FScale - FLastMousePointY;
        const double Step = FGuideVertical ? GridX : GridY;
        // Alt inverts the grid setting for the moment: it frees the guide when GridAlign is on and
        // snaps it when GridAlign is off.
        if (GridAlign != Shift.Contains(ssAlt)) {
            // Returning without touching the last mouse point lets small movements add up until
            // they make a full grid step.
            if (std::abs(k) < Step) return;
            // Keeps whole steps only, truncated towards zero. With a step of 8, a movement of 19
            // becomes 16; the last mouse point then advances by 16 as well, so the remaining 3
            // count towards the next move.
            k = std::trunc(k / Step) * Step;
        }
        if (k == 0) return;
        FModifyFlag = true;
        const double Value = double(Round8(vekStrToFloat(List->Strings(FGuide)) + k));
        List->SetStrings(FGuide, FloatToStr(Value));
        (FGuideVertical ? FLastMousePointX : FLastMousePointY) += k;
        update();
        return;
    }
    // The base class goes first, as it may arm a mode of its own. The hover search below then runs
    // only with no button held, in select mode, and with FMode1 either free or already claimed for
    // a guide.
    TvekDesignerWorkspace::MouseMove(Shift, X, Y);
    if (FMouseDown || FMode != dmSelect || (FMode1 != M1::dmNone && FMode1 != M1::dmMoveGuide)) return;
    const double PX = X / FScale, PY = Y / FScale;
    // A guide under the pointer comes first: the marker is looked for only where no guide is.
    if (OnReportPage()) {
        // Vertical guides are looked at last, so they win where two cross.
        const auto Pick = [&](TStrings* Guides, double At, bool Vertical) {
            // A guide is caught within 5 page units on either side, limits excluded: one at 100
            // reacts between 95 and 105. The loop does not stop at a hit, so the last match in the
            // list stays. Setting FMode1 here is what makes the next press drag the guide.
            for (const auto& [Index, G] : ReadGuides(Guides))
                if (G - 5 < At && At < G + 5) {
                    FMode1 = M1::dmMoveGuide;
                    setCursor(Vertical ? Qt::SplitHCursor : Qt::SplitVCursor);
                    FGuide = Index;
                    FGuideVertical = Vertical;
                }
        };
        Pick(GetHGuides(), PY, false);
        Pick(GetVGuides(), PX, true);
    }
    // The search runs on every page, so no marker of another page stays drawn.
    if (FMode1 == M1::dmNone && FPopupForm == nullptr && Objects != nullptr) {
        // The last text object under the mouse inside a data band whose dataset has fields offers
        // the field pop-up.
        TvekMemoView* Found = nullptr;
        // Runs backwards and stops at the first hit, so an object later in the list wins. A text
        // object whose parent offers no fields is passed over, and one beneath it can still be
        // found. An open pop-up suspends the search, which keeps FMemo on the object the list was
        // opened for.
        for (int I = Objects->Count() - 1; I >= 0 && Found == nullptr; --I) {
            auto* M = dynamic_cast<TvekMemoView*>(static_cast<TvekComponent*>(Objects->Items(I)));
            if (M == nullptr || PX < M->Left() || PX > M->Left() + M->Width() - 4 || PY < M->AbsTop() ||
                PY > M->AbsTop() + M->Height())
                continue;
            auto* Band = dynamic_cast<TvekDataBand*>(M->Parent());
            if (Band != nullptr && Band->DataSet() != nullptr && Band->DataSet()->FieldsCount() > 0)
                Found = M;
        }
        // Null counts as a change too, so the marker disappears when the pointer leaves the
        // object. Comparing first avoids a repaint on every movement.
        if (Found != FMemo) {
            FMemo = Found;
            update();
        }
    }
}

void TDesignerWorkspace::MouseUp(TMouseButton Button, TShiftState Shift, double X, double Y) {
    if (Button == mbLeft && FMode1 == M1::dmMoveGuide) {
        TStrings* List = FGuideVertical ? GetVGuides() : GetHGuides();
        // Widget size in page units, to match the stored guide value. A width of 900 pixels at
        // scale 1.5 gives 600, so a vertical guide above 597 or below 3 is deleted.
        const double Extent = (FGuideVertical ? width() : height()) / FScale;
        if (List != nullptr && FGuide >= 0 && FGuide < List->Count() &&
            vekIsValidFloat(List->Strings(FGuide))) {
            // A guide pulled off the printable area is gone.
            const double G = vekStrToFloat(List->Strings(FGuide));
            if (G < 3 || G > Extent - 3) {
                List->Delete(FGuide);
                FModifyFlag = true;
            }
        }
        update();
    }
    // The objects a simulated move placed are new: the click records them, moved or not. Only the left
    // button ends that move.
    if (Button == mbLeft) {
        if (FSimulateMove) {
            FModifyFlag = true;
            // Has to come before the base class handles the release, while FMode1 still tells a
            // move from anything else.
            if (FMode1 == M1::dmMove) KeepPasteInBand(Y / FScale);
        }
        FSimulateMove = false;
    }
    TvekDesignerWorkspace::MouseUp(Button, Shift, X, Y);
    // The action is over, so the snapshot goes; the next press or insertion takes a new one.
    FVirtualGuideObjects.clear();
}

// --- drawing ------------------------------------------------------------------------------------------

void TDesignerWorkspace::DrawObjects() {
    // What is painted before the call to the base DrawObjects lies beneath the objects: column
    // lines and stored guides. The field marker and the alignment lines come after it and lie on
    // top.
    if (auto* P = dynamic_cast<TvekReportPage*>(Page); P != nullptr && P->Columns() > 1) {
        // Column positions are millimetres.
        FCanvas->Stroke.Kind = bkSolid;
        FCanvas->Stroke.Color = TAlphaColor(0xFFC0C0C0u);
        FCanvas->Stroke.Thickness = 1;
        FCanvas->Stroke.Dash = sdSolid;
        TStrings* Positions = P->ColumnPositions();
        // Bounded by both the column count and the number of stored positions, as the two need not
        // agree.
        for (int I = 0; I < P->Columns() && I < Positions->Count(); ++I) {
            if (!vekIsValidFloat(Positions->Strings(I))) continue;
            const double X = GuideNearest(vekStrToFloat(Positions->Strings(I)) * vekDesign01cm * FScale);
            // A column starting at 0 coincides with the left edge of the surface and gets no line.
            if (X != 0) FCanvas->DrawLine(QPointF(X + 0.5, 0), QPointF(X + 0.5, height()), 1);
        }
    }
    if (FShowGuides && OnReportPage()) {
        FCanvas->Stroke.Kind = bkSolid;
        FCanvas->Stroke.Color = GuideColor;
        FCanvas->Stroke.Thickness = 1;
        FCanvas->Stroke.Dash = sdSolid;
        for (const auto& [Index, G] : ReadGuides(GetHGuides())) {
            const double Y = GuideNearest(G * FScale) + 0.5;
            FCanvas->DrawLine(QPointF(0, Y), QPointF(width(), Y), 1);
        }
        for (const auto& [Index, G] : ReadGuides(GetVGuides())) {
            const double X = GuideNearest(G * FScale) + 0.5;
            FCanvas->DrawLine(QPointF(X, 0), QPointF(X, height()), 1);
        }
    }
    TvekDesignerWorkspace::DrawObjects();
    if (ShownMemo() != nullptr && DropFields()) {
        // The pop-up marker: a small triangle in the text object's top-right corner.
        const double X0 = GuideNearest((FMemo->Left() + FMemo->Width()) * FScale) - 16;
        // From here on the marker is measured in pixels, so it keeps its size at every zoom. A
        // right edge of 200 at scale 1.5 lies at pixel 300, which puts X0 at 284 and the triangle
        // between 288 and 294.
        const double Y0 = GuideNearest(FMemo->AbsTop() * FScale);
        FCanvas->Fill.Kind = bkSolid;
        FCanvas->Fill.Color = TAlphaColor(0xFF000000u);
        FCanvas->FillPolygon(
            QPolygonF({QPointF(X0 + 4, Y0 + 6), QPointF(X0 + 7, Y0 + 9), QPointF(X0 + 10, Y0 + 6)}), 1);
    }
    if (FVirtualGuides.Count() > 0 &&
        (FMouseDown || FMode1 == M1::dmInsertObject || FMode1 == M1::dmInsertLine)) {
        FCanvas->Stroke.Kind = bkSolid;
        FCanvas->Stroke.Color = GuideColor;
        FCanvas->Stroke.Thickness = 1;
        FCanvas->Stroke.Dash = sdSolid;
        for (int I = 0; I < FVirtualGuides.Count(); ++I) {
            const TvekGuideItem& G = FVirtualGuides.GetGuides(I);
            FCanvas->DrawLine(
                QPointF(GuideNearest(G.Left * FScale) + 0.5, GuideNearest(G.Top * FScale) + 0.5),
                QPointF(GuideNearest(G.Right * FScale) + 0.5, GuideNearest(G.Bottom * FScale) + 0.5), 1);
        }
    }
    // The lines last for one paint only; CheckGuides has to find them again for the next position.
    FVirtualGuides.Clear();
}

void TDesignerWorkspace::DoDraw(TCanvas* Canvas) {
    TvekDesignerWorkspace::DoDraw(Canvas);
    // A negative x is the mark DragLeave sets for "no drag position". Drags from the data tree do
    // not set FDragObject, so they draw no line here.
    if (FDragObject == nullptr || FDragPoint.x() < 0) return;
    Canvas->Stroke.Kind = bkSolid;
    Canvas->Stroke.Color = TAlphaColor(0xFF000000u);
    Canvas->Stroke.Thickness = 1;
    Canvas->Stroke.Dash = sdSolid;
    if (FDragObject->AlignLeft())
        Canvas->DrawLine(QPointF(FDragPoint.x() + 0.5, 0), QPointF(FDragPoint.x() + 0.5, height()), 1);
    else
        Canvas->DrawLine(QPointF(0, FDragPoint.y() + 0.5), QPointF(width(), FDragPoint.y() + 0.5), 1);
}

// --- guides from the rulers ---------------------------------------------------------------------------

bool TDesignerWorkspace::DragAccepted(TvekRuler* Ruler) const {
    // A null ruler means the drag is not a guide at all, so this one test also turns away foreign
    // drags.
    return Ruler != nullptr && FShowGuides && OnReportPage();
}

void TDesignerWorkspace::DragOver(TvekRuler* Ruler, QPointF Point) {
    FMode = dmDrag;
    FDragObject = Ruler;
    if (GridAlign) {
        // The point is in pixels here, so the grid step is scaled too. GridX 8 at scale 1.5 makes
        // steps of 12 pixels, and x = 31 becomes 24. The test for positive steps prevents a
        // division by zero.
        const double SX = GridX * FScale, SY = GridY * FScale;
        if (SX > 0 && SY > 0)
            Point = QPointF(GuideNearest(std::trunc(Point.x() / SX) * SX),
                            GuideNearest(std::trunc(Point.y() / SY) * SY));
    }
    FDragPoint = Point;
    update();
    // Passes the drag on as an ordinary mouse movement. With FMode at dmDrag, the hover search in
    // MouseMove is not meant to run, so the drag does not pick up guides already on the page.
    MouseMove({}, Point.x(), Point.y());
}

void TDesignerWorkspace::DragDrop(TvekRuler* Ruler, QPointF Point) {
    if (auto* P = dynamic_cast<TvekReportPage*>(Page); P != nullptr && Ruler != nullptr) {
        // Starts again from the raw drop point instead of FDragPoint and snaps in page units, so
        // the stored value does not carry the pixel rounding done for display.
        double X = Point.x() / FScale, Y = Point.y() / FScale;
        if (GridAlign) {
            X = std::trunc(X / GridX) * GridX;
            Y = std::trunc(Y / GridY) * GridY;
        }
        // A ruler aligned left yields a vertical guide and uses only X; the other one yields a
        // horizontal guide and uses only Y. DoDraw makes the same choice for the preview line.
        if (Ruler->AlignLeft())
            P->VGuides()->Add(FloatToStr(double(Round8(X))));
        else
            P->HGuides()->Add(FloatToStr(double(Round8(Y))));
        FMode = dmSelect;
    }
    FModifyFlag = true;
    MouseUp(mbLeft, {}, Point.x(), Point.y());
    SelectionChanged();
    // Qt sends no leave event after a drop, so the drag state is cleared here by hand.
    DragLeave();
}

// Common cleanup for both kinds of drag, whether cancelled or dropped. The insertion is dealt with
// first because that test reads FDataDrag and FMode, which the following lines reset.
void TDesignerWorkspace::DragLeave() {
    // A data-tree item that left the surface inserts nothing.
    if (FDataDrag && FMode == dmDrag) SetInsertion(nullptr, 0, 0, 0);
    FDataDrag = false;
    FDragObject = nullptr;
    FDragPoint = QPointF(-1, -1);
    if (FMode == dmDrag) FMode = dmSelect;
    update();
}

namespace {

// Null means "not a guide", and the event handlers then try the data tree. The MIME format is
// checked first, so DraggedRuler is consulted only for a guide drag whose source object could not
// be identified as a ruler.
TvekRuler* RulerOf(QDropEvent* Event) {
    if (!Event->mimeData()->hasFormat(QStringLiteral("application/x-vekora-guide"))) return nullptr;
    if (auto* R = dynamic_cast<TvekRuler*>(Event->source())) return R;
    return TvekRuler::DraggedRuler();
}

} // namespace

// Settles which of the two drags this is: a ruler guide or a data-tree item. Anything else is
// ignored. The move and drop handlers decide afresh in the same way, so a condition that changes
// during the drag takes effect at once.
void TDesignerWorkspace::dragEnterEvent(QDragEnterEvent* Event) {
    TvekRuler* Ruler = RulerOf(Event);
    if (Ruler == nullptr && DataDragAccepted(Event->source())) {
        Event->acceptProposedAction();
        vekGuard([&] { DataDragOver(Event->position()); });
        return;
    }
    if (!DragAccepted(Ruler)) {
        Event->ignore();
        return;
    }
    Event->acceptProposedAction();
    vekGuard([&] { DragOver(Ruler, Event->position()); });
}

void TDesignerWorkspace::dragMoveEvent(QDragMoveEvent* Event) {
    TvekRuler* Ruler = RulerOf(Event);
    if (Ruler == nullptr && DataDragAccepted(Event->source())) {
        Event->acceptProposedAction();
        vekGuard([&] { DataDragOver(Event->position()); });
        return;
    }
    if (!DragAccepted(Ruler)) {
        Event->ignore();
        return;
    }
    Event->acceptProposedAction();
    vekGuard([&] { DragOver(Ruler, Event->position()); });
}

// Serves both kinds of drag; DragLeave tells them apart by FDataDrag.
void TDesignerWorkspace::dragLeaveEvent(QDragLeaveEvent* Event) {
    Q_UNUSED(Event);
    vekGuard([this] { DragLeave(); });
}

void TDesignerWorkspace::dropEvent(QDropEvent* Event) {
    TvekRuler* Ruler = RulerOf(Event);
    if (Ruler == nullptr && DataDragAccepted(Event->source())) {
        Event->acceptProposedAction();
        vekGuard([&] { DataDragDrop(Event->position()); });
        return;
    }
    if (!DragAccepted(Ruler)) {
        Event->ignore();
        return;
    }
    Event->acceptProposedAction();
    vekGuard([&] { DragDrop(Ruler, Event->position()); });
}

// --- drops from the data tree -------------------------------------------------------------------------

bool TDesignerWorkspace::DropFields() const {
    return FDesigner != nullptr && FDesigner->DropFields;
}

// DataDragOver and DataDragDrop use FDesigner and its data tree without testing them, so they may
// be called only after this has returned true. CheckOp must answer true for the insertion to be
// allowed.
bool TDesignerWorkspace::DataDragAccepted(const QObject* Source) const {
    if (FDesigner == nullptr || !CheckOp(drDontInsertObject) || !OnReportPage()) return false;
    TvekDataTreeForm* Tree = FDesigner->DataTree();
    return Tree != nullptr && Tree->IsOwnTree(Source) && !Tree->GetFieldName().isEmpty();
}

namespace {

// The dataset and field a data-tree text names, found without raising.
void DatasetAndField(TvekReport* Report, const QString& Inner, TvekDataSet*& DS, QString& Field) {
    DS = nullptr;
    Field.clear();
    try {
        Report->GetDatasetAndField(Inner, DS, Field);
    } catch (const std::exception&) {
        // The call may have filled one of the two before it raised, so both are reset again and
        // the caller never sees half a result.
        DS = nullptr;
        Field.clear();
    }
}

// Cuts the first and last character, whatever they are: <Total> becomes Total. Text shorter than
// two characters gives an empty string.
QString InnerName(const QString& Name) {
    return Name.size() >= 2 ? Name.mid(1, Name.size() - 2) : QString();
}

} // namespace

void TDesignerWorkspace::DataDragOver(QPointF Point) {
    TvekDataTreeForm* Tree = FDesigner->DataTree();
    FDataDrag = true;
    FMode = dmDrag;
    // Runs on entry and on every movement, but the null class test lets the insertion be prepared
    // only once per drag. A data field with both check boxes off prepares none, and its drop then
    // creates nothing.
    if (FInsertion.ComponentClass == nullptr &&
        (Tree->InsFieldCB->isChecked() || Tree->InsCaptionCB->isChecked() || !Tree->IsDataField())) {
        TvekDataSet* DS;
        QString Field;
        DatasetAndField(FDesigner->Report(), InnerName(Tree->GetFieldName()), DS, Field);
        int Chars = 10;
        if (DS != nullptr && !Field.isEmpty()) try {
                Chars = DS->GetDisplayWidth(Field);
            } catch (const std::exception&) {
                Chars = 10;
            }
        if (Chars <= 0) Chars = 10;
        // Width is 8 units per character for at most 50 characters, rounded to the nearest grid
        // step. With 13 characters and a grid of 10, 104 becomes 100. Zero or negative widths have
        // already been replaced by 10 characters.
        Chars = std::min(Chars, 50);
        // A grid step of 0 snaps nothing.
        const double Width = GridX > 0 ? std::nearbyint(Chars * 8 / GridX) * GridX : Chars * 8.0;
        SetInsertion(TvekMemoView::StaticClass(), Width, FDesigner->GetDefaultObjectSize().y(), 0);
        // Set again after SetInsertion, so the drag mode holds whatever the base class did with
        // FMode.
        FMode = dmDrag;
    }
    MouseMove({}, Point.x(), Point.y());
}

// Builds an object name from the ASCII letters, digits and underscores of Text, dropping
// everything else.
QString TDesignerWorkspace::ToIdent(const QString& Text) {
    QString Result;
    for (const QChar C : Text) {
        const bool Letter = (C >= u'A' && C <= u'Z') || (C >= u'a' && C <= u'z') || C == u'_';
        // A name never starts with a digit.
        if (Letter || (!Result.isEmpty() && C >= u'0' && C <= u'9')) Result += C;
    }
    // When too little survives, the generic name is used instead. <Orders."Total"> has 16
    // characters, 16 * 2 / 3 is 10 in whole numbers, and the 11 left in OrdersTotal are enough.
    // "12 %" keeps nothing against a limit of 2 and becomes Memo.
    if (Text.size() * 2 / 3 > Result.size()) return QStringLiteral("Memo");
    return Result;
}

namespace {

// Ident when no object of the report has that name, else Ident and the smallest free number.
void NameAfter(TvekComponent* C, TvekReport* Report, const QString& Ident) {
    // Memo itself is never used bare; it always gets a number, such as Memo1. Another name is
    // numbered only when taken: with Total in use, the next is Total1.
    if (Ident != QLatin1String("Memo") && Report->FindObject(Ident) == nullptr) {
        C->SetName(Ident);
        return;
    }
    for (qint64 I = 1;; ++I)
        if (Report->FindObject(Ident + QString::number(I)) == nullptr) {
            C->SetName(Ident + QString::number(I));
            return;
        }
}

} // namespace

namespace {

// The horizontal band of Objects whose height holds the page position Y (the band placement's own test).
TvekBand* BandAt(TList* Objects, double Y) {
    TvekBand* Found = nullptr;
    // The loop does not stop at a match, so on a border shared by two bands the later one in the
    // list wins. With bands at 60 to 100 and 100 to 140, Y = 100 passes both tests because of the
    // small tolerance.
    for (int I = 0; I < Objects->Count(); ++I)
        if (auto* B = dynamic_cast<TvekBand*>(static_cast<TvekComponent*>(Objects->Items(I)));
            B != nullptr && !B->Vertical() && Y >= B->Top() - 0.0001 && Y < B->Top() + B->Height() + 0.0001)
            Found = B;
    return Found;
}

} // namespace

// What a drop made goes into the band under the drop point: the grid can put a field's top just above
// the band, and the caption's row above may hold no band but the caption strip. Such a caption takes
// the field's row and the field moves one row down; the band grows to hold them. Before the band
// placement, while the new objects lie on the page.
void TDesignerWorkspace::KeepDropInBand(TvekComponent* Field, TvekComponent* Caption, double Y) {
    TvekBand* Band = dynamic_cast<TvekReportPage*>(Page) != nullptr ? BandAt(Objects, Y) : nullptr;
    // A drop outside every horizontal band, or on a page that is no report page, leaves the
    // objects where they are.
    if (Band == nullptr) return;
    // The order of the three steps matters. In a band from 100 to 120, an object 18 high at 125
    // moves up to 102. One 30 high would first land at 90, and the last step brings it back to
    // 100, with the band growing further down.
    const auto Inside = [Band](TvekComponent* C) {
        if (C->Top() < Band->Top()) C->SetTop(Band->Top());
        if (C->Top() >= Band->Top() + Band->Height()) C->SetTop(Band->Top() + Band->Height() - C->Height());
        if (C->Top() < Band->Top()) C->SetTop(Band->Top());
    };
    if (Field != nullptr && BandAt(Objects, Field->Top()) != Band) Inside(Field);
    // Compared with null, not with Band: a caption that came to lie in the band above is left
    // there on purpose.
    if (Caption != nullptr && BandAt(Objects, Caption->Top()) == nullptr) {
        if (Field != nullptr) {
            // Field must be moved second, since its old top is the caption's new one. For a band
            // from 100 to 120, a field at 100 and a caption at 82, both 18 high, the caption goes
            // to 100 and the field to 118. The bottom is then 136 and the band height 36.
            Caption->SetTop(Field->Top());
            Field->SetTop(Field->Top() + Caption->Height());
        } else
            Inside(Caption);
    }
    double Bottom = Band->Top() + Band->Height();
    for (TvekComponent* C : {Field, Caption})
        if (C != nullptr && BandAt(Objects, C->Top()) == Band)
            Bottom = std::max(Bottom, C->Top() + C->Height());
    // The band only ever grows here; objects that already fit leave its height alone.
    if (Bottom > Band->Top() + Band->Height()) Band->SetHeight(double(Round8(Bottom - Band->Top())));
}

// Returns true when a container took Obj, in which case the caller must not add it to Objects.
// With WholeInside false only the top left corner has to lie within the container, otherwise the
// full rectangle does.
bool TDesignerWorkspace::OfferToContainer(TvekComponent* Obj, bool WholeInside) {
    if (Objects == nullptr) return false;
    const double Right = Obj->Left() + (WholeInside ? Obj->Width() : 0);
    const double Bottom = Obj->Top() + (WholeInside ? Obj->Height() : 0);
    for (int J = 0; J < Objects->Count(); ++J) {
        auto* C = static_cast<TvekComponent*>(Objects->Items(J));
        if (C == Obj || !C->vkComponentStyle().Contains(csContainer)) continue;
        if (C->AbsLeft() > Obj->Left() || C->AbsTop() > Obj->Top() || C->AbsLeft() + C->Width() < Right ||
            C->AbsTop() + C->Height() < Bottom)
            continue;
        if (C->ContainerAdd(Obj)) return true;
        // A container may draw itself past its band (a cross-tab shows its whole sample): the band
        // grows to hold what the container refused, or the band placement would leave it on the page.
        auto* Band = dynamic_cast<TvekBand*>(C->Parent());
        if (Band != nullptr && !Band->Vertical() && Obj->Top() >= Band->Top() &&
            Obj->Top() + Obj->Height() > Band->Top() + Band->Height())
            Band->SetHeight(double(Round8(Obj->Top() + Obj->Height() - Band->Top())));
        // The first container that covers the object decides; after its refusal no other is asked.
        return false;
    }
    return false;
}

void TDesignerWorkspace::DataDragDrop(QPointF Point) {
    TvekDataTreeForm* Tree = FDesigner->DataTree();
    TvekReport* Report = FDesigner->Report();
    const bool IsField = Tree->IsDataField(), InsField = Tree->InsFieldCB->isChecked(),
               InsCaption = Tree->InsCaptionCB->isChecked();
    TvekComponent *Last = nullptr, *FieldMade = nullptr, *CaptionMade = nullptr;
    const QString Name = Tree->GetFieldName(), Inner = InnerName(Name);
    if (FInsertion.ComponentClass != nullptr && !Name.isEmpty() && (!IsField || InsField || InsCaption)) {
        // Only what this drop creates should end up selected.
        SelectedObjects->Clear();
        TvekDataSet* DS;
        QString Field;
        DatasetAndField(Report, Inner, DS, Field);
        // A page of this class gets its own kind of text object, so the choice is made once for
        // both the field and the caption.
        const bool DMP = dynamic_cast<TvekDMPPage*>(Page) != nullptr;
        const auto NewText = [&]() -> TvekCustomMemoView* {
            if (DMP) return new TvekDMPMemoView(Page);
            return new TvekMemoView(Page);
        };
        const auto Place = [&](TvekCustomMemoView* M) {
            M->SetIsDesigning(true);
            M->SetBounds(double(Round8(FInsertion.Left)), double(Round8(FInsertion.Top)),
                         double(Round8(FInsertion.Width)), double(Round8(FInsertion.Height)));
            // Dropped fields look like text objects drawn with the mouse.
            if (TSampleFormat* Sample = FDesigner->SampleFormat()) Sample->ApplySample(M);
            // Dropped on a container, it may go into one of the container's parts: the drop point
            // decides, as the field's size is not the author's.
            const bool Adopted = OfferToContainer(M, false);
            if (!Adopted) Objects->Add(M);
            SelectedObjects->Add(M);
            Last = M;
            return Adopted;
        };
        if (!IsField || InsField) {
            TvekCustomMemoView* M = NewText();
            NameAfter(M, Report, ToIdent(Name));
            M->SetDataSet(DS);
            M->SetDataField(Field);
            // Neither a dataset nor a field was found, so the name is shown as an expression in
            // square brackets. <Total> becomes [Total]; a name without the angle bracket is kept
            // whole inside the brackets.
            if (DS == nullptr && Field.isEmpty())
                M->SetText(u'[' + (Name.startsWith(u'<') ? Inner : Name) + u']');
            // An object taken by a container is positioned by now and is kept out of the band
            // correction below.
            if (!Place(M)) FieldMade = M;
            // The caption uses the same insertion frame, one row higher: a field at 100 with
            // height 18 puts it at 82. Without a field this line is skipped, and the caption lands
            // at the drop position itself.
            FInsertion.Top -= FInsertion.Height;
        }
        if (IsField && InsCaption) {
            TvekCustomMemoView* K = NewText();
            K->CreateUniqueName();
            K->SetText(Field);
            if (!Place(K)) CaptionMade = K;
        }
        KeepDropInBand(FieldMade, CaptionMade, Point.y() / FScale);
        // Fires once per drop, with the object made last: the caption when both were made.
        if (TvekDesigner* D = DesignerComponent(); D != nullptr && D->OnInsertObject && Last != nullptr)
            D->OnInsertObject(Last);
    }
    // Cleared before MouseUp, so that the simulated release finds no pending insertion and adds no
    // further object. This happens even when the drop created nothing.
    SetInsertion(nullptr, 0, 0, 0);
    FModifyFlag = true;
    MouseUp(mbLeft, {}, Point.x(), Point.y());
    SelectionChanged();
    DragLeave();
}

// --- the field pop-up ---------------------------------------------------------------------------------

void TDesignerWorkspace::ShowFieldPopup() {
    // FMemo must not be null here; MouseDown makes sure through ShownMemo. The dataset is tested
    // again because it may have changed since the hover.
    auto* Band = dynamic_cast<TvekDataBand*>(FMemo->Parent());
    if (Band == nullptr || Band->DataSet() == nullptr) return;
    auto* Popup = new TvekPopupForm(this);
    FPopupForm = Popup;
    FListBox = new QListWidget(Popup);
    FListBox->setObjectName(QStringLiteral("FieldsLB"));
    auto* Layout = new QVBoxLayout(Popup);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->addWidget(FListBox);
    // Popup is the context object, so the connection ends with it. The item's text is passed as a
    // copy, which stays valid although DoLBClick closes the form that holds the list.
    connect(FListBox, &QListWidget::itemClicked, Popup,
            [this](QListWidgetItem* Item) { vekGuard([&] { DoLBClick(Item->text()); }); });
    const int Right = int(GuideNearest((FMemo->Left() + FMemo->Width()) * FScale));
    // The list opens 18 pixels below the object's top, just under the 16-pixel marker, with its
    // right edge on the object's. Near the left border it is held at 0: a right edge at 100 would
    // otherwise give -40.
    const int Top = int(GuideNearest(FMemo->AbsTop() * FScale)) + 18;
    const int Left = std::max(Right - 140, 0);
    Popup->setGeometry(QRect(mapToGlobal(QPoint(Left, Top)), QSize(140, 162)));
    TStringList Fields;
    Band->DataSet()->GetFieldList(&Fields);
    // Rows of 16 pixels, each as wide as the widest name: the 162 pixels of the pop-up show ten fields.
    int Widest = 0;
    for (int I = 0; I < Fields.Count(); ++I)
        Widest = std::max(Widest, FListBox->fontMetrics().horizontalAdvance(Fields.Strings(I)) + 8);
    FListBox->setUniformItemSizes(true);
    for (int I = 0; I < Fields.Count(); ++I) {
        auto* Item = new QListWidgetItem(Fields.Strings(I), FListBox);
        Item->setSizeHint(QSize(Widest, 16));
        // Preselects the field in use. This does not count as a choice, since itemClicked is
        // emitted for mouse clicks only.
        if (Fields.Strings(I) == FMemo->DataField()) FListBox->setCurrentRow(I);
    }
    Popup->show();
    // The press that opened the list did not reach the base class, so any hover mode and button
    // state are cleared; later movements must not be taken for a drag.
    FMode1 = M1::dmNone;
    FMouseDown = false;
}

void TDesignerWorkspace::DoLBClick(const QString& Field) {
    // Only the object the pop-up was opened on, and only while it is shown.
    if (ShownMemo() != nullptr)
        if (auto* Band = dynamic_cast<TvekDataBand*>(FMemo->Parent())) {
            FMemo->SetDataSet(Band->DataSet());
            FMemo->SetDataField(Field);
        }
    if (FPopupForm != nullptr) FPopupForm->close();
    FModifyFlag = true;
    DoModify();
    update();
}

// Looks the pointer up in Objects before anyone uses it. IndexOf compares addresses, so an object
// that has left the page is recognised without being dereferenced.
TvekMemoView* TDesignerWorkspace::ShownMemo() const {
    return FMemo != nullptr && Objects != nullptr && Objects->IndexOf(FMemo) >= 0 ? FMemo : nullptr;
}

// To be called when the objects of the shown page are replaced or freed: it drops the remembered
// pointers to them. The pop-up is closed as well, because its list belongs to the forgotten text
// object.
void TDesignerWorkspace::ForgetObjects() {
    FMemo = nullptr;
    // A band edge the hover armed belongs to the page shown: the next press must not size a band of a
    // page put away, or one the report freed.
    FSizedBand = nullptr;
    if (FMode1 == TvekDesignMode1::dmSizeBand) FMode1 = TvekDesignMode1::dmNone;
    if (FPopupForm != nullptr) FPopupForm->close();
    FVirtualGuideObjects.clear();
    FVirtualGuides.Clear();
    update();
}

// FMemo is dropped first, as it may be among the objects about to be deleted. The search for
// subreports also has to precede the base call, because the selection cannot be examined once its
// objects are gone.
void TDesignerWorkspace::DeleteObjects() {
    FMemo = nullptr;
    // A subreport's page stays in the report, but its tab carries the subreport's name: the tabs are
    // rebuilt once it is gone. A subreport inside a deleted band counts as well.
    bool Subreport = false;
    for (int I = 0; I < SelectedObjects->Count() && !Subreport; ++I) {
        auto* C = static_cast<TvekComponent*>(SelectedObjects->Items(I));
        Subreport = dynamic_cast<TvekSubreport*>(C) != nullptr;
        for (TvekComponent* D : C->AllObjects())
            Subreport = Subreport || dynamic_cast<TvekSubreport*>(D) != nullptr;
    }
    TvekDesignerWorkspace::DeleteObjects();
    if (!Subreport || FDesigner == nullptr) return;
    TvekReport* R = FDesigner->Report();
    // Finds the current page again so that the rebuilt tabs show the same one; if it is not found,
    // the first page is used.
    int Index = 0;
    for (int I = 0; I < R->PagesCount(); ++I)
        if (R->Pages(I) == Page) Index = I;
    FDesigner->ReloadPages(Index);
}

// --- moving pasted objects ----------------------------------------------------------------------------

void TDesignerWorkspace::SimulateMove() {
    // Objects of an earlier paste still on the move are placed where they are first.
    if (FMouseDown) MouseUp(mbLeft, {}, FLastMousePointX * FScale, FLastMousePointY * FScale);
    // Set together with FSimulateMove before the press below, so that MouseDown finds a move under
    // way and does not treat the position as a click on the field marker.
    FMode1 = M1::dmMove;
    const TvekRect R = GetSelectionBounds();
    FSimulateMove = true;
    // Presses 20 pixels inside the top left corner of the selection. No release follows, so the
    // objects hang on the pointer until the user clicks, which ends in MouseUp.
    MouseDown(mbLeft, {}, GuideNearest(R.Left * FScale) + 20, GuideNearest(R.Top * FScale) + 20);
}

// Pasted objects hang above and left of the pointer, so a click on a band's first row would leave them
// in its caption strip, outside every band: the band clicked takes them, the selection moved down
// to its top as one.
void TDesignerWorkspace::KeepPasteInBand(double Y) {
    TvekBand* Band = OnReportPage() ? BandAt(Objects, Y) : nullptr;
    const int N = SelectedCount();
    if (Band == nullptr || N == 0) return;
    double Top = 1e10;
    for (int I = 0; I < N; ++I)
        Top = std::min(Top, static_cast<TvekComponent*>(SelectedObjects->Items(I))->AbsTop());
    // Only a selection starting above the band is moved; one that begins inside or below its top
    // stays put.
    if (Top >= Band->Top()) return;
    for (int I = 0; I < N; ++I) {
        auto* C = static_cast<TvekComponent*>(SelectedObjects->Items(I));
        // An object whose parent is selected too is skipped, since the parent's shift already
        // carries it along. The rest move by the same distance, keeping their arrangement: with
        // the highest top at 90 and the band at 100, each goes down by 10.
        if (C->Parent() == nullptr || SelectedObjects->IndexOf(C->Parent()) < 0)
            C->SetTop(C->Top() + Band->Top() - Top);
    }
}

// Ends a pending paste as a left click at the last pointer position would, change record included.
// That position is kept in page units, hence the factor FScale. Without a pending paste nothing
// happens.
void TDesignerWorkspace::EndSimulatedMove() {
    if (FSimulateMove) MouseUp(mbLeft, {}, FLastMousePointX * FScale, FLastMousePointY * FScale);
}

void TDesignerWorkspace::KeyDown(int& Key, TShiftState Shift) {
    if (Key == Qt::Key_Escape && FSimulateMove) {
        // Escape is turned into Delete, so the base class removes the pasted objects, which are
        // still selected. Key is a reference, so the caller sees the new value as well.
        Key = Qt::Key_Delete;
        // A cancelled paste was never a change of its own: only the deletion is recorded.
        FSimulateMove = false;
        FModifyFlag = false;
        // With FSimulateMove already false, this release neither marks a change nor shifts the
        // objects into a band; it only ends the move before the deletion.
        MouseUp(mbLeft, {}, 0, 0);
    }
    TvekDesignerWorkspace::KeyDown(Key, Shift);
}

} // namespace vekora
