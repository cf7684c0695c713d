#include "core/report/vekCoreLibrary.h"

#include "core/bindings/tl_iformsrtti.h"
#include "core/data/vekDataSets.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekFrames.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekShapes.h"
#include "core/platform/vekFMX.h"
#include "core/report/vekReport.h"
#include "core/report/vekStyles.h"
#include "rtl/TypInfo.h"

namespace vekora {

void vekRegisterCore() {
    static bool Done = false;
    if (Done) return;
    Done = true;
    vekRegisterBandClasses();
    vekRegisterPageClasses();
    vekRegisterShapeClasses();
    vekRegisterDataSetClasses();
    vekRegisterFMXClasses();
    // The script bindings bring the dialog and dot-matrix classes with them.
    vekRegisterScriptBindings();
    RegisterClasses({TvekReport::StaticClass(), TvekCustomMemoView::StaticClass(),
                     TvekMemoView::StaticClass(), TvekSysMemoView::StaticClass(),
                     TvekCustomLineView::StaticClass(), TvekFrame::StaticClass(),
                     TvekHighlight::StaticClass(), TvekStyleItem::StaticClass()});
    // Styles of a report carry frames; a program may have put its own frame class there.
    if (vekStyleFrameFactory == nullptr)
        vekStyleFrameFactory = []() -> TPersistent* { return new TvekFrame; };
}

} // namespace vekora
