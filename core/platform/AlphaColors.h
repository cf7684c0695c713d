#pragma once
// The named alpha colours: "cla" + name for scripts, text tags and the inspector. The list is the usual
// web colour names (first letter capitalised: Red, Aliceblue, Darkslategray, ...) plus Null, 0.

#include "core/platform/Graphics.h"
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>

namespace vekora {

struct TvekNamedColor {
    QString Name; // without the "cla" prefix
    TAlphaColor Color;
};

// Every named colour, Null first, then alphabetically.
const QList<TvekNamedColor>& vekNamedColors();

// "claRed", "clRed" (case-insensitive) -> its colour; false for any other text.
bool IdentToAlphaColor(const QString& Ident, TAlphaColor& Color);
// The identifier ("claRed") of the first named colour with that value; false when none has it.
bool AlphaColorToIdent(TAlphaColor Color, QString& Ident);
// "Red" for a named colour, else "#AARRGGBB".
QString AlphaColorToString(TAlphaColor Color);
// Reads "Red", "claRed", "clRed", "#RRGGBB", "#AARRGGBB", "$AARRGGBB" or a decimal integer; raises
// EConvertError on anything else.
TAlphaColor StringToAlphaColor(const QString& Text);
// Calls Proc with every colour name (without prefix), in list order.
void GetAlphaColorValues(const std::function<void(const QString&)>& Proc);

} // namespace vekora
