#pragma once
// The library's version, as the build names it (the project version of the CMake configuration).

#include <QtCore/QString>

namespace vekora {

// "0.1.0" and so on: the one version string that every generator mark and document property shows.
QString vekVersion();

} // namespace vekora
