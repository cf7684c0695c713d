#include "rtl/Component.h"
#include "rtl/TypInfo.h"
#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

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

// After the engine's start-up a stream that names the script class makes a script, owned like any
// component.
TEST(ScriptComponent, StartUpRegistersTheScriptClassForStreaming) {
    tlRegisterScriptEngine();
    tlRegisterScriptEngine();
    ASSERT_EQ(GetClass(QStringLiteral("ttlscript")), TtlScript::StaticClass());
    const auto Owner = std::make_unique<TComponent>(nullptr);
    TObject* Made = FindClass(QStringLiteral("TtlScript"))->Create(Owner.get());
    ASSERT_EQ(Made->ClassType(), TtlScript::StaticClass());
    EXPECT_EQ(Owner->ComponentCount(), 1);
    EXPECT_EQ(static_cast<TtlScript*>(Made)->SyntaxType(), QStringLiteral("PascalScript"));
}

// What a component stream writes and reads: the source as text, the language, and the events.
TEST(ScriptComponent, PublishedPropertiesForStreams) {
    QStringList Names;
    for (const TPropInfo* P : GetPropInfos(TtlScript::StaticClass())) Names << P->Name();
    EXPECT_EQ(Names.mid(Names.indexOf(QStringLiteral("Lines"))),
              QStringList({"Lines", "SyntaxType", "OnGetILUnit", "OnGetUnit", "OnRunLine", "OnGetVarValue"}));
    TtlScript S;
    const TPropInfo* Lines = GetPropInfo(&S, QStringLiteral("lines"));
    ASSERT_NE(Lines, nullptr);
    Lines->SetValue(&S, Variant(QStringLiteral("var i: Integer;\r\nbegin\n  i := 4;\rend.\n")));
    EXPECT_EQ(S.Lines(), QStringList({"var i: Integer;", "begin", "  i := 4;", "end."}));
    EXPECT_EQ(Lines->GetValue(&S).ToString(), QStringLiteral("var i: Integer;\nbegin\n  i := 4;\nend.\n"));
    GetPropInfo(&S, QStringLiteral("SyntaxType"))->SetValue(&S, Variant(QStringLiteral("JScript")));
    EXPECT_EQ(S.SyntaxType(), QStringLiteral("JScript"));
    QStringList Lines2;
    GetPropInfo(&S, QStringLiteral("OnRunLine"))
        ->SetMethod(&S, std::any(TtlRunLineEvent(
                            [&](TtlScript*, const QString&, const QString& Pos) { Lines2 << Pos; })));
    S.SetLines({"var i = 1;", "i = i + 1;"});
    S.AddRTTI();
    ASSERT_TRUE(S.Compile()) << S.ErrorMsg().toStdString();
    S.Execute();
    EXPECT_EQ(Lines2.size(), 2);
}

// A host's script class that replaces registrations: the ones built on others, and those made by the
// binding modules and by SetVariables, reach the replacement.
class TPrefixingScript : public TtlScript {
public:
    void AddVariable(const QString& Name, const QString& TypeName, const Variant& Value) override {
        Seen << QStringLiteral("var ") + Name;
        TtlScript::AddVariable(QStringLiteral("host_") + Name, TypeName, Value);
    }
    TtlClassVariable* AddClass(TClass AClass, const QString& Ancestor) override {
        Seen << QStringLiteral("class ") + (AClass != nullptr ? AClass->ClassName() : QString());
        return TtlScript::AddClass(AClass, Ancestor);
    }
    void AddType(const QString& TypeName, TtlVarType Typ) override {
        if (TypeName == QLatin1String("Integer")) Seen << QStringLiteral("type Integer");
        TtlScript::AddType(TypeName, Typ);
    }
    QStringList Seen;
};

TEST(ScriptComponent, DescendantsReplaceTheRegistrations) {
    TPrefixingScript S;
    S.AddRTTI(); // the standard library registers its types through AddType
    EXPECT_TRUE(S.Seen.contains(QStringLiteral("type Integer")));
    TComponent Owner(nullptr);
    Owner.SetName(QStringLiteral("Owner1"));
    S.Seen.clear();
    S.AddClass(TComponent::StaticClass(), QString());
    S.AddComponent(&Owner);
    S.SetVariables(QStringLiteral("Fresh"), Variant(3));
    EXPECT_EQ(S.Seen, QStringList({"class TComponent", "var Owner1", "var Fresh"}));
    EXPECT_NE(S.FindLocal(QStringLiteral("host_Owner1")), nullptr);
    EXPECT_EQ(S.GetVariables(QStringLiteral("host_Fresh")).ToInt(), 3);
    EXPECT_EQ(S.FindLocal(QStringLiteral("Fresh")), nullptr);
}

namespace {
// Stand-ins for the platform's form and data-module classes: the script knows them by name only.
class TForm : public TComponent {
    VEK_CLASS(TForm, TComponent)
public:
    using TComponent::TComponent;
};
class TOrderForm : public TForm {
    VEK_CLASS(TOrderForm, TForm)
public:
    using TForm::TForm;
};
class TDataModule : public TComponent {
    VEK_CLASS(TDataModule, TComponent)
public:
    using TComponent::TComponent;
};
class TOrderData : public TDataModule {
    VEK_CLASS(TOrderData, TDataModule)
public:
    using TDataModule::TDataModule;
};
class TLoosePart : public TComponent {
    VEK_CLASS(TLoosePart, TComponent)
public:
    using TComponent::TComponent;
};
} // namespace

// A form or data module of a class the script does not know registers its class under the platform's
// ancestor, its owned components as members and itself as an object; any other unknown component is
// left out.
TEST(ScriptComponent, FormsAndDataModulesRegisterTheirClass) {
    const struct {
        const char* Ancestor;
        std::function<TComponent*()> Make;
    } Cases[] = {
        {"TForm", [] { return new TOrderForm(nullptr); }},
        {"TDataModule", [] { return new TOrderData(nullptr); }},
    };
    for (const auto& Case : Cases) {
        TtlScript S;
        std::unique_ptr<TComponent> Owner(Case.Make());
        Owner->SetName(QStringLiteral("Orders"));
        auto* Part = new TComponent(Owner.get());
        Part->SetName(QStringLiteral("Total"));
        S.AddForm(Owner.get());
        TtlClassVariable* Cls = S.FindClass(Owner->ClassName());
        ASSERT_NE(Cls, nullptr) << Case.Ancestor;
        EXPECT_EQ(Cls->Ancestor(), QLatin1String(Case.Ancestor));
        EXPECT_NE(dynamic_cast<TtlComponentHelper*>(Cls->Find(QStringLiteral("total"))), nullptr);
        TtlCustomVariable* Var = S.FindLocal(QStringLiteral("Orders"));
        ASSERT_NE(Var, nullptr) << Case.Ancestor;
        EXPECT_EQ(tlObjectOf(Var->GetValue()), Owner.get());
        EXPECT_EQ(Var->FTypeName, Owner->ClassName());
    }
    TtlScript S;
    TLoosePart Loose(nullptr);
    Loose.SetName(QStringLiteral("Loose"));
    S.AddComponent(&Loose);
    EXPECT_EQ(S.FindClass(QStringLiteral("TLoosePart")), nullptr);
    EXPECT_EQ(S.FindLocal(QStringLiteral("Loose")), nullptr);
}
