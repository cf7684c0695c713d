// The standard library: registration of the basic vocabulary of every script and the routines' callbacks.

#include "script/bindings/tl_isysrtti.h"
#include "rtl/Conversions.h"
#include "rtl/DateUtils.h"
#include "rtl/Dialogs.h"
#include "rtl/Format.h"
#include "rtl/FormatFloat.h"
#include "rtl/SysUtils.h"
#include <QtCore/QDateTime>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace vekora {

namespace {
namespace tl_isysrtti_cpp {

// The longest text SetLength makes: beyond it a script asks for gigabytes by mistake.
constexpr qint64 MaxSetLength = vekMaxStringLength;

// One engine serves the whole process, created on the first call. Default construction gives it a
// fixed seed, so Random repeats the same sequence on each run of the program until a script calls
// Randomize, which reseeds this same object for all scripts.
std::mt19937_64& RandomEngine() {
    static std::mt19937_64 Engine;
    return Engine;
}

// Mathematics take their argument multiplied by 1.0 as a variant, so numeric texts are accepted.
double MathArg(const TtlMethodHelper* Caller, int Index) {
    return VarMul(Caller->GetVParam(Index), Variant(1.0)).ToDouble();
}

// The cast drops a fraction, so callers round or truncate first. The finiteness test must stand
// beside the comparisons, because both comparisons are false for NaN and would let it through to
// the cast. Both limits are exact as doubles: 2147483647.0 passes, 2147483648.0 throws. What names
// the script routine in the message.
int ToInt32Checked(double Value, const char* What) {
    if (!std::isfinite(Value) || Value < double(INT32_MIN) || Value > double(INT32_MAX))
        throw EIntOverflow(
            QStringLiteral("%1 of %2 is out of the Integer range").arg(QLatin1String(What)).arg(Value));
    return static_cast<int>(Value);
}

// Turns the silent special results of floating point into exceptions. Exp(710) becomes infinite
// and raises EOverflow, while Exp(-1000) underflows to 0 and passes.
double CheckedFloat(double Value) {
    if (std::isnan(Value)) throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    if (std::isinf(Value)) throw EOverflow(QStringLiteral("Floating point overflow"));
    return Value;
}

// The decimal text of an integer, as IntToStr gives it. Scripts convert numbers in their tightest loops,
// and QString::number's general radix conversion costs more than the text's allocation.
class TDecimal {
public:
    // The magnitude is negated in unsigned arithmetic, so the lowest qint64, whose positive
    // counterpart does not fit a qint64, still yields 9223372036854775808.
    explicit TDecimal(qint64 Value)
        : FNegative(Value < 0), FMagnitude(FNegative ? 0 - quint64(Value) : quint64(Value)) {
        // The count from the magnitude's bit width (1233 / 4096 is just above log10 2), corrected by one
        // comparison. Made odd, 0 counts one digit; no other count changes, as powers of ten are even.
        static constexpr std::array<quint64, 20> Powers = [] {
            std::array<quint64, 20> A{};
            A[0] = 1;
            // The last entry is 10 to the 19th, the largest power of ten that a quint64 holds, so
            // the table cannot grow by another entry without overflowing.
            for (size_t I = 1; I < A.size(); ++I) A[I] = A[I - 1] * 10;
            return A;
        }();
        const quint64 Odd = FMagnitude | 1;
        // For 999 the width is 10, 12330 >> 12 gives 3, and 999 is below Powers[3], so the count
        // stays 3. For 1000 the estimate is again 3, but 1001 reaches 1000 and the count becomes
        // 4. The widest input, 64 bits, gives 78912 >> 12 = 19, the last index of Powers.
        const unsigned Estimate = (unsigned(std::bit_width(Odd)) * 1233) >> 12;
        FDigits = qsizetype(Estimate) + (Odd >= Powers[Estimate] ? 1 : 0);
    }
    qsizetype Length() const { return FDigits + (FNegative ? 1 : 0); }
    // Writes the Length() units that end at End.
    void WriteBefore(char16_t* End) const {
        // "00" to "99", so that each division yields two digits.
        static constexpr std::array<char, 200> Pairs = [] {
            std::array<char, 200> A{};
            for (int I = 0; I < 100; ++I) {
                A[2 * I] = char('0' + I / 10);
                A[2 * I + 1] = char('0' + I % 10);
            }
            return A;
        }();
        // Digits are produced from the lowest upwards, so the text is filled from End towards the
        // front. The caller must own exactly Length() units before End, since nothing here checks
        // the lower limit.
        char16_t* P = End;
        const auto PutPair = [&P](unsigned Two) {
            *--P = char16_t(Pairs[2 * Two + 1]);
            *--P = char16_t(Pairs[2 * Two]);
        };
        quint64 Magnitude = FMagnitude;
        // Leaves a value that fits 32 bits. It cannot reach zero here, as anything above
        // UINT32_MAX divided by 100 is still in the millions, so the next loop always has leading
        // digits to write.
        for (; Magnitude > UINT32_MAX; Magnitude /= 100) PutPair(unsigned(Magnitude % 100));
        // The rest in 32 bits, whose division is cheaper.
        for (auto Low = quint32(Magnitude);;) {
            // A single digit is left when the digit count is odd, and also when the value is 0,
            // which must still print "0". 12345 writes 45, then 23, then takes this branch for 1.
            if (Low < 10) {
                *--P = char16_t(u'0' + Low);
                break;
            }
            PutPair(Low % 100);
            Low /= 100;
            // An even digit count ends here. 1234 writes 34 and 12 and leaves 0; another pass
            // would put a false leading zero in front, one unit outside the space reserved.
            if (Low == 0) break;
        }
        if (FNegative) *--P = u'-';
    }

private:
    // FNegative must stay declared before FMagnitude: members are initialized in declaration
    // order, and the initializer of FMagnitude reads FNegative.
    bool FNegative;
    quint64 FMagnitude;
    qsizetype FDigits;
};

// The string is allocated at its exact size without being filled, so WriteBefore has to overwrite
// every unit. This holds because Length() and the digits written come from the same TDecimal.
QString DecimalText(qint64 Value) {
    const TDecimal Decimal(Value);
    QString Text(Decimal.Length(), Qt::Uninitialized);
    Decimal.WriteBefore(reinterpret_cast<char16_t*>(Text.data()) + Text.size());
    return Text;
}

// IntToStr's text appended to a text where it lies, without a text of its own in between.
void AppendDecimalText(TtlMethodHelper* Caller, QString& To) {
    // Reads the argument straight from the parameter item, as the IntToStr handler does. Item 0
    // must therefore be a TtlParamItem whose FValue has already been set for this call.
    const TDecimal Decimal(static_cast<TtlParamItem*>(Caller->FItems[0])->FValue.ToInt64());
    const qsizetype Old = To.size();
    // The sum is checked in 64 bits before resizing, so a text that would be too long is left as
    // it was.
    vekCheckStringLength(qint64(Old) + Decimal.Length());
    // Resizing keeps the old units, and just the new tail is written. With "No " and 42, Old is 3,
    // the text grows to 5 units, and units 3 and 4 receive the digits.
    To.resize(Old + Decimal.Length());
    Decimal.WriteBefore(reinterpret_cast<char16_t*>(To.data()) + To.size());
}

// Simple case mapping one UTF-16 unit at a time, so the length never changes.
QString MapCase(const QString& S, bool Upper) {
    // Surrogates are skipped because half of a pair is no character by itself. Equal length means
    // that an index into S is valid for the result as well, which NameCaseText depends on.
    QString Result = S;
    for (QChar& Ch : Result)
        if (!Ch.isSurrogate()) Ch = Upper ? Ch.toUpper() : Ch.toLower();
    return Result;
}

// Strips every unit up to code 32 from both ends, so tabs and line breaks go too, while a no-break
// space (160) stays. A text of nothing but such units lets Start meet End and comes back empty.
QString TrimText(const QString& S) {
    qsizetype Start = 0, End = S.size();
    while (Start < End && S.at(Start).unicode() <= 32) ++Start;
    while (End > Start && S.at(End - 1).unicode() <= 32) --End;
    return S.mid(Start, End - Start);
}

// Lowers the whole text, then raises the first unit and each unit that follows a space. Just the
// space separates words: "mary-ann SMITH" becomes "Mary-ann Smith". An empty text never enters the
// loop, so Result[0] is not touched.
QString NameCaseText(const QString& S) {
    QString Result = MapCase(S, false);
    const qsizetype Len = S.size();
    // Spaces and letters are read from S and written to Result at the same index. The test I < Len
    // - 1 keeps I + 1 inside the text when it ends in a space.
    for (qsizetype I = 0; I < Len; ++I) {
        if (I == 0)
            Result[0] = S.at(0).isSurrogate() ? S.at(0) : S.at(0).toUpper();
        else if (I < Len - 1 && S.at(I) == u' ' && !S.at(I + 1).isSurrogate())
            Result[I + 1] = S.at(I + 1).toUpper();
    }
    return Result;
}

// From counts from 1. A start below 1 is moved to 1 without shortening Count, and a start past the
// end gives an empty text. CopyText("abcdef", 3, 2) returns "cd".
QString CopyText(const QString& S, qint64 From, qint64 Count) {
    if (From < 1) From = 1;
    if (Count <= 0 || From > S.size()) return QString();
    // Count is capped at the text's size before the cast, so a huge script value cannot be cut to
    // a wrong number where qsizetype is narrower than 64 bits. mid itself stops at the end of the
    // text.
    return S.mid(static_cast<qsizetype>(From - 1), static_cast<qsizetype>(std::min<qint64>(Count, S.size())));
}

// Unlike CopyText, a start below 1 is not moved: an out-of-range start or a count of 0 or less
// returns the text unchanged. DeleteText("abcdef", 2, 3) returns "aef". S is taken by value, so
// the caller's text is not altered.
QString DeleteText(QString S, qint64 From, qint64 Count) {
    if (From < 1 || From > S.size() || Count <= 0) return S;
    S.remove(static_cast<qsizetype>(From - 1), static_cast<qsizetype>(std::min<qint64>(Count, S.size())));
    return S;
}

// Position is clamped at both ends, so Source is always inserted: at the front below 1, at the
// back beyond the end. InsertText("X", "abc", 2) returns "aXbc". The total length is checked
// before Dest grows.
QString InsertText(const QString& Source, QString Dest, qint64 Position) {
    if (Position < 1) Position = 1;
    if (Position > Dest.size() + 1) Position = Dest.size() + 1;
    vekCheckStringLength(qint64(Dest.size()) + Source.size());
    Dest.insert(static_cast<qsizetype>(Position - 1), Source);
    return Dest;
}

// The month is tested first because it indexes the table. February gets its extra day from
// IsLeapYear, which is asked just for years 1 to 9999: 2024 gives 29, 1900 gives 28.
int DaysOfMonth(qint64 Year, qint64 Month) {
    static const int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (Month < 1 || Month > 12) throw EConvertError(QStringLiteral("Invalid month: %1").arg(Month));
    int Result = Days[Month - 1];
    if (Month == 2 && Year >= 1 && Year <= 9999 && IsLeapYear(static_cast<int>(Year))) ++Result;
    return Result;
}

// Runs a test and treats an exception of whatever type as a plain "no". The Valid... routines put
// their variant conversion inside the test as well, so a value that cannot be converted to text
// yields False instead of ending the script.
template <class F> bool Succeeds(F&& Test) {
    try {
        return Test();
    } catch (...) {
        return false;
    }
}

} // namespace tl_isysrtti_cpp
} // namespace

