/*
 * Turns text into the bytes of a numbered code page. vekCodePageCharset maps the number to a
 * converter name, and its empty result is how an unknown page is recognised. vekTextToCodePage
 * uses that name to convert character by character with iconv, except for UTF-8, which Qt produces
 * directly.
 */
#include "barcode/vekBarcodeCodePage.h"

#include <cerrno>
#include <iconv.h>

namespace vekora {

QString vekCodePageCharset(int CodePage) {
    switch (CodePage) {
    case 0:
    case 65001: return QStringLiteral("UTF-8");
    case 1200: return QStringLiteral("UTF-16LE");
    case 1201: return QStringLiteral("UTF-16BE");
    case 20127: return QStringLiteral("ASCII");
    case 874: return QStringLiteral("CP874");
    case 932: return QStringLiteral("CP932");
    case 936: return QStringLiteral("CP936");
    case 949: return QStringLiteral("CP949");
    case 950: return QStringLiteral("CP950");
    default: break;
    }
    // The Windows pages carry their number in the iconv name, so 1252 becomes CP1252.
    if (CodePage >= 1250 && CodePage <= 1258) return QStringLiteral("CP%1").arg(CodePage);
    // The OEM pages of the DOS era, which some symbologies name by default.
    switch (CodePage) {
    case 437:
    case 737:
    case 775:
    case 850:
    case 852:
    case 855:
    case 857:
    case 858:
    case 860:
    case 861:
    case 862:
    case 863:
    case 864:
    case 865:
    case 866:
    case 869: return QStringLiteral("CP%1").arg(CodePage);
    default: break;
    }
    // 28591 to 28606 are ISO 8859-1 to -16 (28601, the never-published part 12, has no converter).
    if (CodePage >= 28591 && CodePage <= 28606 && CodePage != 28602)
        return QStringLiteral("ISO-8859-%1").arg(CodePage - 28590);
    // Callers test for this empty name; a new page needs an entry above before it can be used.
    return QString();
}

bool vekTextToCodePage(const QString& Text, int CodePage, QByteArray& Bytes) {
    Bytes.clear();
    const QString Charset = vekCodePageCharset(CodePage);
    if (Charset.isEmpty()) return false;
    if (Charset == QLatin1String("UTF-8")) {
        Bytes = Text.toUtf8();
        return true;
    }
    iconv_t Cd = iconv_open(Charset.toLatin1().constData(), "UTF-8");
    // Bytes is still empty here, the same outcome as for an unknown page.
    if (Cd == iconv_t(-1)) return false;
    bool Complete = true;
    // One character at a time, so that a character the page lacks becomes "?" and the rest still converts.
    char Out[16];
    for (int I = 0; I < Text.size();) {
        // A surrogate pair is one character in two UTF-16 units and must be converted whole;
        // split, neither half would be valid input.
        const int Units = Text.at(I).isHighSurrogate() && I + 1 < Text.size() ? 2 : 1;
        QByteArray In = Text.mid(I, Units).toUtf8();
        I += Units;
        char* InPtr = In.data();
        std::size_t InLeft = std::size_t(In.size());
        char* OutPtr = Out;
        std::size_t OutLeft = sizeof(Out);
        if (iconv(Cd, &InPtr, &InLeft, &OutPtr, &OutLeft) == std::size_t(-1) || InLeft != 0) {
            // Null arguments put the converter back into its initial state, so a failed character
            // cannot affect the next one.
            iconv(Cd, nullptr, nullptr, nullptr, nullptr);
            Bytes.append('?');
            Complete = false;
            continue;
        }
        // OutLeft counts the unused room, so the difference is what iconv wrote: the euro sign in
        // page 1252 leaves 15 of 16 and appends one byte.
        Bytes.append(Out, int(sizeof(Out) - OutLeft));
    }
    iconv_close(Cd);
    return Complete;
}

} // namespace vekora
