#pragma once
// The kerning table (kern). Nothing reads its values; a subset copies it as it stands.

#include "export/pdf/vekTrueTypeTable.h"

namespace vekora {

class KerningTableClass : public TrueTypeTable {
public:
    using TrueTypeTable::TrueTypeTable;
};

} // namespace vekora
