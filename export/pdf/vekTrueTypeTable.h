#pragma once
// The common base of the TrueType table classes: a table's directory record and how the table moves
// to its place in a subset font.

#include "export/pdf/TTFHelpers.h"
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <cstdint>

namespace vekora {

// One table record of a font's directory. offset is relative to the start of the file image (also for
// a font inside a collection).
struct TableEntry {
    TablesID tag = 0;
    uint32_t checkSum = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};

class TrueTypeTable : public TTF_Helpers {
public:
    explicit TrueTypeTable(const TableEntry& entry) : entry(entry) {}
    virtual ~TrueTypeTable() = default;
    TrueTypeTable(const TrueTypeTable&) = delete;
    TrueTypeTable& operator=(const TrueTypeTable&) = delete;

    // Reads the table from the image; the base keeps the window of the table's bytes, which every
    // derived Load does first.
    virtual void Load(const TTFView& fileStart);
    // Writes the table at position of the image (which grows as needed), records position as its new
    // offset and returns the position after it and its padding to a 4-byte boundary.
    virtual uint32_t Save(QByteArray& image, uint32_t position);

    // Writes the big-endian table record at destination; returns destination + 16.
    uint8_t* StoreDescriptor(uint8_t* destination) const;
    QString TAGLINE() const { return TTFTagText(entry.tag); }
    void SetLength(uint32_t length) { entry.length = length; }

    // The table's bytes in the source image (empty before Load).
    const TTFView& Bytes() const { return FBytes; }
    // The checksum of the table's bytes in the source image.
    uint32_t CalcChecksum() const { return TTFChecksum(FBytes.Data(), FBytes.Size()); }
    // New contents that Save writes in place of the source bytes (glyf and loca of a subset).
    void SetNewBytes(const QByteArray& bytes) { FNewBytes = bytes, FReplaced = true; }

    TableEntry entry;

protected:
    // Writes length bytes at position followed by zeros up to the next 4-byte boundary, sets the
    // offset and the checksum of what was written, and returns the next position.
    uint32_t StoreTable(QByteArray& image, uint32_t position, const uint8_t* bytes, uint32_t length);

    TTFView FBytes;
    QByteArray FNewBytes;
    bool FReplaced = false;
};

} // namespace vekora
