/*
 * The base behaviour of printed report objects: saving and restoring state around a print,
 * expanding bracketed expressions, writing differences as attributes, and painting fill, shadow
 * and frame. BeforePrint has to come first, since it stores the bounds and template texts that
 * later steps overwrite and AfterPrint puts back. GetData sits between them and evaluates
 * expressions through the host vekCalcHost finds in the report. Drawing starts with BeginDraw,
 * which turns the bounds into device pixels (FX, FY, FX1, FY1); the background and frame methods
 * read those fields and the stored canvas rather than taking them as arguments.
 */
#include "core/objects/vekViews.h"

#include "core/data/vekDataSets.h"
#include "core/platform/vekUtils.h"
#include "core/xml/vekXML.h"
#include "rtl/Conversions.h"
#include <QtGui/QPainter>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <typeinfo>

namespace vekora {

// NaN is caught before the clamp because converting it to int is undefined. The limit also leaves
// room for subtraction: two results differ by at most 2e9, which still fits an int. Halves go to
// the even neighbour in the default rounding mode, so 2.5 gives 2 and 3.5 gives 4.
int vekViewRound(long double Value) {
    constexpr double Limit = 1e9;
    const double Rounded = std::nearbyint(double(Value));
    if (std::isnan(Rounded)) return 0;
    return int(std::clamp(Rounded, -Limit, Limit));
}

// Value goes in verbatim, so it must already be escaped for XML. The leading space lets results be
// appended one after another.
QString vekViewAttr(const QString& Name, const QString& Value) {
    return u' ' + Name + QStringLiteral("=\"") + Value + u'"';
}

IvekCalcHost* vekCalcHost(const TvekComponent* Obj) {
    if (Obj == nullptr) return nullptr;
    TvekComponent* Report = Obj->Report();
    if (Report == nullptr) return nullptr;
    // Every object printed asks, and the answer depends on the report's type only: where the host lies
    // inside a report of the last type seen is remembered instead of searched for each time.
    thread_local const std::type_info* LastType = nullptr;
    thread_local std::ptrdiff_t LastOffset = 0;
    thread_local bool LastIsHost = false;
    // Dereferencing makes typeid give the report's dynamic type, not TvekComponent. The comparison
    // below is by address: a second type_info object for the same type would only cost another
    // search.
    const std::type_info& Type = typeid(*Report);
    if (&Type != LastType) {
        IvekCalcHost* Host = dynamic_cast<IvekCalcHost*>(Report);
        LastIsHost = Host != nullptr;
        // The distance between the two base parts is the same in every complete object of one
        // type, so it can be reused for another report. A failed cast is remembered too, through
        // LastIsHost.
        LastOffset = LastIsHost ? reinterpret_cast<char*>(Host) - reinterpret_cast<char*>(Report) : 0;
        LastType = &Type;
    }
    return LastIsHost ? reinterpret_cast<IvekCalcHost*>(reinterpret_cast<char*>(Report) + LastOffset)
                      : nullptr;
}

bool vekFindBracketed(const QString& Str, const QString& Open, const QString& Close, int From, int& I, int& J,
                      QString& Inner) {
    if (Open.isEmpty() || Close.isEmpty() || From < 1 || From > Str.size()) return false;
    const qsizetype At = Str.indexOf(Open, From - 1);
    if (At < 0) return false;
    I = int(At) + 1;
    Inner = vekGetBrackedVariableW(Str, Open, Close, I, J);
    // J is checked against the length first, so that the comparison below reads inside Str. The
    // length test there also demands room for both delimiters, so that one piece of text cannot
    // count as opening and closing at once.
    if (J == I || J > Str.size()) return false;
    // An expression without its closing delimiter is not one.
    return QStringView(Str).mid(J - Close.size(), Close.size()) == Close &&
           J - I + 1 >= Open.size() + Close.size();
}

// ---------------------------------------------------------------------------------------------------
// TvekReportComponent

TvekReportComponent::TvekReportComponent(TComponent* AOwner) : TvekComponent(AOwner) {}

TvekReportComponent::~TvekReportComponent() = default;

void TvekReportComponent::DeclareProperties(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("Description"), &TvekComponent::Description, &TvekComponent::SetDescription);
}

