// Format: specifiers, argument kinds, settings and malformed patterns.

#include "rtl/Format.h"
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <limits>

using namespace vekora;

namespace {

struct FormatCase {
    // Source line of the table row; all rows run through one loop, so a failure would otherwise
    // point only at the loop.
    int line;
    const char* format;
    // The kind of each argument matters, not just its value: "%f" refuses the integer 1 and "%d"
    // refuses 1.5. Width matters too: "%x" of an int -1 gives 8 digits, of a 64-bit -1 it gives
    // 16.
    std::vector<Variant> args;
    const char* expected; // nullptr: EConvertError expected
};

// Expands inside each row, so it yields that row's own line number. It is undefined right after
// the table, to keep so short a macro name away from later code.
#define R __LINE__

// clang-format off
const FormatCase kFormatCases[] = {
    {R, "plain", {}, "plain"},
    {R, "100%%", {}, "100%"},
    {R, "%d", {42}, "42"},
    {R, "%d", {-42}, "-42"},
    {R, "%5d|%-5d|", {42, 42}, "   42|42   |"},
    {R, "%.4d", {-42}, "-0042"},
    {R, "%d", {Variant(9223372036854775807LL)}, "9223372036854775807"},
    {R, "%d", {Variant::FromObject(5)}, "5"},
    {R, "%d", {Variant::Null()}, "0"},  // Unassigned and Null count as the integer 0
    {R, "%u", {-1}, "4294967295"},
    {R, "%u", {Variant(-1LL)}, "18446744073709551615"},
    {R, "%x", {255}, "FF"},
    {R, "%.4x", {255}, "00FF"},
    {R, "%x", {-1}, "FFFFFFFF"},
    {R, "%X", {Variant(-1LL)}, "FFFFFFFFFFFFFFFF"},
    {R, "%p", {Variant::FromObject(255)}, "00000000000000FF"},
    {R, "%s", {"abc"}, "abc"},
    {R, "%.2s", {"abc"}, "ab"},
    {R, "[%6s][%-6s]", {"abc", "abc"}, "[   abc][abc   ]"},
    {R, "%S", {"x"}, "x"},
    {R, "%f", {1234.5}, "1234.50"},
    {R, "%2.2f", {1234.5}, "1234.50"},
    {R, "%.0f", {2.5}, "2"},             // halves go to the even neighbour
    {R, "%.0f", {3.5}, "4"},
    {R, "%.2f", {2.675}, "2.68"},        // the decimal 2.675, not its binary neighbour
    {R, "%.1f", {-0.04}, "0.0"},         // no sign on a value that rounds to zero
    {R, "%.3f", {0.0005}, "0.000"},
    {R, "%.3f", {0.0015}, "0.002"},
    {R, "%10.3f|", {-3.14159}, "    -3.142|"},
    {R, "%.20f", {0.1}, "0.10000000000000000555"}, // beyond 15 digits: the binary value's own digits
    {R, "%.15f", {2.718281828459045}, "2.718281828459045"},
    {R, "%.20f", {1.0 / 3}, "0.33333333333333331483"},
    {R, "%.17e", {1.0 / 3}, "3.3333333333333331E-001"},
    {R, "%.20n", {1234.5678}, "1,234.56780000000003383320"},
    {R, "%.20f", {-1e-30}, "0.00000000000000000000"},
    {R, "%f", {Variant::FromCurrency(12345)}, "1.23"},
    {R, "%f", {Variant::FromDate(1.5)}, "1.50"},
    {R, "%n", {1234567.891}, "1,234,567.89"},
    {R, "%.0n", {-999.5}, "-1,000"},
    {R, "%n", {123.0}, "123.00"},
    {R, "%e", {1234.5}, "1.23450000000000E+003"},
    {R, "%.3e", {-0.00012345}, "-1.23E-004"},
    {R, "%.1e", {5.0}, "5E+000"},
    {R, "%e", {0.0}, "0.00000000000000E+000"},
    {R, "%g", {1234.5}, "1234.5"},
    {R, "%g", {0.1}, "0.1"},
    {R, "%g", {1e20}, "1E20"},
    {R, "%g", {1.5e-7}, "1.5E-7"},
    {R, "%.3g", {1234.5}, "1.23E3"},
    {R, "%.3g", {0.00012345}, "0.000123"},
    {R, "%g", {0.0}, "0"},
    {R, "%m", {1234.5}, "$1,234.50"},
    {R, "%m", {-1234.5}, "($1,234.50)"},
    {R, "%.0m", {7.0}, "$7"},
    {R, "%f", {std::numeric_limits<double>::infinity()}, "INF"},
    {R, "%6f", {std::nan("")}, "   NAN"},
    // Indexes, and "*" for width and precision.
    {R, "%1:s %0:s %s", {"a", "b", "c"}, "b a b"},
    {R, "%2:s%s", {"a", "b", "c"}, nullptr},
    {R, "%*d|", {5, 42}, "   42|"},
    {R, "%*d|", {-5, 42}, "42   |"},
    {R, "%.*f", {1, 2.25}, "2.2"},
    {R, "%*.*f", {8, 3, 3.14159}, "   3.142"},
    {R, "%*:s", {1, "x", "y"}, "x"},
    // Mismatches and malformed patterns.
    {R, "%d", {1.5}, nullptr},
    {R, "%d", {"1"}, nullptr},
    {R, "%d", {true}, nullptr},
    {R, "%s", {1}, nullptr},
    {R, "%s", {Variant::Null()}, nullptr},
    {R, "%f", {1}, nullptr},
    {R, "%f", {"1.5"}, nullptr},
    {R, "%d %d", {1}, nullptr},
    {R, "%", {1}, nullptr},
    {R, "%5", {1}, nullptr},
    {R, "%.f", {1.0}, nullptr},
    {R, "%q", {1}, nullptr},
    {R, "%*d", {"x", 1}, nullptr},
    {R, "%99999999999d", {1}, nullptr},
    {R, "%200000d", {1}, nullptr},
    {R, "%.200000f", {1.0}, nullptr},
    {R, "%*d", {1000000, 1}, nullptr},
};
// clang-format on
#undef R

// Some rows need tracing. An explicit index also moves the place where the next specifier goes on:
// "%1:s %0:s %s" takes b, then a, then argument 1 again, giving "b a b", while "%2:s%s" would need
// a fourth argument and fails. A star takes its number from the argument list first, so "%*:s"
// with 1, "x", "y" reads index 1 and prints "x". For "%e" the precision counts all significant
// digits, not decimals: "%.3e" gives "-1.23E-004".
TEST(Format, TableOfSpecifiers) {
    for (const FormatCase& c : kFormatCases) {
        SCOPED_TRACE(testing::Message() << "table line " << c.line << ": " << c.format);
        try {
            const QString got = Format(QString::fromUtf8(c.format), c.args);
            if (c.expected)
                EXPECT_EQ(got.toStdString(), c.expected);
            else
                ADD_FAILURE() << "expected EConvertError, got " << got.toStdString();
        } catch (const EConvertError& e) {
            // A row without expected text passes by arriving here. An exception of another type is
            // not caught and fails the test.
            if (c.expected) ADD_FAILURE() << "unexpected EConvertError: " << e.what();
        }
    }
}

// With 15 or more decimals a double shows the digits the C library prints for it, not 15 significant
// digits padded with zeros.
TEST(Format, ManyDecimalsAreTheCLibrarysDigits) {
    const double values[] = {2.718281828459045,   1.0 / 3,   0.1,         -2.0 / 3,
                             3.141592653589793,   1234.5678, -98765.4321, 1e15 + 0.3,
                             123456789.123456789, 0.5,       7.0,         1e-3 / 7};
    for (const double value : values)
        for (const int decimals : {15, 16, 20, 25}) {
            // Large enough for the longest case: 1e15 + 0.3 with 25 decimals takes 16 + 1 + 25 =
            // 42 characters.
            char expected[128];
            std::snprintf(expected, sizeof expected, "%.*f", decimals, value);
            // The star uses up the first argument as the precision, so decimals must come before
            // value.
            EXPECT_EQ(Format(QStringLiteral("%.*f"), {decimals, value}).toStdString(), expected)
                << value << " with " << decimals << " decimals";
        }
}

TEST(Format, ErrorMessagesNameThePattern) {
    try {
        Format(QStringLiteral("%d"), {"text"});
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Format '%d' invalid or incompatible with argument"));
    }
    try {
        // The first specifier uses up the only argument and the second finds none. This message
        // differs from the one for a wrong kind of argument, and both quote the whole pattern, not
        // the specifier that failed.
        Format(QStringLiteral("%s and %s"), {"one"});
        FAIL() << "no exception";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No argument for format '%s and %s'"));
    }
}

TEST(Format, FollowsTheSettings) {
    TFormatSettings s = TFormatSettings::Invariant();
    s.DecimalSeparator = u',';
    s.ThousandSeparator = u'.';
    s.CurrencyString = QStringLiteral("EUR");
    // Used by "%m" when the pattern gives no precision: 1234.56 is rounded to 1.234,6. "%n" and
    // "%f" keep their two decimals.
    s.CurrencyDecimals = 1;
    s.CurrencyFormat = 3;
    // Negative amounts have a layout of their own, chosen apart from CurrencyFormat: 8 is minus,
    // amount, space, currency.
    s.NegCurrFormat = 8;
    EXPECT_EQ(Format(QStringLiteral("%n|%f|%e"), {1234.5, 2.5, 2.5}, s),
              QStringLiteral("1.234,50|2,50|2,50000000000000E+000"));
    EXPECT_EQ(Format(QStringLiteral("%m"), {1234.56}, s), QStringLiteral("1.234,6 EUR"));
    EXPECT_EQ(Format(QStringLiteral("%m"), {-1234.56}, s), QStringLiteral("-1.234,6 EUR"));

    // Every negative currency layout.
    s = TFormatSettings::Invariant();
    // The position in this array is the NegCurrFormat value under test, so the order must not
    // change: entry 5 is "-1.50$" and entry 8 is "-1.50 $". The settings were reset just before,
    // which brings back "$", the point and two decimals.
    const char* negative[16] = {"($1.50)", "-$1.50",  "$-1.50",   "$1.50-",  "(1.50$)", "-1.50$",
                                "1.50-$",  "1.50$-",  "-1.50 $",  "-$ 1.50", "1.50 $-", "$ 1.50-",
                                "$ -1.50", "1.50- $", "($ 1.50)", "(1.50 $)"};
    for (int i = 0; i < 16; ++i) {
        s.NegCurrFormat = quint8(i);
        EXPECT_EQ(Format(QStringLiteral("%m"), {-1.5}, s).toStdString(), negative[i])
            << "NegCurrFormat " << i;
    }
    const char* positive[4] = {"$1.50", "1.50$", "$ 1.50", "1.50 $"};
    // NegCurrFormat is still 15 from the loop above; a positive amount must not be affected by it.
    for (int i = 0; i < 4; ++i) {
        s.CurrencyFormat = quint8(i);
        EXPECT_EQ(Format(QStringLiteral("%m"), {1.5}, s).toStdString(), positive[i])
            << "CurrencyFormat " << i;
    }
}

TEST(Format, ScriptArrayArguments) {
    EXPECT_EQ(FormatVarArray(QStringLiteral("%s=%d"), VarArrayOf({"n", 3})), QStringLiteral("n=3"));
    // The bounds run from 5 to 6, so arguments have to be counted from the array's lower bound:
    // element 5 feeds "%.1f" and element 6 feeds "%s".
    Variant shifted = VarArrayCreate({5, 6}, varVariant);
    shifted.SetElement({5}, 1.5);
    shifted.SetElement({6}, "x");
    EXPECT_EQ(FormatVarArray(QStringLiteral("%.1f%s"), shifted), QStringLiteral("1.5x"));
    // A value that is not an array counts as a list of one argument.
    EXPECT_EQ(FormatVarArray(QStringLiteral("%d"), Variant(7)), QStringLiteral("7"));
    // Two pairs of bounds make a two-dimensional array. It holds a single unassigned element,
    // which "%d" alone would print as 0, so the error comes from the shape and not from the value.
    EXPECT_THROW(FormatVarArray(QStringLiteral("%d"), VarArrayCreate({0, 0, 0, 0}, varVariant)),
                 EConvertError);
}

} // namespace
