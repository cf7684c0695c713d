// The cross-tab on the design surface: a sample table built from one made-up record and drawn with the
// object's own template memos, which the designer selects and drops objects into.

#include "core/objects/vekDMPClass.h"
#include "core/objects/vekShapes.h"
#include "core/platform/Cursors.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "objects/vekCross.h"
#include <algorithm>
#include <cmath>

namespace vekora {

namespace {

// Where the sample sits inside the object's frame.
QPointF SampleOffset(bool DotMatrix) {
    // Dot-matrix objects are offset by whole characters, two across and one down, instead of a
    // fixed 20 units. Draw and MeasureSample both take the origin from here, so the hit tests line
    // up with the picture.
    return DotMatrix ? QPointF(2 * vk1CharX, vk1CharY) : QPointF(20, 20);
}

// Walks one sample and fills the cross-tab's own lists through references. A null Canvas runs the
// same walk without painting, which is how the table is measured. Right and Bottom hold the
// furthest edges placed so far.
struct TSampleDrawer {
    TCanvas* Canvas;
    TvekView* View;
    TvekComponent::TObjectList& AllMemos;
    TvekGridLines& GridX;
    TvekGridLines& GridY;
    double Right = 0;
    double Bottom = 0;

    void Edges(TvekComponent* M) {
        Right = std::max(Right, M->Left() + M->Width());
        Bottom = std::max(Bottom, M->Top() + M->Height());
    }

    void DrawObject(TvekComponent* Obj, bool Nested) {
        if (Nested) {
            // Objects inside a memo stay inside it.
            TvekComponent* P = Obj->Parent();
            // The clamp changes the object itself, in measuring passes too. With a parent 100
            // wide, an object 20 wide at Left 90 is moved to 80.
            if (Obj->Left() < 0) Obj->SetLeft(0);
            if (Obj->Top() < 0) Obj->SetTop(0);
            if (P != nullptr && Obj->Left() + Obj->Width() > P->Width())
                Obj->SetLeft(P->Width() - Obj->Width());
            if (P != nullptr && Obj->Top() + Obj->Height() > P->Height())
                Obj->SetTop(P->Height() - Obj->Height());
        }
        if (Canvas != nullptr) {
            if (auto* V = dynamic_cast<TvekView*>(Obj))
                V->Draw(Canvas, View->FScaleX, View->FScaleY, View->FOffsetX, View->FOffsetY);
            ScriptMark(Obj);
        }
        // Only the table's own memos give grid lines, taken from their right and bottom edges.
        // Nested objects therefore never become something a drag can resize.
        if (!Nested) {
            GridX.Add(Obj, Obj->AbsLeft() + Obj->Width());
            GridY.Add(Obj, Obj->AbsTop() + Obj->Height());
        }
        // A memo is listed before the objects inside it, so a search from the front meets the
        // outer memo first.
        AllMemos.push_back(Obj);
        for (TvekComponent* C : Obj->Objects()) DrawObject(C, true);
    }

    // A memo with a script before printing shows it as the design surface marks such objects: a small
    // red triangle pointing down at its top-left corner.
    void ScriptMark(TvekComponent* Obj) {
        auto* R = dynamic_cast<TvekReportComponent*>(Obj);
        if (R == nullptr || R->FOnBeforePrint.isEmpty()) return;
        const double SX = View->FScaleX, SY = View->FScaleY, OX = View->FOffsetX, OY = View->FOffsetY;
        Canvas->Stroke.Kind = bkSolid;
        Canvas->Stroke.Color = TAlphaColor(0xFFFF0000u);
        Canvas->Stroke.Dash = sdSolid;
        Canvas->Stroke.Thickness = 1;
        // Four rows of length 7, 5, 3 and 1, each starting one unit further right and down, make
        // the triangle.
        for (int I = 0; I < 4; ++I) {
            const double X = Obj->AbsLeft() + 2 + I, Y = Obj->AbsTop() + 1 + I, Len = 7 - 2 * I;
            // Rounding and then adding a half puts the one-pixel line on pixel centres, so it
            // isn't smeared over two rows.
            const double DY = std::round(Y * SY + OY) + 0.5;
            Canvas->DrawLine(QPointF(std::round(X * SX + OX) + 0.5, DY),
                             QPointF(std::round((X + Len) * SX + OX) + 0.5, DY), 1);
        }
    }

