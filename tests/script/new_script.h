#pragma once
// A script with the standard library, in a language, holding a source text; neither compiled nor run.

#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QString>
#include <memory>

namespace vek_test {

inline std::unique_ptr<vekora::TtlScript> NewScript(const QString& Language, const QString& Source) {
    auto S = std::make_unique<vekora::TtlScript>();
    S->AddRTTI();
    S->SetSyntaxType(Language);
    S->SetLines(Source.split(u'\n'));
    return S;
}

} // namespace vek_test
