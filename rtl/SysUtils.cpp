/*
 * Keeps an exception's message both as a QString and as UTF-8 bytes, so the pointer from what()
 * stays valid until the next SetMessage.
 */
#include "rtl/SysUtils.h"

namespace vekora {

Exception::Exception(const QString& message) {
    SetMessage(message);
}

void vekRaiseStringTooLong(qint64 Length) {
    throw EOutOfMemory(QStringLiteral("A text of %1 characters is longer than the limit of %2")
                           .arg(Length)
                           .arg(vekMaxStringLength));
}

void Exception::SetMessage(const QString& message) {
    FMessage = message;
    FWhat = message.toUtf8();
}

} // namespace vekora
