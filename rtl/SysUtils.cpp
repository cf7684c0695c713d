#include "rtl/SysUtils.h"

Exception::Exception(const QString& message) {
    SetMessage(message);
}

void Exception::SetMessage(const QString& message) {
    FMessage = message;
    FWhat = message.toUtf8();
}
