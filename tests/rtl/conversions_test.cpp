/*
 * Checks the conversions between text and integers, floating point numbers, currency and booleans,
 * and the format settings that are derived from a locale. Most tests walk through a table of
 * cases, and for reading they try both the form that throws and the Try form that returns false.
 * Calls without explicit settings use the global FormatSettings. Tests that assign to it therefore
 * belong to the ConversionsSettings fixture, which restores it, while the others pass settings of
 * their own or count on the invariant ones.
 */
#include "rtl/Conversions.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

using namespace vekora;

namespace {

// Tests that change the process-wide settings put them back.
class ConversionsSettings : public testing::Test {
protected:
    // Runs after a failed or skipped test too, so a comma set by one test cannot change the texts
    // expected by the next.
    void TearDown() override { FormatSettings = TFormatSettings::Invariant(); }
};

// The sign comes before the hexadecimal prefix, so -$10 is -16. Sixteen hexadecimal digits are
// taken as the bit pattern, which makes $FFFFFFFFFFFFFFFF -1 and not an overflow. The lowest value
// needs care because its magnitude, 9223372036854775808, does not fit a positive qint64.
TEST(Conversions, StrToInt64AcceptsDecimalHexBlanksAndSign) {
    struct Case {
        const char* text;
        qint64 value;
    } cases[] = {
        {"0", 0},
        {"123", 123},
        {"  -42  ", -42},
        {"+7", 7},
        {"$ff", 255},
        {"0x1A", 26},
        {"0X1a", 26},
        {"-$10", -16},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"$FFFFFFFFFFFFFFFF", -1},
        {"007", 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrToInt64(QString::fromUtf8(c.text)), c.value) << c.text;
        qint64 v = 0;
        EXPECT_TRUE(TryStrToInt64(QString::fromUtf8(c.text), v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(Conversions, StrToIntRejectsBadTextAndOverflow) {
    // Besides malformed text the list holds the first values beyond each end of the int range, a
    // hexadecimal number of 33 bits, and full-width digits, which are digits in Unicode but not
    // accepted here.
    const char* bad[] = {"",    "   ",        "abc",         "12a",        "1 2", "--1",  "$",   "0x",
                         "1.5", "2147483648", "-2147483649", "$100000000", "+",   "１２", "1e3", "$fg"};
    for (const char* text : bad) {
        // 99 is the value of none of the texts, so any write to the variable by a failed
        // conversion shows up.
        int v = 99;
        EXPECT_FALSE(TryStrToInt(QString::fromUtf8(text), v)) << text;
        EXPECT_EQ(v, 99) << "a failed conversion leaves the value alone: " << text;
        EXPECT_THROW(StrToInt(QString::fromUtf8(text)), EConvertError) << text;
        EXPECT_EQ(StrToIntDef(QString::fromUtf8(text), -5), -5) << text;
    }
    EXPECT_EQ(StrToInt("2147483647"), 2147483647);
    EXPECT_EQ(StrToInt("-2147483648"), std::numeric_limits<int>::min());
    // Eight hexadecimal digits fill the 32 bits exactly; $100000000 in the list above needs one
    // bit more and is refused.
    EXPECT_EQ(StrToInt("$FFFFFFFF"), -1); // hexadecimal gives the bit pattern
    EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
    // This needs 65 bits, one more than a qint64 has.
    EXPECT_THROW(StrToInt64("$1FFFFFFFFFFFFFFFF"), EConvertError);
}

TEST(Conversions, ErrorMessagesQuoteTheText) {
    try {
        StrToInt("abc");
        // Reached only if nothing was thrown. An exception of another type passes the handler and
        // fails the test as well.
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'abc' is not a valid integer value");
        EXPECT_EQ(e.ClassName(), "EConvertError");
    }
    try {
        StrToFloat("x");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'x' is not a valid floating point value");
    }
    try {
        StrToBool("maybe");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'maybe' is not a valid boolean value");
    }
}

TEST(Conversions, IntToStrAndIntToHex) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-1234567890123LL), "-1234567890123");
    // The lowest value cannot be negated within 64 bits, so writing a minus and then the negated
    // number would go wrong here.
    EXPECT_EQ(IntToStr(std::numeric_limits<qint64>::min()), "-9223372036854775808");
    EXPECT_EQ(IntToStr(std::numeric_limits<qint64>::max()), "9223372036854775807");
    EXPECT_EQ(IntToStr(7), "7");
    EXPECT_EQ(IntToStr(-10), "-10");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(IntToHex(0x1234ABCD, 2), "1234ABCD"); // digits is a minimum
    EXPECT_EQ(IntToHex(0, 0), "0");
    // Negative numbers appear as 64-bit two's complement, hence sixteen digits although only two
    // were asked for.
    EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFFFFFFFFFF");
}

// Plain notation reaches up to 15 whole digits and down to 0.00001; 1e15 and 0.0000012345 take an
// exponent. Rounding to 15 digits turns 0.1 + 0.2 into 0.3. The value 123456.0009765625 lies
// exactly halfway between two 15-digit texts and goes to the even digit, ending in 562. Negative
// zero loses its sign.
TEST(Conversions, FloatToStrUsesFifteenSignificantDigits) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-2.5, "-2.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {123456789012345.0, "123456789012345"},
        {999999999999999.0, "999999999999999"},
        {-999999999999999.0, "-999999999999999"},
        {1e15, "1E15"},
        {-1e15, "-1E15"},
        {7, "7"},
        {-10, "-10"},
        // Exact binary fractions: written digit for digit up to 15 digits, rounded beyond.
        {0.0009765625, "0.0009765625"},
        {-0.0625, "-0.0625"},
        {99999.75, "99999.75"},
        {1073741823.5, "1073741823.5"},
        {123456.0009765625, "123456.000976562"},
        {1234567890123.25, "1234567890123.25"},
        {1234567890123456.0, "1.23456789012346E15"},
        {1e20, "1E20"},
        {0.00001, "0.00001"},
        {0.000012345, "0.000012345"},
        {0.0000012345, "1.2345E-6"},
        {1.5e-300, "1.5E-300"},
        {-1234.5678, "-1234.5678"},
        {100, "100"},
        {-120000, "-120000"},
        {-0.00005, "-0.00005"},
        {0.5, "0.5"},
        {1e100, "1E100"},
        {-2.5e-100, "-2.5E-100"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value), QString::fromUtf8(c.text)) << c.text;
}

