/*
 * Exercises by-name access to the properties of C++ objects: what classes publish, and how values
 * are read, written, converted and refused. The fixture classes list their properties in a static
 * DeclareProperties, and the tests then reach the same members through the lookup functions and
 * compare the result with the public fields. The four fixtures derived from one another check
 * inheritance, redeclaration and an empty declaration list. The last two tests turn from
 * properties to enumeration and set names and to the registry that finds and creates classes by
 * name.
 */
#include "rtl/Component.h"
#include "rtl/Handles.h"
#include "rtl/TypInfo.h"
#include <gtest/gtest.h>

using namespace vekora;

// Order matters here: the tests rely on ordinals 0, 1 and 2 for both enumerations. A set holds
// element n as bit n, so tsBold, tsItalic and tsUnderline weigh 1, 2 and 4.
VEK_ENUM(TTypTestAlign, taTestLeft, taTestCenter, taTestRight)
VEK_ENUM(TTypTestStyle, tsBold, tsItalic, tsUnderline)
VEK_SET(TTypTestStyles, TTypTestStyle)

namespace {

// A nested persistent object, set through Assign as option objects are.
class TTypTestFrame : public TPersistent {
    VEK_CLASS(TTypTestFrame, TPersistent)
public:
    static void DeclareProperties(TPropertyBuilder& P) {
        // The declared default matches the initializer of FWidth; the two are written separately
        // and must be kept in step.
        P.Prop("Width", &TTypTestFrame::FWidth, &TTypTestFrame::FWidth).Default(1);
    }
    void Assign(TPersistent* Source) override {
        // A null Source also fails the cast, so null and foreign types both end in the inherited
        // Assign.
        if (auto* F = dynamic_cast<TTypTestFrame*>(Source)) {
            FWidth = F->FWidth;
            return;
        }
        inherited::Assign(Source);
    }
    int FWidth = 1;
};

// Holds one property for nearly every type kind and access style. The tests check the exact list,
// order, defaults and type names, so a change to a declaration must be repeated in the expected
// tables. Fields are public so that a test can compare what went through the property layer with
// what is really stored.
class TTypTestBase : public TComponent {
    VEK_CLASS(TTypTestBase, TComponent)
public:
    using TComponent::TComponent;
    // FFrame is created by its member initializer and is never replaced, so it is freed exactly
    // once here.
    ~TTypTestBase() override { delete FFrame; }
    static void DeclareProperties(TPropertyBuilder& P) {
        P.Prop("Count", &TTypTestBase::GetCount, &TTypTestBase::SetCount).Default(0);
        // With no Default call the property reports NoDefaultValue, even though the field itself
        // starts as 'a'.
        P.Prop("Letter", &TTypTestBase::FLetter, &TTypTestBase::FLetter);
        // Reader and writer may differ in form: this one reads the field directly but writes
        // through a method.
        P.Prop("Align", &TTypTestBase::FAlign, &TTypTestBase::SetAlign).Default(taTestLeft);
        P.Prop("Visible", &TTypTestBase::FVisible, &TTypTestBase::FVisible).Default(true);
        P.Prop("Style", &TTypTestBase::FStyle, &TTypTestBase::FStyle).Default(TTypTestStyles{});
        P.Prop("Left", &TTypTestBase::FLeft, &TTypTestBase::FLeft);
        P.Prop("Big", &TTypTestBase::FBig, &TTypTestBase::FBig);
        P.Prop("Caption", &TTypTestBase::GetCaption, &TTypTestBase::SetCaption);
        P.Prop("Value", &TTypTestBase::FValue, &TTypTestBase::FValue);
        P.Prop("Frame", &TTypTestBase::FFrame, &TTypTestBase::SetFrame);
        P.Prop("Link", &TTypTestBase::FLink, &TTypTestBase::FLink);
        // The field type decides the nature of an event: a QString holds the name of a routine,
        // while the std::function of OnChange holds a callable. Both are still reported as
        // tkMethod with the type name TNotifyEvent.
        P.Event("OnPrint", &TTypTestBase::FOnPrint, &TTypTestBase::FOnPrint);
        P.Event("OnChange", &TTypTestBase::FOnChange, &TTypTestBase::FOnChange);
        // Type gives the property an alias name over the type of its field, here an int and, for
        // Created, a double.
        P.Prop("Color", &TTypTestBase::FColor, &TTypTestBase::FColor).Type("TAlphaColor").Default(0);
        P.Prop("Created", &TTypTestBase::FCreated, &TTypTestBase::FCreated).Type("TDateTime");
        // With a getter and no setter the property is read-only, and writing it raises
        // EPropertyError.
        P.Prop("Area", &TTypTestBase::GetArea);
    }

