#pragma once
// The control value program table (prep), kept as its bytes.

#include "export/pdf/vekTrueTypeTable.h"

namespace vekora {

class PreProgramClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;
    // The length grows to a multiple of 4; the added bytes are zero.
    void Load(const TTFView& fileStart) override;
    uint32_t Save(QByteArray& image, uint32_t position) override;

    QByteArray Program;
};

} // namespace vekora
