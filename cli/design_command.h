#pragma once

namespace vekora {

// `vekora design TEMPLATE`: opens the template in the report designer and returns when the designer
// is closed. The designer needs a display: offscreen, or with neither DISPLAY nor WAYLAND_DISPLAY set,
// the command says so.

// argv[0] is the word "design". Returns the process exit code: 0 after the designer closed, 1 for a
// missing or broken template or no display, 2 for a usage error.
int vekDesignCommand(int argc, char** argv);

} // namespace vekora