// Whole numbers and exact binary fractions take short ways to their text; C's own "%.15g" (plain
// notation for all of these) must agree with every one of them, and with their neighbours that do not.
TEST(Conversions, FloatToStrAgreesWithTheCLibraryOnWholeAndBinaryFractions) {
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937_64 Random(20261220);
    std::vector<double> Values;
    for (int K = -3000; K <= 3000; ++K) Values.push_back(K / 1024.0);
    for (int I = 0; I < 3000; ++I) {
        // Staying below 1e15 keeps the number within 15 digits, where no exponent is used.
        const double Whole = double(Random() % 1000000000000000ULL);
        Values.push_back(Whole);
        // Nine whole digits and ten binary places can need 19 decimal digits, so this group also
        // crosses from exact texts to rounded ones.
        Values.push_back(-double(Random() % 1000000000ULL) - double(Random() % 1024) / 1024.0);
        Values.push_back(double(Random() % 1073741824ULL) + double(Random() % 64) / 64.0);
        // Beside them: a value one step away is no binary fraction of a few places.
        Values.push_back(std::nextafter(Whole + 0.5, 1e300));
    }
    for (const double V : Values) {
        char Expected[64];
        std::snprintf(Expected, sizeof Expected, "%.15g", V);
        // For example, C writes 1e+15 where FloatToStr writes 1E15. A value just above
        // 999999999999999.5 rounds up to that.
        if (std::strchr(Expected, 'e') != nullptr) continue; // the exponent forms are spelt differently
        ASSERT_EQ(FloatToStr(V), QString::fromLatin1(Expected)) << Expected;
    }
}

