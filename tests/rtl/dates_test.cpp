/*
 * Checks the conversions between calendar parts, text and TDateTime, a number of days from
 * 1899-12-30 whose fraction is the time of day. The first tests compare the encoders with known
 * numbers; the text tests further down build their expected values with those encoders, so when
 * both groups fail, start with the encoders. Conversions without a settings argument read the
 * global FormatSettings, so a test that changes it uses the fixture that puts the invariant
 * settings back. Where a Try function rejects its input, the result variable holds a marker value
 * that must survive.
 */
#include "rtl/DateUtils.h"

#include <QtCore/QDate>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace vekora;

namespace {

class DateSettings : public testing::Test {
protected:
    // GoogleTest runs this after a failed assertion too, so German separators cannot reach later
    // tests that expect invariant text.
    void TearDown() override { FormatSettings = TFormatSettings::Invariant(); }
    // A European setup: day first, dots, 24-hour clock.
    static void useGerman() {
        FormatSettings.DateSeparator = u'.';
        // The slash is a placeholder for DateSeparator, so 7 November 2021 prints as 07.11.2021.
        FormatSettings.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        FormatSettings.LongTimeFormat = QStringLiteral("hh:nn:ss");
        FormatSettings.ShortTimeFormat = QStringLiteral("hh:nn");
        FormatSettings.DecimalSeparator = u',';
    }
};

// The row 1900-03-01 pins the February of 1900 at 28 days: 1 January is 2, 31 days later 1
// February is 33, and 28 more give 61. The rows for years 1 and 9999 are the two ends of the
// accepted range.
TEST(Dates, EncodeDateCountsDaysFrom18991230) {
    struct Case {
        int y, m, d;
        double serial;
    } cases[] = {
        {1899, 12, 30, 0},  {1899, 12, 31, 1},       {1900, 1, 1, 2},       {1899, 12, 29, -1},
        {1900, 3, 1, 61},   {1970, 1, 1, 25569},     {2000, 2, 29, 36585},  {2020, 2, 29, 43890},
        {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {1600, 3, 1, -109511},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
        int y, m, d;
        DecodeDate(c.serial, y, m, d);
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.serial;
    }
}

TEST(Dates, EncodeDateRejectsInvalidDates) {
    const int bad[][3] = {{2019, 2, 29}, {1900, 2, 29}, {2020, 2, 30}, {2020, 4, 31}, {2020, 0, 1},
                          {2020, 13, 1}, {2020, 1, 0},  {0, 1, 1},     {10000, 1, 1}, {-5, 1, 1}};
    for (const auto& b : bad) {
        TDateTime v = 123;
        EXPECT_FALSE(TryEncodeDate(b[0], b[1], b[2], v));
        EXPECT_EQ(v, 123);
        try {
            EncodeDate(b[0], b[1], b[2]);
            ADD_FAILURE() << b[0] << "-" << b[1] << "-" << b[2];
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "Invalid argument to date encode");
        }
    }
}

TEST(Dates, LeapYearsAndMonthLengths) {
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(2023));
    EXPECT_TRUE(IsLeapYear(1600));
    EXPECT_EQ(DaysInAMonth(2000, 2), 29);
    EXPECT_EQ(DaysInAMonth(1900, 2), 28);
    EXPECT_EQ(DaysInAMonth(2023, 12), 31);
    EXPECT_EQ(DaysInAMonth(2023, 11), 30);
    EXPECT_THROW(DaysInAMonth(2023, 13), EConvertError);
    EXPECT_THROW(DaysInAMonth(2023, 0), EConvertError);
}

TEST(Dates, TimeEncodingAndNegativeDates) {
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 60, 0, 0), EConvertError);
    EXPECT_THROW(EncodeTime(0, 0, 0, 1000), EConvertError);
    EXPECT_THROW(EncodeTime(-1, 0, 0, 0), EConvertError);
    int h, n, s, ms;
    // This time is 86399999/86400000 of a day, which a double holds only approximately, so
    // decoding has to round to the nearest millisecond; cutting off could give 998.
    DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, ms);
    EXPECT_EQ((QList<int>{h, n, s, ms}), (QList<int>{23, 59, 59, 999}));
    // Before 1899-12-30 the fraction is still the time of day: -1.25 is 1899-12-29 06:00.
    int y, m, d;
    DecodeDate(-1.25, y, m, d);
    DecodeTime(-1.25, h, n, s, ms);
    EXPECT_EQ((QList<int>{y, m, d, h, n}), (QList<int>{1899, 12, 29, 6, 0}));
    // The day is cut toward zero, not floored: -0.5 has day 0 and fraction 0.5, so it means noon
    // on 1899-12-30, just as 0.5 does.
    DecodeDate(-0.5, y, m, d);
    EXPECT_EQ((QList<int>{y, m, d}), (QList<int>{1899, 12, 30}));
    // A value a hair below midnight rounds to the next day, for date and time alike.
    DecodeDate(1 - 1e-10, y, m, d);
    // 1e-10 of a day is 8.64 microseconds, below half a millisecond. If the two functions rounded
    // differently, the pair would be off by a whole day.
    DecodeTime(1 - 1e-10, h, n, s, ms);
    EXPECT_EQ((QList<int>{y, m, d, h, n, s, ms}), (QList<int>{1899, 12, 31, 0, 0, 0, 0}));
}

