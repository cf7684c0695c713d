#include "rtl/Component.h"
#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QStringList>
#include <gtest/gtest.h>

using namespace vekora;

// A report owns its script: freeing the owner must free the script, and the script is found by name
// among the owner's components like any other component.
TEST(ScriptComponent, OwnerFreesItsScript) {
    auto* Owner = new TComponent(nullptr);
    auto* Script = new TtlScript(Owner);
    Script->SetName(QStringLiteral("Script1"));
    EXPECT_TRUE(Script->InheritsFrom(TComponent::StaticClass()));
    EXPECT_EQ(Owner->FindComponent(QStringLiteral("script1")), Script);
    Script->Lines() = QStringList{QStringLiteral("var i: Integer;"), QStringLiteral("begin"),
                                  QStringLiteral("  i := 2;"), QStringLiteral("end.")};
    Script->AddRTTI();
    EXPECT_TRUE(Script->Compile()) << Script->ErrorMsg().toStdString();
    delete Owner; // AddressSanitizer reports the script if it were left behind
}
