#include "machine/dos.h"

#include "machine/machine.h"

namespace tovek {

Dos::Dos(Machine& machine) : machine_(machine) {}
int Dos::RunFromShell(const std::string&, const std::string&) { return 0; }
void Dos::RegisterProgram(const std::string&, std::function<void(Bus&)>, ProgramHeader) {}

}  // namespace tovek
