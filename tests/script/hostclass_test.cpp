// Host classes as scripts use them: published properties, a default index property, owned components,
// constructors through the class factory, casts, events that run script procedures, and objects that
// are nil or freed.

#include "rtl/Component.h"
#include "rtl/Handles.h"
#include "rtl/ShiftState.h"
#include "rtl/TypInfo.h"
#include "script/compiler/tl_iconst.h"
#include "script_builders.h"
#include <gtest/gtest.h>

using namespace vekora;

using namespace sb;

// The native event: the host passes a value that the handler may change.
using TComputeEvent = std::function<void(TObject* Sender, int& Value)>;

// Binds native objects to script classes and uses them through designators put together by hand
// and, in three tests, through compiled script source. The fixture registers an ancestor class, a
// widget class and a class derived from it, in that order, then adds a named widget that owns a
// named button. A test joins a variable and a member into a path, has it specialized and reads or
// writes it, which ends in a published property, a native callback, a component or an event. For
// an event, a bridge carries the arguments into a script procedure and the changed value back.
// Script and object may go in either order.
class THostWidget : public TComponent {
    VEK_CLASS(THostWidget, TComponent)
public:
    explicit THostWidget(TComponent* AOwner) : TComponent(AOwner) {}
    // A property given one accessor instead of two is read-only: ItemCount is computed from the
    // list, and a script's write to it changes nothing.
    static void DeclareProperties(TPropertyBuilder& P) {
        P.Prop("Width", &THostWidget::FWidth, &THostWidget::FWidth);
        P.Prop("Caption", &THostWidget::FCaption, &THostWidget::FCaption);
        P.Prop("Visible", &THostWidget::FVisible, &THostWidget::FVisible);
        P.Prop("ItemCount", &THostWidget::ItemCount);
        P.Event("OnCompute", &THostWidget::FOnCompute, &THostWidget::FOnCompute);
    }
    int ItemCount() const { return static_cast<int>(FItems.size()); }
    // Fires the event the way a host control would.
    int Compute(int Value) {
        // The handler works on this function's own copy of the value, which is then returned. With
        // no handler set, the value comes back as it went in.
        if (FOnCompute) FOnCompute(this, Value);
        return Value;
    }

    // The defaults are part of the expected results: width 10 turns an event value of 5 with
    // factor 2 into 20, and the three items make ItemCount 3.
    int FWidth = 10;
    QString FCaption;
    bool FVisible = true;
    QStringList FItems{"zero", "one", "two"};
    TComputeEvent FOnCompute;
};

// Declares nothing of its own, so what the tests find through it beyond the published properties
// is inherited, such as the constructor, the default property and FindComponent.
class THostWidgetEx : public THostWidget {
    VEK_CLASS(THostWidgetEx, THostWidget)
public:
    using THostWidget::THostWidget;
};

// The bridge of TComputeEvent: Sender and Value go to the script procedure, Value comes back.
class TtlComputeEvent : public TtlCustomEvent {
public:
    // Sender and Value. A script procedure with just one parameter is refused when it is assigned
    // to this event, as the event test expects.
    static constexpr int EventParamCount = 2;
    static QString EventClassName() { return QStringLiteral("TtlComputeEvent"); }
    using TtlCustomEvent::TtlCustomEvent;
    // A std::any gives its content back only as the exact type that was stored, so the handler is
    // turned into a TComputeEvent here instead of being stored as whatever type MakeHandler
    // returns.
    std::any GetMethod() override { return TComputeEvent(MakeHandler(&TtlComputeEvent::DoEvent)); }
    // An empty function of the same type; a widget whose event holds it behaves as one without a
    // handler.
    std::any GetEmptyMethod() override { return TComputeEvent(); }
    // The order of the arguments must match the parameters of the script procedure: element 0 is
    // Sender, element 1 is Value.
    void DoEvent(TObject* Sender, int& Value) {
        std::vector<Variant> Args{tlObjectToVariant(Sender), Variant(Value)};
        CallHandler(Args);
        // Read after the call, when the element holds what the procedure left in its var
        // parameter. Without this line the host would never see the change. Sender is not read
        // back.
        Value = Args[1].ToInt();
    }
};

// A character and a set, published.
class THostMarker : public TComponent {
    VEK_CLASS(THostMarker, TComponent)
public:
    explicit THostMarker(TComponent* AOwner) : TComponent(AOwner) {}
    static void DeclareProperties(TPropertyBuilder& P) {
        // A QChar and a set are published directly; the conversions from and to script values are
        // what the test of this class checks.
        P.Prop("Mark", &THostMarker::FMark, &THostMarker::FMark);
        P.Prop("Keys", &THostMarker::FKeys, &THostMarker::FKeys);
    }
    QChar FMark = u'-';
    TShiftState FKeys;
};

