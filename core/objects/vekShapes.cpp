/*
 * Draws the lines, shapes and pictures of a report and ties a subreport box to the page it stands
 * for. Each Draw here calls BeginDraw before it paints, because the later steps work from the
 * device rectangle and scales that call leaves in the view's fields. A picture travels from
 * GetData into the bitmap, whose change event resizes the view if asked and raises a flag; the
 * next Diff sees the flag, hands the picture to the preview pages and then writes the picture
 * index. A subreport and its page point at each other, and either side can go first without
 * leaving a dangling pointer.
 */
#include "core/objects/vekShapes.h"

#include "core/data/vekDataSets.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekViews.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "core/report/vekServices.h"
#include "rtl/ComponentStream.h"
#include <QtCore/QFile>
#include <cmath>

namespace vekora {

namespace {

// Gives the pen dash for lines and shapes stroked directly on the canvas. fsAltDot has no dash of
// its own and shares the dotted one.
TStrokeDash ShapeDash(TvekFrameStyle Style) {
    switch (Style) {
    case fsDash: return sdDash;
    case fsDot:
    case fsAltDot: return sdDot;
    case fsDashDot: return sdDashDot;
    case fsDashDotDot: return sdDashDotDot;
    default: return sdSolid; // double lines draw as one solid line here
    }
}

} // namespace

// ---------------------------------------------------------------- TvekCustomLineView

TvekCustomLineView::TvekCustomLineView(TComponent* AOwner) : TvekStretcheable(AOwner) {
    SetvkComponentStyle(vkComponentStyle() - TvekComponentStyle{csDefaultDiff});
}

void TvekCustomLineView::DeclareProperties(TPropertyBuilder& P) {
    PublishTagStr(P);
}

QString TvekCustomLineView::GetDescription() {
    return vekResources().Get(QStringLiteral("obLine"));
}

// Any nonzero variant is diagonal, so the palette's arrows start out as diagonal lines. A value
// above 4 gives a diagonal line without heads.
void TvekCustomLineView::DesignCreated(quint16 Flags) {
    inherited::DesignCreated(Flags);
    FDiagonal = Flags != 0;
    FArrowEnd = Flags == 2 || Flags == 4;
    FArrowStart = Flags == 3 || Flags == 4;
}

// Finds the base point of the head, L back from the tip along the line, then puts a wing W to
// either side of it, so the head is 2 * W wide. From (0, 0) to (100, 0) with W = 5 and L = 20 the
// crossings are x = 120 and x = 80; 120 lies outside the line, so the base is (80, 0) and the
// wings are (80, -5) and (80, 5).
QPolygonF TvekCustomLineView::ArrowHead(long double X1, long double Y1, long double X2, long double Y2,
                                        long double W, long double L) {
    long double XB, YB, Wing1X, Wing1Y, Wing2X, Wing2Y;
    // The slope divides by the horizontal run, so a run of 8 or less is treated as vertical and
    // gets an upright head.
    if (std::fabs(X2 - X1) > 8) {
        const long double K = (Y2 - Y1) / (X2 - X1);
        const long double M = (X2 * Y1 - X1 * Y2) / (X2 - X1);
        // Where the line meets the circle of radius L around the tip, on the side of the start.
        const long double QA = K * K + 1;
        const long double QB = 2 * (K * (M - Y2) - X2);
        const long double QC = X2 * X2 + Y2 * Y2 - L * L + M * M - 2 * Y2 * M;
        // The tip lies on the line, so a crossing always exists; the clamp only stops rounding
        // from making the root negative and the coordinates NaN.
        const long double D = std::max<long double>(QB * QB - 4 * QA * QC, 0);
        XB = (-QB + std::sqrt(D)) / (2 * QA);
        // The larger root comes first; when it falls outside the span between the two ends, the
        // other crossing is taken.
        if ((XB > X1 && XB > X2) || (XB < X1 && XB < X2)) XB = (-QB - std::sqrt(D)) / (2 * QA);
        YB = K * XB + M;
        if (Y2 != Y1) {
            // The wings lie at right angles to the line, whose direction is (cos T, sin T). With a
            // slope of 1 and W = 5 each wing is about 3.54 away from the base in x and in y.
            const long double T = std::atan(K);
            Wing1X = XB + W * std::sin(T);
            Wing1Y = YB - W * std::cos(T);
            Wing2X = XB - W * std::sin(T);
            Wing2Y = YB + W * std::cos(T);
        } else {
            Wing1X = Wing2X = XB;
            Wing1Y = YB - W;
            Wing2Y = YB + W;
        }
    } else {
        XB = X2;
        YB = Y2 - L;
        // From (0, 100) to (0, 0) with L = 20 the first try is y = -20, outside the line, so the
        // base moves to y = 20.
        if ((YB > Y1 && YB > Y2) || (YB < Y1 && YB < Y2)) YB = Y2 + L;
        Wing1X = XB - W;
        Wing2X = XB + W;
        Wing1Y = Wing2Y = YB;
    }
    return QPolygonF({QPointF(double(X2), double(Y2)), QPointF(double(Wing1X), double(Wing1Y)),
                      QPointF(double(Wing2X), double(Wing2Y)), QPointF(double(X2), double(Y2))});
}

// Called from Draw after BeginDraw. Both head sizes use the horizontal scale, so the head keeps
// its proportions when the two scales differ. A solid head is filled in the frame colour; an
// outlined one uses whatever pen Draw left on the canvas.
void TvekCustomLineView::DrawArrow(long double X1, long double Y1, long double X2, long double Y2) {
    QPolygonF Head = ArrowHead(X1, Y1, X2, Y2, FArrowWidth * FScaleX, FArrowLength * FScaleX);
    for (QPointF& Pt : Head) Pt = QPointF(vekViewRound(Pt.x()), vekViewRound(Pt.y()));
    if (FArrowSolid) {
        FCanvas->Fill.Kind = bkSolid;
        FCanvas->Fill.Color = Frame()->Color();
        FCanvas->FillPolygon(Head, 1);
    } else {
        FCanvas->DrawPolygon(Head, 1);
    }
}

void TvekCustomLineView::Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                              long double OffsetY) {
    // A straight line is flattened along its shorter side and keeps one frame side, which
    // DrawFrame then paints as the line. A 100 by 3 view becomes 100 by 0 with a top line; equal
    // sides give a vertical line. This changes the object itself and must come before BeginDraw,
    // which works from the size.
    if (!FDiagonal) {
        if (Width() > Height()) {
            SetHeight(0);
            Frame()->SetTyp({ftTop});
        } else {
            SetWidth(0);
            Frame()->SetTyp({ftLeft});
        }
    }
    BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    if (FDiagonal) {
        // Leaving here skips the arrow heads as well as the line.
        if (Frame()->Color() == 0 || Frame()->Width() == 0) return;
        Canvas->Stroke.Kind = bkSolid;
        Canvas->Stroke.Color = Frame()->Color();
        Canvas->Stroke.Thickness = float(vekViewRound(Frame()->Width() * ScaleX));
        Canvas->Stroke.Dash = ShapeDash(Frame()->Style());
        Canvas->DrawLine(QPointF(FX, FY), QPointF(FX1, FY1), 1);
    } else {
        DrawFrame();
        // An outlined head is drawn with the pen of the line just drawn (its colour, width and dash);
        // a frame that draws no line leaves no pen to outline with.
        if (Frame()->Color() == 0 || Frame()->Width() == 0) Canvas->Stroke.Color = 0;
    }
    // The ends are swapped so that the tip lands on the start point.
    if (FArrowStart) DrawArrow(FX1, FY1, FX, FY);
    if (FArrowEnd) DrawArrow(FX, FY, FX1, FY1);
}

