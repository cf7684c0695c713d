/*
 * Turns a finished report into one spreadsheet workbook in XML, with styles, worksheets, columns,
 * rows and typed cells. Start opens a grid, StartPage keeps the first page's margins and paper,
 * ExportObject and FinishPage fill the grid with objects and page records, and Finish passes
 * ExportPage as the callback that writes the grid out. A display format is used twice: the style
 * gets it as a spreadsheet number format, and the cell's printed text is read back by it into a
 * number or a date. Both date paths share one tokenizer and the global FormatSettings, so a change
 * to the tokens has to suit both.
 */
#include "export/vekExportXML.h"

#include "core/objects/vekPages.h"
#include "core/objects/vekViews.h"
#include "core/platform/vekFMX.h"
#include "core/platform/vekPrinter.h"
#include "core/platform/vekProgress.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "export/vekExportDialogs.h"
#include "export/vekExportFile.h"
#include "rtl/DateUtils.h"
#include "rtl/SysUtils.h"
#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

namespace vekora {

namespace {

QString Fixed2(long double Value) {
    return QString::number(double(Value), 'f', 2);
}

// The break goes between lines only, so a single line gets none. The CR LF pair is later reduced
// by vekXMLExportEscape, which drops the CR and writes the LF as a reference: lines "a" and "b"
// end up as "a&#10;b" in the cell.
QString TruncReturns(const TvekWideStrings* Lines) {
    QStringList Parts;
    for (int I = 0; I < Lines->Count(); ++I) Parts << Lines->Get(I);
    return Parts.join(QStringLiteral("\r\n"));
}

// A cheap filter ahead of the real check in vekXMLExportNumberValue. It looks at single characters
// and not at their order, so "1-2" and an empty text both pass here and are turned down by the
// pattern there. Digits of other scripts pass too, but the pattern's \d takes ASCII digits only.
bool IsDigits(const QString& S) {
    for (QChar C : S) {
        const ushort U = C.unicode();
        if (!(C.isDigit() || C == u' ' || C == u',' || C == u'-' || C == u'.' || U == 160 ||
              (U & 0xFF) == 240))
            return false;
    }
    return true;
}

QString AlignH(TvekHAlign A) {
    switch (A) {
    case haRight: return QStringLiteral("Right");
    case haCenter: return QStringLiteral("Center");
    case haBlock: return QStringLiteral("Justify");
    default: return QStringLiteral("Left");
    }
}

QString AlignV(TvekVAlign A) {
    switch (A) {
    case vaBottom: return QStringLiteral("Bottom");
    case vaCenter: return QStringLiteral("Center");
    default: return QStringLiteral("Top");
    }
}

// Pixels at 96 per inch as the points spreadsheets measure columns and rows in.
constexpr double kPointsPerPixel = 0.75;

// The paper number a workbook can state for a page of Width x Height millimetres: its own when the table
// has it, else the paper of that size, else the smallest paper that holds it (the format has no custom
// size); 0 when none does.
int WorkbookPaper(int PaperSize, double Width, double Height) {
    // Page and paper are both compared as short side against long side, so a landscape page of 297
    // x 210 still finds a 210 x 297 entry. The table's sizes are in tenths of a millimetre, hence
    // the division by 10.
    const double Short = std::min(Width, Height), Long = std::max(Width, Height);
    int Best = 0;
    double BestArea = 0;
    for (const TvekPaperInfo& P : vekPaperInfo) {
        const double X = std::min(P.X, P.Y) / 10.0, Y = std::max(P.X, P.Y) / 10.0;
        // A paper may fall short of the page by up to half a millimetre a side. For a page of 210
        // x 297, an entry of 209.6 x 297 still counts as holding it, while one of 209 x 297 is
        // skipped.
        if (X + 0.5 < Short || Y + 0.5 < Long) continue;
        if (X < Short + 1 && Y < Long + 1 && (P.Typ == PaperSize || PaperSize == vekCustomPaper))
            return P.Typ; // the page's own paper, or one of its size
        // Entries that hold the page without being its own paper compete by area. For a page of
        // 200 x 280, an entry of 210 x 297 (62370) wins over 297 x 420 (124740) whichever comes
        // first; on equal areas the earlier entry stays.
        if (Best == 0 || X * Y < BestArea) {
            Best = P.Typ;
            BestArea = X * Y;
        }
    }
    return Best;
}

// The workbook text, written line by line with CR LF.
class TWorkbook {
public:
    // The text collects in memory and reaches the stream in one write at the end of ExportPage, so
    // the caller has to keep the lines in document order and close each element it opens.
    void Line(const QString& S) { FText += S.toUtf8() + "\r\n"; }
    const QByteArray& Bytes() const { return FText; }

private:
    QByteArray FText;
};

} // namespace

// Serves both element text and attribute values, which is why quotes are escaped as well. Tab and
// line feed become numeric references because an XML reader turns raw ones inside an attribute
// into spaces. A carriage return is dropped, so "a<b" CR LF "c" gives "a&lt;b&#10;c".
QString vekXMLExportEscape(const QString& S) {
    QString Result;
    Result.reserve(S.size());
    for (qsizetype I = 0; I < S.size(); ++I) {
        const QChar C = S.at(I);
        const ushort U = C.unicode();
        if (!vekIsDocumentUnit(S, I))
            continue; // no XML document may hold it
        else if (C == u'&')
            Result += QStringLiteral("&amp;");
        else if (C == u'"')
            Result += QStringLiteral("&quot;");
        else if (C == u'<')
            Result += QStringLiteral("&lt;");
        else if (C == u'>')
            Result += QStringLiteral("&gt;");
        else if (U == 13)
            continue;
        else if (U == 10 || U == 9)
            Result += QStringLiteral("&#%1;").arg(U);
        else if (U < 32)
            continue;
        else
            Result += C;
    }
    return Result;
}

namespace {

// A literal text inside a spreadsheet number format.
QString QuotedLiteral(const QString& Text) {
    if (Text.isEmpty()) return QString();
    QString Result;
    QString Run;
    const auto Flush = [&] {
        if (Run.isEmpty()) return;
        Result += u'"' + Run + u'"';
        Run.clear();
    };
    // Characters gather in Run until a separator or a quote ends it, and the run must be flushed
    // before that character is added or the text would change order. The literal " - week " comes
    // out as a bare " - ", then "week" in double quotes, then a bare space.
    for (QChar C : Text) {
        // Separators the formats show as they stand; anything else could be taken for a field.
        if (C == u' ' || C == u'-' || C == u'/' || C == u':' || C == u'.' || C == u',' || C == u'(' ||
            C == u')') {
            Flush();
            Result += C;
        } else if (C == u'"') {
            // A double quote would end a quoted run, so it is written outside one, with a
            // backslash before it.
            Flush();
            Result += QStringLiteral("\\\"");
        } else {
            Run += C;
        }
    }
    // A text that ends in ordinary letters still has its last run pending here.
    Flush();
    return Result;
}

// The parts of a date-time display format, as the report's formatting reads it.
enum TDatePart {
    dpLiteral,
    dpDay,
    dpDayName,
    dpMonth,
    dpMonthName,
    dpYear,
    dpHour,
    dpMinute,
    dpSecond,
    dpMSec,
    dpAmPm
};
struct TDateToken {
    TDatePart Part = dpLiteral;
    int Count = 0; // digits (1 or 2; 2 or 4 for years; 1 or 3 for milliseconds), or long names (4)
    QString Text;  // a literal; the markers of an AM/PM part, "am/pm", "a/p" or "ampm"
};

// Splits a display format into parts and appends them to Out, so the parts of a nested format land
// at the place of the letter that named it. "dd.mm.yyyy" gives day 2, literal ".", month 2,
// literal ".", year 4. DateNumberFormat writes these parts in spreadsheet letters and
// vekXMLExportDateValue reads a text by them.
void DateTokens(const QString& Fmt, std::vector<TDateToken>& Out, int Depth) {
    // Formats nest (c holds the short date format); settings that name themselves stop here.
    if (Depth > 2) return;
    const TFormatSettings& S = FormatSettings;
    // Neighbouring literals merge into one token, also across the border of a nested format, since
    // Out is shared by the recursion. Characters that arrive one at a time are thus quoted as one
    // run and compared as one piece.
    const auto Literal = [&Out](const QString& Text) {
        if (!Out.empty() && Out.back().Part == dpLiteral)
            Out.back().Text += Text;
        else
            Out.push_back({dpLiteral, 0, Text});
    };
    bool AfterHour = false;
    for (qsizetype I = 0; I < Fmt.size();) {
        const QChar C = Fmt[I];
        if (C == u'\'' || C == u'"') {
            const qsizetype Close = Fmt.indexOf(C, I + 1);
            if (Close < 0) return; // the report prints no date with it either
            Literal(Fmt.mid(I + 1, Close - I - 1));
            I = Close + 1;
            continue;
        }
        const QChar U = C.toUpper();
        qsizetype Count = 1;
        while (I + Count < Fmt.size() && Fmt[I + Count].toUpper() == U) ++Count;
        const bool WasAfterHour = AfterHour;
        AfterHour = false;
        switch (U.unicode()) {
        case u'C':
            // The time follows only for a value that has one: a cell of a date with a time keeps its text.
            DateTokens(S.ShortDateFormat, Out, Depth + 1);
            I += Count;
            break;
        case u'D': {
            // At most six letters are used at once and the rest start a new field: eight d's give
            // the long date format followed by a two-digit day. One or two stand for the day
            // number, three or four for its name, five for the short date format and six for the
            // long one.
            const qsizetype Used = std::min<qsizetype>(Count, 6);
            if (Used <= 2)
                Out.push_back({dpDay, int(Used), {}});
            else if (Used <= 4)
                Out.push_back({dpDayName, int(Used), {}});
            else
                DateTokens(Used == 5 ? S.ShortDateFormat : S.LongDateFormat, Out, Depth + 1);
            I += Used;
            break;
        }
        case u'M':
            if (WasAfterHour && Count <= 2) {
                Out.push_back({dpMinute, int(Count), {}});
                I += Count;
            } else {
                const qsizetype Used = std::min<qsizetype>(Count, 4);
                Out.push_back({Used <= 2 ? dpMonth : dpMonthName, int(Used), {}});
                I += Used;
            }
            break;
        case u'Y':
            // The count is normalised to 2 or 4 while the whole run is consumed, so "yyy" means a
            // four-digit year. The reader later uses this count as the most digits it takes.
            Out.push_back({dpYear, Count <= 2 ? 2 : 4, {}});
            I += Count;
            break;
        case u'H': {
            const qsizetype Used = std::min<qsizetype>(Count, 2);
            Out.push_back({dpHour, int(Used), {}});
            I += Used;
            AfterHour = true;
            break;
        }
        case u'N':
        case u'S': {
            const qsizetype Used = std::min<qsizetype>(Count, 2);
            Out.push_back({U == u'N' ? dpMinute : dpSecond, int(Used), {}});
            I += Used;
            break;
        }
        case u'Z':
            Out.push_back({dpMSec, Count >= 3 ? 3 : 1, {}});
            I += Count;
            break;
        case u'T':
            DateTokens(Count == 1 ? S.ShortTimeFormat : S.LongTimeFormat, Out, Depth + 1);
            I += std::min<qsizetype>(Count, 2);
            break;
        case u'A': {
            // The marker is kept in the pattern's own spelling because the reader takes the
            // expected AM and PM texts from it. An "a" that starts none of the three markers is an
            // ordinary letter, and only that one character is consumed.
            const QStringView Rest = QStringView(Fmt).mid(I);
            qsizetype Used = 0;
            for (const char16_t* Marker : {u"am/pm", u"a/p", u"ampm"})
                if (Rest.startsWith(QStringView(Marker), Qt::CaseInsensitive)) {
                    Used = QStringView(Marker).size();
                    break;
                }
            if (Used == 0) {
                Literal(QString(C));
                ++I;
            } else {
                Out.push_back({dpAmPm, 0, Rest.left(Used).toString()});
                I += Used;
            }
            break;
        }
        case u'/':
            // The slash stands for the locale's separator, so the token holds what was really
            // printed. With "." as DateSeparator, "dd/mm" is read and written as "dd.mm".
            Literal(QString(S.DateSeparator));
            ++I;
            break;
        case u':':
            Literal(QString(S.TimeSeparator));
            ++I;
            break;
        default:
            Literal(QString(C));
            ++I;
            break;
        }
    }
}

QString DateNumberFormat(const QString& Fmt) {
    std::vector<TDateToken> Tokens;
    // An empty format means "c" here and in vekXMLExportDateValue; the two must agree, or the
    // style and the value would follow different patterns.
    DateTokens(Fmt.isEmpty() ? QStringLiteral("c") : Fmt, Tokens, 0);
    QString Result;
    for (const TDateToken& T : Tokens) {
        switch (T.Part) {
        case dpLiteral: Result += QuotedLiteral(T.Text); break;
        case dpDay:
        case dpDayName: Result += QString(T.Count, u'd'); break;
        case dpMonth:
        case dpMonthName: Result += QString(T.Count, u'm'); break;
        case dpYear: Result += QString(T.Count, u'y'); break;
        case dpHour: Result += QString(T.Count, u'h'); break;
        // Spreadsheets use the letter m for minutes too and tell them from months by their place
        // next to hours or seconds, so "hh:nn" goes out as "hh:mm".
        case dpMinute: Result += QString(T.Count, u'm'); break;
        case dpSecond: Result += QString(T.Count, u's'); break;
        // Fractions of a second are written as zeros after the seconds, so "ss.zzz" becomes
        // "ss.000".
        case dpMSec: Result += QString(T.Count, u'0'); break;
        case dpAmPm:
            Result += T.Text.compare(QStringLiteral("a/p"), Qt::CaseInsensitive) == 0
                          ? QStringLiteral("A/P")
                          : QStringLiteral("AM/PM");
            break;
        }
    }
    return Result;
}

// The number format of a printf-like numeric format ("%2.2n") or of a picture ("#,##0.00").
QString NumericNumberFormat(const QString& F) {
    // An empty result means that no number format is known; ExportPage then leaves the
    // NumberFormat element out of the style.
    if (F.isEmpty()) return QString();
    if (F.contains(u'#') || F.startsWith(u'0')) {
        // A picture says what a spreadsheet's format says; its quoted texts take double quotes there.
        QString Result;
        QChar Quote;
        for (QChar C : F) {
            if (Quote.isNull() && (C == u'\'' || C == u'"')) {
                Quote = C;
                Result += u'"';
            } else if (!Quote.isNull() && C == Quote) {
                Quote = QChar();
                Result += u'"';
            } else {
                Result += C;
            }
        }
        // A quoted text left open in the picture is closed here, so the quotes in the result pair
        // up.
        if (!Quote.isNull()) Result += u'"';
        return Result;
    }
    static const QRegularExpression Spec(
        QStringLiteral("%(?:\\d+:)?-?(?:\\d+|\\*)?(?:\\.(\\d+|\\*))?([A-Za-z])"));
    const QRegularExpressionMatch M = Spec.match(F);
    if (!M.hasMatch()) return QString();
    bool Given = false;
    // Given stays false both when the precision is missing and when it is "*", because neither
    // converts to a number; each format letter then applies its own default. "%2.3f" gives
    // "0.000", "%2.*f" gives "0.00" and "%2.0n" gives "#,##0". The cap of 18 bounds the zeros
    // written.
    const int Precision = std::min(M.captured(1).toInt(&Given), 18);
    const auto Decimals = [&](int Default) {
        const int N = Given ? Precision : Default;
        return N > 0 ? u'.' + QString(N, u'0') : QString();
    };
    switch (M.captured(2).at(0).toLower().unicode()) {
    case 'f': return QStringLiteral("0") + Decimals(2);
    case 'n': return QStringLiteral("#,##0") + Decimals(2);
    case 'd':
    // For whole numbers the precision is the least number of digits: "%.4d" gives "0000", while
    // "%d" gives "0".
    case 'u': return QString(Given && Precision > 1 ? Precision : 1, u'0');
    // "%.3e" has three significant digits and so two decimals: "0.00E+000". With no precision 15
    // digits are assumed, which makes 14 decimals.
    case 'e': {
        // The precision counts significant digits, one of them before the point.
        const int Digits = (Given ? std::max(Precision, 1) : 15) - 1;
        return QStringLiteral("0") + (Digits > 0 ? u'.' + QString(Digits, u'0') : QString()) +
               QStringLiteral("E+000");
    }
    case 'g': return QStringLiteral("General");
    case 'm': {
        const TFormatSettings& S = FormatSettings;
        const QString Amount = QStringLiteral("#,##0") + Decimals(S.CurrencyDecimals);
        const QString Sign = S.CurrencyString.isEmpty() ? QString() : u'"' + S.CurrencyString + u'"';
        // The setting places the currency text before or after the amount, with or without a
        // space. With two decimals, the text "kr" and setting 3 the result is #,##0.00 "kr". The
        // text is quoted so that its letters are not read as format codes.
        switch (S.CurrencyFormat) {
        case 1: return Amount + Sign;
        case 2: return Sign + u' ' + Amount;
        case 3: return Amount + u' ' + Sign;
        default: return Sign + Amount;
        }
    }
    default: return QString();
    }
}

} // namespace

QString vekXMLExportConvertFormat(const QString& F) {
    return NumericNumberFormat(F);
}

QString vekXMLExportNumberFormat(const TvekFormat& F) {
    switch (F.Kind) {
    case fkNumeric: return NumericNumberFormat(F.FormatStr);
    case fkDateTime: return DateNumberFormat(F.FormatStr);
    default: return QString();
    }
}

// Reads a printed date back by walking the format's tokens along the text, and returns it in ISO
// form, or empty when in doubt, so that the cell stays a string. With "dd.mm.yyyy", "05.03.2024"
// gives "2024-03-05T00:00:00.000".
QString vekXMLExportDateValue(const TvekFormat& F, const QString& Text) {
    if (F.Kind != fkDateTime || Text.isEmpty()) return QString();
    const QString Fmt = F.FormatStr.isEmpty() ? QStringLiteral("c") : F.FormatStr;
    std::vector<TDateToken> Tokens;
    DateTokens(Fmt, Tokens, 0);
    // A format of literals alone prints no value.
    if (std::all_of(Tokens.begin(), Tokens.end(), [](const TDateToken& T) { return T.Part == dpLiteral; }))
        return QString();
    const TFormatSettings& S = FormatSettings;
    // A date part of -1 was not in the format, which the checks below rely on. Missing time parts
    // count as zero, and Pm stays -1 unless a marker was read.
    int Year = -1, Month = -1, Day = -1, Hour = 0, Minute = 0, Second = 0, MSec = 0, Pm = -1;
    bool TwoDigitYear = false;
    qsizetype Pos = 0;
    // Takes as many digits as allowed, with no look-ahead. With "dmyyyy" the text "1122024" is
    // read as day 11, month 22, year 24, which TryEncodeDate refuses, so the cell keeps its text.
    const auto Number = [&](int MaxDigits, int& Value) {
        int Digits = 0;
        Value = 0;
        while (Digits < MaxDigits && Pos < Text.size() && Text[Pos] >= u'0' && Text[Pos] <= u'9') {
            Value = Value * 10 + (Text[Pos].unicode() - u'0');
            ++Pos;
            ++Digits;
        }
        return Digits > 0;
    };
    // The longest of the names that the text goes on with: its index, -1 when none.
    const auto Name = [&](const QString* Names, int Count) {
        int Found = -1;
        qsizetype Length = 0;
        for (int I = 0; I < Count; ++I)
            if (!Names[I].isEmpty() && Names[I].size() > Length &&
                QStringView(Text).mid(Pos).startsWith(Names[I], Qt::CaseInsensitive)) {
                Found = I;
                Length = Names[I].size();
            }
        Pos += Length;
        return Found;
    };
    for (const TDateToken& T : Tokens) {
        bool Ok = true;
        switch (T.Part) {
        case dpLiteral:
            Ok = QStringView(Text).mid(Pos).startsWith(T.Text);
            Pos += T.Text.size();
            break;
        case dpDay: Ok = Number(2, Day); break;
        case dpMonth: Ok = Number(2, Month); break;
        case dpYear:
            Ok = Number(T.Count, Year);
            TwoDigitYear = T.Count == 2;
            break;
        case dpHour: Ok = Number(2, Hour); break;
        case dpMinute: Ok = Number(2, Minute); break;
        case dpSecond: Ok = Number(2, Second); break;
        case dpMSec: Ok = Number(3, MSec); break;
        // The weekday is only stepped over and its index is not kept. A name that does not belong
        // to the date shows up when the value is printed again below.
        case dpDayName: Ok = Name(T.Count == 3 ? S.ShortDayNames : S.LongDayNames, 7) >= 0; break;
        case dpMonthName: {
            const int Found = Name(T.Count == 3 ? S.ShortMonthNames : S.LongMonthNames, 12);
            Ok = Found >= 0;
            Month = Found + 1;
            break;
        }
        case dpAmPm: {
            // The length of the marker tells its kind: five characters for "am/pm" and three for
            // "a/p", whose halves are cut out in the pattern's own case. The remaining one,
            // "ampm", uses the locale's texts. The comparison minds case, so "AM/PM" does not
            // accept "pm".
            QString Am = S.TimeAMString, PmText = S.TimePMString;
            if (T.Text.size() == 5) { // am/pm in the pattern's own letters
                Am = T.Text.left(2);
                PmText = T.Text.mid(3, 2);
            } else if (T.Text.size() == 3) { // a/p
                Am = T.Text.left(1);
                PmText = T.Text.mid(2, 1);
            }
            const QStringView Rest = QStringView(Text).mid(Pos);
            if (!Am.isEmpty() && Rest.startsWith(Am)) {
                Pm = 0;
                Pos += Am.size();
            } else if (!PmText.isEmpty() && Rest.startsWith(PmText)) {
                Pm = 1;
                Pos += PmText.size();
            } else {
                Ok = false;
            }
            break;
        }
        }
        if (!Ok) return QString();
    }
    // Text left over after the last token means more was printed than the format explains, as in
    // "05.03.2024 approx".
    if (Pos != Text.size()) return QString();
    if (Pm >= 0) {
        // A marker needs an hour from 1 to 12; a format with a marker but no hour leaves Hour at 0
        // and ends here too. The remainder then maps 12 AM to 0, 12 PM to 12 and 1 PM to 13.
        if (Hour < 1 || Hour > 12) return QString();
        Hour = Hour % 12 + (Pm == 1 ? 12 : 0);
    }
    const bool HasDate = Year >= 0 || Month >= 0 || Day >= 0;
    if (HasDate && (Year < 0 || Month < 0)) return QString(); // no year or month: which day is unknown
    if (TwoDigitYear) {
        // The century as two-digit years are read, within the window of years before this one.
        const int Pivot = QDate::currentDate().year() - S.TwoDigitYearCenturyWindow;
        Year += Pivot / 100 * 100;
        if (Year < Pivot) Year += 100;
    }
    TDateTime Date = 0, Time = 0;
    // A format without a day stands for the first of the month: "March 2024" under "mmmm yyyy"
    // becomes 2024-03-01. The same replacement for Day is repeated in the result below, and the
    // two must match.
    if (HasDate && !TryEncodeDate(Year, Month, Day < 0 ? 1 : Day, Date)) return QString();
    if (!TryEncodeTime(Hour, Minute, Second, MSec, Time)) return QString();
    // What the report prints for the value read is the text itself, or the text was not this value.
    try {
        // Reading is more lenient than printing, and this comparison makes up for it. "5.3.2024"
        // can be read with "dd.mm.yyyy", but it prints as "05.03.2024", so it stays a text.
        if (FormatDateTime(Fmt, Date + Time) != Text) return QString();
    } catch (const std::exception&) {
        return QString();
    }
    // A time alone lies on the spreadsheet's first day, as spreadsheets store times.
    if (!HasDate) Year = 1899, Month = 12, Day = 31;
    return QStringLiteral("%1-%2-%3T%4:%5:%6.%7")
        .arg(Year, 4, 10, QChar(u'0'))
        .arg(Month, 2, 10, QChar(u'0'))
        .arg(Day < 0 ? 1 : Day, 2, 10, QChar(u'0'))
        .arg(Hour, 2, 10, QChar(u'0'))
        .arg(Minute, 2, 10, QChar(u'0'))
        .arg(Second, 2, 10, QChar(u'0'))
        .arg(MSec, 3, 10, QChar(u'0'));
}

// Turns a printed number into plain digits with a point, or returns empty so that the cell stays a
// string. The format's own separators come before the locale's. With "." for thousands and "," for
// decimals, "1.234,50" becomes "1234,50" and then "1234.50".
QString vekXMLExportNumberValue(const TvekFormat& F, const QString& Text) {
    if (F.Kind != fkNumeric || !IsDigits(Text)) return QString();
    const TFormatSettings& S = FormatSettings;
    const QString Decimal = F.DecimalSeparator.isEmpty() ? QString(S.DecimalSeparator) : F.DecimalSeparator;
    const QString Thousand =
        F.ThousandSeparator.isEmpty() ? QString(S.ThousandSeparator) : F.ThousandSeparator;
    QString N = Text;
    if (!S.CurrencyString.isEmpty()) N.remove(S.CurrencyString);
    // Separators of thousands go, whichever the format or the locale gives, unless one is the point.
    for (const QString& Group : {Thousand, QString(S.ThousandSeparator)})
        if (!Group.isEmpty() && Group != Decimal) N.remove(Group);
    N.remove(u' ');
    N.remove(QChar(0xA0));
    // This has to follow the removal of the thousands separators: where they are points, the new
    // decimal point would be removed along with them.
    N.replace(Decimal, QStringLiteral("."));
    // Only a number: digits with a sign and a point at most (a text such as "1-2" is not one).
    static const QRegularExpression Plain(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)$"));
    return Plain.match(N).hasMatch() ? N : QString();
}

TvekXMLExport::TvekXMLExport(TComponent* AOwner) : TvekCustomExportFilter(AOwner) {
    FilterDesc = vekGet(8105);
    DefaultExt = vekGet(8106);
}

TvekXMLExport::~TvekXMLExport() = default;

void TvekXMLExport::DeclareProperties(TPropertyBuilder& P) {
    using C = TvekXMLExport;
    P.Prop("ExportStyles", &C::ExportStyles, &C::ExportStyles).Default(true);
    P.Prop("ExportPageBreaks", &C::ExportPageBreaks, &C::ExportPageBreaks).Default(true);
    P.Prop("OpenExcelAfterExport", &C::OpenExcelAfterExport, &C::OpenExcelAfterExport).Default(false);
    P.Prop("Wysiwyg", &C::Wysiwyg, &C::Wysiwyg).Default(true);
    P.Prop("Background", &C::Background, &C::Background).Default(true);
    P.Prop("Creator", &C::Creator, &C::Creator);
    P.Prop("EmptyLines", &C::EmptyLines, &C::EmptyLines).Default(true);
    P.Prop("SuppressPageHeadersFooters", &C::SuppressPageHeadersFooters, &C::SuppressPageHeadersFooters)
        .Default(false);
    // RowsCount is written through its setter, so assigning it also changes Split, while Split is
    // written directly. Code that sets both should set RowsCount first.
    P.Prop("RowsCount", &C::RowsCount, &C::SetRowsCount).Default(0);
    P.Prop("Split", &C::Split, &C::Split).Default(ssNotSplit);
}

QString TvekXMLExport::GetDescription() {
    return vekResources().Get(QStringLiteral("XlsXMLexport"));
}

// Negative counts become 0. The split mode is overwritten both ways, so a count of 0 also discards
// a split by report pages; ShowModal therefore calls this only when the rows choice was made.
void TvekXMLExport::SetRowsCount(int Value) {
    FRowsCount = Value > 0 ? Value : 0;
    Split = Value > 0 ? ssRowsCount : ssNotSplit;
}

TModalResult TvekXMLExport::ShowModal() {
    // One check box stands for two properties, EmptyLines off and SuppressPageHeadersFooters on.
    // This flag, the page breaks, the row count and the split choice are edited in locals that
    // Spec points to, and they reach the properties only after mrOk.
    bool Continuous = !EmptyLines || SuppressPageHeadersFooters;
    bool PageBreaks = ExportPageBreaks && !Continuous;
    int Rows = FRowsCount;
    TvekExportDialogSpec Spec;
    Spec.Caption = vekGet(8100);
    Spec.FileFilter = vekGet(8105);
    Spec.DefaultExt = vekGet(8106);
    Spec.SettingsCaption = vekGet(8);
    Spec.Checks = {{vekGet(8102), &Wysiwyg},
                   {vekGet(8950), &Continuous},
                   {vekGet(6), &PageBreaks},
                   {vekGet(8103), &Background}};
    // The choice is the numeric value of TvekSplitToSheet on the way in and on the way back, so
    // the captions below must keep the order of that enum. A row count already set wins over the
    // stored split.
    int Chosen = FRowsCount != 0 ? int(ssRowsCount) : int(Split);
    Spec.Radios = {vekGet(9001), {vekGet(9002), vekGet(9003), vekGet(9004), vekGet(9000)}, &Chosen, &Rows};
    Spec.OpenAfterExport = &OpenExcelAfterExport;
    Spec.OpenAfterText = vekGet(8104);
    Spec.PageNumberKeys = true;
    const TModalResult Result = vekRunExportDialog(this, Spec);
    if (Result != mrOk) return Result;
    // Page breaks and continuous output exclude each other, and continuous wins when both are
    // ticked.
    ExportPageBreaks = PageBreaks && !Continuous;
    EmptyLines = !Continuous;
    SuppressPageHeadersFooters = Continuous;
    Split = TvekSplitToSheet(Chosen);
    if (Split == ssRowsCount) SetRowsCount(Rows);
    return Result;
}

bool TvekXMLExport::Start() {
    FMatrix = vekOpenDocumentGrid(this, FOutput, vekGet(8106));
    if (FMatrix == nullptr) return false;
    // Set again for each run, so that StartPage takes the page settings afresh when the same
    // filter exports twice.
    FFirstPage = true;
    FMatrix->DotMatrix = Report != nullptr && Report->DotMatrixReport();
    FMatrix->ShowProgress = ShowProgress;
    FMatrix->MaxCellHeight = 562.784;
    FMatrix->Background = Background && EmptyLines;
    FMatrix->BackImage = false;
    FMatrix->Printable = ExportNotPrintable;
    FMatrix->RichText = true;
    FMatrix->PlainRich = true;
    FMatrix->EmptyLines = EmptyLines;
    // Wysiwyg chooses the finer tolerance. ExportObject uses the same value as the top of the page
    // while it adds objects, so changing it also moves them.
    FMatrix->Inaccuracy = Wysiwyg ? 0.5 : 10;
    FMatrix->DeleteHTMLTags = true;
    // Without EmptyLines the page breaks are switched off in the property itself, where ExportPage
    // reads it, so the value stays changed after the run.
    ExportPageBreaks = ExportPageBreaks && EmptyLines;
    return true;
}

void TvekXMLExport::StartPage(TvekComponent* Page, int) {
    // Only the first page's margins, orientation and paper are kept, and FinishWorkSheet writes
    // them into each worksheet; later pages with another layout do not change them.
    if (!FFirstPage) return;
    if (auto* P = dynamic_cast<TvekReportPage*>(Page)) {
        FPageLeft = P->LeftMargin();
        FPageTop = P->TopMargin();
        FPageRight = P->RightMargin();
        FPageBottom = P->BottomMargin();
        FPageOrientation = P->Orientation();
        FPaperIndex = WorkbookPaper(P->PaperSize(), P->PaperWidth(), P->PaperHeight());
    }
    FFirstPage = false;
}

void TvekXMLExport::ExportObject(TvekComponent* Obj) {
    auto* View = dynamic_cast<TvekView*>(Obj);
    if (View == nullptr || View->Name() == QStringLiteral("_pagebackground")) return;
    // Objects go a little below the top of their page (the grid's inaccuracy), whatever its margin; the
    // page itself is left as it was.
    TvekComponent* Page = View->Page();
    const double OldTop = Page != nullptr ? Page->Top() : 0;
    if (Page != nullptr) Page->SetTop(double(FMatrix->Inaccuracy));
    // AddObject has to run while the page top is shifted. The old top is put back on the throwing
    // path too; otherwise the next call would take the shifted value for the page's own.
    try {
        FMatrix->AddObject(View);
    } catch (...) {
        if (Page != nullptr) Page->SetTop(OldTop);
        throw;
    }
    if (Page != nullptr) Page->SetTop(OldTop);
}

void TvekXMLExport::FinishPage(TvekComponent* Page, int Index) {
    auto* P = dynamic_cast<TvekReportPage*>(Page);
    if (P == nullptr) return;
    FMatrix->AddPage(P->Orientation(), P->FMirrorMargins, P->Width(), P->Height(), P->LeftMargin(),
                     P->TopMargin(), P->RightMargin(), P->BottomMargin(), Index);
    // The record is the one AddPage has just appended, so nothing may add a page between the two
    // calls. Its name and its print-on-previous flag later decide in ExportPage where a new
    // worksheet starts.
    TvekIEMPage* Record = FMatrix->GetIEPages(FMatrix->GetPagesCount() - 1);
    Record->PageName = P->Name();
    Record->PrintOnPreviousPage = P->FPrintOnPreviousPage;
}

void TvekXMLExport::Finish() {
    if (!vekWriteDocumentGrid(this, FOutput, FMatrix, [this](TStream* Out) { ExportPage(Out); })) return;
    // An export into a caller's stream has no file to show, and a failed write has already
    // returned above.
    if (OpenExcelAfterExport && Stream == nullptr) ShellExecute(FileName);
}

// Builds the workbook in a fixed order: properties, styles, then worksheets while walking the
// grid's rows from top to bottom. The two worksheet lambdas must be called in turn, since the
// first opens Worksheet and Table and the second closes them.
void TvekXMLExport::ExportPage(TStream* Out) {
    TvekIEMatrix& M = *FMatrix;
    TWorkbook W;
    std::unique_ptr<TvekProgress> Progress;
    if (ShowProgress) {
        Progress = std::make_unique<TvekProgress>();
        Progress->Execute(M.GetPagesCount(), QStringLiteral("Exporting pages"), true, true);
    }
    TvekReportOptions* Options = Report != nullptr ? Report->ReportOptions() : nullptr;
    W.Line(QStringLiteral("<?xml version=\"1.0\"?>"));
    W.Line(QStringLiteral("<?mso-application progid=\"Excel.Sheet\"?>"));
    W.Line(QStringLiteral("<?vk-application created=\"%1\"?>").arg(vekXMLExportEscape(Creator)));
    W.Line(QStringLiteral("<?vk-application homesite=\"https://example.org/vekora\"?>"));
    W.Line(QStringLiteral("<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\""));
    W.Line(QStringLiteral(" xmlns:o=\"urn:schemas-microsoft-com:office:office\""));
    W.Line(QStringLiteral(" xmlns:x=\"urn:schemas-microsoft-com:office:excel\""));
    W.Line(QStringLiteral(" xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\""));
    W.Line(QStringLiteral(" xmlns:html=\"http://www.w3.org/TR/REC-html40\">"));
    W.Line(QStringLiteral("<DocumentProperties xmlns=\"urn:schemas-microsoft-com:office:office\">"));
    W.Line(QStringLiteral("<Title>%1</Title>").arg(vekXMLExportEscape(Options ? Options->Name : QString())));
    W.Line(
        QStringLiteral("<Author>%1</Author>").arg(vekXMLExportEscape(Options ? Options->Author : QString())));
    // CreationTime counts days from 30 December 1899 with the time as a fraction, so 1.5 becomes
    // 1899-12-31T12:00:00. Rounding to whole milliseconds keeps a binary fraction from losing one.
    const QDateTime Created = QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC)
                                  .addMSecs(qint64(std::llround(CreationTime * 86400000.0)));
    W.Line(QStringLiteral("<Created>%1</Created>")
               .arg(Created.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"))));
    if (Options != nullptr)
        W.Line(QStringLiteral("<Version>%1</Version>")
                   .arg(vekXMLExportEscape(QStringList{Options->VersionMajor, Options->VersionMinor,
                                                       Options->VersionRelease, Options->VersionBuild}
                                               .join(u'.'))));
    W.Line(QStringLiteral("</DocumentProperties>"));
    W.Line(QStringLiteral("<ExcelWorkbook xmlns=\"urn:schemas-microsoft-com:office:excel\">"));
    W.Line(QStringLiteral("<ProtectStructure>False</ProtectStructure>"));
    W.Line(QStringLiteral("<ProtectWindows>False</ProtectWindows>"));
    W.Line(QStringLiteral("</ExcelWorkbook>"));

    if (ExportStyles) {
        W.Line(QStringLiteral("<Styles>"));
        for (int I = 0; I < M.GetStylesCount(); ++I) {
            const TvekIEMStyle* S = M.GetStyleById(I);
            // The style's index in the grid is its ID, and cells refer to it by the same number
            // through StyleIndex.
            W.Line(QStringLiteral("<Style ss:ID=\"s%1\">").arg(I));
            QString Font = QStringLiteral("<Font ss:FontName=\"%1\" ss:Size=\"%2\" ss:Color=\"%3\"")
                               .arg(vekXMLExportEscape(S->Font->Name()))
                               .arg(vekViewRound(S->Font->Size()))
                               .arg(HTMLRGBColor(S->Font->Color()));
            const TFontStyles FS = S->Font->Style();
            if (FS.Contains(fsBold)) Font += QStringLiteral(" ss:Bold=\"1\"");
            if (FS.Contains(fsItalic)) Font += QStringLiteral(" ss:Italic=\"1\"");
            if (FS.Contains(fsUnderline)) Font += QStringLiteral(" ss:Underline=\"Single\"");
            if (FS.Contains(fsStrikeout)) Font += QStringLiteral(" ss:StrikeThrough=\"1\"");
            W.Line(Font + QStringLiteral("/>"));
            W.Line(QStringLiteral("<Interior ss:Color=\"%1\" ss:Pattern=\"Solid\"/>")
                       .arg(HTMLRGBColor(S->Color)));
            // The format takes angles from -90 to 90, so 45 stays and 315 becomes -45. Angles from
            // 91 to 269 have no counterpart and leave the attribute out.
            QString Rotate;
            if (S->Rotation >= 1 && S->Rotation <= 90)
                Rotate = QStringLiteral("ss:Rotate=\"%1\"").arg(S->Rotation);
            else if (S->Rotation >= 270 && S->Rotation <= 359)
                Rotate = QStringLiteral("ss:Rotate=\"%1\"").arg(S->Rotation - 360);
            W.Line(
                QStringLiteral("<Alignment ss:Horizontal=\"%1\" ss:Vertical=\"%2\" ss:WrapText=\"%3\" %4/>")
                    .arg(AlignH(S->HAlign), AlignV(S->VAlign),
                         S->WordWrap ? QStringLiteral("1") : QStringLiteral("0"), Rotate));
            W.Line(QStringLiteral("<Borders>"));
            const std::pair<TvekFrameType, const char*> Sides[] = {
                {ftLeft, "Left"}, {ftRight, "Right"}, {ftTop, "Top"}, {ftBottom, "Bottom"}};
            // Frame widths are reduced to two weights: up to 1 gives weight 1, and a wider frame
            // such as 1.5 gives 3.
            for (const auto& [Side, Name] : Sides)
                if (S->FrameTyp.Contains(Side))
                    W.Line(QStringLiteral(
                               "<Border ss:Position=\"%1\" ss:LineStyle=\"Continuous\" ss:Weight=\"%2\" "
                               "ss:Color=\"%3\" />")
                               .arg(QLatin1String(Name))
                               .arg(S->FrameWidth > 1 ? 3 : 1)
                               .arg(HTMLRGBColor(S->FrameColor)));
            W.Line(QStringLiteral("</Borders>"));
            if (const QString Number = vekXMLExportNumberFormat(*S->DisplayFormat()); !Number.isEmpty())
                W.Line(QStringLiteral("<NumberFormat ss:Format=\"%1\"/>").arg(vekXMLExportEscape(Number)));
            W.Line(QStringLiteral("</Style>"));
        }
        W.Line(QStringLiteral("</Styles>"));
    }

    // Breaks counts the breaks passed so far and serves as the index of the current page's record
    // and page end. PrevRows is the grid row at which the current worksheet begins.
    int Breaks = 0;
    int PrevRows = 0;
    std::vector<int> RowBreaks;
    QString SheetName;
    QSet<QString> SheetNames;
    auto StartWorkSheet = [&](QString Name) {
        if (Name.isEmpty()) Name = QStringLiteral("UnnamedPage_%1").arg(Breaks);
        // The page's own name is kept here, not the numbered one made below, because NewSheetFor
        // compares it with the names in the page records.
        SheetName = Name;
        // Worksheet names must differ.
        QString Unique = Name;
        // Names are compared in lower case because spreadsheets do not tell "Page1" from "page1";
        // the second of these becomes "page1 (2)". Numbering starts at 2 and goes up until a free
        // name is found.
        for (int N = 2; SheetNames.contains(Unique.toLower()); ++N)
            Unique = QStringLiteral("%1 (%2)").arg(Name).arg(N);
        SheetNames.insert(Unique.toLower());
        W.Line(QStringLiteral("<Worksheet ss:Name=\"%1\">").arg(vekXMLExportEscape(Unique)));
        W.Line(QStringLiteral(
                   "<Table ss:ExpandedColumnCount=\"%1\" ss:ExpandedRowCount=\"%2\" x:FullColumns=\"1\" "
                   "x:FullRows=\"1\">")
                   .arg(M.Width())
                   .arg(M.Height()));
        // M.Width() counts the vertical grid lines, and the columns are the gaps between them, one
        // fewer. Lines at 0, 100 and 250 pixels give two columns of 75.00 and 112.50 points.
        for (int I = 1; I < M.Width(); ++I)
            W.Line(QStringLiteral("<Column ss:AutoFitWidth=\"0\" ss:Width=\"%1\"/>")
                       .arg(Fixed2((M.GetXPosById(I) - M.GetXPosById(I - 1)) * kPointsPerPixel)));
    };
    auto FinishWorkSheet = [&](int RowsWritten) {
        W.Line(QStringLiteral("</Table>"));
        W.Line(QStringLiteral("<WorksheetOptions xmlns=\"urn:schemas-microsoft-com:office:excel\">"));
        W.Line(QStringLiteral("<PageSetup>"));
        if (FPageOrientation == poLandscape) W.Line(QStringLiteral("<Layout x:Orientation=\"Landscape\"/>"));
        // The page prints its own headers and footers: empty ones keep readers from adding theirs.
        W.Line(QStringLiteral("<Header x:Margin=\"0\" x:Data=\"\"/>"));
        W.Line(QStringLiteral("<Footer x:Margin=\"0\" x:Data=\"\"/>"));
        // Margins in inches.
        W.Line(QStringLiteral("<PageMargins x:Bottom=\"%1\" x:Left=\"%2\" x:Right=\"%3\" x:Top=\"%4\"/>")
                   .arg(Fixed2(FPageBottom / 25.4), Fixed2(FPageLeft / 25.4), Fixed2(FPageRight / 25.4),
                        Fixed2(FPageTop / 25.4)));
        W.Line(QStringLiteral("</PageSetup>"));
        // An index of 0 means that no listed paper holds the page; the Print element is then left
        // out and the paper is not stated.
        if (FPaperIndex > 0) {
            W.Line(QStringLiteral("<Print>"));
            W.Line(QStringLiteral("<ValidPrinterInfo/>"));
            W.Line(QStringLiteral("<PaperSizeIndex>%1</PaperSizeIndex>").arg(FPaperIndex));
            W.Line(QStringLiteral("</Print>"));
        }
        W.Line(QStringLiteral("</WorksheetOptions>"));
        if (ExportPageBreaks) {
            W.Line(QStringLiteral("<PageBreaks xmlns=\"urn:schemas-microsoft-com:office:excel\">"));
            W.Line(QStringLiteral("<RowBreaks>"));
            for (int Row : RowBreaks) {
                W.Line(QStringLiteral("<RowBreak>"));
                W.Line(QStringLiteral("<Row>%1</Row>").arg(Row));
                W.Line(QStringLiteral("</RowBreak>"));
            }
            W.Line(QStringLiteral("</RowBreaks>"));
            W.Line(QStringLiteral("</PageBreaks>"));
        }
        // RowsWritten counts rows from the top of the grid, not of the sheet, so it is also the
        // first row of the next sheet. After a sheet finished with 40, a break at grid row 45 is
        // written as row 5.
        PrevRows = RowsWritten;
        RowBreaks.clear();
        W.Line(QStringLiteral("</Worksheet>"));
    };

    const TvekIEMPage* First = M.GetIEPages(0);
    StartWorkSheet(First != nullptr ? First->PageName : QString());
    bool Cancelled = false;
    // A worksheet of report pages holds the rows of its pages; the last page of the report has no next.
    auto NewSheetFor = [&](const TvekIEMPage* Next) {
        // In both split modes, pages that carry the current sheet's name stay on it, so the
        // printed pages of one report page share a worksheet.
        if (Next == nullptr || Next->PageName == SheetName) return false;
        return Split == ssRPages || (Split == ssPrintOnPrev && Breaks >= 1 && !Next->PrintOnPreviousPage);
    };
    for (int y = 0; y < M.Height() - 1 && !Cancelled; ++y) {
        // The first test keeps the index inside the page list once the last page end has been
        // passed. A page ends at the first row whose top reaches its break position.
        const bool PageEnds = Breaks < M.GetPagesCount() && M.GetYPosById(y) >= M.GetPageBreak(Breaks);
        const bool RowsFull = FRowsCount > 0 && y + 1 - PrevRows >= FRowsCount;
        if (PageEnds || RowsFull) {
            // Row breaks count from the worksheet's first row.
            RowBreaks.push_back(y - PrevRows);
            ++Breaks;
        }
        // The row that starts a page of another name starts that page's worksheet. Split after it, a
        // workbook without the empty rows between pages would show the page's first row on the sheet
        // before.
        if (PageEnds && NewSheetFor(M.GetIEPages(Breaks))) {
            RowBreaks.pop_back(); // the sheet's end is its break
            FinishWorkSheet(y);
            StartWorkSheet(M.GetIEPages(Breaks)->PageName);
        }
        W.Line(QStringLiteral("<Row ss:Height=\"%1\">")
                   .arg(Fixed2((M.GetYPosById(y + 1) - M.GetYPosById(y)) * kPointsPerPixel)));
        if ((PageEnds || RowsFull) && Progress) {
            Progress->Tick();
            if (Progress->Terminated()) {
                // The row just opened is closed before leaving the loop. The sheet and the
                // workbook are still closed and written below, so a cancelled export yields a
                // shorter but well-formed document.
                W.Line(QStringLiteral("</Row>"));
                Cancelled = true;
                break;
            }
        }
        for (int x = 0; x < M.Width(); ++x) {
            TvekIEMObject* Obj = M.GetObject(x, y);
            if (Obj == nullptr) {
                // An empty grid cell is written out with its position; ss:Index counts from 1,
                // while x counts from 0.
                W.Line(QStringLiteral("<Cell ss:Index=\"%1\" />").arg(x + 1));
                continue;
            }
            // An object that spans several grid cells is met once for each of them. Counter lets
            // only the first one through, which is its top left cell because the scan goes by
            // rows, and the merge attributes cover the rest. The pass therefore needs a grid whose
            // counters are still zero.
            if (Obj->Counter != 0) continue;
            Obj->Counter = 1;
            if (!Obj->IsText) continue;
            int px = 0, py = 0, dx = 0, dy = 0;
            M.GetObjectPos(M.GetCell(x, y), px, py, dx, dy);
            QString Cell = QStringLiteral("<Cell ss:Index=\"%1\" ").arg(x + 1);
            // The merge attributes count the cells added to the first one, so a span of three
            // columns is written as 2.
            if (dx > 1) Cell += QStringLiteral("ss:MergeAcross=\"%1\" ").arg(dx - 1);
            if (dy > 1) Cell += QStringLiteral("ss:MergeDown=\"%1\" ").arg(dy - 1);
            if (ExportStyles && Obj->StyleIndex >= 0)
                Cell += QStringLiteral("ss:StyleID=\"s%1\" ").arg(Obj->StyleIndex);
            W.Line(Cell + u'>');
            QString Text = TruncReturns(Obj->Memo());
            const TvekFormat* F = Obj->Style != nullptr ? Obj->Style->DisplayFormat() : nullptr;
            // At most one of the two values is filled, since each function demands its own kind of
            // format. The number is read from the trimmed text, whereas a date must match its
            // format to the last character, spaces included. Neither needs escaping: they hold
            // only digits and a few plain signs.
            const QString Number = F != nullptr ? vekXMLExportNumberValue(*F, Text.trimmed()) : QString();
            const QString Date = F != nullptr ? vekXMLExportDateValue(*F, Text) : QString();
            if (!Number.isEmpty())
                W.Line(QStringLiteral("<Data ss:Type=\"Number\">%1</Data>").arg(Number));
            else if (!Date.isEmpty())
                W.Line(QStringLiteral("<Data ss:Type=\"DateTime\">%1</Data>").arg(Date));
            else
                W.Line(QStringLiteral("<Data ss:Type=\"String\">%1</Data>").arg(vekXMLExportEscape(Text)));
            W.Line(QStringLiteral("</Cell>"));
        }
        W.Line(QStringLiteral("</Row>"));
        // With a limit of 50, the sheet closes after grid row 49 and the next one starts at row
        // 50. It is opened without a page name, so it is called "UnnamedPage_" and the number of
        // breaks so far, which was already raised for this row.
        if (Split == ssRowsCount && FRowsCount > 0 && y + 1 - PrevRows >= FRowsCount) {
            FinishWorkSheet(y + 1);
            StartWorkSheet(QString());
            continue;
        }
        // A break the rows count made moves on to the next page's record as well.
        if (NewSheetFor(M.GetIEPages(Breaks))) {
            FinishWorkSheet(y + 1);
            StartWorkSheet(M.GetIEPages(Breaks)->PageName);
        }
    }
    FinishWorkSheet(M.Height() - 1);
    W.Line(QStringLiteral("</Workbook>"));
    // The stream receives its only write here, so an exception thrown earlier leaves nothing of
    // the workbook in it.
    Out->WriteBuffer(W.Bytes());
}

} // namespace vekora
