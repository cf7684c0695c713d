// Cross-tab memos: a template holding cross-tabs is loaded and saved, and the same bytes are read as
// the cross-tab's own "Memos" document.

#include "core/report/vekReport.h"
#include "core/xml/vekXML.h"
#include "engine/vekEngineServices.h"
#include "objects/vekCross.h"
#include "objects/vekObjectsRegister.h"
#include "rtl/Streams.h"
#include <QtCore/QByteArray>
#include <cstddef>
#include <cstdint>

using namespace vekora;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vekRegisterEngineServices();
    vekRegisterObjects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const QByteArray Bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
    {
        TMemoryStream Input(Bytes);
        TvekReport Report(nullptr);
        Report.EngineOptions()->NewSilentMode = simSilent;
        Report.LoadFromStream(&Input);
        TMemoryStream Output;
        Report.SaveToStream(&Output, true, false, false);
    }
    TvekDBCrossView Cross(nullptr);
    Cross.SetRowLevels(2);
    Cross.SetCellLevels(2);
    try {
        TMemoryStream Input(Bytes);
        TvekXMLDocument Doc;
        Doc.LoadFromStream(&Input);
        Cross.ReadMemos(&Doc);
    } catch (const Exception&) {
        // Malformed documents are refused; what matters is that nothing breaks.
    }
    TvekXMLDocument Out;
    Cross.WriteMemos(&Out);
    return 0;
}
