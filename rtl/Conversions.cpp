#include "rtl/Conversions.h"

#include "rtl/FloatDecimal.h"
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace vekora {

namespace {
namespace ConversionsImpl {

bool isBlank(QChar c) {
    return c.unicode() <= 32 || c.isSpace();
}

// Reads [blanks][sign]("$" hex | "0x" hex | decimal)[blanks]. Hexadecimal texts give the bit pattern of
// a value of the given width (so "$FFFFFFFF" is -1 for 32 bits); decimal texts must lie in range.
bool parseInteger(const QString& text, int bits, qint64& out) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && isBlank(text[i])) ++i;
    qsizetype end = n;
    while (end > i && isBlank(text[end - 1])) --end;
    bool negative = false;
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < end && text[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < end && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hex = true;
        i += 2;
    }
    if (i >= end) return false;
    const quint64 limit = hex ? (bits == 64 ? std::numeric_limits<quint64>::max() : (quint64(1) << bits) - 1)
                              : (quint64(1) << (bits - 1)) - (negative ? 0 : 1);
    quint64 value = 0;
    const unsigned base = hex ? 16 : 10;
    for (; i < end; ++i) {
        const char16_t c = text[i].unicode();
        unsigned digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (hex && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        if (value > (limit - digit) / base) return false;
        value = value * base + digit;
    }
    if (hex) {
        // Reinterpret the bit pattern in the requested width.
        qint64 v = bits == 64 ? qint64(value) : qint64(qint32(quint32(value)));
        out = negative ? qint64(0 - quint64(v)) : v;
        if (bits == 32) out = qint32(quint32(quint64(out)));
        return true;
    }
    out = negative ? qint64(0 - value) : qint64(value);
    return true;
}

[[noreturn]] void raiseInteger(const QString& text) {
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

// Reads [blanks][sign]digits[(sep)digits][(e|E)[sign]digits][blanks], where sep is "." or "," or the
// settings' decimal separator. No thousands separators, no special values.
bool parseFloat(const QString& text, double& out, const TFormatSettings& settings) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && isBlank(text[i])) ++i;
    qsizetype end = n;
    while (end > i && isBlank(text[end - 1])) --end;
    std::string ascii;
    ascii.reserve(size_t(end - i));
    if (i < end && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-') ascii += '-';
        ++i;
    }
    int mantissaDigits = 0;
    bool point = false;
    for (; i < end; ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            ascii += char(c.unicode());
            ++mantissaDigits;
        } else if (!point && (c == u'.' || c == u',' || c == settings.DecimalSeparator)) {
            point = true;
            ascii += '.';
        } else {
            break;
        }
    }
    if (mantissaDigits == 0) return false;
    if (i < end && (text[i] == u'e' || text[i] == u'E')) {
        ascii += 'e';
        ++i;
        if (i < end && (text[i] == u'+' || text[i] == u'-')) {
            ascii += char(text[i].unicode());
            ++i;
        }
        int expDigits = 0;
        for (; i < end && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            ascii += char(text[i].unicode());
            ++expDigits;
        }
        if (expDigits == 0) return false;
    }
    if (i != end) return false;
    double value = 0;
    const char* first = ascii.data();
    const char* last = ascii.data() + ascii.size();
    auto res = std::from_chars(first, last, value);
    if (res.ec != std::errc() || res.ptr != last) {
        // from_chars reports underflow as out of range; a tiny value is simply zero.
        if (res.ec == std::errc::result_out_of_range) {
            static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
            const double probe = strtod_l(ascii.c_str(), nullptr, cLocale);
            if (std::isfinite(probe) && std::fabs(probe) < 1) {
                out = ascii[0] == '-' ? -0.0 : 0.0;
                return true;
            }
        }
        return false;
    }
    if (!std::isfinite(value)) return false;
    out = value;
    return true;
}

// The decimal text of a whole number of the given sign, written straight into its string.
QString WholeText(quint64 magnitude, bool negative) {
    char16_t buffer[21];
    char16_t* end = buffer + 21;
    char16_t* p = end;
    do {
        *--p = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) *--p = u'-';
    return QString(reinterpret_cast<const QChar*>(p), end - p);
}

