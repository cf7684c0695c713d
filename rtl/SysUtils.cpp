#include "rtl/SysUtils.h"

namespace vekora {

Exception::Exception(const QString& message) {
    SetMessage(message);
}

void Exception::SetMessage(const QString& message) {
    FMessage = message;
    FWhat = message.toUtf8();
}

} // namespace vekora
