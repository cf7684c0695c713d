#pragma once
// The script value: a small tagged union with value semantics. Scalars live inline (no heap), strings
// share QString's implicit sharing, arrays share their element block and copy it on the first write
// (so an assignment behaves as a copy, as scripts expect).
//
// Rules that are not obvious (each one is pinned by the table in tests/rtl/variant_test.cpp):
// - Null propagates through every arithmetic, logical and bitwise operator (Null + 1 is Null).
// - Unassigned acts as 0 next to numbers, as '' next to strings and as False next to Booleans;
//   Unassigned op Unassigned gives the integer 0.
// - '+' of two strings concatenates; any other mix of a string and a number converts the string to a
//   number (an integer text stays integral, other texts become Double); a text that is no number raises
//   EVariantTypeCastError ("Could not convert variant of type (String) into type (Double)").
// - Booleans count as -1 (True) and 0 (False) in arithmetic. and/or/xor/not are logical when both
//   sides are Booleans (or the texts True/False, any case, or Unassigned next to a Boolean) and
//   bitwise otherwise.
// - Integer results that leave 32 bits become Int64; leaving 64 bits raises EIntOverflow.
//   A finite Double operation that overflows raises EOverflow; currency overflow raises EOverflow.
// - '/' always gives Double (EZeroDivide on a zero divisor); div and mod take integers (floats are
//   rounded half to even first) and raise EDivByZero on a zero divisor.
// - Comparisons always give a Boolean: Null equals only Null and orders below every other value.
//   Strings compare by UTF-16 code units, case-sensitively; a string against a number is compared as
//   numbers (a text that is no number raises), a string against a Boolean as Booleans.
// - Conversions: Null converts to '' as text but raises EVariantTypeCastError as a number or Boolean;
//   Unassigned converts to 0, False and ''. Floats become integers by rounding half to even; out of
//   range raises EVariantOverflowError.
// - An object handle reports varInt64 and behaves as its integer handle in operators (nil is 0).

#include "rtl/SysUtils.h"
#include <QtCore/QString>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace vekora {

VEK_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError)
VEK_DECLARE_EXCEPTION(EVariantOverflowError, EVariantError)
VEK_DECLARE_EXCEPTION(EVariantInvalidOpError, EVariantError)
VEK_DECLARE_EXCEPTION(EVariantBadIndexError, EVariantError)
VEK_DECLARE_EXCEPTION(EVariantArrayCreateError, EVariantError)

// Variant type codes, as scripts see them through VarType.
constexpr int varEmpty = 0x0000;
constexpr int varNull = 0x0001;
constexpr int varSmallint = 0x0002;
constexpr int varInteger = 0x0003;
constexpr int varSingle = 0x0004;
constexpr int varDouble = 0x0005;
constexpr int varCurrency = 0x0006;
constexpr int varDate = 0x0007;
constexpr int varOleStr = 0x0008;
constexpr int varDispatch = 0x0009;
constexpr int varError = 0x000A;
constexpr int varBoolean = 0x000B;
constexpr int varVariant = 0x000C;
constexpr int varUnknown = 0x000D;
constexpr int varShortInt = 0x0010;
constexpr int varByte = 0x0011;
constexpr int varWord = 0x0012;
constexpr int varLongWord = 0x0013;
constexpr int varInt64 = 0x0014;
constexpr int varStrArg = 0x0048;
constexpr int varString = 0x0100;
constexpr int varAny = 0x0101;
constexpr int varUString = 0x0102; // every text value reports this code
constexpr int varTypeMask = 0x0FFF;
constexpr int varArray = 0x2000;
constexpr int varByRef = 0x4000;

// How a Variant stores its value. Several type codes map to one kind (a varByte array element is held
// as Int); VarType() reports the code.
enum class VarKind : quint8 { Empty, Null, Bool, Int, Int64, Double, Currency, Date, String, Array, Object };

// Result of a comparison that knows about "not comparable" (NaN).
enum class TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

struct VariantArrayData;

