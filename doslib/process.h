// Starting a child program with DOS EXEC (INT 21h 4B00h).
#pragma once

#include <cstdint>

#include "doslib/program.h"

namespace dos {

// Runs the program file `name` with this program's environment and the command
// tail at `commandTail` (count byte, characters, CR) and waits for it to end.
// False with the DOS error in LastDosError() when it could not be started.
bool Exec(const char* name, FarPtr commandTail);
// INT 21h 4Dh: the exit code of the child that ended last.
uint8_t ChildExitCode();

}  // namespace dos
