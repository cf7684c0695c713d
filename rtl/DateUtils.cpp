/*
 * Converts between calendar dates, clock times, text and a TDateTime, a double that counts days
 * with the time of day as its fraction. Output runs through decode, which splits the value into
 * day and milliseconds and then into fields, and formatInto, which walks a pattern over those
 * fields. Input runs through a TDateScanner whose position scanDate and scanTime share; they hand
 * the numbers they find to TryEncodeDate and TryEncodeTime, where ranges are checked. The Try
 * routines report bad text or fields by returning false, and their counterparts turn that into
 * EConvertError.
 */
#include "rtl/DateUtils.h"

#include <QtCore/QDateTime>
#include <cmath>

namespace vekora {

namespace {
namespace DateUtilsImpl {

// 24 * 60 * 60 * 1000, the factor between the fraction of a TDateTime and whole milliseconds.
constexpr qint64 MSecsPerDay = 86400000;
// Serial numbers of 0001-01-01 and 9999-12-31, the range every routine here accepts.
constexpr qint64 MinDateSerial = -693593;
constexpr qint64 MaxDateSerial = 2958465;
// Serial 0 is 1899-12-30. The civil routines count from 1970 instead, so this offset is added
// after daysFromCivil and subtracted before civilFromDays.
constexpr qint64 UnixEpochSerial = 25569; // 1970-01-01

// Days since 1970-01-01 of a proleptic Gregorian date.
qint64 daysFromCivil(qint64 y, int m, int d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the end of its year, where it shifts no later month.
    y -= m <= 2;
    // Division truncates toward zero, so a negative year is moved down first to land in the
    // 400-year era that contains it.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    // Day of the March-based year; (153 * mp + 2) / 5 gives the days before month mp, with March
    // as 0. For 1 January mp is 10 and the result is 1532 / 5 = 306.
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146097 days, and 719468 is the distance from 0000-03-01 to 1970-01-01. Traced for
    // 1970-01-01: era 4, year 369 of the era, day 135080 of the era, and 584388 + 135080 - 719468
    // = 0.
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil, working back through era, year of the era and day of the
// March-based year. A change to the constants or the March start in one must be matched in the
// other.
void civilFromDays(qint64 z, int& year, int& month, int& day) {
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    // Takes out the leap days passed so far so that a plain division by 365 gives the year. For
    // day 135080 of an era this is (135080 - 92 + 3 - 0) / 365 = 369.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    // Undoes the March start: January and February go back to the following calendar year.
    year = int(yoe + era * 400 + (month <= 2));
}

// A date-time split into whole days (sign kept) and milliseconds of the day, rounded to the
// millisecond. The fraction of a negative value is still the time of day: -1.25 is day -1, 06:00.
struct TTimeStamp {
    // Carries the sign of the value, while MSec runs from 0 to 86399999. For values between -1 and
    // 0 the sign is lost, so -0.25 and 0.25 both mean day 0 at 06:00.
    qint64 Day = 0;
    qint64 MSec = 0;
};

// The loose magnitude test comes first because NaN, infinity or a huge number must not reach the
// conversion to qint64. The exact range can be tested only once the day is known.
TTimeStamp toTimeStamp(TDateTime value) {
    if (!std::isfinite(value) || std::fabs(value) > double(MaxDateSerial - MinDateSerial + 2))
        throw EConvertError(QStringLiteral("Date value %1 is out of range").arg(value));
    // Rounding the whole value before splitting it lets a carry reach the day: 0.9999999999
    // becomes 86400000 ms, which is day 1 at 00:00, not an impossible hour 24.
    const qint64 total = qint64(std::nearbyint(std::fabs(value) * double(MSecsPerDay)));
    TTimeStamp ts;
    ts.Day = total / MSecsPerDay;
    if (value < 0) ts.Day = -ts.Day;
    ts.MSec = total % MSecsPerDay;
    // Tested after rounding, so a value within half a millisecond of the day after 9999-12-31 is
    // refused too.
    if (ts.Day < MinDateSerial || ts.Day > MaxDateSerial)
        throw EConvertError(QStringLiteral("Date value %1 is out of range").arg(value));
    return ts;
}

// The fields of one moment as the formatter needs them. DayOfWeek runs from 1 for Sunday to 7 for
// Saturday, so the day name tables are indexed with DayOfWeek - 1.
struct TDecoded {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0, MSec = 0;
    int DayOfWeek = 0;
    bool HasTime = false;
};

TDecoded decode(TDateTime value) {
    const TTimeStamp ts = toTimeStamp(value);
    TDecoded d;
    civilFromDays(ts.Day - UnixEpochSerial, d.Year, d.Month, d.Day);
    d.Hour = int(ts.MSec / 3600000);
    d.Min = int(ts.MSec / 60000 % 60);
    d.Sec = int(ts.MSec / 1000 % 60);
    d.MSec = int(ts.MSec % 1000);
    // The remainder of a negative day is negative, hence the added 7 and second remainder. Day 0
    // gives (-1 + 7) % 7 + 1 = 7, a Saturday.
    d.DayOfWeek = int(((ts.Day - 1) % 7 + 7) % 7) + 1; // day 1 (1899-12-31) was a Sunday
    // Judged after rounding, so a fraction of less than half a millisecond counts as midnight and
    // the "c" format leaves the time out.
    d.HasTime = ts.MSec != 0;
    return d;
}

// Fills with zeros on the left up to width and does not cut longer numbers: year 5 at width 4
// gives "0005".
QString padded(int value, int width) {
    return QString::number(value).rightJustified(width, u'0');
}

bool isQuote(QChar c) {
    return c == u'\'' || c == u'"';
}

// Whether an am/pm marker follows position from (outside quoted text): it makes h and hh 12-hour.
bool amPmFollows(const QString& fmt, qsizetype from) {
    for (qsizetype i = from; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        if (isQuote(c)) {
            const qsizetype close = fmt.indexOf(c, i + 1);
            // An unclosed quote hides the rest of the pattern here; formatInto raises the error
            // when it gets to that quote.
            if (close < 0) return false;
            i = close;
            continue;
        }
        if (c == u'a' || c == u'A') {
            const QStringView rest = QStringView(fmt).mid(i);
            if (rest.startsWith(u"am/pm", Qt::CaseInsensitive) ||
                rest.startsWith(u"a/p", Qt::CaseInsensitive) || rest.startsWith(u"ampm", Qt::CaseInsensitive))
                return true;
        }
    }
    return false;
}

// Counts how often the letter at i repeats, ignoring case, so "Dd" is a run of 2. The caller must
// pass an index inside fmt.
qsizetype runLength(const QString& fmt, qsizetype i) {
    const QChar c = fmt[i].toUpper();
    qsizetype n = 1;
    while (i + n < fmt.size() && fmt[i + n].toUpper() == c) ++n;
    return n;
}

// Appends dt to out as fmt describes. Each pass of the loop handles one quoted text, one run of a
// field letter or one plain character, and must advance i. Fields with a longest form consume just
// that much of a run, so seven d's give the long date followed by the day number.
void formatInto(QString& out, const QString& fmt, const TDecoded& dt, const TFormatSettings& s, int depth) {
    // Formats nest (c holds the short date format); settings that name themselves stop here.
    if (depth > 2) return;
    // Set by an hour field so that a following "m" or "mm" means minutes, as in "hh:mm".
    // Separators, quoted text and plain characters leave it set; other fields clear it, so in
    // "hh:nn mm" the last field is the month.
    bool afterHour = false;
    qsizetype i = 0;
    const qsizetype n = fmt.size();
    while (i < n) {
        const QChar c = fmt[i];
        if (isQuote(c)) {
            const qsizetype close = fmt.indexOf(c, i + 1);
            if (close < 0)
                throw EConvertError(
                    QStringLiteral("Unterminated quoted text in date format \"%1\"").arg(fmt));
            out += QStringView(fmt).mid(i + 1, close - i - 1);
            i = close + 1;
            continue;
        }
        const qsizetype count = runLength(fmt, i);
        switch (c.toUpper().unicode()) {
        case u'C':
            // The nested pattern is read with its own afterHour state and a greater depth. The
            // pattern given by the caller has depth 0, and two further levels are written before
            // the recursion stops.
            formatInto(out, s.ShortDateFormat, dt, s, depth + 1);
            if (dt.HasTime) {
                out += u' ';
                formatInto(out, s.LongTimeFormat, dt, s, depth + 1);
            }
            i += count;
            afterHour = false;
            break;
        case u'D': {
            const qsizetype used = qMin<qsizetype>(count, 6);
            switch (used) {
            case 1: out += QString::number(dt.Day); break;
            case 2: out += padded(dt.Day, 2); break;
            case 3: out += s.ShortDayNames[dt.DayOfWeek - 1]; break;
            case 4: out += s.LongDayNames[dt.DayOfWeek - 1]; break;
            case 5: formatInto(out, s.ShortDateFormat, dt, s, depth + 1); break;
            default: formatInto(out, s.LongDateFormat, dt, s, depth + 1); break;
            }
            i += used;
            afterHour = false;
            break;
        }
        case u'M': {
            // Three or more letters mean a month name even straight after an hour.
            if (afterHour && count <= 2) {
                out += count == 1 ? QString::number(dt.Min) : padded(dt.Min, 2);
                i += count;
            } else {
                const qsizetype used = qMin<qsizetype>(count, 4);
                switch (used) {
                case 1: out += QString::number(dt.Month); break;
                case 2: out += padded(dt.Month, 2); break;
                case 3: out += s.ShortMonthNames[dt.Month - 1]; break;
                default: out += s.LongMonthNames[dt.Month - 1]; break;
                }
                i += used;
            }
            afterHour = false;
            break;
        }
        case u'Y':
            // One or two letters give the last two digits of the year, three or more give four
            // digits: 2005 is "05" or "2005".
            out += count <= 2 ? padded(dt.Year % 100, 2) : padded(dt.Year, 4);
            i += count;
            afterHour = false;
            break;
        case u'H': {
            const qsizetype used = qMin<qsizetype>(count, 2);
            int hour = dt.Hour;
            // The look-ahead covers the current pattern alone, so a marker in an outer pattern
            // does not change hours written through a nested "t" or "c".
            if (amPmFollows(fmt, i + used)) {
                // Midnight and noon are both 12 on this clock: 0 becomes 12, 12 becomes 0 and then
                // 12, and 13 becomes 1.
                hour %= 12;
                if (hour == 0) hour = 12;
            }
            out += used == 1 ? QString::number(hour) : padded(hour, 2);
            i += used;
            afterHour = true;
            break;
        }
        case u'N':
        case u'S': {
            const qsizetype used = qMin<qsizetype>(count, 2);
            const int value = c.toUpper() == u'N' ? dt.Min : dt.Sec;
            out += used == 1 ? QString::number(value) : padded(value, 2);
            i += used;
            afterHour = false;
            break;
        }
        case u'Z':
            // Fewer than three letters give the plain number, so 5 ms is "5" with "z" and "005"
            // with "zzz".
            out += count >= 3 ? padded(dt.MSec, 3) : QString::number(dt.MSec);
            i += count;
            afterHour = false;
            break;
        case u'T': {
            const qsizetype used = qMin<qsizetype>(count, 2);
            formatInto(out, used == 1 ? s.ShortTimeFormat : s.LongTimeFormat, dt, s, depth + 1);
            i += used;
            afterHour = false;
            break;
        }
        case u'A': {
            const QStringView rest = QStringView(fmt).mid(i);
            const bool pm = dt.Hour >= 12;
            if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
                // The marker keeps the letter case the pattern gives it.
                out += pm ? rest.mid(3, 2) : rest.mid(0, 2);
                i += 5;
            } else if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
                out += pm ? rest.mid(2, 1) : rest.mid(0, 1);
                i += 3;
            } else if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
                out += pm ? s.TimePMString : s.TimeAMString;
                i += 4;
            } else {
                // An "a" that starts no marker is plain text. It leaves this case before afterHour
                // is cleared, like the characters of the default case.
                out += c;
                ++i;
                break;
            }
            afterHour = false;
            break;
        }
        case u'/':
            out += s.DateSeparator;
            ++i;
            break;
        case u':':
            out += s.TimeSeparator;
            ++i;
            break;
        default:
            out += c;
            ++i;
            break;
        }
    }
}

// Parsing of dates and times ------------------------------------------------------------------------

struct TDateScanner {
    // Text and Settings are references, so both must outlive the scanner. Pos is moved by whatever
    // reads successfully, and a failed read of a number may have moved it too.
    const QString& Text;
    const TFormatSettings& Settings;
    qsizetype Pos = 0;

