#include "launcher/exit_procedure.h"

#include "doslib/exit.h"
#include "doslib/file_stream.h"
#include "doslib/interrupts.h"
#include "launcher/driver_gateway.h"
#include "launcher/launcher_state.h"

namespace launcher {

void InstallExitProcedure() {
  State().savedExitProc = dos::SetExitProc(LauncherExitProc);
}

void LauncherExitProc() {
  LauncherState& s = State();
  dos::SetExitProc(s.savedExitProc);
  // An end between MusicInit and MusicShutdown would leave the driver's own
  // vectors pointing into the image, which DOS is about to release.
  if (s.driverActive) MusicShutdown();
  if (s.restoreInt63) dos::SetVector(kGatewayVector, s.savedInt63);
  if (s.restoreInt21) dos::SetVector(0x21, s.savedInt21);
  if (s.closeArchive) dos::DosClose(s.archiveHandle);
}

}  // namespace launcher
