// The launcher's whole state: static, set up at start, no heap of its own. The
// buffers DOS and the driver work on lie in the launcher's data segment.
#pragma once

#include <cstdint>

#include "doslib/exit.h"
#include "doslib/program.h"

namespace launcher {

using dos::FarPtr;

constexpr uint16_t kDriverImageBytes = 15000;
constexpr uint16_t kDriverImageBuffer = kDriverImageBytes + 15;
constexpr uint16_t kEndScreenBytes = 4000;
constexpr uint16_t kCanonicalNameBytes = 128;

struct LauncherState {
  // Near offsets in the data segment.
  uint16_t driverImageBuffer = 0;
  uint16_t endScreen = 0;
  uint16_t directory = 0;  // the ArchiveDirectory, as the handler reads names from it
  uint16_t callerName = 0;
  uint16_t entryName = 0;
  uint16_t musicModuleName = 0;  // ASCIIZ "TOVEK.MOD"

  uint16_t driverSegment = 0;
  uint16_t archiveHandle = 0;
  FarPtr savedInt21;
  FarPtr savedInt63;
  FarPtr savedInt70;
  dos::ExitProc savedExitProc = nullptr;
  bool restoreInt63 = false;
  bool restoreInt21 = false;
  bool closeArchive = false;
  // Between MusicInit and MusicShutdown: the driver may hold vectors into its
  // image, which an early end must not leave behind.
  bool driverActive = false;
  FarPtr xmsEntry;
};

LauncherState& State();
// Fresh state with its buffers reserved; false when the data segment is too
// small for them.
bool ResetState();

}  // namespace launcher
