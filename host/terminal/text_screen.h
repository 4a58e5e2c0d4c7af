// The final text screen printed to the host's terminal, so that the shell prompt
// lands where DOS's would have.
#pragma once

#include <string>

#include "machine/frontend.h"

namespace tovek {

// Rows above the cursor's row in full, then the cursor's row up to the cursor.
// Trailing blanks are dropped; `ansiColours` turns attributes into SGR codes.
std::string RenderTextScreen(const VideoFrame& frame, bool ansiColours);

}  // namespace tovek
