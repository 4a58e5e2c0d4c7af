// Console: text to standard output (handle 1) and one key without echo.
#pragma once

#include <string_view>

#include "doslib/program.h"

namespace dos {

void WriteText(std::string_view text);
// Writes text followed by CR LF.
void WriteLine(std::string_view text);
// INT 21h 06h with DL = FFh: the waiting character, or -1 when none waits.
int ReadKeyNoWait();
// INT 21h 0Bh: a character is waiting.
bool KeyWaiting();

}  // namespace dos