    // B is relative to its part of the table and O is that part's origin. Edges comes last so that
    // it measures the bounds left by CorrectDMPBounds.
    void Place(TvekCustomMemoView* M, const TvekCrossBounds& B, const QPointF& O) {
        M->SetBounds(B.Left + O.x(), B.Top + O.y(), B.Width, B.Height);
        TvekCustomCrossView::CorrectDMPBounds(M);
        Edges(M);
    }

    // Runs after drawing, and for dot-matrix memos only: it replaces the corrected bounds from
    // Place with the plain ones moved by half a character. Called before DrawObject, it would
    // change what is painted and which grid lines are recorded.
    void Finish(TvekCustomMemoView* M, const TvekCrossBounds& B, const QPointF& O) {
        if (!Is<TvekDMPMemoView>(M)) return;
        M->SetBounds(B.Left + O.x() + vk1CharX / 2, B.Top + O.y() + vk1CharY / 2, B.Width, B.Height);
    }

    // The memos are the templates themselves, so each one's text is swapped for the sample value
    // only while it is drawn and then put back. A hidden memo is still placed and counts towards
    // the size, but it is neither drawn nor listed.
    void Header(TvekCrossHeader* Root, const QPointF& O) {
        for (TvekCrossHeader* Node : Root->AllItems()) {
            TvekCustomMemoView* M = Node->Memo;
            const QString Saved = M->Text();
            M->SetText(Node->Value.ToString());
            Place(M, Node->Bounds, O);
            if (M->Visible()) DrawObject(M, false);
            M->SetText(Saved);
            Finish(M, Node->Bounds, O);
        }
    }
};

} // namespace

// Edges less than one unit apart share a line, and the line moves to the newest coordinate. After
// 100 and 100.6 the line stands at 100.6, so 101.4 joins it as well, though it is 1.4 from the
// first.
void TvekGridLines::Add(TvekComponent* Obj, double Coord) {
    for (TItem& Line : FItems)
        if (std::abs(Line.Coord - Coord) < 1.0) {
            Line.Coord = Coord;
            Line.Objects.push_back(Obj);
            return;
        }
    FItems.push_back(TItem{Coord, {Obj}});
}

// Rebuilds the memo list and both sets of grid lines on every call, so indexes into them don't
// outlast the next call. If the cross is not valid, the lists stay empty and ASize stays zero.
void TvekCustomCrossView::DrawCross(TCanvas* Canvas, QPointF& ASize, double X, double Y) {
    ASize = QPointF(0, 0);
    FAllMemos.clear();
    FGridX.Clear();
    FGridY.Clear();
    if (!IsCrossValid()) return;
    BeginMatrix();
    InitMemos(false);
    // Gives one bracketed field name per level, such as [Region] for a field named Region. A level
    // without a field gets a bare pair of brackets.
    auto Sample = [](TStringList* Fields, int Count) {
        TvekVariantArray Values;
        for (int I = 0; I < Count; ++I)
            Values.push_back(Variant(u'[' + (I < Fields->Count() ? Fields->Get(I) : QString()) + u']'));
        return Values;
    };
    AddValue(Sample(RowFields(), FRowLevels), Sample(ColumnFields(), FColumnLevels),
             TvekVariantArray(size_t(FCellLevels), Variant(0)));
    EndMatrix();

    TSampleDrawer D{Canvas, this, FAllMemos, FGridX, FGridY};
    // Starting at the origin rather than at zero makes the size come out as zero when nothing is
    // placed.
    D.Right = X;
    D.Bottom = Y;
    const double RHW = RowHeaderWidth(), CHH = ColumnHeaderHeight();
    if (FCorner->Visible) D.Header(FCorner.get(), QPointF(X, Y));
    if (FColumnHeader->Visible) D.Header(FColumnHeader.get(), QPointF(X + RHW, Y));
    if (FRowHeader->Visible) D.Header(FRowHeader.get(), QPointF(X, Y + CHH));

    const QPointF O(X + RHW, Y + CHH);
    // The root header stands for no row or column of its own, so it is dropped if it appears among
    // the terminal items.
    std::vector<TvekCrossHeader*> Rows, Columns;
    for (TvekCrossHeader* H : FRowHeader->TerminalItems())
        if (H != FRowHeader.get()) Rows.push_back(H);
    for (TvekCrossHeader* H : FColumnHeader->TerminalItems())
        if (H != FColumnHeader.get()) Columns.push_back(H);
    const int L = FCellLevels;
    for (TvekCrossHeader* R : Rows)
        for (TvekCrossHeader* Q : Columns) {
            int K = 0;
            // With several cell levels, the level comes from the column when FPlainCells is set,
            // and from the row otherwise. A single level is always 0.
            if (L > 1) K = FPlainCells ? Q->CellIndex : R->CellIndex;
            TvekCustomMemoView* M = CellMemo(Q->TotalIndex, R->TotalIndex, K);
            // The display format comes from the level's own cell memo, even where the total
            // indexes select a different memo to draw.
            TvekCustomMemoView* Format = CellMemos(K);
            if (M == nullptr || Format == nullptr) continue;
            // Unlike in Header, nothing is restored here: the visibility, restrictions and sample
            // text stay on the memo.
            M->SetVisible(true);
            M->SetRestrictions(TvekRestrictions{rfDontDelete, rfDontEdit});
            M->SetText(M->FormatData(GetValue(R->Index, Q->Index, K), Format->DisplayFormat()));
            // The column gives the left and width, the row the top and height. A column at 60 with
            // width 40 and a row at 20 with height 15 give a cell at 60, 20 sized 40 by 15.
            const TvekCrossBounds B{Q->Bounds.Left, R->Bounds.Top, Q->Bounds.Width, R->Bounds.Height};
            D.Place(M, B, O);
            D.DrawObject(M, false);
            D.Finish(M, B, O);
        }
    ASize = QPointF(D.Right - X, D.Bottom - Y);
}

// Refreshes the memo positions and grid lines without painting; the size is not needed here. The
// mouse and drop handlers call it before they test any position.
void TvekCustomCrossView::MeasureSample() {
    QPointF Size;
    const QPointF At = QPointF(AbsLeft(), AbsTop()) + SampleOffset(DotMatrix);
    DrawCross(nullptr, Size, At.x(), At.y());
}

// Works in two passes: the first finds the size, so the object can be resized before its own
// drawing, and the second paints the sample on top of that.
void TvekCustomCrossView::Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                               long double OffsetY) {
    QPointF Size;
    const QPointF At = QPointF(AbsLeft(), AbsTop()) + SampleOffset(DotMatrix);
    DrawCross(nullptr, Size, At.x(), At.y());
    // A zero size means there was no sample, and the object then keeps its present size.
    if (Size.x() > 0 && Size.y() > 0) {
        // Allows 20 units on each side, so a sample of 200 by 90 gives an object of 240 by 130.
        SetWidth(Size.x() + 40);
        SetHeight(Size.y() + 40);
    }
    SetColor(TAlphaColor(0xFFFFFFFFu));
    Frame()->SetStyle(fsDash);
    inherited::Draw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    DrawCross(Canvas, Size, At.x(), At.y());
}

