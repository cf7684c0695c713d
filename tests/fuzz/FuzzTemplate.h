#pragma once
// What the template targets share: the fuzzer's bytes read as a program reads a template file, with the
// errors collected instead of shown, and the template written back as a program saves it.

#include "core/report/vekReport.h"
#include "engine/vekEngineServices.h"
#include "objects/vekObjectsRegister.h"
#include "rtl/Streams.h"
#include <QtCore/QByteArray>
#include <cstddef>
#include <cstdint>

namespace vekora {

// What reading templates needs: the engine's services and the report objects' classes (the converter of
// the desktop edition's templates with them).
inline void vekFuzzRegisterTemplateClasses() {
    vekRegisterEngineServices();
    vekRegisterObjects();
}

inline QByteArray vekFuzzBytes(const uint8_t* Data, size_t Size) {
    return QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size));
}

inline void vekFuzzLoadTemplate(TvekReport& Report, const QByteArray& Bytes) {
    TMemoryStream Input(Bytes);
    Report.EngineOptions()->NewSilentMode = simSilent;
    Report.LoadFromStream(&Input);
}

inline void vekFuzzSaveTemplate(TvekReport& Report) {
    TMemoryStream Output;
    Report.SaveToStream(&Output, true, false, false);
}

} // namespace vekora