    int GetCount() const { return FCount; }
    void SetCount(int Value) {
        FCount = Value;
        // Counts calls so that a test can tell a write through this setter from a direct write to
        // FCount.
        ++FSetterCalls;
    }
    void SetAlign(TTypTestAlign Value) { FAlign = Value; }
    QString GetCaption() const { return FCaption; }
    void SetCaption(const QString& Value) { FCaption = Value.trimmed(); }
    // Copies the content of Value into the owned frame and does not keep the pointer, so the
    // caller still owns Value and may pass an object on the stack.
    void SetFrame(TTypTestFrame* Value) { FFrame->Assign(Value); }
    double GetArea() const { return FLeft * 2; }

    int FCount = 0;
    int FSetterCalls = 0;
    QChar FLetter = u'a';
    TTypTestAlign FAlign = taTestLeft;
    bool FVisible = true;
    TTypTestStyles FStyle;
    double FLeft = 0;
    qint64 FBig = 0;
    QString FCaption;
    Variant FValue;
    TTypTestFrame* FFrame = new TTypTestFrame();
    TComponent* FLink = nullptr;
    QString FOnPrint;
    std::function<void(TObject*)> FOnChange;
    int FColor = 0;
    double FCreated = 0;
};

// Inherits the base's properties, adds one and redeclares Count with another default.
class TTypTestDerived : public TTypTestBase {
    VEK_CLASS(TTypTestDerived, TTypTestBase)
public:
    using TTypTestBase::TTypTestBase;
    static void DeclareProperties(TPropertyBuilder& P) {
        // Whether Extra counts as stored is asked of the object at run time: 0 gives true, 7 gives
        // false.
        P.Prop("Extra", &TTypTestDerived::FExtra, &TTypTestDerived::FExtra)
            .Stored(&TTypTestDerived::IsExtraStored);
        P.Prop("Count", &TTypTestBase::GetCount, &TTypTestBase::SetCount).Default(5);
    }
    bool IsExtraStored() const { return FExtra != 7; }
    int FExtra = 0;
};

// No declarations of its own: exactly the parent's list.
class TTypTestPlain : public TTypTestDerived {
    VEK_CLASS(TTypTestPlain, TTypTestDerived)
public:
    using TTypTestDerived::TTypTestDerived;
};

// Redeclares a property of a grandparent under another case: still the same property.
class TTypTestShouting : public TTypTestPlain {
    VEK_CLASS(TTypTestShouting, TTypTestPlain)
public:
    using TTypTestPlain::TTypTestPlain;
    static void DeclareProperties(TPropertyBuilder& P) {
        // Names match without regard to case, so this takes over the slot of "Left" instead of
        // adding a second property, and the list then shows the new spelling.
        P.Prop("LEFT", &TTypTestBase::FLeft, &TTypTestBase::FLeft).Default(3);
        P.Prop("Last", &TTypTestShouting::FLast, &TTypTestShouting::FLast);
    }
    int FLast = 0;
};

// Keeps the order in which GetPropInfos returns the entries, since that order is what the test
// compares.
QStringList TypTestNames(TClass C) {
    QStringList Names;
    for (const TPropInfo* P : GetPropInfos(C)) Names << P->Name();
    return Names;
}

} // namespace

