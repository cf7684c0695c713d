/*
 * Supplies the tag text, error raising and checksum used with TrueType images; the bounds-checked
 * view reports its failures through the same damaged-font exception.
 */
#include "export/pdf/TTFHelpers.h"

namespace vekora {

QString TTFTagText(TablesID tag) {
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char((tag >> shift) & 0xFF);
        text += (c >= 0x20 && c < 0x7F) ? QChar::fromLatin1(c) : QChar(u'?');
    }
    return text;
}

void RaiseDamagedFont(const QString& detail) {
    throw EInvalidTTFFormat(QStringLiteral("TrueType font file is damaged: %1").arg(detail));
}

void TTFView::RaiseOutside(const char* what) {
    RaiseDamagedFont(QStringLiteral("%1 lies outside the file").arg(QString::fromLatin1(what)));
}

uint32_t TTFChecksum(const uint8_t* data, size_t length) {
    uint32_t sum = 0;
    size_t i = 0;
    for (; i + 4 <= length; i += 4)
        sum += (uint32_t(data[i]) << 24) | (uint32_t(data[i + 1]) << 16) | (uint32_t(data[i + 2]) << 8) |
               uint32_t(data[i + 3]);
    // One to three bytes remain, filled from the top: 01 02 03 adds 0x01020300.
    if (i < length) {
        uint32_t last = 0;
        for (int shift = 24; i < length; ++i, shift -= 8) last |= uint32_t(data[i]) << shift;
        sum += last;
    }
    return sum;
}

} // namespace vekora
