// Ending a program: the exit-procedure chain runs however the program ends
// (main returning, Exit, a break the run time sees), then DOS terminates it.
#pragma once

#include <cstdint>

#include "doslib/program.h"

namespace dos {

using ExitProc = void (*)();

// Installs proc as the exit procedure and returns the one it replaces; an exit
// procedure puts the previous one back itself (that keeps the chain going).
ExitProc SetExitProc(ExitProc proc);

// Runs the exit procedures and terminates with the code (INT 21h 4Ch).
[[noreturn]] void Exit(uint8_t code);

}  // namespace dos
