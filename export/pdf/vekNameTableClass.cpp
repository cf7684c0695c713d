/*
 * Checks the layout of the name table at loading and looks up its strings on request. Item walks
 * the records in table order, skips those in encodings it does not read, and decodes the first
 * match from the string storage.
 */
#include "export/pdf/vekNameTableClass.h"

namespace vekora {

void NameTableClass::Load(const TTFView& fileStart) {
    TrueTypeTable::Load(fileStart);
    const char* what = "the name table";
    NamingTableHeader.TableVersion = FBytes.U16(0, what);
    NamingTableHeader.Count = FBytes.U16(2, what);
    NamingTableHeader.stringOffset = FBytes.U16(4, what);
    FBytes.Check(6, size_t(NamingTableHeader.Count) * 12, what);
    // This places only the start of the storage inside the table; the extent of a string is
    // checked when Item cuts it out.
    FBytes.Check(NamingTableHeader.stringOffset, 0, what);
    namerecord_ptr = FBytes.Data() + 6;
    string_storage_ptr = FBytes.Data() + NamingTableHeader.stringOffset;
}

QString NameTableClass::Item(uint16_t nameID) const {
    const char* what = "a name record";
    for (size_t i = 0; i < NamingTableHeader.Count; ++i) {
        const size_t rec = 6 + 12 * i;
        const uint16_t platform = FBytes.U16(rec, what), encoding = FBytes.U16(rec + 2, what);
        if (FBytes.U16(rec + 6, what) != nameID) continue;
        const bool mac = platform == 1, unicode = platform == 0 || (platform == 3 && encoding == 1);
        // A match in another encoding does not end the search, since a later record can hold the
        // name in a readable one.
        if (!mac && !unicode) continue;
        const uint16_t length = FBytes.U16(rec + 8, what), offset = FBytes.U16(rec + 10, what);
        const TTFView text =
            FBytes.Sub(size_t(NamingTableHeader.stringOffset) + offset, length, "a name string");
        if (mac) return QString::fromUtf8(reinterpret_cast<const char*>(text.Data()), qsizetype(text.Size()));
        QString result;
        result.reserve(qsizetype(text.Size() / 2));
        // The text is big-endian UTF-16, taken unit by unit; an odd last byte is left out.
        for (size_t k = 0; k + 1 < text.Size(); k += 2) result.append(QChar(text.U16(k, what)));
        return result;
    }
    return QString();
}

} // namespace vekora
