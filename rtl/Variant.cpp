// Storage, conversions and arrays of Variant. The operators are in VariantOps.cpp.

#include "rtl/Variant.h"
#include "rtl/Conversions.h"
#include "rtl/DateUtils.h"
#include "rtl/VariantInternal.h"
#include <cmath>
#include <cstring>

namespace vekora {

namespace variant_internal {

// Object is tested first because VarType() reports varInt64 for an object, so without this line an
// error message would call a handle "Int64".
QString KindTypeText(const Variant& v) {
    if (v.IsObject()) return QStringLiteral("Object");
    return VarTypeAsText(v.VarType());
}

// Marked noreturn, as are the other Raise helpers, so the conversion functions below can end in a
// call to it without a return value. Use it when the kind or the text has no meaning in the target
// type; a value that is merely too large goes to RaiseConvertOverflow.
[[noreturn]] void RaiseCast(const Variant& v, int toType) {
    throw EVariantTypeCastError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                                    .arg(KindTypeText(v), VarTypeAsText(toType)));
}

[[noreturn]] void RaiseConvertOverflow(const Variant& v, int toType) {
    throw EVariantOverflowError(
        QStringLiteral("Overflow while converting variant of type (%1) into type (%2)")
            .arg(KindTypeText(v), VarTypeAsText(toType)));
}

[[noreturn]] void RaiseInvalidOp() {
    throw EVariantInvalidOpError(QStringLiteral("Invalid variant operation"));
}

// Accepts only the two words, in any case and with blanks around them. On any other text it
// returns false and leaves value as it was, so the caller must test the result before reading
// value.
bool IsBoolWord(const QString& text, bool& value) {
    const QString t = text.trimmed();
    const bool isTrue = t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    if (!isTrue && t.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0) return false;
    value = isTrue;
    return true;
}

// Yields only Int, Int64 or Double, and leaves out untouched when the text is no number. Callers
// rely on this: whatever is not Double can be read through RawInt64().
bool ParseNumberText(const QString& text, Variant& out) {
    qint64 i = 0;
    // Integers are tried before floats so that a long integer text keeps all its digits; a Double
    // holds integers exactly only up to 2^53. The smallest fitting kind is chosen: "7" becomes
    // Int, "3000000000" becomes Int64.
    if (TryStrToInt64(text, i)) {
        if (i >= INT32_MIN && i <= INT32_MAX)
            out = Variant(static_cast<int>(i));
        else
            out = Variant(static_cast<long long>(i));
        return true;
    }
    double d = 0;
    if (TryStrToFloat(text.trimmed(), d)) {
        out = Variant(d);
        return true;
    }
    return false;
}

bool DoubleToInt64(double d, qint64& out) {
    const double r = std::nearbyint(d);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return false;
    // The range test has to come before this cast, because converting a double outside the
    // integer's range is undefined behaviour in C++.
    out = static_cast<qint64>(r);
    return true;
}

// Divides by the currency scale and rounds ties to the even quotient. C++ division truncates
// toward zero and the remainder takes the sign of the dividend, hence the two branches: 25000
// gives q = 2, r = 5000 and stays 2; 35000 gives q = 3 and becomes 4; -15000 gives q = -1, r =
// -5000 and becomes -2.
__int128 DivideScaledHalfEven(__int128 scaled) {
    __int128 q = scaled / 10000;
    const __int128 r = scaled % 10000;
    if (r > 5000 || (r == 5000 && (q & 1)))
        ++q;
    else if (r < -5000 || (r == -5000 && (q & 1)))
        --q;
    return q;
}

// The narrowing cast cannot lose anything: a 64-bit value divided by 10,000 fits in 64 bits even
// after rounding away from zero.
qint64 CurrencyToInt64(qint64 scaled) {
    return static_cast<qint64>(DivideScaledHalfEven(scaled));
}

// The product is rounded as an integer, which is what rounds the amount at its fourth decimal. A
// product that becomes infinite fails the range test in DoubleToInt64, so no separate check is
// needed.
bool DoubleToCurrency(double d, qint64& out) {
    return DoubleToInt64(d * 10000.0, out);
}

} // namespace variant_internal