// Right and Bottom hold the width and height here, not edges, because AfterPrint hands the four
// values straight to SetBounds.
void TvekReportComponent::BeforePrint() {
    FOriginalRect.Left = Left();
    FOriginalRect.Top = Top();
    FOriginalRect.Right = Width();
    FOriginalRect.Bottom = Height();
}

// Undoes whatever moved or resized the object since BeforePrint. Without a preceding BeforePrint
// it would apply the bounds of an earlier print.
void TvekReportComponent::AfterPrint() {
    SetBounds(FOriginalRect.Left, FOriginalRect.Top, FOriginalRect.Right, FOriginalRect.Bottom);
}

// Unlike in FOriginalRect, Right and Bottom are real edges here, in absolute unscaled coordinates.
TvekRect TvekReportComponent::GetRealBounds() {
    TvekRect R;
    R.Left = AbsLeft();
    R.Top = AbsTop();
    R.Right = R.Left + Width();
    R.Bottom = R.Top + Height();
    return R;
}

// ---------------------------------------------------------------------------------------------------
// TvekView

TvekView::TvekView(TComponent* AOwner) : TvekReportComponent(AOwner) {
    SetvkComponentStyle(vkComponentStyle() + TvekComponentStyle{csDefaultDiff});
}

TvekView::~TvekView() = default;

void TvekView::DeclareProperties(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("Align"), &TvekView::Align, &TvekView::SetAlign).Default(baNone);
    P.Prop(QStringLiteral("Printable"), &TvekView::Printable, &TvekView::SetPrintable).Default(true);
    P.Prop(QStringLiteral("ShiftMode"), &TvekView::ShiftMode, &TvekView::SetShiftMode).Default(smAlways);
    P.Prop(QStringLiteral("Left"), &TvekComponent::Left, &TvekComponent::SetLeft);
    P.Prop(QStringLiteral("Top"), &TvekComponent::Top, &TvekComponent::SetTop);
    P.Prop(QStringLiteral("Width"), &TvekComponent::Width, &TvekComponent::SetWidth);
    P.Prop(QStringLiteral("Height"), &TvekComponent::Height, &TvekComponent::SetHeight);
    P.Prop(QStringLiteral("GroupIndex"), &TvekComponent::GroupIndex, &TvekComponent::SetGroupIndex)
        .Default(0);
    P.Prop(QStringLiteral("Restrictions"), &TvekComponent::Restrictions, &TvekComponent::SetRestrictions)
        .Default(TvekRestrictions());
    P.Prop(QStringLiteral("Visible"), &TvekComponent::Visible, &TvekComponent::SetVisible).Default(true);
    P.Event(QStringLiteral("OnAfterData"), &TvekReportComponent::FOnAfterData,
            &TvekReportComponent::FOnAfterData);
    P.Event(QStringLiteral("OnAfterPrint"), &TvekReportComponent::FOnAfterPrint,
            &TvekReportComponent::FOnAfterPrint);
    P.Event(QStringLiteral("OnBeforePrint"), &TvekReportComponent::FOnBeforePrint,
            &TvekReportComponent::FOnBeforePrint);
    P.Event(QStringLiteral("OnPreviewClick"), &TvekReportComponent::FOnPreviewClick,
            &TvekReportComponent::FOnPreviewClick);
    P.Event(QStringLiteral("OnPreviewDblClick"), &TvekReportComponent::FOnPreviewDblClick,
            &TvekReportComponent::FOnPreviewDblClick);
    P.Prop(QStringLiteral("Hint"), &TvekView::Hint, &TvekView::SetHint);
    P.Prop(QStringLiteral("ShowHint"), &TvekView::ShowHint, &TvekView::SetShowHint).NoDefault();
}

