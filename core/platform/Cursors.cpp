/*
 * Maps cursor numbers to names and Qt shapes by linear searches over one static table. Numbers are
 * not unique in it, since crSize and crSizeAll are both -22, so the search direction matters when
 * a number is turned into a name. Numbers without a name are still legal: they are written in
 * decimal, read back as the same number and shown as an arrow.
 */
#include "core/platform/Cursors.h"

#include "rtl/SysUtils.h"

namespace vekora {

// Each row pairs a name with its number and shape. Several numbers share a shape, as crNoDrop and
// crNo do, so a shape cannot be turned back into a number.
const QList<TvekNamedCursor>& vekNamedCursors() {
    static const QList<TvekNamedCursor> Table = {
        {"crDefault", crDefault, Qt::ArrowCursor},
        {"crNone", crNone, Qt::BlankCursor},
        {"crArrow", crArrow, Qt::ArrowCursor},
        {"crCross", crCross, Qt::CrossCursor},
        {"crIBeam", crIBeam, Qt::IBeamCursor},
        {"crSize", crSize, Qt::SizeAllCursor},
        {"crSizeNESW", crSizeNESW, Qt::SizeBDiagCursor},
        {"crSizeNS", crSizeNS, Qt::SizeVerCursor},
        {"crSizeNWSE", crSizeNWSE, Qt::SizeFDiagCursor},
        {"crSizeWE", crSizeWE, Qt::SizeHorCursor},
        {"crUpArrow", crUpArrow, Qt::UpArrowCursor},
        {"crHourGlass", crHourGlass, Qt::WaitCursor},
        {"crDrag", crDrag, Qt::DragCopyCursor},
        {"crNoDrop", crNoDrop, Qt::ForbiddenCursor},
        {"crHSplit", crHSplit, Qt::SplitHCursor},
        {"crVSplit", crVSplit, Qt::SplitVCursor},
        {"crMultiDrag", crMultiDrag, Qt::DragCopyCursor},
        {"crSQLWait", crSQLWait, Qt::BusyCursor},
        {"crNo", crNo, Qt::ForbiddenCursor},
        {"crAppStart", crAppStart, Qt::BusyCursor},
        {"crHelp", crHelp, Qt::WhatsThisCursor},
        {"crHandPoint", crHandPoint, Qt::PointingHandCursor},
        {"crSizeAll", crSizeAll, Qt::SizeAllCursor},
    };
    return Table;
}

bool CursorToIdent(TCursor Cursor, QString& Ident) {
    // Backwards, so that -22 is named crSizeAll rather than its alias crSize.
    const QList<TvekNamedCursor>& Table = vekNamedCursors();
    for (auto It = Table.rbegin(); It != Table.rend(); ++It)
        if (const TvekNamedCursor& C = *It; C.Cursor == Cursor) {
            Ident = QString::fromLatin1(C.Name);
            return true;
        }
    return false;
}

// Both names of -22 are accepted, so text read as crSize is written back as crSizeAll. Cursor
// keeps its old value when the name is unknown.
bool IdentToCursor(const QString& Ident, TCursor& Cursor) {
    for (const TvekNamedCursor& C : vekNamedCursors())
        if (Ident.compare(QLatin1String(C.Name), Qt::CaseInsensitive) == 0) {
            Cursor = C.Cursor;
            return true;
        }
    return false;
}

QString CursorToString(TCursor Cursor) {
    QString Ident;
    return CursorToIdent(Cursor, Ident) ? Ident : QString::number(Cursor);
}

TCursor StringToCursor(const QString& Text) {
    TCursor Cursor = crDefault;
    if (IdentToCursor(Text.trimmed(), Cursor)) return Cursor;
    bool Ok = false;
    const int V = Text.trimmed().toInt(&Ok);
    // The limits are those of the 16-bit TCursor. Without them the cast would wrap, and 65515
    // would silently become -21, crHandPoint.
    if (Ok && V >= -32768 && V <= 32767) return TCursor(V);
    throw EConvertError(QStringLiteral("'%1' is not a valid cursor").arg(Text));
}

// Aliases are passed too, so Proc receives both crSize and crSizeAll.
void GetCursorValues(const std::function<void(const QString&)>& Proc) {
    for (const TvekNamedCursor& C : vekNamedCursors()) Proc(QString::fromLatin1(C.Name));
}

// Searching forwards is harmless here, because the two rows for -22 hold the same shape; rows
// added with a repeated number must keep to that.
Qt::CursorShape vekCursorShape(TCursor Cursor) {
    for (const TvekNamedCursor& C : vekNamedCursors())
        if (C.Cursor == Cursor) return C.Shape;
    return Qt::ArrowCursor;
}

} // namespace vekora
