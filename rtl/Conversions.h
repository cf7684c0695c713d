#pragma once
// Conversions between numbers, Booleans and text. They use FormatSettings unless given settings.

#include "rtl/SysUtils.h"
#include <QtCore/QString>

namespace vekora {

QString IntToStr(qint64 value);
QString IntToHex(qint64 value, int digits);
// Decimal, "$" or "0x" hexadecimal, surrounding blanks and a sign; raises EConvertError
// ("'abc' is not a valid integer value") on anything else or on overflow.
int StrToInt(const QString& text);
qint64 StrToInt64(const QString& text);
int StrToIntDef(const QString& text, int def);
bool TryStrToInt(const QString& text, int& value);
bool TryStrToInt64(const QString& text, qint64& value);

// 15 significant digits, shortest form, exponent form beyond that range.
QString FloatToStr(double value);
QString FloatToStr(double value, const TFormatSettings& settings);
// Accepts the settings' decimal separator (and "."); raises EConvertError on bad text.
double StrToFloat(const QString& text);
double StrToFloat(const QString& text, const TFormatSettings& settings);
bool TryStrToFloat(const QString& text, double& value);
bool TryStrToFloat(const QString& text, double& value, const TFormatSettings& settings);

// Currency: 64-bit integer scaled by 10,000.
QString CurrToStr(qint64 scaledValue);
QString CurrToStr(qint64 scaledValue, const TFormatSettings& settings);

QString BoolToStr(bool value, bool useBoolStrs = false);
bool StrToBool(const QString& text);
bool TryStrToBool(const QString& text, bool& value);

// Sets the process locale from the environment (LANG, LC_*) and FormatSettings from it; the programs'
// start code calls this once.
void InitFormatSettings();
// The settings a locale of the given name gives (as FromLocale does for the process locale); the C and
// POSIX locales give the invariant settings. Raises EConvertError when no such locale is installed.
TFormatSettings FormatSettingsFromLocaleName(const QString& name);
// Turns an strftime date or time pattern ("%d.%m.%Y", "%I:%M:%S %p") into this library's format
// tokens ("dd/mm/yyyy" and separator "." for separatorToken "/"); the first separator met is stored in
// separator.
QString FormatFromStrftime(const QString& pattern, QChar separatorToken, QChar& separator);

} // namespace vekora
