/*
 * Holds the single launcher state and prepares its buffers. ResetState reserves them in the data
 * segment and fills in what later steps read from there: the end screen, the archive directory and
 * the module name.
 */
#include "launcher/launcher_state.h"

#include <cstring>

#include "doslib/far_memory.h"
#include "launcher/archive_table.h"
#include "launcher/end_screen.h"

namespace launcher {

namespace {

LauncherState state;

constexpr char kMusicModuleName[] = "TOVEK.MOD";

}  // namespace

LauncherState& State() {
  return state;
}

bool ResetState() {
  // Drops the old offsets and flags, so the exit procedure finds nothing marked for restoring
  // until a later step sets it.
  state = LauncherState{};
  state.driverImageBuffer = dos::NearAlloc(kDriverImageBuffer);
  state.endScreen = dos::NearAlloc(kEndScreenBytes);
  state.directory = dos::NearAlloc(uint16_t(kDirectoryBytes));
  state.callerName = dos::NearAlloc(kCanonicalNameBytes);
  state.entryName = dos::NearAlloc(kCanonicalNameBytes);
  state.musicModuleName = dos::NearAlloc(sizeof kMusicModuleName);
  // An offset of 0 means the reservation failed; the test must precede the copies below, which
  // write through these offsets.
  if (!state.driverImageBuffer || !state.endScreen || !state.directory || !state.callerName ||
      !state.entryName || !state.musicModuleName)
    return false;
  std::memset(dos::HostPtr(state.driverImageBuffer), 0, kDriverImageBuffer);
  std::memcpy(dos::HostPtr(state.endScreen), EndScreenImage().data(), kEndScreenBytes);
  std::memcpy(dos::HostPtr(state.directory), DirectoryBytes(), kDirectoryBytes);
  // sizeof counts the terminating zero: 10 bytes for the 9 characters.
  std::memcpy(dos::HostPtr(state.musicModuleName), kMusicModuleName, sizeof kMusicModuleName);
  return true;
}

}  // namespace launcher
