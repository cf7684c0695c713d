// Cross-tab memos: a template holding cross-tabs is loaded and saved, and the same bytes are read as
// the cross-tab's own "Memos" document.

#include "core/xml/vekXML.h"
#include "objects/vekCross.h"
#include "tests/fuzz/FuzzTemplate.h"

using namespace vekora;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vekFuzzRegisterTemplateClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const QByteArray Bytes = vekFuzzBytes(Data, Size);
    {
        TvekReport Report(nullptr);
        vekFuzzLoadTemplate(Report, Bytes);
        vekFuzzSaveTemplate(Report);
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
