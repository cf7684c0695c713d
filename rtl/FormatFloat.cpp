/*
 * Renders a number through a placeholder pattern and, separately, a text through an edit mask. For
 * a number, splitSections cuts the pattern at semicolons, analyse counts what the chosen section
 * asks for, layout rounds the magnitude into digit strings, and render walks the section again to
 * place them. The order matters: splitting proves that each quote is closed, which the later
 * searches rely on, and the choice of the zero section has to wait for the rounded digits. Nothing
 * is kept between calls.
 */
#include "rtl/FormatFloat.h"

#include "rtl/Conversions.h"
#include "rtl/FloatDecimal.h"
#include <QtCore/QStringList>
#include <cmath>

namespace vekora {

namespace {
namespace FormatFloatImpl {

bool isQuote(QChar c) {
    return c == u'\'' || c == u'"';
}

// Index of the quote closing the one at i; raises for an unterminated quote.
qsizetype closingQuote(const QString& text, qsizetype i, const QString& format) {
    const qsizetype close = text.indexOf(text[i], i + 1);
    if (close < 0)
        throw EConvertError(QStringLiteral("Unterminated quoted text in number format \"%1\"").arg(format));
    return close;
}

// A semicolon inside quotes does not split, and the quotes stay in the section because analyse and
// render have to recognise them again. The last section is appended even when empty, so the list
// has at least one entry for FormatFloat to read.
QStringList splitSections(const QString& format) {
    QStringList sections;
    QString current;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (isQuote(c)) {
            const qsizetype close = closingQuote(format, i, format);
            current += QStringView(format).mid(i, close - i + 1);
            i = close;
        } else if (c == u';') {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    if (sections.size() > 3)
        throw EConvertError(QStringLiteral("Number format \"%1\" has more than three sections").arg(format));
    return sections;
}

// What one section asks for.
struct TSectionInfo {
    // For "#,##0.0#" there are 4 integer placeholders with the first zero at index 3, so 4 - 3 = 1
    // integer digit is required; of the 2 decimals, 1 is required.
    int IntPlaceholders = 0;
    int FirstIntZero = -1; // index of the first "0" among the integer placeholders
    int FracPlaceholders = 0;
    int MinDecimals = 0; // up to the last "0" after the decimal point
    bool Thousands = false;
    qsizetype ExponentPos = -1; // position of the "E" or "e"
    int ExponentDigits = 0;
    bool HasDigits() const { return IntPlaceholders + FracPlaceholders > 0; }
};

TSectionInfo analyse(const QString& section) {
    TSectionInfo info;
    bool fraction = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (isQuote(c)) {
            i = section.indexOf(c, i + 1); // quotes were checked when splitting
            continue;
        }
        if (c == u'0' || c == u'#') {
            if (fraction) {
                ++info.FracPlaceholders;
                if (c == u'0') info.MinDecimals = info.FracPlaceholders;
            } else {
                if (c == u'0' && info.FirstIntZero < 0) info.FirstIntZero = info.IntPlaceholders;
                ++info.IntPlaceholders;
            }
        } else if (c == u'.') {
            fraction = true;
        } else if (c == u',') {
            if (!fraction) info.Thousands = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < section.size() &&
                   (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            // An E without a sign after it does not get here and stays ordinary text.
            info.ExponentPos = i;
            qsizetype j = i + 2;
            while (j < section.size() && section[j] == u'0' && info.ExponentDigits < 4) {
                ++info.ExponentDigits;
                ++j;
            }
            break; // everything after the exponent is copied as it stands
        }
    }
    return info;
}

// The value's digits laid out for one section.
struct TLayout {
    QString IntDigits;  // without leading zeros beyond those the "0" placeholders ask for
    QString FracDigits; // the decimals shown
    int Exponent = 0;
    bool Zero = true;
};

TLayout layout(double magnitude, const TSectionInfo& info) {
    TFloatDecimal d =
        info.ExponentPos >= 0
            ? FloatToDecimalSignificant(magnitude, qMax(1, info.IntPlaceholders + info.FracPlaceholders))
            : FloatToDecimalFraction(magnitude, info.FracPlaceholders);
    d.Negative = false;
    int exponent = 0;
    if (info.ExponentPos >= 0 && !d.Digits.empty()) {
        // Moves the point so that the integer placeholders are filled, and keeps the difference as
        // the exponent to show: 12345 under "0.00E+00" rounds to digits 123 with Exponent 5, so
        // the exponent is 5 - 1 = 4 and the text 1.23E+04.
        exponent = d.Exponent - info.IntPlaceholders;
        d.Exponent = info.IntPlaceholders;
    }
    TLayout out;
    out.Zero = d.Digits.empty();
    out.Exponent = exponent;
    const int n = int(d.Digits.size());
    auto digitAt = [&](int index) {
        return index >= 0 && index < n ? QChar(d.Digits[size_t(index)]) : QChar(u'0');
    };
    for (int k = 0; k < d.Exponent; ++k) out.IntDigits += digitAt(k);
    int width = out.IntDigits.size();
    // Places from the first zero on must be filled: "#00" asks for 3 - 1 = 2 digits, so 5 becomes
    // 05. Without a zero, a value below one has no integer digits at all.
    if (info.FirstIntZero >= 0) width = qMax(width, info.IntPlaceholders - info.FirstIntZero);
    out.IntDigits = out.IntDigits.rightJustified(width, u'0');
    // Decimals are laid out in full first, then trailing zeros are cut down to MinDecimals: 2.5
    // under "0.0##" goes from 500 to 5.
    QString frac;
    for (int j = 0; j < info.FracPlaceholders; ++j) frac += digitAt(d.Exponent + j);
    while (frac.size() > info.MinDecimals && frac.endsWith(u'0')) frac.chop(1);
    out.FracDigits = frac;
    return out;
}

// Walks the section a second time, so it must read quotes, point and exponent just as analyse did.
// The minus goes before everything, literal text included: -5 under "$0" gives -$5.
QString render(const QString& section, const TSectionInfo& info, const TLayout& l, bool minus,
               const TFormatSettings& settings) {
    QString out;
    if (minus) out += u'-';
    const int shown = int(l.IntDigits.size());
    int intIndex = 0;  // integer placeholders met so far
    int fracIndex = 0; // decimals written so far
    bool fraction = false;
    bool intWritten = false;
    auto writeDigit = [&](int index) {
        out += l.IntDigits[index];
        // Counting from the right puts a separator after a digit when a multiple of three digits
        // follows: in 1234567 after 1 and 4. Padding zeros are grouped too.
        const int fromRight = shown - 1 - index;
        if (info.Thousands && fromRight > 0 && fromRight % 3 == 0) out += settings.ThousandSeparator;
    };
    auto writeAllPending = [&]() {
        // Without integer placeholders the integer digits still appear, before the decimals.
        if (!intWritten) {
            for (int k = 0; k < shown; ++k) writeDigit(k);
            intWritten = true;
        }
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (isQuote(c)) {
            const qsizetype close = section.indexOf(c, i + 1);
            out += QStringView(section).mid(i + 1, close - i - 1);
            i = close;
            continue;
        }
        if (i == info.ExponentPos) {
            writeAllPending();
            out += c;
            // "E+" shows a plus, "E-" shows no sign unless the exponent is negative: 4 gives E+04
            // or E04 with two zeros.
            const bool alwaysSign = section[i + 1] == u'+';
            if (l.Exponent < 0)
                out += u'-';
            else if (alwaysSign)
                out += u'+';
            out += QString::number(std::abs(l.Exponent)).rightJustified(info.ExponentDigits, u'0');
            out += QStringView(section).mid(i + 2 + info.ExponentDigits);
            return out;
        }
        if (c == u'0' || c == u'#') {
            if (fraction) {
                if (fracIndex < l.FracDigits.size()) out += l.FracDigits[fracIndex];
                ++fracIndex;
            } else {
                // The first placeholder takes every digit beyond those the placeholders hold.
                const int fromRight = info.IntPlaceholders - 1 - intIndex;
                // 12345 under "00-00" has one digit more than placeholders, so the first writes
                // 12, the others 3, 4 and 5, and the text is 123-45. With fewer digits than
                // placeholders, the leading ones write nothing.
                if (intIndex == 0) {
                    for (int k = 0; k < shown - fromRight; ++k) writeDigit(k);
                    intWritten = true;
                } else if (fromRight < shown) {
                    writeDigit(shown - 1 - fromRight);
                }
                ++intIndex;
            }
        } else if (c == u'.') {
            if (!fraction) {
                fraction = true;
                writeAllPending();
                // When no decimals are left the separator goes too: 3 under "0.##" shows as 3. A
                // second point in the section is dropped.
                if (!l.FracDigits.isEmpty()) out += settings.DecimalSeparator;
            }
        } else if (c == u',') {
            // A flag for grouping, not a character of the result.
        } else {
            out += c;
        }
    }
    return out;
}

// A section without placeholders is text only.
QString literalSection(const QString& section, bool minus) {
    QString out = minus ? QStringLiteral("-") : QString();
    for (qsizetype i = 0; i < section.size(); ++i) {
        if (isQuote(section[i])) {
            const qsizetype close = section.indexOf(section[i], i + 1);
            out += QStringView(section).mid(i + 1, close - i - 1);
            i = close;
        } else {
            out += section[i];
        }
    }
    return out;
}

QString formatZero(const QString& section, const TFormatSettings& settings) {
    // Zero has no digits of its own, so just the required zeros appear: "0.00" gives 0.00, while
    // "#.##" gives an empty text.
    const TSectionInfo info = analyse(section);
    return info.HasDigits() ? render(section, info, layout(0, info), false, settings)
                            : literalSection(section, false);
}

} // namespace FormatFloatImpl
} // namespace

QString FormatFloat(const QString& format, double value) {
    return FormatFloat(format, value, FormatSettings);
}

QString FormatFloat(const QString& format, double value, const TFormatSettings& settings) {
    using namespace FormatFloatImpl;
    // Has to come first, as the decimal routines take finite values; the pattern is then not
    // checked at all.
    const QString special = FloatSpecialText(value);
    if (!special.isEmpty()) return special;
    const QStringList sections = splitSections(format);
    if (format.isEmpty()) return FloatToStr(value, settings);
    const QString& positive = sections[0];
    const QString negative = sections.size() > 1 ? sections[1] : QString();
    const QString zero = sections.size() > 2 ? sections[2] : QString();
    const double magnitude = std::fabs(value);
    const bool isNegative = value < 0;
    const QString& chosen = isNegative && !negative.isEmpty() ? negative : positive;
    // A negative section is expected to bring its own sign: -5 gives (5) under "0;(0)" but -5
    // under "0". An empty negative section counts as a missing one.
    const bool minus = isNegative && negative.isEmpty();
    if (magnitude != 0) {
        const TSectionInfo info = analyse(chosen);
        if (!info.HasDigits()) return literalSection(chosen, minus);
        const TLayout l = layout(magnitude, info);
        // Only the layout tells whether anything is left after rounding: -0.001 under "0.00" has
        // no digits and goes on to the zero section.
        if (!l.Zero) return render(chosen, info, l, minus, settings);
    }
    // A value that shows as zero is zero: the zero section, and never a lone minus sign.
    return formatZero(zero.isEmpty() ? positive : zero, settings);
}

QString FormatMaskText(const QString& editMask, const QString& value) {
    // Fields: the mask, then whether literals are part of the value ("0": they are not), then the
    // blank character (unused here: a missing character shows as a blank).
    // No mask, no formatting.
    if (editMask.isEmpty()) return value;
    QString mask;
    QStringList fields;
    qsizetype i = 0;
    // A backslash keeps the next character, even a semicolon, in the mask. Both are copied, since
    // the second walk needs the pair to see a literal.
    for (; i < editMask.size(); ++i) {
        if (editMask[i] == u'\\' && i + 1 < editMask.size()) {
            mask += editMask[i];
            mask += editMask[++i];
        } else if (editMask[i] == u';') {
            break;
        } else {
            mask += editMask[i];
        }
    }
    if (i < editMask.size()) fields = editMask.mid(i + 1).split(u';');
    const bool saveLiterals = fields.isEmpty() || !fields[0].startsWith(u'0');

    enum { NoCase, Upper, Lower } caseMode = NoCase;
    QString out;
    qsizetype vi = 0;
    // Shows the character and steps over its equal in the value, if it is there. A value stored
    // without literals thus still lines up: under the mask "000-00" both 123-45 and 12345 give
    // 123-45. Case conversion does not touch literals.
    auto literal = [&](QChar c) {
        out += c;
        if (saveLiterals && vi < value.size() && value[vi] == c) ++vi;
    };
    for (qsizetype m = 0; m < mask.size(); ++m) {
        const QChar c = mask[m];
        switch (c.unicode()) {
        case u'\\':
            if (m + 1 < mask.size()) literal(mask[++m]);
            break;
        case u'>': caseMode = Upper; break;
        case u'<':
            // "<>" ends case conversion.
            if (m + 1 < mask.size() && mask[m + 1] == u'>') {
                // The ">" has to be skipped as well, or the next turn would read it as a switch to
                // upper case.
                caseMode = NoCase;
                ++m;
            } else {
                caseMode = Lower;
            }
            break;
        case u'!': break; // only matters while editing
        case u'L':
        case u'l':
        case u'A':
        case u'a':
        case u'C':
        case u'c':
        case u'0':
        case u'9':
        case u'#': {
            // These placeholders differ while editing but act alike here: each takes the next
            // character, whatever it is. A short value is filled up with blanks, and characters
            // beyond the last placeholder are not shown.
            QChar ch = vi < value.size() ? value[vi++] : QChar(u' ');
            if (caseMode == Upper) ch = ch.toUpper();
            if (caseMode == Lower) ch = ch.toLower();
            out += ch;
            break;
        }
        case u':': literal(FormatSettings.TimeSeparator); break;
        case u'/': literal(FormatSettings.DateSeparator); break;
        case u'_': literal(u' '); break;
        default: literal(c); break;
        }
    }
    return out;
}

} // namespace vekora