// --- storage ----------------------------------------------------------------------------------------

Variant::Variant(unsigned value) noexcept {
    if (value <= static_cast<unsigned>(INT32_MAX)) {
        FKind = VarKind::Int;
    } else {
        FKind = VarKind::Int64;
    }
    // The unsigned value is widened without a sign, so 3000000000 is stored as that positive
    // number and not as a negative 32-bit one.
    FInt64 = value;
}

// Goes through the 64-bit constructor whatever the width of unsigned long on the platform, so the
// kind is Int64 even for small values.
Variant::Variant(unsigned long value) : Variant(static_cast<unsigned long long>(value)) {}

Variant::Variant(unsigned long long value) : FKind(VarKind::Int64) {
    if (value > static_cast<unsigned long long>(INT64_MAX))
        throw EVariantOverflowError(QStringLiteral("Overflow while converting variant of type (UInt64) into "
                                                   "type (Int64)"));
    FInt64 = static_cast<qint64>(value);
}

// NaN is reported as an overflow here, since DoubleToCurrency simply returns false for it;
// ToCurrency raises a cast error instead.
Variant Variant::FromCurrencyValue(double value) {
    qint64 scaled = 0;
    if (!variant_internal::DoubleToCurrency(value, scaled))
        variant_internal::RaiseConvertOverflow(Variant(value), varCurrency);
    return FromCurrency(scaled);
}

void Variant::Swap(Variant& other) noexcept {
    // QString and the array pointer are relocatable: swapping the bytes swaps the values.
    alignas(Variant) unsigned char tmp[sizeof(Variant)];
    std::memcpy(tmp, static_cast<void*>(this), sizeof(Variant));
    std::memcpy(static_cast<void*>(this), static_cast<const void*>(&other), sizeof(Variant));
    std::memcpy(static_cast<void*>(&other), tmp, sizeof(Variant));
}

// Called from the copy constructor, which has already set FKind but has no live value in the union
// yet. The string must therefore be built with placement new; assigning to FString would treat raw
// bytes as a QString.
void Variant::CopyHeap(const Variant& other) {
    if (other.FKind == VarKind::String) {
        new (&FString) QString(other.FString);
    } else {
        FArray = other.FArray;
        // Relaxed order is enough for taking a reference: other already holds one, so the block
        // cannot go away during the increment.
        FArray->Ref.fetch_add(1, std::memory_order_relaxed);
    }
}

// Like CopyHeap, it expects FKind to be set and the union to hold no live value. The array's
// reference passes from other to this variant, so the count does not change.
void Variant::MoveHeap(Variant&& other) noexcept {
    if (other.FKind == VarKind::String) {
        new (&FString) QString(std::move(other.FString));
        other.FString.~QString();
    } else {
        FArray = other.FArray;
    }
    // The source must stop being a heap kind, or its destructor would release the string or array
    // a second time.
    other.FKind = VarKind::Empty;
    other.FInt64 = 0;
}

// Call only for a heap kind: whatever is not a string is taken to be an array and FArray is
// dereferenced.
void Variant::ReleaseHeap() noexcept {
    if (FKind == VarKind::String) {
        // The acquire-release decrement makes the writes of the other holders visible to the
        // thread that drops the last reference and deletes the block.
        FString.~QString();
    } else if (FArray->Ref.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete FArray;
    }
    // Leaves a valid empty variant behind, whose later destruction does nothing.
    FKind = VarKind::Empty;
    FInt64 = 0;
}

// --- inspection and conversion ----------------------------------------------------------------------