class Variant {
public:
    // --- construction -------------------------------------------------------------------------------
    Variant() noexcept : FKind(VarKind::Empty) { FInt64 = 0; }
    Variant(bool value) noexcept : FKind(VarKind::Bool) { FInt64 = 0, FBool = value; }
    Variant(int value) noexcept : FKind(VarKind::Int) { FInt64 = value; }
    Variant(unsigned value) noexcept; // Int when it fits, else Int64
    Variant(long value) noexcept : FKind(VarKind::Int64) { FInt64 = value; }
    Variant(long long value) noexcept : FKind(VarKind::Int64) { FInt64 = value; }
    Variant(unsigned long value); // raises EVariantOverflowError above the Int64 range
    Variant(unsigned long long value);
    Variant(double value) noexcept : FKind(VarKind::Double) { FDouble = value; }
    Variant(float value) noexcept : FKind(VarKind::Double) { FDouble = value; }
    Variant(const QString& value) : FKind(VarKind::String) { new (&FString) QString(value); }
    Variant(QString&& value) noexcept : FKind(VarKind::String) { new (&FString) QString(std::move(value)); }
    Variant(const char* utf8) : Variant(QString::fromUtf8(utf8)) {}
    Variant(const char16_t* text) : Variant(QString::fromUtf16(text)) {}
    Variant(QChar ch) : Variant(QString(ch)) {}
    Variant(const void*) = delete; // no pointer may silently become a Boolean

    static Variant Null() noexcept {
        Variant v;
        v.FKind = VarKind::Null;
        return v;
    }
    static Variant Unassigned() noexcept { return Variant(); }
    static Variant FromDate(double dateTime) noexcept {
        Variant v;
        v.FKind = VarKind::Date;
        v.FDouble = dateTime;
        return v;
    }
    // Currency from its 64-bit value scaled by 10,000 (1.5 is 15000).
    static Variant FromCurrency(qint64 scaled) noexcept {
        Variant v;
        v.FKind = VarKind::Currency;
        v.FInt64 = scaled;
        return v;
    }
    // Currency from a float, rounded half to even at the fourth decimal; raises EVariantOverflowError.
    static Variant FromCurrencyValue(double value);
    // A handle of the table of live objects; 0 is nil.
    static Variant FromObject(qint64 handle) noexcept {
        Variant v;
        v.FKind = VarKind::Object;
        v.FInt64 = handle;
        return v;
    }

    Variant(const Variant& other) : FKind(other.FKind) {
        if (other.IsHeapKind())
            CopyHeap(other);
        else
            FInt64 = other.FInt64;
    }
    Variant(Variant&& other) noexcept : FKind(other.FKind) {
        if (other.IsHeapKind())
            MoveHeap(std::move(other));
        else
            FInt64 = other.FInt64;
    }
    Variant& operator=(const Variant& other) {
        if (this != &other) {
            if (!IsHeapKind() && !other.IsHeapKind()) {
                FKind = other.FKind;
                FInt64 = other.FInt64;
            } else {
                Variant copy(other);
                Swap(copy);
            }
        }
        return *this;
    }
    Variant& operator=(Variant&& other) noexcept {
        if (!IsHeapKind() && !other.IsHeapKind()) {
            FKind = other.FKind;
            FInt64 = other.FInt64;
        } else if (this != &other) {
            // Through a temporary: other may live inside the array this variant releases.
            Variant taken(std::move(other));
            Swap(taken);
        }
        return *this;
    }
    ~Variant() {
        if (IsHeapKind()) ReleaseHeap();
    }
    void Swap(Variant& other) noexcept;
    void Clear() noexcept { *this = Variant(); } // back to Unassigned