// Works in report units, not pixels. The rectangle is normalized before it grows, since growing
// one with a negative width or height would shrink it. A frame width of 1 with a head of width 5
// adds 1 + 1 + 2.5 = 4.5 on each side.
QRectF TvekCustomLineView::GetVisibleRect() {
    const double Grow = Frame()->Width() + 1 + ((FArrowStart || FArrowEnd) ? FArrowWidth / 2.0 : 0);
    const double L = AbsLeft(), T = AbsTop();
    const QRectF R = QRectF(QPointF(L, T), QPointF(L + Width(), T + Height())).normalized();
    return R.adjusted(-Grow, -Grow, Grow, Grow);
}

// The defaults equal the field initialisers in the class, so a change to one needs the same change
// to the other.
void TvekLineView::DeclareProperties(TPropertyBuilder& P) {
    using V = TvekLineView;
    P.Prop(QStringLiteral("ArrowEnd"), &V::FArrowEnd, &V::FArrowEnd).Default(false);
    P.Prop(QStringLiteral("ArrowLength"), &V::FArrowLength, &V::FArrowLength).Default(20);
    P.Prop(QStringLiteral("ArrowSolid"), &V::FArrowSolid, &V::FArrowSolid).Default(false);
    P.Prop(QStringLiteral("ArrowStart"), &V::FArrowStart, &V::FArrowStart).Default(false);
    P.Prop(QStringLiteral("ArrowWidth"), &V::FArrowWidth, &V::FArrowWidth).Default(5);
    PublishFrame(P);
    P.Prop(QStringLiteral("Diagonal"), &V::FDiagonal, &V::FDiagonal).Default(false);
}