using namespace tl_isysrtti_cpp;
using namespace Qt::StringLiterals; // the routine names are compared as Latin-1 literals, sized at compile
                                    // time

TtlSysFunctions::TtlSysFunctions(TtlScript* AScript) : TtlRTTIModule(AScript) {
    // The types are registered first, so the names used by the constants, variables and routine
    // declarations below already exist. Each routine is then bound to a handler that receives the
    // routine's name and the call's arguments, compares the name with upper-case literals, reads
    // arguments by index and returns the result. Arguments declared var are written back with
    // SetVParam, at their position in the declaration counted from 0.
    TtlScript* S = AScript;
    // AddType receives just a name and a kind, so Byte, Word and Integer differ in name alone and
    // carry no width of their own.
    for (const char* Name : {"Byte", "Word", "Integer"}) S->AddType(QLatin1String(Name), fvtInt);
    S->AddType(QStringLiteral("Int64"), fvtInt64);
    for (const char* Name : {"Longint", "Cardinal", "TColor", "TAlphaColor"})
        S->AddType(QLatin1String(Name), fvtInt);
    S->AddType(QStringLiteral("Boolean"), fvtBool);
    for (const char* Name :
         {"Real", "Single", "Double", "Extended", "Currency", "TDate", "TTime", "TDateTime"})
        S->AddType(QLatin1String(Name), fvtFloat);
    S->AddType(QStringLiteral("Char"), fvtChar);
    S->AddType(QStringLiteral("String"), fvtString);
    S->AddType(QStringLiteral("Variant"), fvtVariant);
    S->AddType(QStringLiteral("Pointer"), fvtVariant);
    S->AddType(QStringLiteral("Array"), fvtArray);
    S->AddType(QStringLiteral("Constructor"), fvtConstructor);

    S->AddConst(QStringLiteral("True"), QStringLiteral("Boolean"), Variant(true));
    S->AddConst(QStringLiteral("False"), QStringLiteral("Boolean"), Variant(false));
    // nil is the number 0 held in a Variant, whereas Null is the null variant, so the two
    // constants are different values.
    S->AddConst(QStringLiteral("nil"), QStringLiteral("Variant"), Variant(0));
    S->AddConst(QStringLiteral("Null"), QStringLiteral("Variant"), Variant::Null());

    S->Add(QStringLiteral("__StringHelper"), new TtlStringHelper());
    S->Add(QStringLiteral("__ArrayHelper"),
           new TtlArrayHelper(QStringLiteral("__ArrayHelper"), -1, fvtVariant, QString()));

    S->AddVariable(QStringLiteral("ExceptionClassName"), QStringLiteral("String"), Variant(QString()));
    S->AddVariable(QStringLiteral("ExceptionMessage"), QStringLiteral("String"), Variant(QString()));

    using namespace std::placeholders;
    // Wraps a member function as an event. The closure keeps the bare this pointer, so this module
    // has to live as long as the script may call its routines.
    auto Bind = [this](Variant (TtlSysFunctions::*M)(TObject*, TClass, const QString&, TtlMethodHelper*)) {
        return TtlCallMethodNewEvent([this, M](TObject* I, TClass C, const QString& N, TtlMethodHelper* H) {
            return (this->*M)(I, C, N, H);
        });
    };
    // The number chosen at registration must match the CallMethod that compares the routine's
    // name. A routine bound to the wrong one matches nothing and falls through to Unassigned,
    // without an error. VarToStr shows that the script category does not decide this: it is listed
    // among the conversions but handled by CallMethod7.
    const TtlCallMethodNewEvent M1 = Bind(&TtlSysFunctions::CallMethod1);
    const TtlCallMethodNewEvent M2 = Bind(&TtlSysFunctions::CallMethod2);
    const TtlCallMethodNewEvent M3 = Bind(&TtlSysFunctions::CallMethod3);
    const TtlCallMethodNewEvent M4 = Bind(&TtlSysFunctions::CallMethod4);
    const TtlCallMethodNewEvent M5 = Bind(&TtlSysFunctions::CallMethod5);
    const TtlCallMethodNewEvent M6 = Bind(&TtlSysFunctions::CallMethod6);
    const TtlCallMethodNewEvent M7 = Bind(&TtlSysFunctions::CallMethod7);
    // A routine that computes its result from its arguments alone runs no script code and writes no
    // script variable, so an append may grow its target while the routine runs.
    const auto AddComputing = [S](const QString& Syntax, const TtlCallMethodNewEvent& Event,
                                  const QString& Category) {
        // Routines with var parameters, such as Delete, Inc and DecodeDate, must not be added this
        // way, because they write to the script's variables. They go through S->AddMethod and
        // leave the flag alone.
        S->AddMethod(Syntax, Event, Category)->FRunsNoScript = true;
    };

    // IntToStr, what building a text calls most, has a handler of its own: no name to compare and no
    // copy of its argument.
    const TtlCallMethodNewEvent IntToStrEvent = [](TObject*, TClass, const QString&,
                                                   TtlMethodHelper* Caller) {
        return Variant(DecimalText(static_cast<TtlParamItem*>(Caller->FItems[0])->FValue.ToInt64()));
    };
    // The handler serves ordinary calls and the appender serves appends, so both must produce the
    // same text. They do because each formats the 64-bit value through TDecimal; a change of
    // format belongs there and not in one of the two.
    S->AddMethod(QStringLiteral("function IntToStr(i: Integer): String"), IntToStrEvent, FCatConv)
        ->SetTextAppender(AppendDecimalText);
    AddComputing(QStringLiteral("function FloatToStr(e: Extended): String"), M1, FCatConv);
    AddComputing(QStringLiteral("function DateToStr(e: Extended): String"), M1, FCatConv);
    AddComputing(QStringLiteral("function TimeToStr(e: Extended): String"), M1, FCatConv);
    AddComputing(QStringLiteral("function DateTimeToStr(e: Extended): String"), M1, FCatConv);
    AddComputing(QStringLiteral("function BoolToStr(B: Boolean): string;"), M1, FCatConv);
    AddComputing(QStringLiteral("function VarToStr(v: Variant): String"), M7, FCatConv);
    AddComputing(QStringLiteral("function StrToInt(s: String): Integer"), M2, FCatConv);
    AddComputing(QStringLiteral("function StrToInt64(s: String): Int64"), M2, FCatConv);
    AddComputing(QStringLiteral("function StrToFloat(s: String): Extended"), M2, FCatConv);
    AddComputing(QStringLiteral("function StrToDate(s: String): Extended"), M2, FCatConv);
    AddComputing(QStringLiteral("function StrToTime(s: String): Extended"), M2, FCatConv);
    AddComputing(QStringLiteral("function StrToDateTime(s: String): Extended"), M2, FCatConv);
    AddComputing(QStringLiteral("function StrToBool(const S: string): Boolean;"), M2, FCatConv);

    AddComputing(QStringLiteral("function Format(Fmt: String; Args: array): String"), M3, FCatFormat);
    AddComputing(QStringLiteral("function FormatFloat(Fmt: String; Value: Extended): String"), M3,
                 FCatFormat);
    AddComputing(QStringLiteral("function FormatDateTime(Fmt: String; DateTime: TDateTime): String"), M3,
                 FCatFormat);
    AddComputing(QStringLiteral("function FormatMaskText(EditMask: string; Value: string): string"), M3,
                 FCatFormat);

    AddComputing(QStringLiteral("function EncodeDate(Year, Month, Day: Word): TDateTime"), M4, FCatDate);
    S->AddMethod(QStringLiteral("procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)"), M4,
                 FCatDate);
    AddComputing(QStringLiteral("function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime"), M4, FCatDate);
    S->AddMethod(QStringLiteral("procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)"), M4,
                 FCatDate);
    AddComputing(QStringLiteral("function Date: TDateTime"), M4, FCatDate);
    AddComputing(QStringLiteral("function Time: TDateTime"), M4, FCatDate);
    AddComputing(QStringLiteral("function Now: TDateTime"), M4, FCatDate);
    AddComputing(QStringLiteral("function DayOfWeek(aDate: TDateTime): Integer"), M4, FCatDate);
    AddComputing(QStringLiteral("function IsLeapYear(Year: Word): Boolean"), M4, FCatDate);
    AddComputing(QStringLiteral("function DaysInMonth(nYear, nMonth: Integer): Integer"), M4, FCatDate);

    // The parameter is a Variant rather than a String so that arrays arrive as arrays and can
    // report their element count. SetLength below takes its target as a Variant for the same
    // reason.
    AddComputing(QStringLiteral("function Length(s: Variant): Integer"), M5, FCatStr);
    AddComputing(QStringLiteral("function Copy(s: String; from, count: Integer): String"), M5, FCatStr);
    AddComputing(QStringLiteral("function Pos(substr, s: String): Integer"), M5, FCatStr);
    S->AddMethod(QStringLiteral("procedure Delete(var s: String; from, count: Integer)"), M5, FCatStr);
    S->AddMethod(QStringLiteral("procedure DeleteStr(var s: String; from, count: Integer)"), M5, FCatStr);
    S->AddMethod(QStringLiteral("procedure Insert(s: String; var s2: String; pos: Integer)"), M5, FCatStr);
    AddComputing(QStringLiteral("function Uppercase(s: String): String"), M5, FCatStr);
    AddComputing(QStringLiteral("function Lowercase(s: String): String"), M5, FCatStr);
    AddComputing(QStringLiteral("function Trim(s: String): String"), M5, FCatStr);
    AddComputing(QStringLiteral("function NameCase(s: String): String"), M5, FCatStr);
    AddComputing(QStringLiteral("function CompareText(s, s1: String): Integer"), M5, FCatStr);
    AddComputing(QStringLiteral("function Chr(i: Integer): Char"), M5, FCatStr);
    AddComputing(QStringLiteral("function Ord(ch: Char): Integer"), M5, FCatStr);
    S->AddMethod(QStringLiteral("procedure SetLength(var S: Variant; L: Integer)"), M5, FCatStr);

    AddComputing(QStringLiteral("function Round(e: Extended): Integer"), M6, FCatMath);
    AddComputing(QStringLiteral("function Trunc(e: Extended): Integer"), M6, FCatMath);
    AddComputing(QStringLiteral("function Int(e: Extended): Integer"), M6, FCatMath);
    AddComputing(QStringLiteral("function Frac(X: Extended): Extended"), M6, FCatMath);
    AddComputing(QStringLiteral("function Sqrt(e: Extended): Extended"), M6, FCatMath);
    AddComputing(QStringLiteral("function Abs(e: Extended): Extended"), M6, FCatMath);
    AddComputing(QStringLiteral("function Sin(e: Extended): Extended"), M6, FCatMath);
    AddComputing(QStringLiteral("function Cos(e: Extended): Extended"), M6, FCatMath);
    AddComputing(QStringLiteral("function ArcTan(X: Extended): Extended"), M6, FCatMath);
    AddComputing(QStringLiteral("function Tan(X: Extended): Extended"), M6, FCatMath);
    AddComputing(QStringLiteral("function Exp(X: Extended): Extended"), M6, FCatMath);
    AddComputing(QStringLiteral("function Ln(X: Extended): Extended"), M6, FCatMath);
    AddComputing(QStringLiteral("function Pi: Extended"), M6, FCatMath);

    // The default step is declared here, and CallMethod7 also takes 1 when the step reaches it
    // empty or null.
    S->AddMethod(QStringLiteral("procedure Inc(var i: Integer; incr: Integer = 1)"), M7, FCatOther);
    S->AddMethod(QStringLiteral("procedure Dec(var i: Integer; decr: Integer = 1)"), M7, FCatOther);
    S->AddMethod(QStringLiteral("procedure RaiseException(Param: String)"), M7, FCatOther);
    S->AddMethod(QStringLiteral("procedure ShowMessage(Msg: Variant)"), M7, FCatOther);
    S->AddMethod(QStringLiteral("procedure Randomize"), M7, FCatOther);
    AddComputing(QStringLiteral("function Random: Extended"), M7, FCatOther);
    AddComputing(QStringLiteral("function ValidInt(cInt: String): Boolean"), M7, FCatOther);
    AddComputing(QStringLiteral("function ValidFloat(cFlt: String): Boolean"), M7, FCatOther);
    AddComputing(QStringLiteral("function ValidDate(cDate: String): Boolean"), M7, FCatOther);
    AddComputing(QStringLiteral("function ExtractFilePath(const FileName: string): string;"), M7, FCatOther);
    AddComputing(QStringLiteral("function VarArrayCreate(Bounds: Array; Typ: Integer): Variant"), M7,
                 FCatOther);
    AddComputing(QStringLiteral("function VarType(V: Variant): Integer"), M7, FCatOther);

    // Gives scripts names for the codes that VarType returns and that VarArrayCreate takes as Typ,
    // so they can write VarArrayCreate([0, 9], varVariant).
    const std::pair<const char*, int> VarCodes[] = {
        {"varEmpty", varEmpty},       {"varNull", varNull},         {"varSmallint", varSmallint},
        {"varInteger", varInteger},   {"varSingle", varSingle},     {"varDouble", varDouble},
        {"varCurrency", varCurrency}, {"varDate", varDate},         {"varOleStr", varOleStr},
        {"varDispatch", varDispatch}, {"varError", varError},       {"varBoolean", varBoolean},
        {"varVariant", varVariant},   {"varUnknown", varUnknown},   {"varShortInt", varShortInt},
        {"varByte", varByte},         {"varWord", varWord},         {"varLongWord", varLongWord},
        {"varInt64", varInt64},       {"varStrArg", varStrArg},     {"varString", varString},
        {"varAny", varAny},           {"varTypeMask", varTypeMask}, {"varArray", varArray},
        {"varByRef", varByRef}};
    for (const auto& [Name, Code] : VarCodes)
        S->AddConst(QLatin1String(Name), QStringLiteral("Integer"), Variant(Code));
}