    // --- inspection ---------------------------------------------------------------------------------
    VarKind Kind() const noexcept { return FKind; }
    int VarType() const noexcept; // full type code (varArray | element code for arrays)
    bool IsEmpty() const noexcept { return FKind == VarKind::Empty; }
    bool IsNull() const noexcept { return FKind == VarKind::Null; }
    bool IsBool() const noexcept { return FKind == VarKind::Bool; }
    bool IsString() const noexcept { return FKind == VarKind::String; }
    bool IsArray() const noexcept { return FKind == VarKind::Array; }
    bool IsObject() const noexcept { return FKind == VarKind::Object; }
    bool IsDate() const noexcept { return FKind == VarKind::Date; }
    // Int or Int64 (object handles excluded).
    bool IsOrdinal() const noexcept { return FKind == VarKind::Int || FKind == VarKind::Int64; }
    bool IsFloat() const noexcept { return FKind == VarKind::Double || FKind == VarKind::Currency; }
    // Int, Int64, Double or Currency.
    bool IsNumeric() const noexcept { return IsOrdinal() || IsFloat(); }

    // Unchecked access to the stored value of the matching kind (for interpreters' fast paths).
    bool RawBool() const noexcept { return FBool; }
    qint64 RawInt64() const noexcept { return FInt64; }   // Int, Int64, Currency (scaled), Object
    double RawDouble() const noexcept { return FDouble; } // Double, Date
    const QString& RawString() const noexcept { return FString; }
    qint64 ObjectHandle() const; // raises EVariantTypeCastError unless an object (or the integer nil)

    // --- conversions (raise EVariantTypeCastError / EVariantOverflowError) --------------------------
    int ToInt() const {
        if (FKind == VarKind::Int) return static_cast<int>(FInt64);
        return ToIntSlow();
    }
    qint64 ToInt64() const {
        if (FKind == VarKind::Int || FKind == VarKind::Int64) return FInt64;
        return ToInt64Slow();
    }
    double ToDouble() const {
        if (FKind == VarKind::Double) return FDouble;
        return ToDoubleSlow();
    }
    bool ToBool() const {
        if (FKind == VarKind::Bool) return FBool;
        return ToBoolSlow();
    }
    QString ToString() const;  // Null and Unassigned give ''; Booleans "True"/"False"
    qint64 ToCurrency() const; // scaled by 10,000
    double ToDateTime() const; // strings are read as date/time texts, then as numbers

    // --- arrays -------------------------------------------------------------------------------------
    int ArrayDimCount() const;        // 0 when not an array
    int ArrayLowBound(int dim) const; // dim counts from 1; raises EVariantBadIndexError
    int ArrayHighBound(int dim) const;
    int ArrayElementType() const; // the element type code given at creation
    const Variant& GetElement(const int* indices, int count) const;
    Variant GetElement(std::initializer_list<int> indices) const {
        return GetElement(indices.begin(), static_cast<int>(indices.size()));
    }
    const Variant& GetElement(const std::vector<int>& indices) const {
        return GetElement(indices.data(), static_cast<int>(indices.size()));
    }
    // Stores a copy converted to the array's element type.
    void SetElement(const int* indices, int count, const Variant& value);
    void SetElement(std::initializer_list<int> indices, const Variant& value) {
        SetElement(indices.begin(), static_cast<int>(indices.size()), value);
    }
    void SetElement(const std::vector<int>& indices, const Variant& value) {
        SetElement(indices.data(), static_cast<int>(indices.size()), value);
    }
    // The element slot itself (after a private copy of a shared array). Only meaningful for arrays of
    // varVariant; use SetElement for typed arrays so that the value is converted.
    Variant& ElementRef(const int* indices, int count);
    // The element at indices inside the bounds of an array of count dimensions, or nil (not an array,
    // another dimension count, an index outside): the quick way of GetElement, which raises instead.
    inline const Variant* FindElement(const int* indices, int count) const noexcept;
    // The same for writing a varVariant array that no copy shares; nil where SetElement must do it.
    inline Variant* FindOwnVariantElement(const int* indices, int count) noexcept;