    void skipBlanks() {
        while (Pos < Text.size() && (Text[Pos] == u' ' || Text[Pos] == u'\t')) ++Pos;
    }
    bool atEnd() const { return Pos >= Text.size(); }
    // Up to 9 digits, so that no value overflows; digits gives how many were read.
    bool number(int& value, int& digits) {
        value = 0;
        digits = 0;
        while (Pos < Text.size() && Text[Pos] >= u'0' && Text[Pos] <= u'9') {
            // A tenth digit makes the read fail instead of being left over as the start of another
            // number.
            if (digits == 9) return false;
            value = value * 10 + (Text[Pos].unicode() - u'0');
            ++digits;
            ++Pos;
        }
        return digits > 0;
    }
    bool dateSeparator() {
        if (Pos >= Text.size()) return false;
        const QChar c = Text[Pos];
        if (c == Settings.DateSeparator || c == u'/' || c == u'-' || c == u'.') {
            ++Pos;
            return true;
        }
        return false;
    }
    bool timeSeparator() {
        if (Pos < Text.size() && (Text[Pos] == Settings.TimeSeparator || Text[Pos] == u':')) {
            ++Pos;
            return true;
        }
        return false;
    }
    // 0 none, 1 am, 2 pm.
    int amPm() {
        const QStringView rest = QStringView(Text).mid(Pos);
        const QString candidates[4] = {Settings.TimeAMString, Settings.TimePMString, QStringLiteral("AM"),
                                       QStringLiteral("PM")};
        // The settings' own markers are tried before the English ones. Even positions in the table
        // are the morning markers, which the return value relies on, and empty markers are skipped
        // because they would match at any place.
        for (int k = 0; k < 4; ++k) {
            if (!candidates[k].isEmpty() && rest.startsWith(candidates[k], Qt::CaseInsensitive)) {
                Pos += candidates[k].size();
                return k % 2 == 0 ? 1 : 2;
            }
        }
        return 0;
    }
};

enum class TDateOrder { MDY, DMY, YMD };

// Collects the first appearance of each of D, M and Y outside quotes; the first one found decides
// the order. "dd/mm/yyyy" gives DMY, and a format without these letters gives MDY.
TDateOrder dateOrder(const QString& shortDateFormat) {
    QString letters;
    for (qsizetype i = 0; i < shortDateFormat.size(); ++i) {
        const QChar c = shortDateFormat[i];
        if (isQuote(c)) {
            const qsizetype close = shortDateFormat.indexOf(c, i + 1);
            if (close < 0) break;
            i = close;
            continue;
        }
        const QChar u = c.toUpper();
        if ((u == u'D' || u == u'M' || u == u'Y') && !letters.contains(u)) letters += u;
    }
    if (letters.startsWith(u'Y')) return TDateOrder::YMD;
    if (letters.startsWith(u'D')) return TDateOrder::DMY;
    return TDateOrder::MDY;
}

// Two-digit years fall in the century window that ends TwoDigitYearCenturyWindow years from now.
int expandYear(int year, int digits, const TFormatSettings& s) {
    if (digits > 2 || year >= 100) return year;
    // First year of the hundred-year window. With a current year of 2024 and a setting of 50 the
    // pivot is 1974: 80 becomes 1980, while 30 becomes 1930, lies before the pivot and moves on to
    // 2030. Years typed with more than two digits are kept, so "0030" is year 30.
    int pivot = QDate::currentDate().year() - s.TwoDigitYearCenturyWindow;
    year += pivot / 100 * 100;
    if (s.TwoDigitYearCenturyWindow > 0 && year < pivot) year += 100;
    return year;
}

// Reads two or three numbers with date separators between them and leaves Pos after the date, so
// the caller must deal with whatever follows. Two numbers are a day and month of the current year.
bool scanDate(TDateScanner& sc, TDateTime& result) {
    sc.skipBlanks();
    int n[3], len[3];
    int parts = 0;
    if (!sc.number(n[0], len[0])) return false;
    parts = 1;
    while (parts < 3) {
        const qsizetype save = sc.Pos;
        if (!sc.dateSeparator()) break;
        if (!sc.number(n[parts], len[parts])) {
            // Gives the separator back when no number follows it, so that the test for a closing
            // separator below can see it.
            sc.Pos = save;
            break;
        }
        ++parts;
    }
    if (parts < 2) return false;
    // A closing separator ("3.4." in day-first locales) may end the date.
    const qsizetype beforeTrailing = sc.Pos;
    // The separator is kept as part of the date only before a blank or the end of the text, as in
    // "3.4. 10:30"; otherwise it is left for the caller.
    if (sc.dateSeparator() && !sc.atEnd() && sc.Text[sc.Pos] != u' ' && sc.Text[sc.Pos] != u'\t')
        sc.Pos = beforeTrailing;
    const TDateOrder order = dateOrder(sc.Settings.ShortDateFormat);
    int y, m, d, yLen;
    if (parts == 2) {
        y = QDate::currentDate().year();
        // Marks the year as complete, so expandYear leaves it alone.
        yLen = 4;
        if (order == TDateOrder::DMY) {
            d = n[0];
            m = n[1];
        } else {
            m = n[0];
            d = n[1];
        }
    } else if (order == TDateOrder::YMD || len[0] > 2) {
        // A first part of more than two digits can only be a year: ISO dates read in any order.
        y = n[0], yLen = len[0], m = n[1], d = n[2];
    } else if (order == TDateOrder::DMY) {
        d = n[0], m = n[1], y = n[2], yLen = len[2];
    } else {
        m = n[0], d = n[1], y = n[2], yLen = len[2];
    }
    y = expandYear(y, yLen, sc.Settings);
    return TryEncodeDate(y, m, d, result);
}

// Reads hour[:minute[:second[.fraction]]] with an am/pm marker before or after it. Blanks behind
// the time are consumed, so callers need only test for the end of the text.
bool scanTime(TDateScanner& sc, TDateTime& result) {
    sc.skipBlanks();
    int ampm = sc.amPm();
    sc.skipBlanks();
    int hour = 0, minute = 0, second = 0, msec = 0, digits = 0;
    if (!sc.number(hour, digits)) return false;
    bool hasMinutes = false;
    if (sc.timeSeparator()) {
        if (!sc.number(minute, digits)) return false;
        hasMinutes = true;
        if (sc.timeSeparator()) {
            if (!sc.number(second, digits)) return false;
            if (!sc.atEnd() && (sc.Text[sc.Pos] == u'.' || sc.Text[sc.Pos] == sc.Settings.DecimalSeparator)) {
                ++sc.Pos;
                // A fraction of a second: ".5" is 500 ms.
                if (!sc.number(msec, digits) || digits > 3) return false;
                // Scales by the number of digits read: ".05" has two, so 5 becomes 50 ms.
                for (int k = digits; k < 3; ++k) msec *= 10;
            }
        }
    }
    sc.skipBlanks();
    if (ampm == 0) ampm = sc.amPm();
    sc.skipBlanks();
    // A bare number is too vague to be a time: "7" is refused, "7 pm" and "7:00" are read.
    if (!hasMinutes && ampm == 0) return false;
    if (ampm != 0) {
        // With a marker the hour must be 1 to 12, so "13:00 pm" fails. 12 am becomes 0, 12 pm
        // stays 12 and 1 pm becomes 13.
        if (hour < 1 || hour > 12) return false;
        if (ampm == 1 && hour == 12) hour = 0;
        if (ampm == 2 && hour < 12) hour += 12;
    }
    return TryEncodeTime(hour, minute, second, msec, result);
}

} // namespace DateUtilsImpl
} // namespace

