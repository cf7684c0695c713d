// The standard library as scripts reach it: registration of the basic vocabulary, and the routines
// called through designators (arguments by value, var arguments written back, errors raised).

#include "rtl/DateUtils.h"
#include "rtl/Dialogs.h"
#include "script/bindings/tl_isysrtti.h"
#include "script_builders.h"
#include "tests/core/platform/error_boxes.h"
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

using namespace vekora;

using namespace sb;

// Checks the script standard library from the host side by looking routines up in a TtlScript,
// calling them through designators and comparing the resulting Variants. SetUp fills a new script
// with the basic vocabulary before each test, so Routine can find a helper by name and the two
// call methods can build a designator around it. CallRoutine passes constants and hands back the
// result, while CallWithVars passes variables, so that a test can read what the routine stored in
// them. Var registers those variables in the same script. The last test takes the other way in and
// compiles Pascal source that calls the same routines.
class SysFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override { S.AddRTTI(); }

    // The cast narrows the hit to a method helper, so a name that belongs to a type or a constant
    // counts as a miss too. EXPECT_NE records the miss without leaving the method, and null then
    // goes back to the caller.
    TtlMethodHelper* Routine(const QString& Name) {
        auto* M = dynamic_cast<TtlMethodHelper*>(S.Find(Name));
        EXPECT_NE(M, nullptr) << Name.toStdString();
        return M;
    }
    // Calls a routine with constant arguments.
    Variant CallRoutine(const QString& Name, const std::vector<Variant>& Args) {
        auto* D = new TtlDesignator(&S);
        TtlDesignatorItem* Item = D->AddItem(Routine(Name));
        for (const Variant& A : Args) Item->Add(E(&S, {C(A)}));
        // From here on only the designator that comes back is owned and evaluated; D is not used
        // again after it has been handed over.
        std::unique_ptr<TtlDesignator> Dsgn(tlSpecializeDesignator(D));
        return Dsgn->GetValue();
    }
    // Calls a routine whose arguments are variables (so var parameters write back into them).
    void CallWithVars(const QString& Name, std::initializer_list<TtlCustomVariable*> Vars) {
        auto* D = new TtlDesignator(&S);
        TtlDesignatorItem* Item = D->AddItem(Routine(Name));
        // A null entry is passed on as a null argument. Entries left out at the end fall back to
        // the parameter's default, which is how Inc with one variable adds 1.
        for (TtlCustomVariable* V : Vars) Item->Add(V != nullptr ? Dsg(&S, {{V}}) : nullptr);
        std::unique_ptr<TtlDesignator> Dsgn(tlSpecializeDesignator(D));
        // Evaluating the designator is what runs the routine; the result is dropped because the
        // tests read the variables instead.
        Dsgn->GetValue();
    }
    // The type is fvtVariant so that one variable can change kind between calls, as i does when it
    // goes from 2 to 1.5. The returned pointer lets the test set new values and read FValue
    // directly.
    TtlVariable* Var(const QString& Name, const Variant& Value) {
        auto* V = new TtlVariable(Name, fvtVariant, QString());
        V->SetValue(Value);
        S.Add(Name, V);
        return V;
    }

    TtlScript S;
};

