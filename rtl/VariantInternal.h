#pragma once
// Helpers shared by the Variant sources; not part of the public interface.

#include "rtl/Variant.h"

namespace vekora {

namespace variant_internal {

QString KindTypeText(const Variant& v);
[[noreturn]] void RaiseCast(const Variant& v, int toType);
[[noreturn]] void RaiseConvertOverflow(const Variant& v, int toType);
[[noreturn]] void RaiseInvalidOp();
// "True"/"False" in any letter case, blanks around allowed.
bool IsBoolWord(const QString& text, bool& value);
// An integer text gives Int or Int64, any other number text Double.
bool ParseNumberText(const QString& text, Variant& out);
// Rounds half to even; false when the result leaves the 64-bit range (or is NaN).
bool DoubleToInt64(double d, qint64& out);
// Divides a value scaled by 10,000 back, halves to the even neighbour.
__int128 DivideScaledHalfEven(__int128 scaled);
qint64 CurrencyToInt64(qint64 scaled);
bool DoubleToCurrency(double d, qint64& out);
// The value as a 64-bit integer, floats rounded half to even; toType names the target in errors.
qint64 ToInt64For(const Variant& v, int toType);

} // namespace variant_internal

} // namespace vekora
