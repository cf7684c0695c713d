#include "core/platform/Graphics.h"

#include "core/platform/vekTextLines.h"

#include "core/platform/vekFaceBounds.h"
#include "core/platform/vekTextWidthCache.h"
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontInfo>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGlyphRun>
#include <QtGui/QPainter>
#include <QtGui/QRawFont>
#include <QtGui/QTextOption>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace vekora {

QColor AlphaColorToQColor(TAlphaColor Color) {
    return QColor::fromRgba(QRgb(quint32(Color)));
}

TAlphaColor QColorToAlphaColor(const QColor& Color) {
    return TAlphaColor(Color.rgba());
}

// ---------------------------------------------------------------------------------------------------
// Matrices

QTransform TMatrix::ToTransform() const {
    // QTransform maps row vectors too: x' = m11 x + m21 y + m31.
    return QTransform(M[0][0], M[0][1], M[0][2], M[1][0], M[1][1], M[1][2], M[2][0], M[2][1], M[2][2]);
}

TMatrix TMatrix::FromTransform(const QTransform& T) {
    TMatrix R;
    const qreal V[3][3] = {
        {T.m11(), T.m12(), T.m13()}, {T.m21(), T.m22(), T.m23()}, {T.m31(), T.m32(), T.m33()}};
    for (int I = 0; I < 3; ++I)
        for (int J = 0; J < 3; ++J) R.M[I][J] = float(V[I][J]);
    return R;
}

QPointF TMatrix::Map(QPointF P) const {
    const double X = P.x() * M[0][0] + P.y() * M[1][0] + M[2][0];
    const double Y = P.x() * M[0][1] + P.y() * M[1][1] + M[2][1];
    const double W = P.x() * M[0][2] + P.y() * M[1][2] + M[2][2];
    return W != 0 && W != 1 ? QPointF(X / W, Y / W) : QPointF(X, Y);
}

bool operator==(const TMatrix& A, const TMatrix& B) {
    for (int I = 0; I < 3; ++I)
        for (int J = 0; J < 3; ++J)
            if (A.M[I][J] != B.M[I][J]) return false;
    return true;
}

TMatrix CreateTranslateMatrix(float DX, float DY) {
    TMatrix R;
    R.M[2][0] = DX;
    R.M[2][1] = DY;
    return R;
}

TMatrix CreateRotationMatrix(float Angle) {
    TMatrix R;
    const float C = std::cos(Angle), S = std::sin(Angle);
    R.M[0][0] = C;
    R.M[0][1] = S;
    R.M[1][0] = -S;
    R.M[1][1] = C;
    return R;
}

TMatrix CreateScaleMatrix(float SX, float SY) {
    TMatrix R;
    R.M[0][0] = SX;
    R.M[1][1] = SY;
    return R;
}

TMatrix MatrixMultiply(const TMatrix& M1, const TMatrix& M2) {
    TMatrix R;
    for (int I = 0; I < 3; ++I)
        for (int J = 0; J < 3; ++J) {
            float Sum = 0;
            for (int K = 0; K < 3; ++K) Sum += M1.M[I][K] * M2.M[K][J];
            R.M[I][J] = Sum;
        }
    return R;
}

// ---------------------------------------------------------------------------------------------------
// The text path

QPaintDevice* vekTextDevice() {
    // 72 dpi: a point of this device is one canvas unit, so fonts can carry fractional unit sizes.
    static QImage Device = [] {
        QImage Image(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int DotsPerMeter = qRound(72 / 0.0254);
        Image.setDotsPerMeterX(DotsPerMeter);
        Image.setDotsPerMeterY(DotsPerMeter);
        return Image;
    }();
    return &Device;
}

QFont vekMakeQFont(const QString& Family, double PixelSize, TFontStyles Style) {
    QFont Font(Family.isEmpty() ? QStringLiteral("Arial") : Family);
    // A size of 0 or less, or not a number, would make Qt pick its own default; keep text visible.
    // Font files draw below 65536 units of the text device: a larger size would be shaped by a font
    // engine without any font file behind it.
    Font.setPointSizeF(PixelSize > 0.01 && std::isfinite(PixelSize) ? std::min(PixelSize, vekMostFontSize)
                                                                    : 0.01);
    Font.setHintingPreference(QFont::PreferNoHinting);
    Font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferQuality));
    Font.setKerning(true);
    Font.setBold(Style.Contains(fsBold));
    Font.setItalic(Style.Contains(fsItalic));
    Font.setUnderline(Style.Contains(fsUnderline));
    Font.setStrikeOut(Style.Contains(fsStrikeout));
    // Any letter spacing makes the shaper leave ligatures out; 100 percent keeps every advance.
    Font.setLetterSpacing(QFont::PercentageSpacing, 100);
    return Font;
}

