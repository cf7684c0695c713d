/*
 * Expands a percent pattern over a list of Variant arguments. The public functions gather
 * arguments and settings and end in one FormatParser, whose Run copies plain text and hands each
 * specifier to Specifier; that reads index, width and precision and lets Convert render the
 * argument. Floats are first turned into rounded decimal digits, and the layout helpers then place
 * those digits without rounding again. The parser's one changing state is FNext, the argument
 * cursor: stars, indexes and conversions move it, so the parts of a specifier have to be read from
 * left to right.
 */
#include "rtl/Format.h"
#include "rtl/FloatDecimal.h"
#include <cmath>

namespace vekora {

namespace {
namespace format_impl {

// Widths and precisions beyond this are refused: a pattern from a template must not exhaust memory.
constexpr int MaxFormatWidth = 100000;

enum class ArgClass { Integer, Float, Text, Boolean };

// Kinds not named here count as integers, so Null or an array fits %d and prints as the 0 that
// IntegerOf returns. Boolean is a class that no specifier accepts.
ArgClass ClassOf(const Variant& v) {
    switch (v.Kind()) {
    case VarKind::Double:
    case VarKind::Currency:
    case VarKind::Date: return ArgClass::Float;
    case VarKind::String: return ArgClass::Text;
    case VarKind::Bool: return ArgClass::Boolean;
    default: return ArgClass::Integer;
    }
}

// The integer value of an integer-class argument; Unassigned, Null and arrays count as 0.
qint64 IntegerOf(const Variant& v) {
    switch (v.Kind()) {
    case VarKind::Int:
    case VarKind::Int64:
    case VarKind::Object: return v.RawInt64();
    default: return 0;
    }
}

// The argument must be of the Float class. A Currency is held in ten-thousandths, so raw 12345
// becomes 1.2345.
double FloatOf(const Variant& v) {
    return v.Kind() == VarKind::Currency ? static_cast<double>(v.RawInt64()) / 10000.0 : v.RawDouble();
}

// Digit at a position of the decimal (0 = first digit before the point when Exponent is 1).
char DigitAt(const TFloatDecimal& d, int index) {
    // Positions outside the stored digits read as zero because trailing zeros are not stored: 1200
    // is "12" with Exponent 4, and indexes 2 and 3 must still print 0.
    return index >= 0 && index < int(d.Digits.size()) ? d.Digits[size_t(index)] : '0';
}

QString GroupThousands(const QString& digits, QChar separator) {
    if (separator.isNull() || digits.size() <= 3) return digits;
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    // The first group takes the odd digits so that the rest divides into threes: 1234567 has 7
    // digits, 7 % 3 is 1, giving 1, 234 and 567. A remainder of zero must become 3, or the text
    // would open with a separator.
    const qsizetype first = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out += digits.left(first);
    for (qsizetype i = first; i < digits.size(); i += 3) {
        out += separator;
        out += digits.mid(i, 3);
    }
    return out;
}

// The magnitude of d (already rounded) in plain notation with the given decimals.
QString FixedMagnitude(const TFloatDecimal& d, int decimals, QChar decimalSep, QChar thousandSep) {
    QString intPart;
    if (d.Digits.empty() || d.Exponent <= 0) {
        intPart = QStringLiteral("0");
    } else {
        intPart.reserve(d.Exponent);
        for (int i = 0; i < d.Exponent; ++i) intPart += QLatin1Char(DigitAt(d, i));
    }
    QString out = GroupThousands(intPart, thousandSep);
    if (decimals > 0) {
        out += decimalSep;
        // The first decimal sits at index Exponent. For 0.05 the digits are "5" and Exponent is
        // -1, so two decimals read indexes -1 and 0 and give 05.
        const int start = d.Digits.empty() ? 0 : d.Exponent;
        for (int i = 0; i < decimals; ++i) out += QLatin1Char(d.Digits.empty() ? '0' : DigitAt(d, start + i));
    }
    return out;
}

// Fixed notation; the sign is dropped when the rounded value is zero.
QString FixedText(double value, int decimals, QChar decimalSep, QChar thousandSep) {
    const TFloatDecimal d = FloatToDecimalFraction(value, decimals);
    const QString text = FixedMagnitude(d, decimals, decimalSep, thousandSep);
    return d.Negative && !d.Digits.empty() ? QLatin1Char('-') + text : text;
}

// "d.dddE+ddd": precision significant digits, an exponent of at least three digits.
QString ScientificText(double value, int precision, QChar decimalSep) {
    const TFloatDecimal d = FloatToDecimalSignificant(value, precision);
    QString out;
    if (d.Negative && !d.Digits.empty()) out += QLatin1Char('-');
    out += QLatin1Char(DigitAt(d, 0));
    if (precision > 1) {
        out += decimalSep;
        for (int i = 1; i < precision; ++i) out += QLatin1Char(DigitAt(d, i));
    }
    // Exponent belongs to 0.Digits, while this notation has one digit before the point, hence the
    // minus one: 1234 is 0.1234 x 10^4 and prints as 1.234E+003 at four digits.
    const int exponent = d.Digits.empty() ? 0 : d.Exponent - 1;
    out += exponent < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
    out += QString::number(std::abs(exponent)).rightJustified(3, QLatin1Char('0'));
    return out;
}

// The shortest of plain and scientific notation, with precision significant digits at most.
QString GeneralText(double value, int precision, QChar decimalSep) {
    TFloatDecimal d = FloatToDecimal(value);
    RoundDecimalSignificant(d, precision);
    if (d.Digits.empty()) return QStringLiteral("0");
    QString out = d.Negative ? QStringLiteral("-") : QString();
    const int digits = int(d.Digits.size());
    // Plain notation serves Exponents from -4 up to precision: 0.00001 has -4 and stays plain,
    // 0.000001 has -5 and becomes 1E-6. The test uses the rounded value, since rounding can carry
    // into a higher power of ten.
    if (d.Exponent > precision || d.Exponent < -4) {
        out += QLatin1Char(d.Digits[0]);
        if (digits > 1) {
            out += decimalSep;
            out += QString::fromLatin1(d.Digits.data() + 1, digits - 1);
        }
        out += QLatin1Char('E');
        out += QString::number(d.Exponent - 1);
        return out;
    }
    // Decimals are the digits that lie beyond the point: 12.5 is "125" with Exponent 2, so one.
    // For 1200 the difference is 2 - 4, which is raised to 0. The null QChar turns grouping off.
    return out + FixedMagnitude(d, std::max(0, digits - d.Exponent), decimalSep, QChar());
}

// Places the amount text around the currency symbol as the settings' positive or negative format says.
QString MoneyText(double value, int decimals, const TFormatSettings& s) {
    const TFloatDecimal d = FloatToDecimalFraction(value, decimals);
    const QString amount = FixedMagnitude(d, decimals, s.DecimalSeparator, s.ThousandSeparator);
    const QString& c = s.CurrencyString;
    // The amount holds the magnitude alone, so the patterns below must supply the sign. A negative
    // value that rounds to zero takes a positive pattern.
    if (!(d.Negative && !d.Digits.empty())) {
        switch (s.CurrencyFormat) {
        case 1: return amount + c;
        case 2: return c + QLatin1Char(' ') + amount;
        case 3: return amount + QLatin1Char(' ') + c;
        default: return c + amount;
        }
    }
    // With the symbol $, a point as separator and two decimals, -1.5 gives -$1.50 in case 1 and
    // -1.50 $ in case 8; 0 or an unlisted value gives ($1.50).
    switch (s.NegCurrFormat) {
    case 1: return QLatin1Char('-') + c + amount;
    case 2: return c + QLatin1Char('-') + amount;
    case 3: return c + amount + QLatin1Char('-');
    case 4: return QLatin1Char('(') + amount + c + QLatin1Char(')');
    case 5: return QLatin1Char('-') + amount + c;
    case 6: return amount + QLatin1Char('-') + c;
    case 7: return amount + c + QLatin1Char('-');
    case 8: return QLatin1Char('-') + amount + QLatin1Char(' ') + c;
    case 9: return QLatin1Char('-') + c + QLatin1Char(' ') + amount;
    case 10: return amount + QLatin1Char(' ') + c + QLatin1Char('-');
    case 11: return c + QLatin1Char(' ') + amount + QLatin1Char('-');
    case 12: return c + QLatin1Char(' ') + QLatin1Char('-') + amount;
    case 13: return amount + QLatin1Char('-') + QLatin1Char(' ') + c;
    case 14: return QLatin1Char('(') + c + QLatin1Char(' ') + amount + QLatin1Char(')');
    case 15: return QLatin1Char('(') + amount + QLatin1Char(' ') + c + QLatin1Char(')');
    default: return QLatin1Char('(') + c + amount + QLatin1Char(')');
    }
}

QString HexText(quint64 value, int minDigits) {
    return QString::number(value, 16).toUpper().rightJustified(minDigits, QLatin1Char('0'));
}

// Digits of an integer with at least minDigits digits, the sign in front of the zeros.
QString DecimalText(bool negative, quint64 magnitude, int minDigits) {
    const QString digits = QString::number(magnitude).rightJustified(minDigits, QLatin1Char('0'));
    return negative ? QLatin1Char('-') + digits : digits;
}

// Walks one pattern once. Pattern, arguments and settings are held by reference and must outlive
// the parser. FNext is not reset, so a second Run would go on after the last argument used.
class FormatParser {
public:
    FormatParser(const QString& format, const std::vector<Variant>& args, const TFormatSettings& settings)
        : FFormat(format), FArgs(args), FSettings(settings) {}

