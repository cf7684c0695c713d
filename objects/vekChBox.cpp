/*
 * A report view that shows a yes/no value as a mark in a box. GetData sets FChecked from a data
 * field or an expression; Draw then paints the background, the mark for that state and the frame.
 * Diff writes the check box settings that differ from another component as attributes, after those
 * the base class finds.
 */
#include "objects/vekChBox.h"
#include "core/data/vekDataSets.h"
#include "core/objects/vekPages.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekRes.h"
#include "core/report/vekClass.h"
#include <algorithm>

namespace vekora {

TvekCheckBoxView::TvekCheckBoxView(TComponent* AOwner) : TvekView(AOwner) {
    SetWidth(vk01cm * 5);
    SetHeight(vk01cm * 5);
}

void TvekCheckBoxView::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekCheckBoxView;
    P.Prop(QStringLiteral("BrushStyle"), &C::BrushStyle, &C::SetBrushStyle).Default(bkSolid);
    P.Prop(QStringLiteral("Checked"), &C::FChecked, &C::FChecked).Default(true);
    // Opaque black as a signed 32-bit number is -16777216; Diff writes colours in the same signed
    // form.
    P.Prop(QStringLiteral("CheckColor"), &C::FCheckColor, &C::FCheckColor)
        .Type(QStringLiteral("TAlphaColor"))
        .Default(qint64(qint32(0xFF000000u)));
    P.Prop(QStringLiteral("CheckStyle"), &C::FCheckStyle, &C::FCheckStyle).Default(csCross);
    PublishColor(P);
    PublishCursor(P);
    PublishDataLink(P);
    P.Prop(QStringLiteral("Expression"), &C::FExpression, &C::FExpression);
    PublishFrame(P);
    PublishTagStr(P);
    P.Prop(QStringLiteral("UncheckStyle"), &C::FUncheckStyle, &C::FUncheckStyle).Default(usEmpty);
    PublishURL(P);
}

QString TvekCheckBoxView::GetDescription() {
    return vekResources().Get(QStringLiteral("obChBox"));
}

// A data field wins over the expression, and a null from either one unchecks the box. With neither
// set, or without a calculation host for the expression, FChecked keeps its value.
void TvekCheckBoxView::GetData() {
    inherited::GetData();
    if (IsDataField()) {
        const Variant V = DataSet()->GetValue(DataField());
        FChecked = !V.IsNull() && V.ToBool();
    } else if (!FExpression.isEmpty()) {
        if (IvekCalcHost* Host = vekCalcHost(this)) {
            const Variant V = Host->Calc(FExpression);
            FChecked = !V.IsNull() && V.ToBool();
        }
    }
}

void TvekCheckBoxView::Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                            long double OffsetY) {
    // Has to come first: DrawCheck takes no arguments and works from the canvas and the scaled box
    // edges held in the view's fields.
    BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    DrawBackground();
    DrawCheck();
    DrawFrame();
}

void TvekCheckBoxView::DrawCheck() {
    TCanvas* C = FCanvas;
    const double Left = FX, Top = FY, Right = FX1, Bottom = FY1;
    // M, the smaller side, sizes the cross and the stroke of the thick marks, so a wide box does
    // not stretch them. A 24 by 24 box at the origin gives M = 24, a stroke of 4 and a first cross
    // line from (7.2, 6) to (18, 18).
    const double W = Right - Left, H = Bottom - Top, M = std::min(W, H);
    const double CX = Left + W / 2, CY = Top + H / 2;
    C->Stroke.Kind = bkSolid;
    C->Stroke.Color = FCheckColor;
    C->Stroke.Dash = sdSolid;
    C->Fill.Kind = bkSolid;
    C->Fill.Color = FCheckColor;
    const auto Thick = [&] {
        C->Stroke.Thickness = float(M / 6);
        C->Stroke.Cap = scRound;
    };
    const auto Thin = [&] {
        C->Stroke.Thickness = float(FFrameWidth);
        C->Stroke.Cap = scFlat;
    };
    const auto Line = [&](double X1, double Y1, double X2, double Y2) {
        C->DrawLine(QPointF(X1, Y1), QPointF(X2, Y2), 1);
    };
    const auto Cross = [&] {
        Thick();
        Line(CX - M / 4 + M / 20, CY - M / 4, CX + M / 4, CY + M / 4);
        Line(CX - M / 4 + M / 16, CY + M / 4, CX + M / 4, CY - M / 4);
    };
    const auto LineCross = [&] {
        Thin();
        Line(Left, Top, Right, Bottom);
        Line(Left, Bottom, Right, Top);
    };
    // Sets no thickness itself, so Thin has to run before it. The insets ignore the box size:
    // edges at 0 and 24 give a line from 3 to 22.
    const auto Minus = [&] { Line(Left + 3, CY, Right - 2, CY); };
    if (FChecked) {
        switch (FCheckStyle) {
        case csCheck:
            Thick();
            // In that 24 by 24 box the tick runs (7.2, 16), (12, 20), (20, 7.2). Its low point
            // hangs from the bottom edge, so a taller box lengthens the tick.
            Line(CX - M / 4 + M / 20, CY + M / 6, CX, Bottom - M / 6);
            Line(CX, Bottom - M / 6, CX + M / 3, CY - M / 5);
            break;
        case csCross: Cross(); break;
        case csLineCross: LineCross(); break;
        case csPlus:
            Thin();
            Minus();
            Line(CX, Top + 3, CX, Bottom - 2);
            break;
        }
    } else {
        switch (FUncheckStyle) {
        case usEmpty: break;
        case usCross: Cross(); break;
        case usLineCross: LineCross(); break;
        case usMinus:
            Thin();
            Minus();
            break;
        }
    }
    // Thick leaves round caps on the shared canvas, and Draw paints the frame right after this.
    C->Stroke.Cap = scFlat;
}

QString TvekCheckBoxView::Diff(TvekComponent* AComponent) {
    QString Result = inherited::Diff(AComponent);
    auto* Source = dynamic_cast<TvekCheckBoxView*>(AComponent);
    // Against a component that is no check box, only the base class's differences are returned.
    if (Source == nullptr) return Result;
    if (FChecked != Source->FChecked)
        Result +=
            vekViewAttr(QStringLiteral("Checked"), FChecked ? QStringLiteral("1") : QStringLiteral("0"));
    if (FCheckColor != Source->FCheckColor)
        Result += vekViewAttr(QStringLiteral("CheckColor"), QString::number(qint32(FCheckColor)));
    // Styles are written as enumeration numbers, so reordering their values would change what
    // written text means.
    if (FCheckStyle != Source->FCheckStyle)
        Result += vekViewAttr(QStringLiteral("CheckStyle"), QString::number(int(FCheckStyle)));
    if (FUncheckStyle != Source->FUncheckStyle)
        Result += vekViewAttr(QStringLiteral("UncheckStyle"), QString::number(int(FUncheckStyle)));
    return Result;
}

} // namespace vekora
