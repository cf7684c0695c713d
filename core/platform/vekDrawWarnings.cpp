/*
 * Keeps one warning handler for the whole process and passes object names and messages to it,
 * dropping them while none is installed.
 */
#include "core/platform/vekDrawWarnings.h"

#include <utility>

namespace vekora {

namespace {
TvekDrawWarningHandler& DrawWarningHandler() {
    static TvekDrawWarningHandler Handler;
    return Handler;
}
} // namespace

void vekSetDrawWarningHandler(TvekDrawWarningHandler Handler) {
    DrawWarningHandler() = std::move(Handler);
}

void vekDrawWarning(const QString& ObjectName, const QString& Message) {
    if (DrawWarningHandler()) DrawWarningHandler()(ObjectName, Message);
}

} // namespace vekora
