#pragma once
// `vekora export`: runs a registered export filter over the pages of a prepared report (a .vkp file, or
// a template built first with the options of `vekora build`), without the filter's options dialog.

namespace vekora {

// argv[0] is the word "export". Returns the process exit code: 0 success, 1 a file that cannot be read,
// a report that did not build or an export that failed (the reasons on standard error), 2 a usage error.
int vekExportCommand(int argc, char** argv);

} // namespace vekora