TEST(TypInfoTest, PropertiesInDeclarationOrderBaseFirst) {
    // Name and Tag are not declared by the fixture; they come from TComponent and therefore lead
    // the list.
    const QStringList Base = {"Name",  "Tag",     "Count",    "Letter",  "Align",   "Visible",
                              "Style", "Left",    "Big",      "Caption", "Value",   "Frame",
                              "Link",  "OnPrint", "OnChange", "Color",   "Created", "Area"};
    EXPECT_EQ(TypTestNames(TTypTestBase::StaticClass()), Base);
    QStringList Derived = Base;
    Derived << "Extra";
    EXPECT_EQ(TypTestNames(TTypTestDerived::StaticClass()), Derived);
    EXPECT_EQ(TypTestNames(TTypTestPlain::StaticClass()), Derived);
    QStringList Shouting = Derived;
    // The replacement stays at index 7, where "Left" was; only the new "Last" goes to the end.
    Shouting.replace(Shouting.indexOf("Left"), "LEFT");
    Shouting << "Last";
    EXPECT_EQ(TypTestNames(TTypTestShouting::StaticClass()), Shouting);

    // The redeclared Count keeps its place and carries the new default.
    const TPropInfo* Count = GetPropInfo(TTypTestDerived::StaticClass(), "count");
    ASSERT_NE(Count, nullptr);
    EXPECT_EQ(Count->Default(), 5);
    EXPECT_EQ(Count->DeclaringClass(), TTypTestDerived::StaticClass());
    // Redeclaring in the derived class must leave the parent's own entry alone: 5 there, still 0
    // here.
    EXPECT_EQ(GetPropInfo(TTypTestBase::StaticClass(), "Count")->Default(), 0);

    const auto Sorted = GetPropList(TTypTestBase::StaticClass(), {}, true);
    // Sorting is by name, so "Align" comes before "Area", while the unsorted list starts with
    // "Name".
    EXPECT_EQ(Sorted.front()->Name(), "Align");
    const auto Events = GetPropList(TTypTestBase::StaticClass(), {tkMethod});
    // Must stop the test on a mismatch, because the next line indexes the result.
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[0]->Name(), "OnPrint");
}

TEST(TypInfoTest, KindsTypeNamesDefaultsAndFlags) {
    struct Row {
        const char* Name;
        TTypeKind Kind;
        const char* TypeName;
        qint64 Default;
    };
    // Area is left out because the loop below expects every row to be writable. Boolean counts as
    // an enumeration, so its default of true appears as ordinal 1.
    const Row Rows[] = {
        {"Name", tkUString, "TComponentName", NoDefaultValue},
        {"Tag", tkInt64, "NativeInt", 0},
        {"Count", tkInteger, "Integer", 0},
        {"Letter", tkWChar, "Char", NoDefaultValue},
        {"Align", tkEnumeration, "TTypTestAlign", 0},
        {"Visible", tkEnumeration, "Boolean", 1},
        {"Style", tkSet, "TTypTestStyles", 0},
        {"Left", tkFloat, "Double", NoDefaultValue},
        {"Big", tkInt64, "Int64", NoDefaultValue},
        {"Caption", tkUString, "string", NoDefaultValue},
        {"Value", tkVariant, "Variant", NoDefaultValue},
        {"Frame", tkClass, "TTypTestFrame", NoDefaultValue},
        {"Link", tkClass, "TComponent", NoDefaultValue},
        {"OnPrint", tkMethod, "TNotifyEvent", NoDefaultValue},
        {"OnChange", tkMethod, "TNotifyEvent", NoDefaultValue},
        {"Color", tkInteger, "TAlphaColor", 0},
        {"Created", tkFloat, "TDateTime", NoDefaultValue},
    };
    for (const Row& R : Rows) {
        // Adds the property name to failure messages, which would otherwise not show which row
        // failed.
        SCOPED_TRACE(R.Name);
        const TPropInfo* P = GetPropInfo(TTypTestBase::StaticClass(), R.Name);
        ASSERT_NE(P, nullptr);
        EXPECT_EQ(P->Kind(), R.Kind);
        EXPECT_EQ(P->TypeName(), R.TypeName);
        EXPECT_EQ(P->Default(), R.Default);
        EXPECT_FALSE(P->IsReadOnly());
    }
    // Aliases are distinct types that keep their base's nature.
    const TPropInfo* Color = GetPropInfo(TTypTestBase::StaticClass(), "Color");
    EXPECT_NE(Color->PropType(), TypeInfoInteger());
    EXPECT_EQ(Color->PropType()->Underlying(), TypeInfoInteger());
    // Compares pointers: asking again for the same alias name and base must give the same type
    // record, not an equal copy.
    EXPECT_EQ(Color->PropType(), AliasTypeInfo("TAlphaColor", TypeInfoInteger()));

    EXPECT_TRUE(GetPropInfo(TTypTestBase::StaticClass(), "Area")->IsReadOnly());
    EXPECT_TRUE(GetPropInfo(TTypTestBase::StaticClass(), "OnPrint")->IsRoutineName());
    EXPECT_FALSE(GetPropInfo(TTypTestBase::StaticClass(), "OnChange")->IsRoutineName());

    TTypTestDerived Obj(nullptr);
    // Name is expected not to be stored, unlike Extra, whose answer changes with the object's
    // state.
    EXPECT_FALSE(GetPropInfo(&Obj, "Name")->IsStored(&Obj));
    const TPropInfo* Extra = GetPropInfo(&Obj, "Extra");
    EXPECT_TRUE(Extra->IsStored(&Obj));
    Obj.FExtra = 7;
    EXPECT_FALSE(Extra->IsStored(&Obj));
}

