// The rules of Variant conversions, operators and comparisons, one table; then arrays and storage.

#include "rtl/DateUtils.h"
#include "rtl/Variant.h"
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <type_traits>

using namespace vekora;

namespace {

// Runs the Variant rules as data: each table row names an operation, its operands and either the
// exact result or the exception it must raise, and one test feeds the rows through a dispatcher
// and compares. The constants and short helpers here exist so that a row can state the kind of a
// value as well as its number. Type codes, conversions by type code, dates and object handles have
// small tests of their own, because they need checks that a row cannot express. The later tests
// build arrays and move values about, mostly changing one value and then reading another that must
// not have changed.
const Variant kNull = Variant::Null();
// Default construction gives Unassigned, which is not Null: kEmpty + 1 is 1, while kNull + 1 is
// Null.
const Variant kEmpty;
// NaN is unequal even to itself, so the rows that use it expect Eq to be false and Ne to be true.
// Converting it to an integer is a type cast error, not an overflow.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Takes the amount in ten-thousandths, so Cur(15000) is 1.5 and Cur(1) is 0.0001. Writing the
// scaled integer keeps the rounding rows exact, with no double in between.
Variant Cur(qint64 scaled) {
    return Variant::FromCurrency(scaled);
}
// A bare double would make a Double variant. The date kind has to be asked for, since the table
// checks the kind as well as the value.
Variant Dt(double d) {
    return Variant::FromDate(d);
}
// The parameter type forces the 64-bit kind even for small numbers: I64(3) and a plain 3 are equal
// by value but differ in kind, and many rows turn on that difference.
Variant I64(long long v) {
    return Variant(v);
}

// A new operation needs an entry here and a case in Apply. The comments mark three groups:
// operators, comparisons and conversions.
enum class Op {
    Add,
    Sub,
    Mul,
    Div,
    IntDiv,
    Mod,
    And,
    Or,
    Xor,
    Shl,
    Shr,
    Not,
    Neg, // operators
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge, // comparisons
    ToInt,
    ToInt64,
    ToDouble,
    ToBool,
    ToStr,
    ToCurr, // conversions
};

// Brings every operation to one shape, two variants in and one variant out, so that a single loop
// can check them all. Not, Neg and the conversions ignore b, and their rows pass {} for it.
// Exceptions are left to pass through to the caller, which compares them with the row.
Variant Apply(Op op, const Variant& a, const Variant& b) {
    switch (op) {
    // The first three go through the overloaded C++ operators and so test those; the rest call the
    // named functions.
    case Op::Add: return a + b;
    case Op::Sub: return a - b;
    case Op::Mul: return a * b;
    case Op::Div: return VarDivide(a, b);
    case Op::IntDiv: return VarIntDiv(a, b);
    case Op::Mod: return VarMod(a, b);
    case Op::And: return VarAnd(a, b);
    case Op::Or: return VarOr(a, b);
    case Op::Xor: return VarXor(a, b);
    case Op::Shl: return VarShl(a, b);
    case Op::Shr: return VarShr(a, b);
    case Op::Not: return VarNot(a);
    case Op::Neg: return VarNeg(a);
    case Op::Eq: return VarEq(a, b);
    case Op::Ne: return VarNe(a, b);
    case Op::Lt: return VarLt(a, b);
    case Op::Le: return VarLe(a, b);
    case Op::Gt: return VarGt(a, b);
    case Op::Ge: return VarGe(a, b);
    // The plain C++ result is wrapped again so that its kind can be compared too: ToInt must come
    // back as an Integer variant, ToInt64 as an Int64 one.
    case Op::ToInt: return Variant(a.ToInt());
    case Op::ToInt64: return Variant(static_cast<long long>(a.ToInt64()));
    case Op::ToDouble: return Variant(a.ToDouble());
    case Op::ToBool: return Variant(a.ToBool());
    case Op::ToStr: return Variant(a.ToString());
    // ToCurrency returns the scaled integer, so it goes back through Cur. Wrapped directly,
    // 1.23456 would give the Int64 12346 and not the currency 1.2346 that the row expects.
    case Op::ToCurr: return Cur(a.ToCurrency());
    }
    // Reached only if op matches no case. Leaving out a default label lets compilers that warn
    // about unhandled enumerators point at an operation missing above.
    return Variant();
}

// An aggregate filled by position, so the order of the fields is the order of the columns in the
// table. A new field belongs at the end with a default value, as message has, or the existing rows
// would need changing. When error is set, expected is not looked at and rows leave it as {}.
struct RuleCase {
    // Source line of the row, reported when it fails; rows have no other name.
    int line;
    Op op;
    Variant a;
    Variant b;
    Variant expected;              // kind and value must match exactly (VarSameValue)
    const char* error;             // class name of the expected exception, or nullptr
    const char* message = nullptr; // expected message, when it matters
};

// It must be a macro: __LINE__ expands where R is written, so each row records its own line. The
// name is undefined again right after the table, so that such a short macro cannot replace text
// further down.
#define R __LINE__

// clang-format off
const RuleCase kRules[] = {
    // Integers: 32 bits grow to 64 bits; 64 bits overflow with EIntOverflow.
    {R, Op::Add, 1, 2, 3, nullptr},
    {R, Op::Add, 2147483647, 1, I64(2147483648LL), nullptr},
    {R, Op::Sub, -2147483647 - 1, 1, I64(-2147483649LL), nullptr},
    {R, Op::Mul, 65536, 65536, I64(4294967296LL), nullptr},
    {R, Op::Add, I64(1), 2, I64(3), nullptr},
    {R, Op::Add, I64(INT64_MAX), 1, {}, "EIntOverflow", "Integer overflow"},
    {R, Op::Mul, I64(INT64_MAX / 2), 3, {}, "EIntOverflow"},
    {R, Op::Sub, I64(INT64_MIN), 1, {}, "EIntOverflow"},
    // A 64-bit operand keeps the result 64-bit, however small; an object handle counts as one.
    {R, Op::Add, 2, I64(-1), I64(1), nullptr},
    {R, Op::Sub, I64(5), I64(7), I64(-2), nullptr},
    {R, Op::Mul, I64(3), -4, I64(-12), nullptr},
    {R, Op::Mul, -2, I64(INT64_MIN / 2 - 1), {}, "EIntOverflow"},
    {R, Op::Add, Variant::FromObject(2), 3, I64(5), nullptr},
    {R, Op::Add, I64(1), 0.5, 1.5, nullptr},
    {R, Op::Mod, I64(-7), 3, I64(-1), nullptr},
    {R, Op::IntDiv, 7, I64(-2), I64(-3), nullptr},
    {R, Op::Mod, I64(9), I64(0), {}, "EDivByZero"},
    {R, Op::Lt, I64(-3), 2, true, nullptr},
    {R, Op::Gt, 2, I64(INT64_MIN), true, nullptr},
    {R, Op::Eq, I64(4), 4, true, nullptr},
    // Floats.
    {R, Op::Add, 1, 2.5, 3.5, nullptr},
    {R, Op::Mul, 1e308, 10, {}, "EOverflow", "Floating point overflow"},
    // Strings: '+' of two strings concatenates, anything else converts the string to a number.
    {R, Op::Add, "a", "b", "ab", nullptr},
    {R, Op::Add, "2", "3", "23", nullptr},
    {R, Op::Add, "12", 3, 15, nullptr},
    {R, Op::Add, 3, "12", 15, nullptr},
    {R, Op::Add, "1.5", 1, 2.5, nullptr},
    {R, Op::Sub, "5", "3", 2, nullptr},
    {R, Op::Mul, "4", 2.5, 10.0, nullptr},
    {R, Op::Add, "abc", 1, {}, "EVariantTypeCastError",
     "Could not convert variant of type (String) into type (Double)"},
    {R, Op::Add, "a", true, {}, "EVariantTypeCastError"},
    // Null propagates, Unassigned is 0 or ''.
    {R, Op::Add, kNull, 1, kNull, nullptr},
    {R, Op::Add, 1, kNull, kNull, nullptr},
    {R, Op::Add, kNull, "a", kNull, nullptr},
    {R, Op::Mul, kNull, kEmpty, kNull, nullptr},
    {R, Op::Div, kNull, 0, kNull, nullptr},
    {R, Op::Add, kEmpty, 1, 1, nullptr},
    {R, Op::Add, kEmpty, "a", "a", nullptr},
    {R, Op::Add, "a", kEmpty, "a", nullptr},
    {R, Op::Add, kEmpty, kEmpty, 0, nullptr},
    // Booleans are -1 and 0 in arithmetic.
    {R, Op::Add, true, 1, 0, nullptr},
    {R, Op::Add, true, true, -2, nullptr},
    // Dates: moved by numbers they stay dates; their difference is a number.
    {R, Op::Add, Dt(100.25), 1, Dt(101.25), nullptr},
    {R, Op::Add, 1, Dt(100.25), Dt(101.25), nullptr},
    {R, Op::Sub, Dt(100.5), Dt(90.0), 10.5, nullptr},
    {R, Op::Sub, Dt(100.5), 0.5, Dt(100.0), nullptr},
    {R, Op::Mul, Dt(2.0), 2, 4.0, nullptr},
    // Currency: exact with integers and currency, float with floats.
    {R, Op::Add, Cur(15000), 1, Cur(25000), nullptr},
    {R, Op::Mul, Cur(15000), Cur(15000), Cur(22500), nullptr},
    {R, Op::Mul, Cur(1), Cur(5000), Cur(0), nullptr},   // 0.00005 rounds to the even 0
    {R, Op::Mul, Cur(3), Cur(5000), Cur(2), nullptr},   // 0.00015 rounds to the even 0.0002
    {R, Op::Mul, Cur(15000), 3, Cur(45000), nullptr},
    {R, Op::Add, Cur(15000), 0.25, 1.75, nullptr},
    {R, Op::Mul, Cur(INT64_MAX), 2, {}, "EOverflow", "Currency overflow"},
    // Arrays take part in no operator.
    {R, Op::Add, VarArrayOf({1}), 1, {}, "EVariantInvalidOpError", "Invalid variant operation"},
    {R, Op::Eq, VarArrayOf({1}), VarArrayOf({1}), {}, "EVariantInvalidOpError"},
    // '/' gives a float; a zero divisor raises EZeroDivide.
    {R, Op::Div, 7, 2, 3.5, nullptr},
    {R, Op::Div, 6, 3, 2.0, nullptr},
    {R, Op::Div, Cur(10000), Cur(40000), 0.25, nullptr},
    {R, Op::Div, 1, 0, {}, "EZeroDivide", "Floating point division by zero"},
    {R, Op::Div, 0, 0, {}, "EZeroDivide"},
    {R, Op::Div, 1.5, 0.0, {}, "EZeroDivide"},
    {R, Op::Div, 1, kEmpty, {}, "EZeroDivide"},
    {R, Op::Div, 1e300, 1e-300, {}, "EOverflow"},
    // div and mod: integers (floats rounded half to even), EDivByZero on a zero divisor.
    {R, Op::IntDiv, 7, 2, 3, nullptr},
    {R, Op::IntDiv, -7, 2, -3, nullptr},
    {R, Op::Mod, 7, 2, 1, nullptr},
    {R, Op::Mod, -7, 2, -1, nullptr},
    {R, Op::IntDiv, 7.5, 2, 4, nullptr},
    {R, Op::IntDiv, 6.5, 1, 6, nullptr},
    {R, Op::IntDiv, "9", 2, 4, nullptr},
    {R, Op::IntDiv, I64(10), 3, I64(3), nullptr},
    {R, Op::IntDiv, 7, 0, {}, "EDivByZero", "Division by zero"},
    {R, Op::Mod, 7, 0, {}, "EDivByZero", "Division by zero"},
    {R, Op::IntDiv, 7, 0.4, {}, "EDivByZero"},
    {R, Op::IntDiv, I64(INT64_MIN), -1, {}, "EIntOverflow"},
    {R, Op::Mod, I64(INT64_MIN), -1, I64(0), nullptr},
    {R, Op::IntDiv, -2147483647 - 1, -1, I64(2147483648LL), nullptr},
    {R, Op::Mod, kNull, 0, kNull, nullptr},
    // and/or/xor/not: logical on Booleans, bitwise on numbers (True is -1).
    {R, Op::And, true, false, false, nullptr},
    {R, Op::Or, true, false, true, nullptr},
    {R, Op::Xor, true, true, false, nullptr},
    {R, Op::And, 12, 10, 8, nullptr},
    {R, Op::Or, 12, 3, 15, nullptr},
    {R, Op::Xor, 12, 10, 6, nullptr},
    {R, Op::And, true, 5, 5, nullptr},
    {R, Op::And, "True", true, true, nullptr},
    {R, Op::Or, "false", false, false, nullptr},
    {R, Op::And, kEmpty, true, false, nullptr},
    {R, Op::And, kNull, true, kNull, nullptr},
    {R, Op::Or, false, kNull, kNull, nullptr},
    {R, Op::And, 1.6, 3, 2, nullptr},
    {R, Op::Or, I64(1), 2, I64(3), nullptr},
    {R, Op::And, "x", 1, {}, "EVariantTypeCastError"},
    {R, Op::Not, true, {}, false, nullptr},
    {R, Op::Not, 0, {}, -1, nullptr},
    {R, Op::Not, I64(0), {}, I64(-1), nullptr},
    {R, Op::Not, kEmpty, {}, -1, nullptr},
    {R, Op::Not, "false", {}, true, nullptr},
    {R, Op::Not, kNull, {}, kNull, nullptr},
    {R, Op::Not, "abc", {}, {}, "EVariantTypeCastError"},
    // Negation.
    {R, Op::Neg, 5, {}, -5, nullptr},
    {R, Op::Neg, -2147483647 - 1, {}, I64(2147483648LL), nullptr},
    {R, Op::Neg, I64(INT64_MIN), {}, {}, "EIntOverflow"},
    {R, Op::Neg, 1.5, {}, -1.5, nullptr},
    {R, Op::Neg, Dt(2.0), {}, Dt(-2.0), nullptr},
    {R, Op::Neg, Cur(15000), {}, Cur(-15000), nullptr},
    {R, Op::Neg, "3", {}, -3, nullptr},
    {R, Op::Neg, kNull, {}, kNull, nullptr},
    {R, Op::Neg, kEmpty, {}, 0, nullptr},
    // Shifts: 32-bit values shift within 32 bits (count mod 32), shr brings in zeros.
    {R, Op::Shl, 1, 4, 16, nullptr},
    {R, Op::Shl, 1, 31, -2147483647 - 1, nullptr},
    {R, Op::Shl, 1, 32, 1, nullptr},
    {R, Op::Shr, -1, 28, 15, nullptr},
    {R, Op::Shl, I64(1), 40, I64(1LL << 40), nullptr},
    {R, Op::Shr, I64(-1), 60, I64(15), nullptr},
    {R, Op::Shl, kNull, 1, kNull, nullptr},
    // Comparisons give Booleans; numbers compare by value whatever their kind.
    {R, Op::Eq, 1, 1.0, true, nullptr},
    {R, Op::Lt, 1, 1.5, true, nullptr},
    {R, Op::Eq, Cur(10000), 1, true, nullptr},
    {R, Op::Gt, Cur(15000), 1, true, nullptr},
    {R, Op::Eq, Cur(15000), 1.5, true, nullptr},
    {R, Op::Lt, I64(INT64_MAX), 9223372036854775808.0, true, nullptr},
    {R, Op::Eq, I64(9007199254740993LL), 9007199254740992.0, false, nullptr},
    {R, Op::Gt, I64(9007199254740993LL), 9007199254740992.0, true, nullptr},
    {R, Op::Eq, Dt(5.0), 5, true, nullptr},
    {R, Op::Lt, 1, kNaN, false, nullptr},
    {R, Op::Eq, kNaN, kNaN, false, nullptr},
    {R, Op::Ne, kNaN, kNaN, true, nullptr},
    // Strings compare by code units, case-sensitively; against numbers as numbers.
    {R, Op::Lt, "a", "b", true, nullptr},
    {R, Op::Eq, "a", "A", false, nullptr},
    {R, Op::Lt, "B", "a", true, nullptr},
    {R, Op::Lt, "10", "9", true, nullptr},
    {R, Op::Gt, "10", 9, true, nullptr},
    {R, Op::Eq, "2", 2, true, nullptr},
    {R, Op::Eq, 2.5, "2.5", true, nullptr},
    {R, Op::Eq, "abc", 1, {}, "EVariantTypeCastError"},
    // Null equals only Null and orders below everything.
    {R, Op::Eq, kNull, kNull, true, nullptr},
    {R, Op::Eq, kNull, 0, false, nullptr},
    {R, Op::Ne, kNull, 1, true, nullptr},
    {R, Op::Eq, kNull, kEmpty, false, nullptr},
    {R, Op::Eq, "", kNull, false, nullptr},
    {R, Op::Lt, kNull, -1e300, true, nullptr},
    {R, Op::Gt, 0, kNull, true, nullptr},
    {R, Op::Ge, kNull, kNull, true, nullptr},
    // Unassigned is 0, '' or False.
    {R, Op::Eq, kEmpty, 0, true, nullptr},
    {R, Op::Eq, kEmpty, "", true, nullptr},
    {R, Op::Lt, kEmpty, "a", true, nullptr},
    {R, Op::Eq, kEmpty, false, true, nullptr},
    {R, Op::Eq, kEmpty, kEmpty, true, nullptr},
    // Booleans: False < True among themselves and texts; True is -1 against numbers.
    {R, Op::Eq, true, "true", true, nullptr},
    {R, Op::Lt, false, true, true, nullptr},
    {R, Op::Eq, true, -1, true, nullptr},
    {R, Op::Eq, true, 1, false, nullptr},
    {R, Op::Le, true, false, false, nullptr},
    // Conversions: floats round half to even, out of range raises.
    {R, Op::ToInt, 2.5, {}, 2, nullptr},
    {R, Op::ToInt, 3.5, {}, 4, nullptr},
    {R, Op::ToInt, -2.5, {}, -2, nullptr},
    {R, Op::ToInt, Cur(25000), {}, 2, nullptr},
    {R, Op::ToInt, Cur(35000), {}, 4, nullptr},
    {R, Op::ToInt, Cur(-25001), {}, -3, nullptr},
    {R, Op::ToInt, 3e9, {}, {}, "EVariantOverflowError",
     "Overflow while converting variant of type (Double) into type (Integer)"},
    {R, Op::ToInt, I64(1LL << 40), {}, {}, "EVariantOverflowError"},
    {R, Op::ToInt64, 1e10, {}, I64(10000000000LL), nullptr},
    {R, Op::ToInt64, 1e19, {}, {}, "EVariantOverflowError"},
    {R, Op::ToInt, kNaN, {}, {}, "EVariantTypeCastError"},
    {R, Op::ToInt, " 12 ", {}, 12, nullptr},
    {R, Op::ToInt, "$1F", {}, 31, nullptr},
    {R, Op::ToInt, "1.5", {}, 2, nullptr},
    {R, Op::ToInt64, "9223372036854775807", {}, I64(INT64_MAX), nullptr},
    {R, Op::ToInt, "abc", {}, {}, "EVariantTypeCastError",
     "Could not convert variant of type (String) into type (Integer)"},
    {R, Op::ToInt, "", {}, {}, "EVariantTypeCastError"},
    {R, Op::ToInt, kNull, {}, {}, "EVariantTypeCastError",
     "Could not convert variant of type (Null) into type (Integer)"},
    {R, Op::ToDouble, kNull, {}, {}, "EVariantTypeCastError"},
    {R, Op::ToDouble, "abc", {}, {}, "EVariantTypeCastError",
     "Could not convert variant of type (String) into type (Double)"},
    {R, Op::ToDouble, VarArrayOf({}), {}, {}, "EVariantTypeCastError",
     "Could not convert variant of type (Array Variant) into type (Double)"},
    {R, Op::ToInt, kEmpty, {}, 0, nullptr},
    {R, Op::ToInt, true, {}, -1, nullptr},
    {R, Op::ToDouble, "1.25", {}, 1.25, nullptr},
    {R, Op::ToDouble, Cur(12345), {}, 1.2345, nullptr},
    {R, Op::ToBool, "TRUE", {}, true, nullptr},
    {R, Op::ToBool, "false", {}, false, nullptr},
    {R, Op::ToBool, "0", {}, false, nullptr},
    {R, Op::ToBool, "2", {}, true, nullptr},
    {R, Op::ToBool, 0.5, {}, true, nullptr},
    {R, Op::ToBool, kEmpty, {}, false, nullptr},
    {R, Op::ToBool, "yes", {}, {}, "EVariantTypeCastError"},
    {R, Op::ToBool, kNull, {}, {}, "EVariantTypeCastError"},
    {R, Op::ToStr, kNull, {}, "", nullptr},
    {R, Op::ToStr, kEmpty, {}, "", nullptr},
    {R, Op::ToStr, true, {}, "True", nullptr},
    {R, Op::ToStr, false, {}, "False", nullptr},
    {R, Op::ToStr, -42, {}, "-42", nullptr},
    {R, Op::ToStr, I64(INT64_MIN), {}, "-9223372036854775808", nullptr},
    {R, Op::ToStr, 1.5, {}, "1.5", nullptr},
    {R, Op::ToStr, Cur(15000), {}, "1.5", nullptr},
    {R, Op::ToStr, VarArrayOf({}), {}, {}, "EVariantTypeCastError"},
    {R, Op::ToCurr, 1.23456, {}, Cur(12346), nullptr},
    {R, Op::ToCurr, "12", {}, Cur(120000), nullptr},
    {R, Op::ToCurr, I64(INT64_MAX), {}, {}, "EVariantOverflowError"},
};
// clang-format on
#undef R

// Text for failure messages. The kind comes first because values of different kinds can print
// alike: Integer 3 and Int64 3 both give "3", and Null and Unassigned both give an empty text.
QString Describe(const Variant& v) {
    // Arrays must be caught before ToString, which raises EVariantTypeCastError for them. Raised
    // inside the table test's try block, that error would be taken for the outcome of the
    // operation under test.
    if (v.IsArray()) return QStringLiteral("<array>");
    return VarTypeAsText(v.VarType()) + QStringLiteral(" ") + v.ToString();
}

// A row passes in one of two ways: it returns a value and has no error name, or it raises an
// exception whose class name matches. The expectations used here are the non-fatal ones, so one
// run reports every failing row.
TEST(VariantRules, TableOfConversionsOperatorsAndComparisons) {
    for (const RuleCase& c : kRules) {
        // Attaches the row's source line to each failure reported in this pass of the loop.
        SCOPED_TRACE(testing::Message() << "table line " << c.line);
        // The try block sits inside the loop so that an exception ends one row and not the whole
        // table.
        try {
            const Variant got = Apply(c.op, c.a, c.b);
            // Getting a value where an error was expected is a failure in itself; without this
            // branch a missing exception would go unnoticed.
            if (c.error) {
                ADD_FAILURE() << "expected " << c.error << ", got " << Describe(got).toStdString();
            } else {
                // The == operator would be too weak here: it finds Int64 3 equal to Integer 3, so
                // a result of the wrong width would pass. It also raises for arrays and answers
                // Null-against-value questions by the very rules being tested.
                EXPECT_TRUE(VarSameValue(got, c.expected))
                    << "got " << Describe(got).toStdString() << ", expected "
                    << Describe(c.expected).toStdString();
            }
        } catch (const Exception& e) {
            if (!c.error) {
                ADD_FAILURE() << "unexpected " << e.ClassName().toStdString() << ": " << e.what();
            } else {
                // Compares the name of the exact class, so a derived exception does not pass for
                // its base. EXPECT_THROW, used in the other tests, does accept derived classes.
                EXPECT_EQ(e.ClassName().toStdString(), c.error) << e.what();
                if (c.message) {
                    EXPECT_EQ(e.Message().toStdString(), c.message);
                }
            }
        }
    }
}

// Pins the type code reported for each kind. Some expectations are literal numbers, so that a
// changed constant is noticed and cannot agree with itself.
TEST(VariantRules, VarTypeCodes) {
    EXPECT_EQ(VarType(kEmpty), varEmpty);
    EXPECT_EQ(VarType(kNull), varNull);
    EXPECT_EQ(VarType(Variant(true)), varBoolean);
    EXPECT_EQ(VarType(Variant(1)), varInteger);
    EXPECT_EQ(VarType(I64(1)), varInt64);
    EXPECT_EQ(VarType(Variant(1.0)), varDouble);
    EXPECT_EQ(VarType(Cur(1)), varCurrency);
    EXPECT_EQ(VarType(Dt(1)), varDate);
    EXPECT_EQ(VarType(Variant("text")), 258);
    // An array's code is the array flag combined with the code of its element type, so testing for
    // an array means testing the flag, not comparing the whole code.
    EXPECT_EQ(VarType(VarArrayCreate({0, 1}, varVariant)), varArray | varVariant);
    EXPECT_EQ(VarType(VarArrayCreate({0, 1}, varInteger)), 0x2003);
    // 3000000000 is above 2147483647, the largest signed 32-bit value, so an unsigned int has to
    // widen to 64 bits or it would turn negative.
    EXPECT_EQ(VarType(Variant(3000000000u)), varInt64);
    // By type code a handle cannot be told from an ordinary Int64; IsObject makes that
    // distinction.
    EXPECT_EQ(VarType(Variant::FromObject(7)), varInt64);
}

TEST(VariantRules, VarAsTypeConvertsAndChecksRanges) {
    EXPECT_TRUE(VarSameValue(VarAsType("12", varInteger), Variant(12)));
    EXPECT_TRUE(VarSameValue(VarAsType(Dt(3.5), varDouble), Variant(3.5)));
    EXPECT_TRUE(VarSameValue(VarAsType(12, varUString), Variant("12")));
    // Null becomes an empty text here, yet the same Null raises when an Integer is asked for
    // below. Text is the lenient target.
    EXPECT_TRUE(VarSameValue(VarAsType(kNull, varUString), Variant("")));
    EXPECT_TRUE(VarSameValue(VarAsType("1", varBoolean), Variant(true)));
    // A Byte target sets the allowed range but not the kind of the result: VarSameValue matches it
    // with Variant(255), an Integer.
    EXPECT_TRUE(VarSameValue(VarAsType(255, varByte), Variant(255)));
    EXPECT_TRUE(VarSameValue(VarAsType(2.5, varCurrency), Cur(25000)));
    // One past the largest Byte, 255. The value must be refused, not cut down to 0.
    EXPECT_THROW(VarAsType(256, varByte), EVariantOverflowError);
    // Word is unsigned, so -1 is out of range and must not wrap to 65535.
    EXPECT_THROW(VarAsType(-1, varWord), EVariantOverflowError);
    EXPECT_THROW(VarAsType(kNull, varInteger), EVariantTypeCastError);
    // A type code that VarAsType does not support must raise, not hand the value back unconverted.
    EXPECT_THROW(VarAsType(1, 0x7777), EVariantError);
}

// The day 31 cannot be a month, so this text can only be read month first. The test therefore pins
// the order of the parts as well as the date.
TEST(VariantRules, DatesConvertFromAndToText) {
    const double d = EncodeDate(2020, 12, 31);
    // Comparing a date with a text converts the text, so the two sides meet as dates and not as
    // strings.
    EXPECT_TRUE(VarEq(Dt(d), Variant("12/31/2020")).ToBool());
    EXPECT_DOUBLE_EQ(Variant("12/31/2020").ToDateTime(), d);
    // Text that is a plain number is taken as the date's own numeric value; the .5 is half a day
    // and must survive.
    EXPECT_DOUBLE_EQ(Variant("45000.5").ToDateTime(), 45000.5);
    // A date with no fraction of a day prints without a time part.
    EXPECT_EQ(Dt(d).ToString(), QStringLiteral("12/31/2020"));
    EXPECT_THROW(Variant("not a date").ToDateTime(), EVariantTypeCastError);
}

// A handle compares and calculates as a 64-bit integer but stays recognisable as an object, so
// both sides of that are checked.
TEST(VariantObjects, HandleBehavesAsItsInteger) {
    const Variant obj = Variant::FromObject(42);
    EXPECT_TRUE(obj.IsObject());
    EXPECT_EQ(obj.ObjectHandle(), 42);
    EXPECT_TRUE(obj == Variant(42));
    EXPECT_FALSE(obj == Variant(0)); // not nil
    EXPECT_EQ(Variant(0).ObjectHandle(), 0);
    // Null gives handle 0, as nil would, although converting Null to an integer raises.
    EXPECT_EQ(kNull.ObjectHandle(), 0);
    EXPECT_THROW(Variant("x").ObjectHandle(), EVariantTypeCastError);
    // Equal by value, as shown above, yet not the same value: the kinds differ, and this strict
    // comparison sees it.
    EXPECT_FALSE(VarSameValue(obj, Variant(42)));
}

// --- arrays -----------------------------------------------------------------------------------------

TEST(VariantArrays, BoundsElementsAndDefaults) {
    // Bounds come in pairs of low and high, both inclusive, so {2, 5} makes four elements with
    // indexes 2 to 5. Elements of a Variant array start as Unassigned.
    Variant a = VarArrayCreate({2, 5}, varVariant);
    EXPECT_EQ(VarArrayDimCount(a), 1);
    EXPECT_EQ(VarArrayLowBound(a, 1), 2);
    EXPECT_EQ(VarArrayHighBound(a, 1), 5);
    EXPECT_TRUE(a.GetElement({2}).IsEmpty());
    a.SetElement({5}, "last");
    EXPECT_EQ(a.GetElement({5}).ToString(), QStringLiteral("last"));

    // Three dimensions of 2, 3 and 2 elements, 12 in all. The low bounds 0, -1 and 1 all differ,
    // so an offset that forgets to subtract one of them lands on the wrong element or outside the
    // array.
    Variant m = VarArrayCreate({0, 1, -1, 1, 1, 2}, varInteger);
    EXPECT_EQ(VarArrayDimCount(m), 3);
    EXPECT_TRUE(VarSameValue(m.GetElement({1, -1, 2}), Variant(0)));
    // Every index combination is its own element.
    int n = 0;
    // Writes 0 to 11 and reads them back only once all are stored. If two index combinations
    // shared an element, the later write would show up when the earlier one is read; checking
    // right after each write would miss that.
    for (int i = 0; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
            for (int k = 1; k <= 2; ++k) m.SetElement({i, j, k}, n++);
    // Starting again from zero makes the second pass produce the same sequence, which then serves
    // as the expected values.
    n = 0;
    for (int i = 0; i <= 1; ++i)
        for (int j = -1; j <= 1; ++j)
            for (int k = 1; k <= 2; ++k) EXPECT_EQ(m.GetElement({i, j, k}).ToInt(), n++);
}

// In a typed array the conversion happens on storing, so reading gives the element type whatever
// was put in: "12" is kept as 12, and 2.5 rounds half to even and is kept as 2.
TEST(VariantArrays, TypedElementsAreConverted) {
    Variant a = VarArrayCreate({0, 2}, varInteger);
    a.SetElement({0}, "12");
    a.SetElement({1}, 2.5);
    EXPECT_TRUE(VarSameValue(a.GetElement({0}), Variant(12)));
    EXPECT_TRUE(VarSameValue(a.GetElement({1}), Variant(2)));
    // The conversion has to succeed before the element is touched; the next check reads the
    // element to prove it.
    EXPECT_THROW(a.SetElement({2}, "abc"), EVariantTypeCastError);
    EXPECT_TRUE(VarSameValue(a.GetElement({2}), Variant(0))); // a failed store changes nothing

    // An array asked for as varOleStr reports varUString, and its elements start as empty text,
    // not Unassigned.
    Variant s = VarArrayCreate({0, 0}, varOleStr);
    EXPECT_EQ(VarType(s), varArray | varUString);
    EXPECT_TRUE(VarSameValue(s.GetElement({0}), Variant("")));
    Variant b = VarArrayCreate({0, 0}, varByte);
    EXPECT_THROW(b.SetElement({0}, 300), EVariantOverflowError);
}

// Assigning an array gives a value of its own: a later write through either variant must not show
// in the other. Both ways of writing are tried, SetElement and the reference from ElementRef.
TEST(VariantArrays, CopiesAreIndependent) {
    Variant a = VarArrayOf({1, "two", 3.0});
    Variant b = a;
    b.SetElement({1}, "changed");
    EXPECT_EQ(a.GetElement({1}).ToString(), QStringLiteral("two"));
    EXPECT_EQ(b.GetElement({1}).ToString(), QStringLiteral("changed"));
    Variant c = a;
    // ElementRef takes a pointer to the indexes and their count. The temporary vector lives until
    // the end of the full expression, so the pointer stays valid through the call; saved in a
    // variable for later use, it would dangle.
    c.ElementRef(std::vector<int>{0}.data(), 1) = 99;
    EXPECT_EQ(a.GetElement({0}).ToInt(), 1);
    EXPECT_EQ(c.GetElement({0}).ToInt(), 99);
    // An array may hold arrays.
    Variant outer = VarArrayOf({a});
    // The outer array took its copy of a before this write, so it must still read 1.
    a.SetElement({0}, 7);
    EXPECT_EQ(outer.GetElement({0}).GetElement({0}).ToInt(), 1);
}

TEST(VariantArrays, BadIndexesAndBoundsRaise) {
    Variant a = VarArrayCreate({0, 3}, varVariant);
    EXPECT_THROW(a.GetElement({4}), EVariantBadIndexError);
    EXPECT_THROW(a.GetElement({-1}), EVariantBadIndexError);
    // The number of indexes must equal the number of dimensions; an extra index is an error even
    // when each one alone would be in range.
    EXPECT_THROW(a.GetElement({0, 0}), EVariantBadIndexError);
    EXPECT_THROW(a.SetElement({4}, 1), EVariantBadIndexError);
    // Dimensions are numbered from 1, so for a one-dimensional array both 2 and 0 are outside.
    EXPECT_THROW(VarArrayHighBound(a, 2), EVariantBadIndexError);
    EXPECT_THROW(VarArrayHighBound(a, 0), EVariantBadIndexError);
    // Indexing something that is not an array is a different error from a bad index, whereas
    // asking it for its dimension count simply gives 0.
    EXPECT_THROW(Variant(1).GetElement({0}), EVariantInvalidOpError);
    EXPECT_EQ(VarArrayDimCount(Variant(1)), 0);

    // An odd number of bounds leaves a low bound without its high bound.
    EXPECT_THROW(VarArrayCreate({0}, varVariant), EVariantArrayCreateError);
    // Four dimensions are refused, while the three-dimensional array in the earlier test is
    // accepted.
    EXPECT_THROW(VarArrayCreate({0, 1, 0, 1, 0, 1, 0, 1}, varVariant), EVariantArrayCreateError);
    EXPECT_THROW(VarArrayCreate({5, 3}, varVariant), EVariantArrayCreateError);
    EXPECT_THROW(VarArrayCreate({0, 1}, varDispatch), EVariantArrayCreateError);
    EXPECT_THROW(VarArrayCreate({0, 2000000000}, varVariant), EVariantArrayCreateError);
    // Each dimension is moderate, but 100001 * 100001 is 10000200001 elements, more than 32 bits
    // can count. The limit has to be checked on the product, in arithmetic wide enough to hold it.
    EXPECT_THROW(VarArrayCreate({0, 100000, 0, 100000}, varVariant), EVariantArrayCreateError);
    // This range has 4294967296 elements, which a 32-bit count would wrap to 0 and take for an
    // empty array. The low bound is written as a subtraction because 2147483648 does not fit an
    // int before the minus sign is applied.
    EXPECT_THROW(VarArrayCreate({-2147483647 - 1, 2147483647}, varVariant), EVariantArrayCreateError);
    // An empty dimension is allowed.
    Variant empty = VarArrayCreate({0, -1}, varVariant);
    EXPECT_EQ(VarArrayHighBound(empty, 1), -1);
    EXPECT_THROW(empty.GetElement({0}), EVariantBadIndexError);
}

// Redim takes the new high bound, not a count: 4 on a zero-based array gives five elements.
// Elements still in range keep their values, and added ones get the default of the element type.
TEST(VariantArrays, RedimKeepsElementsInRange) {
    Variant a = VarArrayOf({1, 2, 3});
    // Taken before the resize, so that the check of its high bound below proves that resizing one
    // variant leaves its copy alone.
    Variant copy = a;
    VarArrayRedim(a, 4);
    EXPECT_EQ(VarArrayHighBound(a, 1), 4);
    EXPECT_EQ(a.GetElement({2}).ToInt(), 3);
    EXPECT_TRUE(a.GetElement({4}).IsEmpty());
    EXPECT_EQ(VarArrayHighBound(copy, 1), 2);
    VarArrayRedim(a, 0);
    EXPECT_EQ(a.GetElement({0}).ToInt(), 1);
    EXPECT_THROW(a.GetElement({1}), EVariantBadIndexError);
    // With low bound 0, -1 empties the array and is allowed, while -2 would mean a negative size
    // and raises.
    VarArrayRedim(a, -1);
    EXPECT_EQ(VarArrayHighBound(a, 1), -1);
    EXPECT_THROW(VarArrayRedim(a, -2), EVariantArrayCreateError);

    // Two dimensions: the last one changes, each row keeps its leading elements.
    Variant m = VarArrayCreate({1, 2, 0, 2}, varInteger);
    // Each value spells its own indexes, 10 to 12 in row 1 and 20 to 22 in row 2, so a misplaced
    // element shows where it came from.
    for (int i = 1; i <= 2; ++i)
        for (int j = 0; j <= 2; ++j) m.SetElement({i, j}, i * 10 + j);
    // Grows each row from three elements to four. If rows lie one after another, row 2 starts at
    // offset 3 before and at offset 4 after, so resizing the storage alone would mix the rows;
    // elements must be carried over by index.
    VarArrayRedim(m, 3);
    for (int i = 1; i <= 2; ++i) {
        for (int j = 0; j <= 2; ++j) EXPECT_EQ(m.GetElement({i, j}).ToInt(), i * 10 + j);
        EXPECT_TRUE(VarSameValue(m.GetElement({i, 3}), Variant(0)));
    }
    // Shrinking to one column must keep 20 at {2, 0}; keeping merely the first two stored values
    // could put 11 there.
    VarArrayRedim(m, 0);
    EXPECT_EQ(m.GetElement({2, 0}).ToInt(), 20);
    EXPECT_THROW(m.GetElement({2, 1}), EVariantBadIndexError);
}

// --- storage ----------------------------------------------------------------------------------------

TEST(VariantStorage, CopyMoveAndSwapKeepValues) {
    // The text is long so that copying and moving it involves real heap storage. A mistake in
    // ownership is then more likely to surface, above all under a memory checker.
    Variant s = QStringLiteral("a longer text that is certainly heap allocated");
    Variant t = s;
    // A moved-from variant is expected to be Unassigned, which is more than the C++ rule of a
    // valid but unspecified state. The copy in t was made earlier and must keep its text.
    Variant u = std::move(s);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(t.ToString(), u.ToString());
    // Replaces a text by a number, so u has to let go of its string while t still holds an equal
    // one. After the swap the two have traded kinds as well as values.
    u = 5;
    t.Swap(u);
    EXPECT_EQ(t.ToInt(), 5);
    EXPECT_TRUE(u.IsString());
    Variant arr = VarArrayOf({u, t});
    arr = arr;                                                      // self-assignment
    // The source lives inside the array that the assignment replaces. The element must be taken
    // out before the old array is released, or the value would be destroyed before it arrives.
    // Element 0 is the text from u, hence the string check that follows.
    arr = std::move(arr.ElementRef(std::vector<int>{0}.data(), 1)); // a value taken out of itself
    EXPECT_TRUE(arr.IsString());
    // Takes one variant from a number to a text and on to Unassigned, so each assignment has to
    // dispose of the previous kind correctly.
    Variant x = 1.5;
    x = u;
    x = Variant();
    EXPECT_TRUE(x.IsEmpty());
    // C++ converts any object pointer to bool implicitly, so a constructor taking bool would
    // accept a stray pointer as True unless it is constrained. The check runs at compile time.
    static_assert(!std::is_constructible_v<Variant, int*>, "pointers never become Booleans");
}

} // namespace