// ---------------------------------------------------------------- TvekShapeView

TvekShapeView::TvekShapeView(TComponent* AOwner) : TvekView(AOwner) {
    SetvkComponentStyle(vkComponentStyle() - TvekComponentStyle{csDefaultDiff});
}

void TvekShapeView::DeclareProperties(TPropertyBuilder& P) {
    PublishColor(P);
    PublishCursor(P);
    P.Prop(QStringLiteral("Curve"), &TvekShapeView::FCurve, &TvekShapeView::FCurve).Default(0);
    PublishFrame(P);
    P.Prop(QStringLiteral("Shape"), &TvekShapeView::FShape, &TvekShapeView::FShape).Default(skRectangle);
    PublishTagStr(P);
    PublishURL(P);
}

QString TvekShapeView::GetDescription() {
    return vekResources().Get(QStringLiteral("obShape"));
}

void TvekShapeView::DesignCreated(quint16 Flags) {
    inherited::DesignCreated(Flags);
    // The variant is the ordinal of the shape kind, 0 for a rectangle up to 6 for skDiagonal2.
    // Larger values keep the current shape, so the cast cannot yield a kind outside the enum.
    if (Flags <= quint16(skDiagonal2)) FShape = TvekShapeKind(Flags);
}

// A curve of 2 at scale 1 gives 20 pixels. A curve of 0 takes a quarter of the shorter side
// instead, 15 pixels for a 100 by 60 box.
int TvekShapeView::CornerRadius() const {
    return FCurve != 0 ? vekViewRound(FCurve * FScaleX * 10) : std::min(FDX, FDY) / 4;
}

void TvekShapeView::Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                         long double OffsetY) {
    BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    Canvas->Stroke.Kind = bkSolid;
    Canvas->Stroke.Color = Frame()->Color();
    Canvas->Stroke.Thickness = float(FFrameWidth);
    Canvas->Stroke.Dash = ShapeDash(Frame()->Style());
    Canvas->Fill.Kind = Color() == 0 ? bkNone : bkSolid;
    Canvas->Fill.Color = Color();
    // Rectangles and ellipses use this box, which reaches one pixel past FX1 and FY1; polygons and
    // diagonals end on FX1 and FY1 themselves.
    const QRectF Box(QPointF(FX, FY), QPointF(FX1 + 1, FY1 + 1));
    // Fills before it strokes so that the outline stays on top. Colour 0 means no fill, here and
    // in the cases below.
    const auto Polygon = [&](const QPolygonF& Points) {
        if (Color() != 0) Canvas->FillPolygon(Points, 1);
        Canvas->DrawPolygon(Points, 1);
    };
    switch (FShape) {
    case skRectangle:
    case skRoundRectangle: {
        // A radius of 0 lets the plain rectangle share the calls of the rounded one.
        const float R = FShape == skRoundRectangle ? float(CornerRadius()) : 0;
        const TCorners All = AllCorners;
        if (Color() != 0) Canvas->FillRect(Box, R, R, All, 1);
        Canvas->DrawRect(Box, R, R, All, 1);
        break;
    }
    case skEllipse:
        if (Color() != 0) Canvas->FillEllipse(Box, 1);
        Canvas->DrawEllipse(Box, 1);
        break;
    case skTriangle:
        Polygon(
            QPolygonF({QPointF(FX1, FY1), QPointF(FX, FY1), QPointF(FX + FDX / 2, FY), QPointF(FX1, FY1)}));
        break;
    case skDiamond:
        Polygon(QPolygonF({QPointF(FX + FDX / 2, FY), QPointF(FX1, FY + FDY / 2), QPointF(FX + FDX / 2, FY1),
                           QPointF(FX, FY + FDY / 2), QPointF(FX + FDX / 2, FY)}));
        break;
    // The first diagonal rises from bottom left to top right, the second falls from top left to
    // bottom right. Neither uses the fill colour.
    case skDiagonal1: Canvas->DrawLine(QPointF(FX, FY1), QPointF(FX1, FY), 1); break;
    case skDiagonal2: Canvas->DrawLine(QPointF(FX, FY), QPointF(FX1, FY1), 1); break;
    }
}

