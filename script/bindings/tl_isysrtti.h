#pragma once
// The standard library every script gets: basic type names, constants, the array and string helper
// objects, the exception variables and the conversion, format, date, string, mathematics and other
// routines.

#include "script/runtime/tl_iinterpreter.h"

namespace vekora {

class TtlSysFunctions : public TtlRTTIModule {
public:
    explicit TtlSysFunctions(TtlScript* AScript);

private:
    Variant CallMethod1(TObject* Instance, TClass ClassType, const QString& MethodName,
                        TtlMethodHelper* Caller);
    Variant CallMethod2(TObject* Instance, TClass ClassType, const QString& MethodName,
                        TtlMethodHelper* Caller);
    Variant CallMethod3(TObject* Instance, TClass ClassType, const QString& MethodName,
                        TtlMethodHelper* Caller);
    Variant CallMethod4(TObject* Instance, TClass ClassType, const QString& MethodName,
                        TtlMethodHelper* Caller);
    Variant CallMethod5(TObject* Instance, TClass ClassType, const QString& MethodName,
                        TtlMethodHelper* Caller);
    Variant CallMethod6(TObject* Instance, TClass ClassType, const QString& MethodName,
                        TtlMethodHelper* Caller);
    Variant CallMethod7(TObject* Instance, TClass ClassType, const QString& MethodName,
                        TtlMethodHelper* Caller);

    QString FCatConv = QStringLiteral("ctConv");
    QString FCatDate = QStringLiteral("ctDate");
    QString FCatFormat = QStringLiteral("ctFormat");
    QString FCatMath = QStringLiteral("ctMath");
    QString FCatOther = QStringLiteral("ctOther");
    QString FCatStr = QStringLiteral("ctString");
};

} // namespace vekora
