#pragma once
// Decimal digits of a double, shared by FloatToStr and FormatFloat so that both round alike.

#include <QtCore/QString>
#include <string>

namespace vekora {

// A finite double as at most 15 significant decimal digits: value = 0.Digits x 10^Exponent.
// Digits holds no leading zeros; an empty Digits means zero (Exponent is then 0).
struct TFloatDecimal {
    bool Negative = false;
    int Exponent = 0;
    std::string Digits;
};

// The first 15 significant digits of a finite value, correctly rounded from its binary value, with
// trailing zeros removed.
TFloatDecimal FloatToDecimal(double value);

// Rounds d to keep digits after the decimal point (keep may be negative), halves going to the even
// neighbour. Digits may become empty (zero) or gain a digit (carry into a new power of ten).
void RoundDecimalFraction(TFloatDecimal& d, int decimals);

// Rounds d to count significant digits, halves to the even neighbour.
void RoundDecimalSignificant(TFloatDecimal& d, int count);

// A finite value rounded to that many decimals (Exponent + decimals digits) or significant digits. Up to
// 15 digits they are rounded from FloatToDecimal's form, so that 2.675 shows as 2.68 as it reads; more
// digits than that are the exact binary value's, as the C library prints them, rather than zeros.
TFloatDecimal FloatToDecimalFraction(double value, int decimals);
TFloatDecimal FloatToDecimalSignificant(double value, int count);

// Text of the special values ("NAN", "INF", "-INF"); empty for a finite value.
QString FloatSpecialText(double value);

} // namespace vekora
