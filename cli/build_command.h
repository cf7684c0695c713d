#pragma once

namespace vekora {

// `vekora build`: loads a report template, gives it data and variables from the command line, builds it,
// saves the prepared report when asked and prints the number of pages.

// argv[0] is the word "build". Returns the process exit code: 0 success, 1 a file that cannot be read
// or written or a report that did not build (the reasons on standard error), 2 a usage error.
int vekBuildCommand(int argc, char** argv);

} // namespace vekora
