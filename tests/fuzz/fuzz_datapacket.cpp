// XML data packets: read as a stream into a dataset, read record by record with every field as text,
// and ordered by their first field that is no blob.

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
    // Ordering compares the stored cells of each column kind.
    for (int I = 0; I < DataSet.FieldCount(); ++I)
        if (!DataSet.Fields()->Fields(I)->IsBlob()) {
            DataSet.SetIndexFieldNames(DataSet.Fields()->Fields(I)->FieldName());
            break;
        }
    return 0;
}