TEST_F(SysFunctionsTest, RegistersTypesConstantsHelpersAndVariables) {
    // Many names fold into one type code: Byte, Cardinal and TColor are all fvtInt and TDateTime
    // is fvtFloat, while Int64 keeps a code of its own.
    const std::pair<const char*, TtlVarType> Types[] = {{"Byte", fvtInt},
                                                        {"Word", fvtInt},
                                                        {"Integer", fvtInt},
                                                        {"Int64", fvtInt64},
                                                        {"Longint", fvtInt},
                                                        {"Cardinal", fvtInt},
                                                        {"TColor", fvtInt},
                                                        {"TAlphaColor", fvtInt},
                                                        {"Boolean", fvtBool},
                                                        {"Real", fvtFloat},
                                                        {"Single", fvtFloat},
                                                        {"Double", fvtFloat},
                                                        {"Extended", fvtFloat},
                                                        {"Currency", fvtFloat},
                                                        {"TDate", fvtFloat},
                                                        {"TTime", fvtFloat},
                                                        {"TDateTime", fvtFloat},
                                                        {"Char", fvtChar},
                                                        {"String", fvtString},
                                                        {"Variant", fvtVariant},
                                                        {"Pointer", fvtVariant},
                                                        {"Array", fvtArray},
                                                        {"Constructor", fvtConstructor}};
    for (const auto& [Name, Typ] : Types) {
        TtlCustomVariable* T = S.Find(QLatin1String(Name));
        // Must stop the test on a miss, because the next two lines dereference T.
        ASSERT_NE(T, nullptr) << Name;
        EXPECT_TRUE(T->Is(tlscType)) << Name;
        EXPECT_EQ(T->FTyp, Typ) << Name;
    }
    EXPECT_TRUE(S.GetVariables("True").IsBool());
    // The lower-case spelling has to find the same constant, so lookup by name ignores case.
    EXPECT_TRUE(S.GetVariables("true").RawBool());
    EXPECT_FALSE(S.GetVariables("False").RawBool());
    // nil is the integer 0 to a script, whereas Null is a null Variant; the two are not
    // interchangeable.
    EXPECT_TRUE(VarSameValue(S.GetVariables("nil"), Variant(0)));
    EXPECT_TRUE(S.GetVariables("Null").IsNull());
    // varArray and varByRef are single bits above the 0xFFF of varTypeMask, so they can be
    // combined with an element type, as in varArray | varInteger.
    const std::pair<const char*, int> Codes[] = {
        {"varEmpty", 0},      {"varDate", 7},       {"varBoolean", 11}, {"varInt64", 20},
        {"varStrArg", 0x48},  {"varString", 0x100}, {"varAny", 0x101},  {"varTypeMask", 0xFFF},
        {"varArray", 0x2000}, {"varByRef", 0x4000}};
    for (const auto& [Name, Code] : Codes)
        EXPECT_TRUE(VarSameValue(S.GetVariables(Name), Variant(Code))) << Name;
    EXPECT_EQ(S.Find("varUString"), nullptr);
    TtlCustomVariable* True = S.Find("True");
    // Writing to a constant raises nothing and changes nothing: the value read back is still true.
    True->SetValue(Variant(false));
    EXPECT_TRUE(True->GetValue().RawBool());

    EXPECT_NE(dynamic_cast<TtlStringHelper*>(S.Find("__StringHelper")), nullptr);
    auto* ArrayHelper = dynamic_cast<TtlArrayHelper*>(S.Find("__ArrayHelper"));
    ASSERT_NE(ArrayHelper, nullptr);
    // Only the first of the three parameters is required, so the other two may be left out.
    EXPECT_EQ(ArrayHelper->Count(), 3);
    EXPECT_EQ(ArrayHelper->GetNumberOfRequiredParams(), 1);

    // Unlike True, this name accepts a new value. A script reads it together with
    // ExceptionClassName inside an except block.
    S.SetVariables("ExceptionMessage", Variant("boom"));
    EXPECT_EQ(S.GetVariables("ExceptionMessage").ToString(), "boom");
    EXPECT_EQ(S.GetVariables("ExceptionClassName").ToString(), "");
}

// The six category figures, 14 + 4 + 10 + 14 + 13 + 12, add up to the total of 67, so no routine
// can sit in a seventh category. Adding a routine means raising both the total and the figure of
// its category.
TEST_F(SysFunctionsTest, SixtySevenRoutinesWithCategoriesAndDeclarations) {
    QHash<QString, int> PerCategory;
    int Count = 0;
    // Items that are not method helpers, such as types and constants, fail the cast and are passed
    // over, and so is a null item.
    for (int I = 0; I < S.Count(); ++I)
        if (auto* M = dynamic_cast<TtlMethodHelper*>(S.GetItem(I))) {
            ++Count;
            ++PerCategory[M->Category()];
            EXPECT_EQ(M->Description(), M->Name());
        }
    EXPECT_EQ(Count, 67);
    EXPECT_EQ(PerCategory.value("ctConv"), 14);
    EXPECT_EQ(PerCategory.value("ctFormat"), 4);
    EXPECT_EQ(PerCategory.value("ctDate"), 10);
    EXPECT_EQ(PerCategory.value("ctString"), 14);
    EXPECT_EQ(PerCategory.value("ctMath"), 13);
    EXPECT_EQ(PerCategory.value("ctOther"), 12);

    EXPECT_EQ(Routine("BoolToStr")->Syntax(), "function BoolToStr(B: Boolean): string;");
    EXPECT_EQ(Routine("VarToStr")->Category(), "ctConv");
    TtlMethodHelper* DecodeDate = Routine("DecodeDate");
    // Stops before GetParam(3) is reached when the declaration has fewer parameters. The date at
    // index 0 goes in by value, and the day at index 3 comes back through a var parameter.
    ASSERT_EQ(DecodeDate->Count(), 4);
    EXPECT_FALSE(DecodeDate->GetParam(0)->IsVarParam());
    EXPECT_TRUE(DecodeDate->GetParam(3)->IsVarParam());
    TtlMethodHelper* Inc = Routine("Inc");
    // The second parameter carries the integer 1 as its default, so a call may name the variable
    // alone.
    EXPECT_EQ(Inc->GetNumberOfRequiredParams(), 1);
    EXPECT_TRUE(VarSameValue(Inc->GetParam(1)->DefValue(), Variant(1)));
    EXPECT_EQ(Routine("Round")->FTyp, fvtInt);
    // A moment in time is declared as a floating value, in line with TDateTime being fvtFloat.
    EXPECT_EQ(Routine("Now")->FTyp, fvtFloat);
}