// Values that come back (a band's top on every page), many more of them than a short memory of texts
// holds, in turn with a comma as separator: each gets its own text, as C's "%.15g" spells it.
TEST(Conversions, FloatToStrGivesValuesThatComeBackTheirOwnText) {
    std::vector<double> Values;
    // The steps of 23.4 and 0.01 have no exact binary form, so nearly all of these values depend
    // on correct rounding.
    for (int I = 0; I < 3000; ++I) Values.push_back(34 + 23.4 * I + (I % 7) * 0.01);
    TFormatSettings Comma = TFormatSettings::Invariant();
    Comma.DecimalSeparator = u',';
    for (int Round = 0; Round < 3; ++Round)
        for (size_t K = 0; K < Values.size(); ++K) {
            // The middle round runs backwards and so starts with the values converted last, while
            // the other rounds come to each value after thousands of others.
            const double V = Values[Round == 1 ? Values.size() - 1 - K : K];
            char Expected[64];
            std::snprintf(Expected, sizeof Expected, "%.15g", V);
            const QString Point = QString::fromLatin1(Expected);
            ASSERT_EQ(FloatToStr(V), Point);
            // Asking for the same value with a point and with a comma in turn shows that a text
            // made for one separator is not handed out for the other.
            ASSERT_EQ(FloatToStr(V, Comma), QString(Point).replace(u'.', u','));
            // All values are at least 34, so a minus in front of the text is enough to form the
            // negative one.
            ASSERT_EQ(FloatToStr(-V), u'-' + Point);
        }
}

TEST_F(ConversionsSettings, FloatToStrWritesTheSettingsDecimalSeparator) {
    TFormatSettings comma = TFormatSettings::Invariant();
    comma.DecimalSeparator = u',';
    EXPECT_EQ(FloatToStr(1234.5, comma), "1234,5");
    EXPECT_EQ(FloatToStr(1.5e-7, comma), "1,5E-7");
    // From here on the calls pass no settings and must pick up the global ones.
    FormatSettings = comma;
    EXPECT_EQ(FloatToStr(-0.25), "-0,25");
    EXPECT_EQ(CurrToStr(12345), "1,2345");
}

TEST(Conversions, StrToFloatReadsPointAndComma) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"0", 0},
        {"1.5", 1.5},
        {"1,5", 1.5},
        {"  -2.25 ", -2.25},
        {"+3", 3},
        {".5", 0.5},
        {"5.", 5},
        {"1e3", 1000},
        {"1.5E-2", 0.015},
        {"-1,5e+2", -150},
        {"1e-400", 0},
        {"0.1", 0.1},
        {"123456789012345678", 123456789012345678.0},
    };
    // Point and comma both count as the decimal separator, but only one may occur: 1,5 is read and
    // 1,000.5 is refused. A number too small for a double, such as 1e-400, becomes 0, while 1e400
    // is refused and not turned into infinity.
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(StrToFloat(QString::fromUtf8(c.text)), c.value) << c.text;
        double v = 0;
        EXPECT_TRUE(TryStrToFloat(QString::fromUtf8(c.text), v)) << c.text;
    }
    const char* bad[] = {"",    "x",   "1.2.3", "1,2.3", "1 000", "1e", "e5",  "-",  ".",
                         "NAN", "INF", "1e400", "0x10",  "1.5x",  "١٢", "1-2", "$5", "1,000.5"};
    for (const char* text : bad) {
        double v = 42;
        EXPECT_FALSE(TryStrToFloat(QString::fromUtf8(text), v)) << text;
        EXPECT_EQ(v, 42) << text;
        EXPECT_THROW(StrToFloat(QString::fromUtf8(text)), EConvertError) << text;
    }
}

