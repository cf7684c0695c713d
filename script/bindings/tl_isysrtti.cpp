// The standard library: registration of the basic vocabulary of every script and the routines' callbacks.

#include "script/bindings/tl_isysrtti.h"
#include "rtl/Conversions.h"
#include "rtl/DateUtils.h"
#include "rtl/Dialogs.h"
#include "rtl/Format.h"
#include "rtl/FormatFloat.h"
#include <QtCore/QDateTime>
#include <cmath>
#include <limits>
#include <random>

namespace vekora {

namespace {
namespace tl_isysrtti_cpp {

// The longest text SetLength makes: beyond it a script asks for gigabytes by mistake.
constexpr int MaxSetLength = 256 * 1024 * 1024;

std::mt19937_64& RandomEngine() {
    static std::mt19937_64 Engine;
    return Engine;
}

// Mathematics take their argument multiplied by 1.0 as a variant, so numeric texts are accepted.
double MathArg(const TtlMethodHelper* Caller, int Index) {
    return VarMul(Caller->GetVParam(Index), Variant(1.0)).ToDouble();
}

int ToInt32Checked(double Value, const char* What) {
    if (!std::isfinite(Value) || Value < double(INT32_MIN) || Value > double(INT32_MAX))
        throw EIntOverflow(
            QStringLiteral("%1 of %2 is out of the Integer range").arg(QLatin1String(What)).arg(Value));
    return static_cast<int>(Value);
}

double CheckedFloat(double Value) {
    if (std::isnan(Value)) throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    if (std::isinf(Value)) throw EOverflow(QStringLiteral("Floating point overflow"));
    return Value;
}

// Simple case mapping one UTF-16 unit at a time, so the length never changes.
QString MapCase(const QString& S, bool Upper) {
    QString Result = S;
    for (QChar& Ch : Result)
        if (!Ch.isSurrogate()) Ch = Upper ? Ch.toUpper() : Ch.toLower();
    return Result;
}

QString TrimText(const QString& S) {
    qsizetype Start = 0, End = S.size();
    while (Start < End && S.at(Start).unicode() <= 32) ++Start;
    while (End > Start && S.at(End - 1).unicode() <= 32) --End;
    return S.mid(Start, End - Start);
}

QString NameCaseText(const QString& S) {
    QString Result = MapCase(S, false);
    const qsizetype Len = S.size();
    for (qsizetype I = 0; I < Len; ++I) {
        if (I == 0)
            Result[0] = S.at(0).isSurrogate() ? S.at(0) : S.at(0).toUpper();
        else if (I < Len - 1 && S.at(I) == u' ' && !S.at(I + 1).isSurrogate())
            Result[I + 1] = S.at(I + 1).toUpper();
    }
    return Result;
}

QString CopyText(const QString& S, qint64 From, qint64 Count) {
    if (From < 1) From = 1;
    if (Count <= 0 || From > S.size()) return QString();
    return S.mid(static_cast<qsizetype>(From - 1), static_cast<qsizetype>(std::min<qint64>(Count, S.size())));
}

QString DeleteText(QString S, qint64 From, qint64 Count) {
    if (From < 1 || From > S.size() || Count <= 0) return S;
    S.remove(static_cast<qsizetype>(From - 1), static_cast<qsizetype>(std::min<qint64>(Count, S.size())));
    return S;
}

QString InsertText(const QString& Source, QString Dest, qint64 Position) {
    if (Position < 1) Position = 1;
    if (Position > Dest.size() + 1) Position = Dest.size() + 1;
    Dest.insert(static_cast<qsizetype>(Position - 1), Source);
    return Dest;
}

int DaysOfMonth(qint64 Year, qint64 Month) {
    static const int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (Month < 1 || Month > 12) throw EConvertError(QStringLiteral("Invalid month: %1").arg(Month));
    int Result = Days[Month - 1];
    if (Month == 2 && Year >= 1 && Year <= 9999 && IsLeapYear(static_cast<int>(Year))) ++Result;
    return Result;
}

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

TtlSysFunctions::TtlSysFunctions(TtlScript* AScript) : TtlRTTIModule(AScript) {
    TtlScript* S = AScript;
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
    S->AddConst(QStringLiteral("nil"), QStringLiteral("Variant"), Variant(0));
    S->AddConst(QStringLiteral("Null"), QStringLiteral("Variant"), Variant::Null());

    S->Add(QStringLiteral("__StringHelper"), new TtlStringHelper());
    S->Add(QStringLiteral("__ArrayHelper"),
           new TtlArrayHelper(QStringLiteral("__ArrayHelper"), -1, fvtVariant, QString()));

    S->AddVariable(QStringLiteral("ExceptionClassName"), QStringLiteral("String"), Variant(QString()));
    S->AddVariable(QStringLiteral("ExceptionMessage"), QStringLiteral("String"), Variant(QString()));

    using namespace std::placeholders;
    auto Bind = [this](Variant (TtlSysFunctions::*M)(TObject*, TClass, const QString&, TtlMethodHelper*)) {
        return TtlCallMethodNewEvent([this, M](TObject* I, TClass C, const QString& N, TtlMethodHelper* H) {
            return (this->*M)(I, C, N, H);
        });
    };
    const TtlCallMethodNewEvent M1 = Bind(&TtlSysFunctions::CallMethod1);
    const TtlCallMethodNewEvent M2 = Bind(&TtlSysFunctions::CallMethod2);
    const TtlCallMethodNewEvent M3 = Bind(&TtlSysFunctions::CallMethod3);
    const TtlCallMethodNewEvent M4 = Bind(&TtlSysFunctions::CallMethod4);
    const TtlCallMethodNewEvent M5 = Bind(&TtlSysFunctions::CallMethod5);
    const TtlCallMethodNewEvent M6 = Bind(&TtlSysFunctions::CallMethod6);
    const TtlCallMethodNewEvent M7 = Bind(&TtlSysFunctions::CallMethod7);

    S->AddMethod(QStringLiteral("function IntToStr(i: Integer): String"), M1, FCatConv);
    S->AddMethod(QStringLiteral("function FloatToStr(e: Extended): String"), M1, FCatConv);
    S->AddMethod(QStringLiteral("function DateToStr(e: Extended): String"), M1, FCatConv);
    S->AddMethod(QStringLiteral("function TimeToStr(e: Extended): String"), M1, FCatConv);
    S->AddMethod(QStringLiteral("function DateTimeToStr(e: Extended): String"), M1, FCatConv);
    S->AddMethod(QStringLiteral("function BoolToStr(B: Boolean): string;"), M1, FCatConv);
    S->AddMethod(QStringLiteral("function VarToStr(v: Variant): String"), M7, FCatConv);
    S->AddMethod(QStringLiteral("function StrToInt(s: String): Integer"), M2, FCatConv);
    S->AddMethod(QStringLiteral("function StrToInt64(s: String): Int64"), M2, FCatConv);
    S->AddMethod(QStringLiteral("function StrToFloat(s: String): Extended"), M2, FCatConv);
    S->AddMethod(QStringLiteral("function StrToDate(s: String): Extended"), M2, FCatConv);
    S->AddMethod(QStringLiteral("function StrToTime(s: String): Extended"), M2, FCatConv);
    S->AddMethod(QStringLiteral("function StrToDateTime(s: String): Extended"), M2, FCatConv);
    S->AddMethod(QStringLiteral("function StrToBool(const S: string): Boolean;"), M2, FCatConv);

    S->AddMethod(QStringLiteral("function Format(Fmt: String; Args: array): String"), M3, FCatFormat);
    S->AddMethod(QStringLiteral("function FormatFloat(Fmt: String; Value: Extended): String"), M3,
                 FCatFormat);
    S->AddMethod(QStringLiteral("function FormatDateTime(Fmt: String; DateTime: TDateTime): String"), M3,
                 FCatFormat);
    S->AddMethod(QStringLiteral("function FormatMaskText(EditMask: string; Value: string): string"), M3,
                 FCatFormat);

    S->AddMethod(QStringLiteral("function EncodeDate(Year, Month, Day: Word): TDateTime"), M4, FCatDate);
    S->AddMethod(QStringLiteral("procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)"), M4,
                 FCatDate);
    S->AddMethod(QStringLiteral("function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime"), M4, FCatDate);
    S->AddMethod(QStringLiteral("procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)"), M4,
                 FCatDate);
    S->AddMethod(QStringLiteral("function Date: TDateTime"), M4, FCatDate);
    S->AddMethod(QStringLiteral("function Time: TDateTime"), M4, FCatDate);
    S->AddMethod(QStringLiteral("function Now: TDateTime"), M4, FCatDate);
    S->AddMethod(QStringLiteral("function DayOfWeek(aDate: TDateTime): Integer"), M4, FCatDate);
    S->AddMethod(QStringLiteral("function IsLeapYear(Year: Word): Boolean"), M4, FCatDate);
    S->AddMethod(QStringLiteral("function DaysInMonth(nYear, nMonth: Integer): Integer"), M4, FCatDate);

    S->AddMethod(QStringLiteral("function Length(s: Variant): Integer"), M5, FCatStr);
    S->AddMethod(QStringLiteral("function Copy(s: String; from, count: Integer): String"), M5, FCatStr);
    S->AddMethod(QStringLiteral("function Pos(substr, s: String): Integer"), M5, FCatStr);
    S->AddMethod(QStringLiteral("procedure Delete(var s: String; from, count: Integer)"), M5, FCatStr);
    S->AddMethod(QStringLiteral("procedure DeleteStr(var s: String; from, count: Integer)"), M5, FCatStr);
    S->AddMethod(QStringLiteral("procedure Insert(s: String; var s2: String; pos: Integer)"), M5, FCatStr);
    S->AddMethod(QStringLiteral("function Uppercase(s: String): String"), M5, FCatStr);
    S->AddMethod(QStringLiteral("function Lowercase(s: String): String"), M5, FCatStr);
    S->AddMethod(QStringLiteral("function Trim(s: String): String"), M5, FCatStr);
    S->AddMethod(QStringLiteral("function NameCase(s: String): String"), M5, FCatStr);
    S->AddMethod(QStringLiteral("function CompareText(s, s1: String): Integer"), M5, FCatStr);
    S->AddMethod(QStringLiteral("function Chr(i: Integer): Char"), M5, FCatStr);
    S->AddMethod(QStringLiteral("function Ord(ch: Char): Integer"), M5, FCatStr);
    S->AddMethod(QStringLiteral("procedure SetLength(var S: Variant; L: Integer)"), M5, FCatStr);

    S->AddMethod(QStringLiteral("function Round(e: Extended): Integer"), M6, FCatMath);
    S->AddMethod(QStringLiteral("function Trunc(e: Extended): Integer"), M6, FCatMath);
    S->AddMethod(QStringLiteral("function Int(e: Extended): Integer"), M6, FCatMath);
    S->AddMethod(QStringLiteral("function Frac(X: Extended): Extended"), M6, FCatMath);
    S->AddMethod(QStringLiteral("function Sqrt(e: Extended): Extended"), M6, FCatMath);
    S->AddMethod(QStringLiteral("function Abs(e: Extended): Extended"), M6, FCatMath);
    S->AddMethod(QStringLiteral("function Sin(e: Extended): Extended"), M6, FCatMath);
    S->AddMethod(QStringLiteral("function Cos(e: Extended): Extended"), M6, FCatMath);
    S->AddMethod(QStringLiteral("function ArcTan(X: Extended): Extended"), M6, FCatMath);
    S->AddMethod(QStringLiteral("function Tan(X: Extended): Extended"), M6, FCatMath);
    S->AddMethod(QStringLiteral("function Exp(X: Extended): Extended"), M6, FCatMath);
    S->AddMethod(QStringLiteral("function Ln(X: Extended): Extended"), M6, FCatMath);
    S->AddMethod(QStringLiteral("function Pi: Extended"), M6, FCatMath);

    S->AddMethod(QStringLiteral("procedure Inc(var i: Integer; incr: Integer = 1)"), M7, FCatOther);
    S->AddMethod(QStringLiteral("procedure Dec(var i: Integer; decr: Integer = 1)"), M7, FCatOther);
    S->AddMethod(QStringLiteral("procedure RaiseException(Param: String)"), M7, FCatOther);
    S->AddMethod(QStringLiteral("procedure ShowMessage(Msg: Variant)"), M7, FCatOther);
    S->AddMethod(QStringLiteral("procedure Randomize"), M7, FCatOther);
    S->AddMethod(QStringLiteral("function Random: Extended"), M7, FCatOther);
    S->AddMethod(QStringLiteral("function ValidInt(cInt: String): Boolean"), M7, FCatOther);
    S->AddMethod(QStringLiteral("function ValidFloat(cFlt: String): Boolean"), M7, FCatOther);
    S->AddMethod(QStringLiteral("function ValidDate(cDate: String): Boolean"), M7, FCatOther);
    S->AddMethod(QStringLiteral("function ExtractFilePath(const FileName: string): string;"), M7, FCatOther);
    S->AddMethod(QStringLiteral("function VarArrayCreate(Bounds: Array; Typ: Integer): Variant"), M7,
                 FCatOther);
    S->AddMethod(QStringLiteral("function VarType(V: Variant): Integer"), M7, FCatOther);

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
    const Variant A = Caller->GetVParam(0);
    if (MethodName == u"INTTOSTR") return IntToStr(A.ToInt64());
    if (MethodName == u"FLOATTOSTR") return FloatToStr(A.ToDouble());
    if (MethodName == u"DATETOSTR") return DateToStr(A.ToDateTime());
    if (MethodName == u"TIMETOSTR") return TimeToStr(A.ToDateTime());
    if (MethodName == u"DATETIMETOSTR") return DateTimeToStr(A.ToDateTime());
    if (MethodName == u"BOOLTOSTR") return vekora::BoolToStr(A.ToBool());
    return Variant::Unassigned();
}

Variant TtlSysFunctions::CallMethod2(TObject*, TClass, const QString& MethodName, TtlMethodHelper* Caller) {
    const Variant A = Caller->GetVParam(0);
    if (MethodName == u"STRTOINT") return vekora::StrToInt(A.ToString());
    if (MethodName == u"STRTOINT64") return static_cast<long long>(vekora::StrToInt64(A.ToString()));
    if (MethodName == u"STRTOFLOAT") return vekora::StrToFloat(A.ToString());
    if (MethodName == u"STRTODATE") return Variant::FromDate(vekora::StrToDate(A.ToString()));
    if (MethodName == u"STRTOTIME") return Variant::FromDate(vekora::StrToTime(A.ToString()));
    if (MethodName == u"STRTODATETIME") return Variant::FromDate(vekora::StrToDateTime(A.ToString()));
    if (MethodName == u"STRTOBOOL") return A.ToBool();
    return Variant::Unassigned();
}

Variant TtlSysFunctions::CallMethod3(TObject*, TClass, const QString& MethodName, TtlMethodHelper* Caller) {
    const QString Fmt = Caller->GetVParam(0).ToString();
    const Variant A = Caller->GetVParam(1);
    if (MethodName == u"FORMAT") return FormatVarArray(Fmt, A);
    if (MethodName == u"FORMATFLOAT") return vekora::FormatFloat(Fmt, VarMul(A, Variant(1.0)).ToDouble());
    if (MethodName == u"FORMATDATETIME") return vekora::FormatDateTime(Fmt, A.ToDateTime());
    if (MethodName == u"FORMATMASKTEXT") return vekora::FormatMaskText(Fmt, A.ToString());
    return Variant::Unassigned();
}

Variant TtlSysFunctions::CallMethod4(TObject*, TClass, const QString& MethodName, TtlMethodHelper* Caller) {
    if (MethodName == u"ENCODEDATE")
        return Variant::FromDate(vekora::EncodeDate(
            Caller->GetVParam(0).ToInt(), Caller->GetVParam(1).ToInt(), Caller->GetVParam(2).ToInt()));
    if (MethodName == u"DECODEDATE") {
        int Year = 0, Month = 0, Day = 0;
        vekora::DecodeDate(Caller->GetVParam(0).ToDateTime(), Year, Month, Day);
        Caller->SetVParam(1, Year);
        Caller->SetVParam(2, Month);
        Caller->SetVParam(3, Day);
        return Variant::Unassigned();
    }
    if (MethodName == u"ENCODETIME")
        return Variant::FromDate(
            vekora::EncodeTime(Caller->GetVParam(0).ToInt(), Caller->GetVParam(1).ToInt(),
                               Caller->GetVParam(2).ToInt(), Caller->GetVParam(3).ToInt()));
    if (MethodName == u"DECODETIME") {
        int Hour = 0, Min = 0, Sec = 0, MSec = 0;
        vekora::DecodeTime(Caller->GetVParam(0).ToDateTime(), Hour, Min, Sec, MSec);
        Caller->SetVParam(1, Hour);
        Caller->SetVParam(2, Min);
        Caller->SetVParam(3, Sec);
        Caller->SetVParam(4, MSec);
        return Variant::Unassigned();
    }
    if (MethodName == u"DATE") return Variant::FromDate(vekora::Date());
    if (MethodName == u"TIME") return Variant::FromDate(vekora::Time());
    if (MethodName == u"NOW") return Variant::FromDate(vekora::Now());
    if (MethodName == u"DAYOFWEEK") return vekora::DayOfWeek(Caller->GetVParam(0).ToDateTime());
    if (MethodName == u"ISLEAPYEAR") {
        const qint64 Year = Caller->GetVParam(0).ToInt64();
        return Year >= 1 && Year <= 9999 ? vekora::IsLeapYear(static_cast<int>(Year))
                                         : (Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0));
    }
    if (MethodName == u"DAYSINMONTH")
        return DaysOfMonth(Caller->GetVParam(0).ToInt64(), Caller->GetVParam(1).ToInt64());
    return Variant::Unassigned();
}

Variant TtlSysFunctions::CallMethod5(TObject*, TClass, const QString& MethodName, TtlMethodHelper* Caller) {
    const Variant A = Caller->GetVParam(0);
    if (MethodName == u"LENGTH") {
        if (A.IsArray()) return A.ArrayHighBound(1) - A.ArrayLowBound(1) + 1;
        return static_cast<int>(A.ToString().size());
    }
    if (MethodName == u"COPY")
        return CopyText(A.ToString(), Caller->GetVParam(1).ToInt64(), Caller->GetVParam(2).ToInt64());
    if (MethodName == u"POS") {
        const QString Sub = A.ToString();
        return Sub.isEmpty() ? 0 : static_cast<int>(Caller->GetVParam(1).ToString().indexOf(Sub) + 1);
    }
    if (MethodName == u"DELETE" || MethodName == u"DELETESTR") {
        Caller->SetVParam(
            0, DeleteText(A.ToString(), Caller->GetVParam(1).ToInt64(), Caller->GetVParam(2).ToInt64()));
        return Variant::Unassigned();
    }
    if (MethodName == u"INSERT") {
        Caller->SetVParam(
            1, InsertText(A.ToString(), Caller->GetVParam(1).ToString(), Caller->GetVParam(2).ToInt64()));
        return Variant::Unassigned();
    }
    if (MethodName == u"UPPERCASE") return MapCase(A.ToString(), true);
    if (MethodName == u"LOWERCASE") return MapCase(A.ToString(), false);
    if (MethodName == u"TRIM") return TrimText(A.ToString());
    if (MethodName == u"NAMECASE") return NameCaseText(A.ToString());
    if (MethodName == u"COMPARETEXT") {
        const int R = QString::localeAwareCompare(MapCase(A.ToString(), false),
                                                  MapCase(Caller->GetVParam(1).ToString(), false));
        return R < 0 ? -1 : (R > 0 ? 1 : 0);
    }
    if (MethodName == u"CHR") return QString(QChar(char16_t(A.ToInt64() & 0xFFFF)));
    if (MethodName == u"ORD") {
        const QString Text = A.ToString();
        if (Text.isEmpty()) throw EConvertError(QStringLiteral("Ord of an empty string"));
        return static_cast<int>(Text.at(0).unicode());
    }
    if (MethodName == u"SETLENGTH") {
        const qint64 L = Caller->GetVParam(1).ToInt64();
        const int Code = A.VarType();
        if (Code == varString || Code == varUString || Code == varOleStr) {
            if (L > MaxSetLength)
                throw EOutOfMemory(QStringLiteral("SetLength: %1 characters is too long").arg(L));
            QString Text = A.ToString();
            Text.resize(static_cast<qsizetype>(std::max<qint64>(L, 0)), u' ');
            Caller->SetVParam(0, Text);
        } else {
            if (!A.IsArray() || A.ArrayDimCount() != 1)
                throw EVariantInvalidOpError(
                    QStringLiteral("SetLength needs a string or a one-dimensional array"));
            Variant Arr = A;
            VarArrayRedim(Arr, ToInt32Checked(double(L - 1), "SetLength"));
            Caller->SetVParam(0, Arr);
        }
        return Variant::Unassigned();
    }
    return Variant::Unassigned();
}

Variant TtlSysFunctions::CallMethod6(TObject*, TClass, const QString& MethodName, TtlMethodHelper* Caller) {
    if (MethodName == u"PI") return 3.14159265358979324;
    const double X = MathArg(Caller, 0);
    if (MethodName == u"ROUND") return ToInt32Checked(std::nearbyint(X), "Round");
    if (MethodName == u"TRUNC") return ToInt32Checked(std::trunc(X), "Trunc");
    if (MethodName == u"INT") return std::trunc(X);
    if (MethodName == u"FRAC") return X - std::trunc(X);
    if (MethodName == u"SQRT") {
        if (X < 0) throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
        return std::sqrt(X);
    }
    if (MethodName == u"ABS") return std::fabs(X);
    if (MethodName == u"SIN") return std::sin(X);
    if (MethodName == u"COS") return std::cos(X);
    if (MethodName == u"ARCTAN") return std::atan(X);
    if (MethodName == u"TAN") {
        const double C = std::cos(X);
        if (C == 0.0) throw EZeroDivide();
        return std::sin(X) / C;
    }
    if (MethodName == u"EXP") return CheckedFloat(std::exp(X));
    if (MethodName == u"LN") {
        if (X <= 0) throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
        return std::log(X);
    }
    return Variant::Unassigned();
}

Variant TtlSysFunctions::CallMethod7(TObject*, TClass, const QString& MethodName, TtlMethodHelper* Caller) {
    if (MethodName == u"INC" || MethodName == u"DEC") {
        const Variant Step = Caller->GetVParam(1);
        const Variant By = Step.IsNull() || Step.IsEmpty() ? Variant(1) : Step;
        Caller->SetVParam(0, MethodName == u"INC" ? VarAdd(Caller->GetVParam(0), By)
                                                  : VarSub(Caller->GetVParam(0), By));
        return Variant::Unassigned();
    }
    if (MethodName == u"RAISEEXCEPTION") throw Exception(Caller->GetVParam(0).ToString());
    if (MethodName == u"SHOWMESSAGE") {
        vekora::ShowMessage(Caller->GetVParam(0).ToString());
        return Variant::Unassigned();
    }
    if (MethodName == u"RANDOMIZE") {
        RandomEngine().seed(static_cast<quint64>(QDateTime::currentMSecsSinceEpoch()));
        return Variant::Unassigned();
    }
    if (MethodName == u"RANDOM") return std::uniform_real_distribution<double>(0.0, 1.0)(RandomEngine());
    if (MethodName == u"VALIDINT") {
        const Variant A = Caller->GetVParam(0);
        return Succeeds([&] {
            int V = 0;
            return TryStrToInt(A.ToString(), V);
        });
    }
    if (MethodName == u"VALIDFLOAT") {
        const Variant A = Caller->GetVParam(0);
        return Succeeds([&] {
            double V = 0;
            return TryStrToFloat(A.ToString(), V);
        });
    }
    if (MethodName == u"VALIDDATE") {
        const Variant A = Caller->GetVParam(0);
        return Succeeds([&] {
            const QString Text = A.IsDate() ? DateToStr(A.RawDouble()) : A.ToString();
            TDateTime V = 0;
            return TryStrToDate(Text, V);
        });
    }
    if (MethodName == u"EXTRACTFILEPATH") {
        const QString Name = Caller->GetVParam(0).ToString();
        return Name.left(Name.lastIndexOf(u'/') + 1);
    }
    if (MethodName == u"VARARRAYCREATE") {
        const Variant Bounds = Caller->GetVParam(0);
        if (!Bounds.IsArray() || Bounds.ArrayDimCount() != 1)
            throw EVariantArrayCreateError(QStringLiteral("VarArrayCreate needs an array of bounds"));
        std::vector<int> Pairs;
        for (int I = Bounds.ArrayLowBound(1); I <= Bounds.ArrayHighBound(1); ++I)
            Pairs.push_back(Bounds.GetElement({I}).ToInt());
        return vekora::VarArrayCreate(Pairs, Caller->GetVParam(1).ToInt());
    }
    if (MethodName == u"VARTYPE") return Caller->GetVParam(0).VarType();
    if (MethodName == u"VARTOSTR") return Caller->GetVParam(0).ToString();
    return Variant::Unassigned();
}

} // namespace vekora