    friend Variant VarArrayOf(const std::vector<Variant>& values);
    friend Variant VarArrayCreate(const std::vector<int>& bounds, int elementType);
    friend void VarArrayRedim(Variant& array, int highBound);

private:
    bool IsHeapKind() const noexcept { return FKind == VarKind::String || FKind == VarKind::Array; }
    void CopyHeap(const Variant& other);
    void MoveHeap(Variant&& other) noexcept;
    void ReleaseHeap() noexcept;
    int ToIntSlow() const;
    qint64 ToInt64Slow() const;
    double ToDoubleSlow() const;
    bool ToBoolSlow() const;
    const VariantArrayData& ArrayData() const; // raises EVariantInvalidOpError when not an array
    VariantArrayData& MutableArrayData();      // detaches a shared array first

    union {
        bool FBool;
        qint64 FInt64;
        double FDouble;
        QString FString;
        VariantArrayData* FArray;
    };
    VarKind FKind;
};

// Element storage of an array: shared between copies until one of them writes.
struct VariantArrayData {
    std::atomic<int> Ref{1};
    int ElementType = varVariant;
    int DimCount = 0;
    int Low[3] = {0, 0, 0};
    int High[3] = {-1, -1, -1};
    std::vector<Variant> Items;
};

namespace variant_inline {
inline qint64 ElementPosition(const VariantArrayData& d, const int* indices, int count) noexcept {
    if (count != d.DimCount) return -1;
    qint64 pos = 0;
    for (int i = 0; i < count; ++i) {
        if (indices[i] < d.Low[i] || indices[i] > d.High[i]) return -1;
        pos = pos * (qint64(d.High[i]) - d.Low[i] + 1) + (indices[i] - d.Low[i]);
    }
    return pos;
}
} // namespace variant_inline

inline const Variant* Variant::FindElement(const int* indices, int count) const noexcept {
    if (FKind != VarKind::Array) return nullptr;
    const qint64 pos = variant_inline::ElementPosition(*FArray, indices, count);
    return pos < 0 ? nullptr : &FArray->Items[static_cast<size_t>(pos)];
}

inline Variant* Variant::FindOwnVariantElement(const int* indices, int count) noexcept {
    if (FKind != VarKind::Array || FArray->ElementType != varVariant ||
        FArray->Ref.load(std::memory_order_acquire) != 1)
        return nullptr;
    const qint64 pos = variant_inline::ElementPosition(*FArray, indices, count);
    return pos < 0 ? nullptr : &FArray->Items[static_cast<size_t>(pos)];
}

// --- type codes and conversions ---------------------------------------------------------------------
inline int VarType(const Variant& v) noexcept {
    return v.VarType();
}
inline bool VarIsNull(const Variant& v) noexcept {
    return v.IsNull();
}
inline bool VarIsEmpty(const Variant& v) noexcept {
    return v.IsEmpty();
}
inline bool VarIsArray(const Variant& v) noexcept {
    return v.IsArray();
}
inline bool VarIsStr(const Variant& v) noexcept {
    return v.IsString();
}
inline bool VarIsNumeric(const Variant& v) noexcept {
    return v.IsNumeric();
}
inline QString VarToStr(const Variant& v) {
    return v.ToString();
} // Null gives ''
// The text of a type code for messages: "Integer", "String", "Double", "Array Variant", ...
QString VarTypeAsText(int varType);
// The value converted to the kind of a type code (varInteger, varBoolean, varInt64, varDouble,
// varCurrency, varDate, varOleStr/varString/varUString, varSmallint..varLongWord, varVariant keeps the
// value). Raises EVariantTypeCastError or EVariantOverflowError.
Variant VarAsType(const Variant& v, int varType);