    QString Run() {
        QString out;
        out.reserve(FFormat.size() + 16);
        const qsizetype n = FFormat.size();
        qsizetype i = 0;
        while (i < n) {
            const qsizetype pct = FFormat.indexOf(QLatin1Char('%'), i);
            if (pct < 0) {
                out += QStringView(FFormat).mid(i);
                break;
            }
            out += QStringView(FFormat).mid(i, pct - i);
            i = pct + 1;
            // Tested before a specifier is read, so a doubled percent sign uses no argument. With
            // a width in between, as in %5%, Convert refuses it.
            if (i < n && FFormat[i] == QLatin1Char('%')) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
            out += Specifier(i);
        }
        return out;
    }

private:
    [[noreturn]] void Invalid() const {
        throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(FFormat));
    }

    const Variant& NextArg() {
        // An explicit index is checked here, when an argument is fetched, not where it is set.
        // Arguments left over at the end raise nothing.
        if (FNext < 0 || FNext >= qint64(FArgs.size()))
            throw EConvertError(QStringLiteral("No argument for format '%1'").arg(FFormat));
        return FArgs[size_t(FNext++)];
    }

    // Digits or "*" at i; false when neither is there.
    bool Number(qsizetype& i, int& result) {
        if (i < FFormat.size() && FFormat[i] == QLatin1Char('*')) {
            ++i;
            const Variant& v = NextArg();
            if (ClassOf(v) != ArgClass::Integer) Invalid();
            const qint64 value = IntegerOf(v);
            if (value > MaxFormatWidth || value < -MaxFormatWidth) TooLarge();
            result = int(value);
            return true;
        }
        // Leaves result untouched when there is no number; Specifier relies on this for its
        // default width of 0.
        if (i >= FFormat.size() || FFormat[i].unicode() < '0' || FFormat[i].unicode() > '9') return false;
        qint64 value = 0;
        while (i < FFormat.size() && FFormat[i].unicode() >= '0' && FFormat[i].unicode() <= '9') {
            value = value * 10 + (FFormat[i].unicode() - '0');
            // Testing after each digit keeps value far from overflow, however long the run of
            // digits is.
            if (value > MaxFormatWidth) TooLarge();
            ++i;
        }
        result = int(value);
        return true;
    }