// This and the Publish methods below register properties that DeclareProperties leaves out, so a
// class can offer each group by calling the matching method.
void TvekView::PublishColor(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("Color"), &TvekView::Color, &TvekView::SetColor)
        .Type(QStringLiteral("TAlphaColor"))
        .Default(0);
}
void TvekView::PublishCursor(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("Cursor"), &TvekView::CursorNumber, &TvekView::SetCursorNumber)
        .Type(QStringLiteral("TCursor"))
        .Default(0);
}
void TvekView::PublishDataLink(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("DataField"), &TvekView::DataField, &TvekView::SetDataField);
    P.Prop(QStringLiteral("DataSet"), &TvekView::DataSet, &TvekView::SetDataSet);
    P.Prop(QStringLiteral("DataSetName"), &TvekView::DataSetName, &TvekView::SetDataSetName);
}
void TvekView::PublishFrame(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("Frame"), &TvekView::Frame, &TvekView::SetFrame);
}
void TvekView::PublishTagStr(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("TagStr"), &TvekView::TagStr, &TvekView::SetTagStr);
}
void TvekView::PublishURL(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("URL"), &TvekView::URL, &TvekView::SetURL);
}

// Only stores the value; the bounds do not change here.
void TvekView::SetAlign(TvekAlign Value) {
    FAlign = Value;
}

void TvekView::SetDataSet(TvekDataSet* Value) {
    // A dataset of another owner (a global one, another report's) may go first; it tells us then.
    LinkFreeNotified(this, FDataSet, Value);
    // The name is copied so that it outlives the dataset: Notification clears the pointer but
    // leaves this text. Setting null clears both.
    FDataSetName = Value != nullptr ? Value->UserName() : QString();
}

// The linked dataset's own name wins, so renaming it shows at once; the stored name answers only
// while nothing is linked.
QString TvekView::DataSetName() const {
    return FDataSet != nullptr ? FDataSet->UserName() : FDataSetName;
}

// The name is kept even when the lookup finds no dataset, so an unresolved link is not lost.
void TvekView::SetDataSetName(const QString& Value) {
    FDataSetName = Value;
    LinkFreeNotified(this, FDataSet, FindDataSet(nullptr, Value));
}

// Without this the pointer would dangle once the dataset is destroyed.
void TvekView::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation == opRemove && FDataSet != nullptr && AComponent == FDataSet) FDataSet = nullptr;
}

// The tag and URL are saved because GetData replaces their expressions with values in place.
// Calling GetData first would save the expanded text as the template.
void TvekView::BeforePrint() {
    inherited::BeforePrint();
    // Kept from the last copy when unchanged, as they mostly are: no reference to count.
    if (!FTempTag.isSharedWith(FTagStr)) FTempTag = FTagStr;
    if (!FTempURL.isSharedWith(FURL)) FTempURL = FURL;
    if (IvekCalcHost* Host = vekCalcHost(this)) Host->SetSelfValue(this);
}

void TvekView::GetData() {
    inherited::GetData();
    // The bracket test spares plain texts the host lookup and the search.
    if (!FTagStr.isEmpty() && FTagStr.contains(u'[')) ExpandVariables(FTagStr);
    if (!FURL.isEmpty() && FURL.contains(u'[')) ExpandVariables(FURL);
}

void TvekView::AfterPrint() {
    inherited::AfterPrint();
    if (!FTagStr.isSharedWith(FTempTag)) FTagStr = FTempTag;
    if (!FURL.isSharedWith(FTempURL)) FURL = FTempURL;
}

void TvekView::ExpandVariables(QString& Expr) {
    IvekCalcHost* Host = vekCalcHost(this);
    int From = 1;
    int I = 0, J = 0;
    QString Inner;
    // The loop also ends at an expression that is not closed, leaving the rest as it stands, and
    // when From passes the end after a final expression.
    while (vekFindBracketed(Expr, QStringLiteral("["), QStringLiteral("]"), From, I, J, Inner)) {
        const QString Value = Host != nullptr ? VarToStr(Host->Calc(Inner)) : QString();
        Expr.replace(I - 1, J - I + 1, Value);
        From = I + int(Value.size());
    }
}

