#pragma once
// The naming table (name): family and full names.

#include "export/pdf/vekTrueTypeTable.h"

namespace vekora {

struct NamingTableHeader {
    uint16_t TableVersion = 0;
    uint16_t Count = 0;
    uint16_t stringOffset = 0;
};

class NameTableClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;
    void Load(const TTFView& fileStart) override;

    // The first Macintosh, Windows Unicode or Unicode string of nameID (1 family, 4 full name); the
    // empty string when there is none.
    QString Item(uint16_t nameID) const;

    vekora::NamingTableHeader NamingTableHeader;
    const uint8_t* namerecord_ptr = nullptr;
    const uint8_t* string_storage_ptr = nullptr;
};

} // namespace vekora
