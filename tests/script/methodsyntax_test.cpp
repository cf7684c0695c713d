// Type tools: routine declaration texts, literal values, position texts and compatibility rules.

#include "script/runtime/tl_itools.h"
#include "script/runtime/tl_xml.h"
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// Checks how texts become typed script symbols and back: declarations go through
// ParseMethodSyntax, literals through ParserStringToVariant, "line:column" texts through
// tlPosToPoint, and registered symbols out to XML through GenerateXMLContents. The fixture fills
// the script S with type names and one constant before a test body runs, because the parser looks
// names up there and treats an unregistered type name as a class. Tests on the fixture get a fresh
// S each, so symbols one adds do not reach another. The plain tests need no registered names or
// build their own script.
class TypeToolsTest : public ::testing::Test {
protected:
    TypeToolsTest() {
        for (const auto& [Name, Typ] :
             std::vector<std::pair<QString, TtlVarType>>{{"Integer", fvtInt},
                                                         {"String", fvtString},
                                                         {"Variant", fvtVariant},
                                                         {"Boolean", fvtBool},
                                                         {"Extended", fvtFloat},
                                                         {"Int64", fvtInt64},
                                                         {"Constructor", fvtConstructor},
                                                         {"array", fvtArray}})
            S.AddType(Name, Typ);
        // A default that names a constant is replaced by the constant's value while the
        // declaration is parsed, so Limit has to be registered before a text such as "c: Integer =
        // Limit" is read.
        S.AddConst("Limit", "Integer", Variant(25));
    }
    // ParseMethodSyntax returns a raw pointer that the caller owns; wrapping it at once frees the
    // routine even when a failed ASSERT leaves the test early.
    std::unique_ptr<TtlCustomVariable> Parse(const QString& Text) {
        return std::unique_ptr<TtlCustomVariable>(ParseMethodSyntax(Text, &S));
    }
    TtlScript S;
};

TEST_F(TypeToolsTest, ParsesRoutineDeclarations) {
    auto Copy = Parse("function Copy(s: String; Index, Count: Integer): String");
    EXPECT_EQ(Copy->FName, "Copy");
    EXPECT_EQ(Copy->FTyp, fvtString);
    EXPECT_EQ(Copy->FTypeName, "String");
    EXPECT_FALSE(Copy->FIsMacro);
    ASSERT_EQ(Copy->Count(), 3);
    // No parameter has a default, so the required count equals the full count. "Index, Count:
    // Integer" has already been split into two parameters that share one type.
    EXPECT_EQ(Copy->GetNumberOfRequiredParams(), 3);
    EXPECT_EQ(Copy->GetParam(1)->FName, "Index");
    EXPECT_EQ(Copy->GetParam(2)->FTyp, fvtInt);
    EXPECT_EQ(Copy->GetParam(0)->FTyp, fvtString);

    // The leading word sets the macro flag. Of the three parameters two carry defaults, which
    // leaves 3 - 2 = 1 required.
    auto Sum = Parse("macrofunction SUM(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant");
    EXPECT_TRUE(Sum->FIsMacro);
    EXPECT_EQ(Sum->FTyp, fvtVariant);
    ASSERT_EQ(Sum->Count(), 3);
    EXPECT_EQ(Sum->GetNumberOfRequiredParams(), 1);
    EXPECT_TRUE(Sum->GetParam(1)->FIsOptional);
    EXPECT_TRUE(VarSameValue(Sum->GetParam(1)->FDefValue, Variant(0)));
    EXPECT_TRUE(VarSameValue(Sum->GetParam(2)->FDefValue, Variant(0)));

    // A procedure has no result type, so its type name stays empty. "var" marks a parameter as
    // passed by reference, while "const" is accepted and leaves that flag off.
    auto Proc = Parse("procedure Inc(var X: Integer; const N: Integer = -1)");
    EXPECT_EQ(Proc->FName, "Inc");
    EXPECT_EQ(Proc->FTypeName, "");
    ASSERT_EQ(Proc->Count(), 2);
    EXPECT_TRUE(Proc->GetParam(0)->FIsVarParam);
    EXPECT_FALSE(Proc->GetParam(1)->FIsVarParam);
    // The minus sign arrives apart from the digits and must be joined to them: "= -1" gives the
    // value -1, not 1.
    EXPECT_TRUE(VarSameValue(Proc->GetParam(1)->FDefValue, Variant(-1)));

    // A declaration without parentheses is valid and has no parameters; the result type after the
    // colon is still read.
    auto NoParams = Parse("function Now: Extended");
    EXPECT_EQ(NoParams->Count(), 0);
    EXPECT_EQ(NoParams->FTyp, fvtFloat);
}