TEST(Conversions, StrToFloatAcceptsTheSettingsSeparator) {
    TFormatSettings s = TFormatSettings::Invariant();
    // A separator from the settings is accepted in addition to the point, which the last check
    // still reads.
    s.DecimalSeparator = u'\u066B'; // Arabic decimal separator
    EXPECT_DOUBLE_EQ(StrToFloat(QString::fromUtf8("2\u066B5"), s), 2.5);
    EXPECT_DOUBLE_EQ(StrToFloat("2.5", s), 2.5);
}

TEST(Conversions, FloatTextRoundTrips) {
    const double values[] = {0.1, 1.0 / 7, 123.456, -98765.4321, 1e-10, 6.02214076e23};
    for (double v : values) {
        const double back = StrToFloat(FloatToStr(v));
        // Fifteen digits do not identify every double, so the value may come back slightly
        // changed. Rounding to 15 digits is off by at most 5e-15 of the value, which the tolerance
        // covers.
        EXPECT_NEAR(back, v, std::fabs(v) * 1e-14) << v;
    }
}

// The argument counts ten-thousandths: 12345000 is 1234.5. Zeros at the end are dropped but those
// after the point are kept, so -500 gives -0.05, with its sign although the whole part is 0.
TEST(Conversions, CurrToStrShowsUpToFourDecimals) {
    EXPECT_EQ(CurrToStr(0), "0");
    EXPECT_EQ(CurrToStr(10000), "1");
    EXPECT_EQ(CurrToStr(12345000), "1234.5");
    EXPECT_EQ(CurrToStr(-12345678), "-1234.5678");
    EXPECT_EQ(CurrToStr(1), "0.0001");
    EXPECT_EQ(CurrToStr(-500), "-0.05");
    EXPECT_EQ(CurrToStr(std::numeric_limits<qint64>::min()), "-922337203685477.5808");
    EXPECT_EQ(CurrToStr(std::numeric_limits<qint64>::max()), "922337203685477.5807");
}

// True is written as -1, but any number other than zero is read as true: "2" gives true, which is
// written back as "-1".
TEST(Conversions, BooleansAreNotInversesOfEachOther) {
    EXPECT_EQ(BoolToStr(true), "-1");
    EXPECT_EQ(BoolToStr(false), "0");
    EXPECT_EQ(BoolToStr(true, true), "True");
    EXPECT_EQ(BoolToStr(false, true), "False");
    struct Case {
        const char* text;
        bool value;
    } cases[] = {{"true", true}, {"TRUE", true}, {" False ", false}, {"-1", true},
                 {"0", false},   {"2", true},    {"0.0", false},     {"0.5", true}};
    for (const Case& c : cases) EXPECT_EQ(StrToBool(QString::fromUtf8(c.text)), c.value) << c.text;
    for (const char* bad : {"", "yes", "t", "truex", "1a"}) {
        bool v = true;
        EXPECT_FALSE(TryStrToBool(QString::fromUtf8(bad), v)) << bad;
        EXPECT_THROW(StrToBool(QString::fromUtf8(bad)), EConvertError) << bad;
    }
}

TEST(FormatSettingsLocale, CLocaleGivesPointAndComma) {
    for (const char* name : {"C", "POSIX", "C.UTF-8"}) {
        const TFormatSettings s = FormatSettingsFromLocaleName(QString::fromUtf8(name));
        EXPECT_EQ(s.DecimalSeparator, u'.') << name;
        EXPECT_EQ(s.ThousandSeparator, u',') << name;
        EXPECT_EQ(s.ShortDateFormat, TFormatSettings::Invariant().ShortDateFormat) << name;
        EXPECT_EQ(s.LongMonthNames[0], "January") << name;
    }
    // The test program runs under C.UTF-8.
    const TFormatSettings fromProcess = TFormatSettings::FromLocale();
    EXPECT_EQ(fromProcess.DecimalSeparator, u'.');
    EXPECT_EQ(fromProcess.DateSeparator, u'/');
    // An unknown locale raises an error and does not fall back to other settings.
    EXPECT_THROW(FormatSettingsFromLocaleName("xx_NOWHERE.UTF-8"), EConvertError);
}

