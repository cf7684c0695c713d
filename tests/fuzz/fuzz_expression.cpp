// Fuzz target: report expressions as the build reads them to find conditions of system variables alone.
// Every input ends in a verdict without a read outside the text; a condition found so names only
// references that stand in it as written, each a name with at most a closing '#'.

#include "core/report/vekExpressionCache.h"
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    using namespace vekora;
    // A copy of its own, so that a read one character past the text is caught.
    const QString Text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
    QStringList Names;
    if (!vekReferencesAlone(Text, Names)) return 0;
    if (Names.isEmpty()) std::abort();
    for (const QString& Name : Names) {
        if (Name.isEmpty() || !Text.contains(u'<' + Name + u'>')) std::abort();
        for (qsizetype I = 0; I < Name.size(); ++I) {
            const QChar C = Name[I];
            const bool Plain = (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || C == u'_' ||
                               (I > 0 && C >= u'0' && C <= u'9') ||
                               (I > 0 && I == Name.size() - 1 && C == u'#');
            if (!Plain) std::abort();
        }
    }
    return 0;
}