// Clear drops what was added to the script by hand and keeps the registered vocabulary. ClearRTTI
// takes the vocabulary away as well, after which AddRTTI can fill the script again.
TEST_F(SysFunctionsTest, RegistrationSurvivesClearAndGoesWithClearRTTI) {
    S.AddVariable("Mine", "Integer", Variant(1));
    S.Clear();
    EXPECT_EQ(S.Find("Mine"), nullptr);
    EXPECT_NE(S.Find("Copy"), nullptr);
    S.AddRTTI(); // a second call adds nothing
    // Find would succeed just the same with two entries of one name, so the entries are counted
    // one by one.
    int Copies = 0;
    for (int I = 0; I < S.Count(); ++I)
        if (S.GetItem(I) != nullptr && S.GetItem(I)->FName == "Copy") ++Copies;
    EXPECT_EQ(Copies, 1);
    S.ClearRTTI();
    EXPECT_EQ(S.Find("Copy"), nullptr);
    EXPECT_EQ(S.Find("Integer"), nullptr);
    EXPECT_EQ(S.Count(), 0);
    S.AddRTTI();
    EXPECT_NE(S.Find("Copy"), nullptr);

    // Both calls must return the same object, otherwise a module registered through one call would
    // be missing from the next.
    EXPECT_EQ(&tlRTTIModules(), &tlRTTIModules());
    ASSERT_FALSE(tlRTTIModules().empty());
    // The basic vocabulary must hold the first place in the list, ahead of any other registered
    // module.
    EXPECT_EQ(tlRTTIModules().front(), &tlCreateRTTIModule<TtlSysFunctions>);
}

namespace {
// One row of the table: Args are passed in order to the routine called Name. Because the kind
// counts, Trunc has to give the integer 3 and Int the floating 3.0 for the same 3.7.
struct RoutineCase {
    const char* Name;
    std::vector<Variant> Args;
    Variant Expected; // compared by kind and value
};
} // namespace