// Holds the script, the registered classes and the objects that most tests here share. The class
// and variable pointers are just looked at, whereas Widget is deleted by TearDown. The path helper
// looks members up in Cls, so it reaches what THostWidget and its ancestor offer, whatever
// variable the path starts with.
class HostClassTest : public ::testing::Test {
protected:
    void SetUp() override {
        S.AddRTTI();
        // Comes first because the next class names TComponent as its ancestor, and THostWidgetEx
        // in turn names THostWidget.
        Base = S.AddClass(TComponent::StaticClass(), QString());
        ASSERT_NE(Base, nullptr);
        Base->AddMethod("function FindComponent(AName: String): TComponent",
                        [this](TObject* Instance, TClass ClassType, const QString& Name, Variant& Params) {
                            // The name arrives in upper case whatever the declaration looks like,
                            // here as FINDCOMPONENT.
                            Calls << Name;
                            // The class passed is the one the method was registered for, even
                            // though the object in the test is a THostWidget.
                            EXPECT_EQ(ClassType, TComponent::StaticClass());
                            // The arguments come as one array with one dimension, so a single
                            // index picks the first of them.
                            const int I[1] = {0};
                            return tlObjectToVariant(static_cast<TComponent*>(Instance)->FindComponent(
                                Params.GetElement(I, 1).ToString()));
                        });
        Cls = S.AddClass(THostWidget::StaticClass(), "TComponent");
        ASSERT_NE(Cls, nullptr);
        Cls->AddConstructor("constructor Create(AOwner: TComponent)");
        // One callback serves reading and writing. The name tells them apart, ITEMS.GET or
        // ITEMS.SET, and on a write the new value follows the index as element 1.
        Cls->AddDefaultProperty(
            "Items", "Integer", "String",
            [this](TObject* Instance, TClass, const QString& Name, Variant& Params) -> Variant {
                Calls << Name;
                auto* W = static_cast<THostWidget*>(Instance);
                const int Index = Params.GetElement({0}).ToInt();
                // Checked before the list is touched, because QStringList itself does not throw on
                // a bad index. With three items, index 7 raises EListError, which reaches the
                // caller of the path.
                if (Index < 0 || Index >= W->FItems.size())
                    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
                if (Name.endsWith(".SET")) W->FItems[Index] = Params.GetElement({1}).ToString();
                return W->FItems.at(Index);
            });
        // Uses the other kind of callback, which gets the method helper instead of an array. From
        // width 10, Amount 5 and Times 2 the width becomes 20, Amount comes back as 20 and Times
        // stays 2.
        Cls->AddMethod("procedure Grow(var Amount: Integer; Times: Integer)",
                       [](TObject* Instance, TClass, const QString&, TtlMethodHelper* Caller) -> Variant {
                           auto* W = static_cast<THostWidget*>(Instance);
                           // Both parameters are read here, before the lines below overwrite them.
                           W->FWidth += Caller->GetVParam(0).ToInt() * Caller->GetVParam(1).ToInt();
                           Caller->SetVParam(0, W->FWidth);
                           Caller->SetVParam(1, 0); // by value: must not reach the caller
                           return Variant::Unassigned();
                       });
        // The name must be that of the event the class publishes; the bridge class given here is
        // the one whose handler is put into it.
        Cls->AddEvent("OnCompute", tlEventClassOf<TtlComputeEvent>());
        Ex = S.AddClass(THostWidgetEx::StaticClass(), "THostWidget");

        Widget = new THostWidget(nullptr);
        Widget->SetName("Widget1");
        // Owned by Widget, so deleting Widget deletes the button too, and no test may delete it
        // separately.
        Button = new THostWidget(Widget);
        Button->SetName("Button1");
        // Needs the names and the ownership set above: it makes Widget1 a variable of the script,
        // and the owned Button1 becomes a member of the class THostWidget.
        S.AddComponent(Widget);
        WidgetVar = S.Find("Widget1");
        ASSERT_NE(WidgetVar, nullptr);
    }
    // Runs before the members of the fixture are destroyed, so the script outlives the widget and
    // any bridge still in it is freed after the object.
    void TearDown() override { delete Widget; }