// The month is tested before DaysInAMonth is called, because that function raises an exception for
// a bad month. On failure date is left untouched.
bool TryEncodeDate(int year, int month, int day, TDateTime& date) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    date = TDateTime(DateUtilsImpl::daysFromCivil(year, month, day) + DateUtilsImpl::UnixEpochSerial);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime result;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    return result;
}

void DecodeDate(TDateTime date, int& year, int& month, int& day) {
    const DateUtilsImpl::TDecoded d = DateUtilsImpl::decode(date);
    year = d.Year;
    month = d.Month;
    day = d.Day;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time) {
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    // The integer sum is at most 86399999, which fits an int, and one division at the end gives
    // the fraction: 18:00 is 64800000 / 86400000 = 0.75.
    time = double(((hour * 60 + min) * 60 + sec) * 1000 + msec) / double(DateUtilsImpl::MSecsPerDay);
    return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
    TDateTime result;
    if (!TryEncodeTime(hour, min, sec, msec, result))
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    return result;
}

// The time is rounded to the millisecond and ignores the sign of the value, so -1.25 decodes to
// 06:00.
void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec) {
    const DateUtilsImpl::TDecoded d = DateUtilsImpl::decode(time);
    hour = d.Hour;
    min = d.Min;
    sec = d.Sec;
    msec = d.MSec;
}