QString TvekView::Diff(TvekComponent* AComponent) {
    QString Result = inherited::Diff(AComponent);
    // By the class reference: asked for every object printed.
    auto* Source = Is<TvekView>(AComponent) ? static_cast<TvekView*>(AComponent) : nullptr;
    // Against an object that is not a TvekView only the inherited differences can be told.
    if (Source == nullptr) return Result;
    if (FAlign != Source->FAlign) vekAppendAttr(Result, QLatin1String("Align"), QString::number(int(FAlign)));
    // The colour is written as a signed 32-bit number: 0xFF000000 becomes -16777216.
    if (FColor != Source->FColor)
        vekAppendAttr(Result, QLatin1String("Color"), QString::number(qint32(FColor)));
    Result += FFrame->Diff(Source->FFrame.get());
    if (FCursor != Source->FCursor) vekAppendAttr(Result, QLatin1String("Cursor"), QString::number(FCursor));
    if (FPrintable != Source->FPrintable)
        vekAppendAttr(Result, QLatin1String("Printable"), FPrintable ? QStringView(u"1") : QStringView(u"0"));
    // Free text can hold characters that XML reserves, which the numbers and flags above cannot,
    // hence the different append function.
    if (FTagStr != Source->FTagStr) vekAppendXMLAttr(Result, QLatin1String("TagStr"), FTagStr);
    if (FURL != Source->FURL) vekAppendXMLAttr(Result, QLatin1String("URL"), FURL);
    if (FHint != Source->FHint) vekAppendXMLAttr(Result, QLatin1String("Hint"), FHint);
    return Result;
}

void TvekView::BeginDraw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                         long double OffsetY) {
    FCanvas = Canvas;
    FScaleX = double(ScaleX);
    FScaleY = double(ScaleY);
    FOffsetX = double(OffsetX);
    FOffsetY = double(OffsetY);
    const long double L = AbsLeft(), T = AbsTop();
    // Edges are rounded, not sizes, so touching objects stay touching. At scale 1, left 10.3 and
    // width 10.3 give FX 10 and FX1 21, and a neighbour starting at 20.6 also starts at 21; a
    // width rounded by itself would end at 20 and leave a gap.
    FX = vekViewRound(L * ScaleX + OffsetX);
    FY = vekViewRound(T * ScaleY + OffsetY);
    FX1 = vekViewRound((L + Width()) * ScaleX + OffsetX);
    FY1 = vekViewRound((T + Height()) * ScaleY + OffsetY);
    if (FFrame->DropShadow()) {
        // The shadow lies inside the bounds.
        FX1 -= vekViewRound(ScaleX * FFrame->ShadowWidth());
        FY1 -= vekViewRound(ScaleY * FFrame->ShadowWidth());
    }
    // Taken after the shadow is subtracted, so these are the sizes of the body without it.
    FDX = FX1 - FX;
    FDY = FY1 - FY;
    FFrameWidth = FScaleX * FFrame->Width();
}

void TvekView::DrawBackground() {
    // Colour 0 means no fill, so whatever was drawn below stays visible.
    if (FColor == 0 || FCanvas == nullptr) return;
    FCanvas->Fill.Kind = bkSolid;
    FCanvas->Fill.Color = FColor;
    FCanvas->FillRect(QRectF(QPointF(FX, FY), QPointF(FX1, FY1)), 0, 0, AllCorners, 1);
}

void TvekView::Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                    long double OffsetY) {
    BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    // The fill comes before the frame because it reaches the bounds, where it would cover the
    // inner half of the frame's strokes.
    DrawBackground();
    DrawFrame();
}