TEST_F(SysFunctionsTest, RoutinesTable) {
    // A date that exists only in a leap year. It carries the date kind, so the rows can use it as
    // an argument, as an expected result and as a sample for VarType.
    const Variant Leap = Variant::FromDate(EncodeDate(2024, 2, 29));
    const Variant Abc("abc");
    // Some rows need a second look. Format indexes count from 0, so "%1:s-%0:s" gives "b-a", and
    // "%*d" takes 5 as the width and 42 as the value, hence three spaces. DayOfWeek runs from 1 on
    // Sunday to 7 on Saturday. Bounds 2 to 5 make a Length of 4. Copy treats a start of 0 like 1.
    // NameCase begins a word after a space but not after a tab or a hyphen. Chr keeps the low 16
    // bits, so 0x10041 becomes 0x41, "A".
    const RoutineCase Cases[] = {
        // conversions
        {"IntToStr", {Variant(42)}, Variant("42")},
        {"IntToStr", {Variant(5000000000LL)}, Variant("5000000000")},
        {"IntToStr", {Variant(0)}, Variant("0")},
        {"IntToStr", {Variant(-907)}, Variant("-907")},
        {"IntToStr", {Variant(100)}, Variant("100")},
        {"IntToStr", {Variant(9)}, Variant("9")},
        {"IntToStr", {Variant(4294967296LL)}, Variant("4294967296")},
        {"IntToStr", {Variant(-10000000000000000LL)}, Variant("-10000000000000000")},
        {"IntToStr", {Variant(qint64(INT64_MAX))}, Variant("9223372036854775807")},
        {"IntToStr", {Variant(qint64(INT64_MIN))}, Variant("-9223372036854775808")},
        {"IntToStr", {Variant("12")}, Variant("12")},
        {"FloatToStr", {Variant(1.5)}, Variant("1.5")},
        {"BoolToStr", {Variant(true)}, Variant("-1")},
        {"BoolToStr", {Variant(false)}, Variant("0")},
        {"VarToStr", {Variant::Null()}, Variant("")},
        {"StrToInt", {Variant(" 12")}, Variant(12)},
        {"StrToInt64", {Variant("5000000000")}, Variant(5000000000LL)},
        {"StrToFloat", {Variant("2.25")}, Variant(2.25)},
        {"StrToBool", {Variant("TRUE")}, Variant(true)},
        {"StrToBool", {Variant("-1")}, Variant(true)},
        {"StrToBool", {Variant("0")}, Variant(false)},
        {"DateToStr", {Leap}, Variant("2/29/2024")},
        {"StrToDate", {Variant("2/29/2024")}, Leap},
        // formats: an index, "*" for width and precision, a numeric text for FormatFloat
        {"Format", {Variant("%1:s-%0:s"), VarArrayOf({Variant("a"), Variant("b")})}, Variant("b-a")},
        {"Format", {Variant("[%*d]"), VarArrayOf({Variant(5), Variant(42)})}, Variant("[   42]")},
        {"Format",
         {Variant("%.*f|%s"), VarArrayOf({Variant(1), Variant(2.26), Variant("x")})},
         Variant("2.3|x")},
        {"FormatFloat", {Variant("0.00"), Variant("1.5")}, Variant("1.50")},
        {"FormatDateTime", {Variant("yyyy-mm-dd"), Leap}, Variant("2024-02-29")},
        // dates
        {"EncodeDate", {Variant(2024), Variant(2), Variant(29)}, Leap},
        {"EncodeTime", {Variant(12), Variant(0), Variant(0), Variant(0)}, Variant::FromDate(0.5)},
        {"DayOfWeek", {Variant::FromDate(EncodeDate(2024, 1, 7))}, Variant(1)},
        {"DayOfWeek", {Variant::FromDate(EncodeDate(2024, 1, 13))}, Variant(7)},
        {"IsLeapYear", {Variant(2000)}, Variant(true)},
        {"IsLeapYear", {Variant(1900)}, Variant(false)},
        {"DaysInMonth", {Variant(2000), Variant(2)}, Variant(29)},
        {"DaysInMonth", {Variant(1900), Variant(2)}, Variant(28)},
        {"DaysInMonth", {Variant(2023), Variant(12)}, Variant(31)},
        // strings, at the ends and beyond them
        {"Length", {Variant(12345)}, Variant(5)},
        {"Length", {VarArrayCreate({2, 5}, varVariant)}, Variant(4)},
        {"Copy", {Abc, Variant(1), Variant(2)}, Variant("ab")},
        {"Copy", {Abc, Variant(3), Variant(10)}, Variant("c")},
        {"Copy", {Abc, Variant(4), Variant(1)}, Variant("")},
        {"Copy", {Abc, Variant(0), Variant(2)}, Variant("ab")},
        {"Copy", {Abc, Variant(2), Variant(-1)}, Variant("")},
        {"Pos", {Variant("c"), Abc}, Variant(3)},
        {"Pos", {Variant("a"), Abc}, Variant(1)},
        {"Pos", {Variant("x"), Abc}, Variant(0)},
        {"Pos", {Variant(""), Abc}, Variant(0)},
        {"Uppercase", {Variant("abc\u00e9")}, Variant("ABC\u00c9")},
        {"Uppercase", {Variant("stra\u00dfe")}, Variant("STRA\u00dfE")}, // one unit stays one unit
        {"Lowercase", {Variant("ABC")}, Abc},
        {"Trim", {Variant(" \t a b \r\n")}, Variant("a b")},
        {"NameCase", {Variant("john SMITH ")}, Variant("John Smith ")},
        {"NameCase", {Variant("anne-marie\tde  la")}, Variant("Anne-marie\tde  La")},
        {"NameCase", {Variant("")}, Variant("")},
        {"CompareText", {Variant("abc"), Variant("ABC")}, Variant(0)},
        {"CompareText", {Variant("a"), Variant("B")}, Variant(-1)},
        {"Chr", {Variant(65)}, Variant("A")},
        {"Chr", {Variant(0x10041)}, Variant("A")},
        {"Ord", {Variant("Ab")}, Variant(65)},
        // mathematics: halves to even, integer and floating results, numeric texts accepted
        {"Round", {Variant(2.5)}, Variant(2)},
        {"Round", {Variant(3.5)}, Variant(4)},
        {"Round", {Variant(-2.5)}, Variant(-2)},
        {"Round", {Variant("7.6")}, Variant(8)},
        {"Trunc", {Variant(3.7)}, Variant(3)},
        {"Trunc", {Variant(-3.7)}, Variant(-3)},
        {"Int", {Variant(3.7)}, Variant(3.0)},
        {"Frac", {Variant(-1.25)}, Variant(-0.25)},
        {"Abs", {Variant(-2)}, Variant(2.0)},
        {"Sqrt", {Variant("16")}, Variant(4.0)},
        {"Exp", {Variant(0)}, Variant(1.0)},
        {"Ln", {Variant(1)}, Variant(0.0)},
        {"Pi", {}, Variant(3.14159265358979324)},
        // other
        {"ValidInt", {Variant("12")}, Variant(true)},
        {"ValidInt", {Variant("1x")}, Variant(false)},
        {"ValidFloat", {Variant("1.5")}, Variant(true)},
        {"ValidFloat", {Variant("1.5.")}, Variant(false)},
        {"ValidDate", {Variant("2/29/2024")}, Variant(true)},
        {"ValidDate", {Variant("2/30/2024")}, Variant(false)},
        {"ValidDate", {Leap}, Variant(true)},
        {"ValidDate", {Variant::Null()}, Variant(false)},
        {"ExtractFilePath", {Variant("/a/b/c.txt")}, Variant("/a/b/")},
        {"ExtractFilePath", {Variant("c.txt")}, Variant("")},
        {"VarType", {Variant("x")}, Variant(258)},
        {"VarType", {Variant(1)}, Variant(varInteger)},
        {"VarType", {Variant::Null()}, Variant(varNull)},
        {"VarType", {Leap}, Variant(varDate)},
        {"VarType", {VarArrayOf({Variant(1)})}, Variant(varArray | varVariant)},
    };
    for (const RoutineCase& Case : Cases) {
        // Adds the routine's name to any failure below, including one recorded while the routine
        // is looked up.
        SCOPED_TRACE(Case.Name);
        const Variant Got = CallRoutine(QLatin1String(Case.Name), Case.Args);
        // The type is printed beside the value because two Variants of different kinds can show
        // the same text and still not match.
        EXPECT_TRUE(VarSameValue(Got, Case.Expected))
            << "got " << Got.ToString().toStdString() << " (type " << Got.VarType() << "), expected "
            << Case.Expected.ToString().toStdString();
    }
}