// A fraction of a few binary places below 2^30 (amounts in quarters, positions in 64ths) has exact
// decimal digits: written straight, as FloatToDecimal gives them, when they are 15 or fewer. False for
// any other value, and for a whole one.
bool FewBinaryPlacesText(double magnitude, bool negative, QChar separator, QString& text) {
    if (magnitude >= 1073741824.0) return false;
    const double scaled = magnitude * 1024.0;
    if (std::trunc(scaled) != scaled) return false;
    const auto units = static_cast<quint64>(scaled);
    const quint64 whole = units >> 10;
    quint64 fraction = (units & 1023) * 9765625ULL; // ten-billionths
    if (fraction == 0) return false;
    int fractionDigits = 10;
    for (; fraction % 10 == 0; fraction /= 10) --fractionDigits;
    int wholeDigits = 0;
    for (quint64 rest = whole; rest != 0; rest /= 10) ++wholeDigits;
    if (wholeDigits + fractionDigits > 15) return false; // rounded to 15 digits the general way
    char16_t buffer[32];
    char16_t* p = buffer + 32;
    for (int i = 0; i < fractionDigits; ++i, fraction /= 10) *--p = char16_t(u'0' + fraction % 10);
    *--p = separator.unicode();
    quint64 rest = whole;
    do {
        *--p = char16_t(u'0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (negative) *--p = u'-';
    text = QString(reinterpret_cast<const QChar*>(p), buffer + 32 - p);
    return true;
}

} // namespace ConversionsImpl
} // namespace

QString IntToStr(qint64 value) {
    // Every whole number a report prints comes through here.
    const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    return ConversionsImpl::WholeText(magnitude, value < 0);
}

QString IntToHex(qint64 value, int digits) {
    QString s = QString::number(quint64(value), 16).toUpper();
    if (digits > 64) digits = 64;
    if (s.size() < digits) s.prepend(QString(digits - s.size(), u'0'));
    return s;
}

int StrToInt(const QString& text) {
    qint64 v;
    if (!ConversionsImpl::parseInteger(text, 32, v)) ConversionsImpl::raiseInteger(text);
    return int(v);
}

qint64 StrToInt64(const QString& text) {
    qint64 v;
    if (!ConversionsImpl::parseInteger(text, 64, v)) ConversionsImpl::raiseInteger(text);
    return v;
}

int StrToIntDef(const QString& text, int def) {
    qint64 v;
    return ConversionsImpl::parseInteger(text, 32, v) ? int(v) : def;
}

bool TryStrToInt(const QString& text, int& value) {
    qint64 v;
    if (!ConversionsImpl::parseInteger(text, 32, v)) return false;
    value = int(v);
    return true;
}

bool TryStrToInt64(const QString& text, qint64& value) {
    return ConversionsImpl::parseInteger(text, 64, value);
}

QString FloatToStr(double value) {
    return FloatToStr(value, FormatSettings);
}

namespace {
namespace ConversionsImpl {

// A value that is neither whole nor a short binary fraction, written from its 15 significant digits.
QString GeneralFloatText(double value, const TFormatSettings& settings) {
    const TFloatDecimal d = FloatToDecimal(value);
    if (d.Digits.empty()) return QStringLiteral("0");
    // Plain notation from 0.00001 up to 15 integer digits, as the classic general format.
    if (d.Exponent > 15 || d.Exponent < -4) {
        QString sign = d.Negative ? QStringLiteral("-") : QString();
        QString mantissa = QString(QChar(d.Digits[0]));
        if (d.Digits.size() > 1) {
            mantissa += settings.DecimalSeparator;
            mantissa += QString::fromLatin1(d.Digits.data() + 1, qsizetype(d.Digits.size() - 1));
        }
        return sign + mantissa + u'E' + QString::number(d.Exponent - 1);
    }
    // Written straight into a string of its final length: reports print numbers by the thousand.
    const int n = int(d.Digits.size());
    const int e = d.Exponent;
    const qsizetype length = (d.Negative ? 1 : 0) + (e <= 0 ? 2 - e + n : e >= n ? e : n + 1);
    QString result(length, Qt::Uninitialized);
    QChar* out = result.data();
    const char* digits = d.Digits.data();
    if (d.Negative) *out++ = u'-';
    if (e <= 0) {
        *out++ = u'0';
        *out++ = settings.DecimalSeparator;
        for (int i = 0; i < -e; ++i) *out++ = u'0';
        for (int i = 0; i < n; ++i) *out++ = QLatin1Char(digits[i]);
    } else if (e >= n) {
        for (int i = 0; i < n; ++i) *out++ = QLatin1Char(digits[i]);
        for (int i = n; i < e; ++i) *out++ = u'0';
    } else {
        for (int i = 0; i < e; ++i) *out++ = QLatin1Char(digits[i]);
        *out++ = settings.DecimalSeparator;
        for (int i = e; i < n; ++i) *out++ = QLatin1Char(digits[i]);
    }
    return result;
}

// The texts of values written the general way, by their bits and separator: a report writes the same
// positions (a band's top on every page) thousands of times, and the digits cost far more than a look.
struct TFloatTextSlot {
    quint64 Bits = 0;
    char16_t Separator = 0;
    QString Text; // null while the slot is unused
};
thread_local TFloatTextSlot FloatTextSlots[256];

} // namespace ConversionsImpl
} // namespace

