/*
 * Turns a driver file name into an image in memory: LoadDriver cuts the name to 79 characters,
 * ReadImage opens, reads and closes the file, and a failure at any of these steps ends the
 * launcher. ResetState must have reserved the buffer first.
 */
#include "launcher/driver_loader.h"

#include <string>

#include "doslib/file_stream.h"
#include "launcher/launcher_state.h"
#include "launcher/startup_messages.h"

namespace launcher {

namespace {

constexpr std::string_view::size_type kMaxNameLength = 79;

bool ReadImage(const std::string& name) {
  LauncherState& s = State();
  uint16_t handle = 0;
  if (!dos::DosOpen(name.c_str(), dos::FileOpenMode(), &handle)) return false;
  uint32_t start = tovek::LinearAddress(dos::DataSegment(), s.driverImageBuffer);
  // Rounds up to a paragraph, using at most the 15 spare bytes of the buffer. A start of 12345h
  // gives 12350h and segment 1225h, since 1225:0100 is 12350h again.
  uint32_t boundary = (start + 15) & ~uint32_t(15);
  s.driverSegment = uint16_t((boundary >> 4) - (kDriverImageOffset >> 4));
  uint16_t read = 0;
  bool readOk =
      dos::DosRead(handle, {s.driverSegment, kDriverImageOffset}, kDriverImageBytes, &read);
  bool closeOk = dos::DosClose(handle);
  return readOk && closeOk;
}

}  // namespace

void LoadDriver(std::string_view fileName) {
  std::string name(fileName.substr(0, kMaxNameLength));
  if (!ReadImage(name)) FailDriverLoad(name);
}

}  // namespace launcher
