/*
 * Registers the gradient, check box, chart, cross and dialog control classes in one pass guarded
 * by a static. Views and controls for the object collection go through RegisterObject1,
 * RegisterClasses takes lists of classes, and the script bindings are passed on as RTTI modules.
 * The core registration runs before all of these and the template converter is installed after
 * them, so new registrations belong between the two.
 */
#include "objects/vekObjectsRegister.h"
#include "core/bindings/vekClassRTTI.h"
#include "core/designer/vekDsgnIntf.h"
#include "core/report/vekCoreLibrary.h"
#include "objects/ConverterVK3toVKFMX.h"
#include "objects/chart/tl_ichartrtti.h"
#include "objects/chart/vekChart.h"
#include "objects/chart/vekChartRTTI.h"
#include "objects/vekChBox.h"
#include "objects/vekChBoxRTTI.h"
#include "objects/vekCross.h"
#include "objects/vekCrossRTTI.h"
#include "objects/vekDCtrl.h"
#include "objects/vekDCtrlRTTI.h"
#include "objects/vekGradient.h"
#include "objects/vekGradientRTTI.h"

namespace vekora {

void vekRegisterObjects() {
    // The initialiser of a function-local static runs on the first call, and concurrent callers
    // wait for it, so later calls register nothing twice. If a step throws, the static stays
    // uninitialised and the next call starts again from the top, repeating the steps that had
    // succeeded.
    static const bool Registered = [] {
        // The report's own classes and bindings come first: ours name TvekView as their parent.
        vekRegisterCore();
        TvekObjectCollection* Objects = vekObjects();
        Objects->RegisterObject1(TvekGradientView::StaticClass(), nullptr, QString(), QString(), 0, 141, {});
        Objects->RegisterObject1(TvekCheckBoxView::StaticClass(), nullptr, QString(), QString(), 0, 116, {});
        RegisterClasses({TvekGradientObject::StaticClass(), TvekCheckBoxObject::StaticClass()});
        Objects->RegisterObject1(TvekChartView::StaticClass(), nullptr, QString(), QString(), 0, 125, {});
        RegisterClasses({TvekChartObject::StaticClass(), TtlChartRTTI::StaticClass()});
        Objects->RegisterObject1(TvekCrossView::StaticClass(), nullptr, QString(), QString(), 0, 142,
                                 {ctReport, ctDMP});
        Objects->RegisterObject1(TvekDBCrossView::StaticClass(), nullptr, QString(), QString(), 0, 149,
                                 {ctReport, ctDMP});
        RegisterClasses({TvekCrossObject::StaticClass()});
        vekRegisterCrossResources();
        // What is passed is the address of a function made for the module type, not a module,
        // since a module's constructor needs the TtlScript it is to serve.
        tlRegisterRTTIModule(&tlCreateRTTIModule<TvekGradientFunctions>);
        tlRegisterRTTIModule(&tlCreateRTTIModule<TvekCheckBoxFunctions>);
        tlRegisterRTTIModule(&tlCreateRTTIModule<TtlChartFunctions>);
        tlRegisterRTTIModule(&tlCreateRTTIModule<TvekChartFunctions>);
        tlRegisterRTTIModule(&tlCreateRTTIModule<TvekCrossFunctions>);
        // Dialog controls: the bevel and the bit button are for scripts and templates only.
        const std::pair<TClass, int> DialogPalette[] = {
            {TvekLabelControl::StaticClass(), 112},    {TvekEditControl::StaticClass(), 113},
            {TvekMemoControl::StaticClass(), 114},     {TvekButtonControl::StaticClass(), 115},
            {TvekCheckBoxControl::StaticClass(), 116}, {TvekRadioButtonControl::StaticClass(), 117},
            {TvekListBoxControl::StaticClass(), 118},  {TvekComboBoxControl::StaticClass(), 119},
            {TvekPanelControl::StaticClass(), 144},    {TvekGroupBoxControl::StaticClass(), 143},
            {TvekDateEditControl::StaticClass(), 145}, {TvekImageControl::StaticClass(), 103},
        };
        for (const auto& [Class, Image] : DialogPalette)
            Objects->RegisterObject1(Class, nullptr, QString(), QString(), 0, Image, {});
        // Repeats the twelve palette classes and adds three that get no entry in the object
        // collection: the bevel, the bit button and TvekDialogControls. A new palette control has
        // to be added to both lists.
        RegisterClasses({TvekLabelControl::StaticClass(), TvekEditControl::StaticClass(),
                         TvekMemoControl::StaticClass(), TvekButtonControl::StaticClass(),
                         TvekCheckBoxControl::StaticClass(), TvekRadioButtonControl::StaticClass(),
                         TvekListBoxControl::StaticClass(), TvekComboBoxControl::StaticClass(),
                         TvekPanelControl::StaticClass(), TvekGroupBoxControl::StaticClass(),
                         TvekDateEditControl::StaticClass(), TvekImageControl::StaticClass(),
                         TvekBevelControl::StaticClass(), TvekBitBtnControl::StaticClass(),
                         TvekDialogControls::StaticClass()});
        tlRegisterRTTIModule(&tlCreateRTTIModule<TvekDialogControlsFunctions>);
        // Templates of the desktop edition get their colours converted when they load.
        vekInstallTemplateConverter();
        return true;
    }();
    Q_UNUSED(Registered);
}

} // namespace vekora