// Returns the list as the last DrawCross left it; nothing is measured again here.
TvekComponent::TObjectList TvekCustomCrossView::GetContainerObjects() {
    return FAllMemos;
}

// Obj must arrive with Left and Top in the same absolute coordinates as the drawn memos. When the
// result is false, Obj itself has not been changed.
bool TvekCustomCrossView::ContainerAdd(TvekComponent* Obj) {
    if (Obj == nullptr || Obj == this || Is<TvekCustomCrossView>(Obj) || Is<TvekSubreport>(Obj)) return false;
    MeasureSample();
    const std::vector<TvekCustomMemoView*> Templates = AllMemos();
    const auto IsTemplate = [&Templates](const TvekComponent* C) {
        return std::find(Templates.begin(), Templates.end(), C) != Templates.end();
    };
    // Any drawn object takes it, a memo or an object already inside one, the first in drawing order;
    // the object always goes into the table's memo itself, the one it prints with.
    for (TvekComponent* M : FAllMemos) {
        // Only the object's top-left corner decides, and borders count as inside. A corner on the
        // edge shared by two memos goes to the one drawn first.
        if (Obj->Left() < M->AbsLeft() || Obj->Left() > M->AbsLeft() + M->Width() ||
            Obj->Top() < M->AbsTop() || Obj->Top() > M->AbsTop() + M->Height())
            continue;
        while (M != nullptr && !IsTemplate(M)) M = M->Parent();
        if (M == nullptr) continue;
        const double L = M->AbsLeft(), T = M->AbsTop();
        // Turns the absolute position into one relative to the memo: 150 over a memo at 120
        // becomes 30.
        Obj->SetLeft(Obj->Left() - L);
        Obj->SetTop(Obj->Top() - T);
        if (Obj->Owner() != nullptr) Obj->Owner()->RemoveComponent(Obj);
        Obj->SetParent(M);
        // Finds the lowest free tag from 1 up, skipping Obj itself, which may already be listed
        // under its new parent. With tags 1, 2 and 4 taken it gets 3, and the name ends in
        // Object3.
        const std::vector<TvekComponent*> Nested = GetNestedObjects();
        qint64 Tag = 1;
        while (std::any_of(Nested.begin(), Nested.end(),
                           [&](TvekComponent* C) { return C != Obj && C->Tag() == Tag; }))
            ++Tag;
        Obj->SetTag(Tag);
        Obj->TComponent::SetName(Name() + QStringLiteral("Object") + QString::number(Tag));
        return true;
    }
    return false;
}

