#include "machine/vga.h"

#include "machine/machine.h"

namespace tovek {

Vga::Vga(Machine& machine) : machine_(machine) {}
void Vga::MeterWrite(uint32_t) {}
void Vga::AdvanceTo(Nanos) {}
Nanos Vga::NextEvent(Nanos) const { return kNever; }

}  // namespace tovek