// Bounds arrive as one flat list of low and high pairs, a pair for each dimension: 0, 9 makes one
// dimension of ten elements, and 1, 2, 0, 3 makes two, from 1 to 2 and from 0 to 3.
TEST_F(SysFunctionsTest, VarArrayCreateMakesArraysOfTheGivenBoundsAndType) {
    const Variant A =
        CallRoutine("VarArrayCreate", {VarArrayOf({Variant(0), Variant(9)}), Variant(varVariant)});
    ASSERT_TRUE(A.IsArray());
    EXPECT_EQ(A.ArrayDimCount(), 1);
    EXPECT_EQ(A.ArrayLowBound(1), 0);
    EXPECT_EQ(A.ArrayHighBound(1), 9);
    const Variant B =
        CallRoutine("VarArrayCreate",
                    {VarArrayOf({Variant(1), Variant(2), Variant(0), Variant(3)}), Variant(varInteger)});
    EXPECT_EQ(B.ArrayDimCount(), 2);
    // Dimensions are numbered from 1, so this reads the high bound of the second pair.
    EXPECT_EQ(B.ArrayHighBound(2), 3);
    EXPECT_EQ(B.VarType(), varArray | varInteger);
    // Bounds that are no array, an odd number of bounds and a high bound below the low one are all
    // refused with the same error class.
    EXPECT_THROW(CallRoutine("VarArrayCreate", {Variant(5), Variant(varVariant)}), EVariantError);
    EXPECT_THROW(CallRoutine("VarArrayCreate", {VarArrayOf({Variant(0)}), Variant(varVariant)}),
                 EVariantError);
    EXPECT_THROW(CallRoutine("VarArrayCreate", {VarArrayOf({Variant(5), Variant(1)}), Variant(varVariant)}),
                 EVariantError);
}