void TvekView::DrawFrame() {
    if (FCanvas == nullptr) return;
    TvekFrame* F = FFrame.get();
    FCanvas->Stroke.Kind = bkSolid;
    // The shadow is drawn before the test for frame sides, so an object without any frame line
    // still shows it.
    if (F->DropShadow()) {
        FCanvas->Stroke.Color = F->ShadowColor();
        FCanvas->Stroke.Dash = sdSolid;
        int D = vekViewRound(F->ShadowWidth() * FScaleX);
        if (D > 0) {
            FCanvas->Stroke.Thickness = float(D);
            // The right strip starts D below the top and the bottom one D right of the left edge,
            // which makes the shadow look shifted. The bottom strip runs on to FX1 + D and so
            // fills the corner.
            FCanvas->DrawLine(QPointF(FX1 + D / 2, FY + D), QPointF(FX1 + D / 2, FY1), 1);
        }
        D = vekViewRound(F->ShadowWidth() * FScaleY);
        if (D > 0) {
            FCanvas->Stroke.Thickness = float(D);
            FCanvas->DrawLine(QPointF(FX + D, FY1 + D / 2), QPointF(FX1 + D, FY1 + D / 2), 1);
        }
    }
    const TvekFrameTypes Typ = F->Typ();
    // A frame colour of 0 hides every side, although each side is drawn in its own line's colour.
    if (Typ.IsEmpty() || F->Color() == 0 || F->Width() == 0) return;
    for (TvekFrameType Side : {ftLeft, ftRight, ftTop, ftBottom}) {
        if (!Typ.Contains(Side)) continue;
        TvekFrameLine* Line = F->Line(Side);
        FCanvas->Stroke.Color = Line->Color();
        // The line's own style only chooses between a full-width solid pen and a thin dashed one; the
        // dash itself, like the double drawing below, is the frame's, as stored templates were drawn.
        double Thickness = 1;
        if (Line->Style() == fsSolid || Line->Style() == fsDouble) {
            Thickness = vekViewRound(Line->Width() * FScaleX);
            FCanvas->Stroke.Dash = sdSolid;
        } else if (F->Style() == fsDouble) {
            FCanvas->Stroke.Dash = sdSolid;
        } else if (F->Style() <= fsDashDotDot) {
            // The cast takes the style's number as the dash's, so both enumerations must keep the
            // same order up to fsDashDotDot.
            FCanvas->Stroke.Dash = TStrokeDash(int(F->Style()));
        } else {
            // No platform dash for these: alternate single dots, or squares of the line's size.
            FCanvas->SetCustomDash(F->Style() == fsAltDot ? QList<qreal>{1, 1} : QList<qreal>{3, 3}, 0);
        }
        FCanvas->Stroke.Thickness = float(Thickness);
        const double H = Thickness / 2;
        // An odd stroke is centred on a pixel's middle to stay sharp: 1 wide at 10.5 covers 10 to
        // 11, while 2 wide at 10 covers 9 to 11.
        const double O = (int(Thickness) % 2 == 1) ? 0.5 : 0;
        switch (Side) {
        case ftLeft:
            DrawFrameLine(FX + O, FY + O - H, FX + O, FY1 + O + H, Side, Typ.Contains(ftTop),
                          Typ.Contains(ftBottom));
            break;
        case ftRight:
            DrawFrameLine(FX1 + O, FY + O - H, FX1 + O, FY1 + O + H, Side, Typ.Contains(ftTop),
                          Typ.Contains(ftBottom));
            break;
        case ftTop:
            DrawFrameLine(FX + O + H, FY + O, FX1 + O - H, FY + O, Side, Typ.Contains(ftLeft),
                          Typ.Contains(ftRight));
            break;
        case ftBottom:
            DrawFrameLine(FX + O + H, FY1 + O, FX1 + O - H, FY1 + O, Side, Typ.Contains(ftLeft),
                          Typ.Contains(ftRight));
            break;
        }
    }
}

