// The binding modules every script gets: their order and the marker class each module registers.

#include "core/bindings/tl_iformsrtti.h"
#include "core/bindings/tl_igraphicsrtti.h"
#include "core/bindings/vekClassRTTI.h"
#include "rtl/Component.h"
#include "rtl/TypInfo.h"
#include "script/bindings/tl_iclassesrtti.h"
#include "script/bindings/tl_idialogsrtti.h"
#include "script/bindings/tl_iinirtti.h"
#include "script/bindings/tl_isysrtti.h"
#include "script/runtime/tl_iinterpreter.h"
#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>

using namespace vekora;

namespace bindingmodules_test {

// Later modules' enumeration values hide earlier ones, so the order decides what a script sees.
TEST(BindingModules, ScriptsGetTheModulesInTheirOrder) {
    // Both tests register for themselves, so either can run alone.
    vekRegisterScriptBindings();
    const struct {
        const char* Module;
        TtlRTTIModuleClass Create;
    } Expected[] = {
        {"standard library", &tlCreateRTTIModule<TtlSysFunctions>},
        {"base classes", &tlCreateRTTIModule<TtlClassesFunctions>},
        {"graphics", &tlCreateRTTIModule<TtlGraphicsFunctions>},
        {"forms and controls", &tlCreateRTTIModule<TtlFormsFunctions>},
        {"report classes", &tlCreateRTTIModule<TvekClassFunctions>},
        {"dialogs", &tlCreateRTTIModule<TtlDialogsFunctions>},
        {"ini files", &tlCreateRTTIModule<TtlIniFunctions>},
    };
    const auto& Modules = tlRTTIModules();
    // Starting at -1 forces the first module to index 0, and each later one must follow directly,
    // up to ini files at 6. Modules after those are not checked.
    std::ptrdiff_t Previous = -1;
    for (const auto& E : Expected) {
        // Modules are recognised by the address of their creating function, as each class has its
        // own instance of the template.
        const auto It = std::find(Modules.begin(), Modules.end(), E.Create);
        ASSERT_NE(It, Modules.end()) << E.Module;
        const std::ptrdiff_t Index = std::distance(Modules.begin(), It);
        EXPECT_EQ(Index, Previous + 1) << E.Module;
        // Continues from the place actually found, so one extra module in between fails once and
        // not for every module after it.
        Previous = Index;
    }
}

TEST(BindingModules, EachModuleRegistersItsMarkerComponent) {
    vekRegisterScriptBindings();
    for (const char* Name :
         {"TtlClassesRTTI", "TtlGraphicsRTTI", "TtlFormsRTTI", "TtlDialogsRTTI", "TtlIniRTTI"}) {
        const TClass Class = GetClass(QString::fromLatin1(Name));
        // Has to stop the test, because the next line dereferences Class.
        ASSERT_NE(Class, nullptr) << Name;
        // The marker must descend from TComponent directly; a class in between would fail.
        EXPECT_EQ(Class->ClassParent(), TComponent::StaticClass()) << Name;
    }
}

} // namespace bindingmodules_test
