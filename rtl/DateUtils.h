#pragma once
// Dates and times: a double counting days since 1899-12-30, the fraction being the time of day.

#include "rtl/SysUtils.h"
#include <QtCore/QString>

namespace vekora {

using TDateTime = double;

TDateTime EncodeDate(int year, int month, int day); // raises EConvertError on an invalid date
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
void DecodeDate(TDateTime date, int& year, int& month, int& day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& time);
void DecodeTime(TDateTime time, int& hour, int& min, int& sec, int& msec);
int DayOfWeek(TDateTime date); // 1 = Sunday
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
TDateTime Now();
TDateTime Date();
TDateTime Time();

QString DateToStr(TDateTime date);
QString TimeToStr(TDateTime time);
QString DateTimeToStr(TDateTime dateTime); // the time part is left out when it is midnight
TDateTime StrToDate(const QString& text);
TDateTime StrToTime(const QString& text);
TDateTime StrToDateTime(const QString& text);
bool TryStrToDate(const QString& text, TDateTime& value);
bool TryStrToTime(const QString& text, TDateTime& value);
bool TryStrToDateTime(const QString& text, TDateTime& value);

QString FormatDateTime(const QString& format, TDateTime dateTime);
QString FormatDateTime(const QString& format, TDateTime dateTime, const TFormatSettings& settings);

} // namespace vekora
