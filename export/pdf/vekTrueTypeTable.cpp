/*
 * Copies one font table into a subset image and writes its directory record. Load takes a window
 * on the source bytes, and Save passes either those or the replacement bytes to StoreTable.
 * StoreTable also rewrites the entry that StoreDescriptor serializes, so a record must be stored
 * after its table is saved.
 */
#include "export/pdf/vekTrueTypeTable.h"

#include <cstring>

namespace vekora {

void TrueTypeTable::Load(const TTFView& fileStart) {
    FBytes = fileStart.Sub(entry.offset, entry.length, "a table");
}

uint32_t TrueTypeTable::Save(QByteArray& image, uint32_t position) {
    if (FReplaced)
        return StoreTable(image, position, reinterpret_cast<const uint8_t*>(FNewBytes.constData()),
                          uint32_t(FNewBytes.size()));
    return StoreTable(image, position, FBytes.Data(), uint32_t(FBytes.Size()));
}

uint32_t TrueTypeTable::StoreTable(QByteArray& image, uint32_t position, const uint8_t* bytes,
                                   uint32_t length) {
    // Rounds up to a multiple of 4: a length of 5 gives 8, so three zero bytes follow the data.
    const uint32_t size = (length + 3) & ~3u;
    if (uint64_t(position) + size > uint64_t(INT32_MAX))
        RaiseDamagedFont(QStringLiteral("the subset is too large"));
    if (image.size() < qsizetype(position + size)) image.resize(position + size);
    uint8_t* dest = reinterpret_cast<uint8_t*>(image.data()) + position;
    if (length) std::memcpy(dest, bytes, length);
    std::memset(dest + length, 0, size - length);
    entry.offset = position;
    entry.length = length;
    entry.checkSum = TTFChecksum(dest, length);
    return position + size;
}

uint8_t* TrueTypeTable::StoreDescriptor(uint8_t* destination) const {
    PutUInt32(destination, entry.tag);
    PutUInt32(destination + 4, entry.checkSum);
    PutUInt32(destination + 8, entry.offset);
    PutUInt32(destination + 12, entry.length);
    return destination + 16;
}

} // namespace vekora
