#include "rtl/FloatDecimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace vekora {

namespace {

// The digits of a whole number written backwards (reversed[0] its last digit, n of them, not all
// zero) as d's digits, trailing zeros dropped.
void AssignReversed(const char* reversed, int n, TFloatDecimal& d) {
    int last = 0;
    while (reversed[last] == '0') ++last;
    char digits[24];
    int count = 0;
    for (int i = n - 1; i >= last; --i) digits[count++] = reversed[i];
    d.Digits.assign(digits, size_t(count));
}

} // namespace

TFloatDecimal FloatToDecimal(double value) {
    TFloatDecimal d;
    d.Negative = std::signbit(value);
    if (value == 0 || !std::isfinite(value)) return d;
    // A whole number of up to 15 digits is its own digits, with nothing to round: most numbers a report
    // writes (positions, sizes, counts) are whole, and reading them from the exact decimal form costs
    // several times as much.
    const double magnitude = std::fabs(value);
    if (magnitude < 1e15 && std::trunc(magnitude) == magnitude) {
        char reversed[16] = {};
        int n = 0;
        for (auto whole = static_cast<unsigned long long>(magnitude); whole != 0; whole /= 10)
            reversed[n++] = char('0' + whole % 10);
        d.Exponent = n;
        AssignReversed(reversed, n, d);
        return d;
    }
    // A fraction of a few binary places (text metrics come in 64ths, and positions and sizes add them) is
    // a whole number of ten-billionths: its exact digits, when they are 15 or fewer, need no rounding.
    if (magnitude < 1073741824.0) { // 2^30: the ten-billionths below 2^64
        const double scaled = magnitude * 1024.0;
        if (std::trunc(scaled) == scaled) {
            unsigned long long whole = static_cast<unsigned long long>(scaled) * 9765625ULL; // 10^10 / 2^10
            char reversed[24] = {};
            int n = 0;
            for (; whole != 0; whole /= 10) reversed[n++] = char('0' + whole % 10);
            int last = 0;
            while (reversed[last] == '0') ++last;
            if (n - last <= 15) {
                d.Exponent = n - 10;
                AssignReversed(reversed, n, d);
                return d;
            }
        }
    }
    // "d.dddddddddddddde+xxx": to_chars ignores the process locale and rounds the exact binary value.
    // Read in place: every number a report prints comes through here.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 14);
    const char* e = std::find(buf, res.ptr, 'e');
    char digits[24];
    int n = 0;
    digits[n++] = buf[0];
    for (const char* p = buf + 2; p < e; ++p) digits[n++] = *p; // past the decimal point
    int exponent = 0;
    bool negativeExponent = false;
    const char* p = e + 1;
    if (p < res.ptr && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
    for (; p < res.ptr; ++p) exponent = exponent * 10 + (*p - '0');
    d.Exponent = (negativeExponent ? -exponent : exponent) + 1;
    while (n > 0 && digits[n - 1] == '0') --n;
    d.Digits.assign(digits, size_t(n));
    return d;
}

namespace {
namespace FloatDecimalImpl {

// Keeps the first keep digits of d, rounding the rest away with halves to even.
void roundKeep(TFloatDecimal& d, int keep) {
    const int n = int(d.Digits.size());
    if (keep >= n) return;
    if (keep < 0) {
        d.Digits.clear();
        d.Exponent = 0;
        return;
    }
    const char first = d.Digits[size_t(keep)];
    bool up = first > '5';
    if (first == '5') {
        bool beyond = false;
        for (int i = keep + 1; i < n; ++i)
            if (d.Digits[size_t(i)] != '0') beyond = true;
        // An exact half goes to the even neighbour; the digit before the first kept one is a zero.
        const int previous = keep > 0 ? d.Digits[size_t(keep - 1)] - '0' : 0;
        up = beyond || (previous % 2 == 1);
    }
    d.Digits.resize(size_t(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.Digits[size_t(i)] == '9') {
            d.Digits[size_t(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.Digits[size_t(i)];
        } else {
            d.Digits.insert(d.Digits.begin(), '1');
            ++d.Exponent;
        }
    }
    while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
    if (d.Digits.empty()) d.Exponent = 0;
}

} // namespace FloatDecimalImpl
} // namespace

void RoundDecimalFraction(TFloatDecimal& d, int decimals) {
    if (d.Digits.empty()) return;
    FloatDecimalImpl::roundKeep(d, d.Exponent + decimals);
}

void RoundDecimalSignificant(TFloatDecimal& d, int count) {
    if (d.Digits.empty()) return;
    FloatDecimalImpl::roundKeep(d, count < 1 ? 1 : count);
}

namespace {
namespace FloatDecimalImpl {

// Digits more than FloatToDecimal keeps: the exact value's, from the C library's conversion of the
// magnitude (fixed: "ddd.ddd"; scientific: "d.ddde+xx").
TFloatDecimal ExactDecimal(double value, int precision, std::chars_format format) {
    std::string buf(size_t(precision) + 340, '\0'); // the widest fixed double has 309 integer digits
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value), format, precision);
    TFloatDecimal d;
    d.Negative = std::signbit(value);
    const char* end = format == std::chars_format::scientific ? std::find(buf.data(), res.ptr, 'e') : res.ptr;
    int intDigits = 0;
    bool beforePoint = true;
    for (const char* p = buf.data(); p < end; ++p) {
        if (*p == '.') {
            beforePoint = false;
            continue;
        }
        if (d.Digits.empty() && *p == '0') {
            if (!beforePoint) --intDigits; // a leading zero after the point lowers the exponent
            continue;
        }
        d.Digits += *p;
        if (beforePoint) ++intDigits;
    }
    while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
    if (d.Digits.empty()) return TFloatDecimal{d.Negative, 0, {}};
    d.Exponent = intDigits;
    if (format == std::chars_format::scientific) {
        int exponent = 0;
        bool negative = false;
        const char* p = end + 1;
        if (p < res.ptr && (*p == '+' || *p == '-')) negative = *p++ == '-';
        for (; p < res.ptr; ++p) exponent = exponent * 10 + (*p - '0');
        d.Exponent = 1 + (negative ? -exponent : exponent);
    }
    return d;
}

} // namespace FloatDecimalImpl
} // namespace

TFloatDecimal FloatToDecimalFraction(double value, int decimals) {
    TFloatDecimal d = FloatToDecimal(value);
    if (!d.Digits.empty() && d.Exponent + decimals > 15 && decimals >= 0)
        return FloatDecimalImpl::ExactDecimal(value, decimals, std::chars_format::fixed);
    RoundDecimalFraction(d, decimals);
    return d;
}

TFloatDecimal FloatToDecimalSignificant(double value, int count) {
    TFloatDecimal d = FloatToDecimal(value);
    if (!d.Digits.empty() && count > 15)
        return FloatDecimalImpl::ExactDecimal(value, count - 1, std::chars_format::scientific);
    RoundDecimalSignificant(d, count);
    return d;
}

QString FloatSpecialText(double value) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    return QString();
}

} // namespace vekora