TEST_F(ConversionsSettings, GermanLocaleWhenInstalled) {
    TFormatSettings s;
    try {
        // Whether this locale exists depends on the machine, so its absence skips the test and
        // does not fail it.
        s = FormatSettingsFromLocaleName("de_DE.UTF-8");
    } catch (const EConvertError&) {
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    }
    EXPECT_EQ(s.DecimalSeparator, u',');
    EXPECT_EQ(s.ThousandSeparator, u'.');
    EXPECT_EQ(s.DateSeparator, u'.');
    // The slash in the format only marks the place of DateSeparator, which is a point here.
    EXPECT_EQ(s.ShortDateFormat, "dd/mm/yyyy");
    EXPECT_EQ(s.LongMonthNames[2], QString::fromUtf8("März"));
    EXPECT_EQ(s.CurrencyString, QString::fromUtf8("€"));
    FormatSettings = s;
    EXPECT_EQ(FloatToStr(1.5), "1,5");
    // With a comma in the global settings, text written by FloatToStr must still be readable by
    // StrToFloat.
    EXPECT_EQ(StrToFloat(FloatToStr(1.5)), 1.5);
    EXPECT_EQ(StrToFloat("1.5"), 1.5); // the point is always read
}

// The separator found in the pattern is returned on its own, and the token takes its place in the
// format: %H.%M.%S gives hh:nn:ss and a point. Minutes are nn because mm means the month. Other
// text is put in quotes so that it is not read as part of the format.
TEST(FormatSettingsLocale, StrftimePatternsBecomeFormats) {
    struct Case {
        const char* pattern;
        char16_t token;
        const char* format;
        char16_t separator;
    } cases[] = {
        {"%d.%m.%Y", u'/', "dd/mm/yyyy", u'.'}, {"%m/%d/%y", u'/', "mm/dd/yy", u'/'},
        {"%Y-%m-%d", u'/', "yyyy/mm/dd", u'-'}, {"%F", u'/', "yyyy/mm/dd", u'-'},
        {"%e %b %Y", u'/', "d mmm yyyy", u'?'}, {"%Y년 %m월 %d일", u'/', "yyyy'년' mm'월' dd'일'", u'?'},
        {"%H:%M:%S", u':', "hh:nn:ss", u':'},   {"%I:%M:%S %p", u':', "hh:nn:ss ampm", u':'},
        {"%r", u':', "hh:nn:ss ampm", u':'},    {"%T", u':', "hh:nn:ss", u':'},
        {"%H.%M.%S", u':', "hh:nn:ss", u'.'},
    };
    for (const Case& c : cases) {
        // The question mark remains when the pattern has no usable separator, as with the blanks
        // in %e %b %Y.
        QChar separator = u'?';
        EXPECT_EQ(FormatFromStrftime(QString::fromUtf8(c.pattern), QChar(c.token), separator),
                  QString::fromUtf8(c.format))
            << c.pattern;
        EXPECT_EQ(separator, QChar(c.separator)) << c.pattern;
    }
}

TEST_F(ConversionsSettings, InitFormatSettingsFollowsTheProcessLocale) {
    // No locale uses this character, so the check below proves that the setting was really
    // replaced.
    FormatSettings.DecimalSeparator = u'!';
    const QByteArray lcAll = qgetenv("LC_ALL");
    qputenv("LC_ALL", "C.UTF-8");
    InitFormatSettings();
    EXPECT_EQ(FormatSettings.DecimalSeparator, u'.');
    EXPECT_EQ(FormatSettings.ThousandSeparator, u',');
    // A null result means the variable was not set at all. It is removed again then, because an
    // empty LC_ALL is not the same as none.
    if (lcAll.isNull())
        qunsetenv("LC_ALL");
    else
        qputenv("LC_ALL", lcAll);
    // The comparisons with snprintf need a C locale that writes a point, so the process must not
    // be left in another one.
    std::setlocale(LC_ALL, "C.UTF-8");
}

} // namespace
