/*
 * Registers the two mark enums with a script, their quoted names in the same order as the
 * declarations, and then the check-box view as a TvekView.
 */
#include "objects/vekChBoxRTTI.h"
#include "objects/vekChBox.h"

namespace vekora {

TvekCheckBoxFunctions::TvekCheckBoxFunctions(TtlScript* AScript) : TtlRTTIModule(AScript) {
    AScript->AddEnum(QStringLiteral("TvekCheckStyle"),
                     QStringLiteral("csCross, csCheck, csLineCross, csPlus"));
    AScript->AddEnum(QStringLiteral("TvekUncheckStyle"),
                     QStringLiteral("usEmpty, usCross, usLineCross, usMinus"));
    AScript->AddClass(TvekCheckBoxView::StaticClass(), QStringLiteral("TvekView"));
}

} // namespace vekora
