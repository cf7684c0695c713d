#pragma once
// Runs a Pascal program with every binding module of the report core.

#include "core/bindings/tl_iformsrtti.h"
#include <string>

using namespace vekora;

namespace tl_bindings_test {

// Empty text when the program compiled and ran, else the compile error or the run-time error.
inline std::string RunBindingsScript(TtlScript& S, const QStringList& Lines) {
    vekRegisterScriptBindings();
    S.AddRTTI();
    S.SetSyntaxType(QStringLiteral("PascalScript"));
    S.SetLines(Lines);
    if (!S.Compile()) return (S.ErrorPos() + QStringLiteral(": ") + S.ErrorMsg()).toStdString();
    try {
        S.Execute();
    } catch (const Exception& E) {
        return (E.ClassName() + QStringLiteral(": ") + E.Message()).toStdString();
    }
    return std::string();
}

} // namespace tl_bindings_test