Variant TtlSysFunctions::CallMethod1(TObject*, TClass, const QString& MethodName, TtlMethodHelper* Caller) {
    // Argument 0 can be read before the name is known, because every routine bound to this handler
    // has exactly one parameter. A routine without parameters must not be added here.
    const Variant A = Caller->GetVParam(0);
    if (MethodName == "FLOATTOSTR"_L1) return FloatToStr(A.ToDouble());
    if (MethodName == "DATETOSTR"_L1) return DateToStr(A.ToDateTime());
    if (MethodName == "TIMETOSTR"_L1) return TimeToStr(A.ToDateTime());
    if (MethodName == "DATETIMETOSTR"_L1) return DateTimeToStr(A.ToDateTime());
    if (MethodName == "BOOLTOSTR"_L1) return vekora::BoolToStr(A.ToBool());
    return Variant::Unassigned();
}

Variant TtlSysFunctions::CallMethod2(TObject*, TClass, const QString& MethodName, TtlMethodHelper* Caller) {
    const Variant A = Caller->GetVParam(0);
    if (MethodName == "STRTOINT"_L1) return vekora::StrToInt(A.ToString());
    if (MethodName == "STRTOINT64"_L1) return static_cast<long long>(vekora::StrToInt64(A.ToString()));
    if (MethodName == "STRTOFLOAT"_L1) return vekora::StrToFloat(A.ToString());
    // The date routines return their number through FromDate, so the variant is a date and not a
    // plain float. ValidDate later tells the two apart with IsDate.
    if (MethodName == "STRTODATE"_L1) return Variant::FromDate(vekora::StrToDate(A.ToString()));
    if (MethodName == "STRTOTIME"_L1) return Variant::FromDate(vekora::StrToTime(A.ToString()));
    if (MethodName == "STRTODATETIME"_L1) return Variant::FromDate(vekora::StrToDateTime(A.ToString()));
    // The text is converted by the variant itself, so the accepted spellings are those of
    // Variant::ToBool.
    if (MethodName == "STRTOBOOL"_L1) return A.ToBool();
    return Variant::Unassigned();
}

