// XML data packets: loaded as a dataset and read record by record, every field as text.

#include "rtl/db/DBClient.h"
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <cstddef>
#include <cstdint>

using namespace vekora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TClientDataSet DataSet(nullptr);
    DataSet.LoadFromBytes(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)),
                          QStringLiteral("fuzz"));
    int Rows = 0;
    for (DataSet.First(); !DataSet.Eof() && Rows < 1000; DataSet.Next(), ++Rows)
        for (int I = 0; I < DataSet.FieldCount(); ++I) DataSet.Fields()->Fields(I)->AsString();
    return 0;
}
