/*
 * Paints a view filled with a blend between two colours, then its frame. Draw picks a pattern by
 * style and builds it from solid shapes: adjoining bands, nested rectangles or ellipses painted
 * from the outside in, or mirrored bands running from two edges to the middle. Interpolate
 * supplies each shape's colour from its step number and the step total. Diff writes out the
 * colours and style that differ from another view's.
 */
#include "objects/vekGradient.h"
#include "core/platform/Graphics.h"
#include "core/platform/vekRes.h"
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <algorithm>
#include <cmath>

namespace vekora {

namespace {
// Bands of a centred gradient: one a pixel up to this many, wider beyond (a colour has 256 steps).
constexpr int kMostCenterSteps = 4096;
// The elliptic gradient's own picture holds at most this many pixels.
constexpr double kMostEllipticPixels = 4'000'000;
} // namespace

TvekGradientView::TvekGradientView(TComponent* AOwner) : TvekView(AOwner) {}

void TvekGradientView::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekGradientView;
    // The cast to qint32 keeps the colour's bits but makes the number signed: 0xFFFFFFFF becomes
    // -1, the same form Diff writes.
    P.Prop(QStringLiteral("BeginColor"), &C::FBeginColor, &C::FBeginColor)
        .Type(QStringLiteral("TAlphaColor"))
        .Default(qint64(qint32(0xFFFFFFFFu)));
    P.Prop(QStringLiteral("EndColor"), &C::FEndColor, &C::FEndColor)
        .Type(QStringLiteral("TAlphaColor"))
        .Default(qint64(qint32(0xFF808080u)));
    P.Prop(QStringLiteral("Style"), &C::FStyle, &C::FStyle).Default(gsHorizontal);
    PublishFrame(P);
    P.Prop(QStringLiteral("Color"), &C::GetColor, &C::SetColor).Type(QStringLiteral("TAlphaColor"));
}

QString TvekGradientView::GetDescription() {
    return vekResources().Get(QStringLiteral("obGrad"));
}

// Blends red, green and blue separately and makes the result opaque, whatever alpha the ends have.
// I = 0 gives Begin's channels and I = N gives End's; N must not be 0. Division drops the
// fraction: from 255 to 128 with I = 128 and N = 255, the change is -63, giving 192.
TAlphaColor TvekGradientView::Interpolate(TAlphaColor Begin, TAlphaColor End, int I, int N) {
    quint32 Result = 0xFF000000u;
    for (int Shift = 0; Shift <= 16; Shift += 8) {
        const int B = int((quint32(Begin) >> Shift) & 0xFF), E = int((quint32(End) >> Shift) & 0xFF);
        Result |= quint32(B + (I * (E - B)) / N) << Shift;
    }
    return TAlphaColor(Result);
}

