// The process's environment block and command tail.
#pragma once

#include <string>

#include "doslib/program.h"

namespace dos {

// The value of NAME in the environment block, or empty when it is not there.
std::string GetEnv(const char* name);
// The command tail at PSP:80h (without its count byte and CR).
std::string CommandTail();
// DOS version as major << 8 | minor (INT 21h 30h).
uint16_t DosVersion();

}  // namespace dos