int Variant::VarType() const noexcept {
    switch (FKind) {
    case VarKind::Empty: return varEmpty;
    case VarKind::Null: return varNull;
    case VarKind::Bool: return varBoolean;
    case VarKind::Int: return varInteger;
    case VarKind::Int64: return varInt64;
    case VarKind::Double: return varDouble;
    case VarKind::Currency: return varCurrency;
    case VarKind::Date: return varDate;
    case VarKind::String: return varUString;
    // The array flag lies outside varTypeMask, so both parts can be taken apart again: an array of
    // varVariant reports 0x200C.
    case VarKind::Array: return varArray | FArray->ElementType;
    case VarKind::Object: return varInt64;
    }
    return varEmpty;
}

QString VarTypeAsText(int varType) {
    // The mask removes the array flag, so the recursion goes one level deep and then names the
    // element type.
    if (varType & varArray) return QStringLiteral("Array ") + VarTypeAsText(varType & varTypeMask);
    switch (varType & varTypeMask) {
    case varEmpty: return QStringLiteral("Empty");
    case varNull: return QStringLiteral("Null");
    case varSmallint: return QStringLiteral("Smallint");
    case varInteger: return QStringLiteral("Integer");
    case varSingle: return QStringLiteral("Single");
    case varDouble: return QStringLiteral("Double");
    case varCurrency: return QStringLiteral("Currency");
    case varDate: return QStringLiteral("Date");
    case varOleStr: return QStringLiteral("OleStr");
    case varDispatch: return QStringLiteral("Dispatch");
    case varError: return QStringLiteral("Error");
    case varBoolean: return QStringLiteral("Boolean");
    case varVariant: return QStringLiteral("Variant");
    case varUnknown: return QStringLiteral("Unknown");
    case varShortInt: return QStringLiteral("ShortInt");
    case varByte: return QStringLiteral("Byte");
    case varWord: return QStringLiteral("Word");
    case varLongWord: return QStringLiteral("LongWord");
    case varInt64: return QStringLiteral("Int64");
    case varString:
    case varUString: return QStringLiteral("String");
    case varAny: return QStringLiteral("Any");
    }
    // Codes without a name are shown as four hex digits, for example $0048 for varStrArg.
    return QStringLiteral("$%1").arg(varType, 4, 16, QLatin1Char('0'));
}

// An Int or Int64 is taken as a handle whatever its value, and Empty and Null count as nil.
// Nothing here looks the handle up in the table of live objects.
qint64 Variant::ObjectHandle() const {
    switch (FKind) {
    case VarKind::Object:
    case VarKind::Int:
    case VarKind::Int64: return FInt64;
    case VarKind::Empty:
    case VarKind::Null: return 0;
    default: variant_internal::RaiseCast(*this, varInt64);
    }
}

namespace variant_internal {
// The common path of the integer conversions. toType serves only to name the target in error
// messages; the result may be any 64-bit value, and ToRangedInt applies the narrower limits.
qint64 ToInt64For(const Variant& v, int toType) {
    switch (v.Kind()) {
    case VarKind::Empty: return 0;
    case VarKind::Bool: return v.RawBool() ? -1 : 0;
    case VarKind::Int:
    case VarKind::Int64:
    case VarKind::Object: return v.RawInt64();
    case VarKind::Currency: return CurrencyToInt64(v.RawInt64());
    case VarKind::Double:
    case VarKind::Date: {
        qint64 r = 0;
        // NaN must be caught before DoubleToInt64, which would reject it in the same way as a
        // number that is too large and so lead to the overflow error.
        if (std::isnan(v.RawDouble())) RaiseCast(v, toType);
        if (!DoubleToInt64(v.RawDouble(), r)) RaiseConvertOverflow(v, toType);
        return r;
    }
    case VarKind::String: {
        Variant n;
        if (!ParseNumberText(v.RawString(), n)) RaiseCast(v, toType);
        // A text with a fraction or an exponent follows the same rounding as a Double. Errors name
        // v, the original String, and not the temporary number.
        if (n.Kind() == VarKind::Double) {
            qint64 r = 0;
            if (std::isnan(n.RawDouble())) RaiseCast(v, toType);
            if (!DoubleToInt64(n.RawDouble(), r)) RaiseConvertOverflow(v, toType);
            return r;
        }
        return n.RawInt64();
    }
    case VarKind::Null:
    case VarKind::Array: break;
    }
    RaiseCast(v, toType);
}

namespace {
// The limits apply after rounding. For varByte, 255.4 becomes 255 and passes, while 255.5 rounds
// to 256 and raises the overflow error.
qint64 ToRangedInt(const Variant& v, int toType, qint64 lo, qint64 hi) {
    const qint64 r = ToInt64For(v, toType);
    if (r < lo || r > hi) RaiseConvertOverflow(v, toType);
    return r;
}
} // namespace
} // namespace variant_internal