TEST_F(SysFunctionsTest, VarArgumentsAreWrittenBack) {
    // Date and time are added into one value, so DecodeDate and DecodeTime can each take their own
    // part of it.
    TtlVariable* D = Var("d", Variant::FromDate(EncodeDate(2024, 2, 29) + EncodeTime(13, 4, 5, 6)));
    TtlVariable* Y = Var("y", Variant());
    TtlVariable* M = Var("m", Variant());
    TtlVariable* Day = Var("day", Variant());
    TtlVariable* Ms = Var("ms", Variant());
    CallWithVars("DecodeDate", {D, Y, M, Day});
    EXPECT_EQ(Y->FValue.ToInt(), 2024);
    EXPECT_EQ(M->FValue.ToInt(), 2);
    EXPECT_EQ(Day->FValue.ToInt(), 29);
    // The three date variables are reused here, so y, m and day now hold the hour, minute and
    // second.
    CallWithVars("DecodeTime", {D, Y, M, Day, Ms});
    EXPECT_EQ(QStringList({Y->FValue.ToString(), M->FValue.ToString(), Day->FValue.ToString(),
                           Ms->FValue.ToString()}),
              QStringList({"13", "4", "5", "6"}));

    TtlVariable* Str = Var("s", Variant("abc"));
    TtlVariable* From = Var("from", Variant());
    TtlVariable* Cnt = Var("cnt", Variant());
    // One edit of the text "abc": Count characters are removed beginning at From, which counts
    // from 1.
    struct EditCase {
        const char* Routine;
        int From;
        int Count;
        const char* Expected;
    };
    // A count that runs past the end is cut there, so 3 and 5 leave "ab". A position outside the
    // text, 0 or 4, changes nothing, which differs from Copy, where a start of 0 still reads from
    // the first character.
    const EditCase Deletes[] = {
        {"Delete", 3, 5, "ab"},  {"DeleteStr", 3, 5, "ab"},  {"Delete", 1, 1, "bc"}, {"Delete", 0, 1, "abc"},
        {"Delete", 4, 1, "abc"}, {"DeleteStr", 2, 0, "abc"}, {"Delete", 1, 99, ""}};
    for (const EditCase& Case : Deletes) {
        // The previous call has changed the text through its var parameter, so each pass starts by
        // restoring it.
        Str->SetValue(Variant("abc"));
        From->SetValue(Case.From);
        Cnt->SetValue(Case.Count);
        CallWithVars(QLatin1String(Case.Routine), {Str, From, Cnt});
        EXPECT_EQ(Str->FValue.ToString(), QLatin1String(Case.Expected)) << Case.Routine << " " << Case.From;
    }
    TtlVariable* Piece = Var("piece", Variant("X"));
    // Insert pulls the position into range instead of refusing it: 0 acts like 1, and 99 acts like
    // 4, the place just after the last character.
    const std::pair<int, const char*> Inserts[] = {
        {1, "Xabc"}, {4, "abcX"}, {99, "abcX"}, {0, "Xabc"}, {2, "aXbc"}};
    for (const auto& [Position, Expected] : Inserts) {
        Str->SetValue(Variant("abc"));
        From->SetValue(Position);
        CallWithVars("Insert", {Piece, Str, From});
        EXPECT_EQ(Str->FValue.ToString(), QLatin1String(Expected)) << Position;
        EXPECT_EQ(Piece->FValue.ToString(), "X"); // by value: untouched
    }

    TtlVariable* I = Var("i", Variant(1));
    CallWithVars("Inc", {I});
    EXPECT_TRUE(VarSameValue(I->FValue, Variant(2)));
    TtlVariable* Five = Var("five", Variant(5));
    CallWithVars("Inc", {I, Five});
    EXPECT_TRUE(VarSameValue(I->FValue, Variant(7)));
    // Takes back the step of five, 7 to 2, and the result must still be an integer.
    CallWithVars("Dec", {I, Five});
    EXPECT_TRUE(VarSameValue(I->FValue, Variant(2)));
    I->SetValue(Variant(1.5));
    // The default step of 1 is added to a floating value without rounding it: 1.5 becomes 2.5.
    CallWithVars("Inc", {I});
    EXPECT_TRUE(VarSameValue(I->FValue, Variant(2.5)));

    Str->SetValue(Variant("abcdef"));
    Cnt->SetValue(3);
    CallWithVars("SetLength", {Str, Cnt});
    EXPECT_EQ(Str->FValue.ToString(), "abc");
    Cnt->SetValue(5);
    CallWithVars("SetLength", {Str, Cnt});
    // After growing from 3 to 5 only the size and the first three characters are checked; what
    // fills the two new places is left open.
    EXPECT_EQ(Str->FValue.ToString().size(), 5);
    EXPECT_TRUE(Str->FValue.ToString().startsWith("abc"));
    TtlVariable* Arr = Var("arr", VarArrayOf({Variant(1), Variant(2)}));
    Cnt->SetValue(4);
    CallWithVars("SetLength", {Arr, Cnt});
    // The array starts at 0, so a length of 4 means a high bound of 3, and the old elements must
    // survive the resize.
    EXPECT_EQ(Arr->FValue.ArrayHighBound(1), 3);
    EXPECT_TRUE(VarSameValue(Arr->FValue.GetElement({1}), Variant(2)));
}