void TvekGradientView::Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
                            long double OffsetY) {
    BeginDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    const int X = FX, Y = FY, W = FDX, H = FDY;
    Canvas->Fill.Kind = bkSolid;
    const auto Fill = [&](double L, double T, double R, double B, TAlphaColor C) {
        Canvas->Fill.Color = C;
        Canvas->FillRect(QRectF(QPointF(L, T), QPointF(R, B)), 0, 0, AllCorners, 1);
    };
    const auto Step = [&](int I, int N) { return Interpolate(FBeginColor, FEndColor, I, N); };
    switch (FStyle) {
    case gsHorizontal:
        // Each band ends where the next begins, so rounding leaves no gaps, and the last ends
        // exactly at W. With W = 100, bands 0 and 1 have no width and band 2 covers pixel 0 to 1.
        // The 64-bit product keeps a large W from overflowing.
        for (int I = 0; I <= 255; ++I)
            Fill(X + double((qint64(I) * W) / 256), Y, X + double((qint64(I + 1) * W) / 256), double(Y) + H,
                 Step(I, 255));
        break;
    case gsVertical:
        for (int I = 0; I <= 255; ++I)
            Fill(X, Y + double((qint64(I) * H) / 256), double(X) + W, Y + double((qint64(I + 1) * H) / 256),
                 Step(I, 255));
        break;
    case gsRectangle: {
        double L = X, T = Y, R = double(X) + W, B = double(Y) + H;
        const double DX = (W / 2.0) / 255, DY = (H / 2.0) / 255;
        for (int I = 0; I <= 255; ++I) {
            L += DX, T += DY, R -= DX, B -= DY;
            Fill(std::trunc(L), std::trunc(T), std::trunc(R), std::trunc(B), Step(I, 255));
        }
        break;
    }
    case gsElliptic: {
        // Keeps the division below from meeting a zero area; the break leaves only the switch, so
        // the frame is still drawn.
        if (W <= 0 || H <= 0) break;
        // Drawn apart and copied in: the outer ellipses reach beyond the area. A huge area is drawn
        // smaller and stretched, as its picture would not fit in memory.
        const double Shrink = std::min(1.0, std::sqrt(kMostEllipticPixels / (double(W) * H)));
        // An area of 4000 by 4000 gives Shrink 0.5 and a 2000 by 2000 picture; the lower bound of
        // 1 keeps a very thin area from losing a side.
        const int IW = std::max(1, int(W * Shrink)), IH = std::max(1, int(H * Shrink));
        QImage Image(IW, IH, QImage::Format_ARGB32_Premultiplied);
        if (Image.isNull()) break;
        Image.fill(QColor::fromRgba(quint32(FBeginColor) | 0xFF000000u));
        {
            QPainter Painter(&Image);
            Painter.setPen(Qt::NoPen);
            // The ellipses start a quarter of the size outside each edge, so that the first one
            // covers the corners too. With IW = 620, DX is 3 and L reaches the centre, 310, after
            // 155 steps; the last round passes it, to L = 313 and R = 307, which normalized()
            // swaps back.
            double L = -IW / 4.0, T = -IH / 4.0, R = IW + IW / 4.0, B = IH + IH / 4.0;
            const double DX = (IW / 4.0 + IW / 2.0) / 155, DY = (IH / 4.0 + IH / 2.0) / 155;
            for (int I = 0; I <= 155; ++I) {
                L += DX, T += DY, R -= DX, B -= DY;
                Painter.setBrush(QColor::fromRgba(quint32(Step(I, 155))));
                Painter.drawEllipse(QRectF(QPointF(int(L), int(T)), QPointF(int(R), int(B))).normalized());
            }
        }
        Canvas->DrawBitmap(Image, QRectF(0, 0, IW, IH), QRectF(X, Y, W, H), 1);
        break;
    }
    case gsVertCenter: {
        const int Half = H / 2;
        // An area too low for two halves has no centre line to grade toward.
        if (Half == 0) {
            // A total of 1 avoids dividing by zero, and step 0 gives the begin colour.
            Fill(X, Y, X + W, Y + H, Step(0, 1));
            break;
        }
        // A band a pixel high each, or as many bands as colours can differ over a huge area.
        const int Steps = std::min(Half, kMostCenterSteps);
        for (int I = 0; I <= Steps; ++I) {
            const double A = double(qint64(I) * Half / Steps), B = double(qint64(I + 1) * Half / Steps);
            Fill(X, Y + A, double(X) + W, Y + B, Step(I, Steps));
            Fill(X, double(Y) + H - B + 1, double(X) + W, double(Y) + H - A + 1, Step(I, Steps));
        }
        break;
    }
    case gsHorizCenter: {
        const int Half = W / 2;
        if (Half == 0) {
            Fill(X, Y, X + W, Y + H, Step(0, 1));
            break;
        }
        const int Steps = std::min(Half, kMostCenterSteps);
        for (int I = 0; I <= Steps; ++I) {
            const double A = double(qint64(I) * Half / Steps), B = double(qint64(I + 1) * Half / Steps);
            Fill(X + A, Y, X + B, double(Y) + H, Step(I, Steps));
            Fill(double(X) + W - B + 1, Y, double(X) + W - A + 1, double(Y) + H, Step(I, Steps));
        }
        break;
    }
    }
    // Drawn last so that the fill does not cover the frame.
    DrawFrame();
}

QString TvekGradientView::Diff(TvekComponent* AComponent) {
    QString Result = inherited::Diff(AComponent);
    auto* Source = dynamic_cast<TvekGradientView*>(AComponent);
    if (Source == nullptr) return Result;
    if (FBeginColor != Source->FBeginColor)
        Result += vekViewAttr(QStringLiteral("BeginColor"), QString::number(qint32(FBeginColor)));
    if (FEndColor != Source->FEndColor)
        Result += vekViewAttr(QStringLiteral("EndColor"), QString::number(qint32(FEndColor)));
    if (FStyle != Source->FStyle)
        Result += vekViewAttr(QStringLiteral("Style"), QString::number(int(FStyle)));
    return Result;
}

} // namespace vekora