    // A missing member is reported but the test goes on with the null pointer, so the failure
    // printed first is the one to read.
    TtlCustomVariable* Member(TtlClassVariable* C, const QString& Name) {
        TtlCustomVariable* M = C->Find(Name);
        EXPECT_NE(M, nullptr) << Name.toStdString();
        return M;
    }
    // Reads or writes Var.Name(Args).
    std::unique_ptr<TtlDesignator> Path(TtlCustomVariable* Var, const QString& Name,
                                        std::vector<TtlCustomVariable*> Args = {}) {
        // Specializing may hand back another designator than the one built here, so the caller
        // gets the returned pointer and D is not used afterwards.
        auto* D = new TtlDesignator(&S);
        D->AddItem(Var);
        TtlDesignatorItem* Item = D->AddItem(Member(Cls, Name));
        // Arguments belong to the member's item, not to the variable in front of it, as in
        // Widget1.Items[1].
        for (TtlCustomVariable* A : Args) Item->Add(A);
        return std::unique_ptr<TtlDesignator>(tlSpecializeDesignator(D));
    }
    // A script procedure Name(Sender: THostWidget; var Value: Integer) whose body is
    // Value := Value * Factor + Sender.Width.
    TtlProcVariable* AddHandler(TtlScript& Script, const QString& Name, int Factor) {
        auto* Proc = new TtlProcVariable(Name, fvtInt, QString(), &Script, false);
        auto* Sender = new TtlParamItem("Sender", fvtClass, "THostWidget", false, false);
        // Differs from Sender in the last flag, which makes it a by-reference parameter; without
        // it the assignment in the body would not get back to the bridge.
        auto* Value = new TtlParamItem("Value", fvtInt, QString(), false, true);
        Proc->AddParam(Sender);
        Proc->AddParam(Value);
        // The body is built in the procedure's own program, where its parameters live, and not in
        // the script that the procedure is added to.
        TtlScript* L = Proc->Prog();
        auto* Width = new TtlDesignator(L);
        Width->AddItem(Sender);
        Width->AddItem(Member(Cls, "Width"));
        // With Value 5, Factor 2 and a width of 10 this gives 5 * 2 + 10 = 20.
        auto* Expr = new TtlExpression(L);
        V(L, Value)(Expr);
        O("*")(Expr);
        C(Factor)(Expr);
        O("+")(Expr);
        Expr->AddDesignator(tlSpecializeDesignator(Width));
        Expr->Finalize();
        L->FStatement->Add(Assign(L, Dsg(L, {{Value}}), Expr));
        // Events are assigned by the procedure's name, so it has to be registered in the script
        // before a test can use it.
        Script.Add(Name, Proc);
        return Proc;
    }

    TtlScript S;
    TtlClassVariable* Base = nullptr;
    TtlClassVariable* Cls = nullptr;
    TtlClassVariable* Ex = nullptr;
    THostWidget* Widget = nullptr;
    THostWidget* Button = nullptr;
    TtlCustomVariable* WidgetVar = nullptr;
    // Names that the callbacks of FindComponent and Items were called with, in order.
    QStringList Calls;
};

TEST_F(HostClassTest, PublishedPropertiesReadAndWriteThroughTheRegistry) {
    // Sorted by name; events are not properties.
    QStringList Published;
    // Methods, events and components drop out at the cast, and what is left is narrowed to the
    // properties that come from the class's published list.
    for (int I = 0; I < Cls->MembersCount(); ++I)
        if (auto* P = dynamic_cast<TtlPropertyHelper*>(Cls->Members(I)); P != nullptr && P->IsPublished())
            Published << P->FName;
    EXPECT_EQ(Published, QStringList({"Caption", "ItemCount", "Name", "Tag", "Visible", "Width"}));
    // Lower case on purpose: members are found regardless of case.
    EXPECT_EQ(Member(Cls, "visible")->FTyp, fvtBool);
    EXPECT_EQ(Member(Cls, "Width")->FTyp, fvtInt);
    EXPECT_EQ(Member(Cls, "Caption")->FTyp, fvtString);
    EXPECT_EQ(Member(Cls, "Tag")->FTyp, fvtInt64);
    EXPECT_TRUE(Member(Cls, "ItemCount")->IsReadOnly());

    EXPECT_TRUE(VarSameValue(Path(WidgetVar, "Width")->GetValue(), Variant(10)));
    // The text is converted to the property's type on the way in, so "25" is stored as 25; below,
    // the number 12 becomes the text "12".
    Path(WidgetVar, "Width")->SetValue(Variant("25"));
    EXPECT_EQ(Widget->FWidth, 25);
    Path(WidgetVar, "Caption")->SetValue(Variant(12));
    EXPECT_EQ(Widget->FCaption, "12");
    Path(WidgetVar, "Visible")->SetValue(Variant(false));
    EXPECT_FALSE(Widget->FVisible);
    EXPECT_TRUE(VarSameValue(Path(WidgetVar, "Visible")->GetValue(), Variant(false)));
    EXPECT_EQ(Path(WidgetVar, "Name")->GetValue().ToString(), "Widget1");
    // Without a setter: the write is ignored.
    Path(WidgetVar, "ItemCount")->SetValue(Variant(99));
    EXPECT_TRUE(VarSameValue(Path(WidgetVar, "ItemCount")->GetValue(), Variant(3)));
}

