// Expression trees: shape by priority, types, evaluation rules, membership and assignment folding.

#include "rtl/Handles.h"
#include "script/runtime/tl_iexpression.h"
#include "script_builders.h"
#include <gtest/gtest.h>

using namespace vekora;

using namespace sb;

namespace {

// Each test gets a fresh script, so variables added under the same name in different tests do not
// meet.
class ExpressionTest : public ::testing::Test {
protected:
    // Registers a new variable that already holds Value and returns it, so a test can change it
    // between evaluations of an expression that has been built once.
    TtlVariable* AddVar(const QString& Name, TtlVarType Typ, const Variant& Value) {
        auto* Var = new TtlVariable(Name, Typ, QString());
        Var->SetValue(Value);
        S.Add(Name, Var);
        return Var;
    }
    TtlScript S;
};

// Text only labels a failure; the tokens are what is run. The two have to be kept in step by hand.
struct PriorityCase {
    const char* Text;
    std::vector<Tok> Toks;
    Variant Expected;
    TtlVarType Typ;
};

TEST_F(ExpressionTest, OperatorPrioritiesShapeTheTree) {
    // The operands are mostly chosen so that a wrong grouping changes the result. "10 - 4 - 3" is
    // 3 from the left but 9 from the right, "2 * 3 div 4" is 6 div 4 = 1 but would be 2 * 0 = 0,
    // and "not True and False" would be true if "not" took in the whole conjunction.
    const std::vector<PriorityCase> Cases = {
        {"1 + 2 * 3", {C(1), O("+"), C(2), O("*"), C(3)}, Variant(7), fvtInt},
        {"(1 + 2) * 3", {O("("), C(1), O("+"), C(2), O(")"), O("*"), C(3)}, Variant(9), fvtInt},
        {"10 - 4 - 3", {C(10), O("-"), C(4), O("-"), C(3)}, Variant(3), fvtInt},
        {"2 * 3 div 4", {C(2), O("*"), C(3), O("div"), C(4)}, Variant(1), fvtInt},
        {"7 / 2", {C(7), O("/"), C(2)}, Variant(3.5), fvtFloat},
        {"7 div 2", {C(7), O("div"), C(2)}, Variant(3), fvtInt},
        {"7 mod 2", {C(7), O("mod"), C(2)}, Variant(1), fvtInt},
        {"not True and False", {O("not"), C(true), O("and"), C(false)}, Variant(false), fvtBool},
        {"True and not False", {C(true), O("and"), O("not"), C(false)}, Variant(true), fvtBool},
        {"-2 * 3", {O("unminus"), C(2), O("*"), C(3)}, Variant(-6), fvtInt},
        {"2 * -3", {C(2), O("*"), O("unminus"), C(3)}, Variant(-6), fvtInt},
        {"1 + 2 < 2 * 2", {C(1), O("+"), C(2), O("<"), C(2), O("*"), C(2)}, Variant(true), fvtBool},
        {"((2))", {O("("), O("("), C(2), O(")"), O(")")}, Variant(2), fvtInt},
        {"2 * (3 + (4 - 1))",
         {C(2), O("*"), O("("), C(3), O("+"), O("("), C(4), O("-"), C(1), O(")"), O(")")},
         Variant(12),
         fvtInt},
        {"1 + 2.5", {C(1), O("+"), C(2.5)}, Variant(3.5), fvtFloat},
        {"1 shl 4 or 1", {C(1), O("shl"), C(4), O("or"), C(1)}, Variant(17), fvtInt},
        {"6 xor 3", {C(6), O("xor"), C(3)}, Variant(5), fvtInt},
        {"'a' + 'b'", {C("a"), O("+"), C("b")}, Variant("ab"), fvtString},
    };
    for (const auto& Case : Cases) {
        auto* Expr = new TtlExpression(&S);
        // Each token is a callable that feeds itself to the expression, in source order. Finalize
        // must follow the last one and come before GetValue; an empty result means that no type
        // error was found.
        for (const Tok& T : Case.Toks) T(Expr);
        EXPECT_EQ(Expr->Finalize(), QString()) << Case.Text;
        const Variant Value = Expr->GetValue();
        EXPECT_TRUE(VarSameValue(Value, Case.Expected))
            << Case.Text << " gave " << Value.ToString().toStdString();
        // The static type is checked apart from the value: "7 / 2" must be a float and "7 div 2"
        // an integer.
        EXPECT_EQ(Expr->FTyp, Case.Typ) << Case.Text;
        delete Expr;
    }
}

TEST_F(ExpressionTest, TypeErrorsReportTheOperatorPosition) {
    struct Case {
        const char* Text;
        std::vector<Tok> Toks;
        QString ErrorPos;
    };
    // The expected position is the one set just before the offending operator, not that of an
    // operand; for "-'a'" it is the unary minus at 1:1. The last two cases show that comparing two
    // Booleans or two strings is no error.
    const std::vector<Case> Cases = {
        {"True + False", {At("1:1"), C(true), At("1:6"), O("+"), At("1:8"), C(false)}, "1:6"},
        {"'a' * 2", {At("1:1"), C("a"), At("1:5"), O("*"), At("1:7"), C(2)}, "1:5"},
        {"1 + 'a'", {At("1:1"), C(1), At("1:3"), O("+"), At("1:5"), C("a")}, "1:3"},
        {"-'a'", {At("1:1"), O("unminus"), At("1:2"), C("a")}, "1:1"},
        // The first bad operator in the left subtree wins over a later one.
        {"(True - 1) * ('x' / 2)",
         {At("2:1"), O("("), C(true), At("2:7"), O("-"), C(1), O(")"), At("2:12"), O("*"), O("("), C("x"),
          At("2:19"), O("/"), C(2), O(")")},
         "2:7"},
        {"True = False", {C(true), At("3:6"), O("="), C(false)}, ""},
        {"'a' < 'b'", {C("a"), At("3:6"), O("<"), C("b")}, ""},
    };
    for (const auto& C : Cases) {
        auto* Expr = new TtlExpression(&S);
        for (const Tok& T : C.Toks) T(Expr);
        // Finalize finds type errors from the operand types alone, so nothing has to be evaluated
        // to get the position.
        EXPECT_EQ(Expr->Finalize(), C.ErrorPos) << C.Text;
        delete Expr;
    }
}

// A function whose calls are counted: shows which operands were evaluated.
class CountingFunction : public TtlCustomVariable {
public:
    CountingFunction(const Variant& AResult) : TtlCustomVariable("F", fvtBool, QString()), Result(AResult) {
        FIsReadOnly = true;
    }
    Variant GetValue() override {
        ++Calls;
        return Result;
    }
    Variant Result;
    int Calls = 0;
};

TEST_F(ExpressionTest, BooleanAndOrShortCircuitButIntegerOperandsDoNot) {
    auto* F = new CountingFunction(Variant(true));
    S.Add("F", F);
    // In these two cases the left operand settles the result, so F must not run at all.
    EXPECT_TRUE(VarSameValue(Eval(&S, {C(false), O("and"), V(&S, F)}), Variant(false)));
    EXPECT_TRUE(VarSameValue(Eval(&S, {C(true), O("or"), V(&S, F)}), Variant(true)));
    EXPECT_EQ(F->Calls, 0);
    // Now the left operand leaves the result open and F decides it. The counter is not reset, so
    // the 2 below stands for one call in each of these expressions.
    EXPECT_TRUE(VarSameValue(Eval(&S, {C(true), O("and"), V(&S, F)}), Variant(true)));
    EXPECT_TRUE(VarSameValue(Eval(&S, {C(false), O("or"), V(&S, F)}), Variant(true)));
    EXPECT_EQ(F->Calls, 2);

    // Integer operands: both sides run and the operation is bitwise.
    auto* G = new CountingFunction(Variant(6));
    // The type is changed before G is used in an expression, so "and" and "or" meet an integer
    // operand instead of a Boolean one.
    G->FTyp = fvtInt;
    S.Add("G", G);
    // G runs even though 0 already fixes the result of "and". The second case is 3 or 6, in binary
    // 011 or 110, which gives 111 or 7.
    EXPECT_TRUE(VarSameValue(Eval(&S, {C(0), O("and"), V(&S, G)}), Variant(0)));
    EXPECT_TRUE(VarSameValue(Eval(&S, {C(3), O("or"), V(&S, G)}), Variant(7)));
    EXPECT_EQ(G->Calls, 2);
}

TEST_F(ExpressionTest, LeftOperandIsEvaluatedFirst) {
    QString Order;
    // Both recorders hold a reference to the same string and append their tag when read, so the
    // string spells out the order of evaluation. Both return 1, which also keeps "div" from
    // dividing by zero.
    struct Recorder : TtlCustomVariable {
        Recorder(QString& AOrder, QString ATag)
            : TtlCustomVariable(ATag, fvtInt, QString()), Order(AOrder), Tag(ATag) {}
        Variant GetValue() override {
            Order += Tag;
            return Variant(1);
        }
        QString& Order;
        QString Tag;
    };
    auto* A = new Recorder(Order, "a");
    auto* B = new Recorder(Order, "b");
    S.Add("a", A);
    S.Add("b", B);
    for (const char* Op : {"+", "-", "*", "div", "<", "=", "<>", "xor"}) {
        // Without the reset the tags of earlier operators would pile up and "ab" could match only
        // once.
        Order.clear();
        Eval(&S, {V(&S, A), O(Op), V(&S, B)});
        EXPECT_EQ(Order, "ab") << Op;
    }
}

TEST_F(ExpressionTest, StrCatConcatenatesOnlyAfterAString) {
    // The left operand decides: the string "12" gives "123", while the integer 12 in the next case
    // is added to 3 and gives 15. The operator is recognised in either letter case.
    EXPECT_TRUE(VarSameValue(Eval(&S, {C("12"), O("STRCAT"), C(3)}), Variant("123")));
    EXPECT_TRUE(VarSameValue(Eval(&S, {C(12), O("strcat"), C(3)}), Variant(15)));
    EXPECT_TRUE(VarSameValue(Eval(&S, {C("a"), O("STRCAT"), C(true)}), Variant("aTrue")));
}

TEST_F(ExpressionTest, RunTimeErrorsOfVariantOperationsPropagate) {
    // The two divisions fail differently: "div" by zero raises the integer error and "/" the
    // floating-point one. The third case fails because "x" cannot be converted to a number.
    EXPECT_THROW(Eval(&S, {C(1), O("div"), C(0)}), EDivByZero);
    EXPECT_THROW(Eval(&S, {C(1), O("/"), C(0)}), EZeroDivide);
    EXPECT_THROW(Eval(&S, {C("x"), O("-"), C(1)}), EVariantTypeCastError);
}

TEST_F(ExpressionTest, MembershipInSetsWithRanges) {
    auto* X = AddVar("x", fvtInt, Variant(0));
    // Builds the set 1, 3..5, with the range mark standing between its two bounds. It is a lambda
    // so that each expression below gets a set of its own.
    auto SetOneAndThreeToFive = [&] { return Set(&S, {{C(1)}, {C(3)}, Range(), {C(5)}}); };
    std::unique_ptr<TtlExpression> In(E(&S, {V(&S, X), O("in"), SetOneAndThreeToFive()}));
    EXPECT_EQ(In->FTyp, fvtBool);
    // Covers both bounds of the range, its inside, the gap at 2 and a value beyond either end.
    const std::vector<std::pair<int, bool>> Cases = {{1, true}, {2, false}, {3, true}, {4, true},
                                                     {5, true}, {6, false}, {0, false}};
    for (const auto& [Value, Expected] : Cases) {
        // The expression was built once; changing x must change its next answer, so the variable
        // is read at each evaluation.
        X->SetValue(Variant(Value));
        EXPECT_EQ(In->GetValue().ToBool(), Expected) << Value;
    }

    // The same set kept in a variant variable is tested through its array form.
    auto* Holder = AddVar("s", fvtVariant, Variant::Null());
    std::unique_ptr<TtlExpression> SetValue(E(&S, {SetOneAndThreeToFive()}));
    // Evaluating an expression that is nothing but the set gives a variant array, which the
    // variable then holds. The "in" below gets that array instead of the set itself and must give
    // the same answers.
    Holder->SetValue(SetValue->GetValue());
    EXPECT_TRUE(Holder->FValue.IsArray());
    std::unique_ptr<TtlExpression> InVar(E(&S, {V(&S, X), O("in"), V(&S, Holder)}));
    for (const auto& [Value, Expected] : Cases) {
        X->SetValue(Variant(Value));
        EXPECT_EQ(InVar->GetValue().ToBool(), Expected) << Value;
    }

    // Strings, and an empty set.
    EXPECT_TRUE(Eval(&S, {C("b"), O("in"), Set(&S, {{C("a")}, Range(), {C("c")}})}).ToBool());
    EXPECT_FALSE(Eval(&S, {C(1), O("in"), Set(&S, {})}).ToBool());
    // "in" over a value that is no set is an error, not a crash.
    EXPECT_THROW(Eval(&S, {C(1), O("in"), C(5)}), EVariantInvalidOpError);
}

TEST_F(ExpressionTest, IsTestsTheObjectsClass) {
    auto* PersistentClass = new TtlClassVariable(TPersistent::StaticClass(), "TObject");
    S.Add("TPersistent", PersistentClass);
    auto* ObjectClass = new TtlClassVariable(TObject::StaticClass(), "");
    S.Add("TObject", ObjectClass);
    TPersistent Persistent;
    TObject Plain;
    // The variable holds a handle to the object, not a raw pointer. The expressions below are
    // built once and follow whatever handle is assigned later.
    auto* Obj = AddVar("o", fvtVariant, Variant::FromObject(ObjectToHandle(&Persistent)));
    std::unique_ptr<TtlExpression> IsPersistent(E(&S, {V(&S, Obj), O("is"), V(&S, PersistentClass)}));
    std::unique_ptr<TtlExpression> IsObject(E(&S, {V(&S, Obj), O("is"), V(&S, ObjectClass)}));
    EXPECT_TRUE(IsPersistent->GetValue().ToBool());
    EXPECT_TRUE(IsObject->GetValue().ToBool());
    Obj->SetValue(Variant::FromObject(ObjectToHandle(&Plain)));
    // A plain TObject is no TPersistent, although the reverse test above succeeds for the base
    // class.
    EXPECT_FALSE(IsPersistent->GetValue().ToBool());
    Obj->SetValue(Variant::FromObject(0));
    // A zero handle stands for nil, which is an instance of no class, not even of TObject.
    EXPECT_FALSE(IsObject->GetValue().ToBool());
}

TEST_F(ExpressionTest, CompoundAssignmentFolding) {
    auto* X = AddVar("x", fvtInt, Variant(1));
    auto* Y = AddVar("y", fvtInt, Variant(2));
    auto* Str = new TtlStringVariable("s", fvtString, QString());
    S.Add("s", Str);
    auto* Var = AddVar("v", fvtVariant, Variant(1));
    struct Case {
        const char* Text;
        TtlCustomVariable* Target;
        std::vector<Tok> Toks;
        QString Folded;
    };
    // Optimize returns the operator when the assignment can be done in place on its target, and a
    // space when it cannot. A target on the right folds only for "+" and "*" on an integer: "y -
    // x" is not "x - y", and for a string or variant "+" may join text, where order matters. "div"
    // does not fold even with the target on the left.
    const std::vector<Case> Cases = {
        {"x := x + 1", X, {V(&S, X), O("+"), C(1)}, "+"},
        {"x := 1 + x", X, {C(1), O("+"), V(&S, X)}, "+"},
        {"x := x - y", X, {V(&S, X), O("-"), V(&S, Y)}, "-"},
        {"x := y - x", X, {V(&S, Y), O("-"), V(&S, X)}, " "},
        {"x := x * 2", X, {V(&S, X), O("*"), C(2)}, "*"},
        {"x := 2 * x", X, {C(2), O("*"), V(&S, X)}, "*"},
        {"x := x / 2", X, {V(&S, X), O("/"), C(2)}, "/"},
        {"x := x div 2", X, {V(&S, X), O("div"), C(2)}, " "},
        {"x := y + 1", X, {V(&S, Y), O("+"), C(1)}, " "},
        {"s := s + 'a'", Str, {V(&S, Str), O("+"), C("a")}, "+"},
        {"s := 'a' + s", Str, {C("a"), O("+"), V(&S, Str)}, " "},
        {"v := 1 + v", Var, {C(1), O("+"), V(&S, Var)}, " "},
        // Concatenation folds with its target on the left only: "'a' & s" puts the text in front.
        {"s := s STRCAT 'a'", Str, {V(&S, Str), O("STRCAT"), C("a")}, "&"},
        {"s := 'a' STRCAT s", Str, {C("a"), O("STRCAT"), V(&S, Str)}, " "},
        {"v := v STRCAT 1", Var, {V(&S, Var), O("STRCAT"), C(1)}, "&"},
    };
    for (const auto& Case : Cases) {
        std::unique_ptr<TtlDesignator> Target(Dsg(&S, {{Case.Target}}));
        auto* Expr = new TtlExpression(&S);
        for (const Tok& T : Case.Toks) T(Expr);
        // The tree must be finished before Optimize can look at its top operator and operands.
        Expr->Finalize();
        EXPECT_EQ(Expr->Optimize(Target.get()), Case.Folded) << Case.Text;
        delete Expr;
    }
}

TEST_F(ExpressionTest, SingleItemAndWritability) {
    auto* A = AddVar("a", fvtInt, Variant(3));
    auto* B = AddVar("b", fvtInt, Variant(4));
    std::unique_ptr<TtlExpression> One(E(&S, {V(&S, A)}));
    // With one operand the expression stands for the variable itself: it is writable, and SetValue
    // below goes through to A.
    EXPECT_EQ(One->SingleItem(), A);
    EXPECT_FALSE(One->FIsReadOnly);
    One->SetValue(Variant(9));
    EXPECT_EQ(A->FValue.ToInt(), 9);

    std::unique_ptr<TtlExpression> Sum(E(&S, {V(&S, A), O("+"), V(&S, B)}));
    EXPECT_EQ(Sum->SingleItem(), nullptr);
    // A sum has no single item to write to, so it is read-only and A must still hold 9 after the
    // write below.
    EXPECT_TRUE(Sum->FIsReadOnly);
    Sum->SetValue(Variant(100)); // ignored
    EXPECT_EQ(A->FValue.ToInt(), 9);

    std::unique_ptr<TtlExpression> Const(E(&S, {C(5)}));
    // Checked with ASSERT because the next line dereferences the result. A constant counts as a
    // single item too.
    ASSERT_NE(Const->SingleItem(), nullptr);
    EXPECT_EQ(Const->SingleItem()->GetValue().ToInt(), 5);
}

TEST_F(ExpressionTest, MalformedTokenSequencesDoNotCrash) {
    // Unmatched brackets, a missing operand and two operands in a row: errors or values, never a crash.
    EXPECT_TRUE(VarSameValue(Eval(&S, {C(1), O("+"), C(2), O(")")}), Variant(3)));
    // A missing closing bracket is treated as if it stood at the end, so the sum is still 3.
    EXPECT_TRUE(VarSameValue(Eval(&S, {O("("), C(1), O("+"), C(2)}), Variant(3)));
    EXPECT_THROW(Eval(&S, {C(1), O("+")}), Exception);
    // This case and the next have operands without an operator between them. Their values are not
    // checked; the calls only have to return.
    Eval(&S, {C(1), C(2), O("+"), C(3)});
    Eval(&S, {C(1), O("+"), C(2), C(3), C(4)});
    // An expression without tokens evaluates to Null.
    EXPECT_TRUE(Eval(&S, {}).IsNull());
    // An unknown operator raises nothing here, and the left operand comes out as the result.
    EXPECT_TRUE(VarSameValue(Eval(&S, {C(1), O("bogus"), C(2)}), Variant(1)));
}

TEST_F(ExpressionTest, ConstantKinds) {
    struct Case {
        Variant Value;
        TtlVarType Typ;
    };
    // The static type follows from the kind of variant: currency counts as a float, and 1 shifted
    // left by 40 needs more than 32 bits, so it is an Int64. A date has no type of its own here
    // and comes out as fvtInt.
    const std::vector<Case> Cases = {{Variant(true), fvtBool},
                                     {Variant(1.5), fvtFloat},
                                     {Variant::FromCurrency(15000), fvtFloat},
                                     {Variant(qint64(1) << 40), fvtInt64},
                                     {Variant("x"), fvtString},
                                     {Variant(7), fvtInt},
                                     {Variant::FromDate(2.0), fvtInt}};
    for (const auto& Case : Cases) {
        TtlOperandNode Node(Case.Value);
        EXPECT_EQ(Node.FTyp, Case.Typ) << Case.Value.ToString().toStdString();
    }
    TtlExpression Nil(&S);
    // The constant is added with an explicit class type instead of one derived from its integer
    // value, and the finished expression then reports fvtVariant.
    Nil.AddConstWithType(Variant(0), fvtClass);
    Nil.Finalize();
    EXPECT_EQ(Nil.FTyp, fvtVariant);
}

} // namespace
