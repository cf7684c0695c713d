#pragma once
// The cursor numbers of report objects and controls, their names (crDefault, crHandPoint, ...) and the
// Qt cursor each one shows.

#include "rtl/Object.h"
#include <QtCore/QString>
#include <QtGui/QCursor>
#include <functional>

namespace vekora {

using TCursor = qint16;

inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crNone = -1;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crIBeam = -4;
inline constexpr TCursor crSizeNESW = -6;
inline constexpr TCursor crSizeNS = -7;
inline constexpr TCursor crSizeNWSE = -8;
inline constexpr TCursor crSizeWE = -9;
inline constexpr TCursor crUpArrow = -10;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crDrag = -12;
inline constexpr TCursor crNoDrop = -13;
inline constexpr TCursor crHSplit = -14;
inline constexpr TCursor crVSplit = -15;
inline constexpr TCursor crMultiDrag = -16;
inline constexpr TCursor crSQLWait = -17;
inline constexpr TCursor crNo = -18;
inline constexpr TCursor crAppStart = -19;
inline constexpr TCursor crHelp = -20;
inline constexpr TCursor crHandPoint = -21;
inline constexpr TCursor crSizeAll = -22;
inline constexpr TCursor crSize = crSizeAll;

struct TvekNamedCursor {
    const char* Name;
    TCursor Cursor;
    Qt::CursorShape Shape;
};

// A control that a report object's mouse handling may set the cursor of: the design surface passes one
// as the Sender of the container mouse calls.
class TvekCursorTarget : public TObject {
    VEK_CLASS(TvekCursorTarget, TObject)
public:
    virtual void SetCursorType(TCursor Cursor) = 0;
};

// Every named cursor in the order lists show them (crDefault first; crSize after crIBeam).
const QList<TvekNamedCursor>& vekNamedCursors();

// The first name of a cursor number ("crSizeAll" for -22); false for a number without a name.
bool CursorToIdent(TCursor Cursor, QString& Ident);
// A name, compared ignoring case, to its number; false for an unknown name.
bool IdentToCursor(const QString& Ident, TCursor& Cursor);
// The name, or the number as decimal text.
QString CursorToString(TCursor Cursor);
// A name or a decimal number; raises EConvertError on anything else.
TCursor StringToCursor(const QString& Text);
void GetCursorValues(const std::function<void(const QString&)>& Proc);
// The Qt cursor shape of a cursor number; crDefault and unknown numbers give the arrow.
Qt::CursorShape vekCursorShape(TCursor Cursor);

} // namespace vekora