TEST_F(HostClassTest, DefaultIndexPropertyAndMethodsWithVarParameters) {
    TtlCustomHelper* Def = Cls->DefProperty();
    ASSERT_NE(Def, nullptr);
    EXPECT_EQ(Def, Member(Cls, "Items"));
    // The text is built from the list of index types; the indexes have no names of their own and
    // are called p0, p1 and so on.
    EXPECT_EQ(static_cast<TtlMethodHelper*>(Def)->Syntax(), "function Items(p0: Integer): String");
    EXPECT_EQ(Ex->DefProperty(), Def); // inherited by a class registered after it

    EXPECT_EQ(Path(WidgetVar, "Items", {E(&S, {C(1)})})->GetValue().ToString(), "one");
    Path(WidgetVar, "Items", {E(&S, {C(2)})})->SetValue(Variant("TWO"));
    EXPECT_EQ(Widget->FItems.at(2), "TWO");
    // Compared before the out-of-range read below, because the callback notes its name first and
    // throws afterwards, which would add another ITEMS.GET.
    EXPECT_EQ(Calls, QStringList({"ITEMS.GET", "ITEMS.SET"}));
    EXPECT_THROW(Path(WidgetVar, "Items", {E(&S, {C(7)})})->GetValue(), EListError);

    auto* Amount = new TtlVariable("Amount", fvtInt, QString());
    Amount->SetValue(Variant(5));
    S.Add("Amount", Amount);
    auto* Times = new TtlVariable("Times", fvtInt, QString());
    Times->SetValue(Variant(2));
    S.Add("Times", Times);
    // Reading the value of the path is what calls the method. The arguments are designators of
    // script variables, so the callback's change to Amount has somewhere to go.
    Path(WidgetVar, "Grow", {Dsg(&S, {{Amount}}), Dsg(&S, {{Times}})})->GetValue();
    EXPECT_EQ(Widget->FWidth, 20);
    EXPECT_TRUE(VarSameValue(Amount->FValue, Variant(20)));
    EXPECT_TRUE(VarSameValue(Times->FValue, Variant(2)));

    // A member registered on the ancestor class, called with the plain kind of callback.
    auto* D = new TtlDesignator(&S);
    D->AddItem(WidgetVar);
    // The lower-case name still finds Button1, as component names are compared without regard to
    // case.
    D->AddItem(Cls->Find("FindComponent"))->Add(E(&S, {C(Variant("button1"))}));
    std::unique_ptr<TtlDesignator> Find(tlSpecializeDesignator(D));
    EXPECT_EQ(tlObjectOf(Find->GetValue()), Button);
    EXPECT_TRUE(Calls.contains("FINDCOMPONENT"));
}

TEST_F(HostClassTest, MemberTextsAndLookup) {
    TtlMethodHelper* Two = Cls->AddIndexProperty(
        "Cells", "Integer, String", "Variant",
        TtlCallMethodEvent([](TObject*, TClass, const QString&, Variant&) { return Variant(); }));
    EXPECT_EQ(Two->Syntax(), "function Cells(p0: Integer; p1: String): Variant");
    EXPECT_EQ(Two->Count(), 2);
    EXPECT_TRUE(Two->IndexMethod());
    // No index types give an empty parameter list that keeps its brackets, and the last argument
    // makes the property read-only.
    TtlMethodHelper* None = Cls->AddIndexProperty(
        "Nothing", "", "Variant",
        TtlCallMethodEvent([](TObject*, TClass, const QString&, Variant&) { return Variant(); }), true);
    EXPECT_EQ(None->Syntax(), "function Nothing(): Variant");
    EXPECT_TRUE(None->IsReadOnly());
    auto* Create = static_cast<TtlMethodHelper*>(Member(Cls, "Create"));
    EXPECT_EQ(Create->Syntax(), "function Create(AOwner: TComponent): Constructor");
    EXPECT_EQ(Create->FTyp, fvtConstructor);

    // Components: once per name, never over an existing member, hidden when not allowed.
    EXPECT_NE(dynamic_cast<TtlComponentHelper*>(Cls->Find("Button1")), nullptr);
    EXPECT_EQ(Cls->Find("Button1", false), nullptr);
    const int Members = Cls->MembersCount();
    Cls->AddComponent(Button);
    // Has the name of a published property, so it must be turned away, while the button above is
    // turned away because it is there already.
    THostWidget Clash(nullptr);
    Clash.SetName("Caption");
    Cls->AddComponent(&Clash);
    EXPECT_EQ(Cls->MembersCount(), Members);

    // The ancestor's members are found through the class; its own members hide them.
    EXPECT_NE(Ex->Find("FindComponent"), nullptr);
    // The derived class lists the published properties again for itself. Sorted by name, Width is
    // the sixth of them, hence index 5, and this entry is found before the ancestor's.
    EXPECT_EQ(Ex->Find("Width"), Ex->Members(5));
    // Registering the same class a second time gives null instead of a second entry.
    EXPECT_EQ(S.AddClass(THostWidget::StaticClass(), QString()), nullptr);
}

// A class lists its published properties on the first look into it, before the members added to it
// until then, as if they had been listed when it was made.
TEST_F(HostClassTest, PublishedPropertiesComeFirstHoweverLateTheClassIsLookedInto) {
    // A script of its own, in which nothing has looked into the class before Shrink is added.
    TtlScript Fresh;
    TtlClassVariable* Late = Fresh.AddClass(THostWidget::StaticClass(), QString());
    ASSERT_NE(Late, nullptr);
    Late->AddMethod("procedure Shrink",
                    [](TObject*, TClass, const QString&, Variant&) { return Variant::Unassigned(); });
    TtlClassVariable* Derived = Fresh.AddClass(THostWidgetEx::StaticClass(), "THostWidget");
    // Found through the derived class first: its ancestor has not been looked into yet.
    ASSERT_NE(Derived->Find("Shrink"), nullptr);
    EXPECT_EQ(Derived->Find("shrink"), Late->Find("Shrink"));
    QStringList Names;
    for (int I = 0; I < Late->MembersCount(); ++I) Names << Late->Members(I)->FName;
    EXPECT_EQ(Names, QStringList({"Caption", "ItemCount", "Name", "Tag", "Visible", "Width", "Shrink"}));
    // The six published properties; Shrink stays with the ancestor and is not copied down.
    EXPECT_EQ(Derived->MembersCount(), 6);
    // A component of a published property's name does not join the class.
    THostWidget Clash(nullptr);
    Clash.SetName("Visible");
    Derived->AddComponent(&Clash);
    EXPECT_EQ(Derived->MembersCount(), 6);
}

