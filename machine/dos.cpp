#include "machine/dos.h"

#include "machine/machine.h"

namespace tovek {

Dos::Dos(Machine& machine) : machine_(machine) {}
int Dos::RunFromShell(const std::string&, const std::string&) { return 0; }

}  // namespace tovek
