// Designators: kinds, the walk over links (arguments, by-reference write-back, helpers), string and array
// designators, late binding, and set constructors.

#include "script/runtime/tl_xml.h"
#include "script_builders.h"
#include <gtest/gtest.h>

using namespace vekora;

using namespace sb;

namespace {

// Each test gets a fresh script S. Variables, parameters and helpers are created with plain new
// and handed to S or to a parent item, and no test deletes them. The designators under test sit in
// unique_ptr locals, so they are destroyed at the end of the test body, before the fixture's S.
class DesignatorTest : public ::testing::Test {
protected:
    // T must have a constructor taking name, type and a QString. The result keeps the type T, so a
    // test can reach fields of the subclass, such as FStr of a string variable.
    template <class T = TtlVariable> T* AddVar(const QString& Name, TtlVarType Typ, const Variant& Value) {
        auto* Var = new T(Name, Typ, QString());
        Var->SetValue(Value);
        S.Add(Name, Var);
        return Var;
    }
    // A variable holding a variant array with the bounds given, and its own array helper.
    TtlVariable* AddArray(const QString& Name, std::vector<int> Bounds) {
        // Bounds holds low/high pairs, one per dimension: {0, 2} gives three elements with indexes
        // 0 to 2, and {0, 1, 0, 2} gives two rows of three. The array goes straight into FValue
        // rather than through SetValue.
        auto* Var = new TtlVariable(Name, fvtArray, QString());
        Var->FValue = VarArrayCreate(Bounds, varVariant);
        // The dimension count is half the number of bounds, so {0, 1, 0, 2} gives 2. The list
        // needs an even length, since the division would drop an unpaired bound.
        auto* Helper =
            new TtlArrayHelper(QString(), static_cast<int>(Bounds.size() / 2), fvtVariant, QString());
        // The helper is registered under an empty name, so tests reach it through the variable's
        // FRefItem, not by a name of its own.
        S.Add(QString(), Helper);
        Var->FRefItem = Helper;
        S.Add(Name, Var);
        return Var;
    }
    TtlScript S;
};

TEST_F(DesignatorTest, KindsAfterFinalize) {
    auto* I = AddVar("i", fvtInt, Variant(1));
    auto* Str = AddVar<TtlStringVariable>("s", fvtString, Variant("abc"));
    auto* Arr = AddArray("a", {0, 2});
    auto* P = new TtlParamItem("p", fvtInt, QString(), false, false);
    S.Add("p", P);

    // Dsg takes the chain as a list of links, each an item optionally followed by its argument
    // expressions. The class of the returned designator depends on that chain, which is why the
    // dynamic_cast checks go along with the FKind checks.
    std::unique_ptr<TtlDesignator> DI(Dsg(&S, {{I}}));
    EXPECT_EQ(DI->FKind, dkVariable);
    EXPECT_NE(dynamic_cast<TtlVariableDesignator*>(DI.get()), nullptr);
    EXPECT_EQ(DI->FRefItem, I);
    EXPECT_EQ(DI->FTyp, fvtInt);

    auto* StringHelper = new TtlStringHelper();
    S.Add("__StringHelper", StringHelper);
    std::unique_ptr<TtlDesignator> DS(Dsg(&S, {{Str}, {StringHelper, {E(&S, {C(2)})}}}));
    EXPECT_EQ(DS->FKind, dkStringArray);
    EXPECT_NE(dynamic_cast<TtlStringDesignator*>(DS.get()), nullptr);

    std::unique_ptr<TtlDesignator> DA(Dsg(&S, {{Arr}, {Arr->FRefItem, {E(&S, {C(1)})}}}));
    EXPECT_EQ(DA->FKind, dkArray);
    EXPECT_NE(dynamic_cast<TtlArrayDesignator*>(DA.get()), nullptr);

    // A parameter named alone is read and written as a plain variable, like a local.
    std::unique_ptr<TtlDesignator> DP(Dsg(&S, {{P}}));
    EXPECT_EQ(DP->FKind, dkVariable);
    EXPECT_EQ(DP->FRefItem, P);
    DP->SetValue(Variant(5));
    EXPECT_EQ(DP->GetValue().ToInt(), 5);

    // A chain ending in a constructor has the class before it as its type.
    auto* Cls = new TtlClassVariable(TPersistent::StaticClass(), "TObject");
    S.Add("TPersistent", Cls);
    auto* Ctor = new TtlCustomVariable("Create", fvtConstructor, "Constructor");
    Cls->FMembers.Add(Ctor);
    std::unique_ptr<TtlDesignator> DC(Dsg(&S, {{Cls}, {Ctor}}));
    EXPECT_EQ(DC->FTyp, fvtClass);
    EXPECT_EQ(DC->FTypeName, "TPersistent");
}

TEST_F(DesignatorTest, StringDesignatorReadsWritesAndChecksBounds) {
    auto* Str = AddVar<TtlStringVariable>("s", fvtString, Variant("abc"));
    auto* Pos = AddVar("i", fvtInt, Variant(1));
    auto* StringHelper = new TtlStringHelper();
    S.Add("__StringHelper", StringHelper);
    // The index is an expression over the variable i, not a constant, so one designator can be
    // evaluated again at other positions just by changing i.
    std::unique_ptr<TtlDesignator> D(Dsg(&S, {{Str}, {StringHelper, {E(&S, {V(&S, Pos)})}}}));
    EXPECT_EQ(D->GetValue().ToString(), "a");
    Pos->SetValue(Variant(2));
    // Only the first character of the assigned text is stored: "xyz" at position 2 turns "abc"
    // into "axc", and the length stays the same.
    D->SetValue(Variant("xyz"));
    EXPECT_EQ(Str->FStr, "axc");
    // Positions count from 1, so a three-character string accepts 1 to 3. The values tried are the
    // ones just outside on both sides, 0 and 4, and a negative one.
    for (int Bad : {0, 4, -1}) {
        Pos->SetValue(Variant(Bad));
        EXPECT_THROW(D->GetValue(), EtlRangeError) << Bad;
        EXPECT_THROW(D->SetValue(Variant("z")), EtlRangeError) << Bad;
    }
    Pos->SetValue(Variant(1));
    // Position 1 is valid here, so the error concerns the value: an empty string has no character
    // to store. It is a conversion error, not a range error, and the string must stay unchanged.
    EXPECT_THROW(D->SetValue(Variant("")), EConvertError);
    EXPECT_EQ(Str->FStr, "axc");

    // The helper itself (string values that are no variables) follows the same rules.
    auto* Holder = AddVar("v", fvtVariant, Variant("abc"));
    std::unique_ptr<TtlDesignator> H(Dsg(&S, {{Holder}, {StringHelper, {E(&S, {V(&S, Pos)})}}}));
    // The same helper link after a variant variable gives dkOther instead of dkStringArray, so
    // reads and writes go through the helper. The write must still reach the variable before it:
    // "X" at position 1 turns Holder's "abc" into "Xbc".
    EXPECT_EQ(H->FKind, dkOther);
    Pos->SetValue(Variant(3));
    EXPECT_EQ(H->GetValue().ToString(), "c");
    Pos->SetValue(Variant(1));
    H->SetValue(Variant("X"));
    EXPECT_EQ(Holder->FValue.ToString(), "Xbc");
    Pos->SetValue(Variant(9));
    EXPECT_THROW(H->GetValue(), EtlRangeError);
    EXPECT_THROW(H->SetValue(Variant("q")), EtlRangeError);
}

TEST_F(DesignatorTest, ArrayDesignatorsAndTheArrayHelper) {
    auto* A = AddArray("a", {0, 2});
    auto* M = AddArray("m", {0, 1, 0, 2});
    auto* I = AddVar("i", fvtInt, Variant(0));
    std::unique_ptr<TtlDesignator> DA(Dsg(&S, {{A}, {A->FRefItem, {E(&S, {V(&S, I)})}}}));
    for (int K = 0; K <= 2; ++K) {
        I->SetValue(Variant(K));
        DA->SetValue(Variant(K * 10));
    }
    I->SetValue(Variant(2));
    EXPECT_EQ(DA->GetValue().ToInt(), 20);
    // Index 3 is one past the high bound 2. Arrays raise EVariantBadIndexError for this, while
    // string positions raise EtlRangeError.
    I->SetValue(Variant(3));
    EXPECT_THROW(DA->GetValue(), EVariantBadIndexError);
    EXPECT_THROW(DA->SetValue(Variant(1)), EVariantBadIndexError);

    std::unique_ptr<TtlDesignator> DM(Dsg(&S, {{M}, {M->FRefItem, {E(&S, {C(1)}), E(&S, {C(2)})}}}));
    DM->SetValue(Variant("x"));
    EXPECT_EQ(M->FValue.GetElement({1, 2}).ToString(), "x");
    EXPECT_EQ(DM->GetValue().ToString(), "x");

    // A variant holding a two-dimensional array, reached through the general helper.
    auto* General = new TtlArrayHelper("__ArrayHelper", -1, fvtVariant, QString());
    S.Add("__ArrayHelper", General);
    auto* V2 = AddVar("v", fvtVariant, VarArrayCreate({0, 1, 0, 2}, varVariant));
    std::unique_ptr<TtlDesignator> DV(
        Dsg(&S, {{V2}, {General, {E(&S, {C(1)}), E(&S, {C(2)}), E(&S, {C(0)})}}}));
    DV->SetValue(Variant(42));
    EXPECT_EQ(V2->FValue.GetElement({1, 2}).ToInt(), 42);
    EXPECT_EQ(DV->GetValue().ToInt(), 42);
    // A variant that holds no array reads Null through the helper.
    auto* Plain = AddVar("p", fvtVariant, Variant(5));
    std::unique_ptr<TtlDesignator> DPlain(
        Dsg(&S, {{Plain}, {General, {E(&S, {C(0)}), E(&S, {C(0)}), E(&S, {C(0)})}}}));
    EXPECT_TRUE(DPlain->GetValue().IsNull());
}

// A host method with parameters: records the values it was called with and returns their sum.
class SumMethod : public TtlCustomHelper {
public:
    // FirstByRef affects parameter 0 only, and has no effect when ParamCount is 0.
    explicit SumMethod(int ParamCount, bool FirstByRef = false) : TtlCustomHelper("Sum", fvtInt, QString()) {
        for (int I = 0; I < ParamCount; ++I)
            Add(new TtlParamItem(QString("p%1").arg(I), fvtVariant, QString(), false, I == 0 && FirstByRef));
        FIsReadOnly = true;
    }
    Variant GetValue() override {
        Variant Total(0);
        for (int I = 0; I < Count(); ++I) Total = VarAdd(Total, GetParam(I)->FValue);
        // The parameter is overwritten after the sum is taken, so the 99 shows up in the caller's
        // variable but not in the result.
        if (Count() > 0 && GetParam(0)->FIsVarParam) GetParam(0)->FValue = Variant(99);
        SeenParent = FParentValue;
        return Total;
    }
    Variant SeenParent;
};

TEST_F(DesignatorTest, ArgumentsAreAllComputedBeforeAnyParameterIsSet) {
    // F(G(1), x) where G changes x: both arguments come from before F's parameters change, and the
    // second one sees G's side effect because G runs first.
    auto* X = AddVar("x", fvtInt, Variant(1));
    // G changes x to 10 as a side effect but returns its own argument, so the effect on x and the
    // returned value can be told apart in the sum.
    struct SetX : TtlCustomVariable {
        SetX(TtlVariable* AX) : TtlCustomVariable("G", fvtInt, QString()), XVar(AX) {
            Add(new TtlParamItem("a", fvtInt, QString(), false, false));
        }
        Variant GetValue() override {
            XVar->SetValue(Variant(10));
            return GetParam(0)->FValue;
        }
        TtlVariable* XVar;
    };
    auto* G = new SetX(X);
    S.Add("G", G);
    auto* F = new SumMethod(2);
    S.Add("F", F);
    // The sb:: prefix is needed because the variable D being declared here already hides the
    // builder function D inside its own initializer.
    std::unique_ptr<TtlDesignator> D(
        Dsg(&S, {{F, {E(&S, {sb::D(&S, {{G, {E(&S, {C(1)})}}})}), E(&S, {V(&S, X)})}}}));
    // G(1) sets x to 10 and returns 1, then x is read as 10, giving 1 + 10 = 11. Reading x before
    // calling G would give 1 + 1 = 2.
    EXPECT_EQ(D->GetValue().ToInt(), 11);
}

TEST_F(DesignatorTest, ByReferenceArgumentsAreWrittenBack) {
    auto* X = AddVar("x", fvtInt, Variant(1));
    auto* Y = AddVar("y", fvtInt, Variant(2));
    auto* F = new SumMethod(2, true);
    S.Add("F", F);
    std::unique_ptr<TtlDesignator> D(Dsg(&S, {{F, {E(&S, {V(&S, X)}), E(&S, {V(&S, Y)})}}}));
    EXPECT_EQ(D->GetValue().ToInt(), 3);
    // The method left 99 in its first parameter, which is by reference, so x receives it after the
    // call. The second parameter is by value, so y keeps 2.
    EXPECT_EQ(X->FValue.ToInt(), 99);
    EXPECT_EQ(Y->FValue.ToInt(), 2);
}

TEST_F(DesignatorTest, MembersReceiveTheValueOfTheLinkBeforeThem) {
    auto* Obj = AddVar("o", fvtVariant, Variant(1234));
    auto* Member = new SumMethod(0);
    S.Add("Member", Member);
    std::unique_ptr<TtlDesignator> D(Dsg(&S, {{Obj}, {Member}}));
    // The result is dropped; the call is made for what it leaves in Member. SeenParent holds the
    // value of the link before, while FParentRef points to the variable itself.
    D->GetValue();
    EXPECT_EQ(Member->SeenParent.ToInt(), 1234);
    EXPECT_EQ(Member->FParentRef, Obj);
    EXPECT_EQ(Member->FProgram, &S);
}

TEST_F(DesignatorTest, SettingAssignsOnlyTheLastLink) {
    // o.Items(i).Name := 'x': the object and the indexed item are read, only Name is assigned.
    struct Link : TtlCustomHelper {
        Link(const QString& N, int AParams, QStringList& ALog)
            : TtlCustomHelper(N, fvtVariant, QString()), Log(ALog) {
            for (int I = 0; I < AParams; ++I) Add(new TtlParamItem("i", fvtInt, QString(), false, false));
        }
        Variant GetValue() override {
            Log << "get " + FName + (Count() > 0 ? "(" + GetParam(0)->FValue.ToString() + ")" : QString());
            return Variant(7);
        }
        void SetValue(const Variant& Value) override { Log << "set " + FName + " " + Value.ToString(); }
        QStringList& Log;
    };
    QStringList Log;
    auto* Obj = AddVar("o", fvtVariant, Variant(1));
    auto* Items = new Link("Items", 1, Log);
    auto* Name = new Link("Name", 0, Log);
    S.Add("Items", Items);
    S.Add("Name", Name);
    std::unique_ptr<TtlDesignator> D(Dsg(&S, {{Obj}, {Items, {E(&S, {C(3)})}}, {Name}}));
    D->SetValue(Variant("x"));
    // The whole list is compared, so an extra "get Name" or "set Items" entry, or a different
    // order, fails the test too.
    EXPECT_EQ(Log, QStringList({"get Items(3)", "set Name x"}));
}

TEST_F(DesignatorTest, MacroRoutinesReceiveTheArgumentText) {
    struct Macro : TtlCustomVariable {
        Macro() : TtlCustomVariable("SUM", fvtVariant, QString()) {
            FIsMacro = true;
            Add(new TtlParamItem("Expr", fvtVariant, QString(), false, false));
        }
        Variant GetValue() override { return GetParam(0)->FValue; }
    };
    auto* M = new Macro();
    S.Add("SUM", M);
    auto* A = AddVar("a", fvtInt, Variant(1));
    auto* B = AddVar("b", fvtInt, Variant(2));
    TtlExpression* Arg = E(&S, {V(&S, A), O("+"), V(&S, B)});
    // The tokens alone would evaluate to 1 + 2 = 3. The expected result is the source text set
    // here, which shows that the argument of a macro is passed on without being computed.
    Arg->SetSource("a + b");
    std::unique_ptr<TtlDesignator> D(Dsg(&S, {{M, {Arg}}}));
    EXPECT_TRUE(VarSameValue(D->GetValue(), Variant("a + b")));
}

TEST_F(DesignatorTest, NeedResultIsClearedOnlyForTheFinalCallOfACallStatement) {
    auto* Obj = AddVar("o", fvtVariant, Variant(1));
    auto* Member = new SumMethod(0);
    S.Add("Member", Member);
    std::unique_ptr<TtlDesignator> D(Dsg(&S, {{Obj}, {Member}}));
    D->FNeedResult = false;
    D->GetValue();
    EXPECT_FALSE(Member->FNeedResult);
    // The second pass checks that the flag is passed on at each evaluation, so a call without a
    // result does not leave the member at false for later ones.
    D->FNeedResult = true;
    D->GetValue();
    EXPECT_TRUE(Member->FNeedResult);
}

// Late binding: the resolver the compiler installs is replaced by one of the test's own.
class LateBindingTest : public DesignatorTest {
protected:
    void SetUp() override {
        // The resolver is a global, so the previous one is kept here and put back in TearDown;
        // otherwise later tests would run with this one.
        Saved = tlLateBindingResolver;
        Target = AddVar("target", fvtInt, Variant(17));
        // The resolver lambda captures nothing and reaches the fixture through this static
        // pointer, which must be set before any designator is resolved.
        Current = this;
        tlLateBindingResolver = [](TtlScript* Prog, TtlXMLItem* Source) -> TtlDesignator* {
            // Counted before the possible throw, so failed attempts are included in Resolutions.
            ++Current->Resolutions;
            if (Source->Prop("text") == "missing")
                throw Exception(QStringLiteral("Undeclared identifier: 'missing'"));
            auto* D = new TtlDesignator(Prog);
            D->AddItem(Current->Target);
            D->Finalize();
            return D;
        };
    }
    void TearDown() override { tlLateBindingResolver = Saved; }
    // Builds a designator with no links, only the XML source that the resolver will read. Any name
    // except "missing" resolves to Target.
    TtlDesignator* LateBound(const QString& Name) {
        auto* D = new TtlDesignator(&S);
        auto* Xml = new TtlXMLItem();
        Xml->SetName("dsgn");
        Xml->SetProp("text", Name);
        D->SetLateBindingXmlSource(Xml);
        return D;
    }
    static inline LateBindingTest* Current = nullptr;
    TtlLateBindingResolver Saved = nullptr;
    TtlVariable* Target = nullptr;
    int Resolutions = 0;
};

TEST_F(LateBindingTest, ResolvesOnceAtTheFirstEvaluation) {
    std::unique_ptr<TtlDesignator> D(LateBound("target"));
    EXPECT_EQ(D->GetValue().ToInt(), 17);
    // The XML source is gone after the first successful evaluation, and the later SetValue uses
    // the binding already made, so the count stays at 1.
    EXPECT_EQ(D->LateBindingXmlSource(), nullptr);
    D->SetValue(Variant(5));
    EXPECT_EQ(Target->FValue.ToInt(), 5);
    EXPECT_EQ(Resolutions, 1);
}

TEST_F(LateBindingTest, AFailedBindingKeepsRaising) {
    std::unique_ptr<TtlDesignator> D(LateBound("missing"));
    for (int I = 0; I < 3; ++I) {
        try {
            D->GetValue();
            ADD_FAILURE() << "no error on evaluation " << I;
        } catch (const Exception& Err) {
            EXPECT_EQ(Err.Message(), "Undeclared identifier: 'missing'");
        }
    }
    EXPECT_THROW(D->SetValue(Variant(1)), Exception);
    // Three reads and one write all raise, yet the resolver ran once: the first failure is
    // remembered and raised again instead of being looked up anew.
    EXPECT_EQ(Resolutions, 1);
    EXPECT_EQ(D->LateBindingXmlSource(), nullptr);
}

TEST_F(DesignatorTest, SetConstructorCheckAndValue) {
    std::unique_ptr<TtlSetExpression> Set(new TtlSetExpression());
    Set->Add(E(&S, {C(1)}));
    Set->Add(E(&S, {C(3)}));
    // The range mark goes between its two limits, so this sequence means 1, 3..5. That is why 4
    // belongs to the set and 2 does not.
    Set->AddRange();
    Set->Add(E(&S, {C(5)}));
    EXPECT_TRUE(Set->Check(Variant(4)));
    EXPECT_FALSE(Set->Check(Variant(2)));
    EXPECT_TRUE(Set->Check(Variant(1)));
    const Variant Value = Set->GetValue();
    ASSERT_TRUE(Value.IsArray());
    // The array has four slots, 0 to 3: the values 1, 3 and 5 with Null at index 2 standing for
    // the range mark. tlValueInSetArray has to read that Null as a range to find 4.
    EXPECT_EQ(Value.ArrayHighBound(1), 3);
    EXPECT_TRUE(Value.GetElement({2}).IsNull());
    EXPECT_TRUE(tlValueInSetArray(Variant(4), Value));
    EXPECT_FALSE(tlValueInSetArray(Variant(2), Value));
    // A range mark at the end (malformed) is tolerated.
    Set->AddRange();
    // The closing mark has no upper limit after it, so 5 must not turn into an open range that
    // takes in 7.
    EXPECT_FALSE(Set->Check(Variant(7)));
    EXPECT_FALSE(TtlSetExpression().Check(Variant(1)));
}

} // namespace
