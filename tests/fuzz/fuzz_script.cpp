// Script sources: compiled in the language the first byte picks. Running them is left out, since any
// script may loop for ever.

#include "script/bindings/tl_iclassesrtti.h"
#include "script/bindings/tl_idialogsrtti.h"
#include "script/bindings/tl_iinirtti.h"
#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstddef>
#include <cstdint>

using namespace vekora;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tlRegisterClassesRTTI();
    tlRegisterDialogsRTTI();
    tlRegisterIniRTTI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static const char* const Languages[] = {"PascalScript", "C++Script", "BasicScript", "JScript"};
    if (Size == 0) return 0;
    const QString Source = QString::fromUtf8(reinterpret_cast<const char*>(Data) + 1, qsizetype(Size - 1));
    TtlScript Script;
    Script.SetSyntaxType(QString::fromLatin1(Languages[Data[0] % 4]));
    Script.SetLines(Source.split(u'\n'));
    Script.AddRTTI();
    Script.Compile();
    return 0;
}
