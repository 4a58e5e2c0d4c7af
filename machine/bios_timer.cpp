/*
 * Counts one tick per timer interrupt, then signals end of interrupt, without which the controller
 * would hold back further ones.
 */
#include "machine/bios_timer.h"

#include "machine/machine.h"
#include "machine/pic.h"

namespace tovek {

void InstallBiosTimer(Machine& machine) {
  machine.cpu().InstallNativeInterrupt(0x08, [&machine](Bus& bus) {
    Memory& memory = machine.memory();
    memory.SetDword(kBiosTickCount, memory.Dword(kBiosTickCount) + 1);
    bus.Out(Pic::kCommandPort, Pic::kEoi);
  });
}

}  // namespace tovek