// The scales must not be zero. Edges are read from the memos' present bounds, not from the stored
// Coord. At scale 2, a mouse at 301 is 150.5 units, which hits an edge at 149 but not one at 148.
// Index is left alone when nothing is hit.
const TvekGridLines* TvekCustomCrossView::HitEdge(int X, int Y, int& Index) const {
    // Within two units of an edge, and beside the memo that ends there; Y lines are tested last and win.
    const double UX = X / FScaleX, UY = Y / FScaleY;
    const TvekGridLines* Hit = nullptr;
    for (int I = 0; I < FGridX.Count(); ++I)
        for (TvekComponent* C : FGridX.Items(I).Objects)
            if (std::abs(C->AbsLeft() + C->Width() - UX) < 2 && UY >= C->AbsTop() &&
                UY <= C->AbsTop() + C->Height()) {
                Hit = &FGridX;
                Index = I;
            }
    for (int I = 0; I < FGridY.Count(); ++I)
        for (TvekComponent* C : FGridY.Items(I).Objects)
            if (std::abs(C->AbsTop() + C->Height() - UY) < 2 && UX >= C->AbsLeft() &&
                UX <= C->AbsLeft() + C->Width()) {
                Hit = &FGridY;
                Index = I;
            }
    return Hit;
}

bool TvekCustomCrossView::ContainerMouseDown(TObject* Sender, int X, int Y) {
    Q_UNUSED(Sender);
    // The drag state is cleared first, so an early return can't leave an old drag running.
    FGridUsed = nullptr;
    FMovingObjects.clear();
    FMouseDown = false;
    if (FScaleX == 0 || FScaleY == 0) return false;
    MeasureSample();
    FFirstMousePos = FLastMousePos = QPointF(X, Y);
    int Index = -1;
    FGridUsed = HitEdge(X, Y, Index);
    FMovingObjects.clear();
    // The drag works on its own list of objects, because a repaint during it calls DrawCross,
    // which clears the grid lines. FGridUsed is afterwards only compared by address, to tell the
    // axis.
    if (FGridUsed != nullptr) FMovingObjects = FGridUsed->Items(Index).Objects;
    FMouseDown = FGridUsed != nullptr;
    return FMouseDown;
}

void TvekCustomCrossView::ContainerMouseMove(TObject* Sender, int X, int Y) {
    if (FScaleX == 0 || FScaleY == 0) return;
    // Without a drag, moving only sets the cursor, and away from an edge the cursor is left as it
    // is.
    if (!FMouseDown) {
        MeasureSample();
        int Index = -1;
        const TvekGridLines* Hit = HitEdge(X, Y, Index);
        if (auto* Target = dynamic_cast<TvekCursorTarget*>(Sender); Target != nullptr && Hit != nullptr)
            Target->SetCursorType(Hit == &FGridX ? crHSplit : crVSplit);
        return;
    }
    // The memos live as long as the object's memo lists, which a drag does not change.
    for (TvekComponent* C : FMovingObjects) {
        // Every memo on the line grows by the same step since the last move: 12 pixels at scale 2
        // add 6 units.
        if (FGridUsed == &FGridX)
            C->SetWidth(C->Width() + (X - FLastMousePos.x()) / FScaleX);
        else
            C->SetHeight(C->Height() + (Y - FLastMousePos.y()) / FScaleY);
    }
    // Without this, the next move would add the distance already applied once more.
    FLastMousePos = QPointF(X, Y);
}

void TvekCustomCrossView::ContainerMouseUp(TObject* Sender, int X, int Y) {
    Q_UNUSED(Sender);
    // Read before the reset below, since the message depends on whether a drag was under way.
    // Distance is taken from the press to the release, so dragging out and back within 5 pixels
    // shows nothing.
    const bool Dragged = FMouseDown;
    FMouseDown = false;
    FGridUsed = nullptr;
    FMovingObjects.clear();
    if (Dragged && FAutoSize &&
        (std::abs(X - FFirstMousePos.x()) > 5 || std::abs(Y - FFirstMousePos.y()) > 5))
        vekInfoMsg(vekResources().Get(QStringLiteral("crResize")));
}

} // namespace vekora