QRectF TvekShapeView::GetVisibleRect() {
    const double Grow = Frame()->Width() + 1;
    const double L = AbsLeft(), T = AbsTop();
    return QRectF(QPointF(L - Grow, T - Grow), QPointF(L + Width() + Grow, T + Height() + Grow));
}

// Adds the shape's ordinal to the inherited differences, for example Shape="2" for an ellipse. It
// is also written when the other component is nil or not a shape, as there is nothing to compare
// with.
QString TvekShapeView::Diff(TvekComponent* AComponent) {
    QString Result = inherited::Diff(AComponent);
    auto* Source = dynamic_cast<TvekShapeView*>(AComponent);
    if (Source == nullptr || Source->FShape != FShape)
        Result += QStringLiteral(" Shape=\"") + QString::number(int(FShape)) + u'"';
    return Result;
}

// ---------------------------------------------------------------- TvekPictureView

TvekPictureView::TvekPictureView(TComponent* AOwner)
    : TvekView(AOwner), FPicture(std::make_unique<TBitmap>()) {
    SetvkComponentStyle(vkComponentStyle() - TvekComponentStyle{csDefaultDiff});
    // Changes reported by the bitmap arrive in PictureChanged, whichever method here loaded,
    // cleared or assigned the picture.
    FPicture->OnChange = [this](TObject* Sender) { PictureChanged(Sender); };
    SetColor(TAlphaColor(0xFFFFFFFFu));
}

TvekPictureView::~TvekPictureView() {
    // The handler captures this view, so it is detached before the bitmap is destroyed and cannot
    // run on a view that is going away.
    FPicture->OnChange = nullptr;
}

void TvekPictureView::DeclareProperties(TPropertyBuilder& P) {
    using V = TvekPictureView;
    PublishCursor(P);
    P.Prop(QStringLiteral("AutoSize"), &V::AutoSize, &V::SetAutoSize).Default(false);
    P.Prop(QStringLiteral("Center"), &V::FCenter, &V::FCenter).Default(false);
    PublishDataLink(P);
    PublishFrame(P);
    P.Prop(QStringLiteral("FileLink"), &V::FFileLink, &V::FFileLink);
    // This and the picture below are stored according to plain flags of the view; at first the
    // picture is stored and its index is not.
    P.Prop(QStringLiteral("ImageIndex"), &V::FImageIndex, &V::FImageIndex).Stored(&V::IsImageIndexStored);
    P.Prop(QStringLiteral("KeepAspectRatio"), &V::FKeepAspectRatio, &V::FKeepAspectRatio).Default(true);
    P.Prop(QStringLiteral("Picture"), &V::Picture, &V::SetPicture).Stored(&V::IsPictureStored);
    P.Prop(QStringLiteral("Stretched"), &V::FStretched, &V::FStretched).Default(true);
    PublishTagStr(P);
    PublishURL(P);
    P.Prop(QStringLiteral("HightQuality"), &V::FHightQuality, &V::FHightQuality);
    P.Prop(QStringLiteral("Transparent"), &V::Transparent, &V::SetTransparent);
    P.Prop(QStringLiteral("TransparentColor"), &V::FTransparentColor, &V::FTransparentColor)
        .Type("TAlphaColor");
}

QString TvekPictureView::GetDescription() {
    return vekResources().Get(QStringLiteral("obPicture"));
}

// One picture pixel becomes one report unit. An empty picture leaves the size alone, and turning
// the option off keeps the last size.
void TvekPictureView::SetAutoSize(bool Value) {
    FAutoSize = Value;
    if (FAutoSize && !FPicture->IsEmpty()) {
        SetWidth(FPicture->Width());
        SetHeight(FPicture->Height());
    }
}