int Variant::ToIntSlow() const {
    return static_cast<int>(variant_internal::ToRangedInt(*this, varInteger, INT32_MIN, INT32_MAX));
}

qint64 Variant::ToInt64Slow() const {
    return variant_internal::ToInt64For(*this, varInt64);
}

double Variant::ToDoubleSlow() const {
    switch (FKind) {
    case VarKind::Empty: return 0.0;
    case VarKind::Bool: return FBool ? -1.0 : 0.0;
    case VarKind::Int:
    case VarKind::Int64:
    case VarKind::Object: return static_cast<double>(FInt64);
    // Undoes the scale of 10,000: a stored 15000 gives 1.5.
    case VarKind::Currency: return static_cast<double>(FInt64) / 10000.0;
    case VarKind::Double:
    case VarKind::Date: return FDouble;
    case VarKind::String: {
        Variant n;
        if (!variant_internal::ParseNumberText(FString, n)) variant_internal::RaiseCast(*this, varDouble);
        return n.Kind() == VarKind::Double ? n.RawDouble() : static_cast<double>(n.RawInt64());
    }
    case VarKind::Null:
    case VarKind::Array: break;
    }
    variant_internal::RaiseCast(*this, varDouble);
}

bool Variant::ToBoolSlow() const {
    switch (FKind) {
    case VarKind::Empty: return false;
    case VarKind::Bool: return FBool;
    case VarKind::Int:
    case VarKind::Int64:
    case VarKind::Object:
    // Currency can be tested without unscaling, since zero is zero at any scale and 0.0001, stored
    // as 1, still counts as True.
    case VarKind::Currency: return FInt64 != 0;
    case VarKind::Double:
    case VarKind::Date: return FDouble != 0.0;
    case VarKind::String: {
        bool b = false;
        if (TryStrToBool(FString, b)) return b;
        break;
    }
    case VarKind::Null:
    case VarKind::Array: break;
    }
    variant_internal::RaiseCast(*this, varBoolean);
}

QString Variant::ToString() const {
    switch (FKind) {
    case VarKind::Empty:
    case VarKind::Null: return QString();
    case VarKind::Bool: return FBool ? QStringLiteral("True") : QStringLiteral("False");
    case VarKind::Int:
    case VarKind::Int64:
    // An object shows its handle as a plain number.
    case VarKind::Object: return IntToStr(FInt64);
    case VarKind::Double: return FloatToStr(FDouble);
    case VarKind::Currency: return CurrToStr(FInt64);
    case VarKind::Date: return DateTimeToStr(FDouble);
    case VarKind::String: return FString;
    case VarKind::Array: break;
    }
    variant_internal::RaiseCast(*this, varUString);
}