Variant TtlSysFunctions::CallMethod3(TObject*, TClass, const QString& MethodName, TtlMethodHelper* Caller) {
    // All four routines here take the format text or mask first and the value second, so both are
    // read up front. The value stays a Variant because Format needs it as an array, while the
    // others convert it each in their own way.
    const QString Fmt = Caller->GetVParam(0).ToString();
    const Variant A = Caller->GetVParam(1);
    if (MethodName == "FORMAT"_L1) return FormatVarArray(Fmt, A);
    // The multiplication by 1.0 serves the same purpose as in MathArg: a numeric text is accepted
    // as the value.
    if (MethodName == "FORMATFLOAT"_L1) return vekora::FormatFloat(Fmt, VarMul(A, Variant(1.0)).ToDouble());
    if (MethodName == "FORMATDATETIME"_L1) return vekora::FormatDateTime(Fmt, A.ToDateTime());
    if (MethodName == "FORMATMASKTEXT"_L1) return vekora::FormatMaskText(Fmt, A.ToString());
    return Variant::Unassigned();
}

Variant TtlSysFunctions::CallMethod4(TObject*, TClass, const QString& MethodName, TtlMethodHelper* Caller) {
    // Arguments are read inside each branch and not at the top, because Date, Time and Now have
    // none.
    if (MethodName == "ENCODEDATE"_L1)
        return Variant::FromDate(vekora::EncodeDate(
            Caller->GetVParam(0).ToInt(), Caller->GetVParam(1).ToInt(), Caller->GetVParam(2).ToInt()));
    if (MethodName == "DECODEDATE"_L1) {
        int Year = 0, Month = 0, Day = 0;
        vekora::DecodeDate(Caller->GetVParam(0).ToDateTime(), Year, Month, Day);
        // Index 0 is the date passed in, and 1 to 3 are the var parameters in the order of the
        // declaration. Changing the declaration's order in the constructor means changing these
        // indices too; DecodeTime follows the same scheme with 1 to 4.
        Caller->SetVParam(1, Year);
        Caller->SetVParam(2, Month);
        Caller->SetVParam(3, Day);
        return Variant::Unassigned();
    }
    if (MethodName == "ENCODETIME"_L1)
        return Variant::FromDate(
            vekora::EncodeTime(Caller->GetVParam(0).ToInt(), Caller->GetVParam(1).ToInt(),
                               Caller->GetVParam(2).ToInt(), Caller->GetVParam(3).ToInt()));
    if (MethodName == "DECODETIME"_L1) {
        int Hour = 0, Min = 0, Sec = 0, MSec = 0;
        vekora::DecodeTime(Caller->GetVParam(0).ToDateTime(), Hour, Min, Sec, MSec);
        Caller->SetVParam(1, Hour);
        Caller->SetVParam(2, Min);
        Caller->SetVParam(3, Sec);
        Caller->SetVParam(4, MSec);
        return Variant::Unassigned();
    }
    if (MethodName == "DATE"_L1) return Variant::FromDate(vekora::Date());
    if (MethodName == "TIME"_L1) return Variant::FromDate(vekora::Time());
    if (MethodName == "NOW"_L1) return Variant::FromDate(vekora::Now());
    if (MethodName == "DAYOFWEEK"_L1) return vekora::DayOfWeek(Caller->GetVParam(0).ToDateTime());
    if (MethodName == "ISLEAPYEAR"_L1) {
        const qint64 Year = Caller->GetVParam(0).ToInt64();
        // IsLeapYear is asked just for years 1 to 9999; for others the Gregorian rule is applied
        // directly. Year 10000 is divisible by 400 and is a leap year, 10100 is divisible by 100
        // but not by 400 and is not. Negative years work as well, since the remainder of an exact
        // multiple is 0.
        return Year >= 1 && Year <= 9999 ? vekora::IsLeapYear(static_cast<int>(Year))
                                         : (Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0));
    }
    if (MethodName == "DAYSINMONTH"_L1)
        return DaysOfMonth(Caller->GetVParam(0).ToInt64(), Caller->GetVParam(1).ToInt64());
    return Variant::Unassigned();
}