// Replaces whatever background colour was set before, in both directions.
void TvekPictureView::SetTransparent(bool Value) {
    FTransparent = Value;
    SetColor(Value ? 0 : TAlphaColor(0xFFFFFFFFu));
}

// Setting the option to its own value applies the size of the new picture. The flag stays raised
// until Diff has dealt with the change.
void TvekPictureView::PictureChanged(TObject*) {
    SetAutoSize(FAutoSize);
    FPictureChanged = true;
}

void TvekPictureView::DefineProperties(TFiler* Filer) {
    inherited::DefineProperties(Filer);
    // Older templates: read, never written.
    Filer->DefineBinaryProperty(
        QStringLiteral("Data"), [this](TStream* S) { ReadOldData(S); }, nullptr, false);
}

// Both length checks come before the bytes are consumed, so a short stream raises an error instead
// of being read past its end. A name length of 7 means skipping 11 bytes, so at least 12 must be
// available; the image is then loaded from the position reached.
void TvekPictureView::ReadOldData(TStream* Stream) {
    const qint64 Available = Stream->Size() - Stream->Position();
    quint8 NameLength = 0;
    if (Available < 1) throw EReadError(QStringLiteral("Stream read error"));
    Stream->ReadBuffer(&NameLength, 1);
    const qint64 Skip = qint64(NameLength) + 4;
    if (Available - 1 < Skip) throw EReadError(QStringLiteral("Stream read error"));
    Stream->Seek(Skip, soFromCurrent);
    FPicture->LoadFromStream(Stream);
}

QRectF TvekPictureView::PictureRect() const {
    const double W = FPicture->Width(), H = FPicture->Height();
    // Returns before the picture's size is used as a divisor below.
    if (FPicture->IsEmpty()) return {};
    if (FStretched) {
        QRectF R(QPointF(FX, FY), QPointF(FX1, FY1));
        if (FKeepAspectRatio) {
            // The smaller factor wins so that both sides fit. A 200 by 100 picture in a 100 by 100
            // box has factors 0.5 and 1, so it becomes 100 by 50, and centring moves it down by
            // 25. Without the aspect ratio the picture fills the box and centring has no effect.
            const double KX = FDX / W, KY = FDY / H;
            if (KY > KX)
                R.setBottom(R.top() + vekViewRound(H * KX));
            else
                R.setRight(R.left() + vekViewRound(W * KY));
            if (FCenter) R.translate((FDX - R.width()) / 2, (FDY - R.height()) / 2);
        }
        return R;
    }
    // Unstretched, the picture keeps its own size times the scale and may exceed the box. Centring
    // then shifts it by a negative amount: 200 pixels in a box of 100 start 50 to the left.
    const int PW = vekViewRound(W * FScaleX), PH = vekViewRound(H * FScaleY);
    QRectF R(FX, FY, PW, PH);
    if (FCenter) R.translate((FDX - PW) / 2, (FDY - PH) / 2);
    return R;
}

void TvekPictureView::Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                           long double OffsetY) {
    BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    DrawBackground();
    if (!FPicture->IsEmpty()) {
        const QImage& Image = FPicture->Image();
        const QRectF Src(0, 0, Image.width(), Image.height());
        const int State = Canvas->SaveState();
        // Only an unstretched picture can spill out of the box, so only that case is clipped. The
        // saved state is restored afterwards so that the clip does not cut the frame, which is
        // drawn last, over the picture.
        if (!FStretched) Canvas->IntersectClipRect(QRectF(QPointF(FX, FY), QPointF(FX1, FY1)));
        Canvas->DrawBitmap(Image, Src, PictureRect(), 1, !FHightQuality);
        Canvas->RestoreState(State);
    }
    DrawFrame();
}

void TvekPictureView::GetData() {
    inherited::GetData();
    // A file link takes precedence: while it is set the blob field is not consulted, even if the
    // file does not exist.
    if (!FFileLink.isEmpty()) {
        // Variables are expanded in a copy, so the link keeps its placeholders for the next
        // record.
        QString Link = FFileLink;
        ExpandVariables(Link);
        // A missing file empties the picture; otherwise the one loaded for an earlier record would
        // show again.
        if (QFile::exists(Link))
            FPicture->LoadFromFile(Link);
        else
            FPicture->Clear();
    } else if (IsDataField() && DataSet()->IsBlobField(DataField())) {
        TMemoryStream Blob;
        DataSet()->AssignBlobTo(DataField(), &Blob);
        LoadFromBlob(&Blob);
    }
}