TEST_F(HostClassTest, ComponentsByName) {
    std::unique_ptr<TtlDesignator> D = Path(WidgetVar, "Button1");
    EXPECT_EQ(tlObjectOf(D->GetValue()), Button);
    try {
        // A component member can be read but not replaced by assignment. FAIL leaves the test, so
        // it is reached just when nothing was thrown.
        D->SetValue(Variant(0));
        FAIL();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), tlFormatMessage(SComponentAssignError, "Button1"));
    }
    // The path built earlier is used again after the renaming. It fails because the member looks
    // the component up by its name on each read instead of keeping a pointer to it.
    Button->SetName("Other");
    try {
        D->GetValue();
        FAIL();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), tlFormatMessage(SComponentError, "Button1"));
    }
}

TEST_F(HostClassTest, ConstructorsUseTheFactoryOfTheNamedClass) {
    auto Construct = [&](TtlClassVariable* C, TtlCustomVariable* OwnerArg) {
        auto* D = new TtlDesignator(&S);
        // The path begins with the class itself rather than with a variable, as in
        // THostWidget.Create(Owner).
        D->AddItem(C);
        TtlDesignatorItem* Item = D->AddItem(Member(C, "Create"));
        if (OwnerArg != nullptr) Item->Add(OwnerArg);
        std::unique_ptr<TtlDesignator> Dsgn(tlSpecializeDesignator(D));
        EXPECT_EQ(Dsgn->FTyp, fvtClass);
        // The result has the type of the class the path starts with, even where Create is
        // inherited: through Ex it is THostWidgetEx, although the constructor was registered for
        // THostWidget.
        EXPECT_EQ(Dsgn->FTypeName, C->FName);
        return tlObjectOf(Dsgn->GetValue());
    };
    TObject* Owned = Construct(Cls, Dsg(&S, {{WidgetVar}}));
    ASSERT_NE(Owned, nullptr);
    EXPECT_EQ(Owned->ClassType(), THostWidget::StaticClass());
    EXPECT_EQ(static_cast<THostWidget*>(Owned)->Owner(), Widget); // freed with Widget
    EXPECT_EQ(static_cast<THostWidget*>(Owned)->FWidth, 10);      // constructed, not zeroed

    // Without an owner nobody else frees the object, so it is held by a unique_ptr, unlike the one
    // above.
    std::unique_ptr<TObject> Free(Construct(Ex, E(&S, {C(Variant(0))})));
    ASSERT_NE(Free, nullptr);
    EXPECT_EQ(Free->ClassType(), THostWidgetEx::StaticClass());
    EXPECT_EQ(static_cast<THostWidget*>(Free.get())->Owner(), nullptr);
}

TEST_F(HostClassTest, CastsKeepTheValueAndMembersCheckTheClass) {
    auto CastPath = [&](TtlCustomVariable* Value, const QString& MemberName) {
        auto* D = new TtlDesignator(&S);
        // The class as the first item with the value as its argument is a cast, as in
        // THostWidget(Plain).Width.
        D->AddItem(Cls)->Add(Dsg(&S, {{Value}}));
        D->AddItem(Member(Cls, MemberName));
        return std::unique_ptr<TtlDesignator>(tlSpecializeDesignator(D));
    };
    EXPECT_TRUE(VarSameValue(CastPath(WidgetVar, "Width")->GetValue(), Variant(10)));
    EXPECT_TRUE(Cls->GetParam(0)->FValue.IsNull()); // the cast argument does not linger

    TComponent Plain(nullptr);
    // The variable takes its type from the object's class, TComponent. The cast to THostWidget
    // goes through all the same; whether the object fits is decided by the member that is used.
    S.AddObject("Plain", &Plain);
    TtlCustomVariable* PlainVar = S.Find("Plain");
    EXPECT_EQ(PlainVar->FTypeName, "TComponent");
    // A published property the object lacks reads Null; a callback member refuses the object.
    EXPECT_TRUE(CastPath(PlainVar, "Width")->GetValue().IsNull());
    EXPECT_THROW(CastPath(PlainVar, "Items")->GetValue(), EInvalidCast);
    EXPECT_THROW(CastPath(PlainVar, "OnCompute")->SetValue(Variant("x")), EInvalidCast);
}

