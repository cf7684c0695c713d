#pragma once
// Number formatting by pattern, and text formatting through an edit mask.

#include "rtl/SysUtils.h"
#include <QtCore/QString>

namespace vekora {

// Formats value by a pattern of up to three sections separated by ";" (positive; negative; zero).
// Placeholders: "0" a digit or a zero, "#" a digit or nothing, "." the decimal separator, "," thousands
// grouping, "E+" "E-" "e+" "e-" scientific notation; text in quotes and other characters are copied.
// Halves round to the even neighbour. An empty pattern gives FloatToStr. A pattern with an unterminated
// quote or more than three sections raises EConvertError.
QString FormatFloat(const QString& format, double value);
QString FormatFloat(const QString& format, double value, const TFormatSettings& settings);

// Places the characters of value into the edit mask editMask ("mask;save literals;blank").
QString FormatMaskText(const QString& editMask, const QString& value);

} // namespace vekora