Variant TtlSysFunctions::CallMethod5(TObject*, TClass, const QString& MethodName, TtlMethodHelper* Caller) {
    // Each routine here has at least one parameter. For those that modify a text, A holds the
    // value from before the call, except in Insert, where it is the text to be inserted.
    const Variant A = Caller->GetVParam(0);
    if (MethodName == "LENGTH"_L1) {
        // Counts the first dimension from its bounds, so 0 to 4 gives 5 and an upper bound one
        // below the lower gives 0. Other values are measured by their text in UTF-16 units:
        // Length(123) is 3, and a character outside the basic plane counts as 2.
        if (A.IsArray()) return A.ArrayHighBound(1) - A.ArrayLowBound(1) + 1;
        return static_cast<int>(A.ToString().size());
    }
    if (MethodName == "COPY"_L1)
        return CopyText(A.ToString(), Caller->GetVParam(1).ToInt64(), Caller->GetVParam(2).ToInt64());
    if (MethodName == "POS"_L1) {
        const QString Sub = A.ToString();
        // An empty substring needs its own case, as indexOf finds it at 0 and the result would be
        // 1. Otherwise adding 1 turns the index into a position counted from 1, and turns the -1
        // of a failed search into 0.
        return Sub.isEmpty() ? 0 : static_cast<int>(Caller->GetVParam(1).ToString().indexOf(Sub) + 1);
    }
    if (MethodName == "DELETE"_L1 || MethodName == "DELETESTR"_L1) {
        Caller->SetVParam(
            0, DeleteText(A.ToString(), Caller->GetVParam(1).ToInt64(), Caller->GetVParam(2).ToInt64()));
        return Variant::Unassigned();
    }
    if (MethodName == "INSERT"_L1) {
        // The target is parameter 1, not 0 as in Delete, because Insert names the inserted text
        // first.
        Caller->SetVParam(
            1, InsertText(A.ToString(), Caller->GetVParam(1).ToString(), Caller->GetVParam(2).ToInt64()));
        return Variant::Unassigned();
    }
    if (MethodName == "UPPERCASE"_L1) return MapCase(A.ToString(), true);
    if (MethodName == "LOWERCASE"_L1) return MapCase(A.ToString(), false);
    if (MethodName == "TRIM"_L1) return TrimText(A.ToString());
    if (MethodName == "NAMECASE"_L1) return NameCaseText(A.ToString());
    if (MethodName == "COMPARETEXT"_L1) {
        // Both texts are lowered before the comparison, so case does not count, and the order of
        // letters follows the current locale. The sign is reduced to -1, 0 or 1, as the comparison
        // promises no particular magnitude.
        const int R = QString::localeAwareCompare(MapCase(A.ToString(), false),
                                                  MapCase(Caller->GetVParam(1).ToString(), false));
        return R < 0 ? -1 : (R > 0 ? 1 : 0);
    }
    // Keeps the low 16 bits, so each integer gives one UTF-16 unit: 65 and 65601 both give "A".
    if (MethodName == "CHR"_L1) return QString(QChar(char16_t(A.ToInt64() & 0xFFFF)));
    if (MethodName == "ORD"_L1) {
        const QString Text = A.ToString();
        // Text.at(0) requires a non-empty text, so this test must come first.
        if (Text.isEmpty()) throw EConvertError(QStringLiteral("Ord of an empty string"));
        return static_cast<int>(Text.at(0).unicode());
    }
    if (MethodName == "SETLENGTH"_L1) {
        const qint64 L = Caller->GetVParam(1).ToInt64();
        const int Code = A.VarType();
        // Compared for equality, so an array of strings, whose code also carries the array flag,
        // goes to the other branch. A number is neither string nor array and ends in the exception
        // there.
        if (Code == varString || Code == varUString || Code == varOleStr) {
            if (L > MaxSetLength)
                throw EOutOfMemory(QStringLiteral("SetLength: %1 characters is too long").arg(L));
            QString Text = A.ToString();
            // A longer text is padded with spaces and a negative length counts as 0: "ab" set to 4
            // becomes "ab" followed by two spaces.
            Text.resize(static_cast<qsizetype>(std::max<qint64>(L, 0)), u' ');
            Caller->SetVParam(0, Text);
        } else {
            if (!A.IsArray() || A.ArrayDimCount() != 1)
                throw EVariantInvalidOpError(
                    QStringLiteral("SetLength needs a string or a one-dimensional array"));
            // A is constant, so a copy is resized and then stored back into the variable.
            // VarArrayRedim takes the new upper bound, which for a zero-based array of 5 elements
            // is 4; the range check stops a bound that would not fit an int.
            Variant Arr = A;
            VarArrayRedim(Arr, ToInt32Checked(double(L - 1), "SetLength"));
            Caller->SetVParam(0, Arr);
        }
        return Variant::Unassigned();
    }
    return Variant::Unassigned();
}