const double vekItalicShear = std::tan(10.0);

bool vekSlantsUprightFace(const QFont& Font) {
    if (!Font.italic()) return false;
    // Asked for every text drawn italic: the family's faces are looked up once.
    static QMutex Lock;
    static QHash<QString, bool> Upright;
    const QMutexLocker Locker(&Lock);
    const auto Found = Upright.constFind(Font.family());
    if (Found != Upright.constEnd()) return *Found;
    const QString Family = QFontInfo(Font).family();
    bool NoSlantedFace = true;
    for (const QString& Style : QFontDatabase::styles(Family))
        if (QFontDatabase::font(Family, Style, 12).style() != QFont::StyleNormal) NoSlantedFace = false;
    Upright.insert(Font.family(), NoSlantedFace);
    return NoSlantedFace;
}

namespace {
namespace vekgraphics_text {

// Line ends of any convention become the layout's line separator.
QString PrepareLayoutText(const QString& Text) {
    QString Result = Text;
    Result.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    Result.replace(u'\r', QChar::LineSeparator);
    Result.replace(u'\n', QChar::LineSeparator);
    return Result;
}

Qt::Alignment HorizontalAlignment(TTextAlign Align) {
    switch (Align) {
    case TTextAlign::Center: return Qt::AlignHCenter;
    case TTextAlign::Trailing: return Qt::AlignRight | Qt::AlignAbsolute;
    case TTextAlign::Leading: break;
    }
    return Qt::AlignLeft | Qt::AlignAbsolute;
}

// The options of TvekTextFrame's unwrapped line with leading alignment, left to right.
const QTextOption& LineOption() {
    static const QTextOption Option = [] {
        QTextOption O;
        O.setUseDesignMetrics(true);
        O.setWrapMode(QTextOption::NoWrap);
        O.setAlignment(HorizontalAlignment(TTextAlign::Leading));
        O.setTextDirection(Qt::LeftToRight);
        return O;
    }();
    return Option;
}

// Plain characters ending in no blank: a line of such a text has nothing its layout leaves out of its
// width (trailing blanks, tabs, soft hyphens, line ends, objects).
bool PlainLine(const QString& Text) {
    if (Text.isEmpty() || Text.back() == u' ' || Text.back() == QChar(0xA0)) return false;
    for (QChar C : Text)
        if (!vekIsPlainChar(C.unicode())) return false;
    return true;
}

// How far any glyph of Font's own face reaches right of its origin (0 when none does), or -1 when a
// plain character is not in the face, so that another face would draw it. The unwrapped line of a plain
// text is as wide as the advances of its glyphs plus how far its last glyph reaches past its advance:
// no more than this, as no advance is negative.
double PlainReach(const QFont& Font) {
    const QRawFont Raw = QRawFont::fromFont(QFont(Font, vekTextDevice()));
    if (!Raw.isValid()) return -1;
    for (char16_t C = 0x21; C <= 0xFF; ++C)
        if (vekIsPlainChar(C) && C != 0xA0 && !Raw.supportsCharacter(QChar(C))) return -1;
    const QByteArray Maxp = Raw.fontTable("maxp");
    if (Maxp.size() < 6) return -1;
    const int Glyphs = (uchar(Maxp[4]) << 8) | uchar(Maxp[5]);
    double Reach = 0;
    for (int G = 0; G < Glyphs; ++G) {
        const QRectF Box = Raw.boundingRect(quint32(G));
        Reach = std::max(Reach, Box.x() + Box.width());
    }
    return Reach;
}

} // namespace vekgraphics_text
} // namespace

QString vekLayoutText(const QString& Text) {
    return vekgraphics_text::PrepareLayoutText(Text);
}

