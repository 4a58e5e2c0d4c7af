// The INT 21h handler that serves the archived data files under their own names
// while the demo program runs: open, get attributes, read, seek, close and
// device information for virtual handles 10h-1Eh; every other call goes on to
// the previous handler untouched.
#pragma once

#include <cstdint>

#include "doslib/program.h"

namespace launcher {

constexpr uint8_t kOpenSlots = 15;
constexpr uint16_t kFirstVirtualHandle = 0x10;

// The handler that calls are chained to and the archive's DOS handle.
void SetRedirectTarget(dos::FarPtr chained, uint16_t archiveHandle);
// All slots free; once per launcher run (the table is never reset after).
void ResetOpenFileTable();

void RedirectionHandler(dos::Bus& bus);

}  // namespace launcher
