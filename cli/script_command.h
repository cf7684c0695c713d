#pragma once

namespace vekora {

// `vekora script`: compiles and runs a script file, then prints the values of expressions evaluated in
// its context.

// argv[0] is the word "script". Returns the process exit code: 0 success, 1 a compile error (of the
// file or of an --eval expression) or an unreadable file, 2 a run-time error or a usage error.
int vekScriptCommand(int argc, char** argv);

} // namespace vekora