TEST(Dates, OutOfRangeValuesRaise) {
    // 2958466 and -693594 lie one day outside the two limits. NaN compares false with every
    // number, so a plain test for too small or too large lets it through. Converting 1e300 to an
    // integer is undefined in C++, so the range check must come first.
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          1e300,
                          2958466,
                          -693594,
                          -1e18};
    for (double v : bad) {
        int y, m, d;
        EXPECT_THROW(DecodeDate(v, y, m, d), EConvertError) << v;
        EXPECT_THROW(DayOfWeek(v), EConvertError) << v;
        EXPECT_THROW(FormatDateTime("yyyy", v), EConvertError) << v;
    }
}

TEST(Dates, DayOfWeekStartsOnSunday) {
    EXPECT_EQ(DayOfWeek(0), 7);                      // 1899-12-30 was a Saturday
    EXPECT_EQ(DayOfWeek(1), 1);                      // Sunday
    EXPECT_EQ(DayOfWeek(-1), 6);                     // Friday
    EXPECT_EQ(DayOfWeek(-1.75), 6);                  // the time does not move the day
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 1)), 2); // a Monday
    EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);    // proleptic Gregorian Monday
    // A step of 37 days moves the weekday by 2 (37 = 5 * 7 + 2), so the loop meets all seven
    // weekdays on both sides of day 0.
    for (double day = -800; day < 800; day += 37) {
        const QDate q = QDate(1899, 12, 30).addDays(qint64(day));
        // Qt counts Monday as 1 and Sunday as 7; the remainder plus one turns that into Sunday 1
        // to Saturday 7, for example 6 % 7 + 1 = 7.
        EXPECT_EQ(DayOfWeek(day), q.dayOfWeek() % 7 + 1) << day;
    }
}

TEST(Dates, NowDateAndTimeAgree) {
    const TDateTime now = Now();
    const TDateTime today = Date();
    EXPECT_EQ(today, std::floor(today));
    EXPECT_GE(now, today);
    EXPECT_LT(now - today, 1.0001);
    const TDateTime t = Time();
    EXPECT_GE(t, 0);
    EXPECT_LT(t, 1);
    int y, m, d;
    DecodeDate(today, y, m, d);
    EXPECT_EQ(QDate(y, m, d), QDate::currentDate());
}

TEST(FormatDateTimeTokens, EveryToken) {
    const TDateTime dt = EncodeDate(2023, 3, 5) + EncodeTime(14, 7, 9, 45); // a Sunday
    // The run length picks the form of a token. A marker such as a/p switches h to the 12-hour
    // clock even when it follows the h, so the format has to be known beyond the hour before the
    // hour is written. The markers am/pm and a/p keep their own case; ampm takes its text from the
    // settings.
    struct Case {
        const char* format;
        const char* text;
    } cases[] = {
        {"d dd ddd dddd", "5 05 Sun Sunday"},
        {"ddddd", "3/5/2023"},
        {"dddddd", "Sunday, March 5, 2023"},
        {"m mm mmm mmmm", "3 03 Mar March"},
        {"yy yyyy y", "23 2023 23"},
        {"h hh n nn s ss", "14 14 7 07 9 09"},
        {"z zzz", "45 045"},
        {"t", "2:07 PM"},
        {"tt", "2:07:09 PM"},
        {"c", "3/5/2023 2:07:09 PM"},
        {"hh:mm", "14:07"}, // m after h is minutes
        {"h:m", "14:7"},
        {"hh' h 'mm", "14 h 07"}, // quoted text between keeps the minutes
        {"mm/dd hh", "03/05 14"},
        {"h:nn am/pm", "2:07 pm"},
        {"h:nn AM/PM", "2:07 PM"},
        {"h:nn a/p", "2:07 p"},
        {"hh:nn ampm", "02:07 PM"},
        {"'dd' \"mm\" yyyy", "dd mm 2023"},
        {"yyyy-mm-dd", "2023-03-05"},
        {"d.m.yy", "5.3.23"},
        {"DD/MM/YYYY HH:NN:SS", "05/03/2023 14:07:09"},
        {"x!q", "x!q"},
        {"dddddddd", "Sunday, March 5, 202305"}, // six for the long date, then two more
        {"", "3/5/2023 2:07:09 PM"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), dt), QString::fromUtf8(c.text)) << c.format;
}

