#include "designer/vekDesgnWorkspace1.h"

#include "core/objects/vekBands.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekGlobalDataSets.h"
#include "designer/vekDesgnCtrls.h"
#include "rtl/Conversions.h"
#include "rtl/List.h"
#include "rtl/StringList.h"
#include <QtCore/QMimeData>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <cmath>

namespace vekora {

namespace {

using M1 = TvekDesignMode1;

constexpr TAlphaColor GuideColor = TAlphaColor(0xFFFFCC00u);

double GuideNearest(double X) {
    return std::nearbyint(X);
}

} // namespace

TDesignerWorkspace::TDesignerWorkspace(QWidget* Parent) : TvekDesignerWorkspace(Parent) {
    setAcceptDrops(true);
}

TDesignerWorkspace::~TDesignerWorkspace() = default;

void TDesignerWorkspace::SetShowGuides(bool Value) {
    FShowGuides = Value;
    update();
}

bool TDesignerWorkspace::OnReportPage() const {
    return dynamic_cast<TvekReportPage*>(Page) != nullptr;
}

TStrings* TDesignerWorkspace::GetHGuides() const {
    auto* P = dynamic_cast<TvekReportPage*>(Page);
    return P != nullptr ? P->HGuides() : nullptr;
}

TStrings* TDesignerWorkspace::GetVGuides() const {
    auto* P = dynamic_cast<TvekReportPage*>(Page);
    return P != nullptr ? P->VGuides() : nullptr;
}

std::vector<std::pair<int, double>> TDesignerWorkspace::ReadGuides(TStrings* List) const {
    std::vector<std::pair<int, double>> Result;
    if (List == nullptr) return Result;
    // A line that is no number (a hand-edited template) is no guide.
    for (int I = 0; I < List->Count(); ++I)
        if (vekIsValidFloat(List->Strings(I))) Result.emplace_back(I, vekStrToFloat(List->Strings(I)));
    return Result;
}

void TDesignerWorkspace::CreateVirtualGuides() {
    FVirtualGuideObjects.clear();
    if (Objects == nullptr) return;
    for (int I = 0; I < Objects->Count(); ++I) {
        auto* C = static_cast<TvekComponent*>(Objects->Items(I));
        if (dynamic_cast<TvekReportComponent*>(C) != nullptr) FVirtualGuideObjects.push_back(C);
    }
}

void TDesignerWorkspace::SetInsertion(TClass AClass, double AWidth, double AHeight, quint16 AFlags) {
    TvekDesignerWorkspace::SetInsertion(AClass, AWidth, AHeight, AFlags);
    CreateVirtualGuides();
}

// --- snapping -----------------------------------------------------------------------------------------

void TDesignerWorkspace::CheckH(double Y, double& ky) {
    if (!OnReportPage()) return;
    for (const auto& [Index, G] : ReadGuides(GetHGuides()))
        if (std::abs(Y + ky - G) < 6) {
            ky = G - Y;
            return;
        }
}

void TDesignerWorkspace::CheckV(double X, double& kx) {
    if (!OnReportPage()) return;
    for (const auto& [Index, G] : ReadGuides(GetVGuides()))
        if (std::abs(X + kx - G) < 6) {
            kx = G - X;
            return;
        }
}

void TDesignerWorkspace::CheckHH(TvekComponent* O, double X, double Y, double ky) {
    for (TvekComponent* P : FVirtualGuideObjects) {
        if (P == O) continue;
        const double T = P->AbsTop(), B = T + P->Height();
        if (std::abs(Y + ky - T) < 0.001) FVirtualGuides.Add(X, T, P->AbsLeft(), T);
        if (std::abs(Y + ky - B) < 0.001) FVirtualGuides.Add(X, B, P->AbsLeft(), B);
    }
}

void TDesignerWorkspace::CheckVV(TvekComponent* O, double X, double Y, double kx) {
    for (TvekComponent* P : FVirtualGuideObjects) {
        if (P == O) continue;
        const double L = P->AbsLeft(), R = L + P->Width();
        if (std::abs(X + kx - L) < 0.001) FVirtualGuides.Add(L, P->AbsTop(), L, Y);
        if (std::abs(X + kx - R) < 0.001) FVirtualGuides.Add(R, P->AbsTop(), R, Y);
    }
}

void TDesignerWorkspace::CheckGuides(double& kx, double& ky, bool& Skip) {
    Q_UNUSED(Skip);
    if (!FShowGuides) return;
    FVirtualGuides.Clear();
    switch (FMode1) {
    case M1::dmSizeBand:
        if (FMouseDown && FSizedBand != nullptr) CheckH(FSizedBand->Top() + FSizedBand->Height(), ky);
        break;
    case M1::dmInsertObject:
    case M1::dmInsertLine: {
        const double L = FInsertion.Left, T = FInsertion.Top, W = FInsertion.Width, H = FInsertion.Height;
        CheckV(L, kx);
        CheckH(T, ky);
        CheckVV(nullptr, L, T, kx);
        CheckHH(nullptr, L, T, ky);
        if (!FMouseDown) {
            CheckV(L + W, kx);
            CheckH(T + H, ky);
            CheckVV(nullptr, L + W, T, kx);
            CheckHH(nullptr, L, T + H, ky);
        }
        break;
    }
    case M1::dmMove:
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
    CreateVirtualGuides();
    TvekDesignerWorkspace::MouseDown(Button, Shift, X, Y);
}

void TDesignerWorkspace::MouseMove(TShiftState Shift, double X, double Y) {
    if (FMouseDown && FMode1 == M1::dmMoveGuide) {
        TStrings* List = FGuideVertical ? GetVGuides() : GetHGuides();
        if (List == nullptr || FGuide < 0 || FGuide >= List->Count() ||
            !vekIsValidFloat(List->Strings(FGuide)))
            return;
        double k = FGuideVertical ? X / FScale - FLastMousePointX : Y / FScale - FLastMousePointY;
        const double Step = FGuideVertical ? GridX : GridY;
        if (GridAlign != Shift.Contains(ssAlt)) {
            if (std::abs(k) < Step) return;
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
    TvekDesignerWorkspace::MouseMove(Shift, X, Y);
    if (FMouseDown || FMode != dmSelect || (FMode1 != M1::dmNone && FMode1 != M1::dmMoveGuide) ||
        !OnReportPage())
        return;
    const double PX = X / FScale, PY = Y / FScale;
    for (const auto& [Index, G] : ReadGuides(GetHGuides()))
        if (G - 5 < PY && PY < G + 5) {
            FMode1 = M1::dmMoveGuide;
            setCursor(Qt::SplitVCursor);
            FGuide = Index;
            FGuideVertical = false;
        }
    for (const auto& [Index, G] : ReadGuides(GetVGuides()))
        if (G - 5 < PX && PX < G + 5) {
            FMode1 = M1::dmMoveGuide;
            setCursor(Qt::SplitHCursor);
            FGuide = Index;
            FGuideVertical = true;
        }
}

void TDesignerWorkspace::MouseUp(TMouseButton Button, TShiftState Shift, double X, double Y) {
    if (Button == mbLeft && FMode1 == M1::dmMoveGuide) {
        TStrings* List = FGuideVertical ? GetVGuides() : GetHGuides();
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
    TvekDesignerWorkspace::MouseUp(Button, Shift, X, Y);
    FVirtualGuideObjects.clear();
}

// --- drawing ------------------------------------------------------------------------------------------

void TDesignerWorkspace::DrawObjects() {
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
    FVirtualGuides.Clear();
}

void TDesignerWorkspace::DoDraw(TCanvas* Canvas) {
    TvekDesignerWorkspace::DoDraw(Canvas);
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
    return Ruler != nullptr && FShowGuides && OnReportPage();
}

void TDesignerWorkspace::DragOver(TvekRuler* Ruler, QPointF Point) {
    FMode = dmDrag;
    FDragObject = Ruler;
    if (GridAlign) {
        const double SX = GridX * FScale, SY = GridY * FScale;
        if (SX > 0 && SY > 0)
            Point = QPointF(GuideNearest(std::trunc(Point.x() / SX) * SX),
                            GuideNearest(std::trunc(Point.y() / SY) * SY));
    }
    FDragPoint = Point;
    update();
    MouseMove({}, Point.x(), Point.y());
}

void TDesignerWorkspace::DragDrop(TvekRuler* Ruler, QPointF Point) {
    if (auto* P = dynamic_cast<TvekReportPage*>(Page); P != nullptr && Ruler != nullptr) {
        double X = Point.x() / FScale, Y = Point.y() / FScale;
        if (GridAlign) {
            X = std::trunc(X / GridX) * GridX;
            Y = std::trunc(Y / GridY) * GridY;
        }
        if (Ruler->AlignLeft())
            P->VGuides()->Add(FloatToStr(double(Round8(X))));
        else
            P->HGuides()->Add(FloatToStr(double(Round8(Y))));
        FMode = dmSelect;
    }
    FModifyFlag = true;
    MouseUp(mbLeft, {}, Point.x(), Point.y());
    SelectionChanged();
    DragLeave();
}

void TDesignerWorkspace::DragLeave() {
    FDragObject = nullptr;
    FDragPoint = QPointF(-1, -1);
    if (FMode == dmDrag) FMode = dmSelect;
    update();
}

namespace {

TvekRuler* RulerOf(QDropEvent* Event) {
    if (!Event->mimeData()->hasFormat(QStringLiteral("application/x-vekora-guide"))) return nullptr;
    if (auto* R = dynamic_cast<TvekRuler*>(Event->source())) return R;
    return TvekRuler::DraggedRuler();
}

} // namespace

void TDesignerWorkspace::dragEnterEvent(QDragEnterEvent* Event) {
    TvekRuler* Ruler = RulerOf(Event);
    if (!DragAccepted(Ruler)) {
        Event->ignore();
        return;
    }
    Event->acceptProposedAction();
    vekGuard([&] { DragOver(Ruler, Event->position()); });
}

void TDesignerWorkspace::dragMoveEvent(QDragMoveEvent* Event) {
    TvekRuler* Ruler = RulerOf(Event);
    if (!DragAccepted(Ruler)) {
        Event->ignore();
        return;
    }
    Event->acceptProposedAction();
    vekGuard([&] { DragOver(Ruler, Event->position()); });
}

void TDesignerWorkspace::dragLeaveEvent(QDragLeaveEvent* Event) {
    Q_UNUSED(Event);
    vekGuard([this] { DragLeave(); });
}

void TDesignerWorkspace::dropEvent(QDropEvent* Event) {
    TvekRuler* Ruler = RulerOf(Event);
    if (!DragAccepted(Ruler)) {
        Event->ignore();
        return;
    }
    Event->acceptProposedAction();
    vekGuard([&] { DragDrop(Ruler, Event->position()); });
}

} // namespace vekora