// --- arrays -----------------------------------------------------------------------------------------
// bounds holds a (low, high) pair per dimension, 1 to 3 dimensions; high may be low - 1 (no elements).
// Elements start as the element type's zero (Unassigned for varVariant). Raises
// EVariantArrayCreateError on bad bounds, an unsupported element type or an excessive size.
Variant VarArrayCreate(const std::vector<int>& bounds, int elementType);
// A one-dimensional varVariant array 0..n-1 holding the values.
Variant VarArrayOf(const std::vector<Variant>& values);
inline int VarArrayDimCount(const Variant& v) {
    return v.ArrayDimCount();
}
inline int VarArrayLowBound(const Variant& v, int dim) {
    return v.ArrayLowBound(dim);
}
inline int VarArrayHighBound(const Variant& v, int dim) {
    return v.ArrayHighBound(dim);
}
// Changes the high bound of the last dimension, keeping the elements that remain in range.
void VarArrayRedim(Variant& array, int highBound);

// --- operators --------------------------------------------------------------------------------------
Variant VarAddSlow(const Variant& a, const Variant& b);
Variant VarSubSlow(const Variant& a, const Variant& b);
Variant VarMulSlow(const Variant& a, const Variant& b);

namespace variant_inline {
// Whether both operands are 32- or 64-bit integers, with at least one of 64 bits (the result is then
// 64-bit too, as the slow path makes it).
inline bool BothIntegersOneWide(const Variant& a, const Variant& b) noexcept {
    const VarKind x = a.Kind(), y = b.Kind();
    return (x == VarKind::Int64 && (y == VarKind::Int64 || y == VarKind::Int)) ||
           (x == VarKind::Int && y == VarKind::Int64);
}
} // namespace variant_inline

inline Variant VarAdd(const Variant& a, const Variant& b) {
    if (a.Kind() == VarKind::Int && b.Kind() == VarKind::Int) {
        const qint64 r = a.RawInt64() + b.RawInt64();
        if (r >= INT32_MIN && r <= INT32_MAX) return Variant(static_cast<int>(r));
        return Variant(static_cast<long long>(r));
    }
    if (a.Kind() == VarKind::Double && b.Kind() == VarKind::Double) {
        const double r = a.RawDouble() + b.RawDouble();
        if (r - r == 0.0) return Variant(r); // finite; the slow path reports overflow
    }
    long long r;
    if (variant_inline::BothIntegersOneWide(a, b) && !__builtin_add_overflow(a.RawInt64(), b.RawInt64(), &r))
        return Variant(r);
    return VarAddSlow(a, b);
}
inline Variant VarSub(const Variant& a, const Variant& b) {
    if (a.Kind() == VarKind::Int && b.Kind() == VarKind::Int) {
        const qint64 r = a.RawInt64() - b.RawInt64();
        if (r >= INT32_MIN && r <= INT32_MAX) return Variant(static_cast<int>(r));
        return Variant(static_cast<long long>(r));
    }
    long long r;
    if (variant_inline::BothIntegersOneWide(a, b) && !__builtin_sub_overflow(a.RawInt64(), b.RawInt64(), &r))
        return Variant(r);
    return VarSubSlow(a, b);
}
inline Variant VarMul(const Variant& a, const Variant& b) {
    if (a.Kind() == VarKind::Int && b.Kind() == VarKind::Int) {
        const qint64 r = a.RawInt64() * b.RawInt64(); // both fit in 32 bits: no 64-bit overflow
        if (r >= INT32_MIN && r <= INT32_MAX) return Variant(static_cast<int>(r));
        return Variant(static_cast<long long>(r));
    }
    long long r;
    if (variant_inline::BothIntegersOneWide(a, b) && !__builtin_mul_overflow(a.RawInt64(), b.RawInt64(), &r))
        return Variant(r);
    return VarMulSlow(a, b);
}
Variant VarDivide(const Variant& a, const Variant& b); // '/'
Variant VarIntDiv(const Variant& a, const Variant& b); // div
Variant VarMod(const Variant& a, const Variant& b);
Variant VarAnd(const Variant& a, const Variant& b);
Variant VarOr(const Variant& a, const Variant& b);
Variant VarXor(const Variant& a, const Variant& b);
Variant VarShl(const Variant& a, const Variant& b);
Variant VarShr(const Variant& a, const Variant& b); // logical shift (zeros come in)
Variant VarNot(const Variant& a);
Variant VarNeg(const Variant& a);