int DayOfWeek(TDateTime date) {
    return DateUtilsImpl::decode(date).DayOfWeek;
}

bool IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// Raises EConvertError for a month outside 1 to 12. February has 29 days in 2000 and 2024 but 28
// in 1900.
int DaysInAMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) throw EConvertError(QStringLiteral("Invalid month %1").arg(month));
    return days[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

TDateTime Now() {
    // The clock is read once for both parts. Adding Date() and Time() would read it twice and
    // could pair one day's date with the next day's time around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

TDateTime Date() {
    const QDate d = QDate::currentDate();
    return EncodeDate(d.year(), d.month(), d.day());
}

TDateTime Time() {
    const QTime t = QTime::currentTime();
    return EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

QString FormatDateTime(const QString& format, TDateTime dateTime) {
    return FormatDateTime(format, dateTime, FormatSettings);
}

// An empty format means "c". The value is decoded before the pattern is looked at, so one out of
// range raises EConvertError whatever the format.
QString FormatDateTime(const QString& format, TDateTime dateTime, const TFormatSettings& settings) {
    const DateUtilsImpl::TDecoded d = DateUtilsImpl::decode(dateTime);
    QString out;
    DateUtilsImpl::formatInto(out, format.isEmpty() ? QStringLiteral("c") : format, d, settings, 0);
    return out;
}

QString DateToStr(TDateTime date) {
    return FormatDateTime(QStringLiteral("ddddd"), date);
}

QString TimeToStr(TDateTime time) {
    return FormatDateTime(QStringLiteral("tt"), time);
}

QString DateTimeToStr(TDateTime dateTime) {
    return FormatDateTime(QStringLiteral("c"), dateTime);
}

bool TryStrToDate(const QString& text, TDateTime& value) {
    DateUtilsImpl::TDateScanner sc{text, FormatSettings};
    TDateTime result;
    if (!DateUtilsImpl::scanDate(sc, result)) return false;
    // scanDate stops right after the date, so trailing blanks are skipped here before leftover
    // text makes the read fail.
    sc.skipBlanks();
    if (!sc.atEnd()) return false;
    value = result;
    return true;
}

bool TryStrToTime(const QString& text, TDateTime& value) {
    DateUtilsImpl::TDateScanner sc{text, FormatSettings};
    TDateTime result;
    if (!DateUtilsImpl::scanTime(sc, result) || !sc.atEnd()) return false;
    value = result;
    return true;
}

// Tries a date first, then a time behind it. If no date can be read, a new scanner starts over at
// the beginning and takes the text as a time alone. Once a date is found, a bad time fails the
// whole text.
bool TryStrToDateTime(const QString& text, TDateTime& value) {
    DateUtilsImpl::TDateScanner sc{text, FormatSettings};
    TDateTime date;
    if (DateUtilsImpl::scanDate(sc, date)) {
        sc.skipBlanks();
        if (sc.atEnd()) {
            value = date;
            return true;
        }
        // ISO 8601 joins the parts with a "T".
        if ((sc.Text[sc.Pos] == u'T' || sc.Text[sc.Pos] == u't') && sc.Pos + 1 < text.size() &&
            text[sc.Pos + 1].isDigit())
            ++sc.Pos;
        // The time takes the sign of the date to match toTimeStamp. 1899-12-29 06:00 has date -1
        // and time 0.25 and must give -1.25; adding them would give -0.75, which decodes as day 0
        // at 18:00.
        TDateTime time;
        if (!DateUtilsImpl::scanTime(sc, time) || !sc.atEnd()) return false;
        // Before 1899-12-30 the fraction still counts forward within the day.
        value = date < 0 ? date - time : date + time;
        return true;
    }
    return TryStrToTime(text, value);
}

TDateTime StrToDate(const QString& text) {
    TDateTime v;
    if (!TryStrToDate(text, v)) throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return v;
}

TDateTime StrToTime(const QString& text) {
    TDateTime v;
    if (!TryStrToTime(text, v)) throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(text));
    return v;
}

// Accepts a date, a time or both; "10:30" alone gives 0.4375, a time on day 0.
TDateTime StrToDateTime(const QString& text) {
    TDateTime v;
    if (!TryStrToDateTime(text, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return v;
}

} // namespace vekora
