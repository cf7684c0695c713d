/*
 * Returns the version text that the build passes in as a macro.
 */
#include "rtl/Version.h"

#ifndef VEKORA_VERSION
#error "VEKORA_VERSION comes from the build (rtl/CMakeLists.txt)"
#endif

namespace vekora {

QString vekVersion() {
    return QStringLiteral(VEKORA_VERSION);
}

} // namespace vekora