TEST_F(HostClassTest, NilAndFreedObjects) {
    // A variable typed as THostWidget that holds no object.
    S.AddVariable("Nothing", "THostWidget", Variant::FromObject(0));
    TtlCustomVariable* Nothing = S.Find("Nothing");
    EXPECT_TRUE(Path(Nothing, "Width")->GetValue().IsNull());
    Path(Nothing, "Width")->SetValue(Variant(5)); // does nothing
    // A host's callbacks on a published property answer for the nil object.
    auto* Width = static_cast<TtlPropertyHelper*>(Member(Cls, "Width"));
    QStringList Seen;
    // The second part of the note is 1 when the callback was given no object.
    Width->FOnGetValue = [&Seen](TObject* Instance, TClass, const QString& Name) {
        Seen << QStringLiteral("get %1 %2").arg(Name).arg(Instance == nullptr);
        return Variant(-1);
    };
    Width->FOnSetValue = [&Seen](TObject* Instance, TClass, const QString& Name, const Variant& Value) {
        Seen << QStringLiteral("set %1 %2 %3").arg(Name).arg(Instance == nullptr).arg(Value.ToInt());
    };
    EXPECT_EQ(Path(Nothing, "Width")->GetValue().ToInt(), -1);
    Path(Nothing, "Width")->SetValue(Variant(5));
    // A live object is still read and written through the registry.
    EXPECT_EQ(Path(WidgetVar, "Width")->GetValue().ToInt(), 10);
    Path(WidgetVar, "Width")->SetValue(Variant(11));
    EXPECT_EQ(Widget->FWidth, 11);
    // Two entries and no more: the read and the write on Widget1 in between did not go through the
    // callbacks.
    EXPECT_EQ(Seen, QStringList({"get WIDTH 1", "set WIDTH 1 5"}));
    // The callbacks refer to the local list Seen, while the property helper lives on in the script
    // after this test body ends.
    Width->FOnGetValue = nullptr;
    Width->FOnSetValue = nullptr;
    // Methods, index properties and events need a real object and raise an error for nil, whereas
    // a plain published property reads as Null.
    EXPECT_THROW(Path(Nothing, "Items", {E(&S, {C(0)})})->GetValue(), EtlNilObject);
    EXPECT_THROW(Path(Nothing, "Grow", {E(&S, {C(1)}), E(&S, {C(1)})})->GetValue(), EtlNilObject);
    EXPECT_THROW(Path(Nothing, "OnCompute")->SetValue(Variant("0")), EtlNilObject);

    auto* Temp = new THostWidget(nullptr);
    S.AddObject("Temp", Temp);
    TtlCustomVariable* TempVar = S.Find("Temp");
    // The variable still holds the old object value from here on. Each use has to notice that the
    // object is gone instead of following the pointer.
    delete Temp;
    // Through statements of the script: each use raises a run-time error, and the script runs again.
    S.FStatement->Add(Assign(&S, Path(TempVar, "Width").release(), E(&S, {C(1)}), "3:5"));
    // The second run shows that the error of the first one leaves the script in a state in which
    // it can start over and meet the same error.
    for (int Run = 0; Run < 2; ++Run) EXPECT_THROW(S.Execute(), EInvalidPointer);
    EXPECT_THROW(Path(TempVar, "Width")->GetValue(), EInvalidPointer);
    EXPECT_THROW(Path(TempVar, "Items", {E(&S, {C(0)})})->GetValue(), EInvalidPointer);
    EXPECT_THROW(Path(TempVar, "Button1")->GetValue(), EInvalidPointer);
    // A value that never was an object of the script is refused just like that of a freed one.
    S.SetVariables("Temp", Variant::FromObject(987654321));
    EXPECT_THROW(Path(TempVar, "Width")->GetValue(), EInvalidPointer);
}

TEST_F(HostClassTest, EventsRunScriptProceduresAndReturnVarValues) {
    AddHandler(S, "Doubler", 2);
    AddHandler(S, "Tripler", 3);
    std::unique_ptr<TtlDesignator> Event = Path(WidgetVar, "OnCompute");
    EXPECT_EQ(Event->GetValue().ToString(), "");
    Event->SetValue(Variant("Doubler"));
    EXPECT_EQ(Widget->Compute(5), 5 * 2 + 10);

    // Reassigning replaces the bridge: one handler runs, one bridge is kept.
    const int Symbols = S.Count();
    // The count taken above already includes the first bridge, so an equal count means that the
    // new bridge took its place. The procedure is found although its name is written in lower
    // case.
    Event->SetValue(Variant("tripler"));
    EXPECT_EQ(S.Count(), Symbols);
    EXPECT_EQ(Widget->Compute(5), 5 * 3 + 10);

    // The text "0" stands for no handler: the event is emptied and the bridge leaves the script,
    // which brings the count down by one.
    Event->SetValue(Variant("0"));
    EXPECT_FALSE(Widget->FOnCompute);
    EXPECT_EQ(S.Count(), Symbols - 1);

    try {
        Event->SetValue(Variant("NoSuchProc"));
        FAIL();
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), SEventError);
    }
    EXPECT_THROW(Event->SetValue(Variant("Width")), Exception);
    // A procedure with Sender alone; the event passes two arguments, so it is refused.
    auto* Short = new TtlProcVariable("Short", fvtInt, QString(), &S, false);
    Short->AddParam(new TtlParamItem("Sender", fvtClass, "TObject", false, false));
    S.Add("Short", Short);
    EXPECT_THROW(Event->SetValue(Variant("Short")), Exception);
    // The failed assignments left the event empty, with no half-made handler behind.
    EXPECT_FALSE(Widget->FOnCompute);
}