QString FloatToStr(double value, const TFormatSettings& settings) {
    if (!std::isfinite(value)) return FloatSpecialText(value);
    // A whole number of up to 15 digits is written as one (positions and sizes mostly are); zero of
    // either sign is "0".
    const double magnitude = std::fabs(value);
    if (magnitude < 1e15 && std::trunc(magnitude) == magnitude)
        return ConversionsImpl::WholeText(static_cast<quint64>(magnitude), magnitude != 0 && value < 0);
    if (QString text;
        ConversionsImpl::FewBinaryPlacesText(magnitude, value < 0, settings.DecimalSeparator, text))
        return text;
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    ConversionsImpl::TFloatTextSlot& slot =
        ConversionsImpl::FloatTextSlots[(bits * 0x9E3779B97F4A7C15ull) >> 56];
    const char16_t separator = settings.DecimalSeparator.unicode();
    if (slot.Bits == bits && slot.Separator == separator && !slot.Text.isNull()) return slot.Text;
    slot.Text = ConversionsImpl::GeneralFloatText(value, settings);
    slot.Bits = bits;
    slot.Separator = separator;
    return slot.Text;
}

double StrToFloat(const QString& text) {
    return StrToFloat(text, FormatSettings);
}

double StrToFloat(const QString& text, const TFormatSettings& settings) {
    double v;
    if (!ConversionsImpl::parseFloat(text, v, settings))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

bool TryStrToFloat(const QString& text, double& value) {
    return ConversionsImpl::parseFloat(text, value, FormatSettings);
}

bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& settings) {
    return ConversionsImpl::parseFloat(text, value, settings);
}

QString CurrToStr(qint64 scaledValue) {
    return CurrToStr(scaledValue, FormatSettings);
}

QString CurrToStr(qint64 scaledValue, const TFormatSettings& settings) {
    // Unsigned arithmetic so that the smallest 64-bit value has a magnitude too.
    const bool negative = scaledValue < 0;
    const quint64 magnitude = negative ? 0 - quint64(scaledValue) : quint64(scaledValue);
    QString result = QString::number(magnitude / 10000);
    quint64 fraction = magnitude % 10000;
    if (fraction != 0) {
        QString f = QString::number(fraction).rightJustified(4, u'0');
        while (f.endsWith(u'0')) f.chop(1);
        result += settings.DecimalSeparator;
        result += f;
    }
    if (negative) result.prepend(u'-');
    return result;
}

QString BoolToStr(bool value, bool useBoolStrs) {
    if (useBoolStrs) return value ? QStringLiteral("True") : QStringLiteral("False");
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

bool TryStrToBool(const QString& text, bool& value) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    double number;
    if (ConversionsImpl::parseFloat(t, number, FormatSettings)) {
        value = number != 0;
        return true;
    }
    return false;
}

bool StrToBool(const QString& text) {
    bool value;
    if (!TryStrToBool(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
    return value;
}

} // namespace vekora