// The class of each error matters as much as the failure, because a script can read it through
// ExceptionClassName.
TEST_F(SysFunctionsTest, FailuresRaiseClearErrors) {
    EXPECT_THROW(CallRoutine("StrToInt", {Variant("12x")}), EConvertError);
    EXPECT_THROW(CallRoutine("StrToFloat", {Variant("abc")}), EConvertError);
    EXPECT_THROW(CallRoutine("StrToBool", {Variant("maybe")}), Exception);
    // 2023 is no leap year, and the day must be refused, not rolled over to 1 March.
    EXPECT_THROW(CallRoutine("EncodeDate", {Variant(2023), Variant(2), Variant(29)}), EConvertError);
    EXPECT_THROW(CallRoutine("EncodeTime", {Variant(24), Variant(0), Variant(0), Variant(0)}), EConvertError);
    // Months 13 and 0 are the nearest values on either side of the valid range.
    EXPECT_THROW(CallRoutine("DaysInMonth", {Variant(2000), Variant(13)}), EConvertError);
    EXPECT_THROW(CallRoutine("DaysInMonth", {Variant(2000), Variant(0)}), EConvertError);
    EXPECT_THROW(CallRoutine("Sqrt", {Variant(-1)}), EInvalidOp);
    EXPECT_THROW(CallRoutine("Ln", {Variant(0)}), EInvalidOp);
    EXPECT_THROW(CallRoutine("Exp", {Variant(1e6)}), EOverflow);
    // Round is declared as fvtInt, and 1e12 is far above 2147483647, the largest signed 32-bit
    // number.
    EXPECT_THROW(CallRoutine("Round", {Variant(1e12)}), EIntOverflow);
    EXPECT_THROW(CallRoutine("Ord", {Variant("")}), EConvertError);
    // The first call gives a text where a number is wanted, the second gives one argument for two
    // placeholders.
    EXPECT_THROW(CallRoutine("Format", {Variant("%d"), VarArrayOf({Variant("x")})}), EConvertError);
    EXPECT_THROW(CallRoutine("Format", {Variant("%d %d"), VarArrayOf({Variant(1)})}), EConvertError);
    // The text fails while being turned into a numeric argument, which is a different error class
    // from the one StrToInt raises for bad text.
    EXPECT_THROW(CallRoutine("Round", {Variant("abc")}), EVariantError);
    // Written out instead of using EXPECT_THROW because the message and the class name are checked
    // too. The handler would also catch derived classes, so ClassName is what pins the exact one.
    try {
        CallRoutine("RaiseException", {Variant("custom failure")});
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "custom failure");
        EXPECT_EQ(E.ClassName(), "Exception");
    }
    TtlVariable* Str = Var("s", Variant("abc"));
    TtlVariable* Huge = Var("huge", Variant(2000000000));
    EXPECT_THROW(CallWithVars("SetLength", {Str, Huge}), EOutOfMemory);
    // A refused length must leave the var argument as it was.
    EXPECT_EQ(Str->FValue.ToString(), "abc");
}