void TvekView::DrawFrameLine(double X, double Y, double X1, double Y1, TvekFrameType Typ, bool P, bool Q) {
    TvekFrameLine* Line = FFrame->Line(Typ);
    // The frame's style decides on doubling, not the line's. P and Q, telling whether a side meets
    // this one at its start and end, matter only for double lines.
    if (FFrame->Style() != fsDouble) {
        FCanvas->DrawLine(QPointF(X, Y), QPointF(X1, Y1), 1);
        return;
    }
    const int W = vekViewRound(Line->Width() * FScaleX);
    const bool Horizontal = Typ == ftTop || Typ == ftBottom;
    if (Horizontal) {
        X += (W * (P ? 0 : 1)) / 2;
        X1 -= (W * (Q ? 0 : 1)) / 2;
    } else {
        // With no neighbour at an end, the half thickness DrawFrame added there is taken back. The
        // division is whole: 4 wide gives back 2, 3 wide gives back 1.
        Y += (W * (P ? 0 : 1)) / 2;
        Y1 -= (W * (Q ? 0 : 1)) / 2;
    }
    // The stroke outside the line meets its neighbours' outer strokes at the corners, the one inside
    // stops at their inner strokes: on the left and top lines the outer stroke is the one at -W.
    double A = P ? W : 0, B = Q ? W : 0, E = -A, F = -B;
    const double Wd = W;
    // With both neighbours and W = 2, the top line's outer stroke lies at Y - 2 from X - 2 to X1 +
    // 2 and its inner one at Y + 2 from X + 2 to X1 - 2. On right and bottom lines the stroke at
    // -W is the inner one, so the signs stay. A missing neighbour leaves 0, and both strokes end
    // level there.
    if (Typ == ftLeft || Typ == ftTop) {
        A = -A;
        B = -B;
        E = -E;
        F = -F;
    }
    if (Horizontal)
        FCanvas->DrawLine(QPointF(X + A, Y - Wd), QPointF(X1 - B, Y1 - Wd), 1);
    else
        FCanvas->DrawLine(QPointF(X - Wd, Y + A), QPointF(X1 - Wd, Y1 - B), 1);
    if (FColor != 0) {
        // The centre stroke in the fill colour keeps the gap between the two strokes clear.
        FCanvas->Stroke.Color = FColor;
        FCanvas->DrawLine(QPointF(X, Y), QPointF(X1, Y1), 1);
        // The last stroke needs the line's colour again, or it would be drawn in the fill colour.
        FCanvas->Stroke.Color = Line->Color();
    }
    if (Horizontal)
        FCanvas->DrawLine(QPointF(X + E, Y + Wd), QPointF(X1 - F, Y1 + Wd), 1);
    else
        FCanvas->DrawLine(QPointF(X + Wd, Y + E), QPointF(X1 + Wd, Y1 - F), 1);
}

QRectF TvekView::GetVisibleRect() {
    const TvekFrameTypes Typ = FFrame->Typ();
    const double L = AbsLeft(), T = AbsTop();
    const double Left = Typ.Contains(ftLeft) ? L - FFrame->LeftLine()->Width() : L;
    const double Top = Typ.Contains(ftTop) ? T - FFrame->TopLine()->Width() : T;
    const double Right = L + Width() + (Typ.Contains(ftRight) ? FFrame->RightLine()->Width() : 0);
    const double Bottom = T + Height() + (Typ.Contains(ftBottom) ? FFrame->BottomLine()->Width() : 0);
    return QRectF(QPointF(Left, Top), QPointF(Right, Bottom));
}

// ---------------------------------------------------------------------------------------------------
// TvekStretcheable

TvekStretcheable::TvekStretcheable(TComponent* AOwner) : TvekView(AOwner) {}

void TvekStretcheable::DeclareProperties(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("StretchMode"), &TvekStretcheable::StretchMode, &TvekStretcheable::SetStretchMode)
        .Default(smDontStretch);
}

} // namespace vekora