qint64 Variant::ToCurrency() const {
    switch (FKind) {
    case VarKind::Empty: return 0;
    // True is -1 as in the other numeric conversions, here already scaled by 10,000.
    case VarKind::Bool: return FBool ? -10000 : 0;
    case VarKind::Currency: return FInt64;
    case VarKind::Int:
    case VarKind::Int64:
    case VarKind::Object: {
        qint64 r = 0;
        // Scaling takes four decimal digits off the Int64 range, so integers beyond about 922
        // trillion do not fit and raise the overflow error.
        if (__builtin_mul_overflow(FInt64, qint64(10000), &r))
            variant_internal::RaiseConvertOverflow(*this, varCurrency);
        return r;
    }
    case VarKind::Double:
    case VarKind::Date:
    case VarKind::String: {
        const double d = ToDoubleSlow();
        if (std::isnan(d)) variant_internal::RaiseCast(*this, varCurrency);
        qint64 r = 0;
        // An integer text converts exactly, without passing through a float.
        Variant n;
        if (FKind == VarKind::String && variant_internal::ParseNumberText(FString, n) &&
            n.Kind() != VarKind::Double)
            return n.ToCurrency();
        if (!variant_internal::DoubleToCurrency(d, r))
            variant_internal::RaiseConvertOverflow(*this, varCurrency);
        return r;
    }
    case VarKind::Null:
    case VarKind::Array: break;
    }
    variant_internal::RaiseCast(*this, varCurrency);
}

double Variant::ToDateTime() const {
    // A Double is taken as a date value unchanged, so no conversion or range check happens here.
    if (FKind == VarKind::Date || FKind == VarKind::Double) return FDouble;
    if (FKind == VarKind::String) {
        double d = 0;
        // The order matters for a text that could be read both ways: the date reading wins, and
        // only a text it refuses is tried as a number.
        if (TryStrToDateTime(FString, d)) return d;
        Variant n;
        if (variant_internal::ParseNumberText(FString, n))
            return n.Kind() == VarKind::Double ? n.RawDouble() : static_cast<double>(n.RawInt64());
        variant_internal::RaiseCast(*this, varDate);
    }
    if (FKind == VarKind::Null || FKind == VarKind::Array) variant_internal::RaiseCast(*this, varDate);
    return ToDoubleSlow();
}

// The result has the kind that stores the code, not a kind of its own for each code: varByte,
// varWord and the other small types return an Int once their range is checked. Codes the switch
// does not list end in the throw at the bottom.
Variant VarAsType(const Variant& v, int varType) {
    if (varType & varArray) {
        if (v.IsArray()) return v;
        variant_internal::RaiseCast(v, varType);
    }
    switch (varType) {
    case varEmpty: return Variant();
    case varNull: return Variant::Null();
    case varVariant:
    case varAny: return v;
    case varShortInt: return Variant(static_cast<int>(variant_internal::ToRangedInt(v, varType, -128, 127)));
    case varByte: return Variant(static_cast<int>(variant_internal::ToRangedInt(v, varType, 0, 255)));
    case varSmallint:
        return Variant(static_cast<int>(variant_internal::ToRangedInt(v, varType, -32768, 32767)));
    case varWord: return Variant(static_cast<int>(variant_internal::ToRangedInt(v, varType, 0, 65535)));
    case varInteger:
        if (v.Kind() == VarKind::Int) return v;
        return Variant(static_cast<int>(variant_internal::ToRangedInt(v, varType, INT32_MIN, INT32_MAX)));
    case varLongWord:
        // Stored as Int64 even for small values, because the upper half of the LongWord range does
        // not fit in an Int.
        return Variant(static_cast<long long>(variant_internal::ToRangedInt(v, varType, 0, 4294967295LL)));
    case varInt64:
        if (v.Kind() == VarKind::Int64) return v;
        return Variant(static_cast<long long>(variant_internal::ToInt64For(v, varType)));
    case varSingle:
    case varDouble:
        if (v.Kind() == VarKind::Double) return v;
        if (v.IsNull()) variant_internal::RaiseCast(v, varType);
        return Variant(v.ToDouble());
    case varCurrency:
        if (v.IsNull()) variant_internal::RaiseCast(v, varType);
        return Variant::FromCurrency(v.ToCurrency());
    case varDate: return Variant::FromDate(v.ToDateTime());
    case varOleStr:
    case varString:
    case varUString:
        // Returning the variant itself shares the string. Anything else goes through ToString, so
        // Null and Unassigned become an empty text and an array raises.
        if (v.IsString()) return v;
        return Variant(v.ToString());
    case varBoolean:
        if (v.IsNull()) variant_internal::RaiseCast(v, varType);
        return Variant(v.ToBool());
    }
    throw EVariantError(QStringLiteral("Invalid variant type"));
}