TEST_F(TypeToolsTest, ParameterGroupsAndDefaults) {
    // Only the last name of a group carries the default.
    auto F =
        Parse("function F(a, b: Integer = 3; s: String = 'it''s'; c: Integer = Limit; d: Variant = Nope; "
              "h: Integer = $10; r: Extended = 1.5): Boolean");
    EXPECT_EQ(F->FTyp, fvtBool);
    // The groups expand to a, b, s, c, d, h and r, seven in all.
    ASSERT_EQ(F->Count(), 7);
    EXPECT_FALSE(F->GetParam(0)->FIsOptional);
    EXPECT_TRUE(F->GetParam(1)->FIsOptional);
    EXPECT_TRUE(VarSameValue(F->GetParam(1)->FDefValue, Variant(3)));
    EXPECT_TRUE(VarSameValue(F->GetParam(2)->FDefValue, Variant("it's")));
    EXPECT_TRUE(VarSameValue(F->GetParam(3)->FDefValue, Variant(25))); // a constant's value at registration
    // Nope is no registered constant, so its default value is Null. The parameter still counts as
    // optional, because the "=" alone decides that.
    EXPECT_TRUE(F->GetParam(4)->FDefValue.IsNull());
    EXPECT_TRUE(F->GetParam(4)->FIsOptional);
    EXPECT_TRUE(VarSameValue(F->GetParam(5)->FDefValue, Variant(16)));
    EXPECT_TRUE(VarSameValue(F->GetParam(6)->FDefValue, Variant(1.5)));
    // Only a lacks a default, since the "= 3" of its group went to b: 7 - 6 = 1.
    EXPECT_EQ(F->GetNumberOfRequiredParams(), 1);

    // "array of T" takes the first word as the type; names without a type are dropped.
    auto G = Parse("procedure SetClipRects(ARects: array of TtlRectF; Loose; x: Integer)");
    ASSERT_EQ(G->Count(), 2);
    EXPECT_EQ(G->GetParam(0)->FTypeName, "array");
    EXPECT_EQ(G->GetParam(0)->FTyp, fvtArray);
    EXPECT_EQ(G->GetParam(1)->FName, "x");
    // Unknown type names are classes.
    auto H = Parse("function Find(AOwner: TComponent): TObject");
    EXPECT_EQ(H->FTyp, fvtClass);
    EXPECT_EQ(H->GetParam(0)->FTyp, fvtClass);
}

TEST_F(TypeToolsTest, MalformedDeclarationsEndWithoutCrashing) {
    const QStringList Texts = {"",
                               "function",
                               "procedure P(",
                               "procedure P(a: Integer",
                               "procedure P(a: Integer = ",
                               "procedure P(a: Integer = 'open",
                               "procedure P(,,;;: = )",
                               "procedure P(a: Integer = -)",
                               "function F(: ): ",
                               "procedure P(# $ % ^)"};
    for (const QString& Text : Texts) {
        // Either outcome passes, a non-null routine or an Exception. A null result, an exception
        // of another kind or a crash fails the test.
        try {
            std::unique_ptr<TtlCustomVariable> R(ParseMethodSyntax(Text, &S));
            ASSERT_NE(R, nullptr);
        } catch (const Exception&) {
            // A clear error is as good as a result.
        }
    }
    // A missing closing parenthesis ends the list at the end of the text and keeps what was read,
    // b included.
    auto Open = Parse("procedure P(a: Integer; b: String");
    EXPECT_EQ(Open->Count(), 2);
}

