#include "machine/pit.h"

#include "machine/machine.h"

namespace tovek {

Pit::Pit(Machine& machine) : machine_(machine) {}
void Pit::AdvanceTo(Nanos) {}
Nanos Pit::NextEvent(Nanos) const { return kNever; }

}  // namespace tovek