TEST_F(HostClassTest, EventFiredWhileItsHandlerRunsKeepsTheOuterLocals) {
    // Outer(Sender, var Value): Value := Value * 2 + Sender.Width, after which the host fires the event
    // again from inside; the outer activation's Value must not see the inner one's.
    TtlProcVariable* Proc = AddHandler(S, "Doubler", 2);
    int Depth = 0;
    auto* Reenter = new TtlMethodHelper("procedure Reenter", &S);
    Reenter->FOnCallNew = [&](TObject*, TClass, const QString&, TtlMethodHelper*) -> Variant {
        // Just the first call fires the event again; otherwise each inner run of the handler would
        // start another without end.
        if (Depth++ == 0) {
            EXPECT_EQ(Widget->Compute(100), 210);
        }
        return Variant();
    };
    S.Add("Reenter", Reenter);
    // Goes behind the assignment in the body, so the outer Value is already 1 * 2 + 10 = 12 when
    // the inner run computes 100 * 2 + 10 = 210.
    Proc->Prog()->FStatement->Add(Call(Proc->Prog(), Dsg(Proc->Prog(), {{Reenter}})));
    Path(WidgetVar, "OnCompute")->SetValue(Variant("Doubler"));
    // If both runs shared one place for Value, the inner run would leave its own result there
    // instead of 12.
    EXPECT_EQ(Widget->Compute(1), 12);
}

TEST_F(HostClassTest, BridgesGoWithTheScriptOrTheObject) {
    // A second script, so that it can be destroyed in the middle of the test while the widget and
    // the fixture's script live on.
    auto Local = std::make_unique<TtlScript>();
    Local->AddRTTI();
    Local->AddObject("W", Widget);
    TtlProcVariable* Handler = nullptr;
    {
        auto* Proc = new TtlProcVariable("Handler", fvtInt, QString(), Local.get(), false);
        Proc->AddParam(new TtlParamItem("Sender", fvtClass, "TObject", false, false));
        Proc->AddParam(new TtlParamItem("Value", fvtInt, QString(), false, true));
        Local->Add("Handler", Proc);
        Handler = Proc;
    }
    auto* D = new TtlDesignator(Local.get());
    D->AddItem(Local->Find("W"));
    // The member comes from the class in the fixture's script, while the designator and the
    // handler belong to the local one; the bridge goes with the latter.
    D->AddItem(Member(Cls, "OnCompute"));
    std::unique_ptr<TtlDesignator> Event(tlSpecializeDesignator(D));
    Event->SetValue(Variant("Handler"));
    EXPECT_EQ(Widget->Compute(4), 4); // the empty handler leaves the value alone
    ASSERT_TRUE(Widget->FOnCompute);
    // Added after the event was assigned and still run by the next call, so the bridge refers to
    // the procedure and holds no copy of its body.
    Handler->Prog()->FStatement->Add(
        Assign(Handler->Prog(), Dsg(Handler->Prog(), {{Handler->GetParam(1)}}), E(Handler->Prog(), {C(-1)})));
    EXPECT_EQ(Widget->Compute(4), -1);
    // The script goes: the object no longer calls into it.
    Event.reset();
    // The designator was built on this script and is released first. Destroying the script also
    // empties the widget's event, or the next call would run into a freed bridge.
    Local.reset();
    EXPECT_FALSE(Widget->FOnCompute);
    EXPECT_EQ(Widget->Compute(4), 4);

    // The object goes first: the script's bridge is freed later without touching it.
    auto* Temp = new THostWidget(nullptr);
    S.AddObject("Temp", Temp);
    AddHandler(S, "Doubler", 2);
    Path(S.Find("Temp"), "OnCompute")->SetValue(Variant("Doubler"));
    EXPECT_EQ(Temp->Compute(1), 12);
    // The bridge for Temp stays in the script with its object gone; clearing the script then frees
    // it and must not write to the widget's event.
    delete Temp;
    S.Clear();
}

