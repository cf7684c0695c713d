#pragma once

namespace vekora {

// `vekora render`: draws the pages of a prepared report (a .vkp file, or a template built first with
// the options of `vekora build`) into PNG files, one per page: OUT.1.png, OUT.2.png, ...

// argv[0] is the word "render". Returns the process exit code: 0 success, 1 a file that cannot be read
// or written or a report that did not build (the reasons on standard error), 2 a usage error.
int vekRenderCommand(int argc, char** argv);

} // namespace vekora