// --- arrays -----------------------------------------------------------------------------------------

namespace variant_internal {
namespace {
// Arrays larger than this are refused rather than exhausting memory on a script's typo.
constexpr qint64 MaxArrayElements = qint64(1) << 24;

[[noreturn]] void RaiseBadIndex() {
    throw EVariantBadIndexError(QStringLiteral("Variant or safe array index out of bounds"));
}

// VarArrayCreate accepts just these codes, and ZeroOfElementType must be able to make a zero for
// each of them.
bool IsSupportedElementType(int t) {
    switch (t) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
    case varDate:
    case varOleStr:
    case varBoolean:
    case varVariant:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
    case varString:
    case varUString: return true;
    }
    return false;
}

Variant ZeroOfElementType(int t) {
    if (t == varVariant) return Variant();
    // Text needs its own case: converting the integer 0 as below would fill the array with "0"
    // instead of empty strings.
    if (t == varUString) return Variant(QString());
    return VarAsType(Variant(0), t);
}

// Expects bounds that CheckBoundsAndSize has accepted. One empty dimension makes the whole count
// 0.
qint64 ElementCount(const VariantArrayData& d) {
    qint64 n = 1;
    for (int i = 0; i < d.DimCount; ++i) n *= qint64(d.High[i]) - d.Low[i] + 1;
    return n;
}

void CheckBoundsAndSize(const VariantArrayData& d) {
    qint64 n = 1;
    for (int i = 0; i < d.DimCount; ++i) {
        // Widened before subtracting, because high minus low can exceed 32 bits. A high bound of
        // low - 1 gives length 0 and is allowed; anything lower is refused.
        const qint64 len = qint64(d.High[i]) - d.Low[i] + 1;
        if (len < 0) throw EVariantArrayCreateError(QStringLiteral("Variant array bounds error"));
        n *= len;
        // Tested after each dimension, not once at the end: n is then at most 2^24 before the next
        // multiplication and len at most 2^32, so the product cannot overflow 64 bits.
        if (n > MaxArrayElements)
            throw EVariantArrayCreateError(
                QStringLiteral("Variant array too large (more than %1 elements)").arg(MaxArrayElements));
    }
}

// Position of an element in Items; the last index varies fastest.
qint64 LinearIndex(const VariantArrayData& d, const int* indices, int count) {
    // The number of indices must match the dimensions exactly; a partial index does not select a
    // row.
    if (count != d.DimCount || indices == nullptr) RaiseBadIndex();
    qint64 pos = 0;
    for (int i = 0; i < count; ++i) {
        if (indices[i] < d.Low[i] || indices[i] > d.High[i]) RaiseBadIndex();
        // With bounds 0..1 and 1..3, the index (1, 2) gives 0 * 2 + 1 = 1 for the first dimension
        // and then 1 * 3 + (2 - 1) = 4.
        pos = pos * (qint64(d.High[i]) - d.Low[i] + 1) + (indices[i] - d.Low[i]);
    }
    return pos;
}
} // namespace
} // namespace variant_internal

const VariantArrayData& Variant::ArrayData() const {
    if (FKind != VarKind::Array) throw EVariantInvalidOpError(QStringLiteral("Variant is not an array"));
    return *FArray;
}

