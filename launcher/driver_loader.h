// Loading a sound driver image: the file's raw bytes at offset 0100h of a
// segment, the way a .COM image lies, so that its entry table starts there.
#pragma once

#include <string_view>

namespace launcher {

constexpr unsigned kDriverImageOffset = 0x100;

// Reads up to 15000 bytes of the file into the DriverImage buffer and records
// the driver segment; a short or empty file is no error. When the file cannot
// be opened, read or closed, says so and ends the launcher with code 2.
void LoadDriver(std::string_view fileName);

}  // namespace launcher