TEST(TypeTools, ParserStringToVariant) {
    struct Case {
        const char* Text;
        Variant Expected;
    };
    // The rows sit at the edges of the integer types: 2147483647 still fits 32 bits and 2147483648
    // needs Int64. Hex digits fill 64 bits, so sixteen F's read as -1, while $80000000 stays
    // positive.
    const std::vector<Case> Cases = {
        {"'It'", Variant("It")},
        {"''", Variant("")},
        {"12", Variant(12)},
        {"2147483647", Variant(2147483647)},
        {"2147483648", Variant(qint64(2147483648LL))},
        {"$FF", Variant(255)},
        {"$FFFFFFFFFFFFFFFF", Variant(-1)},
        {"$80000000", Variant(qint64(0x80000000LL))},
        {"1.5", Variant(1.5)},
        {"1e3", Variant(1000.0)},
    };
    for (const auto& C : Cases) {
        const Variant V = ParserStringToVariant(C.Text);
        EXPECT_TRUE(VarSameValue(V, C.Expected)) << C.Text << " gave " << V.ToString().toStdString();
    }
    // Empty text is Null, whereas the quoted '' in the table is an empty string. A "$" without
    // digits is an error, not zero.
    EXPECT_TRUE(ParserStringToVariant("").IsNull());
    EXPECT_THROW(ParserStringToVariant("abc"), EConvertError);
    EXPECT_THROW(ParserStringToVariant("$"), EConvertError);

    // A locale that writes "1,5" does not change how literals read.
    const TFormatSettings Saved = FormatSettings;
    // FormatSettings is global, so it is put back below for the tests that follow. The check
    // between is an EXPECT, which lets the restore run after a mismatch.
    FormatSettings.DecimalSeparator = u',';
    EXPECT_TRUE(VarSameValue(ParserStringToVariant("1.5"), Variant(1.5)));
    FormatSettings = Saved;
}

TEST(TypeTools, PositionTexts) {
    // The text gives line before column, but a point is x before y, so "12:7" becomes x = 7, y =
    // 12.
    EXPECT_EQ(tlPosToPoint("12:7"), QPoint(7, 12));
    EXPECT_EQ(tlPosToPoint(""), QPoint(0, 0));
    EXPECT_THROW(tlPosToPoint("12"), EConvertError);
    EXPECT_THROW(tlPosToPoint("a:b"), EConvertError);
}