TEST(TypInfoTest, ReadAndWriteEveryKindByName) {
    TComponent Owner(nullptr);
    auto* Obj = new TTypTestBase(&Owner);
    auto* Other = new TComponent(&Owner);

    SetPropValue(Obj, "Name", Variant("Obj1"));
    EXPECT_EQ(Obj->Name(), "Obj1");
    SetPropValue(Obj, "Count", Variant(42));
    EXPECT_EQ(Obj->FCount, 42);
    EXPECT_EQ(Obj->FSetterCalls, 1); // through the setter
    SetPropValue(Obj, "Letter", Variant("Z"));
    EXPECT_EQ(Obj->FLetter, QChar(u'Z'));
    SetPropValue(Obj, "Align", Variant("taTestRight"));
    EXPECT_EQ(Obj->FAlign, taTestRight);
    // An enumeration accepts either an element name or an ordinal; 1 is taTestCenter.
    SetPropValue(Obj, "Align", Variant(1));
    EXPECT_EQ(Obj->FAlign, taTestCenter);
    SetPropValue(Obj, "Visible", Variant(false));
    EXPECT_FALSE(Obj->FVisible);
    SetPropValue(Obj, "Style", Variant("[tsBold, tsUnderline]"));
    EXPECT_EQ(Obj->FStyle, (TTypTestStyles{tsBold, tsUnderline}));
    SetPropValue(Obj, "Left", Variant(12.5));
    EXPECT_EQ(Obj->FLeft, 12.5);
    // A value of 2 to the power 40 does not fit in 32 bits, so any narrowing on the way would
    // show.
    SetPropValue(Obj, "Big", Variant(static_cast<long long>(1) << 40));
    EXPECT_EQ(Obj->FBig, qint64(1) << 40);
    SetPropValue(Obj, "Caption", Variant("  hello "));
    EXPECT_EQ(Obj->FCaption, "hello"); // setter side effect
    SetPropValue(Obj, "Value", Variant::Null());
    EXPECT_TRUE(Obj->FValue.IsNull());
    // Object references travel inside a Variant as handles, so the pointer is converted here and
    // turned back when the property is read below.
    SetPropValue(Obj, "Link", Variant::FromObject(ObjectToHandle(Other)));
    EXPECT_EQ(Obj->FLink, Other);
    SetPropValue(Obj, "OnPrint", Variant("Memo1OnBeforePrint"));
    EXPECT_EQ(Obj->FOnPrint, "Memo1OnBeforePrint");
    SetPropValue(Obj, "Created", Variant("2024-01-02"));
    // TDateTime counts days from 30 December 1899, which makes this date 45293; the loose bound
    // only shows that the text was parsed as a date.
    EXPECT_GT(Obj->FCreated, 45000.0);

    // Reading gives the script's view of each kind.
    EXPECT_EQ(GetPropValue(Obj, "Count").ToInt(), 42);
    EXPECT_EQ(GetPropValue(Obj, "Letter").ToString(), "Z");
    EXPECT_EQ(GetPropValue(Obj, "Align").ToInt(), 1);
    EXPECT_TRUE(GetPropValue(Obj, "Visible").IsBool());
    // tsBold is bit 0 and tsUnderline bit 2, so the set reads as 1 + 4 = 5.
    EXPECT_EQ(GetPropValue(Obj, "Style").ToInt(), 5);
    EXPECT_EQ(GetPropValue(Obj, "Big").ToInt64(), qint64(1) << 40);
    // Computed by the getter from the Left written above: 12.5 * 2 = 25.
    EXPECT_EQ(GetPropValue(Obj, "Area").ToDouble(), 25.0);
    EXPECT_TRUE(GetPropValue(Obj, "Created").IsDate());
    EXPECT_EQ(HandleToObject(GetPropValue(Obj, "Link").ObjectHandle()), Other);
    EXPECT_EQ(GetPropValue(Obj, "OnPrint").ToString(), "Memo1OnBeforePrint");

    // Typed accessors.
    EXPECT_EQ(GetOrdProp(Obj, "Style"), 5);
    // The last argument asks for brackets. The text is rebuilt from the bits, so the space in the
    // string written earlier is gone.
    EXPECT_EQ(GetSetProp(Obj, "Style", true), "[tsBold,tsUnderline]");
    EXPECT_EQ(GetEnumProp(Obj, "Align"), "taTestCenter");
    SetEnumProp(Obj, "align", "TATESTLEFT");
    EXPECT_EQ(Obj->FAlign, taTestLeft);
    EXPECT_EQ(GetStrProp(Obj, "Caption"), "hello");
    SetFloatProp(Obj, "Left", 3.25);
    EXPECT_EQ(GetFloatProp(Obj, "Left"), 3.25);
    SetInt64Prop(Obj, "Tag", -7);
    EXPECT_EQ(Obj->Tag(), -7);
    EXPECT_EQ(GetObjectProp(Obj, "Link"), Other);
    // Null is accepted for an object property and clears the reference.
    SetObjectProp(Obj, "Link", nullptr);
    EXPECT_EQ(Obj->FLink, nullptr);
    SetVariantProp(Obj, "Value", Variant(3));
    EXPECT_EQ(GetVariantProp(Obj, "Value").ToInt(), 3);

    // A nested persistent object is assigned through the setter, not replaced.
    TTypTestFrame Frame;
    Frame.FWidth = 4;
    TTypTestFrame* Before = Obj->FFrame;
    SetObjectProp(Obj, "Frame", &Frame);
    EXPECT_EQ(Obj->FFrame, Before);
    EXPECT_EQ(Obj->FFrame->FWidth, 4);
    EXPECT_EQ(GetOrdProp(GetObjectProp(Obj, "Frame"), "Width"), 4);

    // Native event handlers travel as std::function.
    int Calls = 0;
    // The lambda is wrapped explicitly because std::any_cast matches only the exact stored type; a
    // bare lambda in the std::any would not be a std::function.
    SetMethodProp(Obj, "OnChange", std::any(std::function<void(TObject*)>([&](TObject*) { ++Calls; })));
    std::any_cast<std::function<void(TObject*)>>(GetMethodProp(Obj, "OnChange"))(Obj);
    EXPECT_EQ(Calls, 1);
}

