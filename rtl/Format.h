#pragma once
// Format: "%[index:][-][width][.precision]type" over a list of Variant arguments.
//
// Types (letter case ignored): d (signed integer; precision = least digits), u (unsigned), x (hex,
// upper case; precision = least digits), p (64-bit pointer-sized hex), e (scientific, precision =
// significant digits, default 15), f (fixed, precision = decimals, default 2), g (general, precision =
// significant digits, default 15), n (fixed with thousands separators), m (money, by the currency
// settings; default decimals CurrencyDecimals), s (text; precision = most characters). "*" takes the
// index, width or precision from the next argument; "%%" is a percent sign. After an explicit index,
// the following specifiers continue with the next argument.
//
// Arguments are taken by kind: Int, Int64 and object handles are integers (Unassigned, Null and arrays
// count as the integer 0), Double, Currency and Date are floats, strings are texts; Booleans fit no
// specifier. A specifier that does not fit its argument raises EConvertError ("Format '%d' invalid or
// incompatible with argument"), so does a missing argument ("No argument for format '%d'") and a width
// or precision above 100,000 (refused rather than filling memory).

#include "rtl/SysUtils.h"
#include "rtl/Variant.h"
#include <QtCore/QString>
#include <initializer_list>
#include <vector>

namespace vekora {

QString Format(const QString& format, const std::vector<Variant>& args);
QString Format(const QString& format, const std::vector<Variant>& args, const TFormatSettings& settings);
QString Format(const QString& format, std::initializer_list<Variant> args);
// The elements of a one-dimensional variant array (a script array) as the arguments, from the low to
// the high bound. A value that is not an array is the single argument.
QString FormatVarArray(const QString& format, const Variant& args);

} // namespace vekora
