#pragma once
// The bytes a 2-D symbol carries for its text, in the generator's code page, and the failure text of a
// code page that cannot be used.

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace vekora {

// False only when the code page cannot be converted to at all (Bytes then empty); a character the page
// lacks becomes "?".
bool vekBarcodeTextBytes(const QString& Text, int CodePage, QByteArray& Bytes);

QString vekUnsupportedCodePage(int CodePage);

} // namespace vekora
