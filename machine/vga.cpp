#include "machine/vga.h"

#include "machine/machine.h"

namespace tovek {

Vga::Vga(Machine& machine) : machine_(machine) {}
void Vga::MeterWrite(uint32_t) {}
void Vga::Teletype(uint8_t) {}
VideoFrame Vga::Snapshot() const { return {}; }
void Vga::AdvanceTo(Nanos) {}
Nanos Vga::NextEvent(Nanos) const { return kNever; }

}  // namespace tovek