void TvekPictureView::LoadFromBlob(TStream* Stream) {
    const qint64 Size = Stream->Size();
    if (Size == 0) {
        FPicture->Clear();
        return;
    }
    Stream->SetPosition(0);
    if (Size >= 8) {
        quint16 Kind = 0, Marker = 0;
        quint32 Length = 0;
        Stream->ReadBuffer(&Kind, 2);
        Stream->ReadBuffer(&Marker, 2);
        Stream->ReadBuffer(&Length, 4);
        // All three header values must match, or the bytes are taken as bare image data and the
        // stream goes back to the start. In a blob of 108 bytes the stored length must be 100. On
        // a match the position stays at 8, where the image begins; blobs under 8 bytes skip the
        // test.
        if (!(Kind == 1 && Marker == 256 && qint64(Length) == Size - 8)) Stream->SetPosition(0);
    }
    FPicture->LoadFromStream(Stream);
}

QString TvekPictureView::Diff(TvekComponent* AComponent) {
    // Comparing has a side effect: a changed picture goes to the preview pages before the index is
    // written below, so this order must stay. The flag is cleared even when there are no preview
    // pages to take the picture.
    if (FPictureChanged) {
        auto* R = dynamic_cast<TvekReport*>(Report());
        if (R != nullptr && R->PreviewPages() != nullptr) R->PreviewPages()->AddPicture(this);
        FPictureChanged = false;
    }
    QString Result = inherited::Diff(AComponent);
    Result += vekViewAttr(QStringLiteral("ImageIndex"), QString::number(FImageIndex));
    if (FTransparent) Result += vekViewAttr(QStringLiteral("Transparent"), QStringLiteral("1"));
    // White is the default and is left out. Other colours are written as signed 32-bit numbers, so
    // 0xFFFF0000 appears as -65536.
    if (FTransparentColor != TAlphaColor(0xFFFFFFFFu))
        Result += vekViewAttr(QStringLiteral("TransparentColor"), QString::number(qint32(FTransparentColor)));
    return Result;
}

// ---------------------------------------------------------------- TvekSubreport

TvekSubreport::TvekSubreport(TComponent* AOwner) : TvekView(AOwner) {
    SetvkComponentStyle(vkComponentStyle() - TvekComponentStyle{csPreviewVisible});
    Frame()->SetTyp({ftLeft, ftRight, ftTop, ftBottom});
    Font()->SetName(QStringLiteral("Tahoma"));
    Font()->SetSize(8);
    SetColor(TAlphaColor(0xFFC0C0C0u));
}

TvekSubreport::~TvekSubreport() {
    // SetPage on another subreport may have claimed the same page since, so the back link is
    // cleared only while it still points here.
    if (FPage != nullptr && FPage->FSubReport == this) FPage->FSubReport = nullptr;
}

void TvekSubreport::DeclareProperties(TPropertyBuilder& P) {
    P.Prop(QStringLiteral("Page"), &TvekSubreport::Page, &TvekSubreport::SetPage);
    P.Prop(QStringLiteral("PrintOnParent"), &TvekSubreport::FPrintOnParent, &TvekSubreport::FPrintOnParent)
        .Default(false);
}

QString TvekSubreport::GetDescription() {
    return vekResources().Get(QStringLiteral("obSubRep"));
}

void TvekSubreport::SetPage(TvekReportPage* Value) {
    // Told of the page's end by the page itself (the destructor reads the link): a report that clears
    // tells no object that goes too.
    LinkFreeNotified(this, FPage, Value);
    // The back link is what makes IsSubReport true for the page. If several subreports name one
    // page, it points to the last one set.
    if (Value != nullptr) Value->FSubReport = this;
}

void TvekSubreport::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    // Forgets a page that is being removed, so that neither Page nor the destructor reaches a
    // freed object.
    if (Operation == opRemove && AComponent != nullptr && AComponent == FPage) FPage = nullptr;
}

// Makes the concrete views known by class name. TvekCustomLineView is left out, being the base
// that TvekLineView publishes properties for.
void vekRegisterShapeClasses() {
    RegisterClasses({TvekLineView::StaticClass(), TvekShapeView::StaticClass(),
                     TvekPictureView::StaticClass(), TvekSubreport::StaticClass()});
}

} // namespace vekora
