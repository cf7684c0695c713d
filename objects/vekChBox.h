#pragma once
// A check mark or cross whose state comes from a data field, an expression, or the stored Checked.

#include "core/objects/vekViews.h"
#include "rtl/Component.h"

namespace vekora {

VEK_ENUM(TvekCheckStyle, csCross, csCheck, csLineCross, csPlus)
VEK_ENUM(TvekUncheckStyle, usEmpty, usCross, usLineCross, usMinus)

class TvekCheckBoxView : public TvekView {
    VEK_CLASS(TvekCheckBoxView, TvekView)
public:
    explicit TvekCheckBoxView(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;
    void Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
              long double OffsetY) override;
    // A data field decides first (null counts as unchecked), then the expression.
    void GetData() override;
    QString Diff(TvekComponent* AComponent) override;

    bool FChecked = true;
    TAlphaColor FCheckColor = TAlphaColor(0xFF000000u);
    TvekCheckStyle FCheckStyle = csCross;
    TvekUncheckStyle FUncheckStyle = usEmpty;
    QString FExpression;

private:
    void DrawCheck();
};

// Lets applications refer to the check-box module.
class TvekCheckBoxObject : public TComponent {
    VEK_CLASS(TvekCheckBoxObject, TComponent)
public:
    explicit TvekCheckBoxObject(TComponent* AOwner) : TComponent(AOwner) {}
};

} // namespace vekora
