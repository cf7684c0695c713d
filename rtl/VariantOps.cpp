// Operators and comparisons of Variant. The rules are summarised at the top of Variant.h.

#include "rtl/SysUtils.h"
#include "rtl/Variant.h"
#include "rtl/VariantInternal.h"
#include <cmath>

namespace vekora {

namespace {
namespace variant_ops {

using namespace variant_internal; // visible inside this namespace only

// A numeric operand after texts, Booleans and Unassigned became numbers. kind is Int, Int64, Double,
// Currency (i scaled by 10,000) or Date.
struct VarNum {
    // kind decides which field counts: i for Int, Int64 and Currency, d for Double and Date.
    // ToVarNum leaves the other one at 0, so reading the wrong field yields a silent zero.
    VarKind kind;
    qint64 i;
    double d;
};

// Null and arrays end in RaiseInvalidOp, so callers that want Null to propagate must test for it
// before calling.
VarNum ToVarNum(const Variant& v) {
    switch (v.Kind()) {
    case VarKind::Empty: return {VarKind::Int, 0, 0};
    // True counts as -1, all bits set, so True + 1 gives 0.
    case VarKind::Bool: return {VarKind::Int, v.RawBool() ? -1 : 0, 0};
    case VarKind::Int: return {VarKind::Int, v.RawInt64(), 0};
    case VarKind::Int64:
    // An object's 64-bit value enters arithmetic as Int64, which keeps the integer result 64 bits
    // wide.
    case VarKind::Object: return {VarKind::Int64, v.RawInt64(), 0};
    case VarKind::Currency: return {VarKind::Currency, v.RawInt64(), 0};
    case VarKind::Double: return {VarKind::Double, 0, v.RawDouble()};
    case VarKind::Date: return {VarKind::Date, 0, v.RawDouble()};
    case VarKind::String: {
        Variant n;
        if (!ParseNumberText(v.RawString(), n)) RaiseCast(v, varDouble);
        // Goes one level deep only, because the parser delivers Int, Int64 or Double and never
        // another text.
        return ToVarNum(n);
    }
    case VarKind::Null:
    case VarKind::Array: break;
    }
    RaiseInvalidOp();
}

// Currency is scaled back, so 12345 becomes 1.2345. Integers beyond 2^53 may round here, which is
// why integer comparisons avoid this function.
double NumAsDouble(const VarNum& n) {
    switch (n.kind) {
    case VarKind::Int:
    case VarKind::Int64: return static_cast<double>(n.i);
    case VarKind::Currency: return static_cast<double>(n.i) / 10000.0;
    default: return n.d;
    }
}

bool IsIntegral(const VarNum& n) {
    return n.kind == VarKind::Int || n.kind == VarKind::Int64;
}

// An operand that forces 64-bit integer results.
bool IsWideKind(const Variant& v) {
    return v.Kind() == VarKind::Int64 || v.Kind() == VarKind::Object;
}

// Without wide, the result is an Int while it fits 32 bits and grows to Int64 otherwise:
// 2147483647 + 1 from two Ints gives the Int64 2147483648. With wide, even a small result stays
// Int64.
Variant IntResult(qint64 r, bool wide) {
    if (!wide && r >= INT32_MIN && r <= INT32_MAX) return Variant(static_cast<int>(r));
    return Variant(static_cast<long long>(r));
}

[[noreturn]] void RaiseIntOverflow() {
    throw EIntOverflow(QStringLiteral("Integer overflow"));
}
[[noreturn]] void RaiseCurrencyOverflow() {
    throw EOverflow(QStringLiteral("Currency overflow"));
}

// Only an infinity produced from finite operands is an overflow. An infinity or NaN that was
// already in an operand passes through to the result.
double CheckedFloat(double r, double x, double y) {
    if (std::isinf(r) && std::isfinite(x) && std::isfinite(y))
        throw EOverflow(QStringLiteral("Floating point overflow"));
    return r;
}

enum class ArithOp { Add, Sub, Mul };

double FloatArith(ArithOp op, double x, double y) {
    switch (op) {
    case ArithOp::Add: return CheckedFloat(x + y, x, y);
    case ArithOp::Sub: return CheckedFloat(x - y, x, y);
    case ArithOp::Mul: return CheckedFloat(x * y, x, y);
    }
    return 0;
}

// Expects Currency or an integer; for a floating kind i would be 0. An integer 3 becomes 30000.
qint64 ScaledCurrency(const VarNum& n) {
    if (n.kind == VarKind::Currency) return n.i;
    qint64 r = 0;
    // Integers beyond about 922 trillion fit 64 bits but not the scaled form, so they raise here.
    if (__builtin_mul_overflow(n.i, qint64(10000), &r)) RaiseCurrencyOverflow();
    return r;
}

// Addition and subtraction need both sides on the same scale. Multiplication does not: 1.5 * 3 is
// 15000 * 3 = 45000, already 4.5 scaled. With two Currency factors the scale is applied twice, so
// 1.5 * 2.25 is 15000 * 22500 = 337500000, divided back to 33750, or 3.375.
Variant CurrencyArith(ArithOp op, const VarNum& x, const VarNum& y) {
    qint64 r = 0;
    if (op == ArithOp::Mul) {
        // 128 bits hold the product of any two 64-bit values, so the range is tested once, after
        // the division has brought the product down.
        __int128 p;
        if (x.kind == VarKind::Currency && y.kind == VarKind::Currency)
            p = DivideScaledHalfEven(static_cast<__int128>(x.i) * y.i);
        else
            p = static_cast<__int128>(x.i) * y.i; // one side is a plain integer
        if (p > INT64_MAX || p < INT64_MIN) RaiseCurrencyOverflow();
        return Variant::FromCurrency(static_cast<qint64>(p));
    }
    const qint64 a = ScaledCurrency(x), b = ScaledCurrency(y);
    const bool ovf = op == ArithOp::Add ? __builtin_add_overflow(a, b, &r) : __builtin_sub_overflow(a, b, &r);
    if (ovf) RaiseCurrencyOverflow();
    return Variant::FromCurrency(r);
}

// The order of the tests sets the precedence: an array raises even beside Null, Null beats every
// other kind, then come text joining, Date, Double, Currency and finally plain integers.
Variant Arith(const Variant& a, const Variant& b, ArithOp op) {
    if (a.IsArray() || b.IsArray()) RaiseInvalidOp();
    if (a.IsNull() || b.IsNull()) return Variant::Null();
    if (op == ArithOp::Add) {
        // Two texts are joined even when both look like numbers: "2" + "3" is "23", while "2" + 3
        // and "2" * "3" are calculated as numbers.
        if (a.IsString() && (b.IsString() || b.IsEmpty())) {
            const QString Right = b.ToString();
            // The lengths are added in 64 bits, so the sum itself cannot wrap before it is
            // checked, and the check runs before the joined text is built.
            vekCheckStringLength(qint64(a.RawString().size()) + Right.size());
            return Variant(a.RawString() + Right);
        }
        // Returns the text as it is; going on to ToVarNum would try to read it as a number.
        if (a.IsEmpty() && b.IsString()) return b;
    }
    const VarNum x = ToVarNum(a), y = ToVarNum(b);
    // Tested before Double and Currency, so a date plus 0.5 remains a date.
    if (x.kind == VarKind::Date || y.kind == VarKind::Date) {
        const double r = FloatArith(op, NumAsDouble(x), NumAsDouble(y));
        // A date moved by a number stays a date; a difference of dates or a product is a number.
        const bool twoDates = x.kind == VarKind::Date && y.kind == VarKind::Date;
        if (op == ArithOp::Mul || (op == ArithOp::Sub && twoDates)) return Variant(r);
        return Variant::FromDate(r);
    }
    // A Double on either side takes the whole calculation to floating point, even when the other
    // side is Currency.
    if (x.kind == VarKind::Double || y.kind == VarKind::Double)
        return Variant(FloatArith(op, NumAsDouble(x), NumAsDouble(y)));
    if (x.kind == VarKind::Currency || y.kind == VarKind::Currency) return CurrencyArith(op, x, y);
    qint64 r = 0;
    bool ovf = false;
    // Overflow is judged at 64 bits only; leaving the 32-bit range is no error and is settled by
    // IntResult.
    switch (op) {
    case ArithOp::Add: ovf = __builtin_add_overflow(x.i, y.i, &r); break;
    case ArithOp::Sub: ovf = __builtin_sub_overflow(x.i, y.i, &r); break;
    case ArithOp::Mul: ovf = __builtin_mul_overflow(x.i, y.i, &r); break;
    }
    if (ovf) RaiseIntOverflow();
    return IntResult(r, x.kind == VarKind::Int64 || y.kind == VarKind::Int64);
}

// A Boolean operand of and/or/xor/not: a Boolean or the text True/False.
bool LogicalBool(const Variant& v, bool& value) {
    if (v.IsBool()) {
        value = v.RawBool();
        return true;
    }
    return v.IsString() && IsBoolWord(v.RawString(), value);
}

// True becomes -1 so that it acts as a full mask: True and 6 gives 6.
qint64 BitwiseOperand(const Variant& v) {
    bool b = false;
    if (LogicalBool(v, b)) return b ? -1 : 0;
    return ToInt64For(v, varInt64);
}

enum class LogicOp { And, Or, Xor };

Variant Logical(const Variant& a, const Variant& b, LogicOp op) {
    if (a.IsArray() || b.IsArray()) RaiseInvalidOp();
    if (a.IsNull() || b.IsNull()) return Variant::Null();
    bool ba = false, bb = false;
    const bool la = LogicalBool(a, ba), lb = LogicalBool(b, bb);
    // A Boolean result needs at least one Boolean-like side, and the other must be Boolean-like or
    // Unassigned, which counts as False. Two Unassigned operands, or True with a number, take the
    // bitwise path below.
    if ((la || lb) && (la || a.IsEmpty()) && (lb || b.IsEmpty())) {
        switch (op) {
        case LogicOp::And: return Variant(ba && bb);
        case LogicOp::Or: return Variant(ba || bb);
        case LogicOp::Xor: return Variant(ba != bb);
        }
    }
    const qint64 x = BitwiseOperand(a), y = BitwiseOperand(b);
    // Width follows the original kinds, so a Double or text operand still gives an Int when the
    // result fits.
    const bool wide = IsWideKind(a) || IsWideKind(b);
    switch (op) {
    case LogicOp::And: return IntResult(x & y, wide);
    case LogicOp::Or: return IntResult(x | y, wide);
    case LogicOp::Xor: return IntResult(x ^ y, wide);
    }
    return Variant();
}

enum class IntDivOp { Div, Mod };

Variant IntegerDivision(const Variant& a, const Variant& b, IntDivOp op) {
    // Two integers whose quotient is defined (the common case) need no conversion.
    const bool ia = a.Kind() == VarKind::Int || a.Kind() == VarKind::Int64;
    const bool ib = b.Kind() == VarKind::Int || b.Kind() == VarKind::Int64;
    // Divisors 0 and -1 are kept out because x / 0 and INT64_MIN / -1 are undefined in C++. The
    // general path below deals with both.
    if (ia && ib && b.RawInt64() != 0 && b.RawInt64() != -1) {
        const qint64 x = a.RawInt64(), y = b.RawInt64();
        // Division truncates toward zero and the remainder takes the sign of the dividend: -7 div
        // 2 is -3 and -7 mod 2 is -1.
        return IntResult(op == IntDivOp::Div ? x / y : x % y,
                         a.Kind() == VarKind::Int64 || b.Kind() == VarKind::Int64);
    }
    if (a.IsArray() || b.IsArray()) RaiseInvalidOp();
    // Comes before the zero test, so Null divided by 0 is Null and raises nothing.
    if (a.IsNull() || b.IsNull()) return Variant::Null();
    // Operands are rounded before dividing, halves to even: 7 div 2.5 is 7 div 2 = 3, and a
    // divisor of 0.5 becomes 0 and raises EDivByZero.
    const qint64 x = ToInt64For(a, varInt64), y = ToInt64For(b, varInt64);
    if (y == 0) throw EDivByZero();
    const bool wide = IsWideKind(a) || IsWideKind(b);
    if (y == -1) {
        // The one quotient that leaves the 64-bit range.
        if (op == IntDivOp::Mod) return IntResult(0, wide);
        // Negating INT64_MIN would need 2^63, one more than the largest 64-bit value.
        if (x == INT64_MIN) RaiseIntOverflow();
        return IntResult(-x, wide);
    }
    return IntResult(op == IntDivOp::Div ? x / y : x % y, wide);
}

enum class ShiftOp { Left, Right };

Variant Shift(const Variant& a, const Variant& b, ShiftOp op) {
    if (a.IsArray() || b.IsArray()) RaiseInvalidOp();
    if (a.IsNull() || b.IsNull()) return Variant::Null();
    const qint64 x = BitwiseOperand(a), n = BitwiseOperand(b);
    // Decided by the left operand alone; the kind of the count has no influence. A Double or text
    // that rounds into the 32-bit range also shifts as 32 bits.
    if (!IsWideKind(a) && x >= INT32_MIN && x <= INT32_MAX) {
        // 32-bit operands shift within 32 bits, as integer variables do; the count is taken mod 32.
        const quint32 ux = static_cast<quint32>(x);
        // A count of 33 shifts by 1 and a count of -1 by 31. The mask also keeps the C++ shift
        // defined.
        const unsigned s = static_cast<unsigned>(n & 31);
        // The value is unsigned, so a right shift brings in zeros: -8 shr 1 gives 2147483644, not
        // -4.
        const quint32 r = op == ShiftOp::Left ? ux << s : ux >> s;
        // A left shift is not widened: 1 shl 31 gives -2147483648.
        return Variant(static_cast<int>(r));
    }
    const quint64 ux = static_cast<quint64>(x);
    const unsigned s = static_cast<unsigned>(n & 63);
    return Variant(static_cast<long long>(op == ShiftOp::Left ? ux << s : ux >> s));
}

// Cannot express vrNotEqual, so callers must sort out NaN before reducing a comparison to a sign.
TVariantRelationship RelationOf(int c) {
    return c < 0 ? TVariantRelationship::vrLessThan
                 : (c > 0 ? TVariantRelationship::vrGreaterThan : TVariantRelationship::vrEqual);
}

// Compares without turning i into a double, which would round beyond 2^53: 9007199254740993
// against 9007199254740992.0 is correctly greater.
TVariantRelationship CompareIntDouble(qint64 i, double d) {
    if (std::isnan(d)) return TVariantRelationship::vrNotEqual;
    // These two limits, 2^63 and -2^63, also catch the infinities and guarantee that the cast of
    // the floor below is in range. -2^63 itself is a valid qint64, hence the strict test on the
    // lower side.
    if (d >= 9223372036854775808.0) return TVariantRelationship::vrLessThan;
    if (d < -9223372036854775808.0) return TVariantRelationship::vrGreaterThan;
    const double f = std::floor(d);
    const qint64 fi = static_cast<qint64>(f);
    // With 3 against 3.5 the floor equals i and the fraction decides: less. With -3 against -3.5
    // the floor is -4, so i is already greater.
    if (i != fi) return RelationOf(i < fi ? -1 : 1);
    return d > f ? TVariantRelationship::vrLessThan : TVariantRelationship::vrEqual;
}

TVariantRelationship CompareVarNums(const VarNum& x, const VarNum& y) {
    if (IsIntegral(x) && IsIntegral(y)) return RelationOf(x.i < y.i ? -1 : (x.i > y.i ? 1 : 0));
    const bool xf = x.kind == VarKind::Double || x.kind == VarKind::Date;
    const bool yf = y.kind == VarKind::Double || y.kind == VarKind::Date;
    if (!xf && !yf) {
        // Currency against currency or an integer: exact, on the scaled values.
        const __int128 a = x.kind == VarKind::Currency ? __int128(x.i) : __int128(x.i) * 10000;
        // The 128-bit type leaves room for any 64-bit integer times 10000, so unlike
        // ScaledCurrency nothing here can overflow.
        const __int128 b = y.kind == VarKind::Currency ? __int128(y.i) : __int128(y.i) * 10000;
        return RelationOf(a < b ? -1 : (a > b ? 1 : 0));
    }
    if (IsIntegral(x) && yf) return CompareIntDouble(x.i, y.d);
    // CompareIntDouble wants the integer first, so the operands are swapped and the answer
    // mirrored. Equal and not-equal read the same both ways.
    if (xf && IsIntegral(y)) {
        const TVariantRelationship r = CompareIntDouble(y.i, x.d);
        if (r == TVariantRelationship::vrLessThan) return TVariantRelationship::vrGreaterThan;
        if (r == TVariantRelationship::vrGreaterThan) return TVariantRelationship::vrLessThan;
        return r;
    }
    // What remains is float against float or against Currency, compared at double precision.
    const double a = NumAsDouble(x), b = NumAsDouble(y);
    if (std::isnan(a) || std::isnan(b)) return TVariantRelationship::vrNotEqual;
    return RelationOf(a < b ? -1 : (a > b ? 1 : 0));
}

TVariantRelationship CompareStrings(const QString& a, const QString& b) {
    return RelationOf(QString::compare(a, b, Qt::CaseSensitive));
}

// Unlike the ordering comparisons, this treats NaN as the same as NaN. 0.0 and -0.0 also count as
// the same.
bool SameDouble(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace variant_ops
} // namespace

Variant VarAddSlow(const Variant& a, const Variant& b) {
    return variant_ops::Arith(a, b, variant_ops::ArithOp::Add);
}
Variant VarSubSlow(const Variant& a, const Variant& b) {
    return variant_ops::Arith(a, b, variant_ops::ArithOp::Sub);
}
Variant VarMulSlow(const Variant& a, const Variant& b) {
    return variant_ops::Arith(a, b, variant_ops::ArithOp::Mul);
}

// Always calculates in double, also for integers and Currency: 7 / 2 is 3.5. A Date operand gives
// a plain number too.
Variant VarDivide(const Variant& a, const Variant& b) {
    if (a.IsArray() || b.IsArray()) variant_internal::RaiseInvalidOp();
    if (a.IsNull() || b.IsNull()) return Variant::Null();
    const double x = variant_ops::NumAsDouble(variant_ops::ToVarNum(a)),
                 y = variant_ops::NumAsDouble(variant_ops::ToVarNum(b));
    // Matches -0.0 as well, and raises for 0 / 0 instead of returning NaN.
    if (y == 0.0) throw EZeroDivide();
    return Variant(variant_ops::CheckedFloat(x / y, x, y));
}

Variant VarIntDiv(const Variant& a, const Variant& b) {
    return variant_ops::IntegerDivision(a, b, variant_ops::IntDivOp::Div);
}
Variant VarMod(const Variant& a, const Variant& b) {
    return variant_ops::IntegerDivision(a, b, variant_ops::IntDivOp::Mod);
}
Variant VarAnd(const Variant& a, const Variant& b) {
    return variant_ops::Logical(a, b, variant_ops::LogicOp::And);
}
Variant VarOr(const Variant& a, const Variant& b) {
    return variant_ops::Logical(a, b, variant_ops::LogicOp::Or);
}
Variant VarXor(const Variant& a, const Variant& b) {
    return variant_ops::Logical(a, b, variant_ops::LogicOp::Xor);
}
Variant VarShl(const Variant& a, const Variant& b) {
    return variant_ops::Shift(a, b, variant_ops::ShiftOp::Left);
}
Variant VarShr(const Variant& a, const Variant& b) {
    return variant_ops::Shift(a, b, variant_ops::ShiftOp::Right);
}

Variant VarNot(const Variant& a) {
    if (a.IsArray()) variant_internal::RaiseInvalidOp();
    if (a.IsNull()) return Variant::Null();
    bool b = false;
    // The texts True and False are negated as Booleans; anything else is inverted bit by bit, so 5
    // gives -6.
    if (variant_ops::LogicalBool(a, b)) return Variant(!b);
    const qint64 x = variant_internal::ToInt64For(a, varInt64);
    // ~x fits 32 bits exactly when x does, so the test on x also describes the result.
    return variant_ops::IntResult(~x, variant_ops::IsWideKind(a) || x < INT32_MIN || x > INT32_MAX);
}

Variant VarNeg(const Variant& a) {
    if (a.IsArray()) variant_internal::RaiseInvalidOp();
    if (a.IsNull()) return Variant::Null();
    const variant_ops::VarNum x = variant_ops::ToVarNum(a);
    // ToVarNum has already replaced Booleans and texts by numbers, so negating True gives 1 and
    // negating "5" gives the integer -5.
    switch (x.kind) {
    case VarKind::Double: return Variant(-x.d);
    case VarKind::Date: return Variant::FromDate(-x.d);
    case VarKind::Currency:
        if (x.i == INT64_MIN) variant_ops::RaiseCurrencyOverflow();
        return Variant::FromCurrency(-x.i);
    default:
        if (x.i == INT64_MIN) variant_ops::RaiseIntOverflow();
        // Negating the Int -2147483648 does not fit 32 bits and comes back as an Int64.
        return variant_ops::IntResult(-x.i, x.kind == VarKind::Int64);
    }
}

TVariantRelationship VarCompareValueSlow(const Variant& a, const Variant& b) {
    if (a.IsArray() || b.IsArray()) variant_internal::RaiseInvalidOp();
    // Null equals Null and sorts below everything else, including Unassigned. Arrays have already
    // raised.
    if (a.IsNull() || b.IsNull()) {
        if (a.IsNull() && b.IsNull()) return TVariantRelationship::vrEqual;
        return a.IsNull() ? TVariantRelationship::vrLessThan : TVariantRelationship::vrGreaterThan;
    }
    if (a.IsEmpty() && b.IsEmpty()) return TVariantRelationship::vrEqual;
    // Two texts compare as texts, so "10" is less than "9", while "10" against the number 9 is
    // compared numerically at the end.
    if (a.IsString() && b.IsString()) return variant_ops::CompareStrings(a.RawString(), b.RawString());
    // Beside a text, Unassigned acts as a text without characters; beside a number it counts as 0.
    if (a.IsString() && b.IsEmpty()) return variant_ops::CompareStrings(a.RawString(), QString());
    if (a.IsEmpty() && b.IsString()) return variant_ops::CompareStrings(QString(), b.RawString());
    const auto boolLike = [](const Variant& v) { return v.IsBool() || v.IsString() || v.IsEmpty(); };
    // Among Boolean-like operands True ranks as 1, above False. Against a number this branch is
    // skipped and True counts as -1, so it is less than 0.
    if ((a.IsBool() || b.IsBool()) && boolLike(a) && boolLike(b)) {
        const int x = a.ToBool() ? 1 : 0, y = b.ToBool() ? 1 : 0;
        return variant_ops::RelationOf(x - y);
    }
    // The text is read as a date here; the general path would demand a number.
    if ((a.IsDate() && b.IsString()) || (a.IsString() && b.IsDate())) {
        const double x = a.ToDateTime(), y = b.ToDateTime();
        if (std::isnan(x) || std::isnan(y)) return TVariantRelationship::vrNotEqual;
        return variant_ops::RelationOf(x < y ? -1 : (x > y ? 1 : 0));
    }
    return variant_ops::CompareVarNums(variant_ops::ToVarNum(a), variant_ops::ToVarNum(b));
}

TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
    return VarCompareValueInline(a, b);
}

// vrNotEqual, the answer when NaN is involved, also comes out as 0. Callers that must tell it from
// equality need VarCompareValue.
int VarCompare(const Variant& a, const Variant& b) {
    switch (VarCompareValueInline(a, b)) {
    case TVariantRelationship::vrLessThan: return -1;
    case TVariantRelationship::vrGreaterThan: return 1;
    default: return 0;
    }
}

Variant VarEq(const Variant& a, const Variant& b) {
    return Variant(VarCompareValueInline(a, b) == TVariantRelationship::vrEqual);
}
// True for NaN operands as well, since vrNotEqual differs from vrEqual.
Variant VarNe(const Variant& a, const Variant& b) {
    return Variant(VarCompareValueInline(a, b) != TVariantRelationship::vrEqual);
}
Variant VarLt(const Variant& a, const Variant& b) {
    return Variant(a < b);
}
Variant VarLe(const Variant& a, const Variant& b) {
    return Variant(a <= b);
}
Variant VarGt(const Variant& a, const Variant& b) {
    return Variant(a > b);
}
Variant VarGe(const Variant& a, const Variant& b) {
    return Variant(a >= b);
}

// Compares kind and content without any conversion: the Int 1 and the Int64 1 are different, and
// so are the Int 1 and the text "1". Null and arrays are accepted and do not raise.
bool VarSameValue(const Variant& a, const Variant& b) {
    if (a.Kind() != b.Kind()) return false;
    switch (a.Kind()) {
    case VarKind::Empty:
    case VarKind::Null: return true;
    case VarKind::Bool: return a.RawBool() == b.RawBool();
    case VarKind::Int:
    case VarKind::Int64:
    case VarKind::Currency:
    case VarKind::Object: return a.RawInt64() == b.RawInt64();
    case VarKind::Double:
    case VarKind::Date: return variant_ops::SameDouble(a.RawDouble(), b.RawDouble());
    case VarKind::String: return a.RawString() == b.RawString();
    case VarKind::Array: break;
    }
    // Only arrays get this far. Shape is compared before content, so the same elements under other
    // bounds are not the same value.
    if (a.ArrayElementType() != b.ArrayElementType() || a.ArrayDimCount() != b.ArrayDimCount()) return false;
    const int dims = a.ArrayDimCount();
    // Room for three dimensions; ArrayDimCount must not exceed that.
    int lo[3], hi[3], idx[3];
    for (int d = 0; d < dims; ++d) {
        lo[d] = a.ArrayLowBound(d + 1);
        hi[d] = a.ArrayHighBound(d + 1);
        if (lo[d] != b.ArrayLowBound(d + 1) || hi[d] != b.ArrayHighBound(d + 1)) return false;
        // The walk below reads an element before it looks at any bound, so an array without
        // elements must leave here.
        if (hi[d] < lo[d]) return true; // no elements
        idx[d] = lo[d];
    }
    // Walk every index combination, the last one fastest.
    for (;;) {
        // Recurses, so elements are held to the same strict rule on kinds, and an element that is
        // itself an array is walked in turn.
        if (!VarSameValue(a.GetElement(idx, dims), b.GetElement(idx, dims))) return false;
        // Works like an odometer: positions at their upper bound return to the lower one and carry
        // to the left. With bounds 0..1 and 0..2, (0,2) is followed by (1,0), and after (1,2) d
        // drops below 0, which ends the walk.
        int d = dims - 1;
        while (d >= 0 && idx[d] == hi[d]) idx[d] = lo[d], --d;
        if (d < 0) return true;
        ++idx[d];
    }
}

} // namespace vekora