// Every write to the block goes through here or must prove that it is not shared. After a detach,
// a reference obtained earlier from ArrayData() still points to the old block, which this variant
// no longer keeps alive.
VariantArrayData& Variant::MutableArrayData() {
    if (FKind != VarKind::Array) throw EVariantInvalidOpError(QStringLiteral("Variant is not an array"));
    if (FArray->Ref.load(std::memory_order_acquire) > 1) {
        auto* copy = new VariantArrayData;
        copy->ElementType = FArray->ElementType;
        copy->DimCount = FArray->DimCount;
        std::memcpy(copy->Low, FArray->Low, sizeof copy->Low);
        std::memcpy(copy->High, FArray->High, sizeof copy->High);
        // Copies each element as a Variant, so strings and nested arrays are only shared again and
        // nested arrays detach on their own first write.
        copy->Items = FArray->Items;
        // The other holders may have let go since the test above, in which case this was the last
        // reference and the old block must be deleted here.
        if (FArray->Ref.fetch_sub(1, std::memory_order_acq_rel) == 1) delete FArray;
        FArray = copy;
    }
    return *FArray;
}

int Variant::ArrayDimCount() const {
    return FKind == VarKind::Array ? FArray->DimCount : 0;
}

int Variant::ArrayLowBound(int dim) const {
    const VariantArrayData& d = ArrayData();
    if (dim < 1 || dim > d.DimCount) variant_internal::RaiseBadIndex();
    return d.Low[dim - 1];
}

// For an empty dimension this is one below the low bound, so a loop from low to high runs zero
// times.
int Variant::ArrayHighBound(int dim) const {
    const VariantArrayData& d = ArrayData();
    if (dim < 1 || dim > d.DimCount) variant_internal::RaiseBadIndex();
    return d.High[dim - 1];
}

int Variant::ArrayElementType() const {
    return ArrayData().ElementType;
}

// The result points into the array's block and is not a copy. It is valid only while that block
// lives and its elements are not resized or replaced.
const Variant& Variant::GetElement(const int* indices, int count) const {
    const VariantArrayData& d = ArrayData();
    return d.Items[static_cast<size_t>(variant_internal::LinearIndex(d, indices, count))];
}

void Variant::SetElement(const int* indices, int count, const Variant& value) {
    const int type = ArrayData().ElementType;
    // Convert (and check the index) before detaching so a failure leaves the array untouched.
    variant_internal::LinearIndex(ArrayData(), indices, count);
    // The converted value is a separate copy, so value may itself be an element of this array
    // without being disturbed by the detach or the store.
    Variant converted = type == varVariant ? value : VarAsType(value, type);
    VariantArrayData& d = MutableArrayData();
    d.Items[static_cast<size_t>(variant_internal::LinearIndex(d, indices, count))] = std::move(converted);
}

Variant& Variant::ElementRef(const int* indices, int count) {
    // Checking the index first means that a bad one raises before a shared block is copied for
    // nothing.
    variant_internal::LinearIndex(ArrayData(), indices, count);
    VariantArrayData& d = MutableArrayData();
    // Writes through this reference skip the sharing check. If the variant is copied after the
    // reference was taken, both share the block and would both see the write, so fetch the
    // reference again after a copy.
    return d.Items[static_cast<size_t>(variant_internal::LinearIndex(d, indices, count))];
}