void vekLayOutLines(QTextLayout& Layout, double BoxWidth, bool WordWrap, TTextAlign Align, bool RightToLeft) {
    QTextOption Option;
    Option.setUseDesignMetrics(true);
    Option.setWrapMode(WordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    Option.setAlignment(vekgraphics_text::HorizontalAlignment(Align));
    Option.setTextDirection(RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    Layout.setTextOption(Option);
    const double Width = std::isfinite(BoxWidth) ? std::clamp(BoxWidth, 0.0, 1.0e7) : 0.0;
    double Y = 0;
    Layout.beginLayout();
    for (QTextLine Line = Layout.createLine(); Line.isValid(); Line = Layout.createLine()) {
        Line.setLeadingIncluded(true);
        Line.setLineWidth(Width);
        Line.setPosition(QPointF(0, Y));
        Y += Line.height();
    }
    Layout.endLayout();
}

TvekTextFrame::TvekTextFrame(const QString& Text, const QFont& Font, double BoxWidth, bool WordWrap,
                             TTextAlign Align, bool RightToLeft)
    : FLayout(vekLayoutText(Text), Font, vekTextDevice()) {
    if (vekSlantsUprightFace(Font)) {
        // The upright face is shaped (a slant moves no advance) and Draw leans it, rather than the font
        // engine's own lighter slant.
        QFont Upright(Font, vekTextDevice());
        Upright.setItalic(false);
        FLayout.setFont(Upright);
        FShear = vekItalicShear;
    }
    FLayout.setCacheEnabled(true);
    vekLayOutLines(FLayout, BoxWidth, WordWrap, Align, RightToLeft);
    for (int I = 0; I < FLayout.lineCount(); ++I) {
        const QTextLine Line = FLayout.lineAt(I);
        FWidth = std::max(FWidth, double(Line.naturalTextWidth()));
        FHeight = Line.y() + Line.ascent() + Line.descent();
    }
}

int TvekTextFrame::LineCount() const {
    return FLayout.lineCount();
}

int TvekTextFrame::LineStart(int Index) const {
    return FLayout.lineAt(Index).textStart();
}

int TvekTextFrame::LineLength(int Index) const {
    return FLayout.lineAt(Index).textLength();
}

QRectF TvekTextFrame::LineRect(int Index) const {
    return FLayout.lineAt(Index).naturalTextRect();
}

QList<QGlyphRun> TvekTextFrame::LineGlyphRuns(int Index) const {
    return FLayout.lineAt(Index).glyphRuns();
}

void TvekTextFrame::Draw(QPainter& Painter, QPointF Origin, const QColor& Color) const {
    // Glyph runs carry the glyph positions of this layout, so the painter's device and transform only
    // change how they are rasterized, never where they go.
    const QPen OldPen = Painter.pen();
    Painter.setPen(Color);
    for (int I = 0; I < FLayout.lineCount(); ++I) {
        const QTextLine Line = FLayout.lineAt(I);
        const QList<QGlyphRun> Runs = Line.glyphRuns();
        if (FShear != 0) {
            // Leaning about the line's baseline keeps the baseline where it was laid out.
            const double Baseline = Origin.y() + Line.y() + Line.ascent();
            Painter.save();
            Painter.setTransform(QTransform(1, 0, -FShear, 1, FShear * Baseline, 0), true);
        }
        for (const QGlyphRun& Run : Runs) Painter.drawGlyphRun(Origin, Run);
        if (FShear != 0) Painter.restore();
    }
    Painter.setPen(OldPen);
}

double vekVerticalOffset(const QRectF& Rect, double TextHeight, TTextAlign VAlign) {
    switch (VAlign) {
    case TTextAlign::Center: return (Rect.height() - TextHeight) / 2;
    case TTextAlign::Trailing: return Rect.height() - TextHeight;
    case TTextAlign::Leading: break;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------------
// TCanvas

TCanvas::TCanvas(QPaintDevice* Device) : FDevice(Device) {}

TCanvas::TCanvas(QPainter* Painter) : FExternalPainterPtr(Painter), FExternalPainter(true) {}

TCanvas::~TCanvas() {
    if (FPainter) EndScene();
}

bool TCanvas::BeginScene() {
    if (FPainter) return true;
    if (FExternalPainter) {
        if (!FExternalPainterPtr || !FExternalPainterPtr->isActive()) return false;
        FPainter = FExternalPainterPtr;
        FPainter->save();
    } else {
        if (!FDevice) return false;
        FOwnPainter = std::make_unique<QPainter>();
        if (!FOwnPainter->begin(FDevice)) {
            FOwnPainter.reset();
            return false;
        }
        FPainter = FOwnPainter.get();
    }
    FPainter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                             QPainter::SmoothPixmapTransform);
    FBaseTransform = FPainter->transform();
    FMatrix = TMatrix();
    FStateCount = 0;
    return true;
}

void TCanvas::EndScene() {
    if (!FPainter) return;
    if (FExternalPainter) {
        // Unwind what this scene saved on the caller's painter.
        for (size_t I = 0; I < FStateCount; ++I) FPainter->restore();
        FPainter->restore();
    } else {
        FOwnPainter->end();
        FOwnPainter.reset();
    }
    FStateCount = 0;
    FPainter = nullptr;
}

int TCanvas::Width() const {
    const QPaintDevice* D =
        FDevice ? FDevice : (FExternalPainterPtr ? FExternalPainterPtr->device() : nullptr);
    return D ? D->width() : 0;
}

int TCanvas::Height() const {
    const QPaintDevice* D =
        FDevice ? FDevice : (FExternalPainterPtr ? FExternalPainterPtr->device() : nullptr);
    return D ? D->height() : 0;
}

void TCanvas::ApplyTransform() {
    if (FPainter) FPainter->setTransform(FMatrix.ToTransform() * FBaseTransform);
}

void TCanvas::SetMatrix(const TMatrix& M) {
    FMatrix = M;
    ApplyTransform();
}

void TCanvas::MultiplyMatrix(const TMatrix& M) {
    FMatrix = MatrixMultiply(M, FMatrix);
    ApplyTransform();
}

namespace {

// A list or text copied only when it is not the same already: nearly every saved state holds the font
// family and dashes of the one before, and copying them counts references for nothing.
template <typename T> void AssignUnlessSame(T& To, const T& From) {
    if (To.constData() != From.constData() || To.size() != From.size()) To = From;
}

void AssignFont(TFont& To, const TFont& From) {
    AssignUnlessSame(To.Family, From.Family);
    To.Size = From.Size;
    To.Style = From.Style;
}

void AssignStroke(TStrokeBrush& To, const TStrokeBrush& From) {
    To.Kind = From.Kind;
    To.Color = From.Color;
    To.Thickness = From.Thickness;
    To.Cap = From.Cap;
    To.Join = From.Join;
    To.Dash = From.Dash;
    AssignUnlessSame(To.CustomDash, From.CustomDash);
    To.DashOffset = From.DashOffset;
}

} // namespace

int TCanvas::SaveState() {
    // A state restored keeps its slot for the next save: every text saves and restores a few.
    if (FStateCount == FStates.size()) FStates.emplace_back();
    TSavedState& S = FStates[FStateCount++];
    S.Matrix = FMatrix;
    AssignFont(S.Font, Font);
    S.Fill = Fill;
    AssignStroke(S.Stroke, Stroke);
    if (FPainter) FPainter->save();
    S.PainterSaved = FPainter != nullptr;
    return int(FStateCount) - 1;
}

void TCanvas::RestoreState(int State) {
    if (State < 0 || State >= int(FStateCount)) return;
    while (int(FStateCount) > State) {
        const TSavedState& S = FStates[FStateCount - 1];
        if (S.PainterSaved && FPainter) FPainter->restore();
        FMatrix = S.Matrix;
        AssignFont(Font, S.Font);
        Fill = S.Fill;
        AssignStroke(Stroke, S.Stroke);
        --FStateCount;
    }
    ApplyTransform();
}

void TCanvas::IntersectClipRect(const QRectF& Rect) {
    if (FPainter) FPainter->setClipRect(Rect, Qt::IntersectClip);
}

void TCanvas::ExcludeClipRect(const QRectF& Rect) {
    if (!FPainter) return;
    QPainterPath Base;
    if (FPainter->hasClipping())
        Base = FPainter->clipPath();
    else
        Base.addRect(FPainter->transform().inverted().mapRect(QRectF(0, 0, Width(), Height())));
    QPainterPath Hole;
    Hole.addRect(Rect);
    FPainter->setClipPath(Base.subtracted(Hole));
}

void TCanvas::ResetClipRect() {
    if (FPainter) FPainter->setClipping(false);
}

bool TCanvas::PrepareStroke(float Opacity) {
    if (!FPainter || Stroke.Kind == bkNone || Opacity <= 0) return false;
    QColor C = AlphaColorToQColor(Stroke.Color);
    C.setAlphaF(std::clamp(float(C.alphaF()) * Opacity, 0.0f, 1.0f));
    QPen Pen(C);
    Pen.setWidthF(std::max(0.0f, Stroke.Thickness));
    Pen.setCapStyle(Stroke.Cap == scRound ? Qt::RoundCap : Qt::FlatCap);
    Pen.setJoinStyle(Stroke.Join == sjRound   ? Qt::RoundJoin
                     : Stroke.Join == sjBevel ? Qt::BevelJoin
                                              : Qt::MiterJoin);
    switch (Stroke.Dash) {
    case sdSolid: Pen.setStyle(Qt::SolidLine); break;
    case sdDash: Pen.setStyle(Qt::DashLine); break;
    case sdDot: Pen.setStyle(Qt::DotLine); break;
    case sdDashDot: Pen.setStyle(Qt::DashDotLine); break;
    case sdDashDotDot: Pen.setStyle(Qt::DashDotDotLine); break;
    case sdCustom:
        if (Stroke.CustomDash.size() >= 2) {
            Pen.setDashPattern(Stroke.CustomDash);
            Pen.setDashOffset(Stroke.DashOffset);
        }
        break;
    }
    FPainter->setPen(Pen);
    FPainter->setBrush(Qt::NoBrush);
    return true;
}

bool TCanvas::PrepareFill(float Opacity) {
    if (!FPainter || Fill.Kind == bkNone || Opacity <= 0) return false;
    QColor C = AlphaColorToQColor(Fill.Color);
    C.setAlphaF(std::clamp(float(C.alphaF()) * Opacity, 0.0f, 1.0f));
    FPainter->setPen(Qt::NoPen);
    FPainter->setBrush(C);
    return true;
}

void TCanvas::SetCustomDash(const QList<qreal>& Dash, float Offset) {
    Stroke.Dash = sdCustom;
    Stroke.CustomDash = Dash;
    Stroke.DashOffset = Offset;
}

void TCanvas::Clear(TAlphaColor Color) {
    if (!FPainter) return;
    FPainter->save();
    FPainter->resetTransform();
    FPainter->setClipping(false);
    FPainter->setCompositionMode(QPainter::CompositionMode_Source);
    FPainter->fillRect(QRect(0, 0, Width(), Height()), AlphaColorToQColor(Color));
    FPainter->restore();
}

void TCanvas::ClearRect(const QRectF& Rect, TAlphaColor Color) {
    if (!FPainter) return;
    FPainter->save();
    FPainter->setCompositionMode(QPainter::CompositionMode_Source);
    FPainter->fillRect(Rect, AlphaColorToQColor(Color));
    FPainter->restore();
}

void TCanvas::DrawLine(QPointF P1, QPointF P2, float Opacity) {
    if (PrepareStroke(Opacity)) FPainter->drawLine(P1, P2);
}

QPainterPath TCanvas::RectPath(const QRectF& Rect, float XRadius, float YRadius, TCorners Corners,
                               TCornerType CornerType) const {
    QPainterPath Path;
    const QRectF R = Rect.normalized();
    const double RX = std::min<double>(std::max(0.0f, XRadius), R.width() / 2);
    const double RY = std::min<double>(std::max(0.0f, YRadius), R.height() / 2);
    if (RX <= 0 || RY <= 0 || Corners.IsEmpty()) {
        Path.addRect(R);
        return Path;
    }
    const bool Round = CornerType == ctRound || CornerType == ctInnerRound;
    // Walks the corners clockwise from the top-left one; a corner not in Corners stays square.
    auto Corner = [&](TCorner C, QPointF At, QPointF From, QPointF To, double StartAngle) {
        if (!Corners.Contains(C)) {
            Path.lineTo(At);
            return;
        }
        Path.lineTo(From);
        if (Round)
            Path.arcTo(QRectF(At.x() - (At.x() > R.center().x() ? 2 * RX : 0),
                              At.y() - (At.y() > R.center().y() ? 2 * RY : 0), 2 * RX, 2 * RY),
                       StartAngle, -90);
        else
            Path.lineTo(To);
    };
    Path.moveTo(R.left(), R.top() + RY);
    Corner(crTopLeft, R.topLeft(), QPointF(R.left(), R.top() + RY), QPointF(R.left() + RX, R.top()), 180);
    Corner(crTopRight, R.topRight(), QPointF(R.right() - RX, R.top()), QPointF(R.right(), R.top() + RY), 90);
    Corner(crBottomRight, R.bottomRight(), QPointF(R.right(), R.bottom() - RY),
           QPointF(R.right() - RX, R.bottom()), 0);
    Corner(crBottomLeft, R.bottomLeft(), QPointF(R.left() + RX, R.bottom()),
           QPointF(R.left(), R.bottom() - RY), 270);
    Path.closeSubpath();
    return Path;
}

void TCanvas::FillRect(const QRectF& Rect, float XRadius, float YRadius, TCorners Corners, float Opacity,
                       TCornerType CornerType) {
    if (PrepareFill(Opacity)) FPainter->drawPath(RectPath(Rect, XRadius, YRadius, Corners, CornerType));
}

void TCanvas::DrawRect(const QRectF& Rect, float XRadius, float YRadius, TCorners Corners, float Opacity,
                       TCornerType CornerType) {
    if (PrepareStroke(Opacity)) FPainter->drawPath(RectPath(Rect, XRadius, YRadius, Corners, CornerType));
}

void TCanvas::DrawRectSides(const QRectF& Rect, float XRadius, float YRadius, TCorners Corners, float Opacity,
                            TSides Sides, TCornerType CornerType) {
    if (Sides == AllSides) {
        DrawRect(Rect, XRadius, YRadius, Corners, Opacity, CornerType);
        return;
    }
    if (!PrepareStroke(Opacity)) return;
    const QRectF R = Rect.normalized();
    if (Sides.Contains(sdTop)) FPainter->drawLine(R.topLeft(), R.topRight());
    if (Sides.Contains(sdLeft)) FPainter->drawLine(R.topLeft(), R.bottomLeft());
    if (Sides.Contains(sdBottom)) FPainter->drawLine(R.bottomLeft(), R.bottomRight());
    if (Sides.Contains(sdRight)) FPainter->drawLine(R.topRight(), R.bottomRight());
}

void TCanvas::FillEllipse(const QRectF& Rect, float Opacity) {
    if (PrepareFill(Opacity)) FPainter->drawEllipse(Rect);
}

void TCanvas::DrawEllipse(const QRectF& Rect, float Opacity) {
    if (PrepareStroke(Opacity)) FPainter->drawEllipse(Rect);
}

namespace {
namespace vekgraphics_arc {
QPainterPath ArcPath(QPointF Center, QPointF Radius, float StartAngle, float SweepAngle, bool Pie) {
    const QRectF Box(Center.x() - Radius.x(), Center.y() - Radius.y(), 2 * Radius.x(), 2 * Radius.y());
    QPainterPath Path;
    // Qt counts angles counter-clockwise on screen; the canvas counts them clockwise.
    if (Pie) {
        Path.moveTo(Center);
        Path.arcTo(Box, -StartAngle, -SweepAngle);
        Path.closeSubpath();
    } else {
        Path.arcMoveTo(Box, -StartAngle);
        Path.arcTo(Box, -StartAngle, -SweepAngle);
    }
    return Path;
}
} // namespace vekgraphics_arc
} // namespace

void TCanvas::FillArc(QPointF Center, QPointF Radius, float StartAngle, float SweepAngle, float Opacity) {
    if (PrepareFill(Opacity))
        FPainter->drawPath(vekgraphics_arc::ArcPath(Center, Radius, StartAngle, SweepAngle, true));
}

void TCanvas::DrawArc(QPointF Center, QPointF Radius, float StartAngle, float SweepAngle, float Opacity) {
    if (PrepareStroke(Opacity))
        FPainter->drawPath(vekgraphics_arc::ArcPath(Center, Radius, StartAngle, SweepAngle, false));
}

void TCanvas::FillPath(const QPainterPath& Path, float Opacity) {
    if (PrepareFill(Opacity)) FPainter->drawPath(Path);
}

void TCanvas::DrawPath(const QPainterPath& Path, float Opacity) {
    if (PrepareStroke(Opacity)) FPainter->drawPath(Path);
}

bool TCanvas::PtInPath(QPointF Point, const QPainterPath& Path) const {
    return Path.contains(Point);
}

void TCanvas::FillPolygon(const QPolygonF& Points, float Opacity) {
    if (PrepareFill(Opacity)) FPainter->drawPolygon(Points);
}

void TCanvas::DrawPolygon(const QPolygonF& Points, float Opacity) {
    if (PrepareStroke(Opacity)) FPainter->drawPolygon(Points);
}

void TCanvas::DrawBitmap(const QImage& Bitmap, const QRectF& SrcRect, const QRectF& DstRect, float Opacity,
                         bool HighSpeed) {
    if (!FPainter || Bitmap.isNull() || Opacity <= 0) return;
    FPainter->save();
    FPainter->setOpacity(std::min(1.0f, Opacity));
    FPainter->setRenderHint(QPainter::SmoothPixmapTransform, !HighSpeed);
    FPainter->drawImage(DstRect, Bitmap, SrcRect);
    FPainter->restore();
}

QFont TCanvas::CurrentQFont() {
    if (!FHasCachedFont || !(FCachedFontKey == Font)) {
        // Bound to the text device here, so that the layouts and metrics made for that device share
        // the font's data and the face Qt resolved for it, instead of each copying and resolving it again.
        FCachedFont = QFont(vekMakeQFont(Font.Family, Font.Size, Font.Style), vekTextDevice());
        FCachedFontKey = Font;
        FHasCachedFont = true;
    }
    return FCachedFont;
}

void TCanvas::FillText(const QRectF& Rect, const QString& Text, bool WordWrap, float Opacity,
                       TFillTextFlags Flags, TTextAlign TextAlign, TTextAlign VTextAlign) {
    if (!FPainter || Text.isEmpty() || Opacity <= 0) return;
    const TvekTextFrame Frame(Text, CurrentQFont(), Rect.width(), WordWrap, TextAlign,
                              Flags.Contains(ftRightToLeft));
    QColor C = AlphaColorToQColor(Fill.Color);
    C.setAlphaF(std::clamp(float(C.alphaF()) * Opacity, 0.0f, 1.0f));
    FPainter->save();
    FPainter->setClipRect(Rect, Qt::IntersectClip);
    Frame.Draw(*FPainter,
               QPointF(Rect.left(), Rect.top() + vekVerticalOffset(Rect, Frame.Height(), VTextAlign)), C);
    FPainter->restore();
}

void TCanvas::MeasureText(QRectF& Rect, const QString& Text, bool WordWrap, TFillTextFlags Flags,
                          TTextAlign TextAlign, TTextAlign /*VTextAlign*/) {
    if (Text.isEmpty()) return;
    const TvekTextFrame Frame(Text, CurrentQFont(), Rect.width(), WordWrap, TextAlign,
                              Flags.Contains(ftRightToLeft));
    Rect.setRight(Rect.left() + Frame.Width());
    Rect.setBottom(Rect.top() + Frame.Height());
}

namespace {

std::atomic<std::uint64_t> FontGeneration{0};

// The widths one thread has measured, for the few fonts it used last. A width depends only on the font
// and the text (always laid out for vekTextDevice()), so a kept width is the one a new layout would give.
class TTextWidthCache {
public:
    // What is known of a text's width: it lies from Low to High; the width itself when they are equal.
    struct TSpan {
        double Low, High;
    };

    const TSpan* Find(const TFont& Font, const QString& Text) {
        Sync();
        TEntry* E = Lookup(Font);
        if (E == nullptr) return nullptr;
        auto It = E->Widths.find(Text);
        return It == E->Widths.end() ? nullptr : &It.value();
    }

    void Add(const TFont& Font, const QString& Text, TSpan Span) {
        TEntry* E = Entry(Font);
        // Unique texts (record numbers, names) must not grow it without bound.
        if (E->Widths.size() >= MaxTexts) E->Widths.clear();
        E->Widths.insert(Text, Span);
    }

    // PlainReach of Font, found once the font has laid out enough texts to make it pay.
    double Reach(const TFont& Font, const std::function<QFont()>& QtFont) {
        TEntry* E = Entry(Font);
        if (E->Reach == ReachUnknown && ++E->NewTexts > TextsBeforeReach)
            E->Reach = vekgraphics_text::PlainReach(QtFont());
        return E->Reach;
    }

    // The most a line of Text can be wide in Font, or -1 when that is not known. The bound of a font is
    // found once it has been asked for a few texts, and kept for more fonts than the widths are.
    template <class F> double MostWidth(const TFont& Font, const QString& Text, F QtFont) {
        Sync();
        TBoundSlot* S = &FBounds[FBoundLast];
        if (!(S->Used && S->Font == Font)) {
            S = nullptr;
            for (std::size_t I = 0; I < FBounds.size() && S == nullptr; ++I)
                if (FBounds[I].Used && FBounds[I].Font == Font) {
                    S = &FBounds[I];
                    FBoundLast = I;
                }
            if (S == nullptr) {
                FBoundLast = FBoundNext;
                FBoundNext = (FBoundNext + 1) % FBounds.size();
                S = &FBounds[FBoundLast];
                *S = TBoundSlot();
                S->Font = Font;
                S->Used = true;
            }
        }
        if (!S->Known) {
            if (++S->Asked < AskedBeforeBound) return -1;
            S->Bound = TvekPlainBound::ForFont(QtFont());
            S->Known = true;
        }
        return S->Bound.LineWidth(Text);
    }

private:
    static constexpr qsizetype MaxTexts = 4096;
    // Finding the reach looks at every glyph of the face, the work of some hundred layouts.
    static constexpr int TextsBeforeReach = 256;
    static constexpr double ReachUnknown = -2;
    struct TEntry {
        TFont Font;
        bool Used = false;
        QHash<QString, TSpan> Widths;
        int NewTexts = 0;
        double Reach = ReachUnknown;
    };
    // Reading a face's tables costs some dozen layouts.
    static constexpr int AskedBeforeBound = 16;
    struct TBoundSlot {
        TFont Font;
        bool Used = false, Known = false;
        int Asked = 0;
        TvekPlainBound Bound;
    };

    TEntry* Entry(const TFont& Font) {
        Sync();
        TEntry* E = Lookup(Font);
        if (E == nullptr) {
            // The slot used longest ago gives way.
            E = &FEntries[FNext];
            FNext = (FNext + 1) % FEntries.size();
            *E = TEntry();
            E->Font = Font;
            E->Used = true;
        }
        return E;
    }

    void Sync() {
        const std::uint64_t G = FontGeneration.load(std::memory_order_acquire);
        if (G == FGeneration) return;
        for (TEntry& E : FEntries) E = TEntry();
        for (TBoundSlot& S : FBounds) S = TBoundSlot();
        FGeneration = G;
    }

    TEntry* Lookup(const TFont& Font) {
        for (TEntry& E : FEntries)
            if (E.Used && E.Font == Font) return &E;
        return nullptr;
    }

    std::array<TEntry, 8> FEntries;
    std::size_t FNext = 0;
    std::array<TBoundSlot, 32> FBounds;
    std::size_t FBoundNext = 0, FBoundLast = 0;
    std::uint64_t FGeneration = 0;
};

// Below this a float holds a width in 64ths exactly (a kept width is a float), and shaping's sums in
// 26.6 fixed point are far from overflowing.
constexpr double MostBoundedWidth = 262144;

TTextWidthCache& WidthCache() {
    thread_local TTextWidthCache Cache;
    return Cache;
}

} // namespace

void vekFontsChanged() {
    FontGeneration.fetch_add(1, std::memory_order_acq_rel);
}

float TCanvas::TextWidth(const QString& Text) {
    if (Text.isEmpty()) return 0;
    TTextWidthCache& Cache = WidthCache();
    const TTextWidthCache::TSpan* Kept = Cache.Find(Font, Text);
    if (Kept != nullptr && Kept->Low == Kept->High) return float(Kept->Low);
    const float Width =
        float(TvekTextFrame(Text, CurrentQFont(), 1.0e7, false, TTextAlign::Leading, false).Width());
    Cache.Add(Font, Text, {Width, Width});
    return Width;
}

bool TCanvas::TextFits(const QString& Text, double Width) {
    if (Text.isEmpty()) return 0 <= Width;
    TTextWidthCache& Cache = WidthCache();
    // Most texts fit with room to spare: no shaping needed to tell, as the layout's width is no more
    // than the bound, and the fit that shaping would find follows the layout's width.
    if (Text.back() != u' ' && Text.back() != QChar(0xA0)) {
        const double Most = Cache.MostWidth(Font, Text, [this] { return CurrentQFont(); });
        if (Most >= 0 && Most <= Width && Most < MostBoundedWidth) return true;
    }
    const TTextWidthCache::TSpan* Kept = Cache.Find(Font, Text);
    TTextWidthCache::TSpan Found{};
    if (Kept == nullptr && vekgraphics_text::PlainLine(Text)) {
        const double Reach = Cache.Reach(Font, [this] { return CurrentQFont(); });
        if (Reach >= 0) {
            // The advances are the width of the layout's line without its last glyph's overhang, which is
            // between none and the face's reach. Sums of 64ths, they are exact in a double.
            const double Advance = QFontMetricsF(CurrentQFont(), vekTextDevice())
                                       .horizontalAdvance(Text, vekgraphics_text::LineOption());
            Found = {Advance, Advance + Reach};
            Cache.Add(Font, Text, Found);
            Kept = &Found;
        }
    }
    if (Kept != nullptr) {
        if (Kept->High <= Width) return true;
        if (Kept->Low > Width) return false;
    }
    return TextWidth(Text) <= Width;
}

float TCanvas::TextHeight(const QString& Text) {
    // An empty text still has the height of one line of the font.
    const QString Probe = Text.isEmpty() ? QStringLiteral(" ") : Text;
    return float(TvekTextFrame(Probe, CurrentQFont(), 1.0e7, false, TTextAlign::Leading, false).Height());
}

TBitmapCanvas::TBitmapCanvas(int Width, int Height)
    : TCanvas(static_cast<QPaintDevice*>(nullptr)),
      FImage(std::max(1, Width), std::max(1, Height), QImage::Format_ARGB32_Premultiplied) {
    FImage.fill(Qt::transparent);
    SetDevice(&FImage);
}

TBitmapCanvas::~TBitmapCanvas() {
    EndScene();
}

} // namespace vekora