    [[noreturn]] void TooLarge() const {
        throw EConvertError(
            QStringLiteral("Format '%1' has a width or precision above %2").arg(FFormat).arg(MaxFormatWidth));
    }

    QString Specifier(qsizetype& i) {
        const qsizetype n = FFormat.size();
        int number = 0;
        // The first number is an index or a width, and the next character decides: in %1:5d the
        // colon makes 1 the index and 5 is read later as the width, while in %5d the 5 is already
        // the width.
        bool hasNumber = Number(i, number);
        if (hasNumber && i < n && FFormat[i] == QLatin1Char(':')) {
            if (number < 0) Invalid();
            FNext = number;
            ++i;
            hasNumber = false;
        }
        bool left = false;
        int width = number;
        if (!hasNumber) {
            if (i < n && FFormat[i] == QLatin1Char('-')) {
                left = true;
                ++i;
            }
            width = 0;
            Number(i, width);
        }
        // -1 tells Convert to use the default of the type. Once a point is there, digits or a star
        // must follow.
        int precision = -1;
        if (i < n && FFormat[i] == QLatin1Char('.')) {
            ++i;
            if (!Number(i, precision)) Invalid();
            if (precision < 0) precision = -1; // a negative "*" precision means none
        }
        if (i >= n) Invalid();
        const char16_t type = FFormat[i].toLower().unicode();
        ++i;
        // Star arguments have been taken by now, so the converted value comes after them in the
        // list: %*.*f with 8, 2 and 3.14159 gives 3.14 after four blanks.
        QString text = Convert(type, precision);
        // A "*" width below zero left-justifies, as a "-" would.
        if (width < 0) {
            left = true;
            // Negating cannot overflow, as Number limits a star's value on both sides.
            width = -width;
        }
        if (text.size() < width) text = left ? text.leftJustified(width) : text.rightJustified(width);
        return text;
    }