TEST(TypInfoTest, BadNamesAndValuesRaiseClearErrors) {
    TTypTestBase Obj(nullptr);
    TTypTestFrame Frame;
    EXPECT_THROW(GetPropValue(&Obj, "Nope"), EPropertyError);
    EXPECT_THROW(SetPropValue(&Obj, "Nope", Variant(1)), EPropertyError);
    EXPECT_THROW(SetPropValue(&Obj, "Area", Variant(1.0)), EPropertyError); // read-only
    // Typed accessors do not convert between kinds: Count is an integer, so the string accessor
    // refuses it, whereas GetPropValue would read it.
    EXPECT_THROW(GetStrProp(&Obj, "Count"), EPropertyError);                // wrong accessor kind
    EXPECT_THROW(SetFloatProp(&Obj, "Caption", 1.0), EPropertyError);
    EXPECT_THROW(SetPropValue(&Obj, "Count", Variant("twelve")), EPropertyConvertError);
    EXPECT_THROW(SetPropValue(&Obj, "Align", Variant("taNowhere")), EPropertyConvertError);
    // Valid ordinals run from 0 to 2, so 3 is just past the end and the -1 below just before the
    // start.
    EXPECT_THROW(SetPropValue(&Obj, "Align", Variant(3)), EPropertyConvertError);
    EXPECT_THROW(SetOrdProp(&Obj, "Align", -1), EPropertyConvertError);
    EXPECT_THROW(SetPropValue(&Obj, "Style", Variant("[tsBold,tsShadow]")), EPropertyConvertError);
    // Three elements use bits 0 to 2, so the largest valid mask is 7 and 8 sets bit 3.
    EXPECT_THROW(SetOrdProp(&Obj, "Style", 8), EPropertyConvertError); // bit of no element
    // The accessor takes a 64-bit value but Count is an int; 2 to the power 33 must be refused,
    // not cut down to 0.
    EXPECT_THROW(SetOrdProp(&Obj, "Count", qint64(1) << 33), EPropertyConvertError);
    EXPECT_THROW(SetPropValue(&Obj, "Letter", Variant("ab")), EPropertyConvertError);
    // The frame is a TPersistent but no TComponent, and the declared type of Link is checked
    // before the pointer is stored.
    EXPECT_THROW(SetObjectProp(&Obj, "Link", &Frame), EPropertyConvertError); // not a component
    EXPECT_THROW(SetMethodProp(&Obj, "OnChange", std::any(42)), EPropertyConvertError);
    // A handle that leads to no object raises EInvalidPointer, a different error from that for an
    // object of the wrong class.
    EXPECT_THROW(SetPropValue(&Obj, "Link", Variant::FromObject(987654321)), EInvalidPointer);
    EXPECT_THROW(GetPropValue(nullptr, "Count"), EPropertyError);
    // Nothing was changed by the failed writes.
    EXPECT_EQ(Obj.FAlign, taTestLeft);
    EXPECT_EQ(Obj.FStyle, TTypTestStyles{});
    EXPECT_EQ(Obj.FLink, nullptr);
}