TEST(TypeTools, CompatibilityRules) {
    TtlScript S;
    struct Case {
        TtlVarType Target;
        QString TargetName;
        TtlVarType Source;
        QString SourceName;
        bool Expected;
    };
    // Each row reads target first, then source, and the rule is not symmetric: a Variant fits a
    // Boolean target, yet an Integer does not. Enum type names are compared without regard to
    // case, so "TA" accepts "ta" and refuses "TB".
    const std::vector<Case> Cases = {
        {fvtInt, "", fvtFloat, "", true},
        {fvtInt, "", fvtString, "", false},
        {fvtFloat, "", fvtInt, "", true},
        {fvtFloat, "", fvtString, "", false},
        {fvtBool, "", fvtInt, "", false},
        {fvtBool, "", fvtVariant, "", true},
        {fvtString, "", fvtChar, "", true},
        {fvtString, "", fvtInt, "", false},
        {fvtEnum, "TA", fvtInt, "", true},
        {fvtEnum, "TA", fvtEnum, "ta", true},
        {fvtEnum, "TA", fvtEnum, "TB", false},
        {fvtArray, "", fvtVariant, "", true},
        {fvtArray, "", fvtInt, "", false},
        {fvtVariant, "", fvtClass, "X", true},
        {fvtConstructor, "", fvtVariant, "", false},
        {fvtClass, "X", fvtVariant, "", true},
        {fvtClass, "X", fvtClass, "Y", false},
        {fvtInt64, "", fvtEnum, "TA", true},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(TypesCompatible(C.Target, C.TargetName, C.Source, C.SourceName, &S), C.Expected)
            << C.Target << " <- " << C.Source;

    TtlVariable IntVar("i", fvtInt, QString());
    TtlVariable FloatVar("f", fvtFloat, QString());
    // Assignment is stricter than the table above: a float is compatible with an Integer there but
    // cannot be assigned to one. An Int64 target does take a float.
    EXPECT_FALSE(AssignCompatible(&IntVar, &FloatVar, &S));
    EXPECT_TRUE(AssignCompatible(&FloatVar, &IntVar, &S));
    TtlVariable Int64Var("l", fvtInt64, QString());
    EXPECT_TRUE(AssignCompatible(&Int64Var, &FloatVar, &S));

    // Classes: compatible when the source class descends from the target class.
    S.Add("TObject", new TtlClassVariable(TObject::StaticClass(), ""));
    // The last argument names the ancestor, and this link is what makes TPersistent descend from
    // TObject in the checks below.
    S.Add("TPersistent", new TtlClassVariable(TPersistent::StaticClass(), "TObject"));
    EXPECT_TRUE(ClassesCompatible("TObject", "TPersistent", &S));
    EXPECT_FALSE(ClassesCompatible("TPersistent", "TObject", &S));
    // An unregistered class has no known ancestors, so it does not match even TObject.
    EXPECT_FALSE(ClassesCompatible("TObject", "TUnknown", &S));
    EXPECT_TRUE(TypesCompatible(fvtClass, "TObject", fvtClass, "TPersistent", &S));
    EXPECT_EQ(StrToVarType("TPersistent", &S), fvtClass);
    EXPECT_EQ(StrToVarType("Unknown", &S), fvtClass);
    // This script is local and starts without the fixture's types, so Integer is registered here.
    // The lookup then ignores case, where an unknown name would come back as a class.
    S.AddType("Integer", fvtInt);
    EXPECT_EQ(StrToVarType("INTEGER", &S), fvtInt);
}

// The symbol tree keeps texts whole whatever they hold: an attribute written as it stands would end at
// the first double quote of a constant's value or of a routine's default.
TEST_F(TypeToolsTest, SymbolTreeTextsReadBackWhole) {
    S.AddConst("Quote", "String", Variant(QStringLiteral("say \"a\" & <b>")));
    // The handler only satisfies AddMethod; building the tree reads declarations and does not need
    // a call's result.
    const auto None = [](TObject*, TClass, const QString&, Variant&) { return Variant(); };
    S.AddMethod(QStringLiteral("function Pad(s: String = '\"'): String"), TtlCallMethodEvent(None),
                QStringLiteral("ctOther"), QStringLiteral("Pads with \"quotes\""));
    TtlXMLDocument Doc;
    GenerateXMLContents(&S, Doc.Root());
    TtlXMLItem* Constants = Doc.Root()->FindItem(QStringLiteral("Constants"));
    QStringList Texts;
    // The fixture's Limit is listed among the constants too, so the texts are collected and
    // searched instead of relying on an index.
    for (int I = 0; I < Constants->Count(); ++I) Texts << Constants->Items(I)->Prop("text");
    EXPECT_TRUE(Texts.contains(QStringLiteral("Quote: String = say \"a\" & <b>")))
        << Texts.join(u'|').toStdString();
    TtlXMLItem* Other =
        Doc.Root()->FindItem(QStringLiteral("Functions"))->FindItem(QStringLiteral("ctOther"));
    // Pad is the one method registered under ctOther. The ASSERT guards the Items(0) reads that
    // follow.
    ASSERT_EQ(Other->Count(), 1);
    EXPECT_EQ(Other->Items(0)->Prop("text"), QStringLiteral("function Pad(s: String = '\"'): String"));
    EXPECT_EQ(Other->Items(0)->Prop("description"), QStringLiteral("Pads with \"quotes\""));
}

} // namespace
