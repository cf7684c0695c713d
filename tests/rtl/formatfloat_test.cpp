/*
 * Pins the exact text that FormatFloat and FormatMaskText return. The number tests walk tables of
 * pattern, value and expected text, and a mismatch prints the pattern and value of its row. Locale
 * characters reach the code in two ways: FormatFloat can be handed a TFormatSettings, while the
 * mask test changes the global FormatSettings. That global is shared with other tests, so the mask
 * test runs in a fixture that resets it.
 */
#include "rtl/FormatFloat.h"

#include <gtest/gtest.h>
#include <limits>

using namespace vekora;

namespace {

// One table row. Both strings are UTF-8 and pass through QString::fromUtf8 before the call and the
// comparison.
struct FloatCase {
    const char* format;
    double value;
    const char* text;
};

TEST(FormatFloatPatterns, PlaceholdersSeparatorsAndRounding) {
    // 2.675 is stored slightly below its decimal form, but at 15 digits it is an exact half, so it
    // goes to the even 2.68, while 1.005 goes down to 1.00. A carry can add a digit and a
    // separator, as 999.5 becomes 1,000. In scientific patterns it moves the exponent: 9.999
    // rounds to 10.00 and is shown as 1.00E+01. Surplus integer digits go in front of the first
    // placeholder, so 12345 in 00-00 gives 123-45.
    const FloatCase cases[] = {
        // Halves go to the even neighbour, judged on the 15 significant digits of the value.
        {"0.00", 2.675, "2.68"},
        {"0.00", 0.125, "0.12"},
        {"0.00", 0.135, "0.14"},
        {"0.00", 1.005, "1.00"},
        {"0", 2.5, "2"},
        {"0", 3.5, "4"},
        {"0", -2.5, "-2"},
        {"0", 0.5, "0"},
        {"0", 0.51, "1"},
        {"#,##0", 999.5, "1,000"},
        // Grouping and signs.
        {"#,##0.00", -1234567.891, "-1,234,567.89"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", 1000, "1,000.00"},
        {"#,##0", 100, "100"},
        {"#,##0", 1234567890123.0, "1,234,567,890,123"},
        {"#,##0", 0, "0"},
        {"$#,##0.00", -5, "-$5.00"},
        // "#" shows nothing where there is no digit, "0" always a digit.
        {"#.##", 0, ""},
        {"#.##", 0.5, ".5"},
        {"0.##", 1.5, "1.5"},
        {"0.##", 2, "2"},
        {"0.#0", 2, "2.00"},
        {".00", 1.5, "1.50"},
        {"00000", 123, "00123"},
        {"#", 123456, "123456"},
        {"00-00", 12345, "123-45"},
        {"0.00", -0.0, "0.00"},
        {"0.00", 1e20, "100000000000000000000.00"},
        // More digits than 15: the binary value's own, as the C library prints them.
        {"0.00000000000000000000", 1.0 / 3, "0.33333333333333331483"},
        {"0.000000000000000", 2.718281828459045, "2.718281828459045"},
        {"#,##0.00", 12345678901234.56, "12,345,678,901,234.56"},
        {"0.0000000000000000E+00", 1.0 / 3, "3.3333333333333331E-01"},
        {"0.0%", 12.34, "12.3%"},
        // Quoted and other literal text.
        {"\"#\"0", 5, "#5"},
        {"'a;b' 0", 1, "a;b 1"},
        {"abc", 5, "abc"},
        {"abc", -5, "-abc"},
        {"", 1.5, "1.5"},
        {"", -1e20, "-1E20"},
        // Scientific notation.
        {"0.000E+00", 1234.5, "1.234E+03"},
        {"0.00E+00", 0.000123, "1.23E-04"},
        {"0.00E-00", 123, "1.23E02"},
        {"0.00E-00", 0.0123, "1.23E-02"},
        {"0.00e+0", 1e100, "1.00e+100"},
        {"0.0E+0", 0, "0.0E+0"},
        {"00.0E+0", 1234, "12.3E+2"},
        {"0.00E+00", 9.999, "1.00E+01"},
        {"0.00E+00", -1234, "-1.23E+03"},
        // Special values.
        {"0.00", std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {"0.00", -std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const FloatCase& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.text))
            << c.format << " " << c.value;
}

TEST(FormatFloatPatterns, SectionsForNegativeAndZero) {
    // The negative section gets the value without its sign, so -5 gives (5.00) and a minus appears
    // only if the section spells one out. The section is chosen after rounding: -0.004 shows as
    // 0.00, so it leaves the negative section.
    const FloatCase cases[] = {
        {"0.00;(0.00)", -5, "(5.00)"},
        {"0.00;(0.00)", 5, "5.00"},
        {"0.00;(0.00)", 0, "0.00"},
        {"0.00;(0.00);\"zero\"", 0, "zero"},
        {"0.00;(0.00);\"zero\"", 7, "7.00"},
        // A value that shows as zero takes the zero section and never a lone minus sign.
        {"0.00;(0.00);\"zero\"", -0.001, "zero"},
        {"0.00", -0.001, "0.00"},
        {"0.00;(0.00)", -0.004, "0.00"},
        // An empty section falls back to the first, with a minus sign for negative values.
        {"0.00;;\"zero\"", -3, "-3.00"},
        {"0.00;;", 0, "0.00"},
        {"#,##0.00;-#,##0.00 'CR'", -1234.5, "-1,234.50 CR"},
    };
    for (const FloatCase& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.text))
            << c.format << " " << c.value;
}

TEST(FormatFloatPatterns, SeparatorsComeFromTheSettings) {
    TFormatSettings european = TFormatSettings::Invariant();
    // Patterns keep the point and comma as their own syntax; the settings only replace them in the
    // result.
    european.DecimalSeparator = u',';
    european.ThousandSeparator = u'.';
    EXPECT_EQ(FormatFloat("#,##0.00", 1234567.5, european), "1.234.567,50");
    EXPECT_EQ(FormatFloat("0.00E+00", 1234, european), "1,23E+03");
    // An empty pattern follows the settings too.
    EXPECT_EQ(FormatFloat("", 0.5, european), "0,5");
    TFormatSettings invariant = TFormatSettings::Invariant();
    EXPECT_EQ(FormatFloat("#,##0.00", 1234567.5, invariant), "1,234,567.50");
}

TEST(FormatFloatPatterns, BadPatternsRaise) {
    // One section too many, then quotes left open. The last pattern is refused although the value
    // 1 would use only its first section, so the whole pattern has to be checked.
    const char* bad[] = {"0;0;0;0", "'abc", "0.00 \"x", "0;'"};
    for (const char* format : bad)
        EXPECT_THROW(FormatFloat(QString::fromUtf8(format), 1), EConvertError) << format;
}

class MaskSettings : public testing::Test {
protected:
    // Runs after a failed assertion as well, so changed separators do not leak into later tests.
    void TearDown() override { FormatSettings = TFormatSettings::Invariant(); }
};

TEST_F(MaskSettings, FormatMaskTextPlacesCharacters) {
    // A mask holds the pattern, a flag and a blank character, split by semicolons. With flag 0 the
    // value carries no literals; with 1 it may carry them, and both phone rows give the same text.
    // Missing characters become spaces and surplus ones are dropped. The pair <> ends case
    // conversion, so aB under >L<>l gives AB.
    struct Case {
        const char* mask;
        const char* value;
        const char* text;
    } cases[] = {
        {"000-00-0000;0;_", "123456789", "123-45-6789"},
        {"(999) 000-0000;1;_", "(555) 123-4567", "(555) 123-4567"},
        {"(999) 000-0000;1;_", "5551234567", "(555) 123-4567"},
        {">LL<ll;0;_", "abCD", "ABcd"},
        {">L<>l;0;_", "aB", "AB"},
        {"!99/99/00;1;_", "12/31/99", "12/31/99"},
        {"00:00;1;_", "1230", "12:30"},
        {"\\(000\\);0;_", "12", "(12 )"},
        {"00_00;0;_", "1234", "12 34"},
        {"000;0", "12345", "123"},
        {"000", "12", "12 "},
        {"", "as is", "as is"},
        {"\\;00", "12", ";12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatMaskText(QString::fromUtf8(c.mask), QString::fromUtf8(c.value)),
                  QString::fromUtf8(c.text))
            << c.mask;
    // The slash and colon in a mask stand for the current separators, looked up in the global
    // settings when the text is formatted.
    FormatSettings.DateSeparator = u'.';
    FormatSettings.TimeSeparator = u'h';
    EXPECT_EQ(FormatMaskText("00/00;0;_", "1231"), "12.31");
    EXPECT_EQ(FormatMaskText("00:00;0;_", "0930"), "09h30");
}

} // namespace