Variant TtlSysFunctions::CallMethod6(TObject*, TClass, const QString& MethodName, TtlMethodHelper* Caller) {
    // Answered before the argument is fetched, because Pi has no parameter to read.
    if (MethodName == "PI"_L1) return 3.14159265358979324;
    const double X = MathArg(Caller, 0);
    // In the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    // Trunc on the next line cuts towards zero, so -2.7 gives -2.
    if (MethodName == "ROUND"_L1) return ToInt32Checked(std::nearbyint(X), "Round");
    if (MethodName == "TRUNC"_L1) return ToInt32Checked(std::trunc(X), "Trunc");
    if (MethodName == "INT"_L1) return std::trunc(X);
    // The fraction keeps the sign of X: -2.75 gives -0.75.
    if (MethodName == "FRAC"_L1) return X - std::trunc(X);
    if (MethodName == "SQRT"_L1) {
        // Without this test std::sqrt would return NaN for a negative number and the script would
        // go on calculating with it.
        if (X < 0) throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
        return std::sqrt(X);
    }
    if (MethodName == "ABS"_L1) return std::fabs(X);
    if (MethodName == "SIN"_L1) return std::sin(X);
    if (MethodName == "COS"_L1) return std::cos(X);
    if (MethodName == "ARCTAN"_L1) return std::atan(X);
    if (MethodName == "TAN"_L1) {
        const double C = std::cos(X);
        // Raised when the cosine is exactly 0. At a double close to Pi / 2 the cosine is tiny but
        // not 0, so the result there is a very large number and not an exception.
        if (C == 0.0) throw EZeroDivide();
        return std::sin(X) / C;
    }
    if (MethodName == "EXP"_L1) return CheckedFloat(std::exp(X));
    if (MethodName == "LN"_L1) {
        // Zero is refused along with negative numbers, since std::log would give minus infinity
        // for it and NaN for them.
        if (X <= 0) throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
        return std::log(X);
    }
    return Variant::Unassigned();
}

