#pragma once
// A rectangle filled with a colour gradient in one of six patterns, with the view's frame over it.

#include "core/objects/vekViews.h"
#include "rtl/Component.h"

namespace vekora {

VEK_ENUM(TvekGradientStyle, gsHorizontal, gsVertical, gsElliptic, gsRectangle, gsVertCenter, gsHorizCenter)

class TvekGradientView : public TvekView {
    VEK_CLASS(TvekGradientView, TvekView)
public:
    explicit TvekGradientView(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;
    void Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
              long double OffsetY) override;
    QString Diff(TvekComponent* AComponent) override;

    // Step I of N between the begin and end colours, byte by byte (alpha ignored), opaque.
    static TAlphaColor Interpolate(TAlphaColor Begin, TAlphaColor End, int I, int N);
    // The colour in the middle of the gradient; the view's own colour is stored but not drawn.
    TAlphaColor GetColor() const { return Interpolate(FBeginColor, FEndColor, 127, 255); }
    void SetColor(TAlphaColor Value) { TvekView::SetColor(Value); }

    TAlphaColor FBeginColor = TAlphaColor(0xFFFFFFFFu);
    TAlphaColor FEndColor = TAlphaColor(0xFF808080u);
    TvekGradientStyle FStyle = gsHorizontal;
};

// Lets applications refer to the gradient module.
class TvekGradientObject : public TComponent {
    VEK_CLASS(TvekGradientObject, TComponent)
public:
    explicit TvekGradientObject(TComponent* AOwner) : TComponent(AOwner) {}
};

} // namespace vekora
