#include "rtl/FloatDecimal.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

// The digits and exponent of value as the C library writes it with 15 significant digits, trailing
// zeros dropped: the reference the decimal form must match, whole number or not.
vekora::TFloatDecimal Reference(double value) {
    vekora::TFloatDecimal d;
    d.Negative = std::signbit(value);
    if (value == 0) return d;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    const std::string text(buf);
    const size_t e = text.find('e');
    d.Digits = text.substr(0, 1) + text.substr(2, e - 2);
    while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
    d.Exponent = std::stoi(text.substr(e + 1)) + 1;
    return d;
}

TEST(FloatDecimal, MatchesTheLibraryForWholeAndFractionalNumbers) {
    const double Cases[] = {1,
                            -1,
                            7,
                            10,
                            100,
                            120,
                            1005,
                            -2500,
                            718,
                            1234567,
                            999999999999999.0, // the most a whole number takes its own digits
                            -999999999999999.0,
                            1e15,               // one digit more: the general path
                            1000000000000001.0, // past 15 digits, rounded
                            9007199254740992.0, // 2^53
                            4503599627370497.0,
                            0.5,
                            -0.25,
                            718.1107,
                            13.333333301544189,
                            1e-7,
                            123456789.125,
                            1e300,
                            -0.0,
                            0.0};
    for (const double V : Cases) {
        const vekora::TFloatDecimal Got = vekora::FloatToDecimal(V), Want = Reference(V);
        EXPECT_EQ(Got.Digits, Want.Digits) << V;
        EXPECT_EQ(Got.Exponent, Want.Exponent) << V;
        EXPECT_EQ(Got.Negative, Want.Negative) << V;
    }
    // Every whole number up to a hundred thousand, and a spread of larger ones.
    for (double V = 1; V <= 100000; V += 1) {
        const vekora::TFloatDecimal Got = vekora::FloatToDecimal(V), Want = Reference(V);
        ASSERT_EQ(Got.Digits, Want.Digits) << V;
        ASSERT_EQ(Got.Exponent, Want.Exponent) << V;
    }
    // Fractions of a few binary places, as text metrics and the positions made of them: exact in at most
    // 15 digits, or rounded where they take more.
    for (int K = 1; K <= 200000; K += 7) {
        for (const double V : {K / 64.0, K / 1024.0, K / 2.0 + 0.25, K * 4096.0 + 1.0 / 1024, 1e9 + K / 64.0,
                               1073741823.0 + K / 1024.0, -K / 128.0}) {
            const vekora::TFloatDecimal Got = vekora::FloatToDecimal(V), Want = Reference(V);
            ASSERT_EQ(Got.Digits, Want.Digits) << V;
            ASSERT_EQ(Got.Exponent, Want.Exponent) << V;
            ASSERT_EQ(Got.Negative, Want.Negative) << V;
        }
    }
    for (double V = 1; V < 1e15; V = V * 7 + 3) {
        const vekora::TFloatDecimal Got = vekora::FloatToDecimal(-V), Want = Reference(-V);
        ASSERT_EQ(Got.Digits, Want.Digits) << V;
        ASSERT_EQ(Got.Exponent, Want.Exponent) << V;
        ASSERT_TRUE(Got.Negative) << V;
    }
}

} // namespace