TEST(FormatDateTimeTokens, TwelveHourClockEdges) {
    struct Case {
        int hour;
        const char* text;
    } cases[] = {{0, "12 AM"}, {1, "1 AM"}, {11, "11 AM"}, {12, "12 PM"}, {13, "1 PM"}, {23, "11 PM"}};
    for (const Case& c : cases) EXPECT_EQ(FormatDateTime("h ampm", EncodeTime(c.hour, 0, 0, 0)), c.text);
    EXPECT_EQ(FormatDateTime("hh", EncodeTime(0, 0, 0, 0)), "00");
}

TEST(FormatDateTimeTokens, SettingsSupplyNamesAndSeparators) {
    TFormatSettings s = TFormatSettings::Invariant();
    s.DateSeparator = u'-';
    s.TimeSeparator = u'.';
    s.LongMonthNames[0] = QStringLiteral("Januar");
    s.TimeAMString = QStringLiteral("vorm.");
    const TDateTime dt = EncodeDate(2024, 1, 2) + EncodeTime(9, 5, 0, 0);
    // Passing s makes this call ignore the global settings: the slash becomes a dash, the colon a
    // dot, and ampm the changed morning text.
    EXPECT_EQ(FormatDateTime("d/m/yyyy h:nn mmmm ampm", dt, s), "2-1-2024 9.05 Januar vorm.");
    // Formats that name themselves stop instead of recursing without end.
    s.ShortDateFormat = QStringLiteral("c");
    EXPECT_NO_THROW(FormatDateTime("c", dt, s));
}

TEST(FormatDateTimeTokens, UnterminatedQuoteRaises) {
    EXPECT_THROW(FormatDateTime("yyyy 'abc", 0), EConvertError);
    EXPECT_THROW(FormatDateTime("\"", 0), EConvertError);
}

TEST(DateText, ToStrUsesTheSettings) {
    EXPECT_EQ(DateToStr(0), "12/30/1899");
    EXPECT_EQ(DateToStr(-1.25), "12/29/1899");
    EXPECT_EQ(TimeToStr(-1.25), "6:00:00 AM");
    EXPECT_EQ(TimeToStr(0), "12:00:00 AM");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2020, 2, 29)), "2/29/2020"); // midnight: no time
    EXPECT_EQ(DateTimeToStr(EncodeDate(2020, 2, 29) + EncodeTime(13, 5, 7, 0)), "2/29/2020 1:05:07 PM");
}

TEST_F(DateSettings, StrToDateFollowsTheShortDateOrder) {
    EXPECT_EQ(StrToDate("2/29/2020"), EncodeDate(2020, 2, 29));
    EXPECT_EQ(StrToDate(" 12/30/1899 "), 0);
    EXPECT_EQ(StrToDate("2020-02-29"), EncodeDate(2020, 2, 29)); // four-digit first part: a year
    EXPECT_EQ(StrToDate("1/2/0099"), EncodeDate(99, 1, 2));      // four digits: no century window
    const int year = QDate::currentDate().year();
    EXPECT_EQ(StrToDate("3/4"), EncodeDate(year, 3, 4));
    useGerman();
    EXPECT_EQ(StrToDate("29.02.2020"), EncodeDate(2020, 2, 29));
    // Day first now, so the same digits mean 3 April, and the closing dot is accepted.
    EXPECT_EQ(StrToDate("3.4."), EncodeDate(year, 4, 3));
    FormatSettings.ShortDateFormat = QStringLiteral("yyyy/mm/dd");
    EXPECT_EQ(StrToDate("2020.02.29"), EncodeDate(2020, 2, 29));
}

TEST_F(DateSettings, TwoDigitYearsUseTheCenturyWindow) {
    const int year = QDate::currentDate().year();
    // The pivot is the earliest year a two-digit year may mean. In 2030 with a window of 50 it is
    // 1980: 99 becomes 1999, while 75 first gives 1975, lies below the pivot and moves up to 2075.
    const int pivot = year - FormatSettings.TwoDigitYearCenturyWindow;
    for (int yy : {0, 10, 49, 50, 75, 99}) {
        int expected = pivot / 100 * 100 + yy;
        if (expected < pivot) expected += 100;
        int y, m, d;
        DecodeDate(StrToDate(QStringLiteral("1/2/%1").arg(yy, 2, 10, QChar(u'0'))), y, m, d);
        EXPECT_EQ(y, expected) << yy;
        EXPECT_GT(y, year - 51);
        EXPECT_LE(y, year + 50);
    }
}