TEST_F(HostClassTest, ScriptSourceUsesTheHostObject) {
    // Mentioned in the script just behind the test for r = 1. As r starts out as something else,
    // the first run leaves Temp alone.
    auto* Temp = new THostWidget(nullptr);
    S.AddObject("Temp", Temp);
    S.SetSyntaxType("PascalScript");
    S.SetLines(QStringList{
        "var r: Integer; c: String;", "procedure Doubler(Sender: THostWidget; var Value: Integer);", "begin",
        "  Value := Value * 2 + Sender.Width;", "end;", "begin", "  Widget1.Width := Widget1.Width + 5;",
        "  Widget1[1] := 'uno';", "  c := Widget1.Items[1] + Widget1.Button1.Name;",
        "  Widget1.OnCompute := 'Doubler';", "  if r = 1 then Temp.Width := 3;", "end."});
    ASSERT_TRUE(S.Compile()) << S.ErrorMsg().toStdString() << " at " << S.ErrorPos().toStdString();
    S.Execute();
    EXPECT_EQ(Widget->FWidth, 15);
    EXPECT_EQ(Widget->FItems.at(1), "uno");
    EXPECT_EQ(S.GetVariables("c").ToString(), "unoButton1");
    // The handler set by the script reads the current width, 15 after the first run: 1 * 2 + 15 =
    // 17.
    EXPECT_EQ(Widget->Compute(1), 2 + 15);

    // The object is freed; the script's next use of it raises and the script can run again.
    delete Temp;
    // The script never assigns r itself, so the value set from outside is still there when the run
    // reaches the last statement.
    S.SetVariables("r", Variant(1));
    EXPECT_THROW(S.Execute(), EInvalidPointer);
    EXPECT_EQ(S.ErrorPos(), "11:17") << S.ErrorPos().toStdString();
    // The statements before the error took effect, so the width is now 20 and the value is 2 * 2 +
    // 20 = 24.
    EXPECT_EQ(Widget->Compute(2), 4 + 20); // the second run added 5 again
}

// A text given to a character property sets its first character, a number its code; a set reads and
// writes its bit mask.
TEST(HostClassValues, CharacterAndSetPropertiesFromScripts) {
    THostMarker Marker(nullptr);
    // The number 65 is taken as a character code and gives A. The number 2.5 is no whole number
    // and goes by its text, whose first character is 2.
    const std::pair<const char*, QChar> Marks[] = {
        {"'xyz'", u'x'}, {"'Q'", u'Q'}, {"65", u'A'}, {"2.5", u'2'}};
    for (const auto& [Value, Expected] : Marks) {
        // A new script for each value, but the same marker, so each round must overwrite the mark
        // left by the one before.
        TtlScript S;
        S.AddRTTI();
        ASSERT_NE(S.AddClass(THostMarker::StaticClass(), QString()), nullptr);
        S.AddObject("M", &Marker);
        // Through a variant, as the compiler takes only texts for a character.
        S.SetLines(QStringList{"var k: Integer; c: String; v: Variant;", "begin",
                               QStringLiteral("  v := %1;").arg(QLatin1String(Value)), "  M.Mark := v;",
                               "  c := M.Mark;", "  M.Keys := 5;", "  k := M.Keys;", "end."});
        ASSERT_TRUE(S.Compile()) << S.ErrorMsg().toStdString();
        S.Execute();
        EXPECT_EQ(Marker.FMark, Expected) << Value;
        EXPECT_EQ(S.GetVariables("c").ToString(), QString(Expected)) << Value;
        // The mask 5 is 1 + 4, so bits 0 and 2 are set, which are the members ssShift and ssCtrl;
        // reading the set back gives 5 again.
        EXPECT_EQ(Marker.FKeys, TShiftState({ssShift, ssCtrl})) << Value;
        EXPECT_EQ(S.GetVariables("k").ToInt(), 5) << Value;
    }
}

// A method with the plain kind of callback gets its arguments in one array; what the callback leaves in
// the element of a by-reference parameter reaches the argument, the element of a by-value one does not.
TEST_F(HostClassTest, PlainMethodsWriteBackOnlyByReferenceArguments) {
    QStringList Seen;
    Cls->AddMethod("function Swap(var A: Integer; B: Integer; var C: String): Integer",
                   [&Seen](TObject* Instance, TClass, const QString& Name, Variant& Params) -> Variant {
                       Seen << QStringLiteral("%1 %2 %3 %4 %5")
                                   .arg(Name)
                                   .arg(Instance != nullptr)
                                   .arg(Params.GetElement({0}).ToInt())
                                   .arg(Params.GetElement({1}).ToInt())
                                   .arg(Params.GetElement({2}).ToString());
                       // The first element receives ten times the second: with b = 2 the variable
                       // a becomes 20, in the first call and again in the second.
                       Params.SetElement({0}, Variant(Params.GetElement({1}).ToInt() * 10));
                       // B is passed by value, so this must stay in the array; the script's b is
                       // expected to be 2 at the end.
                       Params.SetElement({1}, Variant(-1));
                       Params.SetElement({2}, Variant(QStringLiteral("back")));
                       return Variant(7);
                   });
    S.SetLines(QStringList{"var a, b, r, r2: Integer; c: String;", "begin", "  a := 1; b := 2; c := 'in';",
                           "  r := Widget1.Swap(a, b, c);", "  r2 := Widget1.Swap(a, b, c);", "end."});
    ASSERT_TRUE(S.Compile()) << S.ErrorMsg().toStdString();
    S.Execute();
    EXPECT_EQ(S.GetVariables("a").ToInt(), 20);
    EXPECT_EQ(S.GetVariables("b").ToInt(), 2);
    EXPECT_EQ(S.GetVariables("c").ToString(), "back");
    EXPECT_EQ(S.GetVariables("r").ToInt(), 7);
    // The second call sees the values written back by the first, not what the first callback left.
    EXPECT_EQ(Seen, QStringList({"SWAP 1 1 2 in", "SWAP 1 20 2 back"}));
}
