// The BIOS's own INT 08h handler: the time-of-day count at 0040:006Ch, one per
// timer interrupt, and the end of interrupt for the controller.
#pragma once

#include <cstdint>

namespace tovek {

class Machine;

constexpr uint32_t kBiosTickCount = 0x46C;  // dword

void InstallBiosTimer(Machine& machine);

}  // namespace tovek
