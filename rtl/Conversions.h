#pragma once
// Conversions between numbers, Booleans and text. They use FormatSettings unless given settings.

#include "rtl/SysUtils.h"
#include <QtCore/QString>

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

QString BoolToStr(bool value, bool useBoolStrs = false);
bool StrToBool(const QString& text);
bool TryStrToBool(const QString& text, bool& value);