    QString Convert(char16_t type, int precision) {
        switch (type) {
        case u'd':
        case u'u':
        case u'x':
        case u'p': {
            const Variant& v = NextArg();
            if (ClassOf(v) != ArgClass::Integer) Invalid();
            const qint64 value = IntegerOf(v);
            // A 32-bit argument is unsigned or hexadecimal in 32 bits, as the variable it came from.
            const bool narrow = v.Kind() != VarKind::Int64 && v.Kind() != VarKind::Object;
            // An Int of -1 prints as 4294967295 with u and as FFFFFFFF with x; an Int64 of -1
            // keeps all 64 bits and gives sixteen F with x.
            const quint64 bits = narrow ? quint64(quint32(value)) : quint64(value);
            const int minDigits = std::max(precision, 0);
            if (type == u'd') {
                // Subtracting in unsigned arithmetic also works for the smallest qint64, whose
                // magnitude does not fit the signed type.
                const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
                return DecimalText(value < 0, magnitude, minDigits);
            }
            if (type == u'u') return DecimalText(false, bits, minDigits);
            if (type == u'x') return HexText(bits, minDigits);
            return HexText(quint64(value), 16);
        }
        case u'e':
        case u'f':
        case u'g':
        case u'n':
        case u'm': {
            const Variant& v = NextArg();
            if (ClassOf(v) != ArgClass::Float) Invalid();
            const double value = FloatOf(v);
            const QString special = FloatSpecialText(value);
            // Infinities and NaN must leave before the decimal routines, which take finite values.
            // Specifier still pads this text to the width.
            if (!special.isEmpty()) return special;
            const QChar dec = FSettings.DecimalSeparator;
            switch (type) {
            case u'e': return ScientificText(value, precision < 0 ? 15 : std::clamp(precision, 1, 18), dec);
            case u'f': return FixedText(value, precision < 0 ? 2 : precision, dec, QChar());
            case u'g': return GeneralText(value, precision < 0 ? 15 : std::clamp(precision, 1, 15), dec);
            case u'n':
                return FixedText(value, precision < 0 ? 2 : precision, dec, FSettings.ThousandSeparator);
            default:
                return MoneyText(value, precision < 0 ? FSettings.CurrencyDecimals : precision, FSettings);
            }
        }
        case u's': {
            const Variant& v = NextArg();
            if (ClassOf(v) != ArgClass::Text) Invalid();
            const QString& s = v.RawString();
            // Precision counts UTF-16 units; -1 leaves the text whole and 0 empties it.
            return precision >= 0 && precision < s.size() ? s.left(precision) : s;
        }
        default: Invalid();
        }
    }

    const QString& FFormat;
    const std::vector<Variant>& FArgs;
    const TFormatSettings& FSettings;
    qint64 FNext = 0;
};

} // namespace format_impl
} // namespace

QString Format(const QString& format, const std::vector<Variant>& args, const TFormatSettings& settings) {
    return format_impl::FormatParser(format, args, settings).Run();
}

QString Format(const QString& format, const std::vector<Variant>& args) {
    return Format(format, args, FormatSettings);
}

QString Format(const QString& format, std::initializer_list<Variant> args) {
    return Format(format, std::vector<Variant>(args), FormatSettings);
}

QString FormatVarArray(const QString& format, const Variant& args) {
    if (!args.IsArray()) return Format(format, std::vector<Variant>{args}, FormatSettings);
    if (args.ArrayDimCount() != 1)
        throw EConvertError(QStringLiteral("Format arguments must be a one-dimensional array"));
    std::vector<Variant> list;
    // Arguments are numbered from zero whatever the bounds: in an array from 1 to 3, index 0 in
    // the pattern means element 1. An empty range gives an empty list, which suits a pattern
    // without specifiers.
    const int low = args.ArrayLowBound(1), high = args.ArrayHighBound(1);
    list.reserve(size_t(std::max(0, high - low + 1)));
    for (int i = low; i <= high; ++i) list.push_back(args.GetElement(&i, 1));
    return Format(format, list, FormatSettings);
}

} // namespace vekora