TEST_F(DateSettings, BadDateTextRaises) {
    const char* bad[] = {"",           "abc",        "2/30/2020", "13/1/2020", "1/1/2020x", "1//2020",
                         "1/1/2020/5", "99999999/1", "1/1/10000", "0/1/2020",  "1",         "/1/2020"};
    for (const char* text : bad) {
        TDateTime v = 7;
        EXPECT_FALSE(TryStrToDate(QString::fromUtf8(text), v)) << text;
        EXPECT_EQ(v, 7) << text;
    }
    useGerman();
    try {
        StrToDate("31/02/2020");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'31/02/2020' is not a valid date");
    }
}

TEST_F(DateSettings, StrToTimeReadsHoursMinutesSecondsAndMarkers) {
    // 12 AM is hour 0, 12 PM stays 12, and other PM hours gain 12. The fraction is decimal, so .5
    // means 500 ms, not 5.
    struct Case {
        const char* text;
        int h, n, s, ms;
    } cases[] = {
        {"13:05", 13, 5, 0, 0},      {"1:05:07", 1, 5, 7, 0},   {" 23:59:59.999 ", 23, 59, 59, 999},
        {"1:02:03.5", 1, 2, 3, 500}, {"1:05 PM", 13, 5, 0, 0},  {"12:00 am", 0, 0, 0, 0},
        {"12:30 PM", 12, 30, 0, 0},  {"PM 3:15", 15, 15, 0, 0}, {"7 pm", 19, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(StrToTime(QString::fromUtf8(c.text)), EncodeTime(c.h, c.n, c.s, c.ms)) << c.text;
    // A bare 13 is refused since a single number needs a marker, as in 7 pm. With a marker the
    // hour must be 1 to 12, which rules out 13:00 PM and 0:30 AM.
    const char* bad[] = {"",        "13",         "24:00", "12:60", "13:00 PM",
                         "0:30 AM", "1:2:3.1234", "1:2:",  "x",     "1:2 XM"};
    for (const char* text : bad) {
        TDateTime v = 7;
        EXPECT_FALSE(TryStrToTime(QString::fromUtf8(text), v)) << text;
        EXPECT_EQ(v, 7) << text;
    }
    EXPECT_THROW(StrToTime("25:00"), EConvertError);
}

TEST_F(DateSettings, StrToDateTimeCombinesBothParts) {
    EXPECT_DOUBLE_EQ(StrToDateTime("2/29/2020 1:05:07 PM"),
                     EncodeDate(2020, 2, 29) + EncodeTime(13, 5, 7, 0));
    EXPECT_DOUBLE_EQ(StrToDateTime("2/29/2020"), EncodeDate(2020, 2, 29));
    EXPECT_DOUBLE_EQ(StrToDateTime("13:30"), EncodeTime(13, 30, 0, 0));
    EXPECT_DOUBLE_EQ(StrToDateTime("2020-02-29T13:30:15.250"),
                     EncodeDate(2020, 2, 29) + EncodeTime(13, 30, 15, 250));
    // Before the base date the time still counts forward within its day.
    const TDateTime early = StrToDateTime("12/29/1899 6:00");
    // The time is taken away from a negative day: -1 - 0.25. Adding it would give -0.75, which
    // decodes as 18:00 on 1899-12-30.
    EXPECT_DOUBLE_EQ(early, -1.25);
    EXPECT_EQ(DateTimeToStr(early), "12/29/1899 6:00:00 AM");
    TDateTime v = 3;
    EXPECT_FALSE(TryStrToDateTime("2/29/2020 25:00", v));
    EXPECT_FALSE(TryStrToDateTime("2/29/2020 x", v));
    EXPECT_EQ(v, 3);
    EXPECT_THROW(StrToDateTime("nonsense"), EConvertError);
    // Round trip through the text of every part.
    useGerman();
    // Whole seconds are used because the long time format prints no milliseconds, so they would be
    // lost on the way back. Adding the time is correct here because the day is positive.
    const TDateTime dt = EncodeDate(2021, 11, 7) + EncodeTime(8, 9, 10, 0);
    EXPECT_EQ(DateTimeToStr(dt), "07.11.2021 08:09:10");
    EXPECT_DOUBLE_EQ(StrToDateTime(DateTimeToStr(dt)), dt);
}

} // namespace