TEST(TypInfoTest, EnumerationAndSetNames) {
    const TTypeInfo* Align = TypeInfoOf<TTypTestAlign>();
    EXPECT_EQ(Align->Kind, tkEnumeration);
    EXPECT_EQ(GetEnumName(Align, 2), "taTestRight");
    // An ordinal outside the range gives an empty name, and an unknown name gives -1; neither
    // lookup throws, unlike the property writes.
    EXPECT_EQ(GetEnumName(Align, -1), "");
    EXPECT_EQ(GetEnumName(Align, 3), "");
    EXPECT_EQ(GetEnumValue(Align, "tatestcenter"), 1);
    EXPECT_EQ(GetEnumValue(Align, "x"), -1);
    EXPECT_EQ(GetEnumName(TypeInfoBoolean(), 1), "True");

    const TTypeInfo* Styles = TypeInfoOf<TTypTestStyles>();
    EXPECT_EQ(Styles->CompType, TypeInfoOf<TTypTestStyle>());
    EXPECT_EQ(SetToString(Styles, 0, true), "[]");
    // 6 is 2 + 4, hence bits 1 and 2; without the third argument the names come without brackets.
    EXPECT_EQ(SetToString(Styles, 6), "tsItalic,tsUnderline");
    EXPECT_EQ(StringToSet(Styles, "[]"), 0);
    // Brackets, spaces and element order do not matter when parsing: 4 + 1 = 5.
    EXPECT_EQ(StringToSet(Styles, " tsUnderline , tsBold "), 5);
}

TEST(TypInfoTest, ClassRegistryByName) {
    RegisterClasses({TTypTestBase::StaticClass(), TTypTestDerived::StaticClass()});
    RegisterClass(TTypTestBase::StaticClass()); // again: no effect
    EXPECT_EQ(GetClass("ttyptestderived"), TTypTestDerived::StaticClass());
    EXPECT_EQ(FindClass("TTypTestBase"), TTypTestBase::StaticClass());
    // Registration is not inherited: the parent of TTypTestPlain is registered, yet the class
    // itself is not found. GetClass reports this with null, where FindClass throws.
    EXPECT_EQ(GetClass("TTypTestPlain"), nullptr);
    try {
        FindClass("TNoSuchClass");
        // Reached only if FindClass returned normally; the test then fails and ends here.
        FAIL();
    } catch (const EClassNotFound& E) {
        EXPECT_EQ(E.Message(), "Class TNoSuchClass not found");
    }

    // Creation by name runs the class's own constructor with the owner.
    TComponent Owner(nullptr);
    TObject* Made = FindClass("TTypTestDerived")->Create(&Owner);
    // Must hold before the static_cast below, which does no check of its own.
    ASSERT_EQ(Made->ClassType(), TTypTestDerived::StaticClass());
    EXPECT_EQ(static_cast<TComponent*>(Made)->Owner(), &Owner);

    // Comes last because the creation above needs the class to be registered.
    UnRegisterClass(TTypTestDerived::StaticClass());
    EXPECT_EQ(GetClass("TTypTestDerived"), nullptr);
}
