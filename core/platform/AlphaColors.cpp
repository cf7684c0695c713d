/*
 * Translates between 32-bit ARGB colours and text through one table built on first use. Name
 * lookups ignore case, while value lookups take the first entry that matches, so table order
 * decides which of two synonyms is written: 0xFF00FFFF gives Aqua, not Cyan. Values without a name
 * are written as eight hex digits, a form the parser accepts, so written colours read back
 * unchanged.
 */
#include "core/platform/AlphaColors.h"

#include "rtl/SysUtils.h"
#include <QtGui/QColor>

namespace vekora {

const QList<TvekNamedColor>& vekNamedColors() {
    static const QList<TvekNamedColor> Table = [] {
        QList<TvekNamedColor> List;
        List.append({QStringLiteral("Null"), 0});
        const QStringList Names = QColor::colorNames();
        for (const QString& Name : Names) {
            // Its value is 0 as well, which Null already covers.
            if (Name == QLatin1String("transparent")) continue;
            QString Display = Name;
            Display[0] = Display[0].toUpper();
            List.append({Display, TAlphaColor(QColor::fromString(Name).rgba())});
        }
        return List;
    }();
    return Table;
}

namespace {
namespace vekalphacolors {
// The result points into the static table, which is never modified after it is built, so it stays
// valid after the call.
const TvekNamedColor* FindName(const QString& Name) {
    if (Name.isEmpty()) return nullptr;
    for (const TvekNamedColor& C : vekNamedColors())
        if (C.Name.compare(Name, Qt::CaseInsensitive) == 0) return &C;
    return nullptr;
}
} // namespace vekalphacolors
} // namespace

bool IdentToAlphaColor(const QString& Ident, TAlphaColor& Color) {
    const TvekNamedColor* Found = nullptr;
    if (Ident.startsWith(QLatin1String("cla"), Qt::CaseInsensitive))
        Found = vekalphacolors::FindName(Ident.mid(3));
    // Also catches short-prefix names that begin with "a": "clAqua" passes the "cla" test, but
    // "qua" is not found, so "Aqua" is tried here. Color is left untouched on failure.
    if (!Found && Ident.startsWith(QLatin1String("cl"), Qt::CaseInsensitive))
        Found = vekalphacolors::FindName(Ident.mid(2));
    if (!Found) return false;
    Color = Found->Color;
    return true;
}

bool AlphaColorToIdent(TAlphaColor Color, QString& Ident) {
    for (const TvekNamedColor& C : vekNamedColors())
        if (C.Color == Color) {
            Ident = QStringLiteral("cla") + C.Name;
            return true;
        }
    return false;
}

QString AlphaColorToString(TAlphaColor Color) {
    QString Ident;
    if (AlphaColorToIdent(Color, Ident)) return Ident.mid(3);
    return QStringLiteral("#%1").arg(quint32(Color), 8, 16, QLatin1Char('0')).toUpper();
}

TAlphaColor StringToAlphaColor(const QString& Text) {
    const QString T = Text.trimmed();
    TAlphaColor Color = 0;
    if (const TvekNamedColor* Named = vekalphacolors::FindName(T)) return Named->Color;
    if (IdentToAlphaColor(T, Color)) return Color;
    bool Ok = false;
    if (T.startsWith(u'#') || T.startsWith(u'$')) {
        const QString Digits = T.mid(1);
        const quint64 V = Digits.toULongLong(&Ok, 16);
        // The digit count decides the alpha: six digits are made opaque, so "#FF0000" gives
        // 0xFFFF0000, while eight carry their own. Other lengths, such as "#F00", end in the
        // exception.
        if (Ok && (Digits.size() == 6 || Digits.size() == 8))
            return Digits.size() == 6 ? TAlphaColor(quint32(0xFF000000u | V)) : TAlphaColor(quint32(V));
        Ok = false;
    } else {
        const qint64 V = T.toLongLong(&Ok);
        // The range spans signed and unsigned 32-bit values, so -65536 and 4294901760 both give
        // 0xFFFF0000.
        if (Ok && V >= -2147483648LL && V <= 4294967295LL) return TAlphaColor(quint32(quint64(V)));
    }
    throw EConvertError(QStringLiteral("'%1' is not a valid colour value").arg(Text));
}

void GetAlphaColorValues(const std::function<void(const QString&)>& Proc) {
    for (const TvekNamedColor& C : vekNamedColors()) Proc(C.Name);
}

} // namespace vekora