TEST_F(SysFunctionsTest, ShowMessageGoesThroughTheDialogService) {
    // Declared before the override and so destroyed after it, since the service writes its
    // messages into this list.
    QStringList Shown;
    TDialogServiceOverride Override(std::make_unique<PlatformErrorBoxes>(Shown));
    // The argument need not be a text: the number is shown as "42".
    CallRoutine("ShowMessage", {Variant(42)});
    CallRoutine("ShowMessage", {Variant("hello")});
    EXPECT_EQ(Shown, QStringList({"42", "hello"}));
}

TEST_F(SysFunctionsTest, RandomStaysInTheUnitInterval) {
    CallRoutine("Randomize", {});
    // Repeated draws check a half-open interval, in which 0 is allowed and 1 is not.
    for (int I = 0; I < 200; ++I) {
        const double R = CallRoutine("Random", {}).ToDouble();
        ASSERT_GE(R, 0.0);
        ASSERT_LT(R, 1.0);
    }
    const double Now = CallRoutine("Now", {}).ToDouble();
    // Now is read first, so midnight may pass before Date is called. Date is then one whole day
    // above the floor of Now, which the tolerance of 1.0 allows.
    EXPECT_NEAR(CallRoutine("Date", {}).ToDouble(), std::floor(Now), 1.0);
    EXPECT_LT(CallRoutine("Time", {}).ToDouble(), 1.0);
}

TEST_F(SysFunctionsTest, CalledFromScriptSource) {
    S.SetSyntaxType("PascalScript");
    // Delete leaves "ab" and Insert makes it "Xab". Copy gives "ef" and Pos finds "f" at 6, so t
    // is "ef6". Format uses 4 as the width for 7, then takes arguments 3 and 2, "b" and "a". The
    // script catches the StrToInt error itself, so Execute returns normally.
    S.SetLines(QStringList{
        "var y, m, d: Word; s, t, f, e: String; i: Integer; a: Variant;", "begin",
        "  DecodeDate(EncodeDate(2024, 2, 29), y, m, d);",
        "  s := 'abc'; Delete(s, 3, 5); Insert('X', s, 1);",
        "  t := Copy('abcdef', 5, 10) + IntToStr(Pos('f', 'abcdef'));",
        "  i := Round(2.5) + DaysInMonth(2000, 2);", "  Inc(i, 5);",
        "  f := Format('%*d|%3:s-%2:s', [4, 7, 'a', 'b']);", "  a := VarArrayCreate([0, 9], varVariant);",
        "  try StrToInt('x1') except e := ExceptionClassName + ': ' + ExceptionMessage; end;", "end."});
    // Running makes sense only after a successful compile, so a failure stops here and prints the
    // compiler's message and position.
    ASSERT_TRUE(S.Compile()) << S.ErrorMsg().toStdString() << " at " << S.ErrorPos().toStdString();
    S.Execute();
    EXPECT_EQ(S.GetVariables("y").ToInt(), 2024);
    EXPECT_EQ(S.GetVariables("m").ToInt(), 2);
    EXPECT_EQ(S.GetVariables("d").ToInt(), 29);
    EXPECT_EQ(S.GetVariables("s").ToString(), "Xab");
    EXPECT_EQ(S.GetVariables("t").ToString(), "ef6");
    // Round(2.5) goes to the even 2, February 2000 has 29 days and Inc adds 5, which makes 36.
    EXPECT_EQ(S.GetVariables("i").ToInt(), 2 + 29 + 5);
    EXPECT_EQ(S.GetVariables("f").ToString(), "   7|b-a");
    EXPECT_EQ(S.GetVariables("a").ArrayHighBound(1), 9);
    // Only the class name in front is compared, so the wording of the message may change freely.
    EXPECT_TRUE(S.GetVariables("e").ToString().startsWith("EConvertError: "))
        << S.GetVariables("e").ToString().toStdString();
}
