// The launcher's second phase: the driver gateway, the driver's start, the
// demo program run with the archive redirected, the machine put back, the
// credits screen.
#pragma once

namespace launcher {

// Runs the demo program and ends the launcher with exit code 0.
[[noreturn]] void RunDemo();

}  // namespace launcher
