/*
 * Tells a script engine about the gradient view: the pattern enumeration is added first, then the
 * class with TvekView as its parent.
 */
#include "objects/vekGradientRTTI.h"
#include "objects/vekGradient.h"

namespace vekora {

TvekGradientFunctions::TvekGradientFunctions(TtlScript* AScript) : TtlRTTIModule(AScript) {
    AScript->AddEnum(
        QStringLiteral("TvekGradientStyle"),
        QStringLiteral("gsHorizontal, gsVertical, gsElliptic, gsRectangle, gsVertCenter, gsHorizCenter"));
    AScript->AddClass(TvekGradientView::StaticClass(), QStringLiteral("TvekView"));
}

} // namespace vekora
