/*
 * Keeps the prep table in a buffer of its own, zero-padded to whole 4-byte words, and stores that
 * buffer when the font is packed.
 */
#include "export/pdf/vekPreProgramClass.h"

namespace vekora {

void PreProgramClass::Load(const TTFView& fileStart) {
    TrueTypeTable::Load(fileStart);
    Program = QByteArray(reinterpret_cast<const char*>(FBytes.Data()), qsizetype(FBytes.Size()));
    // The outer % 4 turns a pad of 4 into 0: size 10 gets 2 bytes, size 8 none.
    Program.append(QByteArray(qsizetype((4 - FBytes.Size() % 4) % 4), '\0'));
    entry.length = uint32_t(Program.size());
}

uint32_t PreProgramClass::Save(QByteArray& image, uint32_t position) {
    return StoreTable(image, position, reinterpret_cast<const uint8_t*>(Program.constData()),
                      uint32_t(Program.size()));
}

} // namespace vekora
