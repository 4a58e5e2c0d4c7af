// The launcher's exit procedure: however the launcher ends, it puts back what is
// still changed (the INT 63h and INT 21h vectors, the open archive, a driver
// still initialised).
#pragma once

namespace launcher {

void InstallExitProcedure();
void LauncherExitProc();

}  // namespace launcher