Variant TtlSysFunctions::CallMethod7(TObject*, TClass, const QString& MethodName, TtlMethodHelper* Caller) {
    if (MethodName == "INC"_L1 || MethodName == "DEC"_L1) {
        const Variant Step = Caller->GetVParam(1);
        // A missing step counts as 1. With i = 5, Inc(i) stores 6 and Dec(i, 3) stores 2. The sum
        // is formed by variant arithmetic and written back to parameter 0.
        const Variant By = Step.IsNull() || Step.IsEmpty() ? Variant(1) : Step;
        Caller->SetVParam(0, MethodName == "INC"_L1 ? VarAdd(Caller->GetVParam(0), By)
                                                    : VarSub(Caller->GetVParam(0), By));
        return Variant::Unassigned();
    }
    if (MethodName == "RAISEEXCEPTION"_L1) throw Exception(Caller->GetVParam(0).ToString());
    if (MethodName == "SHOWMESSAGE"_L1) {
        vekora::ShowMessage(Caller->GetVParam(0).ToString());
        return Variant::Unassigned();
    }
    if (MethodName == "RANDOMIZE"_L1) {
        RandomEngine().seed(static_cast<quint64>(QDateTime::currentMSecsSinceEpoch()));
        return Variant::Unassigned();
    }
    // The result is at least 0 and below 1. The distribution can be made anew for each call
    // because the sequence lives in the engine.
    if (MethodName == "RANDOM"_L1) return std::uniform_real_distribution<double>(0.0, 1.0)(RandomEngine());
    if (MethodName == "VALIDINT"_L1) {
        const Variant A = Caller->GetVParam(0);
        return Succeeds([&] {
            // V just receives the parsed number and is dropped. Its type sets the range: the text
            // must fit an int.
            int V = 0;
            return TryStrToInt(A.ToString(), V);
        });
    }
    if (MethodName == "VALIDFLOAT"_L1) {
        const Variant A = Caller->GetVParam(0);
        return Succeeds([&] {
            double V = 0;
            return TryStrToFloat(A.ToString(), V);
        });
    }
    if (MethodName == "VALIDDATE"_L1) {
        const Variant A = Caller->GetVParam(0);
        return Succeeds([&] {
            // A date value is first written by DateToStr, so that TryStrToDate gets a date text
            // without a time part. Other values are tested as the text they convert to.
            const QString Text = A.IsDate() ? DateToStr(A.RawDouble()) : A.ToString();
            TDateTime V = 0;
            return TryStrToDate(Text, V);
        });
    }
    if (MethodName == "EXTRACTFILEPATH"_L1) {
        const QString Name = Caller->GetVParam(0).ToString();
        // The slash stays in the result: "a/b.txt" gives "a/". Without a slash lastIndexOf returns
        // -1, so left(0) gives an empty text.
        return Name.left(Name.lastIndexOf(u'/') + 1);
    }
    if (MethodName == "VARARRAYCREATE"_L1) {
        const Variant Bounds = Caller->GetVParam(0);
        if (!Bounds.IsArray() || Bounds.ArrayDimCount() != 1)
            throw EVariantArrayCreateError(QStringLiteral("VarArrayCreate needs an array of bounds"));
        std::vector<int> Pairs;
        // The loop runs between the array's own bounds, so it does not depend on the array
        // starting at 0. The elements are copied in order, and each must convert to an integer.
        for (int I = Bounds.ArrayLowBound(1); I <= Bounds.ArrayHighBound(1); ++I)
            Pairs.push_back(Bounds.GetElement({I}).ToInt());
        return vekora::VarArrayCreate(Pairs, Caller->GetVParam(1).ToInt());
    }
    if (MethodName == "VARTYPE"_L1) return Caller->GetVParam(0).VarType();
    if (MethodName == "VARTOSTR"_L1) return Caller->GetVParam(0).ToString();
    return Variant::Unassigned();
}

} // namespace vekora
