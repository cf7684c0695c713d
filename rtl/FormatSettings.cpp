/*
 * Supplies the number, date, time and currency settings, either fixed US English ones or ones
 * taken from the C library's locale data. The values set at construction are the base, and
 * fromLocaleNames replaces them category by category, so German numbers can go together with C
 * dates. The library's date and time patterns pass through FormatFromStrftime, which turns them
 * into format tokens and picks out the separator. The global FormatSettings holds the fixed values
 * until InitFormatSettings has run, so that call has to come before code that expects the user's
 * locale there.
 */
#include "rtl/SysUtils.h"

#include "rtl/Conversions.h"
#include <QtCore/QByteArray>
#include <clocale>
#include <langinfo.h>
#include <locale.h>

namespace vekora {

TFormatSettings FormatSettings;

// Index 0 is January and Sunday. The library items ABMON_1 + i and ABDAY_1 + i count in the same
// order, which lets fromLocaleNames replace the names index by index.
TFormatSettings::TFormatSettings() {
    static const char* const shortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* const longMonths[12] = {"January",   "February", "March",    "April",
                                               "May",       "June",     "July",     "August",
                                               "September", "October",  "November", "December"};
    static const char* const shortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const longDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    for (int i = 0; i < 12; ++i) {
        ShortMonthNames[i] = QString::fromLatin1(shortMonths[i]);
        LongMonthNames[i] = QString::fromLatin1(longMonths[i]);
    }
    for (int i = 0; i < 7; ++i) {
        ShortDayNames[i] = QString::fromLatin1(shortDays[i]);
        LongDayNames[i] = QString::fromLatin1(longDays[i]);
    }
}

// Depends on neither the process locale nor the global FormatSettings, so text parsed with it
// means the same under every user's locale.
TFormatSettings TFormatSettings::Invariant() {
    return TFormatSettings();
}

namespace {
namespace FormatSettingsImpl {

// A null name counts as C, and so does C with a codeset, such as "C.UTF-8". For such a name
// fromLocaleNames skips the category.
bool isCLocaleName(const char* name) {
    if (!name) return true;
    const QByteArray n(name);
    return n == "C" || n == "POSIX" || n.startsWith("C.");
}

// Copies the text at once, because the pointer from nl_langinfo_l must not be used after
// freelocale.
QString langInfo(nl_item item, locale_t loc) {
    return QString::fromUtf8(nl_langinfo_l(item, loc));
}

// Items such as FRAC_DIGITS arrive as a raw byte, not as digits. The signed char turns an unset
// 0xFF into -1 even where plain char is unsigned.
int langInfoByte(nl_item item, locale_t loc) {
    const char* s = nl_langinfo_l(item, loc);
    return s ? int(static_cast<signed char>(s[0])) : -1;
}

// The settings a locale gives; each category whose locale is C keeps the invariant values so that a
// plain C locale gives "." and "," and US dates.
TFormatSettings fromLocaleNames(const char* numeric, const char* time, const char* monetary) {
    TFormatSettings s = TFormatSettings::Invariant();
    if (!isCLocaleName(numeric)) {
        // With a null base this builds a separate locale object, so the process locale stays as it
        // is. The object has to be freed, but not before the last langInfo call on it.
        locale_t loc = newlocale(LC_NUMERIC_MASK, numeric, locale_t(nullptr));
        if (!loc)
            throw EConvertError(
                QStringLiteral("Locale '%1' is not installed").arg(QString::fromUtf8(numeric)));
        const QString point = langInfo(RADIXCHAR, loc);
        const QString thousands = langInfo(THOUSEP, loc);
        freelocale(loc);
        if (!point.isEmpty()) s.DecimalSeparator = point[0];
        // A locale without a grouping character still gets one that differs from the decimal
        // separator: "." beside a decimal ",", otherwise ",". The next check applies the same
        // choice when the locale names one character for both, since "1,234" could then be read
        // two ways.
        if (!thousands.isEmpty())
            s.ThousandSeparator = thousands[0];
        else
            s.ThousandSeparator = s.DecimalSeparator == u',' ? u'.' : u',';
        if (s.ThousandSeparator == s.DecimalSeparator)
            s.ThousandSeparator = s.DecimalSeparator == u',' ? u'.' : u',';
        // A list of numbers cannot be separated by the decimal comma.
        s.ListSeparator = s.DecimalSeparator == u',' ? u';' : u',';
    }
    if (!isCLocaleName(time)) {
        locale_t loc = newlocale(LC_TIME_MASK, time, locale_t(nullptr));
        if (!loc)
            throw EConvertError(QStringLiteral("Locale '%1' is not installed").arg(QString::fromUtf8(time)));
        for (int i = 0; i < 12; ++i) {
            s.ShortMonthNames[i] = langInfo(nl_item(ABMON_1 + i), loc);
            s.LongMonthNames[i] = langInfo(nl_item(MON_1 + i), loc);
        }
        for (int i = 0; i < 7; ++i) {
            s.ShortDayNames[i] = langInfo(nl_item(ABDAY_1 + i), loc);
            s.LongDayNames[i] = langInfo(nl_item(DAY_1 + i), loc);
        }
        const QString am = langInfo(AM_STR, loc);
        const QString pm = langInfo(PM_STR, loc);
        // Locales with a 24-hour clock may leave these texts empty. They are replaced as a pair or
        // not at all, so that the two never come from different languages.
        if (!am.isEmpty() && !pm.isEmpty()) {
            s.TimeAMString = am;
            s.TimePMString = pm;
        }
        // Passed by reference and changed only when the pattern contains a separator; otherwise
        // the invariant one is stored back.
        QChar separator = s.DateSeparator;
        s.ShortDateFormat = FormatFromStrftime(langInfo(D_FMT, loc), u'/', separator);
        s.DateSeparator = separator;
        // The C library knows no long date; the full names in the short date's order stand in for it.
        s.LongDateFormat = s.ShortDateFormat;
        // A format that already shows a month or day name stays as it is. Otherwise "dd/mm/yyyy"
        // turns into "dd/mmmm/yyyy", "d/mmmm/yyyy", "d mmmm yyyy" and at last "dddd, d mmmm yyyy".
        // The weekday has to be added after the "dd" step, which would shorten "dddd" to "dd".
        if (!s.LongDateFormat.contains(QLatin1String("mmm")) &&
            !s.LongDateFormat.contains(QLatin1String("ddd"))) {
            s.LongDateFormat.replace(QLatin1String("mm"), QLatin1String("mmmm"));
            s.LongDateFormat.replace(QLatin1String("dd"), QLatin1String("d"));
            s.LongDateFormat.replace(u'/', u' ');
            s.LongDateFormat.prepend(QLatin1String("dddd, "));
            // A long date spells the year out even where the short one abbreviates it.
            if (!s.LongDateFormat.contains(QLatin1String("yyyy")))
                s.LongDateFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        }
        QString timeFormat = langInfo(T_FMT, loc);
        if (timeFormat.isEmpty()) timeFormat = QStringLiteral("%H:%M:%S");
        separator = s.TimeSeparator;
        s.LongTimeFormat = FormatFromStrftime(timeFormat, u':', separator);
        s.TimeSeparator = separator;
        // The short time is the long one without seconds: "hh:nn:ss ampm" becomes "hh:nn ampm".
        // Searching for ":" works for other separators too, because the format holds the token and
        // not the locale's own character.
        s.ShortTimeFormat = s.LongTimeFormat;
        s.ShortTimeFormat.remove(QLatin1String(":ss"));
        freelocale(loc);
    }
    if (!isCLocaleName(monetary)) {
        locale_t loc = newlocale(LC_MONETARY_MASK, monetary, locale_t(nullptr));
        if (!loc)
            throw EConvertError(
                QStringLiteral("Locale '%1' is not installed").arg(QString::fromUtf8(monetary)));
        // CRNCYSTR: "-" then the symbol when it precedes the amount, "+" when it follows it.
        const QString currency = langInfo(CRNCYSTR, loc);
        const int precedes = langInfoByte(P_CS_PRECEDES, loc);
        const int spaced = langInfoByte(P_SEP_BY_SPACE, loc);
        const int digits = langInfoByte(FRAC_DIGITS, loc);
        freelocale(loc);
        // A sign alone carries no symbol, hence the size check. When the test fails, the invariant
        // symbol and layouts stay.
        if (currency.size() > 1 && (currency[0] == u'-' || currency[0] == u'+')) {
            s.CurrencyString = currency.mid(1);
            // An unset value comes as -1 or 127, which is not 1, and so counts as "after the
            // amount" and "no space".
            const bool before = precedes == 1;
            const bool space = spaced == 1;
            // The codes are 0 for "$1", 1 for "1$", 2 for "$ 1" and 3 for "1 $".
            s.CurrencyFormat = before ? (space ? 2 : 0) : (space ? 3 : 1);
            // "-$1" before the amount, "-1 $" after it.
            s.NegCurrFormat = before ? (space ? 9 : 1) : (space ? 8 : 5);
        }
        // The range also drops an unset count, which arrives as -1 or 127.
        if (digits >= 0 && digits <= 4) s.CurrencyDecimals = quint8(digits);
    }
    return s;
}

} // namespace FormatSettingsImpl
} // namespace

// Each name is copied at once, since a later setlocale call may overwrite the returned text. The
// categories are asked for one by one because LC_TIME can name another locale than LC_NUMERIC.
TFormatSettings TFormatSettings::FromLocale() {
    const QByteArray numeric = std::setlocale(LC_NUMERIC, nullptr);
    const QByteArray time = std::setlocale(LC_TIME, nullptr);
    const QByteArray monetary = std::setlocale(LC_MONETARY, nullptr);
    return FormatSettingsImpl::fromLocaleNames(numeric.constData(), time.constData(), monetary.constData());
}

// Uses one name for all three categories and leaves the process locale alone. Raises EConvertError
// when the locale is not installed.
TFormatSettings FormatSettingsFromLocaleName(const QString& name) {
    const QByteArray n = name.toUtf8();
    return FormatSettingsImpl::fromLocaleNames(n.constData(), n.constData(), n.constData());
}

// setlocale acts on the whole process and is not thread-safe, so this belongs at startup, before
// other threads run.
void InitFormatSettings() {
    // An unknown LANG leaves the C locale, and so the invariant settings.
    std::setlocale(LC_ALL, "");
    try {
        FormatSettings = TFormatSettings::FromLocale();
    } catch (const Exception&) {
        FormatSettings = TFormatSettings::Invariant();
    }
}

// With "/" as separatorToken, "%d.%m.%Y" gives "dd/mm/yyyy" and sets separator to ".". Conversions
// the switch does not know are dropped, while the literal text around them stays.
QString FormatFromStrftime(const QString& pattern, QChar separatorToken, QChar& separator) {
    QString out;
    bool separatorSeen = false;
    // The first separator met becomes the settings' separator and is written as the token.
    auto token = [&](QChar c) -> QString {
        if (!separatorSeen) {
            separator = c;
            separatorSeen = true;
        }
        // A second, different separator is copied literally: "%d.%m-%Y" gives "dd/mm-yyyy".
        return c == separator ? QString(separatorToken) : QString(c);
    };
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'%' && i + 1 < pattern.size()) {
            QChar f = pattern[++i];
            // Flags and widths of the GNU extensions ("%-d", "%0e") change nothing here.
            while (
                (f == u'-' || f == u'_' || f == u'0' || f == u'^' || f == u'#' || f == u'E' || f == u'O') &&
                i + 1 < pattern.size())
                f = pattern[++i];
            switch (f.unicode()) {
            case u'd': out += QLatin1String("dd"); break;
            case u'e': out += QLatin1String("d"); break;
            case u'm': out += QLatin1String("mm"); break;
            case u'b':
            case u'h': out += QLatin1String("mmm"); break;
            case u'B': out += QLatin1String("mmmm"); break;
            case u'a': out += QLatin1String("ddd"); break;
            case u'A': out += QLatin1String("dddd"); break;
            case u'y': out += QLatin1String("yy"); break;
            case u'Y':
            case u'G': out += QLatin1String("yyyy"); break;
            case u'H':
            case u'I': out += QLatin1String("hh"); break;
            case u'k':
            case u'l': out += QLatin1String("h"); break;
            // Minutes are "nn" because "mm" already stands for the month.
            case u'M': out += QLatin1String("nn"); break;
            case u'S': out += QLatin1String("ss"); break;
            case u'p':
            case u'P': out += QLatin1String("ampm"); break;
            // The combined conversions send their separators through token too, so a pattern of
            // just "%D" still sets separator to "/".
            case u'D': out += QLatin1String("mm") + token(u'/') + "dd" + token(u'/') + "yy"; break;
            case u'F': out += QLatin1String("yyyy") + token(u'-') + "mm" + token(u'-') + "dd"; break;
            case u'T': out += QLatin1String("hh") + token(u':') + "nn" + token(u':') + "ss"; break;
            case u'R': out += QLatin1String("hh") + token(u':') + "nn"; break;
            case u'r': out += QLatin1String("hh") + token(u':') + "nn" + token(u':') + "ss ampm"; break;
            case u'n':
            case u't': out += u' '; break;
            case u'%': out += QLatin1String("'%'"); break;
            default: break; // time zones and the like have no token
            }
            continue;
        }
        // An unquoted letter could be taken for a format token.
        if (c.isLetter()) {
            out += u'\'';
            out += c;
            out += u'\'';
        } else if (c == u' ' || c == u',') {
            // Copied without calling token, so in "%a, %d.%m.%Y" the separator becomes "." and not
            // ",".
            out += c;
        } else if (c == u'\'' || c == u'"') {
            // A quote would open a quoted text, so it is enclosed in quotes of the other kind.
            out += c == u'\'' ? QLatin1String("\"'\"") : QLatin1String("'\"'");
        } else {
            out += token(c);
        }
    }
    return out;
}

} // namespace vekora