// Comparisons. VarCompareValue reports vrNotEqual only for values without an order (NaN).
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b);
TVariantRelationship VarCompareValueSlow(const Variant& a, const Variant& b);
inline TVariantRelationship VarCompareValueInline(const Variant& a, const Variant& b) {
    if ((a.Kind() == VarKind::Int && b.Kind() == VarKind::Int) || variant_inline::BothIntegersOneWide(a, b)) {
        const qint64 x = a.RawInt64(), y = b.RawInt64();
        return x < y   ? TVariantRelationship::vrLessThan
               : x > y ? TVariantRelationship::vrGreaterThan
                       : TVariantRelationship::vrEqual;
    }
    return VarCompareValueSlow(a, b);
}
// -1, 0 or 1, for sorting: NaN sorts as equal to everything.
int VarCompare(const Variant& a, const Variant& b);
Variant VarEq(const Variant& a, const Variant& b);
Variant VarNe(const Variant& a, const Variant& b);
Variant VarLt(const Variant& a, const Variant& b);
Variant VarLe(const Variant& a, const Variant& b);
Variant VarGt(const Variant& a, const Variant& b);
Variant VarGe(const Variant& a, const Variant& b);
// Same kind and same value (no conversion): Variant(1) and Variant(1.0) are not the same.
bool VarSameValue(const Variant& a, const Variant& b);

inline Variant operator+(const Variant& a, const Variant& b) {
    return VarAdd(a, b);
}
inline Variant operator-(const Variant& a, const Variant& b) {
    return VarSub(a, b);
}
inline Variant operator*(const Variant& a, const Variant& b) {
    return VarMul(a, b);
}
inline Variant operator/(const Variant& a, const Variant& b) {
    return VarDivide(a, b);
}
inline Variant operator%(const Variant& a, const Variant& b) {
    return VarMod(a, b);
}
inline Variant operator&(const Variant& a, const Variant& b) {
    return VarAnd(a, b);
}
inline Variant operator|(const Variant& a, const Variant& b) {
    return VarOr(a, b);
}
inline Variant operator^(const Variant& a, const Variant& b) {
    return VarXor(a, b);
}
inline Variant operator<<(const Variant& a, const Variant& b) {
    return VarShl(a, b);
}
inline Variant operator>>(const Variant& a, const Variant& b) {
    return VarShr(a, b);
}
inline Variant operator~(const Variant& a) {
    return VarNot(a);
}
inline Variant operator!(const Variant& a) {
    return VarNot(a);
}
inline Variant operator-(const Variant& a) {
    return VarNeg(a);
}
inline Variant& operator+=(Variant& a, const Variant& b) {
    return a = VarAdd(a, b);
}
inline Variant& operator-=(Variant& a, const Variant& b) {
    return a = VarSub(a, b);
}
inline Variant& operator*=(Variant& a, const Variant& b) {
    return a = VarMul(a, b);
}
// C++ comparisons follow the script's: Variant(1) == Variant(1.0) and Variant("2") == Variant(2).
inline bool operator==(const Variant& a, const Variant& b) {
    return VarCompareValueInline(a, b) == TVariantRelationship::vrEqual;
}
inline bool operator<(const Variant& a, const Variant& b) {
    return VarCompareValueInline(a, b) == TVariantRelationship::vrLessThan;
}
inline bool operator>(const Variant& a, const Variant& b) {
    return VarCompareValueInline(a, b) == TVariantRelationship::vrGreaterThan;
}
inline bool operator<=(const Variant& a, const Variant& b) {
    const auto r = VarCompareValueInline(a, b);
    return r == TVariantRelationship::vrLessThan || r == TVariantRelationship::vrEqual;
}
inline bool operator>=(const Variant& a, const Variant& b) {
    const auto r = VarCompareValueInline(a, b);
    return r == TVariantRelationship::vrGreaterThan || r == TVariantRelationship::vrEqual;
}

} // namespace vekora