// The bounds {0, 1, 1, 3} make two dimensions of 2 and 3 elements, 6 in all.
Variant VarArrayCreate(const std::vector<int>& bounds, int elementType) {
    if (bounds.size() < 2 || bounds.size() > 6 || bounds.size() % 2 != 0)
        throw EVariantArrayCreateError(
            QStringLiteral("Variant array bounds need a low and a high bound for 1 to 3 dimensions"));
    if (!variant_internal::IsSupportedElementType(elementType))
        throw EVariantArrayCreateError(
            QStringLiteral("Unsupported variant array element type (%1)").arg(VarTypeAsText(elementType)));
    auto* d = new VariantArrayData;
    // The text codes are stored as one, so that an element's own type code, varUString, agrees
    // with the array's.
    d->ElementType = elementType == varString || elementType == varOleStr ? varUString : elementType;
    d->DimCount = static_cast<int>(bounds.size() / 2);
    for (int i = 0; i < d->DimCount; ++i) {
        d->Low[i] = bounds[size_t(2 * i)];
        d->High[i] = bounds[size_t(2 * i + 1)];
    }
    // No Variant owns the block yet, so it has to be deleted by hand if the bounds are refused or
    // the allocation fails.
    try {
        variant_internal::CheckBoundsAndSize(*d);
        d->Items.assign(static_cast<size_t>(variant_internal::ElementCount(*d)),
                        variant_internal::ZeroOfElementType(d->ElementType));
    } catch (...) {
        delete d;
        throw;
    }
    Variant v;
    v.FKind = VarKind::Array;
    // A new block starts with a count of 1, and that reference becomes v's; incrementing it here
    // would leak the block.
    v.FArray = d;
    return v;
}

Variant VarArrayOf(const std::vector<Variant>& values) {
    // An empty list gives the bounds 0..-1, which is a valid array without elements.
    Variant v = VarArrayCreate({0, static_cast<int>(values.size()) - 1}, varVariant);
    std::copy(values.begin(), values.end(), v.MutableArrayData().Items.begin());
    return v;
}

void VarArrayRedim(Variant& array, int highBound) {
    const VariantArrayData& old = array.ArrayData();
    // The new bounds are tried on a separate shape, so an error in the check leaves the array as
    // it was.
    VariantArrayData shape;
    shape.ElementType = old.ElementType;
    shape.DimCount = old.DimCount;
    std::memcpy(shape.Low, old.Low, sizeof shape.Low);
    std::memcpy(shape.High, old.High, sizeof shape.High);
    shape.High[shape.DimCount - 1] = highBound;
    variant_internal::CheckBoundsAndSize(shape);
    const int last = shape.DimCount - 1;
    if (shape.DimCount == 1) {
        VariantArrayData& d = array.MutableArrayData();
        // With one dimension, positions do not depend on the high bound, so resizing is enough:
        // elements are cut off or zeros added at the end. The bound is changed only afterwards, so
        // a failed allocation does not leave it out of step with Items.
        d.Items.resize(static_cast<size_t>(variant_internal::ElementCount(shape)),
                       variant_internal::ZeroOfElementType(d.ElementType));
        d.High[0] = highBound;
        return;
    }
    // Several dimensions: the last one varies fastest, so rows are copied one by one.
    std::vector<Variant> items(static_cast<size_t>(variant_internal::ElementCount(shape)),
                               variant_internal::ZeroOfElementType(shape.ElementType));
    // Changing the row length moves every row but the first. Going from 2 x 3 to 2 x 2 gives
    // oldRow = 3, newRow = 2, keep = 2 and rows = 6 / 3 = 2, and the start of the second row moves
    // from position 3 to 2.
    const qint64 oldRow = qint64(old.High[last]) - old.Low[last] + 1;
    const qint64 newRow = qint64(highBound) - old.Low[last] + 1;
    const qint64 keep = std::min(oldRow, newRow);
    // Rows of length 0 hold nothing to keep, and the test also avoids dividing by zero. With three
    // dimensions, rows covers all combinations of the first two.
    const qint64 rows = oldRow > 0 ? qint64(old.Items.size()) / oldRow : 0;
    for (qint64 r = 0; r < rows && newRow > 0; ++r)
        for (qint64 c = 0; c < keep; ++c) items[size_t(r * newRow + c)] = old.Items[size_t(r * oldRow + c)];
    // Must come after the copy loop: detaching can leave old pointing to a block that this variant
    // no longer holds.
    VariantArrayData& d = array.MutableArrayData();
    d.Items = std::move(items);
    d.High[last] = highBound;
}

} // namespace vekora
